#include "update/DateStamp.h"

#include <cstdio>

CalendarDate CalendarDateOf(const struct tm* local)
{
    if (!local)
        return CalendarDate{0, 0, 0};
    return CalendarDate{local->tm_year + 1900, local->tm_mon + 1, local->tm_mday};
}

CString FormatCalendarDate(const CalendarDate& date)
{
    // Room for three ints of any size, so a field out of range widens the
    // text rather than cutting it.
    char text[40];
    std::snprintf(text, sizeof(text), "%04d%02d%02d", date.year, date.month, date.day);
    return CString(text);
}

int64_t DeferralEnd(int64_t now)
{
    if (now > INT64_MAX - kDeferralSeconds)
        return INT64_MAX;
    return now + kDeferralSeconds;
}
