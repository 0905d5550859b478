#include "dgn/DgnMessage.h"

#include <atomic>
#include <cstdio>

namespace
{
std::atomic<DgnMessageHandler> g_handler{nullptr};
}

DgnMessageHandler DgnSetMessageHandler(DgnMessageHandler handler)
{
    return g_handler.exchange(handler);
}

void DgnShowMessage(LPCTSTR message)
{
    if (DgnMessageHandler handler = g_handler.load())
        handler(message);
    else
        std::fprintf(stderr, "%ls\n", message);
}
