// The floor under the notifier's logon cost: one WinINet GET of the manifest
// inside a dialog's WM_INITDIALOG, then the end without a window ("quiet"),
// or a plain 430 x 274 popup, the notifier's size with three sites. Nothing
// else unless a word below asks for it: no C++ run-time beyond the start-up
// code, no controls, no drawing.
//
//   bare_notifier.exe [quiet] [comctl32] [com] [shell32] [font | template] [contents] [icon]
//
// Each further word adds the one platform call the notifier cannot do
// without, so the benchmark can weigh what this platform charges for it:
//   comctl32  InitCommonControlsEx with the Win95 classes, first thing
//   com       COM initialised on the thread, as the shell asks before it
//             opens a link, and uninitialised at the end
//   shell32   shell32.dll loaded at start, as an import of ShellExecuteA does
//   font      the template's 9-point Arial (DS_SETFONT) instead of the system font
//   template  the notifier's template: that font and its three controls
//   contents  what the notifier builds into its window whether it shows or
//             not: its nine bitmaps, its two 17-pixel Arial fonts and a radio
//             button for each of the three sites, made after the GET, given
//             back at the end
//   icon      the notifier's icon, big and small (WM_SETICON), before the GET
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <wininet.h>

#include <cstring>

namespace {

const char kManifestPath[] = "zelmo_codec/update/standard/upgrade.php";
bool g_quiet = false;
bool g_contents = false;
bool g_icon = false;
HBITMAP g_bitmaps[9];
HFONT g_fonts[2];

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

void BuildContents(HWND dialog)
{
    for (int i = 0; i < 9; ++i)
        g_bitmaps[i] = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(131 + i));
    const int weights[2] = {FW_NORMAL, FW_BOLD};
    for (int i = 0; i < 2; ++i)
        g_fonts[i] = CreateFontA(17, 0, 0, 0, weights[i], 0, 0, 0, ANSI_CHARSET, OUT_CHARACTER_PRECIS, CLIP_LH_ANGLES,
                                 DRAFT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Arial");
    const char* sites[3] = {"Mirror one", "Mirror two", "Mirror three"};
    for (int i = 0; i < 3; ++i)
        CreateWindowExA(0, "BUTTON", sites[i], WS_CHILD | WS_VISIBLE | BS_NOTIFY | BS_AUTORADIOBUTTON, 33, 135 + 20 * i,
                        350, 12, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(1025 + i)), nullptr, nullptr);
}

void FreeContents()
{
    for (HBITMAP bitmap : g_bitmaps)
        if (bitmap)
            DeleteObject(bitmap);
    for (HFONT font : g_fonts)
        if (font)
            DeleteObject(font);
}

INT_PTR CALLBACK BareDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        if (g_icon) {
            HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(128));
            SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
            SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        }
        SetWindowTextA(dialog, "ZelmoRezuvIrad Update");
        FetchManifest();
        if (g_contents)
            BuildContents(dialog);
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
    g_contents = HasWord("contents");
    g_icon = HasWord("icon");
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
    FreeContents();
    if (uninit)
        uninit();
    return 0;
}
