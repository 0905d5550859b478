// The area tools through the program's own commands: Create Buffer around a C-shaped area whose
// outside buffer closes on itself, Merge Features of two U shapes that enclose a hole, and Split
// Feature when the pieces cannot be written. Areas are checked against GEOS (shapely 1.8.5): the
// expected values below were computed once with it from the same outlines, in metres.
#include "ShellTestUtil.h"

#include "basemap/CBasemap.h"
#include "basemap/CVectorLayer.h"
#include "coordsys/GeodeticTransform.h"
#include "mapcontrol/CMapControl.h"
#include "mapcontrol/CMergeFeaturesDlg.h"
#include "maptools/AreaToolDialogs.h"
#include "project/COrvaFieldDoc.h"
#include "project/CFeatureType.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/MapControlRes.h"
#include "res/MapToolsRes.h"

#include "core/Collections.h"
#include "core/DevicePath.h"
#include "geometry/CPolyline.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

namespace
{
using Outline = std::vector<CPoint2D>;

// Shoelace area of a closed ring given without its closing point.
double Area(const Outline& ring)
{
    double a = 0;
    for (size_t i = 0; i < ring.size(); ++i)
    {
        const CPoint2D& p = ring[i];
        const CPoint2D& q = ring[(i + 1) % ring.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return std::fabs(a / 2);
}

// Even-odd point test: a ring that walks a cut in and out again counts its edges twice.
bool Inside(const Outline& ring, const CPoint2D& p)
{
    bool in = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        if ((ring[i].y > p.y) != (ring[j].y > p.y) &&
            p.x < (ring[j].x - ring[i].x) * (p.y - ring[i].y) / (ring[j].y - ring[i].y) + ring[i].x)
            in = !in;
    return in;
}

class AreaTools : public ShellFixture
{
protected:
    void SetUp() override
    {
        // Each test process works in a device root of its own: the cases run side by side.
        UsePrivateRoot();
        ShellFixture::SetUp();
        StartFrame();
        ASSERT_TRUE(NewProject(L"areatools.udf"));
        doc = app->GetActiveDoc();
        app->m_AskForAttributes = false;
        app->m_AskForPointName = false;
        app->SetStylusMode(4);
        View()->LayoutPanel(1);
        map = View()->GetMap();
        ASSERT_NE(map, nullptr);
        double h = 0;
        ASSERT_TRUE(LatLonToGrid(0.8, 0.16, 0, x0, y0, h, true));
        zone = new CFeatureType;
        zone->m_strName = L"Zone";
        zone->m_nKind = 3;
        GetProjectApp().m_Features.SetAt(L"ZONE", zone);
        // The user's answers to Select Feature To Log and to the Attributes form.
        ShellServices().selectFeatureToLog = [this]
        {
            doc->m_LogTarget.m_pFeatureType = zone;
            return true;
        };
        ShellServices().askAttributes = [this](CUdfFeatureRecord* f, CString& name)
        {
            ++forms;
            f->m_strName = L"Zone";
            f->m_nKind = UDF_KIND_AREA;
            name = L"Z#1";
            return answerForms;
        };
    }
    void TearDown() override
    {
        ShellServices().selectFeatureToLog = nullptr;
        ShellServices().askAttributes = nullptr;
        ShellFixture::TearDown();
    }

    // A feature through grid offsets in metres from the test's origin (closed: an area).
    CUdfFeatureRecord* Log(const wchar_t* name, const Outline& offsets, bool closed)
    {
        CPolyline line;
        for (const CPoint2D& p : offsets)
            line.AddPoint(LatLon(p));
        if (closed)
            line.AddPoint(LatLon(offsets.front()));
        CStringArray names, values;
        names.Add(L"Name");
        values.Add(name);
        EXPECT_TRUE(app->CopyToUdfFeature(name, line, 0, names, values));
        CUdfFeatureRecord* last = nullptr;
        for (auto& entry : doc->m_Features)
            if (!last || entry.first > last->GetId())
                last = entry.second;
        // The map takes the new feature in at its next paint, before anything is picked.
        CTestDriver::DispatchPending();
        map->UpdateWindow();
        return last;
    }
    CPoint2D LatLon(const CPoint2D& offset) const
    {
        double lat = 0, lon = 0, h = 0;
        EXPECT_TRUE(GridToLatLon(x0 + offset.x, y0 + offset.y, 0, lat, lon, h, true));
        return CPoint2D(lon, lat);
    }
    // A feature's points as grid offsets in metres.
    Outline Offsets(const CUdfFeatureRecord* f) const
    {
        Outline out;
        for (POSITION p = f->m_Points.GetHeadPosition(); p;)
        {
            const CUdfPointRecord* pt = f->m_Points.GetNext(p);
            double x = 0, y = 0, h = 0;
            EXPECT_TRUE(LatLonToGrid(pt->m_dLatitude, pt->m_dLongitude, 0, x, y, h, true));
            out.emplace_back(x - x0, y - y0);
        }
        if (out.size() > 1 && std::fabs(out.front().x - out.back().x) < 1e-6 &&
            std::fabs(out.front().y - out.back().y) < 1e-6)
            out.pop_back();
        return out;
    }
    std::set<std::uint32_t> Ids() const
    {
        std::set<std::uint32_t> ids;
        for (auto& entry : doc->m_Features)
            ids.insert(entry.first);
        return ids;
    }
    // Closes the project file and reads it back: the ids of the features it holds.
    std::set<std::uint32_t> IdsAfterReopen()
    {
        const CString path = doc->m_UdfFile.m_strPath;
        doc->m_UdfFile.Close();
        COrvaFieldDoc back;
        GetProjectApp().m_strProjectPath = path;
        EXPECT_TRUE(back.ReadProject());
        std::set<std::uint32_t> ids;
        for (auto& entry : back.m_Features)
            ids.insert(entry.first);
        back.DeleteContents();
        return ids;
    }
    void Command(UINT id) { View()->SendMessage(WM_COMMAND, id, 0); }

    COrvaFieldDoc* doc = nullptr;
    CMapControl* map = nullptr;
    CFeatureType* zone = nullptr;
    double x0 = 0, y0 = 0;
    int forms = 0;
    bool answerForms = true;
};

// A 40 m C whose lips leave a 4 m mouth: a 3 m buffer outside closes the mouth.
const Outline kC = {{0, 0},  {40, 0},  {40, 18}, {38, 18}, {38, 2},  {2, 2},
                    {2, 38}, {38, 38}, {38, 22}, {40, 22}, {40, 40}, {0, 40}};
} // namespace

TEST_F(AreaTools, BufferClosingOnItselfIsOneAreaWithItsHole)
{
    CUdfFeatureRecord* c = Log(L"Cee", kC, true);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(map->HighlightFeature(c));
    const std::set<std::uint32_t> before = Ids();
    CTestDriver::OnDialog(IDD_MT_BUFFER,
                          [&](CWnd* w)
                          {
                              w->SetDlgItemText(IDC_MT_BUFFER_WIDTH, L"3");
                              auto* type = static_cast<CComboBox*>(w->GetDlgItem(IDC_MT_BUFFER_TYPE));
                              type->SetCurSel(1); // Outside
                              CTestDriver::PressButton(w, IDC_MT_CREATE_BUFFER);
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    Command(ID_BUFFER);

    std::vector<const CUdfFeatureRecord*> made;
    for (auto& entry : doc->m_Features)
        if (!before.count(entry.first))
            made.push_back(entry.second);
    ASSERT_EQ(made.size(), 1u) << "the hole is no area of its own";
    const Outline ring = Offsets(made[0]);
    // GEOS: buffer(3) of the C is one polygon of 1,206.35 m² (outline 2,107.31 m², hole
    // 900.96 m²). The engine's rounded corners are tangent pieces no longer than 1.5 m, a little
    // outside GEOS's arcs.
    EXPECT_NEAR(Area(ring), 1206.35, 2.0);
    const struct
    {
        CPoint2D p;
        bool inside;
    } probes[] = {
        {{20, 20}, false}, {{1, 20}, true}, {{-2, 20}, true}, {{36.5, 20}, true}, {{44, 20}, false}};
    for (const auto& probe : probes)
        EXPECT_EQ(Inside(ring, probe.p), probe.inside) << probe.p.x << "," << probe.p.y;
    EXPECT_EQ(IdsAfterReopen().size(), before.size() + 1);
}

TEST_F(AreaTools, MergeDeletesTheSourcesOnlyWhenTheMergedAreaWasWritten)
{
    // Two U shapes facing each other: their union is a frame around a hole.
    CUdfFeatureRecord* a =
        Log(L"A", {{0, 0}, {30, 0}, {30, 20}, {25, 20}, {25, 5}, {5, 5}, {5, 20}, {0, 20}}, true);
    CUdfFeatureRecord* b =
        Log(L"B", {{0, 35}, {0, 15}, {5, 15}, {5, 30}, {25, 30}, {25, 15}, {30, 15}, {30, 35}}, true);
    ASSERT_TRUE(a && b);
    const std::uint32_t idA = a->GetId(), idB = b->GetId();
    const std::set<std::uint32_t> sources = Ids();
    size_t previews = 0;
    auto merge = [&]
    {
        CUdfFeatureRecord* first = doc->FindFeature(idA);
        CUdfFeatureRecord* second = doc->FindFeature(idB);
        ASSERT_TRUE(first && second);
        ASSERT_TRUE(map->HighlightFeature(first));
        CTestDriver::OnDialog(IDD_MERGE_FEATURES,
                              [&](CWnd* w)
                              {
                                  auto* dlg = static_cast<CMergeFeaturesDlg*>(w);
                                  dlg->m_map.HighlightFeature(second);
                                  CTestDriver::PressButton(w, IDC_MERGE_SET_SECOND);
                                  CTestDriver::PressButton(w, IDC_MERGE_MERGE);
                                  previews = dlg->m_previewIds.size();
                                  CTestDriver::PressButton(w, IDC_MERGE_KEEP); // cleared: sources go
                                  w->SendMessage(WM_COMMAND, IDOK, 0);
                              });
        Command(ID_MERGE_POLYGONS);
    };

    // The user cancels the merged feature's form: nothing is written and nothing deleted.
    answerForms = false;
    merge();
    EXPECT_EQ(forms, 1);
    EXPECT_EQ(previews, 1u) << "one area, its hole cut in";
    EXPECT_EQ(Ids(), sources);

    answerForms = true;
    merge();
    EXPECT_EQ(doc->FindFeature(idA), nullptr);
    EXPECT_EQ(doc->FindFeature(idB), nullptr);
    std::vector<const CUdfFeatureRecord*> made;
    for (auto& entry : doc->m_Features)
        if (!sources.count(entry.first))
            made.push_back(entry.second);
    ASSERT_EQ(made.size(), 1u);
    // GEOS: the union is 550 m² with one hole of 500 m² around (15, 17).
    const Outline ring = Offsets(made[0]);
    EXPECT_NEAR(Area(ring), 550.0, 0.01);
    EXPECT_FALSE(Inside(ring, CPoint2D(15, 17)));
    EXPECT_TRUE(Inside(ring, CPoint2D(2, 17)));

    // One undo gives both sources back and takes the merged area away.
    const std::uint32_t mergedId = made[0]->GetId();
    ASSERT_TRUE(doc->Undo());
    EXPECT_NE(doc->FindFeature(idA), nullptr);
    EXPECT_NE(doc->FindFeature(idB), nullptr);
    EXPECT_EQ(doc->FindFeature(mergedId), nullptr);
    EXPECT_EQ(IdsAfterReopen(), sources);
}

TEST_F(AreaTools, SplitKeepsTheOriginalWhenNoPieceCouldBeWritten)
{
    CUdfFeatureRecord* square = Log(L"Stand", {{0, 0}, {40, 0}, {40, 40}, {0, 40}}, true);
    CUdfFeatureRecord* cut = Log(L"Cut", {{-5, 20}, {45, 20}}, false);
    ASSERT_TRUE(square && cut);
    const std::set<std::uint32_t> before = Ids();
    ASSERT_TRUE(map->HighlightFeature(square));

    // The card is full: the project file cannot grow by a byte.
    doc->m_UdfFile.Flush();
    std::filesystem::path host;
    ASSERT_TRUE(DevicePath::ToHost(doc->m_UdfFile.m_strPath, host));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    int pieces = -1;
    CTestDriver::OnDialog(IDD_MT_SPLIT_FEATURE,
                          [&](CWnd* w)
                          {
                              map->HighlightFeature(cut);
                              CTestDriver::PressButton(w, IDC_MT_SPLIT);
                              pieces =
                                  static_cast<int>(static_cast<CSplitFeatureDlg*>(w)->m_PreviewIds.size());
                              CTestDriver::PressButton(w, IDC_MT_KEEP_ORIGINAL); // cleared
                              rlimit full = saved;
                              full.rlim_cur = std::filesystem::file_size(host);
                              setrlimit(RLIMIT_FSIZE, &full);
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                              setrlimit(RLIMIT_FSIZE, &saved);
                          });
    map->HighlightFeature(square);
    Command(ID_SPLIT_POLYGON);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(pieces, 2);
    EXPECT_EQ(Ids(), before) << "the square stays in the project";
    EXPECT_EQ(IdsAfterReopen(), before);
}

// Split Feature of a basemap area by vertices: the vertex tapped on the dialog's map becomes the
// first or the second split point, and the two opposite corners of a square split it in two. The
// methods set the stylus mode of their table (Redline: freehand redlining, mode 5).
TEST_F(AreaTools, BasemapAreaSplitsBetweenTwoTappedVertices)
{
    if (std::system("command -v ogr2ogr > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    const Outline corners = {{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}};
    std::ostringstream json;
    json.precision(17);
    json
        << R"({"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {"NAME": "Plot"},)"
        << R"( "geometry": {"type": "Polygon", "coordinates": [[)";
    for (size_t i = 0; i < corners.size(); ++i)
        json << (i ? ", " : "") << "[" << x0 + corners[i].x << ", " << y0 + corners[i].y << "]";
    json << "]]}}]}";
    const CString shp = app->m_DataFolder + L"plots.shp";
    ASSERT_TRUE(MakeShapefile(shp, json.str()));
    CBasemap* basemap = CBasemap::GetApp();
    CVectorLayer* layer = basemap->NewLayer();
    layer->SetFullPath(shp);
    layer->m_Shown = true;
    basemap->LoadLayers(layer);
    ASSERT_TRUE(layer->m_Loaded);
    basemap->RefreshLayerState(); // as Map Layers does after its changes
    basemap->SetActiveLayer(layer, false);
    app->SetStylusMode(1);

    // Lets the basemap draw a whole pass for a map window (which fills the grid that picks read)
    // and taps a corner of the square on it.
    auto tapCorner = [&](CMapControl* on, const CPoint2D& corner)
    {
        on->Invalidate(FALSE);
        on->UpdateWindow();
        const int before = basemap->m_CompletionsPosted.load();
        basemap->RequestDraw();
        ASSERT_TRUE(BasemapPassEnded(*basemap, before, std::chrono::seconds(20)));
        for (int quiet = 0; quiet < 10; ++quiet) // a pass asked for meanwhile ends too
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            CTestDriver::DispatchPending();
            if (basemap->IsDrawing())
                quiet = 0;
        }
        CTestDriver::Tap(on, on->GetTransformer().WorldToDevice(x0 + corner.x, y0 + corner.y));
    };
    map->UpdateWindow();
    ASSERT_TRUE(map->ZoomToBox(CBoundingBox(x0 - 20, x0 + 60, y0 - 20, y0 + 60)));
    tapCorner(map, corners[0]);
    ASSERT_NE(basemap->m_SelElement, nullptr) << "the square is selected on the view's map";

    struct Seen
    {
        double first[2] = {0, 0}, second[2] = {0, 0};
        int redlineMode = -1, pieces = -1;
    } seen;
    bool opened = false;
    CTestDriver::OnDialog(
        IDD_MT_SPLIT_FEATURE,
        [&](CWnd* w)
        {
            opened = true;
            auto& dlg = *static_cast<CSplitFeatureDlg*>(w);
            auto* embedded = dynamic_cast<CMapControl*>(w->GetDlgItem(0xFFFF));
            ASSERT_NE(embedded, nullptr);
            auto* method = static_cast<CComboBox*>(w->GetDlgItem(IDC_MT_SPLIT_METHOD));
            auto choose = [&](int index)
            {
                method->SetCurSel(index);
                w->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MT_SPLIT_METHOD, CBN_SELCHANGE),
                               reinterpret_cast<LPARAM>(method->m_hWnd));
            };
            choose(1); // Redline
            seen.redlineMode = app->m_StylusMode;
            choose(2); // Vertices
            tapCorner(embedded, corners[1]);
            CTestDriver::PressButton(w, IDC_MT_SET_FIRST);
            tapCorner(embedded, corners[3]);
            CTestDriver::PressButton(w, IDC_MT_SET_SECOND);
            seen = {{dlg.m_dFirstX, dlg.m_dFirstY}, {dlg.m_dSecondX, dlg.m_dSecondY}, seen.redlineMode};
            CTestDriver::PressButton(w, IDC_MT_SPLIT);
            seen.pieces = static_cast<int>(dlg.m_PreviewIds.size());
            w->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
    Command(ID_SPLIT_POLYGON);
    EXPECT_TRUE(opened);
    EXPECT_EQ(seen.redlineMode, 5);
    EXPECT_NEAR(seen.first[0], x0 + 40, 1e-6);
    EXPECT_NEAR(seen.first[1], y0, 1e-6);
    EXPECT_NEAR(seen.second[0], x0, 1e-6);
    EXPECT_NEAR(seen.second[1], y0 + 40, 1e-6);
    EXPECT_EQ(seen.pieces, 2);
    EXPECT_EQ(app->m_StylusMode, 1) << "the mode in force before the dialog comes back";
    basemap->SetActiveLayer(nullptr, false);
    basemap->RemoveLayer(layer);
}
