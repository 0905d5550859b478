#include "foundation/CBroadcastListener.h"

#include "core/Sync.h"
#include "ui/Wnd.h"

#include <algorithm>
#include <vector>

namespace
{
// The registry: built on first use, so it exists before any static listener and is never torn
// down before the last one leaves.
struct Registry
{
    Registry() { InitializeCriticalSection(&lock); }
    CRITICAL_SECTION lock;
    std::vector<CBroadcastListener*> listeners;
};

Registry& TheRegistry()
{
    static Registry* registry = new Registry;
    return *registry;
}

class Lock
{
public:
    explicit Lock(Registry& r) : m_r(r) { EnterCriticalSection(&m_r.lock); }
    ~Lock() { LeaveCriticalSection(&m_r.lock); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    Registry& m_r;
};
} // namespace

CBroadcastListener::CBroadcastListener()
{
    Registry& r = TheRegistry();
    Lock lock(r);
    r.listeners.push_back(this);
}

CBroadcastListener::CBroadcastListener(const CBroadcastListener&) : CBroadcastListener() {}

CBroadcastListener::~CBroadcastListener()
{
    Registry& r = TheRegistry();
    Lock lock(r);
    // The most recent entry first: short-lived listeners are usually the newest.
    auto it = std::find(r.listeners.rbegin(), r.listeners.rend(), this);
    if (it != r.listeners.rend())
        r.listeners.erase(std::next(it).base());
}

void CBroadcastListener::OnUpdate(UINT, LPARAM) {}

void BroadcastUpdate(UINT hint, LPARAM data)
{
    Registry& r = TheRegistry();
    Lock lock(r);
    // A snapshot, so that listeners joining or leaving during a call do not disturb the walk.
    const std::vector<CBroadcastListener*> snapshot = r.listeners;
    for (CBroadcastListener* listener : snapshot)
    {
        if (std::find(r.listeners.begin(), r.listeners.end(), listener) == r.listeners.end())
            continue; // left during this broadcast
        if (listener->m_pOwnerWnd && !::IsWindow(listener->m_pOwnerWnd->GetSafeHwnd()))
            continue;
        listener->OnUpdate(hint, data);
    }
}
