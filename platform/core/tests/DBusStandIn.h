// A private message bus for tests: its own dbus-daemon on a socket in a temporary folder, and a
// stand-in for the two services that keep a host awake (logind's Manager.Inhibit and the desktop
// screen saver's Inhibit/UnInhibit), which records what it was asked. The bus serves as both the
// system and the session bus of the test (BusEnvironment points the two variables at it).
#pragma once

#include <gtest/gtest.h>

#include <dbus/dbus.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace dbustest
{
// The dbus-daemon program, or empty when it is not installed.
inline std::string DaemonProgram()
{
    // Takes the first candidate that this process may execute; PATH is not searched.
    for (const char* candidate : {"/usr/bin/dbus-daemon", "/bin/dbus-daemon", "/usr/local/bin/dbus-daemon"})
        if (::access(candidate, X_OK) == 0)
            return candidate;
    return {};
}

// Polls every 10 ms on the steady clock, so changes to the system time do not affect the limit.
// The condition is tested at least once, even with a limit of 0, but a call to done that blocks is
// not interrupted.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Owns the daemon process and its folder. The constructor gives up quietly at the first step that
// fails and leaves the address empty, so check Address() before use; the destructor undoes
// whatever steps had succeeded.
class PrivateBus
{
public:
    // Starts the daemon; Address() is empty when it could not be started.
    PrivateBus()
    {
        const std::string program = DaemonProgram();
        if (program.empty())
            return;
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // chose.
        char folder[] = "/tmp/orva-bus-XXXXXX";
        if (!::mkdtemp(folder))
            return;
        m_folder = folder;
        const std::string config = m_folder + "/bus.conf";
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before the daemon is started to read it. With unix:dir the daemon picks the
        // socket name itself, which is why the address has to be read back.
        std::ofstream(config)
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:dir="
            << m_folder
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
               "<allow own=\"*\"/></policy></busconfig>\n";
        // Made without close-on-exec on purpose of use: the daemon inherits the write end under
        // the same number that --print-address names.
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string configArg = "--config-file=" + config;
        const std::string printArg = "--print-address=" + std::to_string(out[1]);
        // --nofork keeps the daemon in the spawned process, so m_pid is the process that the
        // destructor signals and waits for.
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(configArg.c_str()),
                        const_cast<char*>("--nofork"), const_cast<char*>(printArg.c_str()), nullptr};
        const int spawned = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0)
        {
            // A failed posix_spawn may leave the pid unspecified; -1 keeps the destructor from
            // signalling an unrelated process.
            m_pid = -1;
            ::close(out[0]);
            return;
        }
        std::string line;
        char c = 0;
        // Blocks until the daemon has printed its address line. The parent's write end is closed
        // by now, so a daemon that exits early causes end-of-file here and not an endless wait.
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        m_address = line;
    }
    ~PrivateBus()
    {
        // Waiting after the signal reaps the child and makes sure it has ended before its folder
        // is deleted.
        if (m_pid > 0)
        {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (!m_folder.empty())
        {
            // Selects the overload that reports file system errors through the code and does not
            // throw them out of the destructor.
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }
    }
    const std::string& Address() const { return m_address; }

private:
    pid_t m_pid = -1;
    std::string m_folder;
    std::string m_address;
};

// Points the system and the session bus variables at the given addresses for the test's length.
class BusEnvironment
{
public:
    // Changes the environment of the whole process, so create it before starting threads that read
    // the environment.
    BusEnvironment(const std::string& system, const std::string& session)
    {
        Save("DBUS_SYSTEM_BUS_ADDRESS", system);
        Save("DBUS_SESSION_BUS_ADDRESS", session);
    }
    ~BusEnvironment()
    {
        // A variable that did not exist before is removed again; setting it to an empty text would
        // not be the same state.
        for (auto& [name, value, had] : m_saved)
            had ? ::setenv(name.c_str(), value.c_str(), 1) : ::unsetenv(name.c_str());
    }

private:
    void Save(const char* name, const std::string& value)
    {
        const char* old = std::getenv(name);
        // The old value is copied into a string before setenv runs, since that call may invalidate
        // the pointer from getenv.
        m_saved.push_back({name, old ? old : "", old != nullptr});
        ::setenv(name, value.c_str(), 1);
    }
    struct Saved
    {
        std::string name, value;
        bool had;
    };
    std::vector<Saved> m_saved;
};

// An address on which no bus listens.
inline std::string NoBus()
{
    return "unix:path=/nonexistent/orva-no-bus";
}

// Answers calls on its own thread while the test thread reads the records through the locked
// getters. Check Ok() first: when connecting or claiming a name fails, the thread is not started
// and no call is answered.
class InhibitServices
{
public:
    struct LogindCall
    {
        std::string what, who, why, mode;
        int heldEnd = -1; // our end of the pipe whose other end went to the caller
    };

    InhibitServices(const std::string& address, bool logind, bool screenSaver)
    {
        dbus_threads_init_default();
        DBusError error;
        dbus_error_init(&error);
        // A private connection is not shared with the code under test, and it has to be closed
        // explicitly before the last unref, as the destructor does.
        m_bus = dbus_connection_open_private(address.c_str(), &error);
        if (!m_bus || !dbus_bus_register(m_bus, &error))
        {
            dbus_error_free(&error);
            return;
        }
        // Otherwise losing the bus could end the whole test process.
        dbus_connection_set_exit_on_disconnect(m_bus, FALSE);
        // Without queueing, a name that is already taken is reported at once. The names are owned
        // before the thread starts, so a caller can address the services as soon as the
        // constructor returns with Ok() true.
        if (logind && dbus_bus_request_name(m_bus, "org.freedesktop.login1", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                            &error) != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
            return;
        if (screenSaver &&
            dbus_bus_request_name(m_bus, "org.freedesktop.ScreenSaver", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                  &error) != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
            return;
        dbus_error_free(&error);
        m_ok = true;
        m_thread = std::thread([this] { Serve(); });
    }
    ~InhibitServices()
    {
        // Serve notices the flag after its current wait of up to 20 ms. Joining comes first
        // because the thread uses both the connection and m_logind, which are then released
        // without the lock.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (const LogindCall& call : m_logind)
            ::close(call.heldEnd);
        if (m_bus)
        {
            dbus_connection_close(m_bus);
            dbus_connection_unref(m_bus);
        }
    }
    bool Ok() const { return m_ok; }

    std::vector<LogindCall> Logind()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Returns a copy, but its heldEnd numbers still belong to this object, so the caller must
        // not close them.
        return m_logind;
    }
    std::vector<dbus_uint32_t> ScreenSaverCookies()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_cookies;
    }
    std::vector<dbus_uint32_t> Uninhibited()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_uninhibited;
    }
    // True when every descriptor handed out by logind's Inhibit has been closed by its holder.
    bool LogindAllReleased()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // While a holder keeps its end open, poll reports nothing and the answer is false; once
        // the last copy is closed, poll signals a hang-up and read returns 0. With no recorded
        // call the result is true, so check Logind() as well.
        for (const LogindCall& call : m_logind)
        {
            pollfd p{call.heldEnd, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP)))
                return false;
            char byte;
            if (::read(call.heldEnd, &byte, 1) != 0)
                return false;
        }
        return true;
    }

private:
    void Serve()
    {
        // Ends on m_stop or when the connection is lost. One read can queue several messages, so
        // the inner loop empties the queue before waiting again.
        while (!m_stop && dbus_connection_read_write(m_bus, 20))
            while (DBusMessage* message = dbus_connection_pop_message(m_bus))
            {
                Handle(message);
                dbus_message_unref(message);
            }
    }
    void Handle(DBusMessage* message)
    {
        // Signals and replies expect no answer and are dropped.
        if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL)
            return;
        DBusMessage* reply = nullptr;
        if (dbus_message_is_method_call(message, "org.freedesktop.login1.Manager", "Inhibit"))
        {
            const char *what = "", *who = "", *why = "", *mode = "";
            int ends[2];
            // If the arguments do not match or no pipe can be made, reply stays null and the
            // caller gets the error below. O_CLOEXEC keeps child processes from inheriting an end,
            // which would hide a release.
            if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &what, DBUS_TYPE_STRING, &who,
                                      DBUS_TYPE_STRING, &why, DBUS_TYPE_STRING, &mode, DBUS_TYPE_INVALID) &&
                ::pipe2(ends, O_CLOEXEC) == 0)
            {
                reply = dbus_message_new_method_return(message);
                // The message takes its own duplicate of the descriptor. The local write end is
                // closed right after, or the pipe would never look released.
                dbus_message_append_args(reply, DBUS_TYPE_UNIX_FD, &ends[1], DBUS_TYPE_INVALID);
                ::close(ends[1]);
                std::lock_guard<std::mutex> guard(m_lock);
                m_logind.push_back({what, who, why, mode, ends[0]});
            }
        }
        else if (dbus_message_is_method_call(message, "org.freedesktop.ScreenSaver", "Inhibit"))
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // The list does not shrink, so its size gives a fresh number each time: 1000, then
            // 1001.
            const dbus_uint32_t cookie = 1000 + static_cast<dbus_uint32_t>(m_cookies.size());
            m_cookies.push_back(cookie);
            reply = dbus_message_new_method_return(message);
            dbus_message_append_args(reply, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
        }
        else if (dbus_message_is_method_call(message, "org.freedesktop.ScreenSaver", "UnInhibit"))
        {
            dbus_uint32_t cookie = 0;
            dbus_message_get_args(message, nullptr, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
            std::lock_guard<std::mutex> guard(m_lock);
            // Recorded without checking it against m_cookies, so a test can see a wrong or
            // repeated cookie.
            m_uninhibited.push_back(cookie);
            reply = dbus_message_new_method_return(message);
        }
        // An answer also goes to unsupported methods, so the caller fails at once and does not
        // wait for a timeout.
        if (!reply)
            reply = dbus_message_new_error(message, DBUS_ERROR_UNKNOWN_METHOD, "not served by the stand-in");
        // Sending only queues the message, with a reference of its own; the flush writes it out
        // before the next wait, and the local reference can then be dropped.
        dbus_connection_send(m_bus, reply, nullptr);
        dbus_connection_flush(m_bus);
        dbus_message_unref(reply);
    }

    DBusConnection* m_bus = nullptr;
    bool m_ok = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    // Guards the three lists below, which the serving thread fills while the test thread reads
    // them.
    std::mutex m_lock;
    std::vector<LogindCall> m_logind;
    std::vector<dbus_uint32_t> m_cookies;
    std::vector<dbus_uint32_t> m_uninhibited;
};
} // namespace dbustest
