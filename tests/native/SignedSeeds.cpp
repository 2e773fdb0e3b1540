/*
 * Checks the signature code against a fixed key and aborts the process when a property fails. For
 * an arbitrary text, a signature that is found gets encoded again from its raw numbers and
 * compared with the text, and a part that verifies must have the hash of a listed fixture. The
 * fixtures themselves are read from ZELMO_FIXTURES_DIR and must each verify.
 */
#include "tests/native/SignedSeeds.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/native/Base64Encode.h"
#include "tools/ReadWholeFile.h"
#include "update/EcdsaVerify.h"
#include "update/ManifestSignature.h"
#include "update/ManifestTrust.h"

namespace {

// Unlike assert, this also works in a build with NDEBUG, so a call inside the condition, such as
// Sha256, is made in every build.
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// The key that signed manifest-seeds/signed-*.xml and signature-seeds/; its
// private half was deleted, so no other body can carry its signature.
const ManifestPublicKey kSeedKey = {
    {0xfa, 0x1a, 0x11, 0x30, 0xdc, 0xd2, 0x1c, 0xd4, 0x22, 0x33, 0x1e, 0xbb, 0x13, 0xe0, 0x56, 0x92,
     0xbd, 0xa9, 0x65, 0xbd, 0xac, 0xe4, 0xfd, 0x2b, 0xe2, 0x6d, 0x78, 0x06, 0xa5, 0x47, 0x3a, 0xfe,
     0x5b, 0x2d, 0xcd, 0xa7, 0xae, 0x9e, 0xf6, 0xe2, 0x0f, 0x1c, 0xfb, 0xd4, 0xb6, 0xe1, 0x4d, 0x48,
     0x00, 0x41, 0x04, 0xb9, 0xb3, 0x62, 0xd9, 0x5f, 0x35, 0x42, 0xc5, 0x4b, 0x00, 0xc9, 0xcd, 0x77},
    "",
};
// Those files, under tests/fixtures, with the SHA-256 of the bytes before
// each one's signature comment.
const struct {
    const char* file;
    const char* signedPart;
} kSignedFixtures[] = {
    {"manifest-seeds/signed-upgrade.xml", "60b3746a003d39323b10277288cd66188a4cb139132df9d79c28d38da17bf594"},
    {"manifest-seeds/signed-links.xml", "ff9fe8b2b7797a626d4eef24b2e66f062a37b5ce810c85cb6854b57bc60cf64c"},
    {"signature-seeds/empty-order.xml", "0faaf687a86c0c0f260f672405e87b1a254fd82e37180e2d2a11dcf40244b481"},
    {"signature-seeds/one-site.xml", "0851152268d012585a82a11b68193c11548817f0b7827e6ba9db632c77cc0efc"},
};

std::string Sha256Hex(const std::string& bytes)
{
    uint8_t digest[32];
    Require(Sha256(bytes.data(), bytes.size(), digest));
    // 64 digits and a closing zero. Each snprintf writes two digits and a zero that the next one
    // overwrites; the last zero lands in hex[64]. The digits are lower case, as the listed hashes
    // are.
    char hex[65];
    for (int i = 0; i < 32; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return hex;
}

bool IsOneOfOurSignedParts(const std::string& bytes)
{
    const std::string hex = Sha256Hex(bytes);
    for (const auto& fixture : kSignedFixtures)
        if (hex == fixture.signedPart)
            return true;
    return false;
}

// Writes a 32-byte big-endian number as a DER INTEGER in its shortest form. Leading zero bytes go,
// but one is put back when the top bit is set, since DER would read the number as negative: a
// value of 0x80 becomes 02 02 00 80.
std::string MinimalInteger(const uint8_t* value)
{
    size_t skip = 0;
    // Stopping at 31 keeps one byte for a value of zero, which content[0] below relies on.
    while (skip < 31 && value[skip] == 0)
        ++skip;
    std::string content(reinterpret_cast<const char*>(value) + skip, 32 - skip);
    if (static_cast<uint8_t>(content[0]) & 0x80)
        content.insert(content.begin(), '\0');
    return std::string(1, '\x02') + static_cast<char>(content.size()) + content;
}

// Wraps r and s in a DER SEQUENCE. A single length byte is enough: each integer takes at most 2 +
// 33 = 35 bytes, so both take at most 70, under the 128 where the long form begins.
std::string Der(const uint8_t rs[64])
{
    const std::string both = MinimalInteger(rs) + MinimalInteger(rs + 32);
    return std::string(1, '\x30') + static_cast<char>(both.size()) + both;
}

}  // namespace

void RequireOnlySignedSeedsPass(const CString& text)
{
    const std::string& body = text.str();
    ManifestSignature signature;
    if (FindManifestSignature(body, signature)) {
        const std::string comment = "<!-- signature: ecdsa-p256-sha256 " + EncodeBase64(Der(signature.rs)) + " -->";
        // signedLength is where the comment starts. A text that ends before the whole comment also
        // compares unequal and aborts.
        Require(body.compare(signature.signedLength, comment.size(), comment) == 0);
        for (size_t i = signature.signedLength + comment.size(); i < body.size(); ++i)
            Require(body[i] == ' ' || body[i] == '\t' || body[i] == '\r' || body[i] == '\n');
    }
    // This runs even when no signature was found above. An empty part is a normal outcome for
    // arbitrary text; one that is returned must be the unaltered start of the body.
    const CString part = SignedManifestPart(text, &kSeedKey, 1);
    if (!part.IsEmpty()) {
        Require(IsOneOfOurSignedParts(part.str()));
        Require(body.compare(0, part.GetLength(), part.str()) == 0);
    }
}

void RequireEachSignedFixtureVerifies()
{
    for (const auto& fixture : kSignedFixtures) {
        std::string bytes;
        const std::string path = std::string(ZELMO_FIXTURES_DIR "/") + fixture.file;
        const bool read = ReadWholeFile(path.c_str(), bytes);
        const CString part = SignedManifestPart(CString(bytes.data(), static_cast<int>(bytes.size())), &kSeedKey, 1);
        // Catches three failures: a file that could not be read, a signature that was refused, and
        // a verified part whose hash is not the listed one.
        if (!read || part.IsEmpty() || Sha256Hex(part.str()) != fixture.signedPart) {
            std::fprintf(stderr, "%s does not verify with the key it was signed with\n", path.c_str());
            std::abort();
        }
    }
}
