/*
 * Keeps a bounded list of events, oldest first, and words them for display. Add either counts an
 * event on the newest line or appends it, dropping the oldest line when the list is full.
 * TakeEarlier fills only the room left, in front of the lines already held.
 */
#include "event_log.h"

#include <algorithm>
#include <utility>

#include "text.h"

namespace qz::app {

std::string EventText(const TEvent& event, const std::string& times) {
  return event.Repeats > 1 ? event.Text + " " + Formatted(times, {std::to_string(event.Repeats)}) : event.Text;
}

namespace {

TEvent Bounded(TEvent event) {
  event.Text = ShortenedTo(event.Text, TEventLog::kMostTextOctets);
  event.Device = ShortenedTo(event.Device, TEventLog::kMostDeviceOctets);
  return event;
}

}  // namespace

const TEvent& TEventLog::Add(TEvent event) {
  // Cut before the comparison below: the stored line is cut too, so an overlong repeat would
  // otherwise not match it.
  event = Bounded(std::move(event));
  if (!events_.empty()) {
    TEvent& newest = events_.back();
    lastWasRepeat_ = newest.Device == event.Device && newest.Text == event.Text && newest.Problem == event.Problem &&
                     event.AtMs - newest.AtMs <= kRepeatGapMs;
    if (lastWasRepeat_) {
      ++newest.Repeats;
      // The gap runs from the last repeat: the same line at 1000, 10000 and 19000 ms stays one
      // line with Repeats 3.
      newest.AtMs = event.AtMs;
      return newest;
    }
  }
  if (events_.size() == kMostEvents) {
    events_.pop_front();
    ++dropped_;
  }
  if (event.FirstAtMs == 0) event.FirstAtMs = event.AtMs;
  events_.push_back(std::move(event));
  return events_.back();
}

void TEventLog::TakeEarlier(const std::vector<TEvent>& earlier) {
  // With 9000 lines held and 3000 earlier ones, the newest 1000 are taken and 2000 count as
  // dropped.
  const size_t room = kMostEvents - std::min(kMostEvents, events_.size());
  const size_t taken = std::min(room, earlier.size());
  dropped_ += earlier.size() - taken;
  std::vector<TEvent> kept;
  for (auto event = earlier.end() - static_cast<std::ptrdiff_t>(taken); event != earlier.end(); ++event)
    kept.push_back(Bounded(*event));
  events_.insert(events_.begin(), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
}

std::string DeviceLabel(const std::string& name, const std::string& address) {
  if (name.empty()) return address;
  return name + " (" + address + ")";
}

std::string DeviceCount(size_t count) { return std::to_string(count) + (count == 1 ? " device" : " devices"); }

}  // namespace qz::app
