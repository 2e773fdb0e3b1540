// Sends (or posts) one message to a window found by its title, or to one of
// its controls, and prints the result.
//   sendmsg.exe TITLE CONTROL-ID MESSAGE WPARAM LPARAM [--post]
// CONTROL-ID 0 means the window itself; numbers may be decimal or 0x hex.
//   sendmsg.exe --serve  answers such calls one a line (ServeCalls.h)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ServeCalls.h"

int Call(int argc, char** argv)
{
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: sendmsg.exe TITLE CONTROL-ID MESSAGE WPARAM LPARAM [--post]\n");
        return 2;
    }
    HWND window = FindWindowA(nullptr, argv[1]);
    if (!window) {
        std::fprintf(stderr, "sendmsg: no window \"%s\"\n", argv[1]);
        return 1;
    }
    int id = std::atoi(argv[2]);
    HWND target = id ? GetDlgItem(window, id) : window;
    if (!target) {
        std::fprintf(stderr, "sendmsg: no control %d\n", id);
        return 1;
    }
    UINT message = static_cast<UINT>(std::strtoul(argv[3], nullptr, 0));
    WPARAM wParam = static_cast<WPARAM>(std::strtoull(argv[4], nullptr, 0));
    LPARAM lParam = static_cast<LPARAM>(std::strtoll(argv[5], nullptr, 0));
    if (argc == 7 && !std::strcmp(argv[6], "--post")) {
        std::printf("%d\n", PostMessageA(target, message, wParam, lParam) ? 1 : 0);
        return 0;
    }
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(target, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &result)) {
        std::fprintf(stderr, "sendmsg: no answer\n");
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(result));
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 2 && !std::strcmp(argv[1], "--serve"))
        return ServeCalls(argv[0], Call);
    return Call(argc, argv);
}
