#pragma once
// The window in the chosen language: its own texts (compiled into the
// program from the translation sources) and Qt's (the file dialogs' and
// message boxes' texts, from Qt's translations folder where the system has
// them), with the locale in which the window writes numbers, dates and
// times. English, the language the texts are written in, needs no
// translation and leaves the locale as it was.
#include <string>

#include <QLocale>
#include <QTranslator>

#include "interface_language.h"

namespace qz::app {

// The language the conf file at the path chooses (the system's when it
// cannot be read).
TInterfaceLanguage InterfaceLanguageOfConf(const std::string& confPath);

// The language the window's texts are shown in now: that of the
// translation installed, English when none is.
TInterfaceLanguage ShownLanguage();

class TInterfaceTranslation {
 public:
  // Installed into the application for the life of the object.
  explicit TInterfaceTranslation(TInterfaceLanguage language);
  ~TInterfaceTranslation();
  TInterfaceTranslation(const TInterfaceTranslation&) = delete;
  TInterfaceTranslation& operator=(const TInterfaceTranslation&) = delete;

 private:
  QTranslator own_;
  QTranslator qt_;
  QLocale previousLocale_;
  TInterfaceLanguage previousLanguage_;
};

}  // namespace qz::app
