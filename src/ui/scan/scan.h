#pragma once
// The network scan from the Settings page: every address of the range asked
// at once on a worker thread (paced), the maker's devices it finds added to
// the list or updated, the listed devices it did not find kept and marked,
// the list before kept as the previous one (File > Restore previous device
// list takes it back), and what changed shown. [Scan] Every rescans on a
// schedule, quietly: the lists and the page stay as the operator left them,
// and what changed becomes a notification.
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <functional>

#include "device_list_file.h"
#include "list_after_scan.h"
#include "network_scan.h"
#include "settings_page.h"
#include "text_rule.h"

namespace qz::app {

class TDeviceListing;
class TOperatorMessages;
class TSettingsChanges;
class TWindowPages;
class TWorkStateMachine;
struct GlobalData;

class TScan : public QObject {
  Q_DECLARE_TR_FUNCTIONS(TScan)
 public:
  // The scan button's caption: "Scan", or "Stop" while a scan runs or is asked for.
  static QString ButtonCaption(bool scanning) { return scanning ? tr("Stop") : tr("Scan"); }
  // busy: whether other network work runs that a scheduled rescan waits for (the fleet's cycle).
  TScan(TScanControls controls, const GlobalData& settings, TDeviceListing& devices, TWorkStateMachine& work,
        TOperatorMessages& messages, TWindowPages& pages, TSettingsChanges& changes, TTextRule text,
        std::function<bool()> busy);
  ~TScan() override;

  bool Running() const { return running_; }
  // The work of the scan state: starts the scan of the range, unless one runs.
  void Start();
  // The scan ends at its next step (the window closes); Stop waits for its thread.
  void AskToStop() { stop_ = true; }
  void Stop();
  // File > Restore previous device list: the list and the previous one change places.
  void RestorePrevious();
  void ShowSummary(const std::vector<TListChange>& changes);
  // [Scan] Every of the conf, again after a change of it.
  void ApplySchedule();
  // The scheduled rescan, now (or once the scan or the fleet's cycle that runs has ended).
  void RescanWhenFree();
  // The changes counted for a notice ("2 devices gone, 1 new").
  static QString ChangeWordsShown(const std::vector<TListChange>& changes);
  bool Scheduled() const { return scheduled_; }
  const QTimer& Schedule() const { return *schedule_; }

 private:
  void ButtonClick();
  // A change of the list as the window says it: the device's texts in the
  // list's code page, the words in the window's language.
  QString ChangeShown(const TListChange& change) const;
  void ShowProgress(const TScanProgress& progress);
  // The scan on a thread of its own; finish gets what it found on the window's thread.
  void RunOnThread(const TScanRequest& request, std::function<void(const TScanProgress&)> progress,
                   std::function<void(const TScanOutcome&)> finish);
  void Finish(const TScanOutcome& outcome);
  // The list as the scan leaves it, taken by the window; its changes, none
  // when the window could not take it (said).
  std::optional<std::vector<TListChange>> TakeOutcome(const TScanOutcome& outcome);
  void ShowDeviceCount(size_t found);
  TScanRequest RequestOfSettings() const;
  void FinishScheduled(const TScanOutcome& outcome);

  TScanControls controls_;
  const GlobalData& settingsInUse_;
  TDeviceListing& devices_;
  TWorkStateMachine& work_;
  TOperatorMessages& messages_;
  TWindowPages& pages_;
  TSettingsChanges& changes_;
  TTextRule textRule_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::vector<TAddressRange> scannedRanges_;  // of the scan running or last run
  bool running_ = false;
  bool scheduled_ = false;      // the scan running is a scheduled rescan
  bool operatorWaits_ = false;  // the operator's scan starts when it ends
  std::function<bool()> busy_;
  QTimer* schedule_;
  class TDesktopNotifier* notifier_;
};

}  // namespace qz::app
