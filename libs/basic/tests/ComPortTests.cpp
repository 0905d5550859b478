// COM port functions on pseudo-terminals: a receiver capture written at 4800 baud pace and read by a
// script, what the script writes read back exactly, line settings checked with termios, a peer that
// hangs up during a read, and the argument and table cases.
#include "TestPaths.h"
#include "ScriptTestUtil.h"

#include "basic/CBasicEngine.h"
#include "basic/CScriptSerialPort.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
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
    explicit CPty(int port)
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return;
        slave = ptsname(master);
        ::setenv(("ORVA_COM" + std::to_string(port)).c_str(), slave.c_str(), 1);
    }
    ~CPty()
    {
        if (master >= 0)
            ::close(master);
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
