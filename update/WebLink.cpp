/*
 * Trims the link, requires one of two schemes, then copies it byte by byte, encoding or refusing
 * on the way.
 */
#include "update/WebLink.h"

#include <cstring>

namespace {

bool StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix) {
        char c = *text;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        // The prefix must be lower case, as just the text is folded. A shorter text stops here on
        // its zero byte.
        if (c != *prefix)
            return false;
    }
    return true;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsControl(char c)
{
    // Where char is signed, bytes from 0x80 up would be negative and pass for control characters.
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

}  // namespace

CString WebLinkToOpen(const char* link)
{
    if (!link)
        return CString();
    const char* first = link;
    const char* end = link + std::strlen(link);
    while (first < end && IsSpace(*first))
        ++first;
    while (end > first && IsSpace(end[-1]))
        --end;
    const CString trimmed(first, static_cast<int>(end - first));

    size_t scheme = StartsWithNoCase(trimmed, "http://") ? 7 : StartsWithNoCase(trimmed, "https://") ? 8 : 0;
    if (scheme == 0 || trimmed.str().size() == scheme)
        return CString();

    CString opened;
    for (char c : trimmed.str()) {
        if (c == ' ')
            opened += "%20";
        else if (c == '"')
            opened += "%22";
        else if (IsControl(c))
            return CString();
        else
            opened += c;
    }
    return opened;
}
