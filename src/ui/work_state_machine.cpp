/*
 * Keeps the current work state and decides when it falls back to idle. Request, also called by
 * Tick and RefreshNow, records what is wanted. Run then hands that state to a callback and settles
 * the next one from how the work ended.
 */
#include "work_state_machine.h"

namespace qz::app {

void TWorkStateMachine::Request(TWorkState state) {
  state_ = state;
  requested_ = true;
}

void TWorkStateMachine::Run(const std::function<TEnd(TWorkState)>& work) {
  if (closing_) return;
  // Cleared before the work, so that a request made during it is still seen afterwards.
  requested_ = false;
  const TWorkState state = state_;
  const TEnd end = work(state);
  if (closing_) return;
  const bool ended = (state == wsScan && end != TEnd::RunsOn) || state == wsFillData || state == wsRefreshData;
  if (ended && end != TEnd::Halted && (!requested_ || state_ == wsStopScan)) state_ = wsIdle;
}

TWorkStateMachine::TTickWork TWorkStateMachine::Tick(bool onDevicePage, bool deviceSelected) {
  ++ticks_;
  if (!onDevicePage) return TTickWork::Nothing;
  const bool free = state_ == wsIdle && deviceSelected;
  if (ticks_ >= kRefreshTicks) {
    if (!free) return TTickWork::Nothing;
    Request(wsRefreshData);
    ticks_ = 0;
    return TTickWork::Refresh;
  }
  return free ? TTickWork::Ping : TTickWork::Nothing;
}

bool TWorkStateMachine::RefreshNow(bool onDevicePage, bool deviceSelected) {
  if (!onDevicePage || state_ != wsIdle || !deviceSelected) return false;
  ticks_ = 0;
  Request(wsRefreshData);
  return true;
}

}  // namespace qz::app
