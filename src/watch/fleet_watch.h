#pragma once
// The fleet watch: every listed device polled in the background for its
// alarm LEDs and values, its state confirmed over a few polls, changes told
// to the events list and the operator's OnChange command and handed on as
// confirmed (the window's desktop notification and tray; the watcher's
// log), and every poll kept in the history. The polls run on a thread of
// the watch's own, one cycle at a time (a cycle longer than the interval
// delays the next, never overlaps it); the thread that made the watch only
// takes finished cycles. The device the window's panel reads is not
// polled: its row takes the panel's own readings. Qt Core only: the window
// and the watcher without one run the same watch.
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "alert_routes.h"
#include "device_asking.h"
#include "fleet_state.h"
#include "hand_over.h"
#include "maintenance.h"
#include "history_types.h"
#include "text_rule.h"

class QTimer;

namespace qz::app {

class TOperatorMessages;
class TReadingsSink;
class TSettingsChanges;
class TWatchedDevices;
struct GlobalData;
class TProgramRunner;

// A device of the fleet as the Fleet window shows it.
struct TFleetRow {
  DeviceRow Device;
  std::optional<TFleetObservation> LastAnswered;  // the latest poll it answered
  TFleetMark Mark = TFleetMark::NoAnswer;          // as confirmed; until then as last seen
  std::string Refused;                              // with CannotAsk: why
  bool Polled = false;                              // seen at least once
  bool Acknowledged = false;
  int64_t LastAnswerMs = 0;   // 0: never
  int64_t SilentSinceMs = 0;  // its last answer once a poll went unanswered; 0: answering
  std::optional<int32_t> PingMs;  // -1: timed out
  // What its last poll read of each object, as the history keeps it.
  std::vector<history::TSample> Samples;
  // The end of the maintenance window it was in at its last poll; 0: none.
  int64_t MaintenanceUntilMs = 0;
  // Confirmed silent: one lost answer does not grey a row.
  bool Silent() const { return Mark == TFleetMark::NoAnswer && SilentSinceMs != 0; }
};

// How many polled rows stand in each mark, how many wait for the operator,
// and the worst mark not acknowledged.
struct TFleetCounts {
  int ByMark[kFleetMarks] = {};
  int Attention = 0;
  TFleetMark Worst = TFleetMark::Normal;
  int Of(TFleetMark mark) const { return ByMark[static_cast<int>(mark)]; }
};

// The mark as the window names it to the operator.
QString FleetMarkText(TFleetMark mark);
// The row's state as the window says it: "cannot be asked: unknown user".
QString FleetStateText(const TFleetRow& row);
// The rows in each mark, the worst first, the marks no row is in left out:
// "2 alarm, 1 no answer, 35 normal".
QString FleetCountsText(const TFleetCounts& counts);
// What changed of a device, as the window says it: "Mains A on, Door off".
QString ChangeShown(const TFleetChange& change);

// The changes a cycle (or a panel pass) confirmed, to be told together.
struct TConfirmedChanges {
  // "name (type): what changed", of the changes to notify.
  std::vector<std::string> Lines;
  // One of them needs attention.
  bool Critical = false;
  // Devices whose first confirmed state (at start, or once a scan added
  // them) waits for the operator: told once, apart from the changes.
  std::vector<std::string> FoundNeedingAttention;
  // Both, as the alert routes take them.
  std::vector<TRouteChange> Changes;
  bool Empty() const { return Lines.empty() && FoundNeedingAttention.empty(); }
};

class TFleetWatch : public QObject {
  Q_OBJECT

 public:
  // asking: what the fleet learns of how devices take requests, shared with the panel.
  TFleetWatch(GlobalData& settings, TWatchedDevices& devices, TOperatorMessages& messages, TReadingsSink& readings,
              TSettingsChanges& changes, TTextRule text, std::shared_ptr<TDeviceAsking> asking,
              QObject* parent = nullptr);
  ~TFleetWatch() override;
  const std::shared_ptr<TDeviceAsking>& Asking() const { return asking_; }

  // The conf's [Fleet] (and [Limits]) as read now; polls start or stop as Watch says.
  void ApplySettings();
  bool Watching() const { return watching_; }
  // Starts or stops the polls; remembered in the conf.
  void SetWatching(bool on);
  // A cycle now, unless one runs (then the next keeps its time).
  void PollNow();
  // A cycle now, or right after the one running (the list or the settings
  // changed: what they name is polled without waiting an interval).
  void PollAllSoon();
  // A trap came from the device: it is polled now, and once a second until
  // as many polls as confirm a change have been made.
  void PollSoon(const std::string& address);
  static constexpr int kUrgentPollGapMs = 1000;
  // The device list changed: the rows follow (what was seen of a device stays).
  void ListChanged();
  // The selected device's panel finished a pass: its row takes what the
  // panel read at once. problem: why the pass got no answer, where the
  // session said more than that none came.
  void TakePanelReading(const TPanelModel& model, bool answered, const std::string& problem);
  // The ping monitor's round trip to the selected device (none: timed out).
  void TakePing(const std::string& address, std::optional<int32_t> roundTripMs);
  // The operator saw the row's alarm; false when it has none to acknowledge.
  bool Acknowledge(int row);
  const std::vector<TFleetRow>& Rows() const { return rows_; }
  // [Tags] of the conf as read at the last ApplySettings.
  const TTags& Tags() const { return maintenance_.Tags; }
  TFleetCounts Counts() const;
  int CyclesDone() const { return cyclesDone_; }
  // How long the last cycle of the whole fleet took; 0 before the first.
  int64_t LastFullCycleMs() const { return lastFullCycleMs_; }
  // A poll cycle runs on the worker now.
  bool CycleRunning() const { return cycleRunning_; }
  // Poll cycles' changes not passed to OnChange for want of room.
  size_t OnChangeDropped() const;

 signals:
  // The rows changed (a cycle, the panel, the list, an acknowledgement).
  void RowsChanged();
  void CycleEnded();
  // What a cycle or a panel pass confirmed, to be told.
  void ChangesConfirmed(const TConfirmedChanges& changes);

 private:
  struct TJob;
  struct TPolled;
  struct TCycle;
  // A cycle of the whole fleet, after the one running if one runs.
  void StartCycle();
  // A cycle of the devices traps named.
  void StartUrgentCycle();
  void RunCycle(std::vector<DeviceRow> devices, bool full);
  void TakeCycle(const std::shared_ptr<TCycle>& cycle);
  // One poll of a device: its row, its confirmed change, told to the
  // operator. atOnce: the poll confirms its state without another to agree.
  void TakePoll(TFleetRow& row, const TFleetObservation& seen, int64_t atMs, bool atOnce, TConfirmedChanges& told);
  void WorkerLoop();
  std::shared_ptr<TCycle> RunJob(const TJob& job);
  void RunOnChange(const TRouteChange& change);
  std::string Label(const TFleetRow& row) const;
  int RowOfAddress(const std::string& address) const;

  GlobalData& settingsInUse_;
  TWatchedDevices& devices_;
  TOperatorMessages& messages_;
  TReadingsSink& readings_;
  TSettingsChanges& changes_;
  TTextRule textRule_;
  std::shared_ptr<TDeviceAsking> asking_;
  TFleetSettings settings_;
  TValueLimits limits_;
  TFleetStates states_{2};
  TMaintenance maintenance_;
  // Devices whose changes a maintenance window held back, and the state
  // they were in before: a change still there when it ends is told then.
  std::map<std::string, std::optional<TFleetMark>> heldBack_;
  std::vector<TFleetRow> rows_;
  std::unordered_map<std::string, size_t> rowOfAddress_;
  bool watching_ = false;
  bool cycleRunning_ = false;
  int cyclesDone_ = 0;
  int64_t lastFullCycleMs_ = 0;
  QTimer* timer_ = nullptr;
  QTimer* urgentTimer_ = nullptr;
  bool fullCycleDue_ = false;
  std::map<std::string, int> urgent_;  // devices a trap named, and the polls still to make
  TProgramRunner* onChange_;
  // The device the panel read last, and when.
  std::string panelAddress_;
  int64_t panelReadMs_ = 0;

  // The poll thread and what it shares with the window's thread.
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::unique_ptr<TJob> job_;  // the next cycle to run, taken by the worker
  bool stopping_ = false;
  std::atomic<bool> stopPolls_{false};
  // Finished cycles, from the worker to this object's thread.
  THandOver handOver_;
};

}  // namespace qz::app
