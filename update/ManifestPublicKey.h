#pragma once
// A publisher's key that manifests are signed with: a NIST P-256 public key.
struct ManifestPublicKey {
    unsigned char xy[64];     // the point, X then Y, big-endian, as CNG imports it
    char fingerprint[65];     // SHA-256 of its DER SubjectPublicKeyInfo, in hex
};
