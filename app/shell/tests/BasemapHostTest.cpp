// The program's basemap as the map and the basemap dialogs reach it: the active layer is the
// map's too (View > Set Active Layer and the zoom to it follow it), and the Active Layer command
// opens the Active Layer Selection dialog; Basemap Properties has its Database page.
#include "ShellTestUtil.h"

#include "basemap/BasemapHost.h"
#include "basemap/CBasemap.h"
#include "basemap/CVectorLayer.h"
#include "basemapui/BasemapHost.h"
#include "foundation/CPageTabCtrl.h"
#include "geometry/draw/CCADPoint.h"
#include "mapcontrol/CMapControl.h"
#include "res/BasemapUiRes.h"
#include "waypoint/CWayPointFile.h"

namespace
{
struct EnabledCmdUI : CCmdUI
{
    int enabled = -1;
    void Enable(BOOL on) override
    {
        enabled = on ? 1 : 0;
        CCmdUI::Enable(on);
    }
};

void EndModal(CWnd* w, int result)
{
    if (auto* d = dynamic_cast<CDialog*>(w))
        d->EndDialog(result);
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
