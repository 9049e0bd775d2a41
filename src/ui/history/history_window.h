#pragma once
// The history of one device over a time range: its measured values plotted
// over time, its LEDs as coloured bands below them, the ping round trip on
// an axis of its own, writes and renames as markers. The device list and
// the readings are loaded and bucketed off the window's thread, which never
// waits for the database; the plot zooms and pans with
// the mouse (drag a range, wheel) and the keys (+, -, arrows, Home).
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "history_store.h"
#include "history_types.h"
#include "history_recording.h"
#include "value_limits.h"

class QChart;
class QChartView;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QListWidget;
class QProgressDialog;
class QPushButton;
class QTimer;

namespace qz::app {

class THistoryWindow : public QWidget {
  Q_DECLARE_TR_FUNCTIONS(THistoryWindow)
 public:
  THistoryWindow(history::TStoreSettings settings, QWidget* parent = nullptr);
  // Waits for no load: a load that ends later finds the window gone.
  ~THistoryWindow() override;

  // Shows the device, when the history has it (else the first it has); the
  // list of devices is read again.
  void ShowDevice(const history::TDeviceKey& device);
  // The operator's limits on measured values: readings outside them are
  // marked from the next load on.
  void SetLimits(TValueLimits limits) { limits_ = std::move(limits); }
  // The range shown, in milliseconds since 1970 (UTC).
  void SetRange(int64_t from, int64_t to);
  // Writes the device's readings, pings and writes of the range shown to a
  // CSV file, off the window's thread, with a progress dialog that cancels
  // it; the line under the plot says how it ended. One export at a time.
  void ExportCsv(const QString& path);
  void CancelExport();
  bool ExportPng(const QString& path);
  // The name an export is offered under: the device and the range shown,
  // "history 127.0.0.5 2026-12-13 1410 - 2026-12-14 1410.csv".
  QString ExportFileName(const QString& extension) const;
  // Whether a load or an export is running (tests and benchmarks wait on them).
  bool Loading() const { return loading_; }
  bool Exporting() const { return exportCancelled_ != nullptr; }

 private:
  struct TLoaded;
  void ShowDevices(const std::vector<history::TDeviceKey>& devices, const history::TDeviceKey& shown);
  void RangeChosen();
  // The measured values the operator unticked.
  std::vector<std::string> HiddenValues() const;
  void Reload();
  void LoadShownRange();
  void BackToChosenRange();
  void Show(const TLoaded& loaded);
  void ExportCsvAsked();
  void ExportPngAsked();

  history::TStoreSettings settings_;
  TValueLimits limits_;
  std::vector<history::TDeviceKey> devices_;
  // The range shown, and the one the operator chose (zooming narrows the first).
  int64_t from_ = 0;
  int64_t to_ = 0;
  int64_t chosenFrom_ = 0;
  int64_t chosenTo_ = 0;
  history::TDeviceKey wantedDevice_;
  bool loading_ = false;
  bool reloadWanted_ = false;
  // Set when the load under way is no longer wanted.
  std::shared_ptr<std::atomic<bool>> loadSuperseded_ = std::make_shared<std::atomic<bool>>(false);
  // Read and written on the window's thread only: false once the window is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // The export under way (set: stop it), and its dialog.
  std::shared_ptr<std::atomic<bool>> exportCancelled_;
  QProgressDialog* exportProgress_ = nullptr;
  QPushButton* btCsv_ = nullptr;
  QComboBox* cbDevice_ = nullptr;
  QComboBox* cbRange_ = nullptr;
  QDateTimeEdit* edFrom_ = nullptr;
  QDateTimeEdit* edTo_ = nullptr;
  QListWidget* lsValues_ = nullptr;
  QChartView* chartView_ = nullptr;
  QLabel* lbInfo_ = nullptr;
  QTimer* zoomSettled_ = nullptr;
};

// The history window (one for the program, kept in window; Qt empties it
// when the window goes) showing device; none, and a word to the operator,
// when the history is off.
QWidget* ShowHistoryWindow(QPointer<THistoryWindow>& window, QWidget* owner, THistoryRecording& recording,
                           const history::TDeviceKey& device, const TValueLimits& limits);

}  // namespace qz::app
