#pragma once
// When the notifier counts the day and when it keeps quiet: the rules of the
// three stored values, without the registry, so a table can test them.
#include <cstdint>

// A stored value as it was read.
struct StoredValue {
    enum State { Absent, Unreadable, Text };
    State state;
    const char* text;  // with Text: the value's text

    static StoredValue Missing() { return {Absent, nullptr}; }
    static StoredValue Broken() { return {Unreadable, nullptr}; }
    static StoredValue Of(const char* text) { return {Text, text}; }
};

// The first run of a day counts: "today" holds an older day, or no day.
bool CountsToday(int32_t today, const StoredValue& lastCounted);
// A deferral holds while "later" names a day after today.
bool DeferralHolds(int32_t today, const StoredValue& later);
// The offered version was answered: it is not above "version", the user's
// last answer, nor above "installed", the package's installer's record. The
// user's own copy of "version" can hide the installer's on Windows, where an
// unelevated program reads its own writes over the machine's values; the
// notifier never writes "installed", so nothing hides that one.
bool VersionAnswered(int32_t offered, const StoredValue& answered, const StoredValue& installed);
