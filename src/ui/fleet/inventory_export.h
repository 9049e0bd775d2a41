#pragma once
// File > Export device list and File > Copy device list as table: each
// listed device asked once (on a thread of its own, so the window never
// waits on the network), then the list written as CSV or JSON (by the
// file's name) or put on the clipboard as a tab-separated table. A device
// the fleet watches carries the fleet's state, and the fleet's last answer
// where that is later than the export's own.
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "inventory.h"

namespace qz::app {

class TDeviceListing;
class TOperatorMessages;
struct GlobalData;

class TFleetWatch;

class TInventoryExport : public QObject {
  Q_OBJECT

 public:
  TInventoryExport(const GlobalData& settings, const TDeviceListing& devices, TOperatorMessages& messages,
                   const TFleetWatch& fleet, QObject* parent = nullptr);
  ~TInventoryExport() override;

  // Asks where, then exports there.
  void ExportAsked();
  void Export(const QString& path);
  void CopyAsTable();
  bool Busy() const { return reader_.joinable(); }

 signals:
  // An export or a copy ended (written, copied or refused); for the status bar and the tests.
  void Done(bool written);

 private:
  // Reads the list on the reader thread, then calls `take` on the window's
  // thread with the rows and how many devices did not answer the export.
  void Read(std::function<void(const std::vector<TInventoryRow>&, size_t unanswered)> take);
  // ", 3 did not answer", or nothing.
  static QString UnansweredWords(size_t unanswered);

  const GlobalData& settingsInUse_;
  const TDeviceListing& devices_;
  TOperatorMessages& messages_;
  const TFleetWatch& fleet_;
  std::thread reader_;
  std::atomic<bool> stop_{false};
};

}  // namespace qz::app
