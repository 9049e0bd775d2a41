#pragma once
// The scan with credential profiles: each profile in turn asks the
// addresses no profile before it has found. The v1 profile is the network
// scan as it always was (its communities, its pacing, its requests); an
// SNMPv2c or SNMPv3 profile asks each address with a session of its own,
// kSessionsAtOnce addresses at a time, sysObjectID first and then, of the maker's
// devices, sysDescr, sysName and sysLocation in one request. Runs on the
// calling thread.
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "credential_profiles.h"
#include "network_scan.h"

namespace qz::app {

class TProfiledScan {
 public:
  TProfiledScan(TScanRequest request, std::vector<TCredentialProfile> profiles);

  std::vector<DeviceRow> Run(const std::atomic<bool>& stop, const std::function<void(const TScanProgress&)>& progress);
  int Error() const { return error_; }
  // After Run, by address: the community each device found by the v1
  // profile answered, and the profile of each found by another.
  const std::map<std::string, std::string>& Answered() const { return answered_; }
  const std::map<std::string, std::string>& ProfileOf() const { return profileOf_; }

 private:
  void ScanV1(const TCredentialProfile& profile, const std::vector<uint32_t>& addresses, const std::atomic<bool>& stop,
              const std::function<void(const TScanProgress&)>& progress);
  void ScanWithSessions(const TCredentialProfile& profile, const std::vector<uint32_t>& addresses,
                        const std::atomic<bool>& stop, const std::function<void(const TScanProgress&)>& progress);
  std::vector<uint32_t> AddressesLeft() const;

  TScanRequest request_;
  std::vector<TCredentialProfile> profiles_;
  std::map<uint32_t, DeviceRow> found_;
  std::map<std::string, std::string> answered_, profileOf_;
  TScanProgress progress_;
  int error_ = 0;
};

// The device the session reads, when it is one of the maker's: sysObjectID,
// then sysDescr, sysName and sysLocation.
std::optional<DeviceRow> ReadStation(snmp::TSnmpSession& session, const std::string& address);

}  // namespace qz::app
