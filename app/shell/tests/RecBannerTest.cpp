// The macro recorder's "Rec" banner: the main frame's timer 77 draws it on the active map,
// alternately red and white, and leaves the script's banner text alone, so nothing of it stays on
// the map once recording stops, also after the settings are copied to the map again.
#include "ShellTestUtil.h"

#include "mapcontrol/CMapControl.h"
#include "mapcontrol/MapApp.h"
#include "ui/Gdi.h"

#include <chrono>
#include <thread>

namespace
{
// Whether a pixel inside the banner's frame has the colour. The banner sits at the top, or beside
// or below the coordinate box when that is shown, so its own rectangle is where to look.
bool BannerHolds(CMapControl& map, COLORREF colour)
{
    CRect inside = map.m_rcBanner;
    inside.DeflateRect(1, 1);
    CClientDC dc(&map);
    for (int y = inside.top; y < inside.bottom; ++y)
        for (int x = inside.left; x < inside.right; ++x)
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
    // The paint waits for the background images' pass, which the raster thread ends with a
    // message: the map is composed, and takes a banner, only then.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (map->m_bInPaint && std::chrono::steady_clock::now() < limit)
    {
        CTestDriver::DispatchPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(map->m_bInPaint);
    // The blink alternates from whatever phase it is in: of two ticks, one draws the banner red.
    frame->SendMessage(WM_TIMER, 77, 0);
    if (!BannerHolds(*map, 0x0000FF))
        frame->SendMessage(WM_TIMER, 77, 0);
    ASSERT_FALSE(map->m_rcBanner.IsRectEmpty());
    EXPECT_TRUE(BannerHolds(*map, 0x0000FF));
    frame->SendMessage(WM_TIMER, 77, 0);
    EXPECT_FALSE(BannerHolds(*map, 0x0000FF)); // the next tick draws it white
    EXPECT_TRUE(app->m_ModeBoxText.IsEmpty());
    EXPECT_TRUE(GetMapApp().Settings().m_ModeBoxText.IsEmpty());
}
