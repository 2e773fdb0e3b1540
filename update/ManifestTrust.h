#pragma once
// Which manifests a build that carries the publisher's keys may show.
#include <string>

#include "framework/String.h"
#include "update/ManifestPublicKey.h"

enum class SignatureCheck {
    None,      // no signature comment, or none in the exact form
    Verified,  // verified with one of the keys
    Failed,    // a signature that none of the keys verifies
};

struct ManifestTrust {
    SignatureCheck check = SignatureCheck::None;
    int key = -1;             // the key that verified it
    size_t signedLength = 0;  // the bytes the signature covers
};

// Checks the body's signature with each key in turn.
ManifestTrust CheckManifestSignature(const std::string& body, const ManifestPublicKey* keys, int keyCount);

// The part of the body that one of the keys signed, or "" when no key
// verifies its signature: the notifier reads only that part.
CString SignedManifestPart(const CString& body, const ManifestPublicKey* keys, int keyCount);
