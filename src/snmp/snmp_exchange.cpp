/*
 * Runs SNMP requests over UDP and turns error-status numbers into names and sentences for an
 * operator. An exchange is opened once; each try then sends the query under a new request-id and
 * waits on the same socket for a reply to one of the ids sent so far. The GET functions loop over
 * such tries and take the values out of the reply, while the SET function sends once. Replies are
 * checked against the ids noted when sending, so a query has to go out through the exchange that
 * waits for its answer.
 */
#include "snmp_exchange.h"

#include <algorithm>
#include <chrono>
#include <iterator>

#include "answer_rule.h"
#include "shown_text.h"

namespace qz::snmp {

bool TSnmpExchange::SendQuery(TSnmpMessage& query) {
  query.ID = NewRequestId();
  // The id is noted before encoding because EncodeMessage moves query.ID on: a query sent as 7
  // leaves here with ID 8, and an answer to 7 must still be recognised.
  sentIds_.push_back(query.ID);
  Buffer = query.EncodeMessage();
  Sock.SendDatagram(Buffer);
  return Sock.LastError() == 0;
}

bool TSnmpExchange::ReceiveReply(TSnmpMessage& reply) {
  using Clock = std::chrono::steady_clock;
  // One deadline covers the whole wait, so stray datagrams cannot stretch it: with a Timeout of
  // 500 ms, one that arrives after 200 ms leaves about 300 ms for the next.
  const auto deadline = Clock::now() + std::chrono::milliseconds(Timeout);
  for (;;) {
    // Cleared on each pass, so that neither the fields of a rejected datagram nor its sender's
    // address remain when the wait ends without an answer.
    reply.Reset();
    HostIP = "0.0.0.0";
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left < 0) return false;
    Buffer = Sock.ReceiveDatagram(static_cast<int32_t>(left));
    // No datagram in time, or the agent's port refused.
    if (Sock.LastError() != 0) return false;
    HostIP = Sock.PeerAddressText();
    // A stray datagram is passed over and the wait goes on.
    const auto sentHere = [this](int32_t id) { return std::find(sentIds_.begin(), sentIds_.end(), id) != sentIds_.end(); };
    if (IsAnswer(Buffer, sentHere, reply)) return true;
  }
}

void TSnmpExchange::Open() {
  Sock.BindLocal(IPInterface, "0");
  Sock.OpenTo(TargetHost, TargetPort);
}

bool TSnmpExchange::RunRequest() {
  Open();
  if (!SendQuery(Query)) return false;
  return ReceiveReply(Reply);
}

bool SnmpGetRequest(const std::string& oid, const std::string& community, const std::string& host,
                    int32_t timeoutMs, std::string& value) {
  return SnmpGetWithTries(oid, community, host, timeoutMs, 1, {}, value);
}

bool SnmpGetListWithTries(const std::vector<std::string>& oids, const std::string& community,
                          const std::string& host, int32_t timeoutMs, int32_t tries,
                          const std::function<bool()>& beforeTry, std::vector<std::string>& values,
                          int32_t& errorStatus) {
  TSnmpExchange exchange;
  exchange.Timeout = timeoutMs;
  exchange.Query.Reset();
  exchange.Query.Community = community;
  exchange.Query.PDUType = pduGetRequest;
  for (const std::string& oid : oids) exchange.Query.AddVarBind(oid, {}, berNull);
  exchange.TargetHost = host;
  bool answered = false;
  for (int32_t triesLeft = tries; !answered && triesLeft > 0; --triesLeft) {
    // Asked before the socket is opened, so a request called off at the first try never reaches
    // Open. A false at a later try ends the loop as unanswered, and with tries at 0 or below the
    // loop does not run at all.
    if (beforeTry && !beforeTry()) break;
    // Only the first pass opens: later tries keep the same local port, so that an answer to an
    // earlier one can still arrive here.
    if (triesLeft == tries) exchange.Open();
    answered = exchange.SendQuery(exchange.Query) && exchange.ReceiveReply(exchange.Reply);
  }
  values.clear();
  // An unanswered request also leaves 0 here, so the return value has to be looked at before the
  // error-status.
  errorStatus = answered ? exchange.Reply.ErrorStatus : 0;
  if (!answered) return false;
  // One value is pushed for each oid asked, which keeps values in step with oids; SnmpGetWithTries
  // relies on this when it takes the front.
  for (const std::string& oid : oids) values.push_back(AnswerValue(exchange.Reply, oid));
  // An agent that answers a list with fewer bindings than it was asked
  // for has not answered it.
  constexpr int32_t kGenErr = 5;
  // Three objects asked for and two bindings returned with status 0 come out as 5; an error the
  // agent gave itself is kept.
  if (errorStatus == 0 && exchange.Reply.VarBindCount() < static_cast<int>(oids.size())) errorStatus = kGenErr;
  return true;
}

bool SnmpGetWithTries(const std::string& oid, const std::string& community, const std::string& host,
                      int32_t timeoutMs, int32_t tries, const std::function<bool()>& beforeTry, std::string& value) {
  std::vector<std::string> values;
  int32_t errorStatus = 0;
  const bool answered =
      SnmpGetListWithTries({oid}, community, host, timeoutMs, tries, beforeTry, values, errorStatus);
  value = answered ? values.front() : std::string();
  return answered;
}

bool SnmpSetRequest(const std::string& oid, const std::string& community, const std::string& host,
                    const std::string& value, int32_t valueType, std::optional<int32_t>* errorStatus) {
  // A SET waits the exchange's fixed 500 ms, not the configured time-out:
  // the operator tunes that one for reads and scans, and the time a device
  // takes to store a value does not follow it.
  TSnmpExchange exchange;
  exchange.Query.Reset();
  exchange.Query.Community = community;
  exchange.Query.PDUType = pduSetRequest;
  exchange.Query.AddVarBind(oid, value, valueType);
  exchange.TargetHost = host;
  // RunRequest opens, sends once and waits once, so a lost datagram is not sent again.
  const bool answered = exchange.RunRequest();
  if (errorStatus) *errorStatus = answered ? std::optional(exchange.Reply.ErrorStatus) : std::nullopt;
  return answered && exchange.Reply.ErrorStatus == 0;
}

// The number is the index, so the order of the names is fixed: 0 gives noError, 18 gives
// inconsistentName, and 19 or a negative number gives unknown.
std::string ErrorStatusName(int32_t errorStatus) {
  static const char* const names[] = {"noError",         "tooBig",     "noSuchName",         "badValue",
                                      "readOnly",        "genErr",     "noAccess",           "wrongType",
                                      "wrongLength",     "wrongEncoding", "wrongValue",      "noCreation",
                                      "inconsistentValue", "resourceUnavailable", "commitFailed", "undoFailed",
                                      "authorizationError", "notWritable", "inconsistentName"};
  if (errorStatus < 0 || errorStatus >= static_cast<int32_t>(std::size(names))) return "unknown";
  return names[errorStatus];
}

// The meanings stand in the same order as the names in ErrorStatusName, and both tables must grow
// together. Numbers 4 and 17 share a sentence, and the name in brackets tells them apart: readOnly
// or notWritable. A number past the table, such as 25, is shown as a number.
std::string RefusalText(int32_t errorStatus) {
  static const char* const meanings[] = {QZ_SHOWN_TEXT("Shown", "the device answered with no error"),
                                         QZ_SHOWN_TEXT("Shown", "the device could not answer in one message"),
                                         // SNMPv1 agents answer so for a read-only object too.
                                         QZ_SHOWN_TEXT("Shown", "the object cannot be written or does not exist"),
                                         QZ_SHOWN_TEXT("Shown", "the device refused the value"),
                                         QZ_SHOWN_TEXT("Shown", "the device does not let this object be written"),
                                         QZ_SHOWN_TEXT("Shown", "the device failed to take the value"),
                                         QZ_SHOWN_TEXT("Shown", "the device does not let this object be reached"),
                                         QZ_SHOWN_TEXT("Shown", "the device takes another type of value here"),
                                         QZ_SHOWN_TEXT("Shown", "the device takes a value of another length here"),
                                         QZ_SHOWN_TEXT("Shown", "the device could not read the value"),
                                         QZ_SHOWN_TEXT("Shown", "the device does not take this value"),
                                         QZ_SHOWN_TEXT("Shown", "the device cannot make this object"),
                                         QZ_SHOWN_TEXT("Shown", "the device does not take this value now"),
                                         QZ_SHOWN_TEXT("Shown", "the device has no room for the value now"),
                                         QZ_SHOWN_TEXT("Shown", "the device could not keep the value"),
                                         QZ_SHOWN_TEXT("Shown", "the device could not keep the value nor undo it"),
                                         QZ_SHOWN_TEXT("Shown", "the device's access rules refuse this"),
                                         QZ_SHOWN_TEXT("Shown", "the device does not let this object be written"),
                                         QZ_SHOWN_TEXT("Shown", "the device cannot make an object of this name")};
  if (errorStatus < 0 || errorStatus >= static_cast<int32_t>(std::size(meanings)))
    return "the device refused the write with error-status " + std::to_string(errorStatus) + " (unknown)";
  return std::string(meanings[errorStatus]) + " (" + ErrorStatusName(errorStatus) + ")";
}

}  // namespace qz::snmp
