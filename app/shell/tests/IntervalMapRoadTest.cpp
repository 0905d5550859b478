// Basemap Properties' "log interval map" switch through the program: the map of Log by Interval
// shows the basemap's squares only while the switch is on, and the main map shows them either way.
#include "BasemapRoad.h"

#include "basemapui/CAllLayersSheet.h"
#include "logging/CLogByIntervalDlg.h"
#include "logging/CSelectFeatureToLogDlg.h"
#include "project/CUdfFeatureRecord.h"
#include "res/AttributesRes.h"
#include "res/LoggingRes.h"

namespace
{
class IntervalMapRoad : public BasemapRoad
{
protected:
    // Sets the switch in Basemap Properties' Advanced page and closes the sheet with OK.
    void SetIntervalSwitch(bool on)
    {
        OpenMapLayers(
            [on](CMapLayersDlg* d)
            {
                CTestDriver::OnDialog(
                    IDD_LAYER_SHEET,
                    [on](CWnd* w)
                    {
                        auto* sheet = dynamic_cast<CAllLayersSheet*>(w);
                        ASSERT_NE(sheet, nullptr);
                        CTestDriver::TapTab(&sheet->m_Tabs, 3);
                        if ((sheet->m_Advanced.IsDlgButtonChecked(IDC_BA_LOG_INTERVAL) != 0) != on)
                            CTestDriver::PressButton(&sheet->m_Advanced, IDC_BA_LOG_INTERVAL);
                        RoadPress(w, IDOK);
                    });
                CTestDriver::PressButton(d, IDC_ML_ALL_PROPERTIES);
            });
    }
    // Opens Log by Interval for a line and answers whether its map, zoomed onto the squares,
    // shows the line between them.
    bool IntervalMapShowsTheSquares()
    {
        int choices = 0;
        bool shown = false, opened = false;
        CTestDriver::OnDialog(IDD_SELECT_FEATURE,
                              [&](CWnd* w)
                              {
                                  ++choices;
                                  auto* dlg = static_cast<CSelectFeatureToLogDlg*>(w);
                                  dlg->m_TabCtrl.SelectPage(0);
                                  ASSERT_TRUE(dlg->m_AllPage.m_List.SelectFeatureTypeByName(L"Fence"));
                                  w->SendMessage(WM_COMMAND, IDOK, 0);
                              });
        CTestDriver::OnDialog(IDD_LOG_INTERVAL,
                              [&](CWnd* w)
                              {
                                  opened = true;
                                  auto* map =
                                      dynamic_cast<CMapControl*>(static_cast<CLogByIntervalDlg*>(w)->m_pMap);
                                  ASSERT_NE(map, nullptr);
                                  shown = MapShowsTheMiddleEdge(*map);
                                  w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                              });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_INTERVAL, 0);
        CTestDriver::DispatchPending();
        EXPECT_EQ(choices, 1);
        EXPECT_TRUE(opened) << "Log by Interval did not open";
        return shown;
    }
    // Whether the map, zoomed onto the squares, shows their shared edge (black) within a few
    // pixels of its place, once the basemap had time to draw there.
    bool MapShowsTheMiddleEdge(CMapControl& map)
    {
        if (!map.ZoomToBox(CBoundingBox(600950.0, 601250.0, 5338950.0, 5339150.0)))
            return false;
        BasemapDrawnOn(map, *m_Basemap);
        const CPoint top = map.GetTransformer().WorldToDevice(601100.0, 5339080.0);
        const CPoint bottom = map.GetTransformer().WorldToDevice(601100.0, 5339020.0);
        const auto black = [&]
        {
            for (int y = std::min(top.y, bottom.y); y <= std::max(top.y, bottom.y); ++y)
                for (int dx = -2; dx <= 2; ++dx)
                    if (CTestDriver::GetPixel(&map, CPoint(top.x + dx, y)) == RGB(0, 0, 0))
                        return true;
            return false;
        };
        // Generous: the basemap draws on its thread; a map that never shows it waits the whole time.
        return PumpUntil(
            [&]
            {
                map.Invalidate(FALSE);
                map.UpdateWindow();
                return black();
            },
            std::chrono::seconds(8));
    }
};
} // namespace

TEST_F(IntervalMapRoad, TheLogIntervalMapSwitchDecidesWhetherItsMapShowsTheBasemap)
{
    if (!RoadHaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"intervalmap.udf"));
    LibraryTypes library;
    library.Add(L"Fence", UDF_KIND_LINE);
    app->m_NoGps = false;
    app->SetLogWith(1);
    app->m_AskForAttributes = true;
    CTestDriver::OnDialog(
        IDD_ATTRIBUTES, [](CWnd* w) { w->SendMessage(WM_COMMAND, IDOK, 0); }, 0);
    const bool before = m_Basemap->m_ShowInIntervalLog;

    SetIntervalSwitch(true);
    EXPECT_TRUE(m_Basemap->m_ShowInIntervalLog);
    EXPECT_TRUE(IntervalMapShowsTheSquares()) << "the interval map lacks the basemap";

    SetIntervalSwitch(false);
    EXPECT_FALSE(m_Basemap->m_ShowInIntervalLog);
    EXPECT_FALSE(IntervalMapShowsTheSquares()) << "the switch is off, yet the interval map shows the basemap";
    // The main map shows it all the same.
    EXPECT_TRUE(MapShowsTheMiddleEdge(*m_Map));
    m_Basemap->m_ShowInIntervalLog = before;
}
