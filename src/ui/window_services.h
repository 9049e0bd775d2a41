#pragma once
// What the window does for the pages it is made of, in small parts: each
// page takes the parts it uses (and the objects it works with: the settings
// in use, the device listing, the work-state machine), so its constructor
// says what it depends on. The parts the fleet watch uses too, which the
// watcher does for it without a window, are in watch_services.h.
#include <QString>

#include "watch_services.h"

class QUrl;

namespace qz::app {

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

// Where a file of the working folder is, whole, for messages about it.
QString FileShown(const QString& name);

}  // namespace qz::app
