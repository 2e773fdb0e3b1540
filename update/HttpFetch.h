#pragma once
#include "framework/String.h"

// One synchronous HTTP GET of a path on a host. Returns the body as 8-bit
// text without zero bytes, or "" when the request was not sent or the body
// is larger than any manifest (over 4 MiB). The status code is not looked
// at: callers judge the body by its content.
CString HttpGetText(CString host, CString path);
