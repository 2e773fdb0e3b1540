#pragma once
// JSON string literal of 8-bit text: each byte maps to the code point of the
// same value (Latin-1), so the bytes survive exactly.
#include <cstdio>
#include <string>

inline std::string JsonText(const char* bytes, size_t length)
{
    std::string out = "\"";
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c >= 0x7F) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                out += esc;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

inline std::string JsonText(const std::string& text)
{
    return JsonText(text.data(), text.size());
}
