// Loading the project's basemap configuration and images: images placed in latitude/longitude
// are replaced by their own-format copies, every one of them; the projection warning counts and
// names the layers that differ or have no projection and honours "DONTShowProjectionWarning".
#include "ShellTestUtil.h"

#include "shell/ShellBasemap.h"

#include "coordsys/CCoordSysRef.h"
#include "foundation/MessageDialogs.h"
#include "res/FoundationRes.h"

#include "imaging/CImageSequence.h"
#include "ui/Dialog.h"
#include "basemapui/CMapLayersDlg.h"
#include "res/BasemapUiRes.h"
#include "shell/ShellServices.h"
#include "basemap/CBasemapAttrTable.h"
#include "basemap/CVectorLayer.h"
#include "geometry/draw/CCADPoint.h"
#include "geometry/draw/CCADPolyline.h"
#include "waypoint/CWayPointFile.h"

#include <cstdlib>
#include <fstream>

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

// A small RGB TIFF made by GDAL, placed by a world file (degrees or metres).
bool MakeImage(const std::string& name, const std::string& worldFile)
{
    const std::string dir = HostRoot() + "/Built-in Storage/ORVA/";
    if (!RunCommand("gdal_create -of GTiff -outsize 40 30 -bands 3 -ot Byte -burn 90 -burn 160 -burn 60 '" + dir + name +
             ".tif'"))
        return false;
    std::ofstream(dir + name + ".tfw") << worldFile;
    return true;
}

CString DevicePath(const std::string& name)
{
    return CString(L"\\Built-in Storage\\ORVA\\") + CString(name.c_str());
}

class FakeLayer : public IShellBasemapLayer
{
public:
    FakeLayer(const wchar_t* path, int kind, bool udf = false) : m_Path(path), m_Kind(kind), m_Udf(udf) {}
    bool IsShown() const override { return true; }
    bool IsLoaded() const override { return true; }
    CString GetFileName() const override { return m_Path; }
    bool IsProjectData() const override { return m_Udf; }
    int ReadCoordSys(CCoordSysRef& ref) const override
    {
        if (m_Kind == 2)
        {
            // A State Plane system the zone settings never hold.
            const int32_t values[5] = {0, 0, 2, 1, 405};
            ref.SetValues(5, values);
        }
        return m_Kind;
    }
    CString m_Path;
    int m_Kind;
    bool m_Udf;
};

class FakeBasemap : public IShellBasemap
{
public:
    void StopDrawThread() override { ++stops; }
    bool ReadConfig(const CString& name, CImageSequence& images) override
    {
        read = name;
        images.RemoveAll();
        return true;
    }
    void SetVisible(bool v) override { visible = v; }
    bool IsVisible() const override { return visible; }
    void HideAllLayers() override { ++hidden; }
    void ClearLayers() override { layers.clear(); }
    bool ReloadLayers() override { return reloadResult; }
    int GetLayerCount() const override { return static_cast<int>(layers.size()); }
    IShellBasemapLayer* GetLayer(int i) override { return &layers[static_cast<size_t>(i)]; }
    std::vector<FakeLayer> layers;
    CString read;
    bool visible = true, reloadResult = false;
    int stops = 0, hidden = 0;
};

void EndModal(CWnd* w, int result)
{
    if (auto* d = dynamic_cast<CDialog*>(w))
        d->EndDialog(result);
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
    CImageSequence& images = app->m_Images;
    images.RemoveAll();
    for (const char* name : {"ll_a", "ll_b", "grid_m"})
        images.AddImage(DevicePath(std::string(name) + ".tif"), Input_Trans_Params{}, Input_Trans_Params{});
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
    images.RemoveAll();
}

TEST_F(ShellFixture, ProjectionWarningCountsAndNamesTheLayers)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"layers.udf"));
    app->m_Images.RemoveAll();
    FakeBasemap basemap;
    app->m_pBasemap = &basemap;
    basemap.layers = {FakeLayer(L"\\a\\roads.shp", 2), FakeLayer(L"\\a\\rivers.shp", 0),
                      FakeLayer(L"\\a\\wells.shp", 1), FakeLayer(L"\\a\\old.udf", 0, true)};
    CString shown;
    CTestDriver::OnDialog(IDD_MESSAGEBOX,
                          [&](CWnd* w)
                          {
                              if (auto* box = dynamic_cast<CMessageBoxDlg*>(w))
                                  shown = box->m_strText;
                              EndModal(w, IDOK);
                          },
                          -1);
    ASSERT_TRUE(app->CheckProjections(false));
    // Four displayed layers; the project-data layer and the lat/lon one pass.
    EXPECT_NE(shown.Find(L"Of 4 displayed basemap layer(s):"), -1) << shown.GetString();
    EXPECT_NE(shown.Find(L"1 layer(s) have a different projection setting.\n\n\\a\\roads.shp"), -1) << shown.GetString();
    EXPECT_NE(shown.Find(L"1 layer(s) have no projection setting.\n\\a\\rivers.shp"), -1) << shown.GetString();
    // The names of the first list end before the second list's sentence starts.
    EXPECT_NE(shown.Find(L"roads.shp\n1 layer(s) have no projection setting."), -1) << shown.GetString();

    // Five layers without projection: only the count.
    basemap.layers.assign(5, FakeLayer(L"\\a\\x.shp", 0));
    shown.Empty();
    ASSERT_TRUE(app->CheckProjections(false));
    EXPECT_NE(shown.Find(L"5 layer(s) have no projection setting."), -1);
    EXPECT_EQ(shown.Find(L"x.shp"), -1);

    // Switched off: loading stays quiet, the Settings command (force) still warns.
    app->WriteProfileInt(L"View", L"DONTShowProjectionWarning", 1);
    EXPECT_FALSE(app->CheckProjections(false));
    EXPECT_TRUE(app->CheckProjections(true));
    app->WriteProfileInt(L"View", L"DONTShowProjectionWarning", 0);

    // An empty configuration name hides every layer before the refresh.
    app->m_BasemapConfigName.Empty();
    basemap.reloadResult = false;
    basemap.layers.clear();
    app->LoadBasemapConfig(true, false);
    EXPECT_EQ(basemap.stops, 1);
    EXPECT_EQ(basemap.hidden, 1);
    app->m_pBasemap = nullptr;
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
    std::string relative;
    for (int i = 0; i < app->m_DataFolder.GetLength(); ++i)
        relative += app->m_DataFolder[i] == L'\\' ? '/' : static_cast<char>(app->m_DataFolder[i]);
    const std::filesystem::path written = std::string(std::getenv("ORVA_ROOT")) + relative + "Site.BMC";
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
