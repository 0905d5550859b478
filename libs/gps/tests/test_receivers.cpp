// The receiver classes' capabilities, the posting helpers of the base class (raw epochs, the GPS
// week, notification callbacks), the raw capture file and the keep-alive of a silent port.
#include "core/FileFaults.h"
#include "GpsTestUtil.h"

#include "gps/CGPSEngine.h"
#include "gps/GPSSupport.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

using namespace gpstest;

TEST(Receivers, Capabilities)
{
    TempDeviceRoot root;
    CGPSEngine engine;
    // raw, query NMEA, query settings, beacon, mask, set NMEA, reset, GGA orthometric, DGPS
    const struct
    {
        const wchar_t* name;
        const char* caps;
        int baud;
    } cases[] = {
        {L"Ashtech", "y....y...", 9600},        {L"CSI", "yyyyyyy..", 9600},
        {L"CSI - MAX", "yy.yyy..y", 9600},      {L"Garmin 17-N", ".........", 4800},
        {L"Holux", ".....yy.y", 4800},          {L"Javad", ".........", 9600},
        {L"Leica", ".........", 9600},          {L"Omnistar", ".........", 4800},
        {L"Racal", "y....y.y.", 9600},          {L"Satloc", ".........", 9600},
        {L"SiRF", ".....yy.y", 4800},           {L"Zelkor Vundra", "...yyy...", 9600},
        {L"Zelkor Vundra3", "yy.yyy..y", 9600}, {L"MRV4180 TQ", "yy..yyy.y", 9600},
        {L"Starlink", ".y.yyyyy.", 9600},       {L"Toughbook GPS01", ".....yy.y", 4800},
        {L"Halvern", ".........", 4800},        {L"Halvern Pocket", ".........", 9600},
        {L"Other", ".........", 9600},
    };
    for (const auto& c : cases)
    {
        CGPSReceiver* r = engine.FindReceiver(c.name);
        ASSERT_EQ(std::wstring(r->GetName().GetString()), c.name);
        const bool got[] = {
            r->HasRawData(),         r->ImplementsQueryNmea(),   r->ImplementsQueryGpsSettings(),
            r->ImplementsBeacon(),   r->ImplementsSetElevMask(), r->ImplementsSetNmea(),
            r->ImplementsResetAll(), r->GGASendsOrthoHeight(),   r->HasDGPSSupport()};
        std::string caps;
        for (bool g : got)
            caps += g ? 'y' : '.';
        EXPECT_EQ(caps, c.caps) << r->GetName().GetString();
        EXPECT_EQ(r->GetDefaultBaudrate(), c.baud);
        EXPECT_TRUE(r->IsAvailable());
        EXPECT_FALSE(r->IsExternalDriver() || r->UseExternalSettings() || r->IsRtkReceiver() ||
                     r->HasDefaultComPort());
        EXPECT_EQ(r->GetDefaultComPort(), 3);
        // Every class has its own run-time class record named after it, based on CObject.
        EXPECT_EQ(r->GetRuntimeClass()->m_pBaseClass, RUNTIME_CLASS(CObject));
    }
}

// The GPS week runs from UTC plus the leap seconds (18 from 2017, 0 in 1980), in every time zone;
// expected weeks are the UTC seconds since 1980-01-06 plus the leap seconds, split into weeks.
// A raw epoch's week is the one its own time of week falls in: at the week boundary the clock may
// already be in the next week while the epoch is still in the last one, and the other way round.
TEST(Receivers, GpsWeekFromTheDeviceClockAndOfRawEpochs)
{
    const struct
    {
        SYSTEMTIME utc;
        int week;
    } clocks[] = {{{2019, 4, 6, 6, 23, 59, 40, 0}, 2047},
                  {{2019, 4, 6, 6, 23, 59, 50, 0}, 2048},
                  {{2020, 1, 3, 1, 12, 0, 0, 0}, 2086},
                  {{1980, 1, 0, 6, 0, 1, 0, 0}, 0}};
    const struct
    {
        SYSTEMTIME utc;
        double timeOfWeek;
        int week;
    } epochs[] = {{{2024, 2, 6, 3, 23, 59, 44, 0}, 604799.0, 2299}, // clock in week 2300 (2 s)
                  {{2024, 2, 6, 3, 23, 59, 44, 0}, 1.5, 2300},
                  {{2024, 2, 6, 3, 23, 59, 40, 0}, 0.5, 2300}, // clock in week 2299 (604798 s)
                  {{2024, 2, 6, 3, 23, 59, 40, 0}, 604797.0, 2299}};
    const char* oldZone = std::getenv("TZ");
    const std::string savedZone = oldZone ? oldZone : "";
    for (const char* zone : {"Australia/Sydney", "America/Los_Angeles"})
    {
        ::setenv("TZ", zone, 1);
        ::tzset();
        for (const auto& c : clocks)
        {
            ASSERT_TRUE(SetSystemTime(&c.utc));
            EXPECT_EQ(GpsWeekFromDeviceClock(), c.week) << zone << " " << c.utc.wYear << "-" << c.utc.wMonth
                                                        << "-" << c.utc.wDay << " " << c.utc.wSecond;
        }
        for (const auto& e : epochs)
        {
            ASSERT_TRUE(SetSystemTime(&e.utc));
            EXPECT_EQ(GpsWeekOfTimeOfWeek(e.timeOfWeek), e.week) << zone << " " << e.timeOfWeek;
        }
    }
    if (oldZone)
        ::setenv("TZ", savedZone.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
    gpstest::RestoreHostClock();
}

// A receiver whose port is not open switches no raw output, and says so: the program must not
// start a raw-data log that nothing fills.
TEST(Receivers, RawOutputIsNotSwitchedWithThePortClosed)
{
    TempDeviceRoot root;
    CGPSEngine engine;
    for (const wchar_t* brand : {L"Zelkor Vundra3", L"CSI - MAX", L"MRV4180 TQ", L"Ashtech"})
    {
        CGPSReceiver* r = engine.FindReceiver(brand);
        ASSERT_NE(r, nullptr) << CString(brand).Str();
        ASSERT_TRUE(r->HasRawData()) << CString(brand).Str();
        EXPECT_FALSE(r->EnablePostProcessing(true)) << CString(brand).Str();
        EXPECT_FALSE(r->EnablePostProcessing(false)) << CString(brand).Str();
    }
}

TEST(Receivers, EmptyCallbacksAndLastRecords)
{
    TempDeviceRoot root;
    CGPSEngine engine;
    CGPSReceiver* r = engine.FindReceiver(L"Other");
    EXPECT_FALSE(r->HasNotificationCallback(GPS_NOTIFY_EPHEMERIS));
    r->AddNotificationCallback(GPS_NOTIFY_RAW, nullptr, nullptr);
    EXPECT_FALSE(r->HasNotificationCallback(GPS_NOTIFY_RAW));
    CGPSData last;
    EXPECT_FALSE(r->GetLastGPSPositionData(last));
    EXPECT_FALSE(r->GetLastGPSProprietaryMessage(last));
}

TEST(Engine, RawCaptureFileAndKeepAlive)
{
    TempDeviceRoot root;
    Pty pty(14);
    ASSERT_TRUE(pty.Ok());
    MainWindow main;
    ResetSharedRecords();
    CGPSEngine engine;
    CGPSReceiver* halvern = engine.FindReceiver(L"Halvern");
    halvern->SetupReceiver(14, 0, 0, L"", false);
    engine.SetReceiver(halvern);
    engine.m_CaptureFile = L"\\capture.log";
    engine.m_bCaptureRaw = true;
    ASSERT_TRUE(engine.Start());
    const std::string bytes = std::string("$GPGSA,A,1,,,,,,,,,,,,,,,*1E\r\n\xAA\x01\x00", 33);
    pty.Write(bytes);
    // A silent receiver is poked about once a second.
    const std::vector<Pty::Chunk> written = pty.ReadFor(2600);
    engine.Stop();
    std::string all;
    for (const auto& c : written)
        all += c.bytes;
    std::size_t pokes = 0;
    for (std::size_t at = all.find("QNV Orva\r\n"); at != std::string::npos;
         at = all.find("QNV Orva\r\n", at + 1))
        ++pokes;
    EXPECT_GE(pokes, 1u);
    EXPECT_LE(pokes, 3u);
    // The capture file holds exactly the bytes received.
    EXPECT_EQ(ReadHostFile((root.Path() / "capture.log").string()), bytes);

    // A capture file that cannot be created is reported, and reading goes on.
    engine.m_CaptureFile = L"\\no such folder\\capture.log";
    engine.m_bCaptureRaw = true;
    ASSERT_TRUE(engine.Start());
    pty.Write("$GPGSA,A,1,,,,,,,,,,,,,,,*1E\r\n");
    EXPECT_TRUE(main.PumpUntil([&] { return !main.m_Notices.empty(); }, 5000));
    engine.Stop();
    ASSERT_FALSE(main.m_Notices.empty());
    EXPECT_EQ(main.m_Notices[0],
              (std::pair<int, std::wstring>(GPS_NOTICE_ERROR, L"Could not open file to log raw data!")));
    EXPECT_FALSE(engine.m_bCaptureRaw);

    // A card that fills up during the capture: the capture ends there, said once, the switch goes
    // off and reading goes on (the receiver is still poked).
    main.m_Notices.clear();
    {
        FileFaults::Scope armed(root.Path() / "full.log");
        FileFaults::VolumeFullAfter(10);
        engine.m_CaptureFile = L"\\full.log";
        engine.m_bCaptureRaw = true;
        ASSERT_TRUE(engine.Start());
        pty.Write(bytes);
        EXPECT_TRUE(main.PumpUntil([&] { return !main.m_Notices.empty(); }, 5000));
        pty.Write(bytes);
        const std::vector<Pty::Chunk> after = pty.ReadFor(1600);
        engine.Stop();
        std::string polled;
        for (const auto& c : after)
            polled += c.bytes;
        EXPECT_NE(polled.find("QNV Orva\r\n"), std::string::npos) << "reading stopped with the capture";
    }
    ASSERT_EQ(main.m_Notices.size(), 1u);
    EXPECT_EQ(main.m_Notices[0].first, GPS_NOTICE_ERROR);
    EXPECT_NE(main.m_Notices[0].second.find(L"raw data"), std::wstring::npos);
    EXPECT_FALSE(engine.m_bCaptureRaw);
}
