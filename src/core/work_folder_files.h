#pragma once
// What the commands and the watcher read of the working folder, as the
// window reads it: the settings (their numbers brought into range), the
// conf, the device list and what is kept beside it, the credential profiles.
#include <cstdint>
#include <string>
#include <vector>

#include "conf_file.h"
#include "credential_profiles.h"
#include "device_communities.h"
#include "device_model.h"
#include "list_after_scan.h"
#include "settings_file.h"

namespace qz::app {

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

// The working folder is the current folder. needsList: a device list that
// cannot be read is a problem (a scan makes one). createSettings: a folder
// without a settings file is given the default settings, as the window's
// first start gives them.
TWorkFolder ReadWorkFolder(bool needsList, bool createSettings = false);

}  // namespace qz::app
