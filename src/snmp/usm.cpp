/*
 * Turns a user's passwords into keys and uses them to seal and open SNMPv3 messages. LocalizedKeys
 * makes the authentication and privacy keys for one engine, and the encoding and opening functions
 * expect the pair made for the same user. A received datagram first passes through
 * DecodeV3Envelope, which needs no keys; OpenV3Message then takes that envelope together with the
 * same datagram. Two constant tables supply hash, MAC length and key length, and no state is kept
 * between calls. Failures come back as an empty optional or a TOpenResult.
 */
#include "usm.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace qz::snmp {
namespace {

using crypto::THash;

// MacLength is how many leading octets of the HMAC travel in the message, which is fewer than the
// hash yields: SHA-256 makes 32 octets and 24 are sent.
struct TAuthEntry {
  TAuthProtocol Protocol;
  const char* Name;
  THash Hash;
  size_t MacLength;
};
constexpr std::array<TAuthEntry, 6> kAuthProtocols{{
    {TAuthProtocol::Md5, "MD5", THash::Md5, 12},
    {TAuthProtocol::Sha1, "SHA", THash::Sha1, 12},
    {TAuthProtocol::Sha224, "SHA-224", THash::Sha224, 16},
    {TAuthProtocol::Sha256, "SHA-256", THash::Sha256, 24},
    {TAuthProtocol::Sha384, "SHA-384", THash::Sha384, 32},
    {TAuthProtocol::Sha512, "SHA-512", THash::Sha512, 48},
}};

// KeyLength is what PrivacyKey must deliver in octets, not always what the cipher takes as its
// key. ReederExtension picks how a localized key that is too short gets longer.
struct TPrivEntry {
  TPrivProtocol Protocol;
  const char* Name;
  size_t KeyLength;
  bool ReederExtension;
};
constexpr std::array<TPrivEntry, 6> kPrivProtocols{{
    {TPrivProtocol::Des, "DES", 16, false},  // the DES key and the pre-IV
    {TPrivProtocol::Aes128, "AES", 16, false},
    {TPrivProtocol::Aes192, "AES-192", 24, false},
    {TPrivProtocol::Aes256, "AES-256", 32, false},
    {TPrivProtocol::Aes192C, "AES-192-C", 24, true},
    {TPrivProtocol::Aes256C, "AES-256-C", 32, true},
}};

// None has no row in the table, so it gives a null pointer like an unknown value; callers must
// test for it.
const TAuthEntry* AuthEntry(TAuthProtocol protocol) {
  for (const auto& entry : kAuthProtocols)
    if (entry.Protocol == protocol) return &entry;
  return nullptr;
}

const TPrivEntry* PrivEntry(TPrivProtocol protocol) {
  for (const auto& entry : kPrivProtocols)
    if (entry.Protocol == protocol) return &entry;
  return nullptr;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  // The parameter is unsigned char because toupper is undefined for negative values, which a plain
  // char above 127 may have.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
  return out;
}

// Writes the lowest octets of the value, highest first, and drops what lies above them: 0x0102 in
// 4 octets becomes 00 00 01 02.
ByteString BigEndian(uint64_t value, int octets) {
  ByteString out;
  for (int shift = (octets - 1) * 8; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
  return out;
}

// A password's key bound to the engine.
std::optional<ByteString> EngineKey(THash hash, const std::string& password, const ByteString& engineId) {
  const auto master = PasswordToKey(hash, password);
  return master ? LocalizeKey(hash, *master, engineId) : std::nullopt;
}

// The privacy key as long as the cipher needs: the localized key, extended
// where the hash is shorter.
std::optional<ByteString> PrivacyKey(const TUsmUser& user, const ByteString& engineId) {
  const TAuthEntry* auth = AuthEntry(user.Auth);
  const TPrivEntry* priv = PrivEntry(user.Priv);
  if (!auth || !priv) return std::nullopt;
  auto key = EngineKey(auth->Hash, user.PrivPassword, engineId);
  if (!key) return std::nullopt;
  // The last key of the Reeder chain. Each round uses it as the password for the next one, so a
  // round costs a whole PasswordToKey run.
  ByteString link = *key;
  // With SHA-1 (20 octets) and AES-256 (32 octets) one round is enough: 20 + 20 = 40, cut to 32
  // below. A hash at least as long as the key skips the loop.
  while (key->size() < priv->KeyLength) {
    std::optional<ByteString> more;
    if (priv->ReederExtension) {
      more = EngineKey(auth->Hash, link, engineId);
      if (more) link = *more;
    } else {
      // Hashes all of the key gathered so far, not just the part added last.
      more = crypto::Digest(auth->Hash, *key);
    }
    if (!more) return std::nullopt;
    *key += *more;
  }
  // The key is at least this long here, so this only trims and never fills with zeros.
  key->resize(priv->KeyLength);
  return key;
}

// IV and key of the message's cipher (RFC 3414 8.1.1.1, RFC 3826 3.1.2.1).
struct TCipherSetting {
  ByteString Key;
  ByteString Iv;
};
TCipherSetting CipherSetting(TPrivProtocol protocol, const ByteString& privKey, const TUsmParameters& security) {
  if (protocol == TPrivProtocol::Des) {
    // The second half of the 16-octet DES key is the pre-IV, which is XORed with the message's
    // salt to give the IV. substr throws when the key has fewer than 8 octets, so an empty Priv
    // key must not get here.
    ByteString iv = privKey.substr(8, 8);
    for (size_t i = 0; i < 8 && i < security.PrivParameters.size(); ++i) iv[i] ^= security.PrivParameters[i];
    return {privKey.substr(0, 8), iv};
  }
  // 4 octets of boots, 4 of time and the 8 of the salt make the 16-octet IV. Boots and time must
  // therefore be the values sent in the same message, or the receiver derives another IV.
  return {privKey, BigEndian(static_cast<uint32_t>(security.Boots), 4) +
                       BigEndian(static_cast<uint32_t>(security.Time), 4) + security.PrivParameters};
}

std::optional<ByteString> Crypt(bool encrypt, TPrivProtocol protocol, const ByteString& privKey,
                                const TUsmParameters& security, const ByteString& data) {
  const TCipherSetting setting = CipherSetting(protocol, privKey, security);
  return protocol == TPrivProtocol::Des ? crypto::DesCbc(encrypt, setting.Key, setting.Iv, data)
                                        : crypto::AesCfb(encrypt, setting.Key, setting.Iv, data);
}

ByteString EncodeScopedPdu(const TScopedPdu& scoped) {
  return BerObject(BerObject(scoped.ContextEngineId, berOctetString) + BerObject(scoped.ContextName, berOctetString) +
                       EncodePdu(scoped.Pdu),
                   berSequence);
}

std::optional<TScopedPdu> DecodeScopedPdu(const TBerItem& sequence) {
  TBerReader fields(sequence);
  const auto engine = fields.Next(berOctetString), context = fields.Next(berOctetString);
  const auto pduItem = fields.Next();
  // A sequence with fields left over after the PDU is refused as well as one with too few.
  if (!engine || !context || !pduItem || !fields.AtEnd()) return std::nullopt;
  auto pdu = DecodePdu(*pduItem);
  if (!pdu) return std::nullopt;
  return TScopedPdu{ByteString(engine->Content), ByteString(context->Content), std::move(*pdu)};
}

// Checked before int64_t values are narrowed to int32_t, so that a large or negative number is
// refused instead of changing its value in the cast.
bool FitsInt32(int64_t value) { return value >= 0 && value <= INT32_MAX; }

}  // namespace

std::optional<TAuthProtocol> AuthProtocolNamed(std::string_view name) {
  const std::string upper = Upper(name);
  if (upper == "NONE") return TAuthProtocol::None;
  // The table knows SHA-1 only as "SHA", so its longer spellings are matched here.
  if (upper == "SHA-1" || upper == "SHA1") return TAuthProtocol::Sha1;
  // The input is in upper case by now, so names in the table must be too, or they would never
  // match.
  for (const auto& entry : kAuthProtocols)
    if (upper == entry.Name) return entry.Protocol;
  return std::nullopt;
}

std::optional<TPrivProtocol> PrivProtocolNamed(std::string_view name) {
  const std::string upper = Upper(name);
  if (upper == "NONE") return TPrivProtocol::None;
  if (upper == "AES-128" || upper == "AES128") return TPrivProtocol::Aes128;
  for (const auto& entry : kPrivProtocols)
    if (upper == entry.Name) return entry.Protocol;
  return std::nullopt;
}

std::string AuthProtocolName(TAuthProtocol protocol) {
  const TAuthEntry* entry = AuthEntry(protocol);
  // AuthProtocolNamed reads "none" back as None, so a name written to settings survives the round
  // trip.
  return entry ? entry->Name : "none";
}

std::string PrivProtocolName(TPrivProtocol protocol) {
  const TPrivEntry* entry = PrivEntry(protocol);
  return entry ? entry->Name : "none";
}

size_t MacLength(TAuthProtocol protocol) {
  const TAuthEntry* entry = AuthEntry(protocol);
  // Zero stands for no authentication; OpenV3Message relies on it to refuse a signed message for a
  // user without a protocol.
  return entry ? entry->MacLength : 0;
}

std::optional<ByteString> PasswordToKey(THash hash, const std::string& password) {
  // An empty password would never fill the buffer, and the loop below would not end.
  if (password.empty()) return std::nullopt;
  constexpr size_t kSpread = 1'048'576;
  ByteString spread;
  // Room for the last copy, which may run past the end. A password of 10 characters is repeated
  // 104,858 times to 1,048,580 octets, and the last 4 are cut off.
  spread.reserve(kSpread + password.size());
  while (spread.size() < kSpread) spread += password;
  spread.resize(kSpread);
  return crypto::Digest(hash, spread);
}

std::optional<ByteString> LocalizeKey(THash hash, const ByteString& key, const ByteString& engineId) {
  // The engine ID sits between two copies of the key, so the same password gives a different key
  // on each engine.
  return crypto::Digest(hash, key + engineId + key);
}

std::optional<TUsmKeys> LocalizedKeys(const TUsmUser& user, const ByteString& engineId) {
  TUsmKeys keys;
  // Without authentication both keys stay empty, whatever Priv says, and that counts as success.
  // EncodeV3Message refuses privacy for such a user.
  if (user.Auth == TAuthProtocol::None) return keys;
  const TAuthEntry* auth = AuthEntry(user.Auth);
  constexpr size_t kShortestPassword = 8;
  if (!auth || user.AuthPassword.size() < kShortestPassword) return std::nullopt;
  const auto local = EngineKey(auth->Hash, user.AuthPassword, engineId);
  if (!local) return std::nullopt;
  keys.Auth = *local;
  if (user.Priv == TPrivProtocol::None) return keys;
  // Checked only once privacy is known to be in use, so an authentication-only user may leave this
  // password empty.
  if (user.PrivPassword.size() < kShortestPassword) return std::nullopt;
  const auto priv = PrivacyKey(user, engineId);
  if (!priv) return std::nullopt;
  keys.Priv = *priv;
  return keys;
}

std::optional<ByteString> MessageMac(const TUsmUser& user, const TUsmKeys& keys, std::string_view message) {
  const TAuthEntry* auth = AuthEntry(user.Auth);
  if (!auth) return std::nullopt;
  auto mac = crypto::Hmac(auth->Hash, keys.Auth, ByteString(message));
  // Cut to the length the protocol sends; both signing and checking compare this shortened form.
  if (mac) mac->resize(auth->MacLength);
  return mac;
}

std::optional<ByteString> EncodeV3Message(const TV3Message& message, const TUsmUser& user, const TUsmKeys& keys,
                                          uint64_t salt) {
  const bool auth = message.Flags & kFlagAuth, priv = message.Flags & kFlagPriv;
  // Flags may ask for less than the user is set up for, but not for more, and privacy needs
  // authentication.
  if ((priv && (!auth || user.Priv == TPrivProtocol::None)) || (auth && user.Auth == TAuthProtocol::None))
    return std::nullopt;
  // A copy, because the salt and the MAC placeholder are filled in here; the caller's values for
  // these two fields are not sent.
  TUsmParameters security = message.Security;
  ByteString data = EncodeScopedPdu(message.Scoped);
  if (priv) {
    // The salt goes out in the clear so that the receiver can rebuild the IV. DES has room for
    // only the low 32 bits of it after the boots, so these bits must change from message to
    // message.
    security.PrivParameters = user.Priv == TPrivProtocol::Des
                                  ? BigEndian(static_cast<uint32_t>(security.Boots), 4) + BigEndian(salt, 4)
                                  : BigEndian(salt, 8);
    // Rounds up to whole DES blocks: 61 octets become 64, while 64 stay 64. The scoped PDU's own
    // BER length tells the receiver where the padding starts.
    if (user.Priv == TPrivProtocol::Des) data.resize((data.size() + 7) / 8 * 8, '\0');
    const auto encrypted = Crypt(true, user.Priv, keys.Priv, security, data);
    if (!encrypted) return std::nullopt;
    data = BerObject(*encrypted, berOctetString);
  }
  const size_t macLength = auth ? MacLength(user.Auth) : 0;
  // The HMAC is computed over the message with zeros in this place. They have the MAC's full
  // length, so putting it in later changes no BER length.
  security.AuthParameters = ByteString(macLength, '\0');
  const ByteString usm =
      BerObject(BerObject(security.EngineId, berOctetString) + BerIntegerItem(security.Boots) + BerIntegerItem(security.Time) +
                    BerObject(security.UserName, berOctetString) + BerObject(security.AuthParameters, berOctetString) +
                    BerObject(security.PrivParameters, berOctetString),
                berSequence);
  const ByteString header = BerObject(BerIntegerItem(message.MessageId) + BerIntegerItem(message.MaxSize) +
                                          BerObject(ByteString(1, static_cast<char>(message.Flags)), berOctetString) +
                                          BerIntegerItem(3),
                                      berSequence);
  // The security parameters are a sequence wrapped once more in an octet string, which
  // DecodeV3Envelope unwraps with a second reader.
  ByteString whole = BerObject(BerIntegerItem(kSnmpVersion3) + header + BerObject(usm, berOctetString) + data, berSequence);
  if (!auth) return whole;
  // Decoding the finished message finds where the zeros lie. It also means that an authenticated
  // message the decoder would refuse, such as one with MaxSize below 484, is not sent.
  const auto envelope = DecodeV3Envelope(whole);
  const auto mac = MessageMac(user, keys, whole);
  if (!envelope || !mac) return std::nullopt;
  whole.replace(envelope->AuthOffset, macLength, *mac);
  return whole;
}

std::optional<TV3Envelope> DecodeV3Envelope(std::string_view datagram) {
  TBerReader outer(datagram);
  const auto message = outer.Next(berSequence);
  if (!message) return std::nullopt;
  TBerReader fields(*message);
  const auto version = fields.NextInteger();
  const auto header = fields.Next(berSequence);
  const auto securityItem = fields.Next(berOctetString);
  const auto data = fields.Next();
  if (!version || *version != kSnmpVersion3 || !header || !securityItem || !data || !fields.AtEnd())
    return std::nullopt;
  TV3Envelope envelope;
  TBerReader headerFields(*header);
  const auto id = headerFields.NextInteger(), maxSize = headerFields.NextInteger();
  const auto flags = headerFields.Next(berOctetString);
  const auto model = headerFields.NextInteger();
  constexpr int64_t kUserBasedModel = 3, kSmallestMaxSize = 484;
  // The flags field must be exactly one octet, which makes the access to Content[0] below valid.
  if (!id || !maxSize || !flags || !model || !headerFields.AtEnd() || !FitsInt32(*id) || !FitsInt32(*maxSize) ||
      *maxSize < kSmallestMaxSize || flags->Content.size() != 1 || *model != kUserBasedModel)
    return std::nullopt;
  envelope.MessageId = static_cast<int32_t>(*id);
  envelope.MaxSize = static_cast<int32_t>(*maxSize);
  envelope.Flags = static_cast<uint8_t>(flags->Content[0]);
  // Privacy without authentication is no security level (RFC 3412 7.2 (5)).
  if ((envelope.Flags & kFlagPriv) && !(envelope.Flags & kFlagAuth)) return std::nullopt;
  TBerReader securityOuter(*securityItem);
  const auto usm = securityOuter.Next(berSequence);
  if (!usm || !securityOuter.AtEnd()) return std::nullopt;
  TBerReader usmFields(*usm);
  const auto engine = usmFields.Next(berOctetString);
  const auto boots = usmFields.NextInteger(), time = usmFields.NextInteger();
  const auto user = usmFields.Next(berOctetString), authItem = usmFields.Next(berOctetString),
             privItem = usmFields.Next(berOctetString);
  // An engine ID is at most 32 octets (RFC 3411); up to twice that is read,
  // so that a session can say what is wrong with a device that sends one.
  constexpr size_t kLongestEngineId = 64, kLongestUserName = 32;
  if (!engine || !boots || !time || !user || !authItem || !privItem || !usmFields.AtEnd() || !FitsInt32(*boots) ||
      !FitsInt32(*time) || engine->Content.size() > kLongestEngineId || user->Content.size() > kLongestUserName)
    return std::nullopt;
  envelope.Security = {ByteString(engine->Content), static_cast<int32_t>(*boots), static_cast<int32_t>(*time),
                       ByteString(user->Content),   ByteString(authItem->Content), ByteString(privItem->Content)};
  // Kept so that OpenV3Message can blank the MAC in place; it is meaningful only for the datagram
  // it was read from.
  envelope.AuthOffset = authItem->Offset;
  envelope.Data = *data;
  const bool encrypted = envelope.Flags & kFlagPriv;
  // The tag must agree with the privacy flag: an octet string when encrypted, a plain sequence
  // otherwise. OpenV3Message decodes Data on the strength of this.
  if (data->Tag != (encrypted ? berOctetString : berSequence)) return std::nullopt;
  return envelope;
}

TOpenResult OpenV3Message(std::string_view datagram, const TV3Envelope& envelope, const TUsmUser& user,
                          const TUsmKeys& keys, TScopedPdu& scoped) {
  // The flags come from the datagram itself. Without kFlagAuth no MAC is checked, so Opened then
  // says nothing about who sent the message.
  if (envelope.Flags & kFlagAuth) {
    const size_t macLength = MacLength(user.Auth);
    // The length is compared first because the replacement below overwrites exactly macLength
    // octets, and a shortened MAC must not pass.
    if (macLength == 0 || envelope.Security.AuthParameters.size() != macLength) return TOpenResult::WrongMac;
    ByteString zeroed(datagram);
    // Restores the zeros the sender had in this place when it computed the HMAC.
    zeroed.replace(envelope.AuthOffset, macLength, ByteString(macLength, '\0'));
    const auto mac = MessageMac(user, keys, zeroed);
    if (!mac || !crypto::SameMac(*mac, envelope.Security.AuthParameters)) return TOpenResult::WrongMac;
  }
  std::optional<TScopedPdu> decoded;
  if (envelope.Flags & kFlagPriv) {
    constexpr size_t kSaltLength = 8;
    const ByteString encrypted(envelope.Data.Content);
    // The salt completes the IV, and DES in CBC mode works only on whole blocks of 8 octets.
    if (user.Priv == TPrivProtocol::None || envelope.Security.PrivParameters.size() != kSaltLength ||
        (user.Priv == TPrivProtocol::Des && encrypted.size() % 8 != 0))
      return TOpenResult::CannotDecrypt;
    const auto plain = Crypt(false, user.Priv, keys.Priv, envelope.Security, encrypted);
    if (!plain) return TOpenResult::CannotDecrypt;
    // DES pads to its block: what follows the scoped PDU is left.
    TBerReader padded(*plain);
    const auto sequence = padded.Next(berSequence);
    // A wrong privacy key usually shows here, as octets that do not form a sequence, so this is
    // reported as CannotDecrypt and not as Malformed.
    if (!sequence) return TOpenResult::CannotDecrypt;
    decoded = DecodeScopedPdu(*sequence);
  } else {
    decoded = DecodeScopedPdu(envelope.Data);
  }
  if (!decoded) return TOpenResult::Malformed;
  // The caller's object is written only on success; every earlier return leaves it untouched.
  scoped = std::move(*decoded);
  return TOpenResult::Opened;
}

}  // namespace qz::snmp
