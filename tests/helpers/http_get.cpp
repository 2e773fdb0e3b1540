// Runs HttpGetText and writes the text it returns to stdout, byte for byte.
//   http_get.exe HOST PATH
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "update/HttpFetch.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: http_get.exe HOST PATH\n");
        return 2;
    }
    _setmode(_fileno(stdout), _O_BINARY);
    CString body = HttpGetText(argv[1], argv[2]);
    std::fwrite(body.GetString(), 1, static_cast<size_t>(body.GetLength()), stdout);
    return 0;
}
