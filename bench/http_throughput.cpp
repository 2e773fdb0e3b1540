// HttpGetText against bare WinINet read loops into one preallocated buffer,
// on the same bodies over loopback, interleaved in one process.
//
//   http_throughput.exe HOST RUNS PATH SIZE [PATH SIZE...]
//
// Readers: "bare" reads as much as the buffer takes at each call; "paired"
// makes HttpGetText's calls (ask what is available, read that, at most
// 29999 bytes) but keeps the bytes in place; "fresh" does the same into a
// buffer allocated for the fetch, as any reader that returns the body must;
// "ours" is HttpGetText. Each body
// is fetched RUNS times by each, the first taking turns. One JSON line a
// fetch: {"path", "size", "run", "reader", "seconds", "bytes", "reads"}.
// Exit 1 when a fetch did not bring the whole body.
#include <windows.h>
#include <wininet.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "update/HttpFetch.h"

namespace {

const char* const kReaders[] = {"bare", "paired", "fresh", "ours"};
const int kReaderCount = 4;

// The same handle chain and flags as HttpGetText; only the reading differs.
DWORD BareGet(const char* host, const char* path, char* buffer, DWORD size, bool paired, int& reads)
{
    DWORD total = 0;
    reads = 0;
    HINTERNET internet = InternetOpenA("ZelmoRezuvIrad", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET connection = internet ? InternetConnectA(internet, host, INTERNET_INVALID_PORT_NUMBER, "", "",
                                                       INTERNET_SERVICE_HTTP, 0, 0)
                                    : nullptr;
    HINTERNET request =
        connection ? HttpOpenRequestA(connection, "GET", path, nullptr, nullptr, nullptr, 0, 0) : nullptr;
    if (request && HttpSendRequestA(request, nullptr, 0, nullptr, 0)) {
        for (;;) {
            DWORD want = size - total;
            if (paired) {
                DWORD available = 0;
                if (!InternetQueryDataAvailable(request, &available, 0, 0))
                    break;
                want = available < 29999 ? available : 29999;
                if (want > size - total)
                    break;
            }
            DWORD got = 0;
            if (total >= size || !InternetReadFile(request, buffer + total, want, &got) || got == 0)
                break;
            total += got;
            ++reads;
        }
    }
    if (request)
        InternetCloseHandle(request);
    if (connection)
        InternetCloseHandle(connection);
    if (internet)
        InternetCloseHandle(internet);
    return total;
}

double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5 || (argc - 3) % 2) {
        std::fprintf(stderr, "usage: http_throughput.exe HOST RUNS PATH SIZE [PATH SIZE...]\n");
        return 2;
    }
    const char* host = argv[1];
    int runs = std::atoi(argv[2]);
    bool whole = true;
    for (int run = 0; run < runs; ++run) {
        for (int i = 3; i < argc; i += 2) {
            const char* path = argv[i];
            DWORD size = static_cast<DWORD>(std::strtoul(argv[i + 1], nullptr, 10));
            // Allocated outside the timing, as a reader that knows the size would.
            std::vector<char> buffer(size + 1);
            for (int turn = 0; turn < kReaderCount; ++turn) {
                int reader = (turn + run) % kReaderCount;
                int reads = -1;
                double start = Now();
                DWORD bytes = 0;
                if (reader < 2) {
                    bytes = BareGet(host, path, buffer.data(), size + 1, reader == 1, reads);
                } else if (reader == 2) {
                    std::unique_ptr<char[]> fresh(new char[size + 1]);
                    bytes = BareGet(host, path, fresh.get(), size + 1, true, reads);
                } else {
                    bytes = static_cast<DWORD>(HttpGetText(host, path).GetLength());
                }
                double seconds = Now() - start;
                whole = whole && bytes == size;
                std::printf("{\"path\": \"%s\", \"size\": %lu, \"run\": %d, \"reader\": \"%s\", \"seconds\": %.6f, "
                            "\"bytes\": %lu, \"reads\": %d}\n",
                            path, static_cast<unsigned long>(size), run, kReaders[reader], seconds,
                            static_cast<unsigned long>(bytes), reads);
                std::fflush(stdout);
            }
        }
    }
    return whole ? 0 : 1;
}
