#include "ping_monitor.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "core_text.h"
#include "echo_engine.h"
#include "idle_driver.h"
#include "layout.h"
#include "led.h"

namespace qz::app {
namespace {

const char* const kPingNeedsPermission = QT_TRANSLATE_NOOP(
    "TPingMonitor", "Ping needs iputils-ping (/bin/ping) or net.ipv4.ping_group_range to include your group");

}  // namespace

TPingMonitor::TPingMonitor(QGroupBox* group, const TLayout& layout, TEchoTaken taken, TNoEcho noEcho)
    : engine_(std::make_unique<icmp::TEchoEngine>()), taken_(std::move(taken)), noEcho_(std::move(noEcho)) {
  time_ = layout.Edit(group, "edPing", 560, 56, 65, true);
  label_ = layout.LabelLeftOf(time_, tr("Ping"));
  label_->setObjectName("lbPing");
  for (TLed*& led : leds_) {
    led = new TLed(group);
    led->SetPenWidth(1);
    led->SetOnColor(QColor(0, 255, 0));
    led->SetOffColor(ButtonFaceColor());
  }
  layout.Place(leds_[0], "Led1", 583, 47, 8, 8);
  layout.Place(leds_[1], "Led2", 590, 47, 8, 8);
  leds_[0]->SetLedOn(true);
  leds_[1]->SetLedOn(false);

  engine_->SetSocketFamily(icmp::afIPv4);
  engine_->PingMsg = "ping";
  engine_->Size = 56;
  engine_->Timeout = 4000;
  engine_->TTL = 64;
  engine_->Flags = 0;
  // The window keeps handling its events while a reply is awaited.
  engine_->WhileWaiting = &PumpMessages;
  engine_->OnEchoReply = [this](int status) { EchoReply(status); };
}

TPingMonitor::~TPingMonitor() = default;

void TPingMonitor::Configure(int timeoutMs, const std::string& program) {
  engine_->Timeout = timeoutMs;
  engine_->PingProgram = program;
}

void TPingMonitor::SetTimeout(int timeoutMs) { engine_->Timeout = timeoutMs; }

void TPingMonitor::ShowControls(bool shown) {
  for (QWidget* control : std::initializer_list<QWidget*>{label_, time_, leds_[0], leds_[1]}) control->setVisible(shown);
}

void TPingMonitor::Clear() { time_->clear(); }

void TPingMonitor::Ping(const std::string& address) {
  if (pinging_) return;
  pinging_ = true;
  engine_->SetAddress(address);
  engine_->Ping();
  pinging_ = false;
  if (engine_->EchoUnavailable()) {
    // Said once, instead of failing at every tick.
    ShowControls(false);
    noEcho_(tr(kPingNeedsPermission));
    return;
  }
  for (TLed* led : leds_) led->SetLedOn(!led->LedOn());
}

void TPingMonitor::EchoReply(int status) {
  if (!engine_->EchoUnavailable()) taken_(status == 0 ? std::nullopt : std::optional<int32_t>(engine_->ReplyRTT()));
  // The LEDs blink at every ping: green for an answer, red for a time-out.
  for (TLed* led : leds_) led->SetOnColor(status == 0 ? QColor(255, 0, 0) : QColor(0, 255, 0));
  // Which way the echoes go: the system's ping program, where this user may
  // have no ICMP socket of its own.
  time_->setToolTip(tr("Pinged through %1").arg(CoreText(engine_->Way())));
  if (status == 0)
    time_->setText(tr("Time out"));
  else if (engine_->ReplyRTT() == 0)
    time_->setText(tr("< 1 ms"));
  else
    time_->setText(tr("%1 ms").arg(engine_->ReplyRTT()));
}

}  // namespace qz::app
