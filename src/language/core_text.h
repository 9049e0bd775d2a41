#pragma once
// A text of the modules below the window (an SNMP problem, a socket error,
// a device's refusal), line by line in the window's language where the
// translation has the line, the pattern it was made of with its argument in
// place, or the line but for a protocol name in parentheses at its end; what
// it does not have (addresses, numbers, a system's own words) is shown as it
// came.
#include <string>

#include <QString>

namespace qz::app {

QString CoreText(const std::string& text);
// A text marked QZ_SHOWN_TEXT as the window says it, for a module that makes
// its words of such texts (TSayText).
std::string SaidInWindow(const char* text);

}  // namespace qz::app
