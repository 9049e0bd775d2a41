// The console's terminal beside a reference terminal (tmux) shown the same
// bytes, and what only this terminal says: styles, scrollback, keys.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reference_terminal.h"
#include "terminal_screen.h"

using namespace qz::terminal;

namespace {

constexpr int kRows = 24;
constexpr int kColumns = 80;

// Gives the screen as one string per row, top to bottom, in the form the reference's rows are
// compared in.
std::vector<std::string> RowsOf(const TTerminalScreen& screen) {
  std::vector<std::string> rows;
  for (int row = 0; row < screen.Rows(); ++row) rows.push_back(screen.RowText(row));
  return rows;
}

// Every line ends with a line break, the last one too, so the cursor is left on an empty row
// below: Numbered(1, 30) uses 31 rows.
std::string Numbered(int from, int to) {
  std::string lines;
  for (int n = from; n <= to; ++n) lines += "line " + std::to_string(n) + "\r\n";
  return lines;
}

}  // namespace

TEST(TerminalScreen, ShowsWhatAReferenceTerminalShowsForTheSameBytes) {
  if (const std::string why = qz::test::ReferenceTerminalUnavailable(); !why.empty()) GTEST_SKIP() << why;
  const std::vector<std::pair<const char*, std::string>> cases{
      {"lines", "first\r\nsecond\r\n"},
      {"cursor addressed", "\x1b[2J\x1b[5;10Hmiddle\x1b[1;1Htop\x1b[24;75Hend"},
      {"erase to the line's end", "abcdef\x1b[3D\x1b[K"},
      {"erase below", "one\r\ntwo\r\nthree\x1b[2;1H\x1b[J"},
      {"erase above", "one\r\ntwo\r\nthree\x1b[2;2H\x1b[1J"},
      {"carriage return overwrites", "12345\rab"},
      {"backspace moves back", "abc\b\bX"},
      {"tabs", "a\tb\tc\r\n\t\tx"},
      {"a long line wraps", std::string(100, 'w') + "\r\nnext"},
      {"scrolls", Numbered(1, 30) + "last"},
      {"a scroll region", "\x1b[2J\x1b[1;1Htop\x1b[24;1Hbottom\x1b[5;10r\x1b[10;1H" + Numbered(1, 8) + "\x1b[r"},
      {"insert and delete characters", "abcdef\x1b[1;3H\x1b[2@XY\x1b[1;1H\x1b[P"},
      {"insert and delete lines", "1\r\n2\r\n3\r\n4\x1b[2;1H\x1b[L\x1b[4;1H\x1b[M"},
      {"the alternate screen and back", "main\r\nscreen\x1b[?1049h\x1b[H\x1b[2Jalternate\x1b[?1049l"},
      {"on the alternate screen", "main\x1b[?1049h\x1b[H\x1b[2Jalternate\x1b[3;3Hthere"},
      {"colours and attributes", "\x1b[1;31mred\x1b[0m \x1b[4;44munder\x1b[7m rev\x1b[m plain"},
      {"save and restore the cursor", "ab\x1b" "7\x1b[10;10Hfar\x1b" "8cd"},
      {"reverse index at the top", "one\r\ntwo\x1b[1;1H\x1bMnew"},
      {"line feed keeps the column", "ab\ncd\nef"},
  };
  for (const auto& [name, bytes] : cases) {
    // A fresh screen for each case, so no mode or colour leaks from one into the next.
    TTerminalScreen screen(kRows, kColumns, 100);
    // Write returns what the terminal would answer the host; none of these cases asks it anything.
    EXPECT_EQ(screen.Write(bytes), "") << name;
    const qz::test::TReferenceScreen reference = qz::test::ReferenceScreen(bytes, kRows, kColumns);
    // A reference that failed has no rows worth comparing, so the test stops here.
    ASSERT_EQ(reference.Failure, "") << name;
    EXPECT_EQ(RowsOf(screen), reference.Rows) << name;
  }
}

TEST(TerminalScreen, StylesAreTheCellsAttributesAndColours) {
  TTerminalScreen screen(kRows, kColumns, 100);
  screen.Write("\x1b[1;31mred\x1b[0m \x1b[4;44munder\x1b[m \x1b[7mrev\x1b[m \x1b[38;2;1;2;3mrgb\x1b[m");
  // A row comes as runs of text sharing one style, and the blanks after the last run are not part
  // of it.
  const TRow row = screen.Row(0);
  TStyle red;
  red.Bold = true;
  // Colour 31 comes from the terminal's own palette, where red is 0xE00000. The 38;2;1;2;3 further
  // on is taken as given, 0x010203.
  red.Foreground = 0xE00000;
  TStyle under;
  under.Underline = true;
  under.Background = 0x0000E0;
  TStyle reverse;
  reverse.Reverse = true;
  TStyle rgb;
  rgb.Foreground = 0x010203;
  // The plain spaces between the words are runs of their own, since each style is reset before the
  // space.
  const TRow expected{{U"red", red}, {U" ", {}},      {U"under", under}, {U" ", {}},
                      {U"rev", reverse}, {U" ", {}}, {U"rgb", rgb}};
  EXPECT_EQ(row, expected);
}

TEST(TerminalScreen, LinesScrolledOffAreHandedOverUpToTheBound) {
  // The last argument bounds the scrollback: at most 10 rows are kept for handing over.
  TTerminalScreen screen(kRows, kColumns, 10);
  screen.Write(Numbered(1, 30));
  // 31 rows were used (the last one empty): 7 scrolled off, oldest first.
  std::vector<std::string> taken;
  // A blank row has no runs at all, so front() may be called only on one that is not empty.
  for (const TRow& row : screen.TakeScrolledOff()) taken.push_back(Utf8(row.empty() ? U"" : row.front().Text));
  EXPECT_EQ(taken, (std::vector<std::string>{"line 1", "line 2", "line 3", "line 4", "line 5", "line 6", "line 7"}));
  // Taking the rows empties the store, so a second call finds nothing.
  EXPECT_TRUE(screen.TakeScrolledOff().empty());
  screen.Write(Numbered(31, 100));
  const std::vector<TRow> bounded = screen.TakeScrolledOff();
  ASSERT_EQ(bounded.size(), 10u);
  EXPECT_EQ(Utf8(bounded.back().front().Text), "line 77");
  // The alternate screen scrolls nothing into the scrollback.
  screen.Write("\x1b[?1049h" + Numbered(1, 50) + "\x1b[?1049l");
  // Fifty lines on 24 rows do scroll there, yet none of them may turn up here.
  EXPECT_TRUE(screen.TakeScrolledOff().empty());
}

TEST(TerminalScreen, ReceivedBytesAreLatin1AndQuestionsAreAnswered) {
  TTerminalScreen screen(kRows, kColumns, 10);
  // A repeat before any character repeats nothing to see (found by
  // fuzzing: it looped forever).
  EXPECT_EQ(screen.Write("\x1b[b\x1b[H"), "");
  // All 24 rows must still be empty.
  EXPECT_EQ(RowsOf(screen), std::vector<std::string>(kRows));
  // Latin-1's C1 controls show nothing and move nothing (found by fuzzing).
  EXPECT_EQ(screen.Write("\xe9t\x80\x85\x9b\xe9 \xb0" "C"), "");
  // Each Latin-1 byte comes out as UTF-8: E9 becomes C3 A9 and B0 becomes C2 B0. The three bytes
  // between 80 and 9B leave no gap.
  EXPECT_EQ(screen.RowText(0), "\xc3\xa9t\xc3\xa9 \xc2\xb0" "C");
  // The last of them goes too; the character after it shows.
  TTerminalScreen bounds(kRows, kColumns, 10);
  // 9F is the last C1 control and A0, the no-break space, the first character after them, so this
  // pins both sides of the edge.
  bounds.Write("a\x9f" "b\xa0" "c");
  EXPECT_EQ(bounds.RowText(0), "ab\xc2\xa0" "c");
  // Line drawing beside a letter beyond ASCII, however the bytes were cut
  // (found by fuzzing).
  for (const std::vector<std::string>& pieces : {std::vector<std::string>{"\x1b(0\xfcs\x1b(B"},
                                                 std::vector<std::string>{"\x1b(0\xfc", "s\x1b(B"}}) {
    TTerminalScreen drawing(kRows, kColumns, 10);
    for (const std::string& piece : pieces) drawing.Write(piece);
    // The letter FC stays itself while s, under the line drawing set, turns into a scan line.
    // Cutting the bytes between the two must change nothing.
    EXPECT_EQ(drawing.RowText(0), "\xc3\xbc\xe2\x8e\xbd") << pieces.size();
  }
  // Where is the cursor (row 1, column 7)?
  EXPECT_EQ(screen.Write("\x1b[6n"), "\x1b[1;7R");
  // The cursor counts from 0 here but from 1 in the report: six characters were shown, so column 6
  // is reported as 7.
  EXPECT_EQ(screen.Cursor().Row, 0);
  EXPECT_EQ(screen.Cursor().Column, 6);
  EXPECT_TRUE(screen.CursorVisible());
  screen.Write("\x1b[?25l\x1b[?1049h");
  EXPECT_FALSE(screen.CursorVisible());
  EXPECT_TRUE(screen.AlternateScreen());
}

TEST(TerminalScreen, TheProgramsOwnWordsShowInAnyScriptAndStartNoSequence) {
  TTerminalScreen screen(kRows, kColumns, 10);
  // A sequence the peer left unfinished, then the program's words.
  screen.Write("ok\r\n\x1b[3");
  // The text is UTF-8, not Latin-1 as the peer's bytes are. Its ESC is left out, so "[2J" shows as
  // plain characters and "ok" above is not erased.
  screen.WriteOwnWords("\xd0\x9f\xd0\xbe\xd0\xb4\xd0\xba\xd0\xbb. \x1b[2J 127.0.0.14\r\n");
  EXPECT_EQ(screen.RowText(0), "ok");
  EXPECT_EQ(screen.RowText(1), "\xd0\x9f\xd0\xbe\xd0\xb4\xd0\xba\xd0\xbb. [2J 127.0.0.14");
  // What the peer sends next is read as before.
  screen.Write("\r\n\xe9");
  // The lone byte E9 is read as Latin-1 again, although UTF-8 was written in between.
  EXPECT_EQ(screen.RowText(2), "\xc3\xa9");
}

TEST(TerminalScreen, SequencesTheEmulationCannotTakeAreLeftOutWholeAndTheRestAreTaken) {
  TStyle underlined;
  underlined.Underline = true;
  TStyle red;
  red.Foreground = 0xE00000;
  // Each string begins with one parameter and the loops add the rest: 15 more make 16, 16 more
  // make 17.
  std::string sixteen = "\x1b[0", seventeen = "\x1b[0";
  for (int parameter = 2; parameter <= 16; ++parameter) sixteen += ";0";
  for (int parameter = 2; parameter <= 17; ++parameter) seventeen += ";0";
  // Blocks are written one call after another, and Row is what the top row must hold afterwards.
  // Replacing the last 0 of the 16 parameters by 4 keeps their number, so X is underlined. With
  // 17, the whole sequence is left out and X stays plain, with no stray digits before it.
  const struct {
    const char* Name;
    std::vector<std::string> Blocks;
    TRow Row;
  } cases[] = {
      {"16 parameters", {sixteen + ";4m"}, {}},
      {"16 parameters, then text", {sixteen.substr(0, sixteen.size() - 1) + "4mX"}, {{U"X", underlined}}},
      {"17 parameters (found by fuzzing)", {seventeen + "4mX"}, {{U"X", {}}}},
      {"17 with colons", {"\x1b[1:2:3:4:5:6:7:8:9:10:11:12:13:14:15:16:17mX"}, {{U"X", {}}}},
      {"split anywhere", {"\x1b", "[3", "1", "mred"}, {{U"red", red}}},
      {"a line feed inside acts at once", {"ab\x1b[31\nm", "red"}, {{U"ab", {}}}},
      {"CAN gives it up", {"\x1b[31\x18mX"}, {{U"mX", {}}}},
      {"CAN gives an escape up", {"\x1b(\x18" "0q"}, {{U"0q", {}}}},
      {"another ESC begins anew", {"\x1b[4\x1b[31mX"}, {{U"X", red}}},
      {"a very long one", {"\x1b[" + std::string(200, '0') + "4mX"}, {{U"X", {}}}},
      {"ESC ESC", {"\x1b\x1b[31mX"}, {{U"X", red}}},
      {"controls between ESC and [", {"\x1b\a\x7f[31mX"}, {{U"X", red}}},
      {"17 parameters after an intermediate (found by fuzzing)", {"\x1b*" + seventeen.substr(1) + "4mX"}, {{U"X", {}}}},
      {"an escape with intermediates", {"\x1b(", "0q\x1b(BX"}, {{U"\u2500X", {}}}},
      {"17 parameters after a letter (found by fuzzing)", {"\x1b\xce" + seventeen.substr(1) + "4mX"}, {{U"X", {}}}},
      {"17 parameters with a letter among them", {"\x1b[1;2;3;4;5;6;7;8\xe9;9;10;11;12;13;14;15;16;17mX"}, {{U"X", {}}}},
      {"17 parameters after controls (found by fuzzing)", {std::string("\x1b\0\0", 3) + seventeen.substr(1) + "4mX"},
       {{U"X", {}}}},
  };
  for (const auto& c : cases) {
    TTerminalScreen screen(kRows, kColumns, 10);
    // Separate calls on one screen, so a sequence cut between blocks has to be carried over from
    // one call to the next.
    for (const std::string& block : c.Blocks) screen.Write(block);
    EXPECT_EQ(screen.Row(0), c.Row) << c.Name;
  }
}

TEST(TerminalScreen, AFloodOfPlainLinesEndsAsItDoesByteByByte) {
  // Whole, a flood may pass the emulation's screen; byte by byte it never
  // does: the scrollback and the screen must come out the same.
  std::string plain;
  // Every seventh line ends in three spaces, so trailing blanks must also come out alike both
  // ways.
  for (int n = 1; n <= 120; ++n) plain += "line " + std::to_string(n) + std::string(n % 7 == 0 ? 3 : 0, ' ') + "\r\n";
  // An empty line, then widths of 79, 80 and 81: just short of the 80 columns, exactly filling
  // them, and one past them so that it wraps.
  plain += "\r\n" + std::string(79, 'w') + "\r\n" + std::string(80, 'x') + "\r\n" + std::string(81, 'y') + "\r\n";
  for (int n = 121; n <= 200; ++n) plain += "line " + std::to_string(n) + "\r\n";
  // States in which a plain line does not simply land below the one before: margins, insert mode,
  // another character set, an unfinished sequence or old text in the way. Taking many lines at
  // once must respect each of them.
  const std::vector<std::pair<const char*, std::string>> before{
      {"nothing", ""},
      {"half a line", "half"},
      {"a colour", "\x1b[31m"},
      {"a colour and back", "\x1b[31mred\x1b[m\r\n"},
      {"margins", "\x1b[5;10r"},
      {"margins and back", "\x1b[5;10r\x1b[r"},
      {"insert mode", "\x1b[2J\x1b[24;1Hold text\x1b[4h\r"},
      {"line drawing", "\x1b(0"},
      {"line drawing, saved and restored", "\x1b(0\x1b" "7\x1b(B\x1b" "8"},
      {"shifted out", "\x1b)0\x0e"},
      {"the alternate screen", "\x1b[?1049h"},
      {"a string not ended", "\x1b]0;title"},
      {"a sequence not ended", "\x1b[3"},
      {"the cursor higher up", "\x1b[2J\x1b[5;1H"},
      {"old text below the cursor", "\x1b[2J\x1b[20;1Hold\x1b[22;1Hold\x1b[24;1Hold\x1b[18;1H"},
      {"a reset", "\x1b[5;10r\x1b(0\x1b" "c"},
      {"line drawing with a letter and a control inside (found by fuzzing)", "\x1b\xff\x06(0"},
      {"a string begun with a letter inside", "\x1b\xff]0;title"},
  };
  for (const auto& [name, start] : before) {
    // The flood has a little over 200 lines: a bound of 10 makes rows drop out, while 1000 holds
    // them all.
    for (const size_t scrollback : {size_t{10}, size_t{1000}}) {
      TTerminalScreen whole(kRows, kColumns, scrollback), byByte(kRows, kColumns, scrollback);
      whole.Write(start);
      whole.Write(plain);
      // The starting bytes go in singly too, so their sequences are also cut at every place.
      for (const char byte : start + plain) byByte.Write(std::string(1, byte));
      EXPECT_EQ(RowsOf(whole), RowsOf(byByte)) << name;
      // Compares styles as well as text, since the rows are compared run by run.
      EXPECT_EQ(whole.TakeScrolledOff(), byByte.TakeScrolledOff()) << name << " " << scrollback;
    }
  }
}

TEST(TerminalScreen, KeysSendWhatTheModesTheHostSetAskFor) {
  TTerminalScreen screen(kRows, kColumns, 10);
  const std::vector<std::pair<TKey, std::string>> normal{
      {TKey::Up, "\x1b[A"},      {TKey::Down, "\x1b[B"},     {TKey::Right, "\x1b[C"},    {TKey::Left, "\x1b[D"},
      {TKey::Home, "\x1b[H"},    {TKey::End, "\x1b[F"},      {TKey::Insert, "\x1b[2~"},  {TKey::Delete, "\x1b[3~"},
      {TKey::PageUp, "\x1b[5~"}, {TKey::PageDown, "\x1b[6~"}, {TKey::Escape, "\x1b"}};
  // The cursor keys send ESC [ forms as long as the host has set no mode.
  for (const auto& [key, bytes] : normal) EXPECT_EQ(screen.KeyBytes(key), bytes) << static_cast<int>(key);
  // Function keys take their number as the second argument and do not share one form: F1 sends ESC
  // O P, F5 a number and a tilde.
  EXPECT_EQ(screen.KeyBytes(TKey::Function, 1), "\x1bOP");
  EXPECT_EQ(screen.KeyBytes(TKey::Function, 5), "\x1b[15~");
  // The last flag adds the modifier 5, which xterm uses for Ctrl, and the key then needs the
  // longer form with parameters.
  EXPECT_EQ(screen.KeyBytes(TKey::Up, 0, false, false, true), "\x1b[1;5A");
  // Application cursor keys (as vi and less set them).
  screen.Write("\x1b[?1h");
  // The same keys now send ESC O in place of ESC [.
  EXPECT_EQ(screen.KeyBytes(TKey::Up), "\x1bOA");
  EXPECT_EQ(screen.KeyBytes(TKey::Left), "\x1bOD");
  // A paste is bracketed while the host asks for it.
  EXPECT_EQ(screen.PasteBrackets(), (std::pair<std::string, std::string>{}));
  screen.Write("\x1b[?2004h");
  EXPECT_EQ(screen.PasteBrackets(), (std::pair<std::string, std::string>{"\x1b[200~", "\x1b[201~"}));
  screen.Write("\x1b[?2004l");
  // The brackets must go again when the mode is reset, or the host would receive them as typed
  // text.
  EXPECT_EQ(screen.PasteBrackets(), (std::pair<std::string, std::string>{}));
}

TEST(TerminalScreen, AResizeKeepsTheCursorOnTheScreen) {
  TTerminalScreen screen(kRows, kColumns, 100);
  // 23 lines and the prompt fill the 24 rows exactly, so nothing has scrolled and the cursor is on
  // the last row.
  screen.Write(Numbered(1, 23) + "prompt");
  screen.Resize(10, 60);
  EXPECT_EQ(screen.Rows(), 10);
  EXPECT_EQ(screen.Columns(), 60);
  EXPECT_LT(screen.Cursor().Row, 10);
  // The smaller screen must keep the cursor's own line, not just move the cursor to some row
  // within bounds.
  EXPECT_EQ(screen.RowText(screen.Cursor().Row), "prompt");
  // The report counts from 1, so the row is one more than Cursor() says, and the column after the
  // six letters of "prompt" is 7.
  EXPECT_EQ(screen.Write("\x1b[6n"), "\x1b[" + std::to_string(screen.Cursor().Row + 1) + ";7R");
  // Down to one row with a scroll region set (found by fuzzing): the
  // cursor stays on the screen, and what comes next is written there.
  TTerminalScreen small(8, 120, 100);
  small.Write("\x1b[2J\x1b[5;10Hmi49l\x1b[3;20r\n\n?\n");
  // Shrinks twice, the second time to a single row, where no scroll region of two rows or more can
  // fit.
  for (const auto& [rows, columns] : {std::pair{5, 38}, std::pair{1, 83}}) {
    small.Resize(rows, columns);
    EXPECT_GE(small.Cursor().Row, 0) << rows;
    EXPECT_LT(small.Cursor().Row, rows) << rows;
  }
  // The return and the erase clear what the resizes left on the row, so it must read exactly
  // "next".
  small.Write("\r\x1b[Knext");
  EXPECT_EQ(small.RowText(0), "next");
  // A cursor saved before the screen was made smaller is restored on it
  // (found by fuzzing).
  TTerminalScreen saved(24, 80, 100);
  // Saves row 20, column 70, both outside the 5 by 30 screen that follows.
  saved.Write("\x1b[20;70H\x1b" "7");
  saved.Resize(5, 30);
  // Text right after the restore makes the terminal write at the restored place, not merely report
  // it.
  saved.Write("\x1b" "8xyz");
  EXPECT_LT(saved.Cursor().Row, 5);
  EXPECT_LT(saved.Cursor().Column, 30);
  // Scroll margins past the edge of a screen made smaller (found by
  // fuzzing) are the whole screen's again.
  TTerminalScreen shrunk(24, 80, 100);
  // The lower margin, row 20, lies past the 8 rows the screen is about to get.
  shrunk.Write("\x1b[2;20r\x1b[19;1H");
  shrunk.Resize(8, 80);
  shrunk.Write(Numbered(1, 12));
  // Twelve lines and the empty row after them overrun 8 rows, so the last seven lines and the
  // blank remain. Had the upper margin at row 2 survived, the top row would have stayed out of the
  // scrolling.
  std::vector<std::string> expected{"line 6", "line 7", "line 8", "line 9", "line 10", "line 11", "line 12", ""};
  EXPECT_EQ(RowsOf(shrunk), expected);
}
