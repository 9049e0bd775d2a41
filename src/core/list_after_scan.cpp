/*
 * Carries the device list through a scan: RunScan fills a TScanOutcome, ListAfterScan merges it
 * with the list before into a new list and its changes, and WriteListed saves what differs between
 * the two. The merge leaves the list before untouched, since WriteListed compares against it to
 * decide which files to write. Devices are matched by address alone, so a device that moved to
 * another address counts as a new one. ScanTimeText makes the marks' text in the form that
 * NotFoundWords later cuts apart.
 */
#include "list_after_scan.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "profile_scan.h"
#include "settings_file.h"
#include "text.h"
#include "text_file.h"

namespace qz::app {
namespace {

// Whether the scan of these ranges asked the address (it never asks an
// address ending in .255).
bool Asked(const std::string& address, const std::vector<TAddressRange>& ranges) {
  const uint32_t value = AddressValue(address);
  if ((value & 0xFF) == 0xFF) return false;
  // Both ends of a range belong to it, so a range whose First and Last are equal covers one
  // address.
  return std::any_of(ranges.begin(), ranges.end(),
                     [&](const TAddressRange& range) { return value >= range.First && value <= range.Last; });
}

}  // namespace

TScanOutcome RunScan(const TScanRequest& request, const std::optional<std::vector<TCredentialProfile>>& profiles,
                     const std::atomic<bool>& stop, const std::function<void(const TScanProgress&)>& progress) {
  TScanOutcome outcome;
  // An empty vector still takes the profiled scan; only nullopt takes the other, which leaves
  // ProfileOf empty.
  if (profiles) {
    TProfiledScan scan(request, *profiles);
    outcome.Rows = scan.Run(stop, progress);
    outcome.Answered = scan.Answered();
    outcome.ProfileOf = scan.ProfileOf();
    outcome.SocketError = scan.Error();
  } else {
    TNetworkScan scan(request);
    outcome.Rows = scan.Run(stop, progress);
    outcome.Answered = scan.Answered();
    outcome.SocketError = scan.Error();
  }
  // Read after the scan has returned, so a stop that arrives just as the last address settles
  // counts as well; the list then gains no marks and loses no devices.
  outcome.Stopped = stop;
  return outcome;
}

TListAfterScan ListAfterScan(const TListedDevices& before, const TScanOutcome& outcome,
                             const std::vector<TAddressRange>& scanned, const std::string& scanTime,
                             const std::string& readCommunity, bool prune) {
  std::set<std::string> found;
  for (const DeviceRow& row : outcome.Rows) found.insert(row.Address);
  const bool complete = !outcome.Stopped;
  TListAfterScan after;
  TListedDevices& listed = after.Listed;
  std::vector<DeviceRow> newlyNotFound;
  // Found rows go in first and win over the listed row of the same address. NotFound starts empty,
  // so a device that was found again loses its mark simply because none is copied for it.
  listed.Rows = outcome.Rows;
  for (const DeviceRow& row : before.Rows) {
    if (found.count(row.Address)) continue;
    // Silence counts only from a complete scan that covered the address; a device outside the
    // ranges stays as it was, even with prune.
    const bool notFound = complete && Asked(row.Address, scanned);
    if (notFound && prune) continue;
    listed.Rows.push_back(row);
    // A mark stays as it was: not asked this time, or missed again (the
    // mark keeps the scan that first missed it).
    if (const auto mark = before.NotFound.find(row.Address); mark != before.NotFound.end()) {
      listed.NotFound.insert(*mark);
    } else if (notFound) {
      listed.NotFound[row.Address] = scanTime;
      newlyNotFound.push_back(row);
    }
  }
  std::stable_sort(listed.Rows.begin(), listed.Rows.end(), [](const DeviceRow& a, const DeviceRow& b) {
    return AddressValue(a.Address) < AddressValue(b.Address);
  });
  // What a scan found replaces what was remembered of a device; the rest is
  // kept, of the devices pruned too, for File > Restore previous device list.
  listed.Communities = RememberedAfterScan(before.Communities, before.Rows, outcome.Answered, readCommunity);
  listed.Profiles = RememberedAfterScan(before.Profiles, before.Rows, outcome.ProfileOf, {});
  // An address that answered a community in this scan keeps no profile, not even one just carried
  // over from before.
  for (const auto& [address, community] : outcome.Answered) listed.Profiles.erase(address);
  after.Changes = ListChanges(before.Rows, listed.Rows);
  // These rows stand unchanged in both lists, so comparing the lists cannot report them; they are
  // added here.
  for (const DeviceRow& row : newlyNotFound) after.Changes.push_back({TListChange::TKind::NotFound, row, {}});
  return after;
}

TListWritten WriteListed(const TListedDevices& before, const TListedDevices& after) {
  TListWritten written;
  // A first scan makes the list file, whatever it found.
  if (after.Rows != before.Rows || !FileExistsAtAll(kDeviceListFileName)) {
    // The previous list must be kept before the file is overwritten. If that fails, the return
    // comes before any write, so the files beside the list stay in step with it.
    written.KeptPrevious = KeepPreviousDeviceListFile();
    if (!written.KeptPrevious.empty()) return written;
    if (const std::string failure = WriteWholeFile(kDeviceListFileName, FormatDeviceList(after.Rows)); !failure.empty())
      written.Failures.push_back(std::string(kDeviceListFileName) + ": " + failure);
  }
  const std::tuple<const TRememberedCommunities&, const TRememberedCommunities&, const char*> beside[] = {
      {before.Communities, after.Communities, kCommunitiesFileName},
      {before.Profiles, after.Profiles, kProfilesFileName},
      {before.NotFound, after.NotFound, kNotFoundFileName}};
  // Each file is written only when its content changed, and a failure is noted without keeping the
  // others from being written.
  for (const auto& [was, now, file] : beside)
    if (was != now)
      if (const std::string failure = WriteRememberedCommunities(now, file); !failure.empty())
        written.Failures.push_back(std::string(file) + ": " + failure);
  return written;
}

TListedDevices WithoutDevices(const TListedDevices& listed, const std::vector<std::string>& addresses) {
  const std::set<std::string> removed(addresses.begin(), addresses.end());
  TListedDevices kept = listed;
  std::erase_if(kept.Rows, [&](const DeviceRow& row) { return removed.count(row.Address) > 0; });
  // The marks go with the rows, so a device restored later does not come back with an old mark.
  std::erase_if(kept.NotFound, [&](const auto& mark) { return removed.count(mark.first) > 0; });
  return kept;
}

std::string ScanTimeText(std::time_t time) {
  char text[32] = "";
  // Where the time cannot be converted, the text stays empty.
  if (const std::tm* local = std::localtime(&time)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", local);
  return text;
}

std::string NotFoundWords(const std::string& mark, const std::string& today, const TSayText& say) {
  // "YYYY-MM-DD HH:MM": a mark of today's date says its time alone.
  const bool ofToday = mark.size() == 16 && today.size() == 16 && mark.compare(0, 10, today, 0, 10) == 0;
  // Position 11 is past the ten characters of the date and the space: "2026-12-14 08:05" gives
  // "08:05". A mark of any other length is shown whole.
  return Formatted(say(QZ_SHOWN_TEXT("Shown", "not found by the scan of %1")), {ofToday ? mark.substr(11) : mark});
}

}  // namespace qz::app
