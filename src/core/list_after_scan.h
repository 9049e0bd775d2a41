#pragma once
// What a scan does to the device list: it adds the devices it finds and
// updates those that answer; a listed device it asked and did not find
// stays listed and watched, marked with the time of that scan, until the
// operator removes it (or a scan is asked to prune). A down station is
// exactly the one that must not leave the watch. The marks are kept in
// QZnotfound.cfg beside the list, in the form of the communities' file, so
// that the list file keeps its format.
#include <atomic>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "credential_profiles.h"
#include "device_communities.h"
#include "device_list_file.h"
#include "network_scan.h"
#include "shown_text.h"

namespace qz::app {

inline const char* const kNotFoundFileName = "QZnotfound.cfg";

// By device address: the time of the scan that did not find it
// ("2026-12-14 08:05", the machine's local time).
using TNotFoundMarks = TRememberedCommunities;

// What a scan found.
struct TScanOutcome {
  std::vector<DeviceRow> Rows;
  TRememberedCommunities Answered;  // the community each found device answered
  TRememberedProfiles ProfileOf;    // the profile each found device answered, where not v1
  int SocketError = 0;              // why the scan could not start (0 when it ran)
  bool Stopped = false;             // stopped before it asked every address
};

// The scan with the profiles tried in their order, or the SNMPv1 scan of
// the settings when none are configured (nullopt).
TScanOutcome RunScan(const TScanRequest& request, const std::optional<std::vector<TCredentialProfile>>& profiles,
                     const std::atomic<bool>& stop, const std::function<void(const TScanProgress&)>& progress);

// The list and what is kept beside it, before or after a scan.
struct TListedDevices {
  std::vector<DeviceRow> Rows;
  TRememberedCommunities Communities;
  TRememberedProfiles Profiles;
  TNotFoundMarks NotFound;
};

struct TListAfterScan {
  TListedDevices Listed;
  // Against the list before: devices new, changed and pruned (Missing), then
  // those asked and not found for the first time (NotFound).
  std::vector<TListChange> Changes;
};

// scanned: the ranges the scan asked; scanTime: its time as a mark holds
// it. With prune, the listed devices in those ranges that it did not find
// leave the list instead of being marked. A scan stopped before its end
// only adds and updates: it cannot tell who did not answer.
TListAfterScan ListAfterScan(const TListedDevices& before, const TScanOutcome& outcome,
                             const std::vector<TAddressRange>& scanned, const std::string& scanTime,
                             const std::string& readCommunity, bool prune);

// Writes what changed of the list and of the files beside it (the list file
// too when there is none), the list file it replaces kept as the previous
// list first. KeptPrevious: why that could
// not be done (then nothing was written); Failures: the files that could not
// be written, with why.
struct TListWritten {
  std::string KeptPrevious;
  std::vector<std::string> Failures;
};
TListWritten WriteListed(const TListedDevices& before, const TListedDevices& after);

// The list without the devices at these addresses and their marks; their
// communities and profiles are kept for File > Restore previous device list.
TListedDevices WithoutDevices(const TListedDevices& listed, const std::vector<std::string>& addresses);

// A time as a mark holds it, in the machine's local time.
std::string ScanTimeText(std::time_t time);
// "not found by the scan of 08:05", the day too when it is not today's
// (today: ScanTimeText of now), said by say.
std::string NotFoundWords(const std::string& mark, const std::string& today, const TSayText& say = AsWritten);

}  // namespace qz::app
