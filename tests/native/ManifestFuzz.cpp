// libFuzzer target: any body ends in a result and an UpdateInfo that obeys
// its limits, with nothing read outside the text, and every link that would
// reach the browser is one web link argument; and a build with keys lets
// through only the signed bodies we made (SignedSeeds.h).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "update/Manifest.h"
#include "update/Markup.h"
#include "update/WebLink.h"
#include "tests/native/ShiftJis.h"
#include "tests/native/SignedSeeds.h"

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// Walks the first elements of the tree with every cursor operation.
void WalkWithCursor(const CString& text)
{
    static const LeadByteTable shiftJis = ShiftJisLeadBytes();
    CMarkup markup(shiftJis);
    markup.LoadText(text);
    int steps = 0;
    int depth = 0;
    while (steps++ < 300) {
        CString data = markup.ElementData();
        Require(data.GetLength() <= text.GetLength());
        if (markup.FindNextElement("")) {
            markup.EnterElement();
            ++depth;
        } else if (depth > 0) {
            markup.LeaveElement();
            --depth;
        } else {
            break;
        }
    }
}

// Written apart from the rule it checks.
bool StartsWithNoCase(const char* text, const char* lowerPrefix)
{
    for (; *lowerPrefix; ++text, ++lowerPrefix) {
        const char c = *text >= 'A' && *text <= 'Z' ? static_cast<char>(*text - 'A' + 'a') : *text;
        if (c != *lowerPrefix)
            return false;
    }
    return true;
}

// The string YES hands to ShellExecuteA for a site: nothing, or an http or
// https link with something after the scheme and nothing in it that could
// end the argument or start another (a space, a double quote, a control
// character).
void RequireOneWebLinkArgument(const CString& link)
{
    const CString opened = WebLinkToOpen(link);
    const char* handed = opened;
    const size_t length = std::strlen(handed);
    if (length == 0)
        return;
    const size_t scheme = StartsWithNoCase(handed, "http://") ? 7 : StartsWithNoCase(handed, "https://") ? 8 : 0;
    Require(scheme != 0 && length > scheme);
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(handed[i]);
        Require(c != ' ' && c != '"' && c >= 0x20 && c != 0x7F);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RequireEachSignedFixtureVerifies();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    CString text(reinterpret_cast<const char*>(bytes), static_cast<int>(size));

    UpdateInfo info;
    bool result = ParseManifest(text, info);
    Require(info.siteCount >= 0 && info.siteCount <= kMaxDownloadSites);
    if (!result) {
        Require(info.siteCount == 0 && info.versionNumber == 0 && info.displayVersion.IsEmpty());
        Require(info.sites.names[0].IsEmpty() && info.sites.links[0].IsEmpty());
    }
    for (int i = info.siteCount; i < kMaxDownloadSites; ++i)
        Require(info.sites.names[i].IsEmpty() && info.sites.links[i].IsEmpty());
    for (int i = 0; i < info.siteCount; ++i)
        RequireOneWebLinkArgument(info.sites.links[i]);

    WalkWithCursor(text);
    RequireOnlySignedSeedsPass(text);
    return 0;
}
