/*
 * Runs the commands that need no window and turns their outcome into text for stdout, one line for
 * stderr and an exit status. RunCommand reads the working folder first and hands a scan on before
 * it opens a poller of its own; export and poll share that poller. Scan checks its ranges before
 * it sends anything and writes the list only after the scan has run. For a poll, PollLine
 * describes each device, while PollStatus and PollSummary judge the marks gathered from them all.
 */
#include "command_line.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <optional>
#include <tuple>

#include "conf_file.h"
#include "credential_profiles.h"
#include "device_communities.h"
#include "device_list_file.h"
#include "event_log.h"
#include "fleet_poller.h"
#include "inventory.h"
#include "list_after_scan.h"
#include "network_scan.h"
#include "settings_file.h"
#include "text.h"
#include "text_file.h"
#include "work_folder_files.h"

namespace qz::app {
namespace {

// Builds one JSON object on one line, so that a reader can take the output line by line. Type must
// be set, and Readings must run parallel to the type's Records, since both are indexed by the same
// number.
std::string PollLine(const DeviceRow& device, const TPolledDevice& polled, const TFleetObservation& seen,
                     TCodePage codePage) {
  std::string line = "{\"address\": " + JsonString(device.Address) +
                     ", \"name\": " + JsonString(DecodeDeviceText(device.SysName, codePage)) +
                     ", \"type\": " + JsonString(device.DeviceType) +
                     ", \"state\": " + JsonString(seen.StateWords()) + ", \"alarms\": [";
  // Lit LEDs, LEDs of unknown state and values out of their limits go into one list in that order;
  // the comma is put before an item only when something already stands there.
  std::string alarms;
  for (const std::string& led : seen.LitLeds) alarms += (alarms.empty() ? "" : ", ") + JsonString(led);
  for (const std::string& led : seen.UnknownLeds)
    alarms += (alarms.empty() ? "" : ", ") + JsonString(ChangePartWords({TChangePart::TKind::LedUnknown, led, {}, {}}));
  // A breach with the caption Battery, shown as 41 with the limit 44-56, reads "Battery 41 outside
  // 44-56".
  for (const TLimitBreach& breach : seen.OutOfLimits)
    alarms += (alarms.empty() ? "" : ", ") + JsonString(breach.Caption + " " + breach.Shown + " outside " + breach.Limit);
  line += alarms + "], \"values\": {";
  std::string values;
  const auto& records = polled.Type->Description.Records;
  for (size_t record = 0; record < records.size(); ++record) {
    if (records[record].Kind != RecordKind::MeasuredValue) continue;
    const auto& number = polled.Readings[record].Number;
    // A value without a reading stays in the object as null, so its name is still there for the
    // reader. With Decimals 2, a reading of 13.5 is written as 13.50, as a bare number without
    // quotes.
    char text[32] = "null";
    if (number) std::snprintf(text, sizeof text, "%.*f", records[record].Decimals, *number);
    values += (values.empty() ? "" : ", ") + JsonString(DecodeDeviceText(records[record].Name, codePage)) + ": " + text;
  }
  return line + values + "}}\n";
}

// Each refusal returns kCommandFailed with its reason. Those before WriteListed leave the device
// list untouched, as neither the checks nor the scan write to it.
TCommandResult Scan(const TStartOptions& options, const TWorkFolder& folder,
                    const std::function<void(const std::string&)>& progress) {
  // --range names every range to scan; else the settings' range (read as
  // the window reads it) and [Scan] Ranges.
  const std::string listed = options.Range.empty() ? folder.Conf.Value("Scan/Ranges") : options.Range;
  // One part that cannot be read stops the whole scan, and only the first such part is named; the
  // rest is not scanned without it.
  const TScanRanges parsed = ParseScanRanges(listed);
  if (!parsed.NotRanges.empty())
    return {kCommandFailed, {}, "\"" + parsed.NotRanges.front() +
                                    "\" is not a range (FIRST-LAST, an address or a block such as 10.0.4.0/22)"};
  TScanRequest request;
  if (options.Range.empty()) {
    request.Start = AddressValue(folder.Settings.StartIP);
    request.Stop = AddressValue(folder.Settings.StopIP);
  } else {
    request.Start = 1;  // no range of the settings: --range names them all
  }
  request.MoreRanges = parsed.Ranges;
  const std::string range = options.Range.empty()
                                ? folder.Settings.StartIP + "-" + folder.Settings.StopIP + (listed.empty() ? "" : "," + listed)
                                : options.Range;
  // Counted over the settings' range and the further ranges together, so the limit on unconfirmed
  // scans holds for their sum and not for each range.
  const uint64_t total = ScanAddressCount(ScanRangesOf(request));
  if (total == 0) return {kCommandFailed, {}, "the range " + range + " holds no address; the device list is kept"};
  // Exactly kUnconfirmedScanAddresses still runs without --yes; one address more needs it.
  if (total > kUnconfirmedScanAddresses && !options.Yes)
    return {kCommandFailed, {}, "the range " + range + " holds " + std::to_string(total) + " addresses; --yes scans them all"};
  // --community names every community to try, with SNMPv1; else the
  // settings' profiles, or their read community and [Scan] Communities.
  const std::vector<std::string> given = ListItems(options.Community, ',');
  request.Communities = given.empty() ? ScanCommunities(folder.Settings.ReadComm, folder.Conf.Value("Scan/Communities"))
                                      : ScanCommunities(given.front(), options.Community);
  request.TimeoutMs = folder.TimeoutMs;
  request.Tries = folder.Tries;
  // Stays without a value when --community is given, so the configured profiles do not take part
  // beside the communities named on the command line.
  std::optional<std::vector<TCredentialProfile>> profiles;
  if (given.empty() && folder.Profiles.Configured()) profiles = folder.Profiles.Profiles;
  // Never set: a scan from the command line runs to its end.
  const std::atomic<bool> stop{false};
  const TScanOutcome outcome = RunScan(request, profiles, stop, [&](const TScanProgress& now) {
    if (progress)
      progress("asked " + std::to_string(now.Settled) + " of " + std::to_string(now.Total) + ", found " +
               std::to_string(now.Found));
  });
  if (outcome.SocketError != 0)
    return {kCommandFailed, {}, "the scan could not start (socket error " + std::to_string(outcome.SocketError) +
                                    "); the device list is kept"};
  // As the window's scan: the list before becomes the previous list.
  const TListedDevices before{folder.Devices, folder.Communities.Remembered, folder.RememberedProfiles, folder.NotFound};
  // Works from the list as it was read and from the same ranges that were scanned, so that a
  // listed device can be judged as missed only against what was asked.
  const TListAfterScan after = ListAfterScan(before, outcome, ScanRangesOf(request), ScanTimeText(std::time(nullptr)),
                                             folder.Settings.ReadComm, options.Prune);
  // KeptPrevious holds the reason why the old list could not be saved, and is looked at first
  // because the current list is then unchanged. Failures are files that could not be written after
  // that; the first one is named.
  const TListWritten written = WriteListed(before, after.Listed);
  if (!written.KeptPrevious.empty())
    return {kCommandFailed, {}, std::string("the device list could not be kept as ") + kPreviousDeviceListFileName +
                                    " (" + written.KeptPrevious + "); " + kDeviceListFileName + " is left as it was"};
  if (!written.Failures.empty()) return {kCommandFailed, {}, "not written: " + written.Failures.front()};
  TCommandResult result;
  const TCodePage codePage = CodePageOf(folder.Conf);
  for (const TListChange& change : after.Changes) result.Out += DecodeDeviceText(ChangeLine(change), codePage) + "\n";
  // Counts what answered this scan, not the length of the list, which can also hold devices the
  // scan missed.
  result.Out += DeviceCount(outcome.Rows.size()) + " found\n";
  return result;
}

}  // namespace

// Takes the highest status of all marks, which works because the constants rise with urgency: one
// alarm (1) and one silent device (2) give 2, in whichever order they come. No marks at all give
// kCommandAllNormal.
int PollStatus(const std::vector<TFleetMark>& marks) {
  int status = kCommandAllNormal;
  for (const TFleetMark mark : marks)
    status = std::max(status, mark == TFleetMark::NoAnswer || mark == TFleetMark::CannotAsk ? kCommandSomeSilent
                              : NeedsAttention(mark, false)                               ? kCommandSomeAlarm
                                                                                          : kCommandAllNormal);
  return status;
}

// Counts the marks by their enum value and names them from the highest value down, so "worst
// first" rests on the order of TFleetMark. Each value must lie below kFleetMarks, the size of the
// count array.
std::string PollSummary(const std::vector<TFleetMark>& marks) {
  int byMark[kFleetMarks] = {};
  for (const TFleetMark mark : marks) ++byMark[static_cast<int>(mark)];
  std::string said;
  // Normal devices are left out here but counted in the total: 37 normal, 2 in alarm and 1 silent
  // end in "of 40 devices".
  for (int mark = kFleetMarks - 1; mark >= 0; --mark)
    if (byMark[mark] > 0 && static_cast<TFleetMark>(mark) != TFleetMark::Normal)
      said += (said.empty() ? "" : ", ") + std::to_string(byMark[mark]) + " " +
              FleetMarkName(static_cast<TFleetMark>(mark));
  return said.empty() ? said : said + " of " + DeviceCount(marks.size());
}

std::string WhyNoWindow(const char* platform, const char* x11Display, const char* waylandDisplay) {
#if defined(_WIN32) || defined(__APPLE__)
  (void)platform, (void)x11Display, (void)waylandDisplay;
  return {};
#else
  // A variable that is set but empty counts as not given, the same as a null pointer.
  const auto given = [](const char* value) { return value != nullptr && *value != '\0'; };
  if (given(platform) || given(x11Display) || given(waylandDisplay)) return {};
  return "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); the commands scan, export, "
         "poll and watch need none";
#endif
}

// One command word anywhere among the arguments is enough, so "poll" with a misspelt option gives
// 3 and not 2.
int WrongCommandLineStatus(const std::vector<std::string>& arguments) {
  const bool namesCommand = std::any_of(arguments.begin(), arguments.end(), IsCommand);
  return namesCommand ? kCommandFailed : 2;
}

TCommandResult RunCommand(const TStartOptions& options, const std::function<void(const std::string&)>& progress) {
  TCommandResult result;
  // The first argument is false for a scan alone; export and poll pass true.
  const TWorkFolder folder = ReadWorkFolder(options.Command != "scan", options.CreateWorkDir);
  if (!folder.Problem.empty()) return {kCommandFailed, {}, folder.Problem};
  if (options.Command == "scan") return Scan(options, folder, progress);
  // Opened only after a scan has been handed on, because RunScan is not given this poller.
  TFleetPoller poller(folder.TimeoutMs, folder.Tries);
  if (poller.Error() != 0)
    return {kCommandFailed, {}, "no socket to ask the devices from (socket error " + std::to_string(poller.Error()) + ")"};
  const std::atomic<bool> stop{false};
  if (options.Command == "export") {
    const std::vector<TInventoryRow> rows = ReadInventory(folder.Devices, folder.Communities, folder.Conf, poller, stop);
    result.Out = options.Format == "json" ? InventoryJson(rows) : InventoryCsv(rows);
    // Warnings go to stderr without changing the status, so an export that had some still ends
    // with 0.
    result.Error = Joined(folder.Warnings, "; ");
    return result;
  }
  TFleetTypes types(folder.Conf);
  // Anything that is neither scan nor export arrives here and is polled.
  const std::vector<TPolledDevice> polled = PollDevices(folder.Devices, folder.Communities, types, poller, false, stop);
  const TCodePage codePage = CodePageOf(folder.Conf);
  const TValueLimits limits = LimitsFromConf(folder.Conf);
  std::vector<TFleetMark> marks;
  // Results are paired with the listed devices by position, so polled must keep the order of
  // folder.Devices.
  for (size_t i = 0; i < polled.size(); ++i) {
    const TFleetObservation seen = ObservePolled(polled[i], limits, '.');
    result.Out += PollLine(folder.Devices[i], polled[i], seen, codePage);
    marks.push_back(seen.Mark());
  }
  result.Status = PollStatus(marks);
  // The folder's warnings come first and the summary of the poll last, joined into the one line
  // that Error may hold.
  std::vector<std::string> said = folder.Warnings;
  if (const std::string summary = PollSummary(marks); !summary.empty()) said.push_back(summary);
  result.Error = Joined(said, "; ");
  return result;
}

}  // namespace qz::app
