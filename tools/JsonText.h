#pragma once
// JSON string literal of text in which each unit, a byte or a UTF-16 unit,
// stands for the code point of the same value: bytes map as Latin-1, so
// they survive exactly, and wide text is Unicode as it is.
#include <cstdio>
#include <string>
#include <type_traits>

template <typename Unit>
std::string JsonText(const Unit* units, size_t length)
{
    std::string out = "\"";
    for (size_t i = 0; i < length; ++i) {
        const unsigned c = static_cast<std::make_unsigned_t<Unit>>(units[i]);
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

inline std::string JsonText(const std::wstring& text)
{
    return JsonText(text.data(), text.size());
}
