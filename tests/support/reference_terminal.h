#pragma once
// A reference terminal for the console's emulation: tmux, run headless on a
// socket of its own, shown the same bytes.
#include <string>
#include <vector>

namespace qz::test {

// Empty when tmux can run here, else why not.
std::string ReferenceTerminalUnavailable();

struct TReferenceScreen {
  std::vector<std::string> Rows;  // each without its trailing blanks
  std::string Failure;
};

// What a rows by columns terminal shows once it has been sent bytes.
TReferenceScreen ReferenceScreen(const std::string& bytes, int rows, int columns);

}  // namespace qz::test
