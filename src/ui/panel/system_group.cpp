// The device panel's system group: reading a device's identity and labels,
// and writing its name, location and contact back on Enter.
#include <QKeyEvent>
#include <QLineEdit>

#include "ber.h"
#include "core_text.h"
#include "device_panel.h"
#include "event_hooks.h"
#include "exception_report.h"
#include "net.h"
#include "window_services.h"

namespace qz::app {
namespace {

// What the device holds, kept beside what the box shows: written back as it
// is when the operator did not edit the box, and shown again after a failed
// write.
const char* const kDeviceBytesProperty = "deviceBytes";
// Set when the device's text is longer than the box can hold, so that the
// box shows it cut.
const char* const kCutProperty = "cut";

std::string DeviceBytes(const QLineEdit* edit) { return edit->property(kDeviceBytesProperty).toByteArray().toStdString(); }

}  // namespace

std::string TDevicePanel::ReadObject(const char* oid, bool* ok) {
  const bool answered = ReadDeviceObject(oid);
  if (ok) *ok = answered;
  return snmp::SnmpResult;
}

DeviceIdentity TDevicePanel::ReadIdentity() {
  bool ok = false;
  const std::string description = ReadObject(kSysDescrOid, &ok);
  return SplitSysDescr(ok ? description : std::string());
}

std::optional<TUpTime> TDevicePanel::ReadUpTime() { return ParseUpTime(ReadObject(kSysUpTimeOid, nullptr)); }

void TDevicePanel::ShowSystemObject(QLineEdit* edit, const std::string& deviceText) {
  const QString text = window_.Shown(deviceText);
  edit->setText(text);
  edit->setCursorPosition(0);
  edit->setProperty(kDeviceBytesProperty, QByteArray::fromStdString(deviceText));
  edit->setProperty(kCutProperty, text.size() > edit->maxLength());
  MarkUnsent(edit);
}

bool TDevicePanel::IsUnsent(const QLineEdit* edit) const {
  return edit->isModified() && window_.Typed(edit->text()) != DeviceBytes(edit);
}

void TDevicePanel::MarkUnsent(QLineEdit* edit) {
  const bool unsent = IsUnsent(edit);
  edit->setStyleSheet(unsent ? "background: rgb(255, 243, 196);" : "");
  edit->setToolTip(unsent ? tr("Not sent: Enter writes to the device") : QString());
}

void TDevicePanel::ReadSystemTexts(bool fill) {
  const int row = window_.SelectedRow();
  const std::string address = window_.Data().SelectedIP;
  bool listChanged = false;
  for (auto [oid, edit, objectName] : {std::tuple{kSysNameOid, edSysName, "sysName"},
                                       std::tuple{kSysLocationOid, edSysLocation, "sysLocation"},
                                       std::tuple{kSysContactOid, edSysContact, "sysContact"}}) {
    if (!fill && edit == edSysContact) continue;
    const bool answered = ReadDeviceObject(oid);
    // Another device picked while the GET waited: this one's texts are not its.
    if (window_.Data().SelectedIP != address) return;
    if (fill || (answered && !IsUnsent(edit))) ShowSystemObject(edit, snmp::SnmpResult);
    // Renamed on the device: the list and its file follow.
    if (!answered || edit == edSysContact) continue;
    const DeviceRow* listed = window_.Data().Devices.At(row);
    const std::string before = listed ? (edit == edSysName ? listed->SysName : listed->SysLocation) : std::string();
    if (edit == edSysName ? window_.Data().Devices.SetSysName(row, snmp::SnmpResult)
                          : window_.Data().Devices.SetSysLocation(row, snmp::SnmpResult)) {
      window_.LogEvent(tr("%1 on the device is \"%2\", listed as \"%3\": the list follows")
                           .arg(objectName, window_.Shown(snmp::SnmpResult), window_.Shown(before)),
                       false);
      listChanged = true;
    }
  }
  if (listChanged) window_.DeviceListChanged();
}

QStringList TDevicePanel::UnsentTexts() const {
  QStringList unsent;
  for (auto [edit, objectName] : {std::pair{edSysName, "sysName"}, std::pair{edSysLocation, "sysLocation"},
                                  std::pair{edSysContact, "sysContact"}})
    if (IsUnsent(edit)) unsent << tr("%1 \"%2\"").arg(objectName, edit->text());
  return unsent;
}

void TDevicePanel::DiscardUnsentTexts() {
  for (const QString& text : UnsentTexts()) window_.ShowDeviceNotice(tr("%1 was not sent: discarded").arg(text));
}

void TDevicePanel::BindSystemGroup() {
  for (auto [edit, oid, objectName] : {std::tuple{edSysName, kSysNameOid, "sysName"},
                                       std::tuple{edSysLocation, kSysLocationOid, "sysLocation"},
                                       std::tuple{edSysContact, kSysContactOid, "sysContact"}}) {
    QObject::connect(edit, &QLineEdit::textEdited, this, [this, edit = edit] { MarkUnsent(edit); });
    OnKeyPress(edit, [this, edit = edit, oid = oid, objectName = objectName](const QKeyEvent& key) {
      // Enter held down writes once, not once a repeat.
      if ((key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && !key.isAutoRepeat())
        Guarded(edit, [&] { WriteSystemObject(edit, oid, objectName); });
      return false;
    });
  }
}

void TDevicePanel::WriteSystemObject(QLineEdit* edit, const char* oid, const char* objectName) {
  if (!window_.HasSelectedDevice()) return;
  if (edit->property(kCutProperty).toBool()) {
    window_.ShowDeviceNotice(tr("%1 not written: the device's text (%2 octets) is longer than the box holds")
                   .arg(objectName)
                   .arg(DeviceBytes(edit).size()));
    return;
  }
  const std::string value = edit->isModified() ? window_.Typed(edit->text()) : DeviceBytes(edit);
  snmp::TSNMPdata write = snmp::SnmpRequest;
  write.Host = window_.Data().SelectedIP;
  write.OID = oid;
  write.Community = window_.Data().Settings.WriteComm;
  window_.Data().AskWith(write, true);
  write.Value = value;
  write.ValueType = snmp::berOctetString;
  std::string failure;
  bool answered = false;
  // The list and its file only follow a name the device accepted, so they
  // never show a name the device does not have.
  if (!snmp::NetSnmpSet(write, &failure, &answered)) {
    if (!answered && ReadDeviceObject(oid, true)) failure = kWriteUnansweredReadsWork;
    window_.ShowDeviceNotice(tr("%1 not written: %2").arg(objectName, CoreText(failure)));
    window_.RecordWrite(history::TWriteKind::Rename, objectName, window_.Shown(value), failure, {});
    ShowSystemObject(edit, DeviceBytes(edit));
    return;
  }
  window_.RecordWrite(history::TWriteKind::Rename, objectName, window_.Shown(value), "ok", {});
  window_.ShowDeviceNotice(tr("%1 written: %2").arg(objectName, window_.Shown(value)), TNotice::Confirmation);
  ShowSystemObject(edit, value);
  if (edit == edSysContact) return;
  const int row = window_.SelectedRow();
  if (row < 0) return;
  if (edit == edSysName)
    window_.Data().Devices.SetSysName(row, value);
  else
    window_.Data().Devices.SetSysLocation(row, value);
  window_.DeviceListChanged();
}

void TDevicePanel::ShowTexts() {
  for (QLineEdit* edit : {edSysName, edSysLocation, edSysContact})
    if (!edit->isModified()) ShowSystemObject(edit, DeviceBytes(edit));
  if (const DeviceRow* device = window_.Data().Devices.At(window_.SelectedRow())) {
    info_.Type->setText(window_.Shown(device->DeviceType));
    info_.LanInterface->setText(window_.Shown(device->LanInterface));
  }
}

}  // namespace qz::app
