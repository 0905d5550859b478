// The grid tools through the program's own Generate Grid command, answered as a user answers them:
// Grid Generation's "Alignment Point..." opens Point Select over it at the alignment point in
// force, with the Map page at the view's extents; the Labeling Order dialog draws its pictures of
// the three orders.
#include "TestPaths.h"
#include "ShellTestUtil.h"

#include "basemap/BasemapServices.h"
#include "basemap/CBasemap.h"
#include "basemap/CVectorLayer.h"
#include "basemapui/CSelectSymbolDlg.h"
#include "coordsys/GeodeticTransform.h"
#include "logging/CPointSelectDlg.h"
#include "logging/CPointTextFile.h"
#include "mapcontrol/CMapControl.h"
#include "mapcontrol/MapApp.h"
#include "maptools/GridDialogs.h"
#include "maptools/PatternDialogs.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "res/BasemapUiRes.h"
#include "res/FoundationRes.h"
#include "res/LoggingRes.h"
#include "res/MapToolsRes.h"
#include "res/NavigationRes.h"
#include "shell/CMainSettingsDlg.h"

#include "core/Collections.h"
#include "core/Library.h"
#include "foundation/CStackDialog.h"
#include "foundation/FoundationServices.h"
#include "geometry/CPolyline.h"
#include "geometry/CTextFile.h"
#include "geometry/draw/CTransformer.h"
#include "ui/Controls.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Taps a button of a program dialog's command bar (OK, or the text button that cancels).
void TapBar(CWnd* w, int command)
{
    auto* d = static_cast<CStackDialog*>(w);
    d->m_CommandBar.ClickButton(d->m_CommandBar.CommandToIndex(command));
    CTestDriver::DispatchPending();
}

// What PROJ's cs2cs prints for the points of a text, one point a line, as numbers.
std::vector<std::vector<double>> Cs2cs(const std::string& args, const std::string& points)
{
    const std::filesystem::path in = std::filesystem::temp_directory_path() / "gridtools_cs2cs.txt";
    {
        std::ofstream file(in);
        file << points;
    }
    std::string out;
    if (FILE* p = ::popen(("cs2cs " + args + " < '" + in.string() + "'").c_str(), "r"))
    {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p))
            out += buffer;
        ::pclose(p);
    }
    std::filesystem::remove(in);
    std::vector<std::vector<double>> rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream fields(line);
        std::vector<double> row;
        for (double v = 0; fields >> v;)
            row.push_back(v);
        if (!row.empty())
            rows.push_back(row);
    }
    return rows;
}

// The lines of a way-point file as the program's text reader gives them, split at the commas.
std::vector<std::vector<CString>> WayFileLines(const CString& path)
{
    std::vector<std::vector<CString>> lines;
    CTextFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return lines;
    for (CString line; file.ReadString(line);)
    {
        std::vector<CString> fields;
        int start = 0;
        for (int comma; (comma = line.Find(L',', start)) >= 0; start = comma + 1)
            fields.push_back(line.Mid(start, comma - start));
        if (!fields.empty())
            lines.push_back(fields);
    }
    return lines;
}

class GridTools : public ShellFixture
{
protected:
    void SetUp() override
    {
        UsePrivateRoot();
        ShellFixture::SetUp();
        // The program's symbol library, which Select Symbol lists.
        AfxSetLibraryFolders({ORVA_SYMBOLS_DIR});
        StartFrame();
        ASSERT_TRUE(NewProject(L"gridtools.udf"));
        doc = app->GetActiveDoc();
        app->m_AskForAttributes = false;
        app->m_AskForPointName = false;
        app->SetStylusMode(4);
        View()->LayoutPanel(1);
        map = View()->GetMap();
        ASSERT_NE(map, nullptr);
        double h = 0;
        ASSERT_TRUE(LatLonToGrid(0.8, 0.16, 0, x0, y0, h, true));
        // A 100 m square stand, logged and then tapped on the view's map.
        CPolyline line;
        for (const CPoint2D& p : std::vector<CPoint2D>{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}})
        {
            double lat = 0, lon = 0, z = 0;
            ASSERT_TRUE(GridToLatLon(x0 + p.x, y0 + p.y, 0, lat, lon, z, true));
            line.AddPoint(lon, lat);
        }
        CStringArray names, values;
        names.Add(L"Name");
        values.Add(L"Stand");
        ASSERT_TRUE(app->CopyToUdfFeature(L"Stand", line, 0, names, values));
        stand = doc->m_Features.rbegin()->second;
        CTestDriver::DispatchPending();
        map->UpdateWindow();
        map->ZoomToFeature(stand);
        map->UpdateWindow();
        CTestDriver::Tap(map, Device(map, 30, 100));
        CTestDriver::DispatchPending();
        ASSERT_EQ(map->GetHighlightedFeature(), stand);
    }
    void TearDown() override
    {
        ShellFixture::TearDown();
        AfxSetLibraryFolders({});
    }
    // Where a point given in grid offsets from the test's origin shows on a map (the map works in
    // the program's display coordinates).
    CPoint Device(CMapControl* on, double dx, double dy) const
    {
        double lat = 0, lon = 0, z = 0, x = 0, y = 0;
        EXPECT_TRUE(GridToLatLon(x0 + dx, y0 + dy, 0, lat, lon, z, true));
        EXPECT_TRUE(FoundationServices().LatLonToGrid(lat, lon, 0, x, y, z));
        return on->GetTransformer().WorldToDevice(x, y);
    }

    COrvaFieldDoc* doc = nullptr;
    CMapControl* map = nullptr;
    CUdfFeatureRecord* stand = nullptr;
    double x0 = 0, y0 = 0;
};
} // namespace

// "Alignment Point..." opens Point Select over Grid Generation (Grid Layout and the main window wait
// below) on its Location page at the alignment point in force, its Map page showing what the view
// shows; OK there keeps that point, and Grid Layout takes it over.
TEST_F(GridTools, AlignmentPointStartsAtTheAlignmentInForce)
{
    // The alignment point stored by an earlier run: the middle of the stand, in the program's grid.
    double lat = 0, lon = 0, z = 0, alignX = 0, alignY = 0;
    ASSERT_TRUE(GridToLatLon(x0 + 50, y0 + 50, 0, lat, lon, z, true));
    ASSERT_TRUE(FoundationServices().LatLonToGrid(lat, lon, 0, alignX, alignY, z));
    CString text;
    text.Format(L"%f", alignX);
    app->WriteProfileString(L"Persist", L"GridAlignmentPointX", text);
    text.Format(L"%f", alignY);
    app->WriteProfileString(L"Persist", L"GridAlignmentPointY", text);
    // The view shows the lower left of what it showed, not the whole project.
    {
        const CTransformer& t = map->GetTransformer();
        const double x1 = t.GetMinWorldX(), y1 = t.GetMinWorldY();
        ASSERT_TRUE(
            map->ZoomToBox(CBoundingBox(x1, (x1 + t.GetMaxWorldX()) / 2, y1, (y1 + t.GetMaxWorldY()) / 2)));
        map->UpdateWindow();
    }
    const double viewX = (map->GetTransformer().GetMinWorldX() + map->GetTransformer().GetMaxWorldX()) / 2;
    const double viewY = (map->GetTransformer().GetMinWorldY() + map->GetTransformer().GetMaxWorldY()) / 2;

    CWnd* main = app->GetMainFrame();
    CWnd* layout = nullptr;
    CWnd* generation = nullptr;
    struct Seen
    {
        bool opened = false, onLocation = false;
        double startX = 0, startY = 0, resultX = 0, resultY = 0;
        double mapX = 0, mapY = 0;
        double keptX = 0, keptY = 0, layoutX = 0, layoutY = 0;
    } seen;
    CTestDriver::OnDialog(IDD_POINT_SELECT,
                          [&](CWnd* w)
                          {
                              auto& dlg = *static_cast<CPointSelectDlg*>(w);
                              seen.opened = true;
                              EXPECT_EQ(CStackDialog::GetTopDialog(), w);
                              EXPECT_FALSE(generation->IsWindowEnabled());
                              EXPECT_FALSE(layout->IsWindowEnabled());
                              EXPECT_FALSE(main->IsWindowEnabled());
                              seen.onLocation = dlg.m_Tabs.GetCurSel() == dlg.m_nTab[2];
                              seen.startX = dlg.m_LocationPage.m_Position.GetX();
                              seen.startY = dlg.m_LocationPage.m_Position.GetY();
                              seen.resultX = dlg.m_Result.GetX();
                              seen.resultY = dlg.m_Result.GetY();
                              // A look at the Map page, and back to the Location page for OK.
                              CTestDriver::TapTab(&dlg.m_Tabs, dlg.m_nTab[3]);
                              CTestDriver::DispatchPending();
                              dlg.m_MapPage.m_Map.UpdateWindow();
                              const CTransformer& t = dlg.m_MapPage.m_Map.GetTransformer();
                              seen.mapX = (t.GetMinWorldX() + t.GetMaxWorldX()) / 2;
                              seen.mapY = (t.GetMinWorldY() + t.GetMaxWorldY()) / 2;
                              CTestDriver::TapTab(&dlg.m_Tabs, dlg.m_nTab[2]);
                              CTestDriver::DispatchPending();
                              TapBar(w, IDOK);
                          });
    CTestDriver::OnDialog(IDD_MT_GRID_GENERATION,
                          [&](CWnd* w)
                          {
                              generation = w;
                              CTestDriver::PressButton(w, IDC_GG_ALIGNMENT);
                              CTestDriver::DispatchPending();
                              // Back in Grid Generation: it is the top, the main window behind.
                              EXPECT_EQ(CStackDialog::GetTopDialog(), w);
                              EXPECT_TRUE(w->IsWindowEnabled());
                              EXPECT_EQ(::GetActiveWindow(), w->m_hWnd);
                              EXPECT_FALSE(main->IsWindowEnabled());
                              auto* dlg = static_cast<CGridGenerationDlg*>(w);
                              seen.keptX = dlg->m_Align.x;
                              seen.keptY = dlg->m_Align.y;
                              CTestDriver::PressButton(w, IDC_GG_OK);
                          });
    CTestDriver::OnDialog(IDD_MT_GRID_LAYOUT,
                          [&](CWnd* w)
                          {
                              layout = w;
                              CTestDriver::PressButton(w, IDC_GL_CHANGE);
                              auto* dlg = static_cast<CGridLayoutDlg*>(w);
                              seen.layoutX = dlg->m_Values.align.x;
                              seen.layoutY = dlg->m_Values.align.y;
                              CTestDriver::PressButton(w, IDCANCEL);
                          });
    // OK on Grid Generation warns about "Unalligned" when the angle or the cells ask for it.
    CTestDriver::OnText(
        L"Unalligned", [](CWnd* w) { static_cast<CDialog*>(w)->EndDialog(IDOK); }, 0);
    View()->SendMessage(WM_COMMAND, ID_GENERATE_GRID, 0);

    ASSERT_TRUE(seen.opened);
    EXPECT_TRUE(seen.onLocation) << "Point Select opens on its Location page";
    EXPECT_NEAR(seen.startX, alignX, 1e-6);
    EXPECT_NEAR(seen.startY, alignY, 1e-6);
    EXPECT_NEAR(seen.resultX, alignX, 1e-6);
    EXPECT_NEAR(seen.resultY, alignY, 1e-6);
    // The Map page shows what the view showed: the same middle (its own size may widen one
    // direction).
    EXPECT_NEAR(seen.mapX, viewX, 0.5);
    EXPECT_NEAR(seen.mapY, viewY, 0.5);
    // OK on the Location page keeps the point, to the precision of the shown coordinates.
    EXPECT_NEAR(seen.keptX, alignX, 0.5);
    EXPECT_NEAR(seen.keptY, alignY, 0.5);
    EXPECT_NEAR(seen.layoutX, seen.keptX, 1e-9);
    EXPECT_NEAR(seen.layoutY, seen.keptY, 1e-9);
    EXPECT_EQ(CStackDialog::GetTopDialog(), nullptr);
    EXPECT_TRUE(main->IsWindowEnabled());
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// Generate Grid's Labeling Order dialog shows a picture of each order beside its button: grid
// lines and labels drawn in dark pixels on white, a different picture for each order.
TEST_F(GridTools, LabelingOrderDrawsItsThreePictures)
{
    std::vector<std::vector<COLORREF>> pictures;
    std::vector<int> dark;
    CTestDriver::OnDialog(IDD_MT_LABELING_ORDER,
                          [&](CWnd* w)
                          {
                              w->UpdateWindow();
                              CTestDriver::DispatchPending();
                              for (int id : {IDC_LO_PICTURE0, IDC_LO_PICTURE1, IDC_LO_PICTURE2})
                              {
                                  CWnd* picture = w->GetDlgItem(id);
                                  ASSERT_NE(picture, nullptr) << id;
                                  EXPECT_TRUE(picture->IsWindowVisible()) << id;
                                  CRect rc;
                                  picture->GetWindowRect(&rc);
                                  w->ScreenToClient(&rc);
                                  std::vector<COLORREF> pixels;
                                  int count = 0;
                                  for (int y = rc.top; y < rc.bottom; ++y)
                                      for (int x = rc.left; x < rc.right; ++x)
                                      {
                                          const COLORREF c = CTestDriver::GetPixel(w, CPoint(x, y));
                                          pixels.push_back(c);
                                          // Dark pixels inside the control's outermost ring.
                                          const bool inside = y > rc.top && y < rc.bottom - 1 &&
                                                              x > rc.left && x < rc.right - 1;
                                          count +=
                                              inside && GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 96;
                                      }
                                  pictures.push_back(pixels);
                                  dark.push_back(count);
                              }
                              std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
                              CTestDriver::SaveSnapshot(w, ORVA_SNAPSHOT_DIR "/labeling_order.png");
                              CTestDriver::PressButton(w, IDCANCEL);
                          });
    CTestDriver::OnDialog(IDD_MT_GRID_LAYOUT,
                          [&](CWnd* w)
                          {
                              CTestDriver::PressButton(w, IDC_GL_GENERATE);
                              CTestDriver::PressButton(w, IDCANCEL);
                          });
    View()->SendMessage(WM_COMMAND, ID_GENERATE_GRID, 0);
    ASSERT_EQ(pictures.size(), 3u);
    // Each picture: inside its edge, the lines between two rows of three cells (well over 100
    // pixels in a control of some 80 x 30) and six labels; a bare frame has nothing there.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_GT(dark[i], 150) << "picture " << i;
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[1], pictures[2]);
    EXPECT_NE(pictures[0], pictures[2]);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// Select Symbol, opened from Point Layout (a plain dialog over Grid Layout), closes back to Point
// Layout: Grid Layout and the main window stay disabled below it until Point Layout closes, and
// the chosen symbol becomes the new rule's icon (a cancelled choice changes nothing).
TEST_F(GridTools, SelectSymbolClosesBackToPointLayout)
{
    CWnd* main = app->GetMainFrame();
    CWnd* layout = nullptr;
    bool symbolOpened = false;
    int cancelled = 0;
    CTestDriver::OnDialog(IDD_SELECT_SYMBOL,
                          [&](CWnd* w)
                          {
                              ++cancelled;
                              auto& list = static_cast<CSelectSymbolDlg*>(w)->m_List;
                              CRect item;
                              ASSERT_TRUE(list.GetItemRect(5, &item, LVIR_BOUNDS));
                              CTestDriver::Tap(&list, item.CenterPoint());
                              CTestDriver::DispatchPending();
                              TapBar(w, IDCANCEL);
                          });
    CTestDriver::OnDialog(IDD_SELECT_SYMBOL,
                          [&](CWnd* w)
                          {
                              symbolOpened = true;
                              EXPECT_EQ(CStackDialog::GetTopDialog(), w);
                              EXPECT_FALSE(layout->IsWindowEnabled());
                              auto& list = static_cast<CSelectSymbolDlg*>(w)->m_List;
                              CRect item;
                              ASSERT_TRUE(list.GetItemRect(3, &item, LVIR_BOUNDS));
                              CTestDriver::Tap(&list, item.CenterPoint());
                              CTestDriver::DispatchPending();
                              TapBar(w, IDOK);
                          });
    CTestDriver::OnDialog(IDD_MT_POINT_LAYOUT,
                          [&](CWnd* w)
                          {
                              const int first = static_cast<CPointLayoutDlg*>(w)->m_pRule->m_nIcon;
                              CTestDriver::PressButton(w, IDC_PL_ICON); // cancelled
                              EXPECT_EQ(static_cast<CPointLayoutDlg*>(w)->m_pRule->m_nIcon, first);
                              CTestDriver::PressButton(w, IDC_PL_ICON);
                              CTestDriver::DispatchPending();
                              EXPECT_TRUE(w->IsWindowEnabled());
                              EXPECT_EQ(::GetActiveWindow(), w->m_hWnd) << "Point Layout is active again";
                              EXPECT_FALSE(layout->IsWindowEnabled())
                                  << "Grid Layout waits below Point Layout";
                              EXPECT_FALSE(main->IsWindowEnabled());
                              CTestDriver::SetText(w, IDC_PL_WEIGHT, L"2");
                              CTestDriver::PressButton(w, IDOK);
                          });
    int icon = -1;
    CTestDriver::OnDialog(IDD_MT_GRID_LAYOUT,
                          [&](CWnd* w)
                          {
                              layout = w;
                              CTestDriver::PressButton(w, IDC_GL_ADD);
                              CTestDriver::DispatchPending();
                              EXPECT_TRUE(w->IsWindowEnabled());
                              auto* dlg = static_cast<CGridLayoutDlg*>(w);
                              if (dlg->m_Rules.size() == 2)
                                  icon = dlg->m_Rules[1]->m_nIcon;
                              CTestDriver::PressButton(w, IDCANCEL);
                          });
    View()->SendMessage(WM_COMMAND, ID_GENERATE_GRID, 0);
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(symbolOpened);
    EXPECT_EQ(icon, 3);
    EXPECT_TRUE(main->IsWindowEnabled());
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// With every rule removed from Grid Layout, Add Waypoint Type opens Point Layout on the first
// symbol image; once another symbol is picked its button shows that symbol's image.
TEST_F(GridTools, PointLayoutShowsThePickedSymbolWhileTheRuleListIsEmpty)
{
    CTestDriver::OnDialog(IDD_SELECT_SYMBOL,
                          [](CWnd* w)
                          {
                              auto& list = static_cast<CSelectSymbolDlg*>(w)->m_List;
                              CRect item;
                              ASSERT_TRUE(list.GetItemRect(3, &item, LVIR_BOUNDS));
                              CTestDriver::Tap(&list, item.CenterPoint());
                              CTestDriver::DispatchPending();
                              TapBar(w, IDOK);
                          });
    HICON opened = nullptr, picked = nullptr;
    bool emptyList = false;
    CTestDriver::OnDialog(IDD_MT_POINT_LAYOUT,
                          [&](CWnd* w)
                          {
                              auto* button = static_cast<CButton*>(w->GetDlgItem(IDC_PL_ICON));
                              emptyList = static_cast<CPointLayoutDlg*>(w)->m_pRules->empty();
                              opened = button->GetIcon();
                              CTestDriver::PressButton(w, IDC_PL_ICON);
                              CTestDriver::DispatchPending();
                              picked = button->GetIcon();
                              CTestDriver::PressButton(w, IDCANCEL);
                          });
    CTestDriver::OnDialog(IDD_MT_GRID_LAYOUT,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CGridLayoutDlg*>(w);
                              for (int i = 0; i < dlg->m_RuleList.GetItemCount(); ++i)
                                  dlg->m_RuleList.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
                              CTestDriver::PressButton(w, IDC_GL_REMOVE);
                              CTestDriver::DispatchPending();
                              EXPECT_TRUE(dlg->m_Rules.empty());
                              CTestDriver::PressButton(w, IDC_GL_ADD);
                              CTestDriver::DispatchPending();
                              CTestDriver::PressButton(w, IDCANCEL);
                          });
    View()->SendMessage(WM_COMMAND, ID_GENERATE_GRID, 0);
    EXPECT_TRUE(emptyList);
    ASSERT_GT(BasemapServices().GetSymbolIconCount(), 3);
    EXPECT_EQ(opened, BasemapServices().GetSymbolIcon(0));
    EXPECT_EQ(picked, BasemapServices().GetSymbolIcon(3));
    EXPECT_NE(picked, opened);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// Point Layout opened on a rule of Grid Layout edits a copy: a symbol chosen and a pattern set,
// then Cancel, leave the rule as it was; the same with OK changes it.
TEST_F(GridTools, PointLayoutCancelledLeavesTheRuleAsItWas)
{
    for (const bool confirm : {false, true})
    {
        CTestDriver::OnDialog(IDD_SELECT_SYMBOL,
                              [](CWnd* w)
                              {
                                  auto& list = static_cast<CSelectSymbolDlg*>(w)->m_List;
                                  CRect item;
                                  ASSERT_TRUE(list.GetItemRect(4, &item, LVIR_BOUNDS));
                                  CTestDriver::Tap(&list, item.CenterPoint());
                                  CTestDriver::DispatchPending();
                                  TapBar(w, IDOK);
                              });
        CTestDriver::OnDialog(IDD_MT_PATTERN_GENERATOR,
                              [](CWnd* w)
                              {
                                  // The other orientation than the rule's.
                                  const bool vertical = static_cast<CPatternGeneratorDlg*>(w)->m_bVertical;
                                  CTestDriver::PressButton(w, vertical ? IDC_PG_HORIZONTAL : IDC_PG_VERTICAL);
                                  CTestDriver::PressButton(w, IDOK);
                              });
        CTestDriver::OnDialog(IDD_MT_POINT_LAYOUT,
                              [confirm](CWnd* w)
                              {
                                  CTestDriver::PressButton(w, IDC_PL_ICON);
                                  CTestDriver::PressButton(w, IDC_PL_SET_PATTERN);
                                  CTestDriver::SetText(w, IDC_PL_WEIGHT, L"2");
                                  CTestDriver::PressButton(w, confirm ? IDOK : IDCANCEL);
                              });
        CGridRule before, after;
        CTestDriver::OnDialog(IDD_MT_GRID_LAYOUT,
                              [&](CWnd* w)
                              {
                                  auto* dlg = static_cast<CGridLayoutDlg*>(w);
                                  ASSERT_FALSE(dlg->m_Rules.empty());
                                  before = *dlg->m_Rules[0];
                                  CRect row;
                                  ASSERT_TRUE(dlg->m_RuleList.GetItemRect(0, &row, LVIR_BOUNDS));
                                  CTestDriver::DoubleTap(&dlg->m_RuleList, row.CenterPoint());
                                  CTestDriver::DispatchPending();
                                  after = *dlg->m_Rules[0];
                                  CTestDriver::PressButton(w, IDCANCEL);
                              });
        View()->SendMessage(WM_COMMAND, ID_GENERATE_GRID, 0);
        if (confirm)
        {
            EXPECT_EQ(after.m_nIcon, 4);
            EXPECT_NE(after.m_nPatternOrientation, before.m_nPatternOrientation);
        }
        else
        {
            EXPECT_EQ(after.m_nIcon, before.m_nIcon);
            EXPECT_EQ(after.m_nPatternOrientation, before.m_nPatternOrientation);
            EXPECT_EQ(after.m_Rows, before.m_Rows);
        }
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
    }
}

// A grid over a region of a shapefile layer picked on the view's map in the Basemap Feature mode:
// the region is two 100 m squares 100 m apart (one multi-region); 20 m cells aligned at the
// corner of the first, one way point centred in each cell, written to the way-point file chosen in
// the file dialog; the program then shows its way points, and the project's way-point file is the
// new one, read into the program's list. With nothing picked the tool asks for an area first.
TEST_F(GridTools, GridOverABasemapRegionWritesTheWaypointsTheProgramShows)
{
    if (std::system("command -v ogr2ogr > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    // The region lies east of the logged stand, in the program's grid.
    const double ex = x0 + 300, ey = y0;
    char json[768];
    std::snprintf(
        json, sizeof json,
        R"({"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {"NAME": "Lot"},)"
        R"( "geometry": {"type": "MultiPolygon", "coordinates": [)"
        R"([[[%.6f, %.6f], [%.6f, %.6f], [%.6f, %.6f], [%.6f, %.6f], [%.6f, %.6f]]],)"
        R"([[[%.6f, %.6f], [%.6f, %.6f], [%.6f, %.6f], [%.6f, %.6f], [%.6f, %.6f]]]]}}]})",
        ex, ey, ex + 100, ey, ex + 100, ey + 100, ex, ey + 100, ex, ey, ex + 200, ey, ex + 300, ey, ex + 300,
        ey + 100, ex + 200, ey + 100, ex + 200, ey);
    const CString shp = app->m_DataFolder + L"lots.shp";
    ASSERT_TRUE(MakeShapefile(shp, json));
    CBasemap* basemap = CBasemap::GetApp();
    CVectorLayer* layer = basemap->NewLayer();
    layer->SetFullPath(shp);
    layer->SetShown(true);
    basemap->LoadLayers(layer);
    ASSERT_TRUE(layer->m_Loaded);
    basemap->RefreshLayerState(); // as Map Layers does after its changes
    basemap->SetActiveLayer(layer, false);
    app->SetStylusMode(1);
    app->m_ShowWaypoints = false;
    // The grid's settings as the Grid Generation dialog stores them: metres, 20 m square cells
    // aligned at the region's south-west corner.
    app->WriteProfileInt(L"Persist", L"GridUnits", 7);
    app->WriteProfileString(L"Persist", L"GridWidth", L"20.0");
    app->WriteProfileString(L"Persist", L"GridHeight", L"20.0");
    app->WriteProfileString(L"Persist", L"GridAngle", L"0.0");
    app->WriteProfileInt(L"Persist", L"GridType", 0);
    CString text;
    text.Format(L"%f", ex);
    app->WriteProfileString(L"Persist", L"GridAlignmentPointX", text);
    text.Format(L"%f", ey);
    app->WriteProfileString(L"Persist", L"GridAlignmentPointY", text);

    // Nothing picked yet: the tool asks for an area and closes.
    int asked = 0;
    CTestDriver::OnText(L"Please select an area feature by clicking on it.",
                        [&](CWnd* box)
                        {
                            ++asked;
                            CTestDriver::PressButton(box, IDCANCEL); // its OK button
                        });
    View()->SendMessage(WM_COMMAND, ID_GENERATE_GRID, 0);
    EXPECT_EQ(asked, 1);

    // The region tapped on the view's map once the basemap has drawn it.
    map->UpdateWindow();
    ASSERT_TRUE(map->ZoomToBox(CBoundingBox(ex - 20, ex + 320, ey - 20, ey + 120)));
    ASSERT_TRUE(BasemapDrawnOn(*map, *basemap));
    CTestDriver::Tap(map, map->GetTransformer().WorldToDevice(ex, ey + 50));
    CTestDriver::DispatchPending();
    ASSERT_NE(basemap->m_SelElement, nullptr) << "the region is selected on the view's map";

    bool layoutOpened = false;
    CTestDriver::OnDialog(IDD_MT_LABELING_ORDER, [](CWnd* w) { CTestDriver::PressButton(w, IDOK); });
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [](CWnd* f)
                          {
                              CTestDriver::SetText(f, IDC_FILE_NAME, L"lotgrid");
                              CTestDriver::PressButton(f, IDC_FILE_OK);
                          });
    CTestDriver::OnDialog(IDD_MT_GRID_LAYOUT,
                          [&](CWnd* w)
                          {
                              layoutOpened = true;
                              CTestDriver::PressButton(w, IDC_GL_GENERATE);
                          });
    View()->SendMessage(WM_COMMAND, ID_GENERATE_GRID, 0);
    ASSERT_TRUE(layoutOpened);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());

    // The file holds one way point per cell: 25 lines for each square.
    std::ifstream in(HostPath(app->m_DataFolder + L"lotgrid.way"));
    ASSERT_TRUE(in.good()) << "no way-point file was written";
    int lines = 0;
    for (std::string line; std::getline(in, line);)
        lines += line.find_first_not_of(" \r") != std::string::npos;
    EXPECT_EQ(lines, 50);
    EXPECT_TRUE(app->m_ShowWaypoints) << "the program shows the way points";
    EXPECT_EQ(GetProjectApp().m_strWaypointFile.CompareNoCase(L"lotgrid.way"), 0);
    basemap->SetActiveLayer(nullptr, false);
    basemap->RemoveLayer(layer);
}

// Grid Generation while the way-point file is marked "Meters": the grid's way points are written
// as eastings and northings of the project's grid, each at its cell's centre where cs2cs puts it,
// and the program reads them back there; a way point logged next is appended in the same format;
// after a restart (the format is kept with the file's name) the project shows them there again.
TEST_F(GridTools, GridWaypointsInMetresReadBackAtTheirCellsAfterARestart)
{
    if (std::system("command -v cs2cs > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "PROJ's cs2cs is not installed";
    // No receiver is attached: the Settings dialog's OK does not look for one.
    app->m_NoGps = true;
    // Eastings and northings name a place only in a fixed zone: the project's is UTM zone 32 on
    // WGS 84, where the stand lies.
    {
        CMainSettingsDlg settings(app->GetMainFrame());
        ChooseProjection(settings, 1, L"UTM", L"WGS84", L"Zone 32");
    }
    // The stand's corner (0.8 rad N, 0.16 rad E) there.
    const double cornerLon = 0.16 * 180 / M_PI, cornerLat = 0.8 * 180 / M_PI;
    char text[128];
    std::snprintf(text, sizeof text, "%.12f %.12f\n", cornerLon, cornerLat);
    const auto corner = Cs2cs("-f %.6f +proj=longlat +datum=WGS84 +to +proj=utm +zone=32 +datum=WGS84", text);
    ASSERT_EQ(corner.size(), 1u);
    const double e0 = corner[0][0], n0 = corner[0][1];
    ASSERT_NEAR(x0, e0, 1e-3) << "the program's grid is UTM zone 32";
    ASSERT_NEAR(y0, n0, 1e-3);
    // 20 m cells aligned at the corner: 25 cell centres, and where cs2cs puts them.
    std::vector<std::pair<double, double>> centres;
    std::string points;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
        {
            centres.emplace_back(e0 + 10 + 20 * i, n0 + 10 + 20 * j);
            std::snprintf(text, sizeof text, "%.6f %.6f\n", centres.back().first, centres.back().second);
            points += text;
        }
    const auto places =
        Cs2cs("-f %.12f +proj=utm +zone=32 +datum=WGS84 +to +proj=longlat +datum=WGS84", points);
    ASSERT_EQ(places.size(), centres.size());
    // The way point of the program at a place, if any (radians against degrees).
    const auto drawnAt = [](const std::vector<const CWaypoint*>& list, const std::vector<double>& place)
    {
        int found = 0;
        for (const CWaypoint* w : list)
            found += std::fabs(w->m_dLongitude * 180 / M_PI - place[0]) < 1e-6 &&
                     std::fabs(w->m_dLatitude * 180 / M_PI - place[1]) < 1e-6;
        return found;
    };

    app->m_WaypointUnits = 1; // "Meters" on the Folders page
    app->WriteProfileInt(L"Persist", L"GridUnits", 7);
    app->WriteProfileString(L"Persist", L"GridWidth", L"20.0");
    app->WriteProfileString(L"Persist", L"GridHeight", L"20.0");
    app->WriteProfileString(L"Persist", L"GridAngle", L"0.0");
    app->WriteProfileInt(L"Persist", L"GridType", 0);
    std::snprintf(text, sizeof text, "%f", e0);
    app->WriteProfileString(L"Persist", L"GridAlignmentPointX", CString(text));
    std::snprintf(text, sizeof text, "%f", n0);
    app->WriteProfileString(L"Persist", L"GridAlignmentPointY", CString(text));
    CTestDriver::OnDialog(IDD_MT_LABELING_ORDER, [](CWnd* w) { CTestDriver::PressButton(w, IDOK); });
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [](CWnd* f)
                          {
                              CTestDriver::SetText(f, IDC_FILE_NAME, L"standgrid");
                              CTestDriver::PressButton(f, IDC_FILE_OK);
                          });
    CTestDriver::OnDialog(IDD_MT_GRID_LAYOUT, [](CWnd* w) { CTestDriver::PressButton(w, IDC_GL_GENERATE); });
    View()->SendMessage(WM_COMMAND, ID_GENERATE_GRID, 0);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    ASSERT_EQ(GetProjectApp().m_strWaypointFile.CompareNoCase(L"standgrid.way"), 0);

    // The file: one line a cell, easting and northing of its centre in metres.
    const CString file = app->m_DataFolder + L"standgrid.way";
    auto lines = WayFileLines(file);
    ASSERT_EQ(lines.size(), centres.size());
    std::set<size_t> cells;
    for (const auto& fields : lines)
    {
        ASSERT_EQ(fields.size(), 5u);
        const double e = std::wcstod(fields[1].GetString(), nullptr),
                     n = std::wcstod(fields[2].GetString(), nullptr);
        for (size_t c = 0; c < centres.size(); ++c)
            if (std::fabs(e - centres[c].first) < 1e-3 && std::fabs(n - centres[c].second) < 1e-3)
                cells.insert(c);
    }
    EXPECT_EQ(cells.size(), centres.size()) << "every cell's centre, in metres";
    // The program's list, which the map draws: every way point at its cell.
    ASSERT_EQ(GetMapApp().m_Waypoints.size(), centres.size());
    for (size_t c = 0; c < places.size(); ++c)
        EXPECT_EQ(drawnAt(GetMapApp().m_Waypoints, places[c]), 1) << "cell " << c;

    // Log a WayPoint at the manual stylus position, inside the stand between cell centres.
    app->m_StylusMode = 0;
    app->m_ManualPositionValid = true;
    app->m_LastManualX = e0 + 45;
    app->m_LastManualY = n0 + 45;
    CTestDriver::OnDialog(IDD_LOG_WAYPOINT,
                          [](CWnd* w)
                          {
                              CTestDriver::SetText(w, IDC_WPT_NAME, L"Bench");
                              CTestDriver::PressButton(w, IDC_WPT_LOG_NOW);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_WAYPOINT, 0);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    lines = WayFileLines(file);
    ASSERT_EQ(lines.size(), centres.size() + 1);
    ASSERT_EQ(lines.back().size(), 5u);
    EXPECT_EQ(lines.back()[0], CString(L"Bench"));
    // In metres, to the precision the program keeps a logged way point's position in (the
    // packed-degrees format would write some 4550 and 916).
    EXPECT_NEAR(std::wcstod(lines.back()[1].GetString(), nullptr), e0 + 45, 0.15) << "appended in metres";
    EXPECT_NEAR(std::wcstod(lines.back()[2].GetString(), nullptr), n0 + 45, 0.15);

    // Quit and start again on the same profile; the project opens with its way points.
    const CString project = doc->m_UdfFile.m_strPath;
    app->ExitInstance();
    ShellFixture::TearDown();
    RegFlushKey(HKEY_CURRENT_USER);
    CTestDriver::Arm();
    app = std::make_unique<COrvaFieldApp>();
    app->AttachToCurrentThread();
    app->SetRegistryKey(L"Kelvanestromveldish");
    ASSERT_NO_FATAL_FAILURE(StartFrame());
    EXPECT_EQ(app->m_WaypointUnits, 1) << "the file's format is kept with its name";
    ASSERT_TRUE(app->OpenProjectFile(project));
    const std::vector<const CWaypoint*>& drawn = GetMapApp().m_Waypoints;
    ASSERT_EQ(drawn.size(), centres.size() + 1);
    for (size_t c = 0; c < places.size(); ++c)
        EXPECT_EQ(drawnAt(drawn, places[c]), 1) << "cell " << c;
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
