// Any octets as what an ICMP socket reads, with and without the IP header.
#include <cstddef>
#include <cstdint>

#include "echo_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qz::icmp::TSentEcho sent{0x1234, 7, 0x0100007F};
  for (const bool withIpHeader : {true, false}) {
    if (const auto answer = qz::icmp::AnswerToEcho(data, size, withIpHeader, sent))
      if (answer->DataSize < 0 || static_cast<size_t>(answer->DataSize) > size) __builtin_trap();
  }
  return 0;
}
