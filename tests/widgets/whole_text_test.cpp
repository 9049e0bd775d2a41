// Device texts shown and handed on as text: control characters and the
// characters that reorder a line replaced, the length bounded.
#include <gtest/gtest.h>

#include "whole_text.h"

TEST(PlainText, ControlAndReorderingCharactersAreReplacedAndLengthIsBounded) {
  struct Case {
    QString Text;
    int Most;
    QString Plain;
  } cases[] = {
      {"Hall 2", 100, "Hall 2"},
      {"<b>Hall</b>", 100, "<b>Hall</b>"},  // markup is the caller's to escape where it is taken
      {QString("a\x01\x1b[2Jb\x7f\nc"), 100, QString("a\uFFFD\uFFFD[2Jb\uFFFD\uFFFDc")},
      {QString("\u202Eevil\u2066x\u2069"), 100, QString("\uFFFDevil\uFFFDx\uFFFD")},
      {QString("x\u0085y"), 100, QString("x\uFFFDy")},  // a C1 control
      {"\u041F\u0440\u0438\u0432\u0435\u0442", 100, "\u041F\u0440\u0438\u0432\u0435\u0442"},
      {QString(60000, 'x'), 10, QString(9, 'x') + QChar(0x2026)},
      // Never half a character of two UTF-16 units.
      {"abcdefgh" + QString::fromUcs4(U"\U0001F600") + "ij", 10, QString("abcdefgh") + QChar(0x2026)},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.Text.left(20).toStdString());
    EXPECT_EQ(PlainText(each.Text, each.Most), each.Plain);
  }
}

TEST(PlainToolTip, MarkupIsShownAsItsCharacters) {
  EXPECT_EQ(PlainToolTip("Hall 2"), "Hall 2");
  const QString tip = PlainToolTip("<b>Hall</b> <img src=file:///etc/passwd>");
  EXPECT_TRUE(tip.contains("&lt;b&gt;Hall&lt;/b&gt;")) << tip.toStdString();
  EXPECT_FALSE(tip.contains("<img"));
}
