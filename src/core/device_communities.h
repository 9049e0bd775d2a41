#pragma once
// Which read community each listed device is asked with. A scan tries the
// settings' read community at each address, then those of [Scan]
// Communities in order; a device that answered another one than the read
// community is remembered with it in QZcommunities.cfg, beside the device
// list file (whose format stays as it is), and every later request of it
// (the panel, the fleet, the export, the commands) uses that one until a
// scan finds the device again. The rest follow the read community, as
// before: changing it in the settings still changes what they are asked with.
// Communities are bytes: they are kept as they came, UTF-8 or not.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "device_list_file.h"
#include "snmp_session.h"

namespace qz::app {

inline const char* const kCommunitiesFileName = "QZcommunities.cfg";

// The communities a scan tries at each address, in order: the read
// community, then the comma-separated ones listed, each once.
std::vector<std::string> ScanCommunities(const std::string& readCommunity, const std::string& listed);

// By device address: the community it answered, where that is not the read
// community.
using TRememberedCommunities = std::map<std::string, std::string>;

struct TDeviceCommunities {
  std::string ReadCommunity;
  TRememberedCommunities Remembered;
  // The devices asked with the SNMPv2c or SNMPv3 credentials of their
  // profile, and those that may not be asked at all (SNMP/V3Only), by
  // address.
  std::map<std::string, std::shared_ptr<const snmp::TCredentials>> Credentials;
  std::set<std::string> Unasked;
  // The devices found with a profile that cannot be used now, with why:
  // asked nothing, and said to be so.
  std::map<std::string, std::string> Refused;

  // The community the device at address is asked with.
  const std::string& Of(const std::string& address) const { return CommunityOf(Remembered, address, ReadCommunity); }
  static const std::string& CommunityOf(const TRememberedCommunities& remembered, const std::string& address,
                                        const std::string& readCommunity);
};

// What is remembered after a scan: the community each found device answered
// (answered, by address) where it is not the read community, and what was
// remembered of the devices of the list the scan replaced that it did not
// find, so that File > Restore previous device list finds them as they were.
TRememberedCommunities RememberedAfterScan(const TRememberedCommunities& before, const std::vector<DeviceRow>& replaced,
                                           const TRememberedCommunities& answered, const std::string& readCommunity);

// A header line, then "address TAB community" a line; in the community, a
// byte below a blank, DEL and "%" are written %XX, so that any bytes read
// back as they were.
std::string FormatRememberedCommunities(const TRememberedCommunities& remembered);
// Lines beginning with ";", empty lines, lines without a TAB and lines whose
// address is not an IPv4 address are skipped.
TRememberedCommunities ParseRememberedCommunities(const std::string& fileBytes);

// kCommunitiesFileName of the current folder; nothing remembered when there
// is none. error, when given, says why a file there could not be read.
// (file: another file of the same form, such as the devices' profiles.)
TRememberedCommunities ReadRememberedCommunities(std::string* error = nullptr, const char* file = kCommunitiesFileName);
// Writes kCommunitiesFileName whole (none is made while nothing is
// remembered); empty, else why not (the old file is then kept).
std::string WriteRememberedCommunities(const TRememberedCommunities& remembered,
                                       const char* file = kCommunitiesFileName);

}  // namespace qz::app
