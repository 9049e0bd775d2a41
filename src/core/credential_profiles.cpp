/*
 * Decides which SNMP version, community or user each device is asked with. ReadSecretsFile and
 * ProfilesOf join the conf and the secrets file into a TProfileChoice: the usable profiles, and
 * the reasons against the others. AccessOf then looks a device's address up among the remembered
 * profiles and yields credentials, a community, the settings file's v1 or a refusal; WithProfiles
 * does so for a whole device list. For editing, ListedProfiles reads the same keys without judging
 * them and StoreProfiles writes them back, so a key added to one of these has to be added to the
 * others and to ReadProfile.
 */
#include "credential_profiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "text.h"
#include "text_file.h"

namespace qz::app {
namespace {

using snmp::TSnmpVersion;

// The cast to unsigned char is needed: std::tolower is undefined for the negative values a plain
// char can hold.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The profile of the section, or why it cannot be used.
std::string ReadProfile(const TConfFile& conf, const TConfFile& secrets, TCredentialProfile& profile) {
  // profile.Name must be set by the caller. On a failure the profile may be half filled, which is
  // why ProfilesOf drops it.
  const std::string section = "Profile " + profile.Name + "/";
  const auto value = [&](const char* key) { return Trimmed(conf.Value(section + key)); };
  // Not trimmed here, unlike the conf's values: blanks may belong to a password or community.
  const auto secret = [&](const char* key) { return secrets.Value(profile.Name + "/" + key); };
  // The name becomes part of a "Section/Key" path and of a "[Section]" line, where these
  // characters would be taken for separators.
  if (profile.Name.find_first_of("/[]") != std::string::npos) return QZ_SHOWN_TEXT("Shown", "a name holds no /, [ or ]");
  // Entries exist per key, so a section header without any key under it counts as no section.
  const auto& entries = conf.Entries();
  if (std::none_of(entries.begin(), entries.end(),
                   [&](const TConfFile::Entry& entry) { return entry.Section == "Profile " + profile.Name; }))
    return Formatted(kNoProfileSection, {profile.Name});
  const std::string version = Lower(value("Version"));
  if (version == "1" || version == "2c") {
    profile.Version = version == "1" ? TSnmpVersion::V1 : TSnmpVersion::V2c;
    profile.ReadCommunity = secret("Community");
    if (profile.ReadCommunity.empty()) return QZ_SHOWN_TEXT("Shown", "the secrets file has no Community for it");
    profile.WriteCommunity = secret("WriteCommunity");
    // One community is enough for a profile: without a WriteCommunity, writes use the read one.
    // StoreProfiles relies on this when it leaves out an equal WriteCommunity.
    if (profile.WriteCommunity.empty()) profile.WriteCommunity = profile.ReadCommunity;
    return {};
  }
  if (version != "3") return Formatted(kUnknownVersion, {version});
  profile.Version = TSnmpVersion::V3;
  profile.User.Name = value("User");
  if (profile.User.Name.empty() || profile.User.Name.size() > 32) return QZ_SHOWN_TEXT("Shown", "User must name a user of 1 to 32 characters");
  const std::string level = Lower(value("Level"));
  if (level != "noauthnopriv" && level != "authnopriv" && level != "authpriv")
    return QZ_SHOWN_TEXT("Shown", "Level must be noAuthNoPriv, authNoPriv or authPriv");
  // Returns before Auth, Priv and the passwords are looked at: such a profile works without any
  // entry in the secrets file.
  if (level == "noauthnopriv") return {};
  const auto auth = snmp::AuthProtocolNamed(value("Auth"));
  if (!auth || *auth == snmp::TAuthProtocol::None)
    return QZ_SHOWN_TEXT("Shown", "Auth must be MD5, SHA, SHA-224, SHA-256, SHA-384 or SHA-512");
  // For authNoPriv the Priv key is not read at all, so a leftover or misspelt value there does no
  // harm; None is an error only at level authPriv.
  const auto priv = level == "authpriv" ? snmp::PrivProtocolNamed(value("Priv")) : snmp::TPrivProtocol::None;
  if (!priv || (level == "authpriv" && *priv == snmp::TPrivProtocol::None))
    return QZ_SHOWN_TEXT("Shown", "Priv must be DES, AES, AES-192, AES-256, AES-192-C or AES-256-C");
  profile.User.Auth = *auth;
  profile.User.Priv = *priv;
  profile.User.AuthPassword = secret("AuthPassword");
  profile.User.PrivPassword = secret("PrivPassword");
  constexpr size_t kShortestPassword = 8;
  if (profile.User.AuthPassword.size() < kShortestPassword)
    return QZ_SHOWN_TEXT("Shown", "the secrets file has no AuthPassword of at least 8 characters for it");
  // The PrivPassword was taken above whatever the level, but its length matters only where there
  // is encryption.
  if (*priv != snmp::TPrivProtocol::None && profile.User.PrivPassword.size() < kShortestPassword)
    return QZ_SHOWN_TEXT("Shown", "the secrets file has no PrivPassword of at least 8 characters for it");
  return {};
}

}  // namespace

// Both carry the same user; reading and writing differ in the community alone, which means they
// are the same for SNMPv3.
snmp::TCredentials TCredentialProfile::ForReading() const { return {Version, ReadCommunity, User}; }
snmp::TCredentials TCredentialProfile::ForWriting() const { return {Version, WriteCommunity, User}; }

// False only for the plain case: V3Only off and v1 the single usable profile. An empty Profiles,
// when each one was refused, counts as configured.
bool TProfileChoice::Configured() const {
  return V3Only || Profiles.size() != 1 || Profiles[0].Name != kV1ProfileName;
}

// The pointer leads into Profiles, so it holds only until that vector is changed or the choice is
// gone.
const TCredentialProfile* TProfileChoice::Named(const std::string& name) const {
  for (const auto& profile : Profiles)
    if (profile.Name == name) return &profile;
  return nullptr;
}

// Never fails as a whole: a profile that cannot be used is left out with its reason, and the
// others keep their order.
TProfileChoice ProfilesOf(const TConfFile& conf, const TConfFile& secrets, const std::string& readCommunity,
                          const std::string& writeCommunity) {
  TProfileChoice choice;
  choice.V3Only = Lower(Trimmed(conf.Value("SNMP/V3Only"))) == "true";
  std::vector<std::string> names = ListItems(conf.Value("SNMP/Profiles"), ',');
  if (names.empty()) names.push_back(kV1ProfileName);
  for (const std::string& name : names) {
    // A name listed twice is tried once, at its first place.
    if (choice.Named(name)) continue;
    TCredentialProfile profile;
    profile.Name = name;
    std::string problem;
    if (name == kV1ProfileName) {
      profile.ReadCommunity = readCommunity;
      profile.WriteCommunity = writeCommunity;
    } else {
      problem = ReadProfile(conf, secrets, profile);
    }
    // Applied to v1 as well, so with V3Only set the settings file's communities are not in
    // Profiles. An earlier problem is kept, as it is the more exact one.
    if (problem.empty() && choice.V3Only && profile.Version != TSnmpVersion::V3)
      problem = QZ_SHOWN_TEXT("Shown", "SNMP/V3Only refuses SNMPv1 and SNMPv2c");
    if (!problem.empty()) {
      choice.Problems.push_back(Formatted(kProfileNotUsed, {name, problem}));
      // Problems is for showing; Unusable is looked up by name in AccessOf, to explain a refusal
      // for a device found with this profile.
      choice.Unusable.emplace(name, problem);
      continue;
    }
    choice.Profiles.push_back(std::move(profile));
  }
  return choice;
}

TDeviceAccess AccessOf(const TProfileChoice& choice, const TRememberedProfiles& remembered, const std::string& address,
                       bool write) {
  TDeviceAccess access;
  const auto found = remembered.find(address);
  // Null in two cases that must be kept apart below: the address is not remembered, or its profile
  // is no longer usable.
  const TCredentialProfile* profile = found == remembered.end() ? nullptr : choice.Named(found->second);
  if (!profile && found != remembered.end() && found->second != kV1ProfileName) {
    // Found with a profile: asked with it or not at all, never in clear text in its place.
    const auto unusable = choice.Unusable.find(found->second);
    // The secrets file's problem comes first, since a profile's own reason, such as a missing
    // Community, may merely follow from it. A name that is in neither place was taken off the
    // list.
    const std::string why = !choice.SecretsProblem.empty()     ? choice.SecretsProblem
                            : unusable != choice.Unusable.end() ? unusable->second
                                                                : std::string(kProfileNotListed);
    access.Refusal = Formatted(kProfileUnusableRefusal, {found->second, why});
    access.ProfileUnusable = true;
    return access;
  }
  // Here the address is not remembered, or it is remembered as v1 and v1 is not among the usable
  // profiles. Credentials and Community stay empty, which stands for the settings file's v1.
  if (!profile) {
    if (choice.V3Only)
      access.Refusal = Formatted(kV3OnlyRefusal, {address});
    else
      access.Profile = kV1ProfileName;
    return access;
  }
  access.Profile = profile->Name;
  // SNMPv1 goes out as a bare community; SNMPv2c and SNMPv3 need the version or user with it, so
  // they go as credentials.
  if (profile->Version == TSnmpVersion::V1)
    access.Community = write ? profile->WriteCommunity : profile->ReadCommunity;
  else
    access.Credentials = std::make_shared<const snmp::TCredentials>(write ? profile->ForWriting() : profile->ForReading());
  return access;
}

// Works on its own copy of communities and asks for read access. A device on the settings file's
// v1 keeps the entries it came with.
TDeviceCommunities WithProfiles(TDeviceCommunities communities, const std::vector<DeviceRow>& devices,
                                const TProfileChoice& choice, const TRememberedProfiles& remembered) {
  for (const DeviceRow& device : devices) {
    TDeviceAccess access = AccessOf(choice, remembered, device.Address, false);
    if (access.Credentials) communities.Credentials[device.Address] = std::move(access.Credentials);
    // Replaces a community already remembered for the address: the profile's own goes first.
    if (!access.Community.empty()) communities.Remembered[device.Address] = access.Community;
    // The two refusals part here: an unusable profile keeps its reason in Refused, while a device
    // barred by V3Only is just noted in Unasked.
    if (access.ProfileUnusable)
      communities.Refused[device.Address] = access.Refusal;
    else if (!access.Refusal.empty())
      communities.Unasked.insert(device.Address);
  }
  return communities;
}

// When the secrets file cannot be read, the profiles are still worked out with empty secrets:
// those that need one drop out, and a noAuthNoPriv profile stays usable.
TProfileChoice LoadProfileChoice(const TConfFile& conf, const std::string& readCommunity, const std::string& writeCommunity) {
  std::string why;
  const TConfFile secrets = ReadSecretsFile(conf, why);
  TProfileChoice choice = ProfilesOf(conf, secrets, readCommunity, writeCommunity);
  choice.SecretsProblem = why;
  return choice;
}

// Follows ProfilesOf in the default list and in dropping repeated names, so the editor shows the
// profiles in the scan's order, including those a scan would refuse.
std::vector<TCredentialProfile> ListedProfiles(const TConfFile& conf, const TConfFile& secrets) {
  std::vector<TCredentialProfile> profiles;
  std::vector<std::string> names = ListItems(conf.Value("SNMP/Profiles"), ',');
  if (names.empty()) names.push_back(kV1ProfileName);
  for (const std::string& name : names) {
    if (std::any_of(profiles.begin(), profiles.end(), [&](const auto& profile) { return profile.Name == name; }))
      continue;
    TCredentialProfile profile;
    profile.Name = name;
    if (name != kV1ProfileName) {
      const auto value = [&](const char* key) { return Trimmed(conf.Value("Profile " + name + "/" + key)); };
      const auto secret = [&](const char* key) { return secrets.Value(name + "/" + key); };
      const std::string version = Lower(value("Version"));
      // A missing or unknown version is shown as SNMPv3, where ReadProfile would refuse it.
      profile.Version = version == "1" ? TSnmpVersion::V1 : version == "2c" ? TSnmpVersion::V2c : TSnmpVersion::V3;
      profile.ReadCommunity = secret("Community");
      profile.WriteCommunity = secret("WriteCommunity");
      profile.User.Name = value("User");
      const std::string level = Lower(value("Level"));
      // An unknown algorithm name becomes SHA-1 here, and AES-128 for Priv below, so that the
      // profile still shows the level the conf gives it. StoreProfiles derives Level from these
      // two.
      if (level == "authnopriv" || level == "authpriv")
        profile.User.Auth = snmp::AuthProtocolNamed(value("Auth")).value_or(snmp::TAuthProtocol::Sha1);
      if (level == "authpriv")
        profile.User.Priv = snmp::PrivProtocolNamed(value("Priv")).value_or(snmp::TPrivProtocol::Aes128);
      profile.User.AuthPassword = secret("AuthPassword");
      profile.User.PrivPassword = secret("PrivPassword");
    }
    profiles.push_back(std::move(profile));
  }
  return profiles;
}

void StoreProfiles(const std::vector<TCredentialProfile>& profiles, bool v3Only, TConfFile& conf, TConfFile& secrets) {
  // Must come before SNMP/Profiles is overwritten at the end: the old list is the one record of
  // which sections belong to profiles since deleted or renamed.
  for (const std::string& name : ListItems(conf.Value("SNMP/Profiles"), ',')) {
    conf.RemoveSection("Profile " + name);
    secrets.RemoveSection(name);
  }
  std::string names;
  for (const TCredentialProfile& profile : profiles) {
    names += (names.empty() ? "" : ", ") + profile.Name;
    if (profile.Name == kV1ProfileName) continue;
    const std::string section = "Profile " + profile.Name;
    // A section of this name may stand in the file without having been listed; its old keys would
    // otherwise mix with the new ones.
    conf.RemoveSection(section);
    secrets.RemoveSection(profile.Name);
    // An empty secret is not written, so its key is absent rather than blank.
    const auto secret = [&](const char* key, const std::string& value) {
      if (!value.empty()) secrets.Set(profile.Name, key, value);
    };
    if (profile.Version != TSnmpVersion::V3) {
      conf.Set(section, "Version", profile.Version == TSnmpVersion::V1 ? "1" : "2c");
      secret("Community", profile.ReadCommunity);
      if (profile.WriteCommunity != profile.ReadCommunity) secret("WriteCommunity", profile.WriteCommunity);
      continue;
    }
    const snmp::TUsmUser& user = profile.User;
    conf.Set(section, "Version", "3");
    conf.Set(section, "User", user.Name);
    // Level is not stored in a profile but follows from its algorithms: no Auth gives noAuthNoPriv
    // whatever Priv holds, and Auth without Priv gives authNoPriv.
    conf.Set(section, "Level", user.Auth == snmp::TAuthProtocol::None   ? "noAuthNoPriv"
                               : user.Priv == snmp::TPrivProtocol::None ? "authNoPriv"
                                                                        : "authPriv");
    if (user.Auth == snmp::TAuthProtocol::None) continue;
    conf.Set(section, "Auth", snmp::AuthProtocolName(user.Auth));
    secret("AuthPassword", user.AuthPassword);
    if (user.Priv == snmp::TPrivProtocol::None) continue;
    conf.Set(section, "Priv", snmp::PrivProtocolName(user.Priv));
    secret("PrivPassword", user.PrivPassword);
  }
  conf.Set("SNMP", "Profiles", names);
  conf.Set("SNMP", "V3Only", v3Only ? "true" : "false");
}

std::string SecretsFilePath(const TConfFile& conf) { return Trimmed(conf.Value("SNMP/SecretsFile", kSecretsFileName)); }

// A file that is not there leaves why empty: with v1 alone no secrets are needed, and a profile
// that does need one names what it lacks.
TConfFile ReadSecretsFile(const TConfFile& conf, std::string& why) {
  why.clear();
  const std::string path = SecretsFilePath(conf);
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error || status.type() == std::filesystem::file_type::not_found) return {};
  if (!std::filesystem::is_regular_file(status)) {
    why = Formatted(kNotAFile, {path});
    return {};
  }
#ifndef _WIN32
  using std::filesystem::perms;
  // Any permission bit for group or others refuses the file, not just reading: mode 0640 leaves
  // 040 under the mask, 0600 leaves nothing. Checked before the contents are read.
  if ((status.permissions() & (perms::group_all | perms::others_all)) != perms::none) {
    why = Formatted(kSecretsOthersMayRead, {path});
    return {};
  }
#endif
  const TFileRead read = ReadFile(path);
  if (!read.Error.empty()) {
    why = path + ": " + read.Error;
    return {};
  }
  return ParseConf(read.Bytes);
}

}  // namespace qz::app
