// The window's settings: the settings file and QZexplorer.conf at start-up,
// and the code page every device text is shown in.
#include <QMessageBox>

#include "device_panel.h"
#include "core_text.h"
#include "exception_report.h"
#include "fleet_watch.h"
#include "device_selection.h"
#include "main_window.h"
#include "settings_page.h"
#include "text_file.h"

namespace qz::app {

// The order counts: the conf names the profiles and the settings file holds the communities, so
// LoadProfiles can run only after both are read.
void TfrmMain::EstablishSettings() {
  for (const char* file : {kSettingsFileName, kDeviceListFileName, kConfFileName, kCommunitiesFileName, kProfilesFileName})
    RemoveLeftoverTemporary(file);
  LoadConf();
  // Defaults are written out only where nothing stands under the name; something there that is not
  // a file gets a warning and is left alone.
  if (FileExists(kSettingsFileName)) {
    data_.Settings = LoadSettingsFile(kSettingsFileName);
  } else if (FileExistsAtAll(kSettingsFileName)) {
    // Something else than a file stands there: it is left as it is.
    WarnSettingsUnreadable(kSettingsFileName, ReadFile(kSettingsFileName).Error);
    data_.Settings = DefaultSettings;
  } else {
    data_.Settings = DefaultSettings;
    SaveSettingsFile(kSettingsFileName, data_.Settings);
  }
  // The numeric forms of the two addresses, set here because the settings file holds them as text.
  data_.StartIPValue = AddressValue(data_.Settings.StartIP);
  data_.StopIPValue = AddressValue(data_.Settings.StopIP);
  LoadProfiles();
}

void TfrmMain::LoadProfiles() {
  data_.Profiles = LoadProfileChoice(data_.Conf, data_.Settings.ReadComm, data_.Settings.WriteComm);
  // Copied, since the secrets problem is put in front for the notice and data_.Profiles should
  // keep its own list.
  std::vector<std::string> problems = data_.Profiles.Problems;
  if (!data_.Profiles.SecretsProblem.empty()) problems.insert(problems.begin(), data_.Profiles.SecretsProblem);
  QStringList said;
  for (const std::string& problem : problems) said << CoreText(problem);
  if (!said.isEmpty()) ShowNotice("SNMP: " + said.join("; "));
  // Runs with or without problems, and only once data_.Profiles holds the new choice.
  KeepSessionsInUse();
}

// Saving comes first because a successful SaveConf replaces Conf with what the file now holds, and
// the profiles are loaded from that. If the write fails, Conf still has the edits and they are
// used for this run.
void TfrmMain::ProfilesChanged() {
  SaveConf();
  LoadProfiles();
  // The Fleet window names the profile each device is asked with.
  if (fleet_) fleet_->ListChanged();
}

// Repairs the three number fields in place through the pointers in the table: a number is clamped
// to its range, and a text that does not convert gives way to its default. Only the first
// conversion error is returned, but the loop goes on through all three.
std::string TfrmMain::ValidateNumberSettings() {
  std::string firstError;
  auto& s = data_.Settings;
  const struct {
    std::string* Field;
    const std::string& Fallback;
    TNumberRange Range;
  } numbers[] = {{&s.SNMPTimeOut, DefaultSettings.SNMPTimeOut, kSnmpTimeOutRange},
                 {&s.RetryCount, DefaultSettings.RetryCount, kRetryCountRange},
                 {&s.PingTimeOut, DefaultSettings.PingTimeOut, kPingTimeOutRange}};
  for (const auto& number : numbers) {
    try {
      *number.Field = std::to_string(ClampedNumber(*number.Field, number.Range));
    } catch (const EConvertError& error) {
      if (firstError.empty()) firstError = error.what();
      *number.Field = number.Fallback;
    }
  }
  return firstError;
}

void TfrmMain::WarnSettingsUnreadable(const QString& file, const std::string& reason) {
  QMessageBox::warning(this, "QZ Explorer",
                       tr("The settings %1 cannot be read: %2. The program uses its defaults.")
                           .arg(FileShown(file), QString::fromLocal8Bit(reason.c_str())));
}

void TfrmMain::LoadConf() {
  const TFileRead file = ReadFile(kConfFileName);
  bool cut = false;
  data_.Conf = ParseConf(file.Bytes, &cut);
  // An absent conf is normal and stays silent. The warning about a cut conf comes only when there
  // was no read error to report.
  if (!file.Error.empty() && FileExistsAtAll(kConfFileName))
    WarnSettingsUnreadable(kConfFileName, file.Error);
  else if (cut)
    QMessageBox::warning(this, "QZ Explorer",
                         tr("The settings %1 are not read whole: they hold more than %2 lines, or a line longer "
                            "than %3 bytes, and what lies beyond is not used. The program changes only its own keys "
                            "in the file.")
                             .arg(FileShown(kConfFileName))
                             .arg(kMaxLines)
                             .arg(kMaxConfLineBytes));
  // The state later saves are compared with, so it is taken before any key is changed.
  data_.ConfRead = data_.Conf;
  data_.CodePage = CodePageOf(data_.Conf);
}

void TfrmMain::SaveConf() {
  // Only what the program changed is written, into the file as it stands
  // now: the operator's comments and order, keys this version does not
  // know and what another hand wrote meanwhile all stay.
  const TConfWritten written = WriteConfChanges(kConfFileName, data_.ConfRead, data_.Conf);
  if (!written.Failure.empty()) {
    ShowNotice(tr("The settings %1 could not be written: %2")
                   .arg(FileShown(kConfFileName), QString::fromLocal8Bit(written.Failure.c_str())));
    // Both copies stay as they are, so the unsaved changes are still a difference and go out with
    // the next save.
    return;
  }
  // Taken from the text as written, which also brings in keys another hand changed in the file
  // meanwhile.
  data_.Conf = data_.ConfRead = ParseConf(written.Text);
  // The conf can be saved or read again while there is no Settings page, hence the test.
  if (settings_) settings_->ShowMoreRanges();
}

void TfrmMain::RereadConf() {
  const TFileRead file = ReadFile(kConfFileName);
  // The conf in use, with any change not yet saved, is kept when the file cannot be read.
  if (!file.Error.empty()) return;
  data_.Conf = data_.ConfRead = ParseConf(file.Bytes);
  if (settings_) settings_->ShowMoreRanges();
}

// The code page is looked up at each call, so after a change a text only has to be shown again to
// appear under the new one.
QString TfrmMain::Shown(const std::string& bytes) const {
  return QString::fromStdString(DecodeDeviceText(bytes, data_.CodePage));
}

// Expects data_.CodePage and the conf key to be set already. It saves the conf, then has the
// device texts and the communities decoded again; a community being edited keeps its typed text.
void TfrmMain::CodePageChanged() {
  SaveConf();
  selection_->ShowTexts();
  panel_->ShowTexts();
  settings_->ShowCommunities();
}

// The way back from Shown; both use the same code page, so typed text becomes bytes that will be
// shown as it was typed.
std::string TfrmMain::Typed(const QString& text) const { return EncodeTypedText(text.toStdString(), data_.CodePage); }

}  // namespace qz::app
