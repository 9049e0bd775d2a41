// SNMPv2c and SNMPv3 requests against net-snmp's agent, and the user-based
// security model's keys and messages on their own.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <atomic>
#include <functional>
#include <thread>

#include "capture.h"
#include "hex.h"
#include "peers.h"
#include "snmp_exchange.h"
#include "crypto.h"
#include "net.h"
#include "snmp_session.h"
#include "sockets.h"

using namespace qz::snmp;

namespace {

// Every pair of authentication and privacy the agent knows, each user's
// passwords made from its name.
constexpr char kLab[] = R"(
[127.0.0.36]
type = QZ120
name = Secured unit
versions = 3
user md5 = MD5 authpassmd5
user md5des = MD5 authpassmd5des DES privpassmd5des
user md5aes = MD5 authpassmd5aes AES privpassmd5aes
user md5aes192 = MD5 authpassmd5aes192 AES-192 privpassmd5aes192
user md5aes256 = MD5 authpassmd5aes256 AES-256 privpassmd5aes256
user md5aes192c = MD5 authpassmd5aes192c AES-192-C privpassmd5aes192c
user md5aes256c = MD5 authpassmd5aes256c AES-256-C privpassmd5aes256c
user sha = SHA authpasssha
user shades = SHA authpassshades DES privpassshades
user shaaes = SHA authpassshaaes AES privpassshaaes
user shaaes192 = SHA authpassshaaes192 AES-192 privpassshaaes192
user shaaes256 = SHA authpassshaaes256 AES-256 privpassshaaes256
user shaaes192c = SHA authpassshaaes192c AES-192-C privpassshaaes192c
user shaaes256c = SHA authpassshaaes256c AES-256-C privpassshaaes256c
user sha224 = SHA-224 authpasssha224
user sha224des = SHA-224 authpasssha224des DES privpasssha224des
user sha224aes = SHA-224 authpasssha224aes AES privpasssha224aes
user sha224aes192 = SHA-224 authpasssha224aes192 AES-192 privpasssha224aes192
user sha224aes256 = SHA-224 authpasssha224aes256 AES-256 privpasssha224aes256
user sha224aes192c = SHA-224 authpasssha224aes192c AES-192-C privpasssha224aes192c
user sha224aes256c = SHA-224 authpasssha224aes256c AES-256-C privpasssha224aes256c
user sha256 = SHA-256 authpasssha256
user sha256des = SHA-256 authpasssha256des DES privpasssha256des
user sha256aes = SHA-256 authpasssha256aes AES privpasssha256aes
user sha256aes192 = SHA-256 authpasssha256aes192 AES-192 privpasssha256aes192
user sha256aes256 = SHA-256 authpasssha256aes256 AES-256 privpasssha256aes256
user sha256aes192c = SHA-256 authpasssha256aes192c AES-192-C privpasssha256aes192c
user sha256aes256c = SHA-256 authpasssha256aes256c AES-256-C privpasssha256aes256c
user sha384 = SHA-384 authpasssha384
user sha384des = SHA-384 authpasssha384des DES privpasssha384des
user sha384aes = SHA-384 authpasssha384aes AES privpasssha384aes
user sha384aes192 = SHA-384 authpasssha384aes192 AES-192 privpasssha384aes192
user sha384aes256 = SHA-384 authpasssha384aes256 AES-256 privpasssha384aes256
user sha384aes192c = SHA-384 authpasssha384aes192c AES-192-C privpasssha384aes192c
user sha384aes256c = SHA-384 authpasssha384aes256c AES-256-C privpasssha384aes256c
user sha512 = SHA-512 authpasssha512
user sha512des = SHA-512 authpasssha512des DES privpasssha512des
user sha512aes = SHA-512 authpasssha512aes AES privpasssha512aes
user sha512aes192 = SHA-512 authpasssha512aes192 AES-192 privpasssha512aes192
user sha512aes256 = SHA-512 authpasssha512aes256 AES-256 privpasssha512aes256
user sha512aes192c = SHA-512 authpasssha512aes192c AES-192-C privpasssha512aes192c
user sha512aes256c = SHA-512 authpasssha512aes256c AES-256-C privpasssha512aes256c
user plain =
[127.0.0.37]
type = QZ120
name = Community unit
versions = 2c
)";
constexpr char kSecured[] = "127.0.0.36";
constexpr char kCommunityOnly[] = "127.0.0.37";
// The agent answers this object with the section's name, so a correct read of kSecured gives
// "Secured unit". The final 0 is the instance, and leaving it out would name the object rather
// than its value.
constexpr char kSysName[] = "1.3.6.1.2.1.1.5.0";

// Both passwords are derived from the name as kLab writes them: V3("shaaes", "SHA", "AES") gets
// "authpassshaaes" and "privpassshaaes". The protocol lookups are dereferenced unchecked, so auth
// and priv must be names that they know.
TCredentials V3(const std::string& name, const std::string& auth, const std::string& priv) {
  TCredentials credentials;
  credentials.Version = TSnmpVersion::V3;
  credentials.User.Name = name;
  credentials.User.Auth = *AuthProtocolNamed(auth);
  credentials.User.AuthPassword = "authpass" + name;
  credentials.User.Priv = *PrivProtocolNamed(priv);
  credentials.User.PrivPassword = "privpass" + name;
  return credentials;
}

// Version stays at its default, which the callers rely on to mean SNMPv2c. The SNMPv1 case further
// down therefore sets Version itself.
TCredentials V2c(const std::string& community) {
  TCredentials credentials;
  credentials.Community = community;
  return credentials;
}

// kLab is passed as a template argument, which a string literal itself cannot be. That is why it
// is a named constexpr array at namespace scope.
class SessionTest : public qz::test::WithSuiteLab<kLab, ::testing::Test> {};

// SNMPv3 with authentication, which a build without cryptography refuses.
#define SKIP_WITHOUT_CRYPTOGRAPHY() \
  if (!crypto::Available()) GTEST_SKIP() << "no cryptography in this build"

// Name is both the user the agent looks up and what V3 makes the passwords from, so it has to
// match a user line of kLab exactly.
struct TUserCase {
  const char* Name;
  const char* Auth;
  const char* Priv;
};

}  // namespace

// A received MAC is compared whole, in a time that does not depend on
// where it differs (not measurable in a test; what it answers is).
TEST(UsmKeys, MacsAreTheSameOnlyWhenEveryOctetIs) {
  // GTEST_SKIP returns from the function it stands in, so the macro has to be used in the test's
  // own body. In a helper it would leave only the helper.
  SKIP_WITHOUT_CRYPTOGRAPHY();
  // The literal holds no zero octet, because building a string from a literal stops at the first
  // one and the MAC would come out shorter than its 12 octets.
  const ByteString mac = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c";
  // The differences lie at the first octet, at the last, and in the length alone: 11, 13 and 0
  // octets against 12. The 13th octet is a zero, so a comparison that stops at a terminator or
  // pads the shorter side would wrongly accept it.
  const struct {
    ByteString Received;
    bool Same;
  } cases[] = {{mac, true},
               {"\xff" + mac.substr(1), false},
               {mac.substr(0, 11) + "\xff", false},
               {mac.substr(0, 11), false},
               {mac + ByteString(1, '\0'), false},
               {"", false}};
  for (const auto& c : cases) EXPECT_EQ(qz::snmp::crypto::SameMac(mac, c.Received), c.Same) << c.Received.size();
}

// The key is made in two steps: PasswordToKey works from the password alone, and LocalizeKey then
// binds the result to one engine. The same password therefore gives a different key on another
// engine.
TEST(UsmKeys, PasswordsGiveTheKeysOfRfc3414) {
  SKIP_WITHOUT_CRYPTOGRAPHY();
  const ByteString engine = qz::test::Hex("00 00 00 00 00 00 00 00 00 00 00 02");
  const struct {
    crypto::THash Hash;
    const char* Localized;
  } cases[] = {{crypto::THash::Md5, "52 6F 5E ED 9F CC E2 6F 89 64 C2 93 07 87 D8 2B"},
               {crypto::THash::Sha1, "66 95 FE BC 92 88 E3 62 82 23 5F C7 15 1F 12 84 97 B3 8F 3F"}};
  for (const auto& c : cases) {
    const auto key = PasswordToKey(c.Hash, "maplesyrup");
    ASSERT_TRUE(key);
    // The comparison is of text, so the expected values must keep the form ToHex writes: capital
    // digits in pairs, parted by single spaces. MD5 gives 16 octets and SHA-1 gives 20.
    EXPECT_EQ(qz::test::ToHex(*LocalizeKey(c.Hash, *key, engine)), c.Localized);
  }
}

TEST_F(SessionTest, EveryAuthenticationAndPrivacyReadsTheDevice) {
  SKIP_WITHOUT_CRYPTOGRAPHY();
  // Six hashes with seven privacy choices each, plus the user with neither, make 43 cases. A user
  // added here needs its line in kLab too, or the agent will not know the name.
  const TUserCase users[] = {
    {"md5", "MD5", "none"},
    {"md5des", "MD5", "DES"},
    {"md5aes", "MD5", "AES"},
    {"md5aes192", "MD5", "AES-192"},
    {"md5aes256", "MD5", "AES-256"},
    {"md5aes192c", "MD5", "AES-192-C"},
    {"md5aes256c", "MD5", "AES-256-C"},
    {"sha", "SHA", "none"},
    {"shades", "SHA", "DES"},
    {"shaaes", "SHA", "AES"},
    {"shaaes192", "SHA", "AES-192"},
    {"shaaes256", "SHA", "AES-256"},
    {"shaaes192c", "SHA", "AES-192-C"},
    {"shaaes256c", "SHA", "AES-256-C"},
    {"sha224", "SHA-224", "none"},
    {"sha224des", "SHA-224", "DES"},
    {"sha224aes", "SHA-224", "AES"},
    {"sha224aes192", "SHA-224", "AES-192"},
    {"sha224aes256", "SHA-224", "AES-256"},
    {"sha224aes192c", "SHA-224", "AES-192-C"},
    {"sha224aes256c", "SHA-224", "AES-256-C"},
    {"sha256", "SHA-256", "none"},
    {"sha256des", "SHA-256", "DES"},
    {"sha256aes", "SHA-256", "AES"},
    {"sha256aes192", "SHA-256", "AES-192"},
    {"sha256aes256", "SHA-256", "AES-256"},
    {"sha256aes192c", "SHA-256", "AES-192-C"},
    {"sha256aes256c", "SHA-256", "AES-256-C"},
    {"sha384", "SHA-384", "none"},
    {"sha384des", "SHA-384", "DES"},
    {"sha384aes", "SHA-384", "AES"},
    {"sha384aes192", "SHA-384", "AES-192"},
    {"sha384aes256", "SHA-384", "AES-256"},
    {"sha384aes192c", "SHA-384", "AES-192-C"},
    {"sha384aes256c", "SHA-384", "AES-256-C"},
    {"sha512", "SHA-512", "none"},
    {"sha512des", "SHA-512", "DES"},
    {"sha512aes", "SHA-512", "AES"},
    {"sha512aes192", "SHA-512", "AES-192"},
    {"sha512aes256", "SHA-512", "AES-256"},
    {"sha512aes192c", "SHA-512", "AES-192-C"},
    {"sha512aes256c", "SHA-512", "AES-256-C"},
    {"plain", "none", "none"}};
  for (const TUserCase& user : users) {
    // A new session for each user means that no engine or key found for the user before is carried
    // over.
    TSnmpSession session(kSecured, V3(user.Name, user.Auth, user.Priv), 1000, 1);
    const TSnmpResult result = session.Get({kSysName});
    // This is an assertion that ends the test, as is the one on the size, because Bindings[0] is
    // read next and an unanswered request has no binding. The first user that fails therefore also
    // ends the run for the users after it.
    ASSERT_EQ(result.Problem, "") << user.Name;
    ASSERT_EQ(result.Bindings.size(), 1u) << user.Name;
    EXPECT_EQ(result.Bindings[0].Value, "Secured unit") << user.Name;
    // An empty Problem says that an answer came and was accepted; ErrorStatus is what the agent
    // put in that answer. A request can pass the first and still be refused by the second, so both
    // are checked.
    EXPECT_EQ(result.ErrorStatus, 0) << user.Name;
  }
}

TEST_F(SessionTest, WhatGoesWrongIsSaidInPlainWords) {
  SKIP_WITHOUT_CRYPTOGRAPHY();
  // An empty argument keeps the password V3 made, so a case spoils just one of the two. The
  // credentials are taken by value, and the change stays within that case.
  const auto with = [](TCredentials credentials, const std::string& authPassword, const std::string& privPassword) {
    if (!authPassword.empty()) credentials.User.AuthPassword = authPassword;
    if (!privPassword.empty()) credentials.User.PrivPassword = privPassword;
    return credentials;
  };
  // The passwords are made from a known user's name before the name is replaced, so the name is
  // what the agent fails to recognise.
  TCredentials stranger = V3("sha256aes", "SHA-256", "AES");
  stranger.User.Name = "stranger";
  // The user plain has no authentication in kLab, so asking for it with SHA is a level the agent
  // does not offer that user. The user sha1 is not in kLab at all: getting the message on length
  // for the 5 characters of "short", and not "unknown user", shows that the length is judged
  // before the agent's word on the name.
  const struct {
    TCredentials Credentials;
    const char* Problem;
  } cases[] = {
      {with(V3("sha256aes", "SHA-256", "AES"), "not the password", ""), "wrong authentication password"},
      {with(V3("sha256aes", "SHA-256", "AES"), "", "not the password"), "wrong privacy password"},
      {with(V3("md5des", "MD5", "DES"), "", "not the password"), "wrong privacy password"},
      {stranger, "unknown user"},
      {V3("plain", "SHA", "none"), "unsupported security level"},
      {with(V3("sha1", "SHA", "none"), "short", ""), "the passwords of an SNMPv3 user have at least 8 characters"},
  };
  for (const auto& c : cases) {
    TSnmpSession session(kSecured, c.Credentials, 500, 1);
    EXPECT_EQ(session.Get({kSysName}).Problem, c.Problem) << c.Credentials.User.Name;
  }
  // The device that answers only SNMPv3 leaves a community unanswered.
  TSnmpSession community(kSecured, V2c("kelvor"), 300, 1);
  EXPECT_EQ(community.Get({kSysName}).Problem, "the device did not answer");
}

TEST_F(SessionTest, AWriteWithPrivacyIsReadBackFromOutside) {
  SKIP_WITHOUT_CRYPTOGRAPHY();
  // The session writes as one user and the command below reads as another, with other protocols
  // and passwords. The check of the write thus does not lean on the session code that made it.
  TSnmpSession session(kSecured, V3("sha512aes256", "SHA-512", "AES-256"), 1000, 1);
  const TSnmpResult written = session.Set({{"1.3.6.1.2.1.1.6.0", "Hall C", berOctetString}});
  ASSERT_EQ(written.Problem, "");
  EXPECT_EQ(written.ErrorStatus, 0);
  // The option -Oqv prints the value alone. A string still comes in quotation marks with a newline
  // after it, hence the exact text compared below.
  const std::string seen = qz::test::RunCommand(
      "snmpget -v3 -l authPriv -u shaaes -a SHA -A authpassshaaes -x AES -X privpassshaaes -Oqv 127.0.0.36 "
      "1.3.6.1.2.1.1.6.0");
  EXPECT_EQ(seen, "\"Hall C\"\n");
}

TEST_F(SessionTest, ACommunityDeviceAnswersBulkAndNamesWhatItLacks) {
  TSnmpSession session(kCommunityOnly, V2c("kelvor"), 1000, 1);
  // No object is asked for just once and the one given is followed by up to five successors.
  // Starting at the subtree itself, the walk gives .1.0 to .5.0 in order, so index 4 holds the
  // unit's name.
  const TSnmpResult bulk = session.GetBulk(0, 5, {"1.3.6.1.2.1.1"});
  ASSERT_EQ(bulk.Problem, "");
  std::vector<std::string> oids;
  for (const auto& binding : bulk.Bindings) oids.push_back(binding.OID);
  EXPECT_EQ(oids, (std::vector<std::string>{"1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.2.0", "1.3.6.1.2.1.1.3.0",
                                            "1.3.6.1.2.1.1.4.0", "1.3.6.1.2.1.1.5.0"}));
  EXPECT_EQ(bulk.Bindings[4].Value, "Community unit");
  // In SNMPv2c a missing object does not fail the whole request: each binding keeps its place and
  // bears its own exception. Nothing exists at 99, while object 5 exists and merely has no
  // instance 7, which gives the two different names.
  const TSnmpResult missing = session.Get({"1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.99.0", "1.3.6.1.2.1.1.5.7"});
  ASSERT_EQ(missing.Bindings.size(), 3u);
  EXPECT_EQ(ExceptionName(missing.Bindings[0].ValueType), "");
  EXPECT_EQ(ExceptionName(missing.Bindings[1].ValueType), "noSuchObject");
  EXPECT_EQ(ExceptionName(missing.Bindings[2].ValueType), "noSuchInstance");
  EXPECT_EQ(missing.Bindings[1].Value, "");
  // 2.99 sorts after everything that begins with 1, where the agent's objects lie, so there is no
  // successor to return and the binding says so.
  const TSnmpResult end = session.GetNext({"2.99"});
  ASSERT_EQ(end.Bindings.size(), 1u);
  EXPECT_EQ(ExceptionName(end.Bindings[0].ValueType), "endOfMibView");
  // The read community may not write: SNMPv2's error-status says so.
  const TSnmpResult refused = session.Set({{"1.3.6.1.2.1.1.5.0", "x", berOctetString}});
  EXPECT_EQ(ErrorStatusName(refused.ErrorStatus), "noAccess");
  // SNMPv1 goes unanswered there.
  TCredentials v1 = V2c("kelvor");
  v1.Version = TSnmpVersion::V1;
  EXPECT_EQ(TSnmpSession(kCommunityOnly, v1, 300, 1).Get({kSysName}).Problem, "the device did not answer");
}

TEST_F(SessionTest, NoCommunityAndNoObjectGoesOnTheWireToAnSnmpv3Device) {
  SKIP_WITHOUT_CRYPTOGRAPHY();
  // The capture has to be running before the session sends its first datagram, or the discovery
  // would be missed and the count of two below would not hold.
  qz::test::UdpCapture capture;
  if (!capture.Unavailable().empty()) GTEST_SKIP() << capture.Unavailable();
  TSnmpSession session(kSecured, V3("sha256aes", "SHA-256", "AES"), 1000, 1);
  ASSERT_EQ(session.Get({kSysName}).Problem, "");
  const auto sent = capture.SentTo(kSecured);
  ASSERT_EQ(sent.size(), 2u);  // the discovery and the request
  // This is the object's name as it would stand in an unencrypted PDU, so a plain search of the
  // payload is enough to find a leak.
  const std::string sysNameBer = OidToBer(kSysName);
  for (const auto& datagram : sent) {
    // Reading as an SNMPv3 envelope shows that neither datagram is a community message, which the
    // two searches for words alone could not show.
    EXPECT_TRUE(DecodeV3Envelope(datagram.Payload));
    EXPECT_EQ(datagram.Payload.find("kelvor"), std::string::npos);
    EXPECT_EQ(datagram.Payload.find("stranix"), std::string::npos);
  }
  // The second datagram is the request that names the object. With privacy on, its PDU is
  // encrypted, so the encoded name must not be found in it.
  EXPECT_EQ(sent[1].Payload.find(sysNameBer), std::string::npos);
}

// Every try of every request carries an id of its own drawn at random, as
// the SNMPv1 requests do: an id counted up from the last is one a forger
// who saw a request can guess.
TEST_F(SessionTest, EachTryHasARequestIdDrawnAtRandom) {
  qz::test::UdpCapture capture;
  if (!capture.Unavailable().empty()) GTEST_SKIP() << capture.Unavailable();
  TSnmpSession session(kCommunityOnly, V2c("kelvor"), 1000, 1);
  // The six requests share one session, since ids counted up within a session are what the test
  // looks for.
  for (int i = 0; i < 6; ++i) ASSERT_EQ(session.Get({kSysName}).Problem, "");
  std::vector<int32_t> ids;
  for (const auto& datagram : capture.SentTo(kCommunityOnly))
    if (const auto request = DecodeCommunityMessage(datagram.Payload)) ids.push_back(request->Pdu.RequestId);
  // The exact count also shows that nothing was sent twice: a repeated try would add a seventh id.
  ASSERT_EQ(ids.size(), 6u);
  // Five pairs of neighbours are compared, and a pair such as 10 and 11 is counted while 10 and 57
  // is not. Drawn ids could follow each other by chance, but that is too rare to matter here.
  int counted = 0;
  for (size_t i = 1; i < ids.size(); ++i) counted += ids[i] - ids[i - 1] == 1 ? 1 : 0;
  EXPECT_EQ(counted, 0);
}

// The program keeps a device's session from request to request, so that
// its engine is found once, and lets it go when told the device or its
// credentials are no longer in use.
TEST_F(SessionTest, AKeptSessionGoesWhenItsDeviceOrCredentialsDo) {
  SKIP_WITHOUT_CRYPTOGRAPHY();
  qz::test::UdpCapture capture;
  if (!capture.Unavailable().empty()) GTEST_SKIP() << capture.Unavailable();
  TSNMPdata request;
  request.Host = kSecured;
  request.OID = kSysName;
  request.TimeOut = 1000;
  request.RetryCount = 1;
  request.Credentials = std::make_shared<const TCredentials>(V3("sha256aes", "SHA-256", "AES"));
  // The capture keeps what it has seen, so the cost of one request is the difference between the
  // totals before and after it.
  const auto sentFor = [&](const TSNMPdata& asked) {
    const size_t before = capture.SentTo(kSecured).size();
    EXPECT_TRUE(NetSnmpGet(asked));
    return capture.SentTo(kSecured).size() - before;
  };
  // A predicate that is false for all drops whatever sessions earlier tests in this process left
  // behind. Without it the first request might find its engine already known and send one datagram
  // instead of two.
  KeepSessionsOf([](const std::string&, const TCredentials&) { return false; });
  EXPECT_EQ(sentFor(request), 2u) << "the engine found, then asked";
  EXPECT_EQ(sentFor(request), 1u) << "the session kept";
  // A copy is compared by value, so the predicate does not depend on the session holding the same
  // shared pointer as the request.
  const TCredentials asked = *request.Credentials;
  // The predicate says what to keep, not what to drop. It holds for this host and these
  // credentials, so the session survives and the next request again costs one datagram.
  KeepSessionsOf([&](const std::string& host, const TCredentials& credentials) {
    return host == kSecured && credentials == asked;
  });
  EXPECT_EQ(KeptSessions(), 1u);
  EXPECT_EQ(sentFor(request), 1u);
  // Now the predicate is false for this host though the credentials are unchanged: the device
  // going out of use is enough to end its session.
  KeepSessionsOf([&](const std::string& host, const TCredentials&) { return host != kSecured; });
  EXPECT_EQ(KeptSessions(), 0u);
  EXPECT_EQ(sentFor(request), 2u) << "a new session finds the engine again";
}

// A community message of either version, short or past the 127 octets a
// one-octet length holds, reads back whole, and SNMPv1's as the SNMPv1
// decoder reads it.
TEST(CommunityMessages, EitherVersionOfAnyLengthReadsBack) {
  for (const int32_t version : {kSnmpVersion1, kSnmpVersion2c})
    for (const size_t objects : {1u, 8u}) {
      TPdu pdu;
      pdu.RequestId = 4242;
      // With one object the bindings end at .1.0, and with eight at .8.0. Each takes 14 octets
      // when encoded: 10 for the name, 2 for the null value and 2 for the sequence around them.
      for (size_t i = 0; i < objects; ++i)
        pdu.Bindings.push_back({"1.3.6.1.2.1.1." + std::to_string(i + 1) + ".0", {}, berNull});
      const ByteString message = EncodeCommunityMessage(version, "kelvor", pdu);
      // 129 is the most a message can be with a one-octet length: tag, length and 127 octets of
      // content. In the shortest encoding one object makes 41 octets, and eight make 137 of
      // content and 140 in all, so the two sizes fall on either side.
      EXPECT_EQ(message.size() > 129, objects > 1);
      const auto read = DecodeCommunityMessage(message);
      ASSERT_TRUE(read) << version << " " << objects;
      EXPECT_EQ(read->Version, version);
      EXPECT_EQ(read->Community, "kelvor");
      EXPECT_EQ(read->Pdu.RequestId, 4242);
      EXPECT_EQ(read->Pdu.Bindings.size(), objects);
      // This decoder is given the messages of both versions, and has to report the version that
      // the message states.
      TSnmpMessage v1;
      ASSERT_TRUE(v1.DecodeMessage(message));
      EXPECT_EQ(v1.Version, version);
      EXPECT_EQ(v1.VarBindCount(), static_cast<int>(objects));
    }
}

// Received messages that are not what they say: nothing of them is read
// past what fails.
TEST(UsmMessages, TamperedOrTruncatedMessagesAreRefused) {
  SKIP_WITHOUT_CRYPTOGRAPHY();
  TUsmUser user{"alice", TAuthProtocol::Sha256, "authpass123", TPrivProtocol::Aes128, "privpass123"};
  const ByteString engine = qz::test::Hex("80 00 1F 88 80 01 02 03 04 05 06 07 08");
  // The keys depend on the engine as well as on the passwords, so the message below must name this
  // same engine for its receiver to arrive at them.
  const auto keys = LocalizedKeys(user, engine);
  ASSERT_TRUE(keys);
  TV3Message message;
  message.MessageId = 77;
  message.Flags = kFlagAuth | kFlagPriv;
  message.Security = {engine, 3, 1200, "alice", {}, {}};
  message.Scoped.ContextEngineId = engine;
  message.Scoped.Pdu.Type = pduGetResponse;
  message.Scoped.Pdu.RequestId = 5;
  message.Scoped.Pdu.Bindings = {{kSysName, "Secured unit", berOctetString}};
  const auto datagram = EncodeV3Message(message, user, *keys, 42);
  ASSERT_TRUE(datagram);
  // This takes the two steps of a receiver: the envelope is parsed first, and then the whole
  // datagram is opened with keys made from the user given and the engine expected, whatever engine
  // the bytes name.
  const auto open = [&](const ByteString& bytes, const TUsmUser& as, TScopedPdu& scoped) {
    const auto envelope = DecodeV3Envelope(bytes);
    if (!envelope) return TOpenResult::Malformed;
    return OpenV3Message(bytes, *envelope, as, *LocalizedKeys(as, engine), scoped);
  };
  TScopedPdu scoped;
  // The untouched message has to open first. Otherwise the refusals below could come from a bad
  // message or wrong keys and would prove nothing.
  ASSERT_EQ(open(*datagram, user, scoped), TOpenResult::Opened);
  EXPECT_EQ(scoped.Pdu.Bindings.at(0).Value, "Secured unit");
  // Every octet changed in turn: none is opened.
  for (size_t at = 0; at < datagram->size(); ++at) {
    ByteString changed = *datagram;
    // Flipping the lowest bit always gives a different octet, such as 0x30 becoming 0x31, so no
    // turn of the loop tests the message unchanged.
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    // The result is new on each turn, so a binding left from an earlier opening cannot be mistaken
    // for one that leaked from a refused message.
    TScopedPdu none;
    // The kind of refusal depends on the octet: damage to the structure may end in Malformed, and
    // damage elsewhere in a MAC that does not match. What must hold for all of them is that the
    // message is not opened.
    EXPECT_NE(open(changed, user, none), TOpenResult::Opened) << at;
    EXPECT_TRUE(none.Pdu.Bindings.empty()) << at;
  }
  // Every shorter piece of it is malformed.
  for (size_t length = 0; length < datagram->size(); ++length)
    EXPECT_FALSE(DecodeV3Envelope(datagram->substr(0, length))) << length;
  // The MAC is still right here, because the authentication password is unchanged. The refusal has
  // to come from what the wrong key makes of the encrypted part, so no particular result is asked
  // for.
  TUsmUser wrongPrivacy = user;
  wrongPrivacy.PrivPassword = "otherpass123";
  EXPECT_NE(open(*datagram, wrongPrivacy, scoped), TOpenResult::Opened);
  TUsmUser wrongAuth = user;
  wrongAuth.AuthPassword = "otherpass123";
  EXPECT_EQ(open(*datagram, wrongAuth, scoped), TOpenResult::WrongMac);
}

namespace {

// An SNMPv3 agent of the test's own on 127.0.0.38:161, on a thread of its
// own while it lives: each request datagram is answered with the datagrams
// answer makes of it (none, or any number of forged ones).
class ForgingAgent {
 public:
  using TAnswer = std::function<std::vector<ByteString>(const ByteString& datagram, const TV3Envelope& request)>;
  // The thread is started in the body, after all members have their values, since Serve uses
  // socket_, answer_ and stop_ at once. If the port cannot be bound there is no thread, and Bound
  // tells the test.
  explicit ForgingAgent(TAnswer answer)
      : socket_(qz::test::BoundSocket(SOCK_DGRAM, "127.0.0.38", 161)), answer_(std::move(answer)) {
    if (socket_ != qz::kNoSocket) serve_ = std::thread([this] { Serve(); });
  }
  // The order matters: Serve is told to stop and is waited for before the socket is closed, so the
  // thread never waits on a handle that is closed or given to someone else. With no thread
  // started, there is nothing to join.
  ~ForgingAgent() {
    stop_ = true;
    if (serve_.joinable()) serve_.join();
    qz::CloseSocketHandle(socket_);
  }
  bool Bound() const { return socket_ != qz::kNoSocket; }

 private:
  void Serve() {
    while (!stop_) {
      // The short wait is what lets the loop look at stop_ again when nothing arrives; an
      // unlimited one would hang the destructor's join.
      if (qz::WaitForSocket(socket_, qz::TSocketWait::Readable, 10) <= 0) continue;
      char buffer[4096];
      sockaddr_in peer{};
      socklen_t length = sizeof peer;
      const long n = qz::ReceiveDatagram(socket_, buffer, sizeof buffer, reinterpret_cast<sockaddr*>(&peer), &length);
      // A failed receive gives a negative count, which is raised to 0. The empty datagram that
      // results is no envelope, and the loop goes on to the next.
      const ByteString datagram(buffer, static_cast<size_t>(std::max(n, 0L)));
      const auto request = DecodeV3Envelope(datagram);
      if (!request) continue;
      // The answer function runs on this thread while the test's own thread waits in its request.
      // What it captures by reference must therefore outlive the agent.
      for (const ByteString& bytes : answer_(datagram, *request))
        qz::SendDatagram(socket_, bytes.data(), bytes.size(), reinterpret_cast<const sockaddr*>(&peer), length);
    }
  }
  qz::TSocketHandle socket_;
  TAnswer answer_;
  // Set by the thread that destroys the agent and read by Serve, hence atomic.
  std::atomic<bool> stop_{false};
  std::thread serve_;
};

// The report that answers a discovery, saying the engine and its clock.
ByteString DiscoveryReport(const TV3Envelope& request, const ByteString& engine, int32_t boots) {
  TV3Message answer;
  // The id of the request is repeated, since a session passes over a message with another id.
  answer.MessageId = request.MessageId;
  answer.Security = {engine, boots, 100, {}, {}, {}};
  // The object is the user-based security model's counter of unknown engine IDs, which is how an
  // SNMPv3 agent answers a request that does not yet name its engine.
  answer.Scoped = {engine, {}, {pduReport, 0, 0, 0, {{"1.3.6.1.6.3.15.1.1.4.0", "1", berCounter32}}}};
  // No flag was set, so the report is neither authenticated nor encrypted, and an empty user and
  // empty keys will do.
  return *EncodeV3Message(answer, {}, {}, 0);
}

}  // namespace

// An agent whose every answer is forged: a wrong MAC, another engine's
// message, a clock at its very end, a message cut short, another message's
// id. Each is passed over and counted, and the request ends unanswered.
TEST(HostileV3Agent, EveryForgedAnswerIsPassedOverAndCounted) {
  SKIP_WITHOUT_CRYPTOGRAPHY();
  if (!qz::test::MayUsePrivilegedPorts()) GTEST_SKIP() << "an agent of the test's own needs port 161";
  if (const std::string why = qz::test::LoopbackAddressesShared(); !why.empty()) GTEST_SKIP() << why;
  const TUsmUser user{"ops", TAuthProtocol::Sha256, "authpass123", TPrivProtocol::Aes128, "privpass123"};
  const ByteString engine = qz::test::Hex("80 00 1F 88 80 51 5A 00 38");
  const ByteString otherEngine = qz::test::Hex("80 00 1F 88 80 51 5A 00 99");
  // The other engine's message is signed with that engine's own keys. Its MAC is then right for
  // what it claims, and it is refused for its engine and not for its MAC.
  const TUsmKeys keys = *LocalizedKeys(user, engine), otherKeys = *LocalizedKeys(user, otherEngine);
  TCredentials credentials;
  credentials.Version = TSnmpVersion::V3;
  credentials.User = user;
  TSnmpSession session("127.0.0.38", credentials, 300, 1);
  // The result and the session stand outside the block below, so they are looked at after the
  // agent's thread has ended.
  TSnmpResult result;
  {
    const ForgingAgent agent([&](const ByteString& datagram, const TV3Envelope& request) -> std::vector<ByteString> {
      // The discovery is answered honestly.
      if (request.Security.EngineId.empty()) return {DiscoveryReport(request, engine, 1)};
      TScopedPdu asked;
      // The request is encrypted, and its request id is needed for the answers, so it has to be
      // opened as a real agent would open it.
      if (OpenV3Message(datagram, request, user, keys, asked) != TOpenResult::Opened) return {};
      TV3Message answer;
      answer.MessageId = request.MessageId;
      // Just the security level is copied from the request. The flag that asks for a report does
      // not belong in a response and is masked out.
      answer.Flags = request.Flags & (kFlagAuth | kFlagPriv);
      // Boots and time are those of the discovery report, and the ids are the request's. This
      // answer would be acceptable as it stands, so each forgery below fails for the one thing
      // changed in it.
      answer.Security = {engine, 1, 100, "ops", {}, {}};
      answer.Scoped = {engine, {}, {pduGetResponse, asked.Pdu.RequestId, 0, 0, {{kSysName, "forged", berOctetString}}}};
      std::vector<ByteString> answers;
      ByteString wrongMac = *EncodeV3Message(answer, user, keys, 7);
      // The MAC is changed after encoding, at its place in the finished datagram, so the rest
      // stays as a correct message has it.
      wrongMac[DecodeV3Envelope(wrongMac)->AuthOffset] ^= 0x01;
      answers.push_back(wrongMac);
      const ByteString whole = *EncodeV3Message(answer, user, keys, 8);
      answers.push_back(whole.substr(0, whole.size() / 2));
      TV3Message other = answer;
      other.Security.EngineId = other.Scoped.ContextEngineId = otherEngine;
      answers.push_back(*EncodeV3Message(other, user, otherKeys, 9));
      TV3Message ended = answer;
      // The message is encoded after this change, so its MAC is right and covers the new value. It
      // has to be refused for its clock alone.
      ended.Security.Boots = INT32_MAX;
      answers.push_back(*EncodeV3Message(ended, user, keys, 10));
      TV3Message elsewhere = answer;
      elsewhere.MessageId = request.MessageId + 1;
      answers.push_back(*EncodeV3Message(elsewhere, user, keys, 11));
      return answers;
    });
    ASSERT_TRUE(agent.Bound());
    result = session.Get({kSysName});
  }
  EXPECT_EQ(result.Problem, "the device did not answer");
  EXPECT_TRUE(result.Bindings.empty());
  const TRejectedCounts& rejected = session.Rejected();
  // The counts are lower bounds because a request sent again draws the whole set of forgeries
  // again.
  EXPECT_GE(rejected.WrongMac, 1);
  EXPECT_GE(rejected.Malformed, 1);
  EXPECT_GE(rejected.NotOurs, 2);  // another engine, another message
  EXPECT_GE(rejected.NotInTimeWindow, 1);
}

// An engine that says an ID longer than an engine ID may be, or a boots
// counter at its end, is named as such, not "the device did not answer".
TEST(HostileV3Agent, AnEngineAtItsEndOrWithATooLongIdIsNamed) {
  SKIP_WITHOUT_CRYPTOGRAPHY();
  if (!qz::test::MayUsePrivilegedPorts()) GTEST_SKIP() << "an agent of the test's own needs port 161";
  if (const std::string why = qz::test::LoopbackAddressesShared(); !why.empty()) GTEST_SKIP() << why;
  // The first engine ID is one octet over the limit of 32. The second is of a valid length, so
  // there the boots counter, INT32_MAX, is all that is wrong.
  const struct {
    ByteString Engine;
    int32_t Boots;
    std::string Problem;
  } cases[] = {
      {ByteString(33, '\x80'), 1, "the device's SNMPv3 engine ID is 33 octets long, more than the 32 it may be"},
      {qz::test::Hex("80 00 1F 88 80 51 5A 00 38"), INT32_MAX,
       "the device's SNMPv3 engine has counted its restarts to the end (2147483647): it must be given a new engine ID"},
  };
  TCredentials credentials;
  credentials.Version = TSnmpVersion::V3;
  credentials.User = {"ops", TAuthProtocol::Sha256, "authpass123", TPrivProtocol::Aes128, "privpass123"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Problem);
    const ForgingAgent agent([&](const ByteString&, const TV3Envelope& request) -> std::vector<ByteString> {
      // Just the discovery is answered. A session that accepted such an engine and went on to ask
      // would end with "the device did not answer", which is not the text expected.
      if (!request.Security.EngineId.empty()) return {};
      return {DiscoveryReport(request, c.Engine, c.Boots)};
    });
    ASSERT_TRUE(agent.Bound());
    // The session is new for each case, so it has to find the engine again. The agent also ends
    // with each turn of the loop, which frees its port for the next.
    EXPECT_EQ(TSnmpSession("127.0.0.38", credentials, 300, 1).Get({kSysName}).Problem, c.Problem);
  }
}

#ifndef _WIN32
// At the descriptor limit a device's session says so, instead of calling a
// healthy device silent; raised to the most the system allows, it asks again.
TEST_F(SessionTest, AtTheDescriptorLimitASessionSaysSoAndARaisedLimitAsksAgain) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  // The lowest descriptor free: a limit there leaves no room for one more.
  const int lowestFree = dup(0);
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  rlimit lowered = before;
  // The soft limit alone is lowered. The hard limit stays as it was, which is what leaves room to
  // raise the soft one again.
  lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  // The outcome is stored and compared after the limit is restored. Until then no assertion that
  // returns early may be used, or the tests that follow would run with the changed limit.
  const TSnmpResult atLimit = TSnmpSession(kCommunityOnly, V2c("kelvor"), 300, 1).Get({kSysName});
  EXPECT_GE(qz::RaiseOpenDescriptorLimit(), static_cast<long>(lowestFree));
  rlimit raised{};
  getrlimit(RLIMIT_NOFILE, &raised);
  const TSnmpResult afterRaise = TSnmpSession(kCommunityOnly, V2c("kelvor"), 300, 1).Get({kSysName});
  setrlimit(RLIMIT_NOFILE, &before);
  EXPECT_EQ(atLimit.Problem, "the program has as many sockets open as it may (raise its limit of open files)");
  // The limit was raised to the hard limit, not merely back to the value it had before the test.
  EXPECT_EQ(raised.rlim_cur, before.rlim_max);
  EXPECT_EQ(afterRaise.Problem, "");
}
#endif
