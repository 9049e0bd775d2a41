/*
 * Keeps three text boxes in step with three SNMP objects of the selected device. ReadTexts reads
 * them and hands each text to Show, which keeps the device's raw bytes as a property of the box
 * beside the readable text. IsUnsent compares typed text with those bytes, MarkUnsent colours the
 * box by the result, and Enter runs Write, which sends the text and makes it the new kept bytes.
 * The box's modified flag and these properties are the state the methods share.
 */
#include "system_group.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>

#include "ber.h"
#include "core_text.h"
#include "device_asking.h"
#include "device_listing.h"
#include "event_hooks.h"
#include "exception_report.h"
#include "global_data.h"
#include "layout.h"
#include "net.h"
#include "sys_descr.h"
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

// Gives an empty string for a box that Show has not filled yet, since an unset property converts
// to an empty byte array.
std::string DeviceBytes(const QLineEdit* edit) { return edit->property(kDeviceBytesProperty).toByteArray().toStdString(); }

}  // namespace

// The group is the QObject parent, so it deletes this object, and with it go the connections made
// with this as context.
TSystemGroup::TSystemGroup(QGroupBox* group, const TLayout& layout, const GlobalData& settings, TDeviceListing& devices,
                           TOperatorMessages& messages, TReadingsSink& readings, TTextRule text, TRead read)
    : QObject(group),
      settingsInUse_(settings),
      devices_(devices),
      messages_(messages),
      readings_(readings),
      textRule_(text),
      read_(std::move(read)) {
  name_ = layout.Edit(group, "edSysName", 80, 24, 241);
  location_ = layout.Edit(group, "edSysLocation", 80, 56, 241);
  contact_ = layout.Edit(group, "edSysContact", 80, 88, 241);
  layout.LabelLeftOf(name_, "sysName ");
  layout.LabelLeftOf(location_, "sysLocation ");
  layout.LabelLeftOf(contact_, "sysContact ");
  for (auto [edit, oid, objectName] : {std::tuple{name_, kSysNameOid, "sysName"},
                                       std::tuple{location_, kSysLocationOid, "sysLocation"},
                                       std::tuple{contact_, kSysContactOid, "sysContact"}}) {
    // textEdited comes only from the operator's typing, not from setText, which is why Show calls
    // MarkUnsent itself.
    QObject::connect(edit, &QLineEdit::textEdited, this, [this, edit = edit] { MarkUnsent(edit); });
    OnKeyPress(edit, [this, edit = edit, oid = oid, objectName = objectName](const QKeyEvent& key) {
      // Enter held down writes once, not once a repeat.
      if ((key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && !key.isAutoRepeat())
        Guarded(edit, [&] { Write(edit, oid, objectName); });
      return false;
    });
  }
}

QWidget* TSystemGroup::LastBox() const { return contact_; }

void TSystemGroup::Clear() {
  for (QLineEdit* box : {name_, location_, contact_}) box->clear();
}

// setText resets the modified flag, so it must come before MarkUnsent, which then clears the
// colour and the tooltip.
void TSystemGroup::Show(QLineEdit* edit, const std::string& deviceText) {
  const QString text = textRule_.Shown(deviceText);
  edit->setText(text);
  edit->setCursorPosition(0);
  edit->setProperty(kDeviceBytesProperty, QByteArray::fromStdString(deviceText));
  // The whole text is measured, not what the box kept: with room for 10 characters, a text of 12
  // is shown as 10 and marked cut, so that Write refuses it.
  edit->setProperty(kCutProperty, text.size() > edit->maxLength());
  MarkUnsent(edit);
}

// Both tests are needed. A letter typed and deleted again leaves the box modified but its bytes
// equal, so nothing is unsent; a text that does not convert back to the same bytes is not unsent
// while nobody has typed.
bool TSystemGroup::IsUnsent(const QLineEdit* edit) const {
  return edit->isModified() && textRule_.Typed(edit->text()) != DeviceBytes(edit);
}

void TSystemGroup::MarkUnsent(QLineEdit* edit) {
  const bool unsent = IsUnsent(edit);
  edit->setStyleSheet(unsent ? "background: rgb(255, 243, 196);" : "");
  edit->setToolTip(unsent ? tr("Not sent: Enter writes to the device") : QString());
}

// The row and the address are taken before the first read, because the selection may change while
// a read waits.
void TSystemGroup::ReadTexts(bool fill) {
  const int row = devices_.SelectedRow();
  const std::string address = devices_.SelectedAddress();
  bool listChanged = false;
  for (auto [oid, edit, objectName] : {std::tuple{kSysNameOid, name_, "sysName"},
                                       std::tuple{kSysLocationOid, location_, "sysLocation"},
                                       std::tuple{kSysContactOid, contact_, "sysContact"}}) {
    if (!fill && edit == contact_) continue;
    const bool answered = read_(oid, false);
    // Another device picked while the GET waited: this one's texts are not its.
    if (devices_.SelectedAddress() != address) return;
    // A fill replaces whatever the box holds; a refresh needs an answer and leaves unsent text
    // alone.
    if (fill || (answered && !IsUnsent(edit))) Show(edit, snmp::SnmpResult);
    // Renamed on the device: the list and its file follow.
    if (!answered || edit == contact_) continue;
    const DeviceRow* listed = devices_.Devices().At(row);
    // Copied before Rename changes the row, so the log can still name the old text.
    const std::string before = listed ? (edit == name_ ? listed->SysName : listed->SysLocation) : std::string();
    if (devices_.Rename(row, edit == location_, snmp::SnmpResult)) {
      messages_.LogEvent(tr("%1 on the device is \"%2\", listed as \"%3\": the list follows")
                           .arg(objectName, textRule_.Shown(snmp::SnmpResult), textRule_.Shown(before)),
                       false);
      listChanged = true;
    }
  }
  if (listChanged) devices_.TextsChanged();
}

QStringList TSystemGroup::UnsentTexts() const {
  QStringList unsent;
  for (auto [edit, objectName] : {std::pair{name_, "sysName"}, std::pair{location_, "sysLocation"},
                                  std::pair{contact_, "sysContact"}})
    if (IsUnsent(edit)) unsent << tr("%1 \"%2\"").arg(objectName, edit->text());
  return unsent;
}

// Changes no box. It has to run before ReadTexts(true), whose Show resets the modified flags and
// leaves nothing to report.
void TSystemGroup::DiscardUnsentTexts() {
  for (const QString& text : UnsentTexts()) messages_.ShowDeviceNotice(tr("%1 was not sent: discarded").arg(text));
}

void TSystemGroup::Write(QLineEdit* edit, const char* oid, const char* objectName) {
  if (!devices_.HasSelectedDevice()) return;
  // Refused even after an edit: the edit began from the cut text, and sending it would lose the
  // rest of the device's text.
  if (edit->property(kCutProperty).toBool()) {
    messages_.ShowDeviceNotice(tr("%1 not written: the device's text (%2 octets) is longer than the box holds")
                   .arg(objectName)
                   .arg(DeviceBytes(edit).size()));
    return;
  }
  // An untouched box sends the kept bytes, so octets the box cannot show faithfully are written
  // back unchanged.
  const std::string value = edit->isModified() ? textRule_.Typed(edit->text()) : DeviceBytes(edit);
  const std::string& address = devices_.SelectedAddress();
  const snmp::TSNMPdata write = WriteRequest(snmp::SnmpRequest, address, oid, value, snmp::berOctetString,
                                             settingsInUse_.Settings.WriteComm, devices_.AccessOf(address, true));
  std::string failure;
  bool answered = false;
  // The list and its file only follow a name the device accepted, so they
  // never show a name the device does not have.
  if (!snmp::NetSnmpSet(write, &failure, &answered)) {
    // Without an answer the SET may still have reached the device, so the object is read back to
    // word the failure. A refusal the device did answer keeps its own text.
    if (!answered) failure = WriteFailure(failure, answered, read_(oid, true));
    messages_.ShowDeviceNotice(tr("%1 not written: %2").arg(objectName, CoreText(failure)));
    readings_.RecordWrite(history::TWriteKind::Rename, objectName, textRule_.Shown(value), failure, {});
    // Goes back to the bytes kept before the write; the typed text is dropped.
    Show(edit, DeviceBytes(edit));
    return;
  }
  readings_.RecordWrite(history::TWriteKind::Rename, objectName, textRule_.Shown(value), "ok", {});
  messages_.ShowDeviceNotice(tr("%1 written: %2").arg(objectName, textRule_.Shown(value)), TNotice::Confirmation);
  Show(edit, value);
  // The contact has no place in the device list, so only the name and the location go on to
  // Rename.
  if (edit == contact_) return;
  const int row = devices_.SelectedRow();
  if (row < 0) return;
  devices_.Rename(row, edit == location_, value);
  devices_.TextsChanged();
}

// Converts again from the kept bytes, not from the shown text. Boxes the operator typed in are
// skipped, as Show would overwrite the typing.
void TSystemGroup::ShowTexts() {
  for (QLineEdit* edit : {name_, location_, contact_})
    if (!edit->isModified()) Show(edit, DeviceBytes(edit));
}

}  // namespace qz::app
