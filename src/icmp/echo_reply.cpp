#include "echo_reply.h"

#include <cstring>

namespace qz::icmp {
namespace {

constexpr uint8_t kEchoReply = 0;
constexpr uint8_t kDestinationUnreachable = 3;
constexpr uint8_t kEcho = 8;
constexpr uint8_t kTimeExceeded = 11;
constexpr size_t kIcmpHeader = 8;
constexpr size_t kLeastIpHeader = 20;

uint16_t Octets16(const uint8_t* at) { return static_cast<uint16_t>(at[0] << 8 | at[1]); }

// The length of the IP header at packet, if it is one and fits in length.
std::optional<size_t> IpHeaderLength(const uint8_t* packet, size_t length) {
  if (length < kLeastIpHeader || packet[0] >> 4 != 4) return std::nullopt;
  const size_t header = static_cast<size_t>(packet[0] & 0x0F) * 4;
  if (header < kLeastIpHeader || header > length) return std::nullopt;
  return header;
}

}  // namespace

uint16_t InternetChecksum(const uint8_t* data, size_t length) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < length; i += 2) sum += Octets16(data + i);
  if (length % 2) sum += static_cast<uint32_t>(data[length - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

std::optional<TEchoAnswer> AnswerToEcho(const uint8_t* packet, size_t length, bool withIpHeader,
                                        const TSentEcho& sent) {
  size_t offset = 0;
  if (withIpHeader) {
    const auto header = IpHeaderLength(packet, length);
    if (!header) return std::nullopt;
    offset = *header;
  }
  if (length < offset + kIcmpHeader) return std::nullopt;
  const uint8_t* icmp = packet + offset;
  const size_t icmpLength = length - offset;
  // Damaged on the way, or made up without care: either way not an answer.
  if (InternetChecksum(icmp, icmpLength) != 0) return std::nullopt;
  const TEchoAnswer answer{icmp[0], icmp[1], 0};
  const uint8_t* echo = icmp;  // the echo header that carries our numbers
  if (answer.Type == kDestinationUnreachable || answer.Type == kTimeExceeded) {
    // An error quotes the IP header and the first 8 octets of our request.
    const uint8_t* quoted = icmp + kIcmpHeader;
    const size_t quotedLength = icmpLength - kIcmpHeader;
    const auto header = IpHeaderLength(quoted, quotedLength);
    if (!header || quotedLength < *header + kIcmpHeader) return std::nullopt;
    uint32_t destination = 0;
    std::memcpy(&destination, quoted + 16, sizeof destination);
    echo = quoted + *header;
    if (destination != sent.Destination || echo[0] != kEcho) return std::nullopt;
  } else if (answer.Type != kEchoReply) {
    return std::nullopt;
  }
  if (Octets16(echo + 4) != sent.Identifier || Octets16(echo + 6) != sent.Sequence) return std::nullopt;
  TEchoAnswer taken = answer;
  if (answer.Type == kEchoReply) taken.DataSize = static_cast<int>(icmpLength - kIcmpHeader);
  return taken;
}

}  // namespace qz::icmp
