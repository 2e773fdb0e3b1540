// Which bytes begin a double-byte character, under the thread locales of
// Japanese, Korean and English users: the reader keeps a lead byte's trail
// byte with it, so under 932 a trail byte ']' never ends a CDATA section.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "update/ManifestPlatform.h"

namespace {

struct Range {
    int first, last;
};

struct LocaleCase {
    LANGID language;
    UINT codePage;
    std::vector<Range> leads;
};

class ThreadLocale {
public:
    explicit ThreadLocale(LANGID language) : m_saved(GetThreadLocale())
    {
        m_set = SetThreadLocale(MAKELCID(language, SORT_DEFAULT)) != FALSE;
    }
    ~ThreadLocale() { SetThreadLocale(m_saved); }
    bool Set() const { return m_set; }

private:
    LCID m_saved;
    bool m_set = false;
};

TEST(ThreadLeadBytes, AreTheThreadCodePagesLeadByteRanges)
{
    const LocaleCase cases[] = {
        {MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN), 932, {{0x81, 0x9F}, {0xE0, 0xFC}}},
        {MAKELANGID(LANG_KOREAN, SUBLANG_KOREAN), 949, {{0x81, 0xFE}}},
        {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), 1252, {}},
    };
    for (const LocaleCase& c : cases) {
        ThreadLocale locale(c.language);
        ASSERT_TRUE(locale.Set()) << c.codePage;
        CPINFOEXA info = {};
        ASSERT_TRUE(GetCPInfoExA(CP_THREAD_ACP, 0, &info));
        ASSERT_EQ(info.CodePage, c.codePage) << "the thread's code page follows its locale";

        const LeadByteTable table = ThreadLeadBytes();
        EXPECT_EQ(table.any, !c.leads.empty()) << c.codePage;
        for (int b = 0; b < 256; ++b) {
            bool lead = false;
            for (const Range& r : c.leads)
                lead |= b >= r.first && b <= r.last;
            EXPECT_EQ(table.isLead[b], lead) << c.codePage << " byte 0x" << std::hex << b;
        }
    }
}

}  // namespace
