#pragma once
#include <QString>

// Text from a device or a file made safe to show or hand on: control
// characters and the characters that reorder text (right-to-left overrides
// and isolates) replaced by U+FFFD, and at most mostChars characters, with
// an ellipsis where it was cut.
QString PlainText(const QString& text, int mostChars);
