// A build without a cryptographic library: SNMPv3 with authentication or
// privacy is refused with a clear message, everything else works.
#include "crypto.h"

namespace qz::snmp::crypto {

bool Available() { return false; }
std::optional<ByteString> Digest(THash, const ByteString&) { return std::nullopt; }
std::optional<ByteString> Hmac(THash, const ByteString&, const ByteString&) { return std::nullopt; }
std::optional<ByteString> DesCbc(bool, const ByteString&, const ByteString&, const ByteString&) { return std::nullopt; }
std::optional<ByteString> AesCfb(bool, const ByteString&, const ByteString&, const ByteString&) { return std::nullopt; }
bool SameMac(const ByteString&, const ByteString&) { return false; }

}  // namespace qz::snmp::crypto
