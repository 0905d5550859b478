// The area tools through the program's own commands, answered as a user answers them: Create
// Buffer around a C-shaped area whose outside buffer closes on itself, Merge Features of two U
// shapes that enclose a hole, Split Feature along a line tapped on the dialog's own map (also when
// the pieces cannot be written), and the dialogs these tools open over themselves. Areas are
// checked against GEOS (shapely 1.8.5): the expected values below were computed once with it from
// the same outlines, in metres.
#include "ShellTestUtil.h"

#include "basemap/CBasemap.h"
#include "basemap/CVectorLayer.h"
#include "coordsys/GeodeticTransform.h"
#include "logging/CPointSelectDlg.h"
#include "logging/CSelectFeatureToLogDlg.h"
#include "mapcontrol/CMapControl.h"
#include "mapcontrol/CMergeFeaturesDlg.h"
#include "maptools/AreaToolDialogs.h"
#include "project/CFeatureFile.h"
#include "project/COrvaFieldDoc.h"
#include "project/CFeatureType.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/AttributesRes.h"
#include "res/LoggingRes.h"
#include "res/MapControlRes.h"
#include "res/MapToolsRes.h"
#include "res/NavigationRes.h"

#include "core/Collections.h"
#include "core/DevicePath.h"
#include "foundation/CStackDialog.h"
#include "foundation/FoundationServices.h"
#include "geometry/CPolyline.h"
#include "geometry/draw/CTransformer.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"
#include "ui/Sound.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <csignal>
#include <functional>
#include <map>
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

// Taps a button of a program dialog's command bar (OK, or the text button that cancels).
void TapBar(CWnd* w, int command)
{
    auto* d = static_cast<CStackDialog*>(w);
    d->m_CommandBar.ClickButton(d->m_CommandBar.CommandToIndex(command));
    CTestDriver::DispatchPending();
}

// The stack of open dialogs as the user meets it while `top` is open over `tool`: `top` is the top
// dialog and the only usable window, the tool and the main window wait below it.
void ExpectOver(CWnd* top, CWnd* tool, CWnd* main)
{
    EXPECT_EQ(CStackDialog::GetTopDialog(), top);
    EXPECT_TRUE(top->IsWindowEnabled());
    EXPECT_FALSE(tool->IsWindowEnabled()) << "the tool waits under the dialog it opened";
    EXPECT_FALSE(main->IsWindowEnabled());
}

// Back in the tool after the dialog over it closed: the tool is the top and usable, the main
// window stays behind it.
void ExpectBackIn(CWnd* tool, CWnd* main)
{
    EXPECT_EQ(CStackDialog::GetTopDialog(), tool);
    EXPECT_TRUE(tool->IsWindowEnabled());
    EXPECT_EQ(::GetActiveWindow(), tool->m_hWnd);
    EXPECT_FALSE(main->IsWindowEnabled()) << "the main window stays behind the open tool";
}

CFeatureType* MakeType(const wchar_t* name, int kind)
{
    auto* type = new CFeatureType;
    type->m_strName = name;
    type->m_nKind = kind;
    return type;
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
        // The project's feature-code file: two area types, a line type and a point type.
        CFeatureFile fea;
        CFeatureTypeMap types;
        types.SetAt(L"ZONE", MakeType(L"Zone", UDF_KIND_AREA));
        types.SetAt(L"CUT", MakeType(L"Cut", UDF_KIND_LINE));
        types.SetAt(L"WELL", MakeType(L"Well", UDF_KIND_POINT));
        types.SetAt(L"BUFFER", MakeType(L"Buffer", UDF_KIND_AREA));
        fea.SetFeatures(types);
        fea.SetFeatureOrder({L"Zone", L"Cut", L"Well", L"Buffer"});
        ASSERT_TRUE(fea.Write(app->m_DataFolder + L"AreaTools.fea"));
        types.DeleteAll();
        GetProjectApp().m_strFeatureFile = L"AreaTools.fea";
        doc->LoadProjectSideFiles(true, false);
        ASSERT_EQ(GetProjectApp().m_Features.GetCount(), 4);
    }

    // Answers "Select Feature To Log": the user taps the type's row on the "All" page and OK.
    // `look` sees the dialog as it opened.
    void AnswerFeatureType(const wchar_t* type, std::function<void(CSelectFeatureToLogDlg&)> look = {})
    {
        CTestDriver::OnDialog(IDD_SELECT_FEATURE,
                              [type = std::wstring(type), look](CWnd* w)
                              {
                                  auto& dlg = *static_cast<CSelectFeatureToLogDlg*>(w);
                                  if (look)
                                      look(dlg);
                                  CTestDriver::TapTab(&dlg.m_TabCtrl, 0);
                                  CFeatureListCtrl& list = dlg.m_AllPage.m_List;
                                  for (int i = 0; i < list.GetItemCount(); ++i)
                                      if (list.GetItemText(i, 0) == CString(type.c_str()))
                                      {
                                          CRect row;
                                          ASSERT_TRUE(list.GetItemRect(i, &row, LVIR_BOUNDS));
                                          CTestDriver::Tap(&list, row.CenterPoint());
                                          CTestDriver::DispatchPending();
                                      }
                                  TapBar(w, IDOK);
                              });
    }
    // Answers the new feature's Attributes form with OK (or Cancel).
    void AnswerAttributes(bool ok, int count = 1)
    {
        CTestDriver::OnDialog(
            IDD_ATTRIBUTES,
            [this, ok](CWnd* w)
            {
                ++forms;
                TapBar(w, ok ? IDOK : IDCANCEL);
            },
            count);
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
            ids.insert(entry.first.Value());
        return ids;
    }
    // Closes the project file and reads it back: its features by id, names and outlines kept.
    struct Stored
    {
        CString name;
        Outline outline;
    };
    std::map<std::uint32_t, Stored> Reopened()
    {
        const CString path = doc->m_UdfFile.m_strPath;
        EXPECT_TRUE(doc->m_UdfFile.Close());
        COrvaFieldDoc back;
        GetProjectApp().m_strProjectPath = path;
        EXPECT_TRUE(back.ReadProject());
        std::map<std::uint32_t, Stored> features;
        for (auto& [id, f] : back.m_Features)
            features[id.Value()] = Stored{f->m_strName, Offsets(f)};
        back.DeleteContents();
        return features;
    }
    std::set<std::uint32_t> IdsAfterReopen()
    {
        std::set<std::uint32_t> ids;
        for (const auto& entry : Reopened())
            ids.insert(entry.first);
        return ids;
    }
    void Command(UINT id) { View()->SendMessage(WM_COMMAND, id, 0); }
    // Taps a point given in grid offsets on a map, once the map has drawn what lies there. The map
    // shows the program's display coordinates.
    void TapAt(CMapControl* on, const CPoint2D& offset)
    {
        on->UpdateWindow();
        CTestDriver::DispatchPending();
        const CPoint2D lonLat = LatLon(offset);
        double x = 0, y = 0, z = 0;
        ASSERT_TRUE(FoundationServices().LatLonToGrid(lonLat.y, lonLat.x, 0, x, y, z));
        CTestDriver::Tap(on, on->GetTransformer().WorldToDevice(x, y));
        CTestDriver::DispatchPending();
    }
    // The user taps a feature's line on the view's map, zoomed to it: it is highlighted.
    void Pick(const CUdfFeatureRecord* feature, const CPoint2D& onItsLine)
    {
        map->UpdateWindow();
        if (map->GetHighlightedFeature() == feature)
            return; // a second tap would open its Logged Data Info
        map->ZoomToFeature(feature);
        TapAt(map, onItsLine);
        ASSERT_EQ(map->GetHighlightedFeature(), feature);
    }
    // A shapefile layer of one region through grid offsets from the test's origin (closed),
    // loaded, shown and made the active layer of the basemap, as Map Layers leaves it; null
    // when GDAL's ogr2ogr could not make the file.
    CVectorLayer* AddRegionLayer(const Outline& corners)
    {
        std::ostringstream json;
        json.precision(17);
        json
            << R"({"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {"NAME": "Plot"},)"
            << R"( "geometry": {"type": "Polygon", "coordinates": [[)";
        for (size_t i = 0; i < corners.size(); ++i)
            json << (i ? ", " : "") << "[" << x0 + corners[i].x << ", " << y0 + corners[i].y << "]";
        json << "]]}}]}";
        regionFile = app->m_DataFolder + L"plots.shp";
        if (!MakeShapefile(regionFile, json.str()))
            return nullptr;
        CBasemap* basemap = CBasemap::GetApp();
        CVectorLayer* layer = basemap->NewLayer();
        layer->SetFullPath(regionFile);
        layer->SetShown(true);
        basemap->LoadLayers(layer);
        EXPECT_TRUE(layer->m_Loaded);
        basemap->RefreshLayerState(); // as Map Layers does after its changes
        basemap->SetActiveLayer(layer, false);
        return layer;
    }
    // The map embedded in a tool dialog.
    static CMapControl* EmbeddedMap(CWnd* dialog)
    {
        return dynamic_cast<CMapControl*>(dialog->GetDlgItem(0xFFFF));
    }

    COrvaFieldDoc* doc = nullptr;
    CMapControl* map = nullptr;
    double x0 = 0, y0 = 0;
    int forms = 0;
    CString regionFile;
};

// A 40 m C whose lips leave a 4 m mouth: a 3 m buffer outside closes the mouth.
const Outline kC = {{0, 0},  {40, 0},  {40, 18}, {38, 18}, {38, 2},  {2, 2},
                    {2, 38}, {38, 38}, {38, 22}, {40, 22}, {40, 40}, {0, 40}};
} // namespace

// Create Buffer's OK asks for the type of the new areas in "Select Feature To Log", over the
// buffer dialog: only the area types are listed, and "Buffer" is preselected.
TEST_F(AreaTools, BufferClosingOnItselfIsOneAreaWithItsHole)
{
    CUdfFeatureRecord* c = Log(L"Cee", kC, true);
    ASSERT_NE(c, nullptr);
    ASSERT_NO_FATAL_FAILURE(Pick(c, {20, 0}));
    const std::set<std::uint32_t> before = Ids();
    CWnd* tool = nullptr;
    std::vector<CString> listed;
    CString preselected;
    AnswerFeatureType(L"Buffer",
                      [&](CSelectFeatureToLogDlg& dlg)
                      {
                          ExpectOver(&dlg, tool, app->GetMainFrame());
                          CFeatureListCtrl& list = dlg.m_AllPage.m_List;
                          for (int i = 0; i < list.GetItemCount(); ++i)
                              listed.push_back(list.GetItemText(i, 0));
                          if (const CFeatureType* type = list.GetSelectedFeatureType())
                              preselected = type->m_strName;
                      });
    AnswerAttributes(true);
    CTestDriver::OnDialog(IDD_MT_BUFFER,
                          [&](CWnd* w)
                          {
                              tool = w;
                              w->SetDlgItemText(IDC_MT_BUFFER_WIDTH, L"3");
                              auto* type = static_cast<CComboBox*>(w->GetDlgItem(IDC_MT_BUFFER_TYPE));
                              type->SetCurSel(1); // Outside
                              CTestDriver::PressButton(w, IDC_MT_CREATE_BUFFER);
                              TapBar(w, IDOK);
                          });
    Command(ID_BUFFER);
    EXPECT_EQ(listed, (std::vector<CString>{L"Zone", L"Buffer"}));
    EXPECT_EQ(preselected, CString(L"Buffer"));
    EXPECT_EQ(forms, 1);
    EXPECT_TRUE(app->GetMainFrame()->IsWindowEnabled());

    std::vector<const CUdfFeatureRecord*> made;
    for (auto& entry : doc->m_Features)
        if (!before.count(entry.first.Value()))
            made.push_back(entry.second);
    ASSERT_EQ(made.size(), 1u) << "the hole is no area of its own";
    EXPECT_EQ(made[0]->m_strName, CString(L"Buffer"));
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

// With the program's redlining display switched off (the view option "Cad", Map Layers'
// Redlining), Create Buffer still shows the area and its buffer on its own map, and the switch is
// off again when the dialog closes.
TEST_F(AreaTools, BufferShowsItsDrawingWithTheRedliningSwitchedOff)
{
    CUdfFeatureRecord* c = Log(L"Cee", kC, true);
    ASSERT_NE(c, nullptr);
    ASSERT_NO_FATAL_FAILURE(Pick(c, {20, 0}));
    app->m_ShowCad = false;
    int previewPixels = 0;
    CTestDriver::OnDialog(IDD_MT_BUFFER,
                          [&](CWnd* w)
                          {
                              w->SetDlgItemText(IDC_MT_BUFFER_WIDTH, L"3");
                              auto* type = static_cast<CComboBox*>(w->GetDlgItem(IDC_MT_BUFFER_TYPE));
                              type->SetCurSel(1); // Outside
                              CTestDriver::PressButton(w, IDC_MT_CREATE_BUFFER);
                              CMapControl* own = EmbeddedMap(w);
                              ASSERT_NE(own, nullptr);
                              // The preview ring is drawn in blue, RGB(55, 55, 255).
                              PumpUntil(
                                  [&]
                                  {
                                      own->UpdateWindow();
                                      CRect rc;
                                      own->GetClientRect(&rc);
                                      previewPixels = 0;
                                      for (int y = rc.top; y < rc.bottom; ++y)
                                          for (int x = rc.left; x < rc.right; ++x)
                                              previewPixels += CTestDriver::GetPixel(own, CPoint(x, y)) ==
                                                               RGB(55, 55, 255);
                                      return previewPixels > 0;
                                  },
                                  std::chrono::seconds(10));
                              TapBar(w, IDCANCEL);
                          });
    Command(ID_BUFFER);
    EXPECT_GT(previewPixels, 50);
    EXPECT_FALSE(app->m_ShowCad) << "the user's switch comes back";
}

TEST_F(AreaTools, MergeDeletesTheSourcesOnlyWhenTheMergedAreaWasWritten)
{
    // Two U shapes facing each other: their union is a frame around a hole.
    CUdfFeatureRecord* a =
        Log(L"A", {{0, 0}, {30, 0}, {30, 20}, {25, 20}, {25, 5}, {5, 5}, {5, 20}, {0, 20}}, true);
    CUdfFeatureRecord* b =
        Log(L"B", {{0, 35}, {0, 15}, {5, 15}, {5, 30}, {25, 30}, {25, 15}, {30, 15}, {30, 35}}, true);
    ASSERT_TRUE(a && b);
    const std::uint32_t idA = a->GetId().Value(), idB = b->GetId().Value();
    const std::set<std::uint32_t> sources = Ids();
    size_t previews = 0;
    // The user taps A on the view's map, then B on the dialog's own map.
    auto merge = [&]
    {
        CUdfFeatureRecord* first = doc->FindFeature(CFeatureId(idA));
        CUdfFeatureRecord* second = doc->FindFeature(CFeatureId(idB));
        ASSERT_TRUE(first && second);
        ASSERT_NO_FATAL_FAILURE(Pick(first, {15, 0}));
        CTestDriver::OnDialog(IDD_MERGE_FEATURES,
                              [&](CWnd* w)
                              {
                                  auto* dlg = static_cast<CMergeFeaturesDlg*>(w);
                                  TapAt(&dlg->m_map, {5, 25});
                                  EXPECT_EQ(dlg->m_map.GetHighlightedFeature(), second);
                                  CTestDriver::PressButton(w, IDC_MERGE_SET_SECOND);
                                  CTestDriver::PressButton(w, IDC_MERGE_MERGE);
                                  previews = dlg->m_previewIds.size();
                                  CTestDriver::PressButton(w, IDC_MERGE_KEEP); // cleared: sources go
                                  TapBar(w, IDOK);
                              });
        Command(ID_MERGE_POLYGONS);
    };

    // The user cancels the merged feature's form: nothing is written and nothing deleted.
    AnswerFeatureType(L"Zone");
    AnswerAttributes(false);
    merge();
    EXPECT_EQ(forms, 1);
    EXPECT_EQ(previews, 1u) << "one area, its hole cut in";
    EXPECT_EQ(Ids(), sources);

    AnswerFeatureType(L"Zone");
    AnswerAttributes(true);
    merge();
    EXPECT_EQ(doc->FindFeature(CFeatureId(idA)), nullptr);
    EXPECT_EQ(doc->FindFeature(CFeatureId(idB)), nullptr);
    std::vector<const CUdfFeatureRecord*> made;
    for (auto& entry : doc->m_Features)
        if (!sources.count(entry.first.Value()))
            made.push_back(entry.second);
    ASSERT_EQ(made.size(), 1u);
    // GEOS: the union is 550 m² with one hole of 500 m² around (15, 17).
    const Outline ring = Offsets(made[0]);
    EXPECT_NEAR(Area(ring), 550.0, 0.01);
    EXPECT_FALSE(Inside(ring, CPoint2D(15, 17)));
    EXPECT_TRUE(Inside(ring, CPoint2D(2, 17)));

    // One undo gives both sources back and takes the merged area away.
    const std::uint32_t mergedId = made[0]->GetId().Value();
    ASSERT_TRUE(doc->Undo());
    EXPECT_NE(doc->FindFeature(CFeatureId(idA)), nullptr);
    EXPECT_NE(doc->FindFeature(CFeatureId(idB)), nullptr);
    EXPECT_EQ(doc->FindFeature(CFeatureId(mergedId)), nullptr);
    EXPECT_EQ(IdsAfterReopen(), sources);
}

// Split Feature with the "Feature" method: the view's map behind the dialog still highlights the
// area being split, and the user taps the cutting line on the dialog's own map. The two halves are
// logged as "Stand - 1" and "Stand - 2" beside the kept original and read back from the project.
TEST_F(AreaTools, SplitAlongALineTappedOnTheDialogsMap)
{
    CUdfFeatureRecord* square = Log(L"Stand", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
    CUdfFeatureRecord* cut = Log(L"Cut", {{-10, 50}, {110, 50}}, false);
    ASSERT_TRUE(square && cut);
    ASSERT_NO_FATAL_FAILURE(Pick(square, {30, 100}));
    const std::set<std::uint32_t> before = Ids();
    const CUdfFeatureRecord* tapped = nullptr;
    int pieces = -1;
    CTestDriver::OnDialog(IDD_MT_SPLIT_FEATURE,
                          [&](CWnd* w)
                          {
                              CMapControl* own = EmbeddedMap(w);
                              ASSERT_NE(own, nullptr);
                              TapAt(own, {50, 50});
                              tapped = own->GetHighlightedFeature();
                              CTestDriver::PressButton(w, IDC_MT_SPLIT);
                              pieces =
                                  static_cast<int>(static_cast<CSplitFeatureDlg*>(w)->m_PreviewIds.size());
                              TapBar(w, IDOK);
                          });
    Command(ID_SPLIT_POLYGON);
    EXPECT_EQ(tapped, cut);
    EXPECT_EQ(pieces, 2);
    EXPECT_TRUE(CTestDriver::Unanswered().empty()) << "no message";

    const std::map<std::uint32_t, Stored> stored = Reopened();
    std::vector<Stored> made;
    for (const auto& [id, feature] : stored)
        if (!before.count(id))
            made.push_back(feature);
    EXPECT_EQ(stored.size(), before.size() + 2) << "Keep Original was ticked: the square stays";
    ASSERT_EQ(made.size(), 2u);
    std::sort(made.begin(), made.end(), [](const Stored& a, const Stored& b) { return a.name < b.name; });
    EXPECT_EQ(made[0].name, CString(L"Stand - 1"));
    EXPECT_EQ(made[1].name, CString(L"Stand - 2"));
    // The line cuts the 100 m square into two halves of 5,000 m², one each side of it.
    for (const Stored& half : made)
        EXPECT_NEAR(Area(half.outline), 5000.0, 0.01);
    EXPECT_NE(Inside(made[0].outline, CPoint2D(50, 25)), Inside(made[1].outline, CPoint2D(50, 25)));
    EXPECT_NE(Inside(made[0].outline, CPoint2D(50, 75)), Inside(made[1].outline, CPoint2D(50, 75)));
}

// Split by two vertices of the logged area tapped on the dialog's map, with "Keep Original"
// cleared: the two triangles replace the square in the project, and the view's map no longer
// shows the square.
TEST_F(AreaTools, SplitBetweenTwoTappedCornersReplacesTheArea)
{
    CUdfFeatureRecord* square = Log(L"Stand", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
    ASSERT_NE(square, nullptr);
    const std::uint32_t squareId = square->GetId().Value();
    ASSERT_NO_FATAL_FAILURE(Pick(square, {30, 100}));
    const std::set<std::uint32_t> before = Ids();
    int pieces = -1;
    double firstBeforeTap = -1;
    CTestDriver::OnDialog(IDD_MT_SPLIT_FEATURE,
                          [&](CWnd* w)
                          {
                              auto* method = static_cast<CComboBox*>(w->GetDlgItem(IDC_MT_SPLIT_METHOD));
                              method->SetCurSel(2); // Vertices
                              w->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MT_SPLIT_METHOD, CBN_SELCHANGE),
                                             reinterpret_cast<LPARAM>(method->m_hWnd));
                              CMapControl* own = EmbeddedMap(w);
                              ASSERT_NE(own, nullptr);
                              // Nothing tapped on the dialog's map yet: no first point.
                              CTestDriver::PressButton(w, IDC_MT_SET_FIRST);
                              firstBeforeTap = static_cast<CSplitFeatureDlg*>(w)->m_dFirstX;
                              TapAt(own, {100, 0});
                              CTestDriver::PressButton(w, IDC_MT_SET_FIRST);
                              TapAt(own, {0, 100});
                              CTestDriver::PressButton(w, IDC_MT_SET_SECOND);
                              CTestDriver::PressButton(w, IDC_MT_SPLIT);
                              pieces =
                                  static_cast<int>(static_cast<CSplitFeatureDlg*>(w)->m_PreviewIds.size());
                              CTestDriver::PressButton(w, IDC_MT_KEEP_ORIGINAL); // cleared
                              TapBar(w, IDOK);
                          });
    Command(ID_SPLIT_POLYGON);
    EXPECT_EQ(firstBeforeTap, 0.0) << "a point was set with nothing tapped";
    EXPECT_EQ(pieces, 2);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    EXPECT_EQ(doc->FindFeature(CFeatureId(squareId)), nullptr) << "the square is gone from the project";
    EXPECT_NE(map->GetHighlightedFeature(), square);
    const std::map<std::uint32_t, Stored> stored = Reopened();
    EXPECT_EQ(stored.count(squareId), 0u);
    std::vector<Stored> made;
    for (const auto& [id, feature] : stored)
        if (!before.count(id))
            made.push_back(feature);
    ASSERT_EQ(made.size(), 2u);
    // The diagonal from (100, 0) to (0, 100) halves the square into two triangles of 5,000 m².
    for (const Stored& half : made)
        EXPECT_NEAR(Area(half.outline), 5000.0, 0.01);
}

// Create Buffer's OK asks for the type of the new areas; cancelled there, nothing is logged.
TEST_F(AreaTools, BufferTypeCancelledLogsNothing)
{
    CUdfFeatureRecord* c = Log(L"Cee", kC, true);
    ASSERT_NE(c, nullptr);
    ASSERT_NO_FATAL_FAILURE(Pick(c, {20, 0}));
    const std::set<std::uint32_t> before = Ids();
    int asked = 0;
    CTestDriver::OnDialog(IDD_SELECT_FEATURE,
                          [&](CWnd* w)
                          {
                              ++asked;
                              TapBar(w, IDCANCEL);
                          });
    CTestDriver::OnDialog(IDD_MT_BUFFER,
                          [&](CWnd* w)
                          {
                              w->SetDlgItemText(IDC_MT_BUFFER_WIDTH, L"3");
                              auto* type = static_cast<CComboBox*>(w->GetDlgItem(IDC_MT_BUFFER_TYPE));
                              type->SetCurSel(1); // Outside
                              CTestDriver::PressButton(w, IDC_MT_CREATE_BUFFER);
                              TapBar(w, IDOK);
                          });
    Command(ID_BUFFER);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    EXPECT_EQ(Ids(), before);
    EXPECT_EQ(IdsAfterReopen(), before);
}

TEST_F(AreaTools, SplitKeepsTheOriginalWhenNoPieceCouldBeWritten)
{
    CUdfFeatureRecord* square = Log(L"Stand", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
    CUdfFeatureRecord* cut = Log(L"Cut", {{-10, 50}, {110, 50}}, false);
    ASSERT_TRUE(square && cut);
    const std::set<std::uint32_t> before = Ids();
    ASSERT_NO_FATAL_FAILURE(Pick(square, {30, 100}));

    // The card is full: the project file cannot grow by a byte.
    EXPECT_TRUE(doc->m_UdfFile.Flush());
    std::filesystem::path host;
    ASSERT_TRUE(DevicePath::ToHost(doc->m_UdfFile.m_strPath, host));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    int pieces = -1;
    CTestDriver::OnDialog(IDD_MT_SPLIT_FEATURE,
                          [&](CWnd* w)
                          {
                              TapAt(EmbeddedMap(w), {50, 50});
                              CTestDriver::PressButton(w, IDC_MT_SPLIT);
                              pieces =
                                  static_cast<int>(static_cast<CSplitFeatureDlg*>(w)->m_PreviewIds.size());
                              CTestDriver::PressButton(w, IDC_MT_KEEP_ORIGINAL); // cleared
                              rlimit full = saved;
                              full.rlim_cur = std::filesystem::file_size(host);
                              setrlimit(RLIMIT_FSIZE, &full);
                              TapBar(w, IDOK);
                              setrlimit(RLIMIT_FSIZE, &saved);
                          });
    Command(ID_SPLIT_POLYGON);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(pieces, 2);
    EXPECT_EQ(Ids(), before) << "the square stays in the project";
    EXPECT_EQ(IdsAfterReopen(), before);
}

// The dialogs that Split Feature and Create Buffer open come over them: Point Select from their
// map's Menu ("To point..."), and Split's message. Below such a dialog the tool and the main window
// wait; after it the tool is the top again, and the main window stays behind until the tool closes.
TEST_F(AreaTools, ToolsStayBetweenTheDialogsTheyOpenAndTheMainWindow)
{
    CUdfFeatureRecord* square = Log(L"Stand", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
    ASSERT_NE(square, nullptr);
    ASSERT_NO_FATAL_FAILURE(Pick(square, {30, 100}));
    CWnd* main = app->GetMainFrame();
    for (const UINT command : {ID_SPLIT_POLYGON, ID_BUFFER})
    {
        SCOPED_TRACE(command == ID_BUFFER ? "Create Buffer" : "Split Feature");
        int opened = 0;
        CTestDriver::OnDialog(
            command == ID_BUFFER ? IDD_MT_BUFFER : IDD_MT_SPLIT_FEATURE,
            [&](CWnd* w)
            {
                CMapControl* own = EmbeddedMap(w);
                ASSERT_NE(own, nullptr);
                const bool menuShown = PumpUntil(
                    [&]
                    {
                        own->UpdateWindow();
                        return !own->m_rcMenuButton.IsRectEmpty();
                    },
                    std::chrono::seconds(10));
                if (!menuShown)
                {
                    ADD_FAILURE() << "the dialog's map shows no Menu button";
                    TapBar(w, IDCANCEL);
                    return;
                }
                CTestDriver::OnText(L"To point...", [](CWnd* menu)
                                    { EXPECT_TRUE(CTestDriver::TapMenuItem(menu, L"To point...")); });
                CTestDriver::OnDialog(IDD_POINT_SELECT,
                                      [&](CWnd* pointSelect)
                                      {
                                          ++opened;
                                          ExpectOver(pointSelect, w, main);
                                          TapBar(pointSelect, IDCANCEL);
                                      });
                CTestDriver::Tap(own, own->m_rcMenuButton.CenterPoint());
                CTestDriver::DispatchPending();
                ExpectBackIn(w, main);
                if (command == ID_SPLIT_POLYGON)
                {
                    // Split... with nothing tapped: "Please select a feature." over the dialog.
                    CTestDriver::OnDialog(IDD_MESSAGEBOX,
                                          [&](CWnd* box)
                                          {
                                              ++opened;
                                              auto* message = dynamic_cast<CMessageBoxDlg*>(box);
                                              ASSERT_NE(message, nullptr);
                                              EXPECT_EQ(message->m_strText,
                                                        CString(L"Please select a feature."));
                                              ExpectOver(box, w, main);
                                              CTestDriver::PressButton(box, IDCANCEL); // its OK button
                                          });
                    CTestDriver::PressButton(w, IDC_MT_SPLIT);
                    CTestDriver::DispatchPending();
                    ExpectBackIn(w, main);
                }
                TapBar(w, IDCANCEL);
            });
        Command(command);
        EXPECT_EQ(opened, command == ID_BUFFER ? 1 : 2);
        EXPECT_EQ(CStackDialog::GetTopDialog(), nullptr);
        EXPECT_TRUE(main->IsWindowEnabled());
    }
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// Split Feature of a basemap area by vertices: the vertex tapped on the dialog's map becomes the
// first or the second split point, and the two opposite corners of a square split it in two. The
// methods set the stylus mode of their table (Redline: freehand redlining, mode 5).
TEST_F(AreaTools, BasemapAreaSplitsBetweenTwoTappedVertices)
{
    if (std::system("command -v ogr2ogr > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    const Outline corners = {{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}};
    CVectorLayer* layer = AddRegionLayer(corners);
    ASSERT_NE(layer, nullptr);
    const CString shp = regionFile;
    CBasemap* basemap = CBasemap::GetApp();
    app->SetStylusMode(1);

    // Lets the basemap draw a whole pass for a map window (which fills the grid that picks read)
    // and taps a corner of the square on it.
    auto tapCorner = [&](CMapControl* on, const CPoint2D& corner)
    {
        ASSERT_TRUE(BasemapDrawnOn(*on, *basemap));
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

    // Split again: Set First takes the corner selected on the view's map before the dialog
    // opened, Set Second the opposite corner tapped on the dialog's map; with "Keep Original"
    // cleared the two triangles replace the square in the shapefile.
    tapCorner(map, corners[0]);
    ASSERT_NE(basemap->m_SelElement, nullptr);
    seen = Seen();
    CTestDriver::OnDialog(IDD_MT_SPLIT_FEATURE,
                          [&](CWnd* w)
                          {
                              auto& dlg = *static_cast<CSplitFeatureDlg*>(w);
                              auto* embedded = dynamic_cast<CMapControl*>(w->GetDlgItem(0xFFFF));
                              ASSERT_NE(embedded, nullptr);
                              auto* method = static_cast<CComboBox*>(w->GetDlgItem(IDC_MT_SPLIT_METHOD));
                              method->SetCurSel(2); // Vertices
                              w->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MT_SPLIT_METHOD, CBN_SELCHANGE),
                                             reinterpret_cast<LPARAM>(method->m_hWnd));
                              CTestDriver::PressButton(w, IDC_MT_SET_FIRST);
                              tapCorner(embedded, corners[2]);
                              CTestDriver::PressButton(w, IDC_MT_SET_SECOND);
                              seen.first[0] = dlg.m_dFirstX;
                              seen.first[1] = dlg.m_dFirstY;
                              CTestDriver::PressButton(w, IDC_MT_SPLIT);
                              seen.pieces = static_cast<int>(dlg.m_PreviewIds.size());
                              CTestDriver::PressButton(w, IDC_MT_KEEP_ORIGINAL); // cleared
                              TapBar(w, IDOK);
                          });
    Command(ID_SPLIT_POLYGON);
    EXPECT_NEAR(seen.first[0], x0, 1e-6) << "the corner selected on the view's map";
    EXPECT_NEAR(seen.first[1], y0, 1e-6);
    EXPECT_EQ(seen.pieces, 2);
    // GDAL reads two triangles of 800 m² in the shapefile, the square gone.
    std::vector<double> areas;
    const std::string command =
        "ogrinfo -ro -q -sql \"SELECT OGR_GEOM_AREA AS A FROM plots\" '" + HostPath(shp) + "' 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char line[256];
        while (std::fgets(line, sizeof line, pipe))
            if (const char* eq = std::strstr(line, "A (Real) = "))
                areas.push_back(std::atof(eq + 11));
        pclose(pipe);
    }
    ASSERT_EQ(areas.size(), 2u);
    for (double a : areas)
        EXPECT_NEAR(a, 800.0, 0.01);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    basemap->SetActiveLayer(nullptr, false);
    basemap->RemoveLayer(layer);
}

// Create Buffer and Split Feature opened on a basemap region show the region on their own map,
// with a fifth of its size to spare on each side, not everything the project holds (a logged
// area lies a kilometre away).
TEST_F(AreaTools, ToolsOnABasemapRegionOpenZoomedToTheRegion)
{
    if (std::system("command -v ogr2ogr > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NE(Log(L"Far", {{-1000, 0}, {-960, 0}, {-960, 40}, {-1000, 40}}, true), nullptr);
    // A region 60 m wide and 40 m high: the dialog's map shows 84 x 56 m around it, the one
    // direction that its window's shape leaves free shown wider.
    const Outline corners = {{0, 0}, {60, 0}, {60, 40}, {0, 40}, {0, 0}};
    CVectorLayer* layer = AddRegionLayer(corners);
    ASSERT_NE(layer, nullptr);
    CBasemap* basemap = CBasemap::GetApp();
    app->SetStylusMode(1);
    map->UpdateWindow();
    ASSERT_TRUE(map->ZoomToBox(CBoundingBox(x0 - 20, x0 + 80, y0 - 20, y0 + 60)));
    ASSERT_TRUE(BasemapDrawnOn(*map, *basemap));
    CTestDriver::Tap(map, map->GetTransformer().WorldToDevice(x0, y0 + 20));
    CTestDriver::DispatchPending();
    ASSERT_NE(basemap->m_SelElement, nullptr) << "the region is selected on the view's map";

    struct Shown
    {
        bool opened = false;
        double minX = 0, maxX = 0, minY = 0, maxY = 0;
    };
    const auto look = [](Shown& shown)
    {
        return [&shown](CWnd* w)
        {
            shown.opened = true;
            CMapControl* own = EmbeddedMap(w);
            ASSERT_NE(own, nullptr);
            // Its first paint, as the dialog shows.
            own->UpdateWindow();
            CTestDriver::DispatchPending();
            const CTransformer& t = own->GetTransformer();
            shown = {true, t.GetMinWorldX(), t.GetMaxWorldX(), t.GetMinWorldY(), t.GetMaxWorldY()};
            w->SendMessage(WM_COMMAND, IDCANCEL, 0);
        };
    };
    const struct
    {
        UINT command, dialog;
    } tools[] = {{ID_BUFFER, IDD_MT_BUFFER}, {ID_SPLIT_POLYGON, IDD_MT_SPLIT_FEATURE}};
    for (const auto& tool : tools)
    {
        SCOPED_TRACE(tool.dialog);
        Shown shown;
        CTestDriver::OnDialog(tool.dialog, look(shown));
        Command(tool.command);
        ASSERT_TRUE(shown.opened);
        EXPECT_NEAR((shown.minX + shown.maxX) / 2, x0 + 30, 0.5) << "centred on the region";
        EXPECT_NEAR((shown.minY + shown.maxY) / 2, y0 + 20, 0.5);
        const double width = shown.maxX - shown.minX, height = shown.maxY - shown.minY;
        EXPECT_GE(width, 84 - 0.5);
        EXPECT_GE(height, 56 - 0.5);
        EXPECT_TRUE(std::fabs(width - 84) < 0.5 || std::fabs(height - 56) < 0.5)
            << width << " x " << height << ": the region and its margin fill the map one way";
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
    }
    basemap->SetActiveLayer(nullptr, false);
    basemap->RemoveLayer(layer);
}

// The pieces of a split are logged without the logging beep, with Beep off and with it on; the
// setting is as it was afterwards.
TEST_F(AreaTools, SplitPiecesAreLoggedWithoutTheBeep)
{
    // Two stands side by side, one for each setting, and a line across both.
    CUdfFeatureRecord* squares[] = {Log(L"Stand", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true),
                                    Log(L"Stand", {{200, 0}, {300, 0}, {300, 100}, {200, 100}}, true)};
    CUdfFeatureRecord* cut = Log(L"Cut", {{-10, 50}, {310, 50}}, false);
    ASSERT_TRUE(squares[0] && squares[1] && cut);
    // Beeps reach an audio device: SDL's dummy driver stands in for the speaker.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AfxCloseSound();
    ASSERT_TRUE(MessageBeep(0xFFFFFFFF));
    for (const int sound : {1, 0}) // Beep off, Beep on
    {
        SCOPED_TRACE(sound);
        app->m_Sound = sound;
        const double left = sound == 1 ? 0 : 200;
        ASSERT_NO_FATAL_FAILURE(Pick(squares[sound == 1 ? 0 : 1], {left + 30, 100}));
        const size_t features = doc->m_Features.size();
        AFX_SOUND_STATS before{};
        AfxGetSoundStats(&before);
        ASSERT_TRUE(before.deviceOpen);
        int pieces = -1;
        CTestDriver::OnDialog(IDD_MT_SPLIT_FEATURE,
                              [&](CWnd* w)
                              {
                                  TapAt(EmbeddedMap(w), {left + 50, 50});
                                  CTestDriver::PressButton(w, IDC_MT_SPLIT);
                                  pieces = static_cast<int>(
                                      static_cast<CSplitFeatureDlg*>(w)->m_PreviewIds.size());
                                  TapBar(w, IDOK);
                              });
        Command(ID_SPLIT_POLYGON);
        AFX_SOUND_STATS after{};
        AfxGetSoundStats(&after);
        EXPECT_EQ(pieces, 2);
        EXPECT_EQ(doc->m_Features.size(), features + 2) << "both pieces logged";
        EXPECT_EQ(after.clipsStarted, before.clipsStarted) << "no point of a piece beeped";
        EXPECT_EQ(app->m_Sound, sound) << "the Beep setting is as it was";
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
    }
    AfxCloseSound();
    unsetenv("SDL_AUDIODRIVER");
}
