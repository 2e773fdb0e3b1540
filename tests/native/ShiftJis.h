#pragma once
// Lead bytes of code page 932 (Shift JIS): trail bytes may be 0x40 to 0xFC,
// so a trail byte can look like ']' or '@', or like '<' in broken text. The
// native stand-in has no double-byte code page; tests and the fuzzer use this.
#include "update/ManifestPlatform.h"

inline LeadByteTable ShiftJisLeadBytes()
{
    LeadByteTable table;
    for (int b = 0x81; b <= 0x9F; ++b)
        table.isLead[b] = true;
    for (int b = 0xE0; b <= 0xFC; ++b)
        table.isLead[b] = true;
    table.any = true;
    return table;
}
