// The map grid's alignment line through the program: Map Layers' grid row opens the Map Grid dialog,
// whose "Select Ln" opens Select Line over it; the line set there from two places typed on its
// Location page gives the grid its rotation, and a line with only one end gives none.
#include "ShellTestUtil.h"
#include "TestPaths.h"

#include "basemapui/CMapLayersDlg.h"
#include "logging/CSelectLineDlg.h"
#include "mapcontrol/CMapGridDlg.h"
#include "res/BasemapUiRes.h"
#include "res/MapControlRes.h"
#include "res/NavigationRes.h"

#include "foundation/FoundationServices.h"
#include "mapcontrol/CMapGrid.h"
#include "mapcontrol/MapApp.h"

#include <cwchar>
#include <filesystem>
#include <functional>

namespace
{
class GridLineRoad : public ShellFixture
{
protected:
    void SetUp() override
    {
        UsePrivateRoot();
        ShellFixture::SetUp();
        StartFrame();
        ASSERT_TRUE(NewProject(L"gridline.udf"));
        app->m_CoordSys = 1; // the program shows grid coordinates, in metres
        ASSERT_TRUE(FoundationServices().LatLonToGrid(0.8, 0.16, 0, x, y, z));
    }
    // Opens the Map Grid dialog as Map Layers' properties of the grid row, presses Select Ln on its
    // alignment page and reads the rotation it then shows.
    CString RotationFromSelectedLine()
    {
        CString rotation;
        CTestDriver::OnDialog(IDD_MAP_GRID,
                              [&](CWnd* w)
                              {
                                  auto* dlg = static_cast<CMapGridDlg*>(w);
                                  CTestDriver::TapTab(w->GetDlgItem(1000), 2);
                                  CTestDriver::PressButton(&dlg->m_align, IDC_GRID_SELECT_LINE);
                                  rotation = CTestDriver::GetText(&dlg->m_align, IDC_GRID_ROTATION);
                                  w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                              });
        CTestDriver::OnDialog(IDD_MAP_LAYERS,
                              [](CWnd* w)
                              {
                                  auto* d = static_cast<CMapLayersDlg*>(w);
                                  for (size_t i = 0; i < d->GetRows().size(); ++i)
                                      if (d->GetRows()[i].kind == LAYER_ROW_GRID)
                                      {
                                          d->SelectRow(static_cast<int>(i));
                                          d->OnLayerProperties();
                                          break;
                                      }
                                  static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                              });
        // Map Layers closed without changes of its own still offers to save the configuration.
        CTestDriver::OnText(L"Do you want to save the basemap configuration",
                            [](CWnd* box) { CTestDriver::PressButton(box, IDC_MSG_NO); });
        View()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
        return rotation;
    }
    // Answers Select Line: the ends typed on its Location page (the end only when `both`).
    void AnswerLine(double dx, double dy, bool both)
    {
        CTestDriver::OnDialog(IDD_SELECT_LINE,
                              [this, dx, dy, both](CWnd* w)
                              {
                                  auto* dlg = static_cast<CLineSelectDlg*>(w);
                                  CTestDriver::TapTab(&dlg->m_Tabs, dlg->m_nTab[2]);
                                  CTestDriver::DispatchPending();
                                  const auto type = [&](double e, double n)
                                  {
                                      CString t;
                                      t.Format(L"%.2f", e);
                                      CTestDriver::SetText(&dlg->m_LocationPage, IDC_SEL_EAST, t);
                                      t.Format(L"%.2f", n);
                                      CTestDriver::SetText(&dlg->m_LocationPage, IDC_SEL_NORTH, t);
                                  };
                                  type(x, y);
                                  CTestDriver::PressButton(w, IDC_LSEL_SET_START);
                                  if (both)
                                  {
                                      type(x + dx, y + dy);
                                      CTestDriver::PressButton(w, IDC_LSEL_SET_END);
                                  }
                                  w->SendMessage(WM_COMMAND, IDOK, 0);
                              });
    }

    // Opens the Map Grid dialog from Map Layers' grid row and lets the step look at it.
    void OnMapGridDialog(const std::function<void(CMapGridDlg*)>& step)
    {
        CTestDriver::OnDialog(IDD_MAP_GRID,
                              [&](CWnd* w)
                              {
                                  step(static_cast<CMapGridDlg*>(w));
                                  w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                              });
        CTestDriver::OnDialog(IDD_MAP_LAYERS,
                              [](CWnd* w)
                              {
                                  auto* d = static_cast<CMapLayersDlg*>(w);
                                  for (size_t i = 0; i < d->GetRows().size(); ++i)
                                      if (d->GetRows()[i].kind == LAYER_ROW_GRID)
                                      {
                                          d->SelectRow(static_cast<int>(i));
                                          d->OnLayerProperties();
                                          break;
                                      }
                                  static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                              });
        CTestDriver::OnText(L"Do you want to save the basemap configuration",
                            [](CWnd* box) { CTestDriver::PressButton(box, IDC_MSG_NO); });
        View()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
    }

    double x = 0, y = 0, z = 0;
};

// The text a caption of a page shows once the page is painted.
CString Caption(CWnd* page, int id)
{
    page->UpdateWindow();
    CTestDriver::DispatchPending();
    return CTestDriver::GetText(page, id);
}
} // namespace

// With feet and projected coordinates, the grid's spacing and alignment point are shown in feet
// and as northing and easting, and the captions say so.
TEST_F(GridLineRoad, CaptionsNameTheDisplayUnitAndTheCoordinateKind)
{
    app->m_Units = 1; // Feet (US)
    GetMapApp().m_MapGrid.m_dUserSpacing = 100.0;
    CString spacing, spacingUnit, north, east, northUnit, eastUnit;
    OnMapGridDialog(
        [&](CMapGridDlg* dlg)
        {
            CTestDriver::TapTab(dlg->GetDlgItem(1000), 1);
            spacing = CTestDriver::GetText(&dlg->m_spacing, IDC_GRID_SPACING);
            spacingUnit = Caption(&dlg->m_spacing, IDC_GRID_SPACING_UNIT);
            CTestDriver::TapTab(dlg->GetDlgItem(1000), 2);
            north = Caption(&dlg->m_align, IDC_GRID_NORTHING_CAPTION);
            east = Caption(&dlg->m_align, IDC_GRID_EASTING_CAPTION);
            northUnit = Caption(&dlg->m_align, IDC_GRID_UNIT_N);
            eastUnit = Caption(&dlg->m_align, IDC_GRID_UNIT_E);
            std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
            CTestDriver::SaveSnapshot(dlg, ORVA_SNAPSHOT_DIR "/grid_align_feet.png");
        });
    // 100 m is 328.08 US survey feet (3937/1200 ft to the metre).
    EXPECT_NEAR(std::wcstod(spacing, nullptr), 100.0 * 3937.0 / 1200.0, 0.01) << spacing.GetString();
    EXPECT_EQ(spacingUnit, CString(L"ft"));
    EXPECT_EQ(north, CString(L"North:"));
    EXPECT_EQ(east, CString(L"East:"));
    EXPECT_EQ(northUnit, CString(L"ft"));
    EXPECT_EQ(eastUnit, CString(L"ft"));
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

TEST_F(GridLineRoad, TheSelectedLineGivesTheGridItsRotation)
{
    // A line 100 m east and 100 m north: 45 degrees from east.
    AnswerLine(100, 100, true);
    EXPECT_NEAR(std::wcstod(RotationFromSelectedLine(), nullptr), 45.0, 1e-3);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());

    // Only its start: the grid cannot be rotated by it, and says so.
    AnswerLine(0, 0, false);
    int said = 0;
    CTestDriver::OnText(L"A new rotation was not selected.",
                        [&](CWnd* box)
                        {
                            ++said;
                            CTestDriver::PressButton(box, IDCANCEL); // its OK button
                        });
    RotationFromSelectedLine();
    EXPECT_EQ(said, 1);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());

    // Select Line cancelled: the rotation the page shows stays.
    CTestDriver::OnDialog(IDD_SELECT_LINE, [](CWnd* w) { w->SendMessage(WM_COMMAND, IDCANCEL, 0); });
    const CString kept = RotationFromSelectedLine();
    EXPECT_NE(std::wcstod(kept, nullptr), 45.0) << "the cancelled line rotated the grid";
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
