#pragma once
// The watcher's last cycle in the text format metrics scrapers read
// (Prometheus' exposition format, which promtool checks): each device's up
// state, confirmed state, acknowledgement and maintenance, each LED and
// each measured value as a series labelled by address, name, type and
// caption; and the watcher's own cycle time, devices, traps and deliveries.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fleet_state.h"

namespace qz::app {

struct TMetricsDevice {
  std::string Address;
  std::string Name;  // as the operator knows it (its code page decoded)
  std::string Type;
  bool Polled = false;
  bool Up = false;  // it answered its last poll
  TFleetMark Mark = TFleetMark::Normal;
  bool Acknowledged = false;
  bool Maintenance = false;
  struct TReading {
    bool Led = false;
    std::string Caption;
    std::optional<double> Value;  // an LED's 0 (off), 1 (on), 2 (unknown); none without an answer
  };
  std::vector<TReading> Readings;
};

struct TWatcherFigures {
  double CycleSeconds = 0;
  uint64_t Cycles = 0;
  uint64_t TrapsTaken = 0;
  uint64_t TrapsDropped = 0;
  uint64_t Delivered = 0;
  uint64_t DeliveryFailures = 0;
};

std::string MetricsText(const std::vector<TMetricsDevice>& devices, const TWatcherFigures& figures);

// A label's value as the format wants it: backslash, double quote and line
// feed escaped.
std::string MetricsLabel(const std::string& text);

}  // namespace qz::app
