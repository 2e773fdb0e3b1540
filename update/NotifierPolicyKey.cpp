#include "update/NotifierPolicyKey.h"

#include <windows.h>

#include "update/NotifierPolicy.h"

namespace {

// Group Policy writes the 64-bit view. Windows 7 and later share
// Software\Policies between the views anyway; the flag names the one view
// wherever they are apart, and 32-bit Windows ignores it.
constexpr REGSAM kPolicyAccess = KEY_QUERY_VALUE | KEY_WOW64_64KEY;

// A key opened for one read, closed on every path.
class PolicyKey {
public:
    explicit PolicyKey(HKEY root)
    {
        if (RegOpenKeyExA(root, kNotifierPolicyKeyPath, 0, kPolicyAccess, &m_key) != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~PolicyKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    PolicyKey(const PolicyKey&) = delete;
    PolicyKey& operator=(const PolicyKey&) = delete;

    PolicySetting Read() const
    {
        DWORD type = REG_NONE;
        DWORD value = 0;
        DWORD size = sizeof value;
        if (!m_key || RegQueryValueExA(m_key, kNotifierPolicyValue, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                                       &size) != ERROR_SUCCESS)
            return PolicySetting::NotSet();
        // Only what the template writes is a setting: a text "1" is not.
        if (type != REG_DWORD || size != sizeof value)
            return PolicySetting::NotSet();
        return PolicySetting::Of(value);
    }

private:
    HKEY m_key = nullptr;
};

// Registry virtualization, which a 32-bit program without an execution level
// gets on Windows, would read the machine's key merged with the user's
// VirtualStore copy, which the user can write: a copy of the value there
// would hide the administrator's. Turned off on this process's token for the
// machine's read alone, and on again after it, as the settings rely on it.
class VirtualizationPaused {
public:
    VirtualizationPaused()
    {
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_ADJUST_DEFAULT, &m_token)) {
            m_token = nullptr;
            return;
        }
        DWORD enabled = 0;
        DWORD size = 0;
        if (!GetTokenInformation(m_token, TokenVirtualizationEnabled, &enabled, sizeof enabled, &size) || !enabled)
            return;
        DWORD off = 0;
        m_paused = SetTokenInformation(m_token, TokenVirtualizationEnabled, &off, sizeof off) != FALSE;
    }
    ~VirtualizationPaused()
    {
        if (m_paused) {
            DWORD on = 1;
            SetTokenInformation(m_token, TokenVirtualizationEnabled, &on, sizeof on);
        }
        if (m_token)
            CloseHandle(m_token);
    }
    VirtualizationPaused(const VirtualizationPaused&) = delete;
    VirtualizationPaused& operator=(const VirtualizationPaused&) = delete;

private:
    HANDLE m_token = nullptr;
    bool m_paused = false;
};

PolicySetting MachinePolicy()
{
    VirtualizationPaused paused;
    return PolicyKey(HKEY_LOCAL_MACHINE).Read();
}

}  // namespace

bool NotifierTurnedOffByPolicy()
{
    return PolicyTurnsNotifierOff(MachinePolicy(), PolicyKey(HKEY_CURRENT_USER).Read());
}
