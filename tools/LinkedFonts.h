#pragma once
// The fonts a Windows of a code page links to Arial: Korean Windows draws
// Hangul that Arial lacks with a Hangul font. For a preview in such a code
// page, where this Windows has no such link, the check runs again in a
// process of its own with the link there for its run: Windows reads the
// links when a process starts.
#include <windows.h>

// When this process should hand its check over to one with the links: the
// code page wants a link this Windows lacks, and this is no such run yet.
// It adds the links, runs the same command line again, takes the links away
// and sets exitCode to that run's.
bool RanWithLinkedFonts(UINT codePage, int& exitCode);
