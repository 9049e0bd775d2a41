#pragma once
// The Manage page: the selected device's system group (sysName,
// sysLocation, sysContact, sysUpTime) and the panel its type's description
// file makes (LEDs, measured values, parameters), read in passes, shown from
// the panel model, written back and recorded for the history.
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QObject>

#include "device_asking.h"
#include "device_model.h"
#include "net.h"
#include "history_types.h"
#include "sys_descr.h"
#include "text_rule.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;
class TStatusLed;

namespace qz::app {

class TLayout;
class TSystemGroup;
class TDeviceListing;
class TOperatorMessages;
class TReadingsSink;
class TWindowPages;
class TWorkStateMachine;
struct GlobalData;

// The controls of the panel, each showing a record of the panel model
// (Record: its index in TPanelModel::Records()).
struct TDynLed {
  TStatusLed* Led = nullptr;
  QLabel* NameLabel = nullptr;
  size_t Record = 0;
};

struct TDynMeas {
  QLineEdit* ValueEdit = nullptr;
  QLabel* NameLabel = nullptr;
  size_t Record = 0;
};

struct TDynParam {
  QComboBox* Combo = nullptr;  // none for a slot without controls
  QLabel* NameLabel = nullptr;
  size_t Record = 0;
};

// The boxes of the window's device info group the panel fills.
struct TDeviceInfoBoxes {
  QLineEdit* Type = nullptr;
  QLineEdit* Firmware = nullptr;
  QLineEdit* SerialNumber = nullptr;
  QLineEdit* LanInterface = nullptr;
};

class TDevicePanel : public QObject {
  Q_DECLARE_TR_FUNCTIONS(TDevicePanel)
 public:
  // Makes its groups on page.
  TDevicePanel(QWidget* page, TDeviceInfoBoxes info, const TLayout& layout, const GlobalData& settings,
               TDeviceListing& devices, TWorkStateMachine& work, TOperatorMessages& messages, TReadingsSink& readings,
               TWindowPages& pages, TTextRule text, TDeviceAsking& asking);

  // A pass is one fill or refresh (or identity check) of the selected
  // device. Once an object of the pass went unanswered the rest of the pass
  // asks nothing (a silent device costs one round of tries a pass).
  void StartReadPass() { pass_.Start(); }
  // The typed texts not written to the device: 'sysName "Hall 2b"'.
  QStringList UnsentTexts() const;
  bool PassUnanswered() const { return pass_.Unanswered(); }
  // The device's identity (sysDescr), read in the current pass.
  DeviceIdentity ReadIdentity();
  // Reads the system group and builds and reads the panel of the device's
  // type; its own reading goes to the history.
  void Fill();
  // Reads the LEDs, values, up-time and parameters again.
  void Refresh();

  // Empties and disables everything, or enables the groups for a device.
  void Clear();
  void Enable(bool enabled);
  // Why the device cannot be managed, said on the panel.
  void ShowHalt(const QString& message);
  // Shows the device's texts again after the code page changed.
  void ShowTexts();

  const TPanelModel& Model() const { return model_; }
  const std::vector<TDynLed>& DynLeds() const { return dynLeds_; }
  const std::vector<TDynMeas>& DynMeas() const { return dynMeas_; }
  const std::vector<TDynParam>& DynParams() const { return dynParams_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Reads one object of the selected device (SnmpRequest's host, tries and
  // time-out) with the read community into SnmpResult; in a pass that went
  // unanswered nothing is asked, unless evenInASilentPass.
  bool ReadDeviceObject(const std::string& oid, bool evenInASilentPass = false);
  // The request record for the device at address, with its read community
  // or profile.
  snmp::TSNMPdata RequestTo(const std::string& address) const;
  // With [Panel] ObjectsPerRequest above 1: asks the objects a pass is about
  // to read, that many in one request, before the pass reads them.
  void ReadAhead(const std::vector<std::string>& oids);
  // Says once that the device is asked one object per request from now on.
  void SayLearnt(const std::string& address);
  size_t ObjectsPerRequest() const;
  // The selected device's description file: its path (an unsafe type's
  // sanitised), and whether it may be read.
  std::string DescriptionPath(bool* readable) const;
  std::string ReadObject(const char* oid, bool* ok);
  std::optional<TUpTime> ReadUpTime();
  // The up-time read ("???" for a reply that is none).
  void ShowUpTime(const std::optional<TUpTime>& upTime);
  // No answer: " no response", after the last up-time shown where keepLast.
  void ShowNoUpTime(bool keepLast);
  void ClearPanel();
  void ProcessParamFile(history::TReading& reading);
  void BuildNoParameterHint();
  // Reads the object of each control, shows it with show(control, answered).
  template <typename Control, typename Show>
  void ReadControls(const std::vector<Control>& controls, Show show);
  void GetDeviceStatus(const std::string& address, history::TReading& reading);
  void GetDeviceMeas(const std::string& address, history::TReading& reading);
  // A value outside the operator's limits ([Limits] of the conf) shows its box red.
  void ShowLimit(QLineEdit* box, const DescriptionRecord& record, const TObjectReading& latest) const;
  void GetDeviceParams(const std::string& address);
  // The entry of combo a parameter's reading names, or -1.
  static int HeldChoice(const QComboBox* combo, const TObjectReading& reading);
  // Writes the parameter a box shows the operator's choice of, reads it back.
  void WriteParameter(QComboBox* sender);

  // The history's reading of a pass: each pass has its own, so a pass run
  // while another's GET waits neither ends nor empties the other's.
  history::TReading StartReading() const;
  // A record of the panel model as it was last read and is shown, under its OID.
  void AddSample(history::TReading& reading, size_t record) const;
  void AddUpTime(history::TReading& reading) const;


  const GlobalData& settingsInUse_;
  TDeviceListing& devices_;
  TWorkStateMachine& work_;
  TOperatorMessages& messages_;
  TReadingsSink& readings_;
  TWindowPages& pages_;
  TTextRule textRule_;
  const TLayout& layout_;
  TDeviceInfoBoxes info_;
  QGroupBox* gbSNMPmib;
  TSystemGroup* system_;
  QLineEdit* edSysUpTime;
  // What edSysUpTime shows, in English: the history keeps it so in every language.
  std::string upTimeRecorded_;
  QGroupBox* gbControl;
  QGroupBox* gbDevStatus;
  QGroupBox* gbMeas;
  TPanelModel model_;
  std::vector<TDynLed> dynLeds_;
  std::vector<TDynMeas> dynMeas_;
  std::vector<TDynParam> dynParams_;
  TReadPass pass_;
  // What was said last of why a device could not be read (SNMPv3's errors,
  // a device SNMP/V3Only keeps from being asked): said once, not at every
  // object.
  std::string problemSaid_;
  // Counts the panels built: a read that began with another stops.
  uint64_t built_ = 0;
};

}  // namespace qz::app
