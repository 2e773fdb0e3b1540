// One start of a helper that answers many calls: Wine takes a good part of
// a second to start a program, and the tests ask thousands of questions.
// Each line on standard input holds one call's arguments, separated by tabs.
// A line "@took" says the call was read and runs now: a helper that ends
// before it never ran the call, which may then go to another start. The
// call's output follows on standard output, then a line "@end CODE" with
// what its own start would have exited with.
#pragma once

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

template <typename Call>
int ServeCalls(char* program, Call call)
{
    // Wine's desktop process inherits the output of the program that starts
    // it and lives while any program of the prefix does: started here, it
    // holds this helper's output, never that of a program a test waits for.
    GetDesktopWindow();
    std::string line;
    char chunk[4096];
    while (std::fgets(chunk, sizeof chunk, stdin)) {
        line += chunk;
        if (line.back() != '\n')
            continue;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        std::vector<std::string> fields;
        for (size_t start = 0;;) {
            size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        std::vector<char*> argv{program};
        for (std::string& field : fields)
            argv.push_back(field.data());
        argv.push_back(nullptr);
        std::printf("@took\n");
        std::fflush(stdout);
        int code = call(static_cast<int>(argv.size() - 1), argv.data());
        std::printf("@end %d\n", code);
        std::fflush(stdout);
        line.clear();
    }
    // The caller closes its end when it is done; anything else is said.
    if (std::ferror(stdin)) {
        DWORD windowsError = GetLastError();
        int unixError = errno;
        std::fprintf(stderr, "%s: reading the calls failed: %s (Windows error %lu)\n", program,
                     std::strerror(unixError), windowsError);
        return 3;
    }
    return 0;
}
