/*
 * Tries a body's closing signature against each key in order and hands on only the bytes it
 * covers.
 */
#include "update/ManifestTrust.h"

#include "update/EcdsaVerify.h"
#include "update/ManifestSignature.h"

ManifestTrust CheckManifestSignature(const std::string& body, const ManifestPublicKey* keys, int keyCount)
{
    ManifestTrust trust;
    ManifestSignature signature;
    if (!FindManifestSignature(body, signature))
        return trust;
    // Set before the loop, so a well-formed signature that matches no key, or an empty key list,
    // stays Failed.
    trust.check = SignatureCheck::Failed;
    trust.signedLength = signature.signedLength;
    for (int i = 0; i < keyCount; ++i) {
        if (VerifyEcdsaP256Sha256(body.data(), signature.signedLength, signature.rs, keys[i])) {
            trust.check = SignatureCheck::Verified;
            trust.key = i;
            break;
        }
    }
    return trust;
}

CString SignedManifestPart(const CString& body, const ManifestPublicKey* keys, int keyCount)
{
    const ManifestTrust trust = CheckManifestSignature(body.str(), keys, keyCount);
    if (trust.check != SignatureCheck::Verified)
        return CString();
    // With the comment at offset 500, bytes 0 to 499 remain; the comment itself is dropped.
    return body.Left(static_cast<int>(trust.signedLength));
}
