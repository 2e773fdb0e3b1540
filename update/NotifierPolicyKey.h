#pragma once
// Reads the administrator's policy from the registry, for the start-up.

// False when the machine's policy, or where it has none the user's, turns
// the notifier off, and when the thread cannot give up the impersonation it
// takes for the machine's read. A key or value that cannot be read is no
// policy. It changes nothing of the process, and otherwise leaves the
// thread as it found it.
bool PolicyLetsNotifierRun();
