/*
 * Makes the text for a count in two steps: the noun chooses a row holding a translatable source
 * and an English noun, and Qt is asked for the source's plural form. Where that gives nothing, the
 * English noun goes with the number.
 */
#include "counted_text.h"

#include <QCoreApplication>

#include "text.h"

namespace qz::app {

QString CountedText(uint64_t count, TCountedNoun noun) {
  struct TForms {
    const char* Source;
    const char* EnglishNoun;
  };
  // Indexed by the enum's value, so the rows must keep the order of TCountedNoun.
  static constexpr TForms kForms[] = {
      {QT_TRANSLATE_N_NOOP("Counted", "%n device(s)"), "device"},
      {QT_TRANSLATE_N_NOOP("Counted", "%n change(s)"), "change"},
      {QT_TRANSLATE_N_NOOP("Counted", "%n reading(s)"), "reading"},
      {QT_TRANSLATE_N_NOOP("Counted", "%n ping(s)"), "ping"},
      {QT_TRANSLATE_N_NOOP("Counted", "%n write(s)"), "write"},
      {QT_TRANSLATE_N_NOOP("Counted", "%n line(s)"), "line"},
      {QT_TRANSLATE_N_NOOP("Counted", "%n octet(s)"), "octet"},
  };
  const TForms& forms = kForms[static_cast<int>(noun)];
  return TranslatedCount("Counted", forms.Source, count).value_or(QString::fromStdString(Counted(count, forms.EnglishNoun)));
}

std::optional<QString> TranslatedCount(const char* context, const char* source, uint64_t count) {
  // The plural forms take an int; a count beyond it is said in English's form.
  if (count > static_cast<uint64_t>(INT32_MAX)) return std::nullopt;
  const int n = static_cast<int>(count);
  const QString translated = QCoreApplication::translate(context, source, nullptr, n);
  // Qt hands back the source with its %n filled in when it finds no translation: "3 device(s)" for
  // 3.
  if (translated == QString(source).replace("%n", QString::number(n))) return std::nullopt;
  return translated;
}

}  // namespace qz::app
