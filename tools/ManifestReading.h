#pragma once
// What the notifier's reader makes of manifest files, one JSON line a file:
// {"rooted": B, "result": B, "siteCount": N, "versionNumber": N, "displayVersion": S,
//  "sites": [{"name": S, "link": S}, ...]}
// "rooted" is false for a text the notifier takes for no manifest at all
// (no <ORDER>), whatever the reader makes of it. A text the reader refuses
// adds "refused": where and why it stopped ("line 3, at </VERSON>: an end
// tag that differs from its start tag"). A file that cannot be read gives
// the line null. The whole file is the text, zero bytes included; strings
// map each byte to the code point of the same value, so bytes survive.
#include <string>

std::string ManifestReadingJson(const std::string& bytes);

// Prints the line of each file on stdout, in binary; 1 when a file cannot
// be read (said on stderr by tool's name), else 0.
int PrintManifestReadings(const char* tool, int count, char* const* files);
