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

bool ReadManifest(CString text, UpdateInfo& info, ManifestReading* reading)
{
    ManifestWaitCursor waitCursor;

    const int length = text.GetLength();
    CString readable = HasUtf16ByteOrderMark(text) ? TextFromUtf16(text) : std::move(text);
    // A conversion far shorter than half the bytes means the UTF-16 text
    // was cut short (a zero unit early on): not worth reading.
    if (readable.GetLength() < length / 2 - 20)
        return false;

    CMarkup markup;
    if (reading)
        reading->textRead = readable;
    markup.LoadText(std::move(readable));
    if (!markup.FindNextElement("")) {
        if (reading) {
            reading->stoppedAt = markup.StoppedAt();
            reading->stopStatus = markup.StopStatus();
        }
        return false;
    }
    markup.EnterElement();

    // A missing element leaves the cursor where it was; the next search goes
    // on from there. That is part of the format, so no step is checked.
    markup.FindNextElement("VERSION");
    markup.EnterElement();
    const bool intFound = markup.FindNextElement("INT");
    const CString intData = markup.ElementData();
    info.versionNumber = ParseDecimal(intData.Left(kVersionDigitsRead));
    if (reading) {
        reading->intFound = intFound;
        reading->intData = intData;
    }
    markup.FindNextElement("DISPLAY");
    info.displayVersion = markup.ElementData();
    markup.LeaveElement();

    const bool siteFound = markup.FindNextElement("SITE");
    if (reading)
        reading->siteFound = siteFound;
    markup.EnterElement();
    info.siteCount = 0;
    while (info.siteCount < kMaxDownloadSites && markup.FindNextElement("URL")) {
        markup.EnterElement();
        const bool nameFound = markup.FindNextElement("NAME");
        info.sites.names[info.siteCount] = markup.ElementData();
        const bool linkFound = markup.FindNextElement("LINK");
        info.sites.links[info.siteCount] = markup.ElementData();
        if (reading) {
            reading->nameFound[info.siteCount] = nameFound;
            reading->linkFound[info.siteCount] = linkFound;
        }
        markup.LeaveElement();
        ++info.siteCount;
    }
    return true;
}

}  // namespace

bool HoldsManifestRoot(const CString& body)
{
    return body.Find("<ORDER>") >= 0;
}

bool ParseManifest(CString text, UpdateInfo& info)
{
    return ReadManifest(std::move(text), info, nullptr);
}

bool ParseManifest(CString text, UpdateInfo& info, ManifestReading& reading)
{
    return ReadManifest(std::move(text), info, &reading);
}
