/*
 * Passes the watcher's state to systemd and works out how often the watchdog must be answered.
 */
#include "service_manager.h"

#ifdef QZ_HAVE_SYSTEMD
#include <systemd/sd-daemon.h>
#endif

namespace qz::app {

#ifdef QZ_HAVE_SYSTEMD

void TellServiceManager(const std::string& state) { sd_notify(0, state.c_str()); }

std::chrono::milliseconds WatchdogInterval() {
  uint64_t timeoutUs = 0;
  if (sd_watchdog_enabled(0, &timeoutUs) <= 0) return {};
  // A time-out of 30 s gives 15000 ms, so one late answer does not end the watcher.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(timeoutUs / 2));
}

#else

void TellServiceManager(const std::string&) {}
std::chrono::milliseconds WatchdogInterval() { return {}; }

#endif

}  // namespace qz::app
