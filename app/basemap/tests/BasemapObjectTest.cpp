// The basemap object: order numbers, sorting and swapping, shown-in rules, loading with the GPS
// engine paused and its messages, hint 3, removals that leave nothing pointing at the layer, the
// "BMap" settings, stash and merge, and the pick grid with its ring search, cycling and the
// preference for areas.
#include "BasemapObjectUtil.h"

#include "foundation/MessageDialogs.h"
#include "res/FoundationRes.h"

#include "ui/TestDriver.h"

using namespace bmtest;

namespace
{

CBasemapElement* Line(uint32_t i)
{
    return MakeLine({{i * 10.0, 0.0}, {i * 10.0 + 5.0, 5.0}});
}

struct ObjectFixture : ::testing::Test
{
    ServicesScope services;
    HostScope hostScope;
    CTestBasemapHost& host = hostScope.host;
    CBasemap basemap;
};
} // namespace

TEST_F(ObjectFixture, OrderNumbersSortAndSwap)
{
    CVectorLayer* a = basemap.NewLayer();
    EXPECT_EQ(a->m_Order, 1);
    CVectorLayer* b = basemap.NewLayer();
    EXPECT_EQ(a->m_Order, 2);
    EXPECT_EQ(b->m_Order, 1);
    CVectorLayer* c = basemap.NewLayer();
    // Head to tail 3, 1, 2 sorts to 3, 2, 1.
    a->m_Order = 3;
    b->m_Order = 1;
    c->m_Order = 2;
    basemap.SortLayers();
    EXPECT_EQ(basemap.m_Layers, (std::vector<CVectorLayer*>{a, c, b}));
    EXPECT_EQ(a->m_Order, 3);
    EXPECT_EQ(c->m_Order, 2);
    EXPECT_EQ(b->m_Order, 1);
    CVectorLayer outside;
    EXPECT_FALSE(basemap.SwapLayerOrder(a, &outside));
    EXPECT_FALSE(basemap.SwapLayerOrder(nullptr, a));
    EXPECT_EQ(basemap.m_Layers, (std::vector<CVectorLayer*>{a, c, b}));
    EXPECT_TRUE(basemap.SwapLayerOrder(a, b));
    EXPECT_EQ(basemap.m_Layers, (std::vector<CVectorLayer*>{b, c, a}));
    EXPECT_EQ(b->m_Order, 3);
    a->SetFullPath(L"\\Data\\Roads.shp");
    EXPECT_TRUE(basemap.HasLayerFile(L" \\data\\roads.SHP "));
    EXPECT_FALSE(basemap.HasLayerFile(L"\\data\\rivers.shp"));
}

TEST_F(ObjectFixture, ShownInRulesAndVisibility)
{
    struct Case
    {
        bool nav, interval, force, sNav, sInt, anyShown, expected;
    };
    const Case cases[] = {
        {false, false, true, true, true, false, true},  {true, false, true, false, true, true, false},
        {false, true, false, true, false, true, false}, {false, false, false, true, true, true, true},
        {false, false, false, true, true, false, false},
    };
    for (const Case& c : cases)
    {
        basemap.m_ShowOnNavigation = c.sNav;
        basemap.m_ShowInIntervalLog = c.sInt;
        basemap.m_AnyShown = c.anyShown;
        EXPECT_EQ(basemap.IsShownIn(c.nav, c.interval, c.force), c.expected);
    }
    CVectorLayer* l = basemap.NewLayer();
    l->SetShown(true);
    basemap.SetVisible(false);
    basemap.RefreshLayerState();
    EXPECT_FALSE(basemap.m_AnyShown);
    basemap.SetVisible(true);
    basemap.RefreshLayerState();
    EXPECT_TRUE(basemap.m_AnyShown);
    EXPECT_FALSE(basemap.SaveConfigFile(CString()));
}

// A layer's own label font is made only when it chose a size of its own: with the default chosen
// it draws with the map font, whatever size it kept.
TEST_F(ObjectFixture, LabelFontsFollowTheDefaultChoice)
{
    struct Case
    {
        bool defaultFont;
        int size;
        LONG expectedHeight; // 0: no font of the layer's own
    };
    const Case cases[] = {{true, 0, 0}, {true, 18, 0}, {false, 18, -18}, {false, 0, 0}};
    CVectorLayer* l = basemap.NewLayer();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        l->SetDefaultLabelFont(c.defaultFont);
        l->SetLabelFontSize(c.size);
        basemap.RefreshLayerState();
        if (c.expectedHeight == 0)
        {
            EXPECT_EQ(l->m_LabelFont, nullptr);
            continue;
        }
        ASSERT_NE(l->m_LabelFont, nullptr);
        LOGFONT lf{};
        l->m_LabelFont->GetLogFont(&lf);
        EXPECT_EQ(lf.lfHeight, c.expectedHeight);
        EXPECT_EQ(lf.lfWeight, 400);
    }
}

TEST_F(ObjectFixture, LoadingPausesGpsAndReportsFailuresOnce)
{
    Messages messages;
    host.gpsActive = true;
    CVectorLayer* good = AddFakeLayer(basemap, services, 5, Line);
    EXPECT_TRUE(good->m_Loaded);
    EXPECT_EQ(host.pauses, 1);
    EXPECT_EQ(host.starts, 1);
    ASSERT_FALSE(host.hints.empty());
    EXPECT_EQ(host.hints.front().first, static_cast<UINT>(BM_HINT_GPS_STOPPED));
    EXPECT_TRUE(messages.texts.empty());
    // Two missing files: both stay in the list, unloaded and shown; one message.
    CVectorLayer* missing1 = basemap.NewLayer();
    missing1->SetFullPath(L"\\data\\missing1.shp");
    missing1->SetShown(true);
    CVectorLayer* missing2 = basemap.NewLayer();
    missing2->SetFullPath(L"\\data\\missing2.shp");
    missing2->SetShown(true);
    host.startOk = false;
    EXPECT_TRUE(basemap.ReloadLayers());
    EXPECT_FALSE(missing1->m_Loaded);
    EXPECT_FALSE(missing2->m_Loaded);
    EXPECT_EQ(basemap.m_LoadedCount, 1);
    ASSERT_EQ(messages.texts.size(), 2u);
    EXPECT_NE(messages.texts[0].find("Errors encountered while opening the basemap layer files."), std::string::npos);
    EXPECT_NE(messages.texts[1].find("Unable to communicate with the GPS receiver!"), std::string::npos);
    EXPECT_EQ(basemap.m_LayerCount, 3);
}

TEST_F(ObjectFixture, HintThreeUnloadsAndOtherHintsChangeNothing)
{
    CVectorLayer* layer = AddFakeLayer(basemap, services, 5, Line);
    basemap.SetSelection(layer->GetElement(2), layer, 0);
    basemap.OnBroadcast(18, 0);
    EXPECT_TRUE(layer->m_Loaded);
    EXPECT_NE(basemap.m_SelElement, nullptr);
    BroadcastUpdate(BM_HINT_SETTINGS_APPLIED, 0);
    EXPECT_FALSE(layer->m_Loaded);
    EXPECT_EQ(basemap.m_SelElement, nullptr);
    EXPECT_EQ(basemap.m_LoadedCount, 0);
    EXPECT_FALSE(basemap.m_AnyShown);
    EXPECT_EQ(basemap.GetLayerIndex(layer), 0) << "the layer stays with its settings";
    EXPECT_FALSE(basemap.UnloadLayer(layer)) << "no layer counted as loaded";
    EXPECT_TRUE(basemap.ReloadLayers());
    EXPECT_TRUE(layer->m_Loaded);
}

// Removing a layer clears the active layer, the selection and the undo record that point at it.
TEST_F(ObjectFixture, RemovalsLeaveNothingPointingAtTheLayer)
{
    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE(mode);
        CVectorLayer* layer = AddFakeLayer(basemap, services, 5, Line);
        basemap.SetActiveLayer(layer, false);
        basemap.SetSelection(layer->GetElement(1), layer, 0);
        CBasemapUndoRecord record;
        record.m_Layer = layer;
        record.m_Kind = BM_UNDO_MOVE_FEATURE;
        basemap.SetUndoRecord(record);
        if (mode == 0)
            basemap.RemoveLayer(layer);
        else if (mode == 1)
            basemap.RemoveAllLayers();
        else
            EXPECT_TRUE(basemap.UnloadLayer(layer));
        if (mode < 2)
        {
            EXPECT_EQ(basemap.GetActiveLayer(), nullptr);
            EXPECT_TRUE(basemap.m_Layers.empty());
        }
        EXPECT_EQ(basemap.m_SelElement, nullptr);
        EXPECT_EQ(basemap.m_SelLayer, nullptr);
        EXPECT_EQ(basemap.GetUndoRecord().m_Kind, BM_UNDO_NONE);
        EXPECT_EQ(basemap.GetUndoRecord().m_Layer, nullptr);
        basemap.ClearLayers();
    }
}

TEST_F(ObjectFixture, SettingsRoundTripThroughTheProfile)
{
    TestMainWindow();
    basemap.m_Progressive = false;
    basemap.m_ProgressInterval = 9;
    basemap.m_SelectionColor = RGB(1, 2, 3);
    basemap.m_ShowArea = true;
    basemap.m_DefaultUnits = 2;
    basemap.m_LabelFontSize = 15;
    basemap.WriteSettings();
    CBasemap other;
    other.ReadSettings();
    EXPECT_FALSE(other.m_Progressive);
    EXPECT_EQ(other.m_ProgressInterval, 9);
    EXPECT_EQ(other.m_SelectionColor, RGB(1, 2, 3));
    EXPECT_TRUE(other.m_ShowArea);
    EXPECT_FALSE(other.m_ShowLength);
    EXPECT_EQ(other.m_DefaultUnits, 2);
    EXPECT_EQ(other.m_LabelFontSize, 15);
    EXPECT_NE(other.m_LabelFont, nullptr);
}

TEST_F(ObjectFixture, StashKeepsLoadedLayersOfTheSameFile)
{
    CVectorLayer* kept = AddFakeLayer(basemap, services, 5, Line, L"\\data\\a.way");
    basemap.StashLayers();
    EXPECT_TRUE(basemap.m_Layers.empty());
    CVectorLayer* fresh = basemap.NewLayer();
    fresh->SetFullPath(L"\\data\\a.way");
    fresh->SetColor(RGB(9, 9, 9));
    fresh->m_Active = true;
    basemap.SetActiveLayer(fresh, false);
    CVectorLayer* other = basemap.NewLayer();
    other->SetFullPath(L"\\data\\b.way");
    basemap.MergeStashedLayers();
    ASSERT_EQ(basemap.m_Layers.size(), 2u);
    EXPECT_EQ(basemap.m_Layers[0], kept);
    EXPECT_TRUE(kept->m_Loaded);
    EXPECT_EQ(kept->m_Color, RGB(9, 9, 9));
    EXPECT_EQ(basemap.GetActiveLayer(), kept);
    EXPECT_TRUE(basemap.m_Stash.empty());
}

// ---- pick grid ----

namespace
{
struct PickFixture : ObjectFixture
{
    CVectorLayer* layer = nullptr;
    void Load(uint32_t count, std::function<CBasemapElement*(uint32_t)> make)
    {
        layer = AddFakeLayer(basemap, services, count, make);
        basemap.SetActiveLayer(layer, false);
        host.mapMode = 1;
        host.transformer = CTransformer(host.rect, 0.0, 200.0, 0.0, 150.0);
        basemap.InitPickGrid(host.rect, layer, false);
    }
};
} // namespace

TEST_F(PickFixture, CellsHoldFourKeysAndTapsCycle)
{
    Load(6, Line);
    const POINT p{20, 20};
    for (uint32_t n = 1; n <= 5; ++n)
        basemap.AddToPickGrid(n, &p, 1, 0);
    basemap.AddToPickGrid(2, &p, 1, 0);
    const POINT far{180, 140};
    basemap.AddToPickGrid(6, &far, 1, 0);
    basemap.CommitPickGrid();
    uint32_t cell[4];
    ASSERT_TRUE(basemap.GetPickCell(20, 20, cell));
    // The fifth element is dropped; element 2 again takes no second entry.
    EXPECT_EQ(cell[0], 1u);
    EXPECT_EQ(cell[1], 2u);
    EXPECT_EQ(cell[2], 3u);
    EXPECT_EQ(cell[3], 4u);
    // Taps on the same cell: 1, 2, 3, 4, then element 6 (found by the ring search), then 1 again.
    std::vector<uint32_t> picked;
    for (int i = 0; i < 6; ++i)
    {
        basemap.PickAt(21, 22, host.transformer);
        picked.push_back(basemap.m_SelElement ? basemap.m_SelElement->GetNumber() : 0);
    }
    EXPECT_EQ(picked, (std::vector<uint32_t>{1, 2, 3, 4, 6, 1}));
    EXPECT_EQ(basemap.m_SelLayer, layer);
    // Cycling holds the cell until another cell is tapped.
    basemap.PickAt(100, 100, host.transformer);
    ASSERT_NE(basemap.m_SelElement, nullptr);
}

TEST_F(PickFixture, AnAreaContainingTheTapComesFirst)
{
    // Element 1: a point-sized line in the tapped cell; element 2: a square whose edges are 30
    // cells (240 pixels) around the tap... within the 40-ring reach at 30 cells.
    Load(2,
         [](uint32_t i) -> CBasemapElement*
         {
             if (i == 0)
                 return MakeLine({{100.0, 75.0}, {101.0, 76.0}});
             auto* r = new CBasemapRegion;
             r->ReservePoints(5);
             for (auto [x, y] : {std::pair{0.0, 0.0}, {195.0, 0.0}, {195.0, 148.0}, {0.0, 148.0}, {0.0, 0.0}})
                 r->AddPoint(x, y);
             return r;
         });
    const CPoint tap = host.transformer.WorldToDevice(100.0, 75.0);
    basemap.AddToPickGrid(1, &tap, 1, 0);
    const POINT edge{tap.x - 96, tap.y};
    basemap.AddToPickGrid(2, &edge, 1, 0);
    basemap.CommitPickGrid();
    basemap.PickAt(tap.x, tap.y, host.transformer);
    ASSERT_NE(basemap.m_SelElement, nullptr);
    EXPECT_EQ(basemap.m_SelElement->GetNumber(), 2u) << "the area first";
    basemap.PickAt(tap.x, tap.y, host.transformer);
    ASSERT_NE(basemap.m_SelElement, nullptr);
    EXPECT_EQ(basemap.m_SelElement->GetNumber(), 1u) << "the line on the next tap";
    // Taken as a position in modes 1 and 6 only.
    CPoint2D position;
    EXPECT_TRUE(basemap.GetSelectedPointPosition(position));
    host.mapMode = 2;
    EXPECT_FALSE(basemap.GetSelectedPointPosition(position));
}

// The grid names elements by number in the pass's active layer (or by layer and number when the
// pass picked from all layers): a tap right after the active layer or that choice changed picks
// nothing from it, and picks again once a pass for the new choice has filled its grid.
TEST_F(PickFixture, ATapAfterTheActiveLayerChangedWaitsForAPassOfThatLayer)
{
    Load(3, Line);
    CVectorLayer* other = AddFakeLayer(basemap, services, 3, Line);
    const POINT p{40, 40};
    basemap.AddToPickGrid(2, &p, 1, 0);
    basemap.CommitPickGrid();
    basemap.PickAt(p.x, p.y, host.transformer);
    ASSERT_NE(basemap.m_SelElement, nullptr);
    EXPECT_EQ(basemap.m_SelLayer, layer);

    basemap.SetActiveLayer(other, false);
    basemap.PickAt(p.x, p.y, host.transformer);
    EXPECT_EQ(basemap.m_SelElement, nullptr) << "element 2 of the other layer, from the old grid";
    // The pass for the new layer.
    basemap.InitPickGrid(host.rect, other, false);
    basemap.AddToPickGrid(3, &p, 1, 1);
    basemap.CommitPickGrid();
    basemap.PickAt(p.x + 1, p.y + 1, host.transformer);
    ASSERT_NE(basemap.m_SelElement, nullptr);
    EXPECT_EQ(basemap.m_SelLayer, other);
    EXPECT_EQ(basemap.m_SelElement->GetNumber(), 3u);

    // Pick-all switched on: the single layer's grid is not read either.
    basemap.m_PickAllLayers = true;
    basemap.PickAt(p.x, p.y, host.transformer);
    EXPECT_EQ(basemap.m_SelElement, nullptr);
}

// The first pass's grid is read as it is filled. A pass that starts again (after an image pass, a
// fix, a layer change) fills a grid of its own: until it completes, a tap picks what the last
// complete pass drew, and then what the new one drew.
TEST_F(PickFixture, ATapWhileThePassIsDrawnAgainPicksWhatTheScreenShows)
{
    Load(3, Line);
    const POINT p{40, 40};
    basemap.AddToPickGrid(1, &p, 1, 0);
    basemap.PickAt(p.x, p.y, host.transformer);
    ASSERT_NE(basemap.m_SelElement, nullptr) << "the first pass, not complete yet";
    EXPECT_EQ(basemap.m_SelElement->GetNumber(), 1u);
    basemap.CommitPickGrid();
    basemap.PickAt(200, 10, host.transformer);
    basemap.InitPickGrid(host.rect, layer, false);
    basemap.AddToPickGrid(2, &p, 1, 0);
    basemap.PickAt(p.x, p.y, host.transformer);
    ASSERT_NE(basemap.m_SelElement, nullptr);
    EXPECT_EQ(basemap.m_SelElement->GetNumber(), 1u);
    basemap.CommitPickGrid();
    basemap.PickAt(200, 10, host.transformer); // another cell: no cycling on the tapped one
    basemap.PickAt(p.x, p.y, host.transformer);
    ASSERT_NE(basemap.m_SelElement, nullptr);
    EXPECT_EQ(basemap.m_SelElement->GetNumber(), 2u);
}

// The tapped element's nearest vertex is chosen by each vertex's own place on the screen: the
// drawn points of a line leave out a vertex within a pixel of the one before and start at the
// view's border, so the n-th drawn point need not be vertex n.
TEST_F(PickFixture, TheNearestVertexIsFoundByItsOwnPlace)
{
    struct Case
    {
        const char* what;
        std::function<CBasemapElement*(uint32_t)> make;
        double tapX, tapY;
        int vertex;
    };
    const Case cases[] = {
        {"a vertex within a pixel of the one before",
         [](uint32_t) {
             return MakeLine({{20, 75}, {20.3, 75}, {100, 75}, {180, 75}});
         },
         180, 75, 3},
        {"a line that starts outside the view",
         [](uint32_t) {
             return MakeLine({{-100, 40}, {-50, 40}, {60, 40}, {120, 40}});
         },
         120, 40, 3},
        {"a tap on the first vertex",
         [](uint32_t) {
             return MakeLine({{30, 30}, {90, 30}, {150, 30}});
         },
         30, 30, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Load(1, c.make);
        const CPoint tap = host.transformer.WorldToDevice(c.tapX, c.tapY);
        const POINT at{tap.x, tap.y};
        basemap.AddToPickGrid(1, &at, 1, 0);
        basemap.CommitPickGrid();
        basemap.PickAt(tap.x, tap.y, host.transformer);
        ASSERT_EQ(basemap.m_SelElement, layer->GetElement(1));
        EXPECT_EQ(basemap.m_SelVertexIndex, c.vertex);
        EXPECT_DOUBLE_EQ(basemap.m_SelVertex.x, c.tapX);
        EXPECT_DOUBLE_EQ(basemap.m_SelVertex.y, c.tapY);
    }
}

TEST_F(PickFixture, TapBeforeAnyPassClearsTheSelection)
{
    Load(3, Line);
    basemap.SetSelection(layer->GetElement(1), layer, 0);
    basemap.InitPickGrid(host.rect, layer, false); // not filled yet
    basemap.PickAt(10, 10, host.transformer);
    EXPECT_EQ(basemap.m_SelElement, nullptr);
    EXPECT_FALSE(basemap.SetSelection(nullptr, layer, 0));
}

// A tap on the info box zooms to the selection when "Zoom" is set, and with picks over all layers
// makes the picked layer active.
TEST_F(PickFixture, TapOnTheInfoBox)
{
    Load(3, Line);
    basemap.SetSelection(layer->GetElement(2), layer, 0);
    basemap.m_InfoBoxShown = true;
    basemap.m_InfoBoxRect = CRect(10, 10, 60, 30);
    basemap.m_ZoomOnInfoBox = true;
    basemap.SelectAt(CPoint(20, 20), host.transformer);
    EXPECT_EQ(host.zoomed, layer->GetElement(2));
    EXPECT_DOUBLE_EQ(host.zoomMargin, 0.5);
    CVectorLayer* other = AddFakeLayer(basemap, services, 2, Line, L"\\data\\other.way");
    basemap.SetActiveLayer(layer, false);
    basemap.m_PickAllLayers = true;
    basemap.SetSelection(other->GetElement(1), other, 0);
    basemap.SelectAt(CPoint(20, 20), host.transformer);
    EXPECT_EQ(basemap.GetActiveLayer(), other);
    EXPECT_FALSE(basemap.m_PickAllLayers);
    EXPECT_EQ(basemap.m_SelElement, other->GetElement(1));
}

// The Active Layer Selection dialog's outcome: what changed decides layout, redraw, closing and
// notification, and the attribute window settings go to the profile.
TEST_F(ObjectFixture, AttributeWindowOutcome)
{
    TestMainWindow();
    struct DialogHost : CTestBasemapHost
    {
        CVectorLayer* choose = nullptr;
        bool dock = false;
        int layouts = 0;
        void RunActiveLayerDialog(CBasemap& b) override
        {
            b.SetActiveLayer(choose, false);
            m_bDockedAttr = dock;
            m_nAttrHeight = 90;
        }
        void LayoutPanel() override { ++layouts; }
    } dialogHost;
    SetBasemapHost(&dialogHost);
    dialogHost.mapMode = 1;
    CVectorLayer* a = basemap.NewLayer();
    CVectorLayer* b = basemap.NewLayer();
    b->m_ShowAttr = false;
    basemap.SetActiveLayer(a, false);
    dialogHost.m_bDockedAttr = true;
    dialogHost.choose = b;
    dialogHost.dock = true;
    basemap.ShowAttributeWindow();
    EXPECT_EQ(basemap.GetActiveLayer(), b);
    EXPECT_EQ(dialogHost.layouts, 1);
    ASSERT_EQ(dialogHost.hints.size(), 2u);
    EXPECT_EQ(dialogHost.hints[0].first, static_cast<UINT>(BM_HINT_REDRAW_MAP));
    EXPECT_EQ(dialogHost.hints[1].first, static_cast<UINT>(BM_HINT_LAYER_CHANGED));
    EXPECT_EQ(AfxGetApp()->GetProfileInt(L"View", L"AttrWinHeight", 0), 90u);
    EXPECT_EQ(AfxGetApp()->GetProfileInt(L"View", L"DockedAttr", 0), 1u);
    // In another map mode only the pick mode counts.
    dialogHost.hints.clear();
    dialogHost.mapMode = 4;
    dialogHost.choose = a;
    basemap.ShowAttributeWindow();
    EXPECT_TRUE(dialogHost.hints.empty());
    SetBasemapHost(&host);
}

TEST_F(ObjectFixture, UnwritableConfigurationIsReported)
{
    Messages messages;
    basemap.NewLayer()->SetFullPath(L"\\d\\a.shp");
    EXPECT_FALSE(basemap.SaveConfigFile(L"no\\such\\folder\\x.bmc"));
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Could not save the basemap configuration file: 'no\\such\\folder\\x.bmc'.");
}
