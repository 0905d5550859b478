// Serial ports over pseudo-terminal pairs: the test holds the master side as the peer device.
#include "core/FileApi.h"
#include "core/Registry.h"
#include "core/Serial.h"

#include "StderrCapture.h"
#include "TestTiming.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace coretest;

constexpr int kPort = 7;

// The system calls in which a port's read or event wait blocks: it polls the device and its own
// wake-up counter.
const std::vector<long> kPollCalls = {
#ifdef SYS_poll
    SYS_poll,
#endif
    SYS_ppoll};

class SerialPort : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char name[128] = {};
        ASSERT_EQ(openpty(&m_master, &m_slave, name, nullptr, nullptr), 0);
        m_slaveName = name;
        setenv("ORVA_COM7", name, 1);
        m_port = CreateFileW(L"COM7:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(m_port, INVALID_HANDLE_VALUE);
    }
    void TearDown() override
    {
        if (m_port != INVALID_HANDLE_VALUE)
            CloseHandle(m_port);
        CloseMaster();
        if (m_slave >= 0)
            close(m_slave);
        unsetenv("ORVA_COM7");
    }
    void CloseMaster()
    {
        if (m_master >= 0)
            close(m_master);
        m_master = -1;
    }
    void PeerWrite(const char* text)
    {
        ASSERT_EQ(write(m_master, text, strlen(text)), (ssize_t)strlen(text));
    }
    // The bytes a peer writes reach the port's input queue a moment later, after the terminal's
    // line discipline has taken them: waits until the queue holds count bytes (10 s at most) and
    // returns what it holds.
    DWORD WaitForQueued(DWORD count)
    {
        COMSTAT status{};
        DWORD errors = 0;
        const auto start = Clock::now();
        while (ClearCommError(m_port, &errors, &status) && status.cbInQue < count && ElapsedMs(start) < 10000)
            SleepMs(5);
        return status.cbInQue;
    }
    std::string PeerRead(size_t count)
    {
        std::string got;
        const auto start = Clock::now();
        while (got.size() < count && ElapsedMs(start) < 2000)
        {
            char buffer[256];
            const ssize_t n = read(m_master, buffer, std::min(sizeof buffer, count - got.size()));
            if (n > 0)
                got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }
    void SetTimeouts(DWORD interval, DWORD multiplier, DWORD constant, DWORD writeMultiplier = 0,
                     DWORD writeConstant = 0)
    {
        COMMTIMEOUTS timeouts{interval, multiplier, constant, writeMultiplier, writeConstant};
        ASSERT_TRUE(SetCommTimeouts(m_port, &timeouts));
    }

    int m_master = -1;
    int m_slave = -1;
    std::string m_slaveName;
    HANDLE m_port = INVALID_HANDLE_VALUE;
};
} // namespace

TEST_F(SerialPort, ReadTimeoutModes)
{
    struct Case
    {
        const char* name;
        COMMTIMEOUTS timeouts;
        const char* queued; // there before the read starts
        int laterAfterMs;   // -1: nothing more
        const char* later;  // written by the peer during the read
        DWORD ask;
        const char* expected;
        long long minMs; // from the start
        long long dueMs; // when the read is to end, from its last input: its start or the later bytes
    };
    // Where a read is to end before its total time-out, that time-out lies far beyond the slack
    // below, so that a read waiting for it shows.
    const Case cases[] = {
        {"immediate, data queued", {MAXDWORD, 0, 0, 0, 0}, "abc", -1, "", 10, "abc", 0, 0},
        {"immediate, nothing queued", {MAXDWORD, 0, 0, 0, 0}, "", -1, "", 10, "", 0, 0},
        {"first byte, data queued", {MAXDWORD, MAXDWORD, 10000, 0, 0}, "xy", -1, "", 10, "xy", 0, 0},
        {"first byte, none comes", {MAXDWORD, MAXDWORD, 200, 0, 0}, "", -1, "", 10, "", 190, 200},
        {"first byte arrives later", {MAXDWORD, MAXDWORD, 10000, 0, 0}, "", 100, "late", 10, "late", 90, 0},
        {"total = multiplier x count + constant", {0, 10, 100, 0, 0}, "1234", -1, "", 10, "1234", 190, 200},
        {"paced, the interval keeps what came", {100, 10, 10000, 0, 0}, "", 50, "12", 10, "12", 140, 100},
        {"interval only waits for the first byte", {60, 0, 0, 0, 0}, "", 150, "abc", 10, "abc", 200, 60},
        {"all zero blocks until full", {0, 0, 0, 0, 0}, "12", 150, "345", 5, "12345", 140, 0},
        {"full buffer returns at once", {0, 10, 10000, 0, 0}, "12345", -1, "", 5, "12345", 0, 0},
    };
    // What a loaded machine may add to a read's end.
    constexpr long long kSlackMs = 2000;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PurgeComm(m_port, PURGE_RXCLEAR);
        COMMTIMEOUTS timeouts = c.timeouts;
        ASSERT_TRUE(SetCommTimeouts(m_port, &timeouts));
        PeerWrite(c.queued);
        ASSERT_EQ(WaitForQueued(static_cast<DWORD>(strlen(c.queued))), strlen(c.queued));
        // The peer's delay and the read's time both count from one instant taken before the peer
        // starts, so a main thread held up between the two (a loaded machine) cannot make the
        // peer's bytes come early by the read's clock.
        const auto start = Clock::now();
        // A peer held up writes late: the read's end is bounded from when its bytes were there.
        Clock::time_point input = start;
        std::thread peer;
        if (c.laterAfterMs >= 0)
            peer = std::thread(
                [this, &c, start, &input]
                {
                    std::this_thread::sleep_until(start + std::chrono::milliseconds(c.laterAfterMs));
                    PeerWrite(c.later);
                    input = Clock::now();
                });
        char buffer[64] = {};
        DWORD got = 12345;
        EXPECT_TRUE(ReadFile(m_port, buffer, c.ask, &got, nullptr)) << "error " << GetLastError();
        const auto end = Clock::now();
        if (peer.joinable())
            peer.join();
        auto ms = [](Clock::duration d)
        { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
        EXPECT_EQ(std::string(buffer, got), c.expected);
        EXPECT_GE(ms(end - start), c.minMs);
        EXPECT_LE(ms(end - input), c.dueMs + kSlackMs);
    }
}

TEST_F(SerialPort, APeerThatHangsUpMidReadFailsTheReadInsteadOfHanging)
{
    SetTimeouts(0, 0, 0); // would block until 10 bytes
    Clock::time_point hungUp;
    std::thread peer(
        [this, &hungUp]
        {
            PeerWrite("abc");
            SleepMs(100);
            // A hang-up drops what the line still holds: the read must have taken the bytes
            // first, which a loaded machine can delay past any fixed pause.
            COMSTAT status{};
            DWORD errors = 0;
            const auto start = Clock::now();
            while (ClearCommError(m_port, &errors, &status) && status.cbInQue > 0 && ElapsedMs(start) < 10000)
                SleepMs(5);
            CloseMaster();
            hungUp = Clock::now();
        });
    char buffer[16] = {};
    DWORD got = 0;
    // What came before the hang-up is delivered...
    EXPECT_TRUE(ReadFile(m_port, buffer, 10, &got, nullptr));
    const auto end = Clock::now();
    peer.join();
    EXPECT_EQ(std::string(buffer, got), "abc");
    EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(end - hungUp).count(), 2000);
    // ...and every later read fails, without spinning: at once without a total time-out, after
    // it with one (as on a silent line, so that polling readers keep their pace). The most allows
    // 2 s for a loaded machine.
    struct Mode
    {
        COMMTIMEOUTS timeouts;
        long long minMs;
        long long maxMs;
    };
    const Mode modes[] = {
        {{0, 0, 0, 0, 0}, 0, 2000},
        {{MAXDWORD, 0, 0, 0, 0}, 0, 2000},
        {{MAXDWORD, MAXDWORD, 200, 0, 0}, 190, 2200},
        {{100, 10, 100, 0, 0}, 190, 2200},
    };
    for (Mode mode : modes)
    {
        ASSERT_TRUE(SetCommTimeouts(m_port, &mode.timeouts));
        const auto again = Clock::now();
        const std::clock_t cpuBefore = std::clock();
        SetLastError(0);
        EXPECT_FALSE(ReadFile(m_port, buffer, 10, &got, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
        EXPECT_EQ(got, 0u);
        EXPECT_GE(ElapsedMs(again), mode.minMs);
        EXPECT_LE(ElapsedMs(again), mode.maxMs);
        EXPECT_LT(static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC, 0.05);
    }
    DWORD written = 0;
    EXPECT_FALSE(WriteFile(m_port, "x", 1, &written, nullptr));
}

TEST_F(SerialPort, ClosingTheHandleEndsABlockedRead)
{
    SetTimeouts(0, 0, 0);
    BOOL result = TRUE;
    DWORD error = 0;
    std::atomic<pid_t> readerId{0};
    std::thread reader(
        [&]
        {
            readerId = gettid();
            char buffer[8];
            DWORD got = 0;
            result = ReadFile(m_port, buffer, sizeof buffer, &got, nullptr);
            error = GetLastError();
        });
    // Closed once the read waits for the device: a read begun after the close fails as one on an
    // invalid handle.
    EXPECT_TRUE(WaitUntil([&] { return readerId != 0; }) && WaitUntilBlocked({readerId.load()}, kPollCalls));
    const auto start = Clock::now();
    EXPECT_TRUE(CloseHandle(m_port));
    m_port = INVALID_HANDLE_VALUE;
    reader.join();
    EXPECT_LE(ElapsedMs(start), 2000);
    EXPECT_FALSE(result);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
}

TEST_F(SerialPort, PurgeAbortEndsABlockedRead)
{
    SetTimeouts(0, 0, 0);
    const pid_t readerId = gettid();
    std::thread purger(
        [this, readerId]
        {
            // Purged once the read waits for the device: a read begun after the purge is not
            // concerned by it.
            EXPECT_TRUE(WaitUntilBlocked({readerId}, kPollCalls));
            PurgeComm(m_port, PURGE_RXABORT | PURGE_RXCLEAR);
        });
    char buffer[8];
    DWORD got = 0;
    SetLastError(0);
    EXPECT_FALSE(ReadFile(m_port, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    purger.join();
}

TEST_F(SerialPort, WritesReachThePeerAndAWriteTimeoutEndsAStalledWrite)
{
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(m_port, "$PASHS,RCI,1\r\n", 14, &written, nullptr));
    EXPECT_EQ(written, 14u);
    EXPECT_EQ(PeerRead(14), "$PASHS,RCI,1\r\n");

    // The peer stops reading: the write ends after its total time-out with what went out.
    SetTimeouts(0, 0, 0, 0, 150);
    std::string big(1 << 20, 'z');
    const auto start = Clock::now();
    EXPECT_TRUE(WriteFile(m_port, big.data(), static_cast<DWORD>(big.size()), &written, nullptr));
    EXPECT_LT(written, big.size());
    EXPECT_GE(ElapsedMs(start), 140);
    EXPECT_LE(ElapsedMs(start), 1500);
}

TEST_F(SerialPort, QueueCountsAndPurge)
{
    COMSTAT status{};
    DWORD errors = 99;
    EXPECT_TRUE(ClearCommError(m_port, &errors, &status));
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(status.cbInQue, 0u);
    PeerWrite("12345");
    EXPECT_EQ(WaitForQueued(5), 5u);
    EXPECT_TRUE(ClearCommError(m_port, &errors, &status));
    EXPECT_EQ(status.cbInQue, 5u);
    EXPECT_TRUE(PurgeComm(m_port, PURGE_RXCLEAR));
    EXPECT_TRUE(ClearCommError(m_port, &errors, &status));
    EXPECT_EQ(status.cbInQue, 0u);
    SetTimeouts(MAXDWORD, 0, 0);
    char buffer[8];
    DWORD got = 9;
    EXPECT_TRUE(ReadFile(m_port, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(PurgeComm(m_port, 0x100));
    EXPECT_TRUE(SetupComm(m_port, 4096, 4096));
}

TEST_F(SerialPort, CommStateReachesTheDevice)
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    ASSERT_TRUE(GetCommState(m_port, &dcb));
    EXPECT_EQ(dcb.DCBlength, 28u);
    struct Case
    {
        DWORD baud;
        BYTE byteSize;
        BYTE parity;
        BYTE stopBits;
        speed_t speed; // as the C library reports it (0: a rate without a code of its own)
        bool parityOn;
        bool twoStops;
    };
    const Case cases[] = {
        {4800, 8, NOPARITY, TWOSTOPBITS, B4800, false, true},
        {9600, 7, EVENPARITY, ONESTOPBIT, B9600, true, false},
        {115200, 8, ODDPARITY, ONESTOPBIT, B115200, true, false},
        {14400, 8, NOPARITY, ONESTOPBIT, 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.baud);
        dcb.BaudRate = c.baud;
        dcb.ByteSize = c.byteSize;
        dcb.Parity = c.parity;
        dcb.StopBits = c.stopBits;
        dcb.fParity = c.parity != NOPARITY;
        dcb.fOutX = dcb.fInX = 1;
        dcb.XonChar = 17;
        dcb.XoffChar = 19;
        ASSERT_TRUE(SetCommState(m_port, &dcb));
        DCB back{};
        ASSERT_TRUE(GetCommState(m_port, &back));
        EXPECT_EQ(back.BaudRate, c.baud);
        EXPECT_EQ(back.ByteSize, c.byteSize);
        EXPECT_EQ(back.Parity, c.parity);
        EXPECT_EQ(back.StopBits, c.stopBits);

        // A pseudo-terminal always carries 8 bits without parity, whatever it is told, so byte
        // size and parity are seen only through the port's own state above.
        termios tio{};
        ASSERT_EQ(tcgetattr(m_slave, &tio), 0);
        if (c.speed)
        {
            EXPECT_EQ(cfgetospeed(&tio), c.speed);
        }
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.twoStops);
        EXPECT_EQ((tio.c_iflag & INPCK) != 0, c.parityOn);
        EXPECT_NE(tio.c_iflag & IXON, 0u);
        EXPECT_NE(tio.c_iflag & IXOFF, 0u);
        // Raw mode: no echo, no line editing, no character translation.
        EXPECT_EQ(tio.c_lflag & (ECHO | ICANON | ISIG), 0u);
        EXPECT_EQ(tio.c_iflag & (ICRNL | INLCR | IGNCR), 0u);
        EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    }
    // Values the port cannot take change nothing.
    const DCB good = dcb;
    for (int field = 0; field < 4; ++field)
    {
        DCB bad = good;
        if (field == 0)
            bad.ByteSize = 9;
        else if (field == 1)
            bad.Parity = 5;
        else if (field == 2)
            bad.StopBits = 3;
        else
            bad.BaudRate = 0;
        SetLastError(0);
        EXPECT_FALSE(SetCommState(m_port, &bad)) << field;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        DCB back{};
        GetCommState(m_port, &back);
        EXPECT_EQ(back.BaudRate, good.BaudRate);
        EXPECT_EQ(back.ByteSize, good.ByteSize);
    }
    // A CR through the raw line arrives as it was sent.
    SetTimeouts(MAXDWORD, MAXDWORD, 500);
    PeerWrite("A\r\n");
    char buffer[8] = {};
    DWORD got = 0;
    ASSERT_EQ(WaitForQueued(3), 3u);
    EXPECT_TRUE(ReadFile(m_port, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(std::string(buffer, got), "A\r\n");
}

TEST_F(SerialPort, LineControlAndEvents)
{
    for (DWORD function : {SETDTR, CLRDTR, SETRTS, CLRRTS, SETBREAK, CLRBREAK})
        EXPECT_TRUE(EscapeCommFunction(m_port, function)) << function;
    EXPECT_TRUE(SetCommBreak(m_port));
    EXPECT_TRUE(ClearCommBreak(m_port));
    EXPECT_FALSE(EscapeCommFunction(m_port, 77));

    EXPECT_TRUE(SetCommMask(m_port, EV_RXCHAR | EV_TXEMPTY));
    DWORD mask = 0;
    EXPECT_TRUE(GetCommMask(m_port, &mask));
    EXPECT_EQ(mask, static_cast<DWORD>(EV_RXCHAR | EV_TXEMPTY));
    std::thread peer(
        [this]
        {
            SleepMs(50);
            PeerWrite("!");
        });
    DWORD event = 0;
    EXPECT_TRUE(WaitCommEvent(m_port, &event, nullptr));
    EXPECT_EQ(event, static_cast<DWORD>(EV_RXCHAR));
    peer.join();

    DWORD written = 0;
    EXPECT_TRUE(WriteFile(m_port, "ok", 2, &written, nullptr));
    EXPECT_EQ(PeerRead(2), "ok");
    PurgeComm(m_port, PURGE_RXCLEAR);
    EXPECT_TRUE(WaitCommEvent(m_port, &event, nullptr));
    EXPECT_EQ(event, static_cast<DWORD>(EV_TXEMPTY));

    // A new mask ends a wait with no event (set once the wait is under way: a wait begun after it
    // takes the new mask).
    EXPECT_TRUE(SetCommMask(m_port, EV_RXCHAR));
    const pid_t waiterId = gettid();
    std::thread changer(
        [this, waiterId]
        {
            EXPECT_TRUE(WaitUntilBlocked({waiterId}, kPollCalls));
            SetCommMask(m_port, EV_RXCHAR);
        });
    event = 99;
    EXPECT_TRUE(WaitCommEvent(m_port, &event, nullptr));
    EXPECT_EQ(event, 0u);
    changer.join();
}

TEST_F(SerialPort, APortIsOpenedByOneHandleAtATime)
{
    const std::string line =
        "serial port COM7: cannot open " + m_slaveName + " (named by ORVA_COM7): in use (this program or another "
        "one has it open)\n";
    SetLastError(0);
    {
        StderrCapture err;
        EXPECT_EQ(OpenCommPort(kPort, GENERIC_READ | GENERIC_WRITE), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        // Tried again a few seconds later, as the receiver's port is while its device is away:
        // the line is not written again.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        EXPECT_EQ(OpenCommPort(kPort, GENERIC_READ | GENERIC_WRITE), INVALID_HANDLE_VALUE);
        EXPECT_EQ(err.Text(), line);
    }
    CloseHandle(m_port);
    m_port = OpenCommPort(kPort, GENERIC_READ | GENERIC_WRITE);
    EXPECT_NE(m_port, INVALID_HANDLE_VALUE);
    // Once the port has opened, its next failure is said again.
    StderrCapture err;
    EXPECT_EQ(OpenCommPort(kPort, GENERIC_READ | GENERIC_WRITE), INVALID_HANDLE_VALUE);
    EXPECT_EQ(err.Text(), line);
}

TEST_F(SerialPort, AccessIsCheckedPerDirection)
{
    CloseHandle(m_port);
    m_port = OpenCommPort(kPort, GENERIC_READ);
    ASSERT_NE(m_port, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    SetLastError(0);
    EXPECT_FALSE(WriteFile(m_port, "x", 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(SerialPortNames, HostDevicesOfPorts)
{
    char root[] = "/tmp/orva-serial-root-XXXXXX";
    ASSERT_NE(mkdtemp(root), nullptr);
    setenv("ORVA_ROOT", root, 1);
    RegReloadStore();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"Platform\\SerialPorts\\COM3", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const wchar_t device[] = L"/dev/ttyUSB0";
    RegSetValueEx(key, L"Device", 0, REG_SZ, reinterpret_cast<const BYTE*>(device), sizeof device);
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"Platform\\SerialPorts\\COM4", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD on = 1;
    RegSetValueEx(key, L"Bluetooth", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
    RegCloseKey(key);
    setenv("ORVA_COM5", "/dev/pts/77", 1);

    struct Case
    {
        int port;
        const char* path;
    };
    const Case cases[] = {
        {1, "/dev/ttyS0"}, {2, "/dev/ttyS1"}, {3, "/dev/ttyUSB0"}, {4, "/dev/rfcomm4"}, {5, "/dev/pts/77"},
        {0, ""},           {-3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommPortDevicePath(c.port), c.path) << c.port;

    // The environment wins over the registry.
    setenv("ORVA_COM3", "/dev/pts/78", 1);
    EXPECT_EQ(CommPortDevicePath(3), "/dev/pts/78");
    unsetenv("ORVA_COM3");
    unsetenv("ORVA_COM5");
    unsetenv("ORVA_ROOT");
    RegReloadStore();
    std::system((std::string("rm -rf '") + root + "'").c_str());
}

TEST(SerialPortNames, OnlyTerminalDevicesOpen)
{
    char file[] = "/tmp/orva-serial-file-XXXXXX";
    const int fd = mkstemp(file);
    ASSERT_GE(fd, 0);
    close(fd);
    struct Case
    {
        const char* device;
        DWORD error;
    };
    const Case cases[] = {
        {file, ERROR_NOT_SUPPORTED},
        {"/nonexistent/ttyS9", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases)
    {
        setenv("ORVA_COM9", c.device, 1);
        SetLastError(0);
        EXPECT_EQ(OpenCommPort(9, GENERIC_READ | GENERIC_WRITE), INVALID_HANDLE_VALUE) << c.device;
        EXPECT_EQ(GetLastError(), c.error) << c.device;
    }
    unsetenv("ORVA_COM9");
    unlink(file);
}

// A port that does not open says on the standard error stream which host device was tried, where
// that device was named and why it failed: the program's own messages ("Unable to communicate
// with the GPS receiver!") cannot.
TEST(SerialPortNames, APortThatDoesNotOpenNamesTheDeviceTried)
{
    char root[] = "/tmp/orva-serial-root-XXXXXX";
    ASSERT_NE(mkdtemp(root), nullptr);
    const std::string folder = root;
    setenv("ORVA_ROOT", root, 1);
    RegReloadStore();
    const auto setPortValue =
        [](const wchar_t* port, const wchar_t* name, DWORD type, const void* data, DWORD size)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE,
                                 (std::wstring(L"Platform\\SerialPorts\\") + port).c_str(), 0, nullptr, 0,
                                 KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueEx(key, name, 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    };
    const wchar_t device[] = L"/nonexistent/orva-registry-device";
    setPortValue(L"COM11", L"Device", REG_SZ, device, sizeof device);
    const DWORD on = 1;
    setPortValue(L"COM12", L"Bluetooth", REG_DWORD, &on, sizeof on);
    const std::string file = folder + "/not-a-terminal";
    std::ofstream(file) << "text";
    setenv("ORVA_COM9", "/nonexistent/orva-serial-9", 1);
    setenv("ORVA_COM10", file.c_str(), 1);

    struct Case
    {
        int port;
        std::string line;
    };
    const Case cases[] = {
        {9, "serial port COM9: cannot open /nonexistent/orva-serial-9 (named by ORVA_COM9): No such file or "
            "directory\n"},
        {10, "serial port COM10: cannot open " + file +
                 " (named by ORVA_COM10): not a serial device (terminal)\n"},
        {11,
         "serial port COM11: cannot open /nonexistent/orva-registry-device (named by the \"Device\" value of "
         "HKEY_LOCAL_MACHINE\\Platform\\SerialPorts\\COM11): No such file or directory\n"},
        {12,
         "serial port COM12: cannot open /dev/rfcomm12 (the Bluetooth device of COM12, whose \"Bluetooth\" "
         "value is set in the registry): No such file or directory\n"},
        {900,
         "serial port COM900: cannot open /dev/ttyS899 (the default device of COM900; ORVA_COM900 or the "
         "registry names another): No such file or directory\n"},
    };
    for (const Case& c : cases)
    {
        StderrCapture err;
        ASSERT_TRUE(err.Ok());
        // The laser tries a port five times in a row: one line says it.
        for (int attempt = 0; attempt < 5; ++attempt)
            EXPECT_EQ(OpenCommPort(c.port, GENERIC_READ | GENERIC_WRITE), INVALID_HANDLE_VALUE) << c.port;
        EXPECT_EQ(err.Text(), c.line);
    }

    // A device the user may not use names the group that may. A child that is not the device's
    // owner tries it: as root, with the rights of nobody.
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    ASSERT_EQ(chmod(name, 0), 0);
    struct stat info
    {
    };
    ASSERT_EQ(stat(name, &info), 0);
    const std::string group = [&]
    {
        const std::string command = "getent group " + std::to_string(info.st_gid);
        std::string line;
        if (FILE* pipe = popen(command.c_str(), "r"))
        {
            char buffer[256] = {};
            if (fgets(buffer, sizeof buffer, pipe))
                line = buffer;
            pclose(pipe);
        }
        return line.substr(0, line.find(':'));
    }();
    ASSERT_FALSE(group.empty());
    setenv("ORVA_COM13", name, 1);
    {
        StderrCapture err;
        ASSERT_TRUE(err.Ok());
        const pid_t child = fork();
        if (child == 0)
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(2);
            _exit(OpenCommPort(13, GENERIC_READ | GENERIC_WRITE) == INVALID_HANDLE_VALUE ? 0 : 1);
        }
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(err.Text(),
                  "serial port COM13: cannot open " + std::string(name) +
                      " (named by ORVA_COM13): Permission denied; the device belongs to the group \"" +
                      group + "\": add the user to it and log in again\n");
    }
    close(master);
    close(slave);

    for (const char* variable : {"ORVA_COM9", "ORVA_COM10", "ORVA_COM13", "ORVA_ROOT"})
        unsetenv(variable);
    RegReloadStore();
    std::system(("rm -rf '" + folder + "'").c_str());
}
