#include "update/HttpFetch.h"

#include <windows.h>
#include <wininet.h>

namespace {

// Closes an internet handle when it goes out of scope; declared in opening
// order, they close request, connection, internet.
class InternetHandle {
public:
    explicit InternetHandle(HINTERNET handle) : m_handle(handle) {}
    ~InternetHandle()
    {
        if (m_handle)
            InternetCloseHandle(m_handle);
    }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;

    explicit operator bool() const { return m_handle != nullptr; }
    HINTERNET get() const { return m_handle; }

private:
    HINTERNET m_handle;
};

const DWORD kTransferBufferSize = 30000;
// Real manifests are tens of kilobytes; reading one takes many times its size
// in memory, so a larger body is a failed transfer, not a manifest.
const DWORD kMaxBodySize = 4 * 1024 * 1024;
// One byte stays free for the zero that ends a read's text.
const DWORD kMaxReadSize = kTransferBufferSize - 1;

}  // namespace

CString HttpGetText(CString host, CString path)
{
    char buffer[kTransferBufferSize] = {};

    // Access type 0 takes the system's proxy settings; flags 0 is synchronous.
    InternetHandle internet(InternetOpenA("ZelmoRezuvIrad", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!internet)
        return CString();

    // Port 0 selects the service's default port, 80 for HTTP.
    InternetHandle connection(InternetConnectA(internet.get(), host, INTERNET_INVALID_PORT_NUMBER, "", "",
                                               INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection)
        return CString();

    InternetHandle request(HttpOpenRequestA(connection.get(), "GET", path, nullptr, nullptr, nullptr, 0, 0));
    if (!request)
        return CString();

    if (!HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0))
        return CString();

    CString body;
    // Room for the largest body at once: a growing text would copy itself
    // at every doubling, and fresh pages are dear under a virtual machine.
    body.Preallocate(kMaxBodySize);
    DWORD total = 0;
    for (;;) {
        DWORD available = 0;
        if (!InternetQueryDataAvailable(request.get(), &available, 0, 0))
            break;
        DWORD bytesRead = 0;
        if (!InternetReadFile(request.get(), buffer, available < kMaxReadSize ? available : kMaxReadSize, &bytesRead))
            break;
        total += bytesRead;
        if (total > kMaxBodySize)
            return CString();
        buffer[bytesRead] = '\0';
        // A zero byte ends this read's text; the rest of the read is dropped.
        body += buffer;
        if (bytesRead == 0)
            break;
    }
    return body;
}
