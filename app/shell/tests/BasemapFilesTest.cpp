// Basemap files added through Map Layers in the program: each damaged or undrawable file is
// refused with a message that names it and says why, and leaves the basemap, the image list and
// the configuration file as they were; a way-point file added as a layer is shown where PROJ's
// cs2cs puts its points; layers in the zone that the automatic UTM setting chose are not called
// different, and a drawing without a projection is said to have none.
#include "shell/ExportWiring.h"
#include "ShellTestUtil.h"

#include "basemap/CBasemap.h"
#include "basemap/CBasemapElement.h"
#include "basemap/CLayerInfoFile.h"
#include "coordsys/CCoordSysRef.h"
#include "basemap/CVectorLayer.h"
#include "basemapui/CMapLayersDlg.h"
#include "coordsys/GeodeticTransform.h"
#include "export/ExportShell.h"
#include "foundation/MessageDialogs.h"
#include "imaging/CImageSequence.h"
#include "geometry/CPolyline.h"
#include "mapcontrol/CMapControl.h"
#include "project/CAttributeDef.h"
#include "project/CFeatureType.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "mapcontrol/CSavedViews.h"
#include "res/BasemapUiRes.h"
#include "res/FoundationRes.h"
#include "shell/CMainSettingsDlg.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

namespace
{
std::string Narrow(const CString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i)
        out += text[i] < 128 ? static_cast<char>(text[i]) : '?';
    return out;
}

bool RunTool(const std::string& command)
{
    return std::system((command + " > /dev/null 2>&1").c_str()) == 0;
}

std::string Quote(const std::string& text)
{
    return "'" + text + "'";
}

std::string ReadAll(const std::string& host)
{
    std::ifstream in(host, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Three parcels in metres, as GeoJSON for ogr2ogr.
const char* const kParcels = R"({"type": "FeatureCollection", "features": [
{"type": "Feature", "properties": {"NAME": "Old Mill"},
 "geometry": {"type": "Polygon", "coordinates": [[[551000, 5272000], [551100, 5272000], [551100, 5272060], [551000, 5272000]]]}},
{"type": "Feature", "properties": {"NAME": "Mill Pond"},
 "geometry": {"type": "Polygon", "coordinates": [[[551300, 5272200], [551380, 5272200], [551380, 5272250], [551300, 5272200]]]}},
{"type": "Feature", "properties": {"NAME": "School"},
 "geometry": {"type": "Polygon", "coordinates": [[[552000, 5273000], [552100, 5273000], [552100, 5273100], [552000, 5273000]]]}}
]})";

// A drawing whose block ends inside its line: the file was cut short in its BLOCKS section.
const char* const kBrokenBlockDxf = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB1\n70\n0\n10\n0\n20\n0\n"
                                    "0\nLINE\n8\n0\n10\n551000\n";

class BasemapFiles : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        if (!RunTool("command -v ogr2ogr") || !RunTool("command -v gdal_translate"))
            GTEST_SKIP() << "GDAL's tools are not installed";
        CTestDriver::OnDialog(
            IDD_MESSAGEBOX,
            [this](CWnd* w)
            {
                auto* box = dynamic_cast<CMessageBoxDlg*>(w);
                if (box)
                    messages.push_back(box->m_strText);
                EndModal(w, box && answerQuestion ? answerQuestion(box->m_strText) : IDOK);
            },
            -1);
        app->WriteProfileInt(L"Persist", L"NoGps", 1);
        StartFrame();
        ASSERT_TRUE(NewProject(L"files.udf"));
        CMapLayersDlg::s_bAskToSave = false;
        basemap = CBasemap::GetApp();
        ASSERT_NE(basemap, nullptr);
        folder = app->m_DataFolder;
    }
    void TearDown() override
    {
        if (basemap)
            while (!basemap->GetLayers().empty())
                basemap->RemoveLayer(basemap->GetLayers().front());
        // The raster pass reads the images: the list changes only with the pass stopped.
        app->ChangeImages([](CImageSequence& images) { images.RemoveAll(); });
        ShellFixture::TearDown();
    }

    void UseProjection(const wchar_t* zone)
    {
        CMainSettingsDlg dlg(app->GetMainFrame());
        ChooseProjection(dlg, 1, L"UTM", L"WGS84", zone);
    }

    // Map Layers from the view's command: each name is added with "Add" through the file dialog,
    // then the dialog closes with OK and the program reloads the basemap as it does after it.
    void AddThroughMapLayers(const std::vector<CString>& names)
    {
        bool opened = false;
        CTestDriver::OnDialog(IDD_MAP_LAYERS,
                              [&](CWnd* w)
                              {
                                  opened = true;
                                  for (const CString& name : names)
                                  {
                                      CTestDriver::OnDialog(IDD_FILE_DIALOG,
                                                            [&](CWnd* f)
                                                            {
                                                                CTestDriver::SetText(f, IDC_FILE_NAME, name);
                                                                CTestDriver::PressButton(f, IDC_FILE_OK);
                                                            });
                                      CTestDriver::PressButton(w, IDC_ML_ADD);
                                  }
                                  EndModal(w, IDOK);
                              });
        View()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
        EXPECT_TRUE(opened);
        CTestDriver::DispatchPending();
    }

    std::string Host(const CString& name) const { return HostPath(folder + name); }

    CString AllMessages() const
    {
        CString all;
        for (const CString& m : messages)
            all += m + L"\n--\n";
        return all;
    }

    CBasemap* basemap = nullptr;
    CString folder;
    std::vector<CString> messages;
    // The button a message box is answered with (OK when not set).
    std::function<int(const CString& text)> answerQuestion;
};
} // namespace

// Every damaged file is refused when it is added, with one message that names it and gives the
// reason (the format library's own words where it has them); the basemap, the image list and
// the configuration file are as they were before.
TEST_F(BasemapFiles, EachDamagedFileIsRefusedByNameAndChangesNothing)
{
    // The configuration the project has: one good shapefile layer.
    ASSERT_TRUE(MakeShapefile(folder + L"good.shp", kParcels));
    app->m_BasemapConfigName = L"BadFiles.BMC";
    AddThroughMapLayers({L"good.shp"});
    ASSERT_EQ(basemap->GetLayers().size(), 1u);
    ASSERT_TRUE(basemap->GetLayers().front()->m_Loaded);
    // The configuration as the loaded layer writes it (its label field is known once it loaded).
    AddThroughMapLayers({});
    messages.clear();

    // A ".dxf" of garbage lines.
    std::ofstream(Host(L"garbage.dxf")) << "this is not a drawing\n@@@\n12345 abc\n\n;;;\n";
    // A shapefile whose table's header is cut off after 20 bytes.
    ASSERT_TRUE(MakeShapefile(folder + L"nodbf.shp", kParcels));
    std::filesystem::resize_file(Host(L"nodbf.dbf"), 20);
    // A shapefile whose main file ends inside its first record (the index is whole).
    ASSERT_TRUE(MakeShapefile(folder + L"short.shp", kParcels));
    std::filesystem::resize_file(Host(L"short.shp"), 120);
    // A 16-bit RGB GeoTIFF, and an empty one.
    ASSERT_TRUE(
        RunTool("gdal_create -of GTiff -outsize 40 30 -bands 3 -ot Byte -burn 90 -burn 160 -burn 60 -a_srs "
                "EPSG:32633 -a_ullr 551000 5272100 551400 5271800 " +
                Quote(Host(L"rgb8.tif"))));
    ASSERT_TRUE(RunTool("gdal_translate -ot UInt16 -scale 0 255 0 65535 " + Quote(Host(L"rgb8.tif")) + " " +
                        Quote(Host(L"rgb16.tif"))));
    std::ofstream(Host(L"empty.tif")).close();
    // Design files that hold no design: text, and nothing at all.
    std::ofstream(Host(L"garbage.dgn")) << "this is not a design file\n" << std::string(600, 'x');
    std::ofstream(Host(L"empty.dgn")).close();
    // A drawing whose block cannot be read.
    std::ofstream(Host(L"block.dxf")) << kBrokenBlockDxf;
    // An ECW image, which has no decoder on this system.
    std::ofstream(Host(L"photo.ecw")) << "ECW";

    struct Case
    {
        const wchar_t* name;
        const wchar_t* reason; // what the message says besides the file's path
    };
    const Case cases[] = {
        {L"garbage.dxf", L"Corrupt DXF file"},
        {L"nodbf.shp", L"nodbf.dbf could not be read"},
        {L"short.shp", L"cut short"},
        {L"rgb16.tif", L"Invalid or unsupported image file format"},
        {L"empty.tif", L"Invalid or unsupported image file format"},
        {L"garbage.dgn", L"It is not a design file"},
        {L"empty.dgn", L"It is not a design file"},
        {L"block.dxf", L"Corrupt DXF file"},
        {L"photo.ecw", L"ECW images cannot be read on this system"},
    };
    const std::string configHost = Host(L"BadFiles.BMC");
    const std::string config = ReadAll(configHost);
    ASSERT_FALSE(config.empty());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.name));
        messages.clear();
        AddThroughMapLayers({c.name});
        ASSERT_EQ(messages.size(), 1u) << Narrow(AllMessages());
        EXPECT_NE(messages[0].Find(folder + c.name), -1) << Narrow(messages[0]);
        EXPECT_NE(messages[0].Find(c.reason), -1) << Narrow(messages[0]);
        ASSERT_EQ(basemap->GetLayers().size(), 1u);
        EXPECT_EQ(basemap->GetLayers().front()->m_FileName, CString(L"good.shp"));
        EXPECT_TRUE(basemap->GetLayers().front()->m_Loaded);
        EXPECT_EQ(app->m_Images.GetNumImages(), 0);
        EXPECT_EQ(ReadAll(configHost), config);
    }
    // The 8-bit picture of the same data is taken: no refusal. (Closing Map Layers checks the
    // new image's projection, WGS 84 zone 33 in a NAD83 project, and notes the difference.)
    messages.clear();
    AddThroughMapLayers({L"rgb8.tif"});
    for (const CString& m : messages)
        EXPECT_EQ(m.Find(L"Invalid or unsupported"), -1) << Narrow(m);
    ASSERT_EQ(app->m_Images.GetNumImages(), 1);
    EXPECT_TRUE(app->m_Images.GetImage(0)->IsOpen());
}

// A configuration that names a damaged layer file (written before the file was damaged) loads
// the other layers and says which file failed and why.
TEST_F(BasemapFiles, ConfigurationLayerThatFailsIsNamedWithItsReason)
{
    ASSERT_TRUE(MakeShapefile(folder + L"good.shp", kParcels));
    ASSERT_TRUE(MakeShapefile(folder + L"later.shp", kParcels));
    app->m_BasemapConfigName = L"Later.BMC";
    AddThroughMapLayers({L"good.shp", L"later.shp"});
    ASSERT_EQ(basemap->GetLayers().size(), 2u);
    messages.clear();
    std::filesystem::resize_file(Host(L"later.shp"), 120);
    for (CVectorLayer* layer : basemap->GetLayers())
        basemap->UnloadLayer(layer);
    app->LoadBasemapConfig(true, false);
    // The load's message (the projection note about the layer without a projection follows it).
    std::erase_if(messages, [](const CString& m) { return m.Find(L"Errors encountered") < 0; });
    ASSERT_EQ(messages.size(), 1u) << Narrow(AllMessages());
    EXPECT_NE(messages[0].Find(L"Errors encountered while opening the basemap layer files."), -1);
    EXPECT_NE(messages[0].Find(folder + L"later.shp\n"), -1) << Narrow(messages[0]);
    EXPECT_NE(messages[0].Find(L"cut short"), -1) << Narrow(messages[0]);
    EXPECT_EQ(messages[0].Find(L"good.shp"), -1) << Narrow(messages[0]);
}

// A configuration names a design file and a drawing that both loaded when it was written. Then
// the design file's name is taken by a folder (the file cannot be opened) and the drawing gets a
// block that cannot be read: loading the configuration names both files, each with its reason.
TEST_F(BasemapFiles, ConfigurationDesignAndDrawingThatCannotBeReadAreNamed)
{
    std::ofstream(Host(L"parcels.geojson")) << kParcels;
    ASSERT_TRUE(
        RunTool("ogr2ogr -f DGN " + Quote(Host(L"site.dgn")) + " " + Quote(Host(L"parcels.geojson"))));
    std::ofstream(Host(L"plan.dxf")) << "0\nSECTION\n2\nENTITIES\n"
                                        "0\nLINE\n8\n0\n10\n551000\n20\n5272000\n11\n551100\n21\n5272060\n"
                                        "0\nENDSEC\n0\nEOF\n";
    app->m_BasemapConfigName = L"Drawings.BMC";
    AddThroughMapLayers({L"site.dgn", L"plan.dxf"});
    ASSERT_EQ(basemap->GetLayers().size(), 2u) << Narrow(AllMessages());
    for (CVectorLayer* layer : basemap->GetLayers())
        ASSERT_TRUE(layer->m_Loaded) << Narrow(layer->m_FileName);
    messages.clear();

    for (CVectorLayer* layer : basemap->GetLayers())
        basemap->UnloadLayer(layer);
    std::filesystem::remove(Host(L"site.dgn"));
    std::filesystem::create_directory(Host(L"site.dgn"));
    std::ofstream(Host(L"plan.dxf")) << kBrokenBlockDxf;
    app->LoadBasemapConfig(true, false);
    std::erase_if(messages, [](const CString& m) { return m.Find(L"Errors encountered") < 0; });
    ASSERT_EQ(messages.size(), 1u) << Narrow(AllMessages());
    EXPECT_NE(messages[0].Find(folder + L"site.dgn\nUnable to open file"), -1) << Narrow(messages[0]);
    EXPECT_NE(messages[0].Find(folder + L"plan.dxf\nCorrupt DXF file"), -1) << Narrow(messages[0]);
}

// A drawing with only an ENTITIES section, so no header box: the layer's extents are those of its
// data as ogrinfo reads them, and Map Layers' "Zoom to selected layer" shows that area (not one
// stretched to the origin).
TEST_F(BasemapFiles, DrawingWithoutAHeaderHasTheExtentsOfItsData)
{
    UseProjection(L"Zone 10");
    std::ofstream(Host(L"bare.dxf"))
        << "0\nSECTION\n2\nENTITIES\n"
           "0\nLINE\n8\n0\n10\n550250\n20\n5271400\n11\n550790\n21\n5272150\n"
           "0\nLWPOLYLINE\n8\n0\n90\n3\n70\n0\n"
           "10\n550300\n20\n5271296\n10\n550500\n20\n5271500\n10\n550700\n20\n5271350\n"
           "0\nENDSEC\n0\nEOF\n";
    const std::string info = HostCommandOutput("ogrinfo -so -al " + Quote(Host(L"bare.dxf")));
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    const size_t at = info.find("Extent: ");
    ASSERT_NE(at, std::string::npos) << info;
    ASSERT_EQ(std::sscanf(info.c_str() + at, "Extent: (%lf, %lf) - (%lf, %lf)", &minX, &minY, &maxX, &maxY),
              4)
        << info;

    AddThroughMapLayers({L"bare.dxf"});
    ASSERT_EQ(basemap->GetLayers().size(), 1u) << Narrow(AllMessages());
    CVectorLayer* layer = basemap->GetLayers().front();
    ASSERT_TRUE(layer->m_Loaded);
    EXPECT_DOUBLE_EQ(layer->m_Extents.MinX(), minX);
    EXPECT_DOUBLE_EQ(layer->m_Extents.MinY(), minY);
    EXPECT_DOUBLE_EQ(layer->m_Extents.MaxX(), maxX);
    EXPECT_DOUBLE_EQ(layer->m_Extents.MaxY(), maxY);

    answerQuestion = [](const CString& text) { return text.Find(L"Zoom to layer") >= 0 ? IDYES : IDOK; };
    CTestDriver::OnDialog(IDD_MAP_LAYERS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CMapLayersDlg*>(w);
                              for (size_t i = 0; i < d->GetRows().size(); ++i)
                                  if (d->GetRows()[i].kind == LAYER_ROW_VECTOR)
                                      d->SelectRow(static_cast<int>(i));
                              CTestDriver::PressButton(w, IDC_ML_ZOOM);
                          });
    View()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
    CTestDriver::DispatchPending();
    const CTransformer& t = View()->GetMap()->GetTransformer();
    EXPECT_LE(t.GetMinWorldX(), minX + 1e-6);
    EXPECT_GE(t.GetMaxWorldX(), maxX - 1e-6);
    EXPECT_LE(t.GetMinWorldY(), minY + 1e-6);
    EXPECT_GE(t.GetMaxWorldY(), maxY - 1e-6);
    // The view shows the drawing, not a span reaching to (0, 0).
    EXPECT_LT(t.GetMaxWorldY() - t.GetMinWorldY(), 10 * (maxY - minY));
}

// A way-point file written as the point text file of the README (latitude and longitude x 100 in
// packed degrees-minutes-seconds) is added as a layer and shown where cs2cs puts its points
// (+proj=longlat +datum=WGS84 +to +proj=utm +zone=33 +datum=WGS84), with no projection warning.
TEST_F(BasemapFiles, WaypointFileAddedAsALayerIsShownWhereItsPointsAre)
{
    UseProjection(L"Zone 33");
    // 48 12' 00" N 16 22' 12" E and 48 12' 03.6" N 16 22' 19.2" E.
    std::ofstream(Host(L"marks.WAY")) << "Gate,4812.000000,1622.120000,0.000000,Park gate,\n"
                                         "Well,4812.036000,1622.192000,0.000000,Old well,\n";
    // Its coordinate system, latitude and longitude, in its layer information, as the layer's
    // properties ("Decimal Lat-Lon") record it: the README says the layer's system decides.
    {
        CCoordSysRef latLon;
        const int32_t values[5] = {1, 0, 0, 0, 0};
        latLon.SetValues(5, values);
        CLayerInfoFile info(folder + L"marks.WAY", false);
        ASSERT_TRUE(info.WriteCoordSys(latLon));
    }
    messages.clear();
    AddThroughMapLayers({L"marks.WAY"});
    EXPECT_TRUE(messages.empty()) << Narrow(AllMessages());
    ASSERT_EQ(basemap->GetLayers().size(), 1u);
    CVectorLayer* layer = basemap->GetLayers().front();
    ASSERT_TRUE(layer->m_Loaded);
    EXPECT_TRUE(layer->m_Shown);
    ASSERT_EQ(layer->m_ElementCount, 2);
    // cs2cs: 16.37 48.2 -> 601799.1458 5339437.1538; 16.372 48.201 -> 601945.7701 5339550.9514.
    const double expected[2][2] = {{601799.1458, 5339437.1538}, {601945.7701, 5339550.9514}};
    for (uint32_t n = 1; n <= 2; ++n)
    {
        CBasemapElement* e = layer->GetElement(n);
        ASSERT_NE(e, nullptr);
        CBasemapVertex v;
        e->GetPoint(0, v);
        EXPECT_NEAR(v.m_Point.x, expected[n - 1][0], 0.01) << n;
        EXPECT_NEAR(v.m_Point.y, expected[n - 1][1], 0.01) << n;
    }
}

// With the project on the automatic UTM zone, a shapefile in zone 10 (its .prj written by
// ogr2ogr) is not called different, before any position and when the positions lie in zone 10;
// a position in zone 11 makes it different. A DXF, which carries no projection, is counted among
// the layers without one.
TEST_F(BasemapFiles, AutomaticUtmZoneLayersAreComparedWithTheZoneInUse)
{
    UseProjection(L"Automatic");
    const std::string json = Host(L"zone10.geojson");
    std::ofstream(json) << kParcels;
    ASSERT_TRUE(RunTool("ogr2ogr -f 'ESRI Shapefile' -a_srs EPSG:32610 " + Quote(Host(L"zone10.shp")) + " " +
                        Quote(json)));
    std::ofstream(Host(L"plan.dxf"))
        << "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n551000\n20\n5272000\n11\n"
           "551100\n21\n5272100\n0\nENDSEC\n0\nEOF\n";
    AutoUtmZone = 0;
    AutoZoneWarning = false; // the positions below lie in two zones on purpose
    messages.clear();
    AddThroughMapLayers({L"zone10.shp", L"plan.dxf"});
    ASSERT_EQ(basemap->GetLayers().size(), 2u);
    auto warning = [&]
    {
        for (const CString& m : messages)
            if (m.Find(L"displayed basemap layer(s)") >= 0)
                return m;
        return CString();
    };
    CString text = warning();
    EXPECT_EQ(text.Find(L"different projection setting"), -1) << Narrow(text);
    EXPECT_NE(text.Find(L"1 layer(s) have no projection setting.\n" + folder + L"plan.dxf"), -1)
        << Narrow(text);

    // A position at 47.6 N 122.33 W lies in zone 10.
    double e = 0, n = 0, h = 0;
    ASSERT_TRUE(LatLonToGrid(47.6, -122.33, 0, e, n, h, false));
    ASSERT_EQ(std::abs(AutoUtmZone), 10);
    messages.clear();
    ASSERT_TRUE(app->CheckProjections(true));
    EXPECT_EQ(warning().Find(L"different projection setting"), -1) << Narrow(warning());

    // At 47.6 N 117.5 W the zone in use is 11: now the zone-10 layer differs.
    ASSERT_TRUE(LatLonToGrid(47.6, -117.5, 0, e, n, h, false));
    ASSERT_EQ(std::abs(AutoUtmZone), 11);
    messages.clear();
    ASSERT_TRUE(app->CheckProjections(true));
    EXPECT_NE(warning().Find(L"1 layer(s) have a different projection setting.\n\n" + folder + L"zone10.shp"),
              -1)
        << Narrow(warning());
    AutoUtmZone = 0;
    AutoZoneWarning = true;
}

// A configuration unpacked from a pack file is re-targeted by the program's export side: every
// image and layer is named in the basemap folder, under its unpacked name where it was renamed,
// and the fast settings are written.
TEST_F(BasemapFiles, UnpackedConfigurationIsRetargetedToTheBasemapFolder)
{
    std::ofstream(Host(L"Packed.BMC"))
        << "[HEADER]\nBMC_VERSION=2\n[ALL_LAYERS]\nPROGRESSIVE_UPDATE=0\n"
           "UPDATE_INTERVAL=9\n[IMAGE0]\nFILENAME=\\Storage Card\\maps\\air.tif\n"
           "SHOW=1\n[VECTOR0]\nFILENAME=\\Storage Card\\maps\\roads.shp\nSHOW=1\n"
           "LINEWIDTH=3\n";
    const CString basemaps = folder + L"Basemaps\\";
    ASSERT_TRUE(ProgramExportShell().RetargetPaths(folder + L"Packed.BMC", basemaps,
                                            {L"\\Storage Card\\maps\\roads.shp"}, {L"\\Temp\\roads_1.shp"},
                                            false, true));
    // The program writes its text files in 8 bits or UTF-16: the ASCII of either is compared.
    std::string text = ReadAll(Host(L"Packed.BMC"));
    std::erase(text, '\0');
    EXPECT_NE(text.find("FILENAME=" + Narrow(basemaps) + "air.tif"), std::string::npos) << text;
    EXPECT_NE(text.find("FILENAME=" + Narrow(basemaps) + "roads_1.shp"), std::string::npos) << text;
    EXPECT_NE(text.find("PROGRESSIVE_UPDATE=1"), std::string::npos) << text;
    EXPECT_NE(text.find("LINEWIDTH=1"), std::string::npos) << text;
}

// The saved map views of a pack are merged into the device's own by the program's export side.
TEST_F(BasemapFiles, UnpackedSavedViewsAreMergedIntoTheExistingOnes)
{
    const CString packed = folder + L"Extents.dat_TMP", existing = folder + L"Extents.dat";
    CBoundingBox a, b;
    a.Set(0.28, 0.29, 0.84, 0.85);
    b.Set(0.30, 0.31, 0.86, 0.87);
    {
        CSavedViewsFile file;
        CString name = L"Site";
        file.Add(a, name);
        ASSERT_TRUE(file.Write(packed));
        CSavedViewsFile own;
        name = L"Home";
        own.Add(b, name);
        ASSERT_TRUE(own.Write(existing));
    }
    ASSERT_TRUE(ProgramExportShell().MergeSavedViews(packed, existing));
    CSavedViewsFile merged;
    ASSERT_TRUE(merged.Load(existing));
    EXPECT_EQ(merged.GetCount(), 2);
    EXPECT_TRUE(merged.Find(L"Home").IsValid());
    EXPECT_TRUE(merged.Find(L"Site").IsValid());
}

// An image placed in latitude/longitude is in the project's basemap configuration. When the
// project opens, the program converts the image into its own format in the project's projection,
// and the user taps the conversion's Cancel button. No copy is made, so the image itself stays:
// listed, open and drawn where it lies, and the configuration saved next names it, not a copy that
// does not exist.
TEST_F(BasemapFiles, LatLonImageWhoseConversionIsCancelledStaysAndIsDrawn)
{
    UseProjection(L"Zone 33");
    // 0.2 degrees square from 16.3 E 48.3 N, large enough that its conversion takes a while.
    ASSERT_TRUE(
        RunTool("gdal_create -of GTiff -outsize 2000 2000 -bands 3 -ot Byte -burn 90 -burn 160 -burn 60 " +
                Quote(Host(L"ll.tif"))));
    std::ofstream(Host(L"ll.tfw")) << "0.0001\n0\n0\n-0.0001\n16.3\n48.3\n";
    app->m_BasemapConfigName = L"LatLon.BMC";
    AddThroughMapLayers({L"ll.tif"});
    ASSERT_EQ(app->m_Images.GetNumImages(), 1);
    // Closing Map Layers made the projected copy at once. The copy is taken away, as after a
    // conversion that was never made: the project opened next converts the image, and the user
    // cancels that.
    ASSERT_NE(ReadAll(Host(L"LatLon.BMC")).find("ll.tif"), std::string::npos);
    std::filesystem::remove(Host(L"ll.OIF"));
    messages.clear();

    // A person taps where the conversion's Cancel button stands (the middle of the main window)
    // while the project opens again.
    CWnd* frame = app->GetMainFrame();
    CRect window;
    frame->GetWindowRect(&window);
    CPoint middle = window.CenterPoint();
    frame->ScreenToClient(&middle);
    const HWND target = frame->m_hWnd;
    std::atomic<bool> stop{false};
    std::thread finger(
        [&]
        {
            while (!stop)
            {
                ::PostMessage(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(middle.x, middle.y));
                ::PostMessage(target, WM_LBUTTONUP, 0, MAKELPARAM(middle.x, middle.y));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    const bool opened = app->OpenProjectFile(folder + L"files.udf");
    stop = true;
    finger.join();
    CTestDriver::DispatchPending();
    ASSERT_TRUE(opened);
    EXPECT_EQ(app->m_BasemapConfigName, CString(L"LatLon.BMC"));

    EXPECT_FALSE(std::filesystem::exists(Host(L"ll.OIF")));
    ASSERT_EQ(app->m_Images.GetNumImages(), 1);
    CImage* image = app->m_Images.GetImage(0);
    EXPECT_EQ(image->GetFileName(), CString(L"ll.tif"));
    EXPECT_TRUE(image->IsOpen());

    // Drawn where it lies: cs2cs puts 16.37 E 48.2 N at 601799.1458 5339437.1538 in zone 33.
    CMapControl* map = View()->GetMap();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->ZoomToBox(CBoundingBox(601599.0, 601999.0, 5339237.0, 5339637.0)));
    const CPoint at = map->GetTransformer().WorldToDevice(601799.1458, 5339437.1538);
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            map->UpdateWindow();
            return CTestDriver::GetPixel(map, at) == RGB(90, 160, 60);
        },
        std::chrono::seconds(30)))
        << "the image is not drawn";

    // The configuration saved next (Map Layers closed with OK, which converts the image again, this
    // time to the end) names an image that is there.
    AddThroughMapLayers({});
    const std::string config = ReadAll(Host(L"LatLon.BMC"));
    const size_t name = config.find("FILENAME=");
    ASSERT_NE(name, std::string::npos) << config;
    std::string file = config.substr(name + 9, config.find_first_of("\r\n", name) - name - 9);
    file = file.substr(file.find_last_of('\\') + 1);
    EXPECT_TRUE(std::filesystem::exists(Host(CString(file.c_str())))) << config;
}

// A logged feature links an ECW image, which the attribute opens in the program's own viewer when
// the feature is tapped again: the image cannot be shown, and the user is told the decoder's reason
// with the file's path.
TEST_F(BasemapFiles, HyperlinkedEcwImageSaysWhyItIsNotShown)
{
    std::filesystem::create_directories(Host(L"Photos"));
    std::ofstream(Host(L"Photos\\aerial.ECW")) << "ECW";
    auto* type = new CFeatureType;
    type->m_strName = L"Photo";
    type->m_nKind = UDF_KIND_LINE;
    auto* file = new CAttributeDef;
    file->m_strName = L"File:";
    CHyperlinkSettings& link = file->m_Hyperlink;
    link.SetLinkState(CHyperlinkSettings::StateOn);
    link.SetViewer(CHyperlinkSettings::ViewerInternal);
    link.SetOpenWhenSelected(1);
    link.SetFolder(L"Photos");
    link.SetFileType(L"ECW");
    type->AddAttribute(file);
    CFeatureTypeMap& library = GetProjectApp().m_Features;
    delete library[type->m_strName];
    library[type->m_strName] = type;

    app->m_AskForAttributes = false;
    app->m_AskForPointName = false;
    app->m_ShowHyperlinks = true;
    app->SetStylusMode(4);
    View()->LayoutPanel(1);
    CMapControl* map = View()->GetMap();
    ASSERT_NE(map, nullptr);
    CPolyline line;
    line.AddPoint(CPoint2D(-2.1351, 0.8307));
    line.AddPoint(CPoint2D(-2.1350, 0.8308));
    CStringArray names, values;
    names.Add(L"File:");
    values.Add(L"aerial");
    ASSERT_TRUE(app->CopyToUdfFeature(L"Photo", line, 0, names, values));
    CUdfFeatureRecord* photo = nullptr;
    for (auto& entry : app->GetActiveDoc()->m_Features)
        photo = entry.second;
    ASSERT_NE(photo, nullptr);
    CTestDriver::DispatchPending();
    map->UpdateWindow();
    messages.clear();
    ASSERT_TRUE(map->HighlightFeature(photo));
    // The second tap on the highlighted feature.
    map->SendMessage(WM_COMMAND, 32985, 0);
    CTestDriver::DispatchPending();
    ASSERT_EQ(messages.size(), 1u) << Narrow(AllMessages());
    EXPECT_NE(messages[0].Find(L"ECW images cannot be read on this system"), -1) << Narrow(messages[0]);
    EXPECT_NE(messages[0].Find(L"aerial.ECW"), -1) << Narrow(messages[0]);
}
