/*
 * Works out which read community each device is asked with and keeps the exceptions in a text
 * file. A scan tries the list from ScanCommunities; RememberedAfterScan then keeps the answers
 * that differ from the read community, and CommunityOf falls back to the read community for an
 * address without an entry. Formatting and parsing are a pair: the parser undoes the percent
 * escapes of the writer, so a change to one needs the other.
 */
#include "device_communities.h"

#include <algorithm>

#include "text.h"
#include "text_file.h"

namespace qz::app {
namespace {

// TAB, CR and LF lie below 0x20, so a community cannot break its line. "%" is escaped too, else a
// literal "%41" would read back as "A".
bool Escaped(unsigned char byte) { return byte < 0x20 || byte == 0x7f || byte == '%'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::vector<std::string> ScanCommunities(const std::string& readCommunity, const std::string& listed) {
  // The read community goes in first, even when empty: "a" with "b,a,b" listed gives a, b.
  std::vector<std::string> communities{readCommunity};
  for (std::string& community : ListItems(listed, ','))
    if (std::find(communities.begin(), communities.end(), community) == communities.end())
      communities.push_back(std::move(community));
  return communities;
}

// Returns a reference to the map's entry or to readCommunity, so both must outlive its use.
const std::string& TDeviceCommunities::CommunityOf(const TRememberedCommunities& remembered, const std::string& address,
                                                   const std::string& readCommunity) {
  const auto found = remembered.find(address);
  return found == remembered.end() ? readCommunity : found->second;
}

TRememberedCommunities RememberedAfterScan(const TRememberedCommunities& before, const std::vector<DeviceRow>& replaced,
                                           const TRememberedCommunities& answered, const std::string& readCommunity) {
  TRememberedCommunities after;
  // A device that answered is passed over here, even if it answered the read community: its old
  // entry then goes.
  for (const DeviceRow& device : replaced)
    if (const auto kept = before.find(device.Address); kept != before.end() && !answered.count(device.Address))
      after.insert(*kept);
  for (const auto& [address, community] : answered)
    if (community != readCommunity) after[address] = community;
  return after;
}

std::string FormatRememberedCommunities(const TRememberedCommunities& remembered) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text = std::string(kDeviceListHeader) + "\r\n";
  for (const auto& [address, community] : remembered) {
    text += address + '\t';
    for (const char c : community) {
      // Plain char may be signed, and bytes from 0x80 up would then count as below 0x20.
      const auto byte = static_cast<unsigned char>(c);
      if (Escaped(byte))
        text += {'%', kHex[byte >> 4], kHex[byte & 15]};
      else
        text += c;
    }
    text += "\r\n";
  }
  return text;
}

TRememberedCommunities ParseRememberedCommunities(const std::string& fileBytes) {
  TRememberedCommunities remembered;
  for (const std::string& line : SplitLines(fileBytes, nullptr, kMaxLines, kMaxDeviceListLineBytes)) {
    const auto tab = line.find('\t');
    if (line.empty() || line[0] == ';' || tab == std::string::npos) continue;
    std::string community;
    for (size_t at = tab + 1; at < line.size(); ++at) {
      // An escape needs two hex digits after "%": "%09" becomes byte 9, while "%2" at the line's
      // end or "%zz" is kept as it stands.
      const int high = line[at] == '%' && at + 2 < line.size() ? HexDigit(line[at + 1]) : -1;
      const int low = high >= 0 ? HexDigit(line[at + 2]) : -1;
      if (low >= 0) {
        community += static_cast<char>(high * 16 + low);
        at += 2;
      } else {
        community += line[at];
      }
    }
    // No settings line holds a longer community: such a line is not one the program wrote.
    const std::string address = line.substr(0, tab);
    // When an address stands on two lines, the later one wins.
    if (IsIPv4Text(address) && community.size() <= kMaxLineBytes) remembered[address] = community;
  }
  return remembered;
}

TRememberedCommunities ReadRememberedCommunities(std::string* error, const char* file) {
  // With no file, error is left as it was, so the caller should pass it in empty.
  if (!FileExistsAtAll(file)) return {};
  const TFileRead read = ReadFile(file);
  if (error) *error = read.Error;
  return ParseRememberedCommunities(read.Bytes);
}

std::string WriteRememberedCommunities(const TRememberedCommunities& remembered, const char* file) {
  // An empty map still overwrites an existing file, leaving the header alone; otherwise the old
  // entries would come back at the next read.
  if (remembered.empty() && !FileExistsAtAll(file)) return {};
  return WriteWholeFile(file, FormatRememberedCommunities(remembered));
}

}  // namespace qz::app
