// The Edit pop-up's commands on a project file and on a basemap layer: delete, insert and split at
// a vertex, duplicate, snapping and undo, each checked in the model, on the map and (for logged
// data) in the project reopened from its file.
#include "MapTestUtil.h"
#include "TestMapBasemap.h"

#include "core/DevicePath.h"
#include "project/ProjectApp.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace maptest;

namespace
{
// Map coordinates of a feature's points, in order.
std::vector<std::pair<double, double>> Coords(const CUdfFeatureRecord* f)
{
    std::vector<std::pair<double, double>> out;
    for (const CUdfPointRecord* p : PointsOf(f))
        out.emplace_back(std::round(p->m_dLongitude * kScale * 1e6) / 1e6, std::round(p->m_dLatitude * kScale * 1e6) / 1e6);
    return out;
}

// A basemap with one editable line element held in memory, recording its last edit as the layer
// does (one level of undo).
class LineBasemap : public CTestMapBasemap
{
public:
    bool GetSelectedPointPosition(CPoint2D& p) const override
    {
        if (vertex < 0)
            return false;
        p = line[static_cast<size_t>(vertex)];
        return true;
    }
    bool HasSelectedElement() const override { return vertex >= 0; }
    bool HasSelectedLayer() const override { return vertex >= 0; }
    bool IsSelectionEditable() const override { return editable; }
    bool IsSelectedLineOrArea() const override { return vertex >= 0; }
    void ClearSelection() override { vertex = -1; }
    bool GetSelectedVertex(std::uint32_t& element, int& v, int& count) const override
    {
        if (vertex < 0)
            return false;
        element = 7;
        v = vertex;
        count = static_cast<int>(line.size());
        return true;
    }
    bool GetVertex(int v, CPoint2D& p) const override
    {
        if (v < 0 || v >= static_cast<int>(line.size()))
            return false;
        p = line[static_cast<size_t>(v)];
        return true;
    }
    void SelectVertex(int v) override { vertex = v; }
    bool InsertVertex(std::uint32_t, int index, double x, double y) override
    {
        before = line;
        line.insert(line.begin() + index, CPoint2D(x, y));
        return true;
    }
    bool DeleteVertex(std::uint32_t, int v, bool& elementDeleted) override
    {
        before = line;
        line.erase(line.begin() + v);
        elementDeleted = line.size() < 2;
        return true;
    }
    bool CanUndo() const override { return !before.empty(); }
    bool Undo() override
    {
        line = before;
        before.clear();
        return true;
    }

    std::vector<CPoint2D> line;
    std::vector<CPoint2D> before;
    int vertex = -1;
    bool editable = true;
};

class MapEditTest : public ::testing::Test
{
protected:
    MapEditTest()
    {
        NewProject(fx, L"edit");
        GetMapApp().relocatePoint = [this](CUdfPointRecord* p, double lat, double lon, double h)
        { return RelocateInProject(fx.doc, p, lat, lon, h); };
        GetProjectApp().relocatePoint = [this](CUdfPointRecord* p, const CPointObservation& to)
        { return RelocateInProject(fx.doc, p, to.latitude, to.longitude, to.height); };
    }
    ~MapEditTest() override
    {
        map.reset();
        GetProjectApp().relocatePoint = nullptr;
        EndProject();
    }
    CUdfFeatureRecord* Log(int kind, const std::vector<std::pair<double, double>>& points, double height = 0)
    {
        return LogFeature(fx.doc, kind, points, height, kind == UDF_KIND_AREA ? L"Lot" : L"Fence");
    }
    void Show()
    {
        map = fx.CreateMap();
        MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    }
    void Select(const CUdfPointRecord* p) { map->SetSelection(CGeoPosition::FromPointRecord(p)); }
    void Command(UINT id) { map->SendMessage(WM_COMMAND, id, 0); }
    // The feature as a copy of the project file reads (the map does not hear the second
    // document meanwhile: a listener whose window has no handle hears nothing).
    std::vector<std::pair<double, double>> Stored(std::uint32_t featureId)
    {
        CProjectApp& app = GetProjectApp();
        const CString path = app.m_strProjectPath;
        std::filesystem::path host, copyHost;
        DevicePath::ToHost(path, host);
        DevicePath::ToHost(L"\\data\\reread.UDF", copyHost);
        std::filesystem::copy_file(host, copyHost, std::filesystem::copy_options::overwrite_existing);
        CWnd deaf;
        if (map)
            map->m_pOwnerWnd = &deaf;
        std::vector<std::pair<double, double>> out;
        {
            COrvaFieldDoc again;
            EXPECT_TRUE(again.OnOpenDocument(L"\\data\\reread.UDF"));
            if (const CUdfFeatureRecord* f = again.FindFeature(featureId))
                out = Coords(f);
            again.DeleteContents();
        }
        if (map)
            map->m_pOwnerWnd = map.get();
        app.m_strProjectPath = path;
        return out;
    }
    MapFixture fx;
    std::unique_ptr<CMapControl> map;
};

using Coordinates = std::vector<std::pair<double, double>>;
} // namespace

// Delete Vertex takes the selected point out and selects the next one; Undo puts it back in its
// place; on the last point the point returns at the end.
TEST_F(MapEditTest, DeleteVertexAndUndo)
{
    CUdfFeatureRecord* line = Log(UDF_KIND_LINE, {{20, 20}, {60, 40}, {100, 20}, {140, 40}});
    const std::uint32_t id = line->GetId();
    Show();
    Select(PointsOf(line)[1]);
    EXPECT_TRUE(map->IsEditCommandEnabled(33123));
    Command(33123);
    EXPECT_EQ(Coords(line), (Coordinates{{20, 20}, {100, 20}, {140, 40}}));
    ASSERT_NE(map->GetSelection(), nullptr);
    EXPECT_EQ(map->GetSelection()->m_pPointRecord, PointsOf(line)[1]) << "the next vertex is selected";
    EXPECT_EQ(Stored(id), (Coordinates{{20, 20}, {100, 20}, {140, 40}}));
    Command(33137);
    EXPECT_EQ(Coords(line), (Coordinates{{20, 20}, {60, 40}, {100, 20}, {140, 40}}));
    EXPECT_EQ(Stored(id), (Coordinates{{20, 20}, {60, 40}, {100, 20}, {140, 40}}));
    EXPECT_EQ(map->GetSelection(), nullptr);

    Select(PointsOf(line)[3]);
    Command(33123);
    EXPECT_TRUE(fx.doc.m_Undo.m_bAppend);
    Select(PointsOf(line)[0]);
    Command(33137);
    EXPECT_EQ(Coords(line), (Coordinates{{20, 20}, {60, 40}, {100, 20}, {140, 40}}));
}

// Insert Vertex puts the midpoint between the selected point and the one before it (after it for
// the first point); Undo deletes it again.
TEST_F(MapEditTest, InsertVertexAndUndo)
{
    CUdfFeatureRecord* line = Log(UDF_KIND_LINE, {{20, 20}, {60, 40}, {100, 20}}, 5.0);
    const std::uint32_t id = line->GetId();
    Show();
    Select(PointsOf(line)[0]);
    Command(33124);
    EXPECT_EQ(Coords(line), (Coordinates{{20, 20}, {40, 30}, {60, 40}, {100, 20}}));
    const CUdfPointRecord* inserted = PointsOf(line)[1];
    EXPECT_EQ(inserted->m_nQuality, UDF_SIGNAL_MANUAL);
    EXPECT_DOUBLE_EQ(inserted->m_dHeight, 5.0);
    EXPECT_EQ(Stored(id), (Coordinates{{20, 20}, {40, 30}, {60, 40}, {100, 20}}));
    Select(PointsOf(line)[3]);
    Command(33124);
    EXPECT_EQ(Coords(line), (Coordinates{{20, 20}, {40, 30}, {60, 40}, {80, 30}, {100, 20}}));
    Select(PointsOf(line)[0]); // Undo works with a logged vertex selected
    Command(33137);
    EXPECT_EQ(Coords(line), (Coordinates{{20, 20}, {40, 30}, {60, 40}, {100, 20}}));
    EXPECT_EQ(Stored(id), (Coordinates{{20, 20}, {40, 30}, {60, 40}, {100, 20}}));
}

// Split At Vertex: refused at the ends of a line, on a two-point line and a three-point area; at
// the second point of a three-point line it makes two features.
TEST_F(MapEditTest, SplitAtVertexRules)
{
    CUdfFeatureRecord* line = Log(UDF_KIND_LINE, {{20, 20}, {60, 40}, {100, 20}});
    CUdfFeatureRecord* shortLine = Log(UDF_KIND_LINE, {{20, 100}, {60, 100}});
    CUdfFeatureRecord* triangle = Log(UDF_KIND_AREA, {{20, 200}, {60, 240}, {100, 200}});
    Show();
    const CString refused = L"Can't split element at this vertex.";
    for (const CUdfPointRecord* p : {PointsOf(line)[0], PointsOf(line)[2], PointsOf(shortLine)[1], PointsOf(triangle)[1]})
    {
        fx.services.messages.clear();
        Select(p);
        Command(33126);
        ASSERT_EQ(fx.services.messages.size(), 1u);
        EXPECT_EQ(fx.services.messages[0], refused);
    }
    const size_t before = fx.doc.m_Features.size();
    Select(PointsOf(line)[1]);
    Command(33126);
    EXPECT_EQ(fx.doc.m_Features.size(), before + 1);
    EXPECT_EQ(Coords(line), (Coordinates{{60, 40}, {100, 20}}));
    EXPECT_EQ(fx.doc.m_Undo.m_nKind, static_cast<std::uint32_t>(UNDO_NONE)) << "a split cannot be undone";
}

// Duplicate Element: a copy 10 pixels north-east (10 map units here), points "P1".."Pn" at the
// selected point's height, its feature appended once; Undo deletes the copy.
TEST_F(MapEditTest, DuplicateElementAndUndo)
{
    CUdfFeatureRecord* area = Log(UDF_KIND_AREA, {{20, 200}, {60, 240}, {100, 200}});
    PointsOf(area)[0]->m_dHeight = 3.0;
    Show();
    Select(PointsOf(area)[1]);
    const size_t before = fx.doc.m_Features.size();
    Command(33136);
    ASSERT_EQ(fx.doc.m_Features.size(), before + 1);
    const CUdfFeatureRecord* copy = fx.doc.m_Features.rbegin()->second;
    EXPECT_EQ(Coords(copy), (Coordinates{{30, 210}, {70, 250}, {110, 210}}));
    EXPECT_EQ(copy->m_nKind, UDF_KIND_AREA);
    std::vector<CString> names;
    for (const CUdfPointRecord* p : PointsOf(copy))
    {
        names.push_back(p->m_strName);
        EXPECT_DOUBLE_EQ(p->m_dHeight, 0.0) << "the selected point's height";
    }
    EXPECT_EQ(names, (std::vector<CString>{L"P1", L"P2", L"P3"}));
    const std::uint32_t copyId = copy->GetId();
    ASSERT_NE(CMapControl::FindDrawEntry(copyId), nullptr);
    EXPECT_EQ(CMapControl::FindDrawEntry(copyId)->m_positions.size(), 3u) << "each point drawn once";
    EXPECT_EQ(Stored(copyId), (Coordinates{{30, 210}, {70, 250}, {110, 210}}));
    Command(33137);
    EXPECT_EQ(fx.doc.FindFeature(copyId), nullptr);
    EXPECT_TRUE(Stored(copyId).empty());
}

// Snap to Logged Point within the snap distance (20 pixels of 0.5 units: 10 units): a point 9
// units away is taken, one 11 away is not found; never the point itself. Undo puts the vertex back.
TEST_F(MapEditTest, SnapToLoggedPoint)
{
    CUdfFeatureRecord* line = Log(UDF_KIND_LINE, {{20, 20}, {60, 40}});
    CUdfFeatureRecord* nine = Log(UDF_KIND_POINT, {{29, 20}});
    Log(UDF_KIND_POINT, {{60, 51}});
    map = fx.CreateMap();
    MapFixture::ShowWindow(*map, 0, 119, 0, 159); // half a unit per pixel
    double px, py;
    map->GetPixelSize(px, py);
    ASSERT_NEAR(py, 0.5, 1e-9);
    Select(PointsOf(line)[0]);
    Command(33131);
    EXPECT_EQ(Coords(line), (Coordinates{{29, 20}, {60, 40}}));
    Select(PointsOf(line)[1]);
    fx.services.messages.clear();
    Command(33131);
    ASSERT_EQ(fx.services.messages.size(), 1u);
    EXPECT_EQ(fx.services.messages[0], CString(L"No points found. Move basemap point closer to the desired location."));
    Select(PointsOf(line)[0]);
    Command(33137);
    EXPECT_EQ(Coords(line), (Coordinates{{20, 20}, {60, 40}}));
    (void)nine;
}

// On a basemap line: Insert Vertex 25 pixels toward a far neighbour, the midpoint of a near one;
// Undo takes the basemap's edit first, then (with a logged vertex selected) the document's.
TEST_F(MapEditTest, BasemapVertexEditsAndUndoOrder)
{
    LineBasemap basemap;
    basemap.line = {CPoint2D(0, 0), CPoint2D(100, 0), CPoint2D(120, 0)};
    GetMapApp().m_pBasemap = &basemap;
    CUdfFeatureRecord* line = Log(UDF_KIND_LINE, {{20, 200}, {60, 240}, {100, 200}});
    Show();
    basemap.vertex = 0;
    Command(33124);
    ASSERT_EQ(basemap.line.size(), 4u);
    EXPECT_NEAR(basemap.line[1].x, 25, 1e-9) << "25 pixels from the selected vertex";
    EXPECT_EQ(basemap.vertex, 1);
    basemap.before.clear();
    basemap.vertex = 3;
    Command(33124);
    ASSERT_EQ(basemap.line.size(), 5u);
    EXPECT_NEAR(basemap.line[3].x, 110, 1e-9) << "the midpoint of a 20-pixel step";

    // A logged delete, then Undo: the basemap's edit goes first.
    Select(PointsOf(line)[1]);
    Command(33123);
    EXPECT_EQ(PointsOf(line).size(), 2u);
    basemap.vertex = -1;
    Command(33137);
    EXPECT_EQ(basemap.line.size(), 4u);
    EXPECT_EQ(PointsOf(line).size(), 2u);
    Command(33137);
    EXPECT_EQ(PointsOf(line).size(), 3u);

    // Not editable: the command is disabled; called all the same, message 944 and no change.
    basemap.editable = false;
    basemap.vertex = 1;
    map->ClearSelection();
    fx.services.messages.clear();
    EXPECT_FALSE(map->IsEditCommandEnabled(33123));
    map->OnEditDeleteVertex();
    EXPECT_EQ(map->GetSelection(), nullptr);
    ASSERT_EQ(fx.services.messages.size(), 1u);
    EXPECT_EQ(fx.services.messages[0], CString(L"Can't edit basemap of this type."));
    EXPECT_EQ(basemap.line.size(), 4u);
    map.reset();
    GetMapApp().m_pBasemap = nullptr;
}
