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
#include "exception_report.h"
#include "global_data.h"
#include "net.h"
#include "net_errors.h"
#include "process_hooks.h"
#include "scan_range.h"
#include "text.h"
#include "text_file.h"
#include "window_services.h"

namespace qz::app {
namespace {

// Lines of changes the scan's summary box shows.
constexpr size_t kMostSummaryLines = 1000;
// How soon a scheduled rescan that found other network work running tries again.
constexpr int kRescanRetryMs = 2000;

}  // namespace

TScan::TScan(TScanControls controls, TWindowServices& window, std::function<bool()> busy)
    : controls_(controls), window_(window), busy_(std::move(busy)), schedule_(new QTimer(this)),
      notifier_(new TDesktopNotifier([this](const QString& why) { window_.ShowNotice(why); }, this)) {
  connect(controls_.Button, &QPushButton::clicked, this, [this] { Guarded(controls_.Button, [&] { ButtonClick(); }); });
  connect(schedule_, &QTimer::timeout, this, [this] { Guarded(this, [&] { RescanWhenFree(); }); });
}

void TScan::ApplySchedule() {
  const TRescanPeriod period = RescanPeriod(window_.Data().Conf.Value("Scan/Every"));
  if (!period.Error.empty()) window_.ShowNotice(QString::fromStdString(period.Error + "; no scheduled rescans"));
  if (!period.Seconds) {
    schedule_->stop();
    return;
  }
  schedule_->start(*period.Seconds * 1000);
}

void TScan::RescanWhenFree() {
  if (window_.Closing()) return;
  // Never two scans at once, nor a scan beside the fleet's cycle: it waits.
  if (running_ || window_.Data().WorkState == wsScan || busy_()) {
    QTimer::singleShot(kRescanRetryMs, this, [this] { Guarded(this, [&] { RescanWhenFree(); }); });
    return;
  }
  window_.RereadConf();
  const TScanRequest request = RequestOfSettings();
  const uint64_t total = ScanAddressCount(ScanRangesOf(request));
  if (total == 0 || total > kUnconfirmedScanAddresses) {
    window_.ShowNotice(tr("Scheduled rescan skipped: the range %1 to %2 holds %3 addresses")
                           .arg(QString::fromStdString(window_.Data().Settings.StartIP),
                                QString::fromStdString(window_.Data().Settings.StopIP))
                           .arg(total));
    return;
  }
  running_ = true;
  scheduled_ = true;
  RunOnThread(request, {}, [this](const TScanOutcome& outcome) { FinishScheduled(outcome); });
}

void TScan::RunOnThread(const TScanRequest& request, std::function<void(const TScanProgress&)> progress,
                        std::function<void(const TScanOutcome&)> finish) {
  stop_ = false;
  scannedRanges_ = ScanRangesOf(request);
  // Without profiles the scan is the SNMPv1 scan it always was.
  const TProfileChoice& profiles = window_.Data().Profiles;
  std::optional<std::vector<TCredentialProfile>> tried;
  if (profiles.Configured()) tried = profiles.Profiles;
  thread_ = std::thread([this, request, tried, progress = std::move(progress), finish = std::move(finish)] {
    auto outcome = std::make_shared<TScanOutcome>(RunScan(request, tried, stop_, progress));
    PostToWindowThread(this, [this, outcome = std::move(outcome), finish] { Guarded(this, [&] { finish(*outcome); }); });
  });
}

TScanRequest TScan::RequestOfSettings() const {
  TScanRequest request;
  request.Start = window_.Data().StartIPValue;
  request.Stop = window_.Data().StopIPValue;
  request.Communities = ScanCommunities(window_.Data().Settings.ReadComm, window_.Data().Conf.Value("Scan/Communities"));
  request.TimeoutMs = window_.Data().SNMPTimeOutValue;
  request.Tries = window_.Data().RetryCountValue;
  // [Scan] Ranges: what is not a range was said when the scan was asked for.
  request.MoreRanges = ParseScanRanges(window_.Data().Conf.Value("Scan/Ranges")).Ranges;
  return request;
}

void TScan::FinishScheduled(const TScanOutcome& outcome) {
  Stop();
  scheduled_ = false;
  if (window_.Closing()) return;
  if (outcome.SocketError != 0) {
    window_.ShowNotice(tr("Scheduled rescan could not start: %1")
                           .arg(CoreText(telnet::SocketErrorText(outcome.SocketError))));
  } else if (const auto changes = TakeOutcome(outcome); changes && !changes->empty()) {
    const QString words = ChangeWordsShown(*changes);
    notifier_->Notify(tr("QZ Explorer: rescan"), words);
    window_.ShowNotice(tr("Rescan: %1").arg(words), TNotice::Confirmation);
  }
  if (operatorWaits_) {
    operatorWaits_ = false;
    Start();
  }
}

TScan::~TScan() { Stop(); }

void TScan::ButtonClick() {
  if (controls_.Button->text() == ButtonCaption(false)) {
    controls_.Button->setText(ButtonCaption(true));
    window_.RequestWork(wsScan);
  } else {
    controls_.Button->setText(ButtonCaption(false));
    stop_ = true;
    window_.RequestWork(wsStopScan);
  }
}

void TScan::Start() {
  if (running_) {
    operatorWaits_ = scheduled_;
    return;
  }
  window_.RereadConf();
  if (const auto wrong = ParseScanRanges(window_.Data().Conf.Value("Scan/Ranges")).NotRanges; !wrong.empty())
    window_.ShowNotice(tr("[Scan] Ranges: \"%1\" is not a range (FIRST-LAST, an address or a block such as "
                          "10.0.4.0/22); it is not scanned")
                           .arg(QString::fromStdString(wrong.front())));
  const TScanRequest request = RequestOfSettings();
  const uint64_t total = ScanAddressCount(ScanRangesOf(request));
  const QString first = QString::fromStdString(window_.Data().Settings.StartIP);
  const QString last = QString::fromStdString(window_.Data().Settings.StopIP);
  const QString more = QString::fromStdString(window_.Data().Conf.Value("Scan/Ranges"));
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
  if (total > kUnconfirmedScanAddresses &&
      QMessageBox::question(
          controls_.Button->window(), "QZ Explorer",
          (oneRange ? tr("The range %1 to %2 holds %3 addresses. Scan them all?").arg(first, last)
                    : tr("The ranges %1 to %2 and %3 hold %4 addresses. Scan them all?").arg(first, last, more))
              .arg(total)) != QMessageBox::Yes) {
    controls_.Button->setText(ButtonCaption(false));
    return;
  }
  window_.EnableControls(false);
  running_ = true;
  controls_.Progress->setValue(0);
  snmp::SnmpRequest.TimeOut = window_.Data().SNMPTimeOutValue;
  snmp::SnmpRequest.RetryCount = window_.Data().RetryCountValue;
  snmp::SnmpRequest.Community = window_.Data().Settings.ReadComm;

  ShowProgress({0, static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX)), 0});
  RunOnThread(
      request,
      [this](const TScanProgress& progress) { PostToWindowThread(this, [this, progress] { ShowProgress(progress); }); },
      [this](const TScanOutcome& outcome) { Finish(outcome); });
}

void TScan::ShowProgress(const TScanProgress& progress) {
  if (!running_) return;
  controls_.Progress->setValue(progress.Total ? static_cast<int>(uint64_t{1000} * progress.Settled / progress.Total) : 0);
  controls_.Said->setText(tr("Asked %1 of %2, found %3").arg(progress.Settled).arg(progress.Total).arg(progress.Found));
}

void TScan::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  running_ = false;
}

void TScan::Finish(const TScanOutcome& outcome) {
  Stop();
  // Leaving the program in the middle of a scan keeps the file as it was.
  if (window_.Closing()) return;
  if (outcome.SocketError != 0) {
    // Nothing was asked: the list still holds, with the device that was chosen.
    controls_.Button->setText(ButtonCaption(false));
    controls_.Said->setText(tr("Scan failed"));
    controls_.Progress->setValue(0);
    window_.EnableControls(true);
    if (window_.Data().WorkState == wsScan || window_.Data().WorkState == wsStopScan) window_.Data().WorkState = wsIdle;
    QMessageBox::warning(controls_.Button->window(), "QZ Explorer",
                         tr("The scan could not start: %1 The device list is kept.")
                             .arg(CoreText(telnet::SocketErrorText(outcome.SocketError)))
                             .simplified());
    return;
  }
  controls_.Button->setText(ButtonCaption(false));
  controls_.Progress->setValue(0);
  const auto changes = TakeOutcome(outcome);
  ShowDeviceCount(outcome.Rows.size());
  window_.EnableControls(true);
  if (window_.Data().WorkState == wsScan || window_.Data().WorkState == wsStopScan) window_.Data().WorkState = wsIdle;
  // What a scan found is shown at once: the panel of the device chosen, or of the first.
  if (window_.HasSelectedDevice()) {
    window_.ShowDevicePage();
    window_.RequestWork(wsFillData);
  }
  if (changes) ShowSummary(*changes);
}

std::optional<std::vector<TListChange>> TScan::TakeOutcome(const TScanOutcome& outcome) {
  const GlobalData& data = window_.Data();
  TListAfterScan after = ListAfterScan(data.Listed(), outcome, scannedRanges_, ScanTimeText(std::time(nullptr)),
                                       data.Settings.ReadComm, false);
  if (!window_.TakeListed(after.Listed)) return std::nullopt;
  return std::move(after.Changes);
}

void TScan::ShowDeviceCount(size_t found) { controls_.Said->setText(tr("Devices found: %1").arg(found)); }

void TScan::ShowSummary(const std::vector<TListChange>& changes) {
  if (changes.empty()) return;
  // The box shows a bounded part (devices may send long texts, and a range
  // may change whole); Copy gives every line whole.
  QString summary;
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
  connect(copy, &QPushButton::clicked, box, [summary] { QGuiApplication::clipboard()->setText(summary); });
  // Without an escape button a message box refuses to be closed, and with
  // it the program's end asked for from outside (the desktop's logout).
  box->setEscapeButton(QMessageBox::Ok);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
}

QString TScan::ChangeShown(const TListChange& change) const {
  return QString::fromStdString(
      ChangeLine(change, SaidInWindow, [this](const std::string& bytes) { return window_.Shown(bytes).toStdString(); }));
}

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
  add(gone, QT_TRANSLATE_N_NOOP("TScan", "%n device(s) gone"), QT_TRANSLATE_N_NOOP("TScan", "%n device(s) gone"));
  add(notFound, QT_TRANSLATE_N_NOOP("TScan", "%n device(s) not found"), QT_TRANSLATE_N_NOOP("TScan", "%n not found"));
  add(added, QT_TRANSLATE_N_NOOP("TScan", "%n device(s) new"), QT_TRANSLATE_N_NOOP("TScan", "%n new"));
  add(changed, QT_TRANSLATE_N_NOOP("TScan", "%n device(s) changed"), QT_TRANSLATE_N_NOOP("TScan", "%n changed"));
  return untranslated ? QString::fromStdString(ScanChangeWords(changes)) : words.join(", ");
}

void TScan::RestorePrevious() {
  if (running_) return;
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
  bool previousCut = false;
  const size_t previousCount = ParseDeviceList(previous.Bytes, &previousCut).size();
  if (QMessageBox::question(controls_.Button->window(), "QZ Explorer",
                            tr("Replace the device list (%1) with the previous one (%2)? The list shown now "
                                    "becomes the previous one, so this can be taken back.")
                                .arg(CountedText(window_.Data().Devices.Rows().size(), TCountedNoun::Device),
                                     CountedText(previousCount, TCountedNoun::Device))) != QMessageBox::Yes)
    return;
  // The lists change places, so that a restore can itself be taken back.
  const std::string current = ReadWholeFile(kDeviceListFileName);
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
  window_.ShowRows(rows);
  ShowDeviceCount(rows.size());
  if (cut) window_.WarnListCut(kPreviousDeviceListFileName);
  if (window_.HasSelectedDevice() && window_.OnDevicePage()) window_.RequestWork(wsFillData);
  QMessageBox::information(controls_.Button->window(), "QZ Explorer",
                           tr("Restored the previous device list: %1.").arg(CountedText(rows.size(), TCountedNoun::Device)));
}

}  // namespace qz::app
