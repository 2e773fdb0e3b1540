// One start of a helper that answers many calls: Wine takes a good part of
// a second to start a program, and the tests ask thousands of questions.
// Each line on standard input holds one call's arguments, separated by tabs;
// the call's output follows on standard output, then a line "@end CODE"
// with what its own start would have exited with.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace serve_calls {

struct Pending {
    std::string line;
    bool ended = false;
    HANDLE ready = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE taken = CreateEventA(nullptr, FALSE, FALSE, nullptr);
};

// Standard input is read on a thread of its own: a thread blocked in a read
// without pumping its messages keeps Wine's input from other windows.
inline DWORD WINAPI ReadLines(void* param)
{
    Pending* pending = static_cast<Pending*>(param);
    char chunk[4096];
    std::string line;
    while (std::fgets(chunk, sizeof chunk, stdin)) {
        line += chunk;
        if (line.back() != '\n')
            continue;
        pending->line.swap(line);
        line.clear();
        SetEvent(pending->ready);
        WaitForSingleObject(pending->taken, INFINITE);
    }
    pending->ended = true;
    SetEvent(pending->ready);
    return 0;
}

}  // namespace serve_calls

template <typename Call>
int ServeCalls(char* program, Call call)
{
    // Wine's desktop process inherits the output of the program that starts
    // it and lives while any program of the prefix does: started here, it
    // holds this helper's output, never that of a program a test waits for.
    GetDesktopWindow();
    serve_calls::Pending pending;
    HANDLE reader = CreateThread(nullptr, 0, serve_calls::ReadLines, &pending, 0, nullptr);
    if (!reader || !pending.ready || !pending.taken)
        return 1;
    for (;;) {
        if (MsgWaitForMultipleObjects(1, &pending.ready, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            continue;
        }
        if (pending.ended)
            break;
        std::string line;
        line.swap(pending.line);
        SetEvent(pending.taken);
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
        int code = call(static_cast<int>(argv.size() - 1), argv.data());
        std::printf("@end %d\n", code);
        std::fflush(stdout);
    }
    return 0;
}
