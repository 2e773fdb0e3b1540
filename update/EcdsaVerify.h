#pragma once
// ECDSA P-256 with SHA-256, by the system's own crypto: CNG in the program;
// natively, for the fuzzer, OpenSSL.
#include <cstddef>
#include <cstdint>

#include "update/ManifestPublicKey.h"

// Whether rs (r then s, 32 bytes each) signs the bytes with the key.
bool VerifyEcdsaP256Sha256(const void* bytes, size_t length, const uint8_t rs[64], const ManifestPublicKey& key);

// The SHA-256 of the bytes; false when the system cannot compute it.
bool Sha256(const void* bytes, size_t length, uint8_t digest[32]);
