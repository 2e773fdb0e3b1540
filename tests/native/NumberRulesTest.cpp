/*
 * Runs ParseDecimal over texts with white space, signs, trailing characters and values beyond 32
 * bits.
 */
#include <gtest/gtest.h>

#include "update/NumberRules.h"

TEST(ParseDecimal, FollowsStrtolInBaseTenClampedTo32Bits)
{
    // The last text is in two pieces because a hex escape would otherwise take the 5 as another
    // digit. Byte 0xA0 is not skipped as white space, so the result is 0.
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"  20261215", 20261215},
        {"\t\r\n\v\f7", 7},
        {"-3", -3},
        {"+12", 12},
        {"- 3", 0},
        {"+-3", 0},
        {" 42abc", 42},
        {"2026-12-15", 2026},
        {"0012", 12},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"99999999999999999999999999999", 2147483647},
        {"-99999999999999999999999999999", INT32_MIN},
        {"\xA0" "5", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDecimal(c.text), c.value) << "text: \"" << c.text << "\"";
    EXPECT_EQ(ParseDecimal(nullptr), 0);
}
