#pragma once
// The device list file: a header line and one TAB-separated line per device.
#include <functional>
#include <string>
#include <vector>

#include "shown_text.h"

namespace qz::app {

struct DeviceRow {
  std::string Address;
  std::string SysName;
  std::string SysLocation;
  std::string DeviceType;
  std::string LanInterface;

  bool operator==(const DeviceRow&) const = default;
};

inline const char* const kDeviceListFileName = "QZdevices.cfg";
// The list a scan replaced, for File > Restore previous device list.
inline const char* const kPreviousDeviceListFileName = "QZdevices.prev";
inline const char* const kDeviceListHeader = ";-------- Machine generated file - DO NOT EDIT !!! -----";

// Lines beginning with ";" and empty lines are skipped. A line with fewer
// TABs than fields repeats its last field; only the device type loses its
// leading blanks.
// A line of the list holds at most five fields of one datagram each: the
// reader takes whole any line the writer writes.
inline constexpr size_t kMaxDeviceListLineBytes = 5 * 65536;
// An address is one device: a line whose address (blanks aside) an earlier
// line has is left out, so that one device is never watched, confirmed and
// counted as two.
// cut, when given, says whether the file held more lines than are read;
// repeated, how many lines were left out as an address listed before.
std::vector<DeviceRow> ParseDeviceList(const std::string& fileBytes, bool* cut = nullptr, size_t* repeated = nullptr);
// TAB, CR and LF inside a field become blanks, so the file reads back as the
// same rows.
std::string FormatDeviceList(const std::vector<DeviceRow>& rows);

// Before a scan or a removal changes the device list file of the current
// folder: that file copied to kPreviousDeviceListFileName (nothing when
// there is none).
// Empty on success, else why not (the list file is then to be left alone).
std::string KeepPreviousDeviceListFile();

// What changed for one device from one list to the next.
struct TListChange {
  // Missing: no longer listed; NotFound: listed, and not found by a scan.
  enum class TKind { New, Changed, Missing, NotFound };
  struct TField {
    const char* Name;  // "name", "location", "type", "firmware"
    std::string Before;
    std::string After;
  };
  TKind Kind = TKind::New;
  DeviceRow Row;                // as found; as it was listed, for a device missing or not found
  std::vector<TField> Fields;  // what changed, of a device changed
};
// By address: the devices found in their order, then those missing. Empty
// when nothing changed.
std::vector<TListChange> ListChanges(const std::vector<DeviceRow>& before, const std::vector<DeviceRow>& after);
// A device's texts as a line shows them: as stored by default.
using TDeviceText = std::function<std::string(const std::string& bytes)>;
inline std::string AsStored(const std::string& bytes) { return bytes; }
// "New: ...", "Missing: ...", "Not found: ...", "Changed: <address> name "a" -> "b", ...", its
// words said by say, the device's texts by deviceText.
std::string ChangeLine(const TListChange& change, const TSayText& say = AsWritten,
                       const TDeviceText& deviceText = AsStored);
struct TListChangeCounts {
  size_t Gone = 0;
  size_t NotFound = 0;
  size_t Added = 0;
  size_t Changed = 0;
};
TListChangeCounts CountListChanges(const std::vector<TListChange>& changes);
// The changes counted in words for a notification: "2 devices gone, 1 not
// found, 1 new, 1 changed"; empty when there are none.
std::string ScanChangeWords(const std::vector<TListChange>& changes);
// What a box shows of the lines: the first mostLines, each shortened for a
// message, a line each, and then more with %1 the number of lines left out.
std::string ShownChanges(const std::vector<std::string>& lines, size_t mostLines,
                         const std::string& more = "... and %1 more (Copy takes them all)");

}  // namespace qz::app
