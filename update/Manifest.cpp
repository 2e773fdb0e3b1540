#include "update/Manifest.h"

#include <string>
#include <utility>

#include "update/ManifestPlatform.h"
#include "update/Markup.h"
#include "update/NumberRules.h"

namespace {

// Only this much of the INT data takes part in the number.
const int kVersionDigitsRead = 259;

bool HasUtf16ByteOrderMark(const CString& text)
{
    return text.GetLength() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF &&
           static_cast<unsigned char>(text[1]) == 0xFE;
}

// The UTF-16LE text after the byte-order mark, in the thread's ANSI code
// page. The units end at the first zero unit or at the end of the text; an
// odd last byte is a unit with a zero high byte.
CString TextFromUtf16(const CString& text)
{
    const std::string& bytes = text.str();
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (size_t at = 2; at < bytes.size(); at += 2) {
        unsigned low = static_cast<unsigned char>(bytes[at]);
        unsigned high = at + 1 < bytes.size() ? static_cast<unsigned char>(bytes[at + 1]) : 0;
        char16_t unit = static_cast<char16_t>(low | high << 8);
        if (unit == 0)
            break;
        units += unit;
    }
    return ThreadAnsiFromUtf16(units.data(), static_cast<int>(units.size()));
}

}  // namespace

bool ParseManifest(CString text, UpdateInfo& info)
{
    ManifestWaitCursor waitCursor;

    const int length = text.GetLength();
    CString readable = HasUtf16ByteOrderMark(text) ? TextFromUtf16(text) : std::move(text);
    // A conversion far shorter than half the bytes means the UTF-16 text
    // was cut short (a zero unit early on): not worth reading.
    if (readable.GetLength() < length / 2 - 20)
        return false;

    CMarkup markup;
    markup.LoadText(std::move(readable));
    if (!markup.FindNextElement(""))
        return false;
    markup.EnterElement();

    // A missing element leaves the cursor where it was; the next search goes
    // on from there. That is part of the format, so no step is checked.
    markup.FindNextElement("VERSION");
    markup.EnterElement();
    markup.FindNextElement("INT");
    info.versionNumber = ParseDecimal(markup.ElementData().Left(kVersionDigitsRead));
    markup.FindNextElement("DISPLAY");
    info.displayVersion = markup.ElementData();
    markup.LeaveElement();

    markup.FindNextElement("SITE");
    markup.EnterElement();
    info.siteCount = 0;
    while (info.siteCount < kMaxDownloadSites && markup.FindNextElement("URL")) {
        markup.EnterElement();
        markup.FindNextElement("NAME");
        info.sites.names[info.siteCount] = markup.ElementData();
        markup.FindNextElement("LINK");
        info.sites.links[info.siteCount] = markup.ElementData();
        markup.LeaveElement();
        ++info.siteCount;
    }
    return true;
}
