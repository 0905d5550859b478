// The shell's GPS side: the quality text and the DOP filter, the message hub's GPS states and the
// WM_COPYDATA path from the frame to the view. (The GPS classes name the signal codes as the
// project records do, so these tests include no project header.)
#include "ShellTestUtil.h"

#include "shell/ShellHints.h"

#include "foundation/CBroadcastListener.h"
#include "gps/CGPSData.h"
#include "gps/CGPSEngine.h"
#include "gps/GPSMessages.h"
#include "gps/GPSSupport.h"
#include "ui/Gdi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
class GpsHintRecorder : public CBroadcastListener
{
public:
    void OnUpdate(UINT hint, LPARAM) override { hints.push_back(hint); }
    int Count(UINT hint) const { return static_cast<int>(std::count(hints.begin(), hints.end(), hint)); }
    std::vector<UINT> hints;
};
} // namespace

TEST_F(ShellFixture, QualityTextAndDopFilter)
{
    struct Case
    {
        int mode;
        double max, hdop, pdop;
        bool accepted;
    };
    const Case cases[] = {{0, 4.0, 0, 0, true},    {1, 4.0, 4.0, 0, true},  {1, 4.0, 4.01, 0, false},
                          {1, 4.0, 0, 1.0, false}, {2, 4.0, 1.0, 0, false}, {2, 4.0, 9, 3.9, true},
                          {2, 4.0, 1.0, -1, false}};
    for (const Case& c : cases)
    {
        app->m_FilterHdop = c.mode;
        app->m_MaxHdop = c.max;
        EXPECT_EQ(app->IsDopAcceptable(c.hdop, c.pdop), c.accepted)
            << c.mode << " " << c.hdop << " " << c.pdop;
    }
    CGPSData fix;
    fix.Clear();
    EXPECT_EQ(app->FormatGpsQuality(fix), CString(L"No Signal"));
    fix.m_nQuality = 1;
    fix.m_bNewPosition = true;
    fix.m_dHDOP = 1.0;
    fix.m_nSatsUsed = 7;
    fix.m_nSatsInView = 9;
    app->m_FilterHdop = 0;
    EXPECT_EQ(app->FormatGpsQuality(fix), CString(L"GPS   HDOP: 1.0   7 of 9 Satellites"));
    app->m_FilterHdop = 2;
    fix.m_dPDOP = 0;
    EXPECT_EQ(app->FormatGpsQuality(fix), CString(L"GPS   7 of 9 Satellites"));
}

// The position line of the status panel, at its widest (three-digit longitude, two decimals of
// seconds), fits the 240-pixel screen in the program's font.
TEST_F(ShellFixture, StatusPositionLineFitsTheScreen)
{
    StartFrame();
    app->m_ShowStatusLine = true;
    app->m_CoordSys = 0;
    auto* fix = new CGPSData;
    fix->Clear();
    fix->m_nQuality = 1;
    fix->m_bNewPosition = true;
    fix->m_dLatitude = -47.59 * 3.14159265358979323846 / 180.0;
    fix->m_dLongitude = -122.3347 * 3.14159265358979323846 / 180.0;
    app->GetMainFrame()->SendMessage(WM_GPS_NEW_DATA, reinterpret_cast<WPARAM>(fix), 0);
    COrvaFieldView* view = View();
    ASSERT_NE(view, nullptr);
    view->BuildStatusText();
    const CString line = view->GetPositionText();
    ASSERT_NE(line.Find(L"122"), -1);
    CClientDC dc(view);
    CFont* old = dc.SelectObject(&app->m_Font);
    const CSize size = dc.GetTextExtent(line, line.GetLength());
    dc.SelectObject(old);
    EXPECT_LE(size.cx + 2, 240) << static_cast<LPCTSTR>(line);
}

// The memory timer's text on the status line: the host's available memory in kilobytes as
// /proc/meminfo gives it, memory changing a little between the two readings, and never a
// figure cut off at 4 GB.
TEST_F(ShellFixture, StatusMemoryTextShowsTheHostsAvailableMemory)
{
    long long availableKb = -1;
    std::ifstream meminfo("/proc/meminfo");
    for (std::string name; meminfo >> name;)
        if (name == "MemAvailable:")
            meminfo >> availableKb;
        else
            meminfo.ignore(256, '\n');
    if (availableKb < 0)
        GTEST_SKIP() << "no MemAvailable in /proc/meminfo";
    StartFrame();
    COrvaFieldView* view = View();
    ASSERT_NE(view, nullptr);
    view->SendMessage(WM_TIMER, 667, 0);
    const std::wstring text(static_cast<LPCTSTR>(view->m_MemoryText));
    ASSERT_EQ(text.rfind(L"   ", 0), 0u);
    ASSERT_EQ(text.back(), L'K');
    const long long shown = std::stoll(text.substr(3, text.size() - 4));
    EXPECT_LE(std::llabs(shown - availableKb), std::max(availableKb / 10, 65536LL))
        << shown << "K shown, " << availableKb << "K available";
}

// The program links the script library beside the GPS library, and loads it first: the GPS
// library's texts still come from its own string loader, not from the script library's.
TEST(GpsBesideScripts, TheGpsLibraryKeepsItsOwnTexts)
{
    EXPECT_EQ(LoadModuleString(12), CString(L"Unable to open the emulation file: '%s'."));
}

TEST_F(ShellFixture, HubTurnsFixesIntoHintsAndGpsStates)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"hub.udf"));
    CMainFrame* frame = app->GetMainFrame();
    GpsHintRecorder recorder;
    auto post = [&](int quality)
    {
        auto* fix = new CGPSData;
        fix->Clear();
        fix->m_nQuality = quality;
        fix->m_bNewPosition = quality != 0;
        fix->m_dLatitude = 0.83;
        fix->m_dLongitude = -2.13;
        frame->SendMessage(WM_GPS_NEW_DATA, reinterpret_cast<WPARAM>(fix), 0);
    };
    post(0);
    post(0);
    EXPECT_EQ(recorder.Count(SHELL_HINT_GPS_LOST), 1); // no second hint 14 while the state stays 2
    EXPECT_EQ(recorder.Count(SHELL_HINT_GPS_DATA), 2);
    EXPECT_EQ(app->m_GpsState, 2);
    post(2);
    EXPECT_EQ(app->m_GpsState, 0);
    post(1);
    EXPECT_EQ(app->m_GpsState, 1);
    // The view keeps a copy: the frame freed the fix after the hint.
    double lat = 0, lon = 0, h = 0;
    int q = 0;
    EXPECT_TRUE(View()->GetLastFix(lat, lon, h, q));
    EXPECT_DOUBLE_EQ(lat, 0.83);
    // A null object does nothing.
    recorder.hints.clear();
    frame->SendMessage(WM_GPS_NEW_DATA, 0, 0);
    EXPECT_TRUE(recorder.hints.empty());
}

TEST_F(ShellFixture, CopyDataPositionReachesTheViewAndTheMap)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"copy.udf"));
    GpsHintRecorder recorder;
    std::vector<unsigned char> record(240, 0);
    const double lat = 0.61, lon = 0.42, sats = 6, fixType = 1;
    std::memcpy(&record[8], &lat, 8);
    std::memcpy(&record[16], &lon, 8);
    std::memcpy(&record[40], &sats, 8);
    std::memcpy(&record[80], &fixType, 8);
    COPYDATASTRUCT cds{0, 240, record.data()};
    const auto send = [&](HWND sender)
    {
        return app->GetMainFrame()->SendMessage(WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                                                reinterpret_cast<LPARAM>(&cds));
    };
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = L"OrvaShellConnectorTest";
    ::RegisterClass(&wc);
    const HWND kin = ::CreateWindowEx(0, L"OrvaShellConnectorTest", L"Kin Connect", WS_POPUP, 0, 0, 10, 10,
                                      nullptr, nullptr, nullptr, nullptr);
    const HWND other = ::CreateWindowEx(0, L"OrvaShellConnectorTest", L"Other Program", WS_POPUP, 0, 0, 10,
                                        10, nullptr, nullptr, nullptr, nullptr);
    // While the current receiver is not a connector, nobody's records are taken.
    EXPECT_EQ(send(kin), FALSE);
    // With the RTK connector current, only the window with its title is heard.
    CGPSReceiver* rtk = app->m_GpsEngine.FindReceiver(L"RTK");
    ASSERT_NE(rtk, nullptr);
    app->m_GpsEngine.SetReceiver(rtk);
    EXPECT_EQ(send(other), FALSE);
    EXPECT_EQ(send(nullptr), FALSE);
    CTestDriver::DispatchPending();
    EXPECT_EQ(recorder.Count(SHELL_HINT_GPS_DATA), 0);
    EXPECT_EQ(send(kin), TRUE);
    CTestDriver::DispatchPending(); // the frame posts the fix to itself
    EXPECT_EQ(recorder.Count(SHELL_HINT_GPS_DATA), 1);
    double a = 0, b = 0, h = 0;
    int q = 0;
    ASSERT_TRUE(View()->GetLastFix(a, b, h, q));
    EXPECT_DOUBLE_EQ(a, 0.61);
    EXPECT_EQ(q, 2);
    // With "NoGps" every record is accepted and dropped.
    app->m_NoGps = true;
    recorder.hints.clear();
    EXPECT_EQ(send(other), TRUE);
    CTestDriver::DispatchPending();
    EXPECT_EQ(recorder.Count(SHELL_HINT_GPS_DATA), 0);
    app->m_GpsEngine.SetReceiver(nullptr);
    ::DestroyWindow(kin);
    ::DestroyWindow(other);
}

// A connector that sends a satellite table after each position: the program hears two positions,
// not four (the averaging of a logged point counts the records that bring one), and the position
// stays the last one sent while the satellites come from the table. Entries of a table that name
// no slot are left out and the rest of the table is kept.
TEST_F(ShellFixture, ConnectorSatelliteTablesBringNoPositionOfTheirOwn)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"tables.udf"));
    app->m_NoGps = false;
    struct Posted : CBroadcastListener
    {
        void OnUpdate(UINT hint, LPARAM data) override
        {
            if (hint == SHELL_HINT_GPS_DATA && data)
            {
                const auto* record = reinterpret_cast<const CGPSData*>(data);
                records.push_back(*record);
            }
        }
        std::vector<CGPSData> records;
    } posted;
    const auto position = [](double lat, double lon)
    {
        std::vector<unsigned char> record(240, 0);
        const double sats = 7, fixType = 1;
        std::memcpy(&record[8], &lat, 8);
        std::memcpy(&record[16], &lon, 8);
        std::memcpy(&record[40], &sats, 8);
        std::memcpy(&record[80], &fixType, 8);
        return record;
    };
    // Three entries: slots 2 and 5, and one naming slot 12, which the fix's table does not have.
    std::vector<unsigned char> table(1040, 0);
    const std::int32_t count = 3;
    std::memcpy(&table[4], &count, 4);
    const std::int16_t prns[] = {14, 22, 31}, slots[] = {2, 12, 5};
    for (int i = 0; i < 3; ++i)
    {
        unsigned char* entry = &table[8 + 32 * i];
        const double elevation = 0.7, azimuth = 1.1, snr = 40;
        std::memcpy(entry, &elevation, 8);
        std::memcpy(entry + 8, &azimuth, 8);
        std::memcpy(entry + 16, &snr, 8);
        std::memcpy(entry + 24, &prns[i], 2);
        std::memcpy(entry + 26, &slots[i], 2);
        entry[29] = 1;
    }
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = L"OrvaShellConnectorTables";
    ::RegisterClass(&wc);
    const HWND kin = ::CreateWindowEx(0, L"OrvaShellConnectorTables", L"Kin Connect", WS_POPUP, 0, 0, 10, 10,
                                      nullptr, nullptr, nullptr, nullptr);
    CGPSReceiver* rtk = app->m_GpsEngine.FindReceiver(L"RTK");
    ASSERT_NE(rtk, nullptr);
    app->m_GpsEngine.SetReceiver(rtk);
    const auto send = [&](std::vector<unsigned char>& record)
    {
        COPYDATASTRUCT cds{0, static_cast<DWORD>(record.size()), record.data()};
        const LRESULT accepted = app->GetMainFrame()->SendMessage(WM_COPYDATA, reinterpret_cast<WPARAM>(kin),
                                                                  reinterpret_cast<LPARAM>(&cds));
        CTestDriver::DispatchPending(); // the frame posts the fix to itself
        return accepted;
    };
    auto first = position(0.61, 0.42), second = position(0.62, 0.43);
    EXPECT_EQ(send(first), TRUE);
    EXPECT_EQ(send(table), TRUE);
    EXPECT_EQ(send(second), TRUE);
    EXPECT_EQ(send(table), TRUE);
    ASSERT_EQ(posted.records.size(), 4u);
    std::vector<bool> newPosition;
    for (const CGPSData& r : posted.records)
        newPosition.push_back(r.m_bNewPosition);
    EXPECT_EQ(newPosition, (std::vector<bool>{true, false, true, false}));
    const CGPSData& last = posted.records.back();
    EXPECT_EQ(last.m_Satellites[2].m_nPRN, 14);
    EXPECT_EQ(last.m_Satellites[5].m_nPRN, 31);
    EXPECT_DOUBLE_EQ(last.m_dLatitude, 0.62);
    double lat = 0, lon = 0, h = 0;
    int q = 0;
    ASSERT_TRUE(View()->GetLastFix(lat, lon, h, q)) << "the table erased the last fix";
    EXPECT_DOUBLE_EQ(lat, 0.62);
    EXPECT_DOUBLE_EQ(lon, 0.43);
    EXPECT_EQ(q, 2);
    app->m_GpsEngine.SetReceiver(nullptr);
    ::DestroyWindow(kin);
}
