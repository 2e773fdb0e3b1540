#include "update/HttpBody.h"

CString ReadBodyText(BodySource& source)
{
    char buffer[kTransferBufferSize] = {};
    CString body;
    // Room for the largest body at once: a growing text would copy itself at
    // every doubling, and pages are only touched as the text fills them.
    body.Preallocate(static_cast<int>(kMaxBodySize));
    uint32_t total = 0;
    for (;;) {
        uint32_t available = 0;
        if (!source.QueryAvailable(available))
            break;
        uint32_t bytesRead = 0;
        if (!source.Read(buffer, available < kMaxReadSize ? available : kMaxReadSize, bytesRead))
            break;
        total += bytesRead;
        if (total > kMaxBodySize)
            return CString();
        buffer[bytesRead] = '\0';
        body += buffer;
        if (bytesRead == 0 || source.Overdue())
            break;
    }
    // A transfer that outlasted its limit failed, whatever it brought.
    return source.Overdue() ? CString() : body;
}
