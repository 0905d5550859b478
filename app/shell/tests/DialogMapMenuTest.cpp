// The maps that dialogs embed show the "Menu" button, and what the user chooses there acts on that
// dialog's own map: Merge Features' map and the Map page of Point Select (Log At), through the
// program, with the stylus on the button and the menu item.
#include "ShellTestUtil.h"

#include "logging/CPointSelectDlg.h"
#include "mapcontrol/CMapControl.h"
#include "mapcontrol/CMergeFeaturesDlg.h"
#include "res/MapControlRes.h"
#include "res/NavigationRes.h"

#include "ui/TestDriver.h"

namespace
{
class DialogMapMenu : public ShellFixture
{
protected:
    void SetUp() override
    {
        UsePrivateRoot();
        ShellFixture::SetUp();
        StartFrame();
        ASSERT_TRUE(NewProject(L"mapmenu.udf"));
        View()->LayoutPanel(1);
        ASSERT_NE(View()->GetMap(), nullptr);
    }

    // The width of the area a map shows (map units).
    static double ShownWidth(const CMapControl& map)
    {
        const CRect& r = map.GetClientRectangle();
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        map.DeviceToWorld(r.left, r.top, x1, y1);
        map.DeviceToWorld(r.right, r.bottom, x2, y2);
        return std::fabs(x2 - x1);
    }

    // Taps the map's Menu button and "Zoom Out" in the menu it opens; the width the map shows
    // before and after.
    static std::pair<double, double> ZoomOutThroughMenu(CMapControl& map)
    {
        const bool shown = PumpUntil(
            [&]
            {
                map.UpdateWindow();
                return !map.m_rcMenuButton.IsRectEmpty();
            },
            std::chrono::seconds(10));
        EXPECT_TRUE(shown) << "the map shows no Menu button";
        const double before = ShownWidth(map);
        bool tapped = false;
        CTestDriver::OnText(L"Zoom Out",
                            [&](CWnd* menu) { tapped = CTestDriver::TapMenuItem(menu, L"Zoom Out"); });
        CTestDriver::Tap(&map, map.m_rcMenuButton.CenterPoint());
        CTestDriver::DispatchPending();
        map.UpdateWindow();
        EXPECT_TRUE(tapped) << "the Menu opened no Zoom Out";
        return {before, ShownWidth(map)};
    }
};
} // namespace

TEST_F(DialogMapMenu, MergeFeaturesMapZoomsFromItsMenu)
{
    std::pair<double, double> widths{0, 0};
    bool opened = false;
    CTestDriver::OnDialog(IDD_MERGE_FEATURES,
                          [&](CWnd* w)
                          {
                              opened = true;
                              widths = ZoomOutThroughMenu(static_cast<CMergeFeaturesDlg*>(w)->m_map);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    View()->SendMessage(WM_COMMAND, ID_MERGE_POLYGONS, 0);
    ASSERT_TRUE(opened);
    EXPECT_GT(widths.first, 0.0);
    EXPECT_GT(widths.second, widths.first * 1.2) << "Zoom Out widened the dialog's map";
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

TEST_F(DialogMapMenu, PointSelectMapPageZoomsFromItsMenu)
{
    std::pair<double, double> widths{0, 0};
    bool opened = false;
    CTestDriver::OnDialog(IDD_POINT_SELECT,
                          [&](CWnd* w)
                          {
                              opened = true;
                              auto* dlg = static_cast<CPointSelectDlg*>(w);
                              // Log At shows the Point, WayPoint and Map pages: the Map page is
                              // the third tab.
                              ASSERT_TRUE(CTestDriver::TapTab(&dlg->m_Tabs, dlg->m_nTab[3]));
                              CTestDriver::DispatchPending();
                              widths = ZoomOutThroughMenu(dlg->m_MapPage.m_Map);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    View()->SendMessage(WM_COMMAND, ID_LOG_AT, 0);
    ASSERT_TRUE(opened);
    EXPECT_GT(widths.first, 0.0);
    EXPECT_GT(widths.second, widths.first * 1.2) << "Zoom Out widened the page's map";
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
