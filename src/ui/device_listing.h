#pragma once
// The device list of the window: the device model and what is kept beside
// it (the read communities and profiles the scans found the devices with,
// the marks of devices a scan did not find), the device list file written
// from it, the three selection lists that show it, and the selected device.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QString>

#include "credential_profiles.h"
#include "device_communities.h"
#include "device_model.h"
#include "history_types.h"
#include "list_after_scan.h"
#include "net.h"
#include "text_rule.h"
#include "watch_services.h"

class QGroupBox;

namespace qz::app {

class TDeviceSelection;
class TLayout;
class TOperatorMessages;
struct GlobalData;

class TDeviceListing final : public TWatchedDevices {
  Q_DECLARE_TR_FUNCTIONS(TDeviceListing)
 public:
  struct TReactions {
    // The operator picked the device the lists now show.
    std::function<void()> Picked;
    // The lists show other rows or texts, or what is kept beside them changed.
    std::function<void()> Changed;
    // A new list no longer holds the device shown: the lists show another
    // one now, which is to be filled.
    std::function<void()> SelectionMoved;
    // No device is selected any more: what the window shows of one goes.
    std::function<void()> NoDevice;
  };

  // Makes the selection lists in group (whose window its warnings stand over).
  TDeviceListing(QGroupBox* group, const TLayout& layout, const GlobalData& settings, TTextRule text,
                 TOperatorMessages& messages, TReactions reactions);
  ~TDeviceListing();

  const TDeviceList& Devices() const override { return devices_; }
  TDeviceSelection& Selection() { return *selection_; }

  // The selected device: its address (empty for none) and row (-1: none).
  const std::string& SelectedAddress() const override { return selectedAddress_; }
  int SelectedRow() const;
  // Whether device work may address the selected device.
  bool HasSelectedDevice() const;
  history::TDeviceKey SelectedKey() const;
  // Takes the row the lists show as the selected device.
  void TakeSelection();
  void ForgetSelection() { selectedAddress_.clear(); }
  // Shows a row in the lists, as picking it there does.
  void Pick(int row);

  // The selected device renamed on the device or by the operator: the model
  // takes it (false when the row holds it already).
  bool Rename(int row, bool location, const std::string& text);
  // The device list changed in place: the lists show it and its file is written.
  void TextsChanged();

  // What is kept beside the list, and how each device is asked.
  TListedDevices Listed() const { return {devices_.Rows(), communities_, profiles_, notFound_}; }
  const TNotFoundMarks& NotFound() const { return notFound_; }
  // The read community the device at address is asked with.
  const std::string& ReadCommunityOf(const std::string& address) const;
  TDeviceCommunities Communities() const override;
  TDeviceAccess AccessOf(const std::string& address, bool write) const override;
  // Makes the request to its Host go out with the device's profile: its
  // credentials, its community, or the Community already in it.
  void AskWith(snmp::TSNMPdata& request, bool write) const;

  // The device list file and what is kept beside it, read at start-up;
  // what cannot be read is said.
  void Load();
  // A new list, from a scan or a removal, with what is kept beside it: the
  // list file it replaces kept as the previous list, the rows shown with the
  // selected device kept where it is still listed, the files written. False
  // (and said) when the list file could not be kept: then nothing changed.
  bool TakeListed(const TListedDevices& listed);
  // Asks the operator, then takes the list without the device.
  void Remove(const DeviceRow& device);
  // The lists show rows; the selected address is chosen again where listed.
  void ShowRows(const std::vector<DeviceRow>& rows, const std::string& selected = {});
  // A device list file held more lines than are read.
  void WarnCut(const QString& file) const;
  // The kept SNMP sessions of devices gone from the list, or asked with
  // other credentials now, go.
  void KeepSessionsInUse() const;

 private:
  void Write();
  QWidget* Window() const;

  const GlobalData& settings_;
  TTextRule text_;
  TOperatorMessages& messages_;
  TReactions reactions_;
  QGroupBox* group_;
  TDeviceList devices_;
  std::string selectedAddress_;
  TRememberedCommunities communities_;
  TRememberedProfiles profiles_;
  TNotFoundMarks notFound_;
  std::unique_ptr<TDeviceSelection> selection_;
};

}  // namespace qz::app
