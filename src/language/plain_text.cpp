/*
 * Cuts the text first and then replaces characters one for one, so the length stays within the
 * limit.
 */
#include "plain_text.h"

QString PlainText(const QString& text, int mostChars) {
  QString plain = text.size() > mostChars ? text.left(mostChars - 1) + QChar(0x2026) : text;
  // The cut may fall inside a surrogate pair; the half left before the ellipsis is removed.
  if (plain.size() < text.size() && plain[plain.size() - 2].isHighSurrogate()) plain.remove(plain.size() - 2, 1);
  for (QChar& character : plain) {
    const char16_t code = character.unicode();
    const bool reorders = (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
    if (character.category() == QChar::Other_Control || reorders) character = QChar::ReplacementCharacter;
  }
  return plain;
}
