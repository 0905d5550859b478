// The Satellite Signal dialog headless: satellites placed by hand on the sky plot (zenith at the
// centre, the horizon on the circle at north, east, south and west), the bar chart's rows and
// bars per SNR, "No Satellite Data" after 14 timer ticks without a fix, and fixes without
// satellite data ignored. Pixels are read back from the windows.
#include "LaserDialogFakes.h"

#include "devices/SkyPlot.h"
#include "res/DevicesRes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace dlgtest;

namespace
{
const COLORREF kUsedDisc = RGB(192, 192, 192);
const COLORREF kUnusedDisc = RGB(128, 128, 128);

CGPSData Sky()
{
    CGPSData fix;
    fix.Clear();
    fix.m_bSatCycleDone = true;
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

    // A fix without satellite data changes nothing, nor does one sent while the receiver's
    // satellite report is still under way (its table is not complete).
    CGPSData empty;
    empty.Clear();
    BroadcastUpdate(12, reinterpret_cast<LPARAM>(&empty));
    CGPSData partial;
    partial.Clear();
    partial.m_bNewSatellites = true;
    partial.m_nSatsInView = 1;
    partial.m_Satellites[0].m_bInView = true;
    partial.m_Satellites[0].m_dElevation = 0;
    BroadcastUpdate(12, reinterpret_cast<LPARAM>(&partial));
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

namespace
{
struct Satellite
{
    int prn;
    double elevationDeg, azimuthDeg;
};

// The black pixels of a text as a memory context with the plot's font draws it, relative to the
// text's top-left.
std::vector<CPoint> TextPixels(CWnd* plot, const CString& text)
{
    CClientDC windowDC(plot);
    CDC dc;
    dc.CreateCompatibleDC(&windowDC);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&windowDC, 64, 32);
    const HGDIOBJ old = dc.SelectObject(bitmap.m_hObject);
    dc.FillSolidRect(0, 0, 64, 32, RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(0, 0, text);
    std::vector<CPoint> pixels;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            if (dc.GetPixel(x, y) == RGB(0, 0, 0))
                pixels.emplace_back(x, y);
    dc.SelectObject(old);
    return pixels;
}

// Every top-left where the whole text stands in black inside the control, on a ground that is not
// black itself.
std::vector<CPoint> WholeTextAt(CWnd* plot, const CString& text)
{
    CRect client;
    plot->GetClientRect(&client);
    std::vector<COLORREF> shown(client.Width() * client.Height());
    for (int y = 0; y < client.Height(); ++y)
        for (int x = 0; x < client.Width(); ++x)
            shown[y * client.Width() + x] = CTestDriver::GetPixel(plot, CPoint(x, y));
    const std::vector<CPoint> glyphs = TextPixels(plot, text);
    std::vector<CPoint> found;
    if (glyphs.empty())
        return found;
    CRect box(glyphs.front(), glyphs.front());
    for (const CPoint& g : glyphs)
        box.UnionRect(&box, CRect(g.x, g.y, g.x + 1, g.y + 1));
    std::vector<bool> isGlyph(box.Width() * box.Height(), false);
    for (const CPoint& g : glyphs)
        isGlyph[(g.y - box.top) * box.Width() + (g.x - box.left)] = true;
    for (int oy = -32; oy < client.Height(); ++oy)
        for (int ox = -64; ox < client.Width(); ++ox)
        {
            bool whole = true;
            for (const CPoint& g : glyphs)
            {
                const int x = ox + g.x, y = oy + g.y;
                if (x < 0 || y < 0 || x >= client.Width() || y >= client.Height() ||
                    shown[y * client.Width() + x] != RGB(0, 0, 0))
                {
                    whole = false;
                    break;
                }
            }
            bool ground = false;
            for (int y = box.top; whole && !ground && y < box.bottom; ++y)
                for (int x = box.left; !ground && x < box.right; ++x)
                    ground = !isGlyph[(y - box.top) * box.Width() + (x - box.left)] &&
                             shown[(oy + y) * client.Width() + ox + x] != RGB(0, 0, 0);
            if (whole && ground)
                found.emplace_back(ox, oy);
        }
    return found;
}
} // namespace

// The satellites' numbers are read whole: a satellite on the east or the north horizon sits on
// the control's edge, where the number's usual place (above and right of the symbol) is outside
// the control, and a satellite close to another must not have its number covered by the other's
// symbol. Where there is room the number stands 7 pixels right of the satellite's point and 16
// above it. The plot is 120 x 100 pixels: its circle has the centre (60, 50) and the radius 46.
TEST(SkyPlot, SatelliteNumbersAreDrawnWholeInsideTheirControls)
{
    CTestDriver::Reset();
    CSatelliteSignalDlg dialog;
    ASSERT_TRUE(dialog.Create(IDD_SATELLITE_SIGNAL, nullptr));
    dialog.MoveWindow(0, 0, 320, 200);
    dialog.m_SkyPlot.MoveWindow(180, 40, 120, 100);
    dialog.ShowWindow(SW_SHOW);
    CTestDriver::DispatchPending();
    struct Case
    {
        const char* what;
        std::vector<Satellite> satellites;
    };
    // PRN 19 of the fourth case stands 13 pixels right of and 9 above the zenith, its symbol on
    // the zenith satellite's number (drawn before it in the fix's order).
    const double nearR = std::hypot(13.0, 9.0);
    const Case cases[] = {
        {"east horizon", {{30, 0, 90}}},
        {"north horizon", {{19, 0, 0}}},
        {"a symbol beside the number",
         {{26, 90, 0}, {19, 90 * (1 - nearR / 46), std::atan2(13.0, 9.0) * 180 / kPi}}},
        {"room to the upper right", {{7, 45, 270}}},
    };
    for (const Case& c : cases)
    {
        CGPSData fix;
        fix.Clear();
        fix.m_bSatCycleDone = true;
        int i = 0;
        for (const Satellite& s : c.satellites)
        {
            CGPSSatelliteData& e = fix.m_Satellites[i++];
            e.m_nPRN = s.prn;
            e.m_dElevation = s.elevationDeg * kPi / 180;
            e.m_dAzimuth = s.azimuthDeg * kPi / 180;
            e.m_bUsed = true;
            e.m_bInView = true;
            e.m_nSNR = 40;
        }
        fix.m_nSatsInView = i;
        BroadcastUpdate(12, reinterpret_cast<LPARAM>(&fix));
        CTestDriver::DispatchPending();
        for (const Satellite& s : c.satellites)
        {
            CString number;
            number.Format(L"%d", s.prn);
            EXPECT_EQ(WholeTextAt(&dialog.m_SkyPlot, number).size(), 1u) << c.what << ": " << s.prn;
        }
    }
    // The last case: the satellite at (37, 50) has its number at the usual place.
    const std::vector<CPoint> seven = WholeTextAt(&dialog.m_SkyPlot, L"7");
    ASSERT_EQ(seven.size(), 1u);
    EXPECT_EQ(seven[0], CPoint(44, 34));

    // The bar chart with twelve satellites in view has rows lower than its numbers: the first
    // row's number is not cut by the control's top edge either.
    CGPSData twelve;
    twelve.Clear();
    twelve.m_bSatCycleDone = true;
    for (int i = 0; i < CGPSData::MAX_SATELLITES; ++i)
    {
        CGPSSatelliteData& e = twelve.m_Satellites[i];
        e.m_nPRN = 3 + i;
        e.m_dElevation = 30 * kPi / 180;
        e.m_dAzimuth = 30 * i * kPi / 180;
        e.m_bInView = true;
        e.m_nSNR = 40;
    }
    twelve.m_nSatsInView = CGPSData::MAX_SATELLITES;
    BroadcastUpdate(12, reinterpret_cast<LPARAM>(&twelve));
    CTestDriver::DispatchPending();
    Snapshot(&dialog, "satellite_numbers.png");
    for (int i = 0; i < CGPSData::MAX_SATELLITES; ++i)
    {
        CString number;
        number.Format(L"%02d", 3 + i);
        EXPECT_EQ(WholeTextAt(&dialog.m_Bars, number).size(), 1u) << "bar " << i;
    }
    dialog.DestroyWindow();
    CTestDriver::DispatchPending();
}
