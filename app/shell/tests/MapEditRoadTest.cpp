// The view's Merge and Copy to CAD Object commands and the routing of commands to the map the user
// sees, through the program: basemap elements are picked with the stylus on the map, the dialogs
// are answered as the user answers them, and the shapefiles written are read back with GDAL.
#include "ShellTestUtil.h"

#include "basemap/CBasemap.h"
#include "basemap/CVectorLayer.h"
#include "coordsys/GeodeticTransform.h"
#include "attributes/AttributesDlg.h"
#include "logging/CSelectFeatureToLogDlg.h"
#include "mapcontrol/CMapControl.h"
#include "mapcontrol/CMergeFeaturesDlg.h"
#include "project/CFeatureType.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "project/ProjectApp.h"
#include "res/AttributesRes.h"
#include "res/LoggingRes.h"
#include "res/MapControlRes.h"
#include "res/MapToolsRes.h"

#include "core/Collections.h"
#include "geometry/CPoint3D.h"
#include "geometry/CPolyline.h"
#include "geometry/draw/CCADBlock.h"
#include "geometry/draw/CCADLayer.h"
#include "ui/Controls.h"
#include "ui/Sound.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
using Outline = std::vector<CPoint2D>;

bool HaveOgr()
{
    return std::system("command -v ogr2ogr > /dev/null 2>&1") == 0;
}

// What GDAL's ogrinfo reads of a shapefile: per feature, the text of the field and the area.
std::vector<std::pair<std::string, double>> NamesAndAreas(const std::string& shp, const std::string& layer)
{
    std::vector<std::pair<std::string, double>> out;
    const std::string command = "ogrinfo -ro -q -sql \"SELECT NAME, OGR_GEOM_AREA AS A FROM " + layer +
                                "\" '" + shp + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char line[512];
    std::string name;
    while (std::fgets(line, sizeof line, pipe))
    {
        std::string s(line);
        const size_t eq = s.find(" = ");
        if (eq == std::string::npos)
            continue;
        std::string key = s.substr(0, eq), value = s.substr(eq + 3);
        key.erase(0, key.find_first_not_of(' '));
        while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
            value.pop_back();
        if (key.rfind("NAME", 0) == 0)
            name = value;
        else if (key.rfind("A ", 0) == 0 || key == "A")
            out.emplace_back(name, std::stod(value));
    }
    pclose(pipe);
    return out;
}


class MapEditRoad : public ShellFixture
{
protected:
    void SetUp() override
    {
        UsePrivateRoot();
        ShellFixture::SetUp();
        StartFrame();
        ASSERT_TRUE(NewProject(L"mapedit.udf"));
        doc = app->GetActiveDoc();
        app->m_AskForAttributes = false;
        app->m_AskForPointName = false;
        View()->LayoutPanel(1);
        map = View()->GetMap();
        ASSERT_NE(map, nullptr);
        double h = 0;
        ASSERT_TRUE(LatLonToGrid(0.8, 0.16, 0, x0, y0, h, true));
        basemap = CBasemap::GetApp();
    }
    void TearDown() override
    {
        if (layer)
        {
            basemap->SetActiveLayer(nullptr, false);
            basemap->RemoveLayer(layer);
        }
        ShellFixture::TearDown();
    }

    // A shapefile layer made by GDAL from GeoJSON features (geometry type, coordinates as grid
    // offsets in metres, properties as written), loaded, shown and made the active layer.
    bool AddLayer(const CString& file, const std::string& features)
    {
        if (!MakeShapefile(app->m_DataFolder + file,
                           "{\"type\": \"FeatureCollection\", \"features\": [" + features + "]}"))
            return false;
        layer = basemap->NewLayer();
        layer->SetFullPath(app->m_DataFolder + file);
        layer->SetShown(true);
        basemap->LoadLayers(layer);
        if (!layer->m_Loaded)
            return false;
        basemap->RefreshLayerState(); // as Map Layers does after its changes
        basemap->SetActiveLayer(layer, false);
        return true;
    }
    // The GeoJSON coordinates of offsets from the test's origin.
    std::string Coordinates(const Outline& offsets) const
    {
        std::ostringstream s;
        s.precision(17);
        s << "[";
        for (size_t i = 0; i < offsets.size(); ++i)
            s << (i ? ", " : "") << "[" << x0 + offsets[i].x << ", " << y0 + offsets[i].y << "]";
        s << "]";
        return s.str();
    }

    // Lets the basemap draw a whole pass for the map window (which fills the grid that picks read)
    // and taps the place on it, as the user does.
    void TapOn(CMapControl* on, const CPoint2D& offset)
    {
        ASSERT_TRUE(BasemapDrawnOn(*on, *basemap));
        CTestDriver::Tap(on, on->GetTransformer().WorldToDevice(x0 + offset.x, y0 + offset.y));
        CTestDriver::DispatchPending();
    }
    void Command(UINT id) { View()->SendMessage(WM_COMMAND, id, 0); }
    // The area a map shows (map units): its client rectangle taken back through its transformer.
    static CBoundingBox Shown(const CMapControl& on)
    {
        const CRect& r = on.GetClientRectangle();
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        on.DeviceToWorld(r.left, r.top, x1, y1);
        on.DeviceToWorld(r.right, r.bottom, x2, y2);
        return CBoundingBox(std::min(x1, x2), std::max(x1, x2), std::min(y1, y2), std::max(y1, y2));
    }
    // The newest element of the redlining layer.
    CCADElement* NewestRedline() const
    {
        CUIntArray ids;
        app->m_RedlineLayer.GetIDs(ids);
        UINT newest = 0;
        for (INT_PTR i = 0; i < ids.GetSize(); ++i)
            newest = std::max(newest, ids[i]);
        return ids.GetSize() ? app->m_RedlineLayer.GetElement(static_cast<uint16_t>(newest)) : nullptr;
    }
    static std::map<std::wstring, std::wstring> Attributes(const CCADElement* element)
    {
        CStringArray names, values;
        element->GetAttributeNames(names);
        element->GetAttributeList(values);
        std::map<std::wstring, std::wstring> out;
        for (INT_PTR i = 0; i < names.GetSize() && i < values.GetSize(); ++i)
            out[names[i].GetString()] = values[i].GetString();
        return out;
    }

    COrvaFieldDoc* doc = nullptr;
    CMapControl* map = nullptr;
    CBasemap* basemap = nullptr;
    CVectorLayer* layer = nullptr;
    double x0 = 0, y0 = 0;
};
} // namespace

// A region picked in the Basemap Feature mode is the Merge dialog's first side from the start,
// framed with a fifth of its size around it; the second region picked on the dialog's own map and
// merged replaces both in the shapefile, with the first region's attributes.
TEST_F(MapEditRoad, MergeStartsFromTheSelectedBasemapRegion)
{
    if (!HaveOgr())
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    const Outline a = {{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}};
    const Outline b = {{20, 0}, {60, 0}, {60, 40}, {20, 40}, {20, 0}};
    ASSERT_TRUE(AddLayer(
        L"plots.shp",
        R"({"type": "Feature", "properties": {"NAME": "Plot A"}, "geometry": {"type": "Polygon", )"
        R"("coordinates": [)" +
            Coordinates(a) +
            R"(]}}, )"
            R"({"type": "Feature", "properties": {"NAME": "Plot B"}, "geometry": {"type": "Polygon", )"
            R"("coordinates": [)" +
            Coordinates(b) + R"(]}})"));
    app->SetStylusMode(1);
    map->UpdateWindow();
    ASSERT_TRUE(map->ZoomToBox(CBoundingBox(x0 - 20, x0 + 80, y0 - 30, y0 + 70)));
    TapOn(map, {0, 0});
    ASSERT_NE(basemap->m_SelElement, nullptr) << "plot A is selected on the view's map";

    struct
    {
        bool opened = false, firstPreset = false, mergeEnabled = true;
        int firstOutlinePoints = 0;
        CBoundingBox extents;
        size_t previews = 0;
    } seen;
    CTestDriver::OnDialog(IDD_MERGE_FEATURES,
                          [&](CWnd* w)
                          {
                              auto& dlg = *static_cast<CMergeFeaturesDlg*>(w);
                              seen.opened = true;
                              seen.firstPreset = dlg.m_firstRegion.layer != nullptr;
                              seen.firstOutlinePoints = dlg.m_firstOutline.GetNumPoints();
                              seen.mergeEnabled = w->GetDlgItem(IDC_MERGE_MERGE)->IsWindowEnabled() != FALSE;
                              seen.extents = Shown(dlg.m_map);
                              TapOn(&dlg.m_map, {60, 40});
                              CTestDriver::PressButton(w, IDC_MERGE_SET_SECOND);
                              CTestDriver::PressButton(w, IDC_MERGE_MERGE);
                              seen.previews = dlg.m_previewIds.size();
                              CTestDriver::PressButton(w, IDC_MERGE_KEEP); // cleared: the sources go
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    Command(ID_MERGE_POLYGONS);
    ASSERT_TRUE(seen.opened);
    EXPECT_TRUE(seen.firstPreset);
    EXPECT_EQ(seen.firstOutlinePoints, 5);
    EXPECT_FALSE(seen.mergeEnabled) << "Merge waits for the second side";
    // Plot A is 40 m square: with 8 m around it the map shows at least 56 m each way, centred on
    // the plot, and exactly 56 m in its narrower direction.
    const double grown = 40 * 1.4;
    EXPECT_NEAR(seen.extents.MinX() + seen.extents.MaxX(), 2 * (x0 + 20), 0.5);
    EXPECT_NEAR(seen.extents.MinY() + seen.extents.MaxY(), 2 * (y0 + 20), 0.5);
    EXPECT_GE(seen.extents.GetWidth(), grown - 0.5);
    EXPECT_GE(seen.extents.GetHeight(), grown - 0.5);
    EXPECT_NEAR(std::min(seen.extents.GetWidth(), seen.extents.GetHeight()), grown, 0.5);
    EXPECT_EQ(seen.previews, 1u);
    EXPECT_EQ(app->m_StylusMode, 1) << "the mode in force before the dialog comes back";

    // GDAL: one region left, the union of 60 x 40 m, named as plot A.
    const auto rows = NamesAndAreas(HostPath(app->m_DataFolder + L"plots.shp"), "plots");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].first, "Plot A");
    EXPECT_NEAR(rows[0].second, 2400.0, 0.01);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// Two logged areas merged through the dialog: the merged area is logged without a beep for each of
// its points (the user picks its type and answers its form).
TEST_F(MapEditRoad, MergedAreaIsLoggedWithoutTheLoggingBeep)
{
    LibraryTypes types;
    types.Add(L"Zone", 3);
    app->m_Sound = 0; // the logging beep is on
    auto area = [&](const wchar_t* name, const Outline& offsets)
    {
        CPolyline line;
        for (const CPoint2D& p : offsets)
        {
            double lat = 0, lon = 0, h = 0;
            EXPECT_TRUE(GridToLatLon(x0 + p.x, y0 + p.y, 0, lat, lon, h, true));
            line.AddPoint(lon, lat);
        }
        CStringArray names, values;
        names.Add(L"Name");
        values.Add(name);
        EXPECT_TRUE(app->CopyToUdfFeature(name, line, 0, names, values));
        CUdfFeatureRecord* last = nullptr;
        for (auto& entry : doc->m_Features)
            if (!last || entry.first > last->GetId())
                last = entry.second;
        CTestDriver::DispatchPending();
        map->UpdateWindow();
        return last;
    };
    CUdfFeatureRecord* first = area(L"A", {{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}});
    CUdfFeatureRecord* second = area(L"B", {{20, 0}, {60, 0}, {60, 40}, {20, 40}, {20, 0}});
    ASSERT_TRUE(first && second);
    app->SetStylusMode(4);
    map->UpdateWindow();
    ASSERT_TRUE(map->ZoomToBox(CBoundingBox(x0 - 20, x0 + 80, y0 - 30, y0 + 70)));
    map->UpdateWindow();
    CTestDriver::Tap(map, map->GetTransformer().WorldToDevice(x0, y0 + 20)); // the left edge of A
    CTestDriver::DispatchPending();
    ASSERT_EQ(map->GetHighlightedFeature(), first);

    // Beeps reach an audio device: SDL's dummy driver stands in for the speaker.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AfxCloseSound();
    ASSERT_TRUE(MessageBeep(0xFFFFFFFF));
    AFX_SOUND_STATS before{};
    AfxGetSoundStats(&before);
    ASSERT_TRUE(before.deviceOpen);

    const size_t features = doc->m_Features.size();
    CTestDriver::OnDialog(IDD_SELECT_FEATURE,
                          [](CWnd* w)
                          {
                              auto* dlg = static_cast<CSelectFeatureToLogDlg*>(w);
                              dlg->m_TabCtrl.SelectPage(0);
                              ASSERT_TRUE(dlg->m_AllPage.m_List.SelectFeatureTypeByName(L"Zone"));
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CTestDriver::OnDialog(IDD_ATTRIBUTES, [](CWnd* w) { w->SendMessage(WM_COMMAND, IDOK, 0); });
    size_t previews = 0;
    CTestDriver::OnDialog(IDD_MERGE_FEATURES,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CMergeFeaturesDlg*>(w);
                              dlg->m_map.UpdateWindow();
                              // The top edge of B, outside A.
                              CTestDriver::Tap(&dlg->m_map,
                                               dlg->m_map.GetTransformer().WorldToDevice(x0 + 50, y0 + 40));
                              CTestDriver::DispatchPending();
                              ASSERT_EQ(dlg->m_map.GetHighlightedFeature(), second);
                              CTestDriver::PressButton(w, IDC_MERGE_SET_SECOND);
                              CTestDriver::PressButton(w, IDC_MERGE_MERGE);
                              previews = dlg->m_previewIds.size();
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    Command(ID_MERGE_POLYGONS);
    AFX_SOUND_STATS after{};
    AfxGetSoundStats(&after);
    AfxCloseSound();
    unsetenv("SDL_AUDIODRIVER");

    EXPECT_EQ(previews, 1u);
    ASSERT_EQ(doc->m_Features.size(), features + 1) << "the merged area is logged beside its sources";
    EXPECT_EQ(after.clipsStarted, before.clipsStarted) << "no point of the merged area beeped";
    EXPECT_EQ(app->m_Sound, 0) << "the beep is on again after the merge";
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// Copy to CAD Object of a line of two parts picked on the map: a block of two polylines, one per
// part, in the redlining pen, with the element's attribute row.
TEST_F(MapEditRoad, CopyToCadOfATwoPartLineIsABlockWithItsAttributes)
{
    if (!HaveOgr())
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    const Outline first = {{0, 0}, {10, 0}, {10, 10}}, second = {{20, 0}, {30, 0}};
    ASSERT_TRUE(
        AddLayer(L"fences.shp", R"({"type": "Feature", "properties": {"NAME": "Fence", "KIND": "Wire"}, )"
                                R"("geometry": {"type": "MultiLineString", "coordinates": [)" +
                                    Coordinates(first) + ", " + Coordinates(second) + "]}}"));
    app->SetStylusMode(1);
    app->m_RedliningColor = RGB(0, 128, 255);
    app->m_RedliningWidth = 3;
    map->UpdateWindow();
    ASSERT_TRUE(map->ZoomToBox(CBoundingBox(x0 - 10, x0 + 40, y0 - 20, y0 + 30)));
    TapOn(map, {10, 10});
    ASSERT_NE(basemap->m_SelElement, nullptr);
    ASSERT_EQ(map->GetSelectionKind(), 5);

    const int count = app->m_RedlineLayer.GetCount();
    Command(ID_COPY_TO_CAD);
    ASSERT_EQ(app->m_RedlineLayer.GetCount(), count + 1);
    CCADElement* made = NewestRedline();
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->GetType(), CAD_BLOCK);
    const auto* block = static_cast<const CCADBlock*>(made);
    ASSERT_EQ(block->GetObjectCount(), 2);
    for (int i = 0; i < 2; ++i)
    {
        const Outline& part = i == 0 ? first : second;
        const CCADElement* member = block->GetObject(i);
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->GetType(), CAD_POLYLINE);
        CPolyline points;
        ASSERT_TRUE(member->GetPoints(points));
        ASSERT_EQ(points.GetNumPoints(), static_cast<int>(part.size())) << "part " << i;
        for (int k = 0; k < points.GetNumPoints(); ++k)
        {
            EXPECT_NEAR(points.GetPointX(k), x0 + part[k].x, 1e-6);
            EXPECT_NEAR(points.GetPointY(k), y0 + part[k].y, 1e-6);
        }
        EXPECT_EQ(member->GetFgColor(), RGB(0, 128, 255));
        EXPECT_DOUBLE_EQ(member->GetLineWidth(), 3.0);
    }
    const auto attributes = Attributes(made);
    EXPECT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes.count(L"NAME") ? attributes.at(L"NAME") : L"", L"Fence");
    EXPECT_EQ(attributes.count(L"KIND") ? attributes.at(L"KIND") : L"", L"Wire");
}

// Copy to CAD Object of a logged point tapped on the map: a CAD point at its place with the values
// of its feature as attributes.
TEST_F(MapEditRoad, CopyToCadOfALoggedPointKeepsItsFeaturesValues)
{
    double lat = 0, lon = 0, h = 0;
    ASSERT_TRUE(GridToLatLon(x0 + 5, y0 + 5, 0, lat, lon, h, true));
    CPolyline one;
    one.AddPoint(lon, lat);
    CStringArray names, values;
    names.Add(L"Species");
    values.Add(L"Oak");
    names.Add(L"Girth");
    values.Add(L"2.4");
    ASSERT_TRUE(app->CopyToUdfFeature(L"Tree", one, 0, names, values));
    app->SetStylusMode(4);
    CTestDriver::DispatchPending();
    map->UpdateWindow();
    ASSERT_TRUE(map->ZoomToBox(CBoundingBox(x0 - 20, x0 + 30, y0 - 20, y0 + 30)));
    map->UpdateWindow();
    CTestDriver::Tap(map, map->GetTransformer().WorldToDevice(x0 + 5, y0 + 5));
    CTestDriver::DispatchPending();
    ASSERT_EQ(map->GetSelectionKind(), 2) << "the logged point is selected";

    Command(ID_COPY_TO_CAD);
    CCADElement* made = NewestRedline();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetType(), CAD_POINT);
    CPolyline at;
    ASSERT_TRUE(made->GetPoints(at));
    ASSERT_EQ(at.GetNumPoints(), 1);
    EXPECT_NEAR(at.GetPointX(0), x0 + 5, 1e-3);
    EXPECT_NEAR(at.GetPointY(0), y0 + 5, 1e-3);
    const auto attributes = Attributes(made);
    EXPECT_EQ(attributes.count(L"Species") ? attributes.at(L"Species") : L"", L"Oak");
    EXPECT_EQ(attributes.count(L"Girth") ? attributes.at(L"Girth") : L"", L"2.4");
}

// A command posted to the main window while a dialog with a map is open acts on the dialog's map,
// the one the user sees, and leaves the main map behind the dialog as it was.
TEST_F(MapEditRoad, CommandPostedWhileADialogsMapIsOpenGoesToThatMap)
{
    app->SetStylusMode(4);
    map->UpdateWindow();
    ASSERT_TRUE(map->ZoomToBox(CBoundingBox(x0 - 100, x0 + 100, y0 - 100, y0 + 100)));
    CBoundingBox mainBefore, mainAfter, dialogBefore, dialogAfter;
    map->GetExtents(mainBefore);
    bool opened = false;
    CTestDriver::OnDialog(IDD_MERGE_FEATURES,
                          [&](CWnd* w)
                          {
                              opened = true;
                              auto* dlg = static_cast<CMergeFeaturesDlg*>(w);
                              dlg->m_map.GetExtents(dialogBefore);
                              app->GetMainFrame()->PostMessage(WM_COMMAND, ID_ZOOM_IN, 0);
                              CTestDriver::DispatchPending();
                              dlg->m_map.GetExtents(dialogAfter);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    Command(ID_MERGE_POLYGONS);
    ASSERT_TRUE(opened);
    map->GetExtents(mainAfter);
    EXPECT_LT(dialogAfter.GetWidth(), dialogBefore.GetWidth() * 0.9) << "the dialog's map zoomed in";
    EXPECT_NEAR(mainAfter.GetWidth(), mainBefore.GetWidth(), 1e-6) << "the main map stayed";
    EXPECT_NEAR(mainAfter.MinX(), mainBefore.MinX(), 1e-6);

    // With the dialog closed the main map takes the command again.
    app->GetMainFrame()->PostMessage(WM_COMMAND, ID_ZOOM_IN, 0);
    CTestDriver::DispatchPending();
    map->GetExtents(mainAfter);
    EXPECT_LT(mainAfter.GetWidth(), mainBefore.GetWidth() * 0.9);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// The map's Edit menu "Settings..." opens the snapping settings on the application's own: what is
// chosen there on OK is what the map's editing snaps with from then on (and what the profile
// keeps); Cancel changes nothing.
TEST_F(MapEditRoad, SnapSettingsFromTheMapsEditMenu)
{
    app->m_EditSnapDistance = 20;
    app->m_EditSnapToLoggedPoints = true;
    app->m_EditMovesVertex = true;
    int opened = 0;
    CTestDriver::OnDialog(IDD_MT_SNAP_SETTINGS,
                          [&](CWnd* w)
                          {
                              ++opened;
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_SN_DISTANCE), CString(L"20"));
                              auto* distance = static_cast<CComboBox*>(w->GetDlgItem(IDC_SN_DISTANCE));
                              distance->SetCurSel(distance->FindString(-1, L"40"));
                              w->CheckDlgButton(IDC_SN_LOGGED, BST_UNCHECKED);
                              static_cast<CComboBox*>(w->GetDlgItem(IDC_SN_DRAGGING))->SetCurSel(1);
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CTestDriver::OnDialog(IDD_MT_SNAP_SETTINGS,
                          [&](CWnd* w)
                          {
                              ++opened;
                              w->CheckDlgButton(IDC_SN_LOGGED, BST_CHECKED);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    Command(33125); // Edit > Settings... of the map
    EXPECT_EQ(app->m_EditSnapDistance, 40);
    EXPECT_FALSE(app->m_EditSnapToLoggedPoints);
    EXPECT_FALSE(app->m_EditMovesVertex) << "dragging moves the whole feature";
    EXPECT_EQ(app->GetProfileInt(L"View", L"EditSnapSnapDistance", 0), 40u);
    Command(33125);
    EXPECT_EQ(opened, 2);
    EXPECT_FALSE(app->m_EditSnapToLoggedPoints) << "Cancel keeps the settings";
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// Undo Merge brings back exactly the points each source had when it was merged: a vertex the user
// deleted before, or the points a split moved to a new feature, stay out, in memory and after the
// project is opened again.
TEST_F(MapEditRoad, UndoMergeRestoresTheSourcesPointsAsTheyWereBeforeTheMerge)
{
    LibraryTypes types;
    types.Add(L"Zone", 3);
    using Points = std::vector<std::tuple<std::uint32_t, double, double>>;
    auto pointsOf = [](const CUdfFeatureRecord* f)
    {
        Points out;
        for (POSITION p = f ? f->m_Points.GetHeadPosition() : nullptr; p;)
        {
            const CUdfPointRecord* point = f->m_Points.GetNext(p);
            out.emplace_back(point->m_nPointId.Value(), point->m_dLatitude, point->m_dLongitude);
        }
        return out;
    };
    enum class Before
    {
        DeleteVertex,
        Split
    };
    const CString path = doc->m_UdfFile.m_strPath;
    // Each source's points before the merge, for the reopen.
    std::vector<std::pair<CFeatureId, Points>> sources;
    for (const Before before : {Before::DeleteVertex, Before::Split})
    {
        SCOPED_TRACE(before == Before::DeleteVertex ? "after a vertex delete" : "after a split");
        // The second pair of areas lies beside the first.
        const double dx = before == Before::DeleteVertex ? 0.0 : 200.0;
        auto area = [&](const wchar_t* label, const Outline& offsets)
        {
            CPolyline line;
            for (const CPoint2D& p : offsets)
            {
                double lat = 0, lon = 0, h = 0;
                EXPECT_TRUE(GridToLatLon(x0 + dx + p.x, y0 + p.y, 0, lat, lon, h, true));
                line.AddPoint(lon, lat);
            }
            CStringArray names, values;
            names.Add(L"Name");
            values.Add(label);
            EXPECT_TRUE(app->CopyToUdfFeature(label, line, 0, names, values));
            CUdfFeatureRecord* last = nullptr;
            for (auto& entry : doc->m_Features)
                if (!last || entry.first > last->GetId())
                    last = entry.second;
            CTestDriver::DispatchPending();
            map->UpdateWindow();
            return last;
        };
        CUdfFeatureRecord* first =
            area(L"A", {{0, 0}, {20, 0}, {40, 0}, {40, 40}, {20, 40}, {0, 40}, {0, 0}});
        CUdfFeatureRecord* second = area(L"B", {{20, 0}, {60, 0}, {60, 40}, {20, 40}, {20, 0}});
        ASSERT_TRUE(first && second);
        const CFeatureId idA = first->GetId(), idB = second->GetId();
        std::vector<CUdfPointRecord*> points;
        for (POSITION p = first->m_Points.GetHeadPosition(); p;)
            points.push_back(first->m_Points.GetNext(p));
        ASSERT_GE(points.size(), 6u);
        if (before == Before::DeleteVertex)
            ASSERT_TRUE(doc->DeletePoint(points[1]));
        else
            ASSERT_TRUE(doc->SplitFeature(points[1], points[3])); // the corner (40, 0) leaves A
        const Points sourceA = pointsOf(first), sourceB = pointsOf(second);
        ASSERT_LT(sourceA.size(), points.size());

        app->SetStylusMode(4);
        map->UpdateWindow();
        ASSERT_TRUE(map->ZoomToBox(CBoundingBox(x0 + dx - 20, x0 + dx + 80, y0 - 30, y0 + 70)));
        map->UpdateWindow();
        CTestDriver::Tap(map, map->GetTransformer().WorldToDevice(x0 + dx, y0 + 20)); // the left edge of A
        CTestDriver::DispatchPending();
        ASSERT_EQ(map->GetHighlightedFeature(), first);
        CTestDriver::OnDialog(IDD_SELECT_FEATURE,
                              [](CWnd* w)
                              {
                                  auto* dlg = static_cast<CSelectFeatureToLogDlg*>(w);
                                  dlg->m_TabCtrl.SelectPage(0);
                                  ASSERT_TRUE(dlg->m_AllPage.m_List.SelectFeatureTypeByName(L"Zone"));
                                  w->SendMessage(WM_COMMAND, IDOK, 0);
                              });
        CTestDriver::OnDialog(IDD_ATTRIBUTES, [](CWnd* w) { w->SendMessage(WM_COMMAND, IDOK, 0); });
        CTestDriver::OnDialog(IDD_MERGE_FEATURES,
                              [&](CWnd* w)
                              {
                                  auto* dlg = static_cast<CMergeFeaturesDlg*>(w);
                                  dlg->m_map.UpdateWindow();
                                  // The top edge of B, outside A.
                                  CTestDriver::Tap(&dlg->m_map, dlg->m_map.GetTransformer().WorldToDevice(
                                                                    x0 + dx + 50, y0 + 40));
                                  CTestDriver::DispatchPending();
                                  ASSERT_EQ(dlg->m_map.GetHighlightedFeature(), second);
                                  CTestDriver::PressButton(w, IDC_MERGE_SET_SECOND);
                                  CTestDriver::PressButton(w, IDC_MERGE_MERGE);
                                  CTestDriver::PressButton(w, IDC_MERGE_KEEP); // cleared: the sources go
                                  w->SendMessage(WM_COMMAND, IDOK, 0);
                              });
        Command(ID_MERGE_POLYGONS);
        ASSERT_EQ(doc->FindFeature(idA), nullptr) << "the merge took the sources away";
        ASSERT_EQ(doc->m_Undo.m_nKind, static_cast<std::uint32_t>(UNDO_MERGE_FEATURES));
        ASSERT_TRUE(doc->Undo());
        EXPECT_EQ(pointsOf(doc->FindFeature(idA)), sourceA);
        EXPECT_EQ(pointsOf(doc->FindFeature(idB)), sourceB);
        sources.emplace_back(idA, sourceA);
        sources.emplace_back(idB, sourceB);
    }

    ASSERT_TRUE(NewProject(L"elsewhere.udf"));
    ASSERT_TRUE(app->OpenProjectFile(path));
    doc = app->GetActiveDoc();
    for (const auto& [id, points] : sources)
        EXPECT_EQ(pointsOf(doc->FindFeature(id)), points) << "after a reopen: feature " << id.Value();
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
