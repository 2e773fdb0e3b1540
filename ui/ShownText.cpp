/*
 * Works out which ampersands of a caption show, and guards those meant literally.
 */
#include "ui/ShownText.h"

CString ShownText(const CString& text, bool* hidAmpersand)
{
    const std::string& from = text.str();
    std::string shown;
    bool hid = false;
    for (size_t i = 0; i < from.size(); ++i) {
        if (from[i] == '&' && i + 1 < from.size()) {
            // Skips the first of the pair, so "R&&D &Go" gives "R&D Go" and sets hid.
            ++i;
            hid |= from[i] != '&';
        }
        shown += from[i];
    }
    if (hidAmpersand)
        *hidAmpersand = hid;
    return CString(std::move(shown));
}

CString AccessibleCaption(const CString& words)
{
    if (words.str().find('&') == std::string::npos)
        return words;
    return CString("&" + words.str());
}
