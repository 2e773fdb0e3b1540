// Calls ShellExecuteA the way the notifier starts the browser, so the tests
// can check the recorder that stands in for it.
//   shell_open.exe FILE PARAMETERS SHOW
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: shell_open.exe FILE PARAMETERS SHOW\n");
        return 2;
    }
    HINSTANCE result = ShellExecuteA(nullptr, "open", argv[1], argv[2], nullptr, std::atoi(argv[3]));
    std::printf("%lld\n", static_cast<long long>(reinterpret_cast<INT_PTR>(result)));
    return reinterpret_cast<INT_PTR>(result) > 32 ? 0 : 1;
}
