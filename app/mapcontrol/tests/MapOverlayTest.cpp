// The segment cache, the fill rule, the limited display, the measuring tool, the scale bar, the
// Menu button, the banner and the GPS fixes (cursor tick, follow, navigation trail).
#include "GpsFixUtil.h"
#include "MapTestUtil.h"

#include <gtest/gtest.h>

using namespace maptest;

namespace
{
int Dx(double x)
{
    return 1 + static_cast<int>(x);
}
int Dy(double y)
{
    return 1 + static_cast<int>(318 - y);
}

std::vector<std::pair<double, double>> Straight(int n, double x0, double y, double step)
{
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < n; ++i)
        points.emplace_back(x0 + i * step, y);
    return points;
}

class MapOverlayTest : public ::testing::Test
{
protected:
    MapFixture fx;
};

std::vector<int> Counts(const std::vector<CSegmentBox>& boxes)
{
    std::vector<int> counts;
    for (const CSegmentBox& b : boxes)
        counts.push_back(b.count);
    return counts;
}
} // namespace

// 41 positions make runs of 20, 20 and 3 starting at 0, 19 and 38; 20 more give 20, 20, 20, 4,
// whether the Log by Interval map extends the cached runs or another map rebuilds them.
TEST_F(MapOverlayTest, SegmentBoxesOfTwentyPositions)
{
    CUdfFeatureRecord* line = fx.AddFeature(UDF_KIND_LINE, Straight(41, 0, 10, 1));
    auto map = fx.CreateMap();
    MapFixture::Paint(*map);
    CFeatureDrawEntry* entry = CMapControl::FindDrawEntry(line->GetId());
    std::vector<CSegmentBox>* boxes = map->GetSegmentBoxes(entry);
    ASSERT_NE(boxes, nullptr);
    EXPECT_EQ(Counts(*boxes), (std::vector<int>{20, 20, 3}));
    EXPECT_EQ((*boxes)[1].first, 19);
    EXPECT_EQ((*boxes)[2].first, 38);
    EXPECT_DOUBLE_EQ((*boxes)[1].box.GetMinX(), 19.0);
    EXPECT_DOUBLE_EQ((*boxes)[1].box.GetMaxX(), 38.0);
    for (bool interval : {true, false})
    {
        map->m_bIntervalLogMap = interval;
        for (int i = 0; i < 20; ++i)
        {
            const std::uint32_t id = fx.nextPointId++;
            CUdfPointRecord* p = MakePoint(41 + i + (interval ? 0 : 20), 10, line->GetId(), id);
            line->m_Points.AddTail(p);
            CMapControl::AddPoint(p);
        }
        boxes = map->GetSegmentBoxes(entry);
        if (interval)
            EXPECT_EQ(Counts(*boxes), (std::vector<int>{20, 20, 20, 4}));
        else
            EXPECT_EQ(Counts(*boxes), (std::vector<int>{20, 20, 20, 20, 5}));
        EXPECT_DOUBLE_EQ(boxes->back().box.GetMaxX(), interval ? 60.0 : 80.0);
    }
    EXPECT_EQ(map->GetSegmentBoxes(nullptr), nullptr);
    CUdfFeatureRecord* point = fx.AddFeature(UDF_KIND_POINT, {{1, 1}});
    CMapControl::AddFeature(point);
    EXPECT_EQ(map->GetSegmentBoxes(CMapControl::FindDrawEntry(point->GetId())), nullptr);
}

// The symbols the passes draw paint exactly the pixels of the point-symbol shapes, and a long
// line culled in runs of 20 is stroked along its whole length.
TEST_F(MapOverlayTest, PassSymbolsMatchTheShapesAndRunsJoin)
{
    auto map = fx.CreateMap();
    for (int style : {32, 33, 34, 36, 37})
    {
        CDC a, b;
        CBitmap ba, bb;
        a.CreateCompatibleDC(nullptr);
        b.CreateCompatibleDC(nullptr);
        ba.CreateBitmap(40, 40, 1, 32, nullptr);
        bb.CreateBitmap(40, 40, 1, 32, nullptr);
        CBitmap* oa = a.SelectObject(&ba);
        CBitmap* ob = b.SelectObject(&bb);
        CBrush red(RGB(255, 0, 0));
        for (CDC* dc : {&a, &b})
        {
            dc->PatBlt(0, 0, 40, 40, WHITENESS);
            dc->SelectStockObject(BLACK_PEN);
            dc->SelectObject(&red);
        }
        CMapControl::DrawPointSymbol(&a, 20, 20, 4, style);
        CDrawPosition position;
        map->DrawLoggedPoint(&b, position, 20, 20, nullptr, 4, style, CString());
        for (int x = 0; x < 40; ++x)
            for (int y = 0; y < 40; ++y)
                ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y)) << style << " at " << x << "," << y;
        a.SelectStockObject(WHITE_BRUSH);
        b.SelectStockObject(WHITE_BRUSH);
        a.SelectObject(oa);
        b.SelectObject(ob);
    }
    // A 61-position line from X = 10 to 220 along Y = 100 (runs of 20 joined).
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i <= 60; ++i)
        points.emplace_back(10 + i * 3.5, 100 + (i % 2));
    fx.AddFeature(UDF_KIND_LINE, points);
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    int gaps = 0;
    for (int x = Dx(10); x < Dx(220); ++x)
        gaps += IsWhite(MapFixture::WindowPixel(*map, x, Dy(100))) &&
                IsWhite(MapFixture::WindowPixel(*map, x, Dy(101)));
    EXPECT_EQ(gaps, 0);
}

// Above 250 logged points the symbols are hollow unless "Fill" is on.
TEST_F(MapOverlayTest, SymbolsHollowAbove250PointsUnlessFillIsOn)
{
    CUdfDisplayOptions& options = GetMapApp().UdfDisplayOptions();
    options.m_bUse = 1;
    options.m_Color = RGB(0, 0, 255);
    fx.AddFeature(UDF_KIND_POINT, {{60, 250}});
    fx.AddFeature(UDF_KIND_LINE, Straight(250, 1000, 1000, 1));
    auto map = fx.CreateMap();
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    ASSERT_EQ(CMapControl::GetLoggedPointCount(), 251);
    EXPECT_TRUE(IsWhite(MapFixture::WindowPixel(*map, Dx(60), Dy(250))));
    EXPECT_EQ(MapFixture::WindowPixel(*map, Dx(60) - 3, Dy(250)), 0u);
    options.m_bFill = 1;
    map->RequestRedraw();
    MapFixture::Paint(*map);
    EXPECT_EQ(MapFixture::WindowPixel(*map, Dx(60), Dy(250)), static_cast<COLORREF>(RGB(0, 0, 255)));
}

// The limited display takes 100 positions, newest first, from the highest feature ids down.
TEST_F(MapOverlayTest, LimitedDisplayShowsTheNewestHundredPositions)
{
    fx.AddFeature(UDF_KIND_LINE, Straight(90, 10, 100, 2)); // id 1: X 10 .. 188
    fx.AddFeature(UDF_KIND_LINE, Straight(60, 10, 200, 2)); // id 2: X 10 .. 128
    auto map = fx.CreateMap();
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    map->SetDisplayLimit(1);
    MapFixture::Paint(*map);
    // Feature 2 whole; of feature 1 the newest 40 (positions 50 to 89, X from 110).
    EXPECT_FALSE(IsWhite(MapFixture::PicturePixel(*map, Dx(10) - 3, Dy(200))));
    EXPECT_FALSE(IsWhite(MapFixture::PicturePixel(*map, Dx(110) - 3, Dy(100) - 3)));
    EXPECT_TRUE(IsWhite(MapFixture::PicturePixel(*map, Dx(100), Dy(100))));
    EXPECT_TRUE(IsWhite(MapFixture::PicturePixel(*map, Dx(20), Dy(100) - 3)));
    EXPECT_EQ(map->m_nHitTolerance, 2 * 3 + 10);
}

// The measuring tool: segments of 30 pixels or more get a label; the totals box takes the scale
// bar's corner and has an area line only for a real area.
TEST_F(MapOverlayTest, MeasuringLabelsAndTotals)
{
    auto map = fx.CreateMap();
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    map->StartMeasuring();
    auto labelled = [&](double length)
    {
        map->m_measurePoints = {CPoint2D(20, 200), CPoint2D(20 + length, 200)};
        map->Redraw();
        const int mx = (Dx(20) + Dx(20 + length)) / 2;
        return MapFixture::WindowPixel(*map, mx, Dy(200) - 5) == 0x80FFFFu ||
               MapFixture::WindowPixel(*map, mx, Dy(200) + 4) == 0x80FFFFu;
    };
    EXPECT_FALSE(labelled(29));
    EXPECT_TRUE(labelled(30));
    const int lineHeight = map->m_rcScaleBar.Height();
    EXPECT_EQ(map->m_rcScaleBar.left, 5);
    EXPECT_EQ(map->m_rcScaleBar.bottom, 315);
    map->m_measurePoints = {CPoint2D(20, 200), CPoint2D(60, 200), CPoint2D(100, 200)};
    map->Redraw();
    EXPECT_EQ(map->m_rcScaleBar.Height(), lineHeight) << "collinear points: no area line";
    map->m_measurePoints = {CPoint2D(20, 200), CPoint2D(60, 200), CPoint2D(60, 240)};
    map->Redraw();
    EXPECT_GT(map->m_rcScaleBar.Height(), lineHeight + 5) << "an area line";
    map->m_measurePoints.clear();
    map->Redraw();
    EXPECT_EQ(map->m_rcScaleBar.Height(), lineHeight);
}

// Scale bar lengths: a quarter-width of 1234 m shows 1000 m; of 0.37 m shows 0.37 m.
TEST_F(MapOverlayTest, ScaleBarRoundsItsLength)
{
    auto map = fx.CreateMap();
    struct Case
    {
        double width, shown;
    };
    for (const Case& c : {Case{4936, 1000}, Case{1.48, 0.37}, Case{440, 100}, Case{30, 7}})
    {
        MapFixture::ShowWindow(*map, 0, c.width, 0, c.width * 318 / 238);
        const int end = 5 + static_cast<int>(1 + c.shown / (c.width / 238) + 0.5);
        EXPECT_EQ(MapFixture::WindowPixel(*map, end - 3, 311), 0x4080FFu) << c.width;
        EXPECT_NE(MapFixture::WindowPixel(*map, end + 1, 311), 0x4080FFu) << c.width;
    }
}

// "Menu" only on maps that ask for it, never while the display is limited; the banner shows the
// script's text, else "GPS Emulation" unless the GPS is off.
TEST_F(MapOverlayTest, MenuButtonAndBanner)
{
    CMapApp& app = GetMapApp();
    auto map = fx.CreateMap();
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    EXPECT_TRUE(map->m_rcMenuButton.IsRectEmpty());
    map->m_bShowMenuButton = true;
    map->Redraw();
    EXPECT_FALSE(map->m_rcMenuButton.IsRectEmpty());
    EXPECT_EQ(map->m_rcMenuButton.right, 239 - 4 + 5);
    EXPECT_TRUE(map->m_rcBanner.IsRectEmpty());
    app.Settings().m_ModeBoxText = L"Survey";
    map->Redraw();
    ASSERT_FALSE(map->m_rcBanner.IsRectEmpty());
    EXPECT_NEAR((map->m_rcBanner.left + map->m_rcBanner.right) / 2.0, 120, 2);
    EXPECT_EQ(MapFixture::WindowPixel(*map, map->m_rcBanner.left + 1, map->m_rcBanner.top + 1), 255u);
    app.Settings().m_ModeBoxText.Empty();
    app.isGpsEmulation = [] { return true; };
    map->Redraw();
    EXPECT_FALSE(map->m_rcBanner.IsRectEmpty());
    app.Settings().m_NoGps = true;
    map->Redraw();
    EXPECT_TRUE(map->m_rcBanner.IsRectEmpty());
    map->SetDisplayLimit(1);
    MapFixture::Paint(*map);
    EXPECT_TRUE(map->m_rcMenuButton.IsRectEmpty());
}

// A valid fix starts the tick and is drawn by it; an invalid one changes nothing; with "Follow"
// the map pans (keeping its scale) or zooms to everything again after a zoom to everything.
// The banner is centred at the top of the map where it fits. Where the centred banner would
// cover the coordinate box of a manual position, it stands right of the box, or below it when the
// map has no room beside it; a text wider than the map is centred with a negative offset, its
// ends clipped by the window.
TEST_F(MapOverlayTest, BannerIsCentredAtTheTopClearOfTheCoordinateBox)
{
    CMapApp& app = GetMapApp();
    auto map = fx.CreateMap();
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    app.Settings().m_StylusMode = 0;
    app.Settings().m_LastManualX = 100;
    app.Settings().m_LastManualY = 150;
    enum Place
    {
        Centred,
        RightOfTheBox,
        BelowTheBox
    };
    const struct
    {
        const wchar_t* text;
        Place place;
        bool widerThanTheMap;
    } cases[] = {
        {L"Survey", Centred, false},
        {L"Survey west", RightOfTheBox, false},
        {L"A mode text much wider than the whole map window is", BelowTheBox, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.place);
        app.Settings().m_ModeBoxText = c.text;
        // Without a manual position there is no box, and the banner is centred.
        app.Settings().m_ManualPositionValid = false;
        map->Redraw();
        ASSERT_TRUE(map->m_rcCoordBox.IsRectEmpty());
        const CRect client = map->m_rcClient;
        const CRect centred = map->m_rcBanner;
        // The measured text grown by 3 pixels each side and 1 above and below, from the top.
        EXPECT_EQ(centred.top, client.top - 1);
        EXPECT_NEAR((centred.left + centred.right) / 2.0, client.left + client.Width() / 2.0, 1);
        EXPECT_EQ(centred.left < client.left, c.widerThanTheMap);
        EXPECT_EQ(centred.right > client.right, c.widerThanTheMap);

        app.Settings().m_ManualPositionValid = true;
        map->Redraw();
        const CRect coords = map->m_rcCoordBox;
        ASSERT_FALSE(coords.IsRectEmpty()) << "the manual position's box is shown";
        EXPECT_EQ(coords.left, client.left + 12);
        const CRect banner = map->m_rcBanner;
        CRect overlap;
        EXPECT_FALSE(overlap.IntersectRect(&banner, &coords)) << "the banner covers the coordinate box";
        EXPECT_EQ(overlap.IntersectRect(&centred, &coords) != FALSE, c.place != Centred);
        EXPECT_EQ(banner.Size(), centred.Size());
        switch (c.place)
        {
        case Centred:
            EXPECT_EQ(banner, centred);
            break;
        case RightOfTheBox:
            EXPECT_EQ(banner.top, centred.top);
            EXPECT_EQ(banner.left, coords.right + 4);
            EXPECT_LE(banner.right, client.right);
            break;
        case BelowTheBox:
            EXPECT_EQ(banner.left, centred.left);
            EXPECT_EQ(banner.top, coords.bottom + 4);
            break;
        }
    }
}

// The "Drawing Basemap" mark stands at the bottom right of the map; on a map too narrow for it
// beside the scale bar (the legend beside the map) it stands above the scale bar instead of
// covering its unit.
TEST_F(MapOverlayTest, BusyMarkKeepsClearOfTheScaleBar)
{
    for (const int width : {240, 110})
    {
        SCOPED_TRACE(width);
        auto map = fx.CreateMap();
        map->MoveWindow(0, 0, width, 320, FALSE);
        MapFixture::ShowWindow(*map, 0, 238, 0, 318);
        map->Redraw();
        const CRect bar = map->m_rcScaleBar;
        ASSERT_FALSE(bar.IsRectEmpty());
        CDC* dc = map->GetDC();
        map->DrawBusyMark(dc);
        map->ReleaseDC(dc);
        const CRect mark = map->m_rcLegend;
        const CRect client = map->m_rcClient;
        CRect overlap;
        EXPECT_FALSE(overlap.IntersectRect(&mark, &bar)) << "the mark covers the scale bar";
        EXPECT_EQ(mark.right, client.right - 1);
        if (width == 240)
            EXPECT_EQ(mark.bottom, client.bottom - 1) << "a wide map keeps the mark at its bottom";
        else
            EXPECT_EQ(mark.bottom, bar.top - 1);
    }
}

TEST_F(MapOverlayTest, GpsFixesTickAndFollow)
{
    CMapApp& app = GetMapApp();
    auto map = fx.CreateMap();
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    auto fix = MakeGpsFix(100 / kScale, 50 / kScale, true);
    map->OnUpdate(HINT_GPS_DATA, reinterpret_cast<LPARAM>(fix.get()));
    EXPECT_TRUE(map->m_bHaveGpsPosition);
    EXPECT_TRUE(map->m_bTickTimerRunning);
    EXPECT_NEAR(map->m_gpsPosition.GetX(), 50, 1e-9);
    auto invalid = MakeGpsFix(200 / kScale, 200 / kScale, false);
    map->OnUpdate(HINT_GPS_DATA, reinterpret_cast<LPARAM>(invalid.get()));
    EXPECT_NEAR(map->m_gpsPosition.GetX(), 50, 1e-9);

    map->m_bZoomedToAll = false; // the view was set by hand, not by a zoom to everything
    // Off the window, follow off: the view stays.
    auto far = MakeGpsFix(100 / kScale, 1000 / kScale, true);
    map->OnUpdate(HINT_GPS_DATA, reinterpret_cast<LPARAM>(far.get()));
    EXPECT_NEAR(map->GetTransformer().GetMinWorldX(), 0, 1e-6);
    // Follow on: a pan that centres the position and keeps the width.
    app.Settings().m_FollowLocation = true;
    map->OnUpdate(HINT_GPS_DATA, reinterpret_cast<LPARAM>(far.get()));
    EXPECT_NEAR(map->GetTransformer().GetMinWorldX(), 1000 - 119, 1e-6);
    EXPECT_NEAR(map->GetTransformer().GetMaxWorldX(), 1000 + 119, 1e-6);
    // After a zoom to everything the map zooms to everything again, GPS position included.
    fx.AddFeature(UDF_KIND_POINT, {{0, 0}});
    map->Reinitialise(true);
    map->ZoomToAll();
    auto farther = MakeGpsFix(0, 5000 / kScale, true);
    map->OnUpdate(HINT_GPS_DATA, reinterpret_cast<LPARAM>(farther.get()));
    EXPECT_GT(map->GetTransformer().GetMaxWorldX(), 5000);
    EXPECT_LT(map->GetTransformer().GetMinWorldX(), 0);

    // No project open: the tick stops.
    app.isProjectOpen = [] { return false; };
    map->OnUpdate(HINT_GPS_DATA, reinterpret_cast<LPARAM>(fix.get()));
    EXPECT_FALSE(map->m_bTickTimerRunning);
    app.isProjectOpen = [] { return true; };
    app.Settings().m_FollowLocation = false;
}

// In a navigation display each new fix adds a trail position, drawn at once into the picture;
// a fix at exactly the same place adds none.
TEST_F(MapOverlayTest, NavigationTrail)
{
    auto map = fx.CreateMap();
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    map->SetNavTarget(GridPosition(200, 200, 0));
    EXPECT_TRUE(map->m_bNavDisplay);
    auto a = MakeGpsFix(100 / kScale, 50 / kScale, true, 0.0, 1.5);
    auto b = MakeGpsFix(100 / kScale, 80 / kScale, true, 0.0, 1.5);
    map->OnUpdate(HINT_GPS_DATA, reinterpret_cast<LPARAM>(a.get()));
    map->OnUpdate(HINT_GPS_DATA, reinterpret_cast<LPARAM>(a.get()));
    EXPECT_EQ(map->m_loggedList.size(), 1u);
    map->OnUpdate(HINT_GPS_DATA, reinterpret_cast<LPARAM>(b.get()));
    EXPECT_EQ(map->m_loggedList.size(), 2u);
    EXPECT_DOUBLE_EQ(map->m_dNavSpeed, 1.5);
    // The 3 x 3 dot and the segment between the two fixes, in the picture.
    EXPECT_EQ(MapFixture::PicturePixel(*map, Dx(50) + 1, Dy(100) + 1), 0u);
    EXPECT_EQ(MapFixture::PicturePixel(*map, Dx(65), Dy(100)), 0u);
    for (int i = 0; i < 305; ++i)
        map->AddTrailPosition(GridPosition(i, 10, 0));
    EXPECT_EQ(map->m_loggedList.size(), 300u);
}

namespace
{
struct TestRoute : IMapNavRoute
{
    CPolyline line;
    bool IsDrawn() const override { return true; }
    const CPolyline& GetPolyline() const override { return line; }
    bool GetExtents(CBoundingBox& box) const override
    {
        CRect2D r;
        if (!line.GetExtents(r))
            return false;
        box = CBoundingBox(r.GetMinX(), r.GetMaxX(), r.GetMinY(), r.GetMaxY());
        return true;
    }
};
} // namespace

// The navigation line: red over a black outline, clipped to the window edge, stations numbered
// only when they are more than 15 pixels apart; the line from the newest trail position to the
// target; a route drawn the same way.
TEST_F(MapOverlayTest, NavigationOverlay)
{
    auto map = fx.CreateMap();
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    CMapNavLine line;
    line.m_start = CPoint2D(20, 250);
    line.m_end = CPoint2D(400, 250); // beyond the right edge
    line.m_dInterval = 50;
    line.m_nStations = 3;
    map->SetNavLine(line, false);
    map->AddTrailPosition(GridPosition(100, 100, 0));
    map->Redraw();
    const std::string path = SnapshotPath("map_navigation_line.png");
    GetWindowSurface(map->m_hWnd)->SavePng(path.c_str());
    // Red core (width 3) on the line, black outline 2 pixels off it.
    EXPECT_EQ(MapFixture::WindowPixel(*map, Dx(45), Dy(250)), static_cast<COLORREF>(RGB(255, 0, 0)));
    EXPECT_EQ(MapFixture::WindowPixel(*map, Dx(45), Dy(250) - 2), 0u);
    // Station 1 at X = 70: a red circle; its label box 9 pixels right of it, light grey.
    EXPECT_EQ(MapFixture::WindowPixel(*map, Dx(70), Dy(250)), static_cast<COLORREF>(RGB(255, 0, 0)));
    // The red line from the trail position (100, 100) to the target (the line's end).
    EXPECT_EQ(MapFixture::WindowPixel(*map, Dx(150), Dy(125)) & 0xFFFFFF,
              static_cast<COLORREF>(RGB(255, 0, 0)));

    // Stations 15 pixels apart or closer are not drawn.
    line.m_dInterval = 15;
    line.m_nStations = 10;
    map->SetNavLine(line, false);
    map->Redraw();
    EXPECT_EQ(MapFixture::WindowPixel(*map, Dx(35) + 9 + 3, Dy(250) - 3),
              MapFixture::WindowPixel(*map, 200, 20));

    TestRoute route;
    route.line.AddPoint(20, 40);
    route.line.AddPoint(200, 40);
    map->SetNavRoute(&route);
    map->SetNavLegPositions(CPoint2D(200, 40), CPoint2D(20, 40));
    map->Redraw();
    EXPECT_EQ(MapFixture::WindowPixel(*map, Dx(120), Dy(40)), static_cast<COLORREF>(RGB(255, 0, 0)));
    EXPECT_EQ(MapFixture::WindowPixel(*map, Dx(120), Dy(40) - 2), 0u);
    map->ZoomToRoute();
    EXPECT_NEAR(map->GetTransformer().GetMaxWorldX() - map->GetTransformer().GetMinWorldX(), 180 * 1.25,
                1e-6);
}

namespace
{
struct CountingCursor : IMapGpsCursor
{
    int draws = 0;
    void Draw(CDC*, const CTransformer&, const CRect&, CGeoPosition&, int*, bool, double, double) override
    {
        ++draws;
    }
};
} // namespace

// The 750 ms tick draws the GPS cursor only when nothing else is pending: not while a paint is
// due, not while the stylus is down, not without a fix.
TEST_F(MapOverlayTest, TickDrawsTheCursorOnlyWhenNothingIsPending)
{
    CountingCursor cursor;
    GetMapApp().m_pGpsCursor = &cursor;
    auto map = fx.CreateMap();
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    map->OnTick(0, 0);
    EXPECT_EQ(cursor.draws, 0) << "no fix yet";
    auto fix = MakeGpsFix(100 / kScale, 50 / kScale, true);
    map->OnUpdate(HINT_GPS_DATA, reinterpret_cast<LPARAM>(fix.get()));
    map->OnTick(0, 0);
    EXPECT_EQ(cursor.draws, 1);
    map->Invalidate(FALSE);
    map->OnTick(0, 0);
    EXPECT_EQ(cursor.draws, 1) << "a paint is pending";
    map->UpdateWindow();
    map->m_bDragging = true;
    map->OnTick(0, 0);
    EXPECT_EQ(cursor.draws, 1) << "the stylus is down";
    map->m_bDragging = false;
    map->OnTick(0, 0);
    EXPECT_EQ(cursor.draws, 2);
    map->OnUpdate(HINT_GPS_LOST, 0);
    map->OnTick(0, 0);
    EXPECT_EQ(cursor.draws, 2) << "the GPS was lost";
    map->DestroyWindow();
    EXPECT_FALSE(map->m_bTickTimerRunning);
    GetMapApp().m_pGpsCursor = nullptr;
}

namespace
{
// A cursor that blinks as the program's does: on an even count it draws a 7 x 7 block with the
// not-XOR pen at the position and remembers it, on an odd count it draws at the remembered place
// again, which takes the block off.
struct BlinkingCursor : IMapGpsCursor
{
    CPoint last;
    void Draw(CDC* dc, const CTransformer& transformer, const CRect&, CGeoPosition& position, int* state,
              bool, double, double) override
    {
        int counter = 0;
        int& blink = state ? *state : counter;
        if (blink % 2 == 0)
            last = transformer.WorldToDevice(position.GetX(), position.GetY());
        ++blink;
        dc->PatBlt(last.x - 3, last.y - 3, 7, 7, DSTINVERT);
    }
};
} // namespace

// While the cursor is shown, a paint of part of the map (another window closing over it) must not
// leave it behind: the next tick draws the cursor at the new fix, and only there.
TEST_F(MapOverlayTest, APartialPaintLeavesNoOldCursorBehind)
{
    BlinkingCursor cursor;
    GetMapApp().m_pGpsCursor = &cursor;
    auto map = fx.CreateMap();
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    const auto black = [&](double x, double y) { return MapFixture::WindowPixel(*map, Dx(x), Dy(y)) == 0u; };
    auto fixA = MakeGpsFix(250 / kScale, 50 / kScale, true);
    map->OnUpdate(HINT_GPS_DATA, reinterpret_cast<LPARAM>(fixA.get()));
    map->UpdateWindow();
    map->OnTick(0, 0);
    ASSERT_TRUE(black(50, 250)) << "the cursor is shown at the first fix";
    // Part of the map far from the cursor is painted again.
    const CRect part(Dx(150), Dy(60), Dx(200), Dy(20));
    map->InvalidateRect(&part, FALSE);
    map->UpdateWindow();
    auto fixB = MakeGpsFix(100 / kScale, 150 / kScale, true);
    map->OnUpdate(HINT_GPS_DATA, reinterpret_cast<LPARAM>(fixB.get()));
    map->UpdateWindow();
    map->OnTick(0, 0);
    EXPECT_TRUE(black(150, 100)) << "the cursor at the new fix";
    EXPECT_FALSE(black(50, 250)) << "a copy of the cursor stayed at the old fix";
    GetMapApp().m_pGpsCursor = nullptr;
}
