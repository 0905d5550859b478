// Exported files read back, through the program: the demo project's pond exported as a shapefile
// is a ring closed once (ogrinfo) with a projection file beside each shapefile and nowhere else;
// a point name with a euro sign and a dash comes back as the note of the CR5 file that File Export
// wrote, added as a basemap layer.
#include "TestPaths.h"
#include "ShellTestUtil.h"

#include "basemap/CBasemap.h"
#include "basemap/CBasemapAttrTable.h"
#include "basemap/CVectorLayer.h"
#include "basemapui/CMapLayersDlg.h"
#include "export/CFileExportDlg.h"
#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "res/BasemapUiRes.h"
#include "res/ExportRes.h"

#include "core/DevicePath.h"
#include "core/FileApi.h"
#include "core/FileFaults.h"
#include "core/Registry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace
{
namespace fs = std::filesystem;

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class ExportFiles : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        PlaceProgramCatalogue();
        CTestDriver::OnDialog(
            IDD_MESSAGEBOX,
            [this](CWnd* w)
            {
                auto* box = static_cast<CMessageBoxDlg*>(w);
                messages.push_back(box->m_strText);
                if (whileShown)
                    whileShown(box->m_strText);
                box->EndDialog(IDOK);
            },
            0);
    }
    // File > Export with a format, "Overwite existing files" and Export, then Close. Returns the
    // output folder the dialog showed.
    CString Export(int format)
    {
        app->WriteProfileInt(L"Persist", L"ExpFmt", format);
        CString folder;
        CTestDriver::OnDialog(IDD_FILE_EXPORT,
                              [&](CWnd* w)
                              {
                                  folder = CTestDriver::GetText(w, IDC_FE_FOLDER);
                                  CTestDriver::PressButton(w, IDC_FE_OVERWRITE);
                                  CTestDriver::PressButton(w, IDC_FE_EXPORT);
                                  static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                              });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_EXPORT);
        return folder;
    }
    std::string AllMessages() const
    {
        std::string all;
        for (const CString& m : messages)
            all += DevicePath::WideToUtf8(m.Str()) + "\n--\n";
        return all;
    }
    void TearDown() override
    {
        // A run of the whole program ends as File > Exit ends it, once the start-up splash (closed by
        // its own timer) has gone.
        if (started)
        {
            const auto splashGone = startedAt + std::chrono::milliseconds(2700);
            PumpUntil([&] { return std::chrono::steady_clock::now() > splashGone; }, std::chrono::seconds(5));
            app->ExitInstance();
        }
        ShellFixture::TearDown();
    }
    std::vector<CString> messages;
    // What a test looks at while a message box is up (its text given).
    std::function<void(const CString&)> whileShown;
    bool started = false;
    std::chrono::steady_clock::time_point startedAt;
};
} // namespace

// The demo's pond was logged with its last point on its first. Exported as a shapefile its ring
// repeats the first vertex once, at the end, and no vertex follows itself. Every projection file of
// the export folder stands beside a shapefile the export wrote.
TEST_F(ExportFiles, ThePondIsARingClosedOnceWithProjectionFilesOnlyBesideItsShapefiles)
{
    if (std::system("command -v ogrinfo > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "GDAL's ogrinfo is not installed";
    // The demo device root as ./run.sh makes it, and its project opened as on the command line.
    const fs::path root = std::getenv("ORVA_ROOT");
    fs::remove(root / "Built-in Storage" / "ORVA" / "Demo.UDF");
    RegFlushKey(HKEY_CURRENT_USER);
    ASSERT_EQ(std::system(ORVA_DEMO_ROOT_EXE " > /dev/null"), 0);
    RegReloadStore();
    app->WriteProfileInt(L"Persist", L"NoGps", 1);
    app->m_pszRunningName = nullptr;
    app->m_arguments = {CString(L"Demo.UDF")};
    started = true;
    startedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(app->InitInstance());
    ASSERT_TRUE(PumpUntil([&] { return app->IsProjectOpen(); }, std::chrono::seconds(20)));
    // The export folder the dialog will show holds nothing of earlier exports.
    const CString exportFolder = CFileExportDlg::s_ExportFolder.IsEmpty() ? app->m_DataFolder + L"Export"
                                                                          : CFileExportDlg::s_ExportFolder;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(HostPath(exportFolder), ec))
        fs::remove_all(entry.path(), ec);
    const CString folder = Export(3);
    ASSERT_FALSE(folder.IsEmpty());
    const fs::path exported = HostPath(folder);

    const std::string pond = HostCommandOutput("ogrinfo -ro -al -q '" + (exported / "Demo_Pond000.SHP").string() + "'");
    std::smatch ring;
    ASSERT_TRUE(std::regex_search(pond, ring, std::regex(R"(POLYGON \(\(([^)]*)\)\))"))) << pond;
    std::vector<std::string> vertices;
    std::stringstream list(ring[1].str());
    for (std::string vertex; std::getline(list, vertex, ',');)
        vertices.push_back(vertex);
    // Four corners and the closing vertex.
    ASSERT_EQ(vertices.size(), 5u) << pond;
    EXPECT_EQ(vertices.front(), vertices.back());
    for (size_t i = 1; i < vertices.size(); ++i)
        EXPECT_NE(vertices[i], vertices[i - 1]) << "vertex " << i << " repeats the one before it";

    std::set<std::string> shapefiles, projections;
    for (const auto& entry : fs::directory_iterator(exported))
    {
        const std::string ext = Upper(entry.path().extension().string());
        if (ext == ".SHP")
            shapefiles.insert(entry.path().stem().string());
        else if (ext == ".PRJ")
            projections.insert(entry.path().stem().string());
    }
    EXPECT_EQ(shapefiles, (std::set<std::string>{"Demo_Path000", "Demo_Pond000", "Demo_Tree000"}));
    EXPECT_EQ(projections, shapefiles) << AllMessages();
}

// A point named with a euro sign and an en dash, exported to a CR5 file (one file named after the
// project) and that file added in Map Layers: the layer's note is the name as it was logged.
TEST_F(ExportFiles, CR5NoteKeepsItsEuroSignAndDash)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"notes.udf"));
    COrvaFieldDoc* doc = app->GetActiveDoc();
    CLogFeature post(MakeUdfRecord<CUdfFeatureRecord>());
    post->m_strName = L"Post";
    post->m_nKind = UDF_KIND_POINT;
    const double rad = 3.14159265358979323846 / 180.0;
    const CString name = L"Gate \u20AC5 \u2013 N";
    doc->m_LogTarget.Reset();
    doc->m_LogTarget.m_nMode = 1;
    ASSERT_NE(
        app->LogPointToFeature(post, 47.6 * rad, -122.33 * rad, 50.0, 0, name, 0, 1, 2, true, true, 0, 0),
        nullptr);
    doc->m_LogTarget.Reset();
    const CString folder = Export(1);
    const CString cr5 = folder + L"notes.cr5";
    ASSERT_TRUE(fs::exists(HostPath(cr5))) << AllMessages();

    CMapLayersDlg::s_bAskToSave = false;
    CTestDriver::OnDialog(IDD_MAP_LAYERS,
                          [&](CWnd* w)
                          {
                              CTestDriver::OnDialog(IDD_FILE_DIALOG,
                                                    [&](CWnd* f)
                                                    {
                                                        // To the top folder, then the path below it.
                                                        CTestDriver::SetText(f, IDC_FILE_NAME, L"\\");
                                                        CTestDriver::PressButton(f, IDC_FILE_OK);
                                                        CTestDriver::SetText(f, IDC_FILE_NAME, cr5.Mid(1));
                                                        CTestDriver::PressButton(f, IDC_FILE_OK);
                                                    });
                              CTestDriver::PressButton(w, IDC_ML_ADD);
                              static_cast<CDialog*>(w)->EndDialog(IDOK);
                          });
    View()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
    CBasemap* basemap = CBasemap::GetApp();
    ASSERT_NE(basemap, nullptr);
    ASSERT_EQ(basemap->GetLayers().size(), 1u) << AllMessages();
    CVectorLayer* layer = basemap->GetLayers().front();
    ASSERT_TRUE(layer->m_Loaded) << AllMessages();
    ASSERT_NE(layer->m_AttrTable, nullptr);
    CString note;
    ASSERT_TRUE(layer->m_AttrTable->FormatValue(note, 1, L"Note"));
    EXPECT_EQ(note, name) << DevicePath::WideToUtf8(note.Str());
    basemap->RemoveLayer(layer);
}

// An export whose file cannot be written (the card fails its write) says so once, with the file's
// name, writes no projection file beside it and leaves the last export file as it was.
TEST_F(ExportFiles, AFailedWriteIsToldOnceAndLeavesNoProjectionFileNorLastExport)
{
    app->WriteProfileInt(L"Persist", L"NoGps", 1);
    StartFrame();
    ASSERT_TRUE(NewProject(L"exportfail.udf"));
    COrvaFieldDoc* doc = app->GetActiveDoc();
    CLogFeature tree = NewFeatureToLog(*doc, L"Tree", UDF_KIND_POINT);
    ASSERT_TRUE(LogPointInto(*doc, tree, 47.61, -122.31, 2000));
    app->WriteProfileString(L"Persist", L"Op_FileExport", L"\\earlier.txt");
    const CString exportFolder = CFileExportDlg::s_ExportFolder.IsEmpty() ? app->m_DataFolder + L"Export"
                                                                          : CFileExportDlg::s_ExportFolder;
    std::error_code ec;
    fs::create_directories(HostPath(exportFolder), ec);
    for (const auto& entry : fs::directory_iterator(HostPath(exportFolder), ec))
        fs::remove_all(entry.path(), ec);
    for (const int format : {0, 3}) // one text file; shapefiles, one set a layout
    {
        SCOPED_TRACE(format);
        messages.clear();
        {
            FileFaults::Scope armed(HostPath(exportFolder));
            FileFaults::FailNth(FileFaults::Op::Write, 1);
            Export(format);
        }
        std::vector<std::string> told;
        for (const CString& m : messages)
            if (m.Find(L"Write Error") >= 0 || m == LoadResString(IDS_EXPORT_ERROR))
                told.push_back(DevicePath::WideToUtf8(m.Str()));
        EXPECT_EQ(told.size(), 1u) << AllMessages();
        for (const auto& entry : fs::directory_iterator(HostPath(exportFolder), ec))
            EXPECT_NE(Upper(entry.path().extension().string()), ".PRJ") << entry.path();
        EXPECT_EQ(app->GetProfileString(L"Persist", L"Op_FileExport", L""), CString(L"\\earlier.txt"));
    }
}

// A shapefile export of three lines shows how far it has come ("Exporting files..."). Cancel pressed
// while the second file's overwrite question is up (answered OK, which passes that file by) ends
// the export in the third file: the first set stays whole (ogrinfo reads its line), the older
// second set stays byte for byte, nothing of the third is left, no temporary file stays beside
// them, and the summary counts the one set written.
TEST_F(ExportFiles, CancelKeepsTheWholeSetsAndLeavesNoPartOfTheOneItCut)
{
    if (!HostHasTool("ogrinfo"))
        GTEST_SKIP() << "GDAL's ogrinfo is not installed";
    app->WriteProfileInt(L"Persist", L"NoGps", 1);
    StartFrame();
    ASSERT_TRUE(NewProject(L"cut.udf"));
    COrvaFieldDoc* doc = app->GetActiveDoc();
    int k = 0;
    for (const wchar_t* name : {L"Alpha", L"Bravo", L"Charlie"})
    {
        CLogFeature line = NewFeatureToLog(*doc, name, UDF_KIND_LINE);
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(LogPointInto(*doc, line, 47.61 + 0.001 * i, -122.31 + 0.01 * k, 2000 + 10 * k + i));
        ++k;
    }
    const CString exportFolder = CFileExportDlg::s_ExportFolder.IsEmpty() ? app->m_DataFolder + L"Export"
                                                                          : CFileExportDlg::s_ExportFolder;
    const fs::path folder = HostPath(exportFolder);
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (const auto& entry : fs::directory_iterator(folder, ec))
        fs::remove_all(entry.path(), ec);
    for (const char* ext : {".SHP", ".SHX", ".DBF"})
        std::ofstream(folder / (std::string("cut_Bravo000") + ext), std::ios::binary) << "older " << ext;
    auto listing = [&]
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(folder))
        {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().filename().string()] =
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return files;
    };
    const auto older = listing();

    bool pressed = false;
    whileShown = [&](const CString& text)
    {
        if (text.Find(L"cut_Bravo000") < 0)
            return;
        CWnd* progress = CWnd::FindWindow(nullptr, L"Exporting files...");
        ASSERT_NE(progress, nullptr) << "no progress display while the export runs";
        pressed = CTestDriver::PressButton(progress, IDCANCEL) != FALSE;
    };
    {
        ProgressShownAtOnce atOnce;
        app->WriteProfileInt(L"Persist", L"ExpFmt", 3);
        CTestDriver::OnDialog(IDD_FILE_EXPORT,
                              [&](CWnd* w)
                              {
                                  CTestDriver::PressButton(w, IDC_FE_EXPORT);
                                  static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                              });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_EXPORT);
    }
    whileShown = nullptr;
    EXPECT_TRUE(pressed);
    EXPECT_EQ(CWnd::FindWindow(nullptr, L"Exporting files..."), nullptr);

    const auto after = listing();
    std::set<std::string> names;
    for (const auto& [name, content] : after)
        names.insert(Upper(name));
    // A projection file may stand beside the whole set only.
    names.erase("CUT_ALPHA000.PRJ");
    EXPECT_EQ(names, (std::set<std::string>{"CUT_ALPHA000.DBF", "CUT_ALPHA000.SHP", "CUT_ALPHA000.SHX",
                                            "CUT_BRAVO000.DBF", "CUT_BRAVO000.SHP", "CUT_BRAVO000.SHX"}))
        << AllMessages();
    for (const auto& [name, content] : older)
        EXPECT_EQ(after.count(name) ? after.at(name) : std::string(), content) << name;
    const std::string alpha =
        HostCommandOutput("ogrinfo -ro -al -q '" + (folder / "cut_Alpha000.SHP").string() + "'");
    std::smatch line;
    ASSERT_TRUE(std::regex_search(alpha, line, std::regex(R"(LINESTRING \(([^)]*)\))"))) << alpha;
    EXPECT_EQ(std::count(line[1].first, line[1].second, ','), 3) << alpha;
    EXPECT_NE(AllMessages().find("Wrote 4 point(s) in 1 file(s) to directory"), std::string::npos)
        << AllMessages();
}

// A first run: no settings at all and a device root without the program's catalogue; the demo
// project (made in a root of its own) is put into the data folder. The program starts (the first
// Settings dialog answered OK), opens the project and exports it as shapefiles: the start has put
// the catalogue into the program folder, and when the export's summary is up every shapefile
// already has its projection file, which GDAL's gdalsrsinfo reads as WGS 84 degrees.
TEST_F(ExportFiles, AFirstRunExportWritesProjectionFilesThatGdalReads)
{
    if (!HostHasTool("ogrinfo") || !HostHasTool("gdalsrsinfo"))
        GTEST_SKIP() << "GDAL's tools are not installed";
    const fs::path root = std::getenv("ORVA_ROOT");
    wchar_t module[260] = {};
    GetModuleFileName(nullptr, module, 260);
    const CString programFolder = CString(module).Left(CString(module).ReverseFind(L'\\') + 1);
    fs::remove(HostPath(programFolder + L"ProjCsBD.BIN"));
    {
        const fs::path demo = root.parent_path() / (root.filename().string() + "-demo");
        const std::string make = "ORVA_ROOT='" + demo.string() + "' " ORVA_DEMO_ROOT_EXE " > /dev/null";
        ASSERT_EQ(std::system(make.c_str()), 0);
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(demo / "Built-in Storage" / "ORVA", ec))
            fs::copy_file(entry.path(), root / "Built-in Storage" / "ORVA" / entry.path().filename(),
                          fs::copy_options::overwrite_existing, ec);
        fs::remove_all(demo, ec);
    }
    ASSERT_EQ(app->GetProfileInt(L"Persist", L"Been here", 0), 0) << "a first run";
    int firstSettings = 0;
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [&](CWnd* w)
                          {
                              ++firstSettings;
                              PressOk(w);
                          });
    app->m_NoGps = true;
    app->m_pszRunningName = nullptr;
    app->m_arguments = {CString(L"Demo.UDF")};
    started = true;
    startedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(app->InitInstance());
    ASSERT_TRUE(PumpUntil([&] { return app->IsProjectOpen(); }, std::chrono::seconds(20)));
    EXPECT_EQ(firstSettings, 1);
    EXPECT_TRUE(fs::is_regular_file(HostPath(programFolder + L"ProjCsBD.BIN"))) << "the start installs the catalogue";

    const CString exportFolder = CFileExportDlg::s_ExportFolder.IsEmpty() ? app->m_DataFolder + L"Export"
                                                                          : CFileExportDlg::s_ExportFolder;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(HostPath(exportFolder), ec))
        fs::remove_all(entry.path(), ec);
    // The sets and projection files in the folder when the summary is shown.
    std::set<std::string> shapefiles, projections;
    whileShown = [&](const CString& text)
    {
        if (text.Find(L"point(s) in") < 0)
            return;
        for (const auto& entry : fs::directory_iterator(HostPath(exportFolder)))
        {
            const std::string ext = Upper(entry.path().extension().string());
            if (ext == ".SHP")
                shapefiles.insert(entry.path().stem().string());
            else if (ext == ".PRJ")
                projections.insert(entry.path().stem().string());
        }
    };
    const CString folder = Export(3);
    ASSERT_FALSE(folder.IsEmpty());
    EXPECT_EQ(shapefiles, (std::set<std::string>{"Demo_Path000", "Demo_Pond000", "Demo_Tree000"}));
    EXPECT_EQ(projections, shapefiles) << AllMessages();
    for (const std::string& name : projections)
    {
        const std::string srs =
            HostCommandOutput("gdalsrsinfo -o proj4 '" + (fs::path(HostPath(folder)) / (name + ".PRJ")).string() + "'");
        EXPECT_NE(srs.find("+proj=longlat +datum=WGS84"), std::string::npos) << name << ": " << srs;
    }
}
