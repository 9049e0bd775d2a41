/*
 * Runs digests, HMACs and the two ciphers through OpenSSL's EVP interface. DesCbc and AesCfb only
 * pick a cipher, after DesCbc has checked the block multiple; both then go through Cipher, which
 * checks key and IV sizes and does the work. A library step that fails comes back as nullopt,
 * without its OpenSSL error code.
 */
#include <memory>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include "crypto.h"

namespace qz::snmp::crypto {
namespace {

const char* DigestName(THash hash) {
  switch (hash) {
    case THash::Md5: return "MD5";
    case THash::Sha1: return "SHA1";
    case THash::Sha224: return "SHA224";
    case THash::Sha256: return "SHA256";
    case THash::Sha384: return "SHA384";
    case THash::Sha512: return "SHA512";
  }
  return "SHA1";
}

const auto* Bytes(const ByteString& data) { return reinterpret_cast<const unsigned char*>(data.data()); }

// Single DES lives in OpenSSL's legacy provider, which loading takes out of
// the automatic default; both are loaded once.
const EVP_CIPHER* Des() {
  // The lambda runs once, at the first call, and its outcome is kept: a null from a failed load is
  // remembered too, and Cipher turns it into nullopt.
  static const EVP_CIPHER* const des = [] {
    OSSL_PROVIDER_load(nullptr, "default");
    if (!OSSL_PROVIDER_load(nullptr, "legacy")) return static_cast<EVP_CIPHER*>(nullptr);
    return EVP_CIPHER_fetch(nullptr, "DES-CBC", nullptr);
  }();
  return des;
}

std::optional<ByteString> Cipher(const EVP_CIPHER* cipher, bool encrypt, const ByteString& key, const ByteString& iv,
                                 const ByteString& data) {
  // OpenSSL takes key and IV as bare pointers and reads as many octets as the cipher needs, so a
  // shorter string would be read past its end.
  if (!cipher || static_cast<int>(key.size()) != EVP_CIPHER_get_key_length(cipher) ||
      static_cast<int>(iv.size()) != EVP_CIPHER_get_iv_length(cipher))
    return std::nullopt;
  const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                EVP_CIPHER_CTX_free);
  ByteString out(data.size() + 32, '\0');
  int written = 0, last = 0;
  auto* target = reinterpret_cast<unsigned char*>(out.data());
  // Padding is switched off so that the output is as long as the data: 16 octets of DES input give
  // 16, where padding would make them 24. Each step runs only if the one before it succeeded.
  if (!context || EVP_CipherInit_ex(context.get(), cipher, nullptr, Bytes(key), Bytes(iv), encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
      EVP_CipherUpdate(context.get(), target, &written, Bytes(data), static_cast<int>(data.size())) != 1 ||
      EVP_CipherFinal_ex(context.get(), target + written, &last) != 1)
    return std::nullopt;
  out.resize(static_cast<size_t>(written + last));
  return out;
}

}  // namespace

bool Available() { return true; }

std::optional<ByteString> Digest(THash hash, const ByteString& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), out, &length, EVP_get_digestbyname(DigestName(hash)), nullptr) != 1)
    return std::nullopt;
  return ByteString(reinterpret_cast<const char*>(out), length);
}

std::optional<ByteString> Hmac(THash hash, const ByteString& key, const ByteString& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  size_t length = 0;
  // The MAC comes back in full length (32 octets for SHA-256); a caller that needs a truncated one
  // must cut it.
  if (!EVP_Q_mac(nullptr, "HMAC", nullptr, DigestName(hash), nullptr, key.data(), key.size(), Bytes(data),
                 data.size(), out, sizeof out, &length))
    return std::nullopt;
  return ByteString(reinterpret_cast<const char*>(out), length);
}

std::optional<ByteString> DesCbc(bool encrypt, const ByteString& key, const ByteString& iv, const ByteString& data) {
  if (data.size() % 8 != 0) return std::nullopt;
  return Cipher(Des(), encrypt, key, iv, data);
}

std::optional<ByteString> AesCfb(bool encrypt, const ByteString& key, const ByteString& iv, const ByteString& data) {
  // The key length alone chooses the AES variant; any other length leaves a null cipher, which
  // Cipher refuses.
  const EVP_CIPHER* cipher = key.size() == 16 ? EVP_aes_128_cfb128()
                             : key.size() == 24 ? EVP_aes_192_cfb128()
                             : key.size() == 32 ? EVP_aes_256_cfb128()
                                                : nullptr;
  return Cipher(cipher, encrypt, key, iv, data);
}

bool SameMac(const ByteString& a, const ByteString& b) {
  // The sizes are compared first because CRYPTO_memcmp reads the same count from both strings.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace qz::snmp::crypto
