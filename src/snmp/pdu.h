#pragma once
// The protocol data units of SNMPv2 (RFC 3416) and the community message of
// SNMPv2c (RFC 1901), read by a strict decoder: every length is checked
// against what holds it, and anything malformed gives nothing instead of a
// guess.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "snmp_message.h"

namespace qz::snmp {

constexpr int32_t pduGetNextRequest = 0xA1;
constexpr int32_t pduGetBulkRequest = 0xA5;
constexpr int32_t pduReport = 0xA8;

constexpr int32_t berCounter64 = 0x46;
// The exceptions an SNMPv2 agent gives in place of a value.
constexpr int32_t berNoSuchObject = 0x80;
constexpr int32_t berNoSuchInstance = 0x81;
constexpr int32_t berEndOfMibView = 0x82;

constexpr int32_t kSnmpVersion1 = 0;
constexpr int32_t kSnmpVersion2c = 1;
constexpr int32_t kSnmpVersion3 = 3;

// One item of BER: its tag, its content and where the content starts in the
// outermost buffer (what a message's authentication needs).
struct TBerItem {
  int32_t Tag = 0;
  std::string_view Content;
  size_t Offset = 0;
};

class TBerReader {
 public:
  explicit TBerReader(std::string_view data, size_t offset = 0) : data_(data), offset_(offset) {}
  explicit TBerReader(const TBerItem& constructed) : TBerReader(constructed.Content, constructed.Offset) {}
  // The next item, or nothing when the data ends or the item does not fit.
  std::optional<TBerItem> Next();
  // The next item when it has the tag.
  std::optional<TBerItem> Next(int32_t tag);
  std::optional<int64_t> NextInteger();
  bool AtEnd() const { return position_ == data_.size(); }

 private:
  std::string_view data_;
  size_t offset_;
  size_t position_ = 0;
};

// An INTEGER item in its shortest form.
ByteString BerIntegerItem(int64_t value);
// A two's complement INTEGER of one to eight octets.
std::optional<int64_t> BerInteger(std::string_view content);

// For GetBulk, ErrorStatus and ErrorIndex carry non-repeaters and
// max-repetitions.
struct TPdu {
  int32_t Type = pduGetRequest;
  int32_t RequestId = 0;
  int32_t ErrorStatus = 0;
  int32_t ErrorIndex = 0;
  std::vector<TSnmpVarBind> Bindings;
};

ByteString EncodePdu(const TPdu& pdu);
std::optional<TPdu> DecodePdu(const TBerItem& item);

// version: kSnmpVersion1 or kSnmpVersion2c.
ByteString EncodeCommunityMessage(int32_t version, const ByteString& community, const TPdu& pdu);
struct TCommunityMessage {
  int32_t Version = 0;
  ByteString Community;
  TPdu Pdu;
};
std::optional<TCommunityMessage> DecodeCommunityMessage(std::string_view datagram);

// "noSuchObject", "noSuchInstance", "endOfMibView", or empty for a value.
std::string ExceptionName(int32_t valueType);

}  // namespace qz::snmp
