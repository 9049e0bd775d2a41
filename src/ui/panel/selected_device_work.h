#pragma once
// The work of the selected device: its identity checked before its panel is
// filled (a device that does not answer, changed its type or does not run
// its station firmware halts the work, said on the panel), the fill and the
// refresh, and after each pass since when the device has not answered.
#include <functional>
#include <optional>
#include <string>

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

#include "device_panel.h"
#include "text_rule.h"

class QGroupBox;
class QLabel;

namespace qz::app {

class TDeviceListing;
class TOperatorMessages;
class TPingMonitor;
class TWorkStateMachine;
struct GlobalData;

class TSelectedDeviceWork {
  Q_DECLARE_TR_FUNCTIONS(TSelectedDeviceWork)
 public:
  struct TParts {
    TDevicePanel& Panel;
    TPingMonitor& Ping;
    // The device info group and its boxes.
    QGroupBox* Info;
    TDeviceInfoBoxes Boxes;
    // The status bar's word on a device that does not answer.
    QLabel* Silent;
  };
  // retryCount: the Settings page's count as now typed; halted: told after
  // a halt was said.
  TSelectedDeviceWork(TParts parts, GlobalData& settings, TDeviceListing& devices, TWorkStateMachine& work,
                      TOperatorMessages& messages, TTextRule text, std::function<int32_t()> retryCount,
                      std::function<void()> halted);

  // The identity check before a fill: no device selected (what the window
  // showed of one is emptied), halted (said on the panel), or a device to fill.
  enum class TCheck { NoDevice, Halted, Manageable };
  TCheck CheckIdentity();
  // The fill of a device that passed its check, its controls enabled.
  void FillChecked();
  // The fill alone.
  void Fill();
  void Refresh();
  // No device: what the window showed of one is emptied and disabled.
  void ShowNoDevice();

 private:
  // Says in the status bar since when the device has not answered, and logs
  // when it stops and starts answering.
  void EndReadPass();
  void ClearDeviceShown();
  void EnableDeviceControls(bool enabled);
  void Halt(const QString& message, const DeviceIdentity& identity);

  TParts parts_;
  GlobalData& settings_;
  TDeviceListing& devices_;
  TWorkStateMachine& work_;
  TOperatorMessages& messages_;
  TTextRule text_;
  std::function<int32_t()> retryCount_;
  std::function<void()> halted_;
  // Which device stopped answering when; none while the selected one answers.
  struct TSilence {
    std::string Address;
    QDateTime Since;
  };
  std::optional<TSilence> silence_;
};

}  // namespace qz::app
