#pragma once
// The ping monitor of the device info group: the selected device pinged
// once a second, its round trip shown beside two LEDs that blink in turn
// (green for an answer, red for a time-out); each echo goes to whoever
// keeps it (the fleet's row, the history).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QCoreApplication>

class QGroupBox;
class QLabel;
class QLineEdit;
class TLed;

namespace qz::icmp {
class TEchoEngine;
}

namespace qz::app {

class TLayout;

class TPingMonitor {
  Q_DECLARE_TR_FUNCTIONS(TPingMonitor)
 public:
  // What the monitor is told of an echo: the round trip, or none for a time-out.
  using TEchoTaken = std::function<void(std::optional<int32_t> roundTripMs)>;
  // Told when echoes cannot go at all on this system.
  using TNoEcho = std::function<void(const QString& why)>;

  // Makes its controls in the device info group.
  TPingMonitor(QGroupBox* group, const TLayout& layout, TEchoTaken taken, TNoEcho noEcho);
  ~TPingMonitor();

  // The time-out, and the ping program for where no ICMP socket is
  // allowed (empty for none).
  void Configure(int timeoutMs, const std::string& program);
  void SetTimeout(int timeoutMs);
  void ShowControls(bool shown);
  // Pings address once, unless a ping is already awaited.
  void Ping(const std::string& address);
  // No device: no round trip shown.
  void Clear();

 private:
  void EchoReply(int status);

  QLineEdit* time_;
  QLabel* label_;
  TLed* leds_[2];
  std::unique_ptr<icmp::TEchoEngine> engine_;
  TEchoTaken taken_;
  TNoEcho noEcho_;
  bool pinging_ = false;
};

}  // namespace qz::app
