// qz-explorer: the commands and the watcher, which need no GUI library; the
// window is a program of its own, which this one becomes when no command is
// given (same process, same arguments).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "command_line.h"
#include "program_start.h"

int main(int argc, char* argv[]) {
  if (qz::app::WindowWanted(argc, argv)) {
    std::error_code ignored;
    const std::filesystem::path window =
        std::filesystem::canonical("/proc/self/exe", ignored).parent_path() / QZ_WINDOW_PROGRAM_FROM_BIN;
    execv(window.c_str(), argv);
    std::fprintf(stderr, "%s: the window's program %s cannot be started: %s\n",
                 std::filesystem::path(argv[0]).filename().c_str(), window.c_str(), std::strerror(errno));
    return qz::app::kCommandFailed;
  }
  const qz::app::TProgramStart start(argc, argv);
  return start.Status();
}
