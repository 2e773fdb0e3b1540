#pragma once
// Base64 as RFC 4648 writes it, padded: the tests' and fuzzers' own writer,
// kept apart from the strict reader they check.
#include <cstddef>
#include <cstdint>
#include <string>

inline std::string EncodeBase64(const std::string& bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        uint32_t chunk = 0;
        for (size_t k = 0; k < 3; ++k)
            chunk = chunk << 8 | (k < n ? static_cast<uint8_t>(bytes[i + k]) : 0);
        for (size_t k = 0; k < 4; ++k)
            text += k <= n ? alphabet[chunk >> (18 - 6 * k) & 63] : '=';
    }
    return text;
}
