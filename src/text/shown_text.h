#pragma once
// Marks a fixed text of the modules below the window that reaches a person
// (an SNMP problem, a socket error, the way pings go): the window shows it in
// its own language, looked up in the translation under the context given.
// Qt's lupdate finds the texts by this name (tools/translations.sh); the
// modules stay without Qt.
#define QZ_SHOWN_TEXT(context, text) text

#include <functional>
#include <string>

namespace qz {
// The translation context of every such text.
inline constexpr char kShownTextContext[] = "Shown";

// How a caller says such a text where a module makes its words of them: the
// window in its language; as written by default.
using TSayText = std::function<std::string(const char* text)>;
inline std::string AsWritten(const char* text) { return text; }
}  // namespace qz
