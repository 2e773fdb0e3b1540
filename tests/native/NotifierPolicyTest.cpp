/*
 * Checks how policy decides whether the notifier may run, first as a plain rule over a machine
 * setting and a user setting, then as the sequence of platform calls that reads the two. For the
 * sequence, a scripted PolicyReads returns chosen results and joins the names of the calls into
 * one string, so a call that is out of order, extra or left out shows up as a mismatch.
 */
#include "update/NotifierPolicy.h"

#include <gtest/gtest.h>

#include <string>

TEST(NotifierPolicyTest, TheMachinesSettingWinsWhereItIsSet)
{
    // Not set and set to 0 are different: a machine value of 0 keeps the notifier on even if the
    // user's is 1, while an unset machine value leaves the decision to the user's.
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

namespace {

// The platform's calls with scripted results: it notes each call, whether
// the thread impersonates when a key is read, and whether it still does after.
class ScriptedReads final : public PolicyReads {
public:
    // By default both thread calls succeed and no policy is set. The loop sets these four before
    // the run; calls and impersonating are then changed by the run itself.
    bool impersonates = true;
    bool reverts = true;
    PolicySetting machine = PolicySetting::NotSet();
    PolicySetting user = PolicySetting::NotSet();
    std::string calls;
    bool impersonating = false;

    bool ImpersonateSelf() override
    {
        Note("impersonate");
        // When the call fails the flag stays false, so the reads that follow are noted under their
        // plain names.
        impersonating = impersonates;
        return impersonates;
    }
    bool RevertToSelf() override
    {
        Note("revert");
        // A failed revert keeps the flag set, so a user read made after it would be noted as "user
        // impersonating" and differ from the expected calls.
        impersonating = impersonating && !reverts;
        return reverts;
    }
    PolicySetting ReadMachine() override
    {
        Note(impersonating ? "machine unvirtualized" : "machine");
        return machine;
    }
    PolicySetting ReadUser() override
    {
        Note(impersonating ? "user impersonating" : "user");
        return user;
    }

private:
    void Note(const char* call) { calls += calls.empty() ? call : std::string(", ") + call; }
};

}  // namespace

TEST(NotifierPolicyTest, TheMachinesReadIsMadeImpersonatingAndNoFailureLeavesTheThreadChanged)
{
    const PolicySetting none = PolicySetting::NotSet();
    const PolicySetting on = PolicySetting::Of(0);
    const PolicySetting off = PolicySetting::Of(1);
    // In the last two cases the settings alone would let the notifier run, so the false result can
    // come only from the failed revert, and the user's setting must not be read after it.
    const struct {
        const char* what;
        bool impersonates;
        bool reverts;
        PolicySetting machine;
        PolicySetting user;
        const char* calls;
        bool runs;
    } cases[] = {
        {"no policy", true, true, none, none, "impersonate, machine unvirtualized, revert, user", true},
        {"the machine's, read unvirtualized", true, true, off, none,
         "impersonate, machine unvirtualized, revert, user", false},
        {"the user's, read as itself", true, true, none, off, "impersonate, machine unvirtualized, revert, user",
         false},
        // Nothing was changed: the merged view still holds the machine's value.
        {"no impersonation, no policy", false, true, none, none, "impersonate, machine, user", true},
        {"no impersonation, the machine's", false, true, off, on, "impersonate, machine, user", false},
        {"no impersonation, the user's", false, true, none, off, "impersonate, machine, user", false},
        // The thread would stay unvirtualized: the run ends before anything.
        {"no revert, no policy", true, false, none, none, "impersonate, machine unvirtualized, revert", false},
        {"no revert, the machine keeps it on", true, false, on, on, "impersonate, machine unvirtualized, revert",
         false},
    };
    for (const auto& c : cases) {
        // Each case needs a new object, because the noted calls and the impersonating flag would
        // carry over into the next run.
        ScriptedReads reads;
        reads.impersonates = c.impersonates;
        reads.reverts = c.reverts;
        reads.machine = c.machine;
        reads.user = c.user;
        const bool runs = PolicyLetsNotifierRun(reads);
        EXPECT_EQ(reads.calls, c.calls) << c.what;
        EXPECT_EQ(runs, c.runs) << c.what;
        // A run that goes on does so as the process itself.
        if (runs)
            EXPECT_FALSE(reads.impersonating) << c.what;
    }
}
