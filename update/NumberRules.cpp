#include "update/NumberRules.h"

#include <cstdint>

namespace {

bool IsBlank(char c)
{
    // isspace in the "C" locale, which strtol uses.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

int32_t ParseDecimal(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (IsBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Accumulate the magnitude, stopping to grow once it is past the range.
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (value <= limit)
            value = value * 10 + (*p - '0');
    }
    if (value > limit)
        value = limit;
    return static_cast<int32_t>(negative ? -value : value);
}
