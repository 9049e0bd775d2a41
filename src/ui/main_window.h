#pragma once
// The one window of the program: it makes the objects it is composed of (the
// device listing, the work-state machine, the pages, the fleet watch, the
// history recording) and carries what one tells the others.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QPointer>

#include "device_asking.h"
#include "event_log.h"
#include "global_data.h"
#include "layout.h"
#include "history_types.h"
#include "text_rule.h"
#include "window_services.h"
#include "work_state_machine.h"
#include "working_folder.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTabWidget;
class QTimer;
class QUrl;

namespace qz::app {

class IdleDriver;
class TConsolePage;
class TDeviceListing;
class TDevicePanel;
class TFleetWatch;
class THistoryRecording;
class THistoryWindow;
class TInventoryExport;
class TPingMonitor;
class TSelectedDeviceWork;
class TTrapListener;
class TScan;
class TSettingsFiles;
class TSettingsPage;

class TfrmMain : public QMainWindow,
                 private TOperatorMessages,
                 private TSettingsChanges,
                 private TWindowPages,
                 private TReadingsSink {
  Q_OBJECT

 public:
  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  // Shows the error's message in a message box; nothing else.
  static void HandleException(const QObject* reporter, const std::exception& error);
  // What the program found before the window was made, for the operator
  // (in the status bar for a moment and in the events list).
  void SayAtStart(const QString& text) { ShowNotice(text, TNotice::Confirmation); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // What only a test or a benchmark may do; see main_window_test_seam.h.
  friend class TfrmMainTestSeam;

  // Construction and start-up
  void CreateControls();
  void CreateMenu();
  void BindHandlers();
  void FormCreate();

  // The work of the current state, run once each time the event queue has
  // emptied (never re-entered).
  void Idle();
  void TimerTimer();
  void PageControlChange();
  void ShowPage(QWidget* page);
  // F5: a refresh of the selected device now.
  void RefreshNow();

  // The device list: the first start's hint, the fleet, the traps and the
  // kept sessions follow the lists; the operator picked a device.
  void ListsChanged();
  void DevicePicked();

  void itmExitClick();
  // Whether the program may end: texts typed for the device and not sent
  // go only when the operator says so.
  bool UnsentTextsMayGo();
  void Exit();
  void itmHelpClick(THelpLanguage language);
  void itmAboutClick();
  void ShowEvents();
  // View > Fleet: the Fleet window, and the watch turned on.
  void ShowFleet();
  void ShowHistory();
  // A window of ours shown in front, restored when it was minimised.
  static void BringToFront(QWidget* window);
  void ShowInStatusBar(const QString& text, TNotice kind);
  // The credential profiles of QZexplorer.conf and the secrets file; what
  // keeps one from being used is said.
  void LoadProfiles();
  void SaveConf();
  void RecordPing(std::optional<int32_t> roundTripMs);

  // TOperatorMessages
  void SetStatusText(const QString& text) override;
  void ShowNotice(const QString& text, TNotice kind = TNotice::Problem) override;
  void ShowDeviceNotice(const QString& text, TNotice kind = TNotice::Problem) override;
  void LogEvent(const QString& text, bool problem) override;
  void LogDeviceEvent(const std::string& device, const QString& text, bool problem) override;
  // TSettingsChanges
  void ConfChanged() override { SaveConf(); }
  void RereadConf() override;
  void ProfilesChanged() override;
  // Shows every device text again after the code page changed.
  void CodePageChanged() override;
  void PingSwitched(bool on) override;
  void PingTimeoutChanged() override;
  // TWindowPages
  void ShowDevicePage() override;
  bool OnDevicePage() const override;
  void SelectDevice(int row) override;
  void EnableControls(bool enabled) override;
  void OpenWithDesktop(const QUrl& url) override;
  // TReadingsSink
  void RecordHistory(history::TBatch&& batch) override;
  void KeepReading(history::TReading&& reading) override;
  void RecordWrite(history::TWriteKind kind, const QString& object, const QString& written, const std::string& result,
                   const QString& readBack) override;

  // The settings in use, and how device text is shown in their code page.
  GlobalData settingsInUse_;
  TTextRule text_{settingsInUse_.CodePage};
  TWorkStateMachine work_;
  // How devices take requests, learnt by the panel, the fleet and the inventory together.
  std::shared_ptr<TDeviceAsking> asking_ = std::make_shared<TDeviceAsking>();

  // The measures of the layout at the window's font.
  TLayout layout_;
  // Controls, named as the window's layout names them.
  QGroupBox* gbDevSel = nullptr;
  QTabWidget* PageControl = nullptr;
  QWidget* tsManage = nullptr;
  QWidget* tsTelnet = nullptr;
  QWidget* tsSettings = nullptr;
  QGroupBox* gbDevInfo = nullptr;
  QStatusBar* sbState = nullptr;
  QLabel* lbNotice = nullptr;
  QLabel* lbSilent = nullptr;
  QTimer* Timer = nullptr;
  QTimer* noticeTimer_ = nullptr;

  std::unique_ptr<TSettingsFiles> settingsFiles_;
  std::unique_ptr<TDeviceListing> devices_;
  std::unique_ptr<TPingMonitor> ping_;
  std::unique_ptr<TDevicePanel> panel_;
  std::unique_ptr<TSelectedDeviceWork> deviceWork_;
  std::unique_ptr<TConsolePage> console_;
  std::unique_ptr<TSettingsPage> settings_;
  std::unique_ptr<TScan> scan_;
  std::unique_ptr<THistoryRecording> history_;
  std::unique_ptr<TFleetWatch> fleet_;
  std::unique_ptr<TTrapListener> traps_;
  std::unique_ptr<TInventoryExport> inventory_;
  TEventLog events_;
  QPointer<QWidget> eventsWindow_;
  QPointer<THistoryWindow> historyWindow_;
  QPointer<QWidget> fleetWindow_;
  IdleDriver* idleDriver_ = nullptr;
  bool pageChangeFromCode_ = false;
};

}  // namespace qz::app
