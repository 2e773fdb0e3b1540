// Date stamps of chosen moments under Asia/Beirut (ctest sets TZ), whose
// daylight-saving changes fall at local midnight: 2026-03-29 00:00 becomes
// 01:00, and 2026-10-25 00:00 becomes 2026-10-24 23:00. Every expected stamp
// was checked with `TZ=Asia/Beirut date -d @N +%Y%m%d`.
#include <gtest/gtest.h>

#include <time.h>

#include <cstdint>

#include "update/LocalDateStamp.h"
#include "update/NumberRules.h"

namespace {

// The expected stamps hold only in Beirut's time zone. SetUp checks one known moment first, and a
// fatal failure there keeps the test body from running with misleading results.
class LocalDateStampTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 2027-01-01 00:00:00 in Beirut, 22:00 UTC the day before.
        __time64_t newYear = 1798754400;
        struct tm local = {};
        ASSERT_EQ(_localtime64_s(&local, &newYear), 0);
        ASSERT_EQ(local.tm_hour, 0) << "run with TZ=Asia/Beirut in the Unix environment (ctest sets it)";
    }
};

// One row of a table: time counts seconds since 1970 in UTC, local appears only in the failure
// message, and stamp is the expected year, month and day as eight digits.
struct Moment {
    __time64_t time;
    const char* local;  // for the reader
    const char* stamp;
};

TEST_F(LocalDateStampTest, StampIsTheLocalDate)
{
    // The neighbours one second apart stand on either side of a change. In March the date moves on
    // from 28 to 29; in October the second after 23:59:59 is 23:00:00 of the same day, so the
    // stamp stays 20261024.
    const Moment moments[] = {
        {1798754399, "2026-12-31 23:59:59", "20261231"},
        {1798754400, "2027-01-01 00:00:00 (UTC still on 31 December)", "20270101"},
        {1798711200, "2026-12-31 12:00:00", "20261231"},
        {1774735199, "2026-03-28 23:59:59, just before the clocks go forward", "20260328"},
        {1774735200, "2026-03-29 01:00:00, just after", "20260329"},
        {1792875599, "2026-10-24 23:59:59 summer time, just before the clocks go back", "20261024"},
        {1792875600, "2026-10-24 23:00:00 winter time, just after", "20261024"},
        {0, "1970-01-01 02:00:00", "19700101"},
    };
    for (const Moment& m : moments)
        EXPECT_EQ(FormatDateStamp(m.time), CString(m.stamp)) << m.local;
}

TEST_F(LocalDateStampTest, LastDayOfAYearIsBeforeTheFirstOfTheNext)
{
    // With the year first and the day last, stamps compared as numbers sort by date. The temporary
    // string lives until the end of the statement, long enough for ParseDecimal to read it.
    int32_t lastDay = ParseDecimal(FormatDateStamp(1798754399));
    int32_t firstDay = ParseDecimal(FormatDateStamp(1798754400));
    EXPECT_EQ(lastDay, 20261231);
    EXPECT_EQ(firstDay, 20270101);
    EXPECT_LT(lastDay, firstDay);
}

TEST_F(LocalDateStampTest, DeferralIsTheLocalDateOneWeekLater)
{
    // Here time is the moment of deferring and stamp the date a week later. The row past 2^31
    // needs 64-bit arithmetic: 2147000000 + 604800 = 2147604800, above the 32-bit limit of
    // 2147483647.
    const Moment moments[] = {
        {1795687200, "2026-11-26 12:00 -> 2026-12-03", "20261203"},
        {1798192800, "2026-12-25 12:00 -> 2027-01-01", "20270101"},
        {1798711200, "2026-12-31 12:00 -> 2027-01-07", "20270107"},
        {1798754399, "2026-12-31 23:59:59 -> 2027-01-07", "20270107"},
        {1771754400, "2026-02-22 12:00 -> 2026-03-01", "20260301"},
        {1835085600, "2028-02-25 12:00 -> 2028-03-03, over 29 February", "20280303"},
        {2147000000, "2038-01-13 14:53:20 -> 2038-01-20, past 2^31 seconds", "20380120"},
        {4115523600, "2100-06-01 12:00 -> 2100-06-08", "21000608"},
    };
    for (const Moment& m : moments)
        EXPECT_EQ(FormatDeferralStamp(m.time), CString(m.stamp)) << m.local;
}

TEST_F(LocalDateStampTest, DeferralAcrossADaylightSavingChangeNearMidnight)
{
    // The deferral is 604800 seconds, not seven calendar days: when the clocks
    // move by an hour in between, the end lands on the day after or before.
    struct Case {
        // For the third row, 1792272600 + 604800 = 1792877400, which is 1800 seconds after the
        // clocks went back to 23:00 on 24 October. The local time is 23:30 that day, so the
        // deferral covers only 6 dates.
        __time64_t now;
        const char* local;
        const char* today;
        const char* deferral;
    } cases[] = {
        {1774215000, "2026-03-22 23:30 -> 2026-03-30 00:30: 8 days", "20260322", "20260330"},
        {1774211400, "2026-03-22 22:30 -> 2026-03-29 23:30: 7 days", "20260322", "20260329"},
        {1792272600, "2026-10-18 00:30 -> 2026-10-24 23:30: 6 days", "20261018", "20261024"},
        {1792276200, "2026-10-18 01:30 -> 2026-10-25 00:30: 7 days", "20261018", "20261025"},
    };
    for (const Case& c : cases) {
        // Checking the starting date too shows whether a mismatch comes from the row's moment or
        // from the week added to it.
        EXPECT_EQ(FormatDateStamp(c.now), CString(c.today)) << c.local;
        EXPECT_EQ(FormatDeferralStamp(c.now), CString(c.deferral)) << c.local;
    }
}

TEST_F(LocalDateStampTest, TimesTheRunTimeLibraryCannotConvertGiveEightZeros)
{
    EXPECT_EQ(FormatDateStamp(-1), CString("00000000"));
    EXPECT_EQ(FormatDateStamp(INT64_MIN), CString("00000000"));
    EXPECT_EQ(FormatDateStamp(INT64_MAX), CString("00000000"));
    // Adding a week to this value would go past the largest 64-bit number, so the sum cannot be
    // formed at all; the answer must still be the eight zeros.
    EXPECT_EQ(FormatDeferralStamp(INT64_MAX - 10), CString("00000000"));
}

}  // namespace
