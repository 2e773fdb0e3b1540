#pragma once
#include <cstdint>

#include "framework/String.h"

// How long one request may take, in milliseconds: each connect, send and
// receive of the platform, and the whole transfer from sending the request
// to its last byte.
struct HttpLimits {
    uint32_t connectMs;
    uint32_t sendMs;
    uint32_t receiveMs;
    uint32_t transferMs;
};

// A run at logon must end by itself, whatever the server does.
constexpr HttpLimits kHttpLimits = {30000, 30000, 30000, 60000};

// One synchronous HTTP GET of a path on a host. Returns the body as 8-bit
// text without zero bytes, or "" when the request was not sent, the body
// is larger than any manifest (over 4 MiB) or the transfer outlasted its
// limit. Whatever the server does, it returns within the transfer limit plus
// one receive time-out. The status code is not looked at: callers judge the
// body by its content. While it waits, the calling thread answers the
// messages sent to its windows, and takes no posted or input message. One
// thread at a time may call it.
CString HttpGetText(CString host, CString path, const HttpLimits& limits = kHttpLimits);
