// Stand-ins for the native build: no cursor to show, and a single-byte code
// page whose characters are the first 256 code points.
#include "update/ManifestPlatform.h"

#include <cstdint>
#include <string>

namespace {
int g_showCount = 0;
int g_showing = 0;
}  // namespace

// The "cursor" put back is the number showing before this one.
ManifestWaitCursor::ManifestWaitCursor() : m_previous(reinterpret_cast<void*>(static_cast<intptr_t>(g_showing)))
{
    ++g_showCount;
    ++g_showing;
}

ManifestWaitCursor::~ManifestWaitCursor()
{
    g_showing = static_cast<int>(reinterpret_cast<intptr_t>(m_previous));
}

int WaitCursorShowCount()
{
    return g_showCount;
}

int WaitCursorsShowing()
{
    return g_showing;
}

CString ThreadAnsiFromUtf16(const char16_t* units, int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes += units[i] < 0x100 ? static_cast<char>(units[i]) : '?';
    return CString(bytes);
}

LeadByteTable ThreadLeadBytes()
{
    return LeadByteTable();
}
