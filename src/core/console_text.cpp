/*
 * Turns console text from one form into another: received characters into screen steps, pasted
 * UTF-16 into the characters to send, and the terminal setting into a type to announce. The three
 * functions keep no state and do not call each other, so a result depends on the argument alone.
 */
#include "console_text.h"

#include <algorithm>

#include "shown_text.h"

namespace qz::app {

// Example: "ab\r\ncd" gives Append "ab", NewLine, Append "cd". An LF that arrives in a later call
// than its CR falls to the removal of LFs below, so nothing has to be carried over.
std::vector<ScreenStep> ScreenStepsOf(const std::string& received) {
  std::vector<ScreenStep> steps;
  size_t start = 0;
  while (start < received.size()) {
    const size_t cr = received.find('\r', start);
    const bool endsAtCr = cr != std::string::npos;
    std::string piece = received.substr(start, (endsAtCr ? cr : received.size()) - start);
    piece.erase(std::remove(piece.begin(), piece.end(), '\n'), piece.end());
    // Tested after the LFs are gone, so "\n\b" erases too. The rest of such a piece is not shown.
    if (!piece.empty() && piece[0] == '\b')
      steps.push_back({ScreenStep::EraseLastCharacter, {}});
    else if (!piece.empty())
      steps.push_back({ScreenStep::Append, piece});
    if (!endsAtCr) break;
    steps.push_back({ScreenStep::NewLine, {}});
    start = cr + 1;
    if (start < received.size() && received[start] == '\n') ++start;
  }
  return steps;
}

std::string CharactersOfPaste(std::u16string_view text) {
  std::string characters;
  characters.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    const char16_t unit = text[at];
    if (unit == u'\r' || unit == u'\n') {
      characters += '\r';
      // CR LF is one line break: its LF must not type a second Enter.
      if (unit == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n') ++at;
    } else if (unit < 256) {
      characters += static_cast<char>(unit);
    } else {
      characters += '?';
      // The two halves of a surrogate pair are one character.
      if (unit >= 0xD800 && unit < 0xDC00 && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] < 0xE000) ++at;
    }
  }
  return characters;
}

TConsoleTerminal ConsoleTerminalOf(std::string_view setting) {
  const auto isNameCharacter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
           c == '_' || c == '.' || c == '+';
  };
  if (setting.empty()) return {"xterm", true, {}};
  if (setting.size() > 40 || !std::all_of(setting.begin(), setting.end(), isNameCharacter))
    return {"xterm", true, QZ_SHOWN_TEXT("Shown", "[Console] Terminal is not a terminal type; the console is an xterm")};
  std::string lower(setting);
  // Lowered for the comparison alone: "DUMB" is a line console too, but is announced as written.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return {std::string(setting), lower != "dumb", {}};
}

}  // namespace qz::app
