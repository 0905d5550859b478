#include "foundation/CBroadcastListener.h"

#include "core/Sync.h"
#include "ui/Wnd.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
// The registry: built on first use, so it exists before any static listener and is never torn
// down before the last one leaves.
// Each registration carries a number of its own, so that a listener created at the address of
// one that left during a broadcast is not taken for it.
struct Entry
{
    CBroadcastListener* listener;
    std::uint64_t serial;
    bool operator==(const Entry& o) const { return listener == o.listener && serial == o.serial; }
};

struct Registry
{
    Registry() { InitializeCriticalSection(&lock); }
    CRITICAL_SECTION lock;
    std::vector<Entry> listeners;
    std::uint64_t nextSerial = 1;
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
    r.listeners.push_back(Entry{this, r.nextSerial++});
}

CBroadcastListener::CBroadcastListener(const CBroadcastListener&) : CBroadcastListener() {}

CBroadcastListener::~CBroadcastListener()
{
    Registry& r = TheRegistry();
    Lock lock(r);
    // The most recent entry first: short-lived listeners are usually the newest.
    auto it = std::find_if(r.listeners.rbegin(), r.listeners.rend(),
                           [this](const Entry& e) { return e.listener == this; });
    if (it != r.listeners.rend())
        r.listeners.erase(std::next(it).base());
}

void CBroadcastListener::OnUpdate(UINT, LPARAM) {}

void BroadcastUpdate(UINT hint, LPARAM data)
{
    // The listeners are called without the registry's lock: a listener takes locks of its own
    // (the script engine's, to raise a script event), and code that holds those broadcasts too
    // (a script that deletes a feature), so holding the registry across the call would take the
    // two in both orders. Listeners join and leave on the user-interface thread that broadcasts,
    // so one still registered at its check lives through its call.
    Registry& r = TheRegistry();
    std::vector<Entry> snapshot;
    {
        Lock lock(r);
        // A snapshot, so that listeners joining or leaving during a call do not disturb the walk.
        snapshot = r.listeners;
    }
    for (const Entry& entry : snapshot)
    {
        {
            Lock lock(r);
            if (std::find(r.listeners.begin(), r.listeners.end(), entry) == r.listeners.end())
                continue; // left during this broadcast
        }
        CBroadcastListener* listener = entry.listener;
        if (listener->m_pOwnerWnd && !::IsWindow(listener->m_pOwnerWnd->GetSafeHwnd()))
            continue;
        listener->OnUpdate(hint, data);
    }
}
