#pragma once
// Maintenance windows ([Maintenance <name>] of the conf): the devices they
// name (by tag, type or address range) are polled and recorded as ever,
// their changes shown and marked, but no route and no desktop notification
// fires for them while the window lasts. A window is once (From, To) or
// recurring (Days, Hours), in the machine's time zone or the one it names.
#include <QDateTime>
#include <QTimeZone>
#include <optional>
#include <string>
#include <vector>

#include "alert_routes.h"
#include "conf_file.h"

namespace qz::app {

struct TMaintenanceWindow {
  std::string Name;
  TDevicesNamed Devices;
  // Once: from and to.
  QDateTime From;
  QDateTime To;
  // Recurring: the days it starts on (1 Monday .. 7 Sunday; all when
  // empty) and its hours, in minutes of the day; an end at or before the
  // start is on the next day.
  std::vector<int> Days;
  int StartMinute = 0;
  int EndMinute = 0;
  QTimeZone Zone;
  bool Once() const { return From.isValid(); }
};

struct TMaintenance {
  std::vector<TMaintenanceWindow> Windows;
  TTags Tags;
  // What cannot be used, one line each (the window is not used).
  std::vector<std::string> Problems;
};
TMaintenance MaintenanceFromConf(const TConfFile& conf);

// A window started by hand for the devices at addresses, from now until
// then: a [Maintenance desk <start>] section of the conf; the sections
// started so that have ended go.
void StartMaintenance(TConfFile& conf, const std::vector<std::string>& addresses, const QDateTime& now,
                      const QDateTime& until);

// When the maintenance of the device (address, type) at ms ends (the
// latest end of the windows it is in then); none when it is in none.
std::optional<int64_t> MaintenanceUntil(const TMaintenance& maintenance, const std::string& address,
                                        const std::string& type, int64_t ms);

}  // namespace qz::app
