/*
 * Renders one snapshot of the fleet and the watcher's own figures as a single metrics text.
 * MetricsText goes through the metrics one at a time and visits the devices within each, because
 * the format wants all samples of a metric together under its header. Each device sample carries
 * the labels built by DeviceLabels, and the watcher's totals follow without labels. Nothing is
 * kept between calls, so the counters grow only as the caller's figures do.
 */
#include "fleet_metrics.h"

#include <cmath>
#include <cstdio>

namespace qz::app {
namespace {

std::string Number(double value) {
  // The format spells these values its own way, while printf would write nan or inf.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  char text[40];
  // Seventeen significant digits let a reader recover the exact double, so 0.1 comes out as
  // 0.10000000000000001; the longest such text is 24 characters and fits the buffer.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

void Family(std::string& text, const char* name, const char* type, const char* help) {
  // The header is written even when no sample follows, so a metric stays described while no device
  // has a value for it.
  text += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

std::string DeviceLabels(const TMetricsDevice& device) {
  return "address=\"" + MetricsLabel(device.Address) + "\",name=\"" + MetricsLabel(device.Name) + "\",type=\"" +
         MetricsLabel(device.Type) + "\"";
}

}  // namespace

std::string MetricsLabel(const std::string& text) {
  std::string escaped;
  // Escaping in a single pass keeps the added backslashes from being escaped again; an unescaped
  // quote or line feed would end the label or the sample early.
  for (const char c : text) {
    if (c == '\\')
      escaped += "\\\\";
    else if (c == '"')
      escaped += "\\\"";
    else if (c == '\n')
      escaped += "\\n";
    else
      escaped += c;
  }
  return escaped;
}

std::string MetricsText(const std::vector<TMetricsDevice>& devices, const TWatcherFigures& figures) {
  std::string text;
  // Devices not yet polled get no sample here, since their default fields would read as a device
  // that is down and in the normal state.
  const auto each = [&](const char* name, const char* type, const char* help, auto line) {
    Family(text, name, type, help);
    for (const TMetricsDevice& device : devices)
      if (device.Polled) line(device, name);
  };
  each("qz_device_up", "gauge", "Whether the device answered its last poll.",
       [&](const TMetricsDevice& device, const char* name) {
         text += std::string(name) + "{" + DeviceLabels(device) + "} " + (device.Up ? "1" : "0") + "\n";
       });
  // The state is a label and the value is a constant 1, so a device that changes state moves to
  // another series instead of changing a number.
  each("qz_device_state", "gauge", "The device's state as the fleet watch confirmed it (1 for the state it is in).",
       [&](const TMetricsDevice& device, const char* name) {
         text += std::string(name) + "{" + DeviceLabels(device) + ",state=\"" + FleetMarkName(device.Mark) + "\"} 1\n";
       });
  each("qz_device_acknowledged", "gauge", "Whether the operator acknowledged the device's state.",
       [&](const TMetricsDevice& device, const char* name) {
         text += std::string(name) + "{" + DeviceLabels(device) + "} " + (device.Acknowledged ? "1" : "0") + "\n";
       });
  each("qz_device_maintenance", "gauge", "Whether the device is in a maintenance window.",
       [&](const TMetricsDevice& device, const char* name) {
         text += std::string(name) + "{" + DeviceLabels(device) + "} " + (device.Maintenance ? "1" : "0") + "\n";
       });
  // LEDs and measured values share one list per device, and the flag picks which of them go under
  // this metric. A reading without a value is left out, so a missing answer is not mistaken for 0.
  const auto readings = [&](bool leds, const char* name, const char* help) {
    Family(text, name, "gauge", help);
    for (const TMetricsDevice& device : devices)
      for (const TMetricsDevice::TReading& reading : device.Readings)
        if (reading.Led == leds && reading.Value)
          text += std::string(name) + "{" + DeviceLabels(device) + ",caption=\"" + MetricsLabel(reading.Caption) +
                  "\"} " + Number(*reading.Value) + "\n";
  };
  readings(true, "qz_device_led", "An alarm LED of the device: 0 off, 1 on, 2 neither.");
  readings(false, "qz_device_value", "A measured value of the device, in its description file's unit.");
  Family(text, "qz_watch_cycle_seconds", "gauge", "How long the last poll cycle of the whole fleet took.");
  text += "qz_watch_cycle_seconds " + Number(figures.CycleSeconds) + "\n";
  Family(text, "qz_watch_cycles_total", "counter",
         "Poll cycles (of the whole fleet, or of the devices traps named) since the watcher started.");
  text += "qz_watch_cycles_total " + std::to_string(figures.Cycles) + "\n";
  Family(text, "qz_watch_devices", "gauge", "Devices in the watched list.");
  // Unpolled devices count here too: with three listed and two polled, this says 3 while
  // qz_device_up has two samples.
  text += "qz_watch_devices " + std::to_string(devices.size()) + "\n";
  Family(text, "qz_watch_traps_total", "counter", "Traps and informs taken from listed and unlisted sources.");
  text += "qz_watch_traps_total " + std::to_string(figures.TrapsTaken) + "\n";
  Family(text, "qz_watch_traps_dropped_total", "counter",
         "Traps not taken: malformed, with a community not accepted, or above a source's rate.");
  text += "qz_watch_traps_dropped_total " + std::to_string(figures.TrapsDropped) + "\n";
  Family(text, "qz_watch_deliveries_total", "counter", "Mails and webhook calls the alert routes delivered.");
  text += "qz_watch_deliveries_total " + std::to_string(figures.Delivered) + "\n";
  Family(text, "qz_watch_delivery_failures_total", "counter", "Tries of the alert routes that did not deliver.");
  text += "qz_watch_delivery_failures_total " + std::to_string(figures.DeliveryFailures) + "\n";
  return text;
}

}  // namespace qz::app
