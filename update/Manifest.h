#pragma once
#include "framework/String.h"
#include "update/UpdateInfo.h"

// Reads an update manifest into info, in place: a field is written only when
// reading gets that far. True when the text has a root element. The text may
// be UTF-16 with a byte-order mark; it is then read in the thread's ANSI code
// page.
bool ParseManifest(CString text, UpdateInfo& info);
