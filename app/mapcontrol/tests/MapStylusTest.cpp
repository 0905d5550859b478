// The stylus on a map of known content, driven through the test driver as a person would: taps
// that select, drags that pan, the Zoom Window rubber band, redlining strokes, the frame of a
// selected redlining element, and dragging a logged point whose new place reaches the project
// file. The view is 1 map unit per pixel: column 1 shows X = 0 and row 1 shows Y = 318.
#include "MapTestUtil.h"

#include "geometry/draw/CCADCircle.h"
#include "geometry/draw/CCADLayer.h"
#include "geometry/draw/CCADPolyline.h"
#include "geometry/draw/CCADRect.h"
#include "project/ProjectApp.h"
#include "ui/Menu.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace maptest;

namespace
{
CPoint At(double x, double y)
{
    return CPoint(1 + static_cast<int>(x), 1 + static_cast<int>(318 - y));
}
// The world point of a device point in that view.
CPoint2D WorldOf(CPoint p)
{
    return CPoint2D(p.x - 1, 318 - (p.y - 1));
}

struct EventLog
{
    std::vector<int> ids;
    EventLog()
    {
        GetMapApp().fireScriptEvent = [this](int id, const wchar_t*, void*) { ids.push_back(id); };
    }
};

// Drags the stylus from a to b in steps of about `step` pixels and lifts it there.
void Drag(CWnd* wnd, CPoint a, CPoint b, int steps = 5)
{
    CTestDriver::StylusDown(wnd, a);
    for (int i = 1; i <= steps; ++i)
        CTestDriver::StylusMove(wnd, CPoint(a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps));
    CTestDriver::StylusUp(wnd, b);
}

// A hidden window that runs a task when it receives WM_APP: posted from inside a modal loop, the
// task runs once everything posted before it has been handled.
class CTaskWnd : public CWnd
{
public:
    CTaskWnd() { CreateEx(0, nullptr, L"Task", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr); }
    ~CTaskWnd() override
    {
        if (IsWindow())
            DestroyWindow();
    }
    std::function<void()> task;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_APP && task)
        {
            task();
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class MapStylusTest : public ::testing::Test
{
protected:
    ~MapStylusTest() override
    {
        map.reset();
        EndProject();
    }
    void Show()
    {
        map = fx.CreateMap();
        MapFixture::ShowWindow(*map, 0, 238, 0, 318);
        CTestDriver::DispatchPending();
    }
    MapFixture fx;
    std::unique_ptr<CMapControl> map;
};
} // namespace

// Hit tests on hand-placed data: the pick square, keeping the selection, never snapping to itself,
// the grown segment box, the closing side of an area and the selection kinds of each stylus mode.
TEST_F(MapStylusTest, HitTestsFindWhatLiesUnderTheTap)
{
    CUdfFeatureRecord* a = fx.AddFeature(UDF_KIND_POINT, {{50, 50}}, L"A");
    CUdfFeatureRecord* b = fx.AddFeature(UDF_KIND_POINT, {{60, 50}}, L"B");
    CUdfFeatureRecord* line = fx.AddFeature(UDF_KIND_LINE, {{100, 100}, {200, 100}}, L"Road");
    CUdfFeatureRecord* area = fx.AddFeature(UDF_KIND_AREA, {{20, 200}, {80, 200}, {80, 260}, {20, 260}}, L"Lot");
    Show();
    const double t = map->GetHitTolerance();
    EXPECT_NEAR(t, map->m_nHitTolerance, 1e-9) << "one pixel is one map unit";
    ASSERT_GE(t, 12.0);

    const CDrawPosition* hit = map->FindNearestPosition(At(53, 50), nullptr);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->m_pPoint, a->m_Points.GetHead());
    // With B selected, a tap 1 unit nearer to A but within T/2 of B keeps B.
    map->SetSelection(CGeoPosition::FromPointRecord(b->m_Points.GetHead()));
    hit = map->FindNearestPosition(At(54, 50), map->GetSelection());
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->m_pPoint, b->m_Points.GetHead());
    EXPECT_EQ(map->FindNearestPosition(At(120, 300), nullptr), nullptr);
    // A position exactly on the search point is never the nearest logged one.
    hit = map->FindNearestLogged(CPoint2D(50, 50), 100, false, true, true);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->m_pPoint, b->m_Points.GetHead());
    EXPECT_EQ(map->FindNearestLogged(CPoint2D(50, 50), 100, false, false, true), nullptr);

    // Near the segment, and along its extension: inside the box grown by T/2 only.
    EXPECT_EQ(map->FindFeatureNearLine(At(150, 103)), CMapControl::FindDrawEntry(line->GetId()));
    const double half = t / 2;
    EXPECT_EQ(map->FindFeatureNearLine(At(200 + half - 2, 100)), CMapControl::FindDrawEntry(line->GetId()));
    EXPECT_EQ(map->FindFeatureNearLine(At(200 + half + 2, 100)), nullptr);
    // The closing side of an area (from its last point to its first).
    EXPECT_EQ(map->FindFeatureNearLine(At(21, 230)), CMapControl::FindDrawEntry(area->GetId()));

    // Selection kinds by stylus mode.
    CMapApp& app = GetMapApp();
    struct Case
    {
        int mode;
        bool select, highlight;
        int kind;
    } cases[] = {{4, true, false, 2}, {4, false, true, 1}, {4, false, false, 0}, {0, true, false, 2},
                 {2, false, false, 1}, {3, false, false, 0}, {5, true, false, 0}, {1, true, false, 0}};
    for (const Case& c : cases)
    {
        app.Settings().m_StylusMode = c.mode;
        map->ClearSelection();
        if (c.select)
            map->SetSelection(CGeoPosition::FromPointRecord(a->m_Points.GetHead()));
        if (c.highlight)
            map->HighlightFeature(line);
        EXPECT_EQ(map->GetSelectionKind(), c.kind) << "mode " << c.mode;
    }
    // Whole Feature with nothing highlighted: kind 1, but no point to use.
    app.Settings().m_StylusMode = 2;
    map->ClearSelection();
    CPolyline out;
    EXPECT_FALSE(map->UseSelectionAsPoint(out));
    map->HighlightFeature(area);
    ASSERT_TRUE(map->UseSelectionAsPoint(out));
    EXPECT_EQ(out.GetNumPoints(), 5) << "the area's four corners, closed";
    EXPECT_NEAR(out.GetPointX(1), 80, 1e-6);
}

// A tap selects the nearest point and raises OnFoundPoint and OnClickOnMap; a second tap opens its
// information; a tap on the line highlights it; a tap on empty map clears and raises only the click.
TEST_F(MapStylusTest, TapSelectsAndSecondTapOpensInformation)
{
    CUdfFeatureRecord* a = fx.AddFeature(UDF_KIND_POINT, {{50, 50}}, L"A");
    CUdfFeatureRecord* line = fx.AddFeature(UDF_KIND_LINE, {{100, 100}, {200, 100}}, L"Road");
    Show();
    EventLog events;
    std::vector<const CUdfFeatureRecord*> shown;
    GetMapApp().showLoggedDataInfo = [&](CUdfFeatureRecord* f, const CUdfPointRecord*, bool)
    {
        shown.push_back(f);
        return 0;
    };

    CTestDriver::Tap(map.get(), At(53, 52));
    CTestDriver::DispatchPending();
    ASSERT_NE(map->GetSelection(), nullptr);
    EXPECT_EQ(map->GetSelection()->m_pPointRecord, a->m_Points.GetHead());
    EXPECT_EQ(events.ids, (std::vector<int>{37, 28}));

    events.ids.clear();
    CTestDriver::Tap(map.get(), At(51, 50));
    CTestDriver::DispatchPending();
    EXPECT_EQ(shown, (std::vector<const CUdfFeatureRecord*>{a}));

    events.ids.clear();
    CTestDriver::Tap(map.get(), At(150, 104));
    CTestDriver::DispatchPending();
    EXPECT_EQ(map->GetSelection(), nullptr);
    EXPECT_EQ(map->GetHighlightedFeature(), line);
    EXPECT_EQ(events.ids, (std::vector<int>{39, 28}));

    events.ids.clear();
    CTestDriver::Tap(map.get(), At(200, 250));
    CTestDriver::DispatchPending();
    EXPECT_EQ(map->GetSelection(), nullptr);
    EXPECT_EQ(map->GetHighlightedFeature(), nullptr);
    EXPECT_EQ(events.ids, (std::vector<int>{28}));

    // With logged data hidden nothing logged can be picked.
    GetMapApp().Settings().m_ShowUdf = false;
    CTestDriver::Tap(map.get(), At(50, 50));
    EXPECT_EQ(map->GetSelection(), nullptr);
}

// A drag of 7 pixels or more pans: the map point under the press ends under the release, and while
// dragging the strip the picture does not cover is white. A 6-pixel wobble is a tap.
TEST_F(MapStylusTest, DragPansAndSmallWobbleSelects)
{
    fx.AddFeature(UDF_KIND_LINE, {{0, 0}, {238, 318}}, L"Diagonal");
    Show();
    const CPoint2D before = map->GetTransformer().DeviceToWorld(CPoint(140, 180));
    CTestDriver::StylusDown(map.get(), CPoint(100, 150));
    CTestDriver::StylusMove(map.get(), CPoint(106, 150));
    EXPECT_FALSE(map->m_bEditHandleActive) << "6 pixels is not yet a drag";
    CTestDriver::StylusMove(map.get(), CPoint(110, 150));
    EXPECT_TRUE(map->m_bEditHandleActive);
    CTestDriver::StylusMove(map.get(), CPoint(140, 180));
    EXPECT_TRUE(IsWhite(MapFixture::WindowPixel(*map, 20, 100))) << "the uncovered strip on the left";
    EXPECT_TRUE(IsWhite(MapFixture::WindowPixel(*map, 100, 15))) << "the uncovered strip on the top";
    CTestDriver::StylusUp(map.get(), CPoint(140, 180));
    const CPoint2D under = map->GetTransformer().DeviceToWorld(CPoint(140, 180));
    const CPoint2D pressed = WorldOf(CPoint(100, 150));
    EXPECT_NEAR(under.x, pressed.x, 1.0);
    EXPECT_NEAR(under.y, pressed.y, 1.0);
    EXPECT_GT(std::abs(under.x - before.x), 30.0);
    EXPECT_FALSE(map->m_bDragging);

    // A wobble of 6 pixels leaves the view where it is.
    const CPoint2D origin = map->GetTransformer().DeviceToWorld(CPoint(0, 0));
    CTestDriver::StylusDown(map.get(), CPoint(60, 60));
    CTestDriver::StylusMove(map.get(), CPoint(66, 66));
    CTestDriver::StylusUp(map.get(), CPoint(66, 66));
    const CPoint2D still = map->GetTransformer().DeviceToWorld(CPoint(0, 0));
    EXPECT_DOUBLE_EQ(still.x, origin.x);
    EXPECT_DOUBLE_EQ(still.y, origin.y);
}

// The Zoom Window button arms the tool; a drag runs the rubber band (steered through the driver)
// and the map zooms to the rectangle, the previous tool comes back and the button pops up. The
// snapshot shows a selection, redlining and the band.
TEST_F(MapStylusTest, ZoomWindowTracksARubberBand)
{
    CUdfFeatureRecord* a = fx.AddFeature(UDF_KIND_POINT, {{60, 200}}, L"A");
    fx.AddFeature(UDF_KIND_LINE, {{20, 150}, {200, 280}}, L"Road");
    CCADLayer layer;
    GetMapApp().m_pRedlineLayer = &layer;
    CPolyline mark;
    mark.AddPoint(30, 60);
    mark.AddPoint(120, 100);
    mark.AddPoint(200, 40);
    layer.AppendObject(mark, RGB(255, 0, 0), 3);
    Show();
    map->SetSelection(CGeoPosition::FromPointRecord(a->m_Points.GetHead()));
    map->Redraw();
    std::vector<std::pair<UINT, bool>> bar;
    GetMapApp().checkZoomBarButton = [&](UINT id, bool on) { bar.emplace_back(id, on); };
    map->SendMessage(WM_COMMAND, 32795, 0);
    EXPECT_EQ(map->GetEditTarget(), 1);
    // Pressing the button twice gives the previous tool back.
    map->SendMessage(WM_COMMAND, 32795, 0);
    EXPECT_EQ(map->GetEditTarget(), 0);
    map->SendMessage(WM_COMMAND, 32795, 0);

    int onBand = 0;
    COLORREF inside = 0;
    CTaskWnd look;
    look.task = [&]
    {
        CTestDriver::SaveSnapshot(map.get(), SnapshotPath("map_selection_band_redlining.png").c_str());
        for (int x = 60; x < 100; ++x)
            onBand += IsWhite(MapFixture::WindowPixel(*map, x, 31)) ? 0 : 1;
        inside = MapFixture::WindowPixel(*map, 80, 100);
    };
    CTestDriver::OnTracker(
        [&](CWnd* wnd)
        {
            CTestDriver::StylusMove(wnd, CPoint(120, 170));
            look.PostMessage(WM_APP, 0, 0);
            CTestDriver::StylusUp(wnd, CPoint(120, 170));
        });
    // The band starts where the stylus went down, (31, 31), though the tool saw it first at
    // (40, 40).
    CTestDriver::StylusDown(map.get(), CPoint(31, 31));
    CTestDriver::StylusMove(map.get(), CPoint(40, 40));
    EXPECT_GE(onBand, 15) << "the band's top edge is drawn (a dotted inverted line)";
    EXPECT_TRUE(IsWhite(inside)) << "the band is only a frame";
    EXPECT_FALSE(map->m_bDragging);
    EXPECT_EQ(map->GetEditTarget(), 0) << "the previous tool is back";
    EXPECT_EQ(bar.back(), std::make_pair(UINT(32795), false));
    // The view now shows the dragged rectangle (31,31)-(120,170), world X 30..119 and Y 149..288:
    // whole, centred, and no deeper than it needs to be.
    const CRect client = map->GetClientRectangle();
    const double scale = std::max((119.0 - 30.0) / client.Width(), (288.0 - 149.0) / client.Height());
    EXPECT_NEAR(map->GetPixelSize(), scale, 1e-9);
    const CTransformer& tr = map->GetTransformer();
    const CPoint2D tl = tr.DeviceToWorld(CPoint(client.left, client.top));
    const CPoint2D br = tr.DeviceToWorld(CPoint(client.right, client.bottom));
    EXPECT_NEAR((tl.x + br.x) / 2, (30.0 + 119.0) / 2, scale);
    EXPECT_NEAR((tl.y + br.y) / 2, (149.0 + 288.0) / 2, scale);
    EXPECT_LE(tl.x, 30.0 + scale);
    EXPECT_GE(br.x, 119.0 - scale);
    EXPECT_GE(tl.y, 288.0 - scale);
    EXPECT_LE(br.y, 149.0 + scale);
    EXPECT_LT(map->GetPixelSize(), 0.9) << "zoomed in";
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// Freehand Redlining: a polyline stroke becomes a red polyline element on the screen and in the
// layer; a rectangle spans the stroke's first and last points; a stroke of fewer than two points
// opens the Redlining menu with the current shape checked.
TEST_F(MapStylusTest, RedliningStrokesMakeElements)
{
    CCADLayer layer;
    CMapApp& app = GetMapApp();
    app.m_pRedlineLayer = &layer;
    app.Settings().m_RedliningColor = RGB(255, 0, 0);
    app.Settings().m_RedliningWidth = 3;
    Show();
    map->SendMessage(WM_COMMAND, 32854, 0);
    EXPECT_EQ(app.Settings().m_StylusMode, 5);
    EXPECT_EQ(map->GetEditTarget(), 2);

    Drag(map.get(), At(40, 60), At(140, 110), 10);
    ASSERT_EQ(layer.GetCount(), 1);
    CCADElement* stroke = layer.GetElement(0);
    ASSERT_EQ(stroke->GetType(), CAD_POLYLINE);
    EXPECT_EQ(stroke->GetFgColor(), static_cast<COLORREF>(RGB(255, 0, 0)));
    CPolyline points;
    stroke->GetPoints(points);
    ASSERT_GE(points.GetNumPoints(), 2);
    // The stroke starts at the first move (4 units on from the press) and ends at the release.
    EXPECT_NEAR(points.GetPointX(0), 50, 1.0);
    EXPECT_NEAR(points.GetPointX(points.GetNumPoints() - 1), 140, 1.0);
    EXPECT_NEAR(points.GetPointY(points.GetNumPoints() - 1), 110, 1.0);
    EXPECT_EQ(MapFixture::WindowPixel(*map, At(90, 85).x, At(90, 85).y), static_cast<COLORREF>(RGB(255, 0, 0)))
        << "the stroke is on the screen";

    map->SendMessage(WM_COMMAND, 33240, 0); // rectangles
    CTestDriver::StylusDown(map.get(), At(150, 200));
    CTestDriver::StylusMove(map.get(), At(151, 199));
    CTestDriver::StylusMove(map.get(), At(180, 230));
    CTestDriver::StylusMove(map.get(), At(200, 250));
    CTestDriver::StylusUp(map.get(), At(200, 250));
    ASSERT_EQ(layer.GetCount(), 2);
    CRect2D box;
    ASSERT_TRUE(layer.GetElement(1)->GetExtents(box));
    EXPECT_EQ(layer.GetElement(1)->GetType(), CAD_RECT);
    EXPECT_NEAR(box.GetMinX(), 151, 1e-6);
    EXPECT_NEAR(box.GetMinY(), 199, 1e-6);
    EXPECT_NEAR(box.GetMaxX(), 200, 1e-6);
    EXPECT_NEAR(box.GetMaxY(), 250, 1e-6);

    // A polyline stroke whose moves stay under 2 pixels apart: the Redlining menu instead.
    map->SendMessage(WM_COMMAND, 33238, 0);
    HMENU opened = nullptr;
    bool polylineChecked = false;
    AfxSetPopupMenuHandler(
        [&](HMENU menu)
        {
            opened = menu;
            polylineChecked = (::GetMenuState(menu, 33238, MF_BYCOMMAND) & MF_CHECKED) != 0;
            return 0u;
        });
    CTestDriver::StylusDown(map.get(), At(100, 200));
    CTestDriver::StylusMove(map.get(), At(101, 200));
    CTestDriver::StylusMove(map.get(), At(102, 200));
    CTestDriver::StylusUp(map.get(), At(102, 200));
    CTestDriver::DispatchPending();
    EXPECT_NE(opened, nullptr);
    EXPECT_TRUE(polylineChecked);
    EXPECT_EQ(layer.GetCount(), 2);
}

// Script map mode 1: dragging a corner handle resizes the selected element about the opposite
// corner; a frame of no height keeps that axis (no infinite factor); a drag under 2 pixels selects.
TEST_F(MapStylusTest, FrameHandlesResizeTheSelectedElement)
{
    CCADLayer layer;
    GetMapApp().m_pRedlineLayer = &layer;
    layer.Add(0, new CCADRect(50, 50, 50, 50));
    CPolyline flat;
    flat.AddPoint(50, 200);
    flat.AddPoint(100, 200);
    layer.AppendObject(flat, RGB(0, 0, 255), 1);
    Show();
    map->m_nControlKind = 1;
    layer.SetSelection(0);

    // The frame is the extents grown by 4 pixels: its bottom-right handle is at (105, 45) in map
    // units; dragging it 20 pixels right and down doubles... the anchor is the top-left corner.
    const CPoint corner = At(104, 46);
    Drag(map.get(), corner, CPoint(corner.x + 20, corner.y + 20));
    CRect2D box;
    ASSERT_TRUE(layer.GetElement(0)->GetExtents(box));
    EXPECT_NEAR(box.GetMinX(), 50, 1e-6);
    EXPECT_NEAR(box.GetMaxY(), 100, 1e-6);
    // Scale factor (release - anchor) / (press - anchor): X (124-50)/(104-50), Y (100-26)/(100-46).
    EXPECT_NEAR(box.GetMaxX(), 50 + 50 * 74.0 / 54.0, 1e-6);
    EXPECT_NEAR(box.GetMinY(), 100 - 50 * 74.0 / 54.0, 1e-6);

    // The flat line: its grabbed corner lies on the anchor's row, so Y keeps factor 1.
    layer.SetSelection(1);
    const CPoint flatCorner = At(104, 200);
    Drag(map.get(), flatCorner, CPoint(flatCorner.x + 10, flatCorner.y + 10));
    ASSERT_TRUE(layer.GetElement(1)->GetExtents(box));
    EXPECT_TRUE(std::isfinite(box.GetMinY()) && std::isfinite(box.GetMaxY()));
    EXPECT_NEAR(box.GetMinY(), 200, 1e-6);
    EXPECT_NEAR(box.GetMaxY(), 200, 1e-6);
    EXPECT_NEAR(box.GetMaxX(), 50 + 50 * 64.0 / 54.0, 1e-6);

    // A 1-pixel drag on the rectangle's body selects it instead of moving it.
    ASSERT_TRUE(layer.GetElement(0)->GetExtents(box));
    const CRect2D kept = box;
    Drag(map.get(), At(50, 75), At(51, 75), 1);
    EXPECT_EQ(layer.GetSelection(), 0);
    ASSERT_TRUE(layer.GetElement(0)->GetExtents(box));
    EXPECT_DOUBLE_EQ(box.GetMinX(), kept.GetMinX());
}

// Feature editing on a project file: a tap selects a logged point; dragging it from the point moves
// only that point (undo kind 1) and the new place is in the file after the project is reopened.
// With "move vertex" off the whole feature moves by the same latitude and longitude difference.
TEST_F(MapStylusTest, DraggedLoggedPointReachesTheProjectFile)
{
    NewProject(fx, L"drag");
    auto* line = new CUdfFeatureRecord;
    line->m_strName = L"Fence";
    line->m_nKind = UDF_KIND_LINE;
    fx.doc.m_LogTarget.m_nMode = 0;
    ASSERT_TRUE(fx.doc.LogPosition(line, MakePoint(50, 100, 0, 0), true));
    fx.doc.m_LogTarget.m_nMode = 2;
    ASSERT_TRUE(fx.doc.LogPosition(line, MakePoint(100, 100, 0, 0), true));
    ASSERT_TRUE(fx.doc.LogPosition(line, MakePoint(150, 140, 0, 0), true));
    const std::uint32_t lineId = line->GetId();
    CMapApp& app = GetMapApp();
    app.relocatePoint = [this](CUdfPointRecord* p, double lat, double lon, double h)
    { return RelocateInProject(fx.doc, p, lat, lon, h); };
    GetProjectApp().relocatePoint = [this](CUdfPointRecord* p, const CPointObservation& to)
    { return RelocateInProject(fx.doc, p, to.latitude, to.longitude, to.height); };
    std::vector<const CUdfFeatureRecord*> recomputed;
    std::vector<const CUdfPointRecord*> recomputedFor;
    app.recomputeAutoAttributes = [&](CUdfFeatureRecord* f, CUdfPointRecord* p)
    {
        recomputed.push_back(f);
        recomputedFor.push_back(p);
    };
    Show();
    map->SendMessage(WM_COMMAND, 32855, 0);
    ASSERT_EQ(map->GetEditTarget(), 3);

    CUdfPointRecord* middle = PointsOf(line)[1];
    CTestDriver::Tap(map.get(), At(101, 101));
    ASSERT_NE(map->GetSelection(), nullptr);
    ASSERT_EQ(map->GetSelection()->m_pPointRecord, middle);

    // Press on the point, drag 30 units right and 20 down.
    Drag(map.get(), At(100, 100), At(130, 80));
    EXPECT_NEAR(middle->m_dLongitude * kScale, 130, 1e-6);
    EXPECT_NEAR(middle->m_dLatitude * kScale, 80, 1e-6);
    EXPECT_EQ(fx.doc.m_Undo.m_nKind, static_cast<std::uint32_t>(UNDO_MOVE_VERTEX));
    EXPECT_NEAR(fx.doc.m_Undo.m_dFormerLon * kScale, 100, 1e-6);
    ASSERT_EQ(recomputed.size(), 1u);
    EXPECT_EQ(recomputedFor.front(), middle) << "the moved point's quality joins the feature's method";
    const CFeatureDrawEntry* entry = CMapControl::FindDrawEntry(lineId);
    ASSERT_NE(entry, nullptr);
    EXPECT_NEAR(entry->m_positions[1].m_X, 130, 1e-6) << "the map shows the new place";

    // The whole feature: every point by the same difference (30 units left, 30 up; a release
    // within the pick square of the selected point would count as a tap on it).
    app.Settings().m_EditMovesVertex = false;
    map->SetSelection(CGeoPosition::FromPointRecord(line->m_Points.GetHead()));
    Drag(map.get(), At(50, 100), At(20, 130));
    std::vector<std::pair<double, double>> moved;
    for (CUdfPointRecord* p : PointsOf(line))
        moved.emplace_back(p->m_dLongitude * kScale, p->m_dLatitude * kScale);
    const std::vector<std::pair<double, double>> expected = {{20, 130}, {100, 110}, {120, 170}};
    ASSERT_EQ(moved.size(), expected.size());
    for (size_t i = 0; i < moved.size(); ++i)
    {
        EXPECT_NEAR(moved[i].first, expected[i].first, 1e-6);
        EXPECT_NEAR(moved[i].second, expected[i].second, 1e-6);
    }
    EXPECT_EQ(fx.doc.m_Undo.m_nKind, static_cast<std::uint32_t>(UNDO_MOVE_FEATURE));
    // The map's entry of the feature follows every moved point, not only the first.
    entry = CMapControl::FindDrawEntry(lineId);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->m_positions.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(entry->m_positions[i].m_X, expected[i].first, 1e-6) << i;
        EXPECT_NEAR(entry->m_positions[i].m_Y, expected[i].second, 1e-6) << i;
    }

    // Reopened, the project holds the moved points.
    map.reset();
    const CString path = GetProjectApp().m_strProjectPath;
    fx.doc.DeleteContents();
    COrvaFieldDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path));
    const CUdfFeatureRecord* again = reopened.FindFeature(lineId);
    ASSERT_NE(again, nullptr);
    size_t i = 0;
    for (const CUdfPointRecord* p : PointsOf(again))
    {
        ASSERT_LT(i, expected.size());
        EXPECT_NEAR(p->m_dLongitude * kScale, expected[i].first, 1e-6);
        EXPECT_NEAR(p->m_dLatitude * kScale, expected[i].second, 1e-6);
        ++i;
    }
    EXPECT_EQ(i, expected.size());
    reopened.DeleteContents();
}

// Measuring takes the tapped points; a tap within 8 pixels of the last of two or more clears them.
// Delete points mode toggles picks; tapping empty map with picks present selects the first pick.
TEST_F(MapStylusTest, MeasuringAndDeletePicks)
{
    CUdfFeatureRecord* a = fx.AddFeature(UDF_KIND_POINT, {{50, 50}}, L"A");
    CUdfFeatureRecord* b = fx.AddFeature(UDF_KIND_POINT, {{150, 50}}, L"B");
    Show();
    map->StartMeasuring();
    CTestDriver::Tap(map.get(), At(100, 200));
    CTestDriver::Tap(map.get(), At(150, 250));
    ASSERT_EQ(map->m_measurePoints.size(), 2u);
    EXPECT_NEAR(map->m_measurePoints[1].x, 150, 1e-6);
    CTestDriver::Tap(map.get(), At(200, 250));
    ASSERT_EQ(map->m_measurePoints.size(), 3u);
    CTestDriver::Tap(map.get(), At(203, 246)); // |dx| + |dy| = 7
    EXPECT_TRUE(map->m_measurePoints.empty());
    map->StopMeasuring();

    map->SendMessage(WM_COMMAND, 32852, 0);
    CTestDriver::Tap(map.get(), At(50, 50));
    CTestDriver::Tap(map.get(), At(150, 50));
    EXPECT_EQ(map->GetDeletePointCount(), 2);
    EXPECT_EQ(map->GetSelectionKind(), 2);
    CTestDriver::Tap(map.get(), At(150, 50));
    ASSERT_EQ(map->GetDeletePointCount(), 1);
    EXPECT_EQ(map->GetDeletePoints().front()->m_pPointRecord, a->m_Points.GetHead());
    CTestDriver::Tap(map.get(), At(200, 250));
    ASSERT_NE(map->GetSelection(), nullptr);
    EXPECT_EQ(map->GetSelection()->m_pPointRecord, a->m_Points.GetHead());
    (void)b;
}
