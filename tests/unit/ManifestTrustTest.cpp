// The signature check with the system's own crypto (CNG), on a manifest that
// `openssl dgst -sha256 -sign` signed with a throwaway P-256 key.
#include "update/ManifestTrust.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/fixtures/ShortScalarSignature.h"
#include "update/EcdsaVerify.h"

namespace {

// Turns 128 hex digits into the 64 key bytes, two digits to a byte, with the rest of the structure
// zeroed. The text must have all 128, since the loop does not look for its end.
ManifestPublicKey Key(const char* hex)
{
    ManifestPublicKey key = {};
    for (int i = 0; i < 64; ++i)
        key.xy[i] = static_cast<unsigned char>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
    return key;
}

// The key that signed, and another.
const ManifestPublicKey kSigner = Key("af21eac4d55f168a3dbd86c0fd48e35f696cfc2e1d102de28b928e489566c317"
                                      "5558bd5ff1e7124d53d1305901b0b17020a6b9ef011eeafc9a9ab262ecc17d5b");
const ManifestPublicKey kOther = Key("d349d0513baa70a9e3be43b20c04e01f79c6292bc6fad9a99d2647fb87a4f4b6"
                                     "b17b45f7f24fb6226928f2625e78192bb6ca104ed6964396a98730c7a8b82664");

// The line feed at the end belongs to the signed bytes, so it counts in signedLength and comes
// back from SignedManifestPart.
const std::string kSignedPart = "<ORDER><VERSION><INT>1300</INT></VERSION></ORDER>\n";
const std::string kComment =
    "<!-- signature: ecdsa-p256-sha256 "
    "MEYCIQDPBdG8KwcsxYtbgna6vtXfesKhRDcDMAnqzOHUYgYirAIhAJGLkkn5nHfDpxTgvd25w02FHLaOANhZIOGckTD/WIaz -->";
// Must stay below the two strings it joins, because objects like these are initialised in the
// order they stand in the file. The line end after the comment is not signed, yet white space
// there is accepted.
const std::string kBody = kSignedPart + kComment + "\r\n";

}  // namespace

TEST(ManifestTrustTest, OnlyWhatTheKeySignedIsRead)
{
    EXPECT_EQ(SignedManifestPart(kBody, &kSigner, 1).str(), kSignedPart);
    // Either key of a build that carries two.
    const ManifestPublicKey both[] = {kOther, kSigner};
    // The signer is second in the array, so the first key has to fail without ending the search,
    // and the reported key is the index 1.
    const ManifestTrust trust = CheckManifestSignature(kBody, both, 2);
    EXPECT_EQ(trust.check, SignatureCheck::Verified);
    EXPECT_EQ(trust.key, 1);
    EXPECT_EQ(trust.signedLength, kSignedPart.size());
}

TEST(ManifestTrustTest, NothingElseIsRead)
{
    std::string changed = kBody;
    // The version becomes 9300: the length stays the same and a single signed byte differs.
    changed[kSignedPart.find("1300")] = '9';
    std::string space = kBody;
    // The space goes in just before the final line feed, showing that white space inside the
    // signed part counts as well.
    space.insert(kSignedPart.size() - 1, " ");
    std::string signatureByte = kBody;
    // Twenty Base64 letters are 15 bytes, which lies inside r, past the DER headers. Swapping one
    // letter for another keeps the encoding well formed, so the result is Failed and not None.
    const size_t inR = kSignedPart.size() + kComment.find("MEYC") + 20;
    signatureByte[inR] = signatureByte[inR] == 'A' ? 'B' : 'A';
    const struct {
        const char* what;
        std::string body;
        const ManifestPublicKey* key;
        // Failed means a signature was found but did not verify with the key; None means no
        // signature stands at the end of the text. Neither lets any of the body through.
        SignatureCheck check;
    } cases[] = {
        {"another key", kBody, &kOther, SignatureCheck::Failed},
        {"a changed version", changed, &kSigner, SignatureCheck::Failed},
        {"a space added", space, &kSigner, SignatureCheck::Failed},
        {"a changed signature", signatureByte, &kSigner, SignatureCheck::Failed},
        {"unsigned", kSignedPart, &kSigner, SignatureCheck::None},
        {"markup after the signature", kBody + "<ORDER/>", &kSigner, SignatureCheck::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckManifestSignature(c.body, c.key, 1).check, c.check) << c.what;
        EXPECT_TRUE(SignedManifestPart(c.body, c.key, 1).IsEmpty()) << c.what;
    }
    EXPECT_TRUE(SignedManifestPart(kBody, nullptr, 0).IsEmpty());
}

TEST(ManifestTrustTest, ASignatureWithAShortScalarVerifies)
{
    // A DER integer is written without its leading zero bytes, so a number shorter than 32 bytes
    // has to be padded at the front again before a verifier that wants fixed-size halves can use
    // it.
    const ManifestPublicKey key = Key(short_scalar::kPublicKey);
    const std::string signedPart = short_scalar::kSignedPart;
    const std::string body =
        signedPart + "<!-- signature: ecdsa-p256-sha256 " + short_scalar::kSignature + " -->\n";
    const ManifestTrust trust = CheckManifestSignature(body, &key, 1);
    EXPECT_EQ(trust.check, SignatureCheck::Verified);
    EXPECT_EQ(SignedManifestPart(body, &key, 1).str(), signedPart);
    // The same body under a different key must fail, so the success above depends on the key.
    EXPECT_EQ(CheckManifestSignature(body, &kSigner, 1).check, SignatureCheck::Failed);
}

TEST(ManifestTrustTest, Sha256OfTheSystem)
{
    uint8_t digest[32];
    ASSERT_TRUE(Sha256("abc", 3, digest));
    // The published SHA-256 test value for "abc".
    const uint8_t abc[32] = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
                             0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
    EXPECT_EQ(std::memcmp(digest, abc, 32), 0);
}
