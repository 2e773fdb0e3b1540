// Sends (or posts) one message to a window found by its title, or to one of
// its controls, and prints the result.
//   sendmsg.exe TITLE CONTROL-ID MESSAGE WPARAM LPARAM [--post | --within MS | --flood MS]
// CONTROL-ID 0 means the window itself; numbers may be decimal or 0x hex.
// TITLE * sends to every top-level window (HWND_BROADCAST).
// --within MS waits up to MS milliseconds for each window's answer, as long
// as a sender that blocks does, hung or not; it prints the result and the
// milliseconds the whole call took.
// --flood MS sends the message again and again without pause, each send
// waiting up to MS milliseconds, until the window is gone; it then prints
// "answered N unanswered N", how many sends got their answer in time.
//   sendmsg.exe --serve  answers such calls one a line (ServeCalls.h)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ServeCalls.h"

int Call(int argc, char** argv)
{
    bool post = argc == 7 && !std::strcmp(argv[6], "--post");
    bool within = argc == 8 && !std::strcmp(argv[6], "--within");
    bool flood = argc == 8 && !std::strcmp(argv[6], "--flood");
    if (argc != 6 && !post && !within && !flood) {
        std::fprintf(stderr,
                     "usage: sendmsg.exe TITLE CONTROL-ID MESSAGE WPARAM LPARAM [--post | --within MS | --flood MS]\n");
        return 2;
    }
    HWND window = HWND_BROADCAST;
    if (std::strcmp(argv[1], "*")) {
        window = FindWindowA(nullptr, argv[1]);
        if (!window) {
            std::fprintf(stderr, "sendmsg: no window \"%s\"\n", argv[1]);
            return 1;
        }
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
    if (post) {
        std::printf("%d\n", PostMessageA(target, message, wParam, lParam) ? 1 : 0);
        return 0;
    }
    DWORD_PTR result = 0;
    if (flood) {
        UINT timeout = static_cast<UINT>(std::strtoul(argv[7], nullptr, 0));
        unsigned long answered = 0, unanswered = 0;
        for (;;) {
            BOOL ok = SendMessageTimeoutA(target, message, wParam, lParam, SMTO_BLOCK, timeout, &result);
            // A send cut short by the window's end is no missed answer.
            if (!IsWindow(target))
                break;
            ++(ok ? answered : unanswered);
        }
        std::printf("answered %lu unanswered %lu\n", answered, unanswered);
        return 0;
    }
    if (within) {
        UINT timeout = static_cast<UINT>(std::strtoul(argv[7], nullptr, 0));
        ULONGLONG started = GetTickCount64();
        BOOL answered = SendMessageTimeoutA(target, message, wParam, lParam, SMTO_BLOCK, timeout, &result) != 0;
        ULONGLONG took = GetTickCount64() - started;
        if (!answered) {
            std::fprintf(stderr, "sendmsg: no answer within %u ms (error %lu)\n", timeout, GetLastError());
            return 1;
        }
        std::printf("%lld %llu\n", static_cast<long long>(result), took);
        return 0;
    }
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
