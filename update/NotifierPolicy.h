#pragma once
// An administrator's policy that turns the notifier off, for the machine or
// for a user: the rule, without the registry, so a table can test it.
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
