#pragma once
#include "framework/String.h"

// The link a manifest's site hands to the browser, or "" when it may not go
// there. Only http and https, in any case: the manifest comes over plain
// HTTP, and other schemes (file:, UNC paths, script and protocol handlers)
// can run code or leak credentials. White space around the link is dropped;
// inside it, spaces and double quotes are encoded as a browser sends them,
// so the link is always one argument on the browser's command line. A link
// with any other control character, or nothing after the scheme, is refused.
CString WebLinkToOpen(const char* link);
