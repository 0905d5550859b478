// The Bluetooth device text (address and channel), the Bluetooth-or-serial port's fallback to the
// device named for COM99 and its open attempts, and the foundation's single shot read from a fake
// instrument.
#include "devices/BluetoothComPort.h"
#include "devices/LaserDevice.h"
#include "devices/LaserShotServices.h"

#include "PtyPeer.h"

#include "ui/MsgMap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

using namespace devtest;

TEST(BtComPort, DeviceText)
{
    struct Case
    {
        const wchar_t* text;
        bool ok;
        std::uint64_t address;
        int channel;
    };
    const Case cases[] = {
        {L"Laser (0012AbCdEf34):1", true, 0x0012ABCDEF34ull, 1},
        {L"Laser (0012ABCDEF34):12", true, 0x0012ABCDEF34ull, 12},
        {L"(0012ABCDEF3):1", false, 0, 0},   // 11 digits
        {L"(0012ABCDEF345):1", false, 0, 0}, // 13 digits
        {L"(0012ABCDEF34)1", false, 0, 0},   // no ":" after ")"
        {L"(0012ABCDEG34):1", false, 0, 0},
        {L"", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << CString(c.text).Str().size());
        std::uint64_t address = 0;
        int channel = 0;
        EXPECT_EQ(CBtComPort::ParseDeviceText(c.text, address, channel), c.ok);
        if (c.ok)
        {
            EXPECT_EQ(address, c.address);
            EXPECT_EQ(channel, c.channel);
        }
    }
}

// Without BlueZ (no system bus here) port 99 opens the device named for COM99; without one it
// opens nothing and keeps the reason.
TEST(BtComPort, WithoutBlueZPortNinetyNineIsTheDeviceNamedForIt)
{
    const char* saved = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const std::string kept = saved ? saved : "";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/orva-no-bus", 1);
    unsetenv("ORVA_COM99");
    EXPECT_FALSE(CBtComPort::IsAvailable());
    EXPECT_EQ(CBtComPort::GetPortNumber(), -1);
    {
        CBluetoothComPort port;
        port.SetPort(99);
        EXPECT_FALSE(port.Open());
        EXPECT_TRUE(port.GetPortName().IsEmpty()) << "no device was tried";
        EXPECT_NE(port.GetBluetoothFailure().Find(L"system bus"), -1);
    }
    EXPECT_FALSE(CBtComPort::Register(L"Laser (0012ABCDEF34):1"));
    EXPECT_FALSE(CBtComPort::IsRegistered());
    EXPECT_FALSE(CBtComPort::GetLastRegisterError().IsEmpty());
    EXPECT_TRUE(CBtComPort::Deregister());
    {
        PtyPeer peer(99);
        ASSERT_TRUE(peer.Ok());
        CBluetoothComPort port;
        port.SetPort(99);
        ASSERT_TRUE(port.Open());
        EXPECT_EQ(port.GetPort(), 99);
        EXPECT_TRUE(port.WriteString(L"hi"));
        EXPECT_EQ(peer.TakeAtLeast(2), "hi");
        port.Close();
    }
    if (saved)
        setenv("DBUS_SYSTEM_BUS_ADDRESS", kept.c_str(), 1);
    else
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

// The laser settings' Bluetooth text names the remote device that the built-in Bluetooth port
// registers when "Using Socket or Internal Bluetooth" is on; a laser on a serial port registers
// nothing, whatever text the settings keep.
TEST(LaserDevice, BluetoothTextBecomesThePortsDeviceTextOnlyWithBluetoothOn)
{
    PtyPeer builtIn(99), serial(44);
    ASSERT_TRUE(builtIn.Ok() && serial.Ok());
    const CString text = L"Rangefinder (00A0C9F1E2D3):1";
    const struct
    {
        int port;
        bool bluetooth;
        const wchar_t* address;
    } cases[] = {{99, true, L"Rangefinder (00A0C9F1E2D3):1"}, {44, false, L""}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.port);
        CLaserDevice laser;
        ASSERT_TRUE(laser.Open(0, 4800, c.port, c.bluetooth, text));
        EXPECT_EQ(laser.m_SerialPort.GetPort(), c.port);
        EXPECT_EQ(laser.m_SerialPort.GetBaudRate(), 4800);
        EXPECT_EQ(laser.m_SerialPort.GetDeviceText(), CString(c.address));
        laser.Close();
    }
}

TEST(BluetoothComPort, FiveFailedAttemptsLeaveThePortClosed)
{
    CBluetoothComPort port;
    port.SetPort(96); // no device behind it
    EXPECT_FALSE(port.Open());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.GetPortName(), CString(L"COM96:")) << "the last name tried";
    EXPECT_FALSE(port.WriteString(L"x")) << "writes on a closed port fail at once";
    port.SetIgnoreInputCount(true);
    EXPECT_EQ(port.GetInputCount(), 0);
}

namespace
{
// The laser's port, watched where the outside world shows: whether the hourglass is up when the
// port opens its device (the input purge of a successful open) and when a reopen closes it; and
// the moment of that close, when a test lets a device come back or stay away.
class WatchedPort : public CBluetoothComPort
{
public:
    bool PurgeInput() override
    {
        cursorAtOpen.push_back(AfxIsWaitCursorShown() != FALSE);
        return CBluetoothComPort::PurgeInput();
    }
    bool Close() override
    {
        cursorAtClose.push_back(AfxIsWaitCursorShown() != FALSE);
        if (onClose)
            onClose();
        return CBluetoothComPort::Close();
    }
    std::vector<bool> cursorAtOpen, cursorAtClose;
    std::function<void()> onClose;
};

} // namespace

TEST(BluetoothComPort, OpeningShowsTheHourglass)
{
    PtyPeer device(93);
    ASSERT_TRUE(device.Ok());
    WatchedPort port;
    port.SetPort(93);
    ASSERT_TRUE(port.Open());
    EXPECT_EQ(port.cursorAtOpen, std::vector<bool>{true});
    EXPECT_FALSE(AfxIsWaitCursorShown()) << "the hourglass goes when the port is open";
    port.Close();
}

// Writes to a device that went away are tried four times, then the port is reopened with the
// hourglass up and the fifth try goes to the device as it is after the reopen.
TEST(BluetoothComPort, FailingWritesReopenThePortOnce)
{
    enum class After
    {
        Back,    // the device is there again when the port reopens
        Gone,    // it is not: the reopen fails
        NoReopen // the port may not reopen
    };
    const struct
    {
        const char* name;
        After after;
        bool written, reopened, openAtEnd;
        size_t closes;
    } cases[] = {
        {"the device comes back: the fifth write reaches it", After::Back, true, true, true, 1},
        {"the device stays away: the reopen fails and ends the write", After::Gone, false, false, false, 1},
        {"reopening is off: the fourth failure ends the write", After::NoReopen, false, false, true, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PtyPeer first(92);
        ASSERT_TRUE(first.Ok());
        WatchedPort port;
        port.SetPort(92);
        port.SetOpenAttempts(2);
        port.SetAutoReopen(c.after != After::NoReopen);
        ASSERT_TRUE(port.Open());
        first.Hangup();
        std::optional<PtyPeer> second;
        port.onClose = [&]
        {
            if (c.after == After::Back)
                second.emplace(92); // names the new device for COM92
            else
                setenv("ORVA_COM92", "/nonexistent/orva-com92", 1);
        };
        EXPECT_EQ(port.WriteString(L"ST\r"), c.written);
        EXPECT_EQ(port.WasReopened(), c.reopened);
        EXPECT_EQ(port.IsOpen(), c.openAtEnd);
        EXPECT_EQ(port.cursorAtClose.size(), c.closes);
        if (c.closes)
        {
            EXPECT_TRUE(port.cursorAtClose[0]) << "the reopen shows the hourglass";
        }
        if (second)
        {
            // The command arrives once: the write stops trying when it succeeded.
            EXPECT_EQ(second->TakeAtLeast(3), "ST\r");
            EXPECT_EQ(second->Take(200), "");
        }
        port.onClose = nullptr;
        port.Close();
    }
}

namespace
{
class ProgramDouble : public CLaserShotProgram
{
public:
    int GetLaserPort() override { return 44; }
    int GetGpsPort() override { return 2; }
    void PauseGps() override {}
    void ResumeGps() override {}
    void ShowWaitDialog() override { shown = true; }
    bool IsWaitCancelled() override { return ++polls > 200; }
    void CloseWaitDialog() override { shown = false; }
    void SetCurrentLaserShot(const CLaserShot& shot) override
    {
        document = std::make_unique<CLaserShot>(shot);
    }

    bool shown = false;
    std::atomic<int> polls{0}; // the instrument thread watches it
    std::unique_ptr<CLaserShot> document;
};

LaserPortSettings LtiOnPort44()
{
    LaserPortSettings s;
    s.port = 44;
    return s;
}
} // namespace

TEST(TakeLaserShotTest, ReadsTheShotFromTheInstrument)
{
    PtyPeer peer(44);
    ASSERT_TRUE(peer.Ok());
    ProgramDouble program;
    CDeviceLaserShotServices services(program, LtiOnPort44);
    SetLaserGpsServices(&services);
    std::thread instrument(
        [&]
        {
            // The first poll of the wait comes after the port was opened and its input cleared:
            // bytes sent before then would be lost.
            const auto deadline = Clock::now() + std::chrono::seconds(30);
            while (program.polls == 0 && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            peer.Send("$PLTIT,HV,30.0,M,90.0,D,5.0,D,");
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            peer.Send("30.6,M\r\n");
        });
    CLaserShot shot;
    const bool taken = TakeLaserShot(shot);
    instrument.join();
    SetLaserGpsServices(nullptr);
    ASSERT_TRUE(taken);
    EXPECT_NEAR(shot.m_Distance, 30.6, 1e-12);
    EXPECT_NEAR(shot.m_Inclination, 5 * 3.14159265358979323846 / 180, 1e-12);
    ASSERT_TRUE(program.document);
    EXPECT_NEAR(program.document->m_Distance, 30.6, 1e-12);
    EXPECT_FALSE(program.shown);
    EXPECT_FALSE(services.m_Laser.m_SerialPort.IsOpen());
}
