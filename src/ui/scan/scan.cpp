/*
 * Runs the address scan on a worker thread and brings its outcome back to the window's thread,
 * where the device list and the page are updated. The operator's scan goes from ButtonClick
 * through the work state to Start and Finish, and the timer's goes from RescanWhenFree to
 * FinishScheduled. Both share one thread, one stop flag and running_, so only one scan runs at a
 * time. Each finisher calls Stop first, which joins the thread and makes room for the next scan.
 * RestorePrevious works on the list files alone and refuses while a scan runs.
 */
#include "scan.h"

#include <ctime>
#include <optional>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "core_text.h"
#include "counted_text.h"
#include "desktop_notifier.h"
#include "device_listing.h"
#include "exception_report.h"
#include "global_data.h"
#include "net.h"
#include "net_errors.h"
#include "process_hooks.h"
#include "scan_range.h"
#include "text.h"
#include "text_file.h"
#include "window_services.h"
#include "work_state_machine.h"

namespace qz::app {
namespace {

// Lines of changes the scan's summary box shows.
constexpr size_t kMostSummaryLines = 1000;
// How soon a scheduled rescan that found other network work running tries again.
constexpr int kRescanRetryMs = 2000;

}  // namespace

// Only wires the button and the timer; no rescan is scheduled until ApplySchedule starts the
// timer. The settings, the listing, the work states and the other services are kept by reference,
// so they must outlive this object. The timer is a child of this object and goes with it.
TScan::TScan(TScanControls controls, const GlobalData& settings, TDeviceListing& devices, TWorkStateMachine& work,
             TOperatorMessages& messages, TWindowPages& pages, TSettingsChanges& changes, TTextRule text,
             std::function<bool()> busy)
    : controls_(controls),
      settingsInUse_(settings),
      devices_(devices),
      work_(work),
      messages_(messages),
      pages_(pages),
      changes_(changes),
      textRule_(text),
      busy_(std::move(busy)),
      schedule_(new QTimer(this)),
      notifier_(new TDesktopNotifier([this](const QString& why) { messages_.ShowNotice(why); }, this)) {
  connect(controls_.Button, &QPushButton::clicked, this, [this] { Guarded(controls_.Button, [&] { ButtonClick(); }); });
  connect(schedule_, &QTimer::timeout, this, [this] { Guarded(this, [&] { RescanWhenFree(); }); });
}

// An error in the period is told first, and then the seconds alone decide: without a value the
// timer stops, so a schedule set earlier ends too. Starting a timer that already runs begins its
// interval afresh.
void TScan::ApplySchedule() {
  const TRescanPeriod period = RescanPeriod(settingsInUse_.Conf.Value("Scan/Every"));
  if (!period.Error.empty()) messages_.ShowNotice(QString::fromStdString(period.Error + "; no scheduled rescans"));
  if (!period.Seconds) {
    schedule_->stop();
    return;
  }
  // The timer counts milliseconds: a period of 3600 seconds becomes 3,600,000.
  schedule_->start(*period.Seconds * 1000);
}

// Called by the timer and by its own retries. When something else is running it comes back after
// kRescanRetryMs instead of losing this turn, and the check for closing ends that chain of
// retries.
void TScan::RescanWhenFree() {
  if (work_.Closing()) return;
  // Never two scans at once, nor a scan beside the fleet's cycle: it waits.
  if (running_ || work_.State() == wsScan || busy_()) {
    QTimer::singleShot(kRescanRetryMs, this, [this] { Guarded(this, [&] { RescanWhenFree(); }); });
    return;
  }
  // The conf is read again before the request is built, because RequestOfSettings takes whatever
  // settingsInUse_ holds at that moment.
  changes_.RereadConf();
  const TScanRequest request = RequestOfSettings();
  const uint64_t total = ScanAddressCount(ScanRangesOf(request));
  // Nobody may be at the screen to confirm, so a range that Start would ask about is skipped here
  // with a notice. The timer keeps running, so the next turn checks the range again.
  if (total == 0 || total > kUnconfirmedScanAddresses) {
    messages_.ShowNotice(tr("Scheduled rescan skipped: the range %1 to %2 holds %3 addresses")
                           .arg(QString::fromStdString(settingsInUse_.Settings.StartIP),
                                QString::fromStdString(settingsInUse_.Settings.StopIP))
                           .arg(total));
    return;
  }
  // Both flags are set before the thread starts: running_ holds off other scans, and scheduled_
  // lets Start see that the operator's scan has to wait for this one. No progress callback is
  // given, so the bar and the text of the page stay as they are.
  running_ = true;
  scheduled_ = true;
  RunOnThread(request, {}, [this](const TScanOutcome& outcome) { FinishScheduled(outcome); });
}

// The thread of the scan before must already be joined, since assigning to a std::thread that is
// still joinable ends the program. Both callers make sure of it by going on only when running_ is
// false, which Stop sets after the join.
void TScan::RunOnThread(const TScanRequest& request, std::function<void(const TScanProgress&)> progress,
                        std::function<void(const TScanOutcome&)> finish) {
  // Cleared here because Stop leaves the flag set; otherwise the new scan would start already told
  // to stop.
  stop_ = false;
  // Kept as they were asked for, so that TakeOutcome judges the outcome by the ranges of this scan
  // and not by settings changed since.
  scannedRanges_ = ScanRangesOf(request);
  // Without profiles the scan is the SNMPv1 scan it always was.
  const TProfileChoice& profiles = settingsInUse_.Profiles;
  // An empty optional means that no profiles are configured, which is not the same as a configured
  // list.
  std::optional<std::vector<TCredentialProfile>> tried;
  if (profiles.Configured()) tried = profiles.Profiles;
  // The request, the profiles and the callbacks are captured by value, because the caller's
  // variables are gone while the thread still runs.
  thread_ = std::thread([this, request, tried, progress = std::move(progress), finish = std::move(finish)] {
    // Held by a shared pointer, so copying the posted callback does not copy all the rows found.
    auto outcome = std::make_shared<TScanOutcome>(RunScan(request, tried, stop_, progress));
    // finish has to run on the window's thread: it touches widgets, and it calls Stop, which joins
    // this worker. A thread cannot join itself.
    PostToWindowThread(this, [this, outcome = std::move(outcome), finish] { Guarded(this, [&] { finish(*outcome); }); });
  });
}

// Reads the settings as they are and does not refresh them, so callers reread the conf first. Both
// kinds of scan build their request here and therefore ask the same addresses in the same way.
TScanRequest TScan::RequestOfSettings() const {
  TScanRequest request;
  request.Start = settingsInUse_.StartIPValue;
  request.Stop = settingsInUse_.StopIPValue;
  request.Communities =
      ScanCommunities(settingsInUse_.Settings.ReadComm, settingsInUse_.Conf.Value("Scan/Communities"));
  request.TimeoutMs = settingsInUse_.SNMPTimeOutValue;
  request.Tries = settingsInUse_.RetryCountValue;
  // [Scan] Ranges: what is not a range was said when the scan was asked for.
  request.MoreRanges = ParseScanRanges(settingsInUse_.Conf.Value("Scan/Ranges")).Ranges;
  return request;
}

// The quiet counterpart of Finish: it takes the outcome into the list but leaves the button, the
// progress bar and the chosen page alone. No notice appears when nothing changed or when the list
// could not be taken.
void TScan::FinishScheduled(const TScanOutcome& outcome) {
  // Joins the worker and clears running_, without which the Start below would turn back at once.
  Stop();
  scheduled_ = false;
  if (work_.Closing()) return;
  if (outcome.SocketError != 0) {
    messages_.ShowNotice(tr("Scheduled rescan could not start: %1")
                           .arg(CoreText(telnet::SocketErrorText(outcome.SocketError))));
  } else if (const auto changes = TakeOutcome(outcome); changes && !changes->empty()) {
    const QString words = ChangeWordsShown(*changes);
    notifier_->Notify(tr("QZ Explorer: rescan"), words);
    messages_.ShowNotice(tr("Rescan: %1").arg(words), TNotice::Confirmation);
  }
  // An operator's scan asked for during the rescan starts now, even if the rescan failed. The flag
  // is cleared first, because Start can open a message box, which runs an event loop of its own.
  if (operatorWaits_) {
    operatorWaits_ = false;
    Start();
  }
}

// Destroying a std::thread that is still joinable ends the program, so the worker is stopped and
// joined before the members go.
TScan::~TScan() { Stop(); }

// The caption serves as the button's state. It changes at the click, before the requested work
// runs, so a second click is already read as the opposite wish.
void TScan::ButtonClick() {
  if (controls_.Button->text() == ButtonCaption(false)) {
    controls_.Button->setText(ButtonCaption(true));
    work_.Request(wsScan);
  } else {
    controls_.Button->setText(ButtonCaption(false));
    // Only asks the worker to end. running_ stays true until Finish has joined the thread, so no
    // other scan can start in between.
    stop_ = true;
    work_.Request(wsStopScan);
  }
}

// Everything that can turn the scan down comes before the controls are disabled and running_ is
// set, so the early returns have only the caption and the text to put right.
void TScan::Start() {
  if (running_) {
    // During a scheduled rescan the request is remembered for FinishScheduled; during a scan of
    // the operator's own it is simply dropped.
    operatorWaits_ = scheduled_;
    return;
  }
  changes_.RereadConf();
  // Names only the first entry that is not a range. The scan goes on with the entries that could
  // be read.
  if (const auto wrong = ParseScanRanges(settingsInUse_.Conf.Value("Scan/Ranges")).NotRanges; !wrong.empty())
    messages_.ShowNotice(tr("[Scan] Ranges: \"%1\" is not a range (FIRST-LAST, an address or a block such as "
                          "10.0.4.0/22); it is not scanned")
                           .arg(QString::fromStdString(wrong.front())));
  const TScanRequest request = RequestOfSettings();
  const uint64_t total = ScanAddressCount(ScanRangesOf(request));
  const QString first = QString::fromStdString(settingsInUse_.Settings.StartIP);
  const QString last = QString::fromStdString(settingsInUse_.Settings.StopIP);
  const QString more = QString::fromStdString(settingsInUse_.Conf.Value("Scan/Ranges"));
  const bool oneRange = request.MoreRanges.empty();
  if (total == 0) {
    // A typing slip in the range must not cost the operator the device list.
    controls_.Button->setText(ButtonCaption(false));
    controls_.Said->setText(tr("No address to scan"));
    QMessageBox::warning(
        controls_.Button->window(), "QZ Explorer",
        oneRange ? tr("Nothing was scanned: the range %1 to %2 holds no address. The device list is kept.").arg(first, last)
                 : tr("Nothing was scanned: the ranges %1 to %2 and %3 hold no address. The device list is kept.")
                       .arg(first, last, more));
    return;
  }
  // This question and the skipping of scheduled rescans share one limit: exactly
  // kUnconfirmedScanAddresses is still scanned unasked, one more is not.
  if (total > kUnconfirmedScanAddresses &&
      QMessageBox::question(
          controls_.Button->window(), "QZ Explorer",
          (oneRange ? tr("The range %1 to %2 holds %3 addresses. Scan them all?").arg(first, last)
                    : tr("The ranges %1 to %2 and %3 hold %4 addresses. Scan them all?").arg(first, last, more))
              .arg(total)) != QMessageBox::Yes) {
    controls_.Button->setText(ButtonCaption(false));
    return;
  }
  // From here on Finish has to undo what is set: the disabled controls, running_ and the caption.
  pages_.EnableControls(false);
  running_ = true;
  controls_.Progress->setValue(0);
  // The shared SNMP request gets the same timeout, retries and read community as the scan's own
  // request. A scheduled rescan leaves it untouched.
  snmp::SnmpRequest.TimeOut = settingsInUse_.SNMPTimeOutValue;
  snmp::SnmpRequest.RetryCount = settingsInUse_.RetryCountValue;
  snmp::SnmpRequest.Community = settingsInUse_.Settings.ReadComm;

  // Progress counts in 32 bits, so a larger total is capped: 4,294,967,296 addresses would
  // otherwise wrap to 0 and are shown as 4,294,967,295.
  ShowProgress({0, static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX)), 0});
  // The progress callback is called on the worker, so it posts a copy of the numbers to the
  // window's thread instead of touching the widgets itself.
  RunOnThread(
      request,
      [this](const TScanProgress& progress) { PostToWindowThread(this, [this, progress] { ShowProgress(progress); }); },
      [this](const TScanOutcome& outcome) { Finish(outcome); });
}

void TScan::ShowProgress(const TScanProgress& progress) {
  // Progress posted before the scan ended may arrive after Stop; it must not overwrite the final
  // text.
  if (!running_) return;
  // The bar counts in thousandths: 64 of 254 settled gives 64000 / 254 = 251. The product is made
  // in 64 bits because 32 would overflow above 4,294,967 settled addresses. A total of 0 shows an
  // empty bar and avoids the division.
  controls_.Progress->setValue(progress.Total ? static_cast<int>(uint64_t{1000} * progress.Settled / progress.Total) : 0);
  controls_.Said->setText(tr("Asked %1 of %2, found %3").arg(progress.Settled).arg(progress.Total).arg(progress.Found));
}

// Blocks the window's thread until the scan returns. It may be called again or without any scan,
// since only a joinable thread is joined. running_ is not atomic, so this belongs on the window's
// thread.
void TScan::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  running_ = false;
}

// Ends the operator's scan. One stopped with the button comes here too, and what it found is taken
// into the list in the same way as a full scan's.
void TScan::Finish(const TScanOutcome& outcome) {
  Stop();
  // Leaving the program in the middle of a scan keeps the file as it was.
  if (work_.Closing()) return;
  if (outcome.SocketError != 0) {
    // Nothing was asked: the list still holds, with the device that was chosen.
    controls_.Button->setText(ButtonCaption(false));
    controls_.Said->setText(tr("Scan failed"));
    controls_.Progress->setValue(0);
    pages_.EnableControls(true);
    // Idle is set only while the state still belongs to the scan, so that other work set meanwhile
    // is not overwritten.
    if (work_.State() == wsScan || work_.State() == wsStopScan) work_.Set(wsIdle);
    QMessageBox::warning(controls_.Button->window(), "QZ Explorer",
                         tr("The scan could not start: %1 The device list is kept.")
                             .arg(CoreText(telnet::SocketErrorText(outcome.SocketError)))
                             .simplified());
    return;
  }
  controls_.Button->setText(ButtonCaption(false));
  controls_.Progress->setValue(0);
  const auto changes = TakeOutcome(outcome);
  // Counts what this scan found, which can be fewer than the list holds, because listed devices
  // that did not answer are kept.
  ShowDeviceCount(outcome.Rows.size());
  pages_.EnableControls(true);
  if (work_.State() == wsScan || work_.State() == wsStopScan) work_.Set(wsIdle);
  // What a scan found is shown at once: the panel of the device chosen, or of the first.
  if (devices_.HasSelectedDevice()) {
    pages_.ShowDevicePage();
    work_.Request(wsFillData);
  }
  if (changes) ShowSummary(*changes);
}

// Works out the new list from the listed devices and the outcome, and reports changes only once
// the window has taken that list. An empty optional means it was not taken, while an empty vector
// means nothing changed.
std::optional<std::vector<TListChange>> TScan::TakeOutcome(const TScanOutcome& outcome) {
  const GlobalData& data = settingsInUse_;
  TListAfterScan after = ListAfterScan(devices_.Listed(), outcome, scannedRanges_, ScanTimeText(std::time(nullptr)),
                                       data.Settings.ReadComm, false);
  if (!devices_.TakeListed(after.Listed)) return std::nullopt;
  // The changes are a member of a local, which a plain return would copy; hence the explicit move.
  return std::move(after.Changes);
}

void TScan::ShowDeviceCount(size_t found) { controls_.Said->setText(tr("Devices found: %1").arg(found)); }

void TScan::ShowSummary(const std::vector<TListChange>& changes) {
  if (changes.empty()) return;
  // The box shows a bounded part (devices may send long texts, and a range
  // may change whole); Copy gives every line whole.
  QString summary;
  // The changes are gathered twice: summary holds every line for Copy, and lines is what the box
  // cuts at kMostSummaryLines.
  std::vector<std::string> lines;
  for (const TListChange& change : changes) {
    const QString line = ChangeShown(change);
    summary += line + "\n";
    lines.push_back(line.toStdString());
  }
  auto* box = new QMessageBox(QMessageBox::Information, "QZ Explorer",
                              tr("The scan found these changes against the previous list:"), QMessageBox::Ok,
                              controls_.Button->window());
  box->setObjectName("scanSummary");
  box->setInformativeText(CountedText(changes.size(), TCountedNoun::Change));
  // The lines scroll in a list of their own, above the buttons: a range that
  // changed whole does not make a box taller than the screen.
  auto* shown = new QPlainTextEdit(
      QString::fromStdString(ShownChanges(lines, kMostSummaryLines, tr("... and %1 more (Copy takes them all)").toStdString())),
      box);
  shown->setObjectName("scanChanges");
  shown->setReadOnly(true);
  shown->setLineWrapMode(QPlainTextEdit::NoWrap);
  shown->setMinimumSize(520, 120);
  shown->setMaximumHeight(320);
  // The list takes the row of the buttons, and the buttons move one down: buttons in row 3 leave
  // the list in row 3 and go to row 4. Their position is read before they are removed, since
  // afterwards the grid no longer knows it.
  if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
    if (auto* buttons = box->findChild<QDialogButtonBox*>(); buttons && grid->indexOf(buttons) >= 0) {
      int row = 0, column = 0, rows = 0, columns = 0;
      grid->getItemPosition(grid->indexOf(buttons), &row, &column, &rows, &columns);
      grid->removeWidget(buttons);
      grid->addWidget(shown, row, 0, 1, grid->columnCount());
      grid->addWidget(buttons, row + 1, 0, 1, grid->columnCount());
    }
  }
  QPushButton* copy = box->addButton(tr("Copy"), QMessageBox::ActionRole);
  copy->disconnect();  // copying leaves the box open
  // The lambda owns a copy of the text, because this function has long returned when the button is
  // clicked.
  connect(copy, &QPushButton::clicked, box, [summary] { QGuiApplication::clipboard()->setText(summary); });
  // Without an escape button a message box refuses to be closed, and with
  // it the program's end asked for from outside (the desktop's logout).
  box->setEscapeButton(QMessageBox::Ok);
  // show() returns at once and nobody keeps the pointer, so the box deletes itself when it is
  // closed.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
}

QString TScan::ChangeShown(const TListChange& change) const {
  return QString::fromStdString(ChangeLine(
      change, SaidInWindow, [this](const std::string& bytes) { return textRule_.Shown(bytes).toStdString(); }));
}

// Counts of zero are left out, and only the first one shown names the devices: 3 not found and 1
// changed read as "3 devices not found, 1 changed".
QString TScan::ChangeWordsShown(const std::vector<TListChange>& changes) {
  const auto [gone, notFound, added, changed] = CountListChanges(changes);
  // The first count names the devices; the others follow it.
  QStringList words;
  bool untranslated = false;
  const auto add = [&](uint64_t count, const char* first, const char* following) {
    if (count == 0) return;
    const std::optional<QString> said = TranslatedCount("TScan", words.empty() ? first : following, count);
    untranslated = untranslated || !said;
    words << said.value_or(QString());
  };
  // Both forms are the same here because this count is added first and so can never follow
  // another.
  add(gone, QT_TRANSLATE_N_NOOP("TScan", "%n device(s) gone"), QT_TRANSLATE_N_NOOP("TScan", "%n device(s) gone"));
  add(notFound, QT_TRANSLATE_N_NOOP("TScan", "%n device(s) not found"), QT_TRANSLATE_N_NOOP("TScan", "%n not found"));
  add(added, QT_TRANSLATE_N_NOOP("TScan", "%n device(s) new"), QT_TRANSLATE_N_NOOP("TScan", "%n new"));
  add(changed, QT_TRANSLATE_N_NOOP("TScan", "%n device(s) changed"), QT_TRANSLATE_N_NOOP("TScan", "%n changed"));
  // One missing translation sends the whole text to ScanChangeWords, so that a notice does not mix
  // words from two sources.
  return untranslated ? QString::fromStdString(ScanChangeWords(changes)) : words.join(", ");
}

void TScan::RestorePrevious() {
  // A running scan will replace the list when it finishes, so the two must not work on it
  // together.
  if (running_) return;
  // The previous list is held in memory from here on, because its file is overwritten below with
  // the current one.
  const TFileRead previous = ReadFile(kPreviousDeviceListFileName);
  if (!previous.Error.empty()) {
    if (FileExistsAtAll(kPreviousDeviceListFileName))
      QMessageBox::warning(controls_.Button->window(), "QZ Explorer",
                           tr("The previous device list %1 cannot be read: %2.")
                               .arg(FileShown(kPreviousDeviceListFileName), QString::fromLocal8Bit(previous.Error.c_str())));
    else
      QMessageBox::information(controls_.Button->window(), "QZ Explorer", tr("There is no previous device list to restore."));
    return;
  }
  // Parsed here only for the count in the question; whether the list was cut is told after the
  // restore.
  bool previousCut = false;
  const size_t previousCount = ParseDeviceList(previous.Bytes, &previousCut).size();
  if (QMessageBox::question(controls_.Button->window(), "QZ Explorer",
                            tr("Replace the device list (%1) with the previous one (%2)? The list shown now "
                                    "becomes the previous one, so this can be taken back.")
                                .arg(CountedText(devices_.Devices().Rows().size(), TCountedNoun::Device),
                                     CountedText(previousCount, TCountedNoun::Device))) != QMessageBox::Yes)
    return;
  // The lists change places, so that a restore can itself be taken back.
  const std::string current = ReadWholeFile(kDeviceListFileName);
  // The previous file is written only after the list file was, so a failure of the first write
  // leaves the previous list untouched.
  std::string failure = WriteWholeFile(kDeviceListFileName, previous.Bytes);
  if (failure.empty()) failure = WriteWholeFile(kPreviousDeviceListFileName, current);
  if (!failure.empty()) {
    QMessageBox::warning(controls_.Button->window(), "QZ Explorer",
                         tr("The previous device list could not be restored: %1.")
                             .arg(QString::fromLocal8Bit(failure.c_str())));
    return;
  }
  bool cut = false;
  const std::vector<DeviceRow> rows = ParseDeviceList(previous.Bytes, &cut);
  devices_.ShowRows(rows);
  ShowDeviceCount(rows.size());
  if (cut) devices_.WarnCut(kPreviousDeviceListFileName);
  // Unlike Finish, this does not switch pages: the device's data is filled again only if its page
  // is already open.
  if (devices_.HasSelectedDevice() && pages_.OnDevicePage()) work_.Request(wsFillData);
  QMessageBox::information(controls_.Button->window(), "QZ Explorer",
                           tr("Restored the previous device list: %1.").arg(CountedText(rows.size(), TCountedNoun::Device)));
}

}  // namespace qz::app
