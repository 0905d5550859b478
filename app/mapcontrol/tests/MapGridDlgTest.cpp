// The Map Grid Options dialog: the pages show the grid, OK writes every page back (zoom limits
// become whole display units, an odd line count is rounded down to an even one), Cancel writes
// nothing; and the rotation taken from a line.
#include "MapTestUtil.h"

#include "mapcontrol/CMapGridDlg.h"
#include "res/MapControlRes.h"
#include "ui/Controls.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>

using namespace maptest;

TEST(MapGridDlg, OkWritesThePagesAndCancelNothing)
{
    MapFixture fx;
    CMapGrid grid;
    grid.m_dMaxZoom = 1234.56;
    grid.m_bMaxZoomOn = true;
    grid.m_nMaxLines = 5;
    grid.m_nSpacingMode = 1;
    grid.m_dUserSpacing = 250.0;
    grid.m_nStyle = 0;
    grid.m_nSnap = 2;
    grid.m_bRotate = true;
    grid.m_dRotation = 30.0 * std::numbers::pi / 180.0;

    CTestDriver::OnDialog(
        IDD_MAP_GRID,
        [](CWnd* dlg)
        {
            auto* self = static_cast<CMapGridDlg*>(dlg);
            EXPECT_EQ(CTestDriver::GetText(&self->m_display, IDC_GRID_MAX), CString(L"1234"));
            auto* maxLines = static_cast<CComboBox*>(self->m_spacing.GetDlgItem(IDC_GRID_MAX_LINES));
            EXPECT_EQ(maxLines->GetCurSel(), 1) << "5 lines shows as \"4\"";
            EXPECT_TRUE(self->m_style.GetDlgItem(IDC_GRID_POINT_SIZE)->IsWindowEnabled());
            EXPECT_FALSE(self->m_style.GetDlgItem(IDC_GRID_HORIZONTAL)->IsWindowEnabled());
            EXPECT_EQ(CTestDriver::GetText(&self->m_align, IDC_GRID_ROTATION), CString(L"30.000"));
            CTestDriver::SaveSnapshot(dlg, SnapshotPath("map_grid_options.png").c_str());
            dlg->SendMessage(WM_COMMAND, IDOK, 0);
        });
    CMapGridDlg dialog(&grid, nullptr);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_DOUBLE_EQ(grid.m_dMaxZoom, 1234.0);
    EXPECT_EQ(grid.m_nMaxLines, 4);
    EXPECT_EQ(grid.m_nSnap, 2);
    EXPECT_NEAR(grid.m_dRotation, 30.0 * std::numbers::pi / 180.0, 1e-9);
    EXPECT_DOUBLE_EQ(grid.m_dUserSpacing, 250.0);

    CTestDriver::OnDialog(IDD_MAP_GRID,
                          [](CWnd* dlg)
                          {
                              auto* self = static_cast<CMapGridDlg*>(dlg);
                              CTestDriver::SetText(&self->m_display, IDC_GRID_MAX, L"99");
                              CTestDriver::PressButton(&self->m_style, IDC_GRID_LINES);
                              dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    CMapGridDlg again(&grid, nullptr);
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    EXPECT_DOUBLE_EQ(grid.m_dMaxZoom, 1234.0);
    EXPECT_EQ(grid.m_nStyle, 0);

    // A spacing that is not above zero keeps the dialog open (answered by Cancel).
    CTestDriver::OnDialog(IDD_MAP_GRID,
                          [&](CWnd* dlg)
                          {
                              auto* self = static_cast<CMapGridDlg*>(dlg);
                              CTestDriver::SetText(&self->m_spacing, IDC_GRID_SPACING, L"0");
                              dlg->SendMessage(WM_COMMAND, IDOK, 0);
                              EXPECT_TRUE(dlg->IsWindow()) << "still open";
                              dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    fx.services.messages.clear();
    CMapGridDlg third(&grid, nullptr);
    EXPECT_EQ(third.DoModal(), IDCANCEL);
    EXPECT_DOUBLE_EQ(grid.m_dUserSpacing, 250.0);
}

// The rotation of a line: east to west 0, south to north 90, north to south -90.
TEST(MapGridDlg, RotationFromALine)
{
    MapFixture fx;
    auto at = [](double x, double y) { return GridPosition(x, y, 0); };
    EXPECT_NEAR(GridRotationOfLine(at(100, 50), at(0, 50)), 0.0, 1e-9);
    EXPECT_NEAR(GridRotationOfLine(at(0, 0), at(0, 100)), 90.0, 1e-9);
    EXPECT_NEAR(GridRotationOfLine(at(0, 100), at(0, 0)), -90.0, 1e-9);
    EXPECT_NEAR(GridRotationOfLine(at(0, 0), at(100, 100)), 45.0, 1e-9);
}

// The grid keeps its alignment point in degrees: a point picked with Select Pt is stored in
// degrees, and a stored point opens as itself, so that OK closes the dialog and keeps it.
TEST(MapGridDlg, AlignmentPointIsKeptInDegrees)
{
    MapFixture fx;
    CMapGrid grid;
    grid.m_nAlignment = 1;
    const double lat = 45.0, lon = -75.5;
    int pagesShown = 0;
    GetMapApp().choosePoint = [&](const CString&, const bool pages[5], CGeoPosition& chosen)
    {
        pagesShown = static_cast<int>(std::count(pages, pages + 5, true));
        chosen =
            CGeoPosition::FromGeographic(lon * std::numbers::pi / 180.0, lat * std::numbers::pi / 180.0, 0.0);
        return true;
    };
    const auto pickAndClose = [](CWnd* dlg)
    {
        auto* self = static_cast<CMapGridDlg*>(dlg);
        CTestDriver::PressButton(&self->m_align, IDC_GRID_SELECT_POINT);
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
    };
    CTestDriver::OnDialog(IDD_MAP_GRID, pickAndClose);
    CMapGridDlg dialog(&grid, nullptr);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(pagesShown, 5) << "the alignment point is chosen on any of the five pages";
    EXPECT_NEAR(grid.m_dAlignLat, lat, 1e-4);
    EXPECT_NEAR(grid.m_dAlignLon, lon, 1e-4);

    // Opened again, the page holds the stored point (radians inside): OK keeps it as it was. (The
    // coordinate edits round the position to their display precision, well under a metre.)
    CGeoPosition shown;
    CTestDriver::OnDialog(IDD_MAP_GRID,
                          [&](CWnd* dlg)
                          {
                              shown = static_cast<CMapGridDlg*>(dlg)->m_align.m_position;
                              dlg->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CMapGridDlg again(&grid, nullptr);
    ASSERT_EQ(again.DoModal(), IDOK);
    EXPECT_NEAR(shown.GetLatitude(), lat * std::numbers::pi / 180.0, 1e-6);
    EXPECT_NEAR(shown.GetLongitude(), lon * std::numbers::pi / 180.0, 1e-6);
    EXPECT_NEAR(grid.m_dAlignLat, lat, 1e-4);
    EXPECT_NEAR(grid.m_dAlignLon, lon, 1e-4);
    GetMapApp().choosePoint = nullptr;
}

// Select Ln: a line with both ends sets the rotation field (applied on OK); a line with one end
// leaves the rotation and says so; a rotation outside -90 to 90 keeps the dialog open.
TEST(MapGridDlg, SelectLineSetsOrKeepsTheRotation)
{
    MapFixture fx;
    CMapGrid grid;
    grid.m_bRotate = true;
    grid.m_dRotation = 30.0 * std::numbers::pi / 180.0;
    int ends = 2;
    CString caption;
    GetMapApp().chooseLine = [&](const CString& title, CGeoPosition& first, CGeoPosition& second, int& count)
    {
        caption = title;
        first = GridPosition(500, 100, 0);
        second = GridPosition(500, 900, 0); // south to north
        count = ends;
        return true;
    };
    struct Case
    {
        int ends;
        const wchar_t* shown; // the rotation field after Select Ln
        bool message;
        double stored; // degrees, after OK
    };
    for (const Case& c : {Case{1, L"30.000", true, 30.0}, Case{2, L"90.000", false, 90.0}})
    {
        ends = c.ends;
        fx.services.messages.clear();
        CString shown;
        CTestDriver::OnDialog(IDD_MAP_GRID,
                              [&](CWnd* dlg)
                              {
                                  auto* self = static_cast<CMapGridDlg*>(dlg);
                                  CTestDriver::PressButton(&self->m_align, IDC_GRID_SELECT_LINE);
                                  shown = CTestDriver::GetText(&self->m_align, IDC_GRID_ROTATION);
                                  dlg->SendMessage(WM_COMMAND, IDOK, 0);
                              });
        grid.m_dRotation = 30.0 * std::numbers::pi / 180.0;
        CMapGridDlg dialog(&grid, nullptr);
        ASSERT_EQ(dialog.DoModal(), IDOK) << c.ends;
        EXPECT_EQ(caption, CString(L"Select Alignment Line"));
        EXPECT_EQ(shown, CString(c.shown)) << c.ends;
        const bool said = std::count(fx.services.messages.begin(), fx.services.messages.end(),
                                     CString(L"A new rotation was not selected.")) == 1;
        EXPECT_EQ(said, c.message) << c.ends;
        EXPECT_NEAR(grid.m_dRotation, c.stored * std::numbers::pi / 180.0, 1e-9) << c.ends;
    }

    CTestDriver::OnDialog(IDD_MAP_GRID,
                          [](CWnd* dlg)
                          {
                              auto* self = static_cast<CMapGridDlg*>(dlg);
                              CTestDriver::SetText(&self->m_align, IDC_GRID_ROTATION, L"95");
                              dlg->SendMessage(WM_COMMAND, IDOK, 0);
                              EXPECT_TRUE(dlg->IsWindow()) << "a rotation of 95 degrees is refused";
                              dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    CMapGridDlg refused(&grid, nullptr);
    EXPECT_EQ(refused.DoModal(), IDCANCEL);
    EXPECT_NEAR(grid.m_dRotation, 90.0 * std::numbers::pi / 180.0, 1e-9);
    GetMapApp().chooseLine = nullptr;
}

// OK on the Align page keeps the alignment point exactly as stored while its coordinate edits are
// left alone, in either coordinate display: also a point that does not project in the current
// system (north of 1.5 rad here), which the grid then refuses when it draws. Typed coordinates
// replace it.
TEST(MapGridDlg, UntouchedAlignmentPointIsKeptAsStored)
{
    MapFixture fx;
    struct Case
    {
        int coordinateMode; // 0 geographic, 1 projected
        double lat, lon;    // degrees
    };
    for (const Case& c : {Case{1, 88.0, -75.5}, Case{0, 88.0, -75.5}, Case{1, 45.123456789, -75.987654321},
                          Case{0, 45.123456789, -75.987654321}})
    {
        fx.services.coordinateMode = c.coordinateMode;
        CMapGrid grid;
        grid.m_nAlignment = 1;
        grid.m_dAlignLat = c.lat;
        grid.m_dAlignLon = c.lon;
        CTestDriver::OnDialog(IDD_MAP_GRID, [](CWnd* dlg) { dlg->SendMessage(WM_COMMAND, IDOK, 0); });
        CMapGridDlg dialog(&grid, nullptr);
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_NEAR(grid.m_dAlignLat, c.lat, 1e-9) << c.coordinateMode << " " << c.lat;
        EXPECT_NEAR(grid.m_dAlignLon, c.lon, 1e-9) << c.coordinateMode << " " << c.lat;
    }

    // Typed grid coordinates are the new point: northing 5000 and easting -2000 are 0.5 and -0.2 rad
    // in the tests' linear system.
    fx.services.coordinateMode = 1;
    CMapGrid grid;
    grid.m_nAlignment = 1;
    grid.m_dAlignLat = 88.0;
    CTestDriver::OnDialog(IDD_MAP_GRID,
                          [](CWnd* dlg)
                          {
                              auto* self = static_cast<CMapGridDlg*>(dlg);
                              CTestDriver::SetText(&self->m_align, IDC_GRID_NORTHING, L"5000");
                              CTestDriver::SetText(&self->m_align, IDC_GRID_EASTING, L"-2000");
                              dlg->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CMapGridDlg dialog(&grid, nullptr);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_NEAR(grid.m_dAlignLat, 0.5 * 180.0 / std::numbers::pi, 1e-9);
    EXPECT_NEAR(grid.m_dAlignLon, -0.2 * 180.0 / std::numbers::pi, 1e-9);
}
