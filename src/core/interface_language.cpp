/*
 * Maps the language setting between its text and its enumeration, and settles on the window's
 * language from that setting and the system's locale.
 */
#include "interface_language.h"

#include <algorithm>
#include <cctype>

#include "text.h"

namespace qz::app {

namespace {

std::string Lowered(std::string text) {
  // The character goes through unsigned char because tolower is undefined for negative values,
  // which bytes above 0x7F can be.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

TLanguageSetting ParseLanguageSetting(const std::string& value) {
  const std::string name = Lowered(Trimmed(value, " \t"));
  if (name == "en") return TLanguageSetting::English;
  if (name == "ru") return TLanguageSetting::Russian;
  return TLanguageSetting::System;
}

const char* LanguageSettingText(TLanguageSetting setting) {
  switch (setting) {
    case TLanguageSetting::English: return "en";
    case TLanguageSetting::Russian: return "ru";
    case TLanguageSetting::System: break;
  }
  return "system";
}

TInterfaceLanguage ChooseInterfaceLanguage(TLanguageSetting setting, const std::string& systemLanguage) {
  switch (setting) {
    case TLanguageSetting::English: return TInterfaceLanguage::English;
    case TLanguageSetting::Russian: return TInterfaceLanguage::Russian;
    case TLanguageSetting::System: break;
  }
  // Only the part before the first separator counts: "ru_RU.UTF-8" gives "ru". Without a separator
  // the whole text is taken, so "C" or an empty locale ends in English.
  const std::string code = Lowered(systemLanguage.substr(0, systemLanguage.find_first_of("_-.@")));
  return code == "ru" ? TInterfaceLanguage::Russian : TInterfaceLanguage::English;
}

}  // namespace qz::app
