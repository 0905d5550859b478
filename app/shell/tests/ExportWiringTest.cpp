// The export commands of the program: File > Export opens the File Export dialog over the main
// window, the exporters see (and, while the dialog is open, swap) the application's settings, and
// an export with the program's own default zone settings writes projection files GDAL reads.
#include "ShellTestUtil.h"

#include "export/ExportShell.h"
#include "project/COrvaFieldDoc.h"
#include "res/ExportRes.h"
#include "res/FoundationRes.h"

#include "ui/Dialog.h"
#include "ui/TestDriver.h"

#include "core/DevicePath.h"
#include "core/FileApi.h"
#include "foundation/MessageDialogs.h"
#include "project/CUdfFeatureRecord.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

TEST_F(ShellFixture, ExportCommandOpensTheFileExportDialogOverTheProject)
{
    ShellServices().showExportDialog = nullptr;
    InstallShellServices();
    StartFrame();
    ASSERT_TRUE(NewProject(L"export.udf"));
    int opened = 0;
    COrvaFieldDoc* seen = nullptr;
    CTestDriver::OnDialog(IDD_FILE_EXPORT,
                          [&](CWnd* w)
                          {
                              ++opened;
                              seen = ExportShell().GetDocument();
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_EXPORT);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(seen, app->GetActiveDoc());
}

TEST_F(ShellFixture, ExportersSeeAndSwapTheApplicationsSettings)
{
    InstallShellServices();
    StartFrame();
    app->m_Units = 1;
    app->m_CoordSys = 1;
    app->m_ZoneMethod = 1;
    app->m_Zone3D = 33;
    CExportSettings s = ExportShell().GetSettings();
    EXPECT_EQ(s.nUnits, 1);
    EXPECT_EQ(s.nCoordSys, 1);
    EXPECT_EQ(s.nZone3D, 33);
    s.nUnits = 0;
    s.nCoordSys = 0;
    ExportShell().SetSettings(s);
    EXPECT_EQ(app->m_Units, 0);
    EXPECT_EQ(app->m_CoordSys, 0);
    EXPECT_EQ(ExportShell().GetDataFolder().Right(1), CString(L"\\"));
    EXPECT_FALSE(ExportShell().GetCoordSysDescription().IsEmpty());
}

// The program's default zone settings (automatic UTM zone) with File > Export: the projection
// file beside each shapefile names the system the exported coordinates are in, read back by
// GDAL: WGS 84 degrees for the default Lat / Long, and for Northing-Easting the NAD 1983 UTM
// zone of the logged positions (Seattle, zone 10).
namespace
{
std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r"))
    {
        char buf[512];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out;
}
} // namespace

TEST_F(ShellFixture, ExportWithTheDefaultAutomaticZoneWritesTheProjectionFileOfTheData)
{
    if (std::system("gdalsrsinfo --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "gdalsrsinfo is not installed";
    // The coordinate-system catalogue where the program's start puts it: beside the program.
    wchar_t module[260] = {};
    GetModuleFileName(nullptr, module, 260);
    CString catalogue(module);
    catalogue = catalogue.Left(catalogue.ReverseFind(L'\\')) + L"\\ProjCsBD.BIN";
    std::filesystem::path catalogueHost;
    ASSERT_TRUE(DevicePath::ToHost(catalogue, catalogueHost));
    std::filesystem::create_directories(catalogueHost.parent_path());
    std::filesystem::copy_file(ORVA_PROJCSBD, catalogueHost,
                               std::filesystem::copy_options::overwrite_existing);
    InstallShellServices();
    StartFrame();
    ASSERT_TRUE(NewProject(L"autozone.udf"));
    EXPECT_EQ(app->m_Zone3D, 0);
    EXPECT_EQ(app->m_ZoneNAD, 0);
    COrvaFieldDoc* doc = app->GetActiveDoc();
    const double rad = 3.14159265358979323846 / 180.0;
    for (int i = 0; i < 2; ++i)
    {
        auto* post = new CUdfFeatureRecord;
        post->m_strName = L"Post";
        post->m_nKind = UDF_KIND_POINT;
        doc->m_LogTarget.Reset();
        doc->m_LogTarget.m_nMode = 1;
        ASSERT_NE(app->LogPointToFeature(post, (47.6 + 0.001 * i) * rad, -122.33 * rad, 50.0, 0, L"", 0, 1, 2,
                                         true, true, 0, 0),
                  nullptr);
        doc->m_LogTarget.Reset();
    }
    std::vector<CString> shown;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* w)
        {
            shown.push_back(static_cast<CMessageBoxDlg*>(w)->m_strText);
            static_cast<CDialog*>(w)->EndDialog(IDOK);
        },
        0);
    const struct
    {
        int coordSys;
        const char* epsg;
    } cases[] = {{0, "EPSG:4326"}, {1, "EPSG:26910"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.epsg);
        app->m_CoordSys = c.coordSys;
        app->WriteProfileInt(L"Persist", L"CoordSys_FileExport", c.coordSys);
        app->WriteProfileInt(L"Persist", L"ExpFmt", 3); // shapefiles
        CString folder;
        CTestDriver::OnDialog(IDD_FILE_EXPORT,
                              [&](CWnd* w)
                              {
                                  folder = w->GetDlgItem(IDC_FE_FOLDER)
                                               ? CTestDriver::GetText(w, IDC_FE_FOLDER)
                                               : CString();
                                  CTestDriver::PressButton(w, IDC_FE_OVERWRITE);
                                  CTestDriver::PressButton(w, IDC_FE_EXPORT);
                                  static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                              });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_EXPORT);
        ASSERT_FALSE(folder.IsEmpty());
        std::filesystem::path host;
        ASSERT_TRUE(DevicePath::ToHost(folder + L"autozone_Post000.PRJ", host));
        std::string told;
        for (const CString& t : shown)
            told += DevicePath::WideToUtf8(t.Str()) + "\n";
        ASSERT_TRUE(std::filesystem::exists(host)) << host << "\n" << told;
        EXPECT_NE(Output("gdalsrsinfo -e -o epsg '" + host.string() + "'").find(c.epsg), std::string::npos);
        // The shapes read through their projection file land where they were logged.
        std::filesystem::path shp = host;
        shp.replace_extension(".SHP");
        const std::string csv =
            Output("ogr2ogr -f CSV /vsistdout/ -t_srs EPSG:4326 -lco GEOMETRY=AS_XY '" + shp.string() + "'");
        double lon = 0, lat = 0;
        const size_t row = csv.find('\n');
        ASSERT_NE(row, std::string::npos) << csv;
        ASSERT_EQ(std::sscanf(csv.c_str() + row + 1, "%lf,%lf", &lon, &lat), 2) << csv;
        EXPECT_NEAR(lon, -122.33, 1e-4) << csv;
        EXPECT_NEAR(lat, 47.6, 1e-4) << csv;
        std::filesystem::remove(host);
    }
}
