// The device list: the device model, shown by the device selection, and the
// device list file written from it.
#include <QMessageBox>
#include <QTabWidget>

#include "console_page.h"
#include "scan.h"
#include "settings_page.h"
#include "fleet_watch.h"
#include "trap_listener.h"
#include "counted_text.h"
#include "device_selection.h"
#include "main_window.h"
#include "net.h"
#include "settings_file.h"
#include "text_file.h"

namespace qz::app {

// An unreadable list ends the loading at once, with the maps kept beside it left as they were. An
// unreadable map costs a notice only, and the loading goes on with the next file.
void TfrmMain::LoadDeviceList() {
  const TFileRead file = ReadFile(kDeviceListFileName);
  if (!file.Error.empty()) {
    QMessageBox::warning(this, "QZ Explorer",
                         tr("The device list %1 cannot be read: %2.")
                             .arg(FileShown(kDeviceListFileName), QString::fromLocal8Bit(file.Error.c_str())));
    return;
  }
  bool cut = false;
  size_t repeated = 0;
  const std::vector<DeviceRow> rows = ParseDeviceList(file.Bytes, &cut, &repeated);
  FillLists(rows);
  if (cut) WarnListCut(kDeviceListFileName);
  if (repeated > 0)
    ShowNotice(tr("The device list %1 names an address again in %2: each device is kept once, as its first line has it")
                   .arg(FileShown(kDeviceListFileName), CountedText(repeated, TCountedNoun::Line)));
  std::string communitiesError;
  data_.RememberedCommunities = ReadRememberedCommunities(&communitiesError);
  if (!communitiesError.empty())
    ShowNotice(tr("The devices' communities %1 cannot be read (%2): every device is asked with the read community")
                   .arg(FileShown(kCommunitiesFileName), QString::fromLocal8Bit(communitiesError.c_str())));
  std::string profilesError;
  // The profiles and the scan marks are read by the communities' reader, told apart by the file
  // name alone.
  data_.RememberedProfiles = ReadRememberedCommunities(&profilesError, kProfilesFileName);
  if (!profilesError.empty())
    ShowNotice(tr("The devices' profiles %1 cannot be read (%2): scan again to find them with theirs")
                   .arg(FileShown(kProfilesFileName), QString::fromLocal8Bit(profilesError.c_str())));
  std::string marksError;
  data_.NotFound = ReadRememberedCommunities(&marksError, kNotFoundFileName);
  if (!marksError.empty())
    ShowNotice(tr("The devices' scan marks %1 cannot be read (%2): the next scan marks them again")
                   .arg(FileShown(kNotFoundFileName), QString::fromLocal8Bit(marksError.c_str())));
}

void TfrmMain::WarnListCut(const QString& file) {
  QMessageBox::warning(this, "QZ Explorer",
                       tr("The device list %1 holds more than %2 lines: only the first %2 are read.")
                           .arg(FileShown(file))
                           .arg(kMaxLines));
}

// The model takes the rows before the lists are told to show them, for ShowRows has no rows of its
// own to go by.
void TfrmMain::FillLists(std::vector<DeviceRow> rows) {
  data_.Devices.Assign(std::move(rows));
  selection_->ShowRows();
}

void TfrmMain::ListsChanged() {
  // The hint is wanted only while the list is empty and no scan is running that may fill it.
  settings_->ShowFirstStartHint(selection_->Empty() && !(scan_ && scan_->Running()));
  if (fleet_) fleet_->ListChanged();
  if (traps_) traps_->ListChanged();
  KeepSessionsInUse();
}

// Returning true keeps a session. It stays while its host is listed and its credentials are still
// those the device is read or written with, so a device with one user for reading and another for
// writing keeps both sessions.
void TfrmMain::KeepSessionsInUse() const {
  snmp::KeepSessionsOf([this](const std::string& host, const snmp::TCredentials& credentials) {
    if (data_.Devices.RowOf(host) < 0) return false;
    for (const bool write : {false, true}) {
      const TDeviceAccess access = AccessOf(data_.Profiles, data_.RememberedProfiles, host, write);
      if (access.Credentials && *access.Credentials == credentials) return true;
    }
    return false;
  });
}

void TfrmMain::WriteDeviceList() {
  if (const std::string failure = WriteWholeFile(kDeviceListFileName, data_.Devices.FileBytes());
      !failure.empty())
    QMessageBox::warning(this, "QZ Explorer",
                         tr("The device list could not be written to %1: %2. The file is kept as it was.")
                             .arg(FileShown(kDeviceListFileName), QString::fromLocal8Bit(failure.c_str())));
}

// Puts a new list in the place of the held one. The files come first: when the old list cannot be
// kept as the previous one, false is returned with nothing in memory changed. Any other file that
// fails is named in a notice, and the new list is taken all the same.
bool TfrmMain::TakeListed(const TListedDevices& listed) {
  const TListWritten written = WriteListed(data_.Listed(), listed);
  if (!written.KeptPrevious.empty()) {
    QMessageBox::warning(this, "QZ Explorer",
                         tr("The device list could not be kept as %1: %2. %3 is left as it was.")
                             .arg(FileShown(kPreviousDeviceListFileName),
                                  QString::fromLocal8Bit(written.KeptPrevious.c_str()), FileShown(kDeviceListFileName)));
    return false;
  }
  for (const std::string& failure : written.Failures)
    ShowNotice(tr("Not written: %1").arg(QString::fromLocal8Bit(failure.c_str())));
  // The maps first: the rows shown next are asked with them.
  data_.RememberedCommunities = listed.Communities;
  data_.RememberedProfiles = listed.Profiles;
  data_.NotFound = listed.NotFound;
  // With the same rows, only the maps beside them can differ: the lists are not filled again, and
  // the selection stays untouched.
  if (listed.Rows != data_.Devices.Rows()) {
    // A copy, because ShowRows sets data_.SelectedIP anew. With A, B and C listed and B selected,
    // a new list of A and C selects row 0: SelectedIP becomes A, differs from the copy B, and a
    // fill is requested. Had C gone instead, B would be found again and nothing be filled.
    const std::string selected = data_.SelectedIP;
    ShowRows(listed.Rows, selected);
    // The device shown left the list: the panel shows the one the lists now show.
    if (data_.SelectedIP != selected && HasSelectedDevice()) RequestWork(wsFillData);
  } else if (fleet_) {
    fleet_->ListChanged();
  }
  return true;
}

void TfrmMain::RemoveFromList(const DeviceRow& device) {
  const QString name = Shown(device.SysName);
  const QString address = QString::fromStdString(device.Address);
  if (QMessageBox::question(this, "QZ Explorer",
                            tr("Remove %1 from the device list? It is no longer watched. File > Restore previous "
                               "device list takes this back.")
                                .arg(name.isEmpty() ? address : tr("%1 (%2)").arg(name, address))) != QMessageBox::Yes)
    return;
  // Going through TakeListed is what keeps the list with the device as the previous one, as the
  // question promises. A failure is said there, so the result is not needed here.
  TakeListed(WithoutDevices(data_.Listed(), {device.Address}));
}

// For texts changed in a model whose rows stay the same: the texts are shown again without
// choosing a row anew, then the whole file is written.
void TfrmMain::DeviceListChanged() {
  selection_->ShowTexts();
  WriteDeviceList();
}

void TfrmMain::ShowRows(const std::vector<DeviceRow>& rows, const std::string& selected) {
  FillLists(rows);
  const int row = data_.Devices.RowOf(selected);
  // An address that is no longer listed gives a row below 0, and the first row is chosen instead.
  selection_->Select(row >= 0 ? row : 0);
  // Read back from the lists, since the row chosen may be another device than the one asked for.
  data_.SelectedIP = selection_->SelectedAddress().toStdString();
  // The panel of a device that is no longer listed must not stay editable.
  if (!HasSelectedDevice()) ShowNoDevice();
}

void TfrmMain::DevicePicked() {
  PageControl->setFocus();
  // A device picked on the Settings page is shown.
  if (PageControl->currentWidget() == tsSettings) ShowPage(tsManage);
  // The address is set before the work is requested, because FillData reads data_.SelectedIP when
  // it runs, which may be later.
  data_.SelectedIP = selection_->SelectedAddress().toStdString();
  // SnmpRequest is the shared pattern that ReadDeviceObject copies for each GET, so its host has
  // to follow the selection.
  snmp::SnmpRequest.Host = data_.SelectedIP;
  console_->ShowAddress(QString::fromStdString(data_.SelectedIP));
  // A fill requested while other work runs starts when that work ends.
  RequestWork(wsFillData);
}

}  // namespace qz::app
