/*
 * Carries out SNMPv1, SNMPv2c and SNMPv3 requests over one UDP socket that is opened at the first
 * request and kept. Request gives the PDU its request-id and hands it to the community path or the
 * SNMPv3 path. The latter first learns the device's engine ID and clock, derives the user's keys
 * and keeps all of it in engine_ for later requests; ExchangeV3 sends and waits, and AcceptV3
 * decides which datagrams count. The others are tallied in rejected_ and the wait goes on until
 * the try's time is up.
 */
#include "snmp_session.h"

#include <algorithm>

#include "answer_rule.h"
#include "text.h"

namespace qz::snmp {
namespace {

constexpr char kUsmStats[] = "1.3.6.1.6.3.15.1.1.";
constexpr char kUnknownEngineIds[] = "1.3.6.1.6.3.15.1.1.4.0";
constexpr char kNotInTimeWindows[] = "1.3.6.1.6.3.15.1.1.2.0";
constexpr int32_t kLastBoots = INT32_MAX;
// RFC 3414 3.2 (7): how far an engine's time may lie behind ours.
constexpr int32_t kTimeWindowSeconds = 150;

constexpr const char* kNoAnswer = kSessionNoAnswer;
constexpr char kCalledOff[] = QZ_SHOWN_TEXT("Shown", "the request was called off");
constexpr char kWrongPrivacyPassword[] = QZ_SHOWN_TEXT("Shown", "wrong privacy password");
constexpr size_t kMostEngineIdOctets = 32;
constexpr int64_t kLastEngineBoots = 2147483647;
constexpr char kEngineBootsAtEnd[] = QZ_SHOWN_TEXT(
    "Shown", "the device's SNMPv3 engine has counted its restarts to the end (2147483647): it must be given a new "
             "engine ID");

// SNMPv3 has no privacy without authentication, so a user with Auth None gets level 0 whatever
// Priv says.
uint8_t LevelOf(const TUsmUser& user) {
  if (user.Auth == TAuthProtocol::None) return 0;
  return user.Priv == TPrivProtocol::None ? kFlagAuth : kFlagAuth | kFlagPriv;
}

// An answer has an empty problem text even when its error-status is not 0; Failed is for requests
// that brought no usable answer.
TSnmpResult Answer(const TPdu& pdu) { return {{}, pdu.ErrorStatus, pdu.ErrorIndex, pdu.Bindings}; }

TSnmpResult Failed(std::string problem) { return {std::move(problem), 0, 0, {}}; }

TPdu RequestPdu(int32_t type, const std::vector<std::string>& oids) {
  TPdu pdu;
  pdu.Type = type;
  for (const auto& oid : oids) pdu.Bindings.push_back({oid, {}, berNull});
  return pdu;
}

}  // namespace

// Accepts exactly the prefix, one character and .0, and a digit of 1 to 6 picks the text:
// 1.3.6.1.6.3.15.1.1.5.0 gives texts[4], the wrong authentication password. The length is checked
// first, which keeps the later substr and index inside the string. Anything else gives an empty
// text, and ReportProblem then shows the OID itself.
std::string UsmReportText(const std::string& oid) {
  static const char* const texts[] = {QZ_SHOWN_TEXT("Shown", "unsupported security level"),
                                      QZ_SHOWN_TEXT("Shown", "not in time window"),
                                      QZ_SHOWN_TEXT("Shown", "unknown user"),
                                      QZ_SHOWN_TEXT("Shown", "unknown engine"),
                                      QZ_SHOWN_TEXT("Shown", "wrong authentication password"),
                                      kWrongPrivacyPassword};
  const std::string prefix = kUsmStats;
  if (oid.size() != prefix.size() + 3 || oid.compare(0, prefix.size(), prefix) != 0 || oid.substr(prefix.size() + 1) != ".0")
    return {};
  const int counter = oid[prefix.size()] - '0';
  return counter >= 1 && counter <= 6 ? texts[counter - 1] : std::string{};
}

TSnmpSession::TSnmpSession(std::string host, TCredentials credentials, int32_t timeoutMs, int32_t tries,
                           std::string port)
    : host_(std::move(host)),
      port_(std::move(port)),
      credentials_(std::move(credentials)),
      timeoutMs_(timeoutMs),
      tries_(std::max(tries, 1)),
      random_(std::random_device{}()) {
  // The salt starts at a random 64-bit value and ExchangeV3 adds one before each message, so that
  // the messages of a session do not share a salt.
  salt_ = (static_cast<uint64_t>(random_()) << 32) | random_();
}

TSnmpResult TSnmpSession::Get(const std::vector<std::string>& oids) { return Request(RequestPdu(pduGetRequest, oids)); }

TSnmpResult TSnmpSession::GetNext(const std::vector<std::string>& oids) {
  return Request(RequestPdu(pduGetNextRequest, oids));
}

TSnmpResult TSnmpSession::GetBulk(int32_t nonRepeaters, int32_t maxRepetitions, const std::vector<std::string>& oids) {
  TPdu pdu = RequestPdu(pduGetBulkRequest, oids);
  pdu.ErrorStatus = nonRepeaters;
  pdu.ErrorIndex = maxRepetitions;
  return Request(pdu);
}

TSnmpResult TSnmpSession::Set(const std::vector<TSnmpVarBind>& bindings) {
  TPdu pdu;
  pdu.Type = pduSetRequest;
  pdu.Bindings = bindings;
  return Request(pdu);
}

TSnmpResult TSnmpSession::Request(TPdu pdu) {
  if (!socket_) {
    socket_ = std::make_unique<TUdpEndpoint>();
    socket_->BindLocal("0.0.0.0", "0");
    socket_->OpenTo(host_, port_);
  }
  if (!socket_->Opened()) {
    const int32_t error = socket_->LastError();
    socket_.reset();  // tried again at the next request
    // Said as such, not as a device that did not answer.
    return Failed(error == kSocketTooManyOpen ? std::string(kSessionNoSocketAtLimit)
                                              : Formatted(kSessionNoSocket, {std::to_string(error)}));
  }
  if (credentials_.Version == TSnmpVersion::V1 && pdu.Type == pduGetBulkRequest)
    return Failed("GetBulk needs SNMPv2c or SNMPv3");
  // RequestV2c replaces this id from the second try on, while the SNMPv3 path keeps it for every
  // try and tells the tries apart by message-id.
  pdu.RequestId = NewRequestId();
  return credentials_.Version == TSnmpVersion::V3 ? RequestV3(pdu) : RequestV2c(pdu);
}

// Each try has a deadline of its own, so 3 tries of 1000 ms wait about 3 seconds at most. The ids
// of all tries are kept in sent, so an answer to the first try that arrives during the second is
// still taken.
TSnmpResult TSnmpSession::RequestV2c(const TPdu& request) {
  TPdu pdu = request;
  std::vector<int32_t> sent;
  const int32_t version = credentials_.Version == TSnmpVersion::V1 ? kSnmpVersion1 : kSnmpVersion2c;
  for (int32_t attempt = 0; attempt < tries_; ++attempt) {
    if (BeforeTry && !BeforeTry()) return Failed(kCalledOff);
    if (attempt > 0) pdu.RequestId = NewRequestId();
    sent.push_back(pdu.RequestId);
    socket_->SendDatagram(EncodeCommunityMessage(version, credentials_.Community, pdu));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs_);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left < 0) break;
      const ByteString datagram = socket_->ReceiveDatagram(static_cast<int32_t>(left));
      if (socket_->LastError() != 0) break;
      const auto answer = DecodeCommunityMessage(datagram);
      if (!answer) {
        ++rejected_.Malformed;
        continue;
      }
      if (answer->Version != version || answer->Community != credentials_.Community ||
          answer->Pdu.Type != pduGetResponse ||
          std::find(sent.begin(), sent.end(), answer->Pdu.RequestId) == sent.end()) {
        ++rejected_.NotOurs;
        continue;
      }
      return Answer(answer->Pdu);
    }
  }
  return Failed(kNoAnswer);
}

// Adds the seconds passed on the steady clock to the time the engine last stated: 1000 heard 25
// seconds ago gives 1025. Changes to the host's wall clock have no effect, and the result stops at
// INT32_MAX instead of wrapping.
int32_t TSnmpSession::EngineTimeNow() const {
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - engine_.TimeAt).count();
  return static_cast<int32_t>(std::min<int64_t>(engine_.Time + elapsed, INT32_MAX));
}

// Judges a message's clock and must be called only after its authentication has been checked,
// since it can move engine_ forward. With our estimate at 1000 and equal boots, a time of 849 is
// refused, 850 passes without changing anything, and 1003 becomes the new reading. A higher boots
// count is taken with any time, because an engine's time starts again when it restarts.
bool TSnmpSession::UpdateClock(const TUsmParameters& security) {
  if (security.Boots == kLastBoots || security.Boots < engine_.Boots ||
      (security.Boots == engine_.Boots && security.Time < EngineTimeNow() - kTimeWindowSeconds))
    return false;
  if (security.Boots > engine_.Boots || security.Time > EngineTimeNow()) {
    engine_.Boots = security.Boots;
    engine_.Time = security.Time;
    engine_.TimeAt = std::chrono::steady_clock::now();
  }
  return true;
}

bool TSnmpSession::Discover(std::string& problem) {
  const uint8_t level = LevelOf(credentials_.User);
  if (level != 0 && !crypto::Available()) {
    problem = "this build of the program has no cryptography for SNMPv3 authentication";
    return false;
  }
  // With Known false, ExchangeV3 leaves out the user name, boots and time, and an SNMPv3 device
  // answers such a message with a report that states its engine ID. A failure further down leaves
  // engine_ empty, so the next request discovers again.
  engine_ = {};
  TScopedPdu answer;
  TUsmParameters security;
  const TWait wait = ExchangeV3(RequestPdu(pduGetRequest, {}), 0, answer, security);
  if (wait == TWait::Nothing || wait == TWait::CalledOff) {
    problem = wait == TWait::CalledOff ? kCalledOff : kNoAnswer;
    return false;
  }
  if (security.EngineId.empty()) {
    problem = "the device did not say its SNMPv3 engine";
    return false;
  }
  // RFC 3411: an engine ID is at most 32 octets.
  if (security.EngineId.size() > kMostEngineIdOctets) {
    problem = Formatted(kEngineIdTooLong, {std::to_string(security.EngineId.size())});
    return false;
  }
  // RFC 3414 2.2.2: an engine whose boots counter reached its end is out of
  // every time window until it is configured anew.
  if (security.Boots >= kLastEngineBoots) {
    problem = kEngineBootsAtEnd;
    return false;
  }
  const auto keys = LocalizedKeys(credentials_.User, security.EngineId);
  if (!keys) {
    problem = "the passwords of an SNMPv3 user have at least 8 characters";
    return false;
  }
  engine_ = {security.EngineId, security.Boots, security.Time, std::chrono::steady_clock::now(), true, *keys};
  return true;
}

TSnmpResult TSnmpSession::RequestV3(const TPdu& pdu) {
  std::string problem;
  if (!engine_.Known && !Discover(problem)) return Failed(problem);
  const uint8_t level = LevelOf(credentials_.User);
  // Runs at most twice: both ways back to the top ask for round 0, so a device that repeats its
  // report has it returned as the problem. A time window report with boots and time both 0 is not
  // tried again, as it brings no clock to use.
  for (int round = 0;; ++round) {
    TScopedPdu answer;
    TUsmParameters security;
    const TWait wait = ExchangeV3(pdu, level, answer, security);
    if (wait == TWait::Answer) return Answer(answer.Pdu);
    if (wait == TWait::CalledOff) return Failed(kCalledOff);
    if (wait == TWait::Nothing) {
      // An agent that answers the same user without privacy has checked
      // the authentication: what it could not read was the encryption.
      if (level & kFlagPriv) {
        // Asks for sysUpTime with authentication but without encryption; an answer shows that the
        // user name and authentication password are right, which leaves the privacy password. The
        // probe has a full set of tries, so with 3 tries of 1000 ms the caller may wait about 3
        // seconds more.
        TScopedPdu probe;
        if (ExchangeV3(RequestPdu(pduGetRequest, {"1.3.6.1.2.1.1.3.0"}), kFlagAuth, probe, security) ==
            TWait::Answer)
          return Failed(kWrongPrivacyPassword);
      }
      return Failed(kNoAnswer);
    }
    const std::string oid = answer.Pdu.Bindings.empty() ? std::string{} : answer.Pdu.Bindings[0].OID;
    // A clock put right or an engine started anew is tried once more.
    if (round == 0 && oid == kNotInTimeWindows && (security.Boots != 0 || security.Time != 0)) continue;
    if (round == 0 && oid == kUnknownEngineIds) {
      if (!Discover(problem)) return Failed(problem);
      continue;
    }
    return Failed(ReportProblem(answer));
  }
}

std::string TSnmpSession::ReportProblem(const TScopedPdu& report) const {
  const std::string oid = report.Pdu.Bindings.empty() ? std::string{} : report.Pdu.Bindings[0].OID;
  const std::string text = UsmReportText(oid);
  return text.empty() ? "the device reported " + (oid.empty() ? std::string("an error") : oid) : text;
}

// Sends pdu up to tries_ times and returns at the first datagram AcceptV3 takes, be it an answer
// or a report. Message-id, time and salt are set anew for each try, because the engine's clock
// moves on while earlier tries wait.
TSnmpSession::TWait TSnmpSession::ExchangeV3(const TPdu& pdu, uint8_t level, TScopedPdu& answer,
                                             TUsmParameters& security) {
  std::vector<int32_t> sent;
  for (int32_t attempt = 0; attempt < tries_; ++attempt) {
    if (BeforeTry && !BeforeTry()) return TWait::CalledOff;
    TV3Message message;
    message.MessageId = NewRequestId();
    message.Flags = level | kFlagReportable;
    message.Security.EngineId = engine_.Id;
    if (engine_.Known) {
      message.Security.Boots = engine_.Boots;
      message.Security.Time = EngineTimeNow();
      message.Security.UserName = credentials_.User.Name;
    }
    message.Scoped = {engine_.Id, {}, pdu};
    const auto datagram = EncodeV3Message(message, credentials_.User, engine_.Keys, ++salt_);
    if (!datagram) return TWait::Nothing;
    sent.push_back(message.MessageId);
    socket_->SendDatagram(*datagram);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs_);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left < 0) break;
      const ByteString received = socket_->ReceiveDatagram(static_cast<int32_t>(left));
      if (socket_->LastError() != 0) break;
      // An answer to any try counts.
      const TWait wait = AcceptV3(received, sent, pdu.RequestId, level, answer, security);
      if (wait != TWait::Nothing) return wait;
    }
  }
  return TWait::Nothing;
}

// Sorts out one datagram. answer and security are written only when Answer or Report is returned,
// so a rejected datagram leaves the caller's values as they were. The message-id is compared
// before anything is opened, and the clock is looked at only after the message has been opened.
TSnmpSession::TWait TSnmpSession::AcceptV3(const ByteString& datagram, const std::vector<int32_t>& messageIds,
                                           int32_t requestId, uint8_t level, TScopedPdu& answer,
                                           TUsmParameters& security) {
  const auto envelope = DecodeV3Envelope(datagram);
  if (!envelope) {
    ++rejected_.Malformed;
    return TWait::Nothing;
  }
  if (std::find(messageIds.begin(), messageIds.end(), envelope->MessageId) == messageIds.end()) {
    ++rejected_.NotOurs;
    return TWait::Nothing;
  }
  const uint8_t answerLevel = envelope->Flags & (kFlagAuth | kFlagPriv);
  if (answerLevel == 0) {
    // An error report comes without authentication when the agent could
    // not check ours; it can say what went wrong and nothing more.
    TScopedPdu report;
    if (OpenV3Message(datagram, *envelope, credentials_.User, engine_.Keys, report) != TOpenResult::Opened) {
      ++rejected_.Malformed;
      return TWait::Nothing;
    }
    // Without authentication, a plain response is accepted only if the request itself went out at
    // level 0; to a request at a higher level only a report may come this way.
    if (report.Pdu.Type != pduReport && !(level == 0 && report.Pdu.Type == pduGetResponse)) {
      ++rejected_.NotOurs;
      return TWait::Nothing;
    }
    // A report is not held to the request-id, as an agent that could not read the request may not
    // know it.
    if (report.Pdu.Type == pduGetResponse && report.Pdu.RequestId != requestId) {
      ++rejected_.NotOurs;
      return TWait::Nothing;
    }
    answer = std::move(report);
    security = envelope->Security;
    return answer.Pdu.Type == pduReport ? TWait::Report : TWait::Answer;
  }
  // An answer may not carry protection that was not asked for, such as encryption on a request
  // that was only authenticated. Less protection passes here, so that an authenticated report to
  // an encrypted request gets through; the last check below holds responses to the exact level.
  if (!engine_.Known || envelope->Security.EngineId != engine_.Id ||
      envelope->Security.UserName != credentials_.User.Name || (answerLevel & ~level) != 0) {
    ++rejected_.NotOurs;
    return TWait::Nothing;
  }
  TScopedPdu opened;
  switch (OpenV3Message(datagram, *envelope, credentials_.User, engine_.Keys, opened)) {
    case TOpenResult::Opened: break;
    case TOpenResult::WrongMac: ++rejected_.WrongMac; return TWait::Nothing;
    case TOpenResult::CannotDecrypt: ++rejected_.CannotDecrypt; return TWait::Nothing;
    case TOpenResult::Malformed: ++rejected_.Malformed; return TWait::Nothing;
  }
  const bool clockReport = opened.Pdu.Type == pduReport && !opened.Pdu.Bindings.empty() &&
                           opened.Pdu.Bindings[0].OID == kNotInTimeWindows;
  // This clock is taken even when it lies behind ours, which UpdateClock would refuse. The second
  // round in RequestV3 can then go out with the device's own boots and time.
  if (clockReport) {
    // Authenticated, the report carries the engine's clock as it is now.
    engine_.Boots = envelope->Security.Boots;
    engine_.Time = envelope->Security.Time;
    engine_.TimeAt = std::chrono::steady_clock::now();
  } else if (!UpdateClock(envelope->Security)) {
    ++rejected_.NotInTimeWindow;
    return TWait::Nothing;
  }
  if (opened.Pdu.Type != pduReport && (opened.Pdu.Type != pduGetResponse || opened.Pdu.RequestId != requestId ||
                                       answerLevel != level)) {
    ++rejected_.NotOurs;
    return TWait::Nothing;
  }
  answer = std::move(opened);
  security = envelope->Security;
  return answer.Pdu.Type == pduReport ? TWait::Report : TWait::Answer;
}

}  // namespace qz::snmp
