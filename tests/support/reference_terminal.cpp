#include "reference_terminal.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "peers.h"

namespace qz::test {

std::string ReferenceTerminalUnavailable() {
  int status = 0;
  RunCommand("tmux -V", &status);
  return status == 0 ? std::string() : "tmux is not installed (Debian package tmux)";
}

TReferenceScreen ReferenceScreen(const std::string& bytes, int rows, int columns) {
  const ScratchDir dir("tmux");
  WriteFileBytes(dir.File("bytes"), bytes);
  // No status line: every row is the pane's.
  WriteFileBytes(dir.File("tmux.conf"), "set -g status off\n");
  const std::string tmux = "tmux -S " + ShellQuoted(dir.File("socket")) + " -f " + ShellQuoted(dir.File("tmux.conf"));
  // The pane's terminal passes the bytes as they are (no CR added before
  // LF), as a Telnet session's are.
  const std::string shown = "stty raw -echo -opost; cat " + ShellQuoted(dir.File("bytes")) + "; touch " +
                            ShellQuoted(dir.File("shown")) + "; sleep 60";
  int status = 0;
  const std::string started = RunCommand(tmux + " new-session -d -x " + std::to_string(columns) + " -y " +
                                             std::to_string(rows) + " " + ShellQuoted(shown) + " 2>&1",
                                         &status);
  if (status != 0) return {{}, "tmux did not start: " + started};
  TReferenceScreen screen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(dir.File("shown")) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // tmux reads the pane's output a moment after cat has written it: the
  // capture is taken once two in a row agree.
  std::string capture, previous;
  for (int attempt = 0; attempt < 50 && (capture.empty() || capture != previous); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    previous = capture;
    capture = RunCommand(tmux + " capture-pane -p", &status);
  }
  RunCommand(tmux + " kill-server 2>/dev/null");
  if (!std::filesystem::exists(dir.File("shown")) || status != 0) return {{}, "tmux did not show the bytes"};
  size_t start = 0;
  while (start < capture.size()) {
    const size_t end = capture.find('\n', start);
    std::string row = capture.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    screen.Rows.push_back(row);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  screen.Rows.resize(static_cast<size_t>(rows));
  return screen;
}

}  // namespace qz::test
