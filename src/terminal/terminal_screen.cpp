#include "terminal_screen.h"

#include <vterm.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "text.h"

namespace qz::terminal {

struct TScreenCallbacks {
  static TTerminalScreen& Of(void* self) { return *static_cast<TTerminalScreen*>(self); }

  static int PushLine(int columns, const VTermScreenCell* cells, void* self) {
    TTerminalScreen& screen = Of(self);
    screen.KeepScrolledOff(screen.RowOfCells(cells, columns));
    return 1;
  }
  static int MoveCursor(VTermPos, VTermPos, int visible, void* self) {
    Of(self).cursorVisible_ = visible != 0;
    return 1;
  }
  static int SetProperty(VTermProp property, VTermValue* value, void* self) {
    if (property == VTERM_PROP_CURSORVISIBLE) Of(self).cursorVisible_ = value->boolean != 0;
    if (property == VTERM_PROP_ALTSCREEN) Of(self).alternateScreen_ = value->boolean != 0;
    return 1;
  }
  static void Output(const char* bytes, size_t length, void* self) { Of(self).answer_.append(bytes, length); }

  static constexpr VTermScreenCallbacks kCallbacks{
      nullptr, nullptr, &MoveCursor, &SetProperty, nullptr, nullptr, &PushLine, nullptr};
};

TTerminalScreen::TTerminalScreen(int rows, int columns, size_t scrollbackLines)
    : terminal_(vterm_new(rows, columns)),
      screen_(vterm_obtain_screen(terminal_)),
      rows_(rows),
      columns_(columns),
      scrollbackLines_(scrollbackLines) {
  // Bytes are decoded here (Latin-1) and handed on as UTF-8.
  vterm_set_utf8(terminal_, 1);
  vterm_output_set_callback(terminal_, &TScreenCallbacks::Output, this);
  vterm_screen_set_callbacks(screen_, &TScreenCallbacks::kCallbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  // A repeat (CSI b) before any character has been written loops forever
  // in the emulation (found by fuzzing): a blank written and erased gives
  // it one to repeat.
  constexpr std::string_view kFirstCharacter = " \r\x1b[K";
  vterm_input_write(terminal_, kFirstCharacter.data(), kFirstCharacter.size());
  vterm_screen_flush_damage(screen_);
}

TTerminalScreen::~TTerminalScreen() { vterm_free(terminal_); }

std::string TTerminalScreen::Feed(std::string_view bytes) {
  std::string decoded;
  decoded.reserve(bytes.size() + bytes.size() / 8);
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    // Latin-1's C1 controls show nothing on a terminal that reads
    // characters, and the emulation mishandles them as characters (a
    // cursor in column -1, then memory overrun): they are left out.
    if (code >= 0x80 && code < 0xA0) continue;
    // A control sequence (ESC [ ... final) is held until it is whole, and
    // handed on only if the emulation can take it: more than 16 parameters
    // overrun its memory (found by fuzzing). Whatever the emulation might
    // read as inside a sequence is taken as inside one here.
    const auto handOn = [&] {
      for (const char held : sequence_) AppendUtf8(decoded, static_cast<unsigned char>(held));
    };
    const auto beginEscape = [&] {
      input_ = TInput::Escape;
      sequence_ = "\x1b";
    };
    const bool control = code < 0x20 && code != 0x1B && code != 0x18 && code != 0x1A;
    if ((code == 0x0E || code == 0x0F) && input_ != TInput::String) shiftedOut_ = code == 0x0E;
    switch (input_) {
      case TInput::String:  // of an OSC or DCS: it ends at BEL or ESC \\ (an ESC)
        if (code == 0x07 || code == 0x18 || code == 0x1A) input_ = TInput::Text;
        [[fallthrough]];
      case TInput::Text:
        if (code == 0x1B) {
          beginEscape();
          continue;
        }
        break;
      case TInput::Escape:
        if (code == '[') {
          input_ = TInput::ControlSequence;
          sequence_ += '[';
          separators_ = 0;
          continue;
        }
        if (control) break;  // controls act at once, within an escape too
        if (code == 0x1B) {
          handOn();
          beginEscape();
          continue;
        }
        if (code == 0x18 || code == 0x1A) {  // CAN and SUB give it up
          input_ = TInput::Text;
          break;
        }
        if (code >= 0x30 && code <= 0x7E) {
          input_ = TInput::Text;
          if (sequence_.size() < kLongestSequence) {
            handOn();
            decoded += static_cast<char>(code);
            NoteEscape(sequence_.substr(1), static_cast<char>(code));
          }
          continue;
        }
        if (sequence_.size() < kLongestSequence) sequence_ += static_cast<char>(code);
        continue;
      case TInput::ControlSequence:
        if (control) break;
        if (code == 0x1B) {  // another sequence begins: this one is given up
          beginEscape();
          continue;
        }
        if (code == 0x18 || code == 0x1A) {
          input_ = TInput::Text;
          break;
        }
        if (code >= 0x40 && code <= 0x7E) {
          if (separators_ < kMostParameters && sequence_.size() < kLongestSequence) {
            handOn();
            decoded += static_cast<char>(code);
            NoteControlSequence(sequence_.substr(2), static_cast<char>(code));
          }
          input_ = TInput::Text;
          continue;
        }
        if (code == ';' || code == ':') ++separators_;
        if (sequence_.size() < kLongestSequence) sequence_ += static_cast<char>(code);
        continue;
    }
    AppendUtf8(decoded, code);
  }
  // The emulation translates the character set (line drawing) only in a
  // run of text that is ASCII throughout, so that where the bytes were cut
  // changed what showed (found by fuzzing): each character beyond ASCII
  // goes in on its own.
  size_t start = 0;
  for (size_t at = 0; at < decoded.size();) {
    if (static_cast<unsigned char>(decoded[at]) < 0x80) {
      ++at;
      continue;
    }
    size_t end = at + 1;
    while (end < decoded.size() && (static_cast<unsigned char>(decoded[end]) & 0xC0) == 0x80) ++end;
    vterm_input_write(terminal_, decoded.data() + start, at - start);
    vterm_input_write(terminal_, decoded.data() + at, end - at);
    start = at = end;
  }
  vterm_input_write(terminal_, decoded.data() + start, decoded.size() - start);
  vterm_screen_flush_damage(screen_);
  if (!bytes.empty()) {
    const char before = bytes.size() >= 2 ? bytes[bytes.size() - 2] : lastByte_;
    atLineStart_ = before == '\r' && bytes.back() == '\n';
    lastByte_ = bytes.back();
  }
  return std::exchange(answer_, {});
}

namespace {

// Where a flood of plain lines can go past the emulation: lines of printable
// ASCII shorter than the screen is wide, each ended by CR LF, from a line's
// start, more than twice the screen's rows of them in a row. Middle is the
// part between the first and the last screenful of them.
struct TPlainLines {
  size_t MiddleBegin = 0;
  size_t MiddleEnd = 0;
  size_t LastBegin = 0;  // of the last line
  size_t End = 0;
  std::vector<std::string_view> Middle;
};

std::optional<TPlainLines> FirstPlainLines(std::string_view bytes, bool atLineStart, int rows, int columns) {
  std::vector<size_t> starts;  // of the plain lines in a row so far, and the end of the last
  size_t at = 0;
  if (!atLineStart) {
    const size_t end = bytes.find("\r\n");
    if (end == std::string_view::npos) return std::nullopt;
    at = end + 2;
  }
  const auto taken = [&](size_t end) -> std::optional<TPlainLines> {
    const size_t lines = starts.size() - 1;
    if (starts.size() < 2 || lines <= 2 * static_cast<size_t>(rows)) return std::nullopt;
    TPlainLines plain{starts[static_cast<size_t>(rows)], starts[lines - static_cast<size_t>(rows)], starts[lines - 1],
                      end, {}};
    for (size_t line = static_cast<size_t>(rows); line < lines - static_cast<size_t>(rows); ++line)
      plain.Middle.push_back(bytes.substr(starts[line], starts[line + 1] - starts[line] - 2));
    return plain;
  };
  starts.push_back(at);
  while (at < bytes.size()) {
    size_t end = at;
    while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x7E) ++end;
    const bool plain = end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n' &&
                       end - at < static_cast<size_t>(columns);
    if (plain) {
      at = end + 2;
      starts.push_back(at);
      continue;
    }
    if (auto found = taken(starts.back())) return found;
    const size_t next = bytes.find("\r\n", at);
    if (next == std::string_view::npos) return std::nullopt;
    at = next + 2;
    starts.assign(1, at);
  }
  return taken(starts.back());
}

}  // namespace

std::string TTerminalScreen::Write(std::string_view bytes) {
  // A flood of plain lines scrolls the emulation's whole screen for each
  // (most of its time): where the terminal is in a state in which such
  // lines do nothing else, those that would only pass through the screen
  // go to the scrollback directly, after the screen's rows they push out.
  const std::optional<TPlainLines> plain = FirstPlainLines(bytes, atLineStart_, rows_, columns_);
  if (!plain) return Feed(bytes);
  std::string answer = Feed(bytes.substr(0, plain->MiddleBegin));
  const TPosition cursor = Cursor();
  if (!PlainLinesOnlyScroll() || cursor.Row != rows_ - 1 || cursor.Column != 0 || !Row(rows_ - 1).empty()) {
    answer += Feed(bytes.substr(plain->MiddleBegin, plain->End - plain->MiddleBegin));
    return answer + Write(bytes.substr(plain->End));
  }
  // The last screenful but its last line pushes the screen's rows above
  // the cursor out; the middle's lines come after them, then the last
  // screenful's first line, which its last line pushes.
  answer += Feed(bytes.substr(plain->MiddleEnd, plain->LastBegin - plain->MiddleEnd));
  for (const std::string_view line : plain->Middle)
    KeepScrolledOff(line.empty() ? TRow{} : TRow{{std::u32string(line.begin(), line.end()), TStyle{}}});
  answer += Feed(bytes.substr(plain->LastBegin, plain->End - plain->LastBegin));
  return answer + Write(bytes.substr(plain->End));
}

void TTerminalScreen::WriteOwnWords(std::string_view utf8) {
  std::string printable;
  for (const char byte : utf8)
    if (const auto code = static_cast<unsigned char>(byte); code >= 0x20 && code != 0x7F) printable += byte;
  if (printable.empty()) return;
  input_ = TInput::Text;
  sequence_.clear();
  vterm_input_write(terminal_, printable.data(), printable.size());
  vterm_screen_flush_damage(screen_);
  atLineStart_ = false;
  lastByte_ = printable.back();
}

bool TTerminalScreen::PlainLinesOnlyScroll() const {
  if (input_ != TInput::Text || alternateScreen_ || !g0Ascii_ || shiftedOut_ || marginsSet_ || insertMode_ ||
      leftRightMargins_)
    return false;
  const VTermState* state = vterm_obtain_state(terminal_);
  for (const VTermAttr attribute : {VTERM_ATTR_BOLD, VTERM_ATTR_UNDERLINE, VTERM_ATTR_ITALIC, VTERM_ATTR_BLINK,
                                    VTERM_ATTR_REVERSE, VTERM_ATTR_STRIKE, VTERM_ATTR_FONT}) {
    VTermValue value{};
    vterm_state_get_penattr(state, attribute, &value);
    if (value.number != 0) return false;
  }
  VTermValue foreground{}, background{};
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &foreground);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &background);
  return VTERM_COLOR_IS_DEFAULT_FG(&foreground.color) && VTERM_COLOR_IS_DEFAULT_BG(&background.color);
}

void TTerminalScreen::NoteEscape(const std::string& intermediates, char final) {
  // Bytes between ESC and its final one that are no intermediates: the
  // emulation may pass over them or end the escape at them, so what is
  // noted holds either way (found by fuzzing).
  std::string meant;
  for (const char byte : intermediates)
    if (byte >= 0x20 && byte < 0x30) meant += byte;
  const bool unusual = meant.size() != intermediates.size();
  if (meant == "(")
    g0Ascii_ = final == 'B' && !unusual;
  else if (meant.find('(') != std::string::npos)
    g0Ascii_ = false;
  if (!meant.empty()) return;
  switch (final) {
    case ']': case 'P': case 'X': case '^': case '_':  // a string follows
      input_ = TInput::String;
      break;
    case '7':
      savedG0Ascii_ = g0Ascii_ && (!unusual || savedG0Ascii_);
      break;
    case '8':
      g0Ascii_ = savedG0Ascii_ && (!unusual || g0Ascii_);
      break;
    case 'c':  // a full reset
      if (unusual) break;
      g0Ascii_ = savedG0Ascii_ = true;
      shiftedOut_ = marginsSet_ = insertMode_ = leftRightMargins_ = false;
      break;
    default:
      break;
  }
}

void TTerminalScreen::NoteControlSequence(const std::string& parameters, char final) {
  const bool isPrivate = !parameters.empty() && parameters.front() == '?';
  const auto has = [&](std::string_view wanted) {
    size_t start = isPrivate ? 1 : 0;
    while (start <= parameters.size()) {
      const size_t end = std::min(parameters.find(';', start), parameters.size());
      if (std::string_view(parameters).substr(start, end - start) == wanted) return true;
      start = end + 1;
    }
    return false;
  };
  if (final == 'r' && !isPrivate) marginsSet_ = !parameters.empty();
  if (final == 'h' || final == 'l') {
    if (isPrivate && has("69")) leftRightMargins_ = final == 'h';
    if (!isPrivate && has("4")) insertMode_ = final == 'h';
  }
}

void TTerminalScreen::Resize(int rows, int columns) {
  if (rows == rows_ && columns == columns_) return;
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(terminal_, rows, columns);
  // The emulation keeps scroll margins past a smaller screen's edge, where
  // scrolling them overruns its memory, can leave the cursor above the
  // screen, and restores a cursor saved before to where the screen no
  // longer is (found by fuzzing): the margins go back to the whole screen,
  // as a terminal's do when it is resized, the cursor stays where it was,
  // on the screen, and that is the cursor saved.
  const TPosition cursor = Cursor();
  const std::string reset = "\x1b[r\x1b[?69l\x1b[" + std::to_string(std::clamp(cursor.Row, 0, rows - 1) + 1) + ";" +
                            std::to_string(std::clamp(cursor.Column, 0, columns - 1) + 1) + "H\x1b" "7";
  vterm_input_write(terminal_, reset.data(), reset.size());
  marginsSet_ = leftRightMargins_ = false;
  vterm_screen_flush_damage(screen_);
}

// Asked of the terminal each time: a resize moves the cursor without saying so.
TPosition TTerminalScreen::Cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
  return {position.row, position.col};
}

TRow TTerminalScreen::RowOfCells(const void* cells, int count) const {
  const auto* cell = static_cast<const VTermScreenCell*>(cells);
  const auto rgbOf = [this](VTermColor colour, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return kDefaultColour;
    vterm_screen_convert_color_to_rgb(screen_, &colour);
    return static_cast<uint32_t>(colour.rgb.red) << 16 | static_cast<uint32_t>(colour.rgb.green) << 8 | colour.rgb.blue;
  };
  TRow row;
  int end = count;
  // The cells at the end that nothing was written to (or erased) and that
  // show nothing are not part of the row; blanks written are, as a
  // prompt's last one.
  while (end > 0 && cell[end - 1].chars[0] == 0 && VTERM_COLOR_IS_DEFAULT_BG(&cell[end - 1].bg) &&
         !cell[end - 1].attrs.reverse)
    --end;
  for (int column = 0; column < end; ++column) {
    const VTermScreenCell& at = cell[column];
    // The right half of a wide character holds nothing of its own.
    if (at.width == 0 && at.chars[0] == static_cast<uint32_t>(-1)) continue;
    const TStyle style{rgbOf(at.fg, true), rgbOf(at.bg, false), at.attrs.bold != 0, at.attrs.underline != 0,
                       at.attrs.italic != 0, at.attrs.reverse != 0};
    if (row.empty() || row.back().Style != style) row.push_back({{}, style});
    if (at.chars[0] == 0) {
      row.back().Text += U' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && at.chars[i] != 0; ++i)
      row.back().Text += static_cast<char32_t>(at.chars[i]);
  }
  return row;
}

TRow TTerminalScreen::Row(int row) const {
  std::vector<VTermScreenCell> cells(static_cast<size_t>(columns_));
  for (int column = 0; column < columns_; ++column)
    vterm_screen_get_cell(screen_, {row, column}, &cells[static_cast<size_t>(column)]);
  return RowOfCells(cells.data(), columns_);
}

std::string TTerminalScreen::RowText(int row) const {
  std::u32string text;
  for (const TRun& run : Row(row)) text += run.Text;
  while (!text.empty() && text.back() == U' ') text.pop_back();
  return Utf8(text);
}

void TTerminalScreen::KeepScrolledOff(TRow row) {
  scrolledOff_.push_back(std::move(row));
  if (scrolledOff_.size() > scrollbackLines_) scrolledOff_.pop_front();
}

std::vector<TRow> TTerminalScreen::TakeScrolledOff() {
  std::vector<TRow> rows(std::make_move_iterator(scrolledOff_.begin()), std::make_move_iterator(scrolledOff_.end()));
  scrolledOff_.clear();
  return rows;
}

std::string TTerminalScreen::KeyBytes(TKey key, int functionNumber, bool shift, bool alt, bool ctrl) {
  static constexpr VTermKey kKeys[] = {VTERM_KEY_UP,     VTERM_KEY_DOWN, VTERM_KEY_LEFT,   VTERM_KEY_RIGHT,
                                       VTERM_KEY_INS,    VTERM_KEY_DEL,  VTERM_KEY_HOME,   VTERM_KEY_END,
                                       VTERM_KEY_PAGEUP, VTERM_KEY_PAGEDOWN, VTERM_KEY_ESCAPE};
  const VTermKey vtermKey = key == TKey::Function ? static_cast<VTermKey>(VTERM_KEY_FUNCTION(functionNumber))
                                                  : kKeys[static_cast<int>(key)];
  const int modifiers = (shift ? VTERM_MOD_SHIFT : 0) | (alt ? VTERM_MOD_ALT : 0) | (ctrl ? VTERM_MOD_CTRL : 0);
  vterm_keyboard_key(terminal_, vtermKey, static_cast<VTermModifier>(modifiers));
  return std::exchange(answer_, {});
}

std::pair<std::string, std::string> TTerminalScreen::PasteBrackets() {
  vterm_keyboard_start_paste(terminal_);
  std::string start = std::exchange(answer_, {});
  vterm_keyboard_end_paste(terminal_);
  return {std::move(start), std::exchange(answer_, {})};
}

std::string Utf8(std::u32string_view text) {
  std::string bytes;
  for (const char32_t c : text) AppendUtf8(bytes, c);
  return bytes;
}

}  // namespace qz::terminal
