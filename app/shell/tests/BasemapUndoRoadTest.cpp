// The basemap's last-edit record through the program: a feature deleted on one layer, a vertex
// deleted on another, the first layer removed in Map Layers, then File New and the program's
// close. The record of the second edit keeps nothing of the first layer, so the sanitizer build
// sees no use of its heap when the record is cleared.
#include "BasemapRoad.h"

#include "res/ShellRes.h"

#include <cstdio>
#include <string>

namespace
{
// A line of four vertices north of the squares (UTM zone 33).
const char* const kFence =
    R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"NAME":"fence"},)"
    R"("geometry":{"type":"LineString","coordinates":[[601000,5339150],[601060,5339150],[601130,5339150],)"
    R"([601200,5339150]]}}]})";

// What a command of the host prints.
std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        pclose(pipe);
    }
    return text;
}
} // namespace

TEST_F(BasemapRoad, RemovingALayerAfterItsDeletionWasSupersededThenFileNew)
{
    if (!RoadHaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"undoroad.udf"));
    m_YesTo = {L"delete this object", L"remove layer"};
    ASSERT_NO_FATAL_FAILURE(ShowBox(CBoundingBox(600950.0, 601250.0, 5338950.0, 5339200.0)));
    // Basemap Feature Edit mode; the west square tapped at its corner and deleted.
    m_Map->SendMessage(WM_COMMAND, 32855, 0);
    ASSERT_NO_FATAL_FAILURE(DrawPassNow());
    CTestDriver::Tap(m_Map, m_Map->GetTransformer().WorldToDevice(601000.0, 5339000.0));
    CTestDriver::DispatchPending();
    ASSERT_EQ(m_Basemap->m_SelLayer, m_Layer) << "the tap selected no square";
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_DELETE, 0);
    CTestDriver::DispatchPending();
    ASSERT_TRUE(RoadToldOf(m_Messages, L"delete this object"));
    EXPECT_EQ(m_Layer->GetElement(1), nullptr) << "the west square is still there";
    ASSERT_NE(m_Basemap->GetUndoRecord().m_Saved, nullptr);

    // The fence added (it becomes the active layer) and a vertex of it deleted from the Edit menu.
    ASSERT_TRUE(MakeShapefile(app->m_DataFolder + L"fence.shp", kFence));
    OpenMapLayers(
        [](CMapLayersDlg* d)
        {
            RoadChooseFile(d, IDC_ML_ADD, L"fence.shp");
            d->TapCell(RoadVectorRow(d, L"fence.shp"), 3, 60); // the active column
        });
    ASSERT_EQ(m_Basemap->GetLayers().size(), 2u);
    CVectorLayer* fence = m_Basemap->GetActiveLayer();
    ASSERT_TRUE(fence && fence->m_FileName.CompareNoCase(L"fence.shp") == 0) << "the fence is not active";
    ASSERT_NO_FATAL_FAILURE(DrawPassNow());
    CTestDriver::Tap(m_Map, m_Map->GetTransformer().WorldToDevice(601060.0, 5339150.0));
    CTestDriver::DispatchPending();
    ASSERT_EQ(m_Basemap->m_SelLayer, fence) << "the tap selected no fence";
    m_Map->SendMessage(WM_COMMAND, 33123, 0); // Delete Vertex
    CTestDriver::DispatchPending();
    ASSERT_NE(fence->GetElement(1), nullptr);
    EXPECT_EQ(fence->GetElement(1)->GetPointCount(), 3u);
    EXPECT_EQ(m_Basemap->GetUndoRecord().m_Layer, fence);
    EXPECT_EQ(m_Basemap->GetUndoRecord().m_Saved, nullptr) << "the deleted square outlives its edit";

    // The squares removed in Map Layers, then a new project; the program's close at the end of
    // the test clears the layers and the record with them.
    OpenMapLayers([&](CMapLayersDlg* d) { TapOnSquares(d, IDC_ML_REMOVE); });
    ASSERT_TRUE(RoadToldOf(m_Messages, L"remove layer squares.shp"));
    ASSERT_EQ(m_Basemap->GetLayers().size(), 1u);
    ASSERT_TRUE(NewProject(L"undoroad2.udf"));
    // The fence keeps its three vertices in its file.
    const std::string text =
        Output("ogrinfo -ro -al -q '" + HostPath(app->m_DataFolder + L"fence.shp") + "' 2>/dev/null");
    EXPECT_NE(text.find("LINESTRING (601000 5339150,601130 5339150,601200 5339150)"), std::string::npos)
        << text;
}
