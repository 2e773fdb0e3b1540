#include "update/ManifestSignature.h"

#include <cstring>

namespace {

const char kCommentStart[] = "<!-- signature: ecdsa-p256-sha256 ";
const char kCommentEnd[] = " -->";

// The order n of P-256's base point: r and s lie in 1..n-1.
const uint8_t kP256Order[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xBC, 0xE6, 0xFA, 0xAD, 0xA7, 0x17, 0x9E, 0x84, 0xF3, 0xB9, 0xCA, 0xC2, 0xFC, 0x63, 0x25, 0x51,
};

bool IsTrailingSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// One DER INTEGER at der[at], a positive one in minimal form, into out as
// 32 big-endian bytes; at moves past it.
bool ReadScalar(const std::string& der, size_t& at, uint8_t out[32])
{
    if (at + 2 > der.size() || static_cast<uint8_t>(der[at]) != 0x02)
        return false;
    const size_t length = static_cast<uint8_t>(der[at + 1]);
    at += 2;
    // Short-form lengths only: a P-256 scalar never needs the long form.
    if (length == 0 || length > 33 || at + length > der.size())
        return false;
    const uint8_t* value = reinterpret_cast<const uint8_t*>(der.data()) + at;
    at += length;
    if (value[0] & 0x80)
        return false;  // negative
    size_t size = length;
    if (value[0] == 0 && size > 1) {
        // A leading zero only where the next byte would read as negative.
        if (!(value[1] & 0x80))
            return false;
        ++value;
        --size;
    }
    if (size > 32)
        return false;
    std::memset(out, 0, 32);
    std::memcpy(out + 32 - size, value, size);
    // Minimal DER leaves one spelling of zero, 02 01 00: refused here, by value.
    bool zero = true;
    for (int i = 0; i < 32; ++i)
        zero = zero && out[i] == 0;
    return !zero && std::memcmp(out, kP256Order, 32) < 0;
}

}  // namespace

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool DecodeBase64(const std::string& text, std::string& bytes)
{
    bytes.clear();
    if (text.empty() || text.size() % 4 != 0)
        return false;
    const size_t padding = text[text.size() - 1] != '=' ? 0 : text[text.size() - 2] != '=' ? 1 : 2;
    const size_t digits = text.size() - padding;
    uint32_t bits = 0;
    int held = 0;
    for (size_t i = 0; i < digits; ++i) {
        const int value = Base64Value(text[i]);
        if (value < 0)
            return false;  // also a '=' before the end
        bits = bits << 6 | static_cast<uint32_t>(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes += static_cast<char>(bits >> held & 0xFF);
        }
    }
    // Two or four bits are left over before padding; a second spelling of
    // the same bytes would set them.
    return (bits & ((1u << held) - 1)) == 0;
}

bool EcdsaP256SignatureFromDer(const std::string& der, uint8_t rs[64])
{
    // A SEQUENCE of two INTEGERs, at most 2 + 2 x 35 bytes: short-form length.
    if (der.size() < 2 || static_cast<uint8_t>(der[0]) != 0x30 || (der[1] & 0x80) ||
        static_cast<size_t>(der[1]) != der.size() - 2)
        return false;
    size_t at = 2;
    return ReadScalar(der, at, rs) && ReadScalar(der, at, rs + 32) && at == der.size();
}

bool FindManifestSignature(const std::string& body, ManifestSignature& signature)
{
    size_t end = body.size();
    while (end > 0 && IsTrailingSpace(body[end - 1]))
        --end;
    const size_t endLength = sizeof kCommentEnd - 1;
    if (end < endLength || body.compare(end - endLength, endLength, kCommentEnd) != 0)
        return false;
    // Base64 holds no '<', '!' or '-': the comment opens at the last "<!--".
    const size_t start = body.rfind("<!--", end - endLength);
    const size_t startLength = sizeof kCommentStart - 1;
    if (start == std::string::npos || start + startLength > end - endLength ||
        body.compare(start, startLength, kCommentStart) != 0)
        return false;
    std::string der;
    if (!DecodeBase64(body.substr(start + startLength, end - endLength - start - startLength), der) ||
        !EcdsaP256SignatureFromDer(der, signature.rs))
        return false;
    signature.signedLength = start;
    return true;
}
