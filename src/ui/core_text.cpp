#include "core_text.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include "credential_profiles.h"
#include "net.h"
#include "net_errors.h"
#include "shown_text.h"

namespace qz::app {

namespace {

QString Translated(const QString& text) { return QCoreApplication::translate(kShownTextContext, text.toUtf8().constData()); }

// The texts of one argument the modules below the window make: a line made
// of one is said with its argument in place.
const char* const kWithArgument[] = {snmp::kNoAnswerFrom, kV3OnlyRefusal, telnet::kSocketErrorNumber};

QString LineShown(const QString& line) {
  if (const QString whole = Translated(line); whole != line) return whole;
  for (const char* pattern : kWithArgument) {
    const QString text = QString::fromUtf8(pattern);
    const QString before = text.section("%1", 0, 0), after = text.section("%1", 1);
    if (line.size() > before.size() + after.size() && line.startsWith(before) && line.endsWith(after))
      return Translated(text).arg(line.mid(before.size(), line.size() - before.size() - after.size()));
  }
  // A text with the protocol's name of the matter after it:
  // "the device refused the value (badValue)".
  static const QRegularExpression named(R"(^(.+)( \([A-Za-z]+\))$)");
  if (const QRegularExpressionMatch match = named.match(line); match.hasMatch())
    return Translated(match.captured(1)) + match.captured(2);
  return line;
}

}  // namespace

QString CoreText(const std::string& text) {
  QStringList lines = QString::fromStdString(text).split('\n');
  for (QString& line : lines) {
    const bool carriageReturn = line.endsWith('\r');
    if (carriageReturn) line.chop(1);
    line = LineShown(line);
    if (carriageReturn) line += '\r';
  }
  return lines.join('\n');
}

}  // namespace qz::app
