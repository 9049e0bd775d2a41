#include "core_text.h"

#include <vector>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include "credential_profiles.h"
#include "device_asking.h"
#include "net.h"
#include "net_errors.h"
#include "shown_text.h"
#include "text.h"
#include "value_limits.h"

namespace qz::app {

namespace {

QString Translated(const QString& text) { return QString::fromStdString(SaidInWindow(text.toUtf8().constData())); }

// The texts with parts in them (%1, %2, ...) the modules below the window
// make: a line made of one is said with its parts in place, each part said
// as a line of its own (a profile's problem inside "profile %1 is not used: %2").
const char* const kWithParts[] = {snmp::kNoAnswerFrom, kV3OnlyRefusal,        telnet::kSocketErrorNumber,
                                  kNoProfileSection,    kUnknownVersion,       kProfileNotUsed,
                                  kNotAFile,            kSecretsOthersMayRead, kLimitKeyNotTypeAndCaption,
                                  kLimitNotLowHigh,     kNotAnInteger,         kProfileUnusableRefusal,
                                  snmp::kEngineIdTooLong,   snmp::kSessionNoSocket, kAskedSinglyNotice,
                                  kListAnsweredWith};

// The pattern as a whole-line expression: its parts caught, the rest as it is.
QRegularExpression PatternExpression(const QString& pattern) {
  static const QRegularExpression part("%[1-9]");
  QString expression = "^";
  qsizetype at = 0;
  for (QRegularExpressionMatchIterator parts = part.globalMatch(pattern); parts.hasNext();) {
    const QRegularExpressionMatch found = parts.next();
    expression += QRegularExpression::escape(pattern.mid(at, found.capturedStart() - at)) + "(.+?)";
    at = found.capturedEnd();
  }
  return QRegularExpression(expression + QRegularExpression::escape(pattern.mid(at)) + "$");
}

QString LineShown(const QString& line) {
  if (const QString whole = Translated(line); whole != line) return whole;
  for (const char* pattern : kWithParts) {
    const QString text = QString::fromUtf8(pattern);
    const QRegularExpressionMatch match = PatternExpression(text).match(line);
    if (!match.hasMatch()) continue;
    // Each part in its place at once: a part may itself hold a "%2".
    std::vector<std::string> parts;
    for (int i = 1; i <= match.lastCapturedIndex(); ++i) parts.push_back(LineShown(match.captured(i)).toStdString());
    return QString::fromStdString(Formatted(Translated(text).toStdString(), parts));
  }
  // A text with the protocol's name of the matter after it:
  // "the device refused the value (badValue)".
  static const QRegularExpression named(R"(^(.+)( \([A-Za-z]+\))$)");
  if (const QRegularExpressionMatch match = named.match(line); match.hasMatch())
    return Translated(match.captured(1)) + match.captured(2);
  return line;
}

}  // namespace

std::string SaidInWindow(const char* text) { return QCoreApplication::translate(kShownTextContext, text).toStdString(); }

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
