#pragma once
// The user-based security model of SNMPv3 (RFC 3414, AES per RFC 3826,
// SHA-2 per RFC 7860): keys from passwords, and the message whose scoped PDU
// is authenticated and encrypted with them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "crypto.h"
#include "pdu.h"

namespace qz::snmp {

enum class TAuthProtocol { None, Md5, Sha1, Sha224, Sha256, Sha384, Sha512 };
// AES-192 and AES-256 come with two ways of making the longer key from a
// shorter hash, both found in the field: extending the localized key by
// hashing it again (the AES draft's way, "AES-192"), or by localizing a key
// made from it as a password (the way of Cisco's devices, "AES-192-C").
enum class TPrivProtocol { None, Des, Aes128, Aes192, Aes256, Aes192C, Aes256C };

// The names the protocols have in settings and in net-snmp's tools: "MD5",
// "SHA", "SHA-224" ... "SHA-512"; "DES", "AES", "AES-192", "AES-256",
// "AES-192-C", "AES-256-C". Case does not matter; "SHA-1", "AES-128" and
// "none" are also known.
std::optional<TAuthProtocol> AuthProtocolNamed(std::string_view name);
std::optional<TPrivProtocol> PrivProtocolNamed(std::string_view name);
std::string AuthProtocolName(TAuthProtocol protocol);
std::string PrivProtocolName(TPrivProtocol protocol);

struct TUsmUser {
  std::string Name;
  TAuthProtocol Auth = TAuthProtocol::None;
  std::string AuthPassword;
  TPrivProtocol Priv = TPrivProtocol::None;
  std::string PrivPassword;

  bool operator==(const TUsmUser&) const = default;
};

// RFC 3414 A.2: a password spread over a megabyte and hashed, then that key
// bound to one engine.
std::optional<ByteString> PasswordToKey(crypto::THash hash, const std::string& password);
std::optional<ByteString> LocalizeKey(crypto::THash hash, const ByteString& key, const ByteString& engineId);

struct TUsmKeys {
  ByteString Auth;
  ByteString Priv;
};
// The user's keys for an engine; nothing when this build has no cryptography
// or a password is shorter than the eight characters RFC 3414 asks.
std::optional<TUsmKeys> LocalizedKeys(const TUsmUser& user, const ByteString& engineId);

// The octets of HMAC a message carries: 12 for MD5 and SHA-1, then 16, 24,
// 32 and 48 for SHA-224 to SHA-512.
size_t MacLength(TAuthProtocol protocol);

// The octets of HMAC for a message whose authentication parameters are
// still zeros.
std::optional<ByteString> MessageMac(const TUsmUser& user, const TUsmKeys& keys, std::string_view message);

constexpr uint8_t kFlagAuth = 0x01;
constexpr uint8_t kFlagPriv = 0x02;
constexpr uint8_t kFlagReportable = 0x04;

struct TUsmParameters {
  ByteString EngineId;
  int32_t Boots = 0;
  int32_t Time = 0;
  ByteString UserName;
  ByteString AuthParameters;
  ByteString PrivParameters;
};

struct TScopedPdu {
  ByteString ContextEngineId;
  ByteString ContextName;
  TPdu Pdu;
};

struct TV3Message {
  int32_t MessageId = 0;
  int32_t MaxSize = 65507;
  uint8_t Flags = 0;
  TUsmParameters Security;
  TScopedPdu Scoped;
};

// The message as sent: with kFlagPriv the scoped PDU encrypted (salt makes
// each IV unique), with kFlagAuth the HMAC in place. Nothing when the
// protocols the flags need are missing or the cryptography fails.
std::optional<ByteString> EncodeV3Message(const TV3Message& message, const TUsmUser& user, const TUsmKeys& keys,
                                          uint64_t salt);

// A received message opened in two steps: first what it says about itself
// (engine, user, flags), then, once the right keys are known, its MAC
// checked and its scoped PDU decrypted. Nothing of an unauthenticated
// message's data is decoded further.
struct TV3Envelope {
  int32_t MessageId = 0;
  int32_t MaxSize = 0;
  uint8_t Flags = 0;
  TUsmParameters Security;
  TBerItem Data;
  // Where the authentication parameters' octets lie in the datagram.
  size_t AuthOffset = 0;
};
std::optional<TV3Envelope> DecodeV3Envelope(std::string_view datagram);

enum class TOpenResult { Opened, Malformed, WrongMac, CannotDecrypt };
TOpenResult OpenV3Message(std::string_view datagram, const TV3Envelope& envelope, const TUsmUser& user,
                          const TUsmKeys& keys, TScopedPdu& scoped);

}  // namespace qz::snmp
