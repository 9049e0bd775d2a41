#pragma once
// The program-wide state the window and its pages share: the settings in
// use and their numeric forms, the work state and the device list.
#include <cstdint>
#include <string>
#include <vector>

#include "conf_file.h"
#include "credential_profiles.h"
#include "device_communities.h"
#include "device_model.h"
#include "device_text.h"
#include "list_after_scan.h"
#include "settings_file.h"
#include "net.h"
#include "value_limits.h"
#include "work_states.h"

namespace qz::app {

struct GlobalData {
  TIniRecord Settings;
  // QZexplorer.conf, and what of it is in use.
  TConfFile Conf;
  // The conf as the program last read or wrote its file: what differs from
  // it in Conf is what the program changed, and all it writes.
  TConfFile ConfRead;
  TCodePage CodePage = TCodePage::Latin1;
  // [Limits] of the conf: measured values outside them are alarms.
  TValueLimits Limits;
  uint32_t StartIPValue = 0;
  uint32_t StopIPValue = 0;
  int32_t SNMPTimeOutValue = 0;
  int32_t RetryCountValue = 0;
  int32_t PingTimeOutValue = 0;

  uint8_t WorkState = wsIdle;
  int32_t Ticks = 0;

  // The devices of the list; the three selection lists show its rows.
  TDeviceList Devices;
  std::string SelectedIP;
  // The devices that answered their scan with another read community.
  TRememberedCommunities RememberedCommunities;

  // The read community the device at address is asked with.
  const std::string& ReadCommunityOf(const std::string& address) const {
    return TDeviceCommunities::CommunityOf(RememberedCommunities, address, Settings.ReadComm);
  }

  // The credential profiles in use, and the devices a scan found with one
  // of them other than v1.
  TProfileChoice Profiles;
  TRememberedProfiles RememberedProfiles;
  // The listed devices a scan asked and did not find, with its time.
  TNotFoundMarks NotFound;

  // The list and what is kept beside it, as a scan or a removal takes them.
  TListedDevices Listed() const { return {Devices.Rows(), RememberedCommunities, RememberedProfiles, NotFound}; }

  // How each device of the list is asked: its community, or its profile's.
  TDeviceCommunities Communities() const {
    return WithProfiles({Settings.ReadComm, RememberedCommunities, {}, {}, {}}, Devices.Rows(), Profiles, RememberedProfiles);
  }

  // Makes the request to its Host go out with the device's profile: its
  // credentials, its community, or the Community already in it.
  void AskWith(snmp::TSNMPdata& request, bool write) const {
    const TDeviceAccess access = AccessOf(Profiles, RememberedProfiles, request.Host, write);
    request.Credentials = access.Credentials;
    request.Refusal = access.Refusal;
    if (!access.Community.empty()) request.Community = access.Community;
  }

};

}  // namespace qz::app
