#include "update/HttpFetch.h"

#include <windows.h>
#include <wininet.h>

#include "update/HttpBody.h"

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

// Windows hands the time-outs of the internet handle down to the request it
// opens; Wine reads them only from the request itself. Both get them.
void SetTimeouts(HINTERNET handle, const HttpLimits& limits)
{
    DWORD connect = limits.connectMs, send = limits.sendMs, receive = limits.receiveMs;
    InternetSetOptionA(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
    InternetSetOptionA(handle, INTERNET_OPTION_SEND_TIMEOUT, &send, sizeof send);
    InternetSetOptionA(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof receive);
}

// The body of a sent request, read through its handle until the clock runs out.
class RequestBody final : public BodySource {
public:
    RequestBody(HINTERNET request, ULONGLONG started, DWORD limitMs)
        : m_request(request), m_started(started), m_limitMs(limitMs) {}

    bool QueryAvailable(uint32_t& available) override
    {
        DWORD bytes = 0;
        const bool ok = InternetQueryDataAvailable(m_request, &bytes, 0, 0);
        available = bytes;
        return ok;
    }
    bool Read(char* buffer, uint32_t toRead, uint32_t& bytesRead) override
    {
        DWORD bytes = 0;
        const bool ok = InternetReadFile(m_request, buffer, toRead, &bytes);
        bytesRead = bytes;
        return ok;
    }
    bool Overdue() override { return GetTickCount64() - m_started > m_limitMs; }

private:
    HINTERNET m_request;
    ULONGLONG m_started;
    DWORD m_limitMs;
};

}  // namespace

CString HttpGetText(CString host, CString path, const HttpLimits& limits)
{
    // Access type 0 takes the system's proxy settings; flags 0 is synchronous.
    InternetHandle internet(InternetOpenA("ZelmoRezuvIrad", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!internet)
        return CString();
    SetTimeouts(internet.get(), limits);

    // Port 0 selects the service's default port, 80 for HTTP.
    InternetHandle connection(InternetConnectA(internet.get(), host, INTERNET_INVALID_PORT_NUMBER, "", "",
                                               INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection)
        return CString();

    InternetHandle request(HttpOpenRequestA(connection.get(), "GET", path, nullptr, nullptr, nullptr, 0, 0));
    if (!request)
        return CString();
    SetTimeouts(request.get(), limits);

    // The receive time-out bounds each wait for data, not a server that
    // trickles bytes: the clock is looked at after every call, so a transfer
    // ends at the latest one receive time-out past its limit.
    RequestBody body(request.get(), GetTickCount64(), limits.transferMs);
    if (!HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0) || body.Overdue())
        return CString();
    return ReadBodyText(body);
}
