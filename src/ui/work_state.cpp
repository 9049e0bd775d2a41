// The work state machine: Idle performs the work of the current state, the
// one-second timer requests refreshes and pings, page changes request fills.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

#include "exception_report.h"
#include "core_text.h"
#include "ip_edit.h"
#include "layout.h"
#include "console_page.h"
#include "device_panel.h"
#include "scan.h"
#include "settings_page.h"
#include "device_selection.h"
#include "main_window.h"
#include "ping_monitor.h"
#include "net.h"
#include "text.h"

namespace qz::app {

void TfrmMain::RequestWork(TWorkState state) {
  data_.WorkState = state;
  workRequested_ = true;
}

void TfrmMain::Idle() {
  if (closing_) return;
  workRequested_ = false;
  const uint8_t state = data_.WorkState;
  bool halted = false;
  Guarded(qApp, [&] {
    switch (state) {
      case wsScan:
        SetStatusText(tr("state Scan"));
        scan_->Start();
        break;
      case wsStopScan:
        if (!scan_->Running()) data_.WorkState = wsIdle;
        break;
      case wsFillData:
        halted = !CheckIdentity();
        break;
      case wsRefreshData:
        SetStatusText(tr("state Refresh data"));
        RefreshData();
        break;
      case wsIdle:
        SetStatusText(tr("state Idle"));
        break;
      case wsTelnet:
        console_->Watch();
        break;
      case wsHalted:
        SetStatusText(tr("state Halted"));
        break;
      default:
        break;
    }
  });
  if (closing_) return;
  // Scan, fill and refresh return the state to idle when they end, also when
  // an error broke them off (so the failing work is not started again by
  // itself), unless they halted or a handler asked for other work meanwhile,
  // which then runs next. A scan that runs on ends in FinishScan; a stopped
  // scan ends in idle.
  const bool didWork = (state == wsScan && !scan_->Running()) || state == wsFillData || state == wsRefreshData;
  if (didWork && !halted && (!workRequested_ || data_.WorkState == wsStopScan)) data_.WorkState = wsIdle;
}

// The identity check of the selected device before its panel is filled;
// false when it halted.
bool TfrmMain::CheckIdentity() {
  if (!HasSelectedDevice()) {
    ShowNoDevice();
    return true;
  }
  snmp::SnmpRequest.Host = data_.SelectedIP;
  panel_->StartReadPass();
  const DeviceIdentity identity = panel_->ReadIdentity();
  if (closing_) return true;
  const QString shown = selection_->SelectedAddress();
  if (identity.LanInterface == kUnknown) {
    EndReadPass();
    // SNMPv3's errors and a refusal say more than that nothing came.
    Halt(snmp::SnmpProblem.empty()
             ? tr("Device at %1 not responding. Please rescan").arg(shown)
             : tr("Device at %1 cannot be asked: %2").arg(shown, CoreText(snmp::SnmpProblem)),
         identity);
    return false;
  }
  const DeviceRow* device = data_.Devices.At(selection_->SelectedRow());
  const std::string stored = device ? device->DeviceType : "";
  if (!SameDeviceType(stored, identity.DeviceType)) {
    Halt(tr("Device type at %1 changed. Please rescan").arg(shown), identity);
    return false;
  }
  if (identity.LanInterface.find(kStationText) == std::string::npos) {
    Halt(tr("Device at %1 runs \"%2\", not its station firmware: it cannot be managed until it does")
             .arg(shown, Shown(Trimmed(identity.LanInterface))),
         identity);
    return false;
  }
  SetStatusText(tr("state Fill data"));
  EnableDeviceControls(true);
  FillData();
  EndReadPass();
  return true;
}

void TfrmMain::FillData() {
  if (!HasSelectedDevice()) return;
  data_.RetryCountValue = settings_->RetryCount();
  snmp::SnmpRequest.RetryCount = data_.RetryCountValue;
  snmp::SnmpRequest.Host = data_.SelectedIP;
  snmp::SnmpRequest.TimeOut = data_.SNMPTimeOutValue;
  panel_->Fill();
}

void TfrmMain::RefreshData() {
  if (!HasSelectedDevice()) return;
  panel_->Refresh();
  EndReadPass();
}

void TfrmMain::EndReadPass() {
  if (closing_) return;
  const QString name = selection_->NameOf(selection_->SelectedRow());
  const QString device = name.isEmpty() ? QString::fromStdString(data_.SelectedIP) : name;
  if (!panel_->PassUnanswered()) {
    if (silence_ && silence_->Address == data_.SelectedIP) LogEvent(tr("answering again"), false);
    silence_.reset();
    lbSilent->clear();
    selection_->MarkSilent(selection_->SelectedRow(), {});
    return;
  }
  if (!silence_ || silence_->Address != data_.SelectedIP) {
    silence_ = TSilence{data_.SelectedIP, QDateTime::currentDateTime()};
    LogEvent(tr("no answer"), true);
  }
  const QString said = tr("no answer from %1 since %2").arg(device, silence_->Since.toString("HH:mm"));
  lbSilent->setText(said);
  selection_->MarkSilent(selection_->SelectedRow(), said);
}

int TfrmMain::SelectedRow() const { return selection_->SelectedRow(); }

bool TfrmMain::HasSelectedDevice() const { return selection_->SelectedRow() >= 0 && !data_.SelectedIP.empty(); }

void TfrmMain::ShowNoDevice() {
  data_.SelectedIP.clear();
  silence_.reset();
  lbSilent->clear();
  ClearDeviceShown();
}

void TfrmMain::ClearDeviceShown() {
  ping_->Clear();
  panel_->Clear();
  EnableDeviceControls(false);
}

void TfrmMain::EnableDeviceControls(bool enabled) {
  panel_->Enable(enabled);
  gbDevInfo->setEnabled(enabled);
}

void TfrmMain::Halt(const QString& message, const DeviceIdentity& identity) {
  data_.WorkState = wsHalted;
  SetStatusText(tr("state Halted"));
  // Nothing of another device, or of this one before, stays on the panel.
  ClearDeviceShown();
  edDevType->setText(Shown(identity.DeviceType));
  edLANIfc->setText(Shown(identity.LanInterface));
  gbDevInfo->setEnabled(true);
  panel_->ShowHalt(message);
  ShowDeviceNotice(message);
  settings_->ShowConfiguration();
}

void TfrmMain::TimerTimer() {
  ++data_.Ticks;
  if (PageControl->currentWidget() != tsManage) return;
  if (data_.Ticks >= kRefreshTicks) {
    if (data_.WorkState == wsIdle && HasSelectedDevice()) {
      RequestWork(wsRefreshData);
      data_.Ticks = 0;
    }
    return;
  }
  if (settings_->PingChosen() && data_.WorkState == wsIdle && HasSelectedDevice()) ping_->Ping(data_.SelectedIP);
}

void TfrmMain::PageControlChange() {
  if (data_.WorkState == wsScan) {
    ShowPage(tsSettings);
    return;
  }
  QWidget* page = PageControl->currentWidget();
  if (page == tsManage) {
    if (!HasSelectedDevice()) {
      ShowNoDevice();
      RequestWork(wsHalted);
    } else {
      RequestWork(wsFillData);
      gbDevInfo->show();
      gbDevSel->show();
    }
  } else if (page == tsTelnet) {
    console_->ShowAddress(selection_->SelectedAddress());
    gbDevInfo->show();
    gbDevSel->show();
  } else {
    gbDevInfo->hide();
  }
}

void TfrmMain::EnableControls(bool enabled) {
  settings_->Enable(enabled);
  gbDevSel->setEnabled(enabled);
}

}  // namespace qz::app
