/*
 * Runs the fleet watch without a window, from the folder's settings to the exit status. TWatcher
 * reads the folder, then builds history, fleet, metrics, alert routes and traps, and hands itself
 * to them as the place for their messages and readings and as the source of the device list.
 * Confirmed changes go from the fleet to the routes, traps ask the fleet for an early poll, and
 * ended cycles renew the metrics page. RunWatcher surrounds this with the folder lock, the
 * signals, the service manager and the event loop. The parts share settingsInUse_ and devices_,
 * which Reload replaces in place.
 */
#include "watcher.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QDateTime>
#include <QLockFile>
#include <QTimer>

#include "alert_delivery.h"
#include "command_line.h"
#include "conf_file.h"
#include "credential_profiles.h"
#include "device_asking.h"
#include "fleet_metrics.h"
#include "fleet_watch.h"
#include "history_recording.h"
#include "interface_translation.h"
#include "metrics_server.h"
#include "plain_text.h"
#include "process_signals.h"
#include "service_manager.h"
#include "trap_listener.h"
#include "text.h"
#include "work_folder_files.h"

namespace qz::app {
namespace {

// Held while a watcher runs in the working folder.
const char* const kWatchLockFileName = "QZwatch.lock";

// One event, one line of the log: a line break in a system's message or a
// device's name becomes a space, so that no text can start a line of its own.
std::string LogLine(const std::string& text) {
  QString line = QString::fromStdString(text);
  // The pair goes first, so that a Windows line break becomes one space and not two.
  line.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace('\n', ' ').replace('\r', ' ');
  constexpr int kMostLogLineChars = 4096;
  return PlainText(line, kMostLogLineChars).toStdString();
}

}  // namespace

TWatcher::TWatcher(TLog log, QObject* parent)
    : QObject(parent), log_(std::move(log)), asking_(std::make_shared<TDeviceAsking>()) {}

TWatcher::~TWatcher() { Stop(); }

// Nothing in use is touched until the folder has been read without a problem; Reload relies on
// this to go on with the old settings.
bool TWatcher::ReadFolder(std::string& problem) {
  TWorkFolder folder = ReadWorkFolder(true);
  if (!folder.Problem.empty()) {
    problem = folder.Problem;
    return false;
  }
  for (const std::string& warning : folder.Warnings) log_(warning, true);
  settingsInUse_.Settings = folder.Settings;
  settingsInUse_.Conf = folder.Conf;
  // Watching is what this command is for, whatever the Fleet window last left in the conf.
  settingsInUse_.Conf.Set("Fleet/Watch", "1");
  // Copied after Fleet/Watch is forced on, so that both confs start out equal and the forced value
  // does not stand out as a difference.
  settingsInUse_.ConfRead = settingsInUse_.Conf;
  settingsInUse_.CodePage = CodePageOf(folder.Conf);
  settingsInUse_.SNMPTimeOutValue = folder.TimeoutMs;
  settingsInUse_.RetryCountValue = folder.Tries;
  settingsInUse_.Profiles = folder.Profiles;
  for (const std::string& profileProblem : folder.Profiles.Problems) log_("SNMP: " + profileProblem, true);
  devices_.Assign(folder.Devices);
  communities_ = folder.Communities;
  profiles_ = folder.RememberedProfiles;
  return true;
}

// Returns the problem, or empty text when the watch runs. The history comes first, so that what
// the later parts report through LogDeviceEvent is recorded as well.
std::string TWatcher::Start(bool once) {
  std::string problem;
  if (!ReadFolder(problem)) return problem;
  history_ = std::make_unique<THistoryRecording>([this](const QString& notice) { ShowNotice(notice); });
  history_->Start(settingsInUse_.Conf, events_, [] {});
  fleet_ = std::make_unique<TFleetWatch>(settingsInUse_, *this, *this, *this, *this, textRule_, asking_);
  // CycleDone is held back while the fleet says a cycle is still running, so that a single-pass
  // watch does not quit in the middle of one.
  connect(fleet_.get(), &TFleetWatch::CycleEnded, this, [this] {
    PublishMetrics();
    if (!fleet_->CycleRunning()) emit CycleDone();
  });
  TakeMetrics();
  routes_ = std::make_unique<TAlertDelivery>(*this);
  TakeRoutes();
  // With routes_ as the context the connection ends when Stop destroys the routes, so the lambda
  // never meets an empty pointer.
  connect(fleet_.get(), &TFleetWatch::ChangesConfirmed, routes_.get(),
          [this](const TConfirmedChanges& changes) { routes_->Take(changes.Changes); });
  // Escalating routes look at the states each second.
  auto* escalation = new QTimer(this);
  connect(escalation, &QTimer::timeout, this,
          [this] { routes_->Escalate(fleet_->Rows(), QDateTime::currentMSecsSinceEpoch()); });
  escalation->start(1000);
  if (!once) {
    // The factor is 64 bits wide so that a long interval cannot overflow; 60 s gives 60000 ms. A
    // single pass takes no traps, as it ends with its cycle.
    const int64_t repollGapMs = FleetSettingsFrom(settingsInUse_.Conf).IntervalSeconds * 1000LL;
    traps_ = std::make_unique<TTrapListener>(
        settingsInUse_, *this, *this, *this, textRule_,
        [this](const std::string& address) { fleet_->PollSoon(address); }, repollGapMs);
    traps_->Start();
  }
  // Comes once the connections are in place, so that no signal it leads to is lost.
  fleet_->ApplySettings();
  log_("Watching " + DeviceCount(devices_.Rows().size()) + " every " +
           std::to_string(FleetSettingsFrom(settingsInUse_.Conf).IntervalSeconds) + " s" +
           (traps_ && traps_->Port() != 0 ? "; traps on UDP " + std::to_string(traps_->Port()) : ""),
       false);
  return {};
}

void TWatcher::Reload() {
  // Before Start and after Stop there is no fleet to give new settings to.
  if (!fleet_) return;
  std::string problem;
  if (!ReadFolder(problem)) {
    log_("The settings were not read again (" + problem + "); those in use are kept", true);
    return;
  }
  TakeRoutes();
  TakeMetrics();
  fleet_->ApplySettings();
  if (traps_) traps_->ListChanged();
  // What a new list names is seen at once (after a cycle under way), not an interval later.
  fleet_->PollAllSoon();
  log_("Settings, device list and profiles read again: watching " + DeviceCount(devices_.Rows().size()), false);
}

void TWatcher::TakeRoutes() {
  std::string secretsProblem;
  const TConfFile secrets = ReadSecretsFile(settingsInUse_.Conf, secretsProblem);
  const TRoutes routes = RoutesFromConf(settingsInUse_.Conf, secrets);
  for (const std::string& problem : routes.Problems) log_(problem, true);
  // A tag a route needs that no listed device has: the route would never speak.
  for (const TAlertRoute& route : routes.Routes)
    for (const std::string& tag : route.Devices.Tags)
      if (routes.Tags.count(tag) &&
          std::none_of(devices_.Rows().begin(), devices_.Rows().end(), [&](const DeviceRow& device) {
            // A tag missing from routes.Tags is passed over here; the warning is for a tag that is
            // defined but matches none of the devices.
            const std::vector<std::string> given = TagsOf(routes.Tags, device.Address);
            return std::find(given.begin(), given.end(), tag) != given.end();
          }))
        log_("[Route " + route.Name + "] names the tag " + tag + ", which no listed device has", true);
  routes_->SetRoutes(routes);
}

void TWatcher::TakeMetrics() {
  const std::string listen = Trimmed(settingsInUse_.Conf.Value("Watch/Metrics"), " \t");
  // An unchanged address keeps its server, so a reload does not interrupt whoever reads the
  // metrics. After a failed start metrics_ is empty, and the same address is then tried again.
  if (metrics_ && listen == metricsListen_) return;
  // The old server goes before the new one is made, since both may want the same port.
  metrics_.reset();
  metricsListen_ = listen;
  if (listen.empty()) return;
  metrics_ = std::make_unique<alerts::TMetricsServer>(listen);
  if (!metrics_->Problem().empty()) {
    log_("[Watch] Metrics: " + metrics_->Problem() + "; the watcher runs on without it", true);
    metrics_.reset();
    return;
  }
  log_("Metrics on http://" + listen + "/metrics", false);
  // Fills the page at once, so that a reader need not wait for the first cycle to end.
  PublishMetrics();
}

void TWatcher::PublishMetrics() {
  if (!metrics_ || !fleet_) return;
  std::vector<TMetricsDevice> devices;
  for (const TFleetRow& row : fleet_->Rows()) {
    // A SilentSinceMs of 0 does not count as answering by itself: the row must have been polled
    // too.
    TMetricsDevice device{row.Device.Address, textRule_.Shown(row.Device.SysName).toStdString(), row.Device.DeviceType,
                          row.Polled, row.Polled && row.SilentSinceMs == 0, row.Mark, row.Acknowledged,
                          false, {}};
    // Up time is left out of the readings. A lamp gives its raw number where it has one, other
    // samples their value; a sample without a caption goes by its object.
    for (const history::TSample& sample : row.Samples)
      if (sample.Kind != history::TSampleKind::UpTime)
        device.Readings.push_back({sample.Kind == history::TSampleKind::Led,
                                   sample.Caption.empty() ? sample.Object : sample.Caption,
                                   sample.Kind == history::TSampleKind::Led && sample.Raw
                                       ? std::optional<double>(static_cast<double>(*sample.Raw))
                                       : sample.Value});
    devices.push_back(std::move(device));
  }
  TWatcherFigures figures;
  // Dividing by 1000.0 keeps the fraction: 2500 ms is published as 2.5 s.
  figures.CycleSeconds = fleet_->LastFullCycleMs() / 1000.0;
  figures.Cycles = static_cast<uint64_t>(fleet_->CyclesDone());
  // The first call, from TakeMetrics within Start, comes before the traps and the routes exist;
  // their figures then keep their defaults.
  if (traps_) {
    const snmp::TTrapCounts traps = traps_->Counts();
    figures.TrapsTaken = traps.Accepted;
    figures.TrapsDropped = traps.Malformed + traps.WrongCommunity + traps.OverRate + traps.QueueFull;
  }
  if (routes_) {
    figures.Delivered = routes_->Delivered();
    figures.DeliveryFailures = routes_->Failures();
  }
  metrics_->Publish(MetricsText(devices, figures));
}

// The order follows who uses whom: the traps call into the fleet, so they go before it, and the
// history goes last so that events logged by the others while ending are still recorded. A second
// call finds the pointers empty and does nothing, which lets the destructor call it again.
void TWatcher::Stop() {
  metrics_.reset();
  routes_.reset();
  traps_.reset();
  fleet_.reset();
  if (history_) history_->Stop();
  history_.reset();
}

// Without a fleet the list is empty, so Status and Summary describe the devices only between Start
// and Stop.
std::vector<TFleetMark> TWatcher::Marks() const {
  std::vector<TFleetMark> marks;
  if (fleet_)
    for (const TFleetRow& row : fleet_->Rows()) marks.push_back(row.Mark);
  return marks;
}

int TWatcher::Status() const { return PollStatus(Marks()); }

std::string TWatcher::Summary() const { return PollSummary(Marks()); }

TDeviceAccess TWatcher::AccessOf(const std::string& address, bool write) const {
  // The qualified name is needed: within the class, plain AccessOf finds this member and hides the
  // function of the namespace.
  return qz::app::AccessOf(settingsInUse_.Profiles, profiles_, address, write);
}

void TWatcher::ShowNotice(const QString& text, TNotice kind) { LogDeviceEvent({}, text, kind == TNotice::Problem); }

// The watcher has no selected device, so the notice is filed under none.
void TWatcher::ShowDeviceNotice(const QString& text, TNotice kind) { ShowNotice(text, kind); }

void TWatcher::LogEvent(const QString& text, bool problem) { LogDeviceEvent({}, text, problem); }

void TWatcher::LogDeviceEvent(const std::string& device, const QString& text, bool problem) {
  // Add gives back the kept event, and the history receives it on a repeat as well. Warnings
  // logged before Start has made the history reach the list alone.
  const TEvent& event = events_.Add({QDateTime::currentMSecsSinceEpoch(), device, text.toStdString(), problem});
  if (history_) history_->RecordEvent(event);
  // A line said again and again is counted in the history, and logged once.
  if (!events_.LastWasRepeat()) log_(device.empty() ? event.Text : event.Device + ": " + event.Text, problem);
}

void TWatcher::RecordHistory(history::TBatch&& batch) {
  // Without a history the batch is dropped.
  if (history_) history_->Record(std::move(batch));
}

void TWatcher::KeepReading(history::TReading&& reading) {
  if (history_) history_->RecordReading(std::move(reading));
}

int RunWatcher(int& argc, char* argv[], const TStartOptions& options, const std::string& programName) {
  // Qt keeps a reference to argc, which is why it is passed by reference all the way from main.
  QCoreApplication application(argc, argv);
  const TInterfaceTranslation translation(InterfaceLanguageOfConf(kConfFileName));
  // Under systemd each line goes to the journal with its priority.
  const bool toJournal = std::getenv("JOURNAL_STREAM") != nullptr;
  // The prefixes are syslog levels that the journal takes off the line: 4 is a warning, 6 is
  // information. They are added after LogLine has cleaned the text.
  const auto log = [toJournal](const std::string& line, bool problem) {
    std::fprintf(stderr, "%s%s\n", toJournal ? (problem ? "<4>" : "<6>") : "", LogLine(line).c_str());
    std::fflush(stderr);
  };
  const auto fail = [&programName](const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", programName.c_str(), why.c_str());
    return kCommandFailed;
  };
  QLockFile lock(kWatchLockFileName);
  // A watcher may hold the lock for months; 0 keeps Qt from taking it for stale by its age.
  lock.setStaleLockTime(0);
  if (!lock.tryLock(0)) {
    qint64 process = 0;
    QString host, lockingProgram;
    // Only a lock held by another process names its owner; any other error means that the file
    // could not be made.
    if (lock.error() == QLockFile::LockFailedError && lock.getLockInfo(&process, &host, &lockingProgram))
      return fail("another watcher (process " + std::to_string(process) + " on " + host.toStdString() +
                  ") watches this working folder; one is enough");
    return fail(std::string("the working folder cannot be written (") + kWatchLockFileName + " cannot be made)");
  }
  const TProcessSignals processSignals;
  TWatcher watcher(log);
  if (const std::string problem = watcher.Start(options.Once); !problem.empty()) return fail(problem);
  QObject::connect(&processSignals, &TProcessSignals::StopAsked, &application, &QCoreApplication::quit);
  // systemd treats the service as reloading until READY=1 arrives, so it is sent after a failed
  // reload too, when the old settings stay in use.
  QObject::connect(&processSignals, &TProcessSignals::ReloadAsked, &watcher, [&watcher] {
    TellServiceManager("RELOADING=1");
    watcher.Reload();
    TellServiceManager("READY=1");
  });
  if (options.Once) QObject::connect(&watcher, &TWatcher::CycleDone, &application, &QCoreApplication::quit);
  // The watchdog hears from the event loop itself: a loop that hangs is restarted.
  QTimer watchdog;
  // The zero test matters: a timer with an interval of 0 would fire on each turn of the event
  // loop.
  if (const auto interval = WatchdogInterval(); interval.count() > 0) {
    QObject::connect(&watchdog, &QTimer::timeout, [] { TellServiceManager("WATCHDOG=1"); });
    watchdog.start(interval);
  }
  // Sent only after Start has succeeded, so that a watcher that could not start is never reported
  // as ready.
  TellServiceManager("READY=1");
  application.exec();
  TellServiceManager("STOPPING=1");
  // Read before Stop, which destroys the fleet that the status and the summary are drawn from.
  const int status = watcher.Status();
  if (options.Once)
    if (const std::string summary = watcher.Summary(); !summary.empty()) log(summary, status != kCommandAllNormal);
  // Stopped here and not left to the destructor, so that "Watch ended" follows whatever the parts
  // log while ending.
  watcher.Stop();
  log("Watch ended", false);
  // The state of the devices is the exit status of a single pass only; a watch ended on request
  // counts as normal.
  return options.Once ? status : kCommandAllNormal;
}

}  // namespace qz::app
