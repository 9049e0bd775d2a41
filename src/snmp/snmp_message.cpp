/*
 * Turns an SNMPv1 message between its fields and the BER octets on the wire. Encoding builds from
 * the inside out, the bindings first, then the PDU, then the message, since an item's length can
 * be written only once its content is known. Decoding walks the same layout from the front with
 * one shared position, so the order of the reads is the order of the fields.
 */
#include "snmp_message.h"

#include "text.h"

namespace qz::snmp {

ByteString EncodeValue(const TSnmpVarBind& bind) {
  switch (bind.ValueType) {
    case berInteger:
      return BerEncodeInteger(ParseInt32Or(bind.Value, 0));
    case berNull:
      return {};
    case berObjectId:
      return OidToBer(bind.Value);
    case berIpAddress:
      return IpTextToOctets(bind.Value);
    case berCounter32:
    case berGauge32:
    case berTimeTicks:
      return BerEncodeUnsigned(static_cast<uint32_t>(ParseInt32Or(bind.Value, 0)));
    default:
      return bind.Value;
  }
}

namespace {

ByteString IntegerItem(int32_t value) { return BerObject(BerEncodeInteger(value), berInteger); }

}  // namespace

TSnmpMessage::TSnmpMessage() { Reset(); }

// ID and MaxSize are left alone, so request-ids run on across resets. Community and PDU type go
// back to their defaults and must be set after this call, not before.
void TSnmpMessage::Reset() {
  Version = 0;
  Community = "kelvor";
  PDUType = 0;
  ErrorStatus = 0;
  ErrorIndex = 0;
  varBinds_.clear();
}

void TSnmpMessage::AddVarBind(const std::string& oid, const ByteString& value, int32_t valueType) {
  varBinds_.push_back({oid, value, valueType});
}

ByteString TSnmpMessage::FindValue(const std::string& oid) const {
  for (const auto& bind : varBinds_)
    if (bind.OID == oid) return bind.Value;
  return {};
}

ByteString TSnmpMessage::EncodeMessage() {
  ByteString bindings;
  for (const auto& bind : varBinds_)
    bindings += BerObject(BerObject(OidToBer(bind.OID), berObjectId) +
                              BerObject(EncodeValue(bind), bind.ValueType),
                          berSequence);
  const ByteString pdu = BerObject(IntegerItem(ID) + IntegerItem(ErrorStatus) +
                                       IntegerItem(ErrorIndex) + BerObject(bindings, berSequence),
                                   PDUType);
  const ByteString message =
      BerObject(IntegerItem(Version) + BerObject(Community, berOctetString) + pdu, berSequence);
  // The request-id is a 32-bit field that wraps; signed ++ would overflow.
  ID = static_cast<int32_t>(static_cast<uint32_t>(ID) + 1u);
  return message;
}

bool TSnmpMessage::DecodeMessage(const ByteString& buffer) {
  Reset();
  if (buffer.size() < 2 || !(static_cast<uint8_t>(buffer[0]) & berConstructed)) return false;
  int32_t pos = 2;
  const int32_t contentLength = BerDecodeLength(pos, buffer);
  // A tag and a length take at least two octets beside the content. The sum is done in 64 bits
  // because a stated length near 2147483647 would overflow when 2 is added.
  if (static_cast<int64_t>(buffer.size()) < static_cast<int64_t>(contentLength) + 2) return false;

  int32_t tag = 0;
  Version = ParseInt32Or(BerReadItem(pos, buffer, tag), 0);
  Community = BerReadItem(pos, buffer, tag);
  BerReadItem(pos, buffer, tag);
  PDUType = tag;
  ID = ParseInt32Or(BerReadItem(pos, buffer, tag), 0);
  ErrorStatus = ParseInt32Or(BerReadItem(pos, buffer, tag), 0);
  ErrorIndex = ParseInt32Or(BerReadItem(pos, buffer, tag), 0);
  BerReadItem(pos, buffer, tag);
  // Each pass must move pos forward; a binding that yields nothing ends the loop, which would
  // otherwise never finish.
  while (pos < contentLength) {
    const auto bindingLength = static_cast<int32_t>(BerReadItem(pos, buffer, tag).size());
    const int32_t contentStart = pos;
    const ByteString oid = BerReadItem(pos, buffer, tag);
    const ByteString value = BerReadItem(pos, buffer, tag);
    // A damaged binding (cut off, or saying it is longer or shorter than
    // what it holds) stops the reading; what was read so far is kept.
    if (pos == contentStart || pos != contentStart + bindingLength) break;
    AddVarBind(oid, value, tag);
  }
  // True is given even when the bindings stopped early; SnmpGetListWithTries notices by comparing
  // VarBindCount with the number it asked for.
  return true;
}

}  // namespace qz::snmp
