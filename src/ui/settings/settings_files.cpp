/*
 * Loads the settings into the shared GlobalData and writes the conf back. Establish reads the
 * conf, then the settings file, and derives the numeric scan addresses. LoadProfiles needs both
 * files read, since it combines the conf with the two communities of the settings. The conf is
 * held twice, Conf as the program edits it and ConfRead as it was last read, so that SaveConf can
 * write just the difference. A successful save or reread makes the two equal again and then calls
 * confRead_.
 */
#include "settings_files.h"

#include <QMessageBox>

#include "core_text.h"
#include "exception_report.h"
#include "global_data.h"
#include "text_file.h"
#include "window_services.h"

namespace qz::app {

TSettingsFiles::TSettingsFiles(QWidget* parent, GlobalData& data, TNotice notice, std::function<void()> confRead)
    : parent_(parent), data_(data), notice_(std::move(notice)), confRead_(std::move(confRead)) {}

void TSettingsFiles::Establish() {
  for (const char* file : {kSettingsFileName, kDeviceListFileName, kConfFileName, kCommunitiesFileName, kProfilesFileName})
    RemoveLeftoverTemporary(file);
  LoadConf();
  // Three cases: a file is loaded, something else under that name is warned about and not
  // overwritten here, and where nothing stands the defaults are used and written out.
  if (FileExists(kSettingsFileName)) {
    data_.Settings = LoadSettingsFile(kSettingsFileName);
  } else if (FileExistsAtAll(kSettingsFileName)) {
    // Something else than a file stands there: it is left as it is.
    WarnUnreadable(kSettingsFileName, ReadFile(kSettingsFileName).Error);
    data_.Settings = DefaultSettings;
  } else {
    data_.Settings = DefaultSettings;
    SaveSettingsFile(kSettingsFileName, data_.Settings);
  }
  data_.StartIPValue = AddressValue(data_.Settings.StartIP);
  data_.StopIPValue = AddressValue(data_.Settings.StopIP);
}

QString TSettingsFiles::LoadProfiles() {
  data_.Profiles = LoadProfileChoice(data_.Conf, data_.Settings.ReadComm, data_.Settings.WriteComm);
  // A copy, so that putting the secrets problem first leaves the list in data_.Profiles as it was.
  std::vector<std::string> problems = data_.Profiles.Problems;
  if (!data_.Profiles.SecretsProblem.empty()) problems.insert(problems.begin(), data_.Profiles.SecretsProblem);
  QStringList said;
  for (const std::string& problem : problems) said << CoreText(problem);
  return said.isEmpty() ? QString() : "SNMP: " + said.join("; ");
}

std::string TSettingsFiles::ValidateNumberSettings() {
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
    // Each number has its own try, so one bad field does not keep the later ones from being
    // checked. A number out of range is clamped without being reported.
    try {
      *number.Field = std::to_string(ClampedNumber(*number.Field, number.Range));
    } catch (const EConvertError& error) {
      if (firstError.empty()) firstError = error.what();
      *number.Field = number.Fallback;
    }
  }
  return firstError;
}

void TSettingsFiles::WarnUnreadable(const QString& file, const std::string& reason) {
  QMessageBox::warning(parent_, "QZ Explorer",
                       tr("The settings %1 cannot be read: %2. The program uses its defaults.")
                           .arg(FileShown(file), QString::fromLocal8Bit(reason.c_str())));
}

void TSettingsFiles::LoadConf() {
  const TFileRead file = ReadFile(kConfFileName);
  bool cut = false;
  data_.Conf = ParseConf(file.Bytes, &cut);
  // A conf that does not exist is no problem and gives no warning; it parses as empty bytes.
  if (!file.Error.empty() && FileExistsAtAll(kConfFileName))
    WarnUnreadable(kConfFileName, file.Error);
  else if (cut)
    QMessageBox::warning(parent_, "QZ Explorer",
                         tr("The settings %1 are not read whole: they hold more than %2 lines, or a line longer "
                            "than %3 bytes, and what lies beyond is not used. The program changes only its own keys "
                            "in the file.")
                             .arg(FileShown(kConfFileName))
                             .arg(kMaxLines)
                             .arg(kMaxConfLineBytes));
  // The baseline SaveConf compares with; it must equal Conf before the program changes any key.
  data_.ConfRead = data_.Conf;
  data_.CodePage = CodePageOf(data_.Conf);
}

void TSettingsFiles::SaveConf() {
  // Only what the program changed is written, into the file as it stands
  // now: the operator's comments and order, keys this version does not
  // know and what another hand wrote meanwhile all stay.
  const TConfWritten written = WriteConfChanges(kConfFileName, data_.ConfRead, data_.Conf);
  if (!written.Failure.empty()) {
    notice_(tr("The settings %1 could not be written: %2")
                .arg(FileShown(kConfFileName), QString::fromLocal8Bit(written.Failure.c_str())));
    // Conf keeps its changes and ConfRead the old baseline, so the next SaveConf tries the same
    // changes again.
    return;
  }
  data_.Conf = data_.ConfRead = ParseConf(written.Text);
  confRead_();
}

void TSettingsFiles::RereadConf() {
  const TFileRead file = ReadFile(kConfFileName);
  // A failed read leaves the conf in use untouched.
  if (!file.Error.empty()) return;
  data_.Conf = data_.ConfRead = ParseConf(file.Bytes);
  confRead_();
}

}  // namespace qz::app
