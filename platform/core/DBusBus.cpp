/*
 * Finds a bus address, opens a registered private connection to it and makes blocking calls over
 * it. An address from SystemAddress or SessionAddress goes to Connect, whose result serves Call
 * until its owner hands it to Close. Failures come back as null with a text in reason, which
 * success leaves untouched.
 */
#include "core/DBusBus.h"

#include <sys/stat.h>

#include <cstdlib>
#include <mutex>

namespace
{
bool SocketExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

std::string BusAddress(const char* variable, const std::string& usualSocket)
{
    // A set variable settles the matter: an autolaunch: value gives an empty string without a look
    // at usualSocket.
    if (const char* address = std::getenv(variable); address && *address)
        return std::string(address).rfind("autolaunch:", 0) == 0 ? std::string() : std::string(address);
    if (!usualSocket.empty() && SocketExists(usualSocket))
        return "unix:path=" + usualSocket;
    return {};
}
} // namespace

namespace DBusBus
{
std::string SystemAddress()
{
    std::string address = BusAddress("DBUS_SYSTEM_BUS_ADDRESS", "/run/dbus/system_bus_socket");
    // The second try can differ only when the variable is unset or empty and /run holds no socket.
    return address.empty() ? BusAddress("DBUS_SYSTEM_BUS_ADDRESS", "/var/run/dbus/system_bus_socket")
                           : address;
}

std::string SessionAddress()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return BusAddress("DBUS_SESSION_BUS_ADDRESS", runtime && *runtime ? std::string(runtime) + "/bus" : "");
}

void Close(DBusConnection* connection)
{
    if (!connection)
        return;
    // libdbus requires a private connection to be closed before its last reference is dropped.
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
}

void InitThreads()
{
    static std::once_flag once;
    std::call_once(once, [] { dbus_threads_init_default(); });
}

DBusConnection* Connect(const std::string& address, std::string& reason)
{
    InitThreads();
    if (address.empty())
    {
        reason = "no bus to connect to";
        return nullptr;
    }
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_connection_open_private(address.c_str(), &error);
    if (!connection)
    {
        reason = error.message ? error.message : "cannot connect";
        dbus_error_free(&error);
        return nullptr;
    }
    // FALSE keeps libdbus from ending the process when the bus disconnects.
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    if (!dbus_bus_register(connection, &error))
    {
        reason = error.message ? error.message : "cannot register";
        dbus_error_free(&error);
        Close(connection);
        return nullptr;
    }
    return connection;
}

DBusMessage* Call(DBusConnection* connection, DBusMessage* call, std::string& reason)
{
    if (!call)
    {
        reason = "out of memory";
        return nullptr;
    }
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection, call, kCallTimeoutMs, &error);
    // Released whether or not a reply came, so callers must not unref the call; a returned reply
    // is theirs to unref.
    dbus_message_unref(call);
    if (!reply)
    {
        reason = error.message ? error.message : "no reply";
        dbus_error_free(&error);
    }
    return reply;
}
} // namespace DBusBus
