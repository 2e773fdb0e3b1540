// Natively, for the fuzzer: the same verification through Debian's OpenSSL,
// where the program uses CNG.
#include "update/EcdsaVerify.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/sha.h>

#include <algorithm>
#include <memory>

namespace {

// Turns an OpenSSL free function into a deleter type, so Owned needs no function pointer at run
// time and releases its object on each early return.
template <typename T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Freer<T, Free>>;

// An EVP_PKEY of the P-256 point X || Y.
Owned<EVP_PKEY, EVP_PKEY_free> PublicKey(const ManifestPublicKey& key)
{
    // The leading 4 marks an uncompressed point; the 64 bytes of X and Y after it make 65.
    unsigned char point[65] = {4};
    std::copy(key.xy, key.xy + 64, point + 1);
    // These entries only point at the group name and at point, so both must outlive the
    // EVP_PKEY_fromdata call. A size of 0 lets OpenSSL measure the name itself.
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>("prime256v1"), 0),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point),
        OSSL_PARAM_construct_end(),
    };
    Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free> context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* made = nullptr;
    if (!context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &made, EVP_PKEY_PUBLIC_KEY, params) != 1)
        return nullptr;
    return Owned<EVP_PKEY, EVP_PKEY_free>(made);
}

}  // namespace

bool Sha256(const void* bytes, size_t length, uint8_t digest[32])
{
    return SHA256(static_cast<const unsigned char*>(bytes), length, digest) != nullptr;
}

// Takes r and s as 32 big-endian bytes each, but EVP_DigestVerify expects a DER signature, so they
// are encoded again first. A failure at any step returns false, just as a wrong signature does.
bool VerifyEcdsaP256Sha256(const void* bytes, size_t length, const uint8_t rs[64], const ManifestPublicKey& key)
{
    const auto publicKey = PublicKey(key);
    Owned<ECDSA_SIG, ECDSA_SIG_free> signature(ECDSA_SIG_new());
    if (!publicKey || !signature)
        return false;
    BIGNUM* r = BN_bin2bn(rs, 32, nullptr);
    BIGNUM* s = BN_bin2bn(rs + 32, 32, nullptr);
    // ECDSA_SIG_set0 takes ownership of r and s only when it succeeds. On failure they are still
    // ours, and BN_free accepts a null one.
    if (!r || !s || ECDSA_SIG_set0(signature.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return false;
    }
    // With a null pointer here, i2d_ECDSA_SIG allocates the buffer itself and leaves it to the
    // caller to free.
    unsigned char* der = nullptr;
    const int derLength = i2d_ECDSA_SIG(signature.get(), &der);
    if (derLength <= 0)
        return false;
    // OPENSSL_free is a macro, so a lambda has to wrap it.
    const std::unique_ptr<unsigned char, void (*)(void*)> derHolder(der, [](void* p) { OPENSSL_free(p); });
    Owned<EVP_MD_CTX, EVP_MD_CTX_free> context(EVP_MD_CTX_new());
    // Compared with 1 because errors can come back as negative values, which would count as true.
    // The message goes in unhashed: EVP_DigestVerify applies SHA-256 itself.
    return context && EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, publicKey.get()) == 1 &&
           EVP_DigestVerify(context.get(), der, static_cast<size_t>(derLength),
                            static_cast<const unsigned char*>(bytes), length) == 1;
}
