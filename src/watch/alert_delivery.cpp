/*
 * Turns fleet changes into mails, webhook calls and program runs. Take filters new changes and
 * either delivers them or parks them in escalations_, from which Escalate later sends those still
 * unattended. Deliver runs programs directly and queues the rest for the route's own thread, where
 * Send tries, retries and finally gives up, posting what is worth telling to Sent. The mutex
 * guards the queues, each sender's Route and Stopping, and the counters; the sender threads do not
 * touch the route list, the tags or the escalations.
 */
#include "alert_delivery.h"

#include <QDateTime>
#include <algorithm>

#include "alert_sending.h"
#include "counted_text.h"
#include "history_types.h"
#include "program_runner.h"
#include "watch_services.h"

namespace qz::app {
namespace {

QString KindText(TRouteKind kind) {
  return kind == TRouteKind::Mail ? TAlertDelivery::tr("mail") : TAlertDelivery::tr("webhook call");
}

}  // namespace

TAlertDelivery::TAlertDelivery(TOperatorMessages& messages, QObject* parent)
    : QObject(parent),
      messages_(messages),
      programs_(new TProgramRunner(
          [this](const QString& program, const QString& problem) {
            messages_.ShowNotice(tr("Route program %1 %2").arg(program, problem));
          },
          this)) {}

// The threads use this object's mutex, counters and handOver_, so each is joined before the
// members go. Deliveries still waiting are not sent.
TAlertDelivery::~TAlertDelivery() {
  for (auto& [name, sender] : senders_) StopSender(*sender);
}

void TAlertDelivery::StopSender(TSender& sender) {
  {
    // Set under the mutex so that it cannot fall between Send's check of Stopping and its wait,
    // where the wake-up would be missed. StopNow is separate because a sending call runs without
    // the lock and is given that flag.
    std::lock_guard lock(mutex_);
    sender.Stopping = true;
  }
  sender.StopNow = true;
  sender.Wake.notify_all();
  if (sender.Thread.joinable()) sender.Thread.join();
}

void TAlertDelivery::SetRoutes(const TRoutes& routes) {
  tags_ = routes.Tags;
  routes_ = routes.Routes;
  // Drops alarms whose route is gone or no longer escalates. A route that keeps its name and a
  // waiting time keeps its alarms, and Escalate then applies the new times to them.
  std::erase_if(escalations_, [&](const auto& waiting) {
    return std::none_of(routes_.begin(), routes_.end(), [&](const TAlertRoute& route) {
      return route.Name == waiting.first.first && route.AfterSeconds > 0;
    });
  });
  std::map<std::string, std::unique_ptr<TSender>> kept;
  for (const TAlertRoute& route : routes.Routes) {
    if (route.Kind == TRouteKind::Program) continue;
    auto found = senders_.find(route.Name);
    // Only a sender of the same kind is carried over, with its queue: the waiting payloads are
    // already built as mail or JSON and would not suit the other kind.
    if (found != senders_.end() && found->second->Route.Kind == route.Kind) {
      {
        std::lock_guard lock(mutex_);
        found->second->Route = route;
      }
      kept.emplace(route.Name, std::move(found->second));
      senders_.erase(found);
      continue;
    }
    auto sender = std::make_unique<TSender>();
    sender->Route = route;
    // The thread holds a plain pointer; it stays valid when the unique_ptr moves between maps, as
    // the TSender itself does not move.
    TSender* started = sender.get();
    sender->Thread = std::thread([this, started] { Send(*started); });
    kept.emplace(route.Name, std::move(sender));
  }
  for (auto& [name, gone] : senders_) {
    StopSender(*gone);
    // Counts changes, not deliveries: three waiting deliveries of 2, 1 and 4 changes give 7. The
    // thread is joined by now, so Waiting is read without the lock.
    size_t unsent = 0;
    for (const TDelivery& delivery : gone->Waiting) unsent += delivery.Changes;
    if (unsent > 0)
      messages_.ShowNotice(tr("Route %1 is gone from the settings: %2 not sent")
                               .arg(QString::fromStdString(name), CountedText(unsent, TCountedNoun::Change)));
  }
  senders_ = std::move(kept);
}

void TAlertDelivery::Take(const std::vector<TRouteChange>& changes) {
  const int64_t now = QDateTime::currentMSecsSinceEpoch();
  for (const TAlertRoute& route : routes_) {
    std::vector<TRouteChange> taken;
    for (const TRouteChange& change : changes) {
      if (!RouteTakes(route, tags_, change)) continue;
      if (route.AfterSeconds > 0) {
        // Escalating: an alarm waits its time; its clearing goes where the alarm went.
        const auto key = std::pair(route.Name, change.Address);
        const auto waiting = escalations_.find(key);
        // SentMs is 0 while an alarm still waits, so one that clears before its time is erased and
        // the route sends nothing for it.
        const bool sent = waiting != escalations_.end() && waiting->second.SentMs != 0;
        if (waiting != escalations_.end()) escalations_.erase(waiting);
        if (NeedsAttention(change.Now, false))
          escalations_[key] = {change, 0};
        else if (sent)
          taken.push_back(change);
        continue;
      }
      // A new entry starts at 0, meaning nothing was taken yet. With RepeatSeconds 300, a change
      // 200 seconds after the last taken one is skipped and does not move the mark, so one at 301
      // seconds passes.
      int64_t& last = lastTaken_[{route.Name, change.Address}];
      if (last != 0 && route.RepeatSeconds > 0 && now - last < route.RepeatSeconds * 1000) continue;
      last = now;
      taken.push_back(change);
    }
    if (!taken.empty()) Deliver(route, taken, now);
  }
}

void TAlertDelivery::Escalate(const std::vector<TFleetRow>& rows, int64_t nowMs) {
  std::map<std::string, const TFleetRow*> rowOf;
  for (const TFleetRow& row : rows) rowOf.emplace(row.Device.Address, &row);
  std::map<std::string, std::vector<TRouteChange>> due;  // by route
  for (auto it = escalations_.begin(); it != escalations_.end();) {
    const auto row = rowOf.find(it->first.second);
    const auto route = std::find_if(routes_.begin(), routes_.end(),
                                    [&](const TAlertRoute& known) { return known.Name == it->first.first; });
    // Each of these ends the escalation, and the entry is erased: the alarm comes back only
    // through a new change in Take.
    if (row == rowOf.end() || route == routes_.end() || row->second->Acknowledged ||
        !NeedsAttention(row->second->Mark, false)) {
      it = escalations_.erase(it);
      continue;
    }
    TEscalation& escalation = it->second;
    // With AfterSeconds 600 and EverySeconds 900, an alarm falls due at 10 minutes and, if sent
    // then, again at 25; with EverySeconds 0 it is sent once.
    const bool first = escalation.SentMs == 0 && nowMs - escalation.Change.AtMs >= route->AfterSeconds * 1000;
    const bool again = escalation.SentMs != 0 && route->EverySeconds > 0 &&
                       nowMs - escalation.SentMs >= route->EverySeconds * 1000;
    if (first || again) {
      TRouteChange change = escalation.Change;
      change.Now = row->second->Mark;
      change.What = (change.What.empty() ? "" : change.What + "; ") + "unacknowledged for " +
                    std::to_string((nowMs - escalation.Change.AtMs) / 60000) + " min";
      due[route->Name].push_back(change);
      escalation.SentMs = nowMs;
    }
    ++it;
  }
  for (const TAlertRoute& route : routes_)
    if (const auto changes = due.find(route.Name); changes != due.end()) Deliver(route, changes->second, nowMs);
}

void TAlertDelivery::Deliver(const TAlertRoute& route, const std::vector<TRouteChange>& changes, int64_t nowMs) {
  if (route.Kind == TRouteKind::Program) {
    for (const TRouteChange& change : changes)
      if (!programs_->Run(ProgramArguments(route.Program, change)) && programs_->Dropped() == 1)
        messages_.ShowNotice(tr("Route %1: its program cannot keep up; changes beyond 64 waiting are not passed to it")
                                 .arg(QString::fromStdString(route.Name)));
    return;
  }
  const auto found = senders_.find(route.Name);
  if (found == senders_.end()) return;
  TSender& sender = *found->second;
  // Both times start at now: the first try is due at once, and the time to giving up counts from
  // here.
  TDelivery delivery{{}, changes.size(), nowMs, nowMs, 0};
  if (route.Kind == TRouteKind::Mail)
    delivery.Payload =
        MailMessage(route, MailOf(changes), alerts::MailDate(nowMs),
                    "<" + std::to_string(nowMs) + "." + std::to_string(++messagesMade_) + "@qz-explorer>");
  else
    delivery.Payload = WebhookJson(changes, route.Template);
  bool dropped = false;
  {
    std::lock_guard lock(mutex_);
    if (sender.Waiting.size() >= kMostWaiting) {
      sender.Waiting.pop_front();
      dropped = true;
    }
    sender.Waiting.push_back(std::move(delivery));
  }
  sender.Wake.notify_all();
  if (dropped)
    messages_.ShowNotice(tr("Route %1: more than %2 deliveries wait; the oldest is not sent")
                             .arg(QString::fromStdString(route.Name))
                             .arg(kMostWaiting));
}

size_t TAlertDelivery::Waiting() const {
  std::lock_guard lock(mutex_);
  size_t waiting = 0;
  for (const auto& [name, sender] : senders_) waiting += sender->Waiting.size();
  return waiting;
}

uint64_t TAlertDelivery::Delivered() const {
  std::lock_guard lock(mutex_);
  return delivered_;
}

uint64_t TAlertDelivery::Failures() const {
  std::lock_guard lock(mutex_);
  return failures_;
}

void TAlertDelivery::Send(TSender& sender) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (sender.Stopping) return;
    if (sender.Waiting.empty()) {
      sender.Wake.wait(lock);
      continue;
    }
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    // Only the front is looked at, so a delivery waiting for its retry holds back those behind it.
    if (sender.Waiting.front().NextMs > now) {
      sender.Wake.wait_for(lock, std::chrono::milliseconds(sender.Waiting.front().NextMs - now));
      continue;
    }
    // Copied because SetRoutes may replace Route while the lock is off; sending without the lock
    // lets Deliver go on queueing meanwhile.
    const TAlertRoute route = sender.Route;
    const std::string payload = sender.Waiting.front().Payload;
    lock.unlock();
    const alerts::TSent sent = route.Kind == TRouteKind::Mail
                                   ? alerts::SendMail(route, payload, kSendTimeLimitMs, sender.StopNow)
                                   : alerts::PostJson(route, payload, kSendTimeLimitMs, sender.StopNow);
    lock.lock();
    if (sender.Stopping) return;
    TDelivery& delivery = sender.Waiting.front();
    const size_t changes = delivery.Changes;
    const bool givenUp = !sent.Delivered && QDateTime::currentMSecsSinceEpoch() - delivery.FirstMs >= kGiveUpMs;
    if (sent.Delivered || givenUp) {
      sender.Waiting.pop_front();
    } else {
      // The wait doubles: kFirstRetryMs, then 2, 4 and 8 times that, up to kLongestRetryMs. The
      // shift stops at 16, so it does not grow on with the tries.
      delivery.NextMs = QDateTime::currentMSecsSinceEpoch() + std::min(kFirstRetryMs << std::min(delivery.Tries, 16),
                                                                        kLongestRetryMs);
      ++delivery.Tries;
    }
    ++(sent.Delivered ? delivered_ : failures_);
    // Failing holds the outcome of the last try: of fail, fail, deliver, the first and third are
    // posted and the second is not.
    const bool wasFailing = std::exchange(sender.Failing, !sent.Delivered);
    // Said once: the first failure, and the delivery after failures.
    if (sent.Delivered || !wasFailing || givenUp)
      handOver_.Post(
          [this, name = route.Name, kind = route.Kind, changes, delivered = sent.Delivered, problem = sent.Problem,
           givenUp] { Sent(name, kind, changes, delivered, problem, givenUp); },
          this);
  }
}

void TAlertDelivery::Sent(const std::string& route, TRouteKind kind, size_t changes, bool delivered,
                          const std::string& problem, bool givenUp) {
  const QString name = QString::fromStdString(route);
  if (delivered)
    messages_.LogDeviceEvent(
        {}, tr("Route %1: %2 delivered (%3)").arg(name, KindText(kind), CountedText(changes, TCountedNoun::Change)),
        false);
  else if (givenUp)
    messages_.ShowNotice(tr("Route %1: %2 of %3 not delivered in a day (%4); given up")
                             .arg(name, KindText(kind), CountedText(changes, TCountedNoun::Change),
                                  QString::fromStdString(problem)));
  else
    messages_.ShowNotice(tr("Route %1: %2 not delivered (%3); it is tried again, for up to a day")
                             .arg(name, KindText(kind), QString::fromStdString(problem)));
}

}  // namespace qz::app
