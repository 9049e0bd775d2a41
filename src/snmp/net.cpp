/*
 * Carries out the application's single GETs and SETs and leaves their outcome in shared globals. A
 * request with a refusal fails before anything is sent, one with credentials borrows a kept
 * session through TSessionLease, and one without goes to the SNMPv1 calls. GET tries pass through
 * PumpThenGoOn, where the application's pump runs and an abort takes effect. The pump, the abort
 * flag, the idle sessions and the result globals have no lock, so these calls belong on one
 * thread.
 */
#include "net.h"

#include <algorithm>
#include <map>
#include <utility>

#include "snmp_exchange.h"
#include "text.h"

namespace qz::snmp {

TSNMPdata SnmpRequest;
std::string SnmpResult;
std::string SnmpProblem;

namespace {
std::function<void()>& MessagePump() {
  static std::function<void()> pump;
  return pump;
}
// Stays set after a request has failed by it, until AbortRequests(false) or the start or end of a
// pump scope clears it.
bool aborted = false;
}  // namespace

void AbortRequests(bool abort) { aborted = abort; }

// Scopes must end in the reverse order of their making: with B opened inside A, B's end puts A's
// pump back and A's end puts back what was there before.
TMessagePumpScope::TMessagePumpScope(std::function<void()> pump) : previous_(std::exchange(MessagePump(), std::move(pump))) {
  aborted = false;
}

TMessagePumpScope::~TMessagePumpScope() {
  MessagePump() = std::move(previous_);
  aborted = false;
}

namespace {

bool PumpThenGoOn() {
  // The flag is read after the pump, because the pump may itself call AbortRequests. An empty
  // std::function would throw if called, hence the test.
  if (MessagePump()) MessagePump()();
  return !aborted;
}

// The sessions of the devices asked with credentials, kept between requests
// so that an SNMPv3 engine is found once: one a device, with the credentials
// it was made with (compared whole, never copied into a key). A request
// takes its session out while it runs: one started by the message pump
// meanwhile gets its own.
struct TIdleSession {
  std::shared_ptr<const TCredentials> Credentials;
  std::unique_ptr<TSnmpSession> Session;
};

std::map<std::string, TIdleSession>& IdleSessions() {
  static std::map<std::string, TIdleSession> idle;
  return idle;
}

class TSessionLease {
 public:
  // Needs request.Credentials to be set, since it is dereferenced here; both callers test it
  // first.
  explicit TSessionLease(const TSNMPdata& request) : host_(request.Host), credentials_(request.Credentials) {
    auto& idle = IdleSessions();
    // A session kept under other credentials stays in the map for now and is replaced when this
    // lease ends.
    if (const auto found = idle.find(host_); found != idle.end() && *found->second.Credentials == *credentials_) {
      session_ = std::move(found->second.Session);
      idle.erase(found);
    } else {
      session_ = std::make_unique<TSnmpSession>(request.Host, *request.Credentials);
    }
    // Set on every lease, because a kept session still has the patience of its last request.
    session_->SetPatience(request.TimeOut, request.RetryCount);
    session_->BeforeTry = PumpThenGoOn;
  }
  ~TSessionLease() {
    // When two leases of one host overlap, the one that ends last is kept: a request started by
    // the pump stores its session first, then the outer request overwrites it.
    IdleSessions().insert_or_assign(host_, TIdleSession{std::move(credentials_), std::move(session_)});
  }
  TSessionLease(const TSessionLease&) = delete;
  TSessionLease& operator=(const TSessionLease&) = delete;
  TSnmpSession& operator*() { return *session_; }
  TSnmpSession* operator->() { return session_.get(); }

 private:
  std::string host_;
  std::shared_ptr<const TCredentials> credentials_;
  std::unique_ptr<TSnmpSession> session_;
};

// An SNMPv2c or SNMPv3 GET of the objects: their values in order, an
// exception ("noSuchObject") given as the empty value an SNMPv1 agent's
// missing object leaves.
bool SessionGet(const TSNMPdata& request, const std::vector<std::string>& oids, std::vector<std::string>& values,
                int32_t& errorStatus) {
  TSessionLease session(request);
  const TSnmpResult result = session->Get(oids);
  values.clear();
  errorStatus = 0;
  SnmpProblem = result.Problem == kSessionNoAnswer ? std::string() : result.Problem;
  if (!result.Answered()) return false;
  errorStatus = result.ErrorStatus;
  for (const std::string& oid : oids) {
    // Values are matched by OID text, not by position, so an agent that reorders or leaves out
    // bindings cannot shift a value to the wrong object.
    const auto bound = std::find_if(result.Bindings.begin(), result.Bindings.end(),
                                    [&](const TSnmpVarBind& binding) { return binding.OID == oid; });
    values.push_back(bound == result.Bindings.end() || !ExceptionName(bound->ValueType).empty() ? std::string()
                                                                                                : bound->Value);
  }
  constexpr int32_t kGenErr = 5;
  // A short answer without an error is reported as genErr: three objects asked and two bindings
  // returned turn status 0 into 5. An error the agent gave itself is kept.
  if (errorStatus == 0 && result.Bindings.size() < oids.size()) errorStatus = kGenErr;
  return true;
}

bool Refused(const TSNMPdata& request) {
  if (request.Refusal.empty()) return false;
  SnmpProblem = request.Refusal;
  return true;
}

}  // namespace

void KeepSessionsOf(const std::function<bool(const std::string& host, const TCredentials& credentials)>& inUse) {
  // Only idle sessions are looked at; one on lease goes back into the map when its request ends.
  std::erase_if(IdleSessions(), [&](const auto& entry) { return !inUse(entry.first, *entry.second.Credentials); });
}

size_t KeptSessions() { return IdleSessions().size(); }

bool NetSnmpGetList(TSNMPdata request, const std::vector<std::string>& oids, std::vector<std::string>& values,
                    int32_t& errorStatus) {
  SnmpProblem.clear();
  // A refused request leaves values and errorStatus as the caller passed them.
  if (Refused(request)) return false;
  if (request.Credentials) return SessionGet(request, oids, values, errorStatus);
  return SnmpGetListWithTries(oids, request.Community, request.Host, request.TimeOut, request.RetryCount, PumpThenGoOn,
                              values, errorStatus);
}

bool NetSnmpGet(TSNMPdata request) {
  SnmpProblem.clear();
  // Starts with one element because the SNMPv1 call writes into values.front(). SessionGet empties
  // the list when it fails, so front() may be read only when ok is true.
  std::vector<std::string> values{std::string()};
  int32_t errorStatus = 0;
  bool ok = false;
  if (!Refused(request))
    ok = request.Credentials ? SessionGet(request, {request.OID}, values, errorStatus)
                             : SnmpGetWithTries(request.OID, request.Community, request.Host, request.TimeOut,
                                                request.RetryCount, PumpThenGoOn, values.front());
  SnmpResult = ok ? values.front() : kNoResponse;
  return ok;
}

bool NetSnmpSet(TSNMPdata request, std::string* failure, bool* answered) {
  SnmpProblem.clear();
  bool ok = false;
  // Stays empty until the device answers, which keeps silence apart from a refusal and ends the
  // SNMPv1 retries below.
  std::optional<int32_t> errorStatus;
  if (!Refused(request) && request.Credentials) {
    TSessionLease session(request);
    // A SET waits the fixed time of SNMPv1's SET (see SnmpSetRequest).
    constexpr int32_t kSetTimeoutMs = 500;
    // Must follow the lease, whose constructor has just set the request's own timeout.
    session->SetPatience(kSetTimeoutMs, request.RetryCount);
    const TSnmpResult result = session->Set({{request.OID, request.Value, request.ValueType}});
    if (result.Answered()) errorStatus = result.ErrorStatus;
    ok = result.Answered() && result.ErrorStatus == 0;
    if (result.Problem != kSessionNoAnswer) SnmpProblem = result.Problem;
  } else if (request.Refusal.empty()) {
    // A refusal is an answer: asking again would only be refused again.
    for (int32_t triesLeft = request.RetryCount; !ok && !errorStatus && !aborted && triesLeft > 0; --triesLeft)
      ok = SnmpSetRequest(request.OID, request.Community, request.Host, request.Value, request.ValueType, &errorStatus);
  }
  // The most specific reason wins: a problem text first, then silence, then the name of the error
  // status.
  if (failure) {
    if (ok)
      failure->clear();
    else if (!SnmpProblem.empty())
      *failure = SnmpProblem;
    else if (!errorStatus)
      *failure = Formatted(kNoAnswerFrom, {request.Host});
    else
      *failure = RefusalText(*errorStatus);
  }
  if (answered) *answered = ok || errorStatus.has_value();
  return ok;
}

}  // namespace qz::snmp
