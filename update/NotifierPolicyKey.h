#pragma once
// Reads the administrator's policy from the registry, for the start-up.

// True when the machine's policy, or where it has none the user's, turns
// the notifier off. A key or value that cannot be read is no policy.
bool NotifierTurnedOffByPolicy();
