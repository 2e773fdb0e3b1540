#include "tools/PublicKeyFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tools/ReadWholeFile.h"
#include "update/EcdsaVerify.h"
#include "update/ManifestSignature.h"

namespace {

const char kBegin[] = "-----BEGIN PUBLIC KEY-----";
const char kEnd[] = "-----END PUBLIC KEY-----";
// SEQUENCE { SEQUENCE { id-ecPublicKey, prime256v1 }, BIT STRING { 04 X Y } }
const uint8_t kP256Prefix[] = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01,
                               0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00, 0x04};

}  // namespace

bool ReadPublicKeyFile(const char* path, ManifestPublicKey& key, std::string& why)
{
    std::string text;
    if (!ReadWholeFile(path, text)) {
        why = "cannot be read";
        return false;
    }
    const size_t begin = text.find(kBegin);
    const size_t end = begin == std::string::npos ? begin : text.find(kEnd, begin);
    if (end == std::string::npos) {
        why = "holds no PEM public key (openssl pkey -in PRIVATE.pem -pubout writes one)";
        return false;
    }
    std::string base64;
    for (size_t i = begin + sizeof kBegin - 1; i < end; ++i)
        if (text[i] != '\r' && text[i] != '\n' && text[i] != ' ' && text[i] != '\t')
            base64 += text[i];
    std::string der;
    if (!DecodeBase64(base64, der) || der.size() != sizeof kP256Prefix + 64 ||
        std::memcmp(der.data(), kP256Prefix, sizeof kP256Prefix) != 0) {
        why = "is not a NIST P-256 public key";
        return false;
    }
    std::memcpy(key.xy, der.data() + sizeof kP256Prefix, sizeof key.xy);
    uint8_t digest[32];
    if (!Sha256(der.data(), der.size(), digest)) {
        why = "cannot be hashed by the system's crypto";
        return false;
    }
    for (int i = 0; i < 32; ++i)
        std::snprintf(key.fingerprint + 2 * i, 3, "%02x", digest[i]);
    return true;
}
