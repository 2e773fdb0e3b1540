#pragma once
// An administrator's policy that turns the notifier off, for the machine or
// for a user: the rule and the order of the reads, without the registry, so
// tables can test them.
#include <cstdint>

// Where Group Policy writes the setting, under HKEY_LOCAL_MACHINE and under
// HKEY_CURRENT_USER, and the REG_DWORD that holds it (nonzero = off).
constexpr const char* kNotifierPolicyKeyPath = "Software\\Policies\\ririradoz\\zelmocodec\\update";
constexpr const char* kNotifierPolicyValue = "NotifierOff";

// One key's setting: set only when the value is a REG_DWORD.
struct PolicySetting {
    bool set;
    uint32_t value;

    static PolicySetting NotSet() { return {false, 0}; }
    static PolicySetting Of(uint32_t value) { return {true, value}; }
};

// The machine's setting decides wherever it is set, also when it keeps the
// notifier on; a user's counts only where the machine has none.
bool PolicyTurnsNotifierOff(const PolicySetting& machine, const PolicySetting& user);

// The platform's calls that read the two settings, in the order they are
// made, so a test can script each one's result.
class PolicyReads {
public:
    // The calling thread takes the process's own token as an impersonation
    // token, and gives it up again.
    virtual bool ImpersonateSelf() = 0;
    virtual bool RevertToSelf() = 0;
    virtual PolicySetting ReadMachine() = 0;
    virtual PolicySetting ReadUser() = 0;

protected:
    ~PolicyReads() = default;
};

// Whether the notifier runs: false where the policy turns it off, and where
// the thread cannot give up the impersonation it took for the machine's read.
bool PolicyLetsNotifierRun(PolicyReads& reads);
