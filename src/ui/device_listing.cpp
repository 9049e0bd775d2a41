/*
 * Keeps the device rows, the communities, profiles and scan marks beside them, and the selected
 * address in step with the selection lists and the files. A new list goes through TakeListed,
 * which writes the files, then replaces the maps, then shows the rows; the window hears of it
 * through the reactions. The selected address is a copy of what the lists show: a pick in the
 * lists does not change it until TakeSelection is called. Changes in place go by Rename and then
 * TextsChanged, which shows and writes them.
 */
#include "device_listing.h"

#include <QGroupBox>
#include <QMessageBox>

#include "counted_text.h"
#include "device_asking.h"
#include "device_selection.h"
#include "global_data.h"
#include "settings_file.h"
#include "text_file.h"
#include "window_services.h"

namespace qz::app {

TDeviceListing::TDeviceListing(QGroupBox* group, const TLayout& layout, const GlobalData& settings, TTextRule text,
                               TOperatorMessages& messages, TReactions reactions)
    : settings_(settings), text_(text), messages_(messages), reactions_(std::move(reactions)), group_(group) {
  // The selection calls back into this object and shows devices_. It is declared as the last
  // member and so is destroyed first, while everything its callbacks use still exists.
  selection_ = std::make_unique<TDeviceSelection>(
      group, layout, devices_, [this](const std::string& bytes) { return text_.Shown(bytes); },
      [this](int) { reactions_.Picked(); }, [this] { reactions_.Changed(); });
}

// Defined here, where TDeviceSelection is a complete type: the header only declares it, and
// unique_ptr cannot delete an incomplete type.
TDeviceListing::~TDeviceListing() = default;

QWidget* TDeviceListing::Window() const { return group_->window(); }

int TDeviceListing::SelectedRow() const { return selection_->SelectedRow(); }

// Both are asked because they can differ: ForgetSelection empties the address while the lists
// still show a row.
bool TDeviceListing::HasSelectedDevice() const { return SelectedRow() >= 0 && !selectedAddress_.empty(); }

// The address comes from the taken selection, the name and type from the row the lists show, so
// the two belong to one device only once TakeSelection has followed a pick. Without a row the name
// and type are empty.
history::TDeviceKey TDeviceListing::SelectedKey() const {
  const DeviceRow* device = devices_.At(SelectedRow());
  return {selectedAddress_, device ? text_.Shown(device->SysName).toStdString() : std::string(),
          device ? device->DeviceType : std::string()};
}

void TDeviceListing::TakeSelection() { selectedAddress_ = selection_->SelectedAddress().toStdString(); }

void TDeviceListing::Pick(int row) { selection_->Select(row); }

// Changes the model alone; the lists and the file follow with TextsChanged, which is needed only
// after true.
bool TDeviceListing::Rename(int row, bool location, const std::string& text) {
  return location ? devices_.SetSysLocation(row, text) : devices_.SetSysName(row, text);
}

void TDeviceListing::TextsChanged() {
  selection_->ShowTexts();
  Write();
}

// The reference may lead into communities_, which Load and TakeListed replace: use it before
// either runs, or copy it.
const std::string& TDeviceListing::ReadCommunityOf(const std::string& address) const {
  return TDeviceCommunities::CommunityOf(communities_, address, settings_.Settings.ReadComm);
}

TDeviceCommunities TDeviceListing::Communities() const {
  return WithProfiles({settings_.Settings.ReadComm, communities_, {}, {}, {}}, devices_.Rows(), settings_.Profiles,
                      profiles_);
}

TDeviceAccess TDeviceListing::AccessOf(const std::string& address, bool write) const {
  // Qualified because the member of the same name hides the free function inside the class.
  return qz::app::AccessOf(settings_.Profiles, profiles_, address, write);
}

// The request's Host has to be set before the call, since the profile is looked up by it.
void TDeviceListing::AskWith(snmp::TSNMPdata& request, bool write) const {
  qz::app::AskWith(request, AccessOf(request.Host, write));
}

// Fills the lists but leaves selectedAddress_ as it was; the caller takes the selection
// afterwards. When the list itself cannot be read, the files beside it are not read either.
void TDeviceListing::Load() {
  const TFileRead file = ReadFile(kDeviceListFileName);
  if (!file.Error.empty()) {
    QMessageBox::warning(Window(), "QZ Explorer",
                         tr("The device list %1 cannot be read: %2.")
                             .arg(FileShown(kDeviceListFileName), QString::fromLocal8Bit(file.Error.c_str())));
    return;
  }
  bool cut = false;
  size_t repeated = 0;
  devices_.Assign(ParseDeviceList(file.Bytes, &cut, &repeated));
  selection_->ShowRows();
  if (cut) WarnCut(kDeviceListFileName);
  if (repeated > 0)
    messages_.ShowNotice(
        tr("The device list %1 names an address again in %2: each device is kept once, as its first line has it")
            .arg(FileShown(kDeviceListFileName), CountedText(repeated, TCountedNoun::Line)));
  std::string communitiesError;
  communities_ = ReadRememberedCommunities(&communitiesError);
  if (!communitiesError.empty())
    messages_.ShowNotice(
        tr("The devices' communities %1 cannot be read (%2): every device is asked with the read community")
            .arg(FileShown(kCommunitiesFileName), QString::fromLocal8Bit(communitiesError.c_str())));
  std::string profilesError;
  profiles_ = ReadRememberedCommunities(&profilesError, kProfilesFileName);
  if (!profilesError.empty())
    messages_.ShowNotice(tr("The devices' profiles %1 cannot be read (%2): scan again to find them with theirs")
                             .arg(FileShown(kProfilesFileName), QString::fromLocal8Bit(profilesError.c_str())));
  std::string marksError;
  notFound_ = ReadRememberedCommunities(&marksError, kNotFoundFileName);
  if (!marksError.empty())
    messages_.ShowNotice(tr("The devices' scan marks %1 cannot be read (%2): the next scan marks them again")
                             .arg(FileShown(kNotFoundFileName), QString::fromLocal8Bit(marksError.c_str())));
}

void TDeviceListing::WarnCut(const QString& file) const {
  QMessageBox::warning(Window(), "QZ Explorer",
                       tr("The device list %1 holds more than %2 lines: only the first %2 are read.")
                           .arg(FileShown(file))
                           .arg(kMaxLines));
}

// A device asked without credentials of its own matches no session, so one left from an earlier
// profile goes, even though the device is still listed.
void TDeviceListing::KeepSessionsInUse() const {
  snmp::KeepSessionsOf([this](const std::string& host, const snmp::TCredentials& credentials) {
    if (devices_.RowOf(host) < 0) return false;
    for (const bool write : {false, true}) {
      const TDeviceAccess access = AccessOf(host, write);
      if (access.Credentials && *access.Credentials == credentials) return true;
    }
    return false;
  });
}

void TDeviceListing::Write() {
  if (const std::string failure = WriteWholeFile(kDeviceListFileName, devices_.FileBytes()); !failure.empty())
    QMessageBox::warning(Window(), "QZ Explorer",
                         tr("The device list could not be written to %1: %2. The file is kept as it was.")
                             .arg(FileShown(kDeviceListFileName), QString::fromLocal8Bit(failure.c_str())));
}

bool TDeviceListing::TakeListed(const TListedDevices& listed) {
  // Called before any member changes: Listed() still gives the old list here, which is the one to
  // be kept as the previous list.
  const TListWritten written = WriteListed(Listed(), listed);
  if (!written.KeptPrevious.empty()) {
    QMessageBox::warning(Window(), "QZ Explorer",
                         tr("The device list could not be kept as %1: %2. %3 is left as it was.")
                             .arg(FileShown(kPreviousDeviceListFileName),
                                  QString::fromLocal8Bit(written.KeptPrevious.c_str()), FileShown(kDeviceListFileName)));
    return false;
  }
  for (const std::string& failure : written.Failures)
    messages_.ShowNotice(tr("Not written: %1").arg(QString::fromLocal8Bit(failure.c_str())));
  // The maps first: the rows shown next are asked with them.
  communities_ = listed.Communities;
  profiles_ = listed.Profiles;
  notFound_ = listed.NotFound;
  // A scan may find the same rows and differ only in its marks or maps. The rows are then not
  // shown again, and Changed alone tells the window to look at what is kept beside them.
  if (listed.Rows != devices_.Rows()) {
    // Copied because ShowRows ends by taking the selection anew, and the old address is needed for
    // the comparison after it. When the last device is removed, the addresses differ too, but
    // HasSelectedDevice is false: NoDevice has run in ShowRows, and SelectionMoved does not.
    const std::string selected = selectedAddress_;
    ShowRows(listed.Rows, selected);
    // The device shown left the list: the panel shows the one the lists now show.
    if (selectedAddress_ != selected && HasSelectedDevice()) reactions_.SelectionMoved();
  } else {
    reactions_.Changed();
  }
  return true;
}

void TDeviceListing::Remove(const DeviceRow& device) {
  const QString name = text_.Shown(device.SysName);
  const QString address = QString::fromStdString(device.Address);
  // Any answer but Yes, closing the box included, leaves the list as it is.
  if (QMessageBox::question(Window(), "QZ Explorer",
                            tr("Remove %1 from the device list? It is no longer watched. File > Restore previous "
                               "device list takes this back.")
                                .arg(name.isEmpty() ? address : tr("%1 (%2)").arg(name, address))) != QMessageBox::Yes)
    return;
  TakeListed(WithoutDevices(Listed(), {device.Address}));
}

// Shows the rows without writing a file or touching the maps; TakeListed does both before it comes
// here.
void TDeviceListing::ShowRows(const std::vector<DeviceRow>& rows, const std::string& selected) {
  devices_.Assign(rows);
  selection_->ShowRows();
  const int row = devices_.RowOf(selected);
  selection_->Select(row >= 0 ? row : 0);
  // Taken before the check below, which looks at selectedAddress_ and would otherwise judge the
  // device selected before.
  TakeSelection();
  // The panel of a device that is no longer listed must not stay editable.
  if (!HasSelectedDevice()) reactions_.NoDevice();
}

}  // namespace qz::app
