/*
 * Builds the Settings page and moves values between its controls and the shared GlobalData. The
 * constructor places the controls and ends with Bind, which ties each one to a handler;
 * ShowSettings later fills them from the loaded settings. Handlers update the stored text together
 * with the number derived from it, then write the whole settings file through Save. Code page,
 * language and profiles live in the conf instead: these handlers change data.Conf in memory and
 * tell changes_. Communities are kept as raw bytes and pass through textRule_ on their way to and
 * from the screen.
 */
#include "settings_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>

#include "core_text.h"
#include "event_hooks.h"
#include "exception_report.h"
#include "global_data.h"
#include "interface_language.h"
#include "ip_edit.h"
#include "layout.h"
#include "profiles_dialog.h"
#include "scan.h"
#include "scan_range.h"
#include "settings_file.h"
#include "text.h"
#include "text_file.h"
#include "window_services.h"

namespace qz::app {

TSettingsPage::TSettingsPage(QWidget* page, const TLayout& layout, GlobalData& settings, TOperatorMessages& messages,
                             TSettingsChanges& changes, TTextRule text)
    : settingsInUse_(settings), messages_(messages), changes_(changes), textRule_(text) {
  gbSysConfig = layout.Group(page, "gbSysConfig", tr(" System configuration "), 8, 8, 617, 209, true);
  gbAuto = layout.Group(gbSysConfig, "gbAuto", tr(" Auto "), 8, 16, 257, 185);
  edStartIP = layout.Place(new TIPEdit(gbAuto), "edStartIP", 56, 24, 122);
  edStopIP = layout.Place(new TIPEdit(gbAuto), "edStopIP", 56, 56, 122);
  layout.LabelLeftOf(edStartIP, tr("Start IP"))->setObjectName("Label2");
  layout.LabelLeftOf(edStopIP, tr("Stop IP"))->setObjectName("Label3");
  lbMoreRanges = layout.Place(new QLabel(gbAuto), "lbMoreRanges", 184, 58, 66, 17);
  cbStartupScan = layout.Place(new QCheckBox(tr("Scan on startup"), gbAuto), "cbStartupScan", 14, 88, -1, 17);
  // A read-only line edit made to look like a label: no frame, the window's background, and no
  // focus, so tabbing passes it by.
  scan_.Said = layout.Place(new QLineEdit(gbAuto), "edScanIP", 14, 116, 169, 13);
  scan_.Said->setFrame(false);
  scan_.Said->setReadOnly(true);
  scan_.Said->setFocusPolicy(Qt::NoFocus);
  scan_.Said->setStyleSheet("background: palette(window); padding: 0px;");
  scan_.Progress = layout.Place(new QProgressBar(gbAuto), "pbScan", 14, 136, 235, 9);
  scan_.Progress->setRange(0, 1000);
  scan_.Progress->setValue(0);
  scan_.Progress->setTextVisible(false);
  scan_.Button = layout.Place(new QPushButton(TScan::ButtonCaption(false), gbAuto), "btScan", 156, 152, 92, 25);
  lbFirstStart = layout.Place(new QLabel(gbSysConfig), "lbFirstStart", 280, 24, 320, 170);
  lbFirstStart->setWordWrap(true);
  lbFirstStart->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lbFirstStart->setText(
      tr("<b>No devices are listed yet.</b><ol style=\"margin-left: 12px; -qt-list-indent: 0;\">"
         "<li>Set <b>Start IP</b> and <b>Stop IP</b> to the addresses your devices use.</li>"
         "<li>Check the communities under SNMP settings.</li>"
         "<li>Click <b>Scan</b>: the devices found fill the lists above, and the first one is shown.</li></ol>"));

  gbSNMP = layout.Group(page, "gbSNMP", tr(" SNMP settings "), 8, 224, 265, 161);
  edReadComm = layout.Edit(gbSNMP, "edReadComm", 112, 24, 145);
  edWriteComm = layout.Edit(gbSNMP, "edWriteComm", 112, 56, 145);
  edSNMPTimeOut = layout.Edit(gbSNMP, "edSNMPTimeOut", 112, 88, 49);
  seRetryCount = layout.Place(new QSpinBox(gbSNMP), "seRetryCount", 112, 120, 49);
  // The same range ValidateNumberSettings clamps to, so the box can hold any stored count that
  // passed it.
  seRetryCount->setRange(kRetryCountRange.Min, kRetryCountRange.Max);
  seRetryCount->setSingleStep(1);
  seRetryCount->setValue(2);
  layout.LabelLeftOf(edReadComm, tr("Read community"));
  layout.LabelLeftOf(edWriteComm, tr("Write community"));
  layout.LabelLeftOf(edSNMPTimeOut, tr("Time out, ms    "));
  layout.LabelLeftOf(seRetryCount, tr("Retry count      "));

  gbMisc = layout.Group(page, "gbMisc", tr(" Miscellaneous "), 280, 224, 345, 161);
  cbPing = layout.Place(new QCheckBox(tr("Ping devices"), gbMisc), "cbPing", 16, 24, -1, 17);
  edPingTimeOut = layout.Edit(gbMisc, "edPingTimeOut", 264, 24, 65);
  layout.LabelLeftOf(edPingTimeOut, tr("Ping time out, ms"));
  cbCodePage = layout.Place(new QComboBox(gbMisc), "cbCodePage", 204, 56, 125);
  // The item texts come from CodePageName, and CodePageChosen turns the chosen text back into the
  // code page, so these names must not be translated.
  for (TCodePage codePage : {TCodePage::Latin1, TCodePage::Windows1251}) cbCodePage->addItem(CodePageName(codePage));
  cbCodePage->setToolTip(tr("How names, locations and communities that are not UTF-8 are shown and typed"));
  layout.LabelLeftOf(cbCodePage, tr("Device text code page"));
  edProfiles = layout.Edit(gbMisc, "edProfiles", 124, 88, 115, true);
  edProfiles->setToolTip(tr("The credential profiles a scan tries at each address, in order"));
  layout.LabelLeftOf(edProfiles, tr("SNMP profiles"));
  btProfiles = layout.Place(new QPushButton(tr("Edit..."), gbMisc), "btProfiles", 246, 86, 83, 25);
  // Each item carries its setting text as data. ShowSettings looks the item up by it and
  // LanguageChosen stores it, so neither depends on the visible, partly translated names.
  cbLanguage = layout.Place(new QComboBox(gbMisc), "cbLanguage", 204, 120, 125);
  // Each language is named in itself, so that whoever reads it finds theirs.
  cbLanguage->addItem(tr("As the system"), LanguageSettingText(TLanguageSetting::System));
  cbLanguage->addItem("English", LanguageSettingText(TLanguageSetting::English));
  cbLanguage->addItem(QString::fromUtf8("Русский"), LanguageSettingText(TLanguageSetting::Russian));
  cbLanguage->setToolTip(tr("The language of the window's texts; it changes at the next start"));
  layout.LabelLeftOf(cbLanguage, tr("Interface language"));
  btSaveSettings = layout.Place(new QPushButton(tr("Save Settings"), page), "btSaveSettings", 232, 392, 98, 25);
  // Connected last, so the initial values set above, such as the retry count of 2, reach no
  // handler and cause no save.
  Bind();
}

// Each connection has its control as context and ends with it. The handlers hold a plain pointer
// to this page object, which must therefore live as long as its controls can send signals.
void TSettingsPage::Bind() {
  // Every handler reports what escapes it on behalf of its control.
  const auto guarded = [](QWidget* control, std::function<void()> handler) {
    return [control, handler] { Guarded(control, handler); };
  };
  QObject::connect(edStartIP, &TIPEdit::exited, edStartIP, guarded(edStartIP, [this] {
    TakeScanAddress(edStartIP, settingsInUse_.Settings.StartIP, settingsInUse_.StartIPValue);
  }));
  QObject::connect(edStopIP, &TIPEdit::exited, edStopIP, guarded(edStopIP, [this] {
    TakeScanAddress(edStopIP, settingsInUse_.Settings.StopIP, settingsInUse_.StopIPValue);
  }));
  QObject::connect(cbStartupScan, &QCheckBox::toggled, cbStartupScan, guarded(cbStartupScan, [this] {
    settingsInUse_.Settings.StartupScan = FlagText(cbStartupScan->isChecked());
    Save();
  }));
  OnExit(edReadComm, guarded(edReadComm, [this] { TakeCommunity(edReadComm, settingsInUse_.Settings.ReadComm); }));
  OnExit(edWriteComm, guarded(edWriteComm, [this] { TakeCommunity(edWriteComm, settingsInUse_.Settings.WriteComm); }));
  // A number field is taken only when it converts, so the file never gets a
  // number line that would stop the next start-up.
  OnExit(edSNMPTimeOut, guarded(edSNMPTimeOut, [this] {
    // TakeNumber throws before anything is assigned, so for a text that is no number neither the
    // value nor the file changes.
    settingsInUse_.SNMPTimeOutValue = TakeNumber(edSNMPTimeOut, settingsInUse_.Settings.SNMPTimeOut, kSnmpTimeOutRange);
    Save();
  }));
  OnExit(edPingTimeOut, guarded(edPingTimeOut, [this] {
    // The new value is in place before PingTimeoutChanged is called, so a listener reads the new
    // time-out and not the old one.
    settingsInUse_.PingTimeOutValue = TakeNumber(edPingTimeOut, settingsInUse_.Settings.PingTimeOut, kPingTimeOutRange);
    changes_.PingTimeoutChanged();
    Save();
  }));
  // The validator keeps out signs and letters, but its pattern also accepts an empty box, so
  // TakeNumber must still cope with a text that is no number.
  for (QLineEdit* edit : {edSNMPTimeOut, edPingTimeOut})
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
  // activated follows the operator's choice alone, unlike currentIndexChanged, so filling the box
  // in ShowSettings does not write the conf.
  QObject::connect(cbCodePage, &QComboBox::activated, cbCodePage, guarded(cbCodePage, [this] { CodePageChosen(); }));
  // The handlers of these controls act on a change at once, so a wheel turn meant to scroll past
  // them must not alter a setting.
  for (QWidget* control : std::initializer_list<QWidget*>{seRetryCount, cbCodePage, cbLanguage}) IgnoreWheelUnlessFocused(control);
  QObject::connect(cbLanguage, &QComboBox::activated, cbLanguage, guarded(cbLanguage, [this] { LanguageChosen(); }));
  // toggled also follows setChecked: when ShowSettings ticks the box for a stored flag, PingTicked
  // runs too. UntickPing blocks the signal for that reason.
  QObject::connect(cbPing, &QCheckBox::toggled, cbPing, guarded(cbPing, [this] { PingTicked(); }));
  QObject::connect(btProfiles, &QPushButton::clicked, btProfiles, guarded(btProfiles, [this] { EditProfiles(); }));
  QObject::connect(seRetryCount, &QSpinBox::valueChanged, seRetryCount, guarded(seRetryCount, [this] {
    settingsInUse_.RetryCountValue = seRetryCount->value();
    settingsInUse_.Settings.RetryCount = std::to_string(settingsInUse_.RetryCountValue);
    Save();
  }));
  QObject::connect(btSaveSettings, &QPushButton::clicked, btSaveSettings, guarded(btSaveSettings, [this] { Save(); }));
}

// Fills the controls from the settings in use and sets the numeric values that go with the text
// fields. The number fields must convert here, which is what ValidateNumberSettings provides for.
void TSettingsPage::ShowSettings() {
  GlobalData& data = settingsInUse_;
  const TIniRecord& s = data.Settings;
  edStartIP->SetText(QString::fromStdString(s.StartIP));
  edStopIP->SetText(QString::fromStdString(s.StopIP));
  cbStartupScan->setChecked(IsFlagSet(s.StartupScan));
  edReadComm->setText(textRule_.Shown(s.ReadComm));
  edWriteComm->setText(textRule_.Shown(s.WriteComm));
  cbCodePage->setCurrentText(CodePageName(data.CodePage));
  // The conf's value is parsed and turned back into text, so that it has the same form as the item
  // data findData compares it with.
  cbLanguage->setCurrentIndex(
      cbLanguage->findData(LanguageSettingText(ParseLanguageSetting(data.Conf.Value(kInterfaceLanguageKey)))));
  ShowProfiles();
  ShowMoreRanges();
  edSNMPTimeOut->setText(QString::fromStdString(s.SNMPTimeOut));
  const int retryCount = StrToInt(s.RetryCount);
  seRetryCount->setValue(retryCount);
  // Set here as well, because the box signals only a change: a stored count of 2 equals the value
  // the constructor gave it, so the handler would not run.
  data.RetryCountValue = retryCount;
  cbPing->setChecked(IsFlagSet(s.PingDevices));
  edPingTimeOut->setText(QString::fromStdString(s.PingTimeOut));
  data.SNMPTimeOutValue = StrToInt(s.SNMPTimeOut);
  data.PingTimeOutValue = StrToInt(s.PingTimeOut);
}

void TSettingsPage::ShowMoreRanges() {
  const std::string listed = Trimmed(settingsInUse_.Conf.Value("Scan/Ranges"), " \t");
  const TScanRanges ranges = ParseScanRanges(listed);
  // Entries that are not ranges count too: two ranges and one such entry show "+ 3 more", and the
  // tooltip gives the whole list as written.
  const size_t count = ranges.Ranges.size() + ranges.NotRanges.size();
  lbMoreRanges->setText(count == 0 ? QString() : tr("+ %1 more").arg(count));
  lbMoreRanges->setToolTip(count == 0 ? QString()
                                      : tr("Scanned too ([Scan] Ranges of %1): %2")
                                            .arg(kConfFileName, QString::fromStdString(listed)));
}

// Decodes the stored bytes again under the current code page: a lone byte E9 shows as "é" in
// Latin-1 and as "й" in Windows-1251. A box with unsaved typing is skipped, since setText would
// replace what was typed.
void TSettingsPage::ShowCommunities() {
  for (auto [edit, bytes] : {std::pair{edReadComm, &settingsInUse_.Settings.ReadComm},
                             std::pair{edWriteComm, &settingsInUse_.Settings.WriteComm}})
    if (!edit->isModified()) edit->setText(textRule_.Shown(*bytes));
}

// The group gbAuto is not disabled as a whole because the scan button stands in it, and that
// button must stay usable to stop a running scan.
void TSettingsPage::Enable(bool enabled) {
  edStartIP->SetEnabled(enabled);
  edStopIP->SetEnabled(enabled);
  cbStartupScan->setEnabled(enabled);
  gbSNMP->setEnabled(enabled);
  gbMisc->setEnabled(enabled);
  btSaveSettings->setEnabled(enabled);
}

void TSettingsPage::ShowFirstStartHint(bool shown) { lbFirstStart->setVisible(shown); }

void TSettingsPage::ShowConfiguration() { gbSysConfig->show(); }

void TSettingsPage::ShowProfiles() {
  const TProfileChoice& choice = settingsInUse_.Profiles;
  QStringList names;
  for (const TCredentialProfile& profile : choice.Profiles) names << QString::fromStdString(profile.Name);
  edProfiles->setText(choice.V3Only ? tr("%1 (SNMPv3 only)").arg(names.join(", ")) : names.join(", "));
  // Brings the start of a long list into view, so the profile tried first can be read.
  edProfiles->setCursorPosition(0);
}

// Opens the dialog without waiting for it: the method returns while the dialog is still shown, and
// the work goes on in the two handlers set below. They capture the secrets by value because the
// local variable is gone by then.
void TSettingsPage::EditProfiles() {
  GlobalData& data = settingsInUse_;
  std::string why;
  const TConfFile secrets = ReadSecretsFile(data.Conf, why);
  // Its secrets would be lost: the file is put right first.
  if (!why.empty()) {
    messages_.ShowNotice(tr("%1; put it right before editing the profiles").arg(CoreText(why)));
    return;
  }
  auto* dialog = new TProfilesDialog(btProfiles->window(), ListedProfiles(data.Conf, secrets), data.Profiles.V3Only,
                                     FileShown(QString::fromStdString(SecretsFilePath(data.Conf))));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // A trial run on copies: the profiles are stored into a copy of the conf and of the secrets,
  // then read back with ProfilesOf to collect the problems. The conf in use and the files stay
  // unchanged until OK is accepted.
  dialog->Check = [this, secrets](const std::vector<TCredentialProfile>& profiles, bool v3Only) {
    const GlobalData& state = settingsInUse_;
    TConfFile conf = state.Conf;
    TConfFile kept = secrets;
    StoreProfiles(profiles, v3Only, conf, kept);
    return ProfilesOf(conf, kept, state.Settings.ReadComm, state.Settings.WriteComm).Problems;
  };
  // Deletion on close is left to the event loop, so the dialog still exists here and its profiles
  // can be read.
  QObject::connect(dialog, &QDialog::accepted, btProfiles, [this, dialog, secrets] {
    Guarded(btProfiles, [&] { KeepProfiles(dialog->Profiles(), dialog->V3Only(), secrets); });
  });
  dialog->open();
}

void TSettingsPage::KeepProfiles(const std::vector<TCredentialProfile>& profiles, bool v3Only, TConfFile secrets) {
  GlobalData& data = settingsInUse_;
  // The secrets as they were read are the baseline; StoreProfiles then edits the other copy, and
  // WriteConfChanges works from the difference between the two.
  const TConfFile secretsRead = secrets;
  StoreProfiles(profiles, v3Only, data.Conf, secrets);
  const std::string path = SecretsFilePath(data.Conf);
  // A new file is its owner's alone; one others may read is never edited.
  if (const std::string failure = WriteConfChanges(path, secretsRead, secrets).Failure; !failure.empty())
    messages_.ShowNotice(tr("The profiles' secrets could not be written to %1: %2")
                           .arg(FileShown(QString::fromStdString(path)), QString::fromLocal8Bit(failure.c_str())));
  // Called after the secrets are written, so that a listener loading the profiles again finds the
  // new ones in the file. The box is filled last because it shows data.Profiles, which
  // StoreProfiles is not given.
  changes_.ProfilesChanged();
  ShowProfiles();
}

bool TSettingsPage::StartupScan() const { return cbStartupScan->isChecked(); }

int TSettingsPage::RetryCount() const { return seRetryCount->value(); }

bool TSettingsPage::PingChosen() const { return cbPing->isChecked(); }

void TSettingsPage::UntickPing() {
  // Without the blocker PingTicked would run, store the flag as off and save it.
  const QSignalBlocker quiet(cbPing);
  cbPing->setChecked(false);
}

// Writes the settings file alone; changes to the conf are saved by whoever listens to changes_.
void TSettingsPage::Save() { SaveSettingsFile(kSettingsFileName, settingsInUse_.Settings); }

// The text and its numeric value change together or not at all. After a bad address both keep the
// last valid one, while the box still shows what was typed.
void TSettingsPage::TakeScanAddress(TIPEdit* edit, std::string& field, uint32_t& value) {
  const std::string text = edit->Text().toStdString();
  if (IsIPv4Text(text, true)) {
    value = AddressValue(text);
    field = text;
  } else {
    QMessageBox::warning(edit->window(), "QZ Explorer", tr("%1 is not valid IP address !").arg(QString::fromStdString(text)));
  }
  Save();
}

int32_t TSettingsPage::TakeNumber(QLineEdit* edit, std::string& field, TNumberRange range) {
  // A text that is no number throws here and changes nothing.
  const int32_t value = ClampedNumber(edit->text().toStdString(), range);
  // The number is turned back into text, so the box, the stored field and the returned value agree
  // after clamping.
  field = std::to_string(value);
  edit->setText(QString::fromStdString(field));
  return value;
}

// An unedited box gives back the original bytes instead of encoding its text, so a community that
// does not survive decoding and encoding is not altered by merely leaving the field.
std::string TSettingsPage::BytesOf(const QLineEdit* edit, const std::string& original) const {
  return edit->isModified() ? textRule_.Typed(edit->text()) : original;
}

void TSettingsPage::TakeCommunity(QLineEdit* edit, std::string& field) {
  field = BytesOf(edit, field);
  // The field now holds what was typed. With the mark cleared, ShowCommunities may decode it
  // again, and leaving the box once more does not encode it under another code page.
  edit->setModified(false);
  Save();
}

void TSettingsPage::CodePageChosen() {
  GlobalData& data = settingsInUse_;
  // The code page in use is switched before CodePageChanged is called, since the texts are then
  // decoded again with it. A name that is not known falls back to Latin-1.
  data.CodePage = CodePageNamed(cbCodePage->currentText().toStdString()).value_or(TCodePage::Latin1);
  data.Conf.Set(kCodePageKey, CodePageName(data.CodePage));
  changes_.CodePageChanged();
}

void TSettingsPage::LanguageChosen() {
  const std::string chosen = cbLanguage->currentData().toString().toStdString();
  GlobalData& data = settingsInUse_;
  // activated also comes when the current item is picked again; then there is nothing to save and
  // no notice is due.
  if (LanguageSettingText(ParseLanguageSetting(data.Conf.Value(kInterfaceLanguageKey))) == chosen) return;
  data.Conf.Set(kInterfaceLanguageKey, chosen);
  changes_.ConfChanged();
  messages_.ShowNotice(tr("The interface language changes at the next start"), TNotice::Confirmation);
}

void TSettingsPage::PingTicked() {
  settingsInUse_.Settings.PingDevices = FlagText(cbPing->isChecked());
  // Saved before PingSwitched is called, so the operator's choice stays stored even if the
  // listener then unticks the box with UntickPing.
  Save();
  changes_.PingSwitched(cbPing->isChecked());
}

}  // namespace qz::app
