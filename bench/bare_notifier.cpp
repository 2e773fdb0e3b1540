// The floor under the notifier's logon cost: one WinINet GET of the manifest
// inside a dialog's WM_INITDIALOG, then the end without a window ("quiet"),
// or a plain 430 x 274 popup, the notifier's size with three sites. Nothing
// else: no C++ run-time beyond the start-up code, no controls, no drawing.
//
//   bare_notifier.exe [quiet] [comctl32] [com] [shell32] [font | template]
//
// Each further word adds the one platform call the notifier cannot do
// without, so the benchmark can weigh what this platform charges for it:
//   comctl32  InitCommonControlsEx with the Win95 classes, first thing
//   com       COM initialised on the thread, as the shell asks before it
//             opens a link, and uninitialised at the end
//   shell32   shell32.dll loaded at start, as an import of ShellExecuteA does
//   font      the template's 9-point Arial (DS_SETFONT) instead of the system font
//   template  the notifier's template: that font and its three controls
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <wininet.h>

#include <cstring>

namespace {

const char kManifestPath[] = "zelmo_codec/update/standard/upgrade.php";
bool g_quiet = false;

bool HasWord(const char* word)
{
    // Words after the program name, separated by blanks.
    const char* line = GetCommandLineA();
    size_t n = std::strlen(word);
    for (const char* at = std::strstr(line, word); at; at = std::strstr(at + 1, word)) {
        bool starts = at > line && (at[-1] == ' ' || at[-1] == '\t');
        bool ends = at[n] == '\0' || at[n] == ' ' || at[n] == '\t';
        if (starts && ends)
            return true;
    }
    return false;
}

void FetchManifest()
{
    HINTERNET internet = InternetOpenA("ZelmoRezuvIrad", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!internet)
        return;
    HINTERNET connection = InternetConnectA(internet, ZELMO_UPDATE_HOST, INTERNET_INVALID_PORT_NUMBER, "", "",
                                            INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request =
        connection ? HttpOpenRequestA(connection, "GET", kManifestPath, nullptr, nullptr, nullptr, 0, 0) : nullptr;
    if (request && HttpSendRequestA(request, nullptr, 0, nullptr, 0)) {
        char buffer[30000];
        DWORD got = 0;
        while (InternetReadFile(request, buffer, sizeof buffer, &got) && got != 0) {
        }
    }
    if (request)
        InternetCloseHandle(request);
    if (connection)
        InternetCloseHandle(connection);
    InternetCloseHandle(internet);
}

INT_PTR CALLBACK BareDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        SetWindowTextA(dialog, "ZelmoRezuvIrad Update");
        FetchManifest();
        if (g_quiet)
            EndDialog(dialog, IDOK);
        MoveWindow(dialog, 0, 0, 430, 274, TRUE);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    g_quiet = HasWord("quiet");
    // Loaded by name, so the plain run imports neither library.
    if (HasWord("comctl32")) {
        using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
        HMODULE comctl = LoadLibraryA("comctl32.dll");
        FARPROC found = comctl ? GetProcAddress(comctl, "InitCommonControlsEx") : nullptr;
        auto init = reinterpret_cast<InitFn>(reinterpret_cast<void*>(found));
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
        if (init)
            init(&controls);
    }
    using ComInitFn = HRESULT(WINAPI*)(void*, DWORD);
    using ComUninitFn = void(WINAPI*)();
    ComUninitFn uninit = nullptr;
    if (HasWord("com")) {
        HMODULE ole = LoadLibraryA("ole32.dll");
        auto init = reinterpret_cast<ComInitFn>(
            reinterpret_cast<void*>(ole ? GetProcAddress(ole, "CoInitializeEx") : nullptr));
        if (init && SUCCEEDED(init(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)))
            uninit = reinterpret_cast<ComUninitFn>(reinterpret_cast<void*>(GetProcAddress(ole, "CoUninitialize")));
    }
    if (HasWord("shell32"))
        LoadLibraryA("shell32.dll");
    int id = HasWord("template") ? 3 : HasWord("font") ? 2 : 1;
    DialogBoxParamA(instance, MAKEINTRESOURCEA(id), nullptr, BareDialogProc, 0);
    if (uninit)
        uninit();
    return 0;
}
