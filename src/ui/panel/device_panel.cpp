/*
 * Builds and keeps current the page of the selected device: Fill reads everything and creates the
 * controls from the device type's description file, Refresh reads again into the controls that
 * exist, and WriteParameter sends one choice and reads it back. Single reads go through
 * ReadDeviceObject, which leaves its answer in the shared snmp::SnmpResult, so a caller must use
 * that before the next read. Answers pass through model_, addressed by record index, to the
 * controls and to the history reading. Events run while a request waits, so code that goes on
 * afterwards compares its copy of built_, which ClearPanel raises, before touching controls or
 * records.
 */
#include "device_panel.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QUrl>

#include "core_text.h"
#include "description_file.h"
#include "device_listing.h"
#include "exception_report.h"
#include "global_data.h"
#include "history_recorder.h"
#include "history_recording.h"
#include "idle_driver.h"
#include "layout.h"
#include "led.h"
#include "measured_value.h"
#include "ber.h"
#include "net.h"
#include "snmp_exchange.h"
#include "system_group.h"
#include "text.h"
#include "text_file.h"
#include "whole_text.h"
#include "window_services.h"
#include "work_state_machine.h"

namespace qz::app {

// The OIDs of a description's records of a kind, in file order (parameters
// only where they make a box, as only those are read).
std::vector<std::string> RecordOids(const std::vector<DescriptionRecord>& records, std::initializer_list<RecordKind> kinds) {
  std::vector<std::string> oids;
  // The outer loop runs over the kinds, so the result is grouped by kind and in file order only
  // within each kind: for LEDs and values, a file holding value, LED, value gives LED, value,
  // value.
  for (const RecordKind kind : kinds)
    for (const DescriptionRecord& record : records)
      if (record.Kind == kind && (kind != RecordKind::Parameter || record.HasControls)) oids.push_back(record.OID);
  return oids;
}

std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// ShowLimit sets one of these two styles at each reading it shows, so the red background goes
// again once a value is back within its limits.
const char* const kValueBoxStyle = "background: palette(window);";
const char* const kOutsideLimitsStyle = "background: rgb(255, 160, 160);";
namespace {

// The property holds the record's Index; WriteParameter reads it back as a position in dynParams_.
const char* const kTagProperty = "tag";
// Only marked for translation here: the box shows tr() of it, while upTimeRecorded_ gets the plain
// text, so the history doesn't depend on the language of the window.
const char* const kNoUpTime = QT_TRANSLATE_NOOP("TDevicePanel", " no response");
const QColor kWrongColor(255, 0, 0);

// Three roles are set because which of them a combo box draws its text with depends on the style
// and on whether the box is editable.
void SetFontColor(QComboBox* combo, const QColor& color) {
  QPalette palette = combo->palette();
  for (auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) palette.setColor(role, color);
  combo->setPalette(palette);
}

// What a measured value's box shows when the device sent no number (short:
// the boxes of a many-valued type hold four characters); its tooltip says
// what came, and the history keeps it.
const QString kInvalidValueText = "err";

}  // namespace

// The system group gets ReadDeviceObject as its way to read, so its GETs follow the same pass, the
// same answers read ahead and the same notices as the panel's own.
TDevicePanel::TDevicePanel(QWidget* page, TDeviceInfoBoxes info, const TLayout& layout, const GlobalData& settings,
                           TDeviceListing& devices, TWorkStateMachine& work, TOperatorMessages& messages,
                           TReadingsSink& readings, TWindowPages& pages, TTextRule text, TDeviceAsking& asking)
    : settingsInUse_(settings),
      devices_(devices),
      work_(work),
      messages_(messages),
      readings_(readings),
      pages_(pages),
      textRule_(text),
      layout_(layout),
      info_(info),
      pass_(asking) {
  gbSNMPmib = layout.Group(page, "gbSNMPmib", tr(" SNMP objects "), 8, 8, 337, 185, true);
  system_ = new TSystemGroup(
      gbSNMPmib, layout, settings, devices, messages, readings, text,
      [this](const std::string& oid, bool evenInASilentPass) { return ReadDeviceObject(oid, evenInASilentPass); });
  edSysUpTime = layout.Edit(gbSNMPmib, "edSysUpTime", 80, 120, 241, true);
  layout.LabelLeftOf(edSysUpTime, "sysUpTime ");
  gbControl = layout.Group(page, "gbControl", tr(" Device Control "), 8, 208, 337, 217, true);
  gbDevStatus = layout.Group(page, "gbDevStatus", tr(" Device Status "), 359, 8, 273, 185, true);
  gbMeas = layout.Group(page, "gbMeas", tr(" Measured values "), 359, 208, 273, 217, true);
}

// Needs a selected row and does nothing without one. The description is parsed twice: here only to
// know which OIDs to ask for ahead, then in ProcessParamFile to build the controls. When the file
// can't be used, the list keeps just the five system entries.
void TDevicePanel::Fill() {
  const int row = devices_.SelectedRow();
  if (row < 0) return;
  if (const DeviceRow* device = devices_.Devices().At(row)) {
    info_.Type->setText(textRule_.Shown(device->DeviceType));
    info_.LanInterface->setText(textRule_.Shown(device->LanInterface));
  }

  history::TReading reading = StartReading();
  system_->DiscardUnsentTexts();
  // With one object per request there is nothing to bundle, and each read below sends its own GET.
  if (ObjectsPerRequest() > 1) {
    // What the fill reads, in its order: the system group, the up-time
    // twice, then serial number and version, LEDs, values and parameters.
    std::vector<std::string> oids{kSysNameOid, kSysLocationOid, kSysContactOid, kSysUpTimeOid, kSysUpTimeOid};
    bool readable = false;
    const std::string path = DescriptionPath(&readable);
    if (readable) {
      const auto records = ParseDeviceDescription(ReadWholeFile(path)).Records;
      oids = Joined(oids, RecordOids(records, {RecordKind::SerialNumber, RecordKind::Version}));
      oids = Joined(oids, RecordOids(records, {RecordKind::StatusLed, RecordKind::MeasuredValue, RecordKind::Parameter}));
    }
    ReadAhead(oids);
  }
  system_->ReadTexts(true);
  // Read twice on purpose: the first read only decides between a reading
  // and " no response"; the text shown is the second, fresh read.
  if (!ReadUpTime())
    ShowNoUpTime(false);
  else
    ShowUpTime(ReadUpTime());
  AddUpTime(reading);
  // The window may have begun to close while a GET waited; then no controls are built and this
  // reading isn't kept.
  if (work_.Closing()) return;
  ProcessParamFile(reading);
  pass_.EndPass();
  readings_.KeepReading(std::move(reading));
}

// Two texts are kept: the box gets the translated one, upTimeRecorded_ the one for the history.
// The value can be empty here although the first read gave one, since the second read may fail;
// then both show what UpTimeText makes of no value.
void TDevicePanel::ShowUpTime(const std::optional<TUpTime>& upTime) {
  upTimeRecorded_ = UpTimeText(upTime);
  edSysUpTime->setText(upTime ? tr("%1 hours %2 min.").arg(upTime->Hours).arg(upTime->Minutes)
                              : QString::fromStdString(upTimeRecorded_));
}

// Fill passes false, as the text in the box may belong to the device selected before. Refresh
// passes true: "5 hours 3 min." becomes "5 hours 3 min. no response", and a second failure finds
// that ending and adds nothing. The next answered read replaces both texts through ShowUpTime.
void TDevicePanel::ShowNoUpTime(bool keepLast) {
  if (!keepLast) {
    upTimeRecorded_ = kNoUpTime;
    edSysUpTime->setText(tr(kNoUpTime));
  } else if (!edSysUpTime->text().endsWith(tr(kNoUpTime))) {
    // The last up-time stays, marked once however many refreshes fail.
    upTimeRecorded_ += kNoUpTime;
    edSysUpTime->setText(edSysUpTime->text() + tr(kNoUpTime));
  }
}

// Reads again without rebuilding: the controls and model_ stay as ProcessParamFile made them, so a
// changed description file shows only after the next Fill.
void TDevicePanel::Refresh() {
  pass_.Start();
  // This refresh's own: a pass run while one of its GETs waits has another.
  history::TReading reading = StartReading();
  // The list follows the order of the reads below. The up-time stands in it twice because
  // ReadUpTime is called twice when the first call succeeds.
  if (ObjectsPerRequest() > 1)
    ReadAhead(Joined(Joined(Joined(RecordOids(model_.Records(), {RecordKind::StatusLed, RecordKind::MeasuredValue}),
                                   {kSysUpTimeOid, kSysUpTimeOid}),
                            RecordOids(model_.Records(), {RecordKind::Parameter})),
                     {kSysNameOid, kSysLocationOid}));
  GetDeviceStatus(devices_.SelectedAddress(), reading);
  GetDeviceMeas(devices_.SelectedAddress(), reading);
  if (!ReadUpTime())
    ShowNoUpTime(true);
  else
    ShowUpTime(ReadUpTime());
  AddUpTime(reading);
  // A change made on the device, or by another operator, shows within one refresh.
  GetDeviceParams(devices_.SelectedAddress());
  system_->ReadTexts(false);
  pass_.EndPass();
  readings_.KeepReading(std::move(reading));
}

// Asks for one object at snmp::SnmpRequest.Host, which must already name the device. An ordinary
// read first respects the pass, then uses an answer read ahead, and sends a GET only when neither
// settles it. With evenInASilentPass both steps are skipped, so the value is sure to come from the
// device now; the read-back after a write depends on that.
bool TDevicePanel::ReadDeviceObject(const std::string& oid, bool evenInASilentPass) {
  if (!evenInASilentPass) {
    if (!pass_.MayAsk()) {
      // Callers show or parse SnmpResult even after a failed read, so it must not still hold the
      // previous object's answer.
      snmp::SnmpResult = snmp::kNoResponse;
      return false;
    }
    if (std::optional<std::string> ahead = pass_.AnsweredAhead(oid)) {
      snmp::SnmpResult = std::move(*ahead);
      return true;
    }
  }
  snmp::TSNMPdata read = RequestTo(snmp::SnmpRequest.Host);
  read.OID = oid;
  const bool answered = snmp::NetSnmpGet(read);
  // The host is part of the compared text, so the same problem at another device counts as a new
  // one.
  const std::string problem = answered || snmp::SnmpProblem.empty() ? std::string() : read.Host + ": " + snmp::SnmpProblem;
  // A problem is said once: the exchange remembers it, and a repeat at the next object stays quiet
  // until a different problem comes or a GET is answered. A read that fails with no problem text
  // leaves the memory as it is.
  if (!problem.empty() && std::exchange(problemSaid_, problem) != problem)
    messages_.ShowDeviceNotice(QString::fromStdString(read.Host + ": ") + CoreText(snmp::SnmpProblem));
  if (answered) problemSaid_.clear();
  pass_.Asked(answered, !evenInASilentPass);
  SayLearnt(read.Host);
  return answered;
}

// Works on a copy, so the shared SnmpRequest keeps its host. The host has to be set first, because
// the community and the way of asking are looked up by it.
snmp::TSNMPdata TDevicePanel::RequestTo(const std::string& address) const {
  snmp::TSNMPdata read = snmp::SnmpRequest;
  read.Host = address;
  read.Community = devices_.ReadCommunityOf(read.Host);
  devices_.AskWith(read, false);
  return read;
}

size_t TDevicePanel::ObjectsPerRequest() const { return TDeviceAsking::PanelObjectsPerRequest(settingsInUse_.Conf); }

// Hands pass_ the list of OIDs and a function that sends one GET for several of them. Nothing is
// shown here: ReadDeviceObject fetches the values later, one by one, through AnsweredAhead.
void TDevicePanel::ReadAhead(const std::vector<std::string>& oids) {
  const snmp::TSNMPdata read = RequestTo(devices_.SelectedAddress());
  pass_.ReadAhead(AddressValue(read.Host), ObjectsPerRequest(), read.TimeOut, read.RetryCount, oids,
                  [&](const std::vector<std::string>& list, std::vector<std::string>& values, int32_t& errorStatus) {
                    return snmp::NetSnmpGetList(read, list, values, errorStatus);
                  });
  SayLearnt(read.Host);
}

void TDevicePanel::SayLearnt(const std::string& address) {
  if (const std::string why = pass_.TakeLearnt(); !why.empty())
    messages_.ShowDeviceNotice(CoreText(Formatted(kAskedSinglyNotice, {address, why})), TNotice::Confirmation);
}

// Empties the three groups built from the description. Raising built_ tells every read still
// waiting further up the call stack that its controls and records are gone. The vectors hold plain
// pointers to the deleted widgets and indexes into model_, so all of them must be emptied
// together.
void TDevicePanel::ClearPanel() {
  ++built_;
  const auto ClearBox = [](QGroupBox* box) {
    // The search returns a list of its own, so deleting while walking it is fine. Direct children
    // suffice, as each deletes its own; labels put here by ShowHalt or BuildNoParameterHint go the
    // same way.
    const auto children = box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (auto it = children.rbegin(); it != children.rend(); ++it) delete *it;
  };
  ClearBox(gbDevStatus);
  dynLeds_.clear();
  ClearBox(gbMeas);
  dynMeas_.clear();
  ClearBox(gbControl);
  dynParams_.clear();
  model_.Clear();
}

void TDevicePanel::Clear() {
  system_->Clear();
  for (QLineEdit* box : {edSysUpTime, info_.Type, info_.Firmware, info_.SerialNumber, info_.LanInterface}) box->clear();
  upTimeRecorded_.clear();
  ClearPanel();
  Enable(false);
}

void TDevicePanel::Enable(bool enabled) {
  for (QWidget* group : {gbSNMPmib, gbControl, gbDevStatus, gbMeas}) group->setEnabled(enabled);
}

// The group is enabled because Clear leaves it disabled, which would grey the message. The label
// is a child of gbControl, so the next ClearPanel removes it. Plain text keeps characters such as
// < in the message from being taken as markup.
void TDevicePanel::ShowHalt(const QString& message) {
  // Said on the panel, not in a box to click away each time the device is
  // picked: the operator stays on the page, with the lists.
  gbControl->setEnabled(true);
  auto* said = new QLabel(message, gbControl);
  said->setObjectName("lbHalted");
  said->setTextFormat(Qt::PlainText);
  said->setWordWrap(true);
  said->setStyleSheet("color: rgb(192, 0, 0);");
  said->setGeometry(layout_.S(16), layout_.S(80), gbControl->width() - layout_.S(32), layout_.S(60));
  said->show();
}

// Works in two stages: first one control per record, with serial number and version read on the
// way, then the reads that fill LEDs, values and parameters.
void TDevicePanel::ProcessParamFile(history::TReading& reading) {
  ClearPanel();
  // Taken after ClearPanel, which raises the count itself; taken before, it would never match.
  const uint64_t built = built_;
  // A type without S or V records must not show the previous device's.
  info_.SerialNumber->clear();
  info_.Firmware->clear();

  bool readable = false;
  const std::string path = DescriptionPath(&readable);
  // Without a usable file the panel holds only this message, but Fill still keeps the reading with
  // its up-time.
  if (!readable) {
    layout_.Label(gbControl, tr("File not found -  %1").arg(FileShown(textRule_.Shown(path))), 10, 100);
    return;
  }
  const DeviceDescription description = ParseDeviceDescription(ReadWholeFile(path));
  // The description's positions are as laid out for the window's usual font.
  const auto S = [this](int pixels) { return layout_.S(pixels); };
  if (description.RecordsCut)
    messages_.ShowNotice(tr("%1 holds more than %2 records: only the first %2 are shown")
                           .arg(FileShown(textRule_.Shown(path)))
                           .arg(kMaxDescriptionRecords));
  const std::string descriptionError = description.Error;
  const int32_t parameterCount = description.ParameterCount;
  model_.Describe(std::move(description));
  const std::vector<DescriptionRecord>& records = model_.Records();
  // The index is stored with each control as its Record; through it the later reads find the OID
  // and the place for the answer in model_.
  for (size_t index = 0; index < records.size(); ++index) {
    const DescriptionRecord& record = records[index];
    switch (record.Kind) {
      case RecordKind::StatusLed: {
        auto* led = new TStatusLed(gbDevStatus);
        led->SetStatus(2);
        led->LedName = textRule_.Shown(record.Name);
        led->OID = QString::fromStdString(record.OID);
        led->setGeometry(S(record.Left), S(record.Top), S(led->width()), S(led->height()));
        led->show();
        dynLeds_.push_back(
            {led, layout_.Label(gbDevStatus, textRule_.Shown(record.Name), record.Left + 18, record.Top - 2), index});
        break;
      }
      case RecordKind::MeasuredValue: {
        auto* value = new QLineEdit(gbMeas);
        value->setStyleSheet(kValueBoxStyle);
        // Wide enough for five digits at any font (the frame and margins take
        // 8 pixels), a style sheet's too, which comes with the polish.
        value->ensurePolished();
        const int width = std::max(S(40), value->fontMetrics().horizontalAdvance("00000") + S(8));
        value->setGeometry(S(record.Left), S(record.Top), width, S(21));
        value->setReadOnly(true);
        value->setFocusPolicy(Qt::ClickFocus);
        value->show();
        QLabel* caption = layout_.Label(gbMeas, textRule_.Shown(record.Name), 0, record.Top + 2);
        // The box's width depends on the font, so the caption is placed from the box's real edge.
        // QRect's right() is the last pixel inside: a box at 10 that is 40 wide gives 49, and the
        // caption starts 4 scaled pixels after 50.
        caption->move(value->geometry().right() + 1 + S(4), caption->y());
        dynMeas_.push_back({value, caption, index});
        break;
      }
      case RecordKind::Parameter: {
        TDynParam param;
        param.Record = index;
        // A parameter without controls still gets its slot in dynParams_, with no Combo, so that
        // record.Index can serve as a position there; the code that reads or orders the boxes
        // skips such slots.
        if (record.HasControls) {
          param.Combo = new TChoiceBox(gbControl);
          param.Combo->setGeometry(S(record.Left), S(record.Top), S(70), S(21));
          param.Combo->setProperty(kTagProperty, record.Index);
          for (const auto& item : record.Items) param.Combo->addItem(textRule_.Shown(item));
          // Adding the first item to an empty combo box selects it; -1 leaves the box blank until
          // the device has said what it holds.
          param.Combo->setCurrentIndex(-1);
          QComboBox* combo = param.Combo;
          // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex,
          // so showing a value read from the device never writes it back.
          connect(combo, &QComboBox::activated, this,
                  [this, combo] { Guarded(combo, [&] { WriteParameter(combo); }); });
          param.Combo->show();
          param.NameLabel = layout_.Label(gbControl, textRule_.Shown(record.Name), record.Left + 74, record.Top);
        }
        dynParams_.push_back(param);
        break;
      }
      case RecordKind::SerialNumber:
      case RecordKind::Version: {
        const bool answered = ReadDeviceObject(record.OID);
        // The panel was emptied or rebuilt during the GET, and record now refers into a list that
        // is gone; nothing after this may use it.
        if (built != built_) return;
        model_.Take(index, answered, snmp::SnmpResult);
        // Shown as before: without an answer, what the call said.
        (record.Kind == RecordKind::SerialNumber ? info_.SerialNumber : info_.Firmware)
            ->setText(textRule_.Shown(snmp::SnmpResult));
        break;
      }
    }
  }
  // Tab goes from the system group's fields to the parameters, in file order.
  QWidget* before = system_->LastBox();
  for (const TDynParam& param : dynParams_)
    if (param.Combo) {
      QWidget::setTabOrder(before, param.Combo);
      before = param.Combo;
    }
  // Thrown only now, so the controls of the records that were parsed can be seen. The exception
  // also leaves Fill, so the values aren't read and this reading isn't kept.
  if (!descriptionError.empty()) throw EConvertError(descriptionError);
  if (parameterCount == 0) BuildNoParameterHint();
  GetDeviceStatus(devices_.SelectedAddress(), reading);
  GetDeviceMeas(devices_.SelectedAddress(), reading);
  GetDeviceParams(devices_.SelectedAddress());
}

// Falls back on the type shown in the box when the selected row is no longer in the list. The path
// is returned even when the file can't be used, for the "File not found" message.
std::string TDevicePanel::DescriptionPath(bool* readable) const {
  const DeviceRow* device = devices_.Devices().At(devices_.SelectedRow());
  const std::string type = device ? device->DeviceType : info_.Type->text().toStdString();
  // The type is the device's own text: one that could lead out of
  // DeviceFiles never names a file.
  const std::string path = DescriptionFilePath(IsSafeDeviceType(type) ? type : SanitisedDeviceType(type));
  *readable = IsSafeDeviceType(type) && FileExists(path);
  return path;
}

void TDevicePanel::BuildNoParameterHint() {
  layout_.Label(gbControl, tr("No SNMP managed parameters."), 70, 90);
  layout_.Label(gbControl, tr("Refer to device Web page at "), 30, 110);
  const QString address = QString::fromStdString(devices_.SelectedAddress());
  QLabel* link = layout_.Label(gbControl, "http://" + address, 200, 110);
  link->setObjectName("webLink");
  link->setToolTip(address);
  QFont font = link->font();
  font.setBold(true);
  font.setUnderline(true);
  link->setFont(font);
  link->adjustSize();
  QPalette palette = link->palette();
  palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
  link->setPalette(palette);
  link->setCursor(Qt::PointingHandCursor);
  // A QLabel has no click signal, so the panel watches the label's events. eventFilter knows it by
  // the object name "webLink" and opens its text, which must therefore stay a complete URL.
  link->installEventFilter(this);
}

// The event is passed on in any case; the filter only adds the opening of the page.
bool TDevicePanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease && watched->objectName() == "webLink")
    if (auto* label = qobject_cast<QLabel*>(watched))
      Guarded(watched, [&] { pages_.OpenWithDesktop(QUrl(label->text())); });
  return QObject::eventFilter(watched, event);
}

// Key and time are fixed at the start of the pass, so samples that arrive seconds later still
// belong to the device and the moment it began with.
history::TReading TDevicePanel::StartReading() const {
  return {devices_.SelectedKey(), history::NowMs(), {}};
}

// Must follow model_.Take for the same record, since the sample is made from the latest reading
// held there.
void TDevicePanel::AddSample(history::TReading& reading, size_t record) const {
  reading.Samples.push_back(SampleOf(model_.Records().at(record), model_.Latest(record),
                                     QLocale().decimalPoint().at(0).toLatin1(), settingsInUse_.CodePage));
}

// Adds a sample even when the device was silent; the text then says so.
void TDevicePanel::AddUpTime(history::TReading& reading) const {
  reading.Samples.push_back({history::TSampleKind::UpTime, kSysUpTimeOid, std::nullopt,
                             upTimeRecorded_, std::nullopt, "sysUpTime"});
}

// Events are handled while a GET waits, and one of them may empty or rebuild
// the panel (the device went from the list, the window closes): a read goes
// on only with the panel it began with.
template <typename Control, typename Show>
void TDevicePanel::ReadControls(const std::vector<Control>& controls, Show show) {
  // The caller's vector may be the very member that ClearPanel empties during a GET, so the
  // control and its OID are copied before the read, and built_ is compared before show runs.
  const uint64_t built = built_;
  for (size_t i = 0; i < controls.size(); ++i) {
    const Control control = controls[i];
    const std::string oid = model_.Records()[control.Record].OID;
    const bool answered = ReadDeviceObject(oid);
    if (built != built_) return;
    show(control, answered);
  }
}

void TDevicePanel::GetDeviceStatus(const std::string& address, history::TReading& reading) {
  snmp::SnmpRequest.Host = address;
  // The LED is set and a sample added whether or not the device answered, unlike in GetDeviceMeas,
  // which skips empty answers.
  ReadControls(dynLeds_, [&](const TDynLed& led, bool answered) {
    led.Led->SetStatus(static_cast<unsigned char>(*model_.Take(led.Record, answered, snmp::SnmpResult).Raw));
    AddSample(reading, led.Record);
  });
}

void TDevicePanel::GetDeviceMeas(const std::string& address, history::TReading& reading) {
  const char separator = QLocale().decimalPoint().at(0).toLatin1();
  snmp::SnmpRequest.Host = address;
  // The early return for an empty answer also skips Take and AddSample, so model_ keeps its last
  // reading and the history gets no sample.
  ReadControls(dynMeas_, [&](const TDynMeas& meas, bool answered) {
    // An empty answer changes nothing of what the box shows.
    if (answered && snmp::SnmpResult.empty()) return;
    const DescriptionRecord& record = model_.Records()[meas.Record];
    const TObjectReading& latest = model_.Take(meas.Record, answered, snmp::SnmpResult);
    // A device that sends something else than a number: this value is shown
    // as such (the tooltip says what came), and the rest of the panel is still read.
    const bool notANumber = answered && !latest.Raw;
    ShowWholeText(meas.ValueEdit,
                  notANumber ? kInvalidValueText : QString::fromStdString(model_.Shown(meas.Record, separator)));
    // Comes after the text is set, because its tooltip quotes what the box shows. The tooltip for
    // a reply that is no number is set last, so nothing here replaces it.
    ShowLimit(meas.ValueEdit, record, latest);
    if (notANumber)
      meas.ValueEdit->setToolTip(
          tr("The device sent %1, not a number").arg(textRule_.Shown("\"" + ShortenedForMessage(latest.Reply) + "\"")));
    AddSample(reading, meas.Record);
    // Draws the value at once instead of at the next paint event, so the values appear one by one
    // while the pass is still reading.
    meas.ValueEdit->repaint();
  });
}

// Limits are found by device type and record name. Without a selected device, a number or a limit,
// the box gets the ordinary style.
void TDevicePanel::ShowLimit(QLineEdit* box, const DescriptionRecord& record, const TObjectReading& latest) const {
  const DeviceRow* device = devices_.Devices().At(devices_.SelectedRow());
  const TValueLimit* limit =
      device && latest.Number ? settingsInUse_.Limits.Find(device->DeviceType, record.Name) : nullptr;
  const bool outside = limit && limit->Outside(*latest.Number);
  box->setStyleSheet(outside ? kOutsideLimitsStyle : kValueBoxStyle);
  if (outside)
    box->setToolTip(tr("%1 is outside its limits %2 (%3)")
                        .arg(box->text(), QString::fromStdString(ValueLimitText(*limit)), kConfFileName));
}

void TDevicePanel::GetDeviceParams(const std::string& address) {
  snmp::SnmpRequest.Host = address;
  // A list of its own, which stays whole if the panel is emptied during a read.
  std::vector<TDynParam> boxes;
  // A slot without controls has nothing to read.
  std::copy_if(dynParams_.begin(), dynParams_.end(), std::back_inserter(boxes),
               [](const TDynParam& param) { return param.Combo != nullptr; });
  // Take comes before the check for an open list, so model_ is up to date even when the box is
  // left alone; the box catches up at a later refresh. Parameters add no samples to the reading.
  ReadControls(boxes, [&](const TDynParam& param, bool answered) {
    model_.Take(param.Record, answered, snmp::SnmpResult);
    // The operator is choosing in this box: the choice is not taken from under the mouse.
    if (param.Combo->view()->isVisible()) return;
    param.Combo->setCurrentIndex(HeldChoice(param.Combo, model_.Latest(param.Record)));
  });
}

// The device's number is the position in the list. With three items, 2 selects the last one, while
// 3, -1 or no number at all gives -1, a blank box.
int TDevicePanel::HeldChoice(const QComboBox* combo, const TObjectReading& reading) {
  return reading.Raw && *reading.Raw >= 0 && *reading.Raw < combo->count() ? static_cast<int>(*reading.Raw) : -1;
}

// Writes the operator's choice, reads the object back and shows what the device really holds. The
// set, the pause and the read-back can all let events run, so name, OID, chosen text and index are
// copied beforehand.
void TDevicePanel::WriteParameter(QComboBox* sender) {
  if (!devices_.HasSelectedDevice()) return;
  const int k = sender->property(kTagProperty).toInt();
  if (k < 0 || k >= static_cast<int>(dynParams_.size())) return;
  const TDynParam& param = dynParams_[static_cast<size_t>(k)];
  const QString name = param.NameLabel ? param.NameLabel->text() : QString();
  const size_t recordIndex = param.Record;
  const std::string oid = model_.Records()[recordIndex].OID;
  const uint64_t built = built_;
  const std::string& address = devices_.SelectedAddress();
  // The value sent is the position of the choice as an INTEGER: the third item goes out as "2".
  const snmp::TSNMPdata write =
      WriteRequest(snmp::SnmpRequest, address, oid, std::to_string(sender->currentIndex()), snmp::berInteger,
                   settingsInUse_.Settings.WriteComm, devices_.AccessOf(address, true));
  std::string failure;
  bool answered = false;
  const int chosenIndex = sender->currentIndex();
  const QString chosen = sender->currentText();
  const bool written = snmp::NetSnmpSet(write, &failure, &answered);
  // Let the device settle before reading it back.
  if (written) PauseResponsively(500);
  // A device may store something else than it accepted (a clamped value, a
  // choice it cannot take now), and one that refused keeps what it had: the
  // box shows what the device holds, whatever came of the write.
  const bool readBack = ReadDeviceObject(oid, true);
  // The panel went while the device was asked (another device chosen, the
  // window closing): the write is recorded; its box is no more.
  if (built != built_) {
    // The value held is recorded as empty, and sender must not be touched any more: ClearPanel has
    // deleted it.
    readings_.RecordWrite(history::TWriteKind::Set, name, chosen, written ? "ok" : failure, {});
    return;
  }
  const TObjectReading& latest = model_.Take(recordIndex, readBack, snmp::SnmpResult);
  const std::string reply = latest.Reply;
  const int held = HeldChoice(sender, latest);
  sender->setCurrentIndex(held);
  // Relies on the box having just been set to the held choice. A reply of 7 in a box of three
  // items gives held -1, so the reply itself is shown in quotes; with no answer the text stays
  // empty.
  const QString holds = held >= 0 ? sender->currentText() : readBack ? textRule_.Shown("\"" + reply + "\"") : QString();
  const TWriteOutcome outcome = WriteOutcome(written, readBack, held == chosenIndex);
  // Black only when the device holds what was chosen; the red of an earlier failure goes with the
  // next write that succeeds.
  SetFontColor(sender, outcome == TWriteOutcome::Holds ? Qt::black : kWrongColor);
  switch (outcome) {
    case TWriteOutcome::NotWritten:
      // Replaces the text itself, so the history entry below carries the same explanation as the
      // notice.
      failure = WriteFailure(failure, answered, readBack);
      messages_.ShowDeviceNotice(tr("%1 not written: %2").arg(name, CoreText(failure)));
      break;
    case TWriteOutcome::NotReadBack:
      messages_.ShowDeviceNotice(
          tr("%1 written, but not read back: no answer from %2").arg(name, QString::fromStdString(write.Host)));
      break;
    case TWriteOutcome::HoldsOther:
      messages_.ShowDeviceNotice(tr("%1: the device holds %2, not %3").arg(name, holds, chosen));
      break;
    case TWriteOutcome::Holds:
      messages_.ShowDeviceNotice(tr("%1 set to %2").arg(name, chosen), TNotice::Confirmation);
      break;
  }
  readings_.RecordWrite(history::TWriteKind::Set, name, chosen, written ? "ok" : failure, holds);
  // The refresh is asked of the state machine, not run from inside this handler.
  work_.Request(wsRefreshData);
}

// Returns SnmpResult even when nothing answered, so a caller that passes no ok must be able to
// tell a failure from the text; ReadUpTime leaves that to ParseUpTime.
std::string TDevicePanel::ReadObject(const char* oid, bool* ok) {
  const bool answered = ReadDeviceObject(oid);
  if (ok) *ok = answered;
  return snmp::SnmpResult;
}

DeviceIdentity TDevicePanel::ReadIdentity() {
  bool ok = false;
  const std::string description = ReadObject(kSysDescrOid, &ok);
  // Without an answer an empty description is split, so the failure text is never taken for the
  // device's identity.
  return SplitSysDescr(ok ? description : std::string());
}

std::optional<TUpTime> TDevicePanel::ReadUpTime() { return ParseUpTime(ReadObject(kSysUpTimeOid, nullptr)); }

// Converts the stored texts anew by the text rule, without asking the device.
void TDevicePanel::ShowTexts() {
  system_->ShowTexts();
  if (const DeviceRow* device = devices_.Devices().At(devices_.SelectedRow())) {
    info_.Type->setText(textRule_.Shown(device->DeviceType));
    info_.LanInterface->setText(textRule_.Shown(device->LanInterface));
  }
}

QStringList TDevicePanel::UnsentTexts() const { return system_->UnsentTexts(); }

}  // namespace qz::app
