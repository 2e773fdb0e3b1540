#pragma once
// A publisher's P-256 public key from its PEM file, as `openssl pkey
// -pubout` writes it, read by the rules of the release's key checker
// (tools/manifest_keys.py): a file the release refuses is refused here, in
// its words.
#include <string>

#include "update/ManifestPublicKey.h"

// False for a file the release refuses; why is then the checker's reason,
// which names the file as path spells it.
bool ReadPublicKeyFile(const char* path, ManifestPublicKey& key, std::string& why);
