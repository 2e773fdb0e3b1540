#include "update/NotifierPolicy.h"

#include <gtest/gtest.h>

TEST(NotifierPolicyTest, TheMachinesSettingWinsWhereItIsSet)
{
    const PolicySetting none = PolicySetting::NotSet();
    const PolicySetting on = PolicySetting::Of(0);
    const PolicySetting off = PolicySetting::Of(1);
    const struct {
        const char* what;
        PolicySetting machine;
        PolicySetting user;
        bool turnedOff;
    } cases[] = {
        {"no policy", none, none, false},
        {"the machine's", off, none, true},
        {"the user's", none, off, true},
        {"both", off, off, true},
        {"the machine's 0", on, none, false},
        {"the user's 0", none, on, false},
        {"the machine keeps it on for a user who turns it off", on, off, false},
        {"the machine turns it off for a user who keeps it on", off, on, true},
        {"any nonzero number", PolicySetting::Of(2), none, true},
        {"the largest", none, PolicySetting::Of(0xFFFFFFFFu), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PolicyTurnsNotifierOff(c.machine, c.user), c.turnedOff) << c.what;
}
