// Prints the local calendar time of a 64-bit time value as the run-time
// library converts it, to show that Wine follows TZ.
//   clock_probe.exe SECONDS  ->  YYYY-MM-DD HH:MM:SS
#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv)
{
    __time64_t t = argc > 1 ? _strtoi64(argv[1], nullptr, 10) : _time64(nullptr);
    struct tm local = {};
    if (_localtime64_s(&local, &t) != 0) {
        std::printf("error\n");
        return 1;
    }
    std::printf("%04d-%02d-%02d %02d:%02d:%02d\n", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
    return 0;
}
