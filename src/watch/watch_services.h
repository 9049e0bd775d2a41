#pragma once
// What the fleet watch and the trap listener use of the program they run
// in, the window or the watcher without one, in small parts: each does
// them its own way (the window's status bar and events list; the watcher's
// log on standard error).
#include <string>

#include <QString>

#include "credential_profiles.h"
#include "device_communities.h"
#include "device_model.h"
#include "history_types.h"

namespace qz::app {

// A message that stays in the status bar for a few seconds, and in the
// events list.
enum class TNotice { Problem, Confirmation };

// Telling the operator: the status bar, its notices, the events list.
class TOperatorMessages {
 public:
  virtual void SetStatusText(const QString& text) = 0;
  virtual void ShowNotice(const QString& text, TNotice kind = TNotice::Problem) = 0;
  // A notice about the selected device: filed under it in the events list
  // (ShowNotice files its notices under no device).
  virtual void ShowDeviceNotice(const QString& text, TNotice kind = TNotice::Problem) = 0;
  // Keeps an event of the selected device in the events list.
  virtual void LogEvent(const QString& text, bool problem) = 0;
  // Keeps an event of another device ("name (address)") in the events list.
  virtual void LogDeviceEvent(const std::string& device, const QString& text, bool problem) = 0;

 protected:
  ~TOperatorMessages() = default;
};

// What follows a change of the settings in use (global_data.h), made by a
// page that changed them.
class TSettingsChanges {
 public:
  // The conf changed: its file is written.
  virtual void ConfChanged() = 0;
  // QZexplorer.conf read again as it stands: what another hand wrote in it
  // meanwhile is in use from now on.
  virtual void RereadConf() = 0;
  // The credential profiles of the conf changed: its file is written and
  // the profiles are read again.
  virtual void ProfilesChanged() = 0;
  // The code page changed, ping was turned on or off, or its time-out changed.
  virtual void CodePageChanged() = 0;
  virtual void PingSwitched(bool on) = 0;
  virtual void PingTimeoutChanged() = 0;

 protected:
  ~TSettingsChanges() = default;
};

// Where readings go: the history, and the fleet for the selected device's.
class TReadingsSink {
 public:
  // A batch of any devices' readings, written in one transaction.
  virtual void RecordHistory(history::TBatch&& batch) = 0;
  // A pass of the selected device's panel.
  virtual void KeepReading(history::TReading&& reading) = 0;
  virtual void RecordWrite(history::TWriteKind kind, const QString& object, const QString& written,
                           const std::string& result, const QString& readBack) = 0;

 protected:
  ~TReadingsSink() = default;
};

// The devices watched and how each is asked: the window's listing, or the
// watcher's device list.
class TWatchedDevices {
 public:
  virtual const TDeviceList& Devices() const = 0;
  virtual TDeviceCommunities Communities() const = 0;
  virtual TDeviceAccess AccessOf(const std::string& address, bool write) const = 0;
  // The device the panel reads (empty for none: the watcher has no panel).
  virtual const std::string& SelectedAddress() const = 0;

 protected:
  ~TWatchedDevices() = default;
};

}  // namespace qz::app
