/* Starts a Windows command line with TZ removed from its Windows environment
 * and passes its exit code through.
 *
 * Wine takes the time zone from the Unix TZ of the process, and hands the
 * same TZ to the Windows environment, where the C run-time's _tzset reads it
 * in its own format ("Europe/Berlin" becomes UTC with US daylight rules).
 * A child started without TZ in its Windows environment keeps the Unix TZ
 * for Wine and leaves the run-time library to the system's time zone, as on
 * Windows. Built by scripts/wine-run with mingw-w64, and used for the
 * programs that read the clock (wine-run --clock).
 *
 *   wine-launch.exe COMMAND-LINE...
 */
#include <windows.h>
#include <wchar.h>

static const wchar_t* SkipProgramName(const wchar_t* p)
{
    /* argv[0] ends at the closing quote, or at the first blank when unquoted. */
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"')
            ++p;
        if (*p == L'"')
            ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t')
            ++p;
    }
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

static wchar_t* EnvironmentWithoutTz(void)
{
    wchar_t* env = GetEnvironmentStringsW();
    size_t total = 0;
    const wchar_t* e;
    for (e = env; *e; e += wcslen(e) + 1)
        total += wcslen(e) + 1;
    wchar_t* out = (wchar_t*)HeapAlloc(GetProcessHeap(), 0, (total + 1) * sizeof(wchar_t));
    if (!out)
        return NULL;
    wchar_t* w = out;
    for (e = env; *e; e += wcslen(e) + 1) {
        if (_wcsnicmp(e, L"TZ=", 3) == 0)
            continue;
        size_t n = wcslen(e) + 1;
        memcpy(w, e, n * sizeof(wchar_t));
        w += n;
    }
    *w = 0;
    FreeEnvironmentStringsW(env);
    return out;
}

int wmain(void)
{
    const wchar_t* rest = SkipProgramName(GetCommandLineW());
    if (!*rest)
        return 125;
    size_t n = wcslen(rest) + 1;
    wchar_t* commandLine = (wchar_t*)HeapAlloc(GetProcessHeap(), 0, n * sizeof(wchar_t));
    if (!commandLine)
        return 125;
    memcpy(commandLine, rest, n * sizeof(wchar_t));

    STARTUPINFOW si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi;
    wchar_t* environment = EnvironmentWithoutTz();
    /* Wine now and then loses a child before it has started, on a busy
     * machine (ERROR_INTERNAL_ERROR): nothing of it ran, so it is started
     * again, and that is said aloud. Every failure is said aloud: it is
     * otherwise a silent exit code. */
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessW(NULL, commandLine, NULL, NULL, TRUE, CREATE_UNICODE_ENVIRONMENT, environment, NULL, &si,
                           &pi))
            break;
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return 53;
        char line[96];
        DWORD written = 0;
        int retry = error == ERROR_INTERNAL_ERROR && attempt < 3;
        int length = wsprintfA(line, "wine-launch: CreateProcess failed with error %lu%s\r\n", error,
                               retry ? "; starting it again" : "");
        WriteFile(si.hStdError, line, (DWORD)length, &written, NULL);
        if (!retry)
            return 126;
    }
    CloseHandle(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    return (int)code;
}
