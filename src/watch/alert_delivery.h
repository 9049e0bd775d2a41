#pragma once
// The alert routes at work: each cycle's confirmed changes go to every
// route that takes them (one mail or one webhook call a route and cycle,
// a program run for each change), a device's changes to a route no oftener
// than its repeat time. Mail and webhooks are sent by a thread of the
// route's own, so that a slow server holds up no other route and never the
// watch; what cannot be sent is tried again, each wait twice the last (5 s
// up to 5 min), for a day. Each delivery is an event; a route that fails is
// said once, and again when it delivers again.
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "alert_routes.h"
#include "fleet_watch.h"
#include "hand_over.h"

namespace qz::app {

class TOperatorMessages;
class TProgramRunner;

class TAlertDelivery : public QObject {
  Q_OBJECT

 public:
  explicit TAlertDelivery(TOperatorMessages& messages, QObject* parent = nullptr);
  // A send under way is stopped; what waits is not sent.
  ~TAlertDelivery() override;

  // The routes in use from now on; a route of the same name keeps what
  // waits for it, a route gone takes it with it.
  void SetRoutes(const TRoutes& routes);
  // A cycle's confirmed changes.
  void Take(const std::vector<TRouteChange>& changes);
  // The routes that escalate look at the devices' states now (each second):
  // an alarm unacknowledged past After is sent, and again each Every; one
  // acknowledged or cleared is let go.
  void Escalate(const std::vector<TFleetRow>& rows, int64_t nowMs);
  // Deliveries waiting to be sent, of all routes.
  size_t Waiting() const;
  // Mails and webhook calls delivered, and tries that did not deliver, since the start.
  uint64_t Delivered() const;
  uint64_t Failures() const;

  static constexpr int kSendTimeLimitMs = 30000;
  static constexpr int64_t kFirstRetryMs = 5000;
  static constexpr int64_t kLongestRetryMs = 300000;
  static constexpr int64_t kGiveUpMs = 24 * 3600 * 1000LL;
  // Deliveries a route keeps waiting at most (the oldest go first).
  static constexpr size_t kMostWaiting = 1000;

 private:
  struct TDelivery {
    std::string Payload;  // the mail's message or the webhook's JSON
    size_t Changes = 0;
    int64_t FirstMs = 0;
    int64_t NextMs = 0;
    int Tries = 0;
  };
  // A route that sends on a thread of its own.
  struct TSender {
    TAlertRoute Route;
    std::deque<TDelivery> Waiting;
    bool Failing = false;  // said; waits for a delivery to be said again
    std::thread Thread;
    std::condition_variable Wake;
    bool Stopping = false;
    std::atomic<bool> StopNow{false};
  };
  // A delivery of some changes to a program, mail or webhook route.
  void Deliver(const TAlertRoute& route, const std::vector<TRouteChange>& changes, int64_t nowMs);
  void Send(TSender& sender);
  void Sent(const std::string& route, TRouteKind kind, size_t changes, bool delivered, const std::string& problem,
            bool givenUp);
  void StopSender(TSender& sender);

  TOperatorMessages& messages_;
  TTags tags_;
  TProgramRunner* programs_;
  mutable std::mutex mutex_;  // the senders' queues and flags
  std::map<std::string, std::unique_ptr<TSender>> senders_;
  // When each route last took each device's change.
  std::map<std::pair<std::string, std::string>, int64_t> lastTaken_;
  // The alarms an escalating route waits on, by route and device.
  struct TEscalation {
    TRouteChange Change;
    int64_t SentMs = 0;  // 0: not sent yet
  };
  std::map<std::pair<std::string, std::string>, TEscalation> escalations_;
  std::vector<TAlertRoute> routes_;
  uint64_t messagesMade_ = 0;
  uint64_t delivered_ = 0;  // under mutex_
  uint64_t failures_ = 0;   // under mutex_
  THandOver handOver_;
};

}  // namespace qz::app
