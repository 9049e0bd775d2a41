// Any datagram as an SNMPv2c or SNMPv3 answer: no crash, no hang, no read
// outside it. The first octet chooses the user it is opened as and whether
// the harness signs it first with that user's key, so that decryption and
// the scoped PDU behind a good MAC are reached as well.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "usm.h"

namespace {

using namespace qz::snmp;

const ByteString kEngine("\x80\x00\x1f\x88\x80\x51\x5a\x00\x01", 9);

struct TFuzzUser {
  TUsmUser User;
  TUsmKeys Keys;
};

const TFuzzUser& UserFor(uint8_t choice) {
  static const std::vector<TFuzzUser> users = [] {
    std::vector<TFuzzUser> made;
    for (const TUsmUser& user : {TUsmUser{"fuzz", TAuthProtocol::None, "", TPrivProtocol::None, ""},
                                 TUsmUser{"fuzz", TAuthProtocol::Sha256, "authpass123", TPrivProtocol::Aes128, "privpass123"},
                                 TUsmUser{"fuzz", TAuthProtocol::Md5, "authpass123", TPrivProtocol::Des, "privpass123"},
                                 TUsmUser{"fuzz", TAuthProtocol::Sha1, "authpass123", TPrivProtocol::Aes256C, "privpass123"}})
      made.push_back({user, LocalizedKeys(user, kEngine).value_or(TUsmKeys{})});
    return made;
  }();
  return users[choice % users.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t choice = data[0];
  ByteString datagram(reinterpret_cast<const char*>(data) + 1, size - 1);
  DecodeCommunityMessage(datagram);
  const auto envelope = DecodeV3Envelope(datagram);
  if (!envelope) return 0;
  const TFuzzUser& user = UserFor(choice);
  const size_t macLength = MacLength(user.User.Auth);
  if ((choice & 0x80) && (envelope->Flags & kFlagAuth) && envelope->Security.AuthParameters.size() == macLength &&
      macLength > 0) {
    datagram.replace(envelope->AuthOffset, macLength, ByteString(macLength, '\0'));
    if (const auto mac = MessageMac(user.User, user.Keys, datagram)) datagram.replace(envelope->AuthOffset, macLength, *mac);
  }
  TScopedPdu scoped;
  OpenV3Message(datagram, *envelope, user.User, user.Keys, scoped);
  return 0;
}
