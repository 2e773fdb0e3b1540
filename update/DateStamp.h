#pragma once
// Date stamps: a local calendar date as one comparable number, and its
// 8-digit text as the settings store keeps it. Only the arithmetic lives
// here; the conversion of a time value to local time is in LocalDateStamp.
#include <cstdint>
#include <ctime>

#include "framework/String.h"

// year * 10000 + month * 100 + day: with the digits running from year to day,
// comparing two stamps as integers compares the dates.
typedef int32_t DateStamp;

// A local date as the run-time library gives it: month 1-12, day 1-31.
// All three are 0 when a time could not be converted.
struct CalendarDate {
    int year;
    int month;
    int day;
};

// A deferral lasts exactly one week of seconds, whatever the clock does.
constexpr int64_t kDeferralSeconds = 604800;

// The date of a converted local time; a null conversion (failed) gives 0, 0, 0.
CalendarDate CalendarDateOf(const struct tm* local);

// "%04d%02d%02d" of year, month, day: eight zeros for a failed conversion.
CString FormatCalendarDate(const CalendarDate& date);

// The moment a deferral started now ends. Saturates instead of overflowing;
// a time that far out fails to convert either way.
int64_t DeferralEnd(int64_t now);
