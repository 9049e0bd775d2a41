#pragma once
// Requests to one agent in SNMPv2c or SNMPv3: GET, GetNext, GetBulk and SET,
// each waited for in turn with its tries. With SNMPv3 the session finds the
// agent's engine, keeps to its clock and says what went wrong in plain
// words. The SNMPv1 requests of the panel and the scan stay with
// TSnmpExchange.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "shown_text.h"
#include "usm.h"
#include "udp_endpoint.h"

namespace qz::snmp {

enum class TSnmpVersion { V1, V2c, V3 };

struct TCredentials {
  TSnmpVersion Version = TSnmpVersion::V2c;
  ByteString Community;
  TUsmUser User;

  bool operator==(const TCredentials&) const = default;
};

struct TSnmpResult {
  // Empty when the agent answered; else what went wrong, in plain words.
  std::string Problem;
  int32_t ErrorStatus = 0;
  int32_t ErrorIndex = 0;
  std::vector<TSnmpVarBind> Bindings;
  bool Answered() const { return Problem.empty(); }
};

// Received datagrams the session passed over, by why.
struct TRejectedCounts {
  int Malformed = 0;
  int NotOurs = 0;  // another message or request id, engine or user
  int WrongMac = 0;
  int CannotDecrypt = 0;
  int NotInTimeWindow = 0;
};

class TSnmpSession {
 public:
  TSnmpSession(std::string host, TCredentials credentials, int32_t timeoutMs = 1000, int32_t tries = 2,
               std::string port = "161");

  TSnmpResult Get(const std::vector<std::string>& oids);
  TSnmpResult GetNext(const std::vector<std::string>& oids);
  TSnmpResult GetBulk(int32_t nonRepeaters, int32_t maxRepetitions, const std::vector<std::string>& oids);
  TSnmpResult Set(const std::vector<TSnmpVarBind>& bindings);

  void SetPatience(int32_t timeoutMs, int32_t tries) {
    timeoutMs_ = timeoutMs;
    tries_ = tries < 1 ? 1 : tries;
  }
  // Runs before each try; returning false calls the request off (it then
  // says "the request was called off").
  std::function<bool()> BeforeTry;

  const TRejectedCounts& Rejected() const { return rejected_; }
  // Closes the session's socket until its next request, which opens one
  // again; what the session knows (the engine, the ids) stays. A fleet of
  // thousands of sessions then holds a socket only for those asking.
  void ReleaseSocket() { socket_.reset(); }
  // The agent's engine once discovered (SNMPv3).
  const ByteString& EngineId() const { return engine_.Id; }

 private:
  struct TEngine {
    ByteString Id;
    int32_t Boots = 0;
    int32_t Time = 0;
    std::chrono::steady_clock::time_point TimeAt;
    bool Known = false;
    TUsmKeys Keys;
  };
  enum class TWait { Answer, Report, Nothing, CalledOff };

  TSnmpResult Request(TPdu pdu);
  TSnmpResult RequestV2c(const TPdu& pdu);
  TSnmpResult RequestV3(const TPdu& pdu);
  // One message sent with its tries and its answer or report waited for.
  TWait ExchangeV3(const TPdu& pdu, uint8_t level, TScopedPdu& answer, TUsmParameters& security);
  bool Discover(std::string& problem);
  int32_t EngineTimeNow() const;
  // Whether a datagram is the answer: decodes and checks it, counting what
  // it passes over.
  TWait AcceptV3(const ByteString& datagram, const std::vector<int32_t>& messageIds, int32_t requestId, uint8_t level,
                 TScopedPdu& answer,
                 TUsmParameters& security);
  bool UpdateClock(const TUsmParameters& security);
  std::string ReportProblem(const TScopedPdu& report) const;

  std::string host_, port_;
  TCredentials credentials_;
  int32_t timeoutMs_, tries_;
  std::unique_ptr<TUdpEndpoint> socket_;  // from the first request until ReleaseSocket
  std::mt19937 random_;
  uint64_t salt_;
  TEngine engine_;
  TRejectedCounts rejected_;
};

// The problem of a request that got no answer at all.
inline constexpr const char* kSessionNoAnswer = QZ_SHOWN_TEXT("Shown", "the device did not answer");
// No socket could be had for the device's session: the descriptor limit, or
// another socket error (%1 its number).
inline constexpr char kSessionNoSocketAtLimit[] =
    QZ_SHOWN_TEXT("Shown", "the program has as many sockets open as it may (raise its limit of open files)");
inline constexpr char kSessionNoSocket[] = QZ_SHOWN_TEXT("Shown", "no socket to ask the device from (socket error %1)");
// An engine ID longer than the 32 octets one may be: %1 its length.
inline constexpr char kEngineIdTooLong[] =
    QZ_SHOWN_TEXT("Shown", "the device's SNMPv3 engine ID is %1 octets long, more than the 32 it may be");

// What an SNMPv3 error report means, by the OID of its counter:
// "unknown user", "wrong authentication password" ...; empty for an OID
// that is no such counter.
std::string UsmReportText(const std::string& oid);

}  // namespace qz::snmp
