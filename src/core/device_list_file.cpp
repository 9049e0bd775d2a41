/*
 * Reads and writes the device list as text, compares two lists and puts the differences into
 * words. ParseDeviceList and FormatDeviceList must agree on separators, blanks and field order, so
 * that a written list reads back as the same rows. ListChanges matches rows by address; its result
 * feeds ChangeLine for one line per device, and CountListChanges and ScanChangeWords for a
 * summary. KeepPreviousDeviceListFile is to run before the list file is overwritten, as it copies
 * what is there at that moment.
 */
#include "device_list_file.h"

#include <algorithm>
#include <set>

#include "shown_text.h"
#include "text.h"
#include "text_file.h"

namespace qz::app {
namespace {

// The text before the next TAB; that text and the TAB leave the line. With no
// TAB left the line stays as it is, so its last field is taken again.
std::string TakeField(std::string& line) {
  // For a line "x TAB y" the first call gives x and leaves y; each later call gives y again, so
  // the name, location, type and last field all become y.
  const auto tab = line.find('\t');
  if (tab == std::string::npos) return line;
  std::string field = line.substr(0, tab);
  line.erase(0, tab + 1);
  return field;
}

// Each separator becomes one blank, so CR LF gives two. Left in, a TAB in a name would shift every
// field after it.
std::string WithoutSeparators(std::string field) {
  std::replace_if(field.begin(), field.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
  return field;
}

}  // namespace

std::vector<DeviceRow> ParseDeviceList(const std::string& fileBytes, bool* cut, size_t* repeated) {
  std::vector<DeviceRow> rows;
  std::set<std::string> addresses;
  // Reset here because the loop only counts up; the caller's old value must not be added to.
  if (repeated) *repeated = 0;
  for (std::string line : SplitLines(fileBytes, cut, kMaxLines, kMaxDeviceListLineBytes)) {
    if (line.empty() || line[0] == ';') continue;
    DeviceRow row;
    row.Address = TakeField(line);
    row.SysName = TakeField(line);
    row.SysLocation = TakeField(line);
    // Strips the blanks before the type is taken. A rest of nothing but blanks has no first
    // non-blank, so all of it is erased.
    line.erase(0, line.find_first_not_of(' ') == std::string::npos ? line.size() : line.find_first_not_of(' '));
    row.DeviceType = TakeField(line);
    // Takes all that is left, further TABs included.
    row.LanInterface = line;
    // Compared as the writer writes it, so that the list it writes reads back as these rows.
    if (!addresses.insert(Trimmed(WithoutSeparators(row.Address))).second) {
      // The first line with an address wins. Only the key in the set is trimmed; the row keeps its
      // address as read.
      if (repeated) ++*repeated;
      continue;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string FormatDeviceList(const std::vector<DeviceRow>& rows) {
  std::string out = std::string(kDeviceListHeader) + "\r\n";
  for (const auto& row : rows) {
    // The reader drops a type's leading blanks, so the writer does too: the
    // file then reads back as the rows it was written from.
    std::string type = WithoutSeparators(row.DeviceType);
    // For a type of blanks only, the search gives npos, which min cuts down to the size, so the
    // type ends up empty.
    type.erase(0, std::min(type.find_first_not_of(' '), type.size()));
    out += WithoutSeparators(row.Address) + '\t' + WithoutSeparators(row.SysName) + '\t' +
           WithoutSeparators(row.SysLocation) + '\t' + type + '\t' + WithoutSeparators(row.LanInterface) + "\r\n";
  }
  return out;
}

// Addresses must match exactly here, blanks included. Each row searches the other list from its
// start, so the work grows with the product of both sizes. Of the kinds, NotFound is not produced
// here.
std::vector<TListChange> ListChanges(const std::vector<DeviceRow>& before, const std::vector<DeviceRow>& after) {
  auto find = [](const std::vector<DeviceRow>& rows, const std::string& address) {
    return std::find_if(rows.begin(), rows.end(), [&](const DeviceRow& row) { return row.Address == address; });
  };
  std::vector<TListChange> changes;
  for (const DeviceRow& row : after) {
    const auto old = find(before, row.Address);
    if (old == before.end()) {
      changes.push_back({TListChange::TKind::New, row, {}});
      continue;
    }
    TListChange changed{TListChange::TKind::Changed, row, {}};
    // Holds pointers into both lists, so texts are copied only for a field that differs.
    // LanInterface is reported under the name "firmware".
    const std::pair<const char*, std::pair<const std::string*, const std::string*>> fields[] = {
        {QZ_SHOWN_TEXT("Shown", "name"), {&old->SysName, &row.SysName}},
        {QZ_SHOWN_TEXT("Shown", "location"), {&old->SysLocation, &row.SysLocation}},
        {QZ_SHOWN_TEXT("Shown", "type"), {&old->DeviceType, &row.DeviceType}},
        {QZ_SHOWN_TEXT("Shown", "firmware"), {&old->LanInterface, &row.LanInterface}}};
    for (const auto& [field, values] : fields)
      if (*values.first != *values.second) changed.Fields.push_back({field, *values.first, *values.second});
    // A device with no differing field gives no entry, which is why two equal lists give an empty
    // result.
    if (!changed.Fields.empty()) changes.push_back(std::move(changed));
  }
  // Runs after the loop over the new list, so missing devices come last, with their rows as they
  // were listed before.
  for (const DeviceRow& row : before)
    if (find(after, row.Address) == after.end()) changes.push_back({TListChange::TKind::Missing, row, {}});
  return changes;
}

std::string ChangeLine(const TListChange& change, const TSayText& say, const TDeviceText& deviceText) {
  const DeviceRow& row = change.Row;
  const std::string device = Formatted(say(QZ_SHOWN_TEXT("Shown", "%1 \"%2\" at \"%3\" (%4)")),
                                       {row.Address, deviceText(row.SysName), deviceText(row.SysLocation),
                                        deviceText(row.DeviceType)});
  // The kinds that return here show the whole device; Changed leaves the switch and lists just the
  // fields that differ.
  switch (change.Kind) {
    case TListChange::TKind::New:
      return Formatted(say(QZ_SHOWN_TEXT("Shown", "New: %1")), {device});
    case TListChange::TKind::Missing:
      return Formatted(say(QZ_SHOWN_TEXT("Shown", "Missing: %1")), {device});
    case TListChange::TKind::NotFound:
      return Formatted(say(QZ_SHOWN_TEXT("Shown", "Not found: %1")), {device});
    case TListChange::TKind::Changed:
      break;
  }
  std::string fields;
  for (size_t i = 0; i < change.Fields.size(); ++i)
    fields += (i ? ", " : "") + Formatted(say(QZ_SHOWN_TEXT("Shown", "%1 \"%2\" -> \"%3\"")),
                                          {say(change.Fields[i].Name), deviceText(change.Fields[i].Before),
                                           deviceText(change.Fields[i].After)});
  return Formatted(say(QZ_SHOWN_TEXT("Shown", "Changed: %1 %2")), {row.Address, fields});
}

std::string ShownChanges(const std::vector<std::string>& lines, size_t mostLines, const std::string& more) {
  std::string shown;
  // Line breaks go between lines, not after the last, so the text has no empty line at its end.
  for (size_t at = 0; at < lines.size() && at < mostLines; ++at) {
    if (at) shown += '\n';
    shown += ShortenedForMessage(lines[at]);
  }
  // With 12 lines and mostLines at 10, ten are shown and the closing line says 2.
  if (lines.size() > mostLines) shown += "\n" + Formatted(more, {std::to_string(lines.size() - mostLines)});
  return shown;
}

TListChangeCounts CountListChanges(const std::vector<TListChange>& changes) {
  TListChangeCounts counts;
  for (const TListChange& change : changes) {
    switch (change.Kind) {
      case TListChange::TKind::Missing:
        ++counts.Gone;
        break;
      case TListChange::TKind::NotFound:
        ++counts.NotFound;
        break;
      case TListChange::TKind::New:
        ++counts.Added;
        break;
      case TListChange::TKind::Changed:
        ++counts.Changed;
        break;
    }
  }
  return counts;
}

std::string ScanChangeWords(const std::vector<TListChange>& changes) {
  // Bound by position, so these names must keep the order of the members of TListChangeCounts.
  const auto [gone, notFound, added, changed] = CountListChanges(changes);
  std::string words;
  // A count of 0 adds nothing and leaves words empty, so the next kind still counts as the first
  // one.
  const auto add = [&](size_t count, const std::string& what) {
    if (count > 0) words += (words.empty() ? "" : ", ") + std::to_string(count) + what;
  };
  add(gone, gone == 1 ? " device gone" : " devices gone");
  // The noun is written only with the first part: 1 not found and 2 new give "1 device not found,
  // 2 new", but after 2 gone the text is "2 devices gone, 1 not found, 2 new".
  add(notFound, words.empty() ? (notFound == 1 ? " device not found" : " devices not found") : " not found");
  add(added, words.empty() ? (added == 1 ? " device new" : " devices new") : " new");
  add(changed, words.empty() ? (changed == 1 ? " device changed" : " devices changed") : " changed");
  return words;
}

std::string KeepPreviousDeviceListFile() {
  if (!FileExists(kDeviceListFileName)) return {};
  const TFileRead current = ReadFile(kDeviceListFileName);
  // The bytes are copied unparsed, so lines the parser would skip are kept too. If the read fails,
  // its error is returned and the previous copy is not touched.
  return current.Error.empty() ? WriteWholeFile(kPreviousDeviceListFileName, current.Bytes) : current.Error;
}

}  // namespace qz::app
