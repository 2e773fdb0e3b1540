// Runs HttpGetText and writes the text it returns to stdout, byte for byte.
//   http_get.exe HOST PATH [CONNECT SEND RECEIVE TRANSFER [PATH...]]
// The four limits, in milliseconds, replace the program's own. Further paths
// are fetched one after another in the same process, as a run fetches the
// manifest and then the counter, their texts written one after another. The
// time each fetch took and its length go to stderr as "took N ms for N bytes",
// apart from Wine's start.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "update/HttpFetch.h"

int main(int argc, char** argv)
{
    if (argc != 3 && argc < 7) {
        std::fprintf(stderr, "usage: http_get.exe HOST PATH [CONNECT SEND RECEIVE TRANSFER [PATH...]]\n");
        return 2;
    }
    HttpLimits limits = kHttpLimits;
    if (argc >= 7) {
        limits.connectMs = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
        limits.sendMs = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10));
        limits.receiveMs = static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 10));
        limits.transferMs = static_cast<uint32_t>(std::strtoul(argv[6], nullptr, 10));
    }
    _setmode(_fileno(stdout), _O_BINARY);
    // The first path, then those after the limits.
    for (int i = 2; i < argc; i = i == 2 ? 7 : i + 1) {
        const ULONGLONG started = GetTickCount64();
        CString body = HttpGetText(argv[1], argv[i], limits);
        std::fprintf(stderr, "took %llu ms for %d bytes\n", GetTickCount64() - started, body.GetLength());
        std::fwrite(body.GetString(), 1, static_cast<size_t>(body.GetLength()), stdout);
    }
    return 0;
}
