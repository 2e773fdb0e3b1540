/*
 * Drives the cursor of CMarkup over short texts: load, search forward among the elements of one
 * level, enter or leave an element, and read the data of the current one. The tests pin what a
 * missed search or a refused text does to that cursor, and how the lead-byte table given to the
 * constructor changes which bytes count as markup. Children can be searched only after their
 * parent has been found and entered, so the calls within a test depend on their order.
 */
#include <gtest/gtest.h>

#include <string>

#include "update/Markup.h"
#include "tests/native/ShiftJis.h"

namespace {

// The result is empty both when no element is current and when the current one has children, so an
// empty string alone does not tell these apart.
std::string Data(const CMarkup& markup)
{
    return markup.ElementData().str();
}

}  // namespace

TEST(CMarkup, SearchesForwardAtOneLevelAndLeavesTheCursorOnAMiss)
{
    CMarkup markup(LeadByteTable{});
    ASSERT_TRUE(markup.LoadText("<r><A>first</A><B/><INTX>no</INTX><A>second</A></r>"));
    EXPECT_EQ(Data(markup), "");
    markup.EnterElement();  // no current element: nothing changes
    markup.LeaveElement();  // at the document: nothing changes
    // An empty name takes the next element whatever it is called. The root has to be made current
    // this way before EnterElement can go down to its children.
    ASSERT_TRUE(markup.FindNextElement(""));
    EXPECT_FALSE(markup.FindNextElement("")) << "only the root at the document level";
    markup.EnterElement();
    EXPECT_FALSE(markup.FindNextElement("INT")) << "names match whole";
    ASSERT_TRUE(markup.FindNextElement("A"));
    EXPECT_EQ(Data(markup), "first");
    ASSERT_TRUE(markup.FindNextElement("A"));
    EXPECT_EQ(Data(markup), "second");
    EXPECT_FALSE(markup.FindNextElement("A"));
    EXPECT_FALSE(markup.FindNextElement("B")) << "B lies before the current element";
    EXPECT_EQ(Data(markup), "second");
}

TEST(CMarkup, LeaveRemembersTheChildThatEnterMakesCurrentAgain)
{
    CMarkup markup(LeadByteTable{});
    ASSERT_TRUE(markup.LoadText("<r><V><a>1</a><b>2</b><c>3</c></V><S/></r>"));
    ASSERT_TRUE(markup.FindNextElement(""));
    markup.EnterElement();
    ASSERT_TRUE(markup.FindNextElement("V"));
    markup.EnterElement();
    EXPECT_EQ(Data(markup), "") << "entering makes no child current";
    ASSERT_TRUE(markup.FindNextElement("b"));
    markup.LeaveElement();
    EXPECT_EQ(Data(markup), "") << "V itself is current: it has children";
    // Only S follows V, so this misses. The miss must leave V current and b remembered, or the
    // EnterElement below would not come back to b.
    EXPECT_FALSE(markup.FindNextElement("V"));
    markup.EnterElement();
    EXPECT_EQ(Data(markup), "2") << "the remembered child is current again";
    // The search goes on after the remembered b, so the next element of any name is c.
    ASSERT_TRUE(markup.FindNextElement(""));
    EXPECT_EQ(Data(markup), "3");

    // A search that finds forgets the remembered child.
    markup.LeaveElement();
    ASSERT_TRUE(markup.FindNextElement("S"));
    markup.EnterElement();
    EXPECT_FALSE(markup.FindNextElement(""));
    EXPECT_EQ(Data(markup), "");

    // Leaving the root goes to the document with the root current.
    markup.LeaveElement();
    // The call before came out of S and this one comes out of r; the third is made at the document
    // and changes nothing.
    markup.LeaveElement();
    markup.LeaveElement();
    EXPECT_FALSE(markup.FindNextElement(""));
    markup.EnterElement();
    EXPECT_FALSE(markup.FindNextElement("V")) << "S was remembered: the search goes on after it";
    EXPECT_FALSE(markup.FindNextElement(""));
}

TEST(CMarkup, ATextThatCannotBeReadLeavesNoElementsOfAnEarlierOne)
{
    CMarkup markup(LeadByteTable{});
    ASSERT_TRUE(markup.LoadText("<r><A>1</A></r>"));
    ASSERT_TRUE(markup.FindNextElement(""));
    // The end tag of r is missing, so the load fails, and the root found in the earlier text must
    // be gone as well.
    EXPECT_FALSE(markup.LoadText("<r><A>1</A>"));
    EXPECT_FALSE(markup.FindNextElement(""));
    EXPECT_EQ(Data(markup), "");
    markup.EnterElement();
    EXPECT_FALSE(markup.FindNextElement("A"));
}

TEST(CMarkup, TheTextEndsAtItsFirstZeroByte)
{
    CMarkup markup(LeadByteTable{});
    const char bytes[] = "<r>a\0b</r>";
    // The 1 taken off is the zero that closes the array, so only the zero inside the text counts.
    // Reading stops at "<r>a", where r is still open; in the second text the zero comes after a
    // complete root, and the broken "<x" behind it does no harm.
    EXPECT_FALSE(markup.LoadText(CString(bytes, sizeof bytes - 1)));
    const char after[] = "<r>ab</r>\0<x";
    ASSERT_TRUE(markup.LoadText(CString(after, sizeof after - 1)));
    ASSERT_TRUE(markup.FindNextElement(""));
    EXPECT_EQ(Data(markup), "ab");
}

// A lead byte takes its trail byte with it, whatever that byte looks like;
// in a single-byte code page the same bytes are markup.
TEST(CMarkup, DoubleByteCharactersKeepTheirTrailBytes)
{
    // In the first text 0x81 and '<' form one character, so the second '<' opens the end tag and
    // the data is both bytes. Without lead bytes the first '<' is already markup, followed by
    // another '<', and the text is refused. In the third, 0x81 takes the '&', so "amp;" stays as
    // plain letters instead of being decoded.
    struct Case {
        const char* text;
        const char* name;        // element whose data is read
        const char* dbcsData;    // with Shift JIS lead bytes; nullptr: refused
        const char* singleData;  // single-byte code page; nullptr: refused
    } cases[] = {
        {"<r><NAME>\x81<</NAME></r>", "NAME", "\x81<", nullptr},
        {"<r><NAME>\x81<>x</NAME></r>", "NAME", "\x81<>x", nullptr},
        {"<r><NAME>\x81&amp;\x81\x40</NAME></r>", "NAME", "\x81&amp;\x81\x40", "\x81&\x81\x40"},
        {"<r><D><![CDATA[\x81]]>]]></D></r>", "D", "\x81]]>", "\x81"},
        {"<r><\x81\x40>v</\x81\x40></r>", "\x81\x40", "v", nullptr},
        {"<r><\x81\x5D a='\x81\x27'>v</\x81\x5D></r>", "\x81\x5D", "v", nullptr},
        {"\x81<x><r><D>v</D></r>", "D", "v", nullptr},
        {"<r><D>v</D></r>\x81", "D", "v", "v"},
        {"<r><D>\x81</D></r>", "D", nullptr, "\x81"},  // the lead byte takes the end tag's '<'
    };
    for (const Case& c : cases) {
        for (bool dbcs : {true, false}) {
            CMarkup markup(dbcs ? ShiftJisLeadBytes() : LeadByteTable{});
            const char* want = dbcs ? c.dbcsData : c.singleData;
            bool loaded = markup.LoadText(c.text);
            EXPECT_EQ(loaded, want != nullptr) << c.text << (dbcs ? " (dbcs)" : " (single-byte)");
            // Both conditions are needed: a refused text has no element to look for, and a null
            // expectation cannot be compared with a string.
            if (!loaded || !want)
                continue;
            ASSERT_TRUE(markup.FindNextElement(""));
            markup.EnterElement();
            ASSERT_TRUE(markup.FindNextElement(c.name)) << c.text;
            EXPECT_EQ(Data(markup), want) << c.text << (dbcs ? " (dbcs)" : " (single-byte)");
        }
    }
}
