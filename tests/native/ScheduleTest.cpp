#include "update/Schedule.h"

#include <gtest/gtest.h>

namespace {

const int32_t kToday = 20261215;
const StoredValue kAbsent = StoredValue::Missing();
const StoredValue kBroken = StoredValue::Broken();

StoredValue Text(const char* text)
{
    return StoredValue::Of(text);
}

}  // namespace

TEST(ScheduleTest, TheFirstRunOfADayCounts)
{
    const struct {
        StoredValue lastCounted;
        bool counts;
    } cases[] = {
        {kAbsent, true},
        {kBroken, true},
        {Text(""), true},
        {Text("abc"), true},            // letters read as 0
        {Text("20261214"), true},       // yesterday
        {Text("20261215"), false},      // today
        {Text("20261216"), false},      // a day ahead: the clock was set back
        {Text("  20261215"), false},    // leading blanks are skipped
        {Text("20261215x"), false},     // digits up to the first other character
        {Text("-5"), true},
        {Text("99999999999"), false},   // clamps to the largest value
        {Text("-99999999999"), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountsToday(kToday, c.lastCounted), c.counts) << (c.lastCounted.text ? c.lastCounted.text : "-");
}

TEST(ScheduleTest, ADeferralHoldsUntilItsDay)
{
    const struct {
        StoredValue later;
        bool holds;
    } cases[] = {
        {kAbsent, false},
        {kBroken, false},
        {Text(""), false},
        {Text("   "), false},
        {Text("abc"), false},
        {Text("20261214"), false},
        {Text("20261215"), false},      // its day has come
        {Text("20261216"), true},
        {Text(" 20261216"), true},
        {Text("99999999999"), true},    // clamped, still after today
        {Text("-99999999999"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeferralHolds(kToday, c.later), c.holds) << (c.later.text ? c.later.text : "-");
}

TEST(ScheduleTest, AnAnsweredVersionKeepsItsOfferQuiet)
{
    const struct {
        StoredValue answered;
        int32_t offered;
        bool quiet;
    } cases[] = {
        {kAbsent, 1210, false},
        {kBroken, 1210, false},
        {Text(""), 1210, false},
        {Text("1209"), 1210, false},
        {Text("1210"), 1210, true},
        {Text("1211"), 1210, true},
        {Text("none"), 0, true},        // letters read 0, and a missing INT offers 0
        {Text("none"), 1, false},
        {Text("-3"), -3, true},
        {Text("-4"), -3, false},
        {Text("99999999999"), 2147483647, true},
        {Text("-99999999999"), -2147483647 - 1, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionAnswered(c.offered, c.answered, kAbsent), c.quiet)
            << (c.answered.text ? c.answered.text : "-") << " vs " << c.offered;
}

TEST(ScheduleTest, TheInstalledVersionKeepsItsOfferQuietWhateverTheUserAnswered)
{
    // 1210 on offer; "version" is the user's own answer, which on Windows
    // hides the installer's, "installed" what the installer recorded.
    const struct {
        StoredValue installed;
        StoredValue answered;
        bool quiet;
    } cases[] = {
        {kAbsent, kAbsent, false},
        {kBroken, kAbsent, false},
        {Text(""), kAbsent, false},
        {Text("none"), kAbsent, false},        // letters read 0
        {Text("1209"), kAbsent, false},
        {Text("1210"), kAbsent, true},
        {Text("1211"), kAbsent, true},
        {Text(" 1210"), kAbsent, true},
        {kAbsent, Text("1209"), false},
        {kBroken, Text("1209"), false},
        {Text(""), Text("1209"), false},
        {Text("none"), Text("1209"), false},
        {Text("1209"), Text("1209"), false},
        {Text("1210"), Text("1209"), true},    // installed by hand after an older answer
        {Text("1211"), Text("1209"), true},
        {Text("1209"), Text("1210"), true},    // the user answered what the installer has not
        {Text(""), Text("1210"), true},
        {kBroken, Text("1211"), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionAnswered(1210, c.answered, c.installed), c.quiet)
            << "installed " << (c.installed.text ? c.installed.text : "-") << ", version "
            << (c.answered.text ? c.answered.text : "-");
}
