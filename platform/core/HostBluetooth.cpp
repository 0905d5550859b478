/*
 * Asks BlueZ over the system bus for a Bluetooth adapter and its radio state, and turns an RFCOMM
 * connection into a terminal device that serial code can open. The bus questions each use a
 * short-lived connection and report failure as text in reason. ConnectSerial connects the socket,
 * opens a pseudo-terminal and starts a thread that copies bytes both ways until the link object is
 * destroyed or the remote side goes. The link's Impl owns the descriptors and the thread, and its
 * destructor ends them in that dependent order.
 */
#include "core/HostBluetooth.h"

#include "core/DBusBus.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{
constexpr const char* kBlueZ = "org.bluez";
constexpr const char* kAdapterInterface = "org.bluez.Adapter1";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// The Bluetooth socket family and RFCOMM protocol, with the kernel's address layout (the six
// address bytes least significant first, then the channel).
constexpr int kAfBluetooth = 31;
constexpr int kBtProtoRfcomm = 3;
struct RfcommAddress
{
    sa_family_t family;
    std::uint8_t address[6];
    std::uint8_t channel;
};

// A connection to the system bus for one question, closed with the object.
struct SystemBus
{
    // Stays null on failure, with the reason filled in; users test it before asking anything.
    DBusConnection* connection = nullptr;
    explicit SystemBus(std::string& reason)
    {
        connection = DBusBus::Connect(DBusBus::SystemAddress(), reason);
        if (!connection)
            reason = "the system bus cannot be reached (" + reason + ")";
    }
    ~SystemBus() { DBusBus::Close(connection); }
};

// The object path of BlueZ's first adapter, from its object manager; empty with the reason.
std::string FindAdapter(DBusConnection* bus, std::string& reason)
{
    DBusMessage* reply = DBusBus::Call(
        bus,
        dbus_message_new_method_call(kBlueZ, "/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects"),
        reason);
    if (!reply)
    {
        reason = "BlueZ does not answer on the system bus (" + reason + ")";
        return {};
    }
    std::string found;
    DBusMessageIter objects, entry;
    dbus_message_iter_init(reply, &objects);
    if (dbus_message_iter_get_arg_type(&objects) == DBUS_TYPE_ARRAY)
    {
        // The reply maps object paths to maps of interface names, so the walk goes from the array
        // to an entry, then to its path and its interfaces. An iterator past the last element
        // reports an invalid type, which ends either loop. The first object with the adapter
        // interface wins.
        dbus_message_iter_recurse(&objects, &entry);
        while (found.empty() && dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_DICT_ENTRY)
        {
            DBusMessageIter pair, interfaces, iface, name;
            dbus_message_iter_recurse(&entry, &pair);
            const char* path = nullptr;
            if (dbus_message_iter_get_arg_type(&pair) == DBUS_TYPE_OBJECT_PATH)
                dbus_message_iter_get_basic(&pair, &path);
            if (path && dbus_message_iter_next(&pair) &&
                dbus_message_iter_get_arg_type(&pair) == DBUS_TYPE_ARRAY)
            {
                dbus_message_iter_recurse(&pair, &interfaces);
                while (dbus_message_iter_get_arg_type(&interfaces) == DBUS_TYPE_DICT_ENTRY)
                {
                    dbus_message_iter_recurse(&interfaces, &iface);
                    const char* interface = nullptr;
                    if (dbus_message_iter_get_arg_type(&iface) == DBUS_TYPE_STRING)
                        dbus_message_iter_get_basic(&iface, &interface);
                    if (interface && std::strcmp(interface, kAdapterInterface) == 0)
                    {
                        found = path;
                        break;
                    }
                    dbus_message_iter_next(&interfaces);
                }
            }
            (void)name;
            dbus_message_iter_next(&entry);
        }
    }
    // path points into the reply, but found holds a copy, so the reply can be released here.
    dbus_message_unref(reply);
    if (found.empty())
        reason = "BlueZ has no Bluetooth adapter";
    return found;
}

// The adapter's "Powered" property; false with the reason when it cannot be read.
bool ReadPowered(DBusConnection* bus, const std::string& adapter, bool& powered, std::string& reason)
{
    DBusMessage* call = dbus_message_new_method_call(kBlueZ, adapter.c_str(), kProperties, "Get");
    const char* interface = kAdapterInterface;
    const char* property = "Powered";
    if (call)
        dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                                 DBUS_TYPE_INVALID);
    DBusMessage* reply = DBusBus::Call(bus, call, reason);
    if (!reply)
    {
        reason = "the adapter's radio state cannot be read (" + reason + ")";
        return false;
    }
    DBusMessageIter args, variant;
    bool ok = false;
    dbus_message_iter_init(reply, &args);
    if (dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_VARIANT)
    {
        dbus_message_iter_recurse(&args, &variant);
        if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_BOOLEAN)
        {
            // A D-Bus boolean is wider than bool, so it is read into a dbus_bool_t first. powered
            // is written only on success.
            dbus_bool_t value = FALSE;
            dbus_message_iter_get_basic(&variant, &value);
            powered = value != FALSE;
            ok = true;
        }
    }
    dbus_message_unref(reply);
    if (!ok)
        reason = "the adapter's radio state is not a yes or no";
    return ok;
}

bool SetPowered(DBusConnection* bus, const std::string& adapter, std::string& reason)
{
    DBusMessage* call = dbus_message_new_method_call(kBlueZ, adapter.c_str(), kProperties, "Set");
    if (call)
    {
        const char* interface = kAdapterInterface;
        const char* property = "Powered";
        dbus_bool_t on = TRUE;
        // Set takes the new value as a variant, which dbus_message_append_args cannot build, hence
        // the iterators. The variant must be closed before the message is sent.
        DBusMessageIter args, variant;
        dbus_message_iter_init_append(call, &args);
        dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &interface);
        dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &property);
        dbus_message_iter_open_container(&args, DBUS_TYPE_VARIANT, DBUS_TYPE_BOOLEAN_AS_STRING, &variant);
        dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &on);
        dbus_message_iter_close_container(&args, &variant);
    }
    DBusMessage* reply = DBusBus::Call(bus, call, reason);
    if (!reply)
    {
        reason = "the Bluetooth radio cannot be switched on (" + reason + ")";
        return false;
    }
    dbus_message_unref(reply);
    return true;
}

// Twelve upper-case hex digits without separators: 0xABC gives 000000000ABC. Bits above the lower
// 48 are masked off, so the text and its terminator fit the buffer.
std::string AddressText(std::uint64_t address)
{
    char text[16];
    std::snprintf(text, sizeof text, "%012llX", static_cast<unsigned long long>(address & 0xFFFFFFFFFFFFull));
    return text;
}

std::string SystemError(const char* what, int error)
{
    return std::string(what) + " (" + std::strerror(error) + ")";
}

// A connected stream socket to the remote device: the kernel's RFCOMM socket, or the stand-in's.
int ConnectSocket(std::uint64_t address, int channel, std::string& reason)
{
    if (channel < 1 || channel > 30)
    {
        reason = "the channel " + std::to_string(channel) + " is not an RFCOMM channel (1 to 30)";
        return -1;
    }
    // With ORVA_RFCOMM_DIR set, the device is a Unix socket in that folder, named by address and
    // channel: 0xABC on channel 3 is 000000000ABC-3. The relay treats both kinds of descriptor
    // alike.
    if (const char* folder = std::getenv("ORVA_RFCOMM_DIR"); folder && *folder)
    {
        const std::string path =
            std::string(folder) + "/" + AddressText(address) + "-" + std::to_string(channel);
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        if (path.size() >= sizeof where.sun_path)
        {
            reason = "the stand-in's socket path is too long";
            return -1;
        }
        std::memcpy(where.sun_path, path.c_str(), path.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0)
        {
            // errno is read before close, which could overwrite it.
            reason = SystemError("the device does not answer on its channel", errno);
            if (fd >= 0)
                ::close(fd);
            return -1;
        }
        return fd;
    }
    const int fd = ::socket(kAfBluetooth, SOCK_STREAM | SOCK_CLOEXEC, kBtProtoRfcomm);
    if (fd < 0)
    {
        reason = SystemError("this system offers no RFCOMM sockets", errno);
        return -1;
    }
    RfcommAddress where{};
    where.family = kAfBluetooth;
    // The lowest byte goes first: 0x010203040506 is stored as 06 05 04 03 02 01.
    for (int i = 0; i < 6; ++i)
        where.address[i] = static_cast<std::uint8_t>(address >> (8 * i));
    where.channel = static_cast<std::uint8_t>(channel);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0)
    {
        reason = SystemError("the device does not answer on its channel", errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

// Goes on after a partial write: if 40 of 100 bytes are taken, the next turn offers the remaining
// 60. A full non-blocking terminal gives EAGAIN; the loop then waits up to 100 ms for room and
// tries again whatever poll reported. False means that a write failed for another reason.
bool WriteAll(int fd, const char* data, ssize_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
        {
            pollfd out{fd, POLLOUT, 0};
            ::poll(&out, 1, 100);
            continue;
        }
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}
} // namespace

namespace HostBluetooth
{
bool HasAdapter(std::string& reason)
{
    SystemBus bus(reason);
    return bus.connection && !FindAdapter(bus.connection, reason).empty();
}

// Stops at the first step that fails and leaves its reason; the radio is switched on only when it
// reads as off.
bool EnsurePowered(std::string& reason)
{
    SystemBus bus(reason);
    if (!bus.connection)
        return false;
    const std::string adapter = FindAdapter(bus.connection, reason);
    bool powered = false;
    if (adapter.empty() || !ReadPowered(bus.connection, adapter, powered, reason))
        return false;
    return powered || SetPowered(bus.connection, adapter, reason);
}

// The socket and the pseudo-terminal, and the thread that carries bytes between them until the
// link is closed or the remote device goes.
struct CSerialLink::Impl
{
    int socket = -1;
    int master = -1;
    int slave = -1; // kept open, so that the terminal stays while the port is closed and reopened
    // An eventfd that the destructor writes to, to wake Run from its endless poll.
    int stop = -1;
    std::string device;
    std::thread relay;

    // Wakes and joins the relay before closing the descriptors: closing first would let the thread
    // use numbers the system may already have given to something else. When ConnectSerial fails
    // halfway, no thread exists and only the descriptors already opened are closed.
    ~Impl()
    {
        if (relay.joinable())
        {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(stop, &one, sizeof one);
            relay.join();
        }
        for (int fd : {socket, master, slave, stop})
            if (fd >= 0)
                ::close(fd);
    }

    void Run()
    {
        char buffer[4096];
        for (;;)
        {
            pollfd fds[3] = {{socket, POLLIN, 0}, {master, POLLIN, 0}, {stop, POLLIN, 0}};
            if (::poll(fds, 3, -1) < 0)
            {
                if (errno == EINTR)
                    continue;
                return;
            }
            // The stop signal is looked at before the data, so no new transfer begins once the
            // link is being closed.
            if (fds[2].revents)
                return;
            // Any event counts here, not just POLLIN: after an error or a hang-up read returns 0
            // or -1, which is how the loss of the device is noticed.
            if (fds[0].revents)
            {
                const ssize_t n = ::read(socket, buffer, sizeof buffer);
                if (n <= 0 || !WriteAll(master, buffer, n))
                    return HangUp();
            }
            // An empty read from the non-blocking terminal does not end the relay; only a failed
            // write to the socket does.
            if (fds[1].revents & POLLIN)
            {
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n > 0 && !WriteAll(socket, buffer, n))
                    return HangUp();
            }
        }
    }

    // The device went (switched off, out of range): the terminal is closed as a removed device's
    // node would be, so that the port reading it sees a hang-up and can connect the device anew,
    // instead of reading nothing from a link that is dead.
    void HangUp()
    {
        // This runs on the relay thread. The -1 keeps the destructor, which looks only after the
        // join, from closing the same numbers again. The stop descriptor stays open because the
        // destructor still writes to it.
        for (int* fd : {&master, &slave})
        {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }
};

CSerialLink::CSerialLink(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
CSerialLink::~CSerialLink() = default;

const std::string& CSerialLink::DevicePath() const
{
    return m_impl->device;
}

std::unique_ptr<CSerialLink> ConnectSerial(std::uint64_t address, int channel, std::string& reason)
{
    auto impl = std::make_unique<CSerialLink::Impl>();
    // The device is connected first, so no terminal is opened for one that does not answer. Each
    // early return below destroys impl, which closes what was opened.
    impl->socket = ConnectSocket(address, channel, reason);
    if (impl->socket < 0)
        return nullptr;
    char name[256] = {};
    // Raw mode passes bytes unchanged; a terminal with usual settings would echo the device's data
    // back to it and translate line ends.
    termios raw{};
    cfmakeraw(&raw);
    if (::openpty(&impl->master, &impl->slave, name, &raw, nullptr) != 0)
    {
        reason = SystemError("no terminal can carry the connection", errno);
        return nullptr;
    }
    ::fcntl(impl->master, F_SETFD, FD_CLOEXEC);
    ::fcntl(impl->slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(impl->master, F_SETFL, ::fcntl(impl->master, F_GETFL) | O_NONBLOCK);
    impl->stop = ::eventfd(0, EFD_CLOEXEC);
    if (impl->stop < 0)
    {
        reason = SystemError("the connection cannot be watched", errno);
        return nullptr;
    }
    impl->device = name;
    // The thread keeps a plain pointer, since moving the unique_ptr into the link does not move
    // Impl itself. It starts last, once the fields it uses are set.
    CSerialLink::Impl* self = impl.get();
    impl->relay = std::thread([self] { self->Run(); });
    return std::unique_ptr<CSerialLink>(new CSerialLink(std::move(impl)));
}
} // namespace HostBluetooth
