#include "update/HttpFetch.h"

#include <windows.h>
#include <wininet.h>

#include <utility>

#include "update/HttpBody.h"

namespace {

// Closes a handle when it goes out of scope.
template <BOOL(WINAPI* Close)(HANDLE)>
class ScopedHandle {
public:
    explicit ScopedHandle(HANDLE handle) : m_handle(handle) {}
    ~ScopedHandle()
    {
        if (m_handle)
            Close(m_handle);
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;

    explicit operator bool() const { return m_handle != nullptr; }
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// Declared in opening order, they close request, connection, internet.
using InternetHandle = ScopedHandle<InternetCloseHandle>;
using ThreadHandle = ScopedHandle<CloseHandle>;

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

// The platform's calls, in their order, all on the calling thread.
CString FetchText(const CString& host, const CString& path, const HttpLimits& limits)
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

// One fetch handed to a worker thread. The caller may stop waiting while the
// worker is still inside WinINet, so whichever of the two lets go last frees it.
struct Transfer {
    CString host;
    CString path;
    HttpLimits limits;
    CString body;
    LONG holders = 2;  // the caller and the worker
};

class TransferHold {
public:
    explicit TransferHold(Transfer* transfer) : m_transfer(transfer) {}
    ~TransferHold()
    {
        if (InterlockedDecrement(&m_transfer->holders) == 0)
            delete m_transfer;
    }
    TransferHold(const TransferHold&) = delete;
    TransferHold& operator=(const TransferHold&) = delete;

private:
    Transfer* m_transfer;
};

DWORD WINAPI RunTransfer(void* parameter)
{
    Transfer* transfer = static_cast<Transfer*>(parameter);
    TransferHold hold(transfer);
    transfer->body = FetchText(transfer->host, transfer->path, transfer->limits);
    return 0;
}

}  // namespace

CString HttpGetText(CString host, CString path, const HttpLimits& limits)
{
    // A server that trickles its response headers holds HttpSendRequestA for
    // as long as it likes, and closing the request handle from another thread
    // does not end that call under Wine. So the fetch runs on a thread of its
    // own and the caller stops waiting when its time is up; a worker left
    // behind holds nothing the run needs and ends with the process.
    Transfer* transfer = new Transfer{host, path, limits, CString()};
    TransferHold hold(transfer);
    ThreadHandle worker(CreateThread(nullptr, 0, RunTransfer, transfer, 0, nullptr));
    if (!worker) {
        TransferHold forTheWorker(transfer);  // it never started
        return CString();
    }
    // As long as the read loop itself may take: its limit and one more wait.
    if (WaitForSingleObject(worker.get(), limits.transferMs + limits.receiveMs) != WAIT_OBJECT_0)
        return CString();
    return std::move(transfer->body);
}
