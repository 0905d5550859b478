// The navigation displays drawn for fixed positions: the compass of the point display with the
// target arrow turned by the turn angle, the line display's three arrows, and the 12 m close
// view; pixels at arrow tips, inside the arrows and on the circle rims are checked against the
// layout rules worked out by hand, and each picture is saved.
#include "LoggingTestUtil.h"

#include "logging/CNavigateLineDlg.h"
#include "logging/CNavigateToPointDlg.h"

#include "geometry/draw/CTransformer.h"
#include "res/NavigationRes.h"

#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace logtest;

namespace
{
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGrey = RGB(192, 192, 192);

// A fix at grid (x, y) on the flat grid through (0, 0).
void Fix(double x, double y, double speed, double course)
{
    CLogFix f;
    f.latitude = y / kEarth;
    f.longitude = x / kEarth;
    f.valid = true;
    f.motionValid = true;
    f.speed = speed;
    f.course = course;
    BroadcastFix(f);
    CTestDriver::DispatchPending();
}

struct Dial
{
    CRect rect;
    int r;
    CPoint c;
};

// The dial of a far view: the client above a legend of text height h (one row for the line
// display, two for the point display), made square.
Dial FarDial(CWnd& display, int legendRows)
{
    CRect client;
    display.GetClientRect(&client);
    CClientDC dc(&display);
    const int h = dc.GetTextExtent(CString(L"Traveling")).cy;
    CRect dial = client;
    dial.bottom = legendRows == 2 ? client.bottom - h - (h + 2) - 2 : client.bottom - h - 2;
    const int w = dial.Width(), ht = dial.Height();
    if (w > ht)
    {
        dial.left += (w - ht) / 2;
        dial.right -= (w - ht) / 2;
    }
    else
    {
        dial.top += (ht - w) / 2;
        dial.bottom -= (ht - w) / 2;
    }
    return {dial, dial.Width() / 2, dial.CenterPoint()};
}

class NavDisplayTest : public ::testing::Test
{
protected:
    void TearDown() override { CTestDriver::Reset(); }
    FlatFoundation foundation;
    FakeApp app;
};
} // namespace

TEST_F(NavDisplayTest, PointDisplayCompassAndCloseView)
{
    CTestDriver::OnDialog(
        IDD_NAVIGATE_TO_POINT,
        [&](CWnd* w)
        {
            auto* dlg = static_cast<CNavigateToPointDlg*>(w);
            CNavPointDisplay& display = dlg->m_Display;
            // The target 100 m due east, the user walking north: the target lies 90 degrees
            // clockwise, so the black arrow points to the right of the upright grey one.
            Fix(0, 0, 1.0, kPi / 2);
            EXPECT_NEAR(display.GetTurnAngle(), kPi / 2, 1e-9);
            const Dial d = FarDial(display, 2);
            ASSERT_GT(d.r, 20);
            EXPECT_EQ(CTestDriver::GetPixel(&display, {d.c.x + d.r, d.c.y}), kBlack) << "black arrow tip";
            EXPECT_EQ(CTestDriver::GetPixel(&display, {d.c.x + d.r - 5, d.c.y}), kBlack)
                << "inside the black arrow";
            EXPECT_EQ(CTestDriver::GetPixel(&display, {d.c.x, d.c.y - d.r + 6}), kGrey)
                << "inside the grey arrow";
            EXPECT_EQ(CTestDriver::GetPixel(&display, {d.c.x - d.r / 2, d.c.y}), kWhite)
                << "dial left of centre";
            EXPECT_EQ(CTestDriver::GetPixel(&display, {d.rect.left, d.c.y}), kBlack) << "left rim";
            EXPECT_EQ(CTestDriver::GetPixel(&display, {d.c.x, d.rect.bottom - 1}), kBlack) << "bottom rim";
            EXPECT_EQ(CTestDriver::GetPixel(&display, {d.rect.right - 1, d.c.y - d.r / 2}),
                      GetSysColor(COLOR_STATIC))
                << "outside the dial";
            CTestDriver::SaveSnapshot(&display,
                                      (SnapshotDir() / "nav_point_display_far.png").string().c_str());

            // 3 m west of the target: the close view, 12 m across, centred on the target.
            Fix(97, 0, 1.0, kPi / 2);
            CRect client;
            display.GetClientRect(&client);
            CRect square = client;
            if (square.Width() > square.Height())
                square.DeflateRect((square.Width() - square.Height()) / 2, 0);
            else
                square.DeflateRect(0, (square.Height() - square.Width()) / 2);
            square.DeflateRect(1, 1);
            const CTransformer t(square, 94, 106, -6, 6);
            const CPoint p = t.WorldToDevice(100, 0), q = t.WorldToDevice(97, 0);
            EXPECT_EQ(CTestDriver::GetPixel(&display, {p.x - 3, p.y}), kBlack) << "target circle's left rim";
            EXPECT_EQ(CTestDriver::GetPixel(&display, {p.x, p.y}), kWhite) << "inside the circle";
            EXPECT_EQ(CTestDriver::GetPixel(&display, {q.x, q.y - 10}), kBlack) << "cross top";
            EXPECT_EQ(CTestDriver::GetPixel(&display, {q.x + 10, q.y}), kBlack) << "cross right";
            EXPECT_EQ(CTestDriver::GetPixel(&display, {square.left + 2, square.top + 5}), kBlack) << "the N";
            CTestDriver::SaveSnapshot(&display,
                                      (SnapshotDir() / "nav_point_display_close.png").string().c_str());
            // At 6.0 m still the close view, at 6.01 m the far view again.
            Fix(94, 0, 1.0, kPi / 2);
            EXPECT_EQ(CTestDriver::GetPixel(&display, {p.x - 3, p.y}), kBlack);
            Fix(93.99, 0, 1.0, kPi / 2);
            EXPECT_EQ(CTestDriver::GetPixel(&display, {d.c.x + d.r - 5, d.c.y}), kBlack) << "far view";
            w->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
    CNavigateToPointDlg dlg;
    dlg.SetTarget(GridPosition(100, 0, 0));
    dlg.DoModal();
}

// In a zone whose grid unit is the US survey foot the close view still spans 12 m, as its scale
// text says: 6 m (19.685 ft) on each side of the target.
TEST_F(NavDisplayTest, CloseViewSpansTwelveMetresInAFeetZone)
{
    const double foot = 1200.0 / 3937.0;
    foundation.m_dGridUnitMetres = foot;
    CTestDriver::OnDialog(
        IDD_NAVIGATE_TO_POINT,
        [&](CWnd* w)
        {
            auto* dlg = static_cast<CNavigateToPointDlg*>(w);
            CNavPointDisplay& display = dlg->m_Display;
            Fix(97, 0, 1.0, kPi / 2); // 3 m west of the target
            CRect client;
            display.GetClientRect(&client);
            CRect square = client;
            if (square.Width() > square.Height())
                square.DeflateRect((square.Width() - square.Height()) / 2, 0);
            else
                square.DeflateRect(0, (square.Height() - square.Width()) / 2);
            square.DeflateRect(1, 1);
            const CTransformer t(square, 94 / foot, 106 / foot, -6 / foot, 6 / foot);
            const CPoint p = t.WorldToDevice(100 / foot, 0), q = t.WorldToDevice(97 / foot, 0);
            EXPECT_EQ(CTestDriver::GetPixel(&display, {p.x - 3, p.y}), kBlack) << "target circle's left rim";
            EXPECT_EQ(CTestDriver::GetPixel(&display, {q.x, q.y - 10}), kBlack) << "cross top";
            EXPECT_EQ(CTestDriver::GetPixel(&display, {q.x + 10, q.y}), kBlack) << "cross right";
            w->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
    CNavigateToPointDlg dlg;
    dlg.SetTarget(GridPosition(100 / foot, 0, 0));
    dlg.DoModal();
}

TEST_F(NavDisplayTest, LineDisplayThreeArrowsAndStationCloseView)
{
    CNavLine line;
    line.SetStart(CPoint2D(0, 0));
    line.SetEnd(CPoint2D(0, 200));
    line.SetStationDistance(25);
    CTestDriver::OnDialog(
        IDD_NAVIGATE_LINE,
        [&](CWnd* w)
        {
            auto* dlg = static_cast<CNavigateLineDlg*>(w);
            CNavLineDisplay& display = dlg->m_Display;
            // 5 m west of the line walking north toward its end 160 m ahead: the end lies a little
            // clockwise (pi/2 - atan2(160, 5)), the line a quarter turn clockwise; the white arrow
            // to the line is drawn last, over the others.
            Fix(-5, 40, 1.0, kPi / 2);
            EXPECT_NEAR(display.GetEndTurn(), kPi / 2 - std::atan2(160.0, 5.0), 1e-6);
            EXPECT_NEAR(display.GetLineTurn(), kPi / 2, 1e-6);
            const Dial d = FarDial(display, 1);
            ASSERT_GT(d.r, 20);
            EXPECT_EQ(CTestDriver::GetPixel(&display, {d.c.x + d.r - 6, d.c.y}), kWhite)
                << "white arrow to the right";
            EXPECT_EQ(CTestDriver::GetPixel(&display, {d.c.x + d.r, d.c.y}), kBlack) << "its tip on the rim";
            EXPECT_EQ(CTestDriver::GetPixel(&display, {d.c.x, d.c.y - d.r / 2}), kBlack) << "black arrow up";
            EXPECT_EQ(CTestDriver::GetPixel(&display, {d.c.x - d.r / 2, d.c.y + d.r / 2}), kWhite) << "dial";
            CTestDriver::SaveSnapshot(&display,
                                      (SnapshotDir() / "nav_line_display_far.png").string().c_str());
            // Standing still 20 m from the station: the walking hint (no arrows).
            Fix(-20, 110, 0.0, 0.0);
            EXPECT_NE(CTestDriver::GetPixel(&display, {d.c.x, d.rect.top}), kBlack) << "no dial";
            CTestDriver::SaveSnapshot(&display,
                                      (SnapshotDir() / "nav_line_display_hint.png").string().c_str());
            // 3 m beside station 4: the close view on station 4.
            Fix(3, 100, 1.0, kPi / 2);
            EXPECT_EQ(display.GetNumber(), 4);
            CTestDriver::SaveSnapshot(&display,
                                      (SnapshotDir() / "nav_line_display_close.png").string().c_str());
            BroadcastUpdate(14, 0);
            CTestDriver::DispatchPending();
            EXPECT_FALSE(display.HasFix());
            CTestDriver::SaveSnapshot(&display,
                                      (SnapshotDir() / "nav_line_display_nofix.png").string().c_str());
            w->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
    CNavigateLineDlg dlg;
    dlg.SetLine(line);
    dlg.DoModal();
}
