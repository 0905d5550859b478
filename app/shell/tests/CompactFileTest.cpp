// Compact File on the map's Edit menu in the program, on a shapefile layer whose element the user
// tapped: answered No it compacts nothing, says nothing and leaves the layer as it was loaded;
// answered Yes it compacts and says so; a compaction that cannot write its files says that it
// failed; the compacted table is dated today and keeps its code page. The files are read back with
// GDAL's ogrinfo.
#include "BasemapRoad.h"
#include "ShellTestUtil.h"

#include "basemap/CBasemap.h"
#include "basemap/CVectorLayer.h"
#include "foundation/MessageDialogs.h"
#include "mapcontrol/CMapControl.h"
#include "shell/CMainSettingsDlg.h"
#include "shell/ShellServices.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

namespace
{
namespace fs = std::filesystem;

bool HaveGdal()
{
    return std::system("command -v ogr2ogr > /dev/null 2>&1") == 0 &&
           std::system("command -v ogrinfo > /dev/null 2>&1") == 0;
}

// Squares of 100 m side by side in grid metres (UTM zone 33), with a number field.
std::string Squares(int count)
{
    std::string json = R"({"type":"FeatureCollection","features":[)";
    for (int i = 0; i < count; ++i)
    {
        const int x = 601000 + 100 * i;
        char feature[400];
        std::snprintf(
            feature, sizeof feature,
            R"(%s{"type":"Feature","properties":{"VAL":%d},"geometry":{"type":"Polygon",)"
            R"("coordinates":[[[%d,5339000],[%d,5339100],[%d,5339100],[%d,5339000],[%d,5339000]]]}})",
            i ? "," : "", i + 1, x, x, x + 100, x + 100, x);
        json += feature;
    }
    return json + "]}";
}

class CompactFileRoad : public ShellFixture
{
protected:
    // A project in UTM zone 33 with a shapefile layer of two squares, loaded, shown and active, and
    // the first square picked by a tap in the Basemap Feature mode. before: what the program does
    // first (another project made).
    void StartWithSquarePicked(const std::function<void()>& before = nullptr, int squares = 2)
    {
        app->WriteProfileInt(L"Persist", L"NoGps", 1);
        ASSERT_NO_FATAL_FAILURE(StartFrame());
        if (before)
            ASSERT_NO_FATAL_FAILURE(before());
        ASSERT_TRUE(NewProject(L"compact.udf"));
        {
            CMainSettingsDlg dlg(app->GetMainFrame());
            ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 33");
        }
        shp = app->m_DataFolder + L"squares.shp";
        ASSERT_TRUE(MakeShapefile(shp, Squares(squares)));
        basemap = CBasemap::GetApp();
        ASSERT_NE(basemap, nullptr);
        layer = basemap->NewLayer();
        layer->SetFullPath(shp);
        layer->SetShown(true);
        basemap->LoadLayers(layer);
        ASSERT_TRUE(layer->m_Loaded);
        basemap->RefreshLayerState();
        app->m_BasemapVisible = true;
        basemap->SetVisible(true);
        basemap->SetActiveLayer(layer, false);
        map = View()->GetMap();
        ASSERT_NE(map, nullptr);
        app->SetStylusMode(1);
        app->m_DockedAttr = false;
        ASSERT_TRUE(map->ZoomToBox(CBoundingBox(600950.0, 601250.0, 5338950.0, 5339150.0)));
        ASSERT_NO_FATAL_FAILURE(PickSquare());
    }
    // A tap inside the first square, once the basemap has drawn (its pass lays out what a tap
    // picks).
    void PickSquare()
    {
        map->UpdateWindow();
        const int before = basemap->m_CompletionsPosted.load();
        basemap->RequestDraw();
        ASSERT_TRUE(BasemapPassEnded(*basemap, before, std::chrono::seconds(30)));
        CTestDriver::DispatchPending();
        CTestDriver::Tap(map, map->GetTransformer().WorldToDevice(601030.0, 5339030.0));
        CTestDriver::DispatchPending();
        ASSERT_NE(basemap->m_SelElement, nullptr);
    }
    // The map's Edit menu (the command a tap on the selected vertex posts), then its "Compact
    // File..." item. Every message box is kept and answered with answerQuestion for questions.
    void CompactFile(int answerQuestion, const std::function<void()>& whileAsked = nullptr)
    {
        CTestDriver::OnDialog(
            IDD_MESSAGEBOX,
            [this, answerQuestion, whileAsked](CWnd* w)
            {
                auto* box = static_cast<CMessageBoxDlg*>(w);
                messages.push_back(box->m_strText);
                const bool question = box->m_strText.Find(L"?") >= 0;
                if (question && whileAsked)
                    whileAsked();
                box->EndDialog(question ? answerQuestion : IDOK);
            },
            0);
        int menus = 0;
        CTestDriver::OnText(L"Compact File...",
                            [&](CWnd* menu)
                            {
                                ++menus;
                                EXPECT_TRUE(CTestDriver::TapMenuItem(menu, L"Compact File..."));
                            });
        map->SendMessage(WM_COMMAND, 33127, 0);
        CTestDriver::DispatchPending();
        EXPECT_EQ(menus, 1);
    }
    int FeatureCount() const
    {
        const std::string info = HostCommandOutput("ogrinfo -so -al '" + HostPath(shp) + "'");
        const size_t at = info.find("Feature Count: ");
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 15);
    }

    CString shp;
    CBasemap* basemap = nullptr;
    CVectorLayer* layer = nullptr;
    CMapControl* map = nullptr;
    std::vector<CString> messages;
};

const wchar_t kNotNeeded[] = L"This basemap does not need to be compacted";
} // namespace

// Answered No: the question is the only message and the layer is the one loaded before (it is not
// read again: a file of three squares put in its place since then is not seen).
TEST_F(CompactFileRoad, AnsweredNoNothingIsCompactedShownOrReloaded)
{
    if (!HaveGdal())
        GTEST_SKIP() << "GDAL's tools are not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquarePicked());
    const CString other = app->m_DataFolder + L"three.shp";
    ASSERT_TRUE(MakeShapefile(other, Squares(3)));
    for (const char* ext : {".shp", ".shx", ".dbf"})
    {
        const std::string from = HostPath(other), to = HostPath(shp);
        fs::rename(from.substr(0, from.size() - 4) + ext, to.substr(0, to.size() - 4) + ext);
    }
    ASSERT_EQ(layer->m_ElementCount, 2);

    CompactFile(IDNO);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].Find(kNotNeeded), -1);
    EXPECT_TRUE(layer->m_Loaded);
    EXPECT_EQ(layer->m_ElementCount, 2) << "the layer was read again";
    EXPECT_EQ(FeatureCount(), 3) << "the files were rewritten";
}

// Answered Yes: compacted and reported (956). A compaction that cannot write its new files (a
// folder stands where the first of them goes) leaves the files as they were and reports 957.
TEST_F(CompactFileRoad, AnsweredYesTheOutcomeIsReported)
{
    if (!HaveGdal())
        GTEST_SKIP() << "GDAL's tools are not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquarePicked());
    CompactFile(IDYES);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].Find(kNotNeeded), -1);
    EXPECT_NE(messages[1].Find(L"Basemap has been successfully compacted."), -1);
    EXPECT_TRUE(layer->m_Loaded);
    EXPECT_EQ(layer->m_ElementCount, 2);
    EXPECT_EQ(FeatureCount(), 2);

    ASSERT_NO_FATAL_FAILURE(PickSquare());
    const std::string host = HostPath(shp);
    const std::string blocker = host.substr(0, host.size() - 4) + "~compact.SHP";
    fs::create_directory(blocker);
    messages.clear();
    CompactFile(IDYES);
    fs::remove(blocker); // later tests compact in the same data folder
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].Find(L"Error compacting Basemap file."), -1);
    EXPECT_EQ(FeatureCount(), 2);
}

// Compact File on a layer of many records shows how far it has come ("Compacting..." with the
// file's name). Cancel part way leaves the three files byte for byte as they were, with nothing
// beside them (GDAL still reads every square), says nothing after the two questions and keeps the
// layer loaded.
TEST_F(CompactFileRoad, CancelledPartWayLeavesTheFilesAsTheyWere)
{
    if (!HaveGdal())
        GTEST_SKIP() << "GDAL's tools are not installed";
    // Enough squares that the optimised build's compaction runs for several of the progress
    // display's looks (a tap cannot come faster than a timer's tick).
    ASSERT_NO_FATAL_FAILURE(StartWithSquarePicked(nullptr, 3000));
    const std::string host = HostPath(shp);
    const std::string base = host.substr(0, host.size() - 4);
    auto files = [&]
    {
        std::map<std::string, std::string> kept;
        for (const auto& entry : fs::directory_iterator(fs::path(host).parent_path()))
            if (entry.path().filename().string().rfind("squares", 0) == 0)
            {
                std::ifstream in(entry.path(), std::ios::binary);
                kept[entry.path().filename().string()] =
                    std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        return kept;
    };
    const auto before = files();
    for (const char* name : {"squares.shp", "squares.shx", "squares.dbf"})
        ASSERT_EQ(before.count(name), 1u) << name;
    {
        CancelProgressAt cancel(L"Compacting...", 30);
        CompactFile(IDYES);
        EXPECT_TRUE(cancel.Pressed());
        EXPECT_LT(cancel.PressedAt(), 100);
        EXPECT_EQ(cancel.Message(), CString(L"squares.shp"));
    }
    // The two questions (not needed, and the layer's size), then nothing.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].Find(L"Compacting a shapefile might take some time"), -1);
    EXPECT_TRUE(files() == before) << "the files changed or another file was left beside them";
    EXPECT_TRUE(layer->m_Loaded);
    EXPECT_EQ(layer->m_ElementCount, 3000);
    EXPECT_EQ(CWnd::FindWindow(nullptr, L"Compacting..."), nullptr);
    EXPECT_TRUE(app->GetMainFrame()->IsWindowEnabled());
    EXPECT_EQ(FeatureCount(), 3000);
    // The map still draws: a square is picked on it again.
    ASSERT_NO_FATAL_FAILURE(PickSquare());
}

// The compacted table is dated today as dBASE readers count years (ogrinfo reads its last update)
// and keeps the code page it stated before, so the text reads as it did.
TEST_F(CompactFileRoad, CompactedTableIsDatedTodayAndKeepsItsCodePage)
{
    if (!HaveGdal())
        GTEST_SKIP() << "GDAL's tools are not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquarePicked());
    const std::string host = HostPath(shp);
    const std::string dbf = host.substr(0, host.size() - 4) + ".dbf";
    auto metadata = [&](const std::string& key)
    {
        const std::string info = HostCommandOutput("ogrinfo -ro -so -al -mdd all '" + dbf + "'");
        const size_t at = info.find(key + "=");
        return at == std::string::npos
                   ? std::string()
                   : info.substr(at + key.size() + 1, info.find('\n', at) - at - key.size() - 1);
    };
    const std::string encoding = metadata("ENCODING_FROM_LDID");
    ASSERT_FALSE(encoding.empty()) << "ogr2ogr states the code page of the tables it writes";
    // An old date in the file, so that a header that was not written anew shows.
    {
        std::fstream file(dbf, std::ios::in | std::ios::out | std::ios::binary);
        const char old[3] = {99, 1, 2};
        file.seekp(1);
        file.write(old, 3);
    }
    ASSERT_EQ(metadata("DBF_DATE_LAST_UPDATE"), "1999-01-02");
    auto today = []
    {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        char text[32];
        std::snprintf(text, sizeof text, "%04u-%02u-%02u", unsigned(now.wYear), unsigned(now.wMonth),
                      unsigned(now.wDay));
        return std::string(text);
    };

    const std::string before = today();
    CompactFile(IDYES);
    const std::string after = today();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].Find(L"Basemap has been successfully compacted."), -1) << messages[1].GetString();
    const std::string date = metadata("DBF_DATE_LAST_UPDATE");
    EXPECT_TRUE(date == before || date == after) << date;
    EXPECT_EQ(metadata("ENCODING_FROM_LDID"), encoding);
    EXPECT_EQ(FeatureCount(), 2);
}

// A script opens another project (whose configuration replaces the layers) while Compact File's
// question is up: the answer Yes then compacts nothing, the program says that the layer is gone,
// and the layer freed by the other project is never touched (the sanitizer build checks).
TEST_F(CompactFileRoad, AProjectOpenedWhileTheQuestionIsUpLeavesTheGoneLayerAlone)
{
    if (!HaveGdal())
        GTEST_SKIP() << "GDAL's tools are not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquarePicked(
        [this]
        {
            // Another project with a configuration of its own.
            ASSERT_TRUE(NewProject(L"other.udf"));
            CTestDriver::OnDialog(IDD_MAP_LAYERS,
                                  [](CWnd* w)
                                  {
                                      CTestDriver::OnDialog(
                                          IDD_BASEMAP_OPTIONS_FILE,
                                          [](CWnd* o) { RoadChooseFile(o, IDC_BOF_SAVE_AS, L"other"); });
                                      CTestDriver::PressButton(w, IDC_ML_CONFIG);
                                      RoadPress(w, IDOK);
                                  });
            app->GetMainFrame()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
            ASSERT_EQ(app->m_BasemapConfigName.CompareNoCase(L"other.BMC"), 0);
        }));
    const CString script = app->m_DataFolder + L"switch.bas";
    std::ofstream(HostPath(script), std::ios::binary) << "x = orva_udf_openproject(\"other.udf\")\n";
    CompactFile(IDYES, [&] { EXPECT_TRUE(ShellServices().runScript(script)); });
    EXPECT_NE(app->GetActiveDoc()->m_UdfFile.m_strPath.Find(L"other"), -1) << "the script opened no project";
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].Find(kNotNeeded), -1);
    EXPECT_EQ(messages[1], CString(L"The layer is no longer on the map."));
    EXPECT_EQ(FeatureCount(), 2);
}
