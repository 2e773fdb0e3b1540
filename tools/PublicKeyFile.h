#pragma once
// A publisher's P-256 public key from its PEM file, as `openssl pkey
// -pubout` writes it.
#include <string>

#include "update/ManifestPublicKey.h"

// False, with why, for a file that cannot be read or holds no such key.
bool ReadPublicKeyFile(const char* path, ManifestPublicKey& key, std::string& why);
