#pragma once
// The watcher under a service manager (systemd's Type=notify): told when it
// is ready, reloading or stopping, and kept alive by the watchdog while its
// event loop runs. Without systemd (or its library at build time) these do
// nothing.
#include <chrono>
#include <string>

namespace qz::app {

// "READY=1", "RELOADING=1", "STOPPING=1", "STATUS=...", "WATCHDOG=1".
void TellServiceManager(const std::string& state);
// How often the watchdog wants to hear that the watcher lives (half its
// time-out); zero when no watchdog watches it.
std::chrono::milliseconds WatchdogInterval();

}  // namespace qz::app
