// The menu bar's states through the real program: View > More Zoom Selections carries the map's
// To Images and Image Scale 1:1 commands, and a tap on a bar brings the measure tool's items (its
// Enable mark, Distances/Bearings and Clear and Start Over) and the line-editing items up to date.
#include "ShellTestUtil.h"

#include "mapcontrol/CMapControl.h"

namespace
{
UINT State(HMENU menu, int position)
{
    return ::GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION);
}

HMENU SubMenu(HMENU bar, int top, int second)
{
    HMENU t = ::GetSubMenu(bar, top);
    return t ? ::GetSubMenu(t, second) : nullptr;
}
} // namespace

TEST_F(ShellFixture, ZoomMenuCarriesTheMapsImageCommands)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"menus.udf"));
    HMENU zoom = SubMenu(app->GetMainFrame()->m_ModeBar.GetMenu(), 2, 4);
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(::GetMenuItemID(zoom, 6), 32886u);
    EXPECT_EQ(::GetMenuItemID(zoom, 7), 32887u);
    // No image is shown: both grey, while the map's own zoom items are enabled.
    app->GetMainFrame()->m_ModeBar.UpdateMenus();
    EXPECT_TRUE(State(zoom, 6) & MF_GRAYED);
    EXPECT_TRUE(State(zoom, 7) & MF_GRAYED);
    EXPECT_FALSE(State(zoom, 10) & MF_GRAYED);
}

TEST_F(ShellFixture, ABarTapUpdatesTheMeasureAndLineEditingItems)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"measure.udf"));
    CModeBar& bars = app->GetMainFrame()->m_ModeBar;
    HMENU measure = SubMenu(bars.GetMenu(), 4, 4);
    HMENU lines = SubMenu(bars.GetMenu(), 1, 7);
    ASSERT_TRUE(measure && lines);
    CMapControl* map = View()->GetMap();
    ASSERT_NE(map, nullptr);
    auto tapMenuBar = [&]
    {
        CDialogCommandBar* bar = bars.GetBar(0);
        ASSERT_NE(bar, nullptr);
        CTestDriver::Tap(bar, CPoint(2, 2));
        CTestDriver::DispatchPending();
    };

    map->StartMeasuring();
    tapMenuBar();
    EXPECT_TRUE(::GetMenuState(measure, ID_MEASURE_ENABLE, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(::GetMenuState(measure, ID_MEASURE_DISTANCES, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(State(measure, 5) & MF_GRAYED); // Clear and Start Over while measuring
    // Nothing selected on the map: Reverse Line and Line Offset are grey.
    EXPECT_TRUE(State(lines, 0) & MF_GRAYED);
    EXPECT_TRUE(State(lines, 1) & MF_GRAYED);

    map->StopMeasuring();
    tapMenuBar();
    EXPECT_FALSE(::GetMenuState(measure, ID_MEASURE_ENABLE, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(State(measure, 5) & MF_GRAYED);
}
