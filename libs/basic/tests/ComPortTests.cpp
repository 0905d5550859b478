// COM port functions on pseudo-terminals: a receiver capture written at 4800 baud pace and read by a
// script, what the script writes read back exactly, line settings checked with termios, a peer that
// hangs up during a read, a device that goes away and comes back at the same path, and the argument
// and table cases.
#include "TestPaths.h"
#include "ScriptTestUtil.h"

#include "basic/CBasicEngine.h"
#include "basic/CScriptSerialPort.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

using namespace basictest;
using namespace scripttest;

namespace
{
struct CPty
{
    int master = -1;
    std::string slave;
    // port: the number whose variable names the slave; negative for none.
    explicit CPty(int port)
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return;
        slave = ptsname(master);
        if (port >= 0)
            ::setenv(("ORVA_COM" + std::to_string(port)).c_str(), slave.c_str(), 1);
    }
    ~CPty()
    {
        if (master >= 0)
            ::close(master);
    }
    // Whether a descriptor of this process (the script's port) has the slave open.
    bool SlaveOpened() const
    {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error))
        {
            std::error_code unreadable;
            if (std::filesystem::read_symlink(entry.path(), unreadable).string() == slave)
                return true;
        }
        return false;
    }
    std::string ReadAll(int ms)
    {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        char buf[256];
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        while (std::chrono::steady_clock::now() < end)
        {
            ssize_t n = ::read(master, buf, sizeof(buf));
            if (n > 0)
                got.append(buf, static_cast<std::size_t>(n));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return got;
    }
};

// The sentences of a capture (comment lines left out), at most maxBytes.
std::string Capture(std::size_t maxBytes)
{
    std::ifstream in(std::string(ORVA_SHARED_TESTDATA) + "/nmea/GPSmap-76S.log", std::ios::binary);
    std::string out;
    for (std::string line; std::getline(in, line) && out.size() < maxBytes;)
        if (!line.empty() && line[0] == '$')
            out += line + "\n";
    return out;
}

std::string g_slaveToCheck;

// Set by the script's "peergo()" once its port is open: the test's peer starts writing or hangs up
// only then, so that a slow start of the script (a loaded machine) cannot put the peer's bytes on a
// terminal no one has opened yet (its line discipline would echo them back) or hang up before the
// open.
std::atomic<bool> g_peerGo{false};
CBasicVariable PeerGo(COrvaBasic*, CBasicVarArray&, int)
{
    g_peerGo = true;
    return CBasicVariable(1);
}
bool WaitForPeerGo(const std::atomic<bool>& stop)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!g_peerGo && !stop && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return g_peerGo;
}
// The line as the pseudo-terminal has it (stop bits and speed from termios) and as the port applied
// it (data bits and parity from the port's DCB: the Linux pty driver keeps 8 data bits without
// parity whatever is asked, so those two cannot be read back from the terminal).
CBasicVariable CheckPort(COrvaBasic* basic, CBasicVarArray& args, int)
{
    int fd = ::open(g_slaveToCheck.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    termios t{};
    std::string s = "unreadable";
    if (fd >= 0 && tcgetattr(fd, &t) == 0)
    {
        s = (t.c_cflag & CSTOPB) ? "2stop" : "1stop";
        const speed_t speed = cfgetospeed(&t);
        s += speed == B9600 ? " 9600" : speed == B4800 ? " 4800" : " other";
    }
    if (fd >= 0)
        ::close(fd);
    const int port = args.empty() ? 0 : static_cast<int>(args[0].GetNumberValue());
    if (CScriptSerialPort* p = basic->GetEngine()->COMPortFind(static_cast<std::uint16_t>(port)))
    {
        DCB dcb{};
        if (p->IsOpen() && GetCommState(p->GetHandle(), &dcb))
            s += " data" + std::to_string(dcb.ByteSize) + " parity" + std::to_string(dcb.Parity);
        s += " t" + std::to_string(p->GetReadTimeout());
    }
    return CBasicVariable(CString(DevicePath::Utf8ToWide(s).c_str()));
}

basictest::Shown RunPortScript(const std::string& script)
{
    Root();
    WriteFile("port.bas", script);
    Shown shown;
    CBoxRecorder rec(shown);
    Notes().clear();
    COrvaBasic basic;
    basic.AddCustomFunction(L"note", Note, 0);
    basic.AddCustomFunction(L"checkport", CheckPort, 0);
    basic.AddCustomFunction(L"peergo", PeerGo, 0);
    basic.ExecuteProgram(L"\\port.bas");
    return shown;
}
} // namespace

TEST(ComPort, ReadsACaptureAtReceiverPaceAndWritesExactly)
{
    if (!std::filesystem::exists(std::string(ORVA_SHARED_TESTDATA) + "/nmea/GPSmap-76S.log"))
        GTEST_SKIP() << "receiver captures not present";
    CPty pty(7);
    ASSERT_FALSE(pty.slave.empty());
    const std::string capture = Capture(960); // two seconds at 4800 baud
    std::atomic<bool> stop{false};
    g_peerGo = false;
    std::thread writer(
        [&]
        {
            if (!WaitForPeerGo(stop))
                return;
            // 4800 baud, 10 bits a character: 48 bytes every 100 ms.
            for (std::size_t at = 0; at < capture.size() && !stop; at += 48)
            {
                const std::string chunk = capture.substr(at, 48);
                if (::write(pty.master, chunk.data(), chunk.size()) < 0)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    Shown shown = RunPortScript("x = note(\"open\", comportopen(7, 4800, 0, 0, 400))\nx = peergo()\nempty = 0\n"
                                "do while empty < 3\ns = comportread(7)\nif len(s) = 0 then\nempty = empty + 1\nelse\n"
                                "empty = 0\nx = note(s)\nendif\nloop\n"
                                "x = note(\"wrote\", comportwrite(7, \"50% done %d %s\"))\n"
                                "x = note(\"closed\", comportclose(7))\nx = note(\"again\", comportclose(7))\n");
    stop = true;
    writer.join();
    EXPECT_TRUE(shown.errors.empty());
    ASSERT_GE(Notes().size(), 4u);
    EXPECT_EQ(Notes().front(), L"open|True");
    std::wstring read;
    for (std::size_t i = 1; i + 3 < Notes().size(); ++i)
        read += Notes()[i];
    EXPECT_EQ(DevicePath::WideToUtf8(read), capture);
    EXPECT_EQ(Notes()[Notes().size() - 3], L"wrote|True");
    EXPECT_EQ(Notes()[Notes().size() - 2], L"closed|True");
    EXPECT_EQ(Notes().back(), L"again|False");
    EXPECT_EQ(pty.ReadAll(300), "50% done %d %s");
}

TEST(ComPort, LineSettingsAndTimeOut)
{
    CPty pty(8);
    ASSERT_FALSE(pty.slave.empty());
    g_slaveToCheck = pty.slave;
    Shown shown = RunPortScript("x = comportopen(8, 9600, 2, 2, 5)\nx = note(checkport(8))\n"
                                "x = comportopen(8, 0)\nx = note(checkport(8))\n"
                                "x = comportopen(8, -5, 0, 0, 250)\nx = note(checkport(8))\n");
    EXPECT_TRUE(shown.errors.empty());
    // Parity 2 gives 7 data bits; opening the number again replaces the first port (closed first).
    EXPECT_EQ(Notes(), (std::vector<std::wstring>{L"2stop 9600 data7 parity2 t10", L"1stop 4800 data8 parity0 t1000",
                                                   L"1stop 4800 data8 parity0 t250"}));
}

TEST(ComPort, APeerThatHangsUpDuringAReadGivesAnEmptyRead)
{
    auto pty = std::make_unique<CPty>(6);
    ASSERT_FALSE(pty->slave.empty());
    std::atomic<bool> stop{false};
    g_peerGo = false;
    std::thread closer(
        [&]
        {
            WaitForPeerGo(stop);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ::close(pty->master);
            pty->master = -1;
        });
    const auto start = std::chrono::steady_clock::now();
    Shown shown = RunPortScript("x = comportopen(6, 4800, 0, 0, 2000)\nx = peergo()\ns = comportread(6)\n"
                                "x = note(\"read\", len(s))\ns = comportread(6)\nx = note(\"again\", len(s))\n");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    stop = true;
    closer.join();
    EXPECT_EQ(Notes(), (std::vector<std::wstring>{L"read|0", L"again|0"}));
    EXPECT_LT(seconds, 15.0);
    EXPECT_TRUE(shown.errors.empty());
}

// A device node that comes and goes, as a USB device unplugged and plugged in again: a link at a
// fixed path, named for the port, to the slave side of a pseudo-terminal. PlugIn makes a new
// terminal (raw, so that nothing is echoed before the port opens it) and links it there; Unplug
// closes it and removes the link.
struct CComingDevice
{
    std::filesystem::path link;
    std::unique_ptr<CPty> pty;
    explicit CComingDevice(int port)
    {
        link = std::filesystem::temp_directory_path() /
               ("orva-script-device-" + std::to_string(::getpid()) + "-" + std::to_string(port));
        ::setenv(("ORVA_COM" + std::to_string(port)).c_str(), link.c_str(), 1);
    }
    ~CComingDevice() { Unplug(); }
    bool PlugIn()
    {
        auto next = std::make_unique<CPty>(-1); // named by the link, not by a variable of its own
        int slave = -1;
        if (next->slave.empty() || (slave = ::open(next->slave.c_str(), O_RDWR | O_NOCTTY)) < 0)
            return false;
        termios raw{};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        ::close(slave);
        std::error_code ignored;
        std::filesystem::remove(link, ignored);
        std::filesystem::create_symlink(next->slave, link);
        pty = std::move(next);
        return true;
    }
    void Unplug()
    {
        pty.reset();
        std::error_code ignored;
        std::filesystem::remove(link, ignored);
    }
};

// A script reading a device that is unplugged between two lines and plugged in again at the same
// path: the port is opened again by itself; the script reads the line sent after the return and its
// write reaches the new terminal. While the device is away its reads give nothing, each after the
// read time-out, so the script's loop keeps its pace.
TEST(ComPort, ADeviceUnpluggedAndPluggedBackIsReadAgain)
{
    CComingDevice device(5);
    ASSERT_TRUE(device.PlugIn());
    std::atomic<bool> stop{false};
    g_peerGo = false;
    std::string answer;
    std::thread peer(
        [&]
        {
            if (!WaitForPeerGo(stop))
                return;
            const std::string first = "A1\r\n";
            EXPECT_EQ(::write(device.pty->master, first.data(), first.size()), static_cast<ssize_t>(first.size()));
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            device.Unplug();
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            ASSERT_TRUE(device.PlugIn());
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!device.pty->SlaveOpened() && !stop && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ASSERT_TRUE(device.pty->SlaveOpened()) << "the port was not opened again";
            // The port clears its input when it opens, which a loaded machine can put after any
            // fixed delay: the device repeats its line until the script answers.
            const std::string second = "B2\r\n";
            const auto answered = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (answer.empty() && !stop && std::chrono::steady_clock::now() < answered)
            {
                EXPECT_EQ(::write(device.pty->master, second.data(), second.size()),
                          static_cast<ssize_t>(second.size()));
                answer = device.pty->ReadAll(300);
            }
            answer += device.pty->ReadAll(300);
        });
    const auto start = std::chrono::steady_clock::now();
    Shown shown = RunPortScript("x = note(\"open\", comportopen(5, 4800, 0, 0, 200))\nx = peergo()\ngot = \"\"\n"
                                "n = 0\ndo while n < 200\ns = comportread(5)\nif len(s) > 0 then\ngot = got + s\n"
                                "endif\nif instr(got, \"B2\") > -1 then\nn = 1000\nendif\nn = n + 1\nloop\n"
                                "x = note(\"got\", got)\nx = note(\"write\", comportwrite(5, \"ok\"))\n"
                                "x = note(\"closed\", comportclose(5))\n");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    stop = true;
    peer.join();
    for (const auto& error : shown.errors)
        ADD_FAILURE() << Narrow(error);
    EXPECT_EQ(Notes(), (std::vector<std::wstring>{L"open|True", L"got|A1\r\nB2\r\n", L"write|True", L"closed|True"}));
    EXPECT_EQ(answer, "ok");
    // 200 reads of 200 ms would be 40 s: the loop ended on the line read after the return, within
    // a few reopening periods.
    EXPECT_LT(seconds, 25.0);
}

TEST(ComPort, MissingPortsAndArguments)
{
    ::unsetenv("ORVA_COM9");
    Shown shown = RunPortScript("x = note(\"open\", comportopen(9))\ns = 5\ns = comportread(9)\nx = note(\"read\", s)\n"
                                "x = note(\"write\", comportwrite(9, \"a\"))\nx = note(\"close\", comportclose(9))\n"
                                "x = note(\"never\", comportread(3), len(comportread(3)))\n"
                                "x = note(\"neverwrite\", len(comportwrite(3, \"a\")))\n");
    EXPECT_EQ(Notes(), (std::vector<std::wstring>{L"open|False", L"read|", L"write|", L"close|True", L"never||0",
                                                   L"neverwrite|0"}));
    for (const char* bad : {"x = comportwrite(1)\n", "x = comportopen()\n", "x = comportread()\n"})
    {
        Shown e = RunPortScript(bad);
        ASSERT_EQ(e.errors.size(), 1u) << bad;
        EXPECT_EQ(Narrow(e.errors[0]), "Incorrect number of function parameters") << bad;
    }
}
