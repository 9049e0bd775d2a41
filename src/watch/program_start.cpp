/*
 * Takes the program from its arguments to one of two ends: a status to exit with, or a folder made
 * ready for the window. The constructor works step by step and returns as soon as the outcome is
 * known; ended_ and status_ start out as a successful end, so a wrong command line or a command
 * sets the status, and the window's case alone clears ended_. RunGivenCommand keeps an order of
 * its own: low port bound, privilege dropped, folder checked, sockets started, command run.
 */
#include "program_start.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "command_line.h"
#include "conf_file.h"
#include "process_capabilities.h"
#include "program_version.h"
#include "socket_platform.h"
#include "text_file.h"
#include "trap_listener.h"
#include "watcher.h"

namespace qz::app {
namespace {

std::string Environment(const char* name) {
  // getenv gives null for an unset variable, and no std::string may be made from null; to the
  // callers, unset and empty read the same.
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The description files the installation shares.
std::string InstalledDeviceFiles(const char* programPath) {
  std::error_code ignored;
  // The error code keeps canonical from throwing; where /proc does not exist the path comes back
  // empty and argv[0] supplies the folder.
  const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", ignored);
  const std::filesystem::path bin =
      program.empty() ? std::filesystem::path(programPath).parent_path() : program.parent_path();
  return SharedDataFolder(bin.string()) + "/DeviceFiles";
}

bool StandardErrorIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

}  // namespace

bool WindowWanted(int argc, char* argv[]) {
  const TStartOptions options = ParseStartOptions(std::vector<std::string>(argv + 1, argv + argc));
  return options.Error.empty() && !options.ShowHelp && !options.ShowVersion && options.Command.empty();
}

TProgramStart::TProgramStart(int& argc, char* argv[]) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  options_ = ParseStartOptions(arguments);
  name_ = std::filesystem::path(argv[0]).filename().string();
  std::string problem = options_.Error;
  // Help and the version do not depend on the working folder, so a bad one does not keep them from
  // being shown.
  if (problem.empty() && !options_.ShowHelp && !options_.ShowVersion) problem = WorkDirProblem(options_);
  if (!problem.empty()) {
    std::fprintf(stderr, "%s: %s; --help lists the options\n", name_.c_str(), problem.c_str());
    status_ = WrongCommandLineStatus(arguments);
    return;
  }
  if (options_.ShowHelp) {
    std::fputs(HelpText(name_).c_str(), stdout);
    return;
  }
  if (options_.ShowVersion) {
    std::printf("QZ Explorer %d.%d.%d\n", kVersionMajor, kVersionMinor, kVersionRelease);
    return;
  }
  // A fleet of thousands asks over as many sockets as its sessions need.
  RaiseOpenDescriptorLimit();
#ifdef _WIN32
  // A Windows user's programs keep their data in the application data folder.
  const std::string userDataHome = Environment("APPDATA");
#else
  const std::string userDataHome = Environment("XDG_DATA_HOME");
#endif
  folder_ = ChooseWorkingFolder(options_, std::filesystem::current_path(folderError_).string(), userDataHome,
                                Environment("HOME"));
  sharedDeviceFiles_ = InstalledDeviceFiles(argv[0]);
  seeded_ = SeedDeviceFiles(sharedDeviceFiles_, folder_);
  // Either branch writes folderError_ anew, so an error from reading the current folder above does
  // not last: a successful change to folder_ clears it.
  if (seeded_.Failure.empty())
    std::filesystem::current_path(folder_, folderError_);
  else
    folderError_ = std::make_error_code(std::errc::io_error);
  if (options_.Command.empty()) {
    ended_ = false;
    return;
  }
  status_ = RunGivenCommand(argc, argv);
}

int TProgramStart::RunGivenCommand(int& argc, char* argv[]) {
  // The watcher's traps come to UDP 162, bound while the program may;
  // no other command binds a low port.
  if (options_.Command == "watch" && !options_.Once && !folderError_)
    TTrapListener::BindTrapPortEarly(ParseConf(ReadFile(kConfFileName).Bytes));
  DropPortBindingPrivilege();
  // No display is needed, nor opened.
  if (folderError_) {
    std::fprintf(stderr, "%s: the working folder %s cannot be used\n", name_.c_str(), folder_.c_str());
    return kCommandFailed;
  }
  if (const std::string failure = StartSocketLibrary(); !failure.empty()) {
    std::fprintf(stderr, "%s: %s\n", name_.c_str(), failure.c_str());
    return kCommandFailed;
  }
  if (options_.Command == "watch") return RunWatcher(argc, argv, options_, name_);
  // Progress only where someone watches it, on one line rewritten.
  const bool watched = StandardErrorIsTerminal();
  const TCommandResult result = RunCommand(options_, [watched](const std::string& progress) {
    if (watched) std::fprintf(stderr, "\r%s ", progress.c_str());
  });
  // Goes back to the line's start and erases it, so that no rest of the progress text stands
  // before the result.
  if (watched) std::fputs("\r\x1b[K", stderr);
  std::fwrite(result.Out.data(), 1, result.Out.size(), stdout);
  if (!result.Error.empty()) std::fprintf(stderr, "%s: %s\n", name_.c_str(), result.Error.c_str());
  // Buffered output may fail only when flushed, on a full disk for instance; the command then
  // counts as failed whatever its own status.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: the output could not be written\n", name_.c_str());
    return kCommandFailed;
  }
  return result.Status;
}

}  // namespace qz::app
