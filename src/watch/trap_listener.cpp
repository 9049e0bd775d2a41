/*
 * Turns SNMP traps into event lines, history records and requests to poll the sender again. Start
 * opens a receiver, on the socket bound early if one waits for it, and gives it a wake callback
 * that posts TakeTraps through handOver_ to this object's thread. TakeTraps logs the refused
 * sources, then works through the received traps one by one. The early socket is state of the
 * whole process and goes to one receiver only. ListChanged must be called after a change of the
 * device list, or the receiver keeps the old sources.
 */
#include "trap_listener.h"

#include <QDateTime>
#include <QTimer>
#include <chrono>
#include <map>

#include "core_text.h"
#include "counted_text.h"
#include "description_file.h"
#include "event_log.h"
#include "global_data.h"
#include "history_types.h"
#include "net_errors.h"
#include "text.h"
#include "text_file.h"
#include "watch_services.h"

namespace qz::app {
namespace {

// The result is never empty: with no communities listed, traps are accepted with the community the
// devices are read with.
std::vector<std::string> Communities(const std::string& listed, const std::string& readCommunity) {
  std::vector<std::string> communities = ListItems(listed, ',');
  if (communities.empty()) communities.push_back(readCommunity);
  return communities;
}

// UDP 162 as BindTrapPortEarly left it for the listener.
struct TEarlyPort {
  bool Bound = false;  // tried, and not taken yet
  bool Taken = false;
  std::string Address;
  // Start reads kNoSocket here as a bind that failed, and puts it back once a receiver has the
  // socket.
  TSocketHandle Handle = kNoSocket;
  int Error = 0;
};
// One instance, made at first use, joins the static early bind to a listener that is constructed
// later.
TEarlyPort& EarlyPort() {
  static TEarlyPort port;
  return port;
}

}  // namespace

void TTrapListener::BindTrapPortEarly(const TConfFile& conf) {
  if (conf.Value("Traps/Receive", "1") == "0") return;
  TEarlyPort& early = EarlyPort();
  early.Address = conf.Value("Traps/Address", "0.0.0.0");
  early.Handle = snmp::BindTrapSocket(early.Address, kTrapPort, early.Error);
  // Set after a failed bind too, so that Start reports the error met here and does not try port
  // 162 again.
  early.Bound = true;
}

TTrapListener::TTrapListener(const GlobalData& settings, TWatchedDevices& devices, TOperatorMessages& messages,
                             TReadingsSink& readings, TTextRule text, std::function<void(const std::string&)> repoll,
                             int64_t repollGapMs, QObject* parent)
    : QObject(parent),
      settingsInUse_(settings),
      devices_(devices),
      messages_(messages),
      readings_(readings),
      textRule_(text),
      repoll_(std::move(repoll)),
      repolls_(repollGapMs) {}

TTrapListener::~TTrapListener() = default;

snmp::TTrapCounts TTrapListener::Counts() const { return receiver_ ? receiver_->Counts() : snmp::TTrapCounts{}; }

void TTrapListener::Start() {
  // The old receiver goes before anything is bound, so that a second Start does not find its port
  // held by the first; with Receive at 0 listening simply ends.
  receiver_.reset();
  port_ = 0;
  const TConfFile& conf = settingsInUse_.Conf;
  if (conf.Value("Traps/Receive", "1") == "0") return;
  const std::string address = conf.Value("Traps/Address", "0.0.0.0");
  const auto communities = Communities(conf.Value("Traps/Communities"), settingsInUse_.Settings.ReadComm);
  // Text that is no number, and a number outside 1 to 65535, give the unprivileged port: 70000
  // becomes 1162, while 2162 is kept.
  const int32_t configured = ParseInt32Or(conf.Value("Traps/Port"), kUnprivilegedPort);
  const uint16_t fallback =
      configured > 0 && configured < 65536 ? static_cast<uint16_t>(configured) : kUnprivilegedPort;
  const auto wake = [this] { handOver_.Post([this] { TakeTraps(); }, this); };
  QString why162;
  TEarlyPort& early = EarlyPort();
  // Port 162 is tried first and the first port that opens ends the loop. A failure on 162 is only
  // remembered in why162, since the second port may still work.
  for (const uint16_t port : {kTrapPort, fallback}) {
    std::unique_ptr<snmp::TTrapReceiver> receiver;
    int error = 0;
    // The early socket serves only the address it was bound to. Clearing Bound makes it a single
    // offer: a later Start takes the other branch and binds for itself.
    if (port == kTrapPort && early.Bound && early.Address == address) {
      early.Bound = false;
      early.Taken = early.Handle != kNoSocket;
      error = early.Error;
      if (early.Handle != kNoSocket)
        receiver = std::make_unique<snmp::TTrapReceiver>(std::exchange(early.Handle, kNoSocket), communities, wake);
    } else {
      receiver = std::make_unique<snmp::TTrapReceiver>(address, port, communities, wake);
      error = receiver->Error();
    }
    if (receiver && error == 0) {
      receiver_ = std::move(receiver);
      port_ = port;
      break;
    }
    // Taken means an earlier receiver used up the early socket, so the operator is told to restart
    // instead of being shown the bare socket error. The other branch may read receiver->Error(),
    // since a port other than 162 always had a receiver made for it.
    if (port == kTrapPort)
      why162 = early.Taken ? tr("it is bound only at the program's start: restart it")
                           : CoreText(telnet::SocketErrorText(error));
    else
      messages_.ShowNotice(tr("Traps: no port to listen on (UDP 162: %1; UDP %2: %3)")
                             .arg(why162)
                             .arg(port)
                             .arg(CoreText(telnet::SocketErrorText(receiver->Error()))));
  }
  // The new receiver has not been given the device addresses yet; without a receiver this call
  // does nothing.
  ListChanged();
  if (port_ != 0 && port_ != kTrapPort)
    messages_.ShowNotice(tr("Traps: listening on UDP %1, not 162 (%2); the manual's \"Receiving traps\" says how "
                               "to receive on 162")
                           .arg(port_)
                           .arg(why162),
                       TNotice::Confirmation);
}

void TTrapListener::ListChanged() {
  if (!receiver_) return;
  std::vector<std::string> addresses;
  for (const DeviceRow& device : devices_.Devices().Rows()) addresses.push_back(device.Address);
  receiver_->SetListedSources(std::move(addresses));
}

void TTrapListener::TakeTraps() {
  // A wake-up posted earlier may run after Start has dropped the receiver.
  if (!receiver_) return;
  for (const std::string& source : receiver_->TakeRefusedSources()) {
    const DeviceRow* device = devices_.Devices().At(devices_.Devices().RowOf(source));
    messages_.LogDeviceEvent(device ? DeviceLabel(textRule_.Shown(device->SysName).toStdString(), source)
                                  : tr("%1 (unknown)").arg(QString::fromStdString(source)).toStdString(),
                           tr("Trap with a community not accepted ([Traps] Communities of %1): from this address "
                              "they are counted, not listed")
                               .arg(kConfFileName),
                           true);
  }
  captions_.clear();  // a description file changed meanwhile is read again
  for (const snmp::TReceivedTrap& received : receiver_->Take()) {
    const snmp::TTrap& trap = received.Trap;
    const int row = devices_.Devices().RowOf(received.Source);
    const DeviceRow* device = devices_.Devices().At(row);
    // SNMPv1 carries the version number 0 in its messages; anything else is shown as 2c.
    QString what =
        tr("Trap %1 (SNMPv%2%3)%4")
            .arg(textRule_.Shown(snmp::TrapName(trap, SaidInWindow)), trap.Version == 0 ? "1" : "2c",
                 trap.PDUType == snmp::pduInformRequest ? tr(" inform") : QString(),
                 trap.VarBinds.empty() ? QString()
                                       : ": " + BindingsText(trap, CaptionsOf(device ? device->DeviceType : "")));
    if (trap.CutOctets > 0) what += tr(" (%1 cut)").arg(CountedText(trap.CutOctets, TCountedNoun::Octet));
    if (!device) {
      messages_.LogDeviceEvent(tr("%1 (unknown)").arg(QString::fromStdString(received.Source)).toStdString(),
                             tr("%1 - from a device not in the list").arg(what), false);
      continue;
    }
    messages_.LogDeviceEvent(DeviceLabel(textRule_.Shown(device->SysName).toStdString(), received.Source), what, false);
    history::TBatch batch;
    batch.Writes.push_back({{received.Source, textRule_.Shown(device->SysName).toStdString(), device->DeviceType},
                            received.AtMs, history::TWriteKind::Trap, snmp::TrapName(trap),
                            BindingsText(trap, CaptionsOf(device->DeviceType)).toStdString(), "ok", {}});
    readings_.RecordHistory(std::move(batch));
    // The state comes from the device itself: it is asked now, or once
    // more at the period's end when it was asked for a trap a moment ago.
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    // An answer other than Now or Later asks for no poll. Later gives a moment, not a delay: with
    // AtMs 40000 past now, the timer runs 40 s.
    const TTrapRepolls::TDecision decision = repolls_.TrapArrived(received.Source, now);
    if (decision.When == TTrapRepolls::TWhen::Now)
      repoll_(received.Source);
    else if (decision.When == TTrapRepolls::TWhen::Later)
      QTimer::singleShot(std::chrono::milliseconds(decision.AtMs - now), this, [this, source = received.Source] {
        // The source is captured by copy, since the received trap is gone when the timer fires.
        // repolls_ is told first that the waiting poll is being made.
        repolls_.Due(source, QDateTime::currentMSecsSinceEpoch());
        repoll_(source);
      });
  }
}

const TTrapListener::TCaptions& TTrapListener::CaptionsOf(const std::string& deviceType) {
  // The entry is made even when the type is refused or its file cannot be read, so such a file is
  // tried once per round of traps. The type is checked because it becomes part of a file path; of
  // records with the same OID, the first name stays.
  const auto [kept, added] = captions_.try_emplace(deviceType);
  if (added && IsSafeDeviceType(deviceType))
    if (const TFileRead file = ReadFile(DescriptionFilePath(deviceType)); file.Error.empty())
      for (const DescriptionRecord& record : ParseDeviceDescription(file.Bytes).Records)
        if (!record.Name.empty()) kept->second.emplace(record.OID, record.Name);
  return kept->second;
}

QString TTrapListener::BindingsText(const snmp::TTrap& trap, const TCaptions& captions) const {
  QStringList bindings;
  for (const snmp::TSnmpVarBind& binding : trap.VarBinds) {
    // A trap with 23 bindings shows 20 and then "... and 3 more".
    if (bindings.size() == kMostBindingsShown) {
      bindings << tr("... and %1 more").arg(trap.VarBinds.size() - kMostBindingsShown);
      break;
    }
    // The whole OID must match, instance number included; a binding without a caption is shown by
    // its OID alone.
    const auto caption = captions.find(binding.OID);
    const QString value = textRule_.Shown(ShortenedForMessage(binding.Value));
    bindings << (caption == captions.end()
                     ? QString("%1 = %2").arg(QString::fromStdString(binding.OID), value)
                     : QString("%1 = %2 (%3)").arg(textRule_.Shown(caption->second), value,
                                                    QString::fromStdString(binding.OID)));
  }
  return bindings.join(", ");
}

}  // namespace qz::app
