// A plain window with one button, to show that real X input reaches Wine's
// windows. Prints "clicked" for each BN_CLICKED and "key N" for each key
// press; ends on Escape, or by itself after the given seconds (default 20).
//   click_target.exe [SECONDS]
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

const int kButtonId = 100;

LRESULT CALLBACK TargetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == kButtonId && HIWORD(wParam) == BN_CLICKED) {
            std::printf("clicked\n");
            std::fflush(stdout);
        }
        return 0;
    case WM_TIMER:
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv)
{
    int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = TargetProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "ZelmoClickTarget";
    RegisterClassA(&wc);
    // Shown only once its button exists, so whoever sees the window sees the button.
    HWND hwnd = CreateWindowExA(0, wc.lpszClassName, "Zelmo Click Target", WS_POPUP | WS_BORDER, 100, 100, 300, 200,
                                nullptr, nullptr, instance, nullptr);
    CreateWindowExA(0, "BUTTON", "Press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 50, 50, 120, 40, hwnd,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)), instance, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    SetTimer(hwnd, 1, seconds * 1000, nullptr);
    std::printf("ready\n");
    std::fflush(stdout);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_KEYDOWN) {
            std::printf("key %u\n", static_cast<unsigned>(msg.wParam));
            std::fflush(stdout);
            if (msg.wParam == VK_ESCAPE)
                DestroyWindow(msg.hwnd == hwnd ? hwnd : GetAncestor(msg.hwnd, GA_ROOT));
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
