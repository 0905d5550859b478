/*
 * Keeps the host from going idle while activity is reported, by holding inhibitors from the system
 * and session buses. Activity stamps the time and, for a new flow, wakes one keeper thread. That
 * thread runs Take, waits until the flow is quiet or Release asks for its end, then runs Drop and
 * starts over. The lock guards the flags that the waits test, while the bus calls run outside it.
 * One condition variable serves the keeper and callers of Release alike, so every wake-up goes to
 * all waiters.
 */
#include "core/IdleInhibit.h"

#include "core/DBusBus.h"

#include <dbus/dbus.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{
// Kept as pointers, not arrays, because dbus_message_append_args takes the address of a const
// char* for each string.
constexpr const char* kWho = "orvafield";
constexpr const char* kWhy = "An instrument is delivering data";

std::string SystemBusAddress()
{
    return DBusBus::SystemAddress();
}

std::string SessionBusAddress()
{
    return DBusBus::SessionAddress();
}

void CloseConnection(DBusConnection* connection)
{
    DBusBus::Close(connection);
}

DBusConnection* Connect(const std::string& address, std::string& reason)
{
    return DBusBus::Connect(address, reason);
}

DBusMessage* Call(DBusConnection* connection, DBusMessage* call, std::string& reason)
{
    return DBusBus::Call(connection, call, reason);
}
} // namespace

// What is held: logind's inhibitor lasts as long as its descriptor is open; the screen saver's
// lasts until it is given back with its cookie, or until the connection that took it closes.
struct CIdleInhibitor::Session
{
    // Minus one means that no descriptor is held, since 0 is a valid one. The cookie has a meaning
    // only while screenSaver is set.
    int logindFd = -1;
    DBusConnection* screenSaver = nullptr;
    dbus_uint32_t cookie = 0;
};

CIdleInhibitor::CIdleInhibitor(DWORD holdMs, Reporter report) : m_holdMs(holdMs), m_report(std::move(report))
{
    // Calling an empty std::function throws, so a default is put in place before the keeper can
    // need it.
    if (!m_report)
        m_report = [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); };
}

// The flag is set under the lock so that a keeper about to sleep can't miss it. The join comes
// before Drop because m_session has no lock of its own: by then no other thread touches it.
CIdleInhibitor::~CIdleInhibitor()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    Drop();
}

// The steady clock ignores changes of the wall clock, which would otherwise stretch or cut the
// hold time.
long long CIdleInhibitor::NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The time is stored before m_active is tested: a keeper that is just ending a flow reads it again
// and carries on. During a flow that store is all that happens, without a lock. Otherwise the flag
// is tested again under the lock, as another thread may have started the flow meanwhile. The
// thread is made on the first activity, so an unused keeper has none.
void CIdleInhibitor::Activity()
{
    m_lastActivity.store(NowMs());
    if (m_active.load())
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_active.load() || m_stop)
        return;
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Run(); });
    m_active.store(true);
    m_wake.notify_all();
}

// Blocks until the keeper has run Drop and cleared m_active, which can take as long as the bus
// calls do. It must not be called from the reporter: that runs on the keeper's thread, which would
// then wait for itself.
void CIdleInhibitor::Release()
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_active.load())
        return;
    m_releaseAsked = true;
    m_wake.notify_all();
    m_wake.wait(lock, [this] { return !m_active.load() || m_stop; });
}

void CIdleInhibitor::Run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stop)
    {
        if (!m_active.load())
        {
            m_wake.wait(lock, [this] { return m_stop || m_active.load(); });
            continue;
        }
        // A new flow: take what the buses give, outside the lock so that activity never waits.
        lock.unlock();
        std::string reason;
        const bool taken = Take(reason);
        m_held.store(taken);
        // One notice serves for the keeper's whole life. The flow goes on with nothing held, and
        // the buses are tried again only when the next flow starts.
        if (!taken && !m_reported)
        {
            m_reported = true;
            m_report(
                "The host may suspend while instruments deliver data: no idle inhibitor could be taken (" +
                reason + ").");
        }
        lock.lock();
        // Hold until the flow has been quiet for the hold time, or a release is asked for.
        while (!m_stop && !m_releaseAsked)
        {
            // Activity during a flow doesn't wake the keeper, so the due time is worked out afresh
            // after each sleep. With a hold of 30000, a last activity at 100000 and now at 112000,
            // it sleeps another 18000 ms.
            const long long due = m_lastActivity.load() + static_cast<long long>(m_holdMs);
            const long long now = NowMs();
            if (now >= due)
                break;
            m_wake.wait_for(lock, std::chrono::milliseconds(due - now));
        }
        lock.unlock();
        Drop();
        m_held.store(false);
        lock.lock();
        // Activity that came while the inhibitors were let go starts the next flow at once.
        const bool again =
            !m_releaseAsked && NowMs() - m_lastActivity.load() < static_cast<long long>(m_holdMs);
        // Cleared only after it was read above, so a release asked for during Drop also ends the
        // flow. Without one, activity stamped 5 ms ago is well within a hold of 30000, and the
        // loop goes straight back to Take.
        m_releaseAsked = false;
        m_active.store(again);
        m_wake.notify_all();
    }
}

// The two buses are tried independently and either one is enough. The reasons reach the caller
// only when both gave nothing.
bool CIdleInhibitor::Take(std::string& reason)
{
    DBusBus::InitThreads();
    Session held;
    std::string systemReason = "no system bus";
    const std::string systemAddress = SystemBusAddress();
    if (!systemAddress.empty())
    {
        if (DBusConnection* bus = Connect(systemAddress, systemReason))
        {
            DBusMessage* call =
                dbus_message_new_method_call("org.freedesktop.login1", "/org/freedesktop/login1",
                                             "org.freedesktop.login1.Manager", "Inhibit");
            const char* what = "idle";
            const char* mode = "block";
            if (call)
                dbus_message_append_args(call, DBUS_TYPE_STRING, &what, DBUS_TYPE_STRING, &kWho,
                                         DBUS_TYPE_STRING, &kWhy, DBUS_TYPE_STRING, &mode, DBUS_TYPE_INVALID);
            if (DBusMessage* reply = Call(bus, call, systemReason))
            {
                DBusError error;
                dbus_error_init(&error);
                int fd = -1;
                // libdbus hands out a duplicate of the descriptor that the caller must close, so
                // it stays open after the reply is released.
                if (dbus_message_get_args(reply, &error, DBUS_TYPE_UNIX_FD, &fd, DBUS_TYPE_INVALID))
                    held.logindFd = fd;
                else
                {
                    systemReason = error.message ? error.message : "unexpected reply";
                    dbus_error_free(&error);
                }
                dbus_message_unref(reply);
            }
            // The inhibitor belongs to the descriptor, not to the connection.
            CloseConnection(bus);
        }
    }
    std::string sessionReason = "no session bus";
    const std::string sessionAddress = SessionBusAddress();
    if (!sessionAddress.empty())
    {
        if (DBusConnection* bus = Connect(sessionAddress, sessionReason))
        {
            DBusMessage* call =
                dbus_message_new_method_call("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                             "org.freedesktop.ScreenSaver", "Inhibit");
            if (call)
                dbus_message_append_args(call, DBUS_TYPE_STRING, &kWho, DBUS_TYPE_STRING, &kWhy,
                                         DBUS_TYPE_INVALID);
            bool ok = false;
            if (DBusMessage* reply = Call(bus, call, sessionReason))
            {
                DBusError error;
                dbus_error_init(&error);
                dbus_uint32_t cookie = 0;
                ok = dbus_message_get_args(reply, &error, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
                if (ok)
                    held.cookie = cookie;
                else
                {
                    sessionReason = error.message ? error.message : "unexpected reply";
                    dbus_error_free(&error);
                }
                dbus_message_unref(reply);
            }
            // The screen saver forgets the inhibitor of a connection that closes: keep it open.
            if (ok)
                held.screenSaver = bus;
            else
                CloseConnection(bus);
        }
    }
    const bool taken = held.logindFd >= 0 || held.screenSaver;
    // Session has no destructor, so this plain copy passes the descriptor and the connection on to
    // m_session, and Drop must give them back.
    if (taken)
        m_session = new Session(held);
    else
        reason = "system bus: " + systemReason + "; session bus: " + sessionReason;
    return taken;
}

void CIdleInhibitor::Drop()
{
    Session* session = m_session;
    // Cleared first, so a second call, such as the destructor's after the keeper has finished,
    // finds nothing to do.
    m_session = nullptr;
    if (!session)
        return;
    if (session->logindFd >= 0)
        ::close(session->logindFd);
    if (session->screenSaver)
    {
        DBusMessage* call =
            dbus_message_new_method_call("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                         "org.freedesktop.ScreenSaver", "UnInhibit");
        if (call)
            dbus_message_append_args(call, DBUS_TYPE_UINT32, &session->cookie, DBUS_TYPE_INVALID);
        // A failed call is not reported: closing the connection below ends the inhibitor too.
        std::string reason;
        if (DBusMessage* reply = Call(session->screenSaver, call, reason))
            dbus_message_unref(reply);
        CloseConnection(session->screenSaver);
    }
    delete session;
}

CIdleInhibitor& ProcessIdleInhibitor()
{
    // Never destroyed: ports may still be closed by other objects as the process ends, and the
    // system lets go of what is held when the process goes.
    static CIdleInhibitor* keeper = new CIdleInhibitor();
    return *keeper;
}

void SystemIdleTimerReset()
{
    ProcessIdleInhibitor().Activity();
}
