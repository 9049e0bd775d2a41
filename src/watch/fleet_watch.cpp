/*
 * Polls the listed devices in cycles and turns their answers into rows, confirmed changes, events
 * and history. Full cycles start from timer_, urgent ones from PollSoon and urgentTimer_; both go
 * through RunCycle, which leaves a job under mutex_ for the worker thread. WorkerLoop works from
 * the copies in that job and posts the finished cycle through handOver_ to TakeCycle on the
 * watch's own thread. TakeCycle and TakePanelReading both end in TakePoll, where states_ decides
 * what is confirmed and the maintenance windows decide whether it is told. The worker does not
 * touch rows_, states_ or the timers, so these need no lock and must stay on the watch's thread.
 */
#include "fleet_watch.h"

#include <QDateTime>
#include <QLocale>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <map>

#include "conf_file.h"
#include "core_text.h"
#include "counted_text.h"
#include "device_text.h"
#include "event_log.h"
#include "fleet_poller.h"
#include "global_data.h"
#include "history_recorder.h"
#include "history_recording.h"
#include "inventory.h"
#include "measured_value.h"
#include "net_errors.h"
#include "program_runner.h"
#include "sys_descr.h"
#include "settings_file.h"
#include "text.h"
#include "text_file.h"
#include "watch_services.h"

namespace qz::app {

// What a cycle needs, copied by RunCycle on the watch's thread, so that settings or the device
// list may change while the worker is still asking.
struct TFleetWatch::TJob {
  std::vector<DeviceRow> Devices;
  bool Full = true;  // the whole fleet, not only the devices a trap named
  TDeviceCommunities Communities;
  int32_t TimeoutMs = 0;
  int32_t Tries = 0;
  TConfFile Conf;
  TValueLimits Limits;
  TCodePage CodePage = TCodePage::Latin1;
  char Separator = '.';
};

// One device's result. It carries the address and not a row number, because ListChanged may
// rebuild the rows before TakeCycle gets to it.
struct TFleetWatch::TPolled {
  std::string Address;
  TFleetObservation Seen;
  history::TReading Reading;
};

// StartedMs lets TakeCycle tell whether the panel read a device after this cycle began, and with
// EndedMs gives the time to take off the next interval. A SocketError of 0 means there was none.
struct TFleetWatch::TCycle {
  bool Full = true;
  std::vector<TPolled> Polled;
  int64_t StartedMs = 0;
  int64_t EndedMs = 0;
  int SocketError = 0;
};

namespace {

// What the history keeps of one poll, as it keeps a pass of the panel.
history::TReading PollReading(const DeviceRow& device, const TFleetType& type,
                              const std::vector<TObjectReading>& readings, const TFleetAnswer& answer,
                              TCodePage codePage, char separator) {
  // The device's name stays empty here: TakeCycle fills it in on the watch's thread, where the row
  // and textRule_ are.
  history::TReading reading{{device.Address, {}, device.DeviceType}, history::NowMs(), {}};
  const auto& records = type.Description.Records;
  // Asked holds record numbers, which index the records and the readings alike; a reading's place
  // is its record number, not its place in Asked.
  for (const size_t record : type.Asked)
    reading.Samples.push_back(SampleOf(records[record], readings[record], separator, codePage));
  if (type.Asked.empty())
    reading.Samples.push_back({history::TSampleKind::UpTime, kSysUpTimeOid, std::nullopt,
                               answer.Answered && answer.Values[0] ? *answer.Values[0] : "???", std::nullopt,
                               "sysUpTime"});
  return reading;
}

}  // namespace

QString FleetMarkText(TFleetMark mark) { return QString::fromStdString(SaidInWindow(FleetMarkName(mark))); }

QString FleetStateText(const TFleetRow& row) {
  return QString::fromStdString(MarkWords(row.Mark, row.Refused, SaidInWindow));
}

// Goes from the highest mark down, the same order by which Counts() finds the worst, so the
// gravest state is named first; marks with no device are left out.
QString FleetCountsText(const TFleetCounts& counts) {
  QStringList parts;
  for (int mark = kFleetMarks - 1; mark >= 0; --mark)
    if (counts.ByMark[mark] > 0)
      //: A number of devices and the state they are in: "2 alarm", "35 normal".
      parts << TFleetWatch::tr("%1 %2").arg(counts.ByMark[mark]).arg(FleetMarkText(static_cast<TFleetMark>(mark)));
  return parts.isEmpty() ? TFleetWatch::tr("none polled yet") : parts.join(", ");
}

QString ChangeShown(const TFleetChange& change) { return QString::fromStdString(ChangeWords(change, SaidInWindow)); }

TFleetWatch::TFleetWatch(GlobalData& settings, TWatchedDevices& devices, TOperatorMessages& messages,
                         TReadingsSink& readings, TSettingsChanges& changes, TTextRule text,
                         std::shared_ptr<TDeviceAsking> asking, QObject* parent)
    : QObject(parent),
      settingsInUse_(settings),
      devices_(devices),
      messages_(messages),
      readings_(readings),
      changes_(changes),
      textRule_(text),
      asking_(std::move(asking)) {
  // Single shot, since TakeCycle starts it again once a cycle has ended; a repeating timer would
  // go on firing during a cycle longer than the interval.
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, [this] { StartCycle(); });
  urgentTimer_ = new QTimer(this);
  urgentTimer_->setSingleShot(true);
  connect(urgentTimer_, &QTimer::timeout, this, [this] { StartUrgentCycle(); });
  onChange_ = new TProgramRunner(
      [this](const QString& program, const QString& problem) {
        messages_.ShowNotice(tr("Fleet: OnChange %1 %2").arg(program, problem));
      },
      this);
}

// The worker uses this object's members, so it must have ended before they go. stopping_ is set
// under the mutex so that the worker cannot check it, miss the notify and then sleep for good.
TFleetWatch::~TFleetWatch() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // stopping_ ends a wait for a job; polls under way are ended through stopPolls_, which
  // PollDevices is given. Without it the join could last as long as the rest of the cycle.
  stopPolls_ = true;
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

// Takes the settings over as they now stand. settings_ is replaced before SetWatching is called,
// so that call finds no difference in Watch, writes nothing back to the settings and merely starts
// or stops the watch.
void TFleetWatch::ApplySettings() {
  const TFleetSettings settings = FleetSettingsFrom(settingsInUse_.Conf);
  // Another Confirm starts the states afresh: what was confirmed or acknowledged is forgotten, and
  // the next confirmed state of each device counts as its first. With Confirm unchanged they are
  // kept.
  if (settings.Confirm != settings_.Confirm) states_ = TFleetStates(settings.Confirm);
  settings_ = settings;
  limits_ = LimitsFromConf(settingsInUse_.Conf);
  settingsInUse_.Limits = limits_;
  for (const std::string& problem : limits_.Problems())
    messages_.ShowNotice(tr("%1 (QZexplorer.conf): this limit is not used").arg(CoreText(problem)));
  maintenance_ = MaintenanceFromConf(settingsInUse_.Conf);
  for (const std::string& problem : maintenance_.Problems)
    messages_.ShowNotice(tr("%1 (QZexplorer.conf)").arg(QString::fromStdString(problem)));
  // The rows show a window started now before their next poll.
  const int64_t now = QDateTime::currentMSecsSinceEpoch();
  // 0 stands for no window, here as in TakePoll.
  for (TFleetRow& row : rows_)
    row.MaintenanceUntilMs = MaintenanceUntil(maintenance_, row.Device.Address, row.Device.DeviceType, now).value_or(0);
  ListChanged();
  SetWatching(settings_.Watch);
}

// Two flags are compared in turn: settings_.Watch is what the settings say and is saved when it
// differs, watching_ is what is being done. At the start the settings may already say on while
// watching_ is still false, so the second test must not depend on the first.
void TFleetWatch::SetWatching(bool on) {
  if (on != settings_.Watch) {
    settings_.Watch = on;
    settingsInUse_.Conf.Set("Fleet/Watch", on ? "1" : "0");
    changes_.ConfChanged();
  }
  if (on == watching_) return;
  watching_ = on;
  if (on) {
    // The thread is started once and then kept; while the watch is off it waits for a job.
    if (!worker_.joinable()) worker_ = std::thread([this] { WorkerLoop(); });
    if (!cycleRunning_) timer_->start(0);
  } else {
    // A cycle under way is not cut short: TakeCycle still takes its results, but starts no further
    // full cycle while watching_ is false.
    timer_->stop();
  }
  // The tray shows or goes.
  emit RowsChanged();
}

// Does nothing while a cycle runs, whereas PollAllSoon then has another full cycle follow.
void TFleetWatch::PollNow() {
  if (!watching_ || cycleRunning_) return;
  timer_->stop();
  StartCycle();
}

// During a cycle StartCycle notes the wish in fullCycleDue_, and TakeCycle acts on it.
void TFleetWatch::PollAllSoon() {
  if (!watching_) return;
  timer_->stop();
  StartCycle();
}

// Builds the rows anew in the list's order. A device keeps its row's state if its address and type
// are the same; with another type it starts with an empty row, as the old values belong to other
// objects.
void TFleetWatch::ListChanged() {
  std::vector<TFleetRow> rows;
  std::vector<std::string> addresses;
  for (const DeviceRow& device : devices_.Devices().Rows()) {
    const int was = RowOfAddress(device.Address);
    TFleetRow row = was >= 0 && rows_[static_cast<size_t>(was)].Device.DeviceType == device.DeviceType
                        ? rows_[static_cast<size_t>(was)]
                        : TFleetRow{};
    row.Device = device;
    rows.push_back(std::move(row));
    addresses.push_back(device.Address);
  }
  // rows_ and rowOfAddress_ must change together: the loop above still looks up old rows through
  // the old index, and from here on the numbers mean the new ones.
  rows_ = std::move(rows);
  rowOfAddress_.clear();
  for (size_t i = 0; i < rows_.size(); ++i) rowOfAddress_.emplace(rows_[i].Device.Address, i);
  states_.KeepOnly(addresses);
  // Comes after the new index, since RowOfAddress must answer for the new list.
  std::erase_if(heldBack_, [this](const auto& held) { return RowOfAddress(held.first) < 0; });
  emit RowsChanged();
}

// -1 if the address is not listed. The number holds until the next ListChanged, so keep addresses,
// not numbers, across cycles.
int TFleetWatch::RowOfAddress(const std::string& address) const {
  const auto found = rowOfAddress_.find(address);
  return found == rowOfAddress_.end() ? -1 : static_cast<int>(found->second);
}

// The name and type as "name (type)"; the address takes the place of a name that is shown empty.
std::string TFleetWatch::Label(const TFleetRow& row) const {
  const QString name = textRule_.Shown(row.Device.SysName);
  return (name.isEmpty() ? row.Device.Address : name.toStdString()) + " (" +
         textRule_.Shown(row.Device.DeviceType).toStdString() + ")";
}

void TFleetWatch::StartCycle() {
  if (!watching_) return;
  // A cycle due while another runs follows it.
  if (cycleRunning_) {
    // A flag and not a count: however many requests come during one cycle, a single full cycle
    // follows.
    fullCycleDue_ = true;
    return;
  }
  // The device the panel reads is not asked a second time, as long as the
  // panel reads it: its row has the panel's readings.
  const bool panelReads = !panelAddress_.empty() && panelAddress_ == devices_.SelectedAddress() &&
                          QDateTime::currentMSecsSinceEpoch() - panelReadMs_ < 2000LL * settings_.IntervalSeconds;
  // With an interval of 60 s, the panel's reading stands in for a poll for 120 s; after that, or
  // when another device is selected, the device is asked here again.
  std::vector<DeviceRow> devices;
  for (const TFleetRow& row : rows_)
    if (!(panelReads && row.Device.Address == panelAddress_)) devices.push_back(row.Device);
  RunCycle(std::move(devices), true);
}

void TFleetWatch::PollSoon(const std::string& address) {
  if (!watching_ || RowOfAddress(address) < 0) return;
  // Polled now and, until as many polls as a change needs have agreed, once a second.
  urgent_[address] = settings_.Confirm;
  // If a cycle is running, TakeCycle finds urgent_ filled at its end and starts urgentTimer_.
  if (!cycleRunning_) StartUrgentCycle();
}

void TFleetWatch::StartUrgentCycle() {
  if (!watching_ || cycleRunning_ || urgent_.empty()) return;
  std::vector<DeviceRow> devices;
  for (auto it = urgent_.begin(); it != urgent_.end();) {
    if (const int row = RowOfAddress(it->first); row >= 0) devices.push_back(rows_[static_cast<size_t>(row)].Device);
    // Counted down as the poll is started: a count of 3 goes to 2, 1 and 0, which makes three
    // polls, and at 0 the entry goes. Addresses gone from the list are not polled but count down
    // too, and so leave the map.
    it = --it->second > 0 ? std::next(it) : urgent_.erase(it);
  }
  RunCycle(std::move(devices), false);
}

// Callers must have seen that no cycle runs, as job_ has room for one. An empty list still makes a
// job, because it is TakeCycle that sets the timer for the next full cycle.
void TFleetWatch::RunCycle(std::vector<DeviceRow> devices, bool full) {
  auto job = std::make_unique<TJob>();
  // Devices without an IPv4 address are left out here, so the worker's results match job->Devices
  // by index and not the list passed in.
  for (DeviceRow& device : devices)
    if (IsIPv4Text(device.Address)) job->Devices.push_back(std::move(device));
  job->Full = full;
  job->Communities = devices_.Communities();
  job->TimeoutMs = settingsInUse_.SNMPTimeOutValue;
  job->Tries = settingsInUse_.RetryCountValue;
  job->Conf = settingsInUse_.Conf;
  job->Limits = limits_;
  job->CodePage = settingsInUse_.CodePage;
  job->Separator = QLocale().decimalPoint().at(0).toLatin1();
  // Stays true until TakeCycle has the results, which covers the time they wait in handOver_ as
  // well as the polling.
  cycleRunning_ = true;
  {
    std::lock_guard lock(mutex_);
    job_ = std::move(job);
  }
  wake_.notify_all();
}

void TFleetWatch::WorkerLoop() {
  std::unique_ptr<TFleetPoller> poller;
  std::pair<int32_t, int32_t> pollerMadeFor;
  for (;;) {
    std::unique_ptr<TJob> job;
    {
      std::unique_lock lock(mutex_);
      // The condition is checked before sleeping, so a job left while the worker was still busy is
      // found at once.
      wake_.wait(lock, [this] { return stopping_ || job_; });
      if (stopping_) return;
      // Moving the job out leaves job_ empty; otherwise the next wait would return at once with
      // the same job.
      job = std::move(job_);
    }
    // The poller (and what it learnt of devices that take no lists) lasts
    // as long as the settings it asks with.
    const auto madeFor = std::pair(job->TimeoutMs, job->Tries);
    if (!poller || madeFor != pollerMadeFor) {
      poller = std::make_unique<TFleetPoller>(job->TimeoutMs, job->Tries, snmp::kLanPacing, asking_);
      pollerMadeFor = madeFor;
    }
    auto cycle = std::make_shared<TCycle>();
    cycle->Full = job->Full;
    cycle->StartedMs = history::NowMs();
    cycle->SocketError = poller->Error();
    // Each type's description file read once a cycle.
    TFleetTypes types(job->Conf);
    // The results come in the order of job->Devices, on which the loop below relies. After a stop
    // they may be incomplete, so the cycle is dropped and not posted.
    const std::vector<TPolledDevice> polled = PollDevices(job->Devices, job->Communities, types, *poller, false, stopPolls_);
    if (stopPolls_) return;
    for (size_t i = 0; i < polled.size(); ++i) {
      const TPolledDevice& device = polled[i];
      cycle->Polled.push_back(
          {job->Devices[i].Address,
           ObservePolled(device, job->Limits, job->Separator),
           PollReading(job->Devices[i], *device.Type, device.Readings, device.Answer, job->CodePage, job->Separator)});
    }
    cycle->EndedMs = history::NowMs();
    // The cycle goes over whole: this thread keeps no share of it, so that
    // it ends on the watch's thread, which read it last.
    handOver_.Post([this, cycle = std::move(cycle)] { TakeCycle(cycle); }, this);
  }
}

// Takes a finished cycle into the rows on the watch's thread. Changes and readings are gathered
// over all its devices, so that listeners get one signal and the history one batch.
void TFleetWatch::TakeCycle(const std::shared_ptr<TCycle>& cycle) {
  cycleRunning_ = false;
  ++cyclesDone_;
  // Said after the first cycle alone, so that a lasting error does not bring a notice each cycle.
  if (cycle->SocketError != 0 && cyclesDone_ == 1)
    messages_.ShowNotice(
        tr("Fleet: no socket to poll from (%1)").arg(CoreText(telnet::SocketErrorText(cycle->SocketError))));
  TConfirmedChanges told;
  history::TBatch batch;
  for (TPolled& polled : cycle->Polled) {
    const int row = RowOfAddress(polled.Address);
    // Gone from the list meanwhile, or now the panel's.
    if (row < 0 || (polled.Address == panelAddress_ && panelReadMs_ > cycle->StartedMs)) continue;
    TFleetRow& fleetRow = rows_[static_cast<size_t>(row)];
    // A trap told of the change this poll found: it needs no second poll.
    TakePoll(fleetRow, polled.Seen, polled.Reading.At, !cycle->Full && polled.Seen.Answered, told);
    polled.Reading.Device.Name = textRule_.Shown(fleetRow.Device.SysName).toStdString();
    fleetRow.Samples = polled.Reading.Samples;
    // A copy made here: ThreadSanitizer does not follow the readings from
    // the poll thread through this one to the recorder's (it reports a race
    // on them), and a copy costs a few milliseconds a thousand devices.
    batch.Readings.push_back(history::TReading(polled.Reading));
  }
  // One transaction for the whole cycle.
  if (!batch.Empty()) readings_.RecordHistory(std::move(batch));
  // The time spent comes off the interval: at 60 s, a cycle of 12 s is followed by a wait of 48 s,
  // and one of 70 s by none.
  const int64_t spent = cycle->EndedMs - cycle->StartedMs;
  if (cycle->Full) lastFullCycleMs_ = spent;
  // Sent after the loop, when the rows already show what the changes tell of.
  if (!told.Empty()) emit ChangesConfirmed(told);
  emit RowsChanged();
  emit CycleEnded();
  // The next cycle an interval after this one began, and never before this one ended.
  if (watching_ && cycle->Full)
    timer_->start(static_cast<int>(std::max<int64_t>(0, settings_.IntervalSeconds * 1000LL - spent)));
  // The flag is cleared before StartCycle is called. A full cycle that is due goes first; urgent_
  // keeps its entries, and their polls go on when that cycle ends.
  if (std::exchange(fullCycleDue_, false))
    StartCycle();
  else if (!urgent_.empty())
    urgentTimer_->start(kUrgentPollGapMs);
}

// Puts the panel's reading of the selected device through the same steps as a poll.
void TFleetWatch::TakePanelReading(const TPanelModel& model, bool answered, const std::string& problem) {
  if (!watching_) return;
  const int row = RowOfAddress(devices_.SelectedAddress());
  if (row < 0) return;
  TFleetRow& fleetRow = rows_[static_cast<size_t>(row)];
  // The address and time have two uses: StartCycle leaves the device out while the reading is
  // fresh, and TakeCycle drops a poll begun before it, so that an older answer does not replace a
  // newer one.
  panelAddress_ = devices_.SelectedAddress();
  panelReadMs_ = QDateTime::currentMSecsSinceEpoch();
  DeviceDescription description;
  description.Records = model.Records();
  const TFleetType type = FleetType(fleetRow.Device.DeviceType, description.Records.empty() ? nullptr : &description,
                                    settingsInUse_.Conf.Value(FleetValuesKey(fleetRow.Device.DeviceType)));
  std::vector<TObjectReading> readings;
  for (size_t record = 0; record < model.Records().size(); ++record) readings.push_back(model.Latest(record));
  TFleetObservation seen = Observe(type, readings, answered, limits_, QLocale().decimalPoint().at(0).toLatin1());
  // Three cases of no answer: the access settings refuse the device, which is then not asked; its
  // profile cannot be used, and the refusal says why; or it was asked and the panel's problem is
  // the reason.
  if (!answered) {
    const TDeviceAccess access = devices_.AccessOf(devices_.SelectedAddress(), false);
    seen.NotAsked = !access.Refusal.empty() && !access.ProfileUnusable;
    if (!seen.NotAsked) seen.Refused = access.ProfileUnusable ? access.Refusal : problem;
  }
  // The operator sees the same reading in the panel: the row follows it now.
  TConfirmedChanges told;
  TakePoll(fleetRow, seen, panelReadMs_, true, told);
  if (!told.Empty()) emit ChangesConfirmed(told);
  emit RowsChanged();
}

// No round trip is kept as -1. The mark and the confirmed state are left as they are.
void TFleetWatch::TakePing(const std::string& address, std::optional<int32_t> roundTripMs) {
  if (const int row = RowOfAddress(address); row >= 0) rows_[static_cast<size_t>(row)].PingMs = roundTripMs.value_or(-1);
}

// Every observation, polled or from the panel, enters the row and states_ here. atOnce lets it
// count without further polls agreeing: set for panel readings and for answers in an urgent cycle,
// but not for silence there, since one lost answer proves little.
void TFleetWatch::TakePoll(TFleetRow& row, const TFleetObservation& seen, int64_t atMs, bool atOnce,
                           TConfirmedChanges& told) {
  const std::string& address = row.Device.Address;
  row.Polled = true;
  if (seen.Answered) {
    row.LastAnswered = seen;
    row.LastAnswerMs = atMs;
    row.SilentSinceMs = 0;
  } else if (row.SilentSinceMs == 0) {
    // Silence is dated from the last answer, or from this poll if there has been none, and the
    // date is set once. A device that answered at 10:00 and missed 10:01 and 10:02 is silent since
    // 10:00.
    row.SilentSinceMs = row.LastAnswerMs ? row.LastAnswerMs : atMs;
  }
  // Must be read before states_.Take, which may confirm the first state; afterwards the two cases
  // look the same.
  const bool firstState = states_.Confirmed(address) == nullptr;
  const std::optional<TFleetChange> change = states_.Take(address, seen, atOnce);
  // Until something is confirmed the row shows the observation itself; from then on the confirmed
  // state, even if this poll differs from it.
  const TFleetObservation& shown = states_.Confirmed(address) ? *states_.Confirmed(address) : seen;
  row.Mark = shown.Mark();
  row.Refused = shown.Refused;
  row.Acknowledged = states_.Acknowledged(address);
  const std::string name = textRule_.Shown(row.Device.SysName).toStdString();
  // In maintenance: shown and recorded, marked, told nobody; what is still
  // so when the window ends is told then.
  row.MaintenanceUntilMs = MaintenanceUntil(maintenance_, address, row.Device.DeviceType, atMs).value_or(0);
  if (row.MaintenanceUntilMs != 0) {
    if (firstState && states_.Confirmed(address) && NeedsAttention(row.Mark, row.Acknowledged)) {
      // try_emplace keeps the first entry, so heldBack_ holds the mark from before the window
      // however often it changes within it; no mark means that nothing had been confirmed before.
      heldBack_.try_emplace(address, std::nullopt);
      messages_.LogDeviceEvent(DeviceLabel(name, address),
                               tr("Fleet: %1 when first polled (maintenance)").arg(FleetStateText(row)), false);
    }
    if (change && change->Now != TFleetMark::NotAsked) {
      heldBack_.try_emplace(address, change->Was);
      messages_.LogDeviceEvent(DeviceLabel(name, address), tr("Fleet: %1 (maintenance)").arg(ChangeShown(*change)),
                               false);
    }
    return;
  }
  if (const auto held = heldBack_.find(address); held != heldBack_.end()) {
    const std::optional<TFleetMark> before = held->second;
    heldBack_.erase(held);
    // What the window held back is told if the mark differs from the one before it. Normal to
    // alarm and back to normal says nothing; normal to alarm is told now. With no mark before, it
    // is told if it needs attention. If this very poll confirms a change, that is told further
    // down instead, so that the device is not told of twice.
    if (!change && states_.Confirmed(address) && before != row.Mark &&
        (before || NeedsAttention(row.Mark, row.Acknowledged))) {
      const QString words = tr("%1 after maintenance").arg(FleetStateText(row));
      messages_.LogDeviceEvent(DeviceLabel(name, address), tr("Fleet: %1").arg(words), NeedsAttention(row.Mark, false));
      told.Lines.push_back(QString("%1: %2").arg(QString::fromStdString(Label(row)), words).toStdString());
      told.Critical = told.Critical || NeedsAttention(row.Mark, false);
      told.Changes.push_back({address, name, row.Device.DeviceType, before, row.Mark, "after maintenance", atMs});
      RunOnChange(told.Changes.back());
    }
  }
  // The first state is no change, but one that needs the operator is told.
  if (firstState && states_.Confirmed(address) && NeedsAttention(row.Mark, row.Acknowledged)) {
    // Kept apart from Lines, as there is no earlier state to have changed from; OnChange is not
    // run for it either.
    told.FoundNeedingAttention.push_back(
        QString("%1: %2").arg(QString::fromStdString(Label(row)), FleetStateText(row)).toStdString());
    told.Changes.push_back({address, textRule_.Shown(row.Device.SysName).toStdString(), row.Device.DeviceType,
                            std::nullopt, row.Mark, {}, atMs});
    messages_.LogDeviceEvent(DeviceLabel(textRule_.Shown(row.Device.SysName).toStdString(), address),
                           tr("Fleet: %1 when first polled").arg(FleetStateText(row)), true);
  }
  // The settings keep the device from being asked: the operator chose
  // that, and hears nothing of it.
  if (!change || change->Now == TFleetMark::NotAsked) return;
  const QString words = ChangeShown(*change);
  const std::string line = QString("%1: %2").arg(QString::fromStdString(Label(row)), words).toStdString();
  messages_.LogDeviceEvent(DeviceLabel(textRule_.Shown(row.Device.SysName).toStdString(), address),
                           tr("Fleet: %1").arg(words), NeedsAttention(change->Now, false));
  // Such a change is in the events by now, but reaches neither the listeners nor OnChange.
  if (!change->Notify) return;
  told.Lines.push_back(line);
  told.Critical = told.Critical || NeedsAttention(change->Now, false);
  told.Changes.push_back({address, textRule_.Shown(row.Device.SysName).toStdString(), row.Device.DeviceType,
                          change->Was, change->Now, ChangeWords(*change), atMs});
  RunOnChange(told.Changes.back());
}

// False if there is no such row or states_ has nothing to acknowledge; nothing is logged or
// recorded then.
bool TFleetWatch::Acknowledge(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return false;
  TFleetRow& fleetRow = rows_[static_cast<size_t>(row)];
  if (!states_.Acknowledge(fleetRow.Device.Address)) return false;
  // Set at once, so that the row and the counts follow without waiting for the next poll.
  fleetRow.Acknowledged = true;
  const QString mark = FleetMarkName(fleetRow.Mark);
  messages_.LogDeviceEvent(DeviceLabel(textRule_.Shown(fleetRow.Device.SysName).toStdString(), fleetRow.Device.Address),
                         tr("Fleet: %1 acknowledged").arg(FleetMarkText(fleetRow.Mark)), false);
  // Recorded as a write to the device, with the mark's name as its value, so that the history also
  // shows what was acknowledged and when.
  history::TBatch batch;
  batch.Writes.push_back(
      {{fleetRow.Device.Address, textRule_.Shown(fleetRow.Device.SysName).toStdString(), fleetRow.Device.DeviceType},
       history::NowMs(),
       history::TWriteKind::Acknowledge,
       "fleet state",
       mark.toStdString(),
       "ok",
       {}});
  readings_.RecordHistory(std::move(batch));
  emit RowsChanged();
  return true;
}

void TFleetWatch::RunOnChange(const TRouteChange& change) {
  if (Trimmed(settings_.OnChange, " \t").empty()) return;
  // The notice comes when the count of dropped runs stands at 1, so a long burst does not bring
  // one for each change.
  if (!onChange_->Run(ProgramArguments(settings_.OnChange, change)) && onChange_->Dropped() == 1)
    messages_.ShowNotice(tr("Fleet: OnChange cannot keep up; changes beyond 64 waiting are not passed to it"));
}

size_t TFleetWatch::OnChangeDropped() const { return onChange_->Dropped(); }

// Devices not polled yet are left out, so the counts may add up to less than the list. An
// acknowledged alarm is still counted under its mark, but does not raise Worst.
TFleetCounts TFleetWatch::Counts() const {
  TFleetCounts counts;
  for (const TFleetRow& row : rows_) {
    if (!row.Polled) continue;
    ++counts.ByMark[static_cast<int>(row.Mark)];
    if (NeedsAttention(row.Mark, row.Acknowledged)) ++counts.Attention;
    if (!row.Acknowledged) counts.Worst = std::max(counts.Worst, row.Mark);
  }
  return counts;
}

}  // namespace qz::app
