// User actions that meet a running drawing or image pass, through the program. Each road holds a
// pass at a checkpoint of its worker thread (so that it surely runs when the action comes, held
// by the test and not by a sleep), takes the action as the user takes it, lets the pass go and
// waits until the map is drawn whole again. In test builds an object used against the pass owner
// rule stops the program (core/PassOwner.h); the thread sanitizer build runs the same roads. After
// Compact, GDAL's ogrinfo reads every record with its own values. The writers of what a drawing
// pass reads (the classes of a theme put on the elements from the legend, the feature dialog or
// the Legend Editor; layer display settings from the property sheets and Map Layers) stop the
// pass first, and the map drawn after shows what they set; a redlining stroke that draws into the
// map's picture cancels the image pass that owns it; a Navigation trail fix that comes while an
// image pass draws the navigation map's picture joins the trail without drawing into the picture,
// and the composition after the pass draws it whole. A redraw refused its image pass while the
// image list changes has the image drawn once the change is done.
#include "BasemapRoad.h"

#include "basemap/CBasemapAttrTable.h"
#include "basemap/CBasemapFeatureDlg.h"
#include "basemapui/BasemapHost.h"
#include "basemapui/BasemapUiServices.h"
#include "basemapui/CActiveLayerDlg.h"
#include "basemapui/CAllLayersSheet.h"
#include "basemapui/CImageDialogs.h"
#include "basemapui/CLayerPropertySheet.h"
#include "basemapui/CLegendWnd.h"
#include "basemapui/CRasterThread.h"
#include "basemapui/CTheme.h"
#include "devices/tests/PtyPeer.h"
#include "gps/CGPSEngine.h"
#include "foundation/CColorButton.h"
#include "imaging/CImage.h"
#include "imaging/CImageSequence.h"
#include "logging/CNavigateDlg.h"
#include "logging/CNavigateToPointDlg.h"
#include "mapcontrol/MapApp.h"
#include "project/COrvaFieldDoc.h"
#include "res/FoundationRes.h"
#include "res/NavigationRes.h"
#include "res/ShellRes.h"
#include "shell/ShellHints.h"

#include "core/Library.h"
#include "core/PassOwner.h"
#include "ui/WinApp.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace
{
// The layer: 60 x 50 points 5 m apart from (601000, 5339000) in grid metres of UTM zone 33, point i
// (from 0, west to east, then south to north) with VAL i + 1 and NAME "R<i + 1>". The image: a grey
// GeoTIFF of 2400 x 2400 pixels over 601000..601600 x 5339000..5339600.
constexpr int kColumns = 60, kRows = 50, kPoints = kColumns * kRows;
constexpr double kWest = 601000.0, kSouth = 5339000.0, kSpacing = 5.0;

std::string PointsJson()
{
    std::string json = R"({"type":"FeatureCollection","features":[)";
    for (int i = 0; i < kPoints; ++i)
    {
        char feature[256];
        std::snprintf(feature, sizeof feature,
                      R"(%s{"type":"Feature","properties":{"VAL":%d,"NAME":"R%d"},)"
                      R"("geometry":{"type":"Point","coordinates":[%.1f,%.1f]}})",
                      i ? "," : "", i + 1, i + 1, kWest + kSpacing * (i % kColumns),
                      kSouth + kSpacing * (i / kColumns));
        json += feature;
    }
    return json + "]}";
}

// The records of a shapefile as ogrinfo reads them: VAL, NAME and the point of each.
struct Record
{
    long long val = -1;
    std::string name;
    double x = NAN, y = NAN;
};
std::vector<Record> ReadRecords(const std::string& shp)
{
    std::vector<Record> records;
    std::istringstream in(HostCommandOutput("ogrinfo -ro -q -al '" + shp + "'"));
    const std::regex val(R"(^\s*VAL \([A-Za-z0-9]+\) = (-?\d+))"), name(R"(^\s*NAME \(String\) = (.*)$)"),
        point(R"(^\s*POINT \(([-0-9.e+]+) ([-0-9.e+]+)\))");
    for (std::string line; std::getline(in, line);)
    {
        std::smatch m;
        if (line.rfind("OGRFeature", 0) == 0)
            records.emplace_back();
        else if (records.empty())
            continue;
        else if (std::regex_search(line, m, val))
            records.back().val = std::stoll(m[1]);
        else if (std::regex_search(line, m, name))
            records.back().name = m[1];
        else if (std::regex_search(line, m, point))
            records.back().x = std::stod(m[1]), records.back().y = std::stod(m[2]);
    }
    return records;
}

// Latitude and longitude (degrees) of a grid point of UTM zone 33 on WGS 84, by PROJ's cs2cs.
bool ToGeographic(double x, double y, double& lat, double& lon)
{
    char command[160];
    std::snprintf(command, sizeof command,
                  "echo %.3f %.3f | cs2cs -f %%.10f +proj=utm +zone=33 +datum=WGS84 +to +proj=longlat "
                  "+datum=WGS84",
                  x, y);
    return std::sscanf(HostCommandOutput(command).c_str(), "%lf %lf", &lon, &lat) == 2;
}

class PassRoad : public BasemapRoad
{
protected:
    void TearDown() override
    {
        // A failed road may leave a pass held: it goes before the program does.
        if (m_Basemap)
            Drawing().Release();
        if (IBasemapUiHost* host = BasemapUiHost(); host && host->GetRasterThread())
            Images().Release();
        BasemapRoad::TearDown();
        AfxSetLibraryFolders({});
    }

    // The program with the points as the active shapefile layer, labelled with NAME and drawn with
    // icon symbol 1, the image under them, a second layer (the two squares) to choose in Active
    // Layer Selection, and the map showing the image's area.
    void StartScene()
    {
        AfxSetLibraryFolders({ORVA_SYMBOLS_DIR});
        // No receiver: its "no data" notice would come in the middle of a road on a slow machine.
        app->WriteProfileInt(L"Persist", L"NoGps", 1);
        // The icon symbols of logged data and layers, as the Logged Data Display Options set them.
        app->WriteProfileInt(L"UdfDisplay", L"Sym", 1);
        m_YesTo = {L"compact operation", L"start compating", L"adjust current display"};
        const std::string json = PointsJson();
        ASSERT_NO_FATAL_FAILURE(StartWithLayer(L"passroad.udf", json.c_str(), L"points.shp"));
        // The roads answer the Legend Help themselves: only the message boxes keep their answers.
        CTestDriver::Reset();
        CTestDriver::Arm();
        RoadAnswerMessagesNo(m_Messages, &m_YesTo);
        ASSERT_TRUE(MakeShapefile(app->m_DataFolder + L"squares.shp", kRoadSquares));
        const std::string tif = HostPath(app->m_DataFolder) + "/field.tif";
        ASSERT_EQ(std::system(("gdal_create -of GTiff -outsize 2400 2400 -bands 1 -ot Byte -burn 100 -a_srs "
                               "EPSG:32633 -a_ullr 601000 5339600 601600 5339000 '" +
                               tif + "' > /dev/null 2>&1")
                                  .c_str()),
                  0);
        OpenMapLayers(
            [](CMapLayersDlg* d)
            {
                RoadChooseFile(d, IDC_ML_ADD, L"squares.shp");
                RoadChooseFile(d, IDC_ML_ADD, L"field.tif");
            });
        ASSERT_EQ(app->m_Images.GetNumImages(), 1);
        m_Image = app->m_Images.GetImage(0);
        ASSERT_TRUE(m_Image->IsOpen());
        {
            // What Layer Properties and the display options set, under the pause the dialogs take.
            CPassPause pause(kBasemapPasses);
            m_Layer->SetShowLabel(true);
            m_Layer->SetLabelField(L"NAME");
            m_Layer->SetSymbolStyle(1);
            m_Layer->SetSymbolSize(0);
            GetMapApp().UdfDisplayOptions().m_bIconSymbols = true;
        }
        m_Basemap->SetActiveLayer(m_Layer, false);
        ASSERT_GT(GetMapApp().m_SymbolIcons.size(), 1u) << "the symbol library did not load";
        app->SetStylusMode(1);
        ASSERT_NO_FATAL_FAILURE(ShowBox(CBoundingBox(kWest, kWest + 600.0, kSouth, kSouth + 600.0)));
        ASSERT_TRUE(MapDrawnWhole());
    }

    CPassOwner& Drawing() { return m_Basemap->PassOwner(); }
    CRasterThread& Raster() { return *BasemapUiHost()->GetRasterThread(); }
    CPassOwner& Images() { return Raster().PassOwner(); }

    // The map drawn again for its view: as a hint of the program asks for (the view changed).
    void Redraw()
    {
        app->GetActiveDoc()->UpdateAll(SHELL_HINT_REDRAW, 0);
        m_Map->UpdateWindow();
    }
    // Has the map draw its view again and waits for the basemap's pass of it (which lays out what
    // a tap picks).
    void DrawPassForTheMap()
    {
        const int before = m_Basemap->m_CompletionsPosted.load();
        Redraw();
        ASSERT_TRUE(BasemapPassEnded(*m_Basemap, before, std::chrono::seconds(60)));
        CTestDriver::DispatchPending();
    }
    // Holds the next drawing pass at an element and has the map start one; false when no pass
    // reached an element.
    bool HoldDrawingPass()
    {
        Drawing().HoldAt(kPassMiddle);
        Redraw();
        if (m_Basemap->IsThreadRunning())
            m_Basemap->RequestDraw();
        return PumpUntil([&] { return Drawing().IsHeld(); }, std::chrono::seconds(60));
    }
    // Holds the next image pass at a row (or after its last image) and has the map ask for one.
    bool HoldImagePass(PassPoint at = kPassMiddle)
    {
        Images().HoldAt(at);
        Redraw();
        return PumpUntil([&] { return Images().IsHeld(); }, std::chrono::seconds(60));
    }
    // Lets every held pass go, and waits until no image pass runs and the basemap's picture is
    // the one of the map's view.
    bool MapDrawnWhole()
    {
        Drawing().Release();
        Images().Release();
        // Quiet over a few rounds of messages: the last pass's news has been handled, and the
        // basemap's pass that the composition asks for has ended too.
        int quiet = 0;
        return PumpUntil(
            [&]
            {
                m_Map->UpdateWindow();
                const bool idle = !Raster().IsBusy() && !Images().IsHeld() && !Drawing().IsHeld() &&
                                  (!m_Basemap->IsThreadRunning() || m_Basemap->IsPictureCurrent());
                quiet = idle ? quiet + 1 : 0;
                return quiet >= 5;
            },
            std::chrono::seconds(60));
    }

    // Opens Image Selection for the image from Map Layers (the image row's properties), lets the
    // step work in it and closes it with OK.
    void OnImageSelection(const std::function<void(CImageSelectionDlg*)>& step)
    {
        OpenMapLayers(
            [&](CMapLayersDlg* d)
            {
                bool opened = false;
                CTestDriver::OnDialog(IDD_IMAGE_SELECTION,
                                      [&](CWnd* w)
                                      {
                                          opened = true;
                                          step(static_cast<CImageSelectionDlg*>(w));
                                          RoadPress(w, IDOK);
                                      });
                ASSERT_TRUE(RoadTapRow(d, RoadRowOfKind(d, LAYER_ROW_IMAGE)));
                CTestDriver::PressButton(d, IDC_ML_PROPERTIES);
                CTestDriver::DispatchPending();
                EXPECT_TRUE(opened) << "Image Selection did not open";
            });
    }
    // Image Preview from Image Selection: the preview painted while the image pass is held, and
    // the colour it shows at its centre (the image's grey).
    void PreviewWhileHeld(CImageSelectionDlg* selection)
    {
        bool painted = false;
        CTestDriver::OnDialog(IDD_IMAGE_PREVIEW,
                              [&](CWnd* w)
                              {
                                  auto* preview = static_cast<CImagePreviewDlg*>(w);
                                  preview->m_Preview.Invalidate();
                                  preview->m_Preview.UpdateWindow();
                                  painted = Images().IsHeld();
                                  CRect shown;
                                  ASSERT_TRUE(preview->m_Preview.GetImageDeviceRect(shown));
                                  const COLORREF centre =
                                      CTestDriver::GetPixel(&preview->m_Preview, shown.CenterPoint());
                                  EXPECT_NE(centre, RGB(255, 255, 255)) << "the preview shows no image";
                                  EXPECT_EQ(GetRValue(centre), GetBValue(centre)) << "a grey image";
                                  RoadPress(w, IDCANCEL);
                              });
        CTestDriver::PressButton(selection, IDC_IS_PREVIEW);
        CTestDriver::DispatchPending();
        EXPECT_TRUE(painted) << "the preview painted while the image pass was held";
    }

    // Tool > Run OrvaBasic Script on a script of these lines, picked in the file dialog.
    void RunScript(const std::wstring& lines)
    {
        const CString script = app->m_DataFolder + L"passroad.bas";
        {
            std::ofstream out(HostPath(script), std::ios::binary);
            for (wchar_t c : lines)
                out << static_cast<char>(c);
        }
        bool picked = false;
        CTestDriver::OnText(L"Open OrvaBasic file",
                            [&](CWnd* w)
                            {
                                picked = true;
                                CTestDriver::SetText(w, IDC_FILE_NAME, L"\\");
                                CTestDriver::PressButton(w, IDC_FILE_OK);
                                CTestDriver::SetText(w, IDC_FILE_NAME, script.Mid(1));
                                CTestDriver::PressButton(w, IDC_FILE_OK);
                            });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_RUN_SCRIPT, 0);
        CTestDriver::DispatchPending();
        EXPECT_TRUE(picked) << "Run Script showed no file dialog";
    }

    // The map's Edit menu on the selected element, then its "Compact File..." item.
    void CompactFromTheEditMenu()
    {
        int menus = 0;
        CTestDriver::OnText(L"Compact File...",
                            [&](CWnd* menu)
                            {
                                ++menus;
                                EXPECT_TRUE(CTestDriver::TapMenuItem(menu, L"Compact File..."));
                            });
        m_Map->SendMessage(WM_COMMAND, 33127, 0);
        CTestDriver::DispatchPending();
        EXPECT_EQ(menus, 1);
    }

    CTheme* Theme() { return dynamic_cast<CTheme*>(&m_Layer->GetTheme()); }
    // The points themed on VAL in three classes of equal interval, loaded again so that they
    // carry styles of their own, and the legend shown beside the map.
    void ThemeOnVal()
    {
        CTheme* theme = Theme();
        ASSERT_NE(theme, nullptr);
        {
            CPassPause pause(kBasemapPasses);
            theme->SetFieldName(L"VAL");
            theme->SetClassBreaks(3);
            theme->ComputeEqualIntervalClasses(*m_Layer);
            m_Layer->EnableTheme(true);
            ASSERT_TRUE(m_Basemap->UnloadLayer(m_Layer));
            ASSERT_TRUE(m_Basemap->LoadLayerAndCount(m_Layer));
        }
        ASSERT_EQ(theme->GetClassCount(), 3);
        ASSERT_TRUE(m_Layer->m_LoadedWithTheme);
        View()->m_bShowLegendHelp = false;
        if (!app->m_ShowLegend)
            app->GetMainFrame()->SendMessage(WM_COMMAND, ID_SHOW_LEGEND, 0);
        app->GetActiveDoc()->UpdateAll(kHintLegendChanged, 1);
        ASSERT_TRUE(View()->m_Panel.m_bLegendShown);
        ASSERT_NE(View()->m_Panel.m_pLegend, nullptr);
        ASSERT_TRUE(MapDrawnWhole());
    }
    // The symbol colour of an element.
    COLORREF ElementColour(uint32_t number) const
    {
        const CBasemapElement* e = m_Layer->GetElement(number);
        return e ? e->GetSymbolColor() : CLR_INVALID;
    }
    // A tap on a class of the legend: on its symbol, or on its text (the class menu).
    void TapLegendClass(int index, bool text)
    {
        CLegendWnd* legend = View()->m_Panel.m_pLegend;
        ASSERT_NE(legend, nullptr);
        const CLegendWnd::HitItem* row = nullptr;
        for (const CLegendWnd::HitItem& item : legend->GetHitItems())
            if (item.data == Theme()->GetClass(index))
                row = &item;
        ASSERT_NE(row, nullptr) << "the legend shows no class " << index;
        CTestDriver::Tap(legend, CPoint(row->rect.left + (text ? 40 : 5), row->rect.CenterPoint().y));
        CTestDriver::DispatchPending();
    }
    // The class menu's item on the first class, with a drawing pass held when it is chosen.
    void ClassMenuWhileHeld(const wchar_t* item)
    {
        int menus = 0;
        CTestDriver::OnText(item,
                            [&](CWnd* menu)
                            {
                                ++menus;
                                EXPECT_TRUE(CTestDriver::TapMenuItem(menu, item));
                            });
        ASSERT_TRUE(HoldDrawingPass());
        TapLegendClass(0, true);
        EXPECT_EQ(menus, 1);
    }
    // Every element takes the colour of the class its value falls in.
    void ExpectElementsInTheirClasses()
    {
        CTheme* theme = Theme();
        for (uint32_t number : {1u, 1500u, 2990u})
        {
            const CBasemapElement* e = m_Layer->GetElement(number);
            ASSERT_NE(e, nullptr);
            const CThemeClass* c = nullptr;
            for (int i = 0; i < theme->GetClassCount(); ++i)
            {
                const CThemeClass* k = theme->GetClass(i);
                const double val = m_Vals.at(number);
                // The first class that holds the value is the element's.
                if (!c && val >= k->m_dLow && val <= k->m_dHigh)
                    c = k;
            }
            ASSERT_NE(c, nullptr) << "no class holds element " << number;
            EXPECT_EQ(e->GetSymbolColor(), c->m_crColor) << "element " << number;
        }
    }

    // Handles the messages posted to the program's windows (the receiver's news among them) but
    // no paint and no timer, until the condition holds: a map's paint would cancel a held image
    // pass. False after the limit.
    template <class F> static bool HandlePostedUntil(F condition, std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            MSG msg;
            while (::PeekMessage(&msg, nullptr, WM_USER, 0xFFFF, PM_REMOVE))
            {
                ::TranslateMessage(&msg);
                ::DispatchMessage(&msg);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    // Lets the held image pass go and waits until no pass of the images runs and this map has
    // composed its picture over the images.
    bool DrawnWholeOverTheImage(CMapControl& map)
    {
        Images().Release();
        int quiet = 0;
        return PumpUntil(
            [&]
            {
                map.UpdateWindow();
                const bool idle =
                    !Raster().IsBusy() && !Images().IsHeld() && map.m_nRasterPass == 0 && !map.m_bInPaint;
                quiet = idle ? quiet + 1 : 0;
                return quiet >= 5;
            },
            std::chrono::seconds(60));
    }

    CImage* m_Image = nullptr;
    // VAL of the elements the class checks look at (the compaction moved their numbers).
    std::map<uint32_t, double> m_Vals;
};
} // namespace

TEST_F(PassRoad, UserActionsWhileAPassRuns)
{
    if (!RoadHaveTool("ogr2ogr") || !RoadHaveTool("ogrinfo") || !RoadHaveTool("gdal_create") ||
        !RoadHaveTool("cs2cs"))
        GTEST_SKIP() << "GDAL's ogr2ogr, ogrinfo and gdal_create and PROJ's cs2cs are needed";
    // The receiver's port, connected by the Navigation road only: it sends what that road gives it.
    constexpr int kPort = 57;
    devtest::PtyPeer receiver(kPort);
    ASSERT_TRUE(receiver.Ok());
    ASSERT_NO_FATAL_FAILURE(StartScene());
    struct EngineStop
    {
        COrvaFieldApp& app;
        ~EngineStop() { app.m_GpsEngine.Stop(); }
    } engineStop{*app};
    const std::string shp = HostPath(app->m_DataFolder + L"points.shp");

    struct Road
    {
        const char* name;
        std::function<void()> take;
    };
    const Road roads[] = {
        {"Compact",
         [&]
         {
             // Three records deleted on the map (their numbers in the file then change at the
             // compaction), the first point picked, and its file compacted from the map's Edit
             // menu while a drawing pass reads the labels from the table.
             for (uint32_t number : {2u, 5u, 100u})
                 ASSERT_TRUE(m_Layer->DeleteElement(number));
             ASSERT_NO_FATAL_FAILURE(DrawPassForTheMap());
             CTestDriver::Tap(m_Map, m_Map->GetTransformer().WorldToDevice(kWest, kSouth));
             CTestDriver::DispatchPending();
             ASSERT_NE(m_Basemap->m_SelElement, nullptr);
             ASSERT_TRUE(HoldDrawingPass());
             m_Messages.clear();
             CompactFromTheEditMenu();
             EXPECT_TRUE(RoadToldOf(m_Messages, L"successfully compacted"));
             const std::vector<Record> records = ReadRecords(shp);
             EXPECT_EQ(records.size(), static_cast<size_t>(kPoints - 3));
             std::set<long long> seen;
             for (const Record& r : records)
             {
                 const long long column = std::llround((r.x - kWest) / kSpacing);
                 const long long row = std::llround((r.y - kSouth) / kSpacing);
                 const long long own = row * kColumns + column + 1;
                 EXPECT_EQ(r.val, own) << "the record at " << r.x << " " << r.y;
                 EXPECT_EQ(r.name, "R" + std::to_string(own));
                 seen.insert(r.val);
             }
             for (long long deleted : {2, 5, 100})
                 EXPECT_EQ(seen.count(deleted), 0u) << "deleted record " << deleted;
             EXPECT_EQ(seen.size(), records.size()) << "a record twice";
         }},
        {"orva_loadsettings",
         [&]
         {
             const size_t symbols = GetMapApp().m_SymbolIcons.size();
             ASSERT_TRUE(HoldDrawingPass());
             RunScript(L"x = orva_loadsettings()\n");
             EXPECT_FALSE(Drawing().IsHeld()) << "the reload stopped the pass";
             EXPECT_EQ(GetMapApp().m_SymbolIcons.size(), symbols) << "the symbols were loaded again";
             EXPECT_TRUE(GetMapApp().UdfDisplayOptions().GetIconSymbols());
         }},
        {"Image Preview",
         [&]
         {
             OnImageSelection(
                 [&](CImageSelectionDlg* selection)
                 {
                     ASSERT_TRUE(HoldImagePass());
                     PreviewWhileHeld(selection);
                 });
         }},
        {"Image Enhancements",
         [&]
         {
             bool painted = false, stopped = false;
             OnImageSelection(
                 [&](CImageSelectionDlg* selection)
                 {
                     // Adjust first hands the kept parameters to the image (a pause of the image
                     // passes): the pass is held once the dialog is open.
                     CTestDriver::OnDialog(IDD_IMAGE_ENHANCE,
                                           [&](CWnd* w)
                                           {
                                               ASSERT_TRUE(HoldImagePass());
                                               auto* d = static_cast<CImageEnhanceDlg*>(w);
                                               d->m_Preview.Invalidate();
                                               d->m_Preview.UpdateWindow();
                                               painted = Images().IsHeld();
                                               d->m_Brightness.SetPos(70);
                                               CTestDriver::PressButton(w, IDC_IMG_APPLY);
                                               stopped = !Images().IsHeld();
                                               RoadPress(w, IDOK);
                                           });
                     CTestDriver::PressButton(selection, IDC_IS_ADJUST);
                     CTestDriver::DispatchPending();
                 });
             EXPECT_TRUE(painted) << "the preview painted while the image pass was held";
             EXPECT_TRUE(stopped) << "Apply stopped the pass before it changed the image";
             EXPECT_EQ(m_Image->GetBrigthness(), 70);
         }},
        {"Set Display then Preview",
         [&]
         {
             OnImageSelection(
                 [&](CImageSelectionDlg* selection)
                 {
                     ASSERT_TRUE(selection->GetDlgItem(IDC_IS_SET_DISPLAY)->IsWindowEnabled());
                     // The pass that Set Display starts under the dialog is the one held.
                     Images().HoldAt(kPassMiddle);
                     m_Messages.clear();
                     CTestDriver::PressButton(selection, IDC_IS_SET_DISPLAY);
                     EXPECT_TRUE(RoadToldOf(m_Messages, L"adjust current display"));
                     ASSERT_TRUE(PumpUntil(
                         [&]
                         {
                             m_Map->UpdateWindow();
                             return Images().IsHeld();
                         },
                         std::chrono::seconds(60)))
                         << "Set Display started no image pass";
                     PreviewWhileHeld(selection);
                 });
         }},
        {"a pan cancelling an image pass",
         [&]
         {
             // A logged point over the image, away from the layer's points and labels.
             double lat = 0, lon = 0;
             ASSERT_TRUE(ToGeographic(kWest + 500.0, kSouth + 450.0, lat, lon));
             COrvaFieldDoc* doc = app->GetActiveDoc();
             CLogFeature point = app->CreateLogFeature();
             ASSERT_TRUE(LogPointInto(*doc, point, lat, lon, 1000));
             ASSERT_TRUE(MapDrawnWhole());
             // A pass held after its last image, cancelled there by the pan; the pass the pan's
             // paint asks for held at its first rows, while the messages go round.
             ASSERT_TRUE(HoldImagePass(kPassEnd));
             Images().HoldAt(kPassMiddle);
             const CPoint from = m_Map->GetTransformer().WorldToDevice(kWest + 300.0, kSouth + 300.0);
             CTestDriver::StylusDown(m_Map, from);
             for (int step = 1; step <= 4; ++step)
                 CTestDriver::StylusMove(m_Map, CPoint(from.x + 5 * step, from.y));
             CTestDriver::StylusUp(m_Map, CPoint(from.x + 20, from.y));
             CTestDriver::DispatchPending();
             m_Map->UpdateWindow();
             ASSERT_TRUE(PumpUntil([&] { return Images().IsHeld(); }, std::chrono::seconds(60)))
                 << "the pan's paint asked for no image pass";
             for (int i = 0; i < 5; ++i)
                 CTestDriver::DispatchPending();
             ASSERT_TRUE(MapDrawnWhole());
             // The logged point lies over the image: some pixel around it is neither the image's
             // grey nor white.
             const CPoint image = m_Map->GetTransformer().WorldToDevice(kWest + 450.0, kSouth + 520.0);
             const COLORREF grey = CTestDriver::GetPixel(m_Map, image);
             ASSERT_NE(grey, RGB(255, 255, 255)) << "the image is not drawn";
             const CPoint at = m_Map->GetTransformer().WorldToDevice(kWest + 500.0, kSouth + 450.0);
             int marked = 0;
             for (int dx = -4; dx <= 4; ++dx)
                 for (int dy = -4; dy <= 4; ++dy)
                 {
                     const COLORREF c = CTestDriver::GetPixel(m_Map, CPoint(at.x + dx, at.y + dy));
                     marked += c != grey && c != RGB(255, 255, 255);
                 }
             EXPECT_GT(marked, 0) << "the logged point is hidden under the image";
             RoadSnapshot(m_Map, "pass_road_pan.png");
         }},
        {"a redraw while the image list changes",
         [&]
         {
             // A redraw that comes while the list changes (a fix that moves the view, handled in
             // the message loop of a reader's box) is refused its image pass and drawn without the
             // image; once the change is done the map draws the image again, its view unchanged.
             ASSERT_TRUE(MapDrawnWhole());
             const CPoint image = m_Map->GetTransformer().WorldToDevice(kWest + 450.0, kSouth + 520.0);
             ASSERT_NE(CTestDriver::GetPixel(m_Map, image), RGB(255, 255, 255)) << "the image is not drawn";
             COLORREF inside = 0;
             app->ChangeImages(
                 [&](CImageSequence&)
                 {
                     Redraw();
                     inside = CTestDriver::GetPixel(m_Map, image);
                 });
             EXPECT_EQ(inside, RGB(255, 255, 255)) << "an image pass ran inside the change";
             EXPECT_TRUE(PumpUntil(
                 [&]
                 {
                     m_Map->UpdateWindow();
                     return CTestDriver::GetPixel(m_Map, image) != RGB(255, 255, 255);
                 },
                 std::chrono::seconds(30)))
                 << "the image was not drawn again after the change";
         }},
        {"an attribute edit in the basemap feature dialog",
         [&]
         {
             ASSERT_NO_FATAL_FAILURE(ThemeOnVal());
             // VAL of elements 1, 1500 and 2990 as the table holds them after the compaction.
             CBasemapAttrTable* table = m_Layer->GetAttrTable();
             ASSERT_NE(table, nullptr);
             const int field = table->GetFieldIndex(L"VAL");
             ASSERT_GE(field, 0);
             for (uint32_t number : {1u, 1500u, 2990u})
             {
                 CString text;
                 ASSERT_TRUE(table->GetValueString(text, number, field));
                 m_Vals[number] = std::wcstod(text.GetString(), nullptr);
             }
             ExpectElementsInTheirClasses();
             // The Basemap Feature mode; a tap on the first point shows its record in the
             // floating attribute dialog (the layer's "full list", as Layer Properties sets it).
             {
                 CPassPause pause(kBasemapPasses);
                 m_Layer->m_ShowPopup = false;
                 m_Layer->m_ShowAttr = true;
             }
             app->m_DockedAttr = false;
             m_Map->SendMessage(WM_COMMAND, 32850, 0);
             ASSERT_NO_FATAL_FAILURE(DrawPassForTheMap());
             CTestDriver::Tap(m_Map, m_Map->GetTransformer().WorldToDevice(kWest, kSouth));
             CTestDriver::DispatchPending();
             ASSERT_NE(m_Basemap->m_SelElement, nullptr);
             ASSERT_EQ(m_Basemap->m_SelElement->GetNumber(), 1u);
             CBasemapFeatureDlg& dlg = *m_Basemap->m_FeatureDlg;
             ASSERT_TRUE(dlg.Exists()) << "the attribute dialog did not open";
             CAttributeValueList& list = dlg.m_List;
             int valRow = -1;
             for (int i = 0; i < list.GetItemCount(); ++i)
                 if (list.GetItemText(i, 0) == L"VAL")
                     valRow = i;
             ASSERT_GE(valRow, 0);
             // VAL 1 typed over with 3000 (the last class) while a pass draws.
             const bool askedBefore = CAttributeValueList::s_AskBeforeWriting;
             CAttributeValueList::s_AskBeforeWriting = false;
             list.SetFocus();
             CEdit* edit = list.EditLabel(valRow);
             ASSERT_NE(edit, nullptr);
             ASSERT_TRUE(HoldDrawingPass());
             edit->SetFocus();
             edit->SetSel(0, -1);
             CTestDriver::Type(L"3000");
             CTestDriver::Key(VK_RETURN, edit);
             CTestDriver::DispatchPending();
             CAttributeValueList::s_AskBeforeWriting = askedBefore;
             m_Vals[1] = 3000.0;
             ExpectElementsInTheirClasses();
             EXPECT_EQ(ElementColour(1), Theme()->GetClass(Theme()->GetClassCount() - 1)->m_crColor);
             dlg.ShowWindow(SW_HIDE);
             m_Basemap->ClearSelection();
             app->SetStylusMode(1);
         }},
        {"a legend class colour",
         [&]
         {
             CTestDriver::OnDialog(IDD_SELECT_COLOR,
                                   [](CWnd* w)
                                   {
                                       auto* d = static_cast<CSelectColorDlg*>(w);
                                       d->m_NewSample.SetColor(RGB(0, 200, 0));
                                       d->OnOK();
                                   });
             ASSERT_TRUE(HoldDrawingPass());
             TapLegendClass(0, false);
             EXPECT_EQ(Theme()->GetClass(0)->m_crColor, RGB(0, 200, 0));
             ExpectElementsInTheirClasses();
         }},
        {"a class merge",
         [&]
         {
             const int classes = Theme()->GetClassCount();
             ClassMenuWhileHeld(L"Merge with next class");
             EXPECT_EQ(Theme()->GetClassCount(), classes - 1);
             ExpectElementsInTheirClasses();
         }},
        {"Edit Theme",
         [&]
         {
             CTestDriver::OnDialog(IDD_LEGEND_EDITOR,
                                   [](CWnd* e)
                                   {
                                       auto* classes = static_cast<CComboBox*>(e->GetDlgItem(IDC_LE_CLASSES));
                                       classes->SelectString(-1, L"4");
                                       e->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LE_CLASSES, CBN_SELCHANGE),
                                                      reinterpret_cast<LPARAM>(classes->m_hWnd));
                                       RoadPress(e, IDOK);
                                   });
             ClassMenuWhileHeld(L"Edit Theme...");
             EXPECT_EQ(Theme()->GetClassCount(), 4);
             ExpectElementsInTheirClasses();
         }},
        {"Set All Layer Defaults",
         [&]
         {
             m_YesTo.push_back(L"reset all layer display options");
             {
                 CPassPause pause(kBasemapPasses);
                 m_Layer->SetLineWidth(3);
             }
             ASSERT_TRUE(HoldDrawingPass());
             OpenMapLayers(
                 [&](CMapLayersDlg* d)
                 {
                     CTestDriver::OnDialog(IDD_LAYER_SHEET,
                                           [](CWnd* w)
                                           {
                                               auto* sheet = static_cast<CAllLayersSheet*>(w);
                                               CTestDriver::PressButton(&sheet->m_Options, IDC_BO_DEFAULTS);
                                               RoadPress(w, IDOK);
                                           });
                     CTestDriver::PressButton(d, IDC_ML_ALL_PROPERTIES);
                     CTestDriver::DispatchPending();
                 });
             EXPECT_EQ(m_Layer->m_LineWidth, 1);
         }},
        {"the layer property sheet's OK",
         [&]
         {
             ASSERT_TRUE(HoldDrawingPass());
             OpenMapLayers(
                 [&](CMapLayersDlg* d)
                 {
                     CTestDriver::OnDialog(IDD_LAYER_SHEET,
                                           [](CWnd* w)
                                           {
                                               auto* sheet = static_cast<CLayerPropertySheet*>(w);
                                               sheet->m_Tabs.SelectPage(4);
                                               CTestDriver::PressButton(&sheet->m_Attributes, IDC_LA_FULL_LIST);
                                               RoadPress(w, IDOK);
                                           });
                     ASSERT_TRUE(RoadTapRow(d, RoadVectorRow(d, L"points.shp")));
                     CTestDriver::PressButton(d, IDC_ML_PROPERTIES);
                     CTestDriver::DispatchPending();
                 });
             EXPECT_TRUE(m_Layer->m_ShowAttr);
         }},
        {"a layer hidden in Map Layers and a layer colour from Layer Properties",
         [&]
         {
             // Pixels of a small patch of the map around a ground point: how many show something
             // drawn over the image (neither its grey nor white), and how many are red (the red
             // channel well above the others: a line's edge pixels are blended with the image).
             const COLORREF grey = CTestDriver::GetPixel(
                 m_Map, m_Map->GetTransformer().WorldToDevice(kWest + 450.0, kSouth + 520.0));
             ASSERT_NE(grey, RGB(255, 255, 255)) << "the image is not drawn";
             const auto count = [&](double x, double y, int radius, const std::function<bool(COLORREF)>& is)
             {
                 const CPoint at = m_Map->GetTransformer().WorldToDevice(x, y);
                 int n = 0;
                 for (int dx = -radius; dx <= radius; ++dx)
                     for (int dy = -radius; dy <= radius; ++dy)
                         n += is(CTestDriver::GetPixel(m_Map, CPoint(at.x + dx, at.y + dy)));
                 return n;
             };
             const auto drawn = [&](COLORREF c) { return c != grey && c != RGB(255, 255, 255); };
             const auto red = [](COLORREF c)
             { return GetRValue(c) >= std::max(GetGValue(c), GetBValue(c)) + 50; };
             // North of the squares the points alone lie over the image; the squares' top edge
             // west of the points' labels is the squares' own line.
             const double pointsX = kWest + 250.0, pointsY = kSouth + 200.0;
             const double edgeX = kWest + 50.0, edgeY = kSouth + 100.0;
             const auto toggle = [&](const wchar_t* file)
             {
                 OpenMapLayers(
                     [&](CMapLayersDlg* d)
                     {
                         const int row = RoadVectorRow(d, file);
                         CRect item;
                         ASSERT_TRUE(row >= 0 && d->m_List.GetItemRect(row, &item, LVIR_BOUNDS));
                         // The tick at the row's left end.
                         CTestDriver::Tap(&d->m_List, CPoint(item.left + 8, item.CenterPoint().y));
                         CTestDriver::DispatchPending();
                     });
             };
             // A layer shown or hidden is a change of the basemap's extents: the map shows them
             // whole after Map Layers. The image's area again, drawn whole.
             const auto backToTheImage = [&]
             {
                 ASSERT_NO_FATAL_FAILURE(ShowBox(CBoundingBox(kWest, kWest + 600.0, kSouth, kSouth + 600.0)));
                 ASSERT_TRUE(MapDrawnWhole());
             };
             ASSERT_TRUE(MapDrawnWhole());
             ASSERT_GT(count(pointsX, pointsY, 4, drawn), 0) << "the points are not drawn";
             // The points hidden while a pass draws them.
             ASSERT_TRUE(HoldDrawingPass());
             toggle(L"points.shp");
             EXPECT_FALSE(m_Layer->m_Shown);
             ASSERT_NO_FATAL_FAILURE(backToTheImage());
             EXPECT_EQ(count(pointsX, pointsY, 4, drawn), 0) << "a hidden layer is drawn";
             // The squares red from their Layer Properties while a pass draws them.
             CVectorLayer* squares = m_Basemap->FindLayerFile(app->m_DataFolder + L"squares.shp");
             ASSERT_NE(squares, nullptr);
             ASSERT_GT(count(edgeX, edgeY, 2, drawn), 0) << "the squares are not drawn";
             ASSERT_EQ(count(edgeX, edgeY, 2, red), 0);
             CTestDriver::OnDialog(IDD_SELECT_COLOR,
                                   [&](CWnd* w)
                                   {
                                       auto* d = static_cast<CSelectColorDlg*>(w);
                                       d->m_NewSample.SetColor(RGB(255, 0, 0));
                                       d->OnOK();
                                   });
             ASSERT_TRUE(HoldDrawingPass());
             OpenMapLayers(
                 [&](CMapLayersDlg* d)
                 {
                     CTestDriver::OnDialog(IDD_LAYER_SHEET,
                                           [&](CWnd* w)
                                           {
                                               auto* sheet = static_cast<CLayerPropertySheet*>(w);
                                               sheet->m_Tabs.SelectPage(2);
                                               CTestDriver::PressButton(&sheet->m_Display, IDC_LD_COLOR);
                                               CTestDriver::DispatchPending();
                                               EXPECT_EQ(sheet->m_Display.m_btnColor.m_crColor,
                                                         RGB(255, 0, 0));
                                               RoadPress(w, IDOK);
                                           });
                     ASSERT_TRUE(RoadTapRow(d, RoadVectorRow(d, L"squares.shp")));
                     CTestDriver::PressButton(d, IDC_ML_PROPERTIES);
                     CTestDriver::DispatchPending();
                 });
             EXPECT_EQ(squares->m_Color, RGB(255, 0, 0));
             ASSERT_NO_FATAL_FAILURE(backToTheImage());
             EXPECT_GT(count(edgeX, edgeY, 2, red), 0) << "the squares are not drawn in their new colour";
             RoadSnapshot(m_Map, "pass_road_layer_settings.png");
             // The points shown again while a pass runs: drawn over the image again.
             ASSERT_TRUE(HoldDrawingPass());
             toggle(L"points.shp");
             EXPECT_TRUE(m_Layer->m_Shown);
             ASSERT_NO_FATAL_FAILURE(backToTheImage());
             EXPECT_GT(count(pointsX, pointsY, 4, drawn), 0) << "the points are not drawn again";
         }},
        {"a redline stroke over an image pass",
         [&]
         {
             // The Freehand Redlining stylus; a stroke over the image, east of the points, begun
             // while a pass of the images draws the picture.
             app->m_ShowCad = true;
             m_Map->SendMessage(WM_COMMAND, 32854, 0);
             CTestDriver::DispatchPending();
             const int before = app->m_RedlineLayer.GetNextID();
             ASSERT_TRUE(HoldImagePass());
             // Left of the map's centre (the legend beside it leaves the map narrower).
             CRect client;
             m_Map->GetClientRect(&client);
             const CPoint from(client.CenterPoint().x - 30, client.CenterPoint().y);
             CTestDriver::StylusDown(m_Map, from);
             CTestDriver::StylusMove(m_Map, CPoint(from.x + 10, from.y));
             CTestDriver::StylusMove(m_Map, CPoint(from.x + 20, from.y));
             EXPECT_FALSE(Images().IsHeld()) << "the stroke drew while the image pass owned the picture";
             for (int dx = 30; dx <= 60; dx += 10)
                 CTestDriver::StylusMove(m_Map, CPoint(from.x + dx, from.y));
             CTestDriver::StylusUp(m_Map, CPoint(from.x + 60, from.y));
             CTestDriver::DispatchPending();
             EXPECT_EQ(app->m_RedlineLayer.GetNextID(), before + 1) << "the stroke is not kept";
             ASSERT_TRUE(MapDrawnWhole());
             // The view is drawn whole again: the image under the stroke's line, and the stroke.
             const CPoint image(from.x + 30, from.y + 25);
             EXPECT_NE(CTestDriver::GetPixel(m_Map, image), RGB(255, 255, 255)) << "the image is not drawn";
             EXPECT_NE(CTestDriver::GetPixel(m_Map, CPoint(from.x + 30, from.y)),
                       CTestDriver::GetPixel(m_Map, image))
                 << "the stroke is not drawn";
             app->SetStylusMode(1);
         }},
        {"a Navigation trail fix over an image pass",
         [&]
         {
             // The receiver connected as the GPS settings leave it; its no-data notice, should it
             // come on a slow machine between two fixes, belongs to the outside world.
             CTestDriver::OnDialog(
                 IDD_NO_GPS_DATA, [](CWnd* w) { EndModal(w, IDCANCEL); }, 0);
             app->m_NoGps = false;
             app->m_GpsEngine.m_bEmulate = false;
             app->m_ReceiverBrand = L"Other";
             app->m_ReceiverPort = kPort;
             ASSERT_TRUE(app->ActivateGpsReceiver());
             // A walk east over the image, north-east of the points and their labels, a fix every
             // 15 m, in latitude and longitude by PROJ's cs2cs; the target 150 m north of it.
             constexpr int kFixes = 6;
             std::vector<std::pair<double, double>> grid, degrees;
             for (int i = 0; i < kFixes; ++i)
             {
                 grid.emplace_back(kWest + 330.0 + 15.0 * i, kSouth + 400.0);
                 double lat = 0, lon = 0;
                 ASSERT_TRUE(ToGeographic(grid.back().first, grid.back().second, lat, lon));
                 degrees.emplace_back(lat, lon);
             }
             int second = 0;
             auto send = [&](int i)
             { receiver.Send(devtest::NmeaFix(second++, degrees[i].first, degrees[i].second)); };
             // Navigate > Point, to a place entered on the Location page (in the latitude and
             // longitude the page shows here).
             double targetLat = 0, targetLon = 0;
             ASSERT_TRUE(ToGeographic(kWest + 400.0, kSouth + 550.0, targetLat, targetLon));
             CTestDriver::OnDialog(IDD_NAVIGATE,
                                   [&](CWnd* w)
                                   {
                                       auto* dlg = static_cast<CNavigateDlg*>(w);
                                       CTestDriver::TapTab(&dlg->m_TypeTabs, 0);
                                       CTestDriver::TapTab(&dlg->m_SelectTabs, dlg->m_nSelectTab[2]);
                                       dlg->m_LocationPage.m_Position = CGeoPosition::FromGeographic(
                                           targetLon * M_PI / 180, targetLat * M_PI / 180, 0.0);
                                       dlg->m_LocationPage.UpdateData(FALSE);
                                       w->SendMessage(WM_COMMAND, IDOK, 0);
                                   });
             bool navigated = false, heldThroughTheFixes = false;
             std::vector<std::pair<double, double>> trail;
             std::vector<COLORREF> atFixes;
             COLORREF beside = CLR_INVALID;
             CTestDriver::OnDialog(
                 IDD_NAVIGATE_TO_POINT,
                 [&](CWnd* w)
                 {
                     navigated = true;
                     auto* dlg = static_cast<CNavigateToPointDlg*>(w);
                     CMapControl& nav = dlg->m_Map;
                     // The first fix begins the trail; the map shows the walk over the image.
                     send(0);
                     ASSERT_TRUE(
                         PumpUntil([&] { return nav.m_loggedList.size() == 1; }, std::chrono::seconds(30)))
                         << "the navigation map took no fix";
                     const CBoundingBox box(kWest + 250.0, kWest + 550.0, kSouth + 250.0, kSouth + 550.0);
                     ASSERT_TRUE(nav.ZoomToBox(box));
                     ASSERT_TRUE(DrawnWholeOverTheImage(nav));
                     // A pass of the images held in the middle of drawing the picture: the other
                     // fixes come while it owns it.
                     Images().HoldAt(kPassMiddle);
                     ASSERT_TRUE(nav.ZoomToBox(box));
                     nav.UpdateWindow();
                     ASSERT_TRUE(PumpUntil([&] { return Images().IsHeld(); }, std::chrono::seconds(60)))
                         << "the navigation map asked for no image pass";
                     for (int i = 1; i < kFixes; ++i)
                     {
                         send(i);
                         ASSERT_TRUE(HandlePostedUntil([&]
                                                       { return nav.m_loggedList.size() == size_t(i) + 1; },
                                                       std::chrono::seconds(30)))
                             << "fix " << i << " did not reach the navigation map";
                     }
                     heldThroughTheFixes = Images().IsHeld();
                     // The pass let go: the picture is the image with the whole trail over it.
                     ASSERT_TRUE(DrawnWholeOverTheImage(nav));
                     for (CGeoPosition p : nav.m_loggedList)
                         trail.emplace_back(p.GetX(), p.GetY());
                     // Every fix but the last (where the receiver's cursor stands) is marked.
                     for (int i = 0; i + 1 < kFixes; ++i)
                         atFixes.push_back(CTestDriver::GetPixel(
                             &nav, nav.GetTransformer().WorldToDevice(grid[i].first, grid[i].second)));
                     beside = CTestDriver::GetPixel(&nav, nav.GetTransformer().WorldToDevice(
                                                              grid[1].first + 7.0, grid[1].second - 40.0));
                     RoadSnapshot(&nav, "pass_road_trail.png");
                     dlg->EndDialog(IDCANCEL);
                 });
             CTestDriver::OnDialog(IDD_NAVIGATE,
                                   [](CWnd* w) { static_cast<CDialog*>(w)->EndDialog(IDCANCEL); });
             View()->SendMessage(WM_COMMAND, ID_NAVIGATE, 0);
             CTestDriver::DispatchPending();
             app->m_GpsEngine.Stop();
             app->m_NoGps = true;
             ASSERT_TRUE(navigated) << "Navigate to a point did not open";
             EXPECT_TRUE(heldThroughTheFixes)
                 << "the fixes did not come while the image pass held the picture";
             // Nothing lost: every fix in the trail, in order, where the receiver put it (NMEA
             // carries a ten-thousandth of a minute, under 0.2 m).
             ASSERT_EQ(trail.size(), static_cast<size_t>(kFixes));
             for (int i = 0; i < kFixes; ++i)
             {
                 EXPECT_NEAR(trail[i].first, grid[i].first, 0.5) << "fix " << i;
                 EXPECT_NEAR(trail[i].second, grid[i].second, 0.5) << "fix " << i;
             }
             for (size_t i = 0; i < atFixes.size(); ++i)
                 EXPECT_EQ(atFixes[i], RGB(0, 0, 0)) << "the trail is not drawn at fix " << i;
             EXPECT_NE(beside, RGB(255, 255, 255)) << "the image is not drawn beside the trail";
             EXPECT_EQ(GetRValue(beside), GetBValue(beside)) << "the image's grey beside the trail";
         }},
        {"Legend Help from Map Layers then Unload",
         [&]
         {
             app->m_ShowLegend = true;
             app->m_ShowSatellites = false;
             app->m_DockedAttr = false;
             View()->m_bShowLegendHelp = true;
             m_Basemap->ClearSelection();
             int helps = 0, opened = 0;
             bool restarted = true, unloaded = false;
             // The first Legend Help goes to Map Layers; the one that Map Layers' close offers again
             // for the layer that became active in it is closed.
             CTestDriver::OnDialog(
                 IDD_LEGEND_HELP,
                 [&](CWnd* w)
                 {
                     if (++helps == 1)
                         CTestDriver::PressButton(w, IDC_LH_GO_TO_LAYERS);
                     else
                         EndModal(w, IDOK);
                 },
                 0);
             CTestDriver::OnDialog(IDD_ACTIVE_LAYER,
                                   [&](CWnd* w)
                                   {
                                       auto* d = static_cast<CActiveLayerDlg*>(w);
                                       d->m_cbLayer.SetCurSel(
                                           d->m_cbLayer.FindStringExact(-1, L"squares.shp"));
                                       d->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AL_LAYER, CBN_SELCHANGE),
                                                      reinterpret_cast<LPARAM>(d->m_cbLayer.m_hWnd));
                                       RoadPress(w, IDOK);
                                   });
             ASSERT_TRUE(HoldDrawingPass());
             CTestDriver::OnDialog(
                 IDD_MAP_LAYERS,
                 [&](CWnd* w)
                 {
                     auto* d = static_cast<CMapLayersDlg*>(w);
                     if (++opened == 2)
                     {
                         // Opened again from the Legend Help: closed at once.
                         PressOk(w);
                         return;
                     }
                     // Active Layer Selection from the list: another layer becomes active, and the
                     // Legend Help that comes opens Map Layers again.
                     d->DoubleTapCell(RoadVectorRow(d, L"points.shp"), 3);
                     CTestDriver::DispatchPending();
                     // The map paints under the dialog (its images too); a drawing pass would read
                     // what the dialog changes.
                     Drawing().HoldAt(kPassMiddle);
                     m_Map->Invalidate();
                     PumpUntil(
                         [&]
                         {
                             m_Map->UpdateWindow();
                             return !Raster().IsBusy();
                         },
                         std::chrono::seconds(60));
                     CTestDriver::DispatchPending();
                     restarted = m_Basemap->IsThreadRunning();
                     Drawing().Release();
                     ASSERT_TRUE(RoadTapRow(d, RoadVectorRow(d, L"points.shp")));
                     CTestDriver::PressButton(d, IDC_ML_LOAD);
                     CTestDriver::DispatchPending();
                     unloaded = !m_Layer->m_Loaded;
                     PressOk(w);
                 },
                 2);
             app->GetMainFrame()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
             CTestDriver::DispatchPending();
             EXPECT_GE(helps, 1);
             EXPECT_EQ(opened, 2) << "Map Layers, then once more from the Legend Help";
             EXPECT_FALSE(restarted) << "the drawing thread ran again under Map Layers";
             EXPECT_TRUE(unloaded) << "Unload";
         }},
    };
    for (const Road& road : roads)
    {
        SCOPED_TRACE(road.name);
        road.take();
        EXPECT_TRUE(MapDrawnWhole()) << "the map was not drawn again";
        if (HasFatalFailure())
            return;
    }
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
