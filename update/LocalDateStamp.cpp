/*
 * Turns moments into local date text; a failed conversion travels on as null, and deferrals take
 * the same path.
 */
#include "update/LocalDateStamp.h"

#include "update/DateStamp.h"

CString FormatDateStamp(__time64_t time)
{
    struct tm local = {};
    bool converted = _localtime64_s(&local, &time) == 0;
    return FormatCalendarDate(CalendarDateOf(converted ? &local : nullptr));
}

CString FormatDeferralStamp(__time64_t now)
{
    return FormatDateStamp(DeferralEnd(now));
}
