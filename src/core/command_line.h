#pragma once
// The work that needs no window, for cron and for other monitoring systems,
// run in the working folder with its settings and device list:
//   scan [--range FIRST-LAST]... [--community NAME]... [--yes] [--prune]
//                               the window's scan: what it finds added to
//                               the device list, what it misses kept and
//                               marked (removed with --prune), the files
//                               beside the list written (the list before
//                               kept as the previous list), the changes
//                               printed
//   export [--format csv|json]  each listed device asked once, the list as
//                               CSV or JSON (the window's File > Export)
//   poll                        one fleet poll of the listed devices: a JSON
//                               line per device, and an exit status of 0 when
//                               all are normal, 1 when some are in alarm, 2
//                               when some do not answer (3: an error)
#include <functional>
#include <string>
#include <vector>

#include "fleet_state.h"

#include "working_folder.h"

namespace qz::app {

struct TCommandResult {
  int Status = 0;
  std::string Out;    // for stdout
  std::string Error;  // one line, for stderr; empty when none
};

inline constexpr int kCommandAllNormal = 0;
inline constexpr int kCommandSomeAlarm = 1;
inline constexpr int kCommandSomeSilent = 2;
inline constexpr int kCommandFailed = 3;

// The exit status of a poll whose devices stand in marks: 2 when some do
// not answer (or refuse to be asked), else 1 when some need attention, else 0.
int PollStatus(const std::vector<TFleetMark>& marks);

// What a poll found not normal, worst first, for standard error beside its
// status: "2 alarm, 1 no answer of 40 devices"; empty when all are normal.
std::string PollSummary(const std::vector<TFleetMark>& marks);

// Why the window cannot open here, for one line on standard error: on a
// system with X11 or Wayland, no display is named and no other platform is
// chosen (the toolkit would abort). Empty where it can open.
std::string WhyNoWindow(const char* platform, const char* x11Display, const char* waylandDisplay);

// The exit status of a wrong command line: 2, but kCommandFailed when the
// arguments name a command, so that a poll's 2 always means a device that
// does not answer.
int WrongCommandLineStatus(const std::vector<std::string>& arguments);

// Runs options.Command in the current folder; progress, when given, is
// told how a scan goes now and then ("asked 120 of 254, found 3").
TCommandResult RunCommand(const TStartOptions& options,
                          const std::function<void(const std::string&)>& progress = {});

}  // namespace qz::app
