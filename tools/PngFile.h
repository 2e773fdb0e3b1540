#pragma once
// A picture written as a PNG file through the system's imaging component.
#include <windows.h>

#include <string>
#include <vector>

// Rows top-down, three bytes a pixel (blue, green, red), no padding. The
// file at path is written over: the caller chose it, beside the place the
// picture goes. On failure, why says what went wrong.
bool WritePngFile(const char* path, int width, int height, const std::vector<BYTE>& pixels, std::string& why);
