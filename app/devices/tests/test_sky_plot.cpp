// The Satellite Signal dialog headless: satellites placed by hand on the sky plot (zenith at the
// centre, the horizon on the circle at north, east, south and west), the bar chart's rows and
// bars per SNR, "No Satellite Data" after 14 timer ticks without a fix, and fixes without
// satellite data ignored. Pixels are read back from the windows.
#include "LaserDialogFakes.h"

#include "devices/SkyPlot.h"
#include "res/DevicesRes.h"

#include <gtest/gtest.h>

using namespace dlgtest;

namespace
{
const COLORREF kUsedDisc = RGB(192, 192, 192);
const COLORREF kUnusedDisc = RGB(128, 128, 128);

CGPSData Sky()
{
    CGPSData fix;
    fix.Clear();
    fix.m_bNewSatellites = true;
    const struct
    {
        int prn;
        double elevationDeg, azimuthDeg;
        bool used;
        int snr;
    } satellites[] = {{7, 90, 0, true, 45},
                      {12, 0, 0, false, 30},
                      {15, 0, 90, true, 100},
                      {21, 0, 180, false, -1},
                      {28, 0, 270, true, 0}};
    int i = 0;
    for (const auto& s : satellites)
    {
        CGPSSatelliteData& e = fix.m_Satellites[i++];
        e.m_nPRN = s.prn;
        e.m_dElevation = s.elevationDeg * kPi / 180;
        e.m_dAzimuth = s.azimuthDeg * kPi / 180;
        e.m_bUsed = s.used;
        e.m_bInView = true;
        e.m_nSNR = s.snr;
    }
    fix.m_nSatsInView = 5;
    return fix;
}
} // namespace

TEST(SkyPlot, ZenithAtTheCentreAndTheHorizonOnTheCircle)
{
    const CRect square = CSkyPlotCtrl::PlotSquare(CRect(0, 0, 200, 100));
    EXPECT_EQ(square, CRect(54, 4, 146, 96));
    struct Case
    {
        double elevationDeg, azimuthDeg;
        int x, y;
    } cases[] = {{90, 0, 100, 50},  {0, 0, 100, 4},   {0, 90, 146, 50},
                 {0, 180, 100, 96}, {0, 270, 54, 50}, {45, 90, 123, 50}};
    for (const Case& c : cases)
    {
        const CPoint p =
            CSkyPlotCtrl::SatellitePoint(square, c.elevationDeg * kPi / 180, c.azimuthDeg * kPi / 180);
        EXPECT_NEAR(p.x, c.x, 1) << c.elevationDeg << " " << c.azimuthDeg;
        EXPECT_NEAR(p.y, c.y, 1) << c.elevationDeg << " " << c.azimuthDeg;
    }
}

TEST(SkyPlot, DialogPlotsBarsAndLosesTheSatellitesAfterFourteenTicks)
{
    CTestDriver::Reset();
    CSatelliteSignalDlg dialog;
    ASSERT_TRUE(dialog.Create(IDD_SATELLITE_SIGNAL, nullptr));
    dialog.ShowWindow(SW_SHOW);
    CTestDriver::DispatchPending();
    CGPSData fix = Sky();
    BroadcastUpdate(12, reinterpret_cast<LPARAM>(&fix));
    CTestDriver::DispatchPending();
    Snapshot(&dialog, "satellite_signal.png");

    CRect client;
    dialog.m_SkyPlot.GetClientRect(&client);
    const CRect square = CSkyPlotCtrl::PlotSquare(client);
    const CPoint centre(square.left + square.Width() / 2, square.top + square.Height() / 2);
    // The symbols' discs lie on their points: the zenith satellite (used) at the centre, the
    // north one (not used) at the top of the circle, the east one (used) on the right.
    EXPECT_EQ(CTestDriver::GetPixel(&dialog.m_SkyPlot, centre), kUsedDisc);
    EXPECT_EQ(CTestDriver::GetPixel(&dialog.m_SkyPlot, CPoint(centre.x, square.top + 1)), kUnusedDisc);
    EXPECT_EQ(CTestDriver::GetPixel(&dialog.m_SkyPlot, CPoint(square.right - 4, centre.y)), kUsedDisc);
    EXPECT_EQ(CTestDriver::GetPixel(&dialog.m_SkyPlot, CPoint(square.left + 1, centre.y)), kUsedDisc);

    // Bars: five in view still use six rows; SNR 100 and -1 get no row; used satellites are black.
    CRect bars;
    dialog.m_Bars.GetClientRect(&bars);
    const int rowHeight = bars.Height() / 6;
    const int width = bars.Width();
    const auto bar = [&](int row, double snr) {
        return CPoint(15 + static_cast<int>((width - 15) * snr / 100.0) / 2, rowHeight * row + rowHeight / 2);
    };
    EXPECT_EQ(CTestDriver::GetPixel(&dialog.m_Bars, bar(0, 45)), RGB(0, 0, 0)) << "PRN 7, used";
    const CPoint unused = bar(1, 30);
    EXPECT_EQ(CTestDriver::GetPixel(&dialog.m_Bars, CPoint(unused.x + 3, unused.y)), RGB(255, 255, 255))
        << "PRN 12, not used: a white bar";
    // Row 2 is PRN 28 (SNR 0, no bar length); nothing reaches into the middle of rows 2 and 3.
    EXPECT_EQ(CTestDriver::GetPixel(&dialog.m_Bars, CPoint(width - 10, rowHeight * 3 + rowHeight / 2)),
              RGB(255, 255, 255));

    // A fix without satellite data changes nothing.
    CGPSData empty;
    empty.Clear();
    empty.m_bNewSatellites = false;
    BroadcastUpdate(12, reinterpret_cast<LPARAM>(&empty));
    CTestDriver::DispatchPending();
    EXPECT_EQ(CTestDriver::GetPixel(&dialog.m_SkyPlot, centre), kUsedDisc);

    // Used satellites blink between the two symbols; after 14 ticks without a fix they go.
    for (int tick = 0; tick < 13; ++tick)
        dialog.m_SkyPlot.SendMessage(WM_PRECISE_TIMER, 1, 0);
    CTestDriver::DispatchPending();
    EXPECT_EQ(CTestDriver::GetPixel(&dialog.m_SkyPlot, centre), kUsedDisc) << "13 ticks: still shown";
    dialog.m_SkyPlot.SendMessage(WM_PRECISE_TIMER, 1, 0);
    CTestDriver::DispatchPending();
    EXPECT_EQ(CTestDriver::GetPixel(&dialog.m_SkyPlot, CPoint(square.right - 4, centre.y)),
              RGB(255, 255, 255));
    Snapshot(&dialog, "satellite_signal_no_data.png");
    BroadcastUpdate(12, reinterpret_cast<LPARAM>(&fix));
    CTestDriver::DispatchPending();
    EXPECT_EQ(CTestDriver::GetPixel(&dialog.m_SkyPlot, CPoint(square.right - 4, centre.y)), kUsedDisc);

    // Losing the GPS empties both.
    BroadcastUpdate(14, 0);
    CTestDriver::DispatchPending();
    EXPECT_EQ(CTestDriver::GetPixel(&dialog.m_Bars, bar(0, 45)), RGB(255, 255, 255));
    dialog.DestroyWindow();
    CTestDriver::DispatchPending();
}
