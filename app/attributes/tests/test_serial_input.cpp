// User serial port input on pseudo-terminals: lines cut from one, several and split chunks,
// CR LF across chunks, two ports, bindings with their filters, subscriptions that start and stop
// the connections, and random bytes.
#include "attributes/SerialInput.h"

#include "core/MessageWindow.h"
#include "core/DevicePath.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The device end of a pseudo-terminal whose other end the program opens as "COM<n>:".
class Pty
{
public:
    explicit Pty(int com) : m_env("ORVA_COM" + std::to_string(com))
    {
        char name[128] = {};
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
            return;
        termios raw{};
        tcgetattr(m_slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(m_slave, TCSANOW, &raw);
        setenv(m_env.c_str(), name, 1);
    }
    ~Pty()
    {
        if (m_master >= 0)
            close(m_master);
        if (m_slave >= 0)
            close(m_slave);
        unsetenv(m_env.c_str());
    }
    bool Ok() const { return m_master >= 0; }
    void Send(const std::string& bytes)
    {
        ASSERT_EQ(write(m_master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // The bytes waiting at the program's end that it has not read yet.
    int Unread() const
    {
        int queued = 0;
        return ioctl(m_slave, FIONREAD, &queued) == 0 ? queued : -1;
    }
    // Reads away what waits at the program's end once the program no longer reads it, so that a
    // writer blocked on a full terminal buffer can finish.
    void Drain()
    {
        char buffer[4096];
        const int flags = fcntl(m_slave, F_GETFL);
        fcntl(m_slave, F_SETFL, flags | O_NONBLOCK);
        while (read(m_slave, buffer, sizeof buffer) > 0)
        {
        }
        fcntl(m_slave, F_SETFL, flags);
    }

private:
    std::string m_env;
    int m_master = -1;
    int m_slave = -1;
};

bool PumpUntil(const std::function<bool()>& done, int ms = 8000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        CTestDriver::DispatchPending();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// The main window's part: every posted line is recorded and then handled as the program does.
class SerialInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallSerialInputHub();
        window.Create(
            [this](UINT message, WPARAM w, LPARAM l) -> LRESULT
            {
                if (message != WM_USER_SERIAL_LINE)
                    return 0;
                if (auto* line = reinterpret_cast<CString*>(w))
                    posted.push_back({static_cast<int>(l), *line});
                return HandleSerialLineMessage(w, l);
            });
        SerialInputEnvironment().notifyWindow = [this] { return window.GetSafeHwnd(); };
        for (int i = 0; i < 2; ++i)
        {
            UserSerialPort(i).m_bOn = true;
            UserSerialPort(i).m_nPort = 61 + i;
            UserSerialPort(i).m_nBaud = 9600;
        }
    }
    void TearDown() override
    {
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_TRUE(UserSerialPort(i).Subscribers().empty());
            EXPECT_FALSE(UserSerialPort(i).IsRunning()) << "no reader left behind";
            UserSerialPort(i).m_bOn = false;
        }
        SerialInputEnvironment() = CSerialInputEnvironment();
        window.Destroy();
    }
    struct Posted
    {
        int port;
        CString line;
    };
    CMessageWindow window;
    std::vector<Posted> posted;
};

CSerialInputBinding Binding(int port, const wchar_t* start, const wchar_t* delimiters, int field)
{
    CSerialInputBinding b;
    if (port == 0)
    {
        b.SetUsePort1(true);
        b.SetFilter1(start, delimiters, field);
    }
    else
    {
        b.SetUsePort2(true);
        b.SetFilter2(start, delimiters, field);
    }
    return b;
}
} // namespace

TEST(SerialInputLines, ChunksAreCutIntoOneStringPerLine)
{
    struct Case
    {
        const char* what;
        std::vector<const wchar_t*> chunks;
        std::vector<const wchar_t*> lines;
        const wchar_t* rest;
    };
    const Case cases[] = {
        {"one line", {L"A\r"}, {L"A\r"}, L""},
        {"two lines in one chunk", {L"A\r\nB\r\n"}, {L"A\r", L"B\r"}, L""},
        {"a line in three chunks", {L"DP", L"T,12", L".5,M\r"}, {L"DPT,12.5,M\r"}, L""},
        {"CR and LF in two chunks", {L"A\r", L"\nB\r"}, {L"A\r", L"B\r"}, L""},
        {"no CR yet", {L"abc", L"def"}, {}, L"abcdef"},
        {"a line and the start of the next", {L"A\r\nB"}, {L"A\r"}, L"B"},
        {"empty lines", {L"\r\r\n\r"}, {L"\r", L"\r", L"\r"}, L""},
    };
    for (const Case& c : cases)
    {
        CString buffer;
        std::vector<CString> lines;
        for (const wchar_t* chunk : c.chunks)
            CSerialInputPort::CutLines(buffer, chunk, lines);
        ASSERT_EQ(lines.size(), c.lines.size()) << c.what;
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i], CString(c.lines[i])) << c.what;
        EXPECT_EQ(buffer, CString(c.rest)) << c.what;
    }
    // Bytes without a line end are not kept without limit.
    CString buffer;
    std::vector<CString> lines;
    for (int i = 0; i < 100; ++i)
        CSerialInputPort::CutLines(buffer, CString(L'x', 1000), lines);
    EXPECT_LE(buffer.GetLength(), 64 * 1024);
    EXPECT_TRUE(lines.empty());
}

TEST(SerialInputLines, FieldsByStartTextDelimitersAndNumber)
{
    struct Case
    {
        const wchar_t* line;
        const wchar_t* start;
        const wchar_t* delimiters;
        int field;
        bool ok;
        const wchar_t* value;
    };
    const Case cases[] = {
        {L"DPT,12.5,M\r", L"DPT", L",", 2, true, L"12.5"},
        {L"DPT,12.5,M\r", L"DPT", L",", 3, true, L"M\r"},
        {L"DPT,12.5,M\r", L"DPT", L",", 4, false, L""},
        {L"GGA,1,2\r", L"DPT", L",", 2, false, L""},
        {L"DPT,12.5,M\r", L"", L",", 0, true, L"DPT,12.5,M\r"},
        {L"a,,b\r", L"", L",", 2, true, L""},
        {L"a;b c\r", L"", L"; ", 3, true, L"c\r"},
        {L"a,b\r", L"", L",\r", 2, true, L"b"},
        {L"a,\r", L"", L",\r", 3, false, L""},
        {L"a,b\r", L"", L",", -1, true, L""},
        {L"dpt,1\r", L"DPT", L",", 2, false, L""},
    };
    for (const Case& c : cases)
    {
        CString value = L"old";
        EXPECT_EQ(CSerialInputPort::ExtractValue(c.line, c.start, c.delimiters, c.field, value), c.ok)
            << c.line;
        EXPECT_EQ(value, CString(c.value)) << c.line << " field " << c.field;
    }
}

TEST_F(SerialInputTest, LinesOnTwoPortsReachTheirBindings)
{
    Pty pty1(61), pty2(62);
    ASSERT_TRUE(pty1.Ok() && pty2.Ok());
    CSerialInputBinding depth = Binding(0, L"DPT", L",", 2);
    CSerialInputBinding unit = Binding(0, L"DPT", L",", 3);
    CSerialInputBinding temp = Binding(0, L"TMP", L",", 2);
    CSerialInputBinding whole = Binding(1, L"", L",", 0);
    for (CSerialInputBinding* b : {&depth, &unit, &temp, &whole})
        b->Activate(nullptr);
    EXPECT_TRUE(depth.IsActive(0));
    EXPECT_TRUE(whole.IsActive(1));
    EXPECT_EQ(UserSerialPort(0).Subscribers().size(), 3u);
    EXPECT_TRUE(UserSerialPort(0).IsRunning());
    depth.Activate(nullptr);
    EXPECT_EQ(UserSerialPort(0).Subscribers().size(), 3u) << "listed once";

    pty1.Send("DPT,12.5,M\r\nTMP,18.2\r");
    pty1.Send("\nDPT,1");
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    pty1.Send("3.0,FT\r\n");
    pty2.Send("ID 7\r\n");
    ASSERT_TRUE(PumpUntil([&] { return posted.size() >= 4; })) << posted.size();
    // One posted string per line, in order, on the port it came from.
    std::vector<std::wstring> port1, port2;
    for (const Posted& p : posted)
        (p.port == 0 ? port1 : port2).push_back(p.line.Str());
    EXPECT_EQ(port1, (std::vector<std::wstring>{L"DPT,12.5,M\r", L"TMP,18.2\r", L"DPT,13.0,FT\r"}));
    EXPECT_EQ(port2, (std::vector<std::wstring>{L"ID 7\r"}));
    EXPECT_EQ(depth.GetValue(), CString(L"13.0"));
    EXPECT_EQ(unit.GetValue(), CString(L"FT\r"));
    EXPECT_EQ(temp.GetValue(), CString(L"18.2\r"));
    EXPECT_EQ(whole.GetValue(), CString(L"ID 7\r"));

    // The last binding of a port stops its connection; activating again restarts it.
    for (CSerialInputBinding* b : {&depth, &unit, &temp})
        b->Deactivate();
    EXPECT_FALSE(UserSerialPort(0).IsRunning());
    depth.Activate(nullptr);
    ASSERT_TRUE(UserSerialPort(0).IsRunning());
    pty1.Send("DPT,2.0,M\r");
    ASSERT_TRUE(PumpUntil([&] { return depth.GetValue() == CString(L"2.0"); }));
    depth.Deactivate();
    whole.Deactivate();
}

TEST_F(SerialInputTest, SubscriptionsStayConsistentWhenAPortIsOffOrCopied)
{
    UserSerialPort(0).m_bOn = false;
    CSerialInputBinding b = Binding(0, L"", L",", 1);
    b.Activate(nullptr);
    EXPECT_FALSE(b.IsActive(0));
    EXPECT_TRUE(UserSerialPort(0).Subscribers().empty()) << "an inactive part is never listed";

    Pty pty(61);
    UserSerialPort(0).m_bOn = true;
    b.Activate(nullptr);
    ASSERT_TRUE(b.IsActive(0));
    {
        CSerialInputBinding copy = b;
        EXPECT_FALSE(copy.IsActive(0)) << "a copy is not subscribed";
        EXPECT_TRUE(copy.IsEqual(b));
    }
    EXPECT_EQ(UserSerialPort(0).Subscribers().size(), 1u) << "destroying the copy removes nothing";
    // A binding destroyed while active leaves the list.
    {
        CSerialInputBinding second = Binding(0, L"", L",", 2);
        second.Activate(nullptr);
        EXPECT_EQ(UserSerialPort(0).Subscribers().size(), 2u);
    }
    EXPECT_EQ(UserSerialPort(0).Subscribers().size(), 1u);
    b.Deactivate();
    EXPECT_FALSE(UserSerialPort(0).IsRunning());

    // The port-2 filter takes part in comparisons and in the non-default test.
    CSerialInputBinding x, y;
    y.SetFilter2(L"", L",", 3);
    EXPECT_FALSE(x.IsEqual(y));
    EXPECT_TRUE(y.IsNonDefault());
}

TEST_F(SerialInputTest, RandomBytesAndNulsLeaveTheReaderBounded)
{
    Pty pty(61);
    CSerialInputBinding b = Binding(0, L"", L",", 1);
    b.Activate(nullptr);
    ASSERT_TRUE(b.IsActive(0));
    std::mt19937 rng(7);
    std::string noise;
    for (int i = 0; i < 200000; ++i)
        noise.push_back(static_cast<char>(rng() % 256));
    for (size_t i = 0; i < noise.size(); i += 4096)
        pty.Send(noise.substr(i, 4096));
    // A NUL ends the text of its read: the closing line must come in a read of its own, so it is
    // sent once the reader has taken all the noise (nothing unread for a little while, which also
    // lets the reader finish the read that emptied the terminal).
    auto unreadAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            const auto now = std::chrono::steady_clock::now();
            if (pty.Unread() != 0)
                unreadAt = now;
            return now - unreadAt >= std::chrono::milliseconds(100);
        },
        10000))
        << pty.Unread() << " bytes unread";
    pty.Send("\rEND,1\r");
    ASSERT_TRUE(PumpUntil([&] { return b.GetValue() == CString(L"END"); }, 15000));
    for (const Posted& p : posted)
    {
        ASSERT_GT(p.line.GetLength(), 0);
        EXPECT_EQ(p.line[p.line.GetLength() - 1], L'\r');
        EXPECT_EQ(p.line.Find(L'\r'), p.line.GetLength() - 1) << "one line per string";
    }
    b.Deactivate();
}

TEST_F(SerialInputTest, CablePromptsWhenTheGpsSharesThePortAndTheTrace)
{
    Pty pty(61);
    std::vector<CString> prompts;
    int answer = 1;
    SerialInputEnvironment().gpsPort = [] { return 61; };
    SerialInputEnvironment().noGps = [] { return false; };
    SerialInputEnvironment().showMessageDontAsk = [&](const CString& text)
    {
        prompts.push_back(text);
        return answer;
    };
    SerialInputEnvironment().traceFolder = [] { return CString(L"\\trace"); };
    std::filesystem::path hostTrace;
    DevicePath::ToHost(L"\\trace", hostTrace);
    std::filesystem::create_directories(hostTrace);
    CSerialInputBinding b = Binding(0, L"", L",", 1);
    b.Activate(nullptr);
    b.Deactivate();
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_GE(prompts[0].Find(L"plug the device serial cable into serial port COM61"), 0);
    EXPECT_GE(prompts[1].Find(L"plug the GPS serial cable back into serial port COM61"), 0);
    // A box left ticked stops that prompt for the session.
    answer = -1;
    b.Activate(nullptr);
    b.Deactivate();
    b.Activate(nullptr);
    b.Deactivate();
    EXPECT_EQ(prompts.size(), 4u);
    std::ifstream trace(hostTrace / "loooggg.txt");
    std::string text((std::istreambuf_iterator<char>(trace)), std::istreambuf_iterator<char>());
    // The last connection's steps, once: each connection starts the file afresh.
    const size_t opened = text.find("open OK, timeout set to 500");
    EXPECT_NE(opened, std::string::npos);
    EXPECT_EQ(text.find("open OK, timeout set to 500", opened + 1), std::string::npos) << text;
    EXPECT_NE(text.find("all clear in StartConnection"), std::string::npos);
}

TEST_F(SerialInputTest, ABusyMainWindowLosesNoLines)
{
    Pty pty(61);
    CSerialInputBinding b = Binding(0, L"", L",", 1);
    b.Activate(nullptr);
    ASSERT_TRUE(b.IsActive(0));
    constexpr int kLines = 12000; // more than a window's queue holds
    std::thread writer(
        [&pty]
        {
            std::string block;
            for (int i = 0; i < 100; ++i)
                block += "L,1\r\n";
            for (int i = 0; i < kLines / 100; ++i)
                pty.Send(block);
        });
    // The main window is busy elsewhere while the lines arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(PumpUntil([&] { return posted.size() >= static_cast<size_t>(kLines); }, 30000))
        << posted.size();
    writer.join();
    CTestDriver::DispatchPending();
    EXPECT_EQ(posted.size(), static_cast<size_t>(kLines));
    b.Deactivate();
}

TEST_F(SerialInputTest, StoppingWhileTheMainWindowsQueueIsFullReturnsPromptly)
{
    Pty pty(61);
    CSerialInputBinding b = Binding(0, L"", L",", 1);
    b.Activate(nullptr);
    ASSERT_TRUE(b.IsActive(0));
    std::atomic<bool> written{false};
    std::thread writer(
        [&pty, &written]
        {
            std::string block;
            for (int i = 0; i < 100; ++i)
                block += "L,1\r\n";
            for (int i = 0; i < 120; ++i) // 12,000 lines: more than the window's queue holds
                pty.Send(block);
            written = true;
        });
    // The main window does not read its queue: the reader fills it and waits to post the rest.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const auto start = std::chrono::steady_clock::now();
    b.Deactivate();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    // On a busy machine the writer may not be through yet: with the port stopped nobody reads the
    // terminal, so the test reads it away until the writer ends.
    while (!written)
    {
        pty.Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    writer.join();
    // Stopping waits at most 2 s for the reader (its own limit) and then goes on without it: a
    // reader that did not see the stop makes it take that limit, one that saw it ends in one wait.
    EXPECT_LT(ms, 2000) << "stopping waited for the queue";
    EXPECT_FALSE(UserSerialPort(0).IsRunning());
    // The lines posted before the stop are still delivered (and their strings freed).
    CTestDriver::DispatchPending();
    EXPECT_GT(posted.size(), 0u);
}
