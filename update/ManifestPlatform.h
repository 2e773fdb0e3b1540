#pragma once
// The platform services the manifest reader uses. The program takes them
// from Windows (ManifestPlatformWin.cpp); the native build, which exists for
// the sanitizers, the fuzzer and the benchmarks, has portable stand-ins
// (ManifestPlatformNative.cpp).
#include "framework/String.h"

// Shows the wait cursor for as long as it lives.
class ManifestWaitCursor {
public:
    ManifestWaitCursor();
    ~ManifestWaitCursor();
    ManifestWaitCursor(const ManifestWaitCursor&) = delete;
    ManifestWaitCursor& operator=(const ManifestWaitCursor&) = delete;

private:
    void* m_previous;  // the cursor to put back
};

// UTF-16 units (no zero among them) in the ANSI code page of the thread's
// locale; characters the code page lacks become its default character.
// "" when the conversion yields nothing.
CString ThreadAnsiFromUtf16(const char16_t* units, int count);

// Which bytes begin a double-byte character in the thread's ANSI code page.
struct LeadByteTable {
    bool isLead[256] = {};
    bool any = false;
};
LeadByteTable ThreadLeadBytes();

#ifndef _WIN32
// Native stand-in only: how often the wait cursor was shown, and how many
// are showing now, so tests can see it is put back on every path.
int WaitCursorShowCount();
int WaitCursorsShowing();
#endif
