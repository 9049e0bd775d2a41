// Credential profiles: what the settings and the secrets file make of them,
// and a scan over devices that answer SNMPv1 only, SNMPv2c only or SNMPv3
// only.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <atomic>
#include <functional>
#include <filesystem>

#include "capture.h"
#include "credential_profiles.h"
#include "crypto.h"
#include "fleet_poller.h"
#include "inventory.h"
#include "peers.h"
#include "profile_scan.h"
#include "settings_file.h"
#include "text_file.h"

using namespace qz::app;
using namespace qz::test;
using qz::snmp::TSnmpVersion;

namespace {

// Eight names are listed, seven of them different, and each tests one outcome. The second site-v3
// is a repeat, v1 needs no section, broken names an unknown cipher, missing has no section,
// auth-only fails on its secret, and open needs no secret at all. The lower-case md5 is no reason
// for refusal.
constexpr char kConf[] = R"(
[SNMP]
Profiles = site-v3, v1, legacy, broken, missing, site-v3, auth-only, open
[Profile site-v3]
Version = 3
User = ops
Level = authPriv
Auth = SHA-256
Priv = AES-256-C
[Profile legacy]
Version = 2c
[Profile broken]
Version = 3
User = ops
Level = authPriv
Auth = SHA-256
Priv = Blowfish
[Profile auth-only]
Version = 3
User = reader
Level = authNoPriv
Auth = md5
[Profile open]
Version = 3
User = guest
Level = noAuthNoPriv
)";

// Sections here carry the bare profile name, without the word Profile that the settings file puts
// before it. The password "short" has five characters, under the minimum of eight, and that is
// what keeps auth-only out.
constexpr char kSecrets[] = R"(
[site-v3]
AuthPassword = authpass123
PrivPassword = privpass123
[legacy]
Community = site7
[auth-only]
AuthPassword = short
)";

// Keeps the order of the choice, which is the order the profiles are tried in, so comparing the
// names checks that order too.
std::vector<std::string> Names(const TProfileChoice& choice) {
  std::vector<std::string> names;
  for (const auto& profile : choice.Profiles) names.push_back(profile.Name);
  return names;
}

}  // namespace

TEST(CredentialProfiles, TheSettingsFileAloneIsTheV1ProgramOfBefore) {
  // Without SNMP/Profiles one v1 profile is made from the two communities passed in.
  // Scan/Communities does not add a profile of its own.
  const TProfileChoice choice = ProfilesOf(ParseConf("[Scan]\nCommunities = site7\n"), {}, "kelvor", "stranix");
  ASSERT_EQ(Names(choice), std::vector<std::string>{"v1"});
  // One profile is present, yet Configured stays false, since it was not asked for by the
  // settings.
  EXPECT_FALSE(choice.Configured());
  EXPECT_EQ(choice.Profiles[0].Version, TSnmpVersion::V1);
  EXPECT_EQ(choice.Profiles[0].ReadCommunity, "kelvor");
  EXPECT_EQ(choice.Profiles[0].WriteCommunity, "stranix");
  EXPECT_TRUE(choice.Problems.empty());
}

TEST(CredentialProfiles, ProfilesAreTriedInTheirOrderAndEachOneLeftOutSaysWhy) {
  const TProfileChoice choice = ProfilesOf(ParseConf(kConf), ParseConf(kSecrets), "kelvor", "stranix");
  // The repeated site-v3 keeps its first place and is not tried twice.
  EXPECT_EQ(Names(choice), (std::vector<std::string>{"site-v3", "v1", "legacy", "open"}));
  EXPECT_TRUE(choice.Configured());
  const TCredentialProfile& v3 = *choice.Named("site-v3");
  EXPECT_EQ(v3.User.Name, "ops");
  EXPECT_EQ(v3.User.Auth, qz::snmp::TAuthProtocol::Sha256);
  EXPECT_EQ(v3.User.Priv, qz::snmp::TPrivProtocol::Aes256C);
  EXPECT_EQ(v3.User.PrivPassword, "privpass123");
  // The secrets give legacy a single community, so writing falls back to the one used for reading.
  EXPECT_EQ(choice.Named("legacy")->ForWriting().Community, "site7");
  EXPECT_EQ(choice.Named("open")->User.Auth, qz::snmp::TAuthProtocol::None);
  // Problems come in the order of the Profiles line. The repeated site-v3 is dropped without a
  // word, as nothing is wrong with it.
  EXPECT_EQ(choice.Problems,
            (std::vector<std::string>{
                "profile broken is not used: Priv must be DES, AES, AES-192, AES-256, AES-192-C or AES-256-C",
                "profile missing is not used: there is no [Profile missing] section",
                "profile auth-only is not used: the secrets file has no AuthPassword of at least 8 characters for it"}));
  // Only SNMPv3, when asked.
  const TProfileChoice strict =
      ProfilesOf(ParseConf(std::string(kConf) + "[SNMP]\nV3Only = true\n"), ParseConf(kSecrets), "kelvor", "stranix");
  // The second [SNMP] section adds its key to the first, so the Profiles line still holds; v1 and
  // legacy then leave the list.
  EXPECT_EQ(Names(strict), (std::vector<std::string>{"site-v3", "open"}));
  EXPECT_EQ(strict.Problems.at(0), "profile v1 is not used: SNMP/V3Only refuses SNMPv1 and SNMPv2c");
}

// What the Settings page keeps reads back as it was, the other keys of both
// files stay, and a profile no longer listed leaves nothing behind.
TEST(CredentialProfiles, StoredProfilesReadBackAsTheyWere) {
  // Neither file is const, because StoreProfiles changes both in place.
  TConfFile conf = ParseConf(std::string(kConf) + "[Text]\nCodePage = Windows-1251\n");
  TConfFile secrets = ParseConf(std::string(kSecrets) + "[unlisted]\nCommunity = keep\n");
  // Unlike ProfilesOf, this also returns the profiles that cannot be used, so that they can be
  // shown and edited; just the repeated name is folded.
  std::vector<TCredentialProfile> profiles = ListedProfiles(conf, secrets);
  ASSERT_EQ(profiles.size(), 7u);  // site-v3, v1, legacy, broken, missing, auth-only, open
  // Takes out positions 3 to 5, which are broken, missing and auth-only. What remains is site-v3,
  // v1, legacy, open.
  profiles.erase(profiles.begin() + 3, profiles.begin() + 6);
  // With the first two swapped the order is v1, site-v3, legacy, open. The indexes below rely on
  // it: position 2 is legacy.
  std::swap(profiles[0], profiles[1]);
  profiles[2].WriteCommunity = "site7-write";
  // The true is the V3Only setting, read back further down as choice.V3Only.
  StoreProfiles(profiles, true, conf, secrets);
  EXPECT_EQ(conf.Value("SNMP/Profiles"), "v1, site-v3, legacy, open");
  EXPECT_EQ(conf.Value("Text/CodePage"), "Windows-1251");
  EXPECT_EQ(secrets.Value("unlisted/Community"), "keep");
  for (const char* gone : {"Profile broken", "Profile missing", "Profile auth-only"})
    for (const auto& entry : conf.Entries()) EXPECT_NE(entry.Section, gone);
  // The fallback "none" tells a key that is gone from one left behind with an empty value.
  EXPECT_EQ(secrets.Value("auth-only/AuthPassword", "none"), "none");
  // Read again, every profile is what was stored.
  const TConfFile reread = ParseConf(FormatConf(conf)), rereadSecrets = ParseConf(FormatConf(secrets));
  const TProfileChoice choice = ProfilesOf(reread, rereadSecrets, "kelvor", "stranix");
  EXPECT_TRUE(choice.V3Only);
  // The stored V3Only would hide v1 and legacy from the comparison. A later key wins over an
  // earlier one, so the appended false lifts it for this reading.
  const TProfileChoice relaxed = ProfilesOf(ParseConf(FormatConf(reread) + "[SNMP]\nV3Only = false\n"),
                                            rereadSecrets, "kelvor", "stranix");
  ASSERT_EQ(Names(relaxed), (std::vector<std::string>{"v1", "site-v3", "legacy", "open"}));
  // Starts at 1 because v1, at position 0, takes its communities from the arguments of ProfilesOf
  // and not from the files.
  for (size_t i = 1; i < relaxed.Profiles.size(); ++i) {
    const TCredentialProfile &got = relaxed.Profiles[i], &stored = profiles[i];
    EXPECT_EQ(got.Version, stored.Version) << stored.Name;
    EXPECT_EQ(got.ReadCommunity, stored.ReadCommunity) << stored.Name;
    // An SNMPv3 profile has no use for a write community, so none is expected back whatever the
    // stored one held.
    EXPECT_EQ(got.WriteCommunity, stored.Version == TSnmpVersion::V3 ? "" : stored.WriteCommunity) << stored.Name;
    EXPECT_EQ(got.User.Name, stored.User.Name) << stored.Name;
    EXPECT_EQ(got.User.Auth, stored.User.Auth) << stored.Name;
    EXPECT_EQ(got.User.AuthPassword, stored.User.AuthPassword) << stored.Name;
    EXPECT_EQ(got.User.Priv, stored.User.Priv) << stored.Name;
    EXPECT_EQ(got.User.PrivPassword, stored.User.PrivPassword) << stored.Name;
  }
  // Differs from the read community site7, which shows that the two are stored apart and the
  // fallback has not stepped in.
  EXPECT_EQ(relaxed.Profiles[2].WriteCommunity, "site7-write");
}

TEST(CredentialProfiles, SecretsOthersMayReadAreNotUsed) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows file has no mode bits for others";
#endif
  ScratchDir dir("profiles");
  const std::string path = dir.Path() + "/secrets.conf";
  ASSERT_EQ(WriteWholeFile(path, kSecrets), "");
  const TConfFile conf = ParseConf("[SNMP]\nSecretsFile = " + path + "\n");
  // The given modes replace the old ones, so the file ends as 0604 whatever the umask was.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::others_read);
  std::string why;
  EXPECT_TRUE(ReadSecretsFile(conf, why).Entries().empty());
  EXPECT_EQ(why, path + ": others may read it (chmod 600 it); its secrets are not used");
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The same why is passed again; a successful read has to clear the earlier message.
  EXPECT_EQ(ReadSecretsFile(conf, why).Value("legacy/Community"), "site7");
  EXPECT_EQ(why, "");
  // None at all is no problem.
  EXPECT_TRUE(ReadSecretsFile(ParseConf("[SNMP]\nSecretsFile = " + dir.Path() + "/none\n"), why).Entries().empty());
  EXPECT_EQ(why, "");
}

namespace {

// A station for each way of speaking, and one of another maker that
// answers SNMPv3.
constexpr char kMixedLab[] = R"(
[127.0.0.41]
type = QZ120
name = Old unit
versions = 1
[127.0.0.42]
type = QZ300
name = Community unit
community = site7
versions = 2c
[127.0.0.43]
type = QZ50
name = Secured unit
versions = 3
user ops = SHA-256 authpass123 AES-256-C privpass123
[127.0.0.44]
type = QZ120
enterprise = 8072
versions = 3
user ops = SHA-256 authpass123 AES-256-C privpass123
)";

// The password and protocols of user ops repeat those of site-v3 in kConf and kSecrets; if one
// side changes, the SNMPv3 stations stop answering.
class ProfileScanTest : public WithSuiteLab<kMixedLab, ::testing::Test> {};

}  // namespace

TEST_F(ProfileScanTest, EachDeviceIsFoundWithTheProfileItAnswers) {
  if (!qz::snmp::crypto::Available()) GTEST_SKIP() << "no cryptography for SNMPv3 in this build";
  const TProfileChoice choice = ProfilesOf(ParseConf(kConf), ParseConf(kSecrets), "kelvor", "stranix");
  TScanRequest request;
  // Six addresses: the four stations and one empty address at each end.
  request.Start = AddressValue("127.0.0.40");
  request.Stop = AddressValue("127.0.0.45");
  request.Communities = {"kelvor"};
  request.TimeoutMs = 200;
  request.Tries = 1;
  TProfiledScan scan(request, choice.Profiles);
  const std::atomic<bool> stop{false};
  TScanProgress last;
  const std::vector<DeviceRow> rows = scan.Run(stop, [&](const TScanProgress& progress) { last = progress; });
  ASSERT_EQ(rows.size(), 3u);
  // The LAN interface text ends in the blank the v1 scan keeps too.
  const auto text = [](const DeviceRow& row) {
    return row.Address + "|" + row.SysName + "|" + row.SysLocation + "|" + row.DeviceType + "|" + row.LanInterface;
  };
  EXPECT_EQ(text(rows[0]), "127.0.0.41|Old unit|lab|QZ120|SNMP station vers. 1.06 ");
  EXPECT_EQ(text(rows[1]), "127.0.0.42|Community unit|lab|QZ300|SNMP station vers. 1.06 ");
  EXPECT_EQ(text(rows[2]), "127.0.0.43|Secured unit|lab|QZ50|SNMP station vers. 1.06 ");
  // A device found by an SNMPv1 community is noted here with that community. One found by a
  // configured SNMPv2c or SNMPv3 profile is noted in ProfileOf instead, under the profile's name,
  // so no address is in both.
  EXPECT_EQ(scan.Answered(), (std::map<std::string, std::string>{{"127.0.0.41", "kelvor"}}));
  EXPECT_EQ(scan.ProfileOf(),
            (std::map<std::string, std::string>{{"127.0.0.42", "legacy"}, {"127.0.0.43", "site-v3"}}));
  EXPECT_EQ(last.Found, 3u);
  // The last progress report must account for every address, including those that stayed silent.
  EXPECT_EQ(last.Settled, last.Total);
}

// The fleet's poll and the inventory ask each device with its profile: the
// SNMPv2c and SNMPv3 devices by their sessions beside the SNMPv1 requests,
// and a device SNMP/V3Only keeps unasked not at all.
TEST_F(ProfileScanTest, TheInventoryAsksEachDeviceWithItsProfile) {
  if (!qz::snmp::crypto::Available()) GTEST_SKIP() << "no cryptography for SNMPv3 in this build";
  const TProfileChoice choice = ProfilesOf(ParseConf(kConf), ParseConf(kSecrets), "kelvor", "stranix");
  const std::vector<DeviceRow> devices = {{"127.0.0.41", "Old unit", "lab", "QZ120", "SNMP station vers. 1.06 "},
                                          {"127.0.0.42", "Community unit", "lab", "QZ300", "SNMP station vers. 1.06 "},
                                          {"127.0.0.43", "Secured unit", "lab", "QZ50", "SNMP station vers. 1.06 "}};
  const TRememberedProfiles remembered{{"127.0.0.42", "legacy"}, {"127.0.0.43", "site-v3"}};
  const auto contacts = [&](const TDeviceCommunities& communities) {
    ScratchDir dir("inventory");
    std::filesystem::copy(std::string(QZ_SOURCE_DIR) + "/DeviceFiles", dir.File("DeviceFiles"));
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    // Made anew on each call, so the run without profiles cannot lean on a session the first run
    // opened.
    TFleetPoller poller(300, 1);
    const std::atomic<bool> stop{false};
    const std::vector<TInventoryRow> rows = ReadInventory(devices, communities, {}, poller, stop);
    std::filesystem::current_path(before);
    std::vector<std::string> seen;
    // The first 23 characters are exactly "SNMP station vers. 1.06". A device without an answer
    // keeps its row and shows as "-".
    for (const TInventoryRow& row : rows) seen.push_back(row.LastSeenMs ? row.SysDescr.substr(0, 23) : "-");
    return seen;
  };
  const std::string station = "SNMP station vers. 1.06";
  EXPECT_EQ(contacts(WithProfiles({"kelvor", {}, {}, {}, {}}, devices, choice, remembered)),
            (std::vector<std::string>{station, station, station}));
  // Without the profiles only the SNMPv1 device answers.
  EXPECT_EQ(contacts({"kelvor", {}, {}, {}, {}}), (std::vector<std::string>{station, "-", "-"}));
  // Polled again with the credentials made anew (as every fleet cycle
  // makes them), the SNMPv3 device's engine is not looked for again.
  qz::test::UdpCapture capture;
  if (capture.Unavailable().empty()) {
    // The poller and the types live through both polls, while WithProfiles is called inside the
    // loop and makes new credentials each time.
    TFleetPoller poller(300, 1);
    const std::atomic<bool> stop{false};
    const TConfFile conf;
    TFleetTypes types(conf);
    for (int poll = 0; poll < 2; ++poll)
      PollDevices(devices, WithProfiles({"kelvor", {}, {}, {}, {}}, devices, choice, remembered), types, poller, false, stop);
    size_t discoveries = 0;
    // An SNMPv3 sender that does not yet know the engine of its peer sends an empty engine ID to
    // learn it. One such message over two polls means that the second poll used what the first had
    // learned.
    for (const auto& sent : capture.SentTo("127.0.0.43"))
      if (const auto envelope = qz::snmp::DecodeV3Envelope(sent.Payload); envelope && envelope->Security.EngineId.empty())
        ++discoveries;
    EXPECT_EQ(discoveries, 1u);
  }
#ifdef __linux__
  // Between polls the devices' sessions hold no socket: a fleet of thousands
  // never meets the limit of open descriptors.
  {
    // Listing the folder opens a descriptor too, but it does so in both counts and cancels out.
    const auto openDescriptors = [] {
      return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
    };
    TFleetPoller poller(300, 1);
    const std::atomic<bool> stop{false};
    TFleetTypes types(TConfFile{});
    // Counted after the poller and types are built, so whatever they hold from the start is in
    // both numbers.
    const auto before = openDescriptors();
    const auto polled = PollDevices(devices, WithProfiles({"kelvor", {}, {}, {}, {}}, devices, choice, remembered), types,
                                    poller, false, stop);
    // Without this the equal counts would prove nothing: the two sessions must really have been
    // used.
    EXPECT_TRUE(polled[1].Answer.Answered && polled[2].Answer.Answered);
    EXPECT_EQ(openDescriptors(), before);
  }
#endif
  TProfileChoice strict = choice;
  strict.V3Only = true;
  const TDeviceCommunities unasked = WithProfiles({"kelvor", {}, {}, {}, {}}, devices, strict, remembered);
  EXPECT_EQ(unasked.Unasked, (std::set<std::string>{"127.0.0.41"}));
}

// A device found with a profile whose secrets cannot be read now (the file
// others may read, a FIFO, a folder) is asked with that profile or not at
// all: never with the settings file's community in clear text in its place.
#ifndef _WIN32  // a Windows file has no mode bits for others, and no FIFO
TEST_F(ProfileScanTest, ADeviceFoundWithAProfileIsNeverAskedInClearTextInstead) {
  const std::vector<DeviceRow> devices = {{"127.0.0.41", "Old unit", "lab", "QZ120", "SNMP station vers. 1.06 "},
                                          {"127.0.0.42", "Community unit", "lab", "QZ300", "SNMP station vers. 1.06 "},
                                          {"127.0.0.43", "Secured unit", "lab", "QZ50", "SNMP station vers. 1.06 "}};
  const TRememberedProfiles remembered{{"127.0.0.42", "legacy"}, {"127.0.0.43", "site-v3"}};
  ScratchDir dir("unusable-secrets");
  const std::string path = dir.File("secrets.conf");
  // Make puts something unusable at path and Why is the message expected for it. Opening a FIFO
  // for reading normally waits for a writer, so a reader that did not check the kind of file first
  // would hang here.
  struct Case {
    const char* Name;
    std::function<void()> Make;
    std::string Why;
  } cases[] = {
      {"others may read it",
       [&] {
         // ASSERT_EQ needs a function returning void, and a failure leaves this lambda, not the
         // whole test.
         ASSERT_EQ(WriteWholeFile(path, kSecrets), "");
         std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                                std::filesystem::perms::others_read);
       },
       path + ": others may read it (chmod 600 it); its secrets are not used"},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, path + " is not a file"},
      {"a folder", [&] { std::filesystem::create_directory(path); }, path + " is not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Removes a file, a FIFO or a folder alike, and does nothing on the first round. mkfifo fails
    // when the name is already taken.
    std::filesystem::remove_all(path);
    c.Make();
    std::string conf = kConf;
    // The 7 is the length of "[SNMP]\n", so the new key lands as the first line of that section.
    conf.insert(conf.find("[SNMP]\n") + 7, "SecretsFile = " + path + "\n");
    const TProfileChoice choice = LoadProfileChoice(ParseConf(conf), "kelvor", "stranix");
    EXPECT_EQ(choice.SecretsProblem, c.Why);
    for (const char* address : {"127.0.0.42", "127.0.0.43"}) {
      const TDeviceAccess access = AccessOf(choice, remembered, address, true);
      EXPECT_TRUE(access.ProfileUnusable) << address;
      // The refusal names the remembered profile and then gives the secrets file's own problem, so
      // the operator sees the cause and not just the effect.
      EXPECT_EQ(access.Refusal, "its profile " + remembered.at(address) + " cannot be used: " + c.Why);
      // With neither a community nor credentials the caller has nothing to fall back on.
      EXPECT_TRUE(access.Community.empty() && !access.Credentials) << address;
    }
    // Polled: the two are asked nothing and say why; the SNMPv1 device is asked as ever.
    const TDeviceCommunities communities = WithProfiles({"kelvor", {}, {}, {}, {}}, devices, choice, remembered);
    // Unasked is for devices ruled out by V3Only. These two stay in the poll and come back with a
    // refusal, so their row can say why.
    EXPECT_TRUE(communities.Unasked.empty());
    UdpCapture capture;
    TFleetPoller poller(300, 1);
    const std::atomic<bool> stop{false};
    TFleetTypes types(TConfFile{});
    const std::vector<TPolledDevice> polled = PollDevices(devices, communities, types, poller, false, stop);
    ASSERT_EQ(polled.size(), 3u);
    EXPECT_TRUE(polled[0].Answer.Answered);
    for (size_t i : {1u, 2u}) {
      EXPECT_EQ(ObservePolled(polled[i], {}, '.').Mark(), TFleetMark::CannotAsk);
      EXPECT_EQ(polled[i].Answer.Refused, AccessOf(choice, remembered, devices[i].Address, false).Refusal);
      // Where packets can be captured, this checks the wire itself: not a single datagram went to
      // the refused device.
      if (capture.Unavailable().empty()) {
        EXPECT_TRUE(capture.SentTo(devices[i].Address).empty()) << devices[i].Address;
      }
    }
  }
}
#endif
