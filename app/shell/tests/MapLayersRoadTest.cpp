// Map Layers through the program: its buttons on the basemap's layers (order, load and unload,
// remove all), the Basemap Properties sheet with its layer database browser, the logged data
// row's options, an image row's zoom and an Esri map file read through Save/Load Config.
#include "BasemapRoad.h"

#include "basemap/CLayerDbDialogs.h"
#include "basemap/CUdfDisplayOptions.h"
#include "basemapui/CAllLayersSheet.h"
#include "imaging/CImageSequence.h"
#include "mapcontrol/MapApp.h"
#include "res/BasemapRes.h"

#include <fstream>

namespace
{
// A straight line of two vertices (UTM zone 33) with a name field.
const char* const kLine =
    R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"NAME":"fence"},)"
    R"("geometry":{"type":"LineString","coordinates":[[601000,5339150],[601200,5339150]]}}]})";

std::vector<CString> LayerNames(CBasemap& basemap)
{
    std::vector<CString> names;
    for (CVectorLayer* layer : basemap.GetLayers())
        names.push_back(layer->m_FileName);
    return names;
}

// Picks the entry of a combo box of a dialog, as a tap on it in the drop-down list does.
void PickComboEntry(CWnd* dialog, int id, const wchar_t* text)
{
    auto* combo = static_cast<CComboBox*>(dialog->GetDlgItem(id));
    ASSERT_NE(combo, nullptr);
    ASSERT_GE(combo->SelectString(-1, text), 0) << "no entry " << CString(text).GetString();
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo->m_hWnd));
    CTestDriver::DispatchPending();
}
} // namespace

// With the squares and a line added: Move down and up change the basemap's drawing order, Unload
// and Load take the squares out of memory and back (the Basemap Properties counts follow), the
// Properties sheet's options reach the basemap, and Remove all empties it.
TEST_F(BasemapRoad, MapLayersButtonsActOnTheBasemap)
{
    if (!RoadHaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"buttons.udf"));
    ASSERT_TRUE(MakeShapefile(app->m_DataFolder + L"fence.shp", kLine));
    OpenMapLayers([](CMapLayersDlg* d) { RoadChooseFile(d, IDC_ML_ADD, L"fence.shp"); });
    ASSERT_EQ(LayerNames(*m_Basemap), (std::vector<CString>{L"squares.shp", L"fence.shp"}));

    // The list shows the newest layer first: the line moved down goes under the squares in the
    // list, and before them in the basemap's order; moved up again it is back.
    std::vector<CString> afterDown;
    OpenMapLayers(
        [&](CMapLayersDlg* d)
        {
            ASSERT_TRUE(RoadTapRow(d, RoadVectorRow(d, L"fence.shp")));
            CTestDriver::PressButton(d, IDC_ML_DOWN);
            afterDown = LayerNames(*m_Basemap);
            EXPECT_GT(RoadVectorRow(d, L"fence.shp"), RoadVectorRow(d, L"squares.shp"));
            CTestDriver::PressButton(d, IDC_ML_UP);
        });
    EXPECT_EQ(afterDown, (std::vector<CString>{L"fence.shp", L"squares.shp"}));
    EXPECT_EQ(LayerNames(*m_Basemap), (std::vector<CString>{L"squares.shp", L"fence.shp"}));

    // Basemap Properties' Info page: what is loaded, with the memory estimate in kilobytes.
    struct Summary
    {
        std::wstring layers, loaded, features, points, memory;
    };
    auto summary = [](CMapLayersDlg* d, const std::function<void(CAllLayersSheet*)>& more)
    {
        Summary s;
        CTestDriver::OnDialog(IDD_LAYER_SHEET,
                              [&](CWnd* w)
                              {
                                  auto* sheet = dynamic_cast<CAllLayersSheet*>(w);
                                  ASSERT_NE(sheet, nullptr);
                                  CWnd* page = &sheet->m_Summary;
                                  s = {CTestDriver::GetText(page, IDC_BS_LAYERS).GetString(),
                                       CTestDriver::GetText(page, IDC_BS_LOADED).GetString(),
                                       CTestDriver::GetText(page, IDC_BS_FEATURES).GetString(),
                                       CTestDriver::GetText(page, IDC_BS_POINTS).GetString(),
                                       CTestDriver::GetText(page, IDC_BS_MEMORY).GetString()};
                                  more(sheet);
                                  RoadPress(w, IDOK);
                              });
        CTestDriver::PressButton(d, IDC_ML_ALL_PROPERTIES);
        return s;
    };
    // Unloaded, the squares' two areas (ten vertices) are no longer counted; loaded again there
    // are 3 features, 12 points and 2 layers: (3 x 64 + 12 x 24 + 2 x 576) / 1024 = 1 KB.
    Summary unloaded, loaded;
    bool unloadedFlag = true;
    OpenMapLayers(
        [&](CMapLayersDlg* d)
        {
            TapOnSquares(d, IDC_ML_LOAD);
            unloadedFlag = m_Layer->m_Loaded;
            unloaded = summary(d, [](CAllLayersSheet*) {});
            TapOnSquares(d, IDC_ML_LOAD);
            loaded = summary(d,
                             [](CAllLayersSheet* sheet)
                             {
                                 // Options: popups show the area, labels at 16; Advanced: no
                                 // progressive drawing; Database: no previews made for new layers.
                                 CTestDriver::TapTab(&sheet->m_Tabs, 2);
                                 CTestDriver::PressButton(&sheet->m_Options, IDC_BO_AREA);
                                 PickComboEntry(&sheet->m_Options, IDC_BO_FONT_SIZE, L"16");
                                 CTestDriver::TapTab(&sheet->m_Tabs, 3);
                                 if (sheet->m_Advanced.IsDlgButtonChecked(IDC_BA_PROGRESSIVE))
                                     CTestDriver::PressButton(&sheet->m_Advanced, IDC_BA_PROGRESSIVE);
                                 CTestDriver::TapTab(&sheet->m_Tabs, 1);
                                 ASSERT_NE(sheet->m_pDbPage, nullptr);
                                 if (sheet->m_pDbPage->IsDlgButtonChecked(IDC_BLI_CREATE_PREVIEWS))
                                     CTestDriver::PressButton(sheet->m_pDbPage, IDC_BLI_CREATE_PREVIEWS);
                             });
        });
    EXPECT_FALSE(unloadedFlag);
    EXPECT_EQ(unloaded.layers, L"2");
    EXPECT_EQ(unloaded.loaded, L"1");
    EXPECT_EQ(unloaded.features, L"1");
    EXPECT_EQ(unloaded.points, L"2");
    EXPECT_TRUE(m_Layer->m_Loaded);
    EXPECT_EQ(loaded.layers, L"2");
    EXPECT_EQ(loaded.loaded, L"2");
    EXPECT_EQ(loaded.features, L"3");
    EXPECT_EQ(loaded.points, L"12");
    EXPECT_EQ(loaded.memory, L"1");
    EXPECT_TRUE(m_Basemap->m_ShowArea);
    EXPECT_EQ(m_Basemap->m_LabelFontSize, 16);
    EXPECT_FALSE(m_Basemap->m_Progressive);
    EXPECT_FALSE(m_Basemap->m_AutoPreview);

    // Remove all, answered Yes: no layer is left, and the list shows none.
    m_YesTo.push_back(L"remove all layers");
    int rows = -1;
    OpenMapLayers(
        [&](CMapLayersDlg* d)
        {
            CTestDriver::PressButton(d, IDC_ML_REMOVE_ALL);
            rows = RoadVectorRow(d, L"squares.shp") + RoadVectorRow(d, L"fence.shp");
        });
    EXPECT_TRUE(RoadToldOf(m_Messages, L"Are you sure you want to remove all layers"));
    EXPECT_TRUE(m_Basemap->GetLayers().empty());
    EXPECT_EQ(rows, -2);
}

// Basemap Properties > Database: the database of layer information files, loaded and browsed,
// shows the squares' record with the preview made when the layer was added.
TEST_F(BasemapRoad, LayerDatabaseBrowserShowsTheLayersPreview)
{
    if (!RoadHaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"browse.udf"));
    CString layerFile;
    int black = 0;
    OpenMapLayers(
        [&](CMapLayersDlg* d)
        {
            CTestDriver::OnDialog(IDD_LAYER_SHEET,
                                  [&](CWnd* w)
                                  {
                                      auto* sheet = dynamic_cast<CAllLayersSheet*>(w);
                                      ASSERT_NE(sheet, nullptr);
                                      CTestDriver::TapTab(&sheet->m_Tabs, 1);
                                      CTabPageDlg* db = sheet->m_pDbPage;
                                      CTestDriver::PressButton(db, IDC_BLI_LOAD);
                                      CTestDriver::OnDialog(
                                          IDD_BLI_BROWSER,
                                          [&](CWnd* b)
                                          {
                                              // The records of earlier layers of the data folder
                                              // come first: Next pages to the squares' one.
                                              for (int i = 0; i < 20; ++i)
                                              {
                                                  layerFile = CTestDriver::GetText(b, IDC_BLI_LAYER_FILE);
                                                  if (layerFile.CompareNoCase(L"squares.shp") == 0 ||
                                                      !b->GetDlgItem(IDC_BLI_NEXT)->IsWindowEnabled())
                                                      break;
                                                  CTestDriver::PressButton(b, IDC_BLI_NEXT);
                                              }
                                              CWnd* area = b->GetDlgItem(IDC_BLI_PREVIEW);
                                              ASSERT_NE(area, nullptr);
                                              b->UpdateWindow();
                                              CTestDriver::DispatchPending();
                                              CRect r;
                                              area->GetClientRect(&r);
                                              for (int y = r.top; y < r.bottom; ++y)
                                                  for (int x = r.left; x < r.right; ++x)
                                                      black += CTestDriver::GetPixel(area, CPoint(x, y)) ==
                                                               RGB(0, 0, 0);
                                              RoadSnapshot(b, "layer_database_browser.png");
                                              RoadPress(b, IDOK);
                                          });
                                      CTestDriver::PressButton(db, IDC_BLI_BROWSE);
                                      RoadPress(w, IDCANCEL);
                                  });
            CTestDriver::PressButton(d, IDC_ML_ALL_PROPERTIES);
        });
    EXPECT_EQ(layerFile.CompareNoCase(L"squares.shp"), 0) << layerFile.GetString();
    // The outlines of the two squares, drawn in black in the preview.
    EXPECT_GT(black, 50) << "the preview does not show the layer";
}

// The logged data row's settings open Logged Data Display Options; line directions ticked and OK
// are kept in the profile and taken by the map.
TEST_F(BasemapRoad, LoggedDataRowOptionsAreKept)
{
    RoadAnswerMessagesNo(m_Messages);
    ASSERT_NO_FATAL_FAILURE(StartFrame());
    ASSERT_TRUE(NewProject(L"udfrow.udf"));
    const bool before = GetMapApp().UdfDisplayOptions().m_bLineDirections;
    OpenMapLayers(
        [&](CMapLayersDlg* d)
        {
            CTestDriver::OnDialog(IDD_UDF_DISPLAY_OPTIONS,
                                  [](CWnd* w)
                                  {
                                      CTestDriver::PressButton(w, IDC_UDO_LINE_DIRECTIONS);
                                      RoadPress(w, IDOK);
                                  });
            ASSERT_TRUE(RoadTapRow(d, RoadRowOfKind(d, LAYER_ROW_PROJECT)));
            CTestDriver::PressButton(d, IDC_ML_PROPERTIES);
        });
    EXPECT_NE(GetMapApp().UdfDisplayOptions().m_bLineDirections, before);
    EXPECT_EQ(app->GetProfileInt(L"UdfDisplay", L"Dir", -1), before ? 0u : 1u);
}

// A GeoTIFF in the project's zone (written by GDAL) added in Map Layers: "Zoom to selected layer"
// on its row, answered Yes, brings the image's extents into view; the map's image-scale zoom then
// shows one image pixel per screen pixel.
TEST_F(BasemapRoad, AnImageRowZoomsTheMapToTheImage)
{
    if (!RoadHaveTool("ogr2ogr") || !RoadHaveTool("gdal_create"))
        GTEST_SKIP() << "GDAL's tools are not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"imagezoom.udf"));
    const std::string tif = HostPath(app->m_DataFolder) + "/field.tif";
    // 40 x 30 pixels of 4 m from (602000, 5340120) to (602160, 5340000), UTM zone 33.
    ASSERT_EQ(
        std::system(("gdal_create -of GTiff -outsize 40 30 -bands 1 -ot Byte -burn 100 -a_srs EPSG:32633 "
                     "-a_ullr 602000 5340120 602160 5340000 '" +
                     tif + "' > /dev/null 2>&1")
                        .c_str()),
        0);
    OpenMapLayers([](CMapLayersDlg* d) { RoadChooseFile(d, IDC_ML_ADD, L"field.tif"); });
    ASSERT_EQ(app->m_Images.GetNumImages(), 1);
    m_YesTo.push_back(L"Zoom to layer");
    OpenMapLayers(
        [](CMapLayersDlg* d)
        {
            ASSERT_TRUE(RoadTapRow(d, RoadRowOfKind(d, LAYER_ROW_IMAGE)));
            CTestDriver::PressButton(d, IDC_ML_ZOOM);
        });
    CTestDriver::DispatchPending();
    const CTransformer& t = m_Map->GetTransformer();
    EXPECT_LE(t.GetMinWorldX(), 602000.0 + 1e-6);
    EXPECT_GE(t.GetMaxWorldX(), 602160.0 - 1e-6);
    EXPECT_LE(t.GetMinWorldY(), 5340000.0 + 1e-6);
    EXPECT_GE(t.GetMaxWorldY(), 5340120.0 - 1e-6);
    EXPECT_LT(t.GetMaxWorldX() - t.GetMinWorldX(), 1000.0) << "the view is not on the image";
    // The map's image-scale zoom: one screen pixel for one image pixel of 4 m.
    m_Map->SendMessage(WM_COMMAND, 32887, 0);
    CTestDriver::DispatchPending();
    EXPECT_NEAR(m_Map->GetTransformer().GetPixelSize(), 4.0, 1e-9);
}

// Save/Load Config with "Esri Map (*.apm)": the map file's data set, a shapefile of the data
// folder, becomes a layer of the basemap, loaded once the user shows it.
TEST_F(BasemapRoad, AnEsriMapFileBringsItsLayers)
{
    if (!RoadHaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"apm.udf"));
    ASSERT_TRUE(MakeShapefile(app->m_DataFolder + L"fence.shp", kLine));
    std::ofstream(HostPath(app->m_DataFolder) + "/site.apm")
        << "<MAP>\n<LAYER name=\"Fence\">\n<DATASET name=\"fence.shp\"/>\n</LAYER>\n</MAP>\n";
    std::vector<CString> listed;
    OpenMapLayers(
        [&](CMapLayersDlg* d)
        {
            CTestDriver::OnDialog(IDD_BASEMAP_OPTIONS_FILE,
                                  [](CWnd* o)
                                  {
                                      PickComboEntry(o, IDC_BOF_TYPE, L"Esri Map (*.apm)");
                                      RoadChooseFile(o, IDC_BOF_LOAD, L"site.apm");
                                  });
            CTestDriver::PressButton(d, IDC_ML_CONFIG);
            for (const CMapLayersDlg::Row& row : d->GetRows())
                if (row.kind == LAYER_ROW_VECTOR)
                    listed.push_back(row.layer.Get()->m_FileName);
            // A map file's layers come in hidden: the user ticks the new one to show it.
            const int row = RoadVectorRow(d, L"fence.shp");
            if (row >= 0)
                d->TapCell(row, 0, 4);
        });
    EXPECT_NE(std::find_if(listed.begin(), listed.end(),
                           [](const CString& n) { return n.CompareNoCase(L"fence.shp") == 0; }),
              listed.end())
        << "the map file's layer is not listed";
    bool loaded = false;
    for (CVectorLayer* layer : m_Basemap->GetLayers())
        loaded = loaded || (layer->m_FileName.CompareNoCase(L"fence.shp") == 0 && layer->m_Loaded);
    EXPECT_TRUE(loaded);
}
