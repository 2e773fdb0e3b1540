// Runs HttpGetText and writes the text it returns to stdout, byte for byte.
//   http_get.exe HOST PATH [CONNECT SEND RECEIVE TRANSFER]
// The four limits, in milliseconds, replace the program's own. The time the
// fetch took goes to stderr as "took N ms", apart from Wine's start.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "update/HttpFetch.h"

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 7) {
        std::fprintf(stderr, "usage: http_get.exe HOST PATH [CONNECT SEND RECEIVE TRANSFER]\n");
        return 2;
    }
    HttpLimits limits = kHttpLimits;
    if (argc == 7) {
        limits.connectMs = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
        limits.sendMs = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10));
        limits.receiveMs = static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 10));
        limits.transferMs = static_cast<uint32_t>(std::strtoul(argv[6], nullptr, 10));
    }
    _setmode(_fileno(stdout), _O_BINARY);
    const ULONGLONG started = GetTickCount64();
    CString body = HttpGetText(argv[1], argv[2], limits);
    std::fprintf(stderr, "took %llu ms\n", GetTickCount64() - started);
    std::fwrite(body.GetString(), 1, static_cast<size_t>(body.GetLength()), stdout);
    return 0;
}
