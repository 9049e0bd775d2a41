#include "console_screen.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>
#include <map>
#include <utility>

#include "terminal_screen.h"

namespace {
const QKeySequence kCopyKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_C);
const QKeySequence kSelectAllKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_A);
const QKeySequence kPasteKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_V);
const QKeySequence kPasteKeysOfOldTerminals(Qt::SHIFT | Qt::Key_Insert);
// As in terminal programs: the scrollback is paged through with Shift.
const QKeySequence kScrollBackKeys(Qt::SHIFT | Qt::Key_PageUp);
const QKeySequence kScrollForwardKeys(Qt::SHIFT | Qt::Key_PageDown);
}  // namespace

TConsoleScreen::TConsoleScreen(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // A device's 80-column screens keep their shape: lines never wrap, and the
  // font is chosen so that 80 columns fit the console's width.
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setFocusPolicy(Qt::StrongFocus);
  // A console is not edited: no undo history, and only the newest lines
  // are kept, so that memory stays flat however long the session.
  document()->setUndoRedoEnabled(false);
  setMaximumBlockCount(kScrollbackLines);
  FitColumns();
}

TConsoleScreen::~TConsoleScreen() = default;

void TConsoleScreen::FitColumns() {
  QFont font("Monospace");
  font.setStyleHint(QFont::TypeWriter);
  const int room = viewport()->width() - 2 * static_cast<int>(document()->documentMargin()) - 2;
  for (int pixels = kLargestFontPixels; pixels >= kSmallestFontPixels; --pixels) {
    font.setPixelSize(pixels);
    if (QFontMetrics(font).horizontalAdvance(QString(kColumns, QChar('0'))) <= room) break;
  }
  if (font != this->font()) setFont(font);
  const QSize size = SizeInCharacters();
  if (size == std::exchange(sizeInCharacters_, size)) return;
  if (terminal_) {
    terminal_->Resize(size.height(), size.width());
    DrawTerminal();
  }
  emit sizeInCharactersChanged(size);
}

QSize TConsoleScreen::SizeInCharacters() const {
  const int room = viewport()->height() - 2 * static_cast<int>(document()->documentMargin());
  return {kColumns, std::max(1, room / QFontMetrics(font()).lineSpacing())};
}

void TConsoleScreen::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  FitColumns();
}

void TConsoleScreen::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copyAction = menu.addAction(tr("&Copy"), this, &QPlainTextEdit::copy);
  copyAction->setShortcut(kCopyKeys);
  copyAction->setEnabled(textCursor().hasSelection());
  menu.addAction(tr("Select &All"), this, &QPlainTextEdit::selectAll)->setShortcut(kSelectAllKeys);
  QAction* pasteAction = menu.addAction(tr("&Paste"), this, [this] { Paste(QClipboard::Clipboard); });
  pasteAction->setShortcut(kPasteKeys);
  pasteAction->setEnabled(!QApplication::clipboard()->text().isEmpty());
  if (!menuActions_.isEmpty()) {
    menu.addSeparator();
    menu.addActions(menuActions_);
  }
  menu.exec(event->globalPos());
}

QStringList TConsoleScreen::Lines() const {
  if (!hasLines_) return {};
  return toPlainText().split('\n');
}

QStringList TConsoleScreen::TerminalRows() const {
  QStringList rows;
  for (int row = 0; terminal_ && row < terminal_->Rows(); ++row)
    rows.append(QString::fromStdString(terminal_->RowText(row)));
  return rows;
}

void TConsoleScreen::ClearScreen() {
  clear();
  hasLines_ = false;
  rowBlocks_ = 0;
  terminal_.reset();
  // A terminal keeps its scrollback's bound itself (see DrawTerminal).
  setMaximumBlockCount(emulated_ ? 0 : kScrollbackLines);
  if (emulated_)
    terminal_ = std::make_unique<qz::terminal::TTerminalScreen>(sizeInCharacters_.height(), sizeInCharacters_.width(),
                                                                kScrollbackLines);
}

void TConsoleScreen::AddLine(const QString& text) {
  if (terminal_) {
    // The screen's own words in its own colours, on the line after the cursor's.
    if (hasLines_) terminal_->Write("\x1b[m\r\n");
    terminal_->WriteOwnWords(text.toUtf8().toStdString());
    hasLines_ = true;
    DrawTerminal();
    return;
  }
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  if (hasLines_) cursor.insertBlock();
  hasLines_ = true;
  cursor.insertText(text);
  KeepNewestLineInView();
}

void TConsoleScreen::ShowReceived(const std::string& bytes) {
  if (!terminal_) {
    ShowReceived(qz::app::ScreenStepsOf(bytes));
    return;
  }
  const std::string answer = terminal_->Write(bytes);
  hasLines_ = true;
  DrawTerminal();
  if (!answer.empty()) emit bytesForDevice(answer);
}

std::pair<std::string, std::string> TConsoleScreen::PasteBrackets() {
  return terminal_ ? terminal_->PasteBrackets() : std::pair<std::string, std::string>{};
}

void TConsoleScreen::DrawTerminal() {
  const std::vector<qz::terminal::TRow> scrolledOff = terminal_->TakeScrolledOff();
  // The rows down to the cursor or the lowest that holds something: below
  // them the screen is empty, as the lines of a console end.
  int lastRow = terminal_->Cursor().Row;
  std::vector<qz::terminal::TRow> rows;
  for (int row = 0; row < terminal_->Rows(); ++row) rows.push_back(terminal_->Row(row));
  for (int row = terminal_->Rows() - 1; row > lastRow; --row)
    if (!rows[static_cast<size_t>(row)].empty()) lastRow = row;
  QTextCursor cursor(document());
  cursor.beginEditBlock();
  cursor.movePosition(QTextCursor::End);
  if (rowBlocks_ > 0) {
    const QTextBlock firstRow = document()->findBlockByNumber(document()->blockCount() - rowBlocks_);
    cursor.setPosition(firstRow.position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  }
  // Rows in the terminal's own style go in together, as one text: a flood
  // of them is one edit, not one for each.
  QString plain;
  bool first = true;
  const auto insertRow = [&](const qz::terminal::TRow& row) {
    if (!std::exchange(first, false)) plain += QChar('\n');
    if (row.empty() || (row.size() == 1 && row.front().Style == qz::terminal::TStyle{})) {
      if (!row.empty()) plain += QString::fromUcs4(row.front().Text.data(), static_cast<qsizetype>(row.front().Text.size()));
      return;
    }
    cursor.insertText(std::exchange(plain, {}), QTextCharFormat());
    InsertRuns(cursor, row);
  };
  for (const qz::terminal::TRow& row : scrolledOff) insertRow(row);
  for (int row = 0; row <= lastRow; ++row) insertRow(rows[static_cast<size_t>(row)]);
  cursor.insertText(plain, QTextCharFormat());
  cursor.endEditBlock();
  // The oldest lines past the bound go in one removal: the document's own
  // bound removes them after each insertion, which took a flood of
  // scrolled-off rows twice as long.
  if (document()->blockCount() > kScrollbackLines) {
    QTextCursor oldest(document());
    oldest.setPosition(document()->findBlockByNumber(document()->blockCount() - kScrollbackLines).position(),
                       QTextCursor::KeepAnchor);
    oldest.removeSelectedText();
  }
  rowBlocks_ = lastRow + 1;
  KeepNewestLineInView();
  viewport()->update();
}

void TConsoleScreen::InsertRuns(QTextCursor& cursor, const std::vector<qz::terminal::TRun>& runs) {
  using qz::terminal::kDefaultColour;
  for (const qz::terminal::TRun& run : runs) {
    const QString text = QString::fromUcs4(run.Text.data(), static_cast<qsizetype>(run.Text.size()));
    QTextCharFormat format;
    const qz::terminal::TStyle& style = run.Style;
    if (style != qz::terminal::TStyle{}) {
      QColor foreground = style.Foreground == kDefaultColour ? palette().color(QPalette::Text) : QColor::fromRgb(style.Foreground);
      QColor background = style.Background == kDefaultColour ? palette().color(QPalette::Base) : QColor::fromRgb(style.Background);
      if (style.Reverse) std::swap(foreground, background);
      format.setForeground(foreground);
      if (style.Reverse || style.Background != kDefaultColour) format.setBackground(background);
      if (style.Bold) format.setFontWeight(QFont::Bold);
      format.setFontUnderline(style.Underline);
      format.setFontItalic(style.Italic);
    }
    cursor.insertText(text, format);
  }
}

void TConsoleScreen::paintEvent(QPaintEvent* event) {
  QPlainTextEdit::paintEvent(event);
  if (!terminal_ || !terminal_->CursorVisible() || rowBlocks_ == 0) return;
  const auto [row, column] = terminal_->Cursor();
  const QTextBlock block = document()->findBlockByNumber(document()->blockCount() - rowBlocks_ + row);
  if (!block.isValid()) return;
  // A cursor past the row's last character stands where blanks would be.
  const int inBlock = std::min(column, block.length() - 1);
  QTextCursor at(block);
  at.setPosition(block.position() + inBlock);
  const int width = fontMetrics().horizontalAdvance(QChar('0'));
  QRect cell = cursorRect(at);
  cell.moveLeft(cell.left() + (column - inBlock) * width);
  cell.setWidth(width);
  QPainter painter(viewport());
  if (hasFocus()) {
    painter.setCompositionMode(QPainter::CompositionMode_Difference);
    painter.fillRect(cell, Qt::white);
  } else {
    painter.setPen(palette().color(QPalette::Text));
    painter.drawRect(cell.adjusted(0, 0, -1, -1));
  }
}

void TConsoleScreen::ShowReceived(const std::vector<qz::app::ScreenStep>& steps) {
  // The steps are applied to the current line and the lines after it as
  // text first, then written as one edit that replaces the current line:
  // one layout and one scroll for a whole block, however many lines it has.
  QString current = hasLines_ ? document()->lastBlock().text() : QString();
  QString lines;
  int completed = 0;
  for (const auto& step : steps) {
    switch (step.What) {
      case qz::app::ScreenStep::Append: {
        // A line longer than the bound goes on in the next one, so that no
        // piece's work grows with the line (a peer that never ends its lines).
        const QString text = QString::fromLatin1(step.Text.data(), static_cast<qsizetype>(step.Text.size()));
        qsizetype at = 0;
        while (current.size() + (text.size() - at) > kLongestLine) {
          const qsizetype taken = std::max<qsizetype>(0, kLongestLine - current.size());
          lines += current;
          lines += QStringView(text).mid(at, taken);
          lines += QChar('\n');
          current.clear();
          at += taken;
          ++completed;
        }
        current += QStringView(text).mid(at);
        break;
      }
      case qz::app::ScreenStep::EraseLastCharacter:
        current.chop(1);
        break;
      case qz::app::ScreenStep::NewLine:
        lines += current;
        lines += QChar('\n');
        current.clear();
        ++completed;
        break;
    }
  }
  QTextCursor cursor(document());
  if (completed >= kScrollbackLines) {
    // A flood longer than the scrollback: only its newest lines would stay,
    // so only they are laid out, in place of everything before.
    // The newline that ends the last line to drop: kScrollbackLines - 1
    // completed lines and the current line remain.
    qsizetype end = lines.size() - 1;
    for (int kept = 0; kept < kScrollbackLines - 1 && end >= 0; ++kept) end = lines.lastIndexOf(QChar('\n'), end - 1);
    lines.remove(0, end + 1);
    cursor.select(QTextCursor::Document);
  } else {
    cursor.movePosition(QTextCursor::End);
    if (hasLines_) cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
  }
  cursor.insertText(lines + current);
  hasLines_ = true;
  KeepNewestLineInView();
}

void TConsoleScreen::KeepNewestLineInView() {
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TConsoleScreen::keyPressEvent(QKeyEvent* event) {
  // Copy and Select All take Shift beside Ctrl, as in terminal programs:
  // Ctrl+C and Ctrl+A are characters the device must get.
  const QKeySequence pressed(event->keyCombination());
  if (pressed == kCopyKeys) {
    copy();
    event->accept();
    return;
  }
  if (pressed == kSelectAllKeys) {
    selectAll();
    event->accept();
    return;
  }
  if (pressed == kPasteKeys || pressed == kPasteKeysOfOldTerminals) {
    Paste(QClipboard::Clipboard);
    event->accept();
    return;
  }
  if (pressed == kScrollBackKeys || pressed == kScrollForwardKeys) {
    verticalScrollBar()->triggerAction(pressed == kScrollBackKeys ? QAbstractSlider::SliderPageStepSub
                                                                  : QAbstractSlider::SliderPageStepAdd);
    event->accept();
    return;
  }
  if (terminal_ && SendTerminalKey(*event)) {
    event->accept();
    return;
  }
  // Keys neither move the caret nor edit the screen; the characters they
  // produce go to the device, which echoes what it wants shown.
  const QString text = event->text();
  const bool controlLetter = event->modifiers() == Qt::ControlModifier && event->key() >= Qt::Key_A &&
                             event->key() <= Qt::Key_Z;
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
    emit characterTyped('\r');
  else if (controlLetter)  // not every platform puts the control character into the text
    emit characterTyped(static_cast<char>(event->key() - Qt::Key_A + 1));
  else if (text.size() == 1 && text[0].unicode() < 256)
    emit characterTyped(static_cast<char>(text[0].unicode()));
  event->accept();
}

// Keys without a character, as the terminal sends them; a line console
// sends nothing for them.
bool TConsoleScreen::SendTerminalKey(const QKeyEvent& event) {
  using qz::terminal::TKey;
  static const std::map<int, TKey> kKeys{
      {Qt::Key_Up, TKey::Up},         {Qt::Key_Down, TKey::Down},        {Qt::Key_Left, TKey::Left},
      {Qt::Key_Right, TKey::Right},   {Qt::Key_Insert, TKey::Insert},    {Qt::Key_Delete, TKey::Delete},
      {Qt::Key_Home, TKey::Home},     {Qt::Key_End, TKey::End},          {Qt::Key_PageUp, TKey::PageUp},
      {Qt::Key_PageDown, TKey::PageDown}};
  TKey key = TKey::Function;
  int function = 0;
  if (event.key() >= Qt::Key_F1 && event.key() <= Qt::Key_F12)
    function = event.key() - Qt::Key_F1 + 1;
  else if (const auto found = kKeys.find(event.key()); found != kKeys.end())
    key = found->second;
  else
    return false;
  const Qt::KeyboardModifiers held = event.modifiers();
  emit bytesForDevice(terminal_->KeyBytes(key, function, held.testFlag(Qt::ShiftModifier),
                                          held.testFlag(Qt::AltModifier), held.testFlag(Qt::ControlModifier)));
  return true;
}

void TConsoleScreen::inputMethodEvent(QInputMethodEvent* event) { event->accept(); }

void TConsoleScreen::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::MiddleButton) {
    QPlainTextEdit::mousePressEvent(event);
    return;
  }
  // The selection where the system has one (X11), else the clipboard.
  Paste(QApplication::clipboard()->supportsSelection() ? QClipboard::Selection : QClipboard::Clipboard);
  event->accept();
}

void TConsoleScreen::Paste(QClipboard::Mode mode) {
  const QString text = QApplication::clipboard()->text(mode);
  if (!text.isEmpty()) emit pasted(text);
}
