/*
 * Turns PDUs and community messages into BER and back. Encoding works from the inside out, as
 * BerObject needs finished content to write its length. Decoding opens one TBerReader for each
 * level of nesting and reads the fields in their fixed order; a missing, mistyped or malformed
 * field makes the whole result nullopt, so no partly filled PDU reaches the caller.
 */
#include "pdu.h"

namespace qz::snmp {
ByteString BerIntegerItem(int64_t value) {
  ByteString content;
  // The shortest two's complement form (X.690 8.3.2).
  for (int shift = 56; shift > 0; shift -= 8) {
    // Looks at the octets above the lower ones together with the sign bit just below them; all
    // zeros or all ones means they add nothing. 127 >> 7 is 0, so one octet 7F is enough; 128 >> 7
    // is 1, so it becomes 00 80, as a lone 80 would read as -128.
    const int64_t rest = value >> (shift - 1);
    if (rest != 0 && rest != -1) {
      for (int s = shift; s >= 0; s -= 8) content += static_cast<char>((value >> s) & 0xFF);
      return BerObject(content, berInteger);
    }
  }
  return BerObject(ByteString(1, static_cast<char>(value & 0xFF)), berInteger);
}

namespace {

ByteString EncodeBinding(const TSnmpVarBind& bind) {
  // ValueType goes out unchanged as the value's tag, so it must fit the form EncodeValue gives.
  return BerObject(BerObject(OidToBer(bind.OID), berObjectId) + BerObject(EncodeValue(bind), bind.ValueType),
                   berSequence);
}

std::string Counter64Text(std::string_view content) {
  uint64_t value = 0;
  // Unsigned, so a leading zero octet does no harm: 00 followed by eight FF gives
  // 18446744073709551615. Empty content gives "0".
  for (char c : content) value = (value << 8) | static_cast<uint8_t>(c);
  return std::to_string(value);
}

// The value as the SNMPv1 code shows it (numbers as decimal text, OIDs and
// addresses dotted, strings as their octets).
ByteString ValueText(const TBerItem& item) {
  if (item.Tag == berCounter64) return Counter64Text(item.Content);
  if (item.Tag == berNoSuchObject || item.Tag == berNoSuchInstance || item.Tag == berEndOfMibView) return {};
  // BerReadItem wants a complete item, so tag and length are put back around the content; its
  // positions start at 1. Counter64 is handled before this because that reader stops at 32 bits.
  const ByteString whole = BerObject(ByteString(item.Content), item.Tag);
  int32_t pos = 1, tag = 0;
  return BerReadItem(pos, whole, tag);
}

}  // namespace

std::optional<TBerItem> TBerReader::Next() {
  // Compares what is left instead of adding to the position. position_ moves only once an item is
  // whole, so a failed read leaves the reader where it was.
  if (data_.size() - position_ < 2) return std::nullopt;
  const auto octet = [&](size_t at) { return static_cast<uint8_t>(data_[at]); };
  TBerItem item;
  item.Tag = octet(position_);
  // Multi-octet tags are not part of SNMP.
  if ((item.Tag & 0x1F) == 0x1F) return std::nullopt;
  size_t at = position_ + 1;
  size_t length = octet(at++);
  if (length & 0x80) {
    const size_t count = length & 0x7F;
    // The low seven bits count the length octets: 82 01 00 means two of them and a length of 256.
    // A count of 0 is BER's indefinite form, which is refused.
    if (count == 0 || count > 4 || data_.size() - at < count) return std::nullopt;
    length = 0;
    for (size_t i = 0; i < count; ++i) length = (length << 8) | octet(at++);
  }
  if (data_.size() - at < length) return std::nullopt;
  item.Content = data_.substr(at, length);
  item.Offset = offset_ + at;
  position_ = at + length;
  return item;
}

std::optional<TBerItem> TBerReader::Next(int32_t tag) {
  auto item = Next();
  // An item with another tag has already been passed over, so a caller cannot try again with a
  // second tag.
  if (!item || item->Tag != tag) return std::nullopt;
  return item;
}

std::optional<int64_t> TBerReader::NextInteger() {
  const auto item = Next(berInteger);
  if (!item) return std::nullopt;
  return BerInteger(item->Content);
}

std::optional<int64_t> BerInteger(std::string_view content) {
  if (content.empty() || content.size() > 8) return std::nullopt;
  // The first octet carries the sign: FF 7F starts from all ones and gives -129, while 00 80 gives
  // 128. The shifting is done unsigned to keep overflow out of it.
  auto value = static_cast<uint64_t>(static_cast<int8_t>(content[0]));
  for (size_t i = 1; i < content.size(); ++i) value = (value << 8) | static_cast<uint8_t>(content[i]);
  return static_cast<int64_t>(value);
}

ByteString EncodePdu(const TPdu& pdu) {
  ByteString bindings;
  for (const auto& bind : pdu.Bindings) bindings += EncodeBinding(bind);
  return BerObject(BerIntegerItem(pdu.RequestId) + BerIntegerItem(pdu.ErrorStatus) + BerIntegerItem(pdu.ErrorIndex) +
                       BerObject(bindings, berSequence),
                   pdu.Type);
}

std::optional<TPdu> DecodePdu(const TBerItem& item) {
  // Accepts context-specific constructed tags only, A0 to BF: A2 passes, while 30 masks to 20 and
  // is refused.
  if ((item.Tag & 0xE0) != 0xA0) return std::nullopt;
  TPdu pdu;
  pdu.Type = item.Tag;
  TBerReader fields(item);
  // Initialisers within one declaration run from left to right, which the reads rely on; as
  // arguments of a single call their order would not be fixed.
  const auto id = fields.NextInteger(), status = fields.NextInteger(), index = fields.NextInteger();
  const auto list = fields.Next(berSequence);
  if (!id || !status || !index || !list || !fields.AtEnd()) return std::nullopt;
  pdu.RequestId = static_cast<int32_t>(*id);
  pdu.ErrorStatus = static_cast<int32_t>(*status);
  pdu.ErrorIndex = static_cast<int32_t>(*index);
  TBerReader bindings(*list);
  // Ends only exactly at the end of the list; a stray octet makes the next read fail and refuses
  // the PDU.
  while (!bindings.AtEnd()) {
    const auto binding = bindings.Next(berSequence);
    if (!binding) return std::nullopt;
    TBerReader parts(*binding);
    const auto oid = parts.Next(berObjectId);
    const auto value = parts.Next();
    // A value must be primitive: tag 04 passes, 30 has the constructed bit and is refused.
    if (!oid || !value || !parts.AtEnd() || (value->Tag & berConstructed)) return std::nullopt;
    pdu.Bindings.push_back({BerToOid(ByteString(oid->Content)), ValueText(*value), value->Tag});
  }
  return pdu;
}

ByteString EncodeCommunityMessage(int32_t version, const ByteString& community, const TPdu& pdu) {
  return BerObject(BerIntegerItem(version) + BerObject(community, berOctetString) + EncodePdu(pdu), berSequence);
}

std::optional<TCommunityMessage> DecodeCommunityMessage(std::string_view datagram) {
  // Octets after the outer sequence are ignored, while leftovers inside it refuse the message. The
  // version is passed on unchecked for the caller to judge.
  TBerReader outer(datagram);
  const auto message = outer.Next(berSequence);
  if (!message) return std::nullopt;
  TBerReader fields(*message);
  const auto version = fields.NextInteger();
  const auto community = fields.Next(berOctetString);
  const auto data = fields.Next();
  if (!version || !community || !data || !fields.AtEnd()) return std::nullopt;
  auto pdu = DecodePdu(*data);
  if (!pdu) return std::nullopt;
  return TCommunityMessage{static_cast<int32_t>(*version), ByteString(community->Content), std::move(*pdu)};
}

std::string ExceptionName(int32_t valueType) {
  switch (valueType) {
    case berNoSuchObject: return "noSuchObject";
    case berNoSuchInstance: return "noSuchInstance";
    case berEndOfMibView: return "endOfMibView";
    // Empty means an ordinary value, which SessionGet uses as its test for exceptions.
    default: return {};
  }
}

}  // namespace qz::snmp
