#pragma once
// A terminal's screen as a VT100/xterm draws it: the bytes a peer sends move
// the cursor, erase, colour, scroll and switch to the alternate screen (the
// emulation is libvterm's). Received bytes are single-byte text (Latin-1,
// as the console has always read them). Lines that scroll off the top are
// handed over to whoever keeps the scrollback. Keys that produce no
// character become the bytes such a terminal sends for them, in the modes
// the peer has set.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace qz::terminal {

// The terminal's own colour, where the peer chose none.
inline constexpr uint32_t kDefaultColour = 0xFF000000;

struct TStyle {
  uint32_t Foreground = kDefaultColour;  // 0xRRGGBB
  uint32_t Background = kDefaultColour;
  bool Bold = false;
  bool Underline = false;
  bool Italic = false;
  bool Reverse = false;

  bool operator==(const TStyle&) const = default;
};

// Characters of one style, side by side.
struct TRun {
  std::u32string Text;
  TStyle Style;

  bool operator==(const TRun&) const = default;
};

// A row without the empty cells of the terminal's own style at its end.
using TRow = std::vector<TRun>;

struct TPosition {
  int Row = 0;
  int Column = 0;
};

enum class TKey { Up, Down, Left, Right, Insert, Delete, Home, End, PageUp, PageDown, Escape, Function };

class TTerminalScreen {
 public:
  TTerminalScreen(int rows, int columns, size_t scrollbackLines);
  ~TTerminalScreen();
  TTerminalScreen(const TTerminalScreen&) = delete;
  TTerminalScreen& operator=(const TTerminalScreen&) = delete;

  // Received bytes; returns what the terminal answers the peer (a cursor
  // position asked for, the device attributes), to be sent back.
  std::string Write(std::string_view bytes);
  // The program's own words (UTF-8) at the cursor, in any script: received
  // bytes are single-byte text, these are not. Only their printable
  // characters are written, so they start no sequence; one the peer left
  // unfinished is dropped, so that the words show as words.
  void WriteOwnWords(std::string_view utf8);
  void Resize(int rows, int columns);
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }

  TRow Row(int row) const;
  // A row's characters as UTF-8, without its trailing blanks.
  std::string RowText(int row) const;
  // The rows that scrolled off the top since the last call, oldest first:
  // the newest scrollbackLines of them at most.
  std::vector<TRow> TakeScrolledOff();
  TPosition Cursor() const;
  bool CursorVisible() const { return cursorVisible_; }
  bool AlternateScreen() const { return alternateScreen_; }

  // The bytes a key sends (function keys numbered from 1), with Shift,
  // Alt or Ctrl held as the booleans say.
  std::string KeyBytes(TKey key, int functionNumber = 0, bool shift = false, bool alt = false, bool ctrl = false);
  // What goes before and after pasted text: the brackets of the peer's
  // bracketed paste mode while it is set (an editor then takes the text as
  // pasted, not typed), else nothing.
  std::pair<std::string, std::string> PasteBrackets();

 private:
  friend struct TScreenCallbacks;
  // The bytes through the guard of control sequences into the emulation.
  std::string Feed(std::string_view bytes);
  // Whether plain lines written at the screen's last row would do nothing
  // but scroll it: text in the default style, no margins, no insert mode,
  // ASCII as the character set, not in a sequence or a string.
  bool PlainLinesOnlyScroll() const;
  void NoteEscape(const std::string& intermediates, char final);
  void NoteControlSequence(const std::string& parameters, char final);
  // cells: libvterm's cells of a row.
  TRow RowOfCells(const void* cells, int count) const;
  // A row that scrolled off, the oldest given up past the bound.
  void KeepScrolledOff(TRow row);

  VTerm* terminal_;
  VTermScreen* screen_;
  int rows_;
  int columns_;
  size_t scrollbackLines_;
  std::deque<TRow> scrolledOff_;
  std::string answer_;
  // Where the received bytes stand: in text, after an ESC, or in a control
  // sequence held until its final byte.
  enum class TInput { Text, Escape, ControlSequence, String } input_ = TInput::Text;
  // What the sequences handed on have set, as far as plain lines care.
  bool g0Ascii_ = true;
  bool savedG0Ascii_ = true;
  bool shiftedOut_ = false;
  bool marginsSet_ = false;
  bool insertMode_ = false;
  bool leftRightMargins_ = false;
  // The last bytes fed ended a line (CR LF), or none were fed yet.
  bool atLineStart_ = true;
  char lastByte_ = 0;
  std::string sequence_;
  int separators_ = 0;  // between its parameters
  static constexpr int kMostParameters = 16;
  static constexpr size_t kLongestSequence = 128;
  bool cursorVisible_ = true;
  bool alternateScreen_ = false;
};

// Code points as UTF-8.
std::string Utf8(std::u32string_view text);

}  // namespace qz::terminal
