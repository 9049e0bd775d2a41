#pragma once
// The one window of the program: its controls, and the handlers that work on
// the program-wide state. The handlers are split by concern over several
// source files; the rules they apply live in small functions beside them.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>

#include "device_asking.h"
#include "device_list_file.h"
#include "event_log.h"
#include "global_data.h"
#include "layout.h"
#include "history_store.h"
#include "history_types.h"
#include "sys_descr.h"
#include "window_services.h"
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
class TDevicePanel;
class TDeviceSelection;
class TFleetWatch;
class THistoryRecording;
class TInventoryExport;
class TPingMonitor;
class TTrapListener;
class TScan;
class TSettingsFiles;
class TSettingsPage;

class TfrmMain : public QMainWindow, private TWindowServices {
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

  // The work of the current state, run once each time the event queue has
  // emptied (never re-entered).
  void Idle();
  void TimerTimer();
  void PageControlChange();
  void EnableControls(bool enabled) override;

  // Device list
  // Writes the device list file from the device model.
  void WriteDeviceList();
  bool TakeListed(const TListedDevices& listed) override;
  void RemoveFromList(const DeviceRow& device) override;
  void DeviceListChanged() override;
  // The device list file held more lines than are read.
  void WarnListCut(const QString& file) override;
  // Device panel
  void FillData();
  void RefreshData();
  // After a pass of the device panel: says in the status bar since when the
  // device has not answered, and logs when it stops and starts answering.
  void EndReadPass();

  void itmExitClick();
  // Whether the program may end: texts typed for the device and not sent
  // go only when the operator says so.
  bool UnsentTextsMayGo();
  void Exit();

  // The measures of the layout at the window's font.
  TLayout layout_;
  // Controls, named as the window's layout names them.
  QGroupBox* gbDevSel = nullptr;
  std::unique_ptr<TDeviceSelection> selection_;
  std::unique_ptr<TSettingsFiles> settingsFiles_;
  QTabWidget* PageControl = nullptr;
  QWidget* tsManage = nullptr;
  QWidget* tsTelnet = nullptr;
  QWidget* tsSettings = nullptr;
  QGroupBox* gbDevInfo = nullptr;
  QLineEdit* edDevType = nullptr;
  QLineEdit* edVers = nullptr;
  QLineEdit* edSN = nullptr;
  QLineEdit* edLANIfc = nullptr;
  QStatusBar* sbState = nullptr;
  QLabel* lbNotice = nullptr;
  // How devices take requests, learnt by the panel, the fleet and the inventory together.
  std::shared_ptr<TDeviceAsking> asking_ = std::make_shared<TDeviceAsking>();
  std::unique_ptr<TDevicePanel> panel_;
  std::unique_ptr<TSettingsPage> settings_;
  std::unique_ptr<TScan> scan_;
  QTimer* Timer = nullptr;
  std::unique_ptr<TConsolePage> console_;
  std::unique_ptr<TPingMonitor> ping_;
  std::unique_ptr<THistoryRecording> history_;

  // Construction and start-up
  void CreateControls();
  void CreateMenu();
  void BindHandlers();
  void FormCreate();
  void ShowPage(QWidget* page);
  // What the pages have of the window.
  GlobalData& Data() override { return data_; }
  bool Closing() const override { return closing_; }
  void SetStatusText(const QString& text) override;
  void ShowNotice(const QString& text, TNotice kind = TNotice::Problem) override;
  void ShowDeviceNotice(const QString& text, TNotice kind = TNotice::Problem) override;
  void ShowInStatusBar(const QString& text, TNotice kind);
  void itmHelpClick(THelpLanguage language);
  void itmAboutClick();
  // F5: a refresh of the selected device now.
  void RefreshNow();
  void LogEvent(const QString& text, bool problem) override;
  void LogDeviceEvent(const std::string& device, const QString& text, bool problem) override;
  void ShowEvents();
  // View > Fleet: the Fleet window, and the watch turned on.
  void ShowFleet();
  // A window of ours shown in front, restored when it was minimised.
  static void BringToFront(QWidget* window);
  void SelectDevice(int row) override;
  void OpenWithDesktop(const QUrl& url) override;
  // Device and file text (bytes) as the window shows it, and what the
  // operator typed as bytes: one rule, the operator's code page.
  QString Shown(const std::string& bytes) const override;
  std::string Typed(const QString& text) const override;

  // Settings page
  // The credential profiles of QZexplorer.conf and the secrets file; what
  // keeps one from being used is said.
  void LoadProfiles();
  void SaveConf();
  void ConfChanged() override { SaveConf(); }
  void RereadConf() override;
  void ProfilesChanged() override;
  // Shows every device text again after the code page changed.
  void CodePageChanged() override;
  void PingSwitched(bool on) override;
  void PingTimeoutChanged() override;

  // Device history
  history::TDeviceKey SelectedDeviceKey() const override;
  void KeepReading(history::TReading&& reading) override;
  void RecordWrite(history::TWriteKind kind, const QString& object, const QString& written, const std::string& result,
                   const QString& readBack) override;
  void RecordPing(std::optional<int32_t> roundTripMs);
  void RecordHistory(history::TBatch&& batch) override;
  void ShowHistory();

  // The lists show rows; the selected address is chosen again where listed.
  void ShowRows(const std::vector<DeviceRow>& rows, const std::string& selected = {}) override;
  void ShowDevicePage() override;
  bool OnDevicePage() const override;

  // Work states
  void RequestWork(TWorkState state) override;
  bool CheckIdentity();
  int SelectedRow() const override;
  bool HasSelectedDevice() const override;
  // The Manage page and the device info with no device: emptied and disabled.
  void ShowNoDevice();
  // Empties and disables what the window shows of a device.
  void ClearDeviceShown();
  void EnableDeviceControls(bool enabled);
  void Halt(const QString& message, const DeviceIdentity& identity);

  // Device list
  void LoadDeviceList();
  // The model takes rows, and the selection shows them.
  void FillLists(std::vector<DeviceRow> rows);
  // The first start's hint, the fleet, the traps and the kept sessions
  // follow the lists.
  void ListsChanged();
  // The kept SNMP sessions of devices gone from the list, or asked with
  // other credentials now, go.
  void KeepSessionsInUse() const;
  // The operator picked the device the selection now shows.
  void DevicePicked();

  GlobalData data_;
  IdleDriver* idleDriver_ = nullptr;
  bool pageChangeFromCode_ = false;
  // Set by every handler that asks for work; lets Idle tell whether the work
  // it just did may return the state to wsIdle.
  bool workRequested_ = false;
  bool closing_ = false;
  QTimer* noticeTimer_ = nullptr;
  // Which device stopped answering when; none while the selected one answers.
  struct TSilence {
    std::string Address;
    QDateTime Since;
  };
  std::optional<TSilence> silence_;
  TEventLog events_;
  QPointer<QWidget> eventsWindow_;
  std::unique_ptr<TFleetWatch> fleet_;
  std::unique_ptr<TTrapListener> traps_;
  std::unique_ptr<TInventoryExport> inventory_;
  QPointer<QWidget> fleetWindow_;
  QLabel* lbSilent = nullptr;
};

}  // namespace qz::app
