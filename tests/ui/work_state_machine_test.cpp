// The work-state machine's rules, without a window: when the work of a
// state returns the machine to idle, and what the timer's ticks ask for.
#include <gtest/gtest.h>

#include "work_state_machine.h"

namespace {

using namespace qz::app;
using TEnd = TWorkStateMachine::TEnd;
using TTickWork = TWorkStateMachine::TTickWork;

struct RunCase {
  const char* What;
  TWorkState State;
  TEnd End;
  // Work another handler asks for while the work runs (wsIdle: none).
  TWorkState AskedMeanwhile;
  TWorkState After;
};

TEST(WorkStateMachine, WorkThatEndsReturnsToIdleUnlessItHaltedOrOtherWorkWasAskedFor) {
  const RunCase cases[] = {
      {"a fill ends", wsFillData, TEnd::Done, wsIdle, wsIdle},
      {"a refresh ends", wsRefreshData, TEnd::Done, wsIdle, wsIdle},
      {"a scan ends", wsScan, TEnd::Done, wsIdle, wsIdle},
      {"a scan runs on", wsScan, TEnd::RunsOn, wsIdle, wsScan},
      {"a fill halted", wsFillData, TEnd::Halted, wsIdle, wsHalted},
      {"another device picked during a fill", wsFillData, TEnd::Done, wsFillData, wsFillData},
      {"a refresh asked for during a fill", wsFillData, TEnd::Done, wsRefreshData, wsRefreshData},
      {"the scan stopped during a refresh", wsRefreshData, TEnd::Done, wsStopScan, wsIdle},
      {"the console watched", wsTelnet, TEnd::Done, wsIdle, wsTelnet},
      {"halted stays halted", wsHalted, TEnd::Done, wsIdle, wsHalted},
  };
  for (const RunCase& c : cases) {
    TWorkStateMachine machine;
    machine.Request(c.State);
    machine.Run([&](TWorkState state) {
      EXPECT_EQ(state, c.State) << c.What;
      if (c.End == TEnd::Halted) machine.Set(wsHalted);
      if (c.AskedMeanwhile != wsIdle) machine.Request(c.AskedMeanwhile);
      return c.End;
    });
    EXPECT_EQ(machine.State(), c.After) << c.What;
  }
}

TEST(WorkStateMachine, NothingRunsOrChangesOnceTheWindowCloses) {
  TWorkStateMachine machine;
  machine.Request(wsFillData);
  bool ran = false;
  machine.Run([&](TWorkState) {
    machine.Close();
    return TEnd::Done;
  });
  // Closing during the work: the state stays as the work left it.
  EXPECT_EQ(machine.State(), wsFillData);
  machine.Run([&](TWorkState) {
    ran = true;
    return TEnd::Done;
  });
  EXPECT_FALSE(ran);
}

TEST(WorkStateMachine, EveryThirtiethTickOnTheManagePageRefreshesAndTheOthersPing) {
  TWorkStateMachine machine;
  int refreshes = 0;
  int pings = 0;
  for (int tick = 1; tick <= 3 * kRefreshTicks; ++tick) {
    const TTickWork work = machine.Tick(true, true);
    if (work == TTickWork::Refresh) {
      ++refreshes;
      EXPECT_EQ(tick % kRefreshTicks, 0) << tick;
      EXPECT_EQ(machine.State(), wsRefreshData);
      machine.Run([](TWorkState) { return TEnd::Done; });
    }
    if (work == TTickWork::Ping) ++pings;
  }
  EXPECT_EQ(refreshes, 3);
  EXPECT_EQ(pings, 3 * (kRefreshTicks - 1));

  // Busy at the thirtieth tick: the first idle tick after it refreshes.
  TWorkStateMachine busy;
  busy.SetTicks(kRefreshTicks - 1);
  busy.Set(wsScan);
  EXPECT_EQ(busy.Tick(true, true), TTickWork::Nothing);
  busy.Set(wsIdle);
  EXPECT_EQ(busy.Tick(true, true), TTickWork::Refresh);
  EXPECT_EQ(busy.Ticks(), 0);

  // Off the Manage page or with no device: the ticks count, nothing is asked.
  for (const auto& [onDevicePage, selected] : {std::pair{false, true}, std::pair{true, false}}) {
    TWorkStateMachine machineOff;
    for (int tick = 0; tick < kRefreshTicks; ++tick)
      EXPECT_EQ(machineOff.Tick(onDevicePage, selected), TTickWork::Nothing);
    EXPECT_EQ(machineOff.Ticks(), kRefreshTicks);
    EXPECT_EQ(machineOff.State(), wsIdle);
  }
}

TEST(WorkStateMachine, RefreshNowOnlyWhenIdleOnTheManagePageWithADevice) {
  for (const auto& [onDevicePage, selected, state, refreshes] :
       {std::tuple{true, true, wsIdle, true}, std::tuple{false, true, wsIdle, false},
        std::tuple{true, false, wsIdle, false}, std::tuple{true, true, wsFillData, false}}) {
    TWorkStateMachine machine;
    machine.SetTicks(12);
    machine.Set(state);
    EXPECT_EQ(machine.RefreshNow(onDevicePage, selected), refreshes);
    EXPECT_EQ(machine.Ticks(), refreshes ? 0 : 12);
    EXPECT_EQ(machine.State(), refreshes ? wsRefreshData : state);
  }
}

}  // namespace
