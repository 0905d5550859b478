// The Satellite Signal dialog through the program, with a receiver on a pseudo-terminal playing a
// real capture (a Garmin GPSmap 76S from gpsd's regression suite, whose readings give each
// satellite's elevation and azimuth). The receiver reports its satellites less often than its
// position: the dialog, opened between two reports, shows the satellites of the last report with
// the next fix. (The GPS classes name the signal codes as the project records do, so this file
// includes no project header.)
#include "ShellTestUtil.h"
#include "TestPaths.h"

#include "devices/SkyPlot.h"
#include "devices/tests/PtyPeer.h"
#include "foundation/CBroadcastListener.h"
#include "gps/CGPSData.h"
#include "gps/CGPSEngine.h"
#include "res/DevicesRes.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <numbers>

namespace
{
// Counts the fixes with a new position that the program hands to its listeners.
class FixCounter : public CBroadcastListener
{
public:
    void OnUpdate(UINT hint, LPARAM data) override
    {
        if (hint == 12 && data && reinterpret_cast<const CGPSData*>(data)->m_bNewPosition)
            ++fixes;
    }
    int fixes = 0;
};

// The capture's lines (gpsd's comment lines left out), each with its line end.
std::vector<std::string> CaptureLines(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line + "\n");
    return lines;
}
} // namespace

TEST_F(ShellFixture, SatelliteSignalShowsTheLastReportedSatellitesWithTheNextFix)
{
    const std::filesystem::path capture =
        std::filesystem::path(ORVA_SHARED_TESTDATA) / "nmea" / "GPSmap-76S.log";
    if (!std::filesystem::exists(capture))
        GTEST_SKIP() << "no receiver captures in " << capture.string();
    const std::vector<std::string> lines = CaptureLines(capture);
    // The first epoch runs up to the second RMC; it holds the satellite report (GSA, three GSV).
    std::vector<size_t> rmc, gga;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (lines[i].rfind("$GPRMC", 0) == 0)
            rmc.push_back(i);
        if (lines[i].rfind("$GPGGA", 0) == 0)
            gga.push_back(i);
    }
    ASSERT_GE(rmc.size(), 2u);
    ASSERT_GE(gga.size(), 3u);

    constexpr int kPort = 61;
    devtest::PtyPeer receiver(kPort);
    ASSERT_TRUE(receiver.Ok());
    StartFrame();
    app->m_NoGps = false;
    app->m_GpsEngine.m_bEmulate = false;
    app->m_ReceiverBrand = L"Other";
    app->m_ReceiverPort = kPort;
    ASSERT_TRUE(app->ActivateGpsReceiver());
    FixCounter counter;
    // The report and its epoch's position, then the next epoch's position alone.
    for (size_t i = 0; i < rmc[1]; ++i)
        receiver.Send(lines[i]);
    receiver.Send(lines[gga[1]]);
    ASSERT_TRUE(PumpUntil([&] { return counter.fixes >= 2; }, std::chrono::seconds(30)));

    // The dialog opens; the receiver sends one more position and no report.
    bool shown = false;
    CTestDriver::OnDialog(
        IDD_SATELLITE_SIGNAL,
        [&](CWnd* w)
        {
            auto* dialog = static_cast<CSatelliteSignalDlg*>(w);
            CRect client;
            dialog->m_SkyPlot.GetClientRect(&client);
            // The plot's circle: the client area 4 pixels in, made square about its centre.
            CRect square(4, 4, client.Width() - 4, client.Height() - 4);
            if (square.Width() > square.Height())
                square.DeflateRect((square.Width() - square.Height()) / 2, 0);
            else
                square.DeflateRect(0, (square.Height() - square.Width()) / 2);
            const int cx = square.left + square.Width() / 2, cy = square.top + square.Height() / 2;
            // PRN 19 at elevation 72 and azimuth 76 degrees, used in the solution.
            const double r = (90.0 - 72.0) / 90.0 * (square.Height() / 2);
            const double t = (90.0 - 76.0) * std::numbers::pi / 180;
            const CPoint prn19(cx + static_cast<int>(r * std::cos(t)),
                               cy - static_cast<int>(r * std::sin(t)));
            receiver.Send(lines[gga[2]]);
            shown = PumpUntil(
                [&] { return CTestDriver::GetPixel(&dialog->m_SkyPlot, prn19) == RGB(192, 192, 192); },
                std::chrono::seconds(20));
            static_cast<CDialog*>(w)->EndDialog(IDOK);
        });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_SKY_PLOT, 0);
    EXPECT_TRUE(shown) << "the plot stayed empty until the receiver's next satellite report";
    app->m_GpsEngine.Stop();
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
