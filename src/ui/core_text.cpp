#include "core_text.h"

#include <QCoreApplication>
#include <QStringList>

#include "shown_text.h"

namespace qz::app {

QString CoreText(const std::string& text) {
  QStringList lines = QString::fromStdString(text).split('\n');
  for (QString& line : lines) {
    const bool carriageReturn = line.endsWith('\r');
    if (carriageReturn) line.chop(1);
    line = QCoreApplication::translate(kShownTextContext, line.toUtf8().constData());
    if (carriageReturn) line += '\r';
  }
  return lines.join('\n');
}

}  // namespace qz::app
