#include "terminal_screen.h"

#include <vterm.h>

#include <algorithm>
#include <utility>

#include "text.h"

namespace qz::terminal {

struct TScreenCallbacks {
  static TTerminalScreen& Of(void* self) { return *static_cast<TTerminalScreen*>(self); }

  static int PushLine(int columns, const VTermScreenCell* cells, void* self) {
    TTerminalScreen& screen = Of(self);
    screen.scrolledOff_.push_back(screen.RowOfCells(cells, columns));
    if (screen.scrolledOff_.size() > screen.scrollbackLines_) screen.scrolledOff_.pop_front();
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

std::string TTerminalScreen::Write(std::string_view bytes) {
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
    const bool control = code < 0x20 && code != 0x1B && code != 0x18 && code != 0x1A;
    switch (input_) {
      case TInput::Text:
        if (code == 0x1B) {
          input_ = TInput::Escape;
          sequence_ = "\x1b";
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
          sequence_ = "\x1b";
          continue;
        }
        if (code == 0x18 || code == 0x1A) {  // CAN and SUB give it up
          input_ = TInput::Text;
          break;
        }
        if (code >= 0x30 && code <= 0x7E) {
          if (sequence_.size() < kLongestSequence) {
            handOn();
            decoded += static_cast<char>(code);
          }
          input_ = TInput::Text;
          continue;
        }
        if (sequence_.size() < kLongestSequence) sequence_ += static_cast<char>(code);
        continue;
      case TInput::ControlSequence:
        if (control) break;
        if (code == 0x1B) {  // another sequence begins: this one is given up
          input_ = TInput::Escape;
          sequence_ = "\x1b";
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
  return std::exchange(answer_, {});
}

void TTerminalScreen::Resize(int rows, int columns) {
  if (rows == rows_ && columns == columns_) return;
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(terminal_, rows, columns);
  // The emulation keeps scroll margins past a smaller screen's edge, where
  // scrolling them overruns its memory, and can leave the cursor above the
  // screen: the margins go back to the whole screen, as a terminal's do when
  // it is resized, and the cursor stays where it was, on the screen.
  const TPosition cursor = Cursor();
  const std::string reset = "\x1b[r\x1b[?69l\x1b[" + std::to_string(std::clamp(cursor.Row, 0, rows - 1) + 1) + ";" +
                            std::to_string(std::clamp(cursor.Column, 0, columns - 1) + 1) + "H";
  vterm_input_write(terminal_, reset.data(), reset.size());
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
