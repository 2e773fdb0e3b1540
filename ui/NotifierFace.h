#pragma once
// The notification window's face: its sizes and its text font, shared by the
// window and by the manifest checker, which measures text as the window
// draws it.
#include "framework/Gdi.h"

constexpr int kNotifierWidth = 430;
// The window is this high with no site, and each site adds a row.
constexpr int kNotifierBaseHeight = 214;
constexpr int kSiteRowHeight = 20;
// The two text lines, in client coordinates.
constexpr RECT kLine1Rect = {46, 64, 384, 80};
constexpr RECT kLine2Rect = {46, 85, 384, 101};
// The first site's radio button; each next one a row lower.
constexpr RECT kFirstSiteRect = {33, 135, 383, 147};

// How the window draws its text lines: from the top left, broken only at
// line breaks, with the system's mnemonic rules (a single "&" is hidden and
// underlines the next character, "&&" shows one "&").
constexpr UINT kLineTextFormat = 0;
// How the system's radio button draws a site's name: on one line, by the
// same rules.
constexpr UINT kSiteCaptionFormat = DT_SINGLELINE;

// The 17-pixel Arial of the text lines and the site captions.
inline void CreateLineFont(CFont& font, int weight)
{
    font.CreateFont(17, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_CHARACTER_PRECIS, CLIP_LH_ANGLES, DRAFT_QUALITY,
                    VARIABLE_PITCH | FF_SWISS, "Arial");
}
