#pragma once
// What the window does for the pages it is made of, in small parts: each
// page takes the parts it uses (and the objects it works with: the settings
// in use, the device listing, the work-state machine), so its constructor
// says what it depends on.
#include <string>

#include <QString>

#include "history_types.h"

class QUrl;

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

// The window's pages, its fields and the desktop.
class TWindowPages {
 public:
  // The Manage page: shown, or whether it is.
  virtual void ShowDevicePage() = 0;
  virtual bool OnDevicePage() const = 0;
  // Selects a device row as picking it in the lists does, and shows the window.
  virtual void SelectDevice(int row) = 0;
  // The window's fields locked while a scan runs.
  virtual void EnableControls(bool enabled) = 0;
  virtual void OpenWithDesktop(const QUrl& url) = 0;

 protected:
  ~TWindowPages() = default;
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

// Where a file of the working folder is, whole, for messages about it.
QString FileShown(const QString& name);

}  // namespace qz::app
