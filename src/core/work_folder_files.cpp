/*
 * Gathers the working folder's files into one TWorkFolder, in an order where later steps use
 * earlier ones: the settings give the numbers and default communities, the conf gives the
 * profiles, and the device list is needed before profiles can be matched to devices. What goes
 * wrong is told in Problem or Warnings.
 */
#include "work_folder_files.h"

#include "device_list_file.h"
#include "event_log.h"
#include "text.h"
#include "text_file.h"

namespace qz::app {
namespace {

// The fallback is converted inside the handler, where nothing catches a second EConvertError, so
// it must itself be a number.
int32_t NumberSetting(const std::string& text, const std::string& fallback, TNumberRange range) {
  try {
    return ClampedNumber(text, range);
  } catch (const EConvertError&) {
    return ClampedNumber(fallback, range);
  }
}

}  // namespace

TWorkFolder ReadWorkFolder(bool needsList, bool createSettings) {
  TWorkFolder folder;
  // Comes before the existence test, so a folder just given its defaults passes it, and a save
  // that left no file is still reported.
  if (createSettings && !FileExistsAtAll(kSettingsFileName)) SaveSettingsFile(kSettingsFileName, DefaultSettings);
  if (!FileExists(kSettingsFileName)) {
    folder.Problem = std::string("no ") + kSettingsFileName +
                     " here: start the program once, or give --workdir DIR (with --create to make it)";
    return folder;
  }
  folder.Settings = LoadSettingsFile(kSettingsFileName);
  folder.TimeoutMs = NumberSetting(folder.Settings.SNMPTimeOut, DefaultSettings.SNMPTimeOut, kSnmpTimeOutRange);
  folder.Tries = NumberSetting(folder.Settings.RetryCount, DefaultSettings.RetryCount, kRetryCountRange);
  folder.Conf = ParseConf(ReadFile(kConfFileName).Bytes);
  const TFileRead list = ReadFile(kDeviceListFileName);
  // Without needsList a missing list is no problem and the devices are parsed from what was read;
  // a list that exists but gives an error stops the reading either way.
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
  // Unlike the two problems above, this one does not return: the remaining fields are still
  // filled, so a caller has to look at Problem itself.
  if (!communitiesError.empty())
    folder.Problem = std::string("the devices' communities ") + kCommunitiesFileName + " cannot be read (" +
                     communitiesError + ")";
  // The devices found with a credential profile are asked with it, as the
  // window asks them.
  std::string profilesError;
  folder.Profiles = LoadProfileChoice(folder.Conf, folder.Settings.ReadComm, folder.Settings.WriteComm);
  folder.RememberedProfiles = ReadRememberedCommunities(&profilesError, kProfilesFileName);
  // Needs the devices, the profiles and the remembered profiles, so it stays below the lines that
  // read them.
  folder.Communities = WithProfiles(folder.Communities, folder.Devices, folder.Profiles, folder.RememberedProfiles);
  folder.NotFound = ReadRememberedCommunities(nullptr, kNotFoundFileName);
  // A secrets file that cannot be used leaves its profiles without their
  // secrets (devices found with them are not asked, the others asked
  // without): the cause is said once, whatever the devices.
  if (!folder.Profiles.SecretsProblem.empty()) folder.Warnings.push_back(folder.Profiles.SecretsProblem);
  return folder;
}


}  // namespace qz::app
