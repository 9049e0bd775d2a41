#pragma once
// The window's work-state machine: which work is asked for, the rule that
// returns it to idle when that work ends, and the one-second timer's rule
// of refreshes and pings. What each state's work does is the window's.
#include <cstdint>
#include <functional>

#include "work_states.h"

namespace qz::app {

class TWorkStateMachine {
 public:
  TWorkState State() const { return state_; }
  // Asks for the work of a state: it runs when the event queue has emptied.
  void Request(TWorkState state);
  // Puts the machine in a state without asking for work (start-up, a halt, the exit).
  void Set(TWorkState state) { state_ = state; }

  // The window is closing: work in progress ends at its next step, and no
  // more starts.
  bool Closing() const { return closing_; }
  void Close() { closing_ = true; }

  // How the work of a state ended: done, halted (the state stays), or still
  // running on (a scan) to end by itself.
  enum class TEnd { Done, Halted, RunsOn };
  // Runs the work of the current state once. Scan, fill and refresh return
  // the state to idle when they end, also when an error broke them off (so
  // the failing work is not started again by itself), unless they halted or
  // other work was asked for meanwhile, which then runs next; a stopped scan
  // ends in idle.
  void Run(const std::function<TEnd(TWorkState)>& work);

  // What a tick of the one-second timer asks for.
  enum class TTickWork { Nothing, Refresh, Ping };
  // Every kRefreshTicks-th tick on the Manage page refreshes the selected
  // device (when the machine is idle; else the next idle tick does), the
  // others ping it.
  TTickWork Tick(bool onDevicePage, bool deviceSelected);
  // F5: a refresh now, and the count of ticks starting again; false when
  // it cannot be now.
  bool RefreshNow(bool onDevicePage, bool deviceSelected);
  int32_t Ticks() const { return ticks_; }
  void SetTicks(int32_t ticks) { ticks_ = ticks; }

 private:
  TWorkState state_ = wsIdle;
  int32_t ticks_ = 0;
  // Set by every request; tells Run whether the work it just did may return
  // the state to idle.
  bool requested_ = false;
  bool closing_ = false;
};

}  // namespace qz::app
