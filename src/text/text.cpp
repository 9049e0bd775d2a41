/*
 * Cuts, joins, parses and encodes short texts, working on the arguments alone and keeping nothing
 * between calls. ListItems builds on Trimmed, and IsIPv4Text on TakeDotField. ParseInt32 reports a
 * bad text through its result, while StrToInt throws, with a message that Formatted makes from the
 * pattern and a shortened copy of the text.
 */
#include "text.h"

#include <algorithm>
#include <charconv>

namespace qz {

std::string Trimmed(const std::string& text, std::string_view blanks) {
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string Joined(const std::vector<std::string>& items, const std::string& between) {
  std::string joined;
  for (const std::string& item : items) joined += (joined.empty() ? "" : between) + item;
  return joined;
}

std::string TakeDotField(std::string& text) {
  const auto dot = text.find('.');
  // Without a dot, substr takes the whole text and the erase empties it. "1." and "1" both give
  // "1" and leave nothing, so a caller that cares about the number of fields has to count the dots
  // itself.
  std::string field = text.substr(0, dot);
  text.erase(0, dot == std::string::npos ? text.size() : dot + 1);
  return field;
}

bool ParseInt32(const std::string& text, int32_t& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  if (begin == end) return false;
  // 64 bits wide, so that 2147483648 still parses and is then refused by the range check; value is
  // written only on success.
  int64_t parsed = 0;
  const auto result = std::from_chars(begin, end, parsed);
  if (result.ec != std::errc() || result.ptr != end) return false;
  if (parsed < INT32_MIN || parsed > INT32_MAX) return false;
  value = static_cast<int32_t>(parsed);
  return true;
}

int32_t ParseInt32Or(const std::string& text, int32_t fallback) {
  int32_t value = 0;
  return ParseInt32(text, value) ? value : fallback;
}

std::vector<std::string> ListItems(const std::string& text, char separator) {
  std::vector<std::string> items;
  size_t from = 0;
  // from may equal the size, as after a closing separator; that last part is empty and dropped,
  // and end + 1 then ends the loop.
  while (from <= text.size()) {
    const auto end = std::min(text.find(separator, from), text.size());
    if (std::string item = Trimmed(text.substr(from, end - from), " \t"); !item.empty()) items.push_back(std::move(item));
    from = end + 1;
  }
  return items;
}

std::string ShortenedTo(const std::string& text, size_t most) {
  if (text.size() <= most) return text;
  // With most 4, "abcé" (5 octets) has the second octet of "é" at index 4, so cut steps back to 3
  // and "abc" remains. The ellipsis comes on top of most.
  size_t cut = most;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a UTF-8 character
  return text.substr(0, cut) + "\u2026";
}

int StrToInt(const std::string& text) {
  int value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  const auto result = std::from_chars(begin, end, value);
  if (begin == end || result.ec != std::errc() || result.ptr != end)
    throw EConvertError(Formatted(kNotAnInteger, {ShortenedForMessage(text)}));
  return value;
}

bool IsIPv4Text(const std::string& text, bool blanksAroundFields) {
  // The four fields read below would pass "1.2.3.4.5" without this count.
  if (std::count(text.begin(), text.end(), '.') != 3) return false;
  std::string rest = text;
  for (int field = 0; field < 4; ++field) {
    std::string part = TakeDotField(rest);
    if (blanksAroundFields) part = Trimmed(part);
    // The tests for length and digits come first, so std::stoi gets one to three digits and cannot
    // throw.
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(part) > 255)
      return false;
  }
  return true;
}

std::string Counted(uint64_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string Formatted(const std::string& pattern, const std::vector<std::string>& values) {
  std::string text;
  for (size_t at = 0; at < pattern.size(); ++at) {
    // A character below "0" wraps to a huge number and fails the range test, so a "%" without a
    // matching value is copied as it stands. Inserted values are not searched for further "%1".
    const size_t number = at + 1 < pattern.size() && pattern[at] == '%' ? static_cast<size_t>(pattern[at + 1] - '0') : 0;
    if (number >= 1 && number <= 9 && number <= values.size()) {
      text += values[number - 1];
      ++at;
    } else {
      text += pattern[at];
    }
  }
  return text;
}

// The ranges give one to four octets: U+20AC takes the third branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace qz
