/*
 * Tracks when each address was last asked: with a period of 1000 ms, traps at 0, 300 and 400 give
 * Now, Later at 1000 and Waiting, and Due at 1000 starts the next period.
 */
#include "trap_repolls.h"

namespace qz::app {

TTrapRepolls::TDecision TTrapRepolls::TrapArrived(const std::string& address, int64_t nowMs) {
  const auto asked = asked_.find(address);
  if (asked == asked_.end() || nowMs - asked->second.AtMs >= periodMs_) {
    asked_[address] = {nowMs, false};
    return {TWhen::Now, nowMs};
  }
  if (asked->second.LaterWaiting) return {TWhen::Waiting, asked->second.AtMs + periodMs_};
  asked->second.LaterWaiting = true;
  return {TWhen::Later, asked->second.AtMs + periodMs_};
}

void TTrapRepolls::Due(const std::string& address, int64_t nowMs) { asked_[address] = {nowMs, false}; }

}  // namespace qz::app
