#pragma once
#include <cstdint>

// Decimal text to a signed 32-bit number by the rules of strtol in base 10:
// leading white space skipped, one optional sign, digits up to the first
// other character; no digits give 0; values beyond 32 bits clamp to
// 2147483647 or -2147483648. The same on every platform, whatever long is.
int32_t ParseDecimal(const char* text);
