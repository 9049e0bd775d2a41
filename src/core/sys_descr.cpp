/*
 * Makes sense of two texts a device reports. SplitSysDescr cuts the description at a fixed marker
 * and uses the version in its first half to tell an early QZ120 apart; ParseUpTime turns ticks
 * into whole hours and minutes for UpTimeText.
 */
#include "sys_descr.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace qz::app {

DeviceIdentity SplitSysDescr(const std::string& description) {
  static const std::string baseUnit = "Base unit ";
  const auto at = description.find(baseUnit);
  if (at == std::string::npos) return {kUnknown, kUnknown};
  DeviceIdentity identity;
  identity.LanInterface = description.substr(0, at);
  const std::string rest = description.substr(at + baseUnit.size());
  // Without a CR, find gives npos and the whole rest is the type.
  identity.DeviceType = rest.substr(0, rest.find('\r'));
  if (identity.DeviceType != "QZ120") return identity;

  std::string version = identity.LanInterface;
  const auto vers = version.find("vers. ");
  if (vers != std::string::npos) version.erase(0, vers + 6);
  // "vers. 1.05" comes down to 105, below 106, and gives QZ120exp; "vers. 1.06" gives 106 and
  // stays QZ120.
  if (const auto dot = version.find('.'); dot != std::string::npos) version.erase(dot, 1);
  version.erase(std::remove(version.begin(), version.end(), ' '), version.end());
  int number = 0;
  const auto parsed = std::from_chars(version.data(), version.data() + version.size(), number);
  // A version that is not a whole number says nothing about the type.
  if (!version.empty() && parsed.ec == std::errc() && parsed.ptr == version.data() + version.size() &&
      number < 106)
    identity.DeviceType += "exp";
  return identity;
}

std::optional<TUpTime> ParseUpTime(const std::string& ticks) {
  // from_chars stops at the first non-digit without an error, so "12abc" has to be refused here.
  if (ticks.empty() || ticks.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  uint64_t hundredths = 0;
  const auto parsed = std::from_chars(ticks.data(), ticks.data() + ticks.size(), hundredths);
  if (parsed.ec != std::errc() || hundredths > UINT32_MAX) return std::nullopt;
  // 1234567 ticks are 205 whole minutes, so 3 hours and 25 minutes; seconds are dropped.
  const uint64_t minutes = hundredths / 100 / 60;
  return TUpTime{minutes / 60, minutes % 60};
}

std::string UpTimeText(const std::optional<TUpTime>& upTime) {
  if (!upTime) return "???";
  return std::to_string(upTime->Hours) + " hours " + std::to_string(upTime->Minutes) + " min.";
}

}  // namespace qz::app
