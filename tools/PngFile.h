#pragma once
// A picture written as a PNG file through the system's imaging component.
#include <windows.h>

#include <string>
#include <vector>

// Rows top-down, three bytes a pixel (blue, green, red), no padding, as the
// whole of the file at path, which the caller made beside the place the
// picture goes; a file that is not there is not made. On failure, why says
// what went wrong.
bool WritePngFile(const char* path, int width, int height, const std::vector<BYTE>& pixels, std::string& why);
