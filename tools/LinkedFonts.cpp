#include "tools/LinkedFonts.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char kSystemLink[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink";
// Arial, and the face that stands in for it where Arial itself is missing.
const char* const kLinkedFaces[] = {"Arial", "Liberation Sans"};
// Set in the run that has the links, so that it does not start another.
const char kLinkedRun[] = "ZELMO_CHECK_FONTS_LINKED";

// The Hangul font Korean Windows links to, as this machine has it.
const char* HangulFontFor(UINT codePage)
{
    return codePage == 949 ? "NanumGothic.ttf,NanumGothic\0" : nullptr;
}

class RegistryKey {
public:
    RegistryKey()
    {
        // The 64-bit view, which Windows' font code reads on 64-bit Windows.
        if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSystemLink, 0, nullptr, 0,
                              KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &m_key, nullptr) != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~RegistryKey()
    {
        if (m_key)
            ::RegCloseKey(m_key);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// The faces this run links, each taken away again when it ends.
class AddedLinks {
public:
    AddedLinks(HKEY key, const char* font) : m_key(key)
    {
        // A double-zero-ended list of one entry.
        const DWORD size = static_cast<DWORD>(std::string(font).size() + 2);
        for (const char* face : kLinkedFaces) {
            if (::RegQueryValueExA(key, face, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
                continue;  // this Windows links it already: its own link counts
            if (::RegSetValueExA(key, face, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(font), size) ==
                ERROR_SUCCESS)
                m_added.push_back(face);
        }
    }
    ~AddedLinks()
    {
        for (const char* face : m_added)
            ::RegDeleteValueA(m_key, face);
    }
    AddedLinks(const AddedLinks&) = delete;
    AddedLinks& operator=(const AddedLinks&) = delete;

    bool Any() const { return !m_added.empty(); }

private:
    HKEY m_key;
    std::vector<const char*> m_added;
};

bool RunAgain(int& exitCode)
{
    std::wstring commandLine = ::GetCommandLineW();
    wchar_t program[MAX_PATH] = {};
    if (!::GetModuleFileNameW(nullptr, program, MAX_PATH) || !::SetEnvironmentVariableA(kLinkedRun, "1"))
        return false;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessW(program, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return false;
    ::CloseHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 2;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hProcess);
    exitCode = static_cast<int>(code);
    return true;
}

}  // namespace

bool RanWithLinkedFonts(UINT codePage, int& exitCode)
{
    const char* font = HangulFontFor(codePage);
    if (!font || std::getenv(kLinkedRun))
        return false;
    const RegistryKey key;
    if (!key.Get())
        return false;  // no right to add it: the picture shows what this Windows has
    const AddedLinks links(key.Get(), font);
    return links.Any() && RunAgain(exitCode);
}
