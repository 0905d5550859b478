// The map grid's alignment line through the program: Map Layers' grid row opens the Map Grid dialog,
// whose "Select Ln" opens Select Line over it; the line set there from two places typed on its
// Location page gives the grid its rotation, and a line with only one end gives none.
#include "ShellTestUtil.h"

#include "basemapui/CMapLayersDlg.h"
#include "logging/CSelectLineDlg.h"
#include "mapcontrol/CMapGridDlg.h"
#include "res/BasemapUiRes.h"
#include "res/MapControlRes.h"
#include "res/NavigationRes.h"

#include "foundation/FoundationServices.h"

#include <cwchar>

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

    double x = 0, y = 0, z = 0;
};
} // namespace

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
