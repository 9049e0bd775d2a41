#pragma once
// What happened to the devices while the program ran: every write, refusal,
// rename, and every lost and regained answer, with its time, so that a
// notice that went from the status bar can still be read. With a history,
// the lines of earlier sessions come back at the next start.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace qz::app {

struct TEvent {
  int64_t AtMs = 0;    // milliseconds since the epoch; of the last repeat
  std::string Device;  // as the operator knows it: "name (address)"; empty: no device
  std::string Text;
  bool Problem = false;
  int Repeats = 1;  // the same line again within kRepeatGapMs of the one before, counted here
  int64_t FirstAtMs = 0;  // of the line's first time; 0: AtMs
  bool Earlier = false;   // said in an earlier session of the program
};

// The line as the list shows it: the text, and "(3 times)" after a repeat
// (times: the words for the count, %1 standing for it).
std::string EventText(const TEvent& event, const std::string& times = "(%1 times)");

class TEventLog {
 public:
  // A day of a busy session; the oldest go first.
  static constexpr size_t kMostEvents = 10000;
  // A line's text and device are cut to these, so that the list is bounded in
  // octets as well (about 20 MB at most): a flood of huge lines costs no more
  // than one of short ones.
  static constexpr size_t kMostTextOctets = 2048;
  static constexpr size_t kMostDeviceOctets = 256;
  // A line that comes again this soon after the same line is counted on it.
  static constexpr int64_t kRepeatGapMs = 10000;

  // The event as the log keeps it (its texts cut to their bounds): new, or
  // the newest counted once more.
  const TEvent& Add(TEvent event);
  // Whether the last Add counted a repeat instead of adding a line.
  bool LastWasRepeat() const { return lastWasRepeat_; }
  const std::deque<TEvent>& Events() const { return events_; }
  // Puts the lines of earlier sessions (in time order) before this session's,
  // as many as the bound leaves room for, the newest of them kept.
  void TakeEarlier(const std::vector<TEvent>& earlier);
  // How many of the oldest events were let go.
  size_t Dropped() const { return dropped_; }

 private:
  std::deque<TEvent> events_;
  size_t dropped_ = 0;
  bool lastWasRepeat_ = false;
};

// "1 device", "3 devices".
std::string DeviceCount(size_t count);

// How the operator knows a device: its name and address, or the address alone.
std::string DeviceLabel(const std::string& name, const std::string& address);

}  // namespace qz::app
