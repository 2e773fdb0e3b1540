// libFuzzer target: any body ends in a result and an UpdateInfo that obeys
// its limits, with nothing read outside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "update/Manifest.h"
#include "update/Markup.h"
#include "tests/native/ShiftJis.h"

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

}  // namespace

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

    WalkWithCursor(text);
    return 0;
}
