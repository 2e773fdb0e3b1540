// Finds a top-level window by its title and prints it as JSON: visible or
// not, rectangle, styles, the focused control, and every child control, with
// the ANSI code page the texts are in and the bitness of the window's program.
//   window_info.exe TITLE [--wait MS] [--wait-visible MS] [--wait-gone MS]
// Exit 0 with the JSON when found, 1 with {"found": false} otherwise.
//   window_info.exe --serve  answers such calls one a line (ServeCalls.h)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ServeCalls.h"

#include "tools/JsonText.h"

namespace {

std::string RectJson(const RECT& r)
{
    char text[96];
    std::snprintf(text, sizeof text, "[%ld, %ld, %ld, %ld]", r.left, r.top, r.right, r.bottom);
    return text;
}

std::string WindowText(HWND hwnd)
{
    char text[4096] = {};
    int n = GetWindowTextA(hwnd, text, sizeof text);
    return std::string(text, n > 0 ? n : 0);
}

std::string ClassName(HWND hwnd)
{
    char text[256] = {};
    int n = GetClassNameA(hwnd, text, sizeof text);
    return std::string(text, n > 0 ? n : 0);
}

struct Output {
    HWND top;
    std::string json;
    bool first = true;
};

BOOL CALLBACK AddChild(HWND child, LPARAM param)
{
    Output* out = reinterpret_cast<Output*>(param);
    RECT r = {};
    GetWindowRect(child, &r);
    // Relative to the top-level window's client area.
    MapWindowPoints(HWND_DESKTOP, out->top, reinterpret_cast<POINT*>(&r), 2);
    std::string cls = ClassName(child);
    char fields[512];
    LONG style = GetWindowLongA(child, GWL_STYLE);
    std::snprintf(fields, sizeof fields,
                  "\"id\": %d, \"parent\": %d, \"style\": %lu, \"visible\": %s, \"enabled\": %s",
                  GetDlgCtrlID(child), GetParent(child) == out->top ? 0 : GetDlgCtrlID(GetParent(child)),
                  static_cast<unsigned long>(style), IsWindowVisible(child) ? "true" : "false",
                  IsWindowEnabled(child) ? "true" : "false");
    out->json += out->first ? "\n  {" : ",\n  {";
    out->first = false;
    out->json += "\"class\": " + JsonText(cls) + ", " + fields + ", \"text\": " + JsonText(WindowText(child)) +
                 ", \"rect\": " + RectJson(r);
    if (_stricmp(cls.c_str(), "Button") == 0) {
        LRESULT check = -1;
        DWORD_PTR answer = 0;
        if (SendMessageTimeoutA(child, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer))
            check = static_cast<LRESULT>(answer);
        out->json += ", \"checked\": " + std::to_string(static_cast<long long>(check));
    }
    out->json += "}";
    return TRUE;
}

// 32 or 64: the bitness of the program that owns the window, so a test can
// tell which build it drives. This inspector is a 64-bit program: to it, a
// process under WOW64 is a 32-bit one. 0 when the process cannot be asked.
int ProcessBits(HWND hwnd)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    std::unique_ptr<void, decltype(&CloseHandle)> process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid), &CloseHandle);
    BOOL wow64 = FALSE;
    if (!process || !IsWow64Process(process.get(), &wow64))
        return 0;
    return wow64 ? 32 : 64;
}

int Usage()
{
    std::fprintf(stderr, "usage: window_info.exe TITLE [--wait MS] [--wait-visible MS] [--wait-gone MS]\n");
    return 2;
}

}  // namespace

int Call(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const char* title = argv[1];
    DWORD waitMs = 0;
    bool wantVisible = false, wantGone = false;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--wait")) {
            waitMs = std::strtoul(argv[i + 1], nullptr, 10);
        } else if (!std::strcmp(argv[i], "--wait-visible")) {
            waitMs = std::strtoul(argv[i + 1], nullptr, 10);
            wantVisible = true;
        } else if (!std::strcmp(argv[i], "--wait-gone")) {
            waitMs = std::strtoul(argv[i + 1], nullptr, 10);
            wantGone = true;
        } else {
            return Usage();
        }
    }

    DWORD start = GetTickCount();
    HWND hwnd = nullptr;
    for (;;) {
        hwnd = FindWindowA(nullptr, title);
        bool done = wantGone ? hwnd == nullptr : hwnd != nullptr && (!wantVisible || IsWindowVisible(hwnd));
        if (done || GetTickCount() - start >= waitMs)
            break;
        Sleep(50);
    }
    if (!hwnd) {
        std::printf("{\"found\": false}\n");
        return wantGone ? 0 : 1;
    }

    RECT window = {}, client = {};
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    GUITHREADINFO gui = {};
    gui.cbSize = sizeof gui;
    DWORD thread = GetWindowThreadProcessId(hwnd, nullptr);
    int focusId = 0, captureId = 0;
    if (GetGUIThreadInfo(thread, &gui)) {
        if (gui.hwndFocus && gui.hwndFocus != hwnd)
            focusId = GetDlgCtrlID(gui.hwndFocus);
        // -1: the window itself holds the capture.
        if (gui.hwndCapture)
            captureId = gui.hwndCapture == hwnd ? -1 : GetDlgCtrlID(gui.hwndCapture);
    }

    Output out;
    out.top = hwnd;
    char fields[512];
    std::snprintf(fields, sizeof fields,
                  "\"found\": true, \"visible\": %s, \"style\": %lu, \"exStyle\": %lu, \"focus\": %d, \"capture\": %d, "
                  "\"foreground\": %s, \"acp\": %u, \"bits\": %d",
                  IsWindowVisible(hwnd) ? "true" : "false", static_cast<unsigned long>(GetWindowLongA(hwnd, GWL_STYLE)),
                  static_cast<unsigned long>(GetWindowLongA(hwnd, GWL_EXSTYLE)), focusId, captureId,
                  GetForegroundWindow() == hwnd ? "true" : "false", GetACP(), ProcessBits(hwnd));
    out.json = std::string("{") + fields + ", \"title\": " + JsonText(WindowText(hwnd)) +
               ", \"class\": " + JsonText(ClassName(hwnd)) + ", \"rect\": " + RectJson(window) +
               ", \"client\": " + RectJson(client) + ", \"children\": [";
    EnumChildWindows(hwnd, AddChild, reinterpret_cast<LPARAM>(&out));
    out.json += "]}\n";
    std::fwrite(out.json.data(), 1, out.json.size(), stdout);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 2 && !std::strcmp(argv[1], "--serve"))
        return ServeCalls(argv[0], Call);
    return Call(argc, argv);
}
