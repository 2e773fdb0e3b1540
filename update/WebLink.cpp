#include "update/WebLink.h"

namespace {

bool StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix) {
        char c = *text;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != *prefix)
            return false;
    }
    return true;
}

}  // namespace

bool IsWebLink(const char* link)
{
    return link && (StartsWithNoCase(link, "http://") || StartsWithNoCase(link, "https://"));
}
