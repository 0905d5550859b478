// The Edit pop-up's commands on a shapefile layer of the application's basemap, reached through
// the map's basemap adapter: delete and insert a vertex, move it, duplicate and split the element,
// each undone where it can be; after each the shapefile is read back by GDAL's ogrinfo.
#include "MapTestUtil.h"

#include "basemap/tests/TestBasemapServices.h"
#include "basemap/CBasemap.h"
#include "basemap/CVectorLayer.h"
#include "core/DevicePath.h"
#include "mapcontrol/CBasemapMapAdapter.h"
#include "res/MapControlRes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "ui/TestDriver.h"

using namespace maptest;

namespace
{
using Line = std::vector<std::pair<double, double>>;

std::string RunCommand(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen((command + " 2>&1").c_str(), "r"))
    {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p))
            out += buffer;
        ::pclose(p);
    }
    return out;
}

bool HaveOgr()
{
    return RunCommand("ogrinfo --version").find("GDAL") != std::string::npos;
}

// The vertices of every LINESTRING that ogrinfo reads from the shapefile, in file order.
std::vector<Line> OgrLines(const std::filesystem::path& shp)
{
    const std::string text = RunCommand("ogrinfo -ro -al -q '" + shp.string() + "'");
    std::vector<Line> lines;
    const std::regex line(R"(LINESTRING \(([^)]*)\))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
    {
        Line l;
        std::stringstream points((*it)[1].str());
        std::string pair;
        while (std::getline(points, pair, ','))
        {
            double x = 0, y = 0;
            std::stringstream(pair) >> x >> y;
            l.emplace_back(x, y);
        }
        lines.push_back(l);
    }
    return lines;
}

// The program's host: the basemap reads the stylus mode (its selected vertex counts in the
// Basemap Feature and Feature Editing modes).
class MapModeHost : public CBasemapTestHost
{
public:
    int GetMapMode() override { return GetMapApp().Settings().m_StylusMode; }
};

class ShapefileEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!HaveOgr())
            GTEST_SKIP() << "GDAL's ogr2ogr and ogrinfo are not installed";
        SetBasemapHost(&host);
        basemap.m_DefaultUnits = 7;
        basemap.m_AutoPreview = false;
        Fresh();
        GetMapApp().m_pBasemap = &adapter;
        map = fx.CreateMap();
        MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    }
    // A new shapefile of one line (0,0) (40,0) (80,0) (120,0), loaded as the only layer.
    void Fresh()
    {
        if (layer)
        {
            basemap.ClearSelection();
            basemap.RemoveLayer(layer);
            layer = nullptr;
        }
        const auto folder = DevicePath::Root() / "shpedit";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const auto json = folder / "source.geojson";
        std::ofstream(json)
            << R"({"type":"FeatureCollection","features":[)"
               R"({"type":"Feature","properties":{"NAME":"fence"},"geometry":{"type":"LineString",)"
               R"("coordinates":[[0,0],[40,0],[80,0],[120,0]]}}]})";
        shp = folder / "edit.shp";
        RunCommand("ogr2ogr -f 'ESRI Shapefile' '" + shp.string() + "' '" + json.string() + "'");
        std::filesystem::remove(folder / "edit.prj");
        ASSERT_EQ(OgrLines(shp).size(), 1u);
        layer = basemap.NewLayer();
        layer->SetFullPath(L"\\shpedit\\edit.shp");
        layer->SetShown(true);
        basemap.LoadLayers(layer);
        basemap.RefreshLayerState();
        ASSERT_TRUE(layer->IsEditable());
    }
    // The shapefile as ogrinfo reads it once the layer has closed its files.
    std::vector<Line> Closed()
    {
        basemap.ClearSelection();
        basemap.UnloadLayer(layer);
        return OgrLines(shp);
    }
    void TearDown() override
    {
        map.reset();
        GetMapApp().m_pBasemap = nullptr;
        SetBasemapHost(&TestBasemapHostDefaults());
    }
    void SelectVertex(std::uint32_t element, int vertex)
    {
        ASSERT_TRUE(basemap.SetSelection(layer->GetElement(element), layer, vertex));
    }
    void Command(UINT id) { map->SendMessage(WM_COMMAND, id, 0); }

    MapFixture fx;
    MapModeHost host;
    CBasemap basemap;
    CBasemapMapAdapter adapter{basemap};
    CVectorLayer* layer = nullptr;
    std::filesystem::path shp;
    std::unique_ptr<CMapControl> map;
};
} // namespace

// Inserting a vertex renumbers the element (a one-line layer's element 1 becomes 2); the
// selection stays on that element, at the new vertex.
TEST_F(ShapefileEditTest, InsertedVertexStaysSelectedOnTheRenumberedElement)
{
    SelectVertex(1, 2);
    Command(33124);
    ASSERT_EQ(layer->GetElement(1), nullptr);
    CBasemapElement* grown = layer->GetElement(2);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown->GetPointCount(), 5u);
    EXPECT_EQ(basemap.m_SelElement, grown);
    EXPECT_EQ(basemap.m_SelLayer, layer);
    EXPECT_EQ(basemap.m_SelVertexIndex, 2);
    EXPECT_DOUBLE_EQ(basemap.m_SelVertex.x, 55.0);
    EXPECT_DOUBLE_EQ(basemap.m_SelVertex.y, 0.0);
}

// Each edit twice on a fresh file: once read back after the edit, once after the edit and its
// undo (the layer writes through buffered files, so the file is read once the layer has closed).
TEST_F(ShapefileEditTest, VertexEditsAndUndoReachTheShapefile)
{
    const Line original = {{0, 0}, {40, 0}, {80, 0}, {120, 0}};
    struct Case
    {
        const char* name;
        std::function<void()> edit;
        std::vector<Line> after;
        bool undoable;
    };
    const std::vector<Case> cases = {
        {"delete vertex 1",
         [this]
         {
             SelectVertex(1, 1);
             Command(33123);
         },
         {{{0, 0}, {80, 0}, {120, 0}}},
         true},
        {"insert vertex before vertex 2 (25 units toward vertex 1)",
         [this]
         {
             SelectVertex(1, 2);
             Command(33124);
         },
         {{{0, 0}, {40, 0}, {55, 0}, {80, 0}, {120, 0}}},
         true},
        {"drag vertex 3 up by 20 units",
         [this]
         {
             map->SendMessage(WM_COMMAND, 32855, 0);
             SelectVertex(1, 3);
             const CPoint from = map->WorldToDevice(120, 0);
             CTestDriver::StylusDown(map.get(), from);
             CTestDriver::StylusMove(map.get(), CPoint(from.x, from.y - 10));
             CTestDriver::StylusMove(map.get(), CPoint(from.x, from.y - 20));
             CTestDriver::StylusUp(map.get(), CPoint(from.x, from.y - 20));
             map->SendMessage(WM_COMMAND, 32853, 0);
         },
         {{{0, 0}, {40, 0}, {80, 0}, {120, 20}}},
         true},
        {"duplicate 10 units north-east",
         [this]
         {
             SelectVertex(1, 0);
             Command(33136);
         },
         {original, {{10, 10}, {50, 10}, {90, 10}, {130, 10}}},
         true},
        {"split at vertex 2",
         [this]
         {
             SelectVertex(1, 2);
             Command(33126);
         },
         {{{0, 0}, {40, 0}, {80, 0}}, {{80, 0}, {120, 0}}},
         false},
    };
    for (const Case& c : cases)
    {
        Fresh();
        c.edit();
        EXPECT_EQ(Closed(), c.after) << c.name;
        if (!c.undoable)
            continue;
        Fresh();
        c.edit();
        Command(33137);
        EXPECT_EQ(Closed(), std::vector<Line>{original}) << c.name << ", undone";
    }
}

// The Move Basemap Point dialog on the layer: vertex 3 moved to (120, 30), read back by ogrinfo.
TEST_F(ShapefileEditTest, MoveBasemapPointDialogWritesTheShapefile)
{
    CVectorLayerVertices vertices(*layer);
    GetMapApp().confirmDontAsk = [](const CString&) { return IDYES; };
    // The dialog opens with the choice stored last time (another test may have left "shift the
    // entire feature"): the point alone is chosen, as the user does.
    CTestDriver::OnDialog(IDD_MOVE_BASEMAP_POINT,
                          [](CWnd* dlg)
                          {
                              CTestDriver::PressButton(dlg, IDC_MBP_MOVE_POINT);
                              dlg->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CMoveBasemapPointDlg dialog(GridPosition(120, 30, 0), 3, 1, &vertices, nullptr);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    GetMapApp().confirmDontAsk = nullptr;
    EXPECT_EQ(Closed(), (std::vector<Line>{{{0, 0}, {40, 0}, {80, 0}, {120, 30}}}));
}
