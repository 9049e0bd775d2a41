#pragma once
// When a trap makes its device be asked again. A trap is a prompt: the first
// one asks the device at once; those that follow within the period are
// gathered into one more request at the period's end, so that a device
// sending (or forged to send) fifty traps a second is still asked at most
// twice a period, and the last of its traps is never left unasked.
#include <cstdint>
#include <string>
#include <unordered_map>

namespace qz::app {

class TTrapRepolls {
 public:
  enum class TWhen {
    Now,      // ask the device now
    Later,    // ask it at AtMs (Due then)
    Waiting,  // a request at the period's end is waiting already
  };
  struct TDecision {
    TWhen When = TWhen::Now;
    int64_t AtMs = 0;
  };

  explicit TTrapRepolls(int64_t periodMs) : periodMs_(periodMs) {}
  // A trap from address arrived at nowMs.
  TDecision TrapArrived(const std::string& address, int64_t nowMs);
  // The request TrapArrived put Later is due: the device is asked now.
  void Due(const std::string& address, int64_t nowMs);

 private:
  struct TAsked {
    int64_t AtMs = 0;
    bool LaterWaiting = false;
  };
  int64_t periodMs_;
  // One entry per device that sent a trap: bounded by the device list.
  std::unordered_map<std::string, TAsked> asked_;
};

}  // namespace qz::app
