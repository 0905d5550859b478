// Built-in Bluetooth on the host's stack, against a stand-in BlueZ (python3-dbusmock's BlueZ
// template on a bus of its own, given to the program as its system bus) and a stand-in remote
// device (a Unix-domain socket named after the device's address and channel, ORVA_RFCOMM_DIR):
// the adapter found, its radio switched on, the laser's port 99 carried over the connection both
// ways, every failure's reason kept for the user, and a laser switched off and on between two
// shots connected anew.
#include "devices/BluetoothComPort.h"
#include "devices/LaserDevice.h"
#include "devices/LaserShot.h"

#include "PtyPeer.h"

#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using namespace devtest;

namespace
{
namespace fs = std::filesystem;

std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen((command + " 2>&1").c_str(), "r"))
    {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p))
            out += buffer;
        ::pclose(p);
    }
    return out;
}

bool HaveStandIn()
{
    return std::system("command -v dbus-daemon > /dev/null 2>&1 && /usr/bin/python3 -c 'import dbusmock' "
                       "> /dev/null 2>&1") == 0;
}

pid_t Spawn(const std::vector<std::string>& args, const std::string& log)
{
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0)
        {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

void Stop(pid_t& pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
}

// A private bus with BlueZ's stand-in on it, as the program's system bus.
class BlueZStandIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!HaveStandIn())
            GTEST_SKIP() << "dbus-daemon or python3-dbusmock is not installed";
        m_dir = fs::temp_directory_path() / ("orva-bluez-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        m_address = "unix:path=" + (m_dir / "bus").string();
        std::ofstream(m_dir / "bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
               "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>"
            << m_address
            << "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        m_bus = Spawn({"dbus-daemon", "--nofork", "--config-file=" + (m_dir / "bus.conf").string()},
                      (m_dir / "bus.log").string());
        for (int i = 0; i < 100 && !fs::exists(m_dir / "bus"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(fs::exists(m_dir / "bus")) << "the private bus did not start";
        m_saved = std::getenv("DBUS_SYSTEM_BUS_ADDRESS") ? std::getenv("DBUS_SYSTEM_BUS_ADDRESS") : "";
        m_hadSaved = std::getenv("DBUS_SYSTEM_BUS_ADDRESS") != nullptr;
        setenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.c_str(), 1);
        m_bluez = Spawn({"/usr/bin/python3", "-m", "dbusmock", "--template", "bluez5"},
                        (m_dir / "bluez.log").string());
        bool up = false;
        for (int i = 0; i < 200 && !up; ++i)
        {
            up = Output("dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                        "org.freedesktop.DBus.NameHasOwner string:org.bluez")
                     .find("boolean true") != std::string::npos;
            if (!up)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(up) << "the stand-in BlueZ did not come up";
        unsetenv("ORVA_COM99");
        setenv("ORVA_RFCOMM_DIR", m_dir.c_str(), 1);
    }
    void TearDown() override
    {
        CBtComPort::Deregister();
        unsetenv("ORVA_RFCOMM_DIR");
        Stop(m_bluez);
        Stop(m_bus);
        if (m_hadSaved)
            setenv("DBUS_SYSTEM_BUS_ADDRESS", m_saved.c_str(), 1);
        else
            unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    // An adapter of the stand-in, its radio on or off.
    void AddAdapter(bool powered)
    {
        ASSERT_NE(Output("dbus-send --system --print-reply --dest=org.bluez / org.bluez.Mock.AddAdapter "
                         "string:hci0 string:field-host")
                      .find("/org/bluez/hci0"),
                  std::string::npos);
        if (!powered)
            Output("dbus-send --system --print-reply --dest=org.bluez /org/bluez/hci0 "
                   "org.freedesktop.DBus.Properties.Set string:org.bluez.Adapter1 string:Powered "
                   "variant:boolean:false");
    }
    bool Powered()
    {
        return Output("dbus-send --system --print-reply --dest=org.bluez /org/bluez/hci0 "
                      "org.freedesktop.DBus.Properties.Get string:org.bluez.Adapter1 string:Powered")
                   .find("boolean true") != std::string::npos;
    }
    // The stand-in of a remote device listening on its channel: a Unix-domain socket.
    int Listen(const std::string& addressAndChannel)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        const std::string path = (m_dir / addressAndChannel).string();
        std::snprintf(where.sun_path, sizeof where.sun_path, "%s", path.c_str());
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
            ::listen(fd, 1) != 0)
            return -1;
        return fd;
    }

    fs::path m_dir;
    std::string m_address, m_saved;
    bool m_hadSaved = false;
    pid_t m_bus = -1, m_bluez = -1;
};

std::string ReadSome(int fd, size_t want)
{
    std::string got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.size() < want && std::chrono::steady_clock::now() < until)
    {
        pollfd in{fd, POLLIN, 0};
        if (::poll(&in, 1, 100) > 0)
        {
            char buffer[256];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<size_t>(n));
        }
    }
    return got;
}
} // namespace

// No adapter: not available, and port 99 says so (no device named for COM99 either).
TEST_F(BlueZStandIn, WithoutAnAdapterThereIsNoBuiltInBluetooth)
{
    EXPECT_FALSE(CBtComPort::IsAvailable());
    EXPECT_EQ(CBtComPort::GetLastRegisterError(), CString(L"BlueZ has no Bluetooth adapter"));
    CBluetoothComPort port;
    port.SetPort(99);
    port.SetDeviceText(L"Laser (0012ABCDEF34):1");
    EXPECT_FALSE(port.Open());
    EXPECT_EQ(port.GetBluetoothFailure(), CString(L"BlueZ has no Bluetooth adapter"));
}

// An adapter with its radio off: it is available, and registering switches the radio on.
TEST_F(BlueZStandIn, TheRadioIsSwitchedOnWhenItIsOff)
{
    ASSERT_NO_FATAL_FAILURE(AddAdapter(false));
    ASSERT_FALSE(Powered());
    EXPECT_TRUE(CBtComPort::IsAvailable());
    EXPECT_EQ(CBtComPort::GetPortNumber(), 4);
    EXPECT_TRUE(CBtComPort::EnsureRadioOn());
    EXPECT_TRUE(Powered());
    EXPECT_TRUE(CBtComPort::EnsureRadioOn()) << "a radio that is on stays on";
}

// Port 99 registers the laser's device: the connection carries what the laser sends and what
// the program writes; a second registration is refused; closing the port ends the connection.
TEST_F(BlueZStandIn, PortNinetyNineIsCarriedOverTheConnectionToTheDevice)
{
    ASSERT_NO_FATAL_FAILURE(AddAdapter(true));
    const int listener = Listen("0012ABCDEF34-3");
    ASSERT_GE(listener, 0);
    {
        CBluetoothComPort port;
        port.SetPort(99);
        port.SetDeviceText(L"Rangefinder (0012abcdef34):3");
        ASSERT_TRUE(port.Open()) << CBtComPort::GetLastRegisterError().Str().size();
        EXPECT_TRUE(CBtComPort::IsRegistered());
        EXPECT_EQ(port.GetPort(), 99);
        EXPECT_EQ(port.GetPortName(), CString(L"COM4:"));
        const int device = ::accept(listener, nullptr, nullptr);
        ASSERT_GE(device, 0);
        // The laser's line reaches the port, the program's command reaches the laser.
        const char shot[] = "$PLTIT,HV,12.30,M,45.0,D,0.5,D,12.29,M*6C\r\n";
        ASSERT_EQ(::write(device, shot, sizeof shot - 1), static_cast<ssize_t>(sizeof shot - 1));
        std::string received;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        char buffer[128];
        port.SetReadTimeout(200);
        while (received.size() < sizeof shot - 1 && std::chrono::steady_clock::now() < until)
        {
            DWORD n = 0;
            if (port.Read(buffer, sizeof buffer, n, nullptr) && n > 0)
                received.append(buffer, n);
        }
        EXPECT_EQ(received, shot);
        EXPECT_TRUE(port.WriteString(L"$DSX"));
        EXPECT_EQ(ReadSome(device, 4), "$DSX");

        EXPECT_FALSE(CBtComPort::Register(L"Rangefinder (0012ABCDEF34):3")) << "one registration at a time";
        EXPECT_EQ(CBtComPort::GetLastRegisterError(), CString(L"a Bluetooth port is registered already"));
        port.Close();
        EXPECT_TRUE(CBtComPort::Deregister());
        EXPECT_FALSE(CBtComPort::IsRegistered());
        EXPECT_EQ(ReadSome(device, 1), "") << "the connection ends with the registration";
        ::close(device);
    }
    ::close(listener);
}

// Every failure of the registration is said: a device text without an address and channel,
// a device that does not answer on its channel.
TEST_F(BlueZStandIn, AFailedRegistrationSaysWhy)
{
    ASSERT_NO_FATAL_FAILURE(AddAdapter(true));
    const struct
    {
        const wchar_t* device;
        const wchar_t* reason;
    } cases[] = {{L"Rangefinder 0012ABCDEF34:3", L"does not name an address and a channel"},
                 {L"Rangefinder (0012ABCDEF35):3", L"the device does not answer on its channel"}};
    for (const auto& c : cases)
    {
        CBluetoothComPort port;
        port.SetPort(99);
        port.SetDeviceText(c.device);
        EXPECT_FALSE(port.Open()) << c.device;
        EXPECT_NE(port.GetBluetoothFailure().Find(c.reason), -1) << c.device;
        EXPECT_FALSE(CBtComPort::IsRegistered());
    }
    // With a device named for COM99, that device is the port instead.
    PtyPeer named(99);
    ASSERT_TRUE(named.Ok());
    CBluetoothComPort port;
    port.SetPort(99);
    port.SetDeviceText(L"Rangefinder (0012ABCDEF35):3");
    ASSERT_TRUE(port.Open());
    EXPECT_EQ(port.GetPortName(), CString(L"COM99:"));
    EXPECT_TRUE(port.WriteString(L"hi"));
    EXPECT_EQ(named.TakeAtLeast(2), "hi");
}

// A laser on built-in Bluetooth switched off and on again between two shots: the device ends its
// connection and stops listening, then listens again. Height of Object opens and closes the laser
// for each shot; interval logging and the continuous dialogs keep it open and read on, so the
// link's end reaches the port as a hang-up. Either way the second shot comes over a new
// connection; a port kept open says once that the laser is gone and once that it is back.
TEST_F(BlueZStandIn, ALaserSwitchedOffAndOnBetweenTwoShotsIsConnectedAnew)
{
    ASSERT_NO_FATAL_FAILURE(AddAdapter(true));
    const std::string channel = "0012ABCDEF34-3";
    const struct
    {
        const char* road;
        bool closedBetweenShots;
    } rows[] = {{"each shot opens the laser (Height of Object)", true},
                {"the laser stays open (interval and continuous logging)", false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.road);
        CTestDriver::Reset();
        CTestDriver::Arm();
        int gone = 0, back = 0;
        CTestDriver::OnText(
            L"is gone",
            [&](CWnd* box)
            {
                ++gone;
                CTestDriver::PressButton(box, IDOK);
            },
            0);
        CTestDriver::OnText(
            L"is back",
            [&](CWnd* box)
            {
                ++back;
                CTestDriver::PressButton(box, IDOK);
            },
            0);
        int listener = Listen(channel);
        ASSERT_GE(listener, 0);
        CLaserDevice laser;
        CLaserLineBuffer pending;
        const CString deviceText = L"Rangefinder (0012ABCDEF34):3";
        ASSERT_TRUE(laser.Open(0, 4800, 99, true, deviceText));
        laser.m_SerialPort.SetReadTimeout(200);
        int device = ::accept(listener, nullptr, nullptr);
        ASSERT_GE(device, 0);
        // Reads until a shot comes (or 20 s pass); its distance, or -1.
        const auto readShot = [&]
        {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < until)
            {
                CLaserShot shot;
                if (laser.ReadMeasurement(pending, shot, nullptr) && shot.m_DistanceValid)
                    return shot.m_Distance;
            }
            return -1.0;
        };
        const std::string first = "$PLTIT,HV,12.0,M,90.0,D,0.0,D,12.0,M\r\n";
        ASSERT_EQ(::write(device, first.data(), first.size()), static_cast<ssize_t>(first.size()));
        EXPECT_DOUBLE_EQ(readShot(), 12.0);
        if (row.closedBetweenShots)
            laser.Close();
        // Switched off.
        ::close(device);
        ::close(listener);
        fs::remove(m_dir / channel);
        if (!row.closedBetweenShots)
        {
            CLaserShot none;
            for (int i = 0; i < 10 && gone == 0; ++i)
                EXPECT_FALSE(laser.ReadMeasurement(pending, none, nullptr));
            EXPECT_EQ(gone, 1) << "the link's end was not seen";
        }
        // Switched on again.
        listener = Listen(channel);
        ASSERT_GE(listener, 0);
        if (row.closedBetweenShots)
            ASSERT_TRUE(laser.Open(0, 4800, 99, true, deviceText)) << laser.OpenFailureText().Str().size();
        laser.m_SerialPort.SetReadTimeout(200);
        // The program connects by itself: the device takes the new connection and sends a shot.
        device = -1;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (device < 0 && std::chrono::steady_clock::now() < until)
        {
            pollfd incoming{listener, POLLIN, 0};
            if (::poll(&incoming, 1, 0) > 0)
                device = ::accept(listener, nullptr, nullptr);
            else if (!row.closedBetweenShots)
            {
                CLaserShot none;
                laser.ReadMeasurement(pending, none, nullptr);
            }
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_GE(device, 0) << "the laser was not connected again";
        const std::string second = "$PLTIT,HV,20.0,M,180.0,D,0.0,D,20.0,M\r\n";
        ASSERT_EQ(::write(device, second.data(), second.size()), static_cast<ssize_t>(second.size()));
        EXPECT_DOUBLE_EQ(readShot(), 20.0);
        laser.Close();
        EXPECT_FALSE(CBtComPort::IsRegistered()) << "closing the laser ends its connection";
        ::close(device);
        ::close(listener);
        fs::remove(m_dir / channel);
        EXPECT_EQ(gone, row.closedBetweenShots ? 0 : 1);
        EXPECT_EQ(back, row.closedBetweenShots ? 0 : 1);
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
        CTestDriver::Reset();
    }
}
