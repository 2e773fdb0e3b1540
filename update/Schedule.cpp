/*
 * Turns stored texts into numbers and compares them with today or the offered version; a value
 * that fails Holds neither defers nor answers.
 */
#include "update/Schedule.h"

#include "update/NumberRules.h"

namespace {

// An absent, unreadable or empty value takes no part in a rule.
bool Holds(const StoredValue& value)
{
    return value.state == StoredValue::Text && value.text && value.text[0] != '\0';
}

bool NotNewerThan(int32_t offered, const StoredValue& known)
{
    // Equality counts: with 12 known, offers 11 and 12 are answered, 13 is not.
    return Holds(known) && ParseDecimal(known.text) >= offered;
}

}  // namespace

bool CountsToday(int32_t today, const StoredValue& lastCounted)
{
    return (Holds(lastCounted) ? ParseDecimal(lastCounted.text) : 0) < today;
}

bool DeferralHolds(int32_t today, const StoredValue& later)
{
    return Holds(later) && ParseDecimal(later.text) > today;
}

bool VersionAnswered(int32_t offered, const StoredValue& answered, const StoredValue& installed)
{
    return NotNewerThan(offered, answered) || NotNewerThan(offered, installed);
}
