#pragma once
// The window's work states, which the pages ask for, and its refresh period.
#include <cstdint>

namespace qz::app {

enum TWorkState : uint8_t {
  wsScan = 0,
  wsFillData = 1,
  wsRefreshData = 2,
  wsIdle = 3,
  wsStopScan = 4,
  wsTelnet = 5,
  wsHalted = 6,
};

// The window's timer ticks once a second; the selected device is refreshed
// every this many ticks (and pinged on the others).
constexpr int32_t kRefreshTicks = 30;

}  // namespace qz::app
