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

class ThreadPolicyReads final : public PolicyReads {
public:
    // SecurityImpersonation: a token of a lower level could not open the key.
    bool ImpersonateSelf() override { return ::ImpersonateSelf(SecurityImpersonation) != FALSE; }
    bool RevertToSelf() override { return ::RevertToSelf() != FALSE; }
    PolicySetting ReadMachine() override { return PolicyKey(HKEY_LOCAL_MACHINE).Read(); }
    PolicySetting ReadUser() override { return PolicyKey(HKEY_CURRENT_USER).Read(); }
};

}  // namespace

bool PolicyLetsNotifierRun()
{
    ThreadPolicyReads reads;
    return PolicyLetsNotifierRun(reads);
}
