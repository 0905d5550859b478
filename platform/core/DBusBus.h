// The connections of the platform layer to the D-Bus buses: the system bus (logind, BlueZ) and
// the session bus (the screen saver). Private connections, each owned by its user.
#pragma once

#include <dbus/dbus.h>

#include <string>

namespace DBusBus
{
// A bus call that takes longer than this is given up.
constexpr int kCallTimeoutMs = 5000;

// The address of the system bus (DBUS_SYSTEM_BUS_ADDRESS, else its usual socket) or of the
// session bus (DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus); empty when there is none.
// Autolaunch addresses are not followed: they would start a bus of our own, which nobody serves.
std::string SystemAddress();
std::string SessionAddress();
// Makes the bus library safe for use from several threads, once for the process; every user
// calls it (Connect does) before anything else of the library. The library's own start-up is not
// seen by the thread checker, so it runs behind this one call.
void InitThreads();
// A private connection to the bus at the address, registered with the bus; null with the reason.
DBusConnection* Connect(const std::string& address, std::string& reason);
void Close(DBusConnection* connection);
// Sends the call (taking it) and waits for its reply; null with the reason when none came or the
// reply was an error.
DBusMessage* Call(DBusConnection* connection, DBusMessage* call, std::string& reason);
} // namespace DBusBus
