// CNG, as on every Windows the program supports: BCryptHash itself is
// Windows 10 and later, so the hash goes through a hash object.
#include "update/EcdsaVerify.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstring>

namespace {

// A CNG handle, given back by Release on every path.
template <typename Release>
class CngHandle {
public:
    CngHandle() = default;
    ~CngHandle()
    {
        if (m_handle)
            Release()(m_handle);
    }
    // A copy would release the same handle a second time.
    CngHandle(const CngHandle&) = delete;
    CngHandle& operator=(const CngHandle&) = delete;
    // Takes the handle from a CNG call. Use it on an empty holder only: a second value would
    // overwrite the first without releasing it.
    BCRYPT_HANDLE* put() { return &m_handle; }
    BCRYPT_HANDLE get() const { return m_handle; }

private:
    BCRYPT_HANDLE m_handle = nullptr;
};

struct CloseProvider {
    void operator()(BCRYPT_HANDLE h) const { ::BCryptCloseAlgorithmProvider(h, 0); }
};
struct DestroyKey {
    void operator()(BCRYPT_HANDLE h) const { ::BCryptDestroyKey(h); }
};
struct DestroyHash {
    void operator()(BCRYPT_HANDLE h) const { ::BCryptDestroyHash(h); }
};
using AlgorithmProvider = CngHandle<CloseProvider>;
using KeyHandle = CngHandle<DestroyKey>;
using HashHandle = CngHandle<DestroyHash>;

bool Open(AlgorithmProvider& provider, LPCWSTR algorithm)
{
    return BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(provider.put(), algorithm, nullptr, 0));
}

}  // namespace

// The chain stops at the first failing call, so on false the digest must not be used. CNG takes
// the length as a 32-bit ULONG; a longer input is refused, since the cast would hash only part of
// it.
bool Sha256(const void* bytes, size_t length, uint8_t digest[32])
{
    // Declared before the hash, so the provider is closed after the hash object is destroyed.
    AlgorithmProvider sha256;
    HashHandle hash;
    // No hash object buffer: CNG allocates it (Windows 7 and later).
    return Open(sha256, BCRYPT_SHA256_ALGORITHM) && length <= 0xFFFFFFFFu &&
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

    // The layout CNG imports: an 8-byte header, then x and y without padding, 72 bytes in all. The
    // 32 is the size of one coordinate.
    struct {
        BCRYPT_ECCKEY_BLOB header;
        uint8_t xy[64];
    } blob = {{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32}, {}};
    std::memcpy(blob.xy, key.xy, sizeof blob.xy);

    // The provider comes first again, to outlive the key imported through it.
    AlgorithmProvider ecdsa;
    KeyHandle publicKey;
    // CNG's signature parameter is not const, so it gets a copy.
    uint8_t signature[64];
    std::memcpy(signature, rs, sizeof signature);
    // The last call is compared with 0 because BCRYPT_SUCCESS accepts any non-negative status; a
    // mismatch and a failed call both give false.
    return Open(ecdsa, BCRYPT_ECDSA_P256_ALGORITHM) &&
           BCRYPT_SUCCESS(::BCryptImportKeyPair(ecdsa.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, publicKey.put(),
                                                reinterpret_cast<PUCHAR>(&blob), sizeof blob, 0)) &&
           ::BCryptVerifySignature(publicKey.get(), nullptr, digest, sizeof digest, signature, sizeof signature,
                                   0) == 0;
}
