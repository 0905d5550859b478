// The basemap's information box through the program: with "Zoom to Feature on Tap" set in Basemap
// Properties, a tap on the box that a picked area shows zooms the map to that area.
#include "BasemapRoad.h"

#include "mapcontrol/MapApp.h"

// The squares seen from 3 km away in the Basemap Feature mode: a tap on the west square shows its
// box (its area is shown), and a tap on the box brings the square into the middle of the view.
TEST_F(BasemapRoad, ATapOnTheInfoBoxZoomsToTheFeature)
{
    if (!RoadHaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"infozoom.udf"));
    OnBasemapProperties(
        [](CAllLayersSheet* sheet)
        {
            CTestDriver::TapTab(&sheet->m_Tabs, 2);
            for (int box : {IDC_BO_AREA, IDC_BO_ZOOM})
                if (!sheet->m_Options.IsDlgButtonChecked(box))
                    CTestDriver::PressButton(&sheet->m_Options, box);
        });
    ASSERT_TRUE(m_Basemap->m_ZoomOnInfoBox && m_Basemap->m_ShowArea);
    m_Map->SendMessage(WM_COMMAND, 32850, 0); // Basemap Feature mode
    ASSERT_NO_FATAL_FAILURE(ShowBox(CBoundingBox(599600.0, 602600.0, 5337500.0, 5340500.0)));
    // The box lasts until the map is painted again (a pass that ends in between takes it away):
    // the user taps it while it is there.
    CRect box;
    bool shown = false;
    for (int attempt = 0; attempt < 5 && !shown; ++attempt)
    {
        ASSERT_NO_FATAL_FAILURE(DrawPassNow());
        CTestDriver::Tap(m_Map, m_Map->GetTransformer().WorldToDevice(601050.0, 5339050.0));
        m_Map->UpdateWindow();
        shown = GetMapApp().m_pBasemap->GetLabelRect(box);
    }
    ASSERT_NE(m_Basemap->m_SelElement, nullptr) << "the tap picked no square";
    ASSERT_TRUE(shown) << "no information box";

    CTestDriver::Tap(m_Map, box.CenterPoint());
    CTestDriver::DispatchPending();
    // The west square (601000 - 601100, 5339000 - 5339100) in the middle, with room around it.
    const CTransformer& t = m_Map->GetTransformer();
    EXPECT_NEAR((t.GetMinWorldX() + t.GetMaxWorldX()) / 2, 601050.0, 1.0);
    EXPECT_NEAR((t.GetMinWorldY() + t.GetMaxWorldY()) / 2, 5339050.0, 1.0);
    EXPECT_LE(t.GetMinWorldX(), 601000.0);
    EXPECT_GE(t.GetMaxWorldX(), 601100.0);
    EXPECT_LT(t.GetMaxWorldX() - t.GetMinWorldX(), 1000.0) << "the map did not zoom in";
}
