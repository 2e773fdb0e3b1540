#include "update/Schedule.h"

#include "update/NumberRules.h"

namespace {

// An absent, unreadable or empty value takes no part in a rule.
bool Holds(const StoredValue& value)
{
    return value.state == StoredValue::Text && value.text && value.text[0] != '\0';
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

bool VersionAnswered(int32_t offered, const StoredValue& answered)
{
    return Holds(answered) && ParseDecimal(answered.text) >= offered;
}
