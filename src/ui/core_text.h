#pragma once
// A text of the modules below the window (an SNMP problem, a socket error),
// line by line in the window's language where the translation has the line;
// what it does not have (addresses, numbers, a system's own words) is shown
// as it came.
#include <string>

#include <QString>

namespace qz::app {

QString CoreText(const std::string& text);

}  // namespace qz::app
