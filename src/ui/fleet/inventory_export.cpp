/*
 * Reads every listed device once on a reader thread and hands the rows to a callback on the
 * window's thread, which writes a file or fills the clipboard. Both ways go through Read, which
 * holds the one thread: while it is joinable, a further request is dropped without a Done. The
 * reader works on copies of the list and settings taken at the start. The fleet's state is merged
 * in afterwards, back on the window's thread.
 */
#include "inventory_export.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <algorithm>
#include <map>

#include "counted_text.h"
#include "device_listing.h"
#include "fleet_watch.h"
#include "global_data.h"
#include "process_hooks.h"
#include "text_file.h"
#include "window_services.h"

namespace qz::app {

namespace {

// What the fleet's watch knows beyond one ask: the state the operator sees,
// and the device's last answer where that came later.
void TakeFleetState(std::vector<TInventoryRow>& rows, const std::vector<TFleetRow>& fleet) {
  // Points into the fleet's rows, so it must not outlive them. Where an address occurs twice, the
  // later polled row is the one used.
  std::map<std::string, const TFleetRow*> watched;
  for (const TFleetRow& row : fleet)
    if (row.Polled) watched[row.Device.Address] = &row;
  for (TInventoryRow& row : rows) {
    const auto found = watched.find(row.Address);
    if (found == watched.end()) continue;
    const TFleetRow& seen = *found->second;
    row.State = MarkWords(seen.Mark, seen.Refused);
    // A device that never answered the export counts as 0, so any fleet answer is later; a fleet
    // time of 0 leaves the field empty.
    if (seen.LastAnswerMs > row.LastSeenMs.value_or(0)) row.LastSeenMs = seen.LastAnswerMs;
  }
}

}  // namespace

TInventoryExport::TInventoryExport(const GlobalData& settings, const TDeviceListing& devices,
                                   TOperatorMessages& messages, const TFleetWatch& fleet, QObject* parent)
    : QObject(parent), settingsInUse_(settings), devices_(devices), messages_(messages), fleet_(fleet) {}

TInventoryExport::~TInventoryExport() {
  // Set before the join, so that a read under way can end early and post no result. Destroying a
  // joinable std::thread would end the program.
  stop_ = true;
  if (reader_.joinable()) reader_.join();
}

void TInventoryExport::ExportAsked() {
  // Checked before the dialog, or the user would choose a file for an export that Read then drops.
  if (Busy()) return;
  QString chosen;
  const QString path = QFileDialog::getSaveFileName(nullptr, tr("Export device list"), "devices.csv",
                                                    tr("CSV files (*.csv);;JSON files (*.json)"), &chosen);
  if (path.isEmpty()) return;
  // The filter chosen names the format where the name has no extension of it.
  const bool json = path.endsWith(".json", Qt::CaseInsensitive) ||
                    (!path.endsWith(".csv", Qt::CaseInsensitive) && chosen.endsWith("(*.json)"));
  // Export tells the format by the ending alone, so the filter's choice has to be put into the
  // name: "list" with the JSON filter becomes "list.json", while "list.csv" stays CSV under either
  // filter.
  Export(json && !path.endsWith(".json", Qt::CaseInsensitive) ? path + ".json" : path);
}

void TInventoryExport::Export(const QString& path) {
  Read([this, path](const std::vector<TInventoryRow>& rows, size_t unanswered) {
    const bool json = path.endsWith(".json", Qt::CaseInsensitive);
    // Written beside and renamed: a full disk or a read-only folder leaves
    // no half-written file, and an older export stays whole.
    const std::string failure = WriteWholeFile(path.toStdString(), json ? InventoryJson(rows) : InventoryCsv(rows));
    if (failure.empty())
      messages_.ShowNotice(
          tr("Device list exported: %1 to %2").arg(CountedText(rows.size(), TCountedNoun::Device), path) +
              UnansweredWords(unanswered),
          TNotice::Confirmation);
    else
      messages_.ShowNotice(tr("The device list could not be exported to %1: %2")
                             .arg(path, QString::fromLocal8Bit(failure.c_str())));
    emit Done(failure.empty());
  });
}

void TInventoryExport::CopyAsTable() {
  Read([this](const std::vector<TInventoryRow>& rows, size_t unanswered) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(InventoryTable(rows)));
    messages_.ShowNotice(
        tr("Device list copied as a table: %1").arg(CountedText(rows.size(), TCountedNoun::Device)) + UnansweredWords(unanswered),
        TNotice::Confirmation);
    emit Done(true);
  });
}

QString TInventoryExport::UnansweredWords(size_t unanswered) {
  return unanswered == 0 ? QString() : tr("; %1 did not answer").arg(unanswered);
}

void TInventoryExport::Read(std::function<void(const std::vector<TInventoryRow>&, size_t unanswered)> take) {
  if (Busy()) return;
  const GlobalData& data = settingsInUse_;
  messages_.SetStatusText(tr("Asking %1 for the device list...")
                            .arg(CountedText(static_cast<uint64_t>(devices_.Devices().Count()), TCountedNoun::Device)));
  // Assigning to a thread still joinable would end the program, hence the Busy check above.
  reader_ = std::thread([this, take = std::move(take), devices = devices_.Devices().Rows(), conf = data.Conf,
                         communities = devices_.Communities(), timeoutMs = data.SNMPTimeOutValue,
                         tries = data.RetryCountValue, asking = fleet_.Asking()] {
    TFleetPoller poller(timeoutMs, tries, snmp::kLanPacing, asking);
    auto rows = std::make_shared<std::vector<TInventoryRow>>(ReadInventory(devices, communities, conf, poller, stop_));
    if (stop_) return;
    PostToWindowThread(this, [this, take, rows = std::move(rows)] {
      // The post is the reader's last act, so this wait is short. Joining before take makes Busy
      // false by the time Done is emitted, and a slot of Done can start the next read.
      reader_.join();
      // Counted before the fleet's answers are merged: of 3 devices silent to the export, 2 may
      // get a time from the fleet, and the message still says 3.
      const auto unanswered = static_cast<size_t>(
          std::count_if(rows->begin(), rows->end(), [](const TInventoryRow& row) { return !row.LastSeenMs; }));
      TakeFleetState(*rows, fleet_.Rows());
      take(*rows, unanswered);
    });
  });
}

}  // namespace qz::app
