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

TEST(ShownTextTest, ALiteralCaptionShowsItsWordsAsTheyAre)
{
    for (const char* words : {"R&D", "&", "a && b", "no ampersand", ""}) {
        bool hid = true;
        EXPECT_EQ(ShownText(LiteralCaption(words), &hid).str(), words);
        EXPECT_FALSE(hid) << words;
    }
    EXPECT_EQ(LiteralCaption("R&D &").str(), "R&&D &&");
}

}  // namespace
