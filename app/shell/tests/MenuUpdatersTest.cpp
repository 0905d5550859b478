// The menu bar's states through the real program: View > More Zoom Selections carries the map's
// To Images and Image Scale 1:1 commands, and a tap on a bar brings the measure tool's items (its
// Enable mark, Distances/Bearings and Clear and Start Over) and the line-editing items up to date.
#include "ShellTestUtil.h"

#include "mapcontrol/CMapControl.h"
#include "res/ShellRes.h"
#include "shell/CMainFrame.h"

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

// The mode bar's and the zoom bar's buttons show their names: with the stylus held on a button
// (the handheld's way), and with the mouse resting over one (as the display tells the bar). The
// tooltip goes when the stylus is lifted or the mouse leaves the bar.
TEST_F(ShellFixture, ModeAndZoomBarButtonsShowTheirNamesAsTooltips)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"tips.udf"));
    CModeBar& bars = app->GetMainFrame()->m_ModeBar;
    bars.ShowModeBarFeature(true);
    bars.ShowZoomBarFeature(true);
    CMainFrame* frame = app->GetMainFrame();
    if (!bars.m_bVisible[1])
        frame->SendMessage(WM_COMMAND, ID_TOGGLE_ZOOMBAR, 0);
    if (!bars.m_bVisible[2])
        frame->SendMessage(WM_COMMAND, ID_TOGGLE_MODEBAR, 0);
    CTestDriver::DispatchPending();
    const auto tipText = [](CDialogCommandBar* bar)
    {
        HWND tip = bar->GetTooltipWindow();
        CString text;
        if (tip)
        {
            wchar_t buffer[128] = {};
            ::GetWindowText(tip, buffer, 128);
            text = buffer;
        }
        return text;
    };
    const auto centre = [](CDialogCommandBar* bar, UINT command)
    {
        CRect rc;
        bar->GetItemRect(bar->CommandToIndex(command), &rc);
        return rc.CenterPoint();
    };
    const struct
    {
        int bar;
        UINT command;
        const wchar_t* name;
    } cases[] = {{1, 32797, L"Zoom In"},
                 {1, 32827, L"Zoom Everything"},
                 {2, 32781, L"Log a Point"},
                 {2, 32842, L"Active Layer"}};
    for (const auto& c : cases)
    {
        CDialogCommandBar* bar = bars.GetBar(c.bar);
        ASSERT_NE(bar, nullptr);
        ASSERT_GE(bar->CommandToIndex(c.command), 0);
        const CPoint at = centre(bar, c.command);
        // Held: the name shows while the stylus stays down; lifted, it goes.
        CTestDriver::StylusDown(bar, at);
        EXPECT_TRUE(PumpUntil([&] { return !tipText(bar).IsEmpty(); }, std::chrono::seconds(10)));
        EXPECT_EQ(tipText(bar), CString(c.name));
        CTestDriver::StylusMove(bar, CPoint(-50, -50));
        CTestDriver::StylusUp(bar, CPoint(-50, -50));
        CTestDriver::DispatchPending();
        EXPECT_EQ(bar->GetTooltipWindow(), nullptr);
        // Hovered: the same name; the mouse leaving the bar takes it away.
        bar->PostMessage(WM_ORVA_HOVER, 0, MAKELPARAM(at.x, at.y));
        EXPECT_TRUE(PumpUntil([&] { return !tipText(bar).IsEmpty(); }, std::chrono::seconds(10)));
        EXPECT_EQ(tipText(bar), CString(c.name));
        bar->PostMessage(WM_ORVA_HOVER, 0, MAKELPARAM(0xFFFF, 0xFFFF));
        CTestDriver::DispatchPending();
        EXPECT_EQ(bar->GetTooltipWindow(), nullptr);
    }
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
