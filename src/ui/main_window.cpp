// Construction of the window, start-up and exit, the work of each state,
// the exception message, the caption's version and help.
#include "whole_text.h"
#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QRegularExpressionValidator>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include <filesystem>


#include "console_page.h"
#include "core_text.h"
#include "desktop_opener.h"
#include "device_listing.h"
#include "device_panel.h"
#include "scan.h"
#include "settings_page.h"
#include "event_hooks.h"
#include "events_window.h"
#include "fleet_tray.h"
#include "fleet_window.h"
#include "interface_translation.h"
#include "inventory_export.h"
#include "ping_monitor.h"
#include "device_selection.h"
#include "selected_device_work.h"
#include "settings_files.h"
#include "history_recording.h"
#include "history_window.h"
#include "trap_listener.h"
#include "exception_report.h"
#include "idle_driver.h"
#include "layout.h"
#include "net.h"
#include "program_version.h"
#include "echo_engine.h"
#include "text_file.h"

namespace qz::app {

// A space stands before each dot: version 2, 1, 0 reads "2 .1 .0".
std::string GetVersion() {
  return std::to_string(kVersionMajor) + " ." + std::to_string(kVersionMinor) + " ." +
         std::to_string(kVersionRelease);
}

namespace {

// What a window manager's frame and title bar add around the window, at most
// as desktops draw them.
constexpr int kFrameAllowance = 16;
constexpr int kTitleBarAllowance = 40;

// The window's content, laid out at one size (its minimum): on a screen too
// small for it (a scale factor of 2 on a laptop) it scrolls; a larger window
// gives it the room.
class TScrolledClient : public QScrollArea {
 public:
  explicit TScrolledClient(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
  }
  // QScrollArea's own hint is capped at a size derived from the font, which would open the window
  // smaller than its content. The minimum size of the content is what FormCreate() needs to work
  // out the window's size.
  QSize sizeHint() const override { return widget() ? widget()->minimumSize() : QScrollArea::sizeHint(); }
};

}  // namespace

// The order of the calls matters. CreateControls() makes the timer and the pages that
// BindHandlers() connects, and its choice of the first page comes before that connection, so it
// does not run PageControlChange(). FormCreate() comes last because it uses all of them.
TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent), layout_(ShownFont()) {
  setObjectName("frmMain");
  CreateControls();
  CreateMenu();
  BindHandlers();
  FormCreate();
}

TfrmMain::~TfrmMain() {
  // The Fleet window holds references to the fleet watch, the device listing and the work states.
  // Left to Qt as a child of this window, it would be deleted after these members are gone, so it
  // goes first.
  delete fleetWindow_;
  inventory_.reset();
  // The listener's callback asks fleet_ to poll a device, so the listener ends before the fleet
  // watch does.
  traps_.reset();
  fleet_.reset();
  scan_.reset();
  console_.reset();
  // Stopped after the parts above, because the listener and the fleet watch were given this window
  // as their sink for readings, and what they hand over goes on to history_.
  if (history_) history_->Stop();
}

void TfrmMain::CreateControls() {
  auto* scrolled = new TScrolledClient(this);
  scrolled->setObjectName("scClient");
  auto* client = new QWidget;
  client->setObjectName("client");
  client->resize(layout_.S(652), layout_.S(678));
  // The size as laid out becomes the minimum: a viewport smaller than this scrolls, and a larger
  // one stretches the content, which FollowResize() passes on to the controls.
  client->setMinimumSize(client->size());
  scrolled->setWidget(client);
  setCentralWidget(scrolled);

  FollowResize(layout_.Separator(client, "Panel3", 0), client, kWiden);
  gbDevSel = layout_.Group(client, "gbDevSel", tr(" Select device "), 0, 8, 650, 81);
  // The reactions capture only the window and look up their targets when they are called, since
  // deviceWork_ is made further down. They must not be called before that.
  devices_ = std::make_unique<TDeviceListing>(
      gbDevSel, layout_, settingsInUse_, text_, static_cast<TOperatorMessages&>(*this),
      TDeviceListing::TReactions{[this] { DevicePicked(); }, [this] { ListsChanged(); },
                                 [this] { work_.Request(wsFillData); }, [this] { deviceWork_->ShowNoDevice(); }});
  FollowResize(layout_.Separator(client, "Panel1", 94), client, kWiden);

  PageControl = layout_.Place(new QTabWidget(client), "PageControl", 2, 104, 648, 457);
  QFont bold = PageControl->tabBar()->font();
  bold.setBold(true);
  PageControl->tabBar()->setFont(bold);
  tsManage = new QWidget;
  tsManage->setObjectName("tsManage");
  tsTelnet = new QWidget;
  tsTelnet->setObjectName("tsTelnet");
  tsSettings = new QWidget;
  tsSettings->setObjectName("tsSettings");
  PageControl->addTab(tsManage, tr("Manage"));
  PageControl->addTab(tsTelnet, tr("Telnet"));
  PageControl->addTab(tsSettings, tr("Settings"));
  FollowResize(layout_.Separator(client, "Panel2", 566), client, kWiden | kMoveDown);

  // Ends above the status bar, which would otherwise cover its lower frame.
  gbDevInfo = layout_.Group(client, "gbDevInfo", tr(" Device info "), 8, 576, 641, 82);
  QLineEdit* edDevType = layout_.Edit(gbDevInfo, "edDevType", 82, 20, 97, true);
  QLineEdit* edVers = layout_.Edit(gbDevInfo, "edVers", 272, 20, 78, true);
  QLineEdit* edSN = layout_.Edit(gbDevInfo, "edSN", 376, 20, 249, true);
  QLineEdit* edLANIfc = layout_.Edit(gbDevInfo, "edLANIfc", 96, 56, 425, true);
  layout_.LabelLeftOf(edDevType, tr("Device type"));
  layout_.LabelLeftOf(edVers, tr("Firmware vers."));
  layout_.LabelLeftOf(edSN, tr("SN"));
  layout_.LabelLeftOf(edLANIfc, tr("LAN interface "));
  ping_ = std::make_unique<TPingMonitor>(
      gbDevInfo, layout_, [this](std::optional<int32_t> roundTripMs) { RecordPing(roundTripMs); },
      [this](const QString& why) {
        // The box is unticked (the stored setting stays as the operator
        // chose) until the operator ticks it again, perhaps after widening
        // the system's setting.
        settings_->UntickPing();
        ShowNotice(why);
      });

  sbState = layout_.Place(new QStatusBar(client), "sbState", 0, 659, 652, 19);
  sbState->setSizeGripEnabled(false);
  // Notices stand beside the state's text, which the status bar always shows.
  lbNotice = new QLabel(sbState);
  lbNotice->setObjectName("lbNotice");
  lbNotice->setTextFormat(Qt::PlainText);  // notices quote device texts
  lbNotice->setStyleSheet("color: rgb(192, 0, 0);");
  // The state's text keeps the left of the bar; a notice takes at most the rest.
  lbNotice->setMaximumWidth(layout_.S(440));
  sbState->addPermanentWidget(lbNotice);
  lbSilent = new QLabel(sbState);
  lbSilent->setObjectName("lbSilent");
  lbSilent->setTextFormat(Qt::PlainText);
  lbSilent->setStyleSheet("color: rgb(192, 0, 0); font-weight: bold;");
  sbState->addPermanentWidget(lbSilent);
  auto* lbTelnet = new QLabel(sbState);
  lbTelnet->setObjectName("lbTelnet");
  sbState->addPermanentWidget(lbTelnet);
  noticeTimer_ = new QTimer(this);
  noticeTimer_->setSingleShot(true);
  // ShowInStatusBar() starts this timer anew with each notice, so a notice stands for four seconds
  // unless another replaces it, and the later one then has its own full four seconds.
  noticeTimer_->setInterval(4000);
  connect(noticeTimer_, &QTimer::timeout, lbNotice, &QLabel::clear);

  // The window implements these four interfaces itself. The parts made below are given the
  // interfaces they use, so that they do not depend on the window's class.
  TOperatorMessages& messages = *this;
  TSettingsChanges& changes = *this;
  TWindowPages& pages = *this;
  TReadingsSink& readings = *this;
  // Manage page
  const TDeviceInfoBoxes boxes{edDevType, edVers, edSN, edLANIfc};
  panel_ = std::make_unique<TDevicePanel>(tsManage, boxes, layout_, settingsInUse_, *devices_, work_, messages,
                                          readings, pages, text_, *asking_);
  // The two callbacks use settings_, which is made a few lines below; they read the member when
  // they are called and not now.
  deviceWork_ = std::make_unique<TSelectedDeviceWork>(
      TSelectedDeviceWork::TParts{*panel_, *ping_, gbDevInfo, boxes, lbSilent}, settingsInUse_, *devices_, work_,
      messages, text_, [this] { return settings_->RetryCount(); }, [this] { settings_->ShowConfiguration(); });

  console_ = std::make_unique<TConsolePage>(tsTelnet, lbTelnet, layout_, settingsInUse_, work_, messages);

  settings_ = std::make_unique<TSettingsPage>(tsSettings, layout_, settingsInUse_, messages, changes, text_);
  // Needs the scan controls of settings_, so it is made after the page. The fleet watch is made
  // only in FormCreate(), hence the check in the callback: until then no cycle counts as running.
  scan_ = std::make_unique<TScan>(settings_->Scan(), settingsInUse_, *devices_, work_, messages, pages, changes, text_,
                                  [this] { return fleet_ && fleet_->CycleRunning(); });
  PageControl->setCurrentWidget(tsSettings);
  // A larger window gives the pages (and the console) the room; what is
  // below them stays below them.
  FollowResize(PageControl, client, kWiden | kHeighten);
  console_->GrowWith(client);
  FollowResize(gbDevInfo, client, kMoveDown);
  FollowResize(sbState, client, kWiden | kMoveDown);

  Timer = new QTimer(this);
  Timer->setObjectName("Timer");
  Timer->setInterval(10000);
}

void TfrmMain::CreateMenu() {
  // Mnemonics everywhere: Alt+letter opens a menu, and never types into the focused field.
  auto* mnuFile = menuBar()->addMenu(tr("&File"));
  mnuFile->setObjectName("mnuFile");
  mnuFile->addAction(tr("&Restore previous device list"), this, [this] { Guarded(sender(), [&] { scan_->RestorePrevious(); }); })
      ->setObjectName("itmRestore");
  mnuFile->addAction(tr("Re&move device from list..."), this, [this] {
    Guarded(sender(), [&] {
      // The device is looked up by its address when the item is chosen, not when the menu is made.
      // When the lookup gives no device, nothing is removed.
      if (const DeviceRow* device = devices_->Devices().At(devices_->Devices().RowOf(devices_->SelectedAddress())))
        devices_->Remove(*device);
    });
  })->setObjectName("itmRemoveDevice");
  mnuFile->addSeparator();
  mnuFile->addAction(tr("&Export device list..."), this, [this] { Guarded(sender(), [&] { inventory_->ExportAsked(); }); })
      ->setObjectName("itmExportList");
  mnuFile->addAction(tr("&Copy device list as table"), this, [this] { Guarded(sender(), [&] { inventory_->CopyAsTable(); }); })
      ->setObjectName("itmCopyList");
  mnuFile->addSeparator();
  auto* itmExit = mnuFile->addAction(tr("E&xit"), this, [this] { Guarded(sender(), [&] { itmExitClick(); }); });
  itmExit->setObjectName("itmExit");
  auto* mnuView = menuBar()->addMenu(tr("&View"));
  mnuView->setObjectName("mnuView");
  auto* itmRefresh = mnuView->addAction(tr("&Refresh now"), this, [this] { Guarded(sender(), [&] { RefreshNow(); }); });
  itmRefresh->setObjectName("itmRefresh");
  itmRefresh->setShortcut(QKeySequence(Qt::Key_F5));
  auto* itmHistory = mnuView->addAction(tr("&History"), this, [this] { Guarded(sender(), [&] { ShowHistory(); }); });
  itmHistory->setObjectName("itmHistory");
  itmHistory->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
  auto* itmEvents = mnuView->addAction(tr("&Events"), this, [this] { Guarded(sender(), [&] { ShowEvents(); }); });
  itmEvents->setObjectName("itmEvents");
  itmEvents->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  auto* itmFleet = mnuView->addAction(tr("&Fleet"), this, [this] { Guarded(sender(), [&] { ShowFleet(); }); });
  itmFleet->setObjectName("itmFleet");
  itmFleet->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  auto* mnuHelp = menuBar()->addMenu(tr("&Help"));
  mnuHelp->setObjectName("mnuHelp");
  auto* itmRussian = mnuHelp->addAction(tr("&Russian"), this, [this] { itmHelpClick(THelpLanguage::Russian); });
  itmRussian->setObjectName("itmRussian");
  auto* itmEnglish = mnuHelp->addAction(tr("&English"), this, [this] { itmHelpClick(THelpLanguage::English); });
  itmEnglish->setObjectName("itmEnglish");
  // F1 opens the manual in the language the window speaks; the menu offers both.
  (ShownLanguage() == TInterfaceLanguage::Russian ? itmRussian : itmEnglish)->setShortcut(QKeySequence(Qt::Key_F1));
  mnuHelp->addSeparator();
  mnuHelp->addAction(tr("&About QZ Explorer"), this, [this] { itmAboutClick(); })->setObjectName("itmAbout");
}

void TfrmMain::BindHandlers() {
  // Every handler reports what escapes it on behalf of its control.
  auto bind = [this](auto* control, auto signal, void (TfrmMain::*handler)()) {
    // The control is captured along with the handler, so that Guarded() can name it as the source
    // of an exception; an exception must not travel on into Qt's event loop.
    connect(control, signal, this, [this, control, handler] { Guarded(control, [&] { (this->*handler)(); }); });
  };
  connect(PageControl, &QTabWidget::currentChanged, this, [this] {
    if (!pageChangeFromCode_) Guarded(PageControl, [&] { PageControlChange(); });
  });
  bind(Timer, &QTimer::timeout, &TfrmMain::TimerTimer);

}

// Start-up runs in a fixed order: the services, the settings files, the device list, the first
// work state, then the request settings, the timer and the trap listener. Each step reads what the
// earlier ones have set up.
void TfrmMain::FormCreate() {
  setWindowTitle(QString::fromStdString("QZ Explorer Vers." + GetVersion()));
  // A window closed before this one may have aborted the requests of its work.
  snmp::AbortRequests(false);
  // Idle() is called from the event loop only, so the work state chosen further down is first
  // acted on after the constructor has returned.
  idleDriver_ = new IdleDriver([this] { Idle(); }, this);
  fleet_ = std::make_unique<TFleetWatch>(settingsInUse_, *devices_, static_cast<TOperatorMessages&>(*this),
                                         static_cast<TReadingsSink&>(*this), static_cast<TSettingsChanges&>(*this),
                                         text_, asking_);
  auto* tray = new TFleetTray(*fleet_, static_cast<TOperatorMessages&>(*this), fleet_.get());
  connect(tray, &TFleetTray::Clicked, this, [this] { ShowFleet(); });
  inventory_ = std::make_unique<TInventoryExport>(settingsInUse_, *devices_, static_cast<TOperatorMessages&>(*this),
                                                  *fleet_);

  // Lines of the events list said while the settings are read are recorded once it starts.
  history_ = std::make_unique<THistoryRecording>([this](const QString& notice) { ShowNotice(notice); });
  // A notice given while the files are read goes through ShowNotice() to LogDeviceEvent(), which
  // relies on history_ being there. That is why history_ is made above but started only after the
  // settings files are established.
  settingsFiles_ = std::make_unique<TSettingsFiles>(
      this, settingsInUse_, [this](const QString& notice) { ShowNotice(notice); },
      [this] {
        if (settings_) settings_->ShowMoreRanges();
      });
  settingsFiles_->Establish();
  LoadProfiles();
  history_->Start(settingsInUse_.Conf, events_, [this] {
    if (eventsWindow_) static_cast<TEventsWindow*>(eventsWindow_.data())->ShowLog(events_);
  });
  // Checked before the page shows the numbers and before they are handed to the requests and pings
  // below. The error text is kept and shown at the very end of start-up.
  const std::string settingsError = settingsFiles_->ValidateNumberSettings();
  settings_->ShowSettings();

  // The scan at start adds to the list as any scan does: it is read first.
  std::error_code ignored;
  // The overload with an error code does not throw: a file whose state cannot be found out counts
  // as not there, and the list is then not loaded.
  if (std::filesystem::exists(kDeviceListFileName, ignored)) devices_->Load();
  // The first row is picked and taken over as the selection before the branch below asks
  // HasSelectedDevice(), which decides between a fill of the Manage page and the Settings page
  // with no device.
  devices_->Pick(0);
  devices_->TakeSelection();
  if (settings_->StartupScan()) {
    ShowPage(tsSettings);
    settings_->Scan().Button->setText(TScan::ButtonCaption(true));
    work_.Set(wsScan);
  } else {
    if (devices_->HasSelectedDevice()) {
      work_.Set(wsFillData);
      ShowPage(tsManage);
    } else {
      deviceWork_->ShowNoDevice();
      ShowPage(tsSettings);
      work_.Set(wsIdle);
    }
  }

  // One request object is set up here for the device work. DevicePicked() later changes only its
  // Host, so the timeout, the retries and the community stay as given here until something else
  // sets them.
  snmp::SnmpRequest.TimeOut = settingsInUse_.SNMPTimeOutValue;
  snmp::SnmpRequest.RetryCount = settingsInUse_.RetryCountValue;
  snmp::SnmpRequest.Community = settingsInUse_.Settings.ReadComm;

  ping_->ShowControls(settings_->PingChosen());
  ping_->Configure(settingsInUse_.PingTimeOutValue,
                   settingsInUse_.Conf.Value("Ping/Program", icmp::kSystemPingProgram));
  // The work states count in ticks of this timer, and the trap listener below is given
  // kRefreshTicks * 1000 as milliseconds. That conversion holds only while a tick is one second,
  // so the two must change together.
  Timer->setInterval(1000);
  Timer->start();
  fleet_->ApplySettings();
  scan_->ApplySchedule();
  // A trap's device is asked again: the selected one by the panel's refresh, any other by the fleet.
  const auto repoll = [this](const std::string& address) {
    if (address == devices_->SelectedAddress() && devices_->HasSelectedDevice())
      work_.Request(wsRefreshData);
    else
      fleet_->PollSoon(address);
  };
  traps_ = std::make_unique<TTrapListener>(settingsInUse_, *devices_, static_cast<TOperatorMessages&>(*this),
                                           static_cast<TReadingsSink&>(*this), text_, repoll, kRefreshTicks * 1000);
  traps_->Start();
  // Left to the event loop, so that main() has shown the main window before the Fleet window is
  // brought to the front.
  if (FleetSettingsFrom(settingsInUse_.Conf).Open) QTimer::singleShot(0, this, [this] { ShowFleet(); });

  // As laid out, on the screen: on a smaller one the content scrolls, and
  // the title bar and the menu stay within reach.
  QSize wanted = sizeHint();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect available = screen->availableGeometry();
    const QSize room = available.size() - QSize(kFrameAllowance, kTitleBarAllowance);
    // A scroll bar one way takes room the other way, which it must not cut.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // With room for 1350 by 660 and a scroll bar of 14 pixels, a wanted size of 652 by 720 is too
    // high: it grows to 666 by 720, and boundedTo() then cuts it to 666 by 660. The content keeps
    // its full 652 pixels of width beside the bar.
    if (wanted.height() > room.height()) wanted.rwidth() += scrollBar;
    if (wanted.width() > room.width()) wanted.rheight() += scrollBar;
    resize(wanted.boundedTo(room));
    // rect() already has the new size here; moved before resize(), the window would be centred by
    // its old one.
    move(available.center() - rect().center());
  } else {
    resize(wanted);
  }
  // A zero timer fires once the event loop runs, so the modal message opens when start-up is
  // complete and not inside the constructor. The text is captured by value because the local is
  // gone by then.
  if (!settingsError.empty())
    QTimer::singleShot(0, this, [this, settingsError] {
      HandleException(this, EConvertError(settingsError));
    });
}

// Called by the idle driver when the event queue has emptied. Run() hands over the state to work
// on and is told how the work ended: done, halted, or still running on its own. What is thrown
// inside is reported by Guarded() and counts as done, because the flag for halted is then still
// false.
void TfrmMain::Idle() {
  work_.Run([this](TWorkState state) {
    bool halted = false;
    Guarded(qApp, [&] {
      switch (state) {
        case wsScan:
          SetStatusText(tr("state Scan"));
          scan_->Start();
          break;
        case wsStopScan:
          // Does not block until the scan has ended: a pass that finds it still running leaves the
          // state alone, so that a later pass can look again.
          if (!scan_->Running()) work_.Set(wsIdle);
          break;
        case wsFillData:
          // The identity is checked before anything is filled in. Only a manageable device goes on
          // to FillChecked(); a halted one ends the work as halted, and without a device the
          // status text stays as it was.
          switch (deviceWork_->CheckIdentity()) {
            case TSelectedDeviceWork::TCheck::NoDevice:
              break;
            case TSelectedDeviceWork::TCheck::Halted:
              SetStatusText(tr("state Halted"));
              halted = true;
              break;
            case TSelectedDeviceWork::TCheck::Manageable:
              SetStatusText(tr("state Fill data"));
              deviceWork_->FillChecked();
              break;
          }
          break;
        case wsRefreshData:
          SetStatusText(tr("state Refresh data"));
          deviceWork_->Refresh();
          break;
        case wsIdle:
          SetStatusText(tr("state Idle"));
          break;
        case wsTelnet:
          console_->Watch();
          break;
        case wsHalted:
          SetStatusText(tr("state Halted"));
          break;
        default:
          break;
      }
    });
    // Start() can return while the scan is still going, and the state must then not count as
    // finished. A scan that is no longer running at this point, for instance because it could not
    // start, ends like other work.
    if (state == wsScan && scan_->Running()) return TWorkStateMachine::TEnd::RunsOn;
    return halted ? TWorkStateMachine::TEnd::Halted : TWorkStateMachine::TEnd::Done;
  });
}

void TfrmMain::TimerTimer() {
  const bool selected = devices_->HasSelectedDevice();
  // Tick() stands first on purpose: it must be called on each tick, also when pings are switched
  // off. With the operands swapped, unticking the ping box would stop the counting for the
  // refreshes as well.
  if (work_.Tick(OnDevicePage(), selected) == TWorkStateMachine::TTickWork::Ping && settings_->PingChosen())
    ping_->Ping(devices_->SelectedAddress());
}

void TfrmMain::PageControlChange() {
  // While a scan is the work, a choice of another page is undone. ShowPage() suppresses this
  // handler during its own switch, so going back does not call it again.
  if (work_.State() == wsScan) {
    ShowPage(tsSettings);
    return;
  }
  QWidget* page = PageControl->currentWidget();
  if (page == tsManage) {
    if (!devices_->HasSelectedDevice()) {
      deviceWork_->ShowNoDevice();
      // Without a device the page asks for the halted state; with one, each visit to the page asks
      // for a new fill.
      work_.Request(wsHalted);
    } else {
      work_.Request(wsFillData);
      gbDevInfo->show();
      gbDevSel->show();
    }
  } else if (page == tsTelnet) {
    console_->ShowAddress(devices_->Selection().SelectedAddress());
    gbDevInfo->show();
    gbDevSel->show();
  } else {
    // The Settings page hides only the device's info; the lists in gbDevSel stay usable, since a
    // pick there leads to the Manage page.
    gbDevInfo->hide();
  }
}

// Locks the Settings page and the device lists together. The tabs and the menu are not touched
// here; during a scan PageControlChange() keeps the operator on the Settings page.
void TfrmMain::EnableControls(bool enabled) {
  settings_->Enable(enabled);
  gbDevSel->setEnabled(enabled);
}

void TfrmMain::ListsChanged() {
  // scan_, fleet_ and traps_ are made later than the device listing that reports changes, so each
  // is checked before use; settings_ is not, and must exist by the first change. The hint for a
  // first start needs an empty list and no running scan.
  settings_->ShowFirstStartHint(devices_->Selection().Empty() && !(scan_ && scan_->Running()));
  if (fleet_) fleet_->ListChanged();
  if (traps_) traps_->ListChanged();
  devices_->KeepSessionsInUse();
}

void TfrmMain::DevicePicked() {
  PageControl->setFocus();
  // A device picked on the Settings page is shown.
  if (PageControl->currentWidget() == tsSettings) ShowPage(tsManage);
  // Takes over the picked row first: the request's host and the console's address below are read
  // from the selection. ShowPage() above runs no page handler, so the fill is requested once, by
  // the last line.
  devices_->TakeSelection();
  snmp::SnmpRequest.Host = devices_->SelectedAddress();
  console_->ShowAddress(QString::fromStdString(devices_->SelectedAddress()));
  // A fill requested while other work runs starts when that work ends.
  work_.Request(wsFillData);
}

void TfrmMain::HandleException(const QObject*, const std::exception& error) {
  // The operator is told what went wrong; which of the program's classes saw it is no help to them.
  const QString text = CoreText(error.what());
  QMessageBox box(QMessageBox::Critical, "QZ Explorer", text, QMessageBox::Ok);
  box.setObjectName("exceptionMessage");
  // exec() runs an event loop of its own. While the box is open it is the active modal widget,
  // which keeps the idle driver from starting work behind it.
  box.exec();
}

void TfrmMain::itmHelpClick(THelpLanguage language) {
  const std::string document = HelpDocument(language, QDir::currentPath().toStdString(),
                                            SharedDataFolder(QCoreApplication::applicationDirPath().toStdString()));
  // An empty path means that no help document was found for this language. The message then names
  // the compiled help file, so that the operator knows which file to put there.
  if (document.empty()) {
    QMessageBox::information(
        this, "QZ Explorer",
        tr("The help file %1 is not there.")
            .arg(QDir::toNativeSeparators("./Help/" + QString::fromStdString(CompiledHelpName(language)))));
    return;
  }
  OpenWithDesktop(QUrl::fromLocalFile(QString::fromStdString(document)));
}

// Where the desktop has no browser or viewer to start, the operator learns
// what to open by hand instead of nothing happening.
void TfrmMain::OpenWithDesktop(const QUrl& url) {
  // The qualified name calls the free function; without it the call would find this method. The
  // address is captured by value, so the callback may also run after this method has returned.
  qz::app::OpenWithDesktop(url, this, [this, url] {
    const QString where = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString();
    QMessageBox box(QMessageBox::Information, "QZ Explorer",
                    tr("No browser or viewer could be started to open %1").arg(where), QMessageBox::Ok, this);
    box.setObjectName("cannotOpenMessage");
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
  });
}

void TfrmMain::itmExitClick() {
  if (UnsentTextsMayGo()) Exit();
}

// Returns true when the program may end: nothing is unsent, or the operator answered Yes. No is
// the default button, and closing the box without an answer counts as No, so that a stray key
// press discards nothing.
bool TfrmMain::UnsentTextsMayGo() {
  const QStringList unsent = panel_->UnsentTexts();
  if (unsent.isEmpty()) return true;
  QMessageBox box(QMessageBox::Question, "QZ Explorer",
                  tr("%1 was not sent to the device. Exit and discard it?").arg(unsent.join(", ")),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setObjectName("unsentTextsMessage");
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void TfrmMain::Exit() {
  work_.Set(wsIdle);
  // The Fleet window opens again at the next start as it is now.
  const char* const fleetOpen = fleetWindow_ && fleetWindow_->isVisible() ? "1" : "0";
  // A missing entry counts as "0", so the file is written only when the state really differs from
  // the stored one.
  if (settingsInUse_.Conf.Value("Fleet/Open", "0") != fleetOpen) {
    settingsInUse_.Conf.Set("Fleet/Open", fleetOpen);
    SaveConf();
  }
  // Closed before the requests are aborted: work that comes back from a failed request must
  // already find Closing() true, or it would take the failure for a device that does not answer.
  work_.Close();
  // Device work in progress ends at its next request: every request fails at
  // once from here on, and the work checks Closing() before using anything.
  snmp::AbortRequests(true);
  scan_->AskToStop();
  console_->Disconnect();
  // Only asks the event loop to end. The parts are taken down later, in the destructor, after
  // exec() has returned in main().
  QCoreApplication::quit();
}

// Clearing the flag causes another state change, but that one arrives without the maximised bit,
// so the handler does not go round in a loop.
void TfrmMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // No maximise box: a request to maximise from elsewhere leaves the size as it is.
  if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized))
    setWindowState(windowState() & ~Qt::WindowMaximized);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // Exit() closes the work, so a close event that arrives after it passes without asking the
  // operator a second time.
  if (!work_.Closing() && !UnsentTextsMayGo()) {
    event->ignore();
    return;
  }
  // Guarded, so that an exception while the settings are saved is reported and the window still
  // closes.
  Guarded(this, [&] { Exit(); });
  event->accept();
}

void TfrmMain::KeepReading(history::TReading&& reading) {
  // The fleet watch takes the outcome from the panel, an unanswered pass included, so it needs no
  // request of its own for that. It does not use the reading, which is moved on to the history
  // afterwards.
  fleet_->TakePanelReading(panel_->Model(), !panel_->PassUnanswered(), snmp::SnmpProblem);
  history_->RecordReading(std::move(reading));
}

void TfrmMain::RecordWrite(history::TWriteKind kind, const QString& object, const QString& written,
                           const std::string& result, const QString& readBack) {
  history_->RecordWrite(devices_->SelectedKey(), kind, object, written, result, readBack);
}

void TfrmMain::RecordHistory(history::TBatch&& batch) { history_->Record(std::move(batch)); }

void TfrmMain::RecordPing(std::optional<int32_t> roundTripMs) {
  fleet_->TakePing(devices_->SelectedAddress(), roundTripMs);
  history_->RecordPing(devices_->SelectedKey(), roundTripMs);
}

void TfrmMain::ShowHistory() {
  if (QWidget* window = ShowHistoryWindow(historyWindow_, this, *history_, devices_->SelectedKey(), settingsInUse_.Limits))
    BringToFront(window);
}

void TfrmMain::LoadProfiles() {
  if (const QString problems = settingsFiles_->LoadProfiles(); !problems.isEmpty()) ShowNotice(problems);
  devices_->KeepSessionsInUse();
}

void TfrmMain::ProfilesChanged() {
  SaveConf();
  LoadProfiles();
  // The Fleet window names the profile each device is asked with.
  if (fleet_) fleet_->ListChanged();
}

void TfrmMain::SaveConf() { settingsFiles_->SaveConf(); }

void TfrmMain::RereadConf() { settingsFiles_->RereadConf(); }

// The texts are shown again in each place that displays them: the lists, the panel and the
// communities. No fill is requested here.
void TfrmMain::CodePageChanged() {
  SaveConf();
  devices_->Selection().ShowTexts();
  panel_->ShowTexts();
  settings_->ShowCommunities();
}

void TfrmMain::PingSwitched(bool on) { ping_->ShowControls(on); }

void TfrmMain::PingTimeoutChanged() { ping_->SetTimeout(settingsInUse_.PingTimeOutValue); }

void TfrmMain::ShowDevicePage() { ShowPage(tsManage); }

bool TfrmMain::OnDevicePage() const { return PageControl->currentWidget() == tsManage; }

void TfrmMain::ShowPage(QWidget* page) {
  // setCurrentWidget() emits currentChanged before it returns, so the flag covers the handler's
  // whole run. Without it, each switch to the Manage page from code would request a fill of its
  // own, beside the one its caller asks for.
  pageChangeFromCode_ = true;
  PageControl->setCurrentWidget(page);
  pageChangeFromCode_ = false;
  // The Settings page never shows the device's info, however it was reached;
  // the lists stay on every page.
  gbDevInfo->setVisible(page != tsSettings);
}

void TfrmMain::SetStatusText(const QString& text) {
  if (sbState->currentMessage() != text) sbState->showMessage(text);
}

// Logged without a device label, as a matter of the program itself. ShowDeviceNotice() shows the
// text in the same way but logs it under the selected device.
void TfrmMain::ShowNotice(const QString& text, TNotice kind) {
  ShowInStatusBar(text, kind);
  LogDeviceEvent({}, text, kind == TNotice::Problem);
}

void TfrmMain::ShowDeviceNotice(const QString& text, TNotice kind) {
  ShowInStatusBar(text, kind);
  LogEvent(text, kind == TNotice::Problem);
}

void TfrmMain::ShowInStatusBar(const QString& text, TNotice kind) {
  lbNotice->setStyleSheet(kind == TNotice::Problem ? "color: rgb(192, 0, 0);" : "");
  lbNotice->setText(text);
  // The label has a maximum width and can cut a long notice; the tooltip gives the whole text.
  lbNotice->setToolTip(PlainToolTip(text));
  noticeTimer_->start();
}

// Gives the full path in the system's notation: with the working folder /home/op/qz, the name
// "./a/../b.conf" becomes "/home/op/qz/b.conf". The file need not exist.
QString FileShown(const QString& name) {
  return QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(name)));
}

void TfrmMain::LogEvent(const QString& text, bool problem) {
  const std::string name = devices_->Selection().NameOf(devices_->SelectedRow()).toStdString();
  LogDeviceEvent(DeviceLabel(name, devices_->SelectedAddress()), text, problem);
}

void TfrmMain::LogDeviceEvent(const std::string& device, const QString& text, bool problem) {
  const TEvent& event = events_.Add({QDateTime::currentMSecsSinceEpoch(), device, text.toStdString(), problem});
  // Recorded whether or not the events window is open, and for repeats too, so that the history
  // follows the list. Only the display below depends on the window.
  history_->RecordEvent(event);
  if (!eventsWindow_) return;
  auto* window = static_cast<TEventsWindow*>(eventsWindow_.data());
  if (events_.LastWasRepeat())
    window->ShowRepeat(event);
  else
    window->Append(event);
}

void TfrmMain::ShowFleet() {
  fleet_->SetWatching(true);
  if (!fleetWindow_) {
    fleetWindow_ = new TFleetWindow(*fleet_, settingsInUse_, *devices_, work_, static_cast<TWindowPages&>(*this),
                                    static_cast<TSettingsChanges&>(*this), text_, this);
    fleetWindow_->setAttribute(Qt::WA_DeleteOnClose);
  }
  // Stored as soon as the window is asked for, so that a session that ends without Exit() still
  // opens it at the next start; Exit() writes "0" when it is no longer visible. Opened at start-up
  // by this same setting, it causes no write.
  if (settingsInUse_.Conf.Value("Fleet/Open") != "1") {
    settingsInUse_.Conf.Set("Fleet/Open", "1");
    SaveConf();
  }
  BringToFront(fleetWindow_);
}

void TfrmMain::BringToFront(QWidget* window) {
  // show() alone leaves a minimised window minimised: asked for, it comes back.
  window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  window->show();
  // raise() changes only the stacking order; activateWindow() is what asks for the keyboard focus.
  window->raise();
  window->activateWindow();
}

void TfrmMain::SelectDevice(int row) {
  // A row that is not in the list is ignored, so a caller may pass one that has since gone.
  // DevicePicked() then does what a pick by the operator does, the fill included.
  if (!devices_->Devices().At(row)) return;
  devices_->Pick(row);
  DevicePicked();
  raise();
  activateWindow();
}

void TfrmMain::ShowEvents() {
  if (!eventsWindow_) {
    eventsWindow_ = new TEventsWindow(events_, this);
    // Closing deletes the window and the guarded pointer empties itself, so the test above makes a
    // new one at the next call.
    eventsWindow_->setAttribute(Qt::WA_DeleteOnClose);
  }
  BringToFront(eventsWindow_);
}

void TfrmMain::RefreshNow() { work_.RefreshNow(OnDevicePage(), devices_->HasSelectedDevice()); }

void TfrmMain::itmAboutClick() {
  const QString folder = QDir::toNativeSeparators(QDir::currentPath());
  // The text is rich text, so the paths are escaped. Both go into one arg() call, which replaces
  // %4 and %5 in a single pass: a folder whose name contains "%5" stays as it is.
  QMessageBox::about(this, tr("About QZ Explorer"),
                     tr("<b>QZ Explorer %1.%2.%3</b><p>Finds, watches and sets up the maker's SNMP devices.</p>"
                             "<p>Licence: proprietary; see the copyright file that came with the program.</p>"
                             "<p>Settings, device list and history: %4<br>Device description files: %5</p>")
                         .arg(kVersionMajor)
                         .arg(kVersionMinor)
                         .arg(kVersionRelease)
                         .arg(folder.toHtmlEscaped(),
                              QDir::toNativeSeparators(QDir::current().absoluteFilePath("DeviceFiles")).toHtmlEscaped()));
}

}  // namespace qz::app
