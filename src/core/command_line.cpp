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

namespace qz::app {
namespace {

struct TWorkFolder {
  TIniRecord Settings;
  int32_t TimeoutMs = 0;  // the settings' numbers, brought into range as the window does
  int32_t Tries = 0;
  TConfFile Conf;
  std::vector<DeviceRow> Devices;
  TDeviceCommunities Communities;
  TProfileChoice Profiles;
  TRememberedProfiles RememberedProfiles;
  TNotFoundMarks NotFound;
  std::string Problem;
  // Said on standard error beside the output: what the files hold that the
  // command passed over.
  std::vector<std::string> Warnings;
};

std::string WarningsLine(const std::vector<std::string>& warnings) {
  std::string line;
  for (const std::string& warning : warnings) line += (line.empty() ? "" : "; ") + warning;
  return line;
}

int32_t NumberSetting(const std::string& text, const std::string& fallback, TNumberRange range) {
  try {
    return ClampedNumber(text, range);
  } catch (const EConvertError&) {
    return ClampedNumber(fallback, range);
  }
}

TWorkFolder ReadWorkFolder(bool needsList) {
  TWorkFolder folder;
  if (!FileExists(kSettingsFileName)) {
    folder.Problem = std::string("no ") + kSettingsFileName + " here: start the program once, or give --workdir";
    return folder;
  }
  folder.Settings = LoadSettingsFile(kSettingsFileName);
  folder.TimeoutMs = NumberSetting(folder.Settings.SNMPTimeOut, DefaultSettings.SNMPTimeOut, kSnmpTimeOutRange);
  folder.Tries = NumberSetting(folder.Settings.RetryCount, DefaultSettings.RetryCount, kRetryCountRange);
  folder.Conf = ParseConf(ReadFile(kConfFileName).Bytes);
  const TFileRead list = ReadFile(kDeviceListFileName);
  if (!list.Error.empty() && (needsList || FileExistsAtAll(kDeviceListFileName))) {
    folder.Problem = std::string("the device list ") + kDeviceListFileName + " cannot be read (" + list.Error +
                     "): scan first";
    return folder;
  }
  size_t repeated = 0;
  folder.Devices = ParseDeviceList(list.Bytes, nullptr, &repeated);
  if (repeated > 0)
    folder.Warnings.push_back(std::string("the device list ") + kDeviceListFileName + " names an address again in " +
                              Counted(repeated, "line") + ": each device is asked once");
  std::string communitiesError;
  folder.Communities = {folder.Settings.ReadComm, ReadRememberedCommunities(&communitiesError), {}, {}, {}};
  if (!communitiesError.empty())
    folder.Problem = std::string("the devices' communities ") + kCommunitiesFileName + " cannot be read (" +
                     communitiesError + ")";
  // The devices found with a credential profile are asked with it, as the
  // window asks them.
  std::string profilesError;
  folder.Profiles = LoadProfileChoice(folder.Conf, folder.Settings.ReadComm, folder.Settings.WriteComm);
  folder.RememberedProfiles = ReadRememberedCommunities(&profilesError, kProfilesFileName);
  folder.Communities = WithProfiles(folder.Communities, folder.Devices, folder.Profiles, folder.RememberedProfiles);
  folder.NotFound = ReadRememberedCommunities(nullptr, kNotFoundFileName);
  // A secrets file that cannot be used leaves its profiles without their
  // secrets (devices found with them are not asked, the others asked
  // without): the cause is said once, whatever the devices.
  if (!folder.Profiles.SecretsProblem.empty()) folder.Warnings.push_back(folder.Profiles.SecretsProblem);
  return folder;
}

std::string PollLine(const DeviceRow& device, const TPolledDevice& polled, const TFleetObservation& seen,
                     TCodePage codePage) {
  std::string line = "{\"address\": " + JsonString(device.Address) +
                     ", \"name\": " + JsonString(DecodeDeviceText(device.SysName, codePage)) +
                     ", \"type\": " + JsonString(device.DeviceType) +
                     ", \"state\": " + JsonString(seen.StateWords()) + ", \"alarms\": [";
  std::string alarms;
  for (const std::string& led : seen.LitLeds) alarms += (alarms.empty() ? "" : ", ") + JsonString(led);
  for (const std::string& led : seen.UnknownLeds)
    alarms += (alarms.empty() ? "" : ", ") + JsonString(ChangePartWords({TChangePart::TKind::LedUnknown, led, {}, {}}));
  for (const TLimitBreach& breach : seen.OutOfLimits)
    alarms += (alarms.empty() ? "" : ", ") + JsonString(breach.Caption + " " + breach.Shown + " outside " + breach.Limit);
  line += alarms + "], \"values\": {";
  std::string values;
  const auto& records = polled.Type->Description.Records;
  for (size_t record = 0; record < records.size(); ++record) {
    if (records[record].Kind != RecordKind::MeasuredValue) continue;
    const auto& number = polled.Readings[record].Number;
    char text[32] = "null";
    if (number) std::snprintf(text, sizeof text, "%.*f", records[record].Decimals, *number);
    values += (values.empty() ? "" : ", ") + JsonString(DecodeDeviceText(records[record].Name, codePage)) + ": " + text;
  }
  return line + values + "}}\n";
}

TCommandResult Scan(const TStartOptions& options, const TWorkFolder& folder,
                    const std::function<void(const std::string&)>& progress) {
  // --range names every range to scan; else the settings' range (read as
  // the window reads it) and [Scan] Ranges.
  const std::string listed = options.Range.empty() ? folder.Conf.Value("Scan/Ranges") : options.Range;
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
  const uint64_t total = ScanAddressCount(ScanRangesOf(request));
  if (total == 0) return {kCommandFailed, {}, "the range " + range + " holds no address; the device list is kept"};
  if (total > kUnconfirmedScanAddresses && !options.Yes)
    return {kCommandFailed, {}, "the range " + range + " holds " + std::to_string(total) + " addresses; --yes scans them all"};
  // --community names every community to try, with SNMPv1; else the
  // settings' profiles, or their read community and [Scan] Communities.
  const std::vector<std::string> given = ListItems(options.Community, ',');
  request.Communities = given.empty() ? ScanCommunities(folder.Settings.ReadComm, folder.Conf.Value("Scan/Communities"))
                                      : ScanCommunities(given.front(), options.Community);
  request.TimeoutMs = folder.TimeoutMs;
  request.Tries = folder.Tries;
  std::optional<std::vector<TCredentialProfile>> profiles;
  if (given.empty() && folder.Profiles.Configured()) profiles = folder.Profiles.Profiles;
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
  const TListAfterScan after = ListAfterScan(before, outcome, ScanRangesOf(request), ScanTimeText(std::time(nullptr)),
                                             folder.Settings.ReadComm, options.Prune);
  const TListWritten written = WriteListed(before, after.Listed);
  if (!written.KeptPrevious.empty())
    return {kCommandFailed, {}, std::string("the device list could not be kept as ") + kPreviousDeviceListFileName +
                                    " (" + written.KeptPrevious + "); " + kDeviceListFileName + " is left as it was"};
  if (!written.Failures.empty()) return {kCommandFailed, {}, "not written: " + written.Failures.front()};
  TCommandResult result;
  const TCodePage codePage = CodePageOf(folder.Conf);
  for (const TListChange& change : after.Changes) result.Out += DecodeDeviceText(ChangeLine(change), codePage) + "\n";
  result.Out += DeviceCount(outcome.Rows.size()) + " found\n";
  return result;
}

}  // namespace

std::string PollSummary(const std::vector<TFleetMark>& marks) {
  int byMark[kFleetMarks] = {};
  for (const TFleetMark mark : marks) ++byMark[static_cast<int>(mark)];
  std::string said;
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
  const auto given = [](const char* value) { return value != nullptr && *value != '\0'; };
  if (given(platform) || given(x11Display) || given(waylandDisplay)) return {};
  return "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); the commands scan, export "
         "and poll need none";
#endif
}

int WrongCommandLineStatus(const std::vector<std::string>& arguments) {
  const bool namesCommand = std::any_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
    return argument == "scan" || argument == "export" || argument == "poll";
  });
  return namesCommand ? kCommandFailed : 2;
}

TCommandResult RunCommand(const TStartOptions& options, const std::function<void(const std::string&)>& progress) {
  TCommandResult result;
  const TWorkFolder folder = ReadWorkFolder(options.Command != "scan");
  if (!folder.Problem.empty()) return {kCommandFailed, {}, folder.Problem};
  if (options.Command == "scan") return Scan(options, folder, progress);
  TFleetPoller poller(folder.TimeoutMs, folder.Tries);
  if (poller.Error() != 0)
    return {kCommandFailed, {}, "no socket to ask the devices from (socket error " + std::to_string(poller.Error()) + ")"};
  const std::atomic<bool> stop{false};
  if (options.Command == "export") {
    const std::vector<TInventoryRow> rows = ReadInventory(folder.Devices, folder.Communities, folder.Conf, poller, stop);
    result.Out = options.Format == "json" ? InventoryJson(rows) : InventoryCsv(rows);
    result.Error = WarningsLine(folder.Warnings);
    return result;
  }
  TFleetTypes types(folder.Conf);
  const std::vector<TPolledDevice> polled = PollDevices(folder.Devices, folder.Communities, types, poller, false, stop);
  const TCodePage codePage = CodePageOf(folder.Conf);
  const TValueLimits limits = LimitsFromConf(folder.Conf);
  std::vector<TFleetMark> marks;
  for (size_t i = 0; i < polled.size(); ++i) {
    const TFleetObservation seen = ObservePolled(polled[i], limits, '.');
    result.Out += PollLine(folder.Devices[i], polled[i], seen, codePage);
    const TFleetMark mark = seen.Mark();
    marks.push_back(mark);
    const int status = mark == TFleetMark::NoAnswer || mark == TFleetMark::CannotAsk ? kCommandSomeSilent
                       : NeedsAttention(mark, false)                               ? kCommandSomeAlarm
                                                                                   : kCommandAllNormal;
    result.Status = std::max(result.Status, status);
  }
  std::vector<std::string> said = folder.Warnings;
  if (const std::string summary = PollSummary(marks); !summary.empty()) said.push_back(summary);
  result.Error = WarningsLine(said);
  return result;
}

}  // namespace qz::app
