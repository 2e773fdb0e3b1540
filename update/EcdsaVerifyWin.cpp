// CNG, as on every Windows the program supports: BCryptHash itself is
// Windows 10 and later, so the hash goes through a hash object.
#include "update/EcdsaVerify.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstring>

namespace {

class AlgorithmProvider {
public:
    explicit AlgorithmProvider(LPCWSTR algorithm)
    {
        if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&m_handle, algorithm, nullptr, 0)))
            m_handle = nullptr;
    }
    ~AlgorithmProvider()
    {
        if (m_handle)
            ::BCryptCloseAlgorithmProvider(m_handle, 0);
    }
    AlgorithmProvider(const AlgorithmProvider&) = delete;
    AlgorithmProvider& operator=(const AlgorithmProvider&) = delete;
    BCRYPT_ALG_HANDLE get() const { return m_handle; }

private:
    BCRYPT_ALG_HANDLE m_handle = nullptr;
};

class KeyHandle {
public:
    KeyHandle() = default;
    ~KeyHandle()
    {
        if (m_handle)
            ::BCryptDestroyKey(m_handle);
    }
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    BCRYPT_KEY_HANDLE* put() { return &m_handle; }
    BCRYPT_KEY_HANDLE get() const { return m_handle; }

private:
    BCRYPT_KEY_HANDLE m_handle = nullptr;
};

class HashHandle {
public:
    HashHandle() = default;
    ~HashHandle()
    {
        if (m_handle)
            ::BCryptDestroyHash(m_handle);
    }
    HashHandle(const HashHandle&) = delete;
    HashHandle& operator=(const HashHandle&) = delete;
    BCRYPT_HASH_HANDLE* put() { return &m_handle; }
    BCRYPT_HASH_HANDLE get() const { return m_handle; }

private:
    BCRYPT_HASH_HANDLE m_handle = nullptr;
};

}  // namespace

bool Sha256(const void* bytes, size_t length, uint8_t digest[32])
{
    const AlgorithmProvider sha256(BCRYPT_SHA256_ALGORITHM);
    HashHandle hash;
    // No hash object buffer: CNG allocates it (Windows 7 and later).
    return sha256.get() && length <= 0xFFFFFFFFu &&
           BCRYPT_SUCCESS(::BCryptCreateHash(sha256.get(), hash.put(), nullptr, 0, nullptr, 0, 0)) &&
           BCRYPT_SUCCESS(::BCryptHashData(hash.get(), static_cast<PUCHAR>(const_cast<void*>(bytes)),
                                           static_cast<ULONG>(length), 0)) &&
           BCRYPT_SUCCESS(::BCryptFinishHash(hash.get(), digest, 32, 0));
}

bool VerifyEcdsaP256Sha256(const void* bytes, size_t length, const uint8_t rs[64], const ManifestPublicKey& key)
{
    uint8_t digest[32];
    if (!Sha256(bytes, length, digest))
        return false;

    struct {
        BCRYPT_ECCKEY_BLOB header;
        uint8_t xy[64];
    } blob = {{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32}, {}};
    std::memcpy(blob.xy, key.xy, sizeof blob.xy);

    const AlgorithmProvider ecdsa(BCRYPT_ECDSA_P256_ALGORITHM);
    KeyHandle publicKey;
    uint8_t signature[64];
    std::memcpy(signature, rs, sizeof signature);
    return ecdsa.get() &&
           BCRYPT_SUCCESS(::BCryptImportKeyPair(ecdsa.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, publicKey.put(),
                                                reinterpret_cast<PUCHAR>(&blob), sizeof blob, 0)) &&
           ::BCryptVerifySignature(publicKey.get(), nullptr, digest, sizeof digest, signature, sizeof signature,
                                   0) == 0;
}
