#pragma once
// Whether a received ICMP packet answers our echo: an echo reply carrying
// our identifier and this echo's sequence number, or an error (destination
// unreachable, time exceeded) quoting that echo as we sent it to its
// destination. A packet whose checksum is wrong answers nothing. Plain
// bytes in, so that every rule is tested without a socket.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace qz::icmp {

struct TEchoAnswer {
  uint8_t Type = 0;
  uint8_t Code = 0;
  int DataSize = 0;  // an echo reply's data; 0 for an error
};

struct TSentEcho {
  uint16_t Identifier = 0;
  uint16_t Sequence = 0;
  uint32_t Destination = 0;  // network order
};

// packet: what the socket read, starting with the IP header where
// withIpHeader (a raw socket), else with the ICMP header.
std::optional<TEchoAnswer> AnswerToEcho(const uint8_t* packet, size_t length, bool withIpHeader,
                                        const TSentEcho& sent);

// The Internet checksum of data.
uint16_t InternetChecksum(const uint8_t* data, size_t length);

}  // namespace qz::icmp
