// The map's view commands and their update rules, the Edit pop-up's greying and Undo text, and the
// snapping commands that the other tests do not reach (GPS, map grid, basemap vertex).
#include "MapTestUtil.h"

#include "geometry/draw/CCADLayer.h"
#include "geometry/draw/CCADStack.h"
#include "project/ProjectApp.h"
#include "ui/Menu.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

using namespace maptest;

namespace
{
struct RecordingCmdUI : CCmdUI
{
    int enabled = -1;
    int checked = -1;
    void Enable(BOOL on) override
    {
        enabled = on ? 1 : 0;
        CCmdUI::Enable(on);
    }
    void SetCheck(int check) override
    {
        checked = check;
        CCmdUI::SetCheck(check);
    }
};

RecordingCmdUI Update(CMapControl& map, UINT id, CMenu* menu = nullptr)
{
    RecordingCmdUI ui;
    ui.m_nID = id;
    ui.m_pMenu = menu;
    map.OnUpdateMapCommand(&ui);
    return ui;
}

class MapCommandTest : public ::testing::Test
{
protected:
    ~MapCommandTest() override
    {
        map.reset();
        EndProject();
    }
    MapFixture fx;
    std::unique_ptr<CMapControl> map;
};
} // namespace

// Update rules: zoom commands need an open, ready map; Zoom Logged Data a logged point; Delete
// Last Mark a mark; Follow is checked while following and disabled without GPS; Stylus Use items
// are disabled in Sticky Log Mode and opening the menu puts the radio mark on the current mode
// and re-applies its tool.
TEST_F(MapCommandTest, UpdateRules)
{
    CMapApp& app = GetMapApp();
    CCADLayer layer;
    app.m_pRedlineLayer = &layer;
    map = fx.CreateMap();
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    EXPECT_EQ(Update(*map, 32797).enabled, 1);
    EXPECT_EQ(Update(*map, 32794).enabled, 0) << "no logged point";
    EXPECT_EQ(Update(*map, 32969).enabled, 0) << "no mark";
    CPolyline mark;
    mark.AddPoint(0, 0);
    mark.AddPoint(5, 5);
    layer.AppendObject(mark, 255, 1);
    EXPECT_EQ(Update(*map, 32969).enabled, 1);
    app.Settings().m_FollowLocation = true;
    app.Settings().m_NoGps = true;
    RecordingCmdUI follow = Update(*map, 32809);
    EXPECT_EQ(follow.checked, 1);
    EXPECT_EQ(follow.enabled, 0);
    app.isProjectOpen = [] { return false; };
    EXPECT_EQ(Update(*map, 32797).enabled, 0) << "no project";
    app.isProjectOpen = [] { return true; };

    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(200));
    CMenu* stylus = menu.GetSubMenu(0)->GetSubMenu(11);
    ASSERT_NE(stylus, nullptr);
    app.Settings().m_StylusMode = 5;
    map->SetRedliningMode(false);
    RecordingCmdUI item = Update(*map, 32849, stylus);
    EXPECT_EQ(item.enabled, 1);
    EXPECT_EQ(map->GetEditTarget(), 2) << "opening the menu puts redlining back";
    EXPECT_NE(::GetMenuState(stylus->m_hMenu, 32854, MF_BYCOMMAND) & MF_CHECKED, 0u);
    app.Settings().m_StickyLogMode = true;
    EXPECT_EQ(Update(*map, 32851).enabled, 0);
    app.Settings().m_StickyLogMode = false;

    // Stylus Use commands set the mode and the tool.
    map->SendMessage(WM_COMMAND, 32855, 0);
    EXPECT_EQ(app.Settings().m_StylusMode, 6);
    EXPECT_EQ(map->GetEditTarget(), 3);
    map->SendMessage(WM_COMMAND, 32853, 0);
    EXPECT_EQ(map->GetEditTarget(), 0);
    // Follow is refused while disabled (no GPS), else toggles; the shape commands pick the shape.
    map->SendMessage(WM_COMMAND, 32809, 0);
    EXPECT_TRUE(app.Settings().m_FollowLocation);
    app.Settings().m_NoGps = false;
    map->SendMessage(WM_COMMAND, 32809, 0);
    EXPECT_FALSE(app.Settings().m_FollowLocation);
    map->SendMessage(WM_COMMAND, 33239, 0);
    EXPECT_EQ(map->m_nRedlineShape, 1);
    app.Settings().m_NoGps = false;
}

// The Edit pop-up: with a logged point of a line selected and a document undo step, the vertex
// commands are enabled, Compact is greyed and Undo shows the step's text.
TEST_F(MapCommandTest, EditPopupGreyingAndUndoText)
{
    NewProject(fx, L"popup");
    CUdfFeatureRecord* line = LogFeature(fx.doc, UDF_KIND_LINE, {{20, 20}, {60, 40}});
    map = fx.CreateMap();
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    map->SetSelection(CGeoPosition::FromPointRecord(PointsOf(line)[0]));
    fx.doc.m_Undo.m_nKind = UNDO_MOVE_VERTEX;
    UINT deleteState = 0, compactState = 0, gridState = 0;
    CString undoText;
    AfxSetPopupMenuHandler(
        [&](HMENU menu)
        {
            deleteState = ::GetMenuState(menu, 33123, MF_BYCOMMAND);
            compactState = ::GetMenuState(menu, 33135, MF_BYCOMMAND);
            gridState = ::GetMenuState(menu, 33133, MF_BYCOMMAND);
            CMenu wrapper;
            wrapper.Attach(menu);
            wrapper.GetMenuString(33137, undoText, MF_BYCOMMAND);
            wrapper.Detach();
            return 0u;
        });
    map->SendMessage(WM_COMMAND, 33127, 0);
    EXPECT_EQ(deleteState & MF_GRAYED, 0u);
    EXPECT_NE(compactState & MF_GRAYED, 0u);
    EXPECT_NE(gridState & MF_GRAYED, 0u) << "the map grid is off";
    EXPECT_EQ(undoText, CString(L"Undo Move Vertex"));
    fx.doc.m_Undo.m_nKind = UNDO_NONE;
}

// Snap to GPS: no usable source (947), no fix (948); with a fix the vertex moves there. Snap to
// Map Grid: off (949); with snapping off in the grid it snaps to the nearest crossing and leaves
// the grid's mode at 0.
TEST_F(MapCommandTest, SnapToGpsAndGrid)
{
    NewProject(fx, L"snap");
    CUdfFeatureRecord* line = LogFeature(fx.doc, UDF_KIND_LINE, {{23, 37}, {60, 40}});
    CMapApp& app = GetMapApp();
    app.relocatePoint = [this](CUdfPointRecord* p, double lat, double lon, double h)
    { return RelocateInProject(fx.doc, p, lat, lon, h); };
    map = fx.CreateMap();
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    map->SetSelection(CGeoPosition::FromPointRecord(PointsOf(line)[0]));

    app.Settings().m_GpsState = 2;
    app.Settings().m_NoGps = true;
    map->OnEditSnapToGps();
    ASSERT_EQ(fx.services.messages.size(), 1u);
    EXPECT_EQ(fx.services.messages[0], CString(L"No valid GPS position is available."));
    app.Settings().m_GpsState = 1;
    map->OnEditSnapToGps();
    ASSERT_EQ(fx.services.messages.size(), 2u);
    EXPECT_EQ(fx.services.messages[1], CString(L"No GPS signal. Can't snap the vertex."));
    app.lastGpsFix = [](double& lat, double& lon, double& h)
    {
        lat = 100 / kScale;
        lon = 50 / kScale;
        h = 7;
        return true;
    };
    map->OnEditSnapToGps();
    EXPECT_NEAR(PointsOf(line)[0]->m_dLongitude * kScale, 50, 1e-9);
    EXPECT_NEAR(PointsOf(line)[0]->m_dLatitude * kScale, 100, 1e-9);
    EXPECT_DOUBLE_EQ(PointsOf(line)[0]->m_dHeight, 7.0);

    fx.services.messages.clear();
    map->SetSelection(CGeoPosition::FromPointRecord(PointsOf(line)[1]));
    map->OnEditSnapToMapGrid();
    ASSERT_EQ(fx.services.messages.size(), 1u);
    EXPECT_NE(fx.services.messages[0].Find(L"Map grid display is turned off"), -1);
    app.m_MapGrid.m_bShow = true;
    app.m_MapGrid.m_nSpacingMode = 1;
    app.m_MapGrid.m_dUserSpacing = 25.0;
    app.m_MapGrid.m_nSnap = 0;
    map->RequestRedraw();
    MapFixture::Paint(*map);
    map->SetSelection(CGeoPosition::FromPointRecord(PointsOf(line)[1]));
    map->OnEditSnapToMapGrid();
    EXPECT_EQ(app.m_MapGrid.m_nSnap, 0);
    EXPECT_NEAR(PointsOf(line)[1]->m_dLongitude * kScale, 50, 1e-6) << "(60, 40) to the crossing (50, 50)";
    EXPECT_NEAR(PointsOf(line)[1]->m_dLatitude * kScale, 50, 1e-6);
    app.lastGpsFix = nullptr;
    app.Settings().m_GpsState = 2;
    app.Settings().m_NoGps = false;
}

// The Menu button opens the Map menu (no OnClickOnMap); a release without a press still raises
// OnClickOnMap; the scripts' SelectAt raises the found event at once.
TEST_F(MapCommandTest, MenuButtonReleaseAndSelectAt)
{
    CUdfFeatureRecord* a = fx.AddFeature(UDF_KIND_POINT, {{50, 50}}, L"A");
    map = fx.CreateMap();
    map->m_bShowMenuButton = true;
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    ASSERT_FALSE(map->m_rcMenuButton.IsRectEmpty());
    std::vector<int> events;
    GetMapApp().fireScriptEvent = [&](int id, const wchar_t*, void*) { events.push_back(id); };
    UINT firstItem = 0;
    AfxSetPopupMenuHandler(
        [&](HMENU menu)
        {
            firstItem = ::GetMenuItemID(menu, 0);
            return 0u;
        });
    const CPoint button = map->m_rcMenuButton.CenterPoint();
    CTestDriver::Tap(map.get(), button);
    CTestDriver::DispatchPending();
    EXPECT_EQ(firstItem, 32827u) << "the Map menu starts with Zoom Everything";
    EXPECT_TRUE(events.empty());

    map->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(120, 120));
    CTestDriver::DispatchPending();
    EXPECT_EQ(events, std::vector<int>{28});

    events.clear();
    EXPECT_TRUE(map->SelectAt(CPoint(51, 269)));
    EXPECT_EQ(events, std::vector<int>{37});
    ASSERT_NE(map->GetSelection(), nullptr);
    EXPECT_EQ(map->GetSelection()->m_pPointRecord, a->m_Points.GetHead());
}

// Legend objects at a pixel of 2 map units: a 100 x 100 rectangle, a 120 x 30 title text; Delete
// Object removes the selected one.
TEST_F(MapCommandTest, LegendObjects)
{
    CCADStack stack;
    GetMapApp().m_pCadStack = &stack;
    map = fx.CreateMap();
    MapFixture::ShowWindow(*map, 0, 476, 0, 636); // 2 units per pixel
    map->m_ptStylus2 = CPoint(11, 301);
    map->SendMessage(WM_COMMAND, 33290, 0);
    CCADLayer* legend = stack.GetLegendLayer();
    ASSERT_EQ(legend->GetCount(), 1);
    CRect2D box;
    ASSERT_TRUE(legend->GetSelectedElement()->GetExtents(box));
    EXPECT_NEAR(box.GetWidth(), 100, 1e-9);
    EXPECT_NEAR(box.GetHeight(), 100, 1e-9);
    map->SendMessage(WM_COMMAND, 33262, 0);
    ASSERT_EQ(legend->GetCount(), 2);
    ASSERT_TRUE(legend->GetSelectedElement()->GetExtents(box));
    EXPECT_NEAR(box.GetWidth(), 120, 1e-9);
    EXPECT_NEAR(box.GetHeight(), 30, 1e-9);
    EXPECT_EQ(legend->GetSelectedElement()->GetAttribute(L"%CLASS%"), CString(L"MAPTITLE"));
    map->SendMessage(WM_COMMAND, 33265, 0);
    EXPECT_EQ(legend->GetCount(), 1);
    GetMapApp().m_pCadStack = nullptr;
}
