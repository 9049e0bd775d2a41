#pragma once
// One poll of a whole fleet: every device asked for its list of objects at
// once over one socket, with the scan's pacing and answer rule. A device's
// objects go a list at a time in one request; a device that refuses a list
// (tooBig, or an error for one of its objects) is asked one object per
// request from then on, by every asker sharing the poller's device asking. Runs on the calling thread (the window runs it on a
// worker of its own).
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device_asking.h"
#include "parallel_get.h"
#include "snmp_session.h"

namespace qz::app {

struct TFleetQuery {
  uint32_t Address = 0;  // IPv4, host order
  std::vector<std::string> Oids;
  std::string Community;  // the read community the device is asked with
  // The device's SNMPv2c or SNMPv3 credentials, which it is asked with in
  // place of the community; a device asked so goes by a session of its own.
  std::shared_ptr<const snmp::TCredentials> Credentials;
};

struct TFleetAnswer {
  bool Answered = false;  // some request of the device was answered
  // Each object's value text in the order asked; none where its request got
  // no answer. An object the agent refused is answered with an empty text.
  std::vector<std::optional<std::string>> Values;
  // Not answered: why the device refused its credentials, in the session's
  // words ("unknown user"); empty when it was silent.
  std::string Refused;
  bool NotAsked = false;  // the settings keep it from being asked
};

class TFleetPoller {
 public:
  // What is learnt of the devices goes into asking, shared with the other
  // askers (the poller keeps its own without one).
  TFleetPoller(int32_t timeoutMs, int32_t tries, snmp::TPacing pacing = snmp::kLanPacing,
               std::shared_ptr<TDeviceAsking> asking = nullptr);

  // Asks every query's objects once; the answers in the order of the
  // queries. Returns early when stop is set (what was not answered by then
  // has no values).
  std::vector<TFleetAnswer> Poll(const std::vector<TFleetQuery>& queries, const std::atomic<bool>& stop);

  // Whether the device at address is asked one object per request.
  bool AsksSingly(uint32_t address) const { return asking_->AsksSingly(address); }
  int Error() const { return gets_.Error(); }
  uint16_t LocalPort() const { return gets_.LocalPort(); }

 private:
  struct Piece {
    size_t Query;
    size_t First;
    size_t Count;
  };
  void Ask(const std::vector<TFleetQuery>& queries, const Piece& piece);
  // The queries with credentials, each device by its session,
  // kSessionsAtOnce at once.
  void PollWithSessions(const std::vector<TFleetQuery>& queries, std::vector<TFleetAnswer>& answers,
                        const std::atomic<bool>& stop);
  void Take(const std::vector<TFleetQuery>& queries, const snmp::TParallelGets::Answer& answer,
            std::vector<TFleetAnswer>& answers);

  snmp::TParallelGets gets_;
  size_t mostPending_;  // requests queued or open at once
  std::shared_ptr<TDeviceAsking> asking_;
  std::vector<Piece> pieces_;  // of the poll running, by tag
  int32_t timeoutMs_;
  int32_t tries_;
  // A device's session lasts from poll to poll, so that its SNMPv3 engine
  // is found once; it is made anew when its credentials change.
  struct TKeptSession {
    std::shared_ptr<const snmp::TCredentials> Credentials;
    std::unique_ptr<snmp::TSnmpSession> Session;
  };
  std::map<uint32_t, TKeptSession> sessions_;
};

}  // namespace qz::app
