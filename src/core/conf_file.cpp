/*
 * Reads the conf file into sections, keys and values, and writes changes back without disturbing
 * the rest of its text. TConfFile keeps its entries in file order beside an index from section and
 * key to position, and the two must change together. ParseConf fills it, and FormatConf writes a
 * plain file from it. EditedConfText instead changes only the lines whose values differ between
 * two such objects, so comments, blank lines and spelling survive a save.
 */
#include "conf_file.h"

#include <algorithm>

#include "text.h"
#include "text_file.h"

namespace qz::app {
namespace {

constexpr std::string_view kBlanks = " \t";

// Cuts at the first slash, so "Scan/Ranges" is the key Ranges in section Scan, and a name without
// a slash belongs to General.
std::pair<std::string, std::string> Split(const std::string& sectionAndKey) {
  const auto slash = sectionAndKey.find('/');
  if (slash == std::string::npos) return {"General", sectionAndKey};
  return {sectionAndKey.substr(0, slash), sectionAndKey.substr(slash + 1)};
}

}  // namespace

// The fallback is for a key that is not there; a key with an empty value gives the empty text.
std::string TConfFile::Value(const std::string& sectionAndKey, const std::string& fallback) const {
  const auto found = index_.find(Split(sectionAndKey));
  return found == index_.end() ? fallback : entries_[found->second].Value;
}

void TConfFile::Set(const std::string& sectionAndKey, const std::string& value) {
  const auto [section, key] = Split(sectionAndKey);
  Set(section, key, value);
}

// A key set again keeps its first place and takes the new value, so of duplicate keys in a file
// the last one counts. The index is given entries_.size() before the push, which is the position
// the new entry then gets.
void TConfFile::Set(const std::string& section, const std::string& key, const std::string& value) {
  const auto [at, added] = index_.try_emplace({section, key}, entries_.size());
  if (added)
    entries_.push_back({section, key, value});
  else
    entries_[at->second].Value = value;
}

void TConfFile::RemoveSection(const std::string& section) {
  std::erase_if(entries_, [&](const Entry& entry) { return entry.Section == section; });
  // Erasing moves the later entries forward, so the old positions in the index would point at the
  // wrong ones; it is built anew.
  index_.clear();
  for (size_t at = 0; at < entries_.size(); ++at) index_[{entries_[at].Section, entries_[at].Key}] = at;
}

TConfFile ParseConf(const std::string& fileBytes, bool* cut) {
  TConfFile conf;
  std::string section = "General";
  // Asks for one byte more than a line may have, so that a line over the limit can be told from
  // one that just fits.
  for (std::string& raw : SplitLines(fileBytes, cut, kMaxLines, kMaxConfLineBytes + 1)) {
    if (raw.size() > kMaxConfLineBytes) {
      raw.resize(kMaxConfLineBytes);
      if (cut) *cut = true;
    }
    const std::string line = Trimmed(raw, kBlanks);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = Trimmed(line.substr(1, line.size() - 2), kBlanks);
      continue;
    }
    // Only the first equals sign divides: "a = b=c" gives the key a and the value "b=c". A line
    // without one, or with nothing before it, is passed over.
    const auto equals = line.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    conf.Set(section, Trimmed(line.substr(0, equals), kBlanks), Trimmed(line.substr(equals + 1), kBlanks));
  }
  return conf;
}

// Comments are not among the entries, so the result has none; a section whose entries lie in
// several blocks comes out as one.
std::string FormatConf(const TConfFile& conf) {
  // Each section's entries in file order, the sections in the order they first came.
  std::vector<std::string> sections;
  // Points into conf's own entries, which must not change while the text is made. The map sorts by
  // name, hence the separate list that keeps the order.
  std::map<std::string, std::vector<const TConfFile::Entry*>> bySection;
  for (const auto& entry : conf.Entries()) {
    auto& entries = bySection[entry.Section];
    if (entries.empty()) sections.push_back(entry.Section);
    entries.push_back(&entry);
  }
  std::string out;
  for (const std::string& section : sections) {
    if (!out.empty()) out += "\r\n";
    out += "[" + section + "]\r\n";
    for (const auto* entry : bySection[section]) out += entry->Key + "=" + entry->Value + "\r\n";
  }
  return out;
}

namespace {

// A value no key holds: a conf file's values are text of one line.
const std::string kAbsent = "\n";

// One line of a conf file as the editing sees it.
struct TConfLine {
  std::string Text;  // without its line end
  std::string Section;  // the section it stands in (of a section line: its own)
  std::string Key;      // of a key line; empty otherwise
  bool SectionLine = false;
};

// Must tell sections, comments and keys apart by the same rules as ParseConf, or an edit would
// land on a line that the next reading takes differently.
std::vector<TConfLine> ConfLines(const std::string& text) {
  std::vector<TConfLine> lines;
  std::string section = "General";
  size_t from = 0;
  while (from < text.size()) {
    // A last line without a line end runs to the end of the text; a text that ends in one gives no
    // extra empty line.
    const size_t end = std::min(text.find('\n', from), text.size());
    std::string raw = text.substr(from, end - from);
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    from = end + 1;
    const std::string line = Trimmed(raw, kBlanks);
    TConfLine parsed{raw, section, {}, false};
    if (!line.empty() && line.front() == '[' && line.back() == ']') {
      // A heading belongs to the section it opens, so a section without keys can still be found as
      // a place for new ones.
      section = parsed.Section = Trimmed(line.substr(1, line.size() - 2), kBlanks);
      parsed.SectionLine = true;
    } else if (!line.empty() && line[0] != ';' && line[0] != '#') {
      if (const auto equals = line.find('='); equals != std::string::npos && equals != 0)
        parsed.Key = Trimmed(line.substr(0, equals), kBlanks);
    }
    lines.push_back(std::move(parsed));
  }
  return lines;
}

// The key line with its value replaced, its spelling and spacing kept.
std::string WithValue(const std::string& line, const std::string& value) {
  const size_t equals = line.find('=');
  const bool spaced = equals + 1 < line.size() && line[equals + 1] == ' ';
  return line.substr(0, equals + 1) + (spaced ? " " : "") + value;
}

}  // namespace

// Changes and additions are made first, then removals. Each line is written with one kind of line
// end: CR LF when the text has any or has no line end at all, else LF.
std::string EditedConfText(const std::string& text, const TConfFile& before, const TConfFile& after) {
  const std::string lineEnd =
      text.find("\r\n") != std::string::npos || text.find('\n') == std::string::npos ? "\r\n" : "\n";
  std::vector<TConfLine> lines = ConfLines(text);
  // Searches from the end because the last of duplicate keys is the one ParseConf uses; changing
  // an earlier one would have no effect.
  const auto lastKeyLine = [&](const std::string& section, const std::string& key) {
    for (size_t at = lines.size(); at-- > 0;)
      if (lines[at].Key == key && lines[at].Section == section) return at;
    return std::string::npos;
  };
  for (const TConfFile::Entry& entry : after.Entries()) {
    // A key that before lacks compares as kAbsent, so it is added even when its new value is
    // empty.
    if (before.Value(entry.Section + "/" + entry.Key, kAbsent) == entry.Value) continue;
    if (const size_t at = lastKeyLine(entry.Section, entry.Key); at != std::string::npos) {
      lines[at].Text = WithValue(lines[at].Text, entry.Value);
      continue;
    }
    // After the last key or heading of the section's last block.
    size_t insertAt = std::string::npos;
    // Runs through all lines to find the last match, so blank lines and comments that follow the
    // section's last key stay below the added one. Several new keys keep their order, as each goes
    // in after the one before.
    for (size_t at = 0; at < lines.size(); ++at)
      if (lines[at].Section == entry.Section && (lines[at].SectionLine || !lines[at].Key.empty())) insertAt = at + 1;
    const TConfLine added{entry.Key + "=" + entry.Value, entry.Section, entry.Key, false};
    if (insertAt != std::string::npos) {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), added);
      continue;
    }
    // Sets a new section off by a blank line, unless the file is empty or already ends in one.
    if (!lines.empty() && !Trimmed(lines.back().Text, kBlanks).empty()) lines.push_back({"", entry.Section, {}, false});
    lines.push_back({"[" + entry.Section + "]", entry.Section, {}, true});
    lines.push_back(added);
  }
  // Takes out every line of the key, as an earlier duplicate left behind would come into force
  // again. The section's heading stays.
  for (const TConfFile::Entry& entry : before.Entries())
    if (after.Value(entry.Section + "/" + entry.Key, kAbsent) == kAbsent)
      std::erase_if(lines, [&](const TConfLine& line) { return line.Key == entry.Key && line.Section == entry.Section; });
  std::string out;
  for (const TConfLine& line : lines) out += line.Text + lineEnd;
  return out;
}

// When the file cannot be read there is no text to edit, so all of after is written as a new file.
// Text holds what was to be written even when Failure is set.
TConfWritten WriteConfChanges(const std::string& path, const TConfFile& before, const TConfFile& after) {
  const TFileRead file = ReadFile(path);
  TConfWritten written;
  written.Text = file.Error.empty() ? EditedConfText(file.Bytes, before, after) : FormatConf(after);
  written.Failure = WriteWholeFile(path, written.Text);
  return written;
}

// A missing or unknown name both give Latin-1.
TCodePage CodePageOf(const TConfFile& conf) {
  return CodePageNamed(conf.Value(kCodePageKey)).value_or(TCodePage::Latin1);
}

// A number without a unit means minutes: "90" is 5400 seconds and "2h" is 7200. Zero and negative
// counts give no value, and longer periods are held to 366 days, so "400d" gives 31622400.
std::optional<int64_t> ConfPeriodSeconds(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const char unit = text.back();
  const bool hasUnit = unit == 's' || unit == 'm' || unit == 'h' || unit == 'd';
  int32_t count = 0;
  if (!ParseInt32(hasUnit ? text.substr(0, text.size() - 1) : text, count) || count <= 0) return std::nullopt;
  // The count is widened to 64 bits before multiplying, as a large number of days in seconds would
  // overflow 32 bits.
  const int64_t perUnit = unit == 's' ? 1 : unit == 'h' ? 3600 : unit == 'd' ? 86400 : 60;
  return std::min<int64_t>(int64_t{count} * perUnit, 366LL * 86400);
}

// Looks through entries, so a section with a heading but no keys is not found. Each name comes
// once, in the order of its first entry, and the prefix must stand at its start.
std::vector<std::string> SectionsNamed(const TConfFile& conf, const std::string& prefix) {
  std::vector<std::string> sections;
  for (const auto& entry : conf.Entries())
    if (entry.Section.rfind(prefix, 0) == 0 &&
        std::find(sections.begin(), sections.end(), entry.Section) == sections.end())
      sections.push_back(entry.Section);
  return sections;
}

}  // namespace qz::app
