// Zooms: factors, the range guard (0.001 and 1e7), the history ring, zoom to everything with its
// empty-map rules, zoom to a feature, to a box, geographic extents and the navigation zooms.
#include "MapTestUtil.h"

#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace maptest;

namespace
{
class MapZoomTest : public ::testing::Test
{
protected:
    MapZoomTest()
    {
        map = fx.CreateMap();
        MapFixture::Paint(*map);
    }
    // A view whose window is `width` map units wide (the height follows the 238 x 318 pixels).
    void View(double cx, double cy, double width)
    {
        const double height = width * 318.0 / 238.0;
        map->GetTransformer().Reset(map->GetClientRectangle(), cx - width / 2, cx + width / 2,
                                    cy + height / 2, cy - height / 2);
    }
    double Width() const
    {
        return map->GetTransformer().GetMaxWorldX() - map->GetTransformer().GetMinWorldX();
    }
    double CentreX() const
    {
        return (map->GetTransformer().GetMaxWorldX() + map->GetTransformer().GetMinWorldX()) / 2;
    }
    double CentreY() const
    {
        return (map->GetTransformer().GetMaxWorldY() + map->GetTransformer().GetMinWorldY()) / 2;
    }
    MapFixture fx;
    std::unique_ptr<CMapControl> map;
};
} // namespace

// Zoom in and out by 1.25 and 0.75 inside the limits; beyond them the view and the history stay.
TEST_F(MapZoomTest, ZoomInOutWithGuardLimits)
{
    struct Case
    {
        double width; // of the starting view; its height (max dimension) is width x 318 / 238
        bool zoomIn;
        bool accepted;
    };
    const double h = 318.0 / 238.0;
    for (const Case& c : {Case{1000, true, true}, Case{1000, false, true}, Case{0.0012 / h, true, false},
                          Case{0.0013 / h, true, true}, Case{9e6 / h, false, false},
                          Case{7e6 / h, false, true}, Case{9e6 / h, true, true}})
    {
        View(500, 500, c.width);
        const int count = map->m_nZoomHistoryCount;
        const double before = map->GetTransformer().GetMaxDimension();
        const bool result = c.zoomIn ? map->ZoomIn() : map->ZoomOut();
        EXPECT_EQ(result, c.accepted) << c.width << (c.zoomIn ? " in" : " out");
        const double expected = c.accepted ? before / (c.zoomIn ? 1.25 : 0.75) : before;
        EXPECT_NEAR(map->GetTransformer().GetMaxDimension(), expected, expected * 1e-9);
        EXPECT_EQ(map->m_nZoomHistoryCount, c.accepted ? std::min(count + 1, 19) : count);
    }
}

// After 25 committed views, 18 steps back are possible; the 19th does nothing. Stepping back and
// zooming again drops the views ahead.
TEST_F(MapZoomTest, HistoryBackAndForward)
{
    map->ResetZoomHistory();
    View(0, 0, 1000);
    map->PushZoomHistory(map->GetTransformer().GetAffine());
    EXPECT_FALSE(map->CanZoomPrevious());
    EXPECT_FALSE(map->CanZoomNext());
    for (int i = 0; i < 24; ++i)
        ASSERT_TRUE(i % 2 ? map->ZoomOut() : map->ZoomIn());
    EXPECT_EQ(map->m_nZoomHistoryCount, 19);
    int steps = 0;
    while (map->CanZoomPrevious() && steps < 30)
    {
        map->ZoomPrevious();
        ++steps;
    }
    EXPECT_EQ(steps, 18);
    const double oldest = Width();
    map->ZoomPrevious(); // nothing more
    EXPECT_DOUBLE_EQ(Width(), oldest);
    ASSERT_TRUE(map->CanZoomNext());
    map->ZoomNext();
    EXPECT_NEAR(Width(), oldest / (oldest < 1000 ? 0.75 : 1.25), 1e-6 * oldest);

    map->ResetZoomHistory();
    View(0, 0, 1000);
    map->PushZoomHistory(map->GetTransformer().GetAffine());
    map->ZoomIn();
    map->ZoomIn();
    map->ZoomPrevious();
    EXPECT_NEAR(Width(), 800, 1e-6);
    EXPECT_TRUE(map->CanZoomNext());
    map->ZoomOut();
    EXPECT_FALSE(map->CanZoomNext()) << "the second zoom-in is gone";
    EXPECT_NEAR(Width(), 800 / 0.75, 1e-6);
}

// Zoom to everything: one logged point is widened by 25 each side and an eighth: 62.5 wide.
TEST_F(MapZoomTest, ZoomToAllRules)
{
    struct Case
    {
        const char* what;
        bool point;
        int zone; // 0: not UTM
        bool badManual;
        double cx, cy;
    };
    const double rad = std::numbers::pi / 180.0;
    const Case cases[] = {
        {"single point", true, 0, false, 1000, 2000},
        {"empty, other system", false, 0, false, 0, 0},
        {"empty, UTM zone 10", false, 10, false, -123 * rad * kScale, 45 * rad * kScale},
        {"empty, UTM zone 20", false, 20, false, -64.5 * rad * kScale, 45 * rad * kScale},
        {"empty, UTM zone 9", false, 9, false, -128.5 * rad * kScale, 61.5 * rad * kScale},
        {"empty, UTM zone 60", false, 60, false, 177 * rad * kScale, 61.5 * rad * kScale},
        {"point and unconvertible manual position", true, 10, true, 1000, 2000},
    };
    for (const Case& c : cases)
    {
        CMapControl::FreeLoggedDrawing();
        CMapControl::RecomputeDataExtents();
        if (c.point)
        {
            CUdfFeatureRecord* f = fx.AddFeature(UDF_KIND_POINT, {{1000, 2000}});
            CMapControl::AddFeature(f);
        }
        CMapApp& app = GetMapApp();
        app.Settings().m_ZoneMethod = 0;
        app.Settings().m_ZoneHDatumNAD = 0;
        app.Settings().m_ZoneSysNAD = c.zone ? 3 : 1;
        app.Settings().m_ZoneNAD = c.zone;
        app.Settings().m_StylusMode = c.badManual ? 0 : 4;
        app.Settings().m_ManualPositionValid = c.badManual;
        app.Settings().m_LastManualX = 0;
        app.Settings().m_LastManualY = 20000; // latitude 2 rad: does not convert
        map->ZoomToAll();
        EXPECT_TRUE(map->m_bZoomedToAll);
        EXPECT_NEAR(Width(), 62.5, 1e-6) << c.what;
        EXPECT_NEAR(CentreX(), c.cx, 1e-6) << c.what;
        EXPECT_NEAR(CentreY(), c.cy, 1e-6) << c.what;
    }
}

// The default place of an empty UTM map that does not convert leaves the point (0, 0).
TEST_F(MapZoomTest, UnconvertibleDefaultPlaceFallsBackToTheOrigin)
{
    CMapControl::FreeLoggedDrawing();
    CMapControl::RecomputeDataExtents();
    CMapApp& app = GetMapApp();
    app.Settings().m_ZoneMethod = app.Settings().m_ZoneHDatumNAD = 0;
    app.Settings().m_ZoneSysNAD = 3;
    app.Settings().m_ZoneNAD = 10;
    fx.services.refuseProjection = true;
    map->ZoomToAll();
    fx.services.refuseProjection = false;
    EXPECT_NEAR(Width(), 62.5, 1e-6);
    EXPECT_NEAR(CentreX(), 0, 1e-6);
    EXPECT_NEAR(CentreY(), 0, 1e-6);
}

// Data 30,000 km apart: the first paint zooms to everything and meets the widest zoom the map
// allows. The paint completes, and the warning opens once, after it.
TEST(MapZoomWarning, TheFirstPaintsZoomWarningOpensOnceAfterThePaint)
{
    MapFixture fx;
    CMapControl::FreeLoggedDrawing();
    CMapControl::RecomputeDataExtents();
    for (double x : {0.0, 3e7})
        CMapControl::AddFeature(fx.AddFeature(UDF_KIND_POINT, {{x, 1000}}));
    std::unique_ptr<CMapControl> map = fx.CreateMap();
    MapFixture::Paint(*map);
    EXPECT_TRUE(fx.services.messages.empty()) << "a box opened inside the paint";
    EXPECT_TRUE(map->HasOffscreen()) << "the paint did not complete";
    // Paints asked for before the queue runs add no second warning.
    MapFixture::Paint(*map);
    map->ZoomToAll();
    CTestDriver::DispatchPending();
    ASSERT_EQ(fx.services.messages.size(), 1u);
    EXPECT_NE(fx.services.messages[0].Find(L"larger than the maximum allowed zoom"), -1);
    CMapControl::FreeLoggedDrawing();
    CMapControl::RecomputeDataExtents();
}

// Zoom to a point feature: a 50 x 50 window on it, whose area is kept as pending extents.
TEST_F(MapZoomTest, ZoomToFeatureAndBox)
{
    CUdfFeatureRecord* point = fx.AddFeature(UDF_KIND_POINT, {{500, 600}});
    map->ZoomToFeature(point);
    EXPECT_NEAR(Width(), 50, 1e-6);
    EXPECT_NEAR(CentreX(), 500, 1e-6);
    EXPECT_TRUE(map->m_bPendingExtents);
    EXPECT_FALSE(map->m_bZoomedToAll);

    CUdfFeatureRecord* line = fx.AddFeature(UDF_KIND_LINE, {{0, 0}, {1000, 500}});
    map->ZoomToFeature(line);
    EXPECT_NEAR(Width(), 1400, 1e-6) << "20 % margins on each side";

    EXPECT_TRUE(map->ZoomToBox(CBoundingBox(100, 100, 200, 200)));
    EXPECT_NEAR(Width(), 50, 1e-6) << "a point box grows by 25 on each side";
    EXPECT_FALSE(map->ZoomToBox(CBoundingBox(0, 2e7, 0, 2e7))) << "beyond 1e7";
    EXPECT_NEAR(Width(), 50, 1e-6);
}

// Geographic extents: the visible area in radians; without a view and without logged points an
// invalid box (callers keep their defaults).
TEST_F(MapZoomTest, GetAndSetExtents)
{
    View(1000, 2000, 238);
    CBoundingBox box;
    map->GetExtents(box);
    ASSERT_TRUE(box.IsValid());
    EXPECT_NEAR(box.MinX(), 881 / kScale, 1e-9);
    EXPECT_NEAR(box.MaxX(), 1119 / kScale, 1e-9);
    CBoundingBox pending(0.01, 0.02, 0.03, 0.04);
    map->SetExtents(pending);
    CBoundingBox still;
    map->GetExtents(still);
    EXPECT_EQ(still, box) << "the pending box applies at the next paint";
    MapFixture::Paint(*map);
    EXPECT_NEAR(CentreX(), 150, 1e-6);
    EXPECT_NEAR(CentreY(), 350, 1e-6);

    CMapControl::FreeLoggedDrawing();
    CMapControl::RecomputeDataExtents();
    CMapControl fresh; // no window, no view
    CBoundingBox none(1, 2, 3, 4);
    fresh.GetExtents(none);
    EXPECT_FALSE(none.IsValid());
}

namespace
{
// A navigation line from (0, 0) east to (length, 0).
CMapNavLine NavLine(double length, double interval, int stations)
{
    CMapNavLine line;
    line.m_start = CPoint2D(0, 0);
    line.m_end = CPoint2D(length, 0);
    line.m_dInterval = interval;
    line.m_nStations = stations;
    return line;
}
} // namespace

// Navigation zooms show at least 10 x 10 map units.
TEST_F(MapZoomTest, NavigationLineZooms)
{
    map->SetNavLine(NavLine(2, 1, 2), false);
    EXPECT_TRUE(map->m_bNavDisplay);
    map->ZoomToNavLine();
    EXPECT_NEAR(Width(), 10, 1e-6);
    EXPECT_NEAR(CentreX(), 1, 1e-6);
    map->ZoomToNavPosition(); // no GPS position: nothing
    EXPECT_NEAR(Width(), 10, 1e-6);
    map->SetNavLine(NavLine(400, 100, 4), false);
    map->m_gpsPosition = GridPosition(5, 3, 0);
    map->m_bHaveGpsPosition = true;
    map->ZoomToNavPosition(); // station 0: stations 0 (clamped) to 1
    EXPECT_NEAR(Width(), 100 * 1.25, 1e-6);
    EXPECT_NEAR(CentreX(), 50, 1e-6);
}

namespace
{
struct BoxRoute : IMapNavRoute
{
    CBoundingBox box;
    CPolyline line;
    bool IsDrawn() const override { return true; }
    const CPolyline& GetPolyline() const override { return line; }
    bool GetExtents(CBoundingBox& out) const override
    {
        out = box;
        return box.IsValid();
    }
};
} // namespace

// The line's end, a position past the last station, the route and the leg: each frame grows by
// an eighth on every side and is at least 10 map units across; without a GPS position the zooms
// that need it do nothing, and the route and leg zooms frame what they have.
TEST_F(MapZoomTest, NavigationZoomsToTheLineEndTheRouteAndTheLeg)
{
    map->SetNavLine(NavLine(400, 100, 4), false);

    View(-5000, -5000, 1000);
    map->ZoomToNavLineEnd(); // no GPS position: nothing
    EXPECT_NEAR(Width(), 1000, 1e-6);
    EXPECT_NEAR(CentreX(), -5000, 1e-6);

    map->m_gpsPosition = GridPosition(150, 30, 0);
    map->m_bHaveGpsPosition = true;
    map->ZoomToNavLineEnd(); // foot (150, 0) to the end (400, 0)
    EXPECT_NEAR(Width(), 250 * 1.25, 1e-6);
    EXPECT_NEAR(CentreX(), 275, 1e-6);
    EXPECT_NEAR(CentreY(), 0, 1e-6);
    EXPECT_FALSE(map->m_bZoomedToAll);

    // Station 6 lies past the last station (4): both neighbours clamp to station 4.
    map->m_gpsPosition = GridPosition(620, 5, 0);
    map->ZoomToNavPosition();
    EXPECT_NEAR(Width(), 10, 1e-6);
    EXPECT_NEAR(CentreX(), 400, 1e-6);

    // Route zooms need a route.
    map->m_bHaveGpsPosition = false;
    View(-5000, -5000, 1000);
    map->ZoomToRoute();
    map->ZoomToRouteLeg();
    EXPECT_NEAR(Width(), 1000, 1e-6);

    BoxRoute route;
    route.box = CBoundingBox(0, 80, 0, 40);
    map->SetNavRoute(&route);
    EXPECT_TRUE(map->m_bNavDisplay);
    map->ZoomToRoute(); // the route alone: 80 x 40, grown to 100 x 50
    EXPECT_NEAR(Width(), 100, 1e-6);
    EXPECT_NEAR(CentreX(), 40, 1e-6);
    EXPECT_NEAR(CentreY(), 20, 1e-6);

    map->SetNavLegPositions(CPoint2D(100, 100), CPoint2D(0, 0));
    map->ZoomToRouteLeg(); // the target alone: a point shown 10 x 10
    EXPECT_NEAR(Width(), 10, 1e-6);
    EXPECT_NEAR(CentreX(), 100, 1e-6);
    EXPECT_NEAR(CentreY(), 100, 1e-6);

    map->m_gpsPosition = GridPosition(200, 20, 0);
    map->m_bHaveGpsPosition = true;
    map->ZoomToRoute(); // the route widened to the GPS position: 200 x 40
    EXPECT_NEAR(Width(), 200 * 1.25, 1e-6);
    EXPECT_NEAR(CentreX(), 100, 1e-6);

    map->m_gpsPosition = GridPosition(60, 70, 0);
    map->ZoomToRouteLeg(); // GPS (60, 70) to the target (100, 100): 40 x 30
    EXPECT_NEAR(Width(), 40 * 1.25, 1e-6);
    EXPECT_NEAR(CentreX(), 80, 1e-6);
    EXPECT_NEAR(CentreY(), 85, 1e-6);
}

namespace
{
struct BoxObject : IMapElement, IMapLayer, IMapImage
{
    CBoundingBox box;
    bool loaded = true;
    bool projection = false;
    bool GetExtents(CBoundingBox& out) const override
    {
        out = box;
        return box.IsValid();
    }
    bool IsLoaded() const override { return loaded; }
    bool GetMapRect(CBoundingBox& out) const override { return GetExtents(out); }
    bool GetProjectionInfo(CMapProjection&) const override { return projection; }
    bool GetImageToMapAffine(CAffine&) const override { return false; }
};
} // namespace

// Elements, layers and images are framed through their extents; a point element gets 50 x 50
// whatever the margin; a layer or image only on the map the basemap draws for.
TEST_F(MapZoomTest, ElementsLayersImagesAndSavedViews)
{
    BoxObject element;
    element.box = CBoundingBox(300, 300, 400, 400);
    map->ZoomToElement(&element, 0.5);
    EXPECT_NEAR(Width(), 50, 1e-6);
    EXPECT_NEAR(CentreX(), 300, 1e-6);
    element.box = CBoundingBox(0, 100, 0, 50);
    map->ZoomToElement(&element, 0.2);
    EXPECT_NEAR(Width(), 140, 1e-6);
    EXPECT_TRUE(map->m_bPendingExtents);

    View(0, 0, 1000);
    BoxObject layer;
    layer.box = CBoundingBox(0, 200, 0, 200);
    map->ZoomToLayer(&layer); // no basemap: this map is not its drawing target
    EXPECT_NEAR(Width(), 1000, 1e-6);

    CMapApp& app = GetMapApp();
    app.chooseSavedView = [](const CBoundingBox& current, CBoundingBox& chosen)
    {
        EXPECT_TRUE(current.IsValid());
        chosen = CBoundingBox(0.0, 0.01, 0.0, 0.01);
        return true;
    };
    map->ZoomToSavedView();
    EXPECT_NEAR(Width(), 100, 1e-6);
    app.chooseSavedView = nullptr;

    // An image without coordinate-system information: message 488, nothing changed.
    fx.services.messages.clear();
    BoxObject image;
    map->CompareImageProjection(&image);
    ASSERT_EQ(fx.services.messages.size(), 1u);
    EXPECT_NE(std::wstring(static_cast<LPCTSTR>(fx.services.messages[0])).find(L"coordinate system"),
              std::wstring::npos);
    EXPECT_NEAR(Width(), 100, 1e-6);
}
