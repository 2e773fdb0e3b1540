#include "update/ManifestPlatform.h"

#include <windows.h>

#include <string>

ManifestWaitCursor::ManifestWaitCursor()
    : m_previous(SetCursor(LoadCursor(nullptr, IDC_WAIT)))
{
}

ManifestWaitCursor::~ManifestWaitCursor()
{
    SetCursor(static_cast<HCURSOR>(m_previous));
}

CString ThreadAnsiFromUtf16(const char16_t* units, int count)
{
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wchar_t");
    if (count <= 0)
        return CString();
    const wchar_t* wide = reinterpret_cast<const wchar_t*>(units);
    // Flags 0 and no default character of our own: what the code page lacks
    // becomes its own default character.
    int size = WideCharToMultiByte(CP_THREAD_ACP, 0, wide, count, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return CString();
    std::string bytes(static_cast<size_t>(size), '\0');
    int written = WideCharToMultiByte(CP_THREAD_ACP, 0, wide, count, &bytes[0], size, nullptr, nullptr);
    if (written <= 0)
        return CString();
    return CString(bytes.data(), written);
}

LeadByteTable ThreadLeadBytes()
{
    LeadByteTable table;
    CPINFO info = {};
    if (!GetCPInfo(CP_THREAD_ACP, &info))
        return table;
    // Pairs of inclusive ranges, ended by a zero pair.
    for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2) {
        for (int b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b) {
            table.isLead[b] = true;
            table.any = true;
        }
    }
    return table;
}
