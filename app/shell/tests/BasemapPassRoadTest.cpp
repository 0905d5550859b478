// The basemap drawn by its thread while the user zooms, through the program: the progress
// messages of a pass for the old view reach the map after the zoom's picture is painted, and must
// not lay the old scale's picture under the new one.
#include "BasemapRoad.h"

#include <thread>

namespace
{
// A long east-west line 700 m north of (601000, 5339000), then 30 zigzag lines of 2000 points
// each in the southmost 150 m: enough points for the pass to report its progress several times.
std::string ZoomPassLines()
{
    std::string json = R"({"type":"FeatureCollection","features":[)"
                       R"({"type":"Feature","properties":{"N":0},"geometry":{"type":"LineString",)"
                       R"("coordinates":[[601000,5339700],[602000,5339700]]}})";
    for (int line = 0; line < 30; ++line)
    {
        json += R"(,{"type":"Feature","properties":{"N":)" + std::to_string(line + 1) +
                R"(},"geometry":{"type":"LineString","coordinates":[)";
        for (int i = 0; i < 2000; ++i)
        {
            const double x = 601000.0 + i * 0.5, y = 5339000.0 + 5.0 * line + (i % 2);
            json += (i ? "," : "") + std::string("[") + std::to_string(x) + "," + std::to_string(y) + "]";
        }
        json += "]}}";
    }
    return json + "]}";
}
} // namespace

TEST_F(BasemapRoad, AZoomDuringAPassLeavesOnlyTheNewScaleOnTheScreen)
{
    if (!RoadHaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    const std::string json = ZoomPassLines();
    ASSERT_NO_FATAL_FAILURE(StartWithLayer(L"zoompass.udf", json.c_str(), L"lines.shp"));
    ASSERT_TRUE(m_Basemap->m_Progressive);
    ASSERT_NO_FATAL_FAILURE(ShowBox(CBoundingBox(601000.0, 602000.0, 5339000.0, 5340000.0)));
    CRect client;
    m_Map->GetClientRect(&client);
    const int column = client.CenterPoint().x;
    const int oldRow = m_Map->GetTransformer().WorldToDevice(601500.0, 5339700.0).y;
    // The pass has ended; on a busy machine the map paints its picture a moment later.
    PumpUntil(
        [&]
        {
            m_Map->UpdateWindow();
            return CTestDriver::GetPixel(m_Map, CPoint(column, oldRow)) != RGB(255, 255, 255);
        },
        std::chrono::seconds(10));
    ASSERT_NE(CTestDriver::GetPixel(m_Map, CPoint(column, oldRow)), RGB(255, 255, 255))
        << "the line is not drawn at the first scale";

    // A pass of the same view: once it has reported progress (its message is on its way, its
    // picture published) and while it goes on, the user zooms in.
    const int progress = m_Basemap->m_ProgressPosted.load();
    m_Basemap->RequestDraw();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (m_Basemap->m_ProgressPosted.load() == progress && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(m_Basemap->m_ProgressPosted.load(), progress) << "the pass reported no progress";
    const int requests = m_Basemap->m_DrawRequests.load();
    m_Map->SendMessage(WM_COMMAND, 32797, 0); // Zoom In
    m_Map->UpdateWindow();
    CTestDriver::DispatchPending();
    // The zoom's pass (asked for once the map's picture is composed) has drawn.
    ASSERT_TRUE(PumpUntil(
        [&] { return m_Basemap->m_DrawRequests.load() > requests && m_Basemap->IsPictureCurrent(); },
        std::chrono::seconds(60)));
    CTestDriver::DispatchPending();
    m_Map->UpdateWindow();

    const int newRow = m_Map->GetTransformer().WorldToDevice(601500.0, 5339700.0).y;
    ASSERT_GT(std::abs(newRow - oldRow), 3);
    EXPECT_NE(CTestDriver::GetPixel(m_Map, CPoint(column, newRow)), RGB(255, 255, 255))
        << "the line is not drawn at the new scale";
    EXPECT_EQ(CTestDriver::GetPixel(m_Map, CPoint(column, oldRow)), RGB(255, 255, 255))
        << "the line still shows where the old scale had it";
    RoadSnapshot(m_Map, "basemap_zoom_during_pass.png");
}
