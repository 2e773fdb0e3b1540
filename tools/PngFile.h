#pragma once
// A picture written as a PNG file through the system's imaging component.
#include <windows.h>

#include <string>
#include <vector>

// Rows top-down, three bytes a pixel (blue, green, red), no padding. The
// file appears at path only when it is complete: it is written next to it
// and renamed into place. On failure, why says what went wrong and nothing
// is left behind.
bool WritePngFile(const char* path, int width, int height, const std::vector<BYTE>& pixels, std::string& why);
