#pragma once
// Date stamps of moments, in the local time zone of the machine.
#include <time.h>

#include "framework/String.h"

// The 8-digit stamp text of the local date of a time value as _time64 gives
// it; "00000000" when the run-time library cannot convert the time.
CString FormatDateStamp(__time64_t time);

// The stamp text stored in "later": the local date of the moment exactly one
// week after now. Across a daylight-saving change near midnight that date can
// be 6 or 8 calendar days away.
CString FormatDeferralStamp(__time64_t now);
