#pragma once
// The publisher's signature on a manifest: a comment that ends the body as
// the server sends it,
//     <!-- signature: ecdsa-p256-sha256 BASE64 -->
// followed by nothing but spaces, tabs, CRs and LFs. BASE64 (RFC 4648, with
// padding) holds the DER ECDSA-Sig-Value that `openssl dgst -sha256 -sign`
// writes; it signs every byte before the comment's "<!--", unchanged.
// Anything else counts as no signature.
#include <cstddef>
#include <cstdint>
#include <string>

struct ManifestSignature {
    size_t signedLength = 0;  // the bytes before the comment
    uint8_t rs[64] = {};      // r then s, big-endian, as CNG verifies them
};

// Finds and reads the signature, strictly.
bool FindManifestSignature(const std::string& body, ManifestSignature& signature);

// The value of a letter of the standard base64 alphabet; -1 for any other.
int Base64Value(char c);

// Strict base64: the standard alphabet, padded to a multiple of four, and
// the bits the padding leaves over all zero, so each value has one spelling.
bool DecodeBase64(const std::string& text, std::string& bytes);

// A DER ECDSA-Sig-Value whose r and s lie in 1..n-1 of P-256, in minimal
// DER with nothing after it, as r and s left-padded to 32 bytes each.
bool EcdsaP256SignatureFromDer(const std::string& der, uint8_t rs[64]);
