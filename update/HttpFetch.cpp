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
using EventHandle = ScopedHandle<CloseHandle>;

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

// Waits for the event up to waitMs. Meanwhile the thread answers what other
// threads and programs send to its windows: a broadcast, the end of the
// session, a DDE start all wait for that answer. Posted and input messages
// stay in the queue, so nothing reaches the window before the check is done.
bool WaitAnsweringSentMessages(HANDLE event, DWORD waitMs)
{
    const ULONGLONG deadline = GetTickCount64() + waitMs;
    for (;;) {
        // The queue's index also comes back for a system event the thread
        // must act on, even one the peek below leaves where it is: the wait
        // would then return at once on every pass. So the deadline is taken
        // here on each pass, whatever woke the last one.
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
        const DWORD woken =
            MsgWaitForMultipleObjectsEx(1, &event, static_cast<DWORD>(deadline - now), QS_SENDMESSAGE, 0);
        if (woken != WAIT_OBJECT_0 + 1)
            return woken == WAIT_OBJECT_0;
        // Delivers every sent message waiting and removes nothing.
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

// One fetch handed to the worker. The caller may stop waiting while the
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

// The thread that runs the fetches of a run one after another, and waits
// between them. Under Wine a thread costs about a megabyte of stack pages as
// it starts, whatever its size, and more pages as it ends: so the manifest and
// the counter request share one, and it ends with the process, after the
// window. It is never freed, as a fetch left behind may still be using it.
class FetchWorker {
public:
    // A worker waiting for its first fetch; nullptr when the system gives
    // no thread.
    static FetchWorker* Start()
    {
        FetchWorker* worker = new FetchWorker;
        // Nobody waits for the thread itself: its handle goes at once.
        ThreadHandle thread(worker->m_handed && worker->m_done
                                ? CreateThread(nullptr, 0, Main, worker, 0, nullptr)
                                : nullptr);
        if (!thread) {
            delete worker;
            return nullptr;
        }
        return worker;
    }

    // Hands the transfer over; whether its body was written within the wait.
    bool Fetch(Transfer* transfer, DWORD waitMs)
    {
        m_transfer = transfer;
        SetEvent(m_handed.get());
        return WaitAnsweringSentMessages(m_done.get(), waitMs);
    }

private:
    FetchWorker()
        : m_handed(CreateEventA(nullptr, FALSE, FALSE, nullptr)), m_done(CreateEventA(nullptr, FALSE, FALSE, nullptr))
    {
    }

    static DWORD WINAPI Main(void* parameter)
    {
        FetchWorker* self = static_cast<FetchWorker*>(parameter);
        while (WaitForSingleObject(self->m_handed.get(), INFINITE) == WAIT_OBJECT_0) {
            Transfer* transfer = self->m_transfer;
            {
                TransferHold hold(transfer);
                transfer->body = FetchText(transfer->host, transfer->path, transfer->limits);
            }
            SetEvent(self->m_done.get());
        }
        return 0;
    }

    EventHandle m_handed;  // m_transfer holds a fetch to run
    EventHandle m_done;    // its body is written
    Transfer* m_transfer = nullptr;
};

}  // namespace

CString HttpGetText(CString host, CString path, const HttpLimits& limits)
{
    // A server that trickles its response headers holds HttpSendRequestA for
    // as long as it likes, and closing the request handle from another thread
    // does not end that call under Wine. So the fetch runs on a worker thread
    // and the caller stops waiting when its time is up; a worker left behind
    // holds nothing the run needs and ends with the process. The next fetch
    // gets the worker whose last fetch ended in time, or a new one.
    static FetchWorker* idle = nullptr;
    FetchWorker* worker = idle ? idle : FetchWorker::Start();
    idle = nullptr;
    Transfer* transfer = new Transfer{host, path, limits, CString()};
    TransferHold hold(transfer);
    if (!worker) {
        TransferHold forTheWorker(transfer);  // no worker will take it
        return CString();
    }
    // As long as the read loop itself may take: its limit and one more wait.
    if (!worker->Fetch(transfer, limits.transferMs + limits.receiveMs))
        return CString();
    idle = worker;
    return std::move(transfer->body);
}
