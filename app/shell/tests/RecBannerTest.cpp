// The macro recorder's "Rec" banner: the main frame's timer 77 draws it on the active map,
// alternately red and white, and leaves the script's banner text alone, so nothing of it stays on
// the map once recording stops, also after the settings are copied to the map again.
#include "ShellTestUtil.h"

#include "mapcontrol/CMapControl.h"
#include "mapcontrol/MapApp.h"
#include "ui/Gdi.h"

namespace
{
// Whether a pixel of the map's top rows has the colour.
bool TopRowsHold(CMapControl& map, COLORREF colour)
{
    CRect client;
    map.GetClientRect(&client);
    CClientDC dc(&map);
    for (int y = 1; y < 6; ++y)
        for (int x = 0; x < client.Width(); ++x)
            if (dc.GetPixel(x, y) == colour)
                return true;
    return false;
}
} // namespace

TEST_F(ShellFixture, RecBannerBlinksOnTheMapAndLeavesNothingBehind)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"rec.udf"));
    CMapControl* map = View()->GetMap();
    ASSERT_NE(map, nullptr);
    CMainFrame* frame = app->GetMainFrame();
    // The new project's map is drawn first: a paint still due would cover the banner.
    CTestDriver::DispatchPending();
    map->UpdateWindow();
    // The blink alternates from whatever phase it is in: of two ticks, one draws the banner red.
    frame->SendMessage(WM_TIMER, 77, 0);
    if (!TopRowsHold(*map, 0x0000FF))
        frame->SendMessage(WM_TIMER, 77, 0);
    EXPECT_TRUE(TopRowsHold(*map, 0x0000FF));
    frame->SendMessage(WM_TIMER, 77, 0);
    EXPECT_FALSE(TopRowsHold(*map, 0x0000FF)); // the next tick draws it white
    EXPECT_TRUE(app->m_ModeBoxText.IsEmpty());
    EXPECT_TRUE(GetMapApp().Settings().m_ModeBoxText.IsEmpty());
}
