#include "dgn/DgnMessage.h"

#include <atomic>
#include <cstdio>

namespace
{
std::atomic<DgnMessageHandler> g_handler{nullptr};
// Per thread, so that a file opened on one thread never takes another thread's message.
thread_local CString t_lastMessage;
} // namespace

DgnMessageHandler DgnSetMessageHandler(DgnMessageHandler handler)
{
    return g_handler.exchange(handler);
}

void DgnShowMessage(LPCTSTR message)
{
    t_lastMessage = message ? message : L"";
    if (DgnMessageHandler handler = g_handler.load())
        handler(message);
    else
        std::fprintf(stderr, "%ls\n", message);
}

CString DgnTakeLastMessage()
{
    CString message = t_lastMessage;
    t_lastMessage.Empty();
    return message;
}
