// The map as a person sees it, saved as PNG: a small project with a point, a line and an area
// feature, labels, direction arrows, the grid, the furniture, a GPS track and cursor, a marker,
// the measuring tool and a highlighted feature with its information label.
#include "MapTestUtil.h"

#include <gtest/gtest.h>

using namespace maptest;

namespace
{
// The GPS cursor of the tests: a blue disc with a white centre.
class DiscCursor : public IMapGpsCursor
{
public:
    void Draw(CDC* dc, const CTransformer& transformer, const CRect&, CGeoPosition& position, int* state,
              bool, double, double) override
    {
        const CPoint p = transformer.WorldToDevice(position.GetX(), position.GetY());
        CBrush blue(RGB(0, 0, 255));
        CBrush* old = dc->SelectObject(&blue);
        CGdiObject* oldPen = dc->SelectStockObject(BLACK_PEN);
        dc->Ellipse(p.x - 6, p.y - 6, p.x + 7, p.y + 7);
        dc->SelectStockObject(WHITE_BRUSH);
        dc->Ellipse(p.x - 2, p.y - 2, p.x + 3, p.y + 3);
        dc->SelectObject(oldPen);
        dc->SelectObject(old);
        if (state)
            *state = 1;
        ++draws;
    }
    int draws = 0;
};

// A stored GPS track: a green polyline.
class LineTrack : public IMapGpsTrack
{
public:
    bool IsShown() const override { return true; }
    bool GetExtents(CRect2D& box) const override { return line.GetExtents(box); }
    void Draw(CDC* dc, const CTransformer& transformer, const CRect&, double, int) override
    {
        std::vector<POINT> points(static_cast<size_t>(line.GetNumPoints()));
        transformer.WorldToDevice(line.GetPoints(), line.GetNumPoints(), points.data());
        CPen pen(PS_SOLID, 2, RGB(0, 160, 0));
        CPen* old = dc->SelectObject(&pen);
        dc->Polyline(points.data(), static_cast<int>(points.size()));
        dc->SelectObject(old);
    }
    CPolyline line;
};
} // namespace

TEST(MapSnapshot, SmallProjectWithFurnitureGridAndGps)
{
    MapFixture fx;
    CMapApp& app = GetMapApp();
    CUdfDisplayOptions& options = app.UdfDisplayOptions();
    options.m_bUse = 1;
    options.m_bFill = 1;
    options.m_bPointNames = 1;
    options.m_bLineDirections = 1;
    options.m_bShowArea = options.m_bShowPerimeter = options.m_bShowFeatureName = 1;
    options.m_Color = RGB(200, 40, 40);
    options.m_nWidth = 2;
    app.m_MapGrid.m_bShow = true;
    app.m_MapGrid.m_color = RGB(160, 160, 220);
    DiscCursor cursor;
    LineTrack track;
    for (auto [x, y] : {std::pair{20.0, 40.0}, {60.0, 70.0}, {110.0, 80.0}, {150.0, 60.0}})
        track.line.AddPoint(x, y);
    app.m_pGpsCursor = &cursor;
    app.m_pGpsTrack = &track;

    CUdfFeatureRecord* well = fx.AddFeature(UDF_KIND_POINT, {{60, 250}}, L"Well");
    well->m_Points.GetHead()->m_strName = L"W1";
    CUdfFeatureRecord* road = fx.AddFeature(UDF_KIND_LINE, {{20, 120}, {110, 140}, {200, 110}}, L"Road");
    for (POSITION p = road->m_Points.GetHeadPosition(); p;)
        road->m_Points.GetNext(p)->m_strName = L"R";
    CUdfFeatureRecord* field =
        fx.AddFeature(UDF_KIND_AREA, {{120, 170}, {200, 170}, {200, 240}, {120, 240}}, L"Field");
    for (POSITION p = field->m_Points.GetHeadPosition(); p;)
        field->m_Points.GetNext(p)->m_strName = L"F";

    auto map = fx.CreateMap();
    map->m_bShowMenuButton = true;
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    map->SetHighlighted(CMapControl::FindDrawEntry(field->GetId()));
    map->m_markers.AddMarker(GridPosition(30, 200, 0), IDB_MARKER_REFERENCE1);
    map->m_markers.SetVisible(true);
    map->StartMeasuring();
    map->m_measurePoints = {CPoint2D(30, 290), CPoint2D(130, 290)};
    // The GPS cursor comes with the tick, once a fix has been shown.
    map->m_gpsPosition = GridPosition(150, 60, 0);
    map->m_bHaveGpsPosition = true;
    map->Redraw();
    map->m_nPaintsSinceRender = 0;
    map->OnTick(0, 0);
    EXPECT_EQ(cursor.draws, 1);
    const std::string path = SnapshotPath("map_small_project.png");
    ASSERT_TRUE(GetWindowSurface(map->m_hWnd)->SavePng(path.c_str()));

    // What the picture must show: the menu button, the grid spacing line of the coordinate box,
    // the highlighted area's label (light yellow), the track and the cursor.
    EXPECT_FALSE(map->m_rcMenuButton.IsRectEmpty());
    EXPECT_TRUE(app.m_MapGrid.IsSpacingShown());
    EXPECT_EQ(MapFixture::WindowPixel(*map, 155, 259), static_cast<COLORREF>(RGB(0, 0, 255)) & 0xFFFFFF);

    // The same map with the well selected: the coordinate box shows its position, the scale bar
    // is back in its corner.
    map->StopMeasuring();
    map->SetHighlighted(nullptr);
    map->SetSelection(CGeoPosition::FromPointRecord(well->m_Points.GetHead()));
    map->Redraw();
    const std::string selected = SnapshotPath("map_small_project_selected.png");
    ASSERT_TRUE(GetWindowSurface(map->m_hWnd)->SavePng(selected.c_str()));
    EXPECT_EQ(map->m_rcMeasure.TopLeft(), CPoint(13, 3));
    EXPECT_GT(map->m_rcMeasure.Height(), 30) << "three lines: N, E and the grid";
}
