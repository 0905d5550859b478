// The engine: receiver registry, start and stop, errors, the framing bound, the terminal buffer,
// emulation playback with pause lines, and a live receiver on a pseudo-terminal.
#include "GpsTestUtil.h"

#include "gps/CGPSEngine.h"
#include "gps/CSirf.h"
#include "gps/PlainReceivers.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <thread>

using namespace gpstest;

TEST(Engine, Registry)
{
    TempDeviceRoot root;
    CGPSEngine engine;
    std::vector<std::wstring> names;
    for (POSITION pos = engine.m_Receivers.GetHeadPosition(); pos;)
        names.push_back(engine.m_Receivers.GetNext(pos)->GetName().GetString());
    const std::vector<std::wstring> expected = {
        L"Ashtech",        L"CSI",        L"CSI - MAX", L"Garmin 17-N",     L"Holux",   L"Javad",
        L"Leica",          L"Omnistar",   L"Racal",     L"Satloc",          L"SiRF",    L"Zelkor Vundra",
        L"Zelkor Vundra3", L"MRV4180 TQ", L"Starlink",  L"Toughbook GPS01", L"Halvern", L"Halvern Pocket",
        L"Other"};
    EXPECT_EQ(names, expected);

    CGPSReceiver* garmin = engine.FindReceiver(L"Garmin 17-N");
    ASSERT_NE(garmin, nullptr);
    EXPECT_TRUE(garmin->IsKindOf(RUNTIME_CLASS(CGarmin)));
    EXPECT_EQ(garmin->GetDefaultBaudrate(), 4800);
    EXPECT_EQ(std::wstring(engine.FindReceiver(L"garmin 17-n")->GetName().GetString()), L"Other");

    // Class tests ask for the exact class: a Holux is not recorded as a SiRF.
    CGPSReceiver* holux = engine.FindReceiver(L"Holux");
    EXPECT_FALSE(holux->IsKindOf(RUNTIME_CLASS(CSirf)));
    EXPECT_TRUE(holux->ImplementsResetAll());

    engine.InitReceivers();
    EXPECT_EQ(garmin->GetCurrentBaudrate(), 4800);
    EXPECT_TRUE(garmin->SaveDifferentSettings(19200));
    EXPECT_FALSE(garmin->SaveDifferentSettings(19200));
    CGPSEngine again;
    again.InitReceivers();
    EXPECT_EQ(again.FindReceiver(L"Garmin 17-N")->GetCurrentBaudrate(), 19200);

    auto duplicate = std::make_unique<COtherGps>();
    EXPECT_FALSE(engine.AddReceiver(duplicate.get())); // name taken: the caller keeps it
    EXPECT_EQ(engine.m_Receivers.GetCount(), 19);
    class CMine : public COtherGps
    {
    public:
        CString GetName() override { return L"Mine"; }
    };
    ASSERT_TRUE(engine.AddReceiver(new CMine));
    EXPECT_EQ(std::wstring(engine.m_Receivers.GetTail()->GetName().GetString()), L"Other");
    POSITION pos = engine.m_Receivers.GetTailPosition();
    engine.m_Receivers.GetPrev(pos);
    EXPECT_EQ(std::wstring(engine.m_Receivers.GetAt(pos)->GetName().GetString()), L"Mine");

    engine.SetMinSatRequierment(2);
    EXPECT_EQ(engine.GetMinSatRequierment(), 3);
}

TEST(Engine, StartErrors)
{
    TempDeviceRoot root;
    CGPSEngine engine;
    EXPECT_FALSE(engine.Start());
    EXPECT_EQ(engine.GetLastError(), GPS_ENGINE_NO_RECEIVER);
    EXPECT_EQ(std::wstring(engine.GetLastErrorString().GetString()), L"No GPS Receiver Is Assigned.");

    // A port that does not exist: the receiver cannot be initialised.
    setenv("ORVA_COM9", "/nonexistent/tty", 1);
    CGPSReceiver* other = engine.FindReceiver(L"Other");
    other->SetupReceiver(9, 0, 0, L"", false);
    engine.SetReceiver(other);
    EXPECT_FALSE(engine.Start());
    EXPECT_EQ(engine.GetLastError(), GPS_ENGINE_INIT_FAILED);
    EXPECT_EQ(std::wstring(engine.GetLastErrorString().GetString()), L"Can't Initialize a Receiver.");
    unsetenv("ORVA_COM9");

    // Emulation opens no port and starts anyway; a missing log is reported to the main window.
    MainWindow main;
    engine.m_bEmulate = true;
    engine.m_EmulationFile = L"\\missing.log";
    engine.m_EmulationFolder = L"\\nowhere\\";
    ASSERT_TRUE(engine.Start());
    EXPECT_EQ(std::wstring(engine.GetLastErrorString().GetString()), L"No Error.");
    ASSERT_TRUE(main.PumpUntil([&] { return !main.m_Notices.empty(); }, 30000));
    EXPECT_EQ(main.m_Notices[0].first, GPS_NOTICE_ERROR);
    EXPECT_EQ(main.m_Notices[0].second, L"Unable to open the emulation file: '\\nowhere\\Emulation.log'.");
    EXPECT_FALSE(engine.IsActive());
    engine.Stop();
    EXPECT_EQ(engine.m_pThread, nullptr);
}

TEST(Engine, FramingBoundAndTerminal)
{
    TempDeviceRoot root;
    MainWindow main;
    ResetSharedRecords();
    CGPSEngine engine;
    engine.SetReceiver(engine.FindReceiver(L"Other"));
    // 16392 bytes without a complete message empty the buffer and count one overflow.
    std::string junk(CGPSEngine::BUFFER_LIMIT, 'x');
    junk[0] = '$';
    CBinBuffer batch(reinterpret_cast<const BYTE*>(junk.data()), static_cast<int>(junk.size()));
    EXPECT_FALSE(engine.UpdateGPSBuffer(batch));
    EXPECT_EQ(engine.m_nOverflows, 1);
    EXPECT_EQ(engine.m_Buffer.GetLength(), 0);

    // With the terminal running, every framed message is posted once and collected.
    engine.m_ComBuffer.m_bPaused = false;
    const std::string two = "$GPTXT,01,01,02,a*00\r\n$GPTXT,01,01,02,b*00\r\n$GPGGA,1";
    CBinBuffer b2(reinterpret_cast<const BYTE*>(two.data()), static_cast<int>(two.size()));
    engine.UpdateGPSBuffer(b2);
    main.Pump();
    EXPECT_EQ(main.m_Sentences,
              (std::vector<std::wstring>{L"$GPTXT,01,01,02,a*00\r\n", L"$GPTXT,01,01,02,b*00\r\n"}));
    EXPECT_EQ(std::wstring(engine.m_ComBuffer.GetText(true).GetString()),
              L"$GPTXT,01,01,02,a*00\r\n$GPTXT,01,01,02,b*00\r\n");
    EXPECT_EQ(engine.m_Buffer.GetLength(), 8); // the incomplete sentence waits
    engine.m_ComBuffer.m_bPaused = true;
    const std::string three = "$GPTXT,01,01,02,c*00\r\n";
    CBinBuffer b3(reinterpret_cast<const BYTE*>(three.data()), static_cast<int>(three.size()));
    engine.UpdateGPSBuffer(b3);
    main.Pump();
    EXPECT_EQ(main.m_Sentences.size(), 2u);

    // The terminal text stops growing once it is past 100000 characters.
    CComBuffer com;
    com.m_bPaused = false;
    CString chunk(L'x', 60000);
    com.OnRawData(&chunk);
    com.OnRawData(&chunk);
    EXPECT_FALSE(com.m_bPaused);
    com.OnRawData(&chunk);
    EXPECT_TRUE(com.m_bPaused && com.m_bFull);
    EXPECT_EQ(com.GetText().GetLength(), 180000);
    com.OnRawData(&chunk);
    EXPECT_EQ(com.GetText().GetLength(), 180000);
}

namespace
{
// "$" + body + "*hh\r\n"; `sum` is the checksum to write.
std::string WithSum(const std::string& body, unsigned sum)
{
    char cs[8];
    std::snprintf(cs, sizeof(cs), "*%02X\r\n", sum & 0xFF);
    return "$" + body + cs;
}

unsigned XorOf(const std::string& body)
{
    unsigned x = 0;
    for (char c : body)
        x ^= static_cast<unsigned char>(c);
    return x;
}
} // namespace

// Received bytes are recognised, checksummed and parsed as the text they convert to: the text
// stops at a zero byte, bytes 0x80 to 0x9F become their Windows-1252 characters (whose low byte
// enters the checksum), and a port prefix "[COM2]" inside a message leaves what follows it.
TEST(Engine, ReceivedBytesReadAsTheirText)
{
    const std::string gga = "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
    // Byte 0x80 in the unread last field is the character U+20AC: low byte 0xAC in the sum.
    const std::string euro = gga + "\x80";
    const std::string zero = gga.substr(0, gga.size() - 1) + '\0' + ',';
    // The same byte near the start of a sentence that is counted but not processed.
    const std::string gllBody = "GPGLL,4807.038,N,01131.000,E,123519,A";
    const std::string gllEuro = "GPGLL,48\x80"
                                "07.038,N,01131.000,E,123519,A";
    std::string lower = WithSum(gga, XorOf(gga));
    for (std::size_t i = lower.find('*'); i < lower.size(); ++i)
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[i])));
    const struct
    {
        std::string bytes;
        int counted, bad, fixes;
    } cases[] = {
        {WithSum(gga, XorOf(gga)), 1, 0, 1},
        {lower, 1, 0, 1},
        {WithSum(gga, XorOf(gga) ^ 1), 1, 1, 0},
        {WithSum(euro, XorOf(gga) ^ 0xAC), 1, 0, 1},
        {WithSum(euro, XorOf(gga) ^ 0x80), 1, 1, 0},
        // The text ends at the zero byte, before the "*": no checksum.
        {WithSum(zero, XorOf(zero)), 1, 1, 0},
        {"$GPGGA[COM2]" + WithSum(gga, XorOf(gga)), 1, 0, 1},
        {WithSum(gllBody, XorOf(gllBody)), 1, 0, 0},
        {WithSum(gllEuro, XorOf(gllBody) ^ 0xAC), 1, 0, 0},
        {WithSum(gllEuro, XorOf(gllBody) ^ 0x80), 1, 1, 0},
    };
    for (const auto& c : cases)
    {
        TempDeviceRoot root;
        MainWindow main;
        ResetSharedRecords();
        CGPSEngine engine;
        engine.SetReceiver(engine.FindReceiver(L"Other"));
        CGPSReceiver* r = engine.GetReceiver();
        r->SetupReceiver(0, 0, 0.0, L"", true);
        ASSERT_TRUE(r->Initialize());
        r->MonitorNmea(true);
        CBinBuffer batch(reinterpret_cast<const BYTE*>(c.bytes.data()), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(engine.UpdateGPSBuffer(batch), c.fixes > 0) << c.bytes;
        main.Pump();
        EXPECT_EQ(r->m_nSentences, c.counted) << c.bytes;
        EXPECT_EQ(r->m_nBadChecksums, c.bad) << c.bytes;
        ASSERT_EQ(static_cast<int>(main.m_Fixes.size()), c.fixes) << c.bytes;
        if (c.fixes)
        {
            EXPECT_NEAR(main.m_Fixes[0].m_dLatitude * 180 / M_PI, 48 + 7.038 / 60, 1e-12) << c.bytes;
        }
        // A rejected sentence sets the bit of type 0, an accepted one the bit of its type.
        const bool gll = c.bytes.compare(0, 6, "$GPGLL") == 0;
        EXPECT_TRUE(r->HaveGotNmea(c.bad ? GPS_STRING_UNKNOWN
                                   : gll ? GPS_STRING_GLL
                                         : GPS_STRING_GGA))
            << c.bytes;
    }
}

TEST(Engine, EmulationPauseLinesAndRewind)
{
    TempDeviceRoot root;
    MainWindow main;
    ResetSharedRecords();
    CGPSEngine engine;
    // The last line has no line end; the log is played again from its start.
    const std::wstring path =
        root.Put("emu.log", "QNV PAUSE,Walk to the next point\r\n$PQNVMARK,1234*00\r\n$PQNVLAST,5678*00");
    engine.m_bEmulate = true;
    engine.m_EmulationFile = path.c_str();
    engine.m_nEmulationLineMs = 1;
    engine.SetReceiver(engine.FindReceiver(L"Other"));
    main.m_OnNotice = [&](int kind, const std::wstring&)
    {
        if (kind == GPS_NOTICE_PAUSE)
            engine.ContinuePlayback();
    };
    ASSERT_TRUE(engine.Start());
    ASSERT_TRUE(main.PumpUntil([&] { return main.m_Fixes.size() >= 4; }, 30000));
    engine.Stop();
    // A pause notice still queued is handled when the window goes, after the engine.
    main.m_OnNotice = nullptr;
    EXPECT_FALSE(engine.IsActive());
    ASSERT_GE(main.m_Notices.size(), 2u);
    EXPECT_EQ(main.m_Notices[0], (std::pair<int, std::wstring>(GPS_NOTICE_PAUSE, L"Walk to the next point")));
    EXPECT_EQ(std::string(main.m_Fixes[0].m_szProprietary, 15), "$PQNVMARK,1234*");
    EXPECT_EQ(std::string(main.m_Fixes[1].m_szProprietary, 15), "$PQNVLAST,5678*");
    EXPECT_EQ(std::string(main.m_Fixes[2].m_szProprietary, 15), "$PQNVMARK,1234*");
}

TEST(Engine, StopWhileWaitingInAPause)
{
    TempDeviceRoot root;
    MainWindow main;
    CGPSEngine engine;
    engine.m_bEmulate = true;
    engine.m_EmulationFile = root.Put("emu.log", "QNV PAUSE,wait\r\n").c_str();
    engine.m_nEmulationLineMs = 1;
    engine.SetReceiver(engine.FindReceiver(L"Other"));
    ASSERT_TRUE(engine.Start());
    ASSERT_TRUE(main.PumpUntil([&] { return !main.m_Notices.empty(); }, 30000));
    const auto start = std::chrono::steady_clock::now();
    engine.Stop(); // nobody closes the box: Stop still ends the thread
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(engine.m_pThread, nullptr);
}

namespace
{
// Lines of a capture without gpsd's comment lines, each ending in CR LF.
std::vector<std::string> CaptureLines(const std::string& log)
{
    std::vector<std::string> out;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            out.push_back(line + "\r\n");
    }
    return out;
}
} // namespace

TEST(Engine, LiveReceiverOnAPseudoTerminal)
{
    const std::string log = ReadHostFile(SharedTestdata() + "/nmea/navika-100-fix.log");
    GPS_REQUIRE_SHARED_TESTDATA(!log.empty(), SharedTestdata() + "/nmea/navika-100-fix.log");
    const std::vector<std::string> lines = CaptureLines(log);
    std::set<long> expectedTimes;
    for (const std::string& l : lines)
        if (l.rfind("$GPGGA,", 0) == 0)
            expectedTimes.insert(std::stol(l.substr(7, 6)));

    TempDeviceRoot root;
    Pty pty(6);
    ASSERT_TRUE(pty.Ok());
    MainWindow main;
    ResetSharedRecords();
    CGPSEngine engine;
    CGPSReceiver* r = engine.FindReceiver(L"Garmin 17-N");
    r->SetupReceiver(6, 0, 0.0, L"", false);
    engine.SetReceiver(r);
    ASSERT_TRUE(engine.Start());

    // The capture at the receiver's pace: one burst per epoch (compressed to 50 ms).
    std::thread writer(
        [&]
        {
            for (const std::string& l : lines)
            {
                if (l.rfind("$GPGGA", 0) == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                pty.Write(l);
            }
        });
    const auto fixes = [&]
    {
        std::set<long> t;
        for (const CGPSData& d : main.m_Fixes)
            if (d.m_bNewPosition && d.m_nQuality > 0)
            {
                const int s = static_cast<int>(d.m_dTimeOfDay + 0.5);
                t.insert((s / 3600) * 10000 + (s / 60 % 60) * 100 + s % 60);
            }
        return t;
    };
    const bool all = main.PumpUntil([&] { return fixes().size() == expectedTimes.size(); }, 20000);
    writer.join();
    EXPECT_TRUE(all);
    EXPECT_EQ(fixes(), expectedTimes);
    EXPECT_TRUE(engine.m_bGotData);

    // Unplugging the peer mid-stream: reads fail, the thread keeps running without data and
    // stops on request.
    std::atomic<bool> unplug{false};
    const std::size_t first = main.m_Fixes.size();
    std::thread writer2(
        [&]
        {
            for (const std::string& l : lines)
            {
                if (unplug)
                    break;
                if (l.rfind("$GPGGA", 0) == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                pty.Write(l);
            }
            pty.CloseMaster();
        });
    EXPECT_TRUE(main.PumpUntil([&] { return main.m_Fixes.size() >= first + 5; }, 30000));
    unplug = true;
    writer2.join();
    // The fixes of what was read before the unplugging come in; then the count stays.
    std::size_t settled = main.m_Fixes.size();
    auto since = std::chrono::steady_clock::now();
    EXPECT_TRUE(main.PumpUntil(
        [&]
        {
            if (main.m_Fixes.size() != settled)
            {
                settled = main.m_Fixes.size();
                since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - since >= std::chrono::seconds(1);
        },
        10000));
    const std::size_t before = main.m_Fixes.size();
    EXPECT_LT(before, first + 2 * expectedTimes.size()); // the second pass was cut short
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    main.Pump();
    EXPECT_EQ(main.m_Fixes.size(), before);
    EXPECT_TRUE(engine.IsActive());
    const auto start = std::chrono::steady_clock::now();
    engine.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(engine.m_pThread, nullptr);
    EXPECT_FALSE(engine.IsActive());
    EXPECT_FALSE(CGPSReceiver::m_Port.IsOpen());
}

// The receiver's answers to the parameter query come as lines without a "$", ended by CR LF or
// by a line feed alone: read from the port, each reaches the status part of a posted record.
TEST(Engine, ParameterAnswersOnAPseudoTerminal)
{
    for (const std::string end : {"\r\n", "\n"})
    {
        TempDeviceRoot root;
        Pty pty(22);
        ASSERT_TRUE(pty.Ok());
        MainWindow main;
        ResetSharedRecords();
        CGPSEngine engine;
        CGPSReceiver* r = engine.FindReceiver(L"Other");
        r->SetupReceiver(22, 0, 0.0, L"", false);
        engine.SetReceiver(r);
        ASSERT_TRUE(engine.Start());
        pty.Write("PMD:01 ALT:+0120.5 PDP:40 HDP:04 VDP:05" + end + "PEM:10 SAV:Y" + end + "PER:002.50" +
                  end);
        bool posMode = false, mask = false, period = false;
        const auto all = [&]
        {
            for (const CGPSData& d : main.m_Fixes)
            {
                const CGPSStatusData& st = d.m_Status;
                if (st.m_bPosModeValid && st.m_nPosMode == 1 && st.m_dFixedAltitude == 120.5 &&
                    st.m_nPDOPMask == 40 && st.m_nHDOPMask == 4 && st.m_nVDOPMask == 5)
                    posMode = true;
                if (st.m_bElevMaskValid && st.m_nElevMask == 10 && st.m_bSaved)
                    mask = true;
                if (st.m_dOutputPeriod == 2.5)
                    period = true;
            }
            return posMode && mask && period;
        };
        EXPECT_TRUE(main.PumpUntil(all, 20000)) << "line end " << (end.size() == 2 ? "CR LF" : "LF");
        EXPECT_TRUE(posMode);
        EXPECT_TRUE(mask);
        EXPECT_TRUE(period);
        engine.Stop();
    }
}

TEST(Engine, StartWhileRunningLeavesOneReader)
{
    TempDeviceRoot root;
    Pty pty(8);
    ASSERT_TRUE(pty.Ok());
    MainWindow main;
    ResetSharedRecords();
    CGPSEngine engine;
    CGPSReceiver* r = engine.FindReceiver(L"Other");
    r->SetupReceiver(8, 0, 0.0, L"", false);
    engine.SetReceiver(r);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(engine.Start()); // stops the running thread first
        std::thread::id id = engine.m_pThread->get_id();
        EXPECT_NE(id, std::thread::id());
    }
    ASSERT_TRUE(CGPSReceiver::m_Port.IsOpen());
    pty.Write("$PQNVMARK,12,34*00\r\n");
    ASSERT_TRUE(main.PumpUntil([&] { return !main.m_Fixes.empty(); }, 30000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    main.Pump();
    EXPECT_EQ(main.m_Fixes.size(), 1u); // read and parsed by one thread only
    engine.Stop();
}
