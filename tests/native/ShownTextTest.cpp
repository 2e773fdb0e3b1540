// A caption as the system shows it: what the window's lines and the site
// captions look like, and so what a screen reader is given to read.
#include "ui/ShownText.h"

#include <gtest/gtest.h>

namespace {

struct ShownCase {
    const char* text;
    const char* shown;
    bool hid;
};

TEST(ShownTextTest, FollowsTheMnemonicRules)
{
    const ShownCase cases[] = {
        {"Zelmo RezuvIrad 12.1 is released.", "Zelmo RezuvIrad 12.1 is released.", false},
        {"R&D build", "RD build", true},          // a single "&" hides and underlines the next one
        {"R&&D build", "R&D build", false},       // "&&" shows one
        {"R&&&D", "R&D", true},                   // "&&" then a single one
        {"12.1 &", "12.1 &", false},              // nothing after it to underline: it shows
        {"&&&", "&&", false},
        {"", "", false},
    };
    for (const ShownCase& c : cases) {
        bool hid = !c.hid;
        EXPECT_EQ(ShownText(c.text, &hid).str(), c.shown) << c.text;
        EXPECT_EQ(hid, c.hid) << c.text;
    }
    EXPECT_EQ(ShownText("x&y").str(), "xy");
}

// Active Accessibility's name for a control: its text with the first "&"
// taken out, and only the first (Windows' proxy and Wine's oleacc alike).
std::string NameOf(const std::string& text)
{
    std::string name = text;
    size_t at = name.find('&');
    if (at != std::string::npos)
        name.erase(at, 1);
    return name;
}

TEST(ShownTextTest, AScreenReaderNamesAnAccessibleCaptionAsTheLineIsShown)
{
    const struct {
        const char* display;  // what the manifest gives
        const char* shown;    // what the face shows, and so the name
    } cases[] = {
        {"Codec Pack 12.1", "Codec Pack 12.1"},
        {"R&D 12.1", "RD 12.1"},                // the one "&" is hidden: none to read
        {"Tom && Jerry", "Tom & Jerry"},        // one "&"
        {"A && B && C", "A & B & C"},           // two
        {"A && B && C && D", "A & B & C & D"},  // three
        {"R&&&&D", "R&&D"},                     // "&&"
        {"&&12.1", "&12.1"},                    // an "&" first
        {"R&D && Tom &&&Jerry 12.1 &&&& &", "RD & Tom &Jerry 12.1 && &"},  // mixed, a last "&" shows
    };
    for (const auto& c : cases) {
        const CString shown = ShownText(c.display);
        EXPECT_EQ(shown.str(), c.shown) << c.display;
        EXPECT_EQ(NameOf(AccessibleCaption(shown).str()), c.shown) << c.display;
    }
    // Words without an "&" are the text as they are.
    EXPECT_EQ(AccessibleCaption("Would you like to download?").str(), "Would you like to download?");
    EXPECT_EQ(AccessibleCaption("A & B").str(), "&A & B");
}

}  // namespace
