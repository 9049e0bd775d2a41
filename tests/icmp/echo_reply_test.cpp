// Which received packets answer our echo: the rules without a socket.
#include <gtest/gtest.h>

#include <string>

#include "echo_reply.h"

using namespace qz::icmp;

namespace {

// On a little-endian machine this value lies in memory as 7F 00 00 01, the order in which Ip
// copies it into the destination field.
constexpr uint32_t kLoopback = 0x0100007F;  // 127.0.0.1, network order
constexpr uint32_t kOther = 0x0200007F;     // 127.0.0.2
const TSentEcho kSent{0x1234, 7, kLoopback};

using Bytes = std::basic_string<uint8_t>;

// The checksum is taken while octets 2 and 3 are still zero and then stored there, high octet
// first. Data starts at octet 8.
Bytes Icmp(uint8_t type, uint8_t code, uint16_t identifier, uint16_t sequence, const Bytes& data) {
  Bytes packet{type, code, 0, 0, uint8_t(identifier >> 8), uint8_t(identifier), uint8_t(sequence >> 8),
               uint8_t(sequence)};
  packet += data;
  const uint16_t sum = InternetChecksum(packet.data(), packet.size());
  packet[2] = uint8_t(sum >> 8);
  packet[3] = uint8_t(sum);
  return packet;
}

// 0x45 means IPv4 with a header of five 32-bit words, 20 octets. The total length goes into a
// single octet, so the payload must stay within 235 octets.
Bytes Ip(const Bytes& payload, uint32_t destination) {
  Bytes header{0x45, 0, 0, uint8_t(20 + payload.size()), 0, 0, 0, 0, 64, 1, 0, 0, 127, 0, 0, 1};
  header.append(reinterpret_cast<const uint8_t*>(&destination), 4);
  return header + payload;
}

const Bytes kData(reinterpret_cast<const uint8_t*>("QZ Explorer echo"), 16);

}  // namespace

TEST(EchoAnswer, OnlyAnIntactAnswerToThisEchoCounts) {
  Bytes damaged = Icmp(0, 0, 0x1234, 7, kData);
  // Flipped after the checksum was stored, so type, identifier and sequence still match and only
  // the checksum gives the damage away.
  damaged.back() ^= 0x01;
  // An error quotes the IP header of our echo and its first 8 octets.
  const auto error = [](uint8_t type, uint32_t quotedDestination, uint16_t sequence) {
    // The error's own identifier and sequence fields are zero; the echo's numbers appear only in
    // the quoted 28 octets.
    return Icmp(type, 1, 0, 0, Ip(Icmp(8, 0, 0x1234, sequence, {}), quotedDestination));
  };
  struct Case {
    const char* Name;
    Bytes Packet;  // the ICMP message
    bool Taken;
    int DataSize;
  } cases[] = {
      {"our reply", Icmp(0, 0, 0x1234, 7, kData), true, 16},
      {"our reply, damaged", damaged, false, 0},
      {"another program's reply", Icmp(0, 0, 0x4321, 7, kData), false, 0},
      {"a late reply to our previous echo", Icmp(0, 0, 0x1234, 6, kData), false, 0},
      {"an echo request", Icmp(8, 0, 0x1234, 7, kData), false, 0},
      {"unreachable, quoting our echo", error(3, kLoopback, 7), true, 0},
      {"time exceeded, quoting our echo", error(11, kLoopback, 7), true, 0},
      {"unreachable, quoting our numbers sent elsewhere", error(3, kOther, 7), false, 0},
      {"unreachable, quoting our previous echo", error(3, kLoopback, 6), false, 0},
      {"a header alone", Bytes(8, 0), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case runs as a bare ICMP message and behind an IP header, and the outcome must be the
    // same.
    for (const bool withIpHeader : {false, true}) {
      const Bytes read = withIpHeader ? Ip(c.Packet, kLoopback) : c.Packet;
      const auto answer = AnswerToEcho(read.data(), read.size(), withIpHeader, kSent);
      ASSERT_EQ(answer.has_value(), c.Taken) << withIpHeader;
      if (answer) {
        EXPECT_EQ(answer->Type, c.Packet[0]);
        EXPECT_EQ(answer->DataSize, c.DataSize);
      }
    }
  }
  // Cut short anywhere, nothing is an answer and nothing is read past the end.
  const Bytes whole = Ip(error(3, kLoopback, 7), kLoopback);
  // The whole is 20 + 8 + 20 + 8 = 56 octets, so the lengths run from 0 to 55. Even at 55 the low
  // octet of the quoted sequence is missing.
  for (size_t length = 0; length < whole.size(); ++length)
    EXPECT_FALSE(AnswerToEcho(whole.data(), length, true, kSent)) << length;
}
