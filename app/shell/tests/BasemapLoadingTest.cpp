// Loading the project's basemap configuration and images: images placed in latitude/longitude
// are replaced by their own-format copies, every one of them; the projection warning counts and
// names the layers that differ or have no projection and honours "DONTShowProjectionWarning".
#include "ShellTestUtil.h"

#include "basemap/CBasemap.h"
#include "basemap/CLayerInfoFile.h"

#include "coordsys/CCoordSysRef.h"
#include "project/COrvaFieldDoc.h"
#include "foundation/MessageDialogs.h"
#include "res/FoundationRes.h"

#include "imaging/CImageSequence.h"
#include "mapcontrol/CMapControl.h"
#include "mapcontrol/MapApp.h"
#include "coordsys/GeodeticTransform.h"
#include "ui/MessageBox.h"
#include "ui/TestDriver.h"
#include "ui/Dialog.h"
#include "basemapui/CImageDialogs.h"
#include "basemapui/CMapLayersDlg.h"
#include "res/BasemapUiRes.h"
#include "shell/ShellServices.h"
#include "basemap/CBasemapAttrTable.h"
#include "basemap/CVectorLayer.h"
#include "geometry/draw/CCADPoint.h"
#include "geometry/draw/CCADPolyline.h"
#include "waypoint/CWayPointFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
std::string HostRoot()
{
    const char* root = std::getenv("ORVA_ROOT");
    return root ? root : "";
}

bool RunCommand(const std::string& command)
{
    return std::system((command + " > /dev/null 2>&1").c_str()) == 0;
}

// A small RGB TIFF made by GDAL (40 x 30 unless said), placed by a world file (degrees or metres).
bool MakeImage(const std::string& name, const std::string& worldFile, const std::string& size = "40 30")
{
    const std::string dir = HostRoot() + "/Built-in Storage/ORVA/";
    if (!RunCommand("gdal_create -of GTiff -outsize " + size +
                    " -bands 3 -ot Byte -burn 90 -burn 160 -burn 60 '" + dir + name + ".tif'"))
        return false;
    std::ofstream(dir + name + ".tfw") << worldFile;
    return true;
}

CString HandheldPath(const std::string& name)
{
    return CString(L"\\Built-in Storage\\ORVA\\") + CString(name.c_str());
}

} // namespace

TEST_F(ShellFixture, EveryLatLonImageIsReplacedByItsOwnFormatCopy)
{
    if (!RunCommand("command -v gdal_create"))
        GTEST_SKIP() << "GDAL's gdal_create is not installed";
    StartFrame();
    ASSERT_TRUE(NewProject(L"images.udf"));
    // Two images in degrees near 16 E 48 N side by side in the list, then one in metres.
    ASSERT_TRUE(MakeImage("ll_a", "0.0005\n0\n0\n-0.0004\n16.30025\n48.2098\n"));
    ASSERT_TRUE(MakeImage("grid_m", "2\n0\n0\n-2\n601001\n5339999\n"));
    ASSERT_TRUE(MakeImage("ll_b", "0.0005\n0\n0\n-0.0004\n16.32025\n48.2098\n"));
    // The images change as the program changes them: with the raster pass stopped.
    app->ChangeImages(
        [](CImageSequence& list)
        {
            list.RemoveAll();
            for (const char* name : {"ll_a", "ll_b", "grid_m"})
                list.AddImage(HandheldPath(std::string(name) + ".tif"), Input_Trans_Params{},
                              Input_Trans_Params{});
        });
    const CImageSequence& images = app->m_Images;
    ASSERT_EQ(images.GetNumImages(), 3);

    app->ConvertLatLonImages();
    ASSERT_EQ(images.GetNumImages(), 3);
    EXPECT_EQ(images.GetImage(0)->GetFileName(), CString(L"grid_m.tif"));
    EXPECT_EQ(images.GetImage(1)->GetFileName(), CString(L"ll_a.OIF"));
    EXPECT_EQ(images.GetImage(2)->GetFileName(), CString(L"ll_b.OIF"));
    // The copies were made and open in the own format.
    for (int i = 1; i < 3; ++i)
        EXPECT_TRUE(images.GetImage(i)->IsOpen()) << i;
    // A second pass finds nothing left to convert.
    app->ConvertLatLonImages();
    EXPECT_EQ(images.GetImage(1)->GetFileName(), CString(L"ll_a.OIF"));
    app->ChangeImages([](CImageSequence& list) { list.RemoveAll(); });
}

namespace
{
// A 300 x 200 image in degrees copied by the program into its own format ("<name>.OIF", JPEG
// tiles), whose every JPEG stream then loses its start-of-image marker.
void MakeDamagedTiles(COrvaFieldApp& app, const std::string& name)
{
    const std::string dir = HostRoot() + "/Built-in Storage/ORVA/";
    ASSERT_TRUE(MakeImage(name, "0.00005\n0\n0\n-0.00004\n16.30025\n48.2098\n", "300 200"));
    CImageSequence& images = app.m_Images;
    app.ChangeImages(
        [&](CImageSequence& list)
        {
            list.RemoveAll();
            list.AddImage(HandheldPath(name + ".tif"), Input_Trans_Params{}, Input_Trans_Params{});
        });
    app.ConvertLatLonImages();
    ASSERT_EQ(images.GetNumImages(), 1);
    ASSERT_EQ(images.GetImage(0)->GetFileName(), CString((name + ".OIF").c_str()));
    app.ChangeImages([](CImageSequence& list) { list.RemoveAll(); });

    const std::string oif = dir + name + ".OIF";
    std::string bytes;
    {
        std::ifstream in(oif, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    int damaged = 0;
    for (size_t at = bytes.find("\xFF\xD8\xFF"); at != std::string::npos;
         at = bytes.find("\xFF\xD8\xFF", at + 3))
    {
        bytes[at] = bytes[at + 1] = 0;
        ++damaged;
    }
    ASSERT_GT(damaged, 0) << "no JPEG tile in the file";
    std::ofstream(oif, std::ios::binary | std::ios::trunc) << bytes;
}
} // namespace

// A background image in the own format with damaged tiles (their JPEG streams no longer start as
// JPEG): the raster thread meets the JPEG library's error on every pass, and the user sees it
// once, in the "JPEG Library Error" box on the user-interface thread, however often the map is
// drawn; after the image list changes the image may report again.
TEST_F(ShellFixture, DamagedImageTileIsReportedOnceInTheJpegLibraryErrorBox)
{
    if (!RunCommand("command -v gdal_create"))
        GTEST_SKIP() << "GDAL's gdal_create is not installed";
    StartFrame();
    ASSERT_TRUE(NewProject(L"damaged.udf"));
    ASSERT_NO_FATAL_FAILURE(MakeDamagedTiles(*app, "tiles"));
    CImageSequence& images = app->m_Images;

    int added = -1;
    app->ChangeImages(
        [&](CImageSequence& list)
        { added = list.AddImage(HandheldPath("tiles.OIF"), ForwardTransParams, InverseTransParams); });
    ASSERT_GE(added, 0);
    CBoundingBox extents;
    ASSERT_TRUE(images.GetVisibleExtents(extents));
    auto* map = dynamic_cast<CMapControl*>(View()->GetMapControl());
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->ZoomToBox(extents));

    std::vector<std::wstring> shown;
    CTestDriver::OnText(
        L"JPEG Library Error",
        [&](CWnd* box)
        {
            shown.push_back(CTestDriver::GetText(box, AFX_IDC_MSGBOX_TEXT).GetString());
            CTestDriver::PressButton(box, IDOK);
        },
        0);
    // Passes of the program's raster thread over the whole map, each waited for.
    IMapRasterThread* raster = GetMapApp().m_pRasterThread;
    ASSERT_NE(raster, nullptr);
    CRect area;
    map->GetClientRect(&area);
    CDC target;
    ASSERT_TRUE(target.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(area.Width(), area.Height(), 1, 32, nullptr));
    CBitmap* old = target.SelectObject(&bitmap);
    auto draw = [&]
    {
        ASSERT_TRUE(raster->Request(&target, map->GetTransformer(), area, true));
        CTestDriver::DispatchPending();
    };
    for (int pass = 0; pass < 3; ++pass)
        ASSERT_NO_FATAL_FAILURE(draw());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(L"Not a JPEG file"), std::wstring::npos) << shown[0];

    // The list changed (the image shown again): the next pass reports it again, once.
    app->ChangeImages([](CImageSequence& list) { list.GetImage(0)->SetShow(true); });
    for (int pass = 0; pass < 2; ++pass)
        ASSERT_NO_FATAL_FAILURE(draw());
    EXPECT_EQ(shown.size(), 2u);
    target.SelectObject(old);
    app->ChangeImages([](CImageSequence& list) { list.RemoveAll(); });
}

// The Image Preview of the image dialogs decodes the damaged image row by row inside its paint:
// every row stops at the JPEG library's error. The paint completes, and the error opens once,
// after it, in one "JPEG Library Error" box.
TEST_F(ShellFixture, ImagePreviewsJpegErrorOpensOnceAfterItsPaint)
{
    if (!RunCommand("command -v gdal_create"))
        GTEST_SKIP() << "GDAL's gdal_create is not installed";
    StartFrame();
    ASSERT_TRUE(NewProject(L"preview.udf"));
    ASSERT_NO_FATAL_FAILURE(MakeDamagedTiles(*app, "preview"));
    std::unique_ptr<CImage> image(
        CImage::OpenImage(HandheldPath("preview.OIF"), ForwardTransParams, InverseTransParams));
    ASSERT_TRUE(image && image->IsOpen());
    std::vector<std::wstring> shown;
    CTestDriver::OnText(
        L"JPEG Library Error",
        [&](CWnd* box)
        {
            shown.push_back(CTestDriver::GetText(box, AFX_IDC_MSGBOX_TEXT).GetString());
            CTestDriver::PressButton(box, IDOK);
        },
        0);
    CImagePreviewWnd preview;
    ASSERT_TRUE(
        preview.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 150), app->GetMainFrame(), 7));
    ASSERT_TRUE(preview.SetImage(image.get(), nullptr));
    preview.ZoomToImage();
    preview.Invalidate();
    preview.UpdateWindow();
    EXPECT_TRUE(shown.empty()) << "a box opened inside the paint";
    EXPECT_GT(preview.m_dPaintedPixelSize, 0.0) << "the paint did not run";
    CTestDriver::DispatchPending();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(L"Not a JPEG file"), std::wstring::npos) << shown[0];
    preview.SetImage(nullptr, nullptr);
    preview.DestroyWindow();
}

// The program's raster thread outlives the application object (one worker serves every run): a
// pass asked for when the application is gone draws nothing and ends, instead of reading the
// image list of an application that no longer exists.
TEST_F(ShellFixture, RasterPassWithoutTheApplicationDrawsNothing)
{
    StartFrame();
    IMapRasterThread* raster = GetMapApp().m_pRasterThread;
    ASSERT_NE(raster, nullptr);
    CloseProgram();
    CDC target;
    ASSERT_TRUE(target.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(8, 8, 1, 32, nullptr));
    CBitmap* old = target.SelectObject(&bitmap);
    EXPECT_TRUE(raster->Request(&target, CTransformer(), CRect(0, 0, 8, 8), true));
    EXPECT_FALSE(raster->IsBusy());
    target.SelectObject(old);
}

// The projection check over the basemap's real layers: a shapefile whose layer information names
// a State Plane system the zone settings never hold, one without any projection, a way-point file
// (latitude/longitude) and a layer of the project's own format.
TEST_F(ShellFixture, ProjectionWarningCountsAndNamesTheLayers)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"layers.udf"));
    app->ChangeImages([](CImageSequence& list) { list.RemoveAll(); });
    CBasemap* basemap = CBasemap::GetApp();
    ASSERT_NE(basemap, nullptr);
    const std::string point =
        R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"id":1},)"
        R"("geometry":{"type":"Point","coordinates":[601000,5339000]}}]})";
    auto show = [&](const CString& path)
    {
        CVectorLayer* layer = basemap->NewLayer();
        layer->SetFullPath(path);
        layer->SetShown(true);
        basemap->LoadLayers(layer);
        EXPECT_TRUE(layer->m_Loaded) << std::wstring(path.GetString());
    };
    const CString data = app->m_DataFolder;
    if (!MakeShapefile(data + L"roads.shp", point) || !MakeShapefile(data + L"rivers.shp", point))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    {
        CCoordSysRef statePlane;
        const int32_t values[5] = {0, 0, 2, 1, 405};
        statePlane.SetValues(5, values);
        CLayerInfoFile info(data + L"roads.shp", false);
        ASSERT_TRUE(info.WriteCoordSys(statePlane));
    }
    {
        CWayPointFile wells;
        ASSERT_TRUE(wells.Create(data + L"wells.way"));
        CCADPoint well(0.28, 0.84);
        ASSERT_TRUE(wells.WriteFeature(well));
        wells.Close();
    }
    // An earlier project with a logged point.
    app->GetActiveDoc()->m_LogTarget.Reset();
    ASSERT_NE(LogIntoNewFeature(*app, 0.84, 0.28, 0, 0, L"P1", 0, 1, 1, true, true, 0, 0), nullptr);
    std::filesystem::copy_file(HostPath(data + L"layers.udf"), HostPath(data + L"old.udf"));
    for (const wchar_t* name : {L"roads.shp", L"rivers.shp", L"wells.way", L"old.udf"})
        show(data + name);
    ASSERT_EQ(basemap->GetLayers().size(), 4u);

    CString shown;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* w)
        {
            if (auto* box = dynamic_cast<CMessageBoxDlg*>(w))
                shown = box->m_strText;
            EndModal(w, IDOK);
        },
        -1);
    ASSERT_TRUE(app->CheckProjections(false));
    // Four displayed layers; the project-data layer and the lat/lon one pass.
    const CString roads = data + L"roads.shp", rivers = data + L"rivers.shp";
    EXPECT_NE(shown.Find(L"Of 4 displayed basemap layer(s):"), -1) << shown.GetString();
    EXPECT_NE(shown.Find(L"1 layer(s) have a different projection setting.\n\n" + roads), -1)
        << shown.GetString();
    EXPECT_NE(shown.Find(L"1 layer(s) have no projection setting.\n" + rivers), -1) << shown.GetString();
    // The names of the first list end before the second list's sentence starts.
    EXPECT_NE(shown.Find(roads + L"\n1 layer(s) have no projection setting."), -1) << shown.GetString();

    // Five layers without projection: only the count.
    basemap->ClearLayers();
    for (int i = 0; i < 5; ++i)
    {
        CString name;
        name.Format(L"%sx%d.shp", data.GetString(), i);
        ASSERT_TRUE(MakeShapefile(name, point));
        show(name);
    }
    shown.Empty();
    ASSERT_TRUE(app->CheckProjections(false));
    EXPECT_NE(shown.Find(L"5 layer(s) have no projection setting."), -1) << shown.GetString();
    EXPECT_EQ(shown.Find(L"x0.shp"), -1) << shown.GetString();

    // Switched off: loading stays quiet, the Settings command (force) still warns.
    app->WriteProfileInt(L"View", L"DONTShowProjectionWarning", 1);
    EXPECT_FALSE(app->CheckProjections(false));
    EXPECT_TRUE(app->CheckProjections(true));
    app->WriteProfileInt(L"View", L"DONTShowProjectionWarning", 0);

    // An empty configuration name hides every layer before the refresh.
    app->m_BasemapConfigName.Empty();
    app->LoadBasemapConfig(true, false);
    ASSERT_EQ(basemap->GetLayers().size(), 5u);
    for (const CVectorLayer* layer : basemap->GetLayers())
        EXPECT_FALSE(layer->m_Shown);
    CTestDriver::Reset();
}

// A waypoint file loads as a vector layer of the program: points and a route, each element with
// its own name.
TEST_F(ShellFixture, WaypointFilesLoadAsLayers)
{
    UsePrivateRoot();
    StartFrame();
    const CString path = app->m_DataFolder + L"marks.way";
    {
        CWayPointFile file;
        ASSERT_TRUE(file.Create(path));
        CCADPoint a(100.0, 200.0);
        a.SetAttribute(L"Name", L"Gate");
        ASSERT_TRUE(file.WriteFeature(a));
        CCADPolyline route;
        route.AddPoint(CPoint2D(0.0, 0.0));
        route.AddPoint(CPoint2D(30.0, 40.0));
        ASSERT_TRUE(file.WriteFeature(route));
        file.Close();
    }
    CVectorLayer layer;
    layer.SetFullPath(path);
    bool cancelled = false;
    ASSERT_TRUE(layer.Load(cancelled));
    ASSERT_EQ(layer.m_ElementCount, 2);
    ASSERT_NE(layer.GetElement(2), nullptr);
    EXPECT_EQ(layer.GetElement(2)->GetPointCount(), 2u);
    CString name;
    ASSERT_NE(layer.m_AttrTable, nullptr);
    EXPECT_TRUE(layer.m_AttrTable->FormatValue(name, 1, L"Name"));
    EXPECT_EQ(name, CString(L"Gate"));
}

// Map Layers closed without a configuration file, the offer to save one taken: the file dialog
// starts in, and shows, the folder where the configuration file is then written.
TEST_F(ShellFixture, SavedBasemapConfigurationGoesWhereItsDialogShowed)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"bmc.udf"));
    app->m_BasemapConfigName.Empty();
    CMapLayersDlg::s_bAskToSave = true;
    // A configuration of that name left by an earlier case of this process would make the program
    // ask whether to overwrite it (the host path finds it whatever the case of its letters).
    std::filesystem::remove(HostPath(app->m_DataFolder + L"Site.BMC"));
    const std::filesystem::path written = std::filesystem::path(HostPath(app->m_DataFolder)) / "Site.BMC";
    CString shownFolder;
    CTestDriver::OnDialog(IDD_MAP_LAYERS, [](CWnd* w) { EndModal(w, IDOK); });
    CTestDriver::OnDialog(IDD_MESSAGEBOX, [](CWnd* w) { EndModal(w, IDYES); });
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [&](CWnd* w)
                          {
                              shownFolder = CTestDriver::GetText(w, IDC_FILE_PATH);
                              CTestDriver::SetText(w, IDC_FILE_NAME, L"Site");
                              CTestDriver::PressButton(w, IDC_FILE_OK);
                          });
    CShellServices::CMapLayersResult result;
    ShellServices().showMapLayers(result);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    EXPECT_TRUE(std::filesystem::exists(written)) << written;
    // The label may shorten a long folder to its last folders ("...\\ORVA\\").
    CString folder = shownFolder;
    if (folder.Left(3) == L"...")
        folder = folder.Mid(3);
    ASSERT_GT(folder.GetLength(), 2);
    auto narrow = [](const CString& w)
    {
        std::string out;
        for (int i = 0; i < w.GetLength(); ++i)
            out += static_cast<char>(w[i] < 128 ? w[i] : '?');
        return out;
    };
    EXPECT_EQ(app->m_DataFolder.Right(folder.GetLength()).CompareNoCase(folder), 0)
        << narrow(shownFolder) << " / " << narrow(app->m_DataFolder);
}
