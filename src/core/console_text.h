#pragma once
// How received Telnet text changes the console screen: pieces end at CR (one
// LF right after a CR is skipped); a piece that starts with BS erases one
// character of the current line; LFs are dropped; everything else is shown
// as it arrives. What a paste types is of the same character set.
#include <string>
#include <string_view>
#include <vector>

namespace qz::app {

struct ScreenStep {
  enum Kind { Append, EraseLastCharacter, NewLine } What;
  std::string Text;  // for Append

  bool operator==(const ScreenStep&) const = default;
};

std::vector<ScreenStep> ScreenStepsOf(const std::string& received);

// The characters a paste types: a line break (CR LF, LF or CR) is Enter
// (CR), as typed; a character beyond Latin-1, which the screen cannot show
// either, is "?".
std::string CharactersOfPaste(std::u16string_view text);

// The terminal the console is, from [Console] Terminal in QZexplorer.conf:
// the type announced to the device, and whether the screen is that
// terminal (any type but "dumb") or a line console. None given: xterm. A
// text that is no terminal type (RFC 1091: up to 40 letters, digits and
// "-", "/", "_", ".", "+") is said in Problem and xterm is used.
struct TConsoleTerminal {
  std::string Type;
  bool Emulated = true;
  std::string Problem;

  bool operator==(const TConsoleTerminal&) const = default;
};
TConsoleTerminal ConsoleTerminalOf(std::string_view setting);

}  // namespace qz::app
