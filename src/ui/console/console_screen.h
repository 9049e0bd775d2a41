#pragma once
// The Telnet page's screen, and whose keys and pastes go to the device
// instead of the text. It is a terminal (cursor movement, erase, colours,
// the alternate screen) whose lines scroll off into the scrollback above
// it, or, for a "dumb" terminal, a list of lines that received text extends.
// What it holds is bounded: the scrollback's lines, each at most kLongestLine.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QClipboard>
#include <QPlainTextEdit>

#include "console_text.h"

namespace qz::terminal {
class TTerminalScreen;
struct TRun;
}

class TConsoleScreen : public QPlainTextEdit {
  Q_OBJECT
 public:
  // Characters of a line at most; the rest goes on in the next line.
  static constexpr qsizetype kLongestLine = 1024;

  explicit TConsoleScreen(QWidget* parent = nullptr);
  ~TConsoleScreen() override;

  // A terminal from the next ClearScreen on, or lines.
  void SetEmulated(bool emulated) { emulated_ = emulated; }
  // The scrollback's lines and the screen's rows down to the cursor or the
  // lowest that holds something; the last one is the current line.
  QStringList Lines() const;
  // The terminal's rows, each without its trailing blanks; none as lines.
  QStringList TerminalRows() const;
  void ClearScreen();
  void AddLine(const QString& text);
  // Received bytes, drawn by the terminal or laid out as lines.
  void ShowReceived(const std::string& bytes);
  // Received text, laid out by its steps (a first empty line if there is none).
  void ShowReceived(const std::vector<qz::app::ScreenStep>& steps);
  // What goes before and after a paste's characters: the device's paste
  // brackets while it asks for them.
  std::pair<std::string, std::string> PasteBrackets();
  // Its columns (the font is chosen so that they fit) and the lines in view.
  QSize SizeInCharacters() const;
  // Another entry of the screen's context menu, after its own.
  void AddMenuAction(QAction* action) { menuActions_.append(action); }

 signals:
  // A key produced this character (Enter gives 13).
  void characterTyped(char character);
  // Text of the clipboard (Ctrl+Shift+V, Shift+Insert, Paste in the menu) or
  // of the selection (middle click), to be typed.
  void pasted(const QString& text);
  void sizeInCharactersChanged(QSize size);
  // For the device: what a key without a character sends (a cursor key, a
  // function key), and the terminal's answers to the device's questions.
  void bytesForDevice(const std::string& bytes);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The terminal's scrolled-off lines and rows in place of the rows drawn before.
  void DrawTerminal();
  void InsertRuns(QTextCursor& cursor, const std::vector<qz::terminal::TRun>& runs);
  bool SendTerminalKey(const QKeyEvent& event);
  void KeepNewestLineInView();
  void FitColumns();
  void Paste(QClipboard::Mode mode);

  static constexpr int kColumns = 80;
  // Lines of scrollback; older lines are dropped.
  static constexpr int kScrollbackLines = 10000;
  static constexpr int kLargestFontPixels = 15;
  static constexpr int kSmallestFontPixels = 8;

  bool hasLines_ = false;
  bool emulated_ = false;
  std::unique_ptr<qz::terminal::TTerminalScreen> terminal_;
  // The document's last blocks that are the terminal's rows.
  int rowBlocks_ = 0;
  QSize sizeInCharacters_;
  QList<QAction*> menuActions_;
};
