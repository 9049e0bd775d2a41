/*
 * Checks that the selected device can be managed, then fills and refreshes its panel and keeps
 * track of its silence. CheckIdentity starts a read pass and reads the identity; only after it
 * returns Manageable is FillChecked meant to follow, which reads the rest in that same pass and
 * ends it. EndReadPass turns the pass's outcome into the silent label, the mark on the device's
 * row and the log. A device that fails the check goes through Halt, which empties the panel and
 * leaves the reason on it.
 */
#include "selected_device_work.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "core_text.h"
#include "device_listing.h"
#include "device_selection.h"
#include "global_data.h"
#include "net.h"
#include "ping_monitor.h"
#include "text.h"
#include "window_services.h"
#include "work_state_machine.h"

namespace qz::app {

TSelectedDeviceWork::TSelectedDeviceWork(TParts parts, GlobalData& settings, TDeviceListing& devices,
                                         TWorkStateMachine& work, TOperatorMessages& messages, TTextRule text,
                                         std::function<int32_t()> retryCount, std::function<void()> halted)
    : parts_(parts),
      settings_(settings),
      devices_(devices),
      work_(work),
      messages_(messages),
      text_(text),
      retryCount_(std::move(retryCount)),
      halted_(std::move(halted)) {}

TSelectedDeviceWork::TCheck TSelectedDeviceWork::CheckIdentity() {
  if (!devices_.HasSelectedDevice()) {
    ShowNoDevice();
    return TCheck::NoDevice;
  }
  snmp::SnmpRequest.Host = devices_.SelectedAddress();
  parts_.Panel.StartReadPass();
  const DeviceIdentity identity = parts_.Panel.ReadIdentity();
  // The window may have begun closing while the read waited, so nothing more is shown.
  if (work_.Closing()) return TCheck::NoDevice;
  const QString shown = devices_.Selection().SelectedAddress();
  if (identity.LanInterface == kUnknown) {
    EndReadPass();
    // SNMPv3's errors and a refusal say more than that nothing came.
    Halt(snmp::SnmpProblem.empty()
             ? tr("Device at %1 not responding. Please rescan").arg(shown)
             : tr("Device at %1 cannot be asked: %2").arg(shown, CoreText(snmp::SnmpProblem)),
         identity);
    return TCheck::Halted;
  }
  // With no row to be found, the stored type is compared as an empty string.
  const DeviceRow* device = devices_.Devices().At(devices_.SelectedRow());
  const std::string stored = device ? device->DeviceType : "";
  if (!SameDeviceType(stored, identity.DeviceType)) {
    Halt(tr("Device type at %1 changed. Please rescan").arg(shown), identity);
    return TCheck::Halted;
  }
  if (identity.LanInterface.find(kStationText) == std::string::npos) {
    Halt(tr("Device at %1 runs \"%2\", not its station firmware: it cannot be managed until it does")
             .arg(shown, text_.Shown(Trimmed(identity.LanInterface))),
         identity);
    return TCheck::Halted;
  }
  return TCheck::Manageable;
}

void TSelectedDeviceWork::FillChecked() {
  EnableDeviceControls(true);
  Fill();
  EndReadPass();
}

void TSelectedDeviceWork::Fill() {
  if (!devices_.HasSelectedDevice()) return;
  // The count is asked for at each fill, so a changed one holds from the next fill on.
  settings_.RetryCountValue = retryCount_();
  snmp::SnmpRequest.RetryCount = settings_.RetryCountValue;
  snmp::SnmpRequest.Host = devices_.SelectedAddress();
  snmp::SnmpRequest.TimeOut = settings_.SNMPTimeOutValue;
  parts_.Panel.Fill();
}

void TSelectedDeviceWork::Refresh() {
  if (!devices_.HasSelectedDevice()) return;
  parts_.Panel.Refresh();
  EndReadPass();
}

void TSelectedDeviceWork::EndReadPass() {
  if (work_.Closing()) return;
  TDeviceSelection& selection = devices_.Selection();
  const std::string& address = devices_.SelectedAddress();
  const QString name = selection.NameOf(selection.SelectedRow());
  const QString device = name.isEmpty() ? QString::fromStdString(address) : name;
  if (!parts_.Panel.PassUnanswered()) {
    // Logged only where this same address was silent before; a silence kept for another device is
    // dropped without a word.
    if (silence_ && silence_->Address == address) messages_.LogEvent(tr("answering again"), false);
    silence_.reset();
    parts_.Silent->clear();
    selection.MarkSilent(selection.SelectedRow(), {});
    return;
  }
  // Only the first unanswered pass logs and takes the time: silent at 14:05 and still at 14:07,
  // the label keeps saying "since 14:05" and the log has one entry.
  if (!silence_ || silence_->Address != address) {
    silence_ = TSilence{address, QDateTime::currentDateTime()};
    messages_.LogEvent(tr("no answer"), true);
  }
  const QString said = tr("no answer from %1 since %2").arg(device, silence_->Since.toString("HH:mm"));
  parts_.Silent->setText(said);
  selection.MarkSilent(selection.SelectedRow(), said);
}

void TSelectedDeviceWork::ShowNoDevice() {
  // With the silence forgotten too, the next unanswered pass counts as a new one, even at the same
  // address.
  devices_.ForgetSelection();
  silence_.reset();
  parts_.Silent->clear();
  ClearDeviceShown();
}

void TSelectedDeviceWork::ClearDeviceShown() {
  parts_.Ping.Clear();
  parts_.Panel.Clear();
  EnableDeviceControls(false);
}

void TSelectedDeviceWork::EnableDeviceControls(bool enabled) {
  parts_.Panel.Enable(enabled);
  parts_.Info->setEnabled(enabled);
}

void TSelectedDeviceWork::Halt(const QString& message, const DeviceIdentity& identity) {
  work_.Set(wsHalted);
  // Nothing of another device, or of this one before, stays on the panel.
  ClearDeviceShown();
  parts_.Boxes.Type->setText(text_.Shown(identity.DeviceType));
  parts_.Boxes.LanInterface->setText(text_.Shown(identity.LanInterface));
  // Clearing has just disabled this group; it is enabled again for the identity set above.
  parts_.Info->setEnabled(true);
  parts_.Panel.ShowHalt(message);
  messages_.ShowDeviceNotice(message);
  halted_();
}

}  // namespace qz::app
