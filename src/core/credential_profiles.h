#pragma once
// Credential profiles: how the program speaks SNMP to a device. A profile is
// named in QZexplorer.conf, [Profile <name>], with its version and, for
// SNMPv3, its user, security level and algorithms; its secrets (communities,
// passwords) stand in a file of their own that only its owner may read,
// never in the settings files. [SNMP] Profiles lists the profiles a scan
// tries at each address, in order; "v1" among them is the SNMPv1 of the
// nine-line settings file (its communities, and [Scan] Communities), which is
// also the whole list when none is given: the program is then the SNMPv1
// program it always was. [SNMP] V3Only refuses every profile but SNMPv3.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "conf_file.h"
#include "device_communities.h"
#include "snmp_session.h"

namespace qz::app {

inline const char* const kV1ProfileName = "v1";
inline const char* const kSecretsFileName = "QZsecrets.conf";
inline const char* const kProfilesFileName = "QZprofiles.cfg";
// The words of the profiles' problems that carry a part of the files.
inline constexpr char kNoProfileSection[] = QZ_SHOWN_TEXT("Shown", "there is no [Profile %1] section");
inline constexpr char kUnknownVersion[] = QZ_SHOWN_TEXT("Shown", "Version=%1 is not 1, 2c or 3");
inline constexpr char kProfileNotUsed[] = QZ_SHOWN_TEXT("Shown", "profile %1 is not used: %2");
inline constexpr char kNotAFile[] = QZ_SHOWN_TEXT("Shown", "%1 is not a file");
inline constexpr char kSecretsOthersMayRead[] =
    QZ_SHOWN_TEXT("Shown", "%1: others may read it (chmod 600 it); its secrets are not used");
// Why a device found with a profile is not asked when the profile cannot be
// used (never with the settings file's community in its place): %1 the
// profile, %2 why.
inline constexpr char kProfileUnusableRefusal[] = QZ_SHOWN_TEXT("Shown", "its profile %1 cannot be used: %2");
inline constexpr char kProfileNotListed[] = QZ_SHOWN_TEXT("Shown", "it is not in SNMP/Profiles (scan again)");
// Why a device is not asked where only SNMPv3 may be used: %1 its address.
inline constexpr char kV3OnlyRefusal[] =
    QZ_SHOWN_TEXT("Shown", "SNMP/V3Only is set and %1 was not found with an SNMPv3 profile (scan again)");

struct TCredentialProfile {
  std::string Name;
  snmp::TSnmpVersion Version = snmp::TSnmpVersion::V1;
  std::string ReadCommunity;
  std::string WriteCommunity;
  snmp::TUsmUser User;

  // What reads and writes are sent with.
  snmp::TCredentials ForReading() const;
  snmp::TCredentials ForWriting() const;
};

struct TProfileChoice {
  // In the order the scan tries them; the v1 profile holds the read and the
  // write community of the settings file.
  std::vector<TCredentialProfile> Profiles;
  bool V3Only = false;
  // Each profile left out, and why, in plain words.
  std::vector<std::string> Problems;
  // Why each profile named in SNMP/Profiles was left out, by name.
  std::map<std::string, std::string> Unusable;
  // What kept the secrets file from being read; empty when it was, or is not there.
  std::string SecretsProblem;
  // Whether anything but the v1 of the settings file is in use.
  bool Configured() const;
  const TCredentialProfile* Named(const std::string& name) const;
};

// By device address: the profile a scan found the device with, where that
// is not v1; kept in kProfilesFileName in the form of the communities' file.
using TRememberedProfiles = TRememberedCommunities;

// What a device is asked with: its profile's SNMPv2c or SNMPv3 credentials,
// the community of an SNMPv1 profile of its own, or (both empty) the v1 of
// the settings file; Refusal says why it may not be asked at all: SNMPv3
// only is set and it has no profile (it is then not asked), or it was found
// with a profile that cannot be used now (it then cannot be asked:
// ProfileUnusable).
struct TDeviceAccess {
  std::shared_ptr<const snmp::TCredentials> Credentials;
  std::string Community;
  std::string Refusal;
  bool ProfileUnusable = false;
  // The name of the profile it is asked with (kV1ProfileName for the
  // settings file's); empty when it may not be asked.
  std::string Profile;
};
TDeviceAccess AccessOf(const TProfileChoice& choice, const TRememberedProfiles& remembered, const std::string& address,
                       bool write);

// The communities the devices are asked with, completed with what their
// profiles ask: credentials, a profile's own community, or not being asked.
TDeviceCommunities WithProfiles(TDeviceCommunities communities, const std::vector<DeviceRow>& devices,
                                const TProfileChoice& choice, const TRememberedProfiles& remembered);

// secrets: the secrets file as read, [<profile name>] Community,
// WriteCommunity, AuthPassword, PrivPassword.
TProfileChoice ProfilesOf(const TConfFile& conf, const TConfFile& secrets, const std::string& readCommunity,
                          const std::string& writeCommunity);
// The profiles of the conf with the secrets file it names, and what kept
// that file from being read (SecretsProblem).
TProfileChoice LoadProfileChoice(const TConfFile& conf, const std::string& readCommunity, const std::string& writeCommunity);

// The profiles [SNMP] Profiles names, each read as far as it goes (for
// editing: nothing is checked, what is missing stays empty); v1 is the
// settings file's.
std::vector<TCredentialProfile> ListedProfiles(const TConfFile& conf, const TConfFile& secrets);

// Writes the profiles in their order into the conf ([SNMP] Profiles and
// V3Only, a [Profile <name>] section each, the sections of the profiles it
// named before gone) and their communities and passwords into secrets (a
// section each); the v1 profile is only named. The other keys of both stay.
void StoreProfiles(const std::vector<TCredentialProfile>& profiles, bool v3Only, TConfFile& conf, TConfFile& secrets);

// The secrets file's path ([SNMP] SecretsFile, kSecretsFileName by default).
std::string SecretsFilePath(const TConfFile& conf);

// The secrets file [SNMP] SecretsFile names (kSecretsFileName by default),
// read when only its owner may read it; none when it is not there. why says
// what kept it from being read.
TConfFile ReadSecretsFile(const TConfFile& conf, std::string& why);

}  // namespace qz::app
