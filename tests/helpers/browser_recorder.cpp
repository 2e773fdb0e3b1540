// Stands in for the web browser: appends the exact command line it was started
// with, the arguments the run-time library splits it into, and how it was
// asked to show, to the file named by ZELMO_BROWSER_LOG, one JSON line per
// start.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/JsonText.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show)
{
    char logPath[MAX_PATH] = {};
    if (!GetEnvironmentVariableA("ZELMO_BROWSER_LOG", logPath, MAX_PATH))
        return 1;
    const char* commandLine = GetCommandLineA();
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    std::string args;
    for (int i = 1; i < __argc; ++i)
        args += (i > 1 ? ", " : "") + JsonText(__argv[i], std::strlen(__argv[i]));
    std::string line = "{\"commandLine\": " + JsonText(commandLine, std::strlen(commandLine)) +
                       ", \"args\": [" + args + "], \"show\": " + std::to_string(show) + "}\n";
    FILE* log = std::fopen(logPath, "ab");
    if (!log)
        return 1;
    std::fwrite(line.data(), 1, line.size(), log);
    std::fclose(log);
    return 0;
}
