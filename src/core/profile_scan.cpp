/*
 * Gathers device rows by trying the credential profiles in their given order. found_, keyed by
 * numeric address, both collects the rows and tells AddressesLeft what the next profile still has
 * to ask, so a device is credited to the first profile that finds it. Run sends a V1 profile
 * through ScanV1 to TNetworkScan, and another through ScanWithSessions to ReadStation on worker
 * threads; both paths fill found_, progress_ and the maps by address. The rows come back in
 * numeric address order.
 */
#include "profile_scan.h"

#include <mutex>

#include "scan_range.h"
#include "sessions_at_once.h"
#include "settings_file.h"
#include "sys_descr.h"

namespace qz::app {

std::optional<DeviceRow> ReadStation(snmp::TSnmpSession& session, const std::string& address) {
  const snmp::TSnmpResult objectId = session.Get({kSysObjectIdOid});
  if (!objectId.Answered() || objectId.Bindings.size() != 1 ||
      objectId.Bindings[0].Value.find(kMakerEnterprise) == std::string::npos)
    return std::nullopt;
  // The values are read by position below, so the order of these OIDs matters.
  const snmp::TSnmpResult texts = session.Get({kSysDescrOid, kSysNameOid, kSysLocationOid});
  if (!texts.Answered() || texts.ErrorStatus != 0 || texts.Bindings.size() != 3) return std::nullopt;
  const DeviceIdentity identity = SplitSysDescr(texts.Bindings[0].Value);
  // SplitSysDescr gives kUnknown when the description has no "Base unit "; such a device is left
  // out.
  if (identity.LanInterface == kUnknown) return std::nullopt;
  return DeviceRow{address, texts.Bindings[1].Value, texts.Bindings[2].Value, identity.DeviceType,
                   identity.LanInterface};
}

TProfiledScan::TProfiledScan(TScanRequest request, std::vector<TCredentialProfile> profiles)
    : request_(std::move(request)), profiles_(std::move(profiles)) {
  // Every address counts once per profile: 254 addresses and 3 profiles give 762, held at the
  // largest 32-bit value.
  const uint64_t addresses = ScanAddressCount(ScanRangesOf(request_));
  progress_.Total = static_cast<uint32_t>(std::min<uint64_t>(addresses * profiles_.size(), UINT32_MAX));
}

std::vector<uint32_t> TProfiledScan::AddressesLeft() const {
  std::vector<uint32_t> left;
  for (const TAddressRange& range : ScanRangesOf(request_))
    for (std::optional<uint32_t> address = range.First; address; address = NextScanAddress(*address, range.Last))
      if (!found_.count(*address)) left.push_back(*address);
  return left;
}

std::vector<DeviceRow> TProfiledScan::Run(const std::atomic<bool>& stop,
                                          const std::function<void(const TScanProgress&)>& progress) {
  for (const TCredentialProfile& profile : profiles_) {
    if (stop || error_ != 0) break;
    // With 254 addresses and 10 of them found, 244 are left; adding the 10 to Settled lets this
    // profile come to 254 as well, so that Settled can reach Total.
    const std::vector<uint32_t> addresses = AddressesLeft();
    // The addresses found already count as settled for this profile.
    progress_.Settled += static_cast<uint32_t>(found_.size());
    if (profile.Version == snmp::TSnmpVersion::V1)
      ScanV1(profile, addresses, stop, progress);
    else
      ScanWithSessions(profile, addresses, stop, progress);
  }
  // ScanV1 returns without a report when no address is left, so the final counts are reported
  // here.
  if (progress) progress(progress_);
  std::vector<DeviceRow> rows;
  for (auto& [address, row] : found_) rows.push_back(row);
  return rows;
}

void TProfiledScan::ScanV1(const TCredentialProfile& profile, const std::vector<uint32_t>& addresses,
                           const std::atomic<bool>& stop, const std::function<void(const TScanProgress&)>& progress) {
  // ranges.front() below needs at least one range.
  if (addresses.empty()) return;
  TScanRequest request = request_;
  if (profile.Name != kV1ProfileName) request.Communities = {profile.ReadCommunity};
  // The addresses left, as ranges of neighbours.
  std::vector<TAddressRange> ranges;
  for (const uint32_t address : addresses)
    if (!ranges.empty() && NextScanAddress(ranges.back().Last, address) == address)
      ranges.back().Last = address;
    else
      ranges.push_back({address, address});
  request.Start = ranges.front().First;
  request.Stop = ranges.front().Last;
  request.MoreRanges.assign(ranges.begin() + 1, ranges.end());
  TNetworkScan scan(request);
  // now counts this scan alone, so each step adds it to the totals from before the scan.
  const TScanProgress before = progress_;
  const auto step = [&](const TScanProgress& now) {
    progress_.Settled = before.Settled + now.Settled;
    progress_.Found = before.Found + now.Found;
    if (progress) progress(progress_);
  };
  for (DeviceRow& row : scan.Run(stop, step)) {
    const uint32_t address = AddressValue(row.Address);
    if (profile.Name == kV1ProfileName)
      answered_[row.Address] = scan.Answered().at(row.Address);
    else
      profileOf_[row.Address] = profile.Name;
    found_[address] = std::move(row);
  }
  progress_.Settled = before.Settled + static_cast<uint32_t>(addresses.size());
  // An error makes Run take no further profile, though it still returns the rows found.
  error_ = scan.Error();
}

void TProfiledScan::ScanWithSessions(const TCredentialProfile& profile, const std::vector<uint32_t>& addresses,
                                     const std::atomic<bool>& stop,
                                     const std::function<void(const TScanProgress&)>& progress) {
  std::mutex mutex;
  ForEachAtOnce(addresses.size(), stop, [&](size_t at) {
    const std::string address = DottedAddress(addresses[at]);
    snmp::TSnmpSession session(address, profile.ForReading(), request_.TimeoutMs, request_.Tries);
    std::optional<DeviceRow> row = ReadStation(session, address);
    // Taken only after the device has been asked, so that the sessions wait side by side. It
    // guards the maps and progress_, and lets one worker at a time call progress.
    const std::lock_guard lock(mutex);
    ++progress_.Settled;
    if (row) {
      ++progress_.Found;
      profileOf_[address] = profile.Name;
      found_[addresses[at]] = std::move(*row);
    }
    if (progress) progress(progress_);
  });
}

}  // namespace qz::app
