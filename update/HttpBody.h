#pragma once
// The body's read loop of an HTTP GET, apart from WinINet: the program feeds
// it the platform's calls, the tests stand-ins that offer what WinINet never
// offers at once.
#include <cstdint>

#include "framework/String.h"

// One fixed buffer serves every read; one byte of it stays free for the zero
// that ends a read's text.
constexpr uint32_t kTransferBufferSize = 30000;
constexpr uint32_t kMaxReadSize = kTransferBufferSize - 1;
// Real manifests are tens of kilobytes; reading one takes many times its size
// in memory, so a larger body is a failed transfer, not a manifest.
constexpr uint32_t kMaxBodySize = 4 * 1024 * 1024;

// Where the body comes from, one call at a time.
class BodySource {
public:
    // How many bytes can be read now (0 at the end of the body); false on failure.
    virtual bool QueryAvailable(uint32_t& available) = 0;
    // Reads at most toRead bytes into the buffer; false on failure.
    virtual bool Read(char* buffer, uint32_t toRead, uint32_t& bytesRead) = 0;
    // Whether the transfer has outlasted its limit.
    virtual bool Overdue() = 0;

protected:
    ~BodySource() = default;
};

// Reads the body as text. A zero byte ends a read's text: the rest of that
// read is dropped. A failing call ends the body with the text read so far;
// a body over kMaxBodySize, or one still arriving past the limit, gives "".
CString ReadBodyText(BodySource& source);
