#pragma once
// The few cryptographic operations the user-based security model needs,
// behind one small interface so that each platform can bring its own
// library. Keys, data and results are byte strings.
#include <optional>

#include "ber.h"

namespace qz::snmp::crypto {

enum class THash { Md5, Sha1, Sha224, Sha256, Sha384, Sha512 };

// False where this build carries no cryptography; every other call then
// gives nothing.
bool Available();
std::optional<ByteString> Digest(THash hash, const ByteString& data);
std::optional<ByteString> Hmac(THash hash, const ByteString& key, const ByteString& data);
// DES in CBC mode (8-byte key and IV; data a multiple of 8 bytes) and AES in
// 128-bit CFB mode (16, 24 or 32-byte key, 16-byte IV, any length).
std::optional<ByteString> DesCbc(bool encrypt, const ByteString& key, const ByteString& iv, const ByteString& data);
std::optional<ByteString> AesCfb(bool encrypt, const ByteString& key, const ByteString& iv, const ByteString& data);
// Whether two MACs are the same, in a time that does not tell how many of
// their first octets agree (so that a forger cannot find a MAC octet by
// octet); false where this build carries no cryptography.
bool SameMac(const ByteString& a, const ByteString& b);

}  // namespace qz::snmp::crypto
