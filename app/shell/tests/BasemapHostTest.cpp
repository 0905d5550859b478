// The program's basemap as the map, the view and the basemap dialogs reach it: the active layer
// is the map's too (View > Set Active Layer and the zoom to it follow it), the Active Layer
// command opens the Active Layer Selection dialog, Basemap Properties has its Database page, and
// the view's side column holds the sky plot or the docked attribute list.
#include "TestPaths.h"
#include "ShellTestUtil.h"

#include "basemap/BasemapHost.h"
#include "basemap/CBasemap.h"
#include "basemap/CLayerInfoFile.h"
#include "coordsys/CCoordSysRef.h"
#include "basemap/CBasemapAttrTable.h"
#include "basemap/CBasemapElement.h"
#include "basemap/CBasemapFeatureDlg.h"
#include "basemap/CVectorLayer.h"
#include "basemapui/BasemapHost.h"
#include "basemapui/CLegendEditorDlg.h"
#include "basemapui/CLegendWnd.h"
#include "basemapui/CTheme.h"
#include "foundation/CPageTabCtrl.h"
#include "geometry/draw/CCADPoint.h"
#include "mapcontrol/CMapControl.h"
#include "res/BasemapUiRes.h"
#include "shell/CMainSettingsDlg.h"
#include "waypoint/CWayPointFile.h"

#include <algorithm>
#include <filesystem>

namespace
{
// A way-point file is read as latitude and longitude unless its layer says otherwise: a file of
// grid coordinates gets the project's coordinate system in its layer information, as "Set Layer
// to Project Zone" records it.
void MarkAsProjectGrid(COrvaFieldApp& app, const CString& path)
{
    CCoordSysRef grid;
    app.GetCoordSysSetting(grid);
    ASSERT_TRUE(grid.m_bValid && !grid.m_bLatLon);
    CLayerInfoFile info(path, false);
    ASSERT_TRUE(info.WriteCoordSys(grid));
}
} // namespace

TEST_F(ShellFixture, TheBasemapsActiveLayerIsTheMapsAndItsDialogsOpen)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"basemap.udf"));
    CBasemap* basemap = CBasemap::GetApp();
    ASSERT_NE(basemap, nullptr);
    const CString path = app->m_DataFolder + L"gates.way";
    {
        CWayPointFile file;
        ASSERT_TRUE(file.Create(path));
        CCADPoint a(100.0, 200.0);
        ASSERT_TRUE(file.WriteFeature(a));
        CCADPoint b(300.0, 500.0);
        ASSERT_TRUE(file.WriteFeature(b));
        file.Close();
    }
    ASSERT_NO_FATAL_FAILURE(MarkAsProjectGrid(*app, path));
    CVectorLayer* layer = basemap->NewLayer();
    ASSERT_NE(layer, nullptr);
    layer->SetFullPath(path);
    basemap->LoadLayers(layer);
    ASSERT_TRUE(layer->m_Loaded);

    CMapControl* map = View()->GetMap();
    ASSERT_NE(map, nullptr);
    auto setActiveLayerEnabled = [&]
    {
        EnabledCmdUI ui;
        ui.m_nID = 32842;
        map->OnUpdateMapCommand(&ui);
        return ui.enabled;
    };
    EXPECT_EQ(setActiveLayerEnabled(), 0);
    basemap->SetActiveLayer(layer, false);
    EXPECT_EQ(setActiveLayerEnabled(), 1);
    ASSERT_NE(GetMapApp().m_pBasemap->GetActiveLayer(), nullptr);
    CBoundingBox box;
    ASSERT_TRUE(GetMapApp().m_pBasemap->GetActiveLayer()->GetExtents(box));
    EXPECT_DOUBLE_EQ(box.MinX(), 100.0);
    EXPECT_DOUBLE_EQ(box.MaxY(), 500.0);

    // The Active Layer command opens the Active Layer Selection dialog.
    int opened = 0;
    CTestDriver::OnDialog(IDD_ACTIVE_LAYER, [&](CWnd* w) { ++opened, EndModal(w, IDCANCEL); });
    BasemapHost().RunActiveLayerDialog(*basemap);
    EXPECT_EQ(opened, 1);
    // The active map's visible area in degrees (the map widens the box to its own shape), and
    // the Database page of Basemap Properties.
    constexpr double kRad = 3.14159265358979323846 / 180.0;
    ASSERT_TRUE(map->ZoomToExtents(CBoundingBox(16.37 * kRad, 16.38 * kRad, 48.2 * kRad, 48.21 * kRad)));
    double minLon = 0, minLat = 0, maxLon = 0, maxLat = 0;
    ASSERT_TRUE(BasemapHost().GetActiveMapExtents(minLon, minLat, maxLon, maxLat));
    EXPECT_LE(minLon, 16.37 + 1e-6);
    EXPECT_GE(maxLon, 16.38 - 1e-6);
    EXPECT_LE(minLat, 48.2 + 1e-6);
    EXPECT_GE(maxLat, 48.21 - 1e-6);
    EXPECT_GT(minLon, 16.0);
    EXPECT_LT(maxLat, 49.0);
    ASSERT_NE(BasemapUiHost(), nullptr);
    CTabPageDlg* page = BasemapUiHost()->CreateLayerDbPage();
    EXPECT_NE(page, nullptr);
    delete page;
    basemap->SetActiveLayer(nullptr, false);
    basemap->RemoveLayer(layer);
}

// The view's side column: the sky plot with Satellites on, and the docked attribute list of a
// selected basemap element in the Basemap Feature mode (which wins over the sky plot); the map
// keeps the rest of the panel, 4 pixels from the column.
TEST_F(ShellFixture, SideColumnTakesItsWidthFromTheMap)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"column.udf"));
    CViewPanel& panel = View()->m_Panel;
    CWnd* map = panel.GetMap();
    ASSERT_NE(map, nullptr);
    auto rectOf = [&](CWnd* w)
    {
        CRect r;
        w->GetWindowRect(&r);
        panel.ScreenToClient(&r);
        return r;
    };
    app->m_ShowSatellites = false;
    View()->LayoutPanel(1);
    const CRect full = rectOf(map);

    app->m_ShowSatellites = true;
    View()->LayoutPanel(1);
    ASSERT_NE(panel.m_pSkyPlot, nullptr);
    EXPECT_TRUE(panel.m_pSkyPlot->IsWindowVisible());
    const CRect sky = rectOf(panel.m_pSkyPlot);
    EXPECT_EQ(sky.Width(), std::min({180, full.Height(), (full.Width() - 4) / 2}));
    EXPECT_EQ(rectOf(map).right, sky.left - 4);
    EXPECT_EQ(rectOf(map).left, full.left);
    EXPECT_EQ(rectOf(map).Width(), full.Width() - sky.Width() - 4);
    EXPECT_GT(rectOf(map).Width(), 0);

    CBasemap* basemap = CBasemap::GetApp();
    const CString path = app->m_DataFolder + L"marks.way";
    {
        CWayPointFile file;
        ASSERT_TRUE(file.Create(path));
        CCADPoint a(100.0, 200.0);
        a.SetAttribute(L"Name", L"Gate");
        ASSERT_TRUE(file.WriteFeature(a));
        file.Close();
    }
    CVectorLayer* layer = basemap->NewLayer();
    layer->SetFullPath(path);
    basemap->LoadLayers(layer);
    ASSERT_TRUE(layer->m_Loaded && layer->m_AttrTable);
    // The docked list shows for the active layer when its attributes are to be shown.
    layer->SetShown(true);
    layer->m_ShowAttr = true;
    basemap->SetActiveLayer(layer, false);
    basemap->m_SelLayer = layer;
    basemap->m_SelElement = layer->GetElement(1);
    app->m_DockedAttr = true;
    app->m_AttrWinWidth = 20;
    app->SetStylusMode(1);
    ASSERT_TRUE(basemap->ShowSelectedAttributes(nullptr));
    View()->LayoutPanel(1);
    ASSERT_NE(panel.m_pAttributes, nullptr);
    EXPECT_TRUE(panel.m_pAttributes->IsWindowVisible());
    EXPECT_FALSE(panel.m_pSkyPlot->IsWindowVisible());
    const CRect list = rectOf(panel.m_pAttributes);
    // The stored width, but never more than half of the map's room (on the 240-pixel screen the
    // map would otherwise be a sliver).
    EXPECT_EQ(list.Width(), std::min(20 * 7 + 14, (full.Width() - 4) / 2));
    EXPECT_GE(rectOf(map).Width(), list.Width());
    EXPECT_EQ(rectOf(map).right, list.left - 4);

    basemap->m_SelElement = nullptr;
    basemap->m_SelLayer = nullptr;

    // Show Legend with a themed active layer: the legend takes the column.
    app->m_DockedAttr = false;
    app->m_ShowSatellites = false;
    app->m_ShowLegend = true;
    layer->SetShown(true); // ticked in Map Layers: only a drawn layer has a legend beside the map
    basemap->SetActiveLayer(layer, false);
    auto* theme = dynamic_cast<CTheme*>(&layer->GetTheme());
    ASSERT_NE(theme, nullptr);
    theme->SetEnabled(true);
    theme->SetFieldName(L"Name");
    theme->SetFeatureName(L"marks.way");
    for (const wchar_t* value : {L"GATE", L"WELL"})
    {
        auto* c = new CThemeClass;
        c->SetValue(value);
        c->m_strLabel = value;
        c->m_crColor = 0x0000C0;
        c->m_nStyle = 37;
        c->m_nSize = 6;
        theme->AddClass(c, true);
    }
    View()->LayoutPanel(1);
    ASSERT_NE(panel.m_pLegend, nullptr);
    EXPECT_TRUE(panel.m_bLegendShown);
    EXPECT_TRUE(panel.m_pLegend->IsWindowVisible());
    EXPECT_EQ(rectOf(map).right, rectOf(panel.m_pLegend).left - 4);
    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    EXPECT_TRUE(CTestDriver::SaveSnapshot(app->GetMainFrame(), ORVA_SNAPSHOT_DIR "/shell_legend_column.png"));
    app->m_ShowLegend = false;
    basemap->SetActiveLayer(nullptr, false);
    basemap->RemoveLayer(layer);
    app->m_StylusMode = 4;
}

// A layer without a theme made active while the legend is shown offers the Legend Help once the
// view offers it; ticking "Do not show this dialog again" stops the offer.
TEST_F(ShellFixture, ActiveLayerWithoutThemeOffersTheLegendHelp)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"help.udf"));
    CBasemap* basemap = CBasemap::GetApp();
    const CString path = app->m_DataFolder + L"plain.way";
    {
        CWayPointFile file;
        ASSERT_TRUE(file.Create(path));
        CCADPoint a(100.0, 200.0);
        ASSERT_TRUE(file.WriteFeature(a));
        file.Close();
    }
    CVectorLayer* layer = basemap->NewLayer();
    layer->SetFullPath(path);
    basemap->LoadLayers(layer);
    app->m_ShowLegend = true;
    View()->m_bShowLegendHelp = true;
    int offered = 0;
    CTestDriver::OnDialog(
        IDD_LEGEND_HELP,
        [&](CWnd* w)
        {
            ++offered;
            static_cast<CLegendHelpDlg*>(w)->m_bDontShow = 1; // the box ticked
            EndModal(w, IDCANCEL);
        },
        0);
    basemap->SetActiveLayer(layer, true);
    EXPECT_EQ(offered, 1);
    EXPECT_FALSE(View()->m_bShowLegendHelp);
    basemap->SetActiveLayer(layer, true);
    EXPECT_EQ(offered, 1);
    app->m_ShowLegend = false;
    basemap->SetActiveLayer(nullptr, false);
    basemap->RemoveLayer(layer);
}

// A tap on a way point in the Basemap Feature mode draws its information box over the map; the
// box stays through the basemap's next pass (the map keeps it out of the pass) and the next
// repaint takes it away, after which a tap where it was picks the element lying there instead of
// counting as a tap on the box. The floating attribute window counts as open while it is shown.
TEST_F(ShellFixture, BasemapInfoBoxLastsUntilTheNextRepaint)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"infobox.udf"));
    {
        CMainSettingsDlg dlg(app->GetMainFrame());
        ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 33");
    }
    app->m_DockedAttr = false;
    app->SetStylusMode(1);
    CBasemap* basemap = CBasemap::GetApp();
    CMapControl* map = View()->GetMap();
    ASSERT_NE(map, nullptr);
    IMapBasemap& bm = *GetMapApp().m_pBasemap;
    const CBoundingBox view(601000.0, 601200.0, 5339000.0, 5339200.0); // grid metres
    map->UpdateWindow();
    ASSERT_TRUE(map->ZoomToBox(view));
    // The gate at the map's centre, the well 15 pixels right of it and 8 up: inside the box the
    // gate's pick draws (it starts 3 pixels right of the tap and ends at the tap's height).
    const CPoint gateAt = map->GetClientRectangle().CenterPoint();
    const CPoint wellAt = gateAt + CPoint(15, -8);
    const CString path = app->m_DataFolder + L"gates.way";
    {
        CWayPointFile file;
        ASSERT_TRUE(file.Create(path));
        for (auto [name, at] : {std::pair{L"Gate", gateAt}, std::pair{L"Well", wellAt}})
        {
            const CPoint2D w = map->GetTransformer().DeviceToWorld(at);
            CCADPoint p(w.x, w.y);
            p.SetAttribute(L"Name", name);
            ASSERT_TRUE(file.WriteFeature(p));
        }
        file.Close();
    }
    ASSERT_NO_FATAL_FAILURE(MarkAsProjectGrid(*app, path));
    CVectorLayer* layer = basemap->NewLayer();
    layer->SetFullPath(path);
    layer->SetShown(true);
    basemap->LoadLayers(layer);
    ASSERT_TRUE(layer->m_Loaded && layer->m_AttrTable);
    basemap->RefreshLayerState(); // as Map Layers does after its changes
    basemap->SetActiveLayer(layer, false);
    layer->m_ShowPopup = true;
    layer->SetLabelField(L"Name");
    const int beforeZoom = basemap->m_CompletionsPosted.load();
    ASSERT_TRUE(map->ZoomToBox(view));

    // Waits for the basemap's pass that a change of the view or a request started.
    auto waitForPass = [&](int before)
    {
        ASSERT_TRUE(BasemapPassEnded(*basemap, before, std::chrono::seconds(20)));
        CTestDriver::DispatchPending();
    };
    auto repaint = [&]
    {
        map->Invalidate(FALSE);
        map->UpdateWindow();
        CTestDriver::DispatchPending();
    };
    auto nameOfSelection = [&]
    {
        CString v;
        if (basemap->m_SelElement)
            layer->m_AttrTable->FormatValue(v, basemap->m_SelElement->GetNumber(), L"Name");
        v.Trim();
        return std::wstring(v.GetString());
    };
    map->UpdateWindow();
    waitForPass(beforeZoom);
    ASSERT_TRUE(basemap->m_PickGridValid);
    CRect box;
    EXPECT_FALSE(bm.GetLabelRect(box));

    CTestDriver::Tap(map, gateAt);
    map->UpdateWindow();
    EXPECT_EQ(nameOfSelection(), L"Gate");
    ASSERT_TRUE(bm.GetLabelRect(box));
    EXPECT_TRUE(box.PtInRect(wellAt)) << box.left << "," << box.top << " " << box.right << "," << box.bottom;
    // The box's frame is black and its inside the light grey of its brush, on the screen, also
    // after the basemap's pass that the repaint started.
    const CPoint inside(box.right - 2, box.top + 1);
    EXPECT_EQ(CTestDriver::GetPixel(map, inside), RGB(192, 192, 192));
    EXPECT_EQ(CTestDriver::GetPixel(map, CPoint(box.right - 1, box.top)), RGB(0, 0, 0));
    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    CTestDriver::SaveSnapshot(map, ORVA_SNAPSHOT_DIR "/shell_basemap_info_box.png");
    const int before = basemap->m_CompletionsPosted.load();
    basemap->RequestDraw();
    waitForPass(before);
    EXPECT_EQ(CTestDriver::GetPixel(map, inside), RGB(192, 192, 192));

    // The next repaint draws the map without the box; a tap where it was picks the well.
    repaint();
    EXPECT_FALSE(bm.GetLabelRect(box));
    EXPECT_NE(CTestDriver::GetPixel(map, inside), RGB(192, 192, 192));
    CTestDriver::Tap(map, wellAt);
    map->UpdateWindow();
    EXPECT_EQ(nameOfSelection(), L"Well");

    // Without the popup the pick shows the attributes at once in the floating window.
    EXPECT_FALSE(bm.IsAttributeWindowOpen());
    layer->m_ShowPopup = false;
    CTestDriver::Tap(map, gateAt);
    EXPECT_EQ(nameOfSelection(), L"Gate");
    EXPECT_TRUE(bm.IsAttributeWindowOpen());
    basemap->m_FeatureDlg->CloseIfOpen();
    EXPECT_FALSE(bm.IsAttributeWindowOpen());

    basemap->SetActiveLayer(nullptr, false);
    basemap->RemoveLayer(layer);
    app->SetStylusMode(4);
}
