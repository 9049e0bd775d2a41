#pragma once
// The settings in use, which the window and its pages share: the nine-line
// settings record and its numeric forms, QZexplorer.conf, the limits and
// the credential profiles it names, and the code page device text is shown in.
#include <cstdint>

#include "conf_file.h"
#include "credential_profiles.h"
#include "device_text.h"
#include "settings_file.h"
#include "value_limits.h"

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
  // The credential profiles in use.
  TProfileChoice Profiles;
};

}  // namespace qz::app
