/*
 * Checks CString with zero bytes inside the text and with positions outside it.
 */
#include <gtest/gtest.h>

#include "framework/String.h"

TEST(CString, HoldsZeroBytesByLengthButReadsAsCStringUpToTheFirst)
{
    CString s("ab\0cd", 5);
    EXPECT_EQ(s.GetLength(), 5);
    EXPECT_STREQ(static_cast<const char*>(s), "ab");
    CString t;
    // The conversion to const char* drops the length, so the append stops at the zero byte and
    // takes 2 of the 5 characters.
    t += static_cast<const char*>(s);
    EXPECT_EQ(t.GetLength(), 2);
}

TEST(CString, SlicesClampToTheText)
{
    CString s("C:\\dir\\notifier.exe");
    // The last backslash is at 6, so Mid(7) starts at the file name.
    int slash = s.ReverseFind('\\');
    EXPECT_EQ(s.Mid(slash + 1), CString("notifier.exe"));
    EXPECT_EQ(s.Left(-1), CString(""));
    EXPECT_EQ(s.Left(100), s);
    EXPECT_EQ(s.Mid(100), CString(""));
    EXPECT_EQ(s.Find("dir"), 3);
    EXPECT_EQ(s.Find("dir", 100), -1);
    EXPECT_EQ(s.Find('q'), -1);
    EXPECT_EQ(CString(nullptr).GetLength(), 0);
}
