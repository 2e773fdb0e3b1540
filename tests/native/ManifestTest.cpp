/*
 * Runs ParseManifest on whole texts and checks what callers can observe: the result, the fields of
 * UpdateInfo and the wait cursor. Bytes and Utf16 build the inputs, zero bytes included, and the
 * cursor counts come from the platform layer that the reader calls. One group of tests fixes what
 * happens to an UpdateInfo that already holds values, another feeds in very deep, very long or
 * broken texts. UpdateInfo's own layout is checked too, since its names and links can be reached
 * both as two arrays and as pairs.
 */
#include <gtest/gtest.h>

#include <string>

#include "update/Manifest.h"
#include "update/ManifestPlatform.h"

namespace {

// Passes the length along, because a CString made from a bare pointer would end at the first zero
// byte, and in UTF-16 text that is the second byte of the first letter.
CString Bytes(const std::string& bytes)
{
    return CString(bytes.data(), static_cast<int>(bytes.size()));
}

// Writes the byte order mark FF FE, then each character as its low byte and a zero, so "<r/>"
// takes 10 bytes. This holds for ASCII only.
std::string Utf16(const std::string& ascii)
{
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

const char kManifest[] =
    "<r><VERSION><INT>12</INT><DISPLAY>1.2</DISPLAY></VERSION>"
    "<SITE><URL><NAME>a</NAME><LINK>la</LINK></URL><URL><NAME>b</NAME><LINK>lb</LINK></URL></SITE></r>";

}  // namespace

TEST(ParseManifest, ShowsTheWaitCursorAndPutsItBackOnEveryPath)
{
    std::string shortUtf16 = Utf16("<r/>") + std::string(2, '\0') + std::string(100, 'x');  // converts far too short
    const std::string texts[] = {"", "no markup", "\xFF\xFE<", shortUtf16, "<r>", "<r/>", kManifest};
    for (const std::string& text : texts) {
        // The count is compared with its value before the call, since it keeps growing from text
        // to text. One more shown and none still showing means the cursor was set once and put
        // back.
        int shown = WaitCursorShowCount();
        UpdateInfo info;
        ParseManifest(Bytes(text), info);
        EXPECT_EQ(WaitCursorShowCount(), shown + 1) << text;
        EXPECT_EQ(WaitCursorsShowing(), 0) << text;
    }
}

TEST(ParseManifest, WritesOnlyWhatItReads)
{
    // Values that no text here contains, so a field left alone can be told from one written. Slot
    // 5 lies beyond the two sites of kManifest.
    auto prefilled = [] {
        UpdateInfo info;
        info.siteCount = 0;
        info.versionNumber = 77;
        info.displayVersion = "old";
        info.sites.names[0] = "old name";
        info.sites.links[0] = "old link";
        info.sites.names[5] = "slot 5";
        return info;
    };

    // Refused: every field as it was.
    for (const std::string& text : {std::string(), std::string("\xFF\xFE<"), Utf16("<r/>") + std::string(2, '\0') + std::string(100, 'x')}) {
        UpdateInfo info = prefilled();
        EXPECT_FALSE(ParseManifest(Bytes(text), info));
        EXPECT_EQ(info.versionNumber, 77);
        EXPECT_EQ(info.displayVersion.str(), "old");
        EXPECT_EQ(info.sites.names[0].str(), "old name");
    }

    // Read: the fields of the steps reached, and the slots in use.
    UpdateInfo info = prefilled();
    EXPECT_TRUE(ParseManifest(kManifest, info));
    EXPECT_EQ(info.siteCount, 2);
    EXPECT_EQ(info.versionNumber, 12);
    EXPECT_EQ(info.displayVersion.str(), "1.2");
    EXPECT_EQ(info.sites[1].name.str(), "b");
    EXPECT_EQ(info.sites[1].link.str(), "lb");
    // Slots past siteCount keep their old content, so a caller must stop at siteCount and not look
    // for an empty name.
    EXPECT_EQ(info.sites.names[5].str(), "slot 5");
}

TEST(UpdateInfo, KeepsAllNamesThenAllLinks)
{
    UpdateInfo info;
    // The first link follows directly after the last name, so the two arrays form one block.
    EXPECT_EQ(&info.sites.links[0], &info.sites.names[0] + kMaxDownloadSites);
    info.sites.names[99] = "n";
    info.sites.links[99] = "l";
    EXPECT_EQ(info.sites[99].name.str(), "n");
    EXPECT_EQ(info.sites[99].link.str(), "l");
}

TEST(ParseManifest, Utf16CharactersOutsideTheCodePageBecomeItsDefaultCharacter)
{
    // The native stand-in is a single-byte code page of the first 256 code points.
    std::string text = Utf16("<r><VERSION><INT>1</INT><DISPLAY>");
    // Four UTF-16 units, low byte first; the length is given because zero bytes are among them.
    // U+4E2D becomes one question mark and the surrogate pair two, one per unit, which makes the
    // three expected.
    text += std::string("\xE9\x00\x2D\x4E\x3D\xD8\x00\xDE", 8);  // U+00E9, U+4E2D, a surrogate pair
    // Skips the second byte order mark, which would otherwise land in the middle of the text.
    text += Utf16("</DISPLAY></VERSION></r>").substr(2);
    UpdateInfo info;
    EXPECT_TRUE(ParseManifest(Bytes(text), info));
    EXPECT_EQ(info.displayVersion.str(), "\xE9???");
}

// Whatever the body, reading ends in a result, without reading outside the
// text (the sanitizers watch) and without recursion deep enough to matter.
TEST(ParseManifest, HostileTextsEndInAResult)
{
    // Deep enough that a reader spending a stack frame on each level would be likely to run out of
    // stack.
    const int depth = 200000;
    std::string deep;
    for (int i = 0; i < depth; ++i)
        deep += "<SITE>";
    deep += "<URL><NAME>n</NAME></URL>";
    for (int i = 0; i < depth; ++i)
        deep += "</SITE>";

    // Far more entries than there are slots: the text is still accepted and the count stops at
    // 100.
    std::string manyUrls = "<r><VERSION/><SITE>";
    for (int i = 0; i < 300000; ++i)
        manyUrls += "<URL/>";
    manyUrls += "</SITE></r>";

    // Cutting the last > from deep leaves a tag open, so that text is refused. Placed inside
    // another SITE, its nested URL is not counted and only the one directly below the outer SITE
    // is, giving 1.
    struct Case {
        std::string text;
        bool result;
        int siteCount;
    } cases[] = {
        {deep, true, 0},
        {deep.substr(0, deep.size() - 1), false, 0},
        {"<r><VERSION/><SITE>" + deep + "<URL/></SITE></r>", true, 1},
        {manyUrls, true, 100},
        {std::string(1 << 20, '<'), false, 0},
        {"<r a='" + std::string(1 << 20, '>') + "'/>", true, 0},
        {"<r><VERSION><INT>" + std::string(1 << 20, '9') + "</INT></VERSION></r>", true, 0},
        {"<r>" + std::string(1 << 20, '&') + "</r>", true, 0},
        {"<r><!--" + std::string(1 << 20, '-') + "</r>", false, 0},
        {"<r>" + std::string(1 << 20, ']') + "</r>", true, 0},
        {"\xFF\xFE" + std::string(1 << 20, '\xFF'), false, 0},
    };
    for (const Case& c : cases) {
        UpdateInfo info;
        // Only the first 40 characters go into a failure message, as these texts run to a megabyte
        // and more.
        EXPECT_EQ(ParseManifest(Bytes(c.text), info), c.result) << c.text.substr(0, 40);
        EXPECT_EQ(info.siteCount, c.siteCount) << c.text.substr(0, 40);
    }
}
