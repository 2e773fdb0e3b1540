/*
 * Checks how a signature is found in the comment that ends a manifest and turned into the 64 bytes
 * r || s. Small builders assemble DER by hand, EncodeBase64 turns it into text and Comment wraps
 * it, so each case can break a single layer: the comment's form, the base64 or the DER.
 * FindManifestSignature runs all the layers together and also reports how many bytes before the
 * comment are signed, while DecodeBase64 and EcdsaP256SignatureFromDer are tested on their own as
 * well. No curve arithmetic happens here: the tests settle which bytes count as a signature, not
 * whether one matches a key.
 */
#include "update/ManifestSignature.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/fixtures/ShortScalarSignature.h"
#include "tests/native/Base64Encode.h"

namespace {

// Reads two digits at a time, so "cf05" gives the bytes CF 05. An odd last digit would be dropped
// silently, so constants need an even length.
std::string Hex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Writes tag 02, a one-byte length and the content as given. It adds no leading zero and corrects
// nothing, which lets the cases below build malformed integers; contents must stay under 128 bytes
// for the length to be a valid short form.
std::string Integer(const std::string& content)
{
    return "\x02" + std::string(1, static_cast<char>(content.size())) + content;
}

// Same layout with tag 30, and again the content must stay under 128 bytes.
std::string Sequence(const std::string& content)
{
    return "\x30" + std::string(1, static_cast<char>(content.size())) + content;
}

// What `openssl dgst -sha256 -sign` wrote for one P-256 key: both integers
// with their high bit set, so each takes a leading zero.
const std::string kR = Hex("cf05d1bc2b072cc58b5b8276babed5df7ac2a14437033009eacce1d4620622ac");
const std::string kS = Hex("918b9249f99c77c3a714e0bdddb9c34d851cb68e00d85920e19c9130ff5886b3");
// Each integer is 2 + 33 bytes, so the sequence holds 70 (0x46) and the whole signature 72. It has
// to be defined after kR and kS, since objects in one file are initialized in order.
const std::string kDer = Sequence(Integer(std::string(1, '\0') + kR) + Integer(std::string(1, '\0') + kS));
// The order n of the curve's base point, and n - 1.
const std::string kOrder = Hex("ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551");
// The largest scalar still in range, next to kOrder, the smallest one above it.
const std::string kOrderLess1 = Hex("ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632550");

const std::string kSigned = "<ORDER><VERSION><INT>1300</INT></VERSION></ORDER>\n";

// The exact form, with one space at each gap. The refused cases that need another spacing or
// algorithm spell the comment out instead.
std::string Comment(const std::string& base64)
{
    return "<!-- signature: ecdsa-p256-sha256 " + base64 + " -->";
}

}  // namespace

TEST(ManifestSignatureTest, TheCommentThatEndsTheBodySignsEverythingBeforeIt)
{
    // Spaces, tabs, carriage returns and line feeds may follow the comment, and none of them
    // changes the signed length.
    for (const char* after : {"", "\n", "\r\n", " \t\r\n \n"}) {
        ManifestSignature signature;
        ASSERT_TRUE(FindManifestSignature(kSigned + Comment(EncodeBase64(kDer)) + after, signature)) << after;
        // Counts up to the first character of the comment, so the line feed that ends kSigned is
        // signed too.
        EXPECT_EQ(signature.signedLength, kSigned.size());
        EXPECT_EQ(std::string(reinterpret_cast<char*>(signature.rs), 32), kR);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(signature.rs + 32), 32), kS);
    }
    // Nothing before it: an empty signed part, still in the exact form.
    ManifestSignature signature;
    ASSERT_TRUE(FindManifestSignature(Comment(EncodeBase64(kDer)), signature));
    EXPECT_EQ(signature.signedLength, 0u);
    // An earlier comment of the same shape is part of what is signed.
    const std::string twice = kSigned + Comment("AAAA") + "\n" + Comment(EncodeBase64(kDer));
    // The last comment is the signature. The signed length therefore covers kSigned, the whole
    // "AAAA" comment and the line feed after it.
    ASSERT_TRUE(FindManifestSignature(twice, signature));
    EXPECT_EQ(signature.signedLength, twice.size() - Comment(EncodeBase64(kDer)).size());
}

TEST(ManifestSignatureTest, AnythingButTheExactFormIsNoSignature)
{
    // 72 bytes encode to 96 characters without padding. Dropping 4 leaves 92, which is still valid
    // base64 for 69 bytes, so only the DER check can refuse it; dropping 1 leaves 95, which
    // already fails as base64.
    const std::string good = EncodeBase64(kDer);
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"unsigned", kSigned},
        {"markup after the comment", kSigned + Comment(good) + "\n<ORDER/>"},
        {"a comment after it", kSigned + Comment(good) + "<!-- -->"},
        {"a byte after it", kSigned + Comment(good) + "\n."},
        {"a zero byte after it", kSigned + Comment(good) + std::string(1, '\0')},
        {"a vertical tab after it", kSigned + Comment(good) + "\v"},
        {"another algorithm", kSigned + "<!-- signature: ecdsa-p384-sha384 " + good + " -->"},
        {"the algorithm in capitals", kSigned + "<!-- signature: ECDSA-P256-SHA256 " + good + " -->"},
        {"two spaces", kSigned + "<!-- signature: ecdsa-p256-sha256  " + good + " -->"},
        {"a tab for a space", kSigned + "<!-- signature:\tecdsa-p256-sha256 " + good + " -->"},
        {"no space before -->", kSigned + "<!-- signature: ecdsa-p256-sha256 " + good + "-->"},
        {"no signature in it", kSigned + "<!-- signature: ecdsa-p256-sha256  -->"},
        {"a line break inside the base64", kSigned + Comment(good.substr(0, 40) + "\n" + good.substr(40))},
        {"a character outside base64", kSigned + Comment("*" + good.substr(1))},
        {"the URL-safe alphabet", kSigned + Comment(good.substr(0, 10) + "-_" + good.substr(12))},
        {"truncated", kSigned + Comment(good.substr(0, good.size() - 4))},
        {"cut mid-quantum", kSigned + Comment(good.substr(0, good.size() - 1))},
        {"not a signature at all", kSigned + Comment(EncodeBase64("hello, world"))},
    };
    // A new result for each case, so nothing found earlier can carry over.
    for (const auto& c : cases) {
        ManifestSignature signature;
        EXPECT_FALSE(FindManifestSignature(c.body, signature)) << c.what;
    }
}

TEST(ManifestSignatureTest, Base64IsStrict)
{
    // In "Zg==" the g is 32, binary 100000: its top two bits finish the byte and the other four
    // are zero. In "Zh==" the h is 33, so a leftover bit is set; accepting it would give one byte
    // two spellings.
    const struct {
        const char* text;
        bool ok;
        const char* bytes;
    } cases[] = {
        {"Zg==", true, "f"},
        {"Zm8=", true, "fo"},
        {"Zm9v", true, "foo"},
        {"Zm9vYmFy", true, "foobar"},
        {"", false, ""},
        {"Zg", false, ""},         // no padding
        {"Zg=", false, ""},        // short padding
        {"Zg===", false, ""},
        {"Zh==", false, ""},       // the bits padding leaves over are set
        {"Zm9=", false, ""},
        {"Z===", false, ""},
        {"Zg==Zg==", false, ""},   // padding inside
        {"Zm 9v", false, ""},
    };
    for (const auto& c : cases) {
        std::string bytes;
        EXPECT_EQ(DecodeBase64(c.text, bytes), c.ok) << c.text;
        // After a refusal nothing is expected of the output, so the bytes are compared only on
        // success.
        if (c.ok)
            EXPECT_EQ(bytes, c.bytes) << c.text;
    }
}

TEST(ManifestSignatureTest, OnlyMinimalDerWithScalarsInRange)
{
    // Made with a count because the literal "\0" would turn into an empty string.
    const std::string zero(1, '\0');
    const std::string one(1, '\x01');
    const std::string r = zero + kR;
    const std::string s = zero + kS;
    // Each refused case departs from one valid signature in one respect. Some rules behind them:
    // kR starts with CF, so without its zero byte DER reads it as negative; a zero byte before a
    // byte below 0x80 is superfluous; a length of 0x46 is under 128 and may not use the long form
    // 81 46; and 02 21 promises 33 bytes where only 16 follow.
    const struct {
        const char* what;
        std::string der;
        bool ok;
    } cases[] = {
        {"openssl's", kDer, true},
        {"small scalars", Sequence(Integer(one) + Integer(one)), true},
        {"n - 1", Sequence(Integer(zero + kOrderLess1) + Integer(s)), true},
        {"r = 0", Sequence(Integer(zero) + Integer(s)), false},
        {"s = 0", Sequence(Integer(r) + Integer(zero)), false},
        {"s = n", Sequence(Integer(r) + Integer(zero + kOrder)), false},
        {"r above n", Sequence(Integer(zero + Hex("ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff")) +
                               Integer(s)), false},
        {"r without its leading zero: negative", Sequence(Integer(kR) + Integer(s)), false},
        {"a needless leading zero", Sequence(Integer(zero + zero + kR.substr(1)) + Integer(s)), false},
        {"a needless leading zero on a small scalar", Sequence(Integer(zero + one) + Integer(s)), false},
        {"an empty integer", Sequence(Integer("") + Integer(s)), false},
        {"a 33-byte scalar", Sequence(Integer(one + kR) + Integer(s)), false},
        {"one integer", Sequence(Integer(r)), false},
        {"three integers", Sequence(Integer(r) + Integer(s) + Integer(one)), false},
        {"a byte after the sequence", kDer + '\0', false},
        {"a byte left inside it", Sequence(Integer(r) + Integer(s) + '\0'), false},
        {"the long form of a short length", "\x30\x81\x46" + kDer.substr(2), false},
        {"a bit string for an integer", Sequence("\x03" + Integer(r).substr(1) + Integer(s)), false},
        {"a set for the sequence", "\x31" + kDer.substr(1), false},
        {"a length past the end", kDer.substr(0, kDer.size() - 1), false},
        {"an integer's length past the end of the sequence", Sequence("\x02\x21" + r.substr(0, 16)), false},
    };
    // Each encoding is judged twice, directly and inside a comment, so the two entry points cannot
    // drift apart.
    for (const auto& c : cases) {
        uint8_t rs[64];
        // A copy of the exact size: a read past its end leaves the
        // allocation, where the address sanitizer sees it.
        EXPECT_EQ(EcdsaP256SignatureFromDer(std::string(c.der.data(), c.der.size()), rs), c.ok) << c.what;
        // The same verdict through the comment.
        ManifestSignature signature;
        EXPECT_EQ(FindManifestSignature(kSigned + Comment(EncodeBase64(c.der)), signature), c.ok) << c.what;
    }
}

// DER drops the leading zero bytes of an integer, but r and s each own a fixed 32-byte half of rs.
// A scalar of 31 bytes must therefore be filled with a zero on the left.
TEST(ManifestSignatureTest, AShortScalarLandsRightAligned)
{
    // openssl's DER: r with its leading zero, s of 31 bytes.
    const std::string r = Hex("91f3b0cbf17e0ba7a8148edf1362ad80e6f36a258532c98a00f5eed70b4a98ed");
    // Written with its zero byte, as it has to appear in rs. The next byte, 45, has its high bit
    // clear, so DER stores only the 31 bytes from there on.
    const std::string s = Hex("0045a4a5ed6cf63c4e709aec6b5a7bba38c540859a4808a08d850a32432f12dd");
    std::string der;
    ASSERT_TRUE(DecodeBase64(short_scalar::kSignature, der));
    // Makes sure the fixture really holds a 31-byte s; otherwise the checks after it would pass
    // without touching the padding.
    ASSERT_EQ(der, Sequence(Integer(std::string(1, '\0') + r) + Integer(s.substr(1))));
    uint8_t rs[64];
    ASSERT_TRUE(EcdsaP256SignatureFromDer(der, rs));
    // Copied to the left instead, 45 would sit at rs[32] and the last byte would be left over.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rs), 64), r + s);
    // The same through the comment.
    const std::string body = std::string(short_scalar::kSignedPart) + Comment(short_scalar::kSignature) + "\n";
    ManifestSignature signature;
    ASSERT_TRUE(FindManifestSignature(body, signature));
    // The line feed added to the body stands after the comment and is not counted.
    EXPECT_EQ(signature.signedLength, std::strlen(short_scalar::kSignedPart));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(signature.rs), 64), r + s);
}
