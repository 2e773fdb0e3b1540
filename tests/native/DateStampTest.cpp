// The date stamp arithmetic: stamp text, its number and the one-week
// deferral, without the platform's time conversion.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

#include "update/DateStamp.h"
#include "update/NumberRules.h"

namespace {

// Fills a tm the way the run-time library does, with the year counted from 1900 and the month from
// 0: 2026-12-31 becomes tm_year 126 and tm_mon 11. A year before 1900 goes negative, so 999 is
// stored as -901.
struct tm LocalTime(int year, int month, int day)
{
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    // The last minute of the day: the expected stamps hold the date alone, so the hour must
    // neither show in them nor move the day.
    t.tm_hour = 23;
    t.tm_min = 59;
    return t;
}

}  // namespace

TEST(DateStamp, TextAndNumberOfAConvertedDate)
{
    struct Case {
        int year, month, day;
        const char* text;
        DateStamp stamp;
    } cases[] = {
        {2026, 12, 31, "20261231", 20261231},
        {2027, 1, 1, "20270101", 20270101},
        {2026, 2, 9, "20260209", 20260209},
        {1970, 1, 1, "19700101", 19700101},
        {1969, 12, 31, "19691231", 19691231},
        {3000, 12, 31, "30001231", 30001231},
        {999, 1, 2, "09990102", 9990102},
    };
    for (const Case& c : cases) {
        struct tm local = LocalTime(c.year, c.month, c.day);
        // Must undo both offsets of LocalTime, so the fields equal the calendar values of the
        // case.
        CalendarDate date = CalendarDateOf(&local);
        EXPECT_EQ(date.year, c.year);
        EXPECT_EQ(date.month, c.month);
        EXPECT_EQ(date.day, c.day);
        CString text = FormatCalendarDate(date);
        // Year 999 is padded to four digits, "09990102"; read as a number it loses the leading
        // zero and gives 9990102.
        EXPECT_EQ(text, CString(c.text)) << c.text;
        // What is stored reads back as the stamp number.
        EXPECT_EQ(ParseDecimal(text), c.stamp) << c.text;
    }
}

TEST(DateStamp, FailedConversionGivesEightZeros)
{
    // A null pointer is what a failed conversion hands over. It becomes the date 0-0-0, whose text
    // is still 4 + 2 + 2 digits.
    CalendarDate date = CalendarDateOf(nullptr);
    EXPECT_EQ(date.year, 0);
    EXPECT_EQ(date.month, 0);
    EXPECT_EQ(date.day, 0);
    EXPECT_EQ(FormatCalendarDate(date), CString("00000000"));
}

TEST(DateStamp, StampsCompareAsTheirDates)
{
    const CalendarDate ordered[] = {
        {0, 0, 0}, {2025, 12, 31}, {2026, 1, 1}, {2026, 1, 31}, {2026, 2, 1}, {2026, 12, 15}, {2026, 12, 16}, {2027, 1, 1},
    };
    // Compares neighbours, so the loop ends one short of the array. The year leads the digits,
    // which puts 20251231 below 20260101, and the all-zero date of a failed conversion sorts
    // before them.
    for (size_t i = 0; i + 1 < sizeof(ordered) / sizeof(ordered[0]); ++i) {
        EXPECT_LT(ParseDecimal(FormatCalendarDate(ordered[i])), ParseDecimal(FormatCalendarDate(ordered[i + 1]))) << i;
    }
}

TEST(DateStamp, FieldsOutOfRangeWidenTheTextWithoutCuttingIt)
{
    // Not produced by the run-time library; the text must still be whole.
    EXPECT_EQ(FormatCalendarDate(CalendarDate{-2147483647 - 1, -2147483647 - 1, -2147483647 - 1}),
              CString("-2147483648-2147483648-2147483648"));
    // Five year digits push the text to nine characters: 12345, 01, 02.
    EXPECT_EQ(FormatCalendarDate(CalendarDate{12345, 1, 2}), CString("123450102"));
}

TEST(DeferralEnd, IsExactlyOneWeekOfSecondsLater)
{
    EXPECT_EQ(kDeferralSeconds, 7 * 24 * 60 * 60);
    EXPECT_EQ(DeferralEnd(0), 604800);
    // Beyond 32 bits: the sum is made on the full 64-bit value.
    EXPECT_EQ(DeferralEnd(2147483647LL), 2148088447LL);
    EXPECT_EQ(DeferralEnd(4294967296LL), 4295572096LL);
    // A time before the epoch goes through the same sum: -1 + 604800 = 604799.
    EXPECT_EQ(DeferralEnd(-1), 604799);
    EXPECT_EQ(DeferralEnd(INT64_MIN), INT64_MIN + 604800);
}

TEST(DeferralEnd, SaturatesInsteadOfOverflowing)
{
    // The largest time whose sum still fits; it lands exactly on INT64_MAX. One second more, on
    // the next line, would overflow a signed 64-bit value and must stay at the maximum.
    EXPECT_EQ(DeferralEnd(INT64_MAX - 604800), INT64_MAX);
    EXPECT_EQ(DeferralEnd(INT64_MAX - 604799), INT64_MAX);
    EXPECT_EQ(DeferralEnd(INT64_MAX), INT64_MAX);
}
