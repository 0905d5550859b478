// The export and unpack commands of the running program, with every real service: File > Export
// opens the File Export dialog over the main window and the exporters see the application's
// settings; exports of a logged feature with a number attribute in feet, in metres and in
// latitude/longitude, and with the program's own default zone settings, are read back with GDAL
// (ogrinfo, ogr2ogr, gdalsrsinfo); a pack of a basemap configuration with its layers and saved
// views is opened as a project file.
#include "TestPaths.h"
#include "ShellTestUtil.h"
#include "ExportRoad.h"

#include "PackBuilder.h"

#include "coordsys/GeodeticTransform.h"
#include "export/ExportShell.h"
#include "foundation/CSettingsDlg.h"
#include "foundation/CStackDialog.h"
#include "foundation/MessageDialogs.h"
#include "geometry/CTextFile.h"
#include "mapcontrol/CSavedViews.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfFeatureRecord.h"
#include "res/ExportRes.h"
#include "res/FoundationRes.h"
#include "shell/ExportWiring.h"
#include "shell/ShellBasemap.h"
#include "ui/Dialog.h"
#include "ui/TestDriver.h"

#include "core/DevicePath.h"
#include "core/FileApi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace
{
namespace fs = std::filesystem;
using namespace exportroad;

std::string WiringOutput(const std::string& command)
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
bool Have(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::vector<unsigned char> FileBytes(const std::string& host)
{
    std::ifstream in(host, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// A text file's characters, 8-bit or UTF-16LE behind a byte-order mark (ASCII text only).
std::string FileText(const std::string& host)
{
    std::ifstream in(host, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF &&
        static_cast<unsigned char>(text[1]) == 0xFE)
    {
        std::string narrow;
        for (size_t i = 2; i + 1 < text.size(); i += 2)
            narrow += text[i];
        text = narrow;
    }
    return text;
}

// The keys of one section of an INI-style text ("[NAME]" then key=value lines).
std::map<std::string, std::string> IniSection(const std::string& text, const std::string& section)
{
    std::map<std::string, std::string> keys;
    std::istringstream in(text);
    std::string line;
    bool inside = false;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '[')
        {
            inside = line == "[" + section + "]";
            continue;
        }
        const size_t eq = line.find('=');
        if (inside && eq != std::string::npos)
            keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

std::string Narrow(const CString& text)
{
    return DevicePath::WideToUtf8(text.Str());
}

// Message boxes of the program: every text is kept; questions are answered Yes, notices OK.
struct Messages
{
    std::vector<std::wstring> shown;
    void Answer()
    {
        CTestDriver::OnDialog(
            IDD_MESSAGEBOX,
            [this](CWnd* w)
            {
                const CString text = static_cast<CMessageBoxDlg*>(w)->m_strText;
                shown.emplace_back(text.GetString());
                static_cast<CDialog*>(w)->EndDialog(text.Find(L"?") >= 0 ? IDYES : IDOK);
            },
            0);
    }
    bool Shown(const wchar_t* part) const
    {
        for (const auto& s : shown)
            if (s.find(part) != std::wstring::npos)
                return true;
        return false;
    }
    std::string All() const
    {
        std::string all;
        for (const auto& s : shown)
            all += DevicePath::WideToUtf8(s.c_str()) + "\n---\n";
        return all;
    }
};
} // namespace

TEST_F(ShellFixture, ExportCommandOpensTheFileExportDialogOverTheProject)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"export.udf"));
    int opened = 0;
    COrvaFieldDoc* seen = nullptr;
    CTestDriver::OnDialog(IDD_FILE_EXPORT,
                          [&](CWnd* w)
                          {
                              ++opened;
                              seen = ProgramExportShell().GetDocument();
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_EXPORT);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(seen, app->GetActiveDoc());
}

TEST_F(ShellFixture, ExportServicesSeeTheApplicationsSettings)
{
    StartFrame();
    app->m_Units = 1;
    app->m_CoordSys = 1;
    app->m_ZoneMethod = 1;
    app->m_Zone3D = 33;
    IExportShell& shell = ProgramExportShell();
    CExportSettings s = shell.GetSettings();
    EXPECT_EQ(s.nUnits, 1);
    EXPECT_EQ(s.nCoordSys, 1);
    EXPECT_EQ(s.nZone3D, 33);
    EXPECT_EQ(shell.GetDataFolder().Right(1), CString(L"\\"));
    EXPECT_FALSE(shell.GetCoordSysDescription().IsEmpty());
}

// The program's default zone settings (automatic UTM zone) with File > Export: the projection
// file beside each shapefile names the system the exported coordinates are in, read back by
// GDAL: WGS 84 degrees for the default Lat / Long, and for Northing-Easting the NAD 1983 UTM
// zone of the logged positions (Seattle, zone 10).
TEST_F(ShellFixture, ExportWithTheDefaultAutomaticZoneWritesTheProjectionFileOfTheData)
{
    if (std::system("gdalsrsinfo --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "gdalsrsinfo is not installed";
    PlaceProgramCatalogue();
    StartFrame();
    ASSERT_TRUE(NewProject(L"autozone.udf"));
    EXPECT_EQ(app->m_Zone3D, 0);
    EXPECT_EQ(app->m_ZoneNAD, 0);
    COrvaFieldDoc* doc = app->GetActiveDoc();
    const double rad = 3.14159265358979323846 / 180.0;
    for (int i = 0; i < 2; ++i)
    {
        CLogFeature post(MakeUdfRecord<CUdfFeatureRecord>());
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
        // The export's own coordinate format, which the dialog puts in force for its visit.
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
        EXPECT_NE(WiringOutput("gdalsrsinfo -e -o epsg '" + host.string() + "'").find(c.epsg),
                  std::string::npos);
        // The shapes read through their projection file land where they were logged.
        std::filesystem::path shp = host;
        shp.replace_extension(".SHP");
        const std::string csv = WiringOutput(
            "ogr2ogr -f CSV /vsistdout/ -t_srs EPSG:4326 -lco GEOMETRY=AS_XY '" + shp.string() + "'");
        double lon = 0, lat = 0;
        const size_t row = csv.find('\n');
        ASSERT_NE(row, std::string::npos) << csv;
        ASSERT_EQ(std::sscanf(csv.c_str() + row + 1, "%lf,%lf", &lon, &lat), 2) << csv;
        EXPECT_NEAR(lon, -122.33, 1e-4) << csv;
        EXPECT_NEAR(lat, 47.6, 1e-4) << csv;
        std::filesystem::remove(host);
    }
}

TEST_F(ShellFixture, AnUnpackedBasemapConfigurationNamesItsNewPathsLoadsThereAndViewsAreMerged)
{
    if (!Have("ogr2ogr"))
        GTEST_SKIP() << "ogr2ogr is not installed: no shapefile layers to pack";
    StartFrame();
    ASSERT_TRUE(NewProject(L"home.udf"));
    const CString data = ProgramExportShell().GetDataFolder();

    // What another device packed: two layers both named roads.shp from two folders of its card, the
    // configuration that names them there, and its saved map views.
    fs::create_directories(HostPath(L"\\packsrc\\one"));
    fs::create_directories(HostPath(L"\\packsrc\\two"));
    ASSERT_TRUE(MakeShapefile(
        L"\\packsrc\\one\\roads.shp",
        R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"name":"A"},)"
        R"("geometry":{"type":"LineString","coordinates":[[550000,5270000],[550100,5270100]]}}]})"));
    ASSERT_TRUE(MakeShapefile(
        L"\\packsrc\\two\\roads.shp",
        R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"name":"B"},)"
        R"("geometry":{"type":"LineString","coordinates":[[550200,5270000],[550300,5270100]]}}]})"));
    exptest::PackLayout layout;
    int n = 0;
    for (const char* folder : {"one", "two"})
        for (const char* ext : {"shp", "shx", "dbf"})
        {
            const std::string host = HostPath(L"\\packsrc\\") + "/" + folder + "/roads." + ext;
            const std::wstring packed = std::wstring(L"\\Storage Card\\") +
                                        (folder[0] == 'o' ? L"One" : L"Two") + L"\\roads." +
                                        std::wstring(ext, ext + 3);
            layout.entries.push_back({"B" + std::to_string(n++), packed, FileBytes(host), 1});
        }
    const std::string bmc =
        "[HEADER]\r\nBMC_VERSION=2\r\nDESCRIPTION=packed\r\nDATE=Sep 13 2010\r\n\r\n"
        "[VECTOR0]\r\nFILENAME=\\Storage Card\\One\\roads.shp\r\nSHOW=1\r\nLINEWIDTH=3\r\n\r\n"
        "[VECTOR1]\r\nFILENAME=\\Storage Card\\Two\\roads.shp\r\nSHOW=1\r\nLINEWIDTH=3\r\n\r\n";
    layout.entries.push_back({"C", L"\\Storage Card\\ORVA\\site.bmc", exptest::Bytes(bmc), 5});
    {
        CSavedViewsFile packed;
        CString name = L"Packed";
        packed.Add(CBoundingBox(-2.1, -2.0, 0.8, 0.9), name);
        ASSERT_TRUE(packed.Write(L"\\packsrc\\Extents.dat"));
    }
    layout.entries.push_back(
        {"V", L"\\Storage Card\\ORVA\\Extents.dat", FileBytes(HostPath(L"\\packsrc\\Extents.dat")), 5});
    ASSERT_TRUE(exptest::WritePack(HostPath(L"\\packsrc\\site.xpk"), layout));
    {
        CSavedViewsFile home;
        CString name = L"Home";
        home.Add(CBoundingBox(-2.2, -2.1, 0.7, 0.8), name);
        ASSERT_TRUE(home.Write(data + L"Extents.dat"));
    }

    // Everything is extracted, existing files too, without a question per file.
    app->WriteProfileInt(L"Extract", L"Prmp", 2);
    app->WriteProfileInt(L"Extract", L"Exst", 0);
    Messages messages;
    messages.Answer();
    int opened = 0;
    CTestDriver::OnDialog(IDD_UNPACK_FILES,
                          [&](CWnd* w)
                          {
                              ++opened;
                              CTestDriver::SaveSnapshot(w, ORVA_SNAPSHOT_DIR "/export_unpack_road.png");
                              CTestDriver::PressButton(w, IDC_UP_EXTRACT);
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    EXPECT_FALSE(app->OpenProjectFile(L"\\packsrc\\site.xpk")) << "no project in the pack";
    ASSERT_EQ(opened, 1);

    // The basemap folder of a fresh profile: the data folder without its last character, then
    // "Maps\"; the second roads set was renamed with its companions.
    const CString maps = data.Left(data.GetLength() - 1) + L"Maps\\";
    for (const wchar_t* name :
         {L"roads.shp", L"roads.dbf", L"roads_000.shp", L"roads_000.shx", L"roads_000.dbf"})
        EXPECT_TRUE(fs::exists(HostPath(maps + name))) << Narrow(maps + name);
    EXPECT_TRUE(messages.Shown(L"Extracted 8 of 8 files.\nNumber of re-targeted BMC files: 1\n"))
        << messages.All();

    // The configuration names the new paths.
    const std::string config = FileText(HostPath(data + L"site.bmc"));
    const CString first = CString(IniSection(config, "VECTOR0")["FILENAME"].c_str());
    const CString second = CString(IniSection(config, "VECTOR1")["FILENAME"].c_str());
    EXPECT_EQ(first.CompareNoCase(maps + L"roads.shp"), 0) << config;
    EXPECT_EQ(second.CompareNoCase(maps + L"roads_000.shp"), 0) << config;

    // The saved views of the pack were merged into the project's.
    CSavedViewsFile views;
    ASSERT_TRUE(views.Load(data + L"Extents.dat"));
    CStringArray names;
    views.GetNames(names);
    ASSERT_EQ(names.GetSize(), 2);
    EXPECT_EQ(names[0], CString(L"Home"));
    EXPECT_EQ(names[1], CString(L"Packed"));
    EXPECT_FALSE(fs::exists(HostPath(data + L"Extents.dat_TMP")));

    // The program loads the configuration: both layers load from the basemap folder.
    app->m_BasemapConfigName = L"site.bmc";
    app->LoadBasemapConfig(true, false);
    ASSERT_NE(app->m_pBasemap, nullptr);
    ASSERT_EQ(app->m_pBasemap->GetLayerCount(), 2);
    for (int i = 0; i < 2; ++i)
    {
        IShellBasemapLayer* layer = app->m_pBasemap->GetLayer(i);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->GetFileName().CompareNoCase(maps + (i == 0 ? L"roads.shp" : L"roads_000.shp")), 0)
            << Narrow(layer->GetFileName());
        EXPECT_TRUE(layer->IsLoaded()) << Narrow(layer->GetFileName());
    }
}


namespace
{
// Answers the option dialog of a format with "Projections...", where the Settings dialog's General
// page takes a coordinate format (combo 1006, -1 leaves it) and a distance unit (combo 1007) and
// is closed with OK; the option dialog is then left with Cancel.
void ChangeExportSettingsThroughProjections(UINT optionsDialog, int coordFormat, int unit)
{
    CTestDriver::OnDialog(
        IDD_SETTINGS,
        [coordFormat, unit](CWnd* w)
        {
            auto* d = static_cast<CSettingsDlg*>(w);
            if (coordFormat >= 0)
                static_cast<CComboBox*>(d->m_GeneralPage->GetDlgItem(1006))->SetCurSel(coordFormat);
            static_cast<CComboBox*>(d->m_GeneralPage->GetDlgItem(1007))->SetCurSel(unit);
            d->m_CommandBar.ClickButton(d->m_CommandBar.CommandToIndex(IDOK));
            CTestDriver::DispatchPending();
        });
    CTestDriver::OnDialog(optionsDialog,
                          [](CWnd* w)
                          {
                              CTestDriver::PressButton(w, IDC_PROJECTIONS);
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
}
} // namespace

// A project in metres. The first File Export visit changes the unit to US feet through
// "Projections..." of the shapefile options: the dialog says so at once, the shapefile and its
// projection file are in feet, and when the dialog closes the project's unit is back, in the
// application and in its stored settings, while the export keeps feet for the next visit. Typed
// numbers keep their decimals in every format; a DXF in latitude/longitude (chosen the same way)
// places its labels at their points.
// A pack from someone else with a projection database, a datum grid and the coordinate library's
// settings file for the program's geodetic data folder (searched ahead of the library's own): the
// Un-Pack asks for each, naming it, even with "overwrite all"; after No the folder is as it was,
// the pack's other file is extracted, and a conversion of the program still gives what PROJ's
// cs2cs gives.
TEST_F(ShellFixture, UnpackAsksBeforeWritingCoordinateConversionData)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"geodata.udf"));
    const CString data = ProgramExportShell().GetDataFolder();
    const CString geoData = app->m_ProgramFolder + L"GeoData\\";
    const fs::path geoHost = HostPath(geoData);
    fs::create_directories(geoHost);
    std::ofstream(geoHost / "CONUS.LAS", std::ios::binary) << "own grid";
    auto listing = [&]
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(geoHost))
            if (entry.is_regular_file())
                files[entry.path().lexically_relative(geoHost).string()] = FileText(entry.path().string());
        return files;
    };
    const auto before = listing();

    exptest::PackLayout layout;
    layout.entries.push_back(
        {"P", L"\\Storage Card\\proj.db", exptest::Bytes("SQLite format 3 not really"), 3});
    layout.entries.push_back({"G", L"\\Storage Card\\us_noaa_conus.tif", exptest::Bytes("II*"), 3});
    layout.entries.push_back({"I", L"\\Storage Card\\proj.ini", exptest::Bytes("network = on\n"), 3});
    layout.entries.push_back({"L", L"\\Storage Card\\CONUS.LAS", exptest::Bytes("replaced"), 3});
    layout.entries.push_back({"N", L"\\Storage Card\\notes.txt", exptest::Bytes("notes"), 7});
    fs::create_directories(HostPath(L"\\packsrc"));
    ASSERT_TRUE(exptest::WritePack(HostPath(L"\\packsrc\\geo.xpk"), layout));

    app->WriteProfileInt(L"Extract", L"Prmp", 2); // none: overwrite all
    app->WriteProfileInt(L"Extract", L"Exst", 0);
    std::vector<std::wstring> asked, shown;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* w)
        {
            const std::wstring text = static_cast<CMessageBoxDlg*>(w)->m_strText.GetString();
            shown.push_back(text);
            if (text.find(L"coordinate conversion data") != std::wstring::npos)
            {
                asked.push_back(text);
                static_cast<CDialog*>(w)->EndDialog(IDNO);
                return;
            }
            static_cast<CDialog*>(w)->EndDialog(text.find(L"?") != std::wstring::npos ? IDYES : IDOK);
        },
        0);
    CTestDriver::OnDialog(IDD_UNPACK_FILES,
                          [&](CWnd* w)
                          {
                              CTestDriver::PressButton(w, IDC_UP_EXTRACT);
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    EXPECT_FALSE(app->OpenProjectFile(L"\\packsrc\\geo.xpk")) << "no project in the pack";

    ASSERT_EQ(asked.size(), 4u);
    const wchar_t* names[] = {L"proj.db", L"us_noaa_conus.tif", L"proj.ini", L"CONUS.LAS"};
    for (const std::wstring& question : asked)
        EXPECT_NE(question.find(geoData.GetString()), std::wstring::npos) << Narrow(question.c_str());
    for (const wchar_t* name : names)
        EXPECT_EQ(std::count_if(asked.begin(), asked.end(),
                                [&](const std::wstring& question)
                                { return question.find(std::wstring(L"\n") + name + L"\n") != std::wstring::npos; }),
                  1)
            << Narrow(name);
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(FileText(HostPath(data + L"notes.txt")), "notes");

    // 47.6 N 122.33 W in UTM zone 10, the program's automatic zone:
    //   echo 47.6 -122.33 | cs2cs -f %.4f EPSG:4326 EPSG:26910
    if (!Have("cs2cs"))
        GTEST_SKIP() << "cs2cs is not installed";
    std::istringstream expected(WiringOutput("echo 47.6 -122.33 | cs2cs -f %.4f EPSG:4326 EPSG:26910"));
    double wantE = 0, wantN = 0;
    ASSERT_TRUE(expected >> wantE >> wantN);
    double e = 0, n = 0, h = 0;
    ASSERT_TRUE(LatLonToGrid(47.6, -122.33, 0, e, n, h, false));
    EXPECT_NEAR(e, wantE, 0.01);
    EXPECT_NEAR(n, wantN, 0.01);
    AutoUtmZone = 0;
    AutoZoneWarning = true;
}

TEST_F(ShellFixture, ExportsKeepTypedNumbersAndTheirOwnUnitWhileTheProjectKeepsItsOwn)
{
    if (!Have("ogrinfo") || !Have("ogr2ogr") || !Have("gdalsrsinfo"))
        GTEST_SKIP() << "GDAL's tools are not installed";
    PlaceProgramCatalogue();
    StartFrame();
    ASSERT_TRUE(NewProject(L"numbers.udf"));
    LogPost(*app);
    Messages messages;
    messages.Answer();
    app->m_CoordSys = 1; // Northing-Easting
    app->m_Units = 0;    // Meters
    app->SaveSettings();

    // Shapefile, the unit changed to feet (US) in the visit: the projection file is the UTM zone in
    // US feet, and the point goes back to its latitude and longitude through it; the number keeps
    // its decimals.
    ChangeExportSettingsThroughProjections(IDD_SHP_EXPORT_OPTIONS, -1, 1);
    CString before, after;
    UINT storedDuringTheVisit = 7;
    CString folder =
        ExportWith(*app, 3, nullptr,
                   [&](CWnd* w)
                   {
                       before = CTestDriver::GetText(w, IDC_FE_UNIT);
                       CTestDriver::PressButton(w, IDC_FE_OPTIONS);
                       after = CTestDriver::GetText(w, IDC_FE_UNIT);
                       // What a power cut now would leave the next run: the project's unit.
                       storedDuringTheVisit = app->GetProfileInt(L"Persist", L"Units", 7);
                       CTestDriver::SaveSnapshot(w, ORVA_SNAPSHOT_DIR "/export_unit_after_settings.png");
                   });
    EXPECT_EQ(before, CString(L"Meters"));
    EXPECT_EQ(after, CString(L"Feet(US)"));
    EXPECT_EQ(storedDuringTheVisit, 0u) << "the export's unit was stored as the project's during the visit";
    EXPECT_FALSE(messages.Shown(L"Could not generate PRJ file")) << messages.All();
    const std::string shp = HostPath(folder + L"numbers_Post000.SHP");
    const std::string prj = HostPath(folder + L"numbers_Post000.PRJ");
    ASSERT_TRUE(fs::exists(shp)) << messages.All();
    ASSERT_TRUE(fs::exists(prj)) << messages.All();
    const std::string proj4 = WiringOutput("gdalsrsinfo -o proj4 '" + prj + "'");
    // UTM zone 10 on NAD 1983 (the automatic zone of the data) in US survey feet, as PROJ reads it.
    EXPECT_NE(
        proj4.find("+proj=tmerc +lat_0=0 +lon_0=-123 +k=0.9996 +x_0=500000 +y_0=0 +datum=NAD83 +units=us-ft"),
        std::string::npos)
        << proj4;
    double lon = 0, lat = 0;
    ASSERT_TRUE(BackToLatLon(shp, lon, lat));
    EXPECT_NEAR(lon, kLon, 1e-7);
    EXPECT_NEAR(lat, kLat, 1e-7);
    EXPECT_EQ(std::atof(OgrField(WiringOutput("ogrinfo -al '" + shp + "'"), "DEPTH").c_str()), 1.75);
    // The project's unit is as it was before the visit, in the application and in its stored
    // setting; the export's own holds feet.
    EXPECT_EQ(app->m_Units, 0);
    EXPECT_EQ(app->GetProfileInt(L"Persist", L"Units", 7), 0u);
    EXPECT_EQ(app->GetProfileInt(L"Persist", L"Units_FileExport", 7), 1u);

    // Text, the next visit: it shows feet again; the Depth column holds 1.75 as typed.
    CString unit;
    folder = ExportWith(*app, 0, &unit);
    EXPECT_EQ(unit, CString(L"Feet(US)"));
    EXPECT_EQ(app->m_Units, 0);
    const std::string txt = HostPath(folder + L"numbers_Post000.txt");
    ASSERT_TRUE(fs::exists(txt));
    const std::string csv = WiringOutput("ogrinfo -al 'CSV:" + txt + "'");
    EXPECT_EQ(OgrField(csv, "Depth"), "1.75") << csv;

    // DXF in latitude/longitude, chosen through "Projections..." of its options: the attribute
    // label stands at its point, the number as typed.
    ChangeExportSettingsThroughProjections(IDD_DXF_EXPORT_OPTIONS, 0, 1);
    folder = ExportWith(*app, 2, nullptr, [](CWnd* w) { CTestDriver::PressButton(w, IDC_FE_OPTIONS); });
    EXPECT_EQ(app->m_CoordSys, 1);
    const std::string dxf = HostPath(folder + L"numbers.dxf");
    ASSERT_TRUE(fs::exists(dxf));
    const std::string drawing = WiringOutput("ogrinfo -al '" + dxf + "'");
    const size_t label = drawing.find("Text (String) = 1.75");
    ASSERT_NE(label, std::string::npos) << drawing;
    double x = 0, y = 0;
    const size_t point = drawing.find("POINT", label);
    ASSERT_NE(point, std::string::npos) << drawing;
    ASSERT_EQ(std::sscanf(drawing.c_str() + point, "POINT Z (%lf %lf", &x, &y), 2)
        << drawing.substr(point, 60);
    EXPECT_NEAR(x, kLon, 1e-3);
    EXPECT_NEAR(y, kLat, 1e-3);
    // The drawing's extents stay around the data (a margin of metres, not of degrees).
    const std::string dxfText = FileText(dxf);
    const size_t extMin = dxfText.find("$EXTMIN");
    ASSERT_NE(extMin, std::string::npos);
    double minX = 0, minY = 0;
    ASSERT_EQ(std::sscanf(dxfText.c_str() + extMin, "$EXTMIN\n10\n%lf\n20\n%lf", &minX, &minY), 2)
        << dxfText.substr(extMin, 60);
    EXPECT_NEAR(minX, kLon, 1e-3);
    EXPECT_NEAR(minY, kLat, 1e-3);
    EXPECT_EQ(app->GetProfileInt(L"Persist", L"CoordSys", 7), 1u);
    EXPECT_EQ(app->GetProfileInt(L"Persist", L"CoordSys_FileExport", 7), 0u);
}

namespace
{
// Logs a point feature of this name at a position given in degrees.
void LogPointFeature(COrvaFieldApp& app, const wchar_t* name, double latDeg, double lonDeg)
{
    COrvaFieldDoc* doc = app.GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    CLogFeature feature(MakeUdfRecord<CUdfFeatureRecord>());
    feature->m_strName = name;
    feature->m_nKind = UDF_KIND_POINT;
    const double rad = 3.14159265358979323846 / 180.0;
    doc->m_LogTarget.Reset();
    doc->m_LogTarget.m_nMode = 1;
    ASSERT_NE(
        app.LogPointToFeature(feature, latDeg * rad, lonDeg * rad, 50.0, 0, L"", 0, 1, 2, true, true, 0, 0),
        nullptr);
    doc->m_LogTarget.Reset();
}
} // namespace

// Data at 122 W (UTM zone 10) and a feature whose position was never set (latitude and longitude
// 0, the prime meridian's zone 31), exported as grid values under the program's automatic UTM
// zone: the export does not warn that the data lie in two zones, and the projection file is the
// zone of the data, through which GDAL finds the posts where they were logged.
TEST_F(ShellFixture, AnUnsetPositionDoesNotCountAmongTheZonesOfAnExport)
{
    if (!Have("ogr2ogr") || !Have("gdalsrsinfo"))
        GTEST_SKIP() << "GDAL's tools are not installed";
    PlaceProgramCatalogue();
    StartFrame();
    ASSERT_TRUE(NewProject(L"unset.udf"));
    ASSERT_EQ(app->m_Zone3D, 0); // the automatic zone
    AutoUtmZone = 0;
    AutoZoneWarning = true;
    LogPointFeature(*app, L"Post", kLat, kLon);
    LogPointFeature(*app, L"Post", kLat + 0.001, kLon);
    LogPointFeature(*app, L"Stake", 0.0, 0.0);
    Messages messages;
    messages.Answer();
    app->m_CoordSys = 1; // Northing-Easting
    app->m_Units = 0;
    for (int pass = 0; pass < 2; ++pass)
    {
        // The second pass starts with the zone in use that the first left behind, as after the
        // map drew the data.
        SCOPED_TRACE(pass);
        messages.shown.clear();
        const CString folder = ExportWith(*app, 3);
        EXPECT_FALSE(messages.Shown(L"more than one UTM zone")) << messages.All();
        EXPECT_TRUE(messages.Shown(L"Wrote 3 point(s) in 2 file(s)")) << messages.All();
        const std::string prj = HostPath(folder + L"unset_Post000.PRJ");
        ASSERT_TRUE(fs::exists(prj)) << messages.All();
        EXPECT_NE(WiringOutput("gdalsrsinfo -e -o epsg '" + prj + "'").find("EPSG:26910"), std::string::npos)
            << FileText(prj);
        double lon = 0, lat = 0;
        ASSERT_TRUE(BackToLatLon(HostPath(folder + L"unset_Post000.SHP"), lon, lat));
        EXPECT_NEAR(lon, kLon, 1e-7);
        EXPECT_NEAR(lat, kLat, 1e-7);
        EXPECT_EQ(std::abs(AutoUtmZone), 10);
    }
}

// A script asks the program for its last export file (the fifth file of orva_getsysfiles) after
// File > Export: it is the file the export wrote last, and follows the next export.
TEST_F(ShellFixture, ScriptsFindTheFileTheLastExportWrote)
{
    PlaceProgramCatalogue();
    StartFrame();
    ASSERT_TRUE(NewProject(L"lastexport.udf"));
    ASSERT_TRUE(ShellServices().runScript);
    LogPointFeature(*app, L"Post", kLat, kLon);
    LogPointFeature(*app, L"Stake", kLat + 0.001, kLon);
    Messages messages;
    messages.Answer();
    const CString script = app->m_DataFolder + L"lastexport.bas";
    {
        CTextFile f;
        ASSERT_TRUE(f.Open(script, CFile::modeCreate | CFile::modeWrite));
        // The script writes the name over the value the test stores first.
        f.WriteString(L"f = orva_getsysfiles()\n"
                      L"x = orva_setregistryvalue(\"Probe\", \"Export\", f[4])\n");
        f.Close();
    }
    auto lastExport = [&]
    {
        app->WriteProfileString(L"Probe", L"Export", L"?");
        EXPECT_TRUE(ShellServices().runScript(script));
        return app->GetProfileString(L"Probe", L"Export", L"?");
    };
    // Shapefiles, one set per feature name: the last one written is Stake's.
    CString folder = ExportWith(*app, 3);
    ASSERT_TRUE(fs::exists(HostPath(folder + L"lastexport_Stake000.SHP"))) << messages.All();
    EXPECT_EQ(lastExport().CompareNoCase(folder + L"lastexport_Stake000.SHP"), 0) << Narrow(lastExport());
    // PDR, every feature in one file named after the project.
    folder = ExportWith(*app, 4);
    ASSERT_TRUE(fs::exists(HostPath(folder + L"lastexport.pdr"))) << messages.All();
    EXPECT_EQ(lastExport().CompareNoCase(folder + L"lastexport.pdr"), 0) << Narrow(lastExport());
}
