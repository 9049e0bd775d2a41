#pragma once
// QZexplorer.conf: the settings that the nine-line settings file has no line
// for, as INI sections and keys ("Section/Key" here). Keys the program does
// not know are kept as they are, so an older version never loses a newer
// version's settings.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device_text.h"

namespace qz::app {

inline const char* const kConfFileName = "QZexplorer.conf";
inline const char* const kCodePageKey = "Text/CodePage";

class TConfFile {
 public:
  struct Entry {
    std::string Section;
    std::string Key;
    std::string Value;
  };
  // The value of "Section/Key", or fallback when there is none.
  std::string Value(const std::string& sectionAndKey, const std::string& fallback = {}) const;
  void Set(const std::string& sectionAndKey, const std::string& value);
  void Set(const std::string& section, const std::string& key, const std::string& value);
  // Every key of the section goes.
  void RemoveSection(const std::string& section);
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;  // in file order
  // Where each section's key stands in entries_: a look-up that stays quick
  // however many keys the file holds.
  std::map<std::pair<std::string, std::string>, size_t> index_;
};

// A line of the conf may hold hundreds of ranges or profiles: it is read
// whole up to this (a longer one is cut, and said).
inline constexpr size_t kMaxConfLineBytes = 1u << 20;
// Lines of "[Section]", "key = value", comments (";" or "#") and blanks;
// anything else is skipped.
// cut, when given, says whether the file was not read whole: it held more
// lines than are read, or a line longer than kMaxConfLineBytes.
TConfFile ParseConf(const std::string& fileBytes, bool* cut = nullptr);
// One "[Section]" block per section, in the order the sections first came.
std::string FormatConf(const TConfFile& conf);
// text (a conf file as it stands now) with what the program changed from
// before to after made in place: a key set or added, a key gone. Every
// other line stays as it is, comments, blank lines, keys the program does
// not know and keys another hand changed meanwhile; a new key goes at the
// end of its section, a new section at the end of the file.
std::string EditedConfText(const std::string& text, const TConfFile& before, const TConfFile& after);

struct TConfWritten {
  std::string Text;     // what the file holds now
  std::string Failure;  // the system's reason when it could not be written
};
// Writes the changes from before to after into the conf file at path as it
// stands (EditedConfText), or the whole of after where there is no file to
// read.
TConfWritten WriteConfChanges(const std::string& path, const TConfFile& before, const TConfFile& after);

// The sections whose names start with prefix ("Route "), in the order they first come.
std::vector<std::string> SectionsNamed(const TConfFile& conf, const std::string& prefix);

// A period as the conf writes it: a number of minutes, or a number with s,
// m, h or d ("90", "45m", "6h", "1d"), at most a year. None when it is none
// of these, or not above zero.
std::optional<int64_t> ConfPeriodSeconds(const std::string& text);

// The code page of device texts the conf names ([Text] CodePage); Latin-1
// when it names none it knows.
TCodePage CodePageOf(const TConfFile& conf);

}  // namespace qz::app
