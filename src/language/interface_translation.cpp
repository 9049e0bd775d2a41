/*
 * Picks the window's language and puts its translators and locale into the application for as long
 * as one object lives. What the object changes is shared by the whole process, so objects that
 * overlap must end in the reverse order of their making.
 */
#include "interface_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>

#include "conf_file.h"
#include "text_file.h"

namespace qz::app {

TInterfaceLanguage InterfaceLanguageOfConf(const std::string& confPath) {
  const TConfFile conf = ParseConf(ReadWholeFile(confPath));
  return ChooseInterfaceLanguage(ParseLanguageSetting(conf.Value(kInterfaceLanguageKey)),
                                 QLocale::system().name().toStdString());
}

namespace {

TInterfaceLanguage shownLanguage = TInterfaceLanguage::English;

}  // namespace

TInterfaceLanguage ShownLanguage() { return shownLanguage; }

TInterfaceTranslation::TInterfaceTranslation(TInterfaceLanguage language) : previousLanguage_(shownLanguage) {
  if (language != TInterfaceLanguage::Russian) return;
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  // previousLocale_ took the default locale when it was constructed, before this line replaces it.
  QLocale::setDefault(russian);
  // Only the window's own texts decide ShownLanguage; the Russian locale stays set even when they
  // do not load.
  if (own_.load(russian, "qz-explorer", "_", ":/i18n")) {
    QCoreApplication::installTranslator(&own_);
    shownLanguage = TInterfaceLanguage::Russian;
  }
  if (qt_.load(russian, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(&qt_);
}

TInterfaceTranslation::~TInterfaceTranslation() {
  QCoreApplication::removeTranslator(&qt_);
  QCoreApplication::removeTranslator(&own_);
  QLocale::setDefault(previousLocale_);
  shownLanguage = previousLanguage_;
}

}  // namespace qz::app
