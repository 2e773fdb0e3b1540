/*
 * Appends a file's content to bytes in 64 KiB pieces; after a failed read it returns false with
 * bytes partly filled.
 */
#pragma once
// A whole file's bytes, zero bytes included.
#include <cstdio>
#include <string>

inline bool ReadWholeFile(const char* path, std::string& bytes)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    // fread gives 0 at the end and on an error alike; ferror tells them apart while the file is
    // still open.
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}
