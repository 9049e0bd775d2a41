#pragma once
// The language of the window's texts: [Interface] Language in
// QZexplorer.conf names one ("en", "ru") or leaves it to the system
// ("system", or no key at all). The system's language is taken when it is
// Russian; English, the language the texts are written in, otherwise.
#include <string>

namespace qz::app {

inline const char* const kInterfaceLanguageKey = "Interface/Language";

enum class TInterfaceLanguage { English, Russian };

// The setting's values as the file and the Settings page know them.
enum class TLanguageSetting { System, English, Russian };
// Any case, blanks around; a value it does not know is taken as "system".
TLanguageSetting ParseLanguageSetting(const std::string& value);
const char* LanguageSettingText(TLanguageSetting setting);

// systemLanguage: the system locale's language code ("ru", "en_GB", "C").
TInterfaceLanguage ChooseInterfaceLanguage(TLanguageSetting setting, const std::string& systemLanguage);

}  // namespace qz::app
