#pragma once
// The fleet watch without a window, for a server (qz-explorer watch): the
// listed devices polled and their states confirmed, traps received, the
// history recorded and OnChange run, by the same watch the Fleet window
// runs; what the window would put in its events list is a line of the log
// (standard error; the journal under systemd) instead.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "event_log.h"
#include "fleet_state.h"
#include "global_data.h"
#include "text_rule.h"
#include "watch_services.h"
#include "working_folder.h"

namespace qz::alerts {
class TMetricsServer;
}

namespace qz::app {

class TAlertDelivery;
class TDeviceAsking;
class TFleetWatch;
class THistoryRecording;
class TTrapListener;

class TWatcher final : public QObject,
                       public TOperatorMessages,
                       public TSettingsChanges,
                       public TReadingsSink,
                       public TWatchedDevices {
  Q_OBJECT

 public:
  // A line of the log; problem: it tells of something wrong.
  using TLog = std::function<void(const std::string& line, bool problem)>;
  explicit TWatcher(TLog log, QObject* parent = nullptr);
  ~TWatcher() override;

  // Reads the working folder (the current one) and starts watching; once:
  // one cycle of the whole fleet and no traps. Empty, or why it cannot.
  std::string Start(bool once);
  // The settings, the device list and the profiles read again (the
  // description files are read at each cycle); what was seen of the
  // devices still listed, and the history, go on. What cannot be read
  // leaves the settings in use as they were.
  void Reload();
  // What poll's exit status would be for the devices' states now.
  int Status() const;
  // The devices' states now, worst first, as poll's summary says them; empty when all are normal.
  std::string Summary() const;
  // Ends the watch: the polls stop, OnChange's programs and the history
  // are given a bounded time to end.
  void Stop();

  // What the watch and the traps say goes to the log and the history's events.
  void SetStatusText(const QString&) override {}
  void ShowNotice(const QString& text, TNotice kind = TNotice::Problem) override;
  void ShowDeviceNotice(const QString& text, TNotice kind = TNotice::Problem) override;
  void LogEvent(const QString& text, bool problem) override;
  void LogDeviceEvent(const std::string& device, const QString& text, bool problem) override;
  // The watcher never writes the settings: it reads them.
  void ConfChanged() override {}
  void RereadConf() override {}
  void ProfilesChanged() override {}
  void CodePageChanged() override {}
  void PingSwitched(bool) override {}
  void PingTimeoutChanged() override {}
  void RecordHistory(history::TBatch&& batch) override;
  void KeepReading(history::TReading&& reading) override;
  void RecordWrite(history::TWriteKind, const QString&, const QString&, const std::string&, const QString&) override {}
  const TDeviceList& Devices() const override { return devices_; }
  TDeviceCommunities Communities() const override { return communities_; }
  TDeviceAccess AccessOf(const std::string& address, bool write) const override;
  const std::string& SelectedAddress() const override { return noDevice_; }

 signals:
  // A poll cycle ended.
  void CycleDone();

 private:
  // Takes the settings and the list of the working folder; false, and
  // why, when the settings file cannot be read.
  bool ReadFolder(std::string& problem);
  // The devices' marks now, as poll's status and summary take them.
  std::vector<TFleetMark> Marks() const;
  // The alert routes of the conf, what cannot be used of them said.
  void TakeRoutes();
  // [Watch] Metrics: the endpoint listening where it says (none when it is empty).
  void TakeMetrics();
  // The last cycle's figures for the endpoint.
  void PublishMetrics();

  TLog log_;
  GlobalData settingsInUse_;
  TTextRule textRule_{settingsInUse_.CodePage};
  TDeviceList devices_;
  TDeviceCommunities communities_;
  TRememberedProfiles profiles_;
  const std::string noDevice_;
  TEventLog events_;
  std::shared_ptr<TDeviceAsking> asking_;
  std::unique_ptr<THistoryRecording> history_;
  std::unique_ptr<TFleetWatch> fleet_;
  std::unique_ptr<TTrapListener> traps_;
  std::unique_ptr<TAlertDelivery> routes_;
  std::unique_ptr<alerts::TMetricsServer> metrics_;
  std::string metricsListen_;
};

// qz-explorer watch in the working folder (the current one): one watcher
// a folder (a lock file says which runs), until SIGTERM or SIGINT; the
// exit status (--once: poll's).
int RunWatcher(int& argc, char* argv[], const TStartOptions& options, const std::string& programName);

}  // namespace qz::app
