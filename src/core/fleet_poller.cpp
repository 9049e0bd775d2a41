#include "fleet_poller.h"

#include <algorithm>
#include <thread>

#include "sessions_at_once.h"
#include "settings_file.h"

namespace qz::app {

TFleetPoller::TFleetPoller(int32_t timeoutMs, int32_t tries, snmp::TPacing pacing,
                           std::shared_ptr<TDeviceAsking> asking)
    : gets_(timeoutMs, tries, pacing),
      mostPending_(2 * static_cast<size_t>(std::max(1, pacing.MaxInFlight))),
      asking_(asking ? std::move(asking) : std::make_shared<TDeviceAsking>()),
      timeoutMs_(timeoutMs),
      tries_(tries) {
  asking_->SettingsAre(timeoutMs, tries);
}

std::vector<TFleetAnswer> TFleetPoller::Poll(const std::vector<TFleetQuery>& queries, const std::atomic<bool>& stop) {
  std::vector<TFleetAnswer> answers(queries.size());
  for (size_t i = 0; i < queries.size(); ++i) answers[i].Values.resize(queries[i].Oids.size());
  pieces_.clear();
  // The devices with credentials are asked meanwhile, beside this thread's
  // SNMPv1 requests.
  std::thread sessions([&] { PollWithSessions(queries, answers, stop); });
  size_t nextQuery = 0;
  while (!stop) {
    // Only as many devices are taken on as can be asked soon: a fleet of
    // thousands costs no memory for the requests still to come.
    while (nextQuery < queries.size() && gets_.Pending() < mostPending_) {
      const TFleetQuery& query = queries[nextQuery];
      if (query.Credentials) {
        ++nextQuery;
        continue;
      }
      const size_t step = asking_->ObjectsPerRequest(query.Address, TDeviceAsking::kFleetObjectsPerRequest);
      for (size_t first = 0; first < query.Oids.size(); first += step)
        Ask(queries, {nextQuery, first, std::min(step, query.Oids.size() - first)});
      ++nextQuery;
    }
    if (gets_.Pending() == 0) break;
    for (const auto& answer : gets_.Service(50)) Take(queries, answer, answers);
  }
  sessions.join();
  return answers;
}

void TFleetPoller::PollWithSessions(const std::vector<TFleetQuery>& queries, std::vector<TFleetAnswer>& answers,
                                    const std::atomic<bool>& stop) {
  std::vector<size_t> asked;
  for (size_t i = 0; i < queries.size(); ++i) {
    const TFleetQuery& query = queries[i];
    if (!query.Credentials || query.Oids.empty()) continue;
    TKeptSession& kept = sessions_[query.Address];
    // Each poll's credentials are made anew: they are compared by what they hold.
    if (!kept.Session || *kept.Credentials != *query.Credentials)
      kept = {query.Credentials, std::make_unique<snmp::TSnmpSession>(DottedAddress(query.Address), *query.Credentials,
                                                                        timeoutMs_, tries_)};
    asked.push_back(i);
  }
  // Each session touches only the answers and the session of its device.
  ForEachAtOnce(asked.size(), stop, [&](size_t at) {
    const TFleetQuery& query = queries[asked[at]];
    snmp::TSnmpSession& session = *sessions_.at(query.Address).Session;
    TFleetAnswer& device = answers[asked[at]];
    for (size_t first = 0; first < query.Oids.size() && !stop;) {
      const size_t count =
          std::min(asking_->ObjectsPerRequest(query.Address, TDeviceAsking::kFleetObjectsPerRequest),
                   query.Oids.size() - first);
      const std::vector<std::string> oids(query.Oids.begin() + static_cast<std::ptrdiff_t>(first),
                                          query.Oids.begin() + static_cast<std::ptrdiff_t>(first + count));
      const snmp::TSnmpResult result = session.Get(oids);
      if (!result.Answered()) {
        if (result.Problem != snmp::kSessionNoAnswer) device.Refused = result.Problem;
        break;
      }
      device.Answered = true;
      // A list the agent would not take whole: asked again an object at a time.
      if (result.ErrorStatus != 0 && count > 1) {
        asking_->LearnAsksSingly(query.Address);
        continue;
      }
      // An object the agent does not hold (an exception, or a single
      // object refused) is answered with an empty text, as SNMPv1's refusal is.
      for (size_t i = 0; i < oids.size(); ++i) {
        const bool held = result.ErrorStatus == 0 && i < result.Bindings.size() && result.Bindings[i].OID == oids[i] &&
                          snmp::ExceptionName(result.Bindings[i].ValueType).empty();
        device.Values[first + i] = held ? result.Bindings[i].Value : std::string();
      }
      first += count;
    }
    // Between polls a device holds no socket: thousands of them never reach
    // the limit of open descriptors.
    session.ReleaseSocket();
  });
}

void TFleetPoller::Ask(const std::vector<TFleetQuery>& queries, const Piece& piece) {
  const TFleetQuery& query = queries[piece.Query];
  const uint64_t tag = pieces_.size();
  pieces_.push_back(piece);
  if (piece.Count == 1)
    gets_.Get(tag, query.Address, query.Oids[piece.First], query.Community);
  else
    gets_.GetList(tag, query.Address,
                  {query.Oids.begin() + static_cast<std::ptrdiff_t>(piece.First),
                   query.Oids.begin() + static_cast<std::ptrdiff_t>(piece.First + piece.Count)},
                  query.Community);
}

void TFleetPoller::Take(const std::vector<TFleetQuery>& queries, const snmp::TParallelGets::Answer& answer,
                        std::vector<TFleetAnswer>& answers) {
  const Piece piece = pieces_.at(answer.Tag);
  if (!answer.Answered) return;
  // A list the agent would not take whole (too big for it, or one object it
  // does not hold): from now on this device is asked an object at a time.
  if (answer.ErrorStatus != 0 && piece.Count > 1) {
    asking_->LearnAsksSingly(queries[piece.Query].Address);
    for (size_t i = 0; i < piece.Count; ++i) Ask(queries, {piece.Query, piece.First + i, 1});
    return;
  }
  TFleetAnswer& device = answers[piece.Query];
  device.Answered = true;
  for (size_t i = 0; i < piece.Count; ++i) device.Values[piece.First + i] = answer.Values.at(i);
}

}  // namespace qz::app
