#pragma once
// The notification window for a manifest that is already read, drawn off
// screen by the window's own code, as a user who has never answered meets
// it: for the publisher, who wants to see it before the users do.
#include <windows.h>

#include <string>
#include <vector>

#include "framework/String.h"

#include "update/UpdateInfo.h"

struct WindowPicture {
    int width = 0;
    int height = 0;
    // Rows top-down, three bytes a pixel (blue, green, red), no padding.
    std::vector<BYTE> pixels;
};

// Makes the window hidden, draws its face and each control into memory and
// destroys it; no network, no settings, nothing on the screen. False when
// the window or the picture could not be made. In another code page than
// this Windows' own, the texts show as that code page reads their bytes.
bool DrawNotifierWindow(const UpdateInfo& info, WindowPicture& picture, UINT codePage = CP_ACP);

// The characters a Windows whose ANSI code page is codePage makes of the
// text's bytes.
std::wstring TextInCodePage(const CString& text, UINT codePage);
