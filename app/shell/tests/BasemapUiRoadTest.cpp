// The basemap's dialogs through the program: a new project that does not keep the basemap
// configuration, a legend edit, the map grid and zoom rows of Map Layers, the attribute-window
// settings of Active Layer Selection, Set Display of Image Selection, the split of a basemap area
// by two tapped vertices and an attribute theme made in the feature-code editor.
#include "TestPaths.h"
#include "ShellTestUtil.h"

#include "attributes/CEditFeatureCodesDlg.h"
#include "attributes/CEditFeatureDlg.h"
#include "attributes/CEditThemesDlg.h"
#include "basemap/CBasemap.h"
#include "basemap/CVectorLayer.h"
#include "basemapui/BasemapUiServices.h"
#include "basemapui/CActiveLayerDlg.h"
#include "basemapui/CImageDialogs.h"
#include "basemapui/CLayerPropertySheet.h"
#include "basemapui/CLegendEditorDlg.h"
#include "basemapui/CLegendWnd.h"
#include "basemapui/CMapLayersDlg.h"
#include "basemapui/CTheme.h"
#include "basemapui/CThemeDialogs.h"
#include "maptools/AreaToolDialogs.h"
#include "coordsys/GeodeticTransform.h"
#include "foundation/CIniFile.h"
#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "imaging/CImage.h"
#include "imaging/CImageSequence.h"
#include "mapcontrol/CMapControl.h"
#include "mapcontrol/MapApp.h"
#include "project/CFeatureFile.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfFeatureRecord.h"
#include "res/BasemapUiRes.h"
#include "res/FeatureCodesRes.h"
#include "res/FoundationRes.h"
#include "res/MapToolsRes.h"
#include "res/ProjectRes.h"
#include "shell/CMainSettingsDlg.h"

#include "core/DevicePath.h"
#include "core/FileFaults.h"
#include "core/PassOwner.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace
{
void Snapshot(CWnd* w, const char* name)
{
    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    CTestDriver::SaveSnapshot(w, (std::string(ORVA_SNAPSHOT_DIR "/") + name).c_str());
}

// Answers the program's next message box whose text holds the words.
void AnswerWithCount(const wchar_t* words, int answer, int* count = nullptr)
{
    const std::wstring wanted(words);
    CTestDriver::OnDialog(IDD_MESSAGEBOX,
                          [wanted, answer, count](CWnd* w)
                          {
                              auto* box = dynamic_cast<CMessageBoxDlg*>(w);
                              const bool match =
                                  box && box->m_strText.Str().find(wanted) != std::wstring::npos;
                              if (match && count)
                                  ++*count;
                              EndModal(w, match ? answer : IDCANCEL);
                          });
}

bool HaveTool(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0;
}

std::string RunText(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r"))
    {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p))
            out += buffer;
        ::pclose(p);
    }
    return out;
}

// Two squares of 100 m side by side in grid metres (UTM zone 33), with a number field.
const char* const kSquares = R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"VAL":1},"geometry":{"type":"Polygon","coordinates":[[[601000,5339000],[601000,5339100],[601100,5339100],[601100,5339000],[601000,5339000]]]}},
{"type":"Feature","properties":{"VAL":2},"geometry":{"type":"Polygon","coordinates":[[[601100,5339000],[601100,5339100],[601200,5339100],[601200,5339000],[601100,5339000]]]}}]})";

class BasemapUiRoad : public ShellFixture
{
protected:
    // A project in UTM zone 33 with a shapefile layer of the two squares, loaded, shown and
    // active, the map showing both squares.
    void StartWithSquares(const wchar_t* project)
    {
        ASSERT_NO_FATAL_FAILURE(StartWithLayer(project, L"squares.shp", kSquares));
        ShowBox(CBoundingBox(600950.0, 601250.0, 5338950.0, 5339150.0));
    }
    // A grey GeoTIFF of 40 x 30 pixels in UTM zone 32, made by gdal_create in the data folder.
    void MakeUtm32Tiff(std::string& tif)
    {
        tif = HostPath(app->m_DataFolder) + "/utm32.tif";
        ASSERT_EQ(
            std::system(("gdal_create -of GTiff -outsize 40 30 -bands 1 -ot Byte -burn 100 -a_srs EPSG:32632 "
                         "-a_ullr 500000 5300120 500160 5300000 '" +
                         tif + "' > /dev/null 2>&1")
                            .c_str()),
            0);
    }
    // That GeoTIFF (gdalsrsinfo reads its zone) put into the program's image list.
    void AddUtm32Image()
    {
        std::string tif;
        ASSERT_NO_FATAL_FAILURE(MakeUtm32Tiff(tif));
        ASSERT_NE(RunText("gdalsrsinfo -o proj4 '" + tif + "'").find("+zone=32"), std::string::npos);
        int added = -1;
        app->ChangeImages(
            [&](CImageSequence& images) {
                added =
                    images.AddImage(app->m_DataFolder + L"utm32.tif", ForwardTransParams, InverseTransParams);
            });
        ASSERT_GE(added, 0);
    }
    // Opens Map Layers from the view's command, selects the image's row and opens Image Selection
    // with "Layer properties"; the step works in Image Selection, which then closes with OK, and
    // Map Layers closes with OK.
    void OnImageSelection(const std::function<void(CWnd*)>& step)
    {
        CTestDriver::OnDialog(IDD_MAP_LAYERS,
                              [&step](CWnd* w)
                              {
                                  auto* d = static_cast<CMapLayersDlg*>(w);
                                  for (size_t i = 0; i < d->GetRows().size(); ++i)
                                      if (d->GetRows()[i].kind == LAYER_ROW_IMAGE)
                                          d->SelectRow(static_cast<int>(i));
                                  CTestDriver::OnDialog(IDD_IMAGE_SELECTION,
                                                        [&step](CWnd* s)
                                                        {
                                                            step(s);
                                                            PressOk(s);
                                                        });
                                  CTestDriver::PressButton(w, IDC_ML_PROPERTIES);
                                  PressOk(w);
                              });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
        CTestDriver::DispatchPending();
    }
    // A project in UTM zone 33 with a shapefile layer made from GeoJSON in grid metres, loaded,
    // shown and active.
    void StartWithLayer(const wchar_t* project, const wchar_t* file, const char* geojson)
    {
        ASSERT_NO_FATAL_FAILURE(StartFrame());
        ASSERT_TRUE(NewProject(project));
        {
            CMainSettingsDlg dlg(app->GetMainFrame());
            ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 33");
        }
        m_Shp = app->m_DataFolder + file;
        ASSERT_TRUE(MakeShapefile(m_Shp, geojson));
        m_Basemap = CBasemap::GetApp();
        ASSERT_NE(m_Basemap, nullptr);
        m_Layer = m_Basemap->NewLayer();
        m_Layer->SetFullPath(m_Shp);
        m_Layer->SetShown(true);
        m_Basemap->LoadLayers(m_Layer);
        ASSERT_TRUE(m_Layer->m_Loaded);
        m_Basemap->RefreshLayerState();
        app->m_BasemapVisible = true;
        m_Basemap->SetVisible(true);
        m_Basemap->SetActiveLayer(m_Layer, false);
        m_Map = View()->GetMap();
        ASSERT_NE(m_Map, nullptr);
        m_Map->UpdateWindow();
    }
    // Asks the basemap for a pass of the map's view in the stylus mode now in force and waits for
    // it: the map asks for its passes on its own time, so a pass asked for earlier, in another mode,
    // could end first. A pass in Basemap Feature mode lays out what a tap picks.
    void DrawPassNow()
    {
        const int before = m_Basemap->m_CompletionsPosted.load();
        m_Basemap->RequestDraw();
        WaitForPass(before);
    }
    // Zooms the map to a box of grid metres and waits for the basemap's pass of that view.
    void ShowBox(const CBoundingBox& box)
    {
        ASSERT_TRUE(m_Map->ZoomToBox(box));
        m_Map->UpdateWindow();
        DrawPassNow();
    }
    void WaitForPass(int before)
    {
        ASSERT_TRUE(BasemapPassEnded(*m_Basemap, before, std::chrono::seconds(30)));
        CTestDriver::DispatchPending();
    }
    CPoint At(double x, double y) const { return m_Map->GetTransformer().WorldToDevice(x, y); }
    // Waits until the map shows the colour at the point (the basemap draws on its own thread).
    bool ShowsColour(CPoint at, COLORREF colour)
    {
        return PumpUntil(
            [&]
            {
                m_Map->UpdateWindow();
                return CTestDriver::GetPixel(m_Map, at) == colour;
            },
            std::chrono::seconds(20));
    }
    // Exits as the program does and starts again on the same profile and device root.
    void Restart()
    {
        app->ExitInstance();
        ShellFixture::TearDown();
        RegFlushKey(HKEY_CURRENT_USER);
        CTestDriver::Arm();
        app = std::make_unique<COrvaFieldApp>();
        app->AttachToCurrentThread();
        app->SetRegistryKey(L"Kelvanestromveldish");
        ASSERT_NO_FATAL_FAILURE(StartFrame());
    }

    CString m_Shp;
    CBasemap* m_Basemap = nullptr;
    CVectorLayer* m_Layer = nullptr;
    CMapControl* m_Map = nullptr;
};
} // namespace

// File > New answered No to keeping the loaded configuration: the layers are gone, Map Layers
// lists none, and the configuration saved next holds none.
TEST_F(BasemapUiRoad, NewProjectWithoutTheConfigurationRemovesItsLayers)
{
    if (!HaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"first.udf"));
    app->m_BasemapConfigName = L"site.BMC";
    GetProjectApp().m_strBasemapConfig = L"site.BMC";
    ASSERT_TRUE(m_Basemap->SaveConfigFile(L"site.BMC"));
    {
        CIniFile site(app->m_DataFolder + L"site.BMC", false);
        ASSERT_TRUE(site.Read());
        EXPECT_EQ(site.GetSectionCount(), 2) << "the header and the layer";
    }

    int asked = 0;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* w)
        {
            auto* box = dynamic_cast<CMessageBoxDlg*>(w);
            ASSERT_NE(box, nullptr);
            asked += box->m_strText.Find(L"Continue using currently loaded basemap configuration file") != -1;
            CTestDriver::PressButton(w, IDC_MSG_NO);
        });
    ASSERT_TRUE(NewProject(L"second.udf"));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(m_Basemap->GetLayers().empty());
    EXPECT_TRUE(app->m_BasemapConfigName.IsEmpty());

    // Map Layers lists no vector layer.
    int vectorRows = -1;
    CTestDriver::OnDialog(IDD_MAP_LAYERS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CMapLayersDlg*>(w);
                              vectorRows = 0;
                              for (const CMapLayersDlg::Row& row : d->GetRows())
                                  vectorRows += row.kind == LAYER_ROW_VECTOR;
                              Snapshot(w, "new_project_map_layers.png");
                              PressOk(w);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
    // The configuration saved next (as Map Layers' Save Config As writes it) holds none.
    ASSERT_TRUE(m_Basemap->SaveConfigFile(L"next.BMC"));
    EXPECT_EQ(vectorRows, 0);
    CIniFile next(app->m_DataFolder + L"next.BMC", false);
    ASSERT_TRUE(next.Read());
    EXPECT_EQ(next.GetSectionCount(), 1) << "only the header";
    EXPECT_TRUE(next.GetString(L"VECTOR_0", L"FILENAME", L"").IsEmpty());
}

// A legend merge through the legend's menu: the theme keeps one class with the first class's
// colour and the map is drawn again at once.
TEST_F(BasemapUiRoad, LegendMergeRedrawsTheMapAtOnce)
{
    if (!HaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"legend.udf"));
    auto* theme = dynamic_cast<CTheme*>(&m_Layer->GetTheme());
    ASSERT_NE(theme, nullptr);
    theme->SetEnabled(true);
    theme->SetFieldName(L"VAL");
    theme->SetClassBreaks(2);
    theme->ComputeClasses(*m_Layer, 2);
    ASSERT_EQ(theme->GetClassCount(), 2);
    const COLORREF first = theme->GetClass(0)->m_crColor, second = theme->GetClass(1)->m_crColor;
    ASSERT_NE(first, second);
    ASSERT_TRUE(theme->ApplyToLayer(*m_Layer));
    // As after the layer's dialogs: the layer, loaded before its theme was on, is loaded again
    // with elements that carry their class's colours.
    m_Basemap->ReloadLayers();
    ASSERT_TRUE(m_Layer->m_Loaded && m_Layer->m_LoadedWithTheme);
    app->m_ShowLegend = true;
    app->m_ShowSatellites = false;
    app->m_DockedAttr = false;
    View()->LayoutPanel(1);
    ShowBox(CBoundingBox(600950.0, 601250.0, 5338950.0, 5339150.0));
    CViewPanel& panel = View()->m_Panel;
    ASSERT_TRUE(panel.m_bLegendShown);
    // Each square is filled with its class's colour (the layer is loaded again with its theme).
    const auto fill = [&](uint32_t element)
    {
        const CBasemapElement* e = m_Layer->GetElement(element);
        return e && e->IsFilled() ? e->GetFillColor() : CLR_INVALID;
    };
    EXPECT_EQ(fill(1), first);
    EXPECT_EQ(fill(2), second);
    Snapshot(app->GetMainFrame(), "legend_before_merge.png");

    // The first class's text row, tapped right of its symbol, opens the menu.
    CLegendWnd* legend = panel.m_pLegend;
    const CLegendWnd::HitItem* row = nullptr;
    for (const CLegendWnd::HitItem& item : legend->GetHitItems())
        if (item.data == theme->GetClass(0))
            row = &item;
    ASSERT_NE(row, nullptr);
    int menus = 0;
    CTestDriver::OnText(L"Merge with next class",
                        [&](CWnd* menu)
                        {
                            ++menus;
                            CTestDriver::TapMenuItem(menu, L"Merge with next class");
                        });
    const int before = m_Basemap->m_CompletionsPosted.load();
    CTestDriver::Tap(legend, CPoint(row->rect.left + 40, row->rect.CenterPoint().y));
    CTestDriver::DispatchPending();
    EXPECT_EQ(menus, 1);
    ASSERT_EQ(theme->GetClassCount(), 1);
    // The map is drawn again at once: the basemap makes a new pass over the merged classes.
    EXPECT_TRUE(BasemapPassEnded(*m_Basemap, before, std::chrono::seconds(20)))
        << "the map was not drawn again after the merge";
    EXPECT_EQ(theme->GetClass(0)->m_crColor, first);
    EXPECT_EQ(fill(2), first) << "the second square takes the colour of the merged class";
    // And the screen shows it: the second square is drawn in the first class's colour.
    EXPECT_TRUE(ShowsColour(At(601150.0, 5339050.0), first)) << "the map does not show the merged classes";
    Snapshot(app->GetMainFrame(), "legend_merge.png");
}

// Hiding the active layer in Map Layers takes its legend away; closing Map Layers without a new
// active layer offers no Legend Help.
TEST_F(BasemapUiRoad, LegendFollowsTheLayersDisplayAndHelpOnlyANewActiveLayer)
{
    if (!HaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"help.udf"));
    app->m_ShowLegend = true;
    app->m_ShowSatellites = false;
    app->m_DockedAttr = false;
    int helps = 0;
    CTestDriver::OnDialog(
        IDD_LEGEND_HELP,
        [&](CWnd* w)
        {
            ++helps;
            EndModal(w, IDOK);
        },
        0);
    // The active layer has no theme: Map Layers opened and closed twice offers no help.
    for (int i = 0; i < 2; ++i)
    {
        CTestDriver::OnDialog(IDD_MAP_LAYERS, [](CWnd* w) { PressOk(w); });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
    }
    EXPECT_EQ(helps, 0);

    // With a theme the legend shows; hiding the layer in Map Layers takes it away.
    auto* theme = dynamic_cast<CTheme*>(&m_Layer->GetTheme());
    theme->SetEnabled(true);
    theme->SetFieldName(L"VAL");
    theme->SetClassBreaks(2);
    theme->ComputeClasses(*m_Layer, 2);
    View()->LayoutPanel(1);
    ASSERT_TRUE(View()->m_Panel.m_bLegendShown);
    CTestDriver::OnDialog(IDD_MAP_LAYERS,
                          [](CWnd* w)
                          {
                              auto* d = static_cast<CMapLayersDlg*>(w);
                              for (size_t i = 0; i < d->GetRows().size(); ++i)
                                  if (d->GetRows()[i].kind == LAYER_ROW_VECTOR)
                                      d->TapCell(static_cast<int>(i), 0, 4);
                              PressOk(w);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
    EXPECT_FALSE(m_Layer->m_Shown);
    EXPECT_FALSE(View()->m_Panel.m_bLegendShown);
    EXPECT_FALSE(View()->m_Panel.m_pLegend->IsWindowVisible());
    EXPECT_EQ(helps, 0);
}

// Map Layers > Options File > Load, a configuration chosen in the file dialog: its layer is read
// from the file the user chose and listed, and the configuration is saved back where it was read.
TEST_F(BasemapUiRoad, AConfigurationLoadedInMapLayersBringsItsLayers)
{
    if (!HaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"load.udf"));
    ASSERT_TRUE(m_Basemap->SaveConfigFile(L"site.BMC"));
    m_Basemap->RemoveAllLayers();
    ASSERT_TRUE(m_Basemap->GetLayers().empty());

    std::vector<std::wstring> messages;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* w)
        {
            if (auto* box = dynamic_cast<CMessageBoxDlg*>(w))
                messages.emplace_back(box->m_strText.GetString());
            EndModal(w, IDOK);
        },
        -1);
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [](CWnd* f)
                          {
                              CTestDriver::SetText(f, IDC_FILE_NAME, L"site.BMC");
                              CTestDriver::PressButton(f, IDC_FILE_OK);
                          });
    CTestDriver::OnDialog(IDD_BASEMAP_OPTIONS_FILE,
                          [](CWnd* o) { CTestDriver::PressButton(o, IDC_BOF_LOAD); });
    std::vector<CString> listed;
    CTestDriver::OnDialog(IDD_MAP_LAYERS,
                          [&](CWnd* w)
                          {
                              CTestDriver::PressButton(w, IDC_ML_CONFIG);
                              for (const CMapLayersDlg::Row& row : static_cast<CMapLayersDlg*>(w)->GetRows())
                                  if (row.kind == LAYER_ROW_VECTOR && row.layer.Get())
                                      listed.push_back(row.layer.Get()->GetFullPath());
                              PressOk(w);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
    for (const std::wstring& m : messages)
        EXPECT_EQ(m.find(L"Could not"), std::wstring::npos) << std::string(m.begin(), m.end());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].CompareNoCase(m_Shp), 0);
    ASSERT_EQ(m_Basemap->GetLayers().size(), 1u);
    EXPECT_TRUE(m_Basemap->GetLayers()[0]->m_Loaded);
}

// Map Layers' map grid row switches the grid that the map draws, and "Zoom to selected layer" on
// the vector layer brings the layer's extents into view.
TEST_F(BasemapUiRoad, MapLayersSwitchesTheGridAndZoomsToALayer)
{
    if (!HaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"rows.udf"));
    CMapGrid& grid = GetMapApp().m_MapGrid;
    grid.m_bShow = false;
    auto gridRow = [](CMapLayersDlg* d)
    {
        for (size_t i = 0; i < d->GetRows().size(); ++i)
            if (d->GetRows()[i].kind == LAYER_ROW_GRID)
                return static_cast<int>(i);
        return -1;
    };
    int checkShown = -1;
    CTestDriver::OnDialog(IDD_MAP_LAYERS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CMapLayersDlg*>(w);
                              const int row = gridRow(d);
                              ASSERT_GE(row, 0);
                              d->TapCell(row, 0, 4);
                              LVITEM item{};
                              item.mask = LVIF_IMAGE;
                              item.iItem = row;
                              d->m_List.GetItem(&item);
                              checkShown = item.iImage;
                              Snapshot(w, "map_layers_grid_on.png");
                              PressOk(w);
                          });
    // The grid's lines in its colour across the map: none before.
    auto gridPixels = [&]
    {
        m_Map->UpdateWindow();
        CTestDriver::DispatchPending();
        const CRect client = m_Map->GetClientRectangle();
        const COLORREF colour = grid.m_color;
        int n = 0;
        for (int x = client.left; x < client.right; ++x)
            n += CTestDriver::GetPixel(m_Map, CPoint(x, client.CenterPoint().y)) == colour;
        for (int y = client.top; y < client.bottom; ++y)
            n += CTestDriver::GetPixel(m_Map, CPoint(client.CenterPoint().x, y)) == colour;
        return n;
    };
    EXPECT_EQ(gridPixels(), 0);
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
    EXPECT_EQ(checkShown, 1) << "the grid row's box shows ticked";
    EXPECT_TRUE(grid.IsOn());
    EXPECT_EQ(app->GetProfileInt(L"Grid", L"GdSh", 0), 1u);
    EXPECT_TRUE(PumpUntil([&] { return gridPixels() > 0; }, std::chrono::seconds(20)))
        << "no grid line drawn";
    Snapshot(app->GetMainFrame(), "map_grid_on.png");

    // The map far away from the layer; Zoom to selected layer (answered Yes) brings it back.
    ShowBox(CBoundingBox(650000.0, 651000.0, 5400000.0, 5401000.0));
    CTestDriver::OnDialog(IDD_MAP_LAYERS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CMapLayersDlg*>(w);
                              for (size_t i = 0; i < d->GetRows().size(); ++i)
                                  if (d->GetRows()[i].kind == LAYER_ROW_VECTOR)
                                      d->SelectRow(static_cast<int>(i));
                              AnswerWithCount(L"Zoom to layer", IDYES);
                              CTestDriver::PressButton(w, IDC_ML_ZOOM);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
    CTestDriver::DispatchPending();
    const CTransformer& t = m_Map->GetTransformer();
    // The layer's extents (ogrinfo: 601000 - 601200, 5339000 - 5339100) fill the view.
    EXPECT_LE(t.GetMinWorldX(), 601000.0 + 1e-6);
    EXPECT_GE(t.GetMaxWorldX(), 601200.0 - 1e-6);
    EXPECT_LE(t.GetMinWorldY(), 5339000.0 + 1e-6);
    EXPECT_GE(t.GetMaxWorldY(), 5339100.0 - 1e-6);
    EXPECT_LT(t.GetMaxWorldX() - t.GetMinWorldX(), 1000.0);
}

// Active Layer Selection, docked with 6 lines and 8 characters: the application's settings
// take them (the docked list is 8 x 7 + 14 pixels wide, narrower than the half of the map's room
// that caps it on the handheld's screen), the dialog shows them again, and so does the program
// after a restart.
TEST_F(BasemapUiRoad, ActiveLayerSelectionSetsTheAttributeWindowForGood)
{
    if (!HaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"attrwin.udf"));
    // The dialog opens on the program's settings (not docked, 4 lines, 26 characters).
    CTestDriver::OnDialog(IDD_ACTIVE_LAYER,
                          [](CWnd* w)
                          {
                              auto* d = static_cast<CActiveLayerDlg*>(w);
                              EXPECT_EQ(d->IsDlgButtonChecked(IDC_AL_FLOATING), 1u);
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_AL_LINES), CString(L"4"));
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_AL_WIDTH), CString(L"26"));
                              d->CheckDlgButton(IDC_AL_FLOATING, 0);
                              d->m_cbLines.SetCurSel(d->m_cbLines.FindStringExact(-1, L"6"));
                              d->m_cbWidth.SetCurSel(d->m_cbWidth.FindStringExact(-1, L"8"));
                              Snapshot(w, "active_layer_docked.png");
                              PressOk(w);
                          });
    app->SetStylusMode(1);
    m_Map->SendMessage(WM_COMMAND, 32842, 0);
    EXPECT_TRUE(app->m_DockedAttr);
    EXPECT_EQ(app->m_AttrWinHeight, 6);
    EXPECT_EQ(app->m_AttrWinWidth, 8);

    // A tap on the first square selects it; the docked list shows its attributes at that width
    // (the layer shows the full attribute list on a pick, not a pop-up label first).
    m_Layer->m_ShowPopup = false;
    ASSERT_NO_FATAL_FAILURE(DrawPassNow());
    CTestDriver::Tap(m_Map, At(601050.0, 5339050.0));
    CTestDriver::DispatchPending();
    View()->LayoutPanel(1);
    CWnd* list = View()->m_Panel.GetDlgItem(IDC_PANEL_ATTRIBUTES);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsWindowVisible());
    CRect r;
    list->GetWindowRect(&r);
    EXPECT_EQ(r.Width(), 8 * 7 + 14);
    Snapshot(app->GetMainFrame(), "attribute_list_docked.png");

    ASSERT_NO_FATAL_FAILURE(Restart());
    EXPECT_TRUE(app->m_DockedAttr);
    EXPECT_EQ(app->m_AttrWinHeight, 6);
    EXPECT_EQ(app->m_AttrWinWidth, 8);
}

// Image Selection's Set Display, answered Yes, gives the program the image's coordinate system
// (gdalsrsinfo: UTM zone 32 north) and keeps the view's extents.
TEST_F(BasemapUiRoad, SetDisplayGivesTheProgramTheImagesCoordinateSystem)
{
    if (!HaveTool("ogr2ogr") || !HaveTool("gdal_create") || !HaveTool("gdalsrsinfo"))
        GTEST_SKIP() << "GDAL's tools are not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"display.udf"));
    ASSERT_NO_FATAL_FAILURE(AddUtm32Image());
    EXPECT_EQ(app->GetCoordSysDescription().Find(L"Zone 33") >= 0, true)
        << app->GetCoordSysDescription().Str();
    const double width = m_Map->GetTransformer().GetMaxWorldX() - m_Map->GetTransformer().GetMinWorldX();

    int asked = 0;
    OnImageSelection(
        [&asked](CWnd* s)
        {
            EXPECT_TRUE(s->GetDlgItem(IDC_IS_SET_DISPLAY)->IsWindowEnabled());
            AnswerWithCount(L"adjust current display", IDYES, &asked);
            Snapshot(s, "image_selection_set_display.png");
            CTestDriver::PressButton(s, IDC_IS_SET_DISPLAY);
            CTestDriver::DispatchPending();
        });
    EXPECT_EQ(asked, 1);
    EXPECT_GE(app->GetCoordSysDescription().Find(L"Zone 32"), 0) << app->GetCoordSysDescription().Str();
    EXPECT_EQ(app->m_Zone3D, 32);
    EXPECT_EQ(app->m_ZoneHem, 0);
    EXPECT_EQ(GetMapApp().Settings().m_ZoneNAD, app->m_ZoneNAD);
    // The view keeps its world extents.
    EXPECT_NEAR(m_Map->GetTransformer().GetMaxWorldX() - m_Map->GetTransformer().GetMinWorldX(), width,
                width * 0.01);
}

// Image Enhancements through Map Layers and Image Selection's "Adjust...": the sliders open at
// the image's brightness and contrast; "Preview" sets the slider values on the image at once;
// Cancel puts the old values back (Image Selection kept them), OK keeps the new ones.
TEST_F(BasemapUiRoad, ImageEnhancementsFromMapLayersSetTheImagesContrast)
{
    if (!HaveTool("ogr2ogr") || !HaveTool("gdal_create") || !HaveTool("gdalsrsinfo"))
        GTEST_SKIP() << "GDAL's tools are not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"enhance.udf"));
    ASSERT_NO_FATAL_FAILURE(AddUtm32Image());
    CImage* image = app->m_Images.GetImage(0);
    ASSERT_NE(image, nullptr);
    app->ChangeImages(
        [image](CImageSequence&)
        {
            image->SetContrast(40);
            image->SetBrigthness(60);
        });
    struct Step
    {
        int contrast, brightness, close;
    };
    for (const Step step : {Step{70, 30, IDCANCEL}, Step{80, 20, IDOK}})
    {
        int opened = 0, previewed[2] = {-1, -1};
        OnImageSelection(
            [&](CWnd* s)
            {
                CTestDriver::OnDialog(IDD_IMAGE_ENHANCE,
                                      [&](CWnd* e)
                                      {
                                          ++opened;
                                          auto* ed = static_cast<CImageEnhanceDlg*>(e);
                                          EXPECT_EQ(ed->m_Contrast.GetPos(), 40);
                                          EXPECT_EQ(ed->m_Brightness.GetPos(), 60);
                                          ed->m_Contrast.SetPos(step.contrast);
                                          ed->m_Brightness.SetPos(step.brightness);
                                          CTestDriver::PressButton(e, IDC_IMG_APPLY);
                                          CTestDriver::DispatchPending();
                                          previewed[0] = image->GetContrast();
                                          previewed[1] = image->GetBrigthness();
                                          // OK and Cancel are the command bar's buttons.
                                          auto& bar = static_cast<CStackDialog*>(e)->m_CommandBar;
                                          bar.ClickButton(bar.CommandToIndex(step.close));
                                          CTestDriver::DispatchPending();
                                      });
                CTestDriver::PressButton(s, IDC_IS_ADJUST);
                CTestDriver::DispatchPending();
            });
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(previewed[0], step.contrast);
        EXPECT_EQ(previewed[1], step.brightness);
        const bool kept = step.close == IDOK;
        EXPECT_EQ(image->GetContrast(), kept ? step.contrast : 40) << "closed with " << step.close;
        EXPECT_EQ(image->GetBrigthness(), kept ? step.brightness : 60) << "closed with " << step.close;
    }
}

// Tool > Split Feature on a basemap square, by vertices: a tap on one corner and Set First Pt, a
// tap on the opposite corner and Set Second Pt, Split and OK add the two triangles to the
// shapefile (ogrinfo counts them) and keep the square.
TEST_F(BasemapUiRoad, SplitByVerticesWorksByTaps)
{
    if (!HaveTool("ogr2ogr") || !HaveTool("ogrinfo"))
        GTEST_SKIP() << "GDAL's tools are not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"split.udf"));
    app->SetStylusMode(1);
    app->m_DockedAttr = false;
    // The basemap's pass in the Basemap Feature mode lays out what a tap picks.
    ShowBox(CBoundingBox(600950.0, 601250.0, 5338950.0, 5339150.0));
    CTestDriver::Tap(m_Map, At(601030.0, 5339030.0));
    CTestDriver::DispatchPending();
    ASSERT_NE(m_Basemap->m_SelElement, nullptr);
    ASSERT_EQ(m_Basemap->m_SelElement->GetNumber(), 1u);

    bool split = false;
    CTestDriver::OnDialog(IDD_MT_SPLIT_FEATURE,
                          [&](CWnd* w)
                          {
                              auto* method = static_cast<CComboBox*>(w->GetDlgItem(IDC_MT_SPLIT_METHOD));
                              method->SetCurSel(2);
                              w->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MT_SPLIT_METHOD, CBN_SELCHANGE),
                                             reinterpret_cast<LPARAM>(method->m_hWnd));
                              EXPECT_TRUE(w->GetDlgItem(IDC_MT_SET_FIRST)->IsWindowVisible());
                              auto* map = dynamic_cast<CMapControl*>(w->GetDlgItem(0xFFFF));
                              ASSERT_NE(map, nullptr);
                              map->UpdateWindow();
                              CTestDriver::DispatchPending();
                              auto tapCorner = [&](double x, double y, UINT button)
                              {
                                  CTestDriver::Tap(map, map->GetTransformer().WorldToDevice(x, y));
                                  CTestDriver::DispatchPending();
                                  CTestDriver::PressButton(w, button);
                                  CTestDriver::DispatchPending();
                              };
                              tapCorner(601000.0, 5339000.0, IDC_MT_SET_FIRST);
                              tapCorner(601100.0, 5339100.0, IDC_MT_SET_SECOND);
                              Snapshot(w, "split_vertices.png");
                              CTestDriver::PressButton(w, IDC_MT_SPLIT);
                              CTestDriver::DispatchPending();
                              split = static_cast<CSplitFeatureDlg*>(w)->m_PreviewIds.size() == 2;
                              Snapshot(w, "split_vertices_preview.png");
                              PressOk(w);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_SPLIT_POLYGON, 0);
    EXPECT_TRUE(split);
    // Keep Original was ticked: the two squares are still there and the two halves of the first
    // one were appended (ogrinfo).
    const std::string info = RunText("ogrinfo -so -al '" + HostPath(m_Shp) + "'");
    EXPECT_NE(info.find("Feature Count: 4"), std::string::npos) << info;
}

// The feature-code editor's Edit Themes: a theme for the Structure type's menu attribute, its
// classes computed from the logged structures, saved to its theme file with the feature codes and
// read back with them; the map draws each structure in its class's colour.
TEST_F(BasemapUiRoad, AttributeThemeFromTheFeatureCodeEditor)
{
    ASSERT_NO_FATAL_FAILURE(StartFrame());
    ASSERT_TRUE(NewProject(L"themes.udf"));
    {
        CMainSettingsDlg dlg(app->GetMainFrame());
        ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 33");
    }
    COrvaFieldDoc* doc = app->GetActiveDoc();
    // Two structures, a gate and a well, 200 m apart.
    const std::pair<const wchar_t*, double> logged[] = {{L"Gate", 16.300}, {L"Well", 16.303}};
    std::vector<CUdfFeatureRecord*> structures;
    for (const auto& [value, lon] : logged)
    {
        CLogFeature feature(MakeUdfRecord<CUdfFeatureRecord>());
        feature->m_strName = L"Structure";
        feature->m_nKind = UDF_KIND_POINT;
        auto* type = new CUdfAttributeRecord;
        type->m_strName = L"Type:";
        type->m_nValueKind = UDF_VALUE_MENU;
        type->m_strValue = value;
        feature->m_Attributes.AddTail(type);
        ASSERT_TRUE(LogPointInto(*doc, feature, 48.2, lon, 1000));
        // A point feature was ended with its point.
        if (!feature->m_pEndRecord)
            EXPECT_TRUE(doc->EndFeature(feature.Get()));
        doc->m_LogTarget.Reset();
        structures.push_back(feature.Get());
    }

    COLORREF gate = 0, well = 0;
    CTestDriver::OnDialog(
        IDD_EDIT_FEATURE_CODES,
        [&](CWnd* w)
        {
            SelectFeatureCode(w, L"Structure");
            CTestDriver::OnDialog(
                IDD_EDIT_FEATURE,
                [&](CWnd* e)
                {
                    CTestDriver::OnDialog(IDD_EDIT_THEMES,
                                          [&](CWnd* t)
                                          {
                                              auto* themes = static_cast<CEditThemesDlg*>(t);
                                              ASSERT_EQ(themes->m_List.GetCount(), 2); // Type: and Comment:
                                              themes->m_List.SetCurSel(0);
                                              CTestDriver::OnDialog(
                                                  IDD_THEME_SETTINGS,
                                                  [&](CWnd* s)
                                                  {
                                                      auto* settings = static_cast<CThemeSettingsDlg*>(s);
                                                      CTestDriver::PressButton(s, IDC_TS_COMPUTE);
                                                      CTestDriver::DispatchPending();
                                                      // The menu's five items, in order.
                                                      EXPECT_EQ(settings->m_Theme.GetClassCount(), 5);
                                                      // The gate's and the well's classes in colours and
                                                      // sizes of their own (as the class editor sets them):
                                                      // blue and green, unlike the map's black labels and red
                                                      // last-logged ring.
                                                      for (int i = 0; i < settings->m_Theme.GetClassCount();
                                                           ++i)
                                                      {
                                                          CThemeClass* c = settings->m_Theme.GetClass(i);
                                                          if (c->GetValue() == L"GATE")
                                                              gate = c->m_crColor = RGB(0, 0, 255);
                                                          if (c->GetValue() == L"WELL")
                                                              well = c->m_crColor = RGB(0, 160, 0);
                                                          c->m_nSize = 8; // larger than the ring's centre
                                                      }
                                                      Snapshot(s, "theme_settings_computed.png");
                                                      PressOk(s);
                                                  });
                                              CTestDriver::PressButton(t, IDC_ET_EDIT);
                                              CTestDriver::DispatchPending();
                                              Snapshot(t, "edit_themes.png");
                                              PressOk(t);
                                          });
                    CTestDriver::PressButton(e, IDC_EF_THEMES);
                    // Display: thematic by the themed attribute.
                    CTestDriver::OnDialog(IDD_FEATURE_DISPLAY,
                                          [](CWnd* f)
                                          {
                                              EXPECT_TRUE(f->GetDlgItem(IDC_FD_THEMATIC)->IsWindowEnabled());
                                              f->CheckRadioButton(IDC_FD_DEFAULT, IDC_FD_THEMATIC,
                                                                  IDC_FD_THEMATIC);
                                              CTestDriver::PressButton(f, IDC_FD_THEMATIC);
                                              PressOk(f);
                                          });
                    CTestDriver::PressButton(e, IDC_EF_DISPLAY);
                    Snapshot(e, "edit_feature_themes.png");
                    PressOk(e);
                });
            CTestDriver::PressButton(w, IDC_FC_EDIT);
            CTestDriver::OnDialog(IDD_FILE_DIALOG,
                                  [](CWnd* f)
                                  {
                                      CTestDriver::SetText(f, IDC_FILE_NAME, L"Themed");
                                      CTestDriver::PressButton(f, IDC_FILE_OK);
                                  });
            CTestDriver::PressButton(w, IDC_FC_SAVE);
            w->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_FEATURE_CODES, 0);
    ASSERT_NE(gate, well);

    // The theme file: five classes, the gate's and the well's colours under their values.
    const CString thm = app->m_DataFolder + L"Structure_Type_.thm";
    CIniFile file(thm, false);
    ASSERT_TRUE(file.Read()) << "no theme file " << thm.Str();
    EXPECT_EQ(file.GetInt(L"CLASSES", L"THM_NUM_CLASSES", 0), 5);
    bool gateInFile = false;
    for (int i = 0; i < 5; ++i)
    {
        CString key;
        key.Format(L"THM_STRING_%03d", i);
        if (file.GetString(L"CLASSES", key, L"") == L"GATE")
        {
            key.Format(L"THM_COLOR_%03d", i);
            gateInFile = static_cast<COLORREF>(file.GetInt(L"CLASSES", key, -1)) == gate;
        }
    }
    EXPECT_TRUE(gateInFile);

    // The feature codes read back name the theme file and carry its classes.
    CFeatureFile codes;
    ASSERT_TRUE(codes.Read(app->m_DataFolder + L"Themed.fea", false));
    CFeatureType* type = nullptr;
    ASSERT_TRUE(codes.m_mapFeatures.Lookup(L"Structure", type));
    EXPECT_EQ(type->m_nDisplayMode, 2);
    CAttributeDef* attribute = type->FindAttribute(L"Type:");
    ASSERT_TRUE(attribute && attribute->m_pTheme);
    EXPECT_EQ(attribute->m_pTheme->m_strPath.CompareNoCase(thm), 0);
    CTheme back;
    ASSERT_TRUE(back.ReadThmFile(attribute->m_pTheme->m_strPath));
    EXPECT_EQ(back.GetClassCount(), 5);

    // The logged structures took their classes; the map, drawn anew in full, shows each in its
    // colour (no type of the library has an icon symbol).
    EXPECT_EQ(structures[0]->m_crColor, gate);
    EXPECT_EQ(structures[1]->m_crColor, well);
    CMapControl* map = View()->GetMap();
    ASSERT_NE(map, nullptr);
    map->SendMessage(WM_COMMAND, 32827, 0); // Zoom Everything
    map->SendMessage(WM_COMMAND, 32871, 0); // Refresh
    const auto colourNear = [&](const CUdfFeatureRecord* f, COLORREF colour)
    {
        const CUdfPointRecord* p = f->m_Points.GetHead();
        double x = 0, y = 0, h = 0;
        if (!LatLonToGrid(p->m_dLatitude, p->m_dLongitude, 0, x, y, h, true))
            return false;
        return PumpUntil(
            [&]
            {
                map->UpdateWindow();
                const CPoint at = map->GetTransformer().WorldToDevice(x, y);
                for (int dy = -3; dy <= 3; ++dy)
                    for (int dx = -3; dx <= 3; ++dx)
                        if (CTestDriver::GetPixel(map, at + CPoint(dx, dy)) == colour)
                            return true;
                return false;
            },
            std::chrono::seconds(10));
    };
    EXPECT_TRUE(colourNear(structures[0], gate)) << "the gate is not drawn in its class colour";
    EXPECT_TRUE(colourNear(structures[1], well)) << "the well is not drawn in its class colour";
    Snapshot(app->GetMainFrame(), "themed_structures.png");
}

// The feature-code editor's Edit Themes on a number attribute whose logged values have more
// decimals than the theme dialogs show (two): the theme computed over a range typed with all its
// decimals and saved with the feature codes;
// then, through the same dialogs, the colour of its first class alone changed in Theme Classes
// (Theme Settings' View/Edit) and the feature codes saved again. The theme file written after is
// the one written before, line for line, but for that class's colour, and the feature codes file
// (which holds the theme's settings, its range among them) is the same byte for byte: no bound or
// range is rounded to the text the dialogs show ("0.12" for the minimum).
TEST_F(BasemapUiRoad, AClassColourChangedAloneInEditThemesKeepsTheStoredNumbers)
{
    ASSERT_NO_FATAL_FAILURE(StartFrame());
    app->m_NoGps = true; // no receiver on this road
    ASSERT_TRUE(NewProject(L"themebytes.udf"));
    {
        CMainSettingsDlg dlg(app->GetMainFrame());
        ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 33");
    }
    LibraryTypes library;
    CFeatureType* pole = library.Add(L"Pole", UDF_KIND_POINT);
    auto* height = new CAttributeDef;
    height->m_strName = L"Height";
    height->m_nKind = ATTR_KIND_NUMBER;
    pole->AddAttribute(height);
    COrvaFieldDoc* doc = app->GetActiveDoc();
    double lon = 16.3;
    for (double value : {0.1234567, 7.3333333, 20.98765})
    {
        CLogFeature feature(MakeUdfRecord<CUdfFeatureRecord>());
        feature->m_strName = L"Pole";
        feature->m_nKind = UDF_KIND_POINT;
        auto* attribute = new CUdfAttributeRecord;
        attribute->m_strName = L"Height";
        attribute->m_nValueKind = UDF_VALUE_NUMBER;
        attribute->m_nDecimals = 7;
        attribute->m_dValue = value;
        feature->m_Attributes.AddTail(attribute);
        ASSERT_TRUE(LogPointInto(*doc, feature, 48.2, lon += 0.001, 1000));
        if (!feature->m_pEndRecord)
            EXPECT_TRUE(doc->EndFeature(feature.Get()));
        doc->m_LogTarget.Reset();
    }

    // Feature Codes > Pole > Edit > Themes > Height: Theme Settings as given, then the feature
    // codes saved (named the first time) and the editor closed.
    const auto editTheme = [&](const std::function<void(CWnd*)>& inSettings)
    {
        bool shown = false;
        CTestDriver::OnDialog(
            IDD_EDIT_FEATURE_CODES,
            [&](CWnd* w)
            {
                SelectFeatureCode(w, L"Pole");
                CTestDriver::OnDialog(
                    IDD_EDIT_FEATURE,
                    [&](CWnd* e)
                    {
                        CTestDriver::OnDialog(IDD_EDIT_THEMES,
                                              [&](CWnd* t)
                                              {
                                                  static_cast<CEditThemesDlg*>(t)->m_List.SetCurSel(0);
                                                  CTestDriver::OnDialog(IDD_THEME_SETTINGS,
                                                                        [&](CWnd* ts)
                                                                        {
                                                                            shown = true;
                                                                            inSettings(ts);
                                                                            PressOk(ts);
                                                                        });
                                                  CTestDriver::PressButton(t, IDC_ET_EDIT);
                                                  CTestDriver::DispatchPending();
                                                  PressOk(t);
                                              });
                        CTestDriver::PressButton(e, IDC_EF_THEMES);
                        PressOk(e);
                    });
                CTestDriver::PressButton(w, IDC_FC_EDIT);
                if (GetProjectApp().m_strFeatureFile.IsEmpty())
                    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                                          [](CWnd* f)
                                          {
                                              CTestDriver::SetText(f, IDC_FILE_NAME, L"ThemeBytes");
                                              CTestDriver::PressButton(f, IDC_FILE_OK);
                                          });
                CTestDriver::PressButton(w, IDC_FC_SAVE);
                w->SendMessage(WM_COMMAND, IDCANCEL, 0);
            });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_FEATURE_CODES, 0);
        EXPECT_TRUE(shown) << "Theme Settings did not open";
    };
    editTheme(
        [](CWnd* ts)
        {
            // A range of its own, typed with all its decimals.
            static_cast<CThemeSettingsDlg*>(ts)->CheckDlgButton(IDC_TS_RANGE, 1);
            CTestDriver::SetText(ts, IDC_TS_MIN, L"0.1234567");
            CTestDriver::SetText(ts, IDC_TS_MAX, L"20.98765");
            CTestDriver::PressButton(ts, IDC_TS_COMPUTE);
            CTestDriver::DispatchPending();
            EXPECT_GE(static_cast<CThemeSettingsDlg*>(ts)->m_Theme.GetClassCount(), 2);
        });
    const CString thm = app->m_DataFolder + L"Pole_Height.thm";
    const CString fea = app->m_DataFolder + L"ThemeBytes.fea";
    const auto bytes = [](const CString& path)
    {
        std::ifstream in(HostPath(path), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // The theme file is UTF-16 text of ASCII characters: compared as its characters.
    const auto characters = [&](const CString& path)
    {
        std::string text = bytes(path);
        text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
        return text;
    };
    const std::string thmBefore = characters(thm), feaBefore = bytes(fea);
    ASSERT_NE(thmBefore.find("THM_LOW_000=0.1234567"), std::string::npos) << thmBefore;
    ASSERT_FALSE(feaBefore.empty());
    // The theme's range, kept with the feature codes, is the one typed.
    CFeatureType* saved = nullptr;
    ASSERT_TRUE(GetProjectApp().m_Features.Lookup(L"Pole", saved) && saved);
    const CAttributeDef* themed = saved->FindAttribute(L"Height");
    ASSERT_TRUE(themed && themed->m_pTheme);
    EXPECT_EQ(themed->m_pTheme->m_dLow, 0.1234567);
    EXPECT_EQ(themed->m_pTheme->m_dHigh, 20.98765);
    EXPECT_EQ(themed->m_pTheme->m_bFixedRange, 1);

    const COLORREF mine = RGB(0x12, 0x34, 0x56);
    editTheme(
        [&](CWnd* ts)
        {
            CTestDriver::OnDialog(IDD_THEME_CLASSES,
                                  [&](CWnd* c)
                                  {
                                      auto* d = static_cast<CThemeClassesDlg*>(c);
                                      d->m_List.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED,
                                                             LVIS_SELECTED | LVIS_FOCUSED);
                                      CTestDriver::DispatchPending();
                                      ASSERT_EQ(d->m_pSelected, d->m_Theme.GetClass(0));
                                      d->m_btnColor.SetColor(mine);
                                      CTestDriver::PressButton(c, IDC_TC_UPDATE);
                                      PressOk(c);
                                  });
            CTestDriver::PressButton(ts, IDC_TS_VIEW_EDIT);
            CTestDriver::DispatchPending();
        });

    const std::string thmAfter = characters(thm);
    std::istringstream a(thmBefore), b(thmAfter);
    std::string la, lb;
    int colourLines = 0;
    while (std::getline(a, la))
    {
        ASSERT_TRUE(static_cast<bool>(std::getline(b, lb))) << la;
        if (la == lb)
            continue;
        ++colourLines;
        EXPECT_EQ(la.rfind("THM_COLOR_000=", 0), 0u) << la << " / " << lb;
        EXPECT_EQ(lb.substr(0, lb.find_last_not_of('\r') + 1), "THM_COLOR_000=" + std::to_string(mine)) << lb;
    }
    EXPECT_FALSE(static_cast<bool>(std::getline(b, lb))) << lb;
    EXPECT_EQ(colourLines, 1);
    EXPECT_TRUE(bytes(fea) == feaBefore) << "the feature codes file changed";
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// Basemap Feature mode zoomed in on a road whose two vertices lie off the screen: a tap on the
// road where it crosses the map selects it, and the map draws it in the selection colour there.
TEST_F(BasemapUiRoad, ARoadCrossingTheViewIsPickedWhereItIsDrawn)
{
    if (!HaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithLayer(L"road.udf", L"road.shp",
                                           R"({"type":"FeatureCollection","features":[{"type":"Feature",)"
                                           R"("properties":{"name":"A"},"geometry":{"type":"LineString",)"
                                           R"("coordinates":[[601000,5339000],[601100,5339100]]}}]})"));
    app->SetStylusMode(1);
    // 40 m around the road's middle: both vertices are 50 m or more beyond the edges.
    ShowBox(CBoundingBox(601030.0, 601070.0, 5339030.0, 5339070.0));
    const CPoint on = At(601040.0, 5339040.0);
    CRect client;
    m_Map->GetClientRect(&client);
    ASSERT_TRUE(client.PtInRect(on));
    ASSERT_FALSE(client.PtInRect(At(601000.0, 5339000.0)));
    CTestDriver::Tap(m_Map, on);
    CTestDriver::DispatchPending();
    ASSERT_NE(m_Basemap->m_SelElement, nullptr) << "the road was not picked";
    EXPECT_EQ(m_Basemap->m_SelElement->GetNumber(), 1u);
    // The selection's halo (the selection colour, red) is drawn along the road near the tap.
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            m_Map->UpdateWindow();
            for (int d = -4; d <= 4; ++d)
                if (CTestDriver::GetPixel(m_Map, CPoint(on.x + d, on.y)) == RGB(255, 0, 0))
                    return true;
            return false;
        },
        std::chrono::seconds(10)));
    Snapshot(app->GetMainFrame(), "road_picked_zoomed_in.png");
}

namespace
{
// Taps Cancel on the command bar of a dialog of the program.
void PressCancel(CWnd* w)
{
    auto* d = static_cast<CStackDialog*>(w);
    d->m_CommandBar.ClickButton(d->m_CommandBar.CommandToIndex(IDCANCEL));
    CTestDriver::DispatchPending();
}

// The row of Map Layers' list that shows the vector layer of this file name, or -1.
int VectorRow(CMapLayersDlg* d, const wchar_t* fileName)
{
    for (size_t i = 0; i < d->GetRows().size(); ++i)
        if (d->GetRows()[i].kind == LAYER_ROW_VECTOR && d->GetRows()[i].layer.Get() &&
            d->GetRows()[i].layer.Get()->m_FileName.CompareNoCase(fileName) == 0)
            return static_cast<int>(i);
    return -1;
}

// Answers Map Layers' "Add new layer" file question with a file of the data folder and taps Add.
void AddLayerFile(CWnd* mapLayers, const wchar_t* name)
{
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [name = std::wstring(name)](CWnd* f)
                          {
                              CTestDriver::SetText(f, IDC_FILE_NAME, name.c_str());
                              CTestDriver::PressButton(f, IDC_FILE_OK);
                          });
    CTestDriver::PressButton(mapLayers, IDC_ML_ADD);
    CTestDriver::DispatchPending();
}

// Grid coordinates (UTM zone 10, WGS 84) of points given in degrees, by PROJ's cs2cs.
std::vector<std::pair<double, double>> Utm10(const std::vector<std::pair<double, double>>& lonLat)
{
    const std::filesystem::path in = std::filesystem::temp_directory_path() / "basemapui_road_cs2cs.txt";
    {
        std::ofstream file(in);
        file.precision(10);
        for (const auto& [lon, lat] : lonLat)
            file << lon << " " << lat << "\n";
    }
    const std::string out =
        RunText("cs2cs -f %.4f +proj=longlat +datum=WGS84 +to +proj=utm +zone=10 +datum=WGS84 < '" +
                in.string() + "'");
    std::filesystem::remove(in);
    std::vector<std::pair<double, double>> grid;
    std::istringstream lines(out);
    double x = 0, y = 0, z = 0;
    while (lines >> x >> y >> z)
        grid.emplace_back(x, y);
    return grid;
}

// Answers every message box of the program as a user who keeps things as they are: No to a
// question, OK to a note; the texts are kept.
void AnswerMessagesNo(std::vector<std::wstring>& texts)
{
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&texts](CWnd* w)
        {
            auto* box = static_cast<CMessageBoxDlg*>(w);
            texts.push_back(box->m_strText.GetString());
            CTestDriver::PressButton(w, (box->m_nFlags & 0x0F) == MB_YESNO ? IDC_MSG_NO : IDCANCEL);
        },
        0);
}
} // namespace

// Map Layers: a shapefile added with "Add new layer" and the dialog left with Cancel. Changes in
// Map Layers act at once, so the layer is loaded and the map draws it.
TEST_F(BasemapUiRoad, ALayerAddedInMapLayersIsDrawnAfterCancel)
{
    if (!HaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartFrame());
    ASSERT_TRUE(NewProject(L"cancel.udf"));
    {
        CMainSettingsDlg dlg(app->GetMainFrame());
        ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 33");
    }
    ASSERT_TRUE(MakeShapefile(app->m_DataFolder + L"squares.shp", kSquares));
    m_Basemap = CBasemap::GetApp();
    m_Map = View()->GetMap();
    ASSERT_TRUE(m_Basemap && m_Map);
    // The program notes that the layer has no projection and offers the Legend Help for the new
    // active layer: both are passed.
    std::vector<std::wstring> messages;
    AnswerMessagesNo(messages);
    CTestDriver::OnDialog(IDD_LEGEND_HELP, [](CWnd* w) { EndModal(w, IDOK); });
    CTestDriver::OnDialog(IDD_MAP_LAYERS,
                          [&](CWnd* w)
                          {
                              AddLayerFile(w, L"squares.shp");
                              EXPECT_GE(VectorRow(static_cast<CMapLayersDlg*>(w), L"squares.shp"), 0);
                              Snapshot(w, "map_layers_added.png");
                              PressCancel(w);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
    ASSERT_EQ(m_Basemap->GetLayers().size(), 1u);
    m_Layer = m_Basemap->GetLayers()[0];
    EXPECT_TRUE(m_Layer->m_Shown);
    ASSERT_TRUE(m_Layer->m_Loaded) << "the layer added was not loaded";
    EXPECT_EQ(m_Layer->m_ElementCount, 2);
    // The squares' outlines in the layer's colour (black) where they meet, at x = 601100 m.
    ShowBox(CBoundingBox(600950.0, 601250.0, 5338950.0, 5339150.0));
    const CPoint edge = At(601100.0, 5339050.0);
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            m_Map->UpdateWindow();
            for (int dx = -1; dx <= 1; ++dx)
                if (CTestDriver::GetPixel(m_Map, CPoint(edge.x + dx, edge.y)) == RGB(0, 0, 0))
                    return true;
            return false;
        },
        std::chrono::seconds(20)))
        << "the map does not draw the layer";
    Snapshot(app->GetMainFrame(), "added_layer_after_cancel.png");
}

// A MapInfo line in latitude and longitude, listed with no zone: "Decimal Lat-Lon" ticked on its
// Zone tab puts it over the area in the project's grid (UTM zone 10) and stays ticked; cleared, it
// stays cleared and the layer is read as plain numbers again.
TEST_F(BasemapUiRoad, DecimalLatLonOnTheZoneTabIsKeptBothWays)
{
    if (!HaveTool("ogr2ogr") || !HaveTool("cs2cs"))
        GTEST_SKIP() << "GDAL's ogr2ogr or PROJ's cs2cs is not installed";
    ASSERT_NO_FATAL_FAILURE(StartFrame());
    ASSERT_TRUE(NewProject(L"latlon.udf"));
    {
        CMainSettingsDlg dlg(app->GetMainFrame());
        ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 10");
    }
    // A trail across a park at 47.60 N, 122.33 W, written by GDAL as a MapInfo file whose header
    // names no system of the Earth (a plan in metres): a CoordSys of latitude/longitude would
    // decide the layer's system itself.
    const std::vector<std::pair<double, double>> trail = {{-122.3310, 47.5990}, {-122.3290, 47.6010}};
    {
        const std::string host = HostPath(app->m_DataFolder + L"trail.mif");
        const std::string json = host.substr(0, host.size() - 4) + ".geojson";
        std::ofstream(json) << R"({"type":"FeatureCollection","features":[{"type":"Feature",)"
                               R"("properties":{"NAME":"trail"},"geometry":{"type":"LineString",)"
                               R"("coordinates":[[-122.3310,47.5990],[-122.3290,47.6010]]}}]})";
        ASSERT_EQ(
            std::system(("ogr2ogr -f 'MapInfo File' -a_srs 'LOCAL_CS[\"plan\",UNIT[\"metre\",1]]' '" + host +
                         "' '" + json + "' > /dev/null 2>&1")
                            .c_str()),
            0);
    }
    const auto grid = Utm10(trail);
    ASSERT_EQ(grid.size(), 2u);
    m_Basemap = CBasemap::GetApp();
    m_Map = View()->GetMap();
    std::vector<std::wstring> messages;
    AnswerMessagesNo(messages);
    CTestDriver::OnDialog(
        IDD_LEGEND_HELP, [](CWnd* w) { EndModal(w, IDOK); }, 0);

    // Map Layers with the Zone tab of the trail's properties: what it shows, then the box set.
    struct Shown
    {
        int ticked = -1;
        CString layerZone;
    };
    auto zoneTab = [&](bool add, bool tick)
    {
        Shown shown;
        CTestDriver::OnDialog(
            IDD_MAP_LAYERS,
            [&](CWnd* w)
            {
                auto* d = static_cast<CMapLayersDlg*>(w);
                if (add)
                    AddLayerFile(w, L"trail.mif");
                const int row = VectorRow(d, L"trail.mif");
                ASSERT_GE(row, 0);
                d->SelectRow(row);
                CTestDriver::OnDialog(
                    IDD_LAYER_SHEET,
                    [&](CWnd* s)
                    {
                        auto* sheet = static_cast<CLayerPropertySheet*>(s);
                        CTestDriver::TapTab(&sheet->m_Tabs, 5);
                        CTestDriver::DispatchPending();
                        CLayerZonePage& zone = sheet->m_Zone;
                        shown.ticked = static_cast<int>(zone.IsDlgButtonChecked(IDC_LZN_LATLON));
                        shown.layerZone = CTestDriver::GetText(&zone, IDC_LZN_LAYER);
                        if (shown.ticked != (tick ? 1 : 0))
                            CTestDriver::PressButton(&zone, IDC_LZN_LATLON);
                        EXPECT_EQ(zone.IsDlgButtonChecked(IDC_LZN_LATLON), tick ? 1u : 0u);
                        Snapshot(s, tick ? "zone_latlon_ticked.png" : "zone_latlon_cleared.png");
                        PressOk(s);
                    });
                CTestDriver::PressButton(w, IDC_ML_PROPERTIES);
                PressOk(w);
            });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
        CTestDriver::DispatchPending();
        return shown;
    };

    const Shown first = zoneTab(true, true);
    EXPECT_EQ(first.ticked, 0);
    EXPECT_EQ(first.layerZone, CString(L"No Zone Set"));
    ASSERT_EQ(m_Basemap->GetLayers().size(), 1u);
    m_Layer = m_Basemap->GetLayers()[0];
    ASSERT_TRUE(m_Layer->m_Loaded);
    EXPECT_TRUE(m_Layer->m_IsLatLon);
    // The trail's ends in zone 10 (cs2cs) bound the layer.
    const CBoundingBox& box = m_Layer->GetExtents();
    EXPECT_NEAR(box.MinX(), std::min(grid[0].first, grid[1].first), 0.5);
    EXPECT_NEAR(box.MaxX(), std::max(grid[0].first, grid[1].first), 0.5);
    EXPECT_NEAR(box.MinY(), std::min(grid[0].second, grid[1].second), 0.5);
    EXPECT_NEAR(box.MaxY(), std::max(grid[0].second, grid[1].second), 0.5);
    // Zoom Everything shows the park, not a span of degrees taken as metres.
    m_Map->SendMessage(WM_COMMAND, 32827, 0);
    CTestDriver::DispatchPending();
    const CTransformer& t = m_Map->GetTransformer();
    EXPECT_LT(t.GetMaxWorldX() - t.GetMinWorldX(), 2000.0);
    EXPECT_LE(t.GetMinWorldX(), box.MinX() + 1e-6);
    EXPECT_GE(t.GetMaxWorldX(), box.MaxX() - 1e-6);
    // The map draws the trail there: its middle, in the layer's colour (black).
    ShowBox(CBoundingBox(box.MinX() - 50, box.MaxX() + 50, box.MinY() - 50, box.MaxY() + 50));
    const CPoint middle = At((grid[0].first + grid[1].first) / 2, (grid[0].second + grid[1].second) / 2);
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            m_Map->UpdateWindow();
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (CTestDriver::GetPixel(m_Map, CPoint(middle.x + dx, middle.y + dy)) == RGB(0, 0, 0))
                        return true;
            return false;
        },
        std::chrono::seconds(20)))
        << "the trail is not drawn over the area";
    Snapshot(app->GetMainFrame(), "latlon_mif_drawn.png");

    // Opened again the box is ticked; cleared and opened again it is clear.
    const Shown again = zoneTab(false, false);
    EXPECT_EQ(again.ticked, 1);
    EXPECT_EQ(again.layerZone, CString(L"Decimal Lat-Lon"));
    ASSERT_TRUE(m_Layer->m_Loaded);
    EXPECT_FALSE(m_Layer->m_IsLatLon);
    EXPECT_NEAR(m_Layer->GetExtents().MinX(), -122.3310, 1e-6) << "read as plain numbers";
    EXPECT_NEAR(m_Layer->GetExtents().MaxY(), 47.6010, 1e-6);
    const Shown cleared = zoneTab(false, false);
    EXPECT_EQ(cleared.ticked, 0);
    EXPECT_EQ(cleared.layerZone, CString(L"No Zone Set"));
}

// Map Layers closed with a new active layer, and from the Legend Help offered then, Map Layers
// again, where the configuration is saved as "second": the first one settled its configuration
// before the help, so the save question comes once and the program keeps "second" with the new
// layer in it.
TEST_F(BasemapUiRoad, MapLayersReopenedFromTheLegendHelpKeepsTheConfigurationItNamed)
{
    if (!HaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"helpconfig.udf"));
    ASSERT_TRUE(MakeShapefile(app->m_DataFolder + L"more.shp", kSquares));
    app->m_ShowLegend = true;
    app->m_ShowSatellites = false;
    app->m_DockedAttr = false;
    app->m_BasemapConfigName.Empty();
    CMapLayersDlg::s_bAskToSave = true;
    std::filesystem::remove(HostPath(app->m_DataFolder + L"second.BMC"));
    int saveQuestions = 0, helps = 0, opened = 0;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* w)
        {
            auto* box = static_cast<CMessageBoxDlg*>(w);
            if (box->m_strText.Find(L"save the basemap configuration") >= 0)
                ++saveQuestions;
            const bool question = (box->m_nFlags & 0x0F) == MB_YESNO;
            CTestDriver::PressButton(w, question ? IDC_MSG_NO : IDCANCEL);
        },
        0);
    CTestDriver::OnDialog(
        IDD_LEGEND_HELP,
        [&](CWnd* w)
        {
            ++helps;
            CTestDriver::PressButton(w, IDC_LH_GO_TO_LAYERS);
        },
        0);
    CTestDriver::OnDialog(
        IDD_MAP_LAYERS,
        [&](CWnd* w)
        {
            auto* d = static_cast<CMapLayersDlg*>(w);
            if (++opened == 1)
            {
                AddLayerFile(w, L"more.shp");
                d->TapCell(VectorRow(d, L"more.shp"), 3, 60);
            }
            else
            {
                CTestDriver::OnDialog(IDD_BASEMAP_OPTIONS_FILE,
                                      [](CWnd* o)
                                      {
                                          CTestDriver::OnDialog(IDD_FILE_DIALOG,
                                                                [](CWnd* f)
                                                                {
                                                                    CTestDriver::SetText(f, IDC_FILE_NAME,
                                                                                         L"second");
                                                                    CTestDriver::PressButton(f, IDC_FILE_OK);
                                                                });
                                          CTestDriver::PressButton(o, IDC_BOF_SAVE_AS);
                                      });
                CTestDriver::PressButton(w, IDC_ML_CONFIG);
            }
            PressOk(w);
        },
        2);
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
    CTestDriver::DispatchPending();
    EXPECT_EQ(helps, 1);
    EXPECT_EQ(opened, 2) << "Map Layers, then once more from the Legend Help";
    EXPECT_EQ(saveQuestions, 1) << "the first Map Layers asked again after the second had closed";
    EXPECT_EQ(app->m_BasemapConfigName.CompareNoCase(L"second.BMC"), 0) << "the name chosen was lost";
    CIniFile second(app->m_DataFolder + L"second.BMC", false);
    ASSERT_TRUE(second.Read());
    EXPECT_EQ(GetFileNameFromPath(second.GetString(L"VECTOR1", L"FILENAME", L"")).CompareNoCase(L"more.shp"),
              0);
}

// Map Layers closed with a new active layer that has no theme, while the legend is shown: the
// Legend Help is offered, and its "Go to Map Layer Control" opens Map Layers once. From Map
// Layers' legend button, a ramp picked in the Legend Editor and then Cancel asks before the pick
// is lost.
TEST_F(BasemapUiRoad, LegendHelpGoesToMapLayersOnceAndAPickedRampIsNotDroppedSilently)
{
    if (!HaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"legendhelp.udf"));
    ASSERT_TRUE(MakeShapefile(app->m_DataFolder + L"more.shp", kSquares));
    app->m_ShowLegend = true;
    app->m_ShowSatellites = false;
    app->m_DockedAttr = false;
    // Questions are answered No, but the Legend Editor's "Exit without saving changes?": No the
    // first time, Yes after.
    std::vector<std::wstring> asked;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* w)
        {
            auto* box = static_cast<CMessageBoxDlg*>(w);
            const bool exit = box->m_strText.Find(L"Exit without saving") >= 0;
            if (exit)
                asked.push_back(box->m_strText.GetString());
            const bool question = (box->m_nFlags & 0x0F) == MB_YESNO;
            CTestDriver::PressButton(w, !question                  ? IDCANCEL
                                        : exit && asked.size() > 1 ? IDC_MSG_YES
                                                                   : IDC_MSG_NO);
        },
        0);
    int helps = 0, opened = 0;
    CTestDriver::OnDialog(
        IDD_LEGEND_HELP,
        [&](CWnd* w)
        {
            ++helps;
            Snapshot(w, "legend_help.png");
            CTestDriver::PressButton(w, IDC_LH_GO_TO_LAYERS);
        },
        0);
    CTestDriver::OnDialog(
        IDD_MAP_LAYERS,
        [&](CWnd* w)
        {
            if (++opened == 1)
            {
                // The second layer added and made active in the active column.
                AddLayerFile(w, L"more.shp");
                auto* d = static_cast<CMapLayersDlg*>(w);
                d->TapCell(VectorRow(d, L"more.shp"), 3, 60);
            }
            PressOk(w);
        },
        2);
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
    CTestDriver::DispatchPending();
    EXPECT_EQ(helps, 1);
    EXPECT_EQ(opened, 2) << "Map Layers, then once more from the Legend Help";
    EXPECT_EQ(CTestDriver::GetModalWindow(), nullptr);

    // The Legend Editor from Map Layers: OK themes the layer; opened again, a ramp picked and
    // Cancel asks 33165 (answered No it stays open, then Yes leaves).
    auto legendEditor = [&](const std::function<void(CWnd*)>& answer)
    {
        CTestDriver::OnDialog(IDD_MAP_LAYERS,
                              [&](CWnd* w)
                              {
                                  // A tap on the squares' row selects it.
                                  auto* d = static_cast<CMapLayersDlg*>(w);
                                  CRect row;
                                  ASSERT_TRUE(
                                      d->m_List.GetItemRect(VectorRow(d, L"squares.shp"), &row, LVIR_BOUNDS));
                                  CTestDriver::Tap(&d->m_List, CPoint(row.left + 60, row.CenterPoint().y));
                                  CTestDriver::OnDialog(IDD_LEGEND_EDITOR, answer);
                                  CTestDriver::PressButton(w, IDC_ML_LEGEND);
                                  PressOk(w);
                              });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
        CTestDriver::DispatchPending();
    };
    legendEditor([](CWnd* e) { PressOk(e); });
    auto* theme = dynamic_cast<CTheme*>(&m_Layer->GetTheme());
    ASSERT_TRUE(theme && theme->GetClassCount() > 0);
    const COLORREF firstColour = theme->GetClass(0)->m_crColor;
    legendEditor(
        [](CWnd* e)
        {
            CTestDriver::OnDialog(IDD_COLOR_RAMP_PALETTE,
                                  [](CWnd* p) { CTestDriver::PressButton(p, IDC_RAMP_FIRST + 2); });
            CTestDriver::PressButton(e, IDC_LE_RAMP);
            CTestDriver::DispatchPending();
            Snapshot(e, "legend_editor_ramp_picked.png");
            PressCancel(e);
            EXPECT_TRUE(static_cast<CDialog*>(e)->ContinueModal()) << "No keeps the editor open";
            PressCancel(e);
        });
    EXPECT_EQ(asked,
              (std::vector<std::wstring>{L"Exit without saving changes?", L"Exit without saving changes?"}));
    EXPECT_EQ(theme->GetClass(0)->m_crColor, firstColour) << "Cancel changed the theme";
}

// The feature-code editor's Edit Themes when the theme file cannot be written (a folder stands
// where it goes): the user is told, and the attribute is not marked as themed.
// A theme edited in the feature-code editor is written with the feature codes that name it, and
// only then: an editor left without saving writes no theme file, and a theme file that cannot be
// written is told, with nothing of the save made. The theme takes a name that no other theme file
// holds, so the theme of another feature library with a feature and attribute of the same names
// stays as it was.
TEST_F(BasemapUiRoad, AThemeIsWrittenWithItsFeatureCodesUnderANameOfItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(StartFrame());
    ASSERT_TRUE(NewProject(L"thmsave.udf"));
    const std::filesystem::path other = HostPath(app->m_DataFolder + L"Structure_Type_.thm");
    const std::string otherBytes = "[CLASSES]\r\nTHM_NUM_CLASSES=0\r\n";
    std::ofstream(other, std::ios::binary) << otherBytes;
    const CString own = app->m_DataFolder + L"Structure_Type__2.thm";
    const CString fea = app->m_DataFolder + L"Themed2.fea";
    std::filesystem::remove(HostPath(own));
    std::filesystem::remove(HostPath(fea));
    std::vector<std::wstring> messages;
    AnswerMessagesNo(messages);
    auto otherKept = [&]
    {
        std::ifstream in(other, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {}) == otherBytes;
    };
    // Edits the theme of the Structure feature's Type: attribute, then leaves the editor with end.
    auto editTheme = [&](const std::function<void(CWnd*)>& end)
    {
        CTestDriver::OnDialog(IDD_EDIT_FEATURE_CODES,
                              [&](CWnd* w)
                              {
                                  SelectFeatureCode(w, L"Structure");
                                  CTestDriver::OnDialog(
                                      IDD_EDIT_FEATURE,
                                      [&](CWnd* e)
                                      {
                                          CTestDriver::OnDialog(
                                              IDD_EDIT_THEMES,
                                              [&](CWnd* t)
                                              {
                                                  static_cast<CEditThemesDlg*>(t)->m_List.SetCurSel(0);
                                                  CTestDriver::OnDialog(IDD_THEME_SETTINGS,
                                                                        [&](CWnd* ts)
                                                                        {
                                                                            CTestDriver::PressButton(
                                                                                ts, IDC_TS_COMPUTE);
                                                                            CTestDriver::DispatchPending();
                                                                            PressOk(ts);
                                                                        });
                                                  CTestDriver::PressButton(t, IDC_ET_EDIT);
                                                  CTestDriver::DispatchPending();
                                                  PressOk(t);
                                              });
                                          CTestDriver::PressButton(e, IDC_EF_THEMES);
                                          PressOk(e);
                                      });
                                  CTestDriver::PressButton(w, IDC_FC_EDIT);
                                  end(w);
                              });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_FEATURE_CODES, 0);
    };
    auto saveAs = [](CWnd* w)
    {
        CTestDriver::OnDialog(IDD_FILE_DIALOG,
                              [](CWnd* f)
                              {
                                  CTestDriver::SetText(f, IDC_FILE_NAME, L"Themed2");
                                  CTestDriver::PressButton(f, IDC_FILE_OK);
                              });
        CTestDriver::PressButton(w, IDC_FC_SAVE);
    };
    auto themeMessages = [&]
    {
        int n = 0;
        for (const std::wstring& m : messages)
            n += m.find(L"Could not save the theme file") != std::wstring::npos &&
                 m.find(L"Structure_Type__2.thm") != std::wstring::npos;
        return n;
    };

    // Left without saving (No to keeping the changes): no theme file is written.
    editTheme([](CWnd* w) { w->SendMessage(WM_COMMAND, IDCANCEL, 0); });
    EXPECT_FALSE(std::filesystem::exists(HostPath(own)));
    EXPECT_TRUE(otherKept());

    // Saved while the card refuses the first write there: told once, and neither the theme file
    // nor the feature codes are written.
    messages.clear();
    editTheme(
        [&](CWnd* w)
        {
            {
                FileFaults::Scope armed(HostPath(app->m_DataFolder));
                FileFaults::FailNth(FileFaults::Op::Write, 1);
                saveAs(w);
            }
            w->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
    EXPECT_EQ(themeMessages(), 1);
    EXPECT_FALSE(std::filesystem::exists(HostPath(own)));
    EXPECT_FALSE(std::filesystem::exists(HostPath(fea)));
    EXPECT_TRUE(otherKept());

    // Saved: the theme file of its own name, named by the feature codes.
    messages.clear();
    editTheme(
        [&](CWnd* w)
        {
            saveAs(w);
            w->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
    EXPECT_EQ(themeMessages(), 0);
    ASSERT_TRUE(std::filesystem::exists(HostPath(own)));
    EXPECT_TRUE(otherKept());
    CFeatureFile codes;
    ASSERT_TRUE(codes.Read(fea, false));
    CFeatureType* type = nullptr;
    ASSERT_TRUE(codes.m_mapFeatures.Lookup(L"Structure", type));
    const CAttributeDef* attribute = type->FindAttribute(L"Type:");
    ASSERT_TRUE(attribute && attribute->m_pTheme);
    EXPECT_EQ(attribute->m_pTheme->m_strPath.CompareNoCase(own), 0);
    std::filesystem::remove(other);
    std::filesystem::remove(HostPath(own));
}

// Map Layers > Options File > Load of a configuration that names a file that is no image: the
// reader empties the image list and tells the user, and while its message is open (its message
// loop repaints the map) no raster pass starts over the list being changed.
TEST_F(BasemapUiRoad, NoRasterPassWhileMapLayersReadsAConfiguration)
{
    ASSERT_NO_FATAL_FAILURE(StartFrame());
    ASSERT_TRUE(NewProject(L"rasterread.udf"));
    std::ofstream(HostPath(app->m_DataFolder + L"broken.tif")) << "not a TIFF image at all";
    std::ofstream(HostPath(app->m_DataFolder + L"rasterread.BMC"))
        << "[HEADER]\nBMC_VERSION=2\n\n[IMAGE0]\nFILENAME="
        << DevicePath::WideToUtf8((app->m_DataFolder + L"broken.tif").GetString()) << "\nSHOW=1\n";
    IMapRasterThread* raster = GetMapApp().m_pRasterThread;
    ASSERT_NE(raster, nullptr);
    CDC target;
    ASSERT_TRUE(target.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(64, 64, 1, 32, nullptr));
    CBitmap* old = target.SelectObject(&bitmap);
    std::vector<std::wstring> told;
    std::vector<bool> started;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* w)
        {
            auto* box = static_cast<CMessageBoxDlg*>(w);
            told.push_back(box->m_strText.GetString());
            if (box->m_strText.Find(L"Invalid or unsupported image file format") >= 0)
            {
                // What the map asks for when it repaints under the message.
                started.push_back(
                    raster->Request(&target, View()->GetMap()->GetTransformer(), CRect(0, 0, 64, 64), false));
                raster->Cancel();
            }
            CTestDriver::PressButton(w, (box->m_nFlags & 0x0F) == MB_YESNO ? IDC_MSG_NO : IDCANCEL);
        },
        0);
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [](CWnd* f)
                          {
                              CTestDriver::SetText(f, IDC_FILE_NAME, L"rasterread.BMC");
                              CTestDriver::PressButton(f, IDC_FILE_OK);
                          });
    CTestDriver::OnDialog(IDD_BASEMAP_OPTIONS_FILE,
                          [](CWnd* o) { CTestDriver::PressButton(o, IDC_BOF_LOAD); });
    CTestDriver::OnDialog(IDD_MAP_LAYERS,
                          [](CWnd* w)
                          {
                              CTestDriver::PressButton(w, IDC_ML_CONFIG);
                              PressOk(w);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
    target.SelectObject(old);
    EXPECT_EQ(started, std::vector<bool>{false}) << "a raster pass started while the image list was read";
    EXPECT_EQ(app->m_Images.GetNumImages(), 0);
}

// Map Layers closed while its configuration file cannot be written (a folder now stands where
// the file was): the user is told once, and the program keeps the configuration name it had.
TEST_F(BasemapUiRoad, AConfigurationThatCannotBeWrittenIsToldOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartFrame());
    ASSERT_TRUE(NewProject(L"bmcfail.udf"));
    app->m_BasemapConfigName.Empty();
    CMapLayersDlg::s_bAskToSave = true;
    const std::filesystem::path file = HostPath(app->m_DataFolder + L"unwritable.BMC");
    std::filesystem::remove_all(file);
    std::vector<std::wstring> messages;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* w)
        {
            auto* box = static_cast<CMessageBoxDlg*>(w);
            messages.push_back(box->m_strText.GetString());
            // Yes to saving the configuration in a file; OK to a note.
            CTestDriver::PressButton(w, (box->m_nFlags & 0x0F) == MB_YESNO ? IDC_MSG_YES : IDCANCEL);
        },
        0);
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [](CWnd* f)
                          {
                              CTestDriver::SetText(f, IDC_FILE_NAME, L"unwritable");
                              CTestDriver::PressButton(f, IDC_FILE_OK);
                          });
    CTestDriver::OnDialog(IDD_MAP_LAYERS, [](CWnd* w) { PressOk(w); });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
    ASSERT_EQ(app->m_BasemapConfigName, CString(L"unwritable.BMC"));
    ASSERT_TRUE(std::filesystem::is_regular_file(file));

    std::filesystem::remove(file);
    std::filesystem::create_directories(file / "inside");
    messages.clear();
    CTestDriver::OnDialog(IDD_MAP_LAYERS, [](CWnd* w) { PressOk(w); });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
    int told = 0;
    for (const std::wstring& m : messages)
        told +=
            m.find(L"Could not save the basemap configuration file: 'unwritable.BMC'") != std::wstring::npos;
    EXPECT_EQ(told, 1);
    EXPECT_EQ(app->m_BasemapConfigName, CString(L"unwritable.BMC"));
    std::filesystem::remove_all(file);
}

// A basemap configuration is written only where it was read, and never in place of what could
// not be read: an image of the file that does not open keeps its place in it, a file that did not
// read (a version this program does not know) is kept as it is and said, and a legend edit after
// Map Layers loaded another file keeps it in that file, not in the one loaded before.
TEST_F(BasemapUiRoad, AConfigurationIsWrittenOnlyWhereItWasRead)
{
    ASSERT_NO_FATAL_FAILURE(StartFrame());
    ASSERT_TRUE(NewProject(L"bmcread.udf"));
    CMapLayersDlg::s_bAskToSave = false;
    const CString folder = app->m_DataFolder;
    const std::string broken = DevicePath::WideToUtf8((folder + L"broken.tif").GetString());
    std::ofstream(HostPath(folder + L"broken.tif")) << "not a TIFF image at all";
    std::vector<std::wstring> messages;
    AnswerMessagesNo(messages);
    auto readBytes = [](const CString& device)
    {
        std::ifstream in(HostPath(device), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Map Layers > Options File > Load of the file, then the step, then OK.
    auto loadInMapLayers = [&](const wchar_t* name, const std::function<void()>& then)
    {
        CTestDriver::OnDialog(IDD_FILE_DIALOG,
                              [name](CWnd* f)
                              {
                                  CTestDriver::SetText(f, IDC_FILE_NAME, name);
                                  CTestDriver::PressButton(f, IDC_FILE_OK);
                              });
        CTestDriver::OnDialog(IDD_BASEMAP_OPTIONS_FILE,
                              [](CWnd* o) { CTestDriver::PressButton(o, IDC_BOF_LOAD); });
        CTestDriver::OnDialog(IDD_MAP_LAYERS,
                              [&](CWnd* w)
                              {
                                  CTestDriver::PressButton(w, IDC_ML_CONFIG);
                                  then();
                                  PressOk(w);
                              });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
    };

    // An image that does not open: left out of the list, kept in the file written at OK.
    std::ofstream(HostPath(folder + L"images.BMC"))
        << "[HEADER]\nBMC_VERSION=2\n\n[IMAGE0]\nFILENAME=" << broken << "\nSHOW=1\nCONTRAST=7\n";
    loadInMapLayers(L"images.BMC", [] {});
    EXPECT_EQ(app->m_Images.GetNumImages(), 0);
    CIniFile images(folder + L"images.BMC", false);
    ASSERT_TRUE(images.Read());
    EXPECT_EQ(images.GetInt(L"HEADER", L"BMC_VERSION", 0), 2) << "the file was not written at OK";
    EXPECT_EQ(DevicePath::WideToUtf8(images.GetString(L"IMAGE0", L"FILENAME", L"").GetString()), broken);
    EXPECT_EQ(images.GetInt(L"IMAGE0", L"CONTRAST", 0), 7);

    // A version this program does not read: said, and the file kept byte for byte.
    const std::string future = "[HEADER]\nBMC_VERSION=3\n\n[LAYER0]\nFILENAME=roads.shp\n";
    std::ofstream(HostPath(folder + L"future.BMC")) << future;
    messages.clear();
    loadInMapLayers(L"future.BMC", [] {});
    EXPECT_EQ(readBytes(folder + L"future.BMC"), future);
    int kept = 0;
    for (const std::wstring& m : messages)
        kept += m.find(L"Could not save the basemap configuration file") != std::wstring::npos &&
                m.find(L"future.BMC") != std::wstring::npos && m.find(L"kept as it is") != std::wstring::npos;
    EXPECT_EQ(kept, 1);

    // A legend edit kept while Map Layers shows a file it has just loaded goes to that file.
    std::ofstream(HostPath(folder + L"first.BMC")) << "[HEADER]\nBMC_VERSION=2\n";
    std::ofstream(HostPath(folder + L"second.BMC")) << "[HEADER]\nBMC_VERSION=2\n";
    loadInMapLayers(L"first.BMC", [] {});
    const std::string first = readBytes(folder + L"first.BMC");
    std::filesystem::remove(HostPath(folder + L"second.BMC"));
    std::ofstream(HostPath(folder + L"second.BMC"))
        << "[HEADER]\nBMC_VERSION=2\n\n[IMAGE0]\nFILENAME=" << broken << "\nSHOW=1\n";
    loadInMapLayers(L"second.BMC", [] { BasemapUiServices().SaveBasemapConfig(); });
    EXPECT_EQ(readBytes(folder + L"first.BMC"), first) << "the edit went to the file loaded before";
    CIniFile second(folder + L"second.BMC", false);
    ASSERT_TRUE(second.Read());
    EXPECT_EQ(DevicePath::WideToUtf8(second.GetString(L"IMAGE0", L"FILENAME", L"").GetString()), broken);
}

// An image added in Map Layers in another UTM zone than the project's (32, written by GDAL, in a
// zone 33 project): closing Map Layers checks its projection and names it in the note.
TEST_F(BasemapUiRoad, AnImageAddedInMapLayersHasItsProjectionChecked)
{
    if (!HaveTool("ogr2ogr") || !HaveTool("gdal_create"))
        GTEST_SKIP() << "GDAL's tools are not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"imagecheck.udf"));
    std::string tif;
    ASSERT_NO_FATAL_FAILURE(MakeUtm32Tiff(tif));
    std::vector<std::wstring> messages;
    AnswerMessagesNo(messages);
    CTestDriver::OnDialog(IDD_MAP_LAYERS,
                          [&](CWnd* w)
                          {
                              AddLayerFile(w, L"utm32.tif");
                              PressOk(w);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
    ASSERT_EQ(app->m_Images.GetNumImages(), 1);
    bool noted = false;
    for (const std::wstring& m : messages)
        noted = noted || (m.find(L"The current projection setting") != std::wstring::npos &&
                          m.find(L"utm32.tif") != std::wstring::npos);
    EXPECT_TRUE(noted) << "the image's projection was not checked";
}

// Legend Help's "Turn on themes and make visible" on a hidden layer of a project without a
// configuration file: the layer is shown with its theme, whether the Legend Editor that follows is
// closed with OK or with Cancel.
TEST_F(BasemapUiRoad, LegendHelpTurnsThemesOnAndTheLayerStaysShown)
{
    if (!HaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"turnon.udf"));
    ASSERT_TRUE(app->m_BasemapConfigName.IsEmpty());
    app->m_ShowLegend = true;
    app->m_ShowSatellites = false;
    app->m_DockedAttr = false;
    // "Exit without saving changes?" is answered Yes, other questions No.
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [](CWnd* w)
        {
            auto* box = static_cast<CMessageBoxDlg*>(w);
            const bool exit = box->m_strText.Find(L"Exit without saving") >= 0;
            const bool question = (box->m_nFlags & 0x0F) == MB_YESNO;
            CTestDriver::PressButton(w, !question ? IDCANCEL : exit ? IDC_MSG_YES : IDC_MSG_NO);
        },
        0);
    for (const bool ok : {true, false})
    {
        {
            // The layer hidden and its theme off as a pass-owned change is made: no drawing pass
            // runs meanwhile.
            CPassPause pause(kBasemapPasses);
            m_Layer->EnableTheme(false);
            m_Layer->SetShown(false);
        }
        CTestDriver::OnDialog(IDD_LEGEND_HELP, [](CWnd* w) { CTestDriver::PressButton(w, IDC_LH_TURN_ON); });
        CTestDriver::OnDialog(IDD_LEGEND_EDITOR,
                              [&](CWnd* e)
                              {
                                  if (ok)
                                      PressOk(e);
                                  else
                                      PressCancel(e);
                              });
        // The squares' layer made active again, as a tap in Map Layers' active column does.
        m_Basemap->SetActiveLayer(nullptr, false);
        m_Basemap->SetActiveLayer(m_Layer, true);
        CTestDriver::DispatchPending();
        EXPECT_TRUE(m_Layer->m_Shown) << (ok ? "OK" : "Cancel");
        EXPECT_TRUE(m_Layer->IsThemeEnabled()) << (ok ? "OK" : "Cancel");
        EXPECT_TRUE(m_Layer->m_Loaded) << (ok ? "OK" : "Cancel");
        EXPECT_EQ(CTestDriver::GetModalWindow(), nullptr);
    }
}
