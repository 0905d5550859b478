// Scripts run through the program's Run Script command: what the project, map, settings and
// user-interface script functions do to the program, the project file and the map.
#include "ScriptRoad.h"

#include "shell/CModeBar.h"

#include "attributes/CEditFeatureCodesDlg.h"
#include "basemap/CBasemap.h"
#include "basemap/CVectorLayer.h"
#include "basemapui/CMapLayersDlg.h"
#include "coordsys/GeodeticTransform.h"
#include "geometry/draw/CCADBlock.h"
#include "geometry/draw/CCADLayer.h"
#include "geometry/draw/CCADStack.h"
#include "foundation/CFileDialogCE2.h"
#include "mapcontrol/CCADPicture.h"
#include "mapcontrol/CMapControl.h"
#include "mapcontrol/MapApp.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/BasemapUiRes.h"
#include "res/FeatureCodesRes.h"
#include "ui/Menu.h"
#include "res/LoggingRes.h"

using namespace scriptroad;

namespace
{
// Map Layers: "Add" with the file picked in the file dialog, then OK. The first layer becomes the
// active one, which brings the legend's help, which the user closes.
bool AddBasemapLayer(CWnd* view, const wchar_t* name)
{
    CMapLayersDlg::s_bAskToSave = false;
    CTestDriver::OnDialog(IDD_LEGEND_HELP, [](CWnd* w) { static_cast<CDialog*>(w)->EndDialog(IDOK); });
    bool added = false;
    CTestDriver::OnDialog(IDD_MAP_LAYERS,
                          [&](CWnd* w)
                          {
                              CTestDriver::OnDialog(IDD_FILE_DIALOG,
                                                    [&](CWnd* f)
                                                    {
                                                        CTestDriver::SetText(f, IDC_FILE_NAME, name);
                                                        CTestDriver::PressButton(f, IDC_FILE_OK);
                                                    });
                              added = CTestDriver::PressButton(w, IDC_ML_ADD);
                              static_cast<CDialog*>(w)->EndDialog(IDOK);
                          });
    view->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
    CTestDriver::DispatchPending();
    CBasemap* basemap = CBasemap::GetApp();
    return added && basemap && basemap->GetActiveLayer();
}

// Chooses in the program's popup menus while it lives and records the menus that opened: their
// titles by the first item, and whether Delete Object could be chosen.
struct LegendMenuChooser
{
    explicit LegendMenuChooser(UINT choice)
    {
        AfxSetPopupMenuHandler(
            [this, choice](HMENU menu)
            {
                wchar_t text[64] = {};
                ::GetMenuString(menu, 0, text, 64, MF_BYPOSITION);
                first.push_back(text);
                deleteGreyed = (::GetMenuState(menu, 33265, MF_BYCOMMAND) & MF_GRAYED) != 0;
                return choice;
            });
    }
    ~LegendMenuChooser() { AfxSetPopupMenuHandler(nullptr); }
    std::vector<CString> first;
    bool deleteGreyed = false;
};
} // namespace

// A line logged by a script lands in the project file with its attribute values and code; a point
// a script moves is rewritten there; a project a script opens by name becomes the open project.
// The program reads the project back from disk when the script opens it again.
TEST_F(ScriptRoad, ScriptsLogMoveAndOpenProjectsOnDisk)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"other.udf"));
    ASSERT_TRUE(NewProject(L"fence.udf"));
    const double lat0 = 47.601 * kDeg, lon0 = -122.331 * kDeg, lat1 = 47.602 * kDeg, lon1 = -122.333 * kDeg;
    const double movedLat = 47.6025 * kDeg, movedLon = -122.3335 * kDeg;
    wchar_t coords[400];
    std::swprintf(coords, 400,
                  L"dim la[2]\nla[0] = %.15f\nla[1] = %.15f\n"
                  L"dim lo[2]\nlo[0] = %.15f\nlo[1] = %.15f\n"
                  L"dim h[2]\nh[0] = 5\nh[1] = 6.5\n",
                  lat0, lat1, lon0, lon1);
    wchar_t move[200];
    std::swprintf(move, 200, L"orva_udf_pointmove(id, 1, %.15f, %.15f, 9.25)", movedLat, movedLon);
    const Notes logged =
        Run(std::wstring(coords) +
            L"dim n[2]\nn[0] = \"Material\"\nn[1] = \"Posts\"\n"
            L"dim v[2]\nv[0] = \"Wire\"\nv[1] = 12\n" +
            Note(L"log", L"orva_log(\"Fence\", \"F\", la, lo, h, n, v, 7)") +
            L"id = orva_udf_getlastfeaturenumber()\n" + Note(L"id", L"id") + Note(L"move", move) +
            Note(L"missing", L"orva_udf_openproject(\"nowhere.udf\")") +
            Note(L"noname", L"orva_udf_openproject(\"\")"));
    ASSERT_EQ(logged.at("log"), std::vector<std::string>{"1.000000"});
    EXPECT_EQ(logged.at("move"), std::vector<std::string>{"1.000000"});
    EXPECT_EQ(logged.at("missing"), std::vector<std::string>{"-1.000000"});
    EXPECT_EQ(logged.at("noname"), std::vector<std::string>{"-1.000000"});
    const auto id = static_cast<std::uint32_t>(std::stoul(logged.at("id").at(0)));

    // A resident script hears each project opened, with its path.
    const CString resident = DeviceFile(L"opened.bas");
    WriteScript(resident, L"event create OnFileOpen onopen\nstayresident\nend\n" +
                              WriteEventFile(L"onopen", L"opened.txt"));
    RunScriptCommand(resident);
    // The script opens the other project (found in the data folder), then this one again, which
    // the program reads back from its file.
    const Notes opened = Run(Note(L"other", L"orva_udf_openproject(\"other.udf\")") +
                             Note(L"otherpath", L"orva_getsysfiles()") +
                             Note(L"back", L"orva_udf_openproject(\"fence.udf\")"));
    EXPECT_EQ(opened.at("other"), std::vector<std::string>{"0"});
    ASSERT_FALSE(opened.at("otherpath").empty());
    EXPECT_EQ(CString(opened.at("otherpath")[0].c_str()).CompareNoCase(DeviceFile(L"other.udf")), 0)
        << opened.at("otherpath")[0];
    EXPECT_EQ(opened.at("back"), std::vector<std::string>{"2"});
    COrvaFieldDoc* doc = app->GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(GetProjectApp().m_strProjectPath.CompareNoCase(DeviceFile(L"fence.udf")), 0);
    const std::vector<std::string> heard = ReadLines(HostPath(DeviceFile(L"opened.txt")));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(CString(heard[0].c_str()).CompareNoCase(DeviceFile(L"fence.udf")), 0) << heard[0];

    CUdfFeatureRecord* fence = doc->FindFeature(CFeatureId(id));
    ASSERT_NE(fence, nullptr);
    EXPECT_EQ(fence->m_strName, CString(L"Fence"));
    EXPECT_EQ(fence->m_nKind, UDF_KIND_LINE);
    EXPECT_EQ(fence->m_nIconSymbol, 7);
    ASSERT_EQ(fence->m_Attributes.GetCount(), 2);
    const CUdfAttributeRecord* material = fence->m_Attributes.GetHead();
    const CUdfAttributeRecord* posts = fence->m_Attributes.GetTail();
    EXPECT_EQ(material->m_strName, CString(L"Material"));
    EXPECT_EQ(material->m_nValueKind, UDF_VALUE_TEXT);
    EXPECT_EQ(material->m_strValue, CString(L"Wire"));
    EXPECT_EQ(posts->m_strName, CString(L"Posts"));
    EXPECT_EQ(posts->m_nValueKind, UDF_VALUE_NUMBER);
    EXPECT_DOUBLE_EQ(posts->m_dValue, 12.0);
    ASSERT_EQ(fence->m_Points.GetCount(), 2);
    const CUdfPointRecord* first = fence->m_Points.GetHead();
    const CUdfPointRecord* second = fence->m_Points.GetTail();
    EXPECT_EQ(first->m_strName, CString(L"F"));
    EXPECT_NEAR(first->m_dLatitude, lat0, 1e-12);
    EXPECT_NEAR(first->m_dLongitude, lon0, 1e-12);
    EXPECT_DOUBLE_EQ(first->m_dHeight, 5.0);
    EXPECT_EQ(first->m_nQuality, 4) << "a script's point is a manual position";
    // The moved point: its new place, deviation 0 and no signal.
    EXPECT_NEAR(second->m_dLatitude, movedLat, 1e-12);
    EXPECT_NEAR(second->m_dLongitude, movedLon, 1e-12);
    EXPECT_DOUBLE_EQ(second->m_dHeight, 9.25);
    EXPECT_EQ(second->m_nQuality, 0);
    EXPECT_DOUBLE_EQ(second->m_dStdDev, 0.0);
    // The reopened projects come back at the views they were closed with, the empty one's outside
    // the data's zone: the automatic zone's warning about two zones is a question of the zone
    // settings, not of scripts.
    std::erase_if(messages, [](const CString& text) { return text.Find(L"more than one UTM zone") >= 0; });
    EXPECT_TRUE(messages.empty()) << Narrow(messages.front());
}
// The map view functions act on the view's map: the stylus and Follow Current Location switches,
// zoom to a feature, the screen and map conversions and the nearest logged point (at the place
// cs2cs gives), selection by a screen point and by feature, the pixel size with its centre kept,
// clipping, annotation, the redlining zoom, the display options of logged data, the "Menu" box
// and the mode box text. A resident script hears the map's redraw with the map's extents.
TEST_F(ScriptRoad, MapViewFunctionsDriveTheViewsMap)
{
    if (!HaveCs2cs())
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithProject(L"map.udf"));
    CMapControl* map = View()->GetMap();
    ASSERT_NE(map, nullptr);
    const std::pair<double, double> postDeg{-122.3300, 47.6000},
        lineDeg[2] = {{-122.3320, 47.5990}, {-122.3280, 47.6012}};
    const auto grid = Cs2csUtm10({postDeg, lineDeg[0], lineDeg[1]});
    ASSERT_EQ(grid.size(), 3u);
    wchar_t logs[600];
    std::swprintf(
        logs, 600,
        L"dim n[1]\nn[0] = \"Tag\"\ndim v[1]\nv[0] = \"A\"\n"
        L"x = orva_log(\"Post\", \"P1\", %.15f, %.15f, 3, n, v)\npost = orva_udf_getlastfeaturenumber()\n"
        L"dim la[2]\nla[0] = %.15f\nla[1] = %.15f\ndim lo[2]\nlo[0] = %.15f\nlo[1] = %.15f\n"
        L"dim h[2]\nh[0] = 0\nh[1] = 0\n"
        L"x = orva_log(\"Ditch\", \"D\", la, lo, h, n, v)\nditch = orva_udf_getlastfeaturenumber()\n",
        postDeg.second * kDeg, postDeg.first * kDeg, lineDeg[0].second * kDeg, lineDeg[1].second * kDeg,
        lineDeg[0].first * kDeg, lineDeg[1].first * kDeg);
    // The switches, and the zoom to the line.
    Notes notes =
        Run(std::wstring(logs) + Note(L"post", L"post") + Note(L"ditch", L"ditch") +
            Note(L"follow", L"orva_setfollowgps(1)") + Note(L"stylus", L"orva_set_stylusmode(1)") +
            Note(L"badstylus", L"orva_set_stylusmode(7)") + Note(L"zoom", L"orva_zoom_tofeature(ditch)") +
            Note(L"none", L"orva_udf_getselectedfeature()"));
    const std::uint32_t post = std::stoul(notes.at("post").at(0)),
                        ditch = std::stoul(notes.at("ditch").at(0));
    EXPECT_EQ(notes.at("follow"), std::vector<std::string>{"1.000000"});
    EXPECT_TRUE(app->m_FollowLocation);
    EXPECT_EQ(notes.at("stylus"), std::vector<std::string>{"1.000000"});
    EXPECT_EQ(notes.at("badstylus"), std::vector<std::string>{"0"});
    EXPECT_EQ(app->m_StylusMode, 2) << "script code 1 is the Whole Feature stylus";
    EXPECT_EQ(notes.at("zoom"), std::vector<std::string>{"1.000000"});
    EXPECT_EQ(notes.at("none"), std::vector<std::string>{"-1.000000"}) << "nothing selected yet";
    CRect client;
    map->GetClientRect(&client);
    const auto visible = [&]
    {
        double x0, y0, x1, y1;
        map->DeviceToWorld(client.left, client.bottom, x0, y0);
        map->DeviceToWorld(client.right, client.top, x1, y1);
        return CRect2D(std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1));
    };
    for (int i = 1; i <= 2; ++i)
    {
        EXPECT_TRUE(visible().PtInRect(CPoint2D(grid[i].first, grid[i].second))) << "line point " << i;
    }

    // The post's place on the screen and back, and the logged point nearest to a place beside it.
    wchar_t place[400];
    std::swprintf(place, 400,
                  L"s = orva_maptoscreen(%.6f, %.6f)\n"
                  L"x__ = writeline(9, \"#screen\")\nx__ = writeline(9, s)\n"
                  L"m = orva_screentomap(s[0], s[1])\n",
                  grid[0].first, grid[0].second);
    wchar_t find[100];
    std::swprintf(find, 100, L"orva_udf_findpoint(%.6f, %.6f, 10)", grid[0].first + 1.5,
                  grid[0].second - 2.0);
    notes = Run(std::wstring(place) + NoteReals(L"map", L"m", 2) + Note(L"found", find) +
                NoteReals(L"foundxy", find, 6) + Note(L"far", L"orva_udf_findpoint(100, 100, 10)"));
    ASSERT_EQ(notes.at("screen").size(), 2u);
    const CPoint screen(std::stoi(notes.at("screen")[0]), std::stoi(notes.at("screen")[1]));
    EXPECT_EQ(screen, map->WorldToDevice(grid[0].first, grid[0].second));
    double pixelX = 0, pixelY = 0;
    map->GetPixelSize(pixelX, pixelY);
    EXPECT_NEAR(Real(notes, "map", 0), grid[0].first, pixelX);
    EXPECT_NEAR(Real(notes, "map", 1), grid[0].second, pixelY);
    ASSERT_EQ(notes.at("found").size(), 5u) << "1, name, x, y, z (the empty kind text writes nothing)";
    EXPECT_EQ(notes.at("found")[1], "P1");
    EXPECT_NEAR(Real(notes, "foundxy", 2), grid[0].first, 0.01);
    EXPECT_NEAR(Real(notes, "foundxy", 3), grid[0].second, 0.01);
    EXPECT_NEAR(Real(notes, "foundxy", 4), 3.0, 1e-9);
    EXPECT_EQ(notes.at("far"), std::vector<std::string>{"0"});

    // A tap at the post's pixel selects its point; the Logged Data stylus is script code 2.
    wchar_t select[200];
    std::swprintf(select, 200, L"x = orva_set_stylusmode(2)\nx = orva_select(%d, %d)\n", screen.x, screen.y);
    notes = Run(std::wstring(select) + Note(L"selected", L"orva_udf_getselectedfeature()"));
    EXPECT_EQ(app->m_StylusMode, 4);
    ASSERT_NE(map->GetSelection(), nullptr);
    EXPECT_EQ(notes.at("selected"), std::vector<std::string>{std::to_string(post)});
    // Selecting the line by its id highlights it, with Follow Current Location off.
    notes = Run(L"x = orva_set_stylusmode(0)\nx = orva_select_feature(" + std::to_wstring(ditch) + L")\n" +
                Note(L"selected", L"orva_udf_getselectedfeature()"));
    EXPECT_EQ(app->m_StylusMode, 4);
    EXPECT_FALSE(app->m_FollowLocation);
    ASSERT_NE(map->GetHighlightedFeature(), nullptr);
    EXPECT_EQ(map->GetHighlightedFeature()->GetId().Value(), ditch);
    EXPECT_EQ(notes.at("selected"), std::vector<std::string>{std::to_string(ditch)});

    // The pixel size, with the map's centre kept.
    double cx0, cy0, cx1, cy1;
    map->DeviceToWorld(client.Width() / 2, client.Height() / 2, cx0, cy0);
    notes = Run(Note(L"set", L"orva_zoom_setpixelsize(-2)") + Note(L"get", L"orva_zoom_getpixelsize()") +
                Note(L"screen", L"orva_getscreenrect()") + Note(L"transformer", L"debug_mapcontrol()"));
    map->GetPixelSize(pixelX, pixelY);
    EXPECT_NEAR(pixelX, 2.0, 1e-9);
    EXPECT_NEAR(pixelY, 2.0, 1e-9);
    EXPECT_NEAR(Real(notes, "get"), 2.0, 1e-6);
    // The screen functions see the same map: its window's size and its transformer's pixel size.
    EXPECT_EQ(notes.at("screen"),
              (std::vector<std::string>{std::to_string(client.Width()), std::to_string(client.Height())}));
    ASSERT_EQ(notes.at("transformer").size(), 12u);
    EXPECT_EQ(notes.at("transformer")[0], "True") << "a valid transformation";
    EXPECT_NEAR(Real(notes, "transformer", 5), 2.0, 1e-6);
    map->DeviceToWorld(client.Width() / 2, client.Height() / 2, cx1, cy1);
    EXPECT_NEAR(cx1, cx0, 2.0);
    EXPECT_NEAR(cy1, cy0, 2.0);

    // Clipping (corners given right to left; four arguments keep the switch), annotation, the
    // display options, the "Menu" box and the mode box text.
    notes = Run(Note(L"clip", L"orva_zoom_setclipping(500, 800, 100, 200)"));
    EXPECT_EQ(notes.at("clip"), std::vector<std::string>{"1.000000"});
    EXPECT_FALSE(map->m_bClipping);
    EXPECT_DOUBLE_EQ(map->m_clipRect.GetMinX(), 100);
    EXPECT_DOUBLE_EQ(map->m_clipRect.GetMaxX(), 500);
    EXPECT_DOUBLE_EQ(map->m_clipRect.GetMinY(), 200);
    EXPECT_DOUBLE_EQ(map->m_clipRect.GetMaxY(), 800);
    notes = Run(Note(L"clipon", L"orva_zoom_setclipping(500, 800, 100, 200, 1)") +
                Note(L"annotation", L"orva_set_mapmode(1)") +
                Note(L"options", L"orva_set_udfdisplayoptions(1, 0, 1, 0, 0.002, 0, 1, \"Tag\", 0.5)") +
                Note(L"shown", L"orva_get_udfdisplayoptions()") + Note(L"menu", L"orva_showzoommenu(1)") +
                Note(L"modebox", L"orva_setmodebox(\"Survey\")") + Note(L"redraw", L"orva_redraw()"));
    EXPECT_TRUE(map->m_bClipping);
    EXPECT_TRUE(map->m_bAnnotationOff);
    const CUdfDisplayOptions& options = GetMapApp().UdfDisplayOptions();
    EXPECT_TRUE(options.GetPointNames());
    EXPECT_FALSE(options.GetPointNumbers());
    EXPECT_TRUE(options.GetIconSymbols());
    EXPECT_FALSE(options.GetLineDirections());
    EXPECT_TRUE(options.GetShowArea());
    EXPECT_FALSE(options.GetShowPerimeter());
    EXPECT_TRUE(options.GetShowFeatureName());
    EXPECT_EQ(options.m_strAttribName, CString(L"Tag"));
    EXPECT_FALSE(options.GetUse()) << "0.5 truncates to 0";
    EXPECT_EQ(notes.at("shown"), (std::vector<std::string>{"True", "False", "True", "False", "True", "False",
                                                           "True", "Tag", "False"}));
    EXPECT_TRUE(map->m_bShowMenuButton);
    EXPECT_EQ(app->m_ModeBoxText, CString(L"Survey"));
    for (const char* name : {"clipon", "annotation", "options", "menu", "modebox", "redraw"})
        EXPECT_EQ(notes.at(name), std::vector<std::string>{"1.000000"}) << name;

    // The redlining zoom shows the redlining rectangle whole.
    notes = Run(L"x = orva_cadrectangle(1, 551000, 5272000, 551400, 5272300)\n" +
                Note(L"zoom", L"orva_zoom_toredlining()"));
    EXPECT_EQ(notes.at("zoom"), std::vector<std::string>{"1.000000"});
    EXPECT_TRUE(visible().PtInRect(CPoint2D(551000, 5272000)));
    EXPECT_TRUE(visible().PtInRect(CPoint2D(551400, 5272300)));

    // A resident script hears the map redrawn (Stylus Use > Feature Editing) with its extents.
    const CString redraws = DeviceFile(L"redraw.txt");
    const CString resident = DeviceFile(L"resident.bas");
    WriteScript(resident, L"event create OnRedrawMap onredraw\nstayresident\nend\n" +
                              WriteEventFile(L"onredraw", L"redraw.txt"));
    RunScriptCommand(resident);
    View()->SendMessage(WM_COMMAND, ID_STYLUS_LAST, 0);
    EXPECT_EQ(app->m_StylusMode, 6);
    const std::vector<std::string> extents = ReadLines(HostPath(redraws));
    ASSERT_EQ(extents.size(), 4u);
    CBoundingBox box;
    map->GetExtents(box);
    EXPECT_NEAR(std::stod(extents[0]), box.MinX(), 1e-6);
    EXPECT_NEAR(std::stod(extents[1]), box.MinY(), 1e-6);
    EXPECT_NEAR(std::stod(extents[2]), box.MaxX(), 1e-6);
    EXPECT_NEAR(std::stod(extents[3]), box.MaxY(), 1e-6);
    EXPECT_TRUE(messages.empty()) << Narrow(messages.front());
}
// The settings functions work on the program's own profile: a value a script writes is the one the
// program loads, and what a script switches is saved; the manual position a script sets is read
// back as latitude and longitude (cs2cs). The toolbar functions switch the bars as the menu bar's
// toggle buttons do (the bars restack, the buttons follow), and a menu item a script removes is
// gone from the main menu.
TEST_F(ScriptRoad, SettingsBarsAndMenusFollowScripts)
{
    if (!HaveCs2cs())
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithProject(L"settings.udf"));
    const auto grid = Cs2csUtm10({{-122.3300, 47.6000}});
    ASSERT_EQ(grid.size(), 1u);
    ASSERT_EQ(app->m_Units, 0);
    wchar_t manual[120];
    std::swprintf(manual, 120, L"x = orva_setlastmanualpos(%.6f, %.6f)\n", grid[0].first, grid[0].second);
    Notes notes =
        Run(Note(L"units", L"orva_setregistryvalue(\"Persist\", \"Units\", 2)") +
            Note(L"load", L"orva_loadsettings()") + Note(L"logmode", L"orva_set_logmode(2)") +
            Note(L"follow", L"orva_setfollowgps(1)") + Note(L"save", L"orva_savesettings()") +
            Note(L"getlog", L"orva_get_logmode()") + L"x = orva_set_logmode(0)\n" +
            Note(L"keys", L"orva_getregistrykeys()") + manual +
            NoteReals(L"manual", L"orva_getlastmanualpos()", 3) + Note(L"state", L"orva_get_gpsstate()") +
            Note(L"coordsys", L"orva_coordsys()") + Note(L"nosend", L"orva_gpssend(\"$PORVA\")"));
    EXPECT_EQ(notes.at("units"), std::vector<std::string>{"2.000000"}) << "the value written";
    EXPECT_EQ(notes.at("load"), std::vector<std::string>{"1.000000"});
    EXPECT_EQ(app->m_Units, 2) << "the program loaded the value the script wrote";
    EXPECT_EQ(notes.at("logmode"), std::vector<std::string>{"1.000000"});
    EXPECT_EQ(notes.at("getlog"), std::vector<std::string>{"2"}) << "laser";
    EXPECT_EQ(notes.at("save"), std::vector<std::string>{"1.000000"});
    EXPECT_EQ(app->GetProfileInt(L"View", L"Follow Current Location", 0), 1u);
    // The key list saves the settings first: the log-with source the script set last is stored.
    EXPECT_EQ(app->GetLogWith(), 0);
    EXPECT_EQ(app->GetProfileInt(L"Persist", L"LogMode", 9), 0u);
    const std::vector<std::string>& keys = notes.at("keys");
    for (const char* key : {"Units", "LogMode", "UdfOpen", "RecvBrand"})
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
    EXPECT_NEAR(Real(notes, "manual", 0), 47.6 * kDeg, 1e-9);
    EXPECT_NEAR(Real(notes, "manual", 1), -122.33 * kDeg, 1e-9);
    EXPECT_NEAR(Real(notes, "manual", 2), 0.0, 1e-6);
    EXPECT_TRUE(app->m_ManualPositionValid);
    EXPECT_EQ(notes.at("state"), std::vector<std::string>{"3"}) << "no GPS data yet";
    // Without a zone file no named coordinate system is set (item 10); without a receiver the
    // text goes nowhere.
    ASSERT_GE(notes.at("coordsys").size(), 10u);
    EXPECT_EQ(notes.at("coordsys")[9], "False");
    EXPECT_TRUE(notes.at("nosend").empty());

    // A manual position outside the zone cannot be converted: the program says so and the script
    // gets nothing. A script's message is shown in the program's message box.
    notes = Run(L"x = orva_setlastmanualpos(1e9, 1e9)\n" + Note(L"outside", L"orva_getlastmanualpos()") +
                Note(L"box", L"orva_messagebox(\"Survey done\")"));
    EXPECT_TRUE(notes.at("outside").empty());
    EXPECT_EQ(notes.at("box"), std::vector<std::string>{"1.000000"});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].Find(L"Selected location is not valid for the current zone settings"), -1)
        << Narrow(messages[0]);
    EXPECT_EQ(messages[1], CString(L"Survey done"));
    messages.clear();

    // The zoom toolbar off: the varirary toolbar moves down into its place, the toggle button is
    // released; the varirary toolbar off and the menu bar's band shown; then the zoom toolbar back.
    CModeBar* bars = app->GetModeBar();
    ASSERT_NE(bars, nullptr);
    const auto rect = [&](int index)
    {
        CRect r;
        ::GetWindowRect(bars->GetBarWindow(index), &r);
        return r;
    };
    // The main window itself is not shown in these tests: a bar is shown when its own window is.
    const auto shown = [&](int index)
    { return (::GetWindowLong(bars->GetBarWindow(index), GWL_STYLE) & WS_VISIBLE) != 0; };
    CDialogCommandBar* menuBar = bars->GetBar(0);
    // The user shows both toolbars with the menu bar's toggle buttons: the one shown last goes
    // below.
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_TOGGLE_MODEBAR, 0);
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_TOGGLE_ZOOMBAR, 0);
    ASSERT_TRUE(shown(1) && shown(2));
    const CRect zoomAt = rect(1), variraryAt = rect(2);
    ASSERT_LT(variraryAt.top, zoomAt.top) << "the varirary toolbar stacks above the zoom toolbar";
    notes = Run(Note(L"zoomoff", L"orva_toolbarshow(0)"));
    EXPECT_EQ(notes.at("zoomoff"), std::vector<std::string>{"1.000000"});
    EXPECT_FALSE(shown(1));
    EXPECT_FALSE(app->m_ShowZoomBar);
    EXPECT_FALSE(menuBar->IsButtonChecked(ID_TOGGLE_ZOOMBAR));
    EXPECT_TRUE(shown(2));
    EXPECT_EQ(rect(2).bottom, zoomAt.bottom) << "the varirary toolbar took the free place";
    notes = Run(Note(L"menuband", L"orva_toolbarshow(1, 1, 0)"));
    EXPECT_FALSE(shown(0)) << "the menu bar's band hidden";
    EXPECT_TRUE(shown(1) && shown(2));
    notes = Run(Note(L"bars", L"orva_toolbarshow(1, 0, 1)"));
    EXPECT_TRUE(shown(1));
    EXPECT_TRUE(app->m_ShowZoomBar);
    EXPECT_TRUE(menuBar->IsButtonChecked(ID_TOGGLE_ZOOMBAR));
    EXPECT_EQ(rect(1).bottom, zoomAt.bottom);
    EXPECT_FALSE(shown(2));
    EXPECT_FALSE(app->m_ShowModeBar);
    EXPECT_FALSE(menuBar->IsButtonChecked(ID_TOGGLE_MODEBAR));
    EXPECT_TRUE(shown(0));

    // The main menu's items, and one removed by its position.
    const int items = ::GetMenuItemCount(bars->GetMenu());
    ASSERT_GT(items, 1);
    wchar_t second[64];
    ::GetMenuString(bars->GetMenu(), 1, second, 64, MF_BYPOSITION);
    notes = Run(Note(L"count", L"orva_getnummenuitems(0, 0)") + Note(L"removed", L"orva_removemenu(0, 1)") +
                Note(L"after", L"orva_getnummenuitems(0, 0)"));
    EXPECT_EQ(notes.at("count"), std::vector<std::string>{std::to_string(items)});
    EXPECT_EQ(notes.at("removed"), std::vector<std::string>{"1.000000"});
    EXPECT_EQ(notes.at("after"), std::vector<std::string>{std::to_string(items - 1)});
    ASSERT_EQ(::GetMenuItemCount(bars->GetMenu()), items - 1);
    wchar_t first[64];
    ::GetMenuString(bars->GetMenu(), 0, first, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(first), std::wstring(second));
    EXPECT_TRUE(messages.empty()) << Narrow(messages.front());

    // The program ends with the project open: its profile says so ("UdfOpen"), for the next run
    // and the scripts that read it.
    app->WriteProfileInt(L"Persist", L"UdfOpen", 0);
    app->ExitInstance();
    EXPECT_EQ(app->GetProfileInt(L"Persist", L"UdfOpen", 0), 1u);
}

// What lies near a map position: the nearest vertex of the active basemap layer (a shapefile GDAL
// wrote, added in Map Layers) with its record's attributes, and the nearest way point of the way-
// point file chosen in Settings (at the place cs2cs gives, with its description).
TEST_F(ScriptRoad, ScriptsFindBasemapVerticesAndWaypointsNearAPlace)
{
    if (!HaveCs2cs())
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    if (std::system("command -v ogr2ogr > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithProject(L"near.udf"));
    // Two posts in grid metres; record 2 is the stile.
    ASSERT_TRUE(MakeShapefile(DeviceFile(L"posts.shp"), R"({"type": "FeatureCollection", "features": [
{"type": "Feature", "properties": {"NAME": "Gate"}, "geometry": {"type": "Point", "coordinates": [550400, 5272100]}},
{"type": "Feature", "properties": {"NAME": "Stile"}, "geometry": {"type": "Point", "coordinates": [550420, 5272130]}}
]})"));
    ASSERT_TRUE(AddBasemapLayer(View(), L"posts.shp"));
    CBasemap* basemap = CBasemap::GetApp();
    ASSERT_NE(basemap, nullptr);
    ASSERT_NE(basemap->GetActiveLayer(), nullptr);

    // A way point 47 36 03 N, 122 19 48 W in the way-point file (latitude and longitude, packed
    // degrees-minutes-seconds times 100), chosen on the Files page of Settings.
    const double springLat = 47 + 36 / 60.0 + 3 / 3600.0, springLon = -(122 + 19 / 60.0 + 48 / 3600.0);
    std::ofstream(HostPath(DeviceFile(L"walk.way")), std::ios::binary)
        << "Spring,4736.030000,-12219.480000,40.000000,Drinking fountain,\r\n";
    bool chosen = false;
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CMainSettingsDlg*>(w);
                              SelectPage(d, 5);
                              CTestDriver::OnDialog(IDD_FILE_DIALOG,
                                                    [&](CWnd* f)
                                                    {
                                                        CTestDriver::SetText(f, IDC_FILE_NAME, L"walk.way");
                                                        CTestDriver::PressButton(f, IDC_FILE_OK);
                                                    });
                              chosen = CTestDriver::PressButton(&d->m_FilesPage, 1003);
                              PressOk(w);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_SETTINGS, 0);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(app->m_WaypointFile.CompareNoCase(L"walk.way"), 0) << Narrow(app->m_WaypointFile);
    const auto spring = Cs2csUtm10({{springLon, springLat}});
    ASSERT_EQ(spring.size(), 1u);

    wchar_t near[300];
    std::swprintf(near, 300,
                  L"x = orva_zoom_tofeature(0)\nx = orva_redraw()\n"
                  L"b = orva_udf_findbasemappoint(550419, 5272128, 10)\n"
                  L"w = orva_udf_findwaypoint(%.3f, %.3f, 20)\n",
                  spring[0].first + 3, spring[0].second + 4);
    const Notes notes = Run(std::wstring(near) + Note(L"vertex", L"b") + NoteReals(L"vertexxy", L"b", 4) +
                            Note(L"nothing", L"orva_udf_findbasemappoint(560000, 5290000, 10)") +
                            Note(L"waypoint", L"w") + NoteReals(L"waypointxy", L"w", 5));
    ASSERT_EQ(notes.at("vertex").size(), 7u) << "1, the place, x, y, 0, then one field and its value";
    EXPECT_EQ(notes.at("vertex")[1], "file:posts.shp,feature:2,point:0");
    EXPECT_NEAR(Real(notes, "vertexxy", 2), 550420, 1e-6);
    EXPECT_NEAR(Real(notes, "vertexxy", 3), 5272130, 1e-6);
    EXPECT_EQ(notes.at("vertex")[4], "0");
    EXPECT_EQ(notes.at("vertex")[5], "NAME");
    // The table's text of a character field is padded to the field's width.
    EXPECT_EQ(notes.at("vertex")[6].substr(0, notes.at("vertex")[6].find_last_not_of(' ') + 1), "Stile");
    EXPECT_EQ(notes.at("nothing"), std::vector<std::string>{"0"});
    ASSERT_EQ(notes.at("waypoint").size(), 6u);
    EXPECT_EQ(notes.at("waypoint")[1], "Spring");
    EXPECT_NEAR(Real(notes, "waypointxy", 2), spring[0].first, 0.01);
    EXPECT_NEAR(Real(notes, "waypointxy", 3), spring[0].second, 0.01);
    EXPECT_NEAR(Real(notes, "waypointxy", 4), 40.0, 1e-6);
    EXPECT_EQ(notes.at("waypoint")[5], "Drinking fountain");
    // The only message, after Map Layers and after Settings: the shapefile (plain grid
    // coordinates) has no projection file.
    ASSERT_FALSE(messages.empty());
    for (const CString& message : messages)
        EXPECT_NE(message.Find(L"have no projection setting"), -1) << Narrow(message);
}

// In a zone file with local heights (its "P" line: 45.25 m below the ellipsoid, a level plane)
// the nearest logged point and the nearest way point come with the height the map projected them
// with, beside their grid x and y (at the places cs2cs gives): stored height plus the zone's
// offset, not the stored ellipsoid height.
TEST_F(ScriptRoad, FoundPositionsCarryTheHeightOfTheirZone)
{
    if (!HaveCs2cs())
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithProject(L"local.udf"));
    const CString geodetic = FormatGeodeticParams();
    ASSERT_FALSE(geodetic.IsEmpty());
    std::ofstream(HostPath(DeviceFile(L"local.zon")), std::ios::binary)
        << "S," << Narrow(geodetic) << "\r\nP,UTM10,500000,0,M,47.3600,-122.1948,0.9996,0,-45.25,0,0,0\r\n";
    std::ofstream(HostPath(DeviceFile(L"walk.way")), std::ios::binary)
        << "Spring,4736.030000,-12219.480000,40.000000,Drinking fountain,\r\n";
    // Settings: "Use zone file" on the Zone page, the way-point file on the Files page.
    const auto settings = [&](int page, CWnd* (*pageOf)(CMainSettingsDlg*), int button, const wchar_t* file)
    {
        bool pressed = false;
        CTestDriver::OnDialog(IDD_SETTINGS,
                              [&](CWnd* w)
                              {
                                  auto* d = static_cast<CMainSettingsDlg*>(w);
                                  SelectPage(d, page);
                                  CTestDriver::OnDialog(IDD_FILE_DIALOG,
                                                        [&](CWnd* f)
                                                        {
                                                            CTestDriver::SetText(f, IDC_FILE_NAME, file);
                                                            CTestDriver::PressButton(f, IDC_FILE_OK);
                                                        });
                                  pressed = CTestDriver::PressButton(pageOf(d), button);
                                  PressOk(w);
                              });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_SETTINGS, 0);
        return pressed;
    };
    ASSERT_TRUE(settings(
        2, [](CMainSettingsDlg* d) -> CWnd* { return &d->m_ZonePage; }, 1181, L"local.zon"));
    ASSERT_TRUE(app->m_UseZoneFile);
    ASSERT_EQ(app->m_ZoneFile, CString(L"local.zon"));
    ASSERT_TRUE(settings(
        5, [](CMainSettingsDlg* d) -> CWnd* { return &d->m_FilesPage; }, 1003, L"walk.way"));
    EXPECT_EQ(app->m_WaypointFile.CompareNoCase(L"walk.way"), 0) << Narrow(app->m_WaypointFile);

    const std::pair<double, double> postDeg{-122.3300, 47.6000};
    const double springLat = 47 + 36 / 60.0 + 3 / 3600.0, springLon = -(122 + 19 / 60.0 + 48 / 3600.0);
    const auto grid = Cs2csUtm10({postDeg, {springLon, springLat}});
    ASSERT_EQ(grid.size(), 2u);
    wchar_t body[600];
    std::swprintf(body, 600,
                  L"dim n[1]\nn[0] = \"Tag\"\ndim v[1]\nv[0] = \"A\"\n"
                  L"x = orva_log(\"Post\", \"P1\", %.15f, %.15f, 3, n, v)\nx = orva_redraw()\n"
                  L"p = orva_udf_findpoint(%.3f, %.3f, 10)\nw = orva_udf_findwaypoint(%.3f, %.3f, 20)\n",
                  postDeg.second * kDeg, postDeg.first * kDeg, grid[0].first + 1.5, grid[0].second - 2.0,
                  grid[1].first + 3, grid[1].second + 4);
    const Notes notes = Run(std::wstring(body) + Note(L"point", L"p") + NoteReals(L"pointxyz", L"p", 5) +
                            Note(L"waypoint", L"w") + NoteReals(L"waypointxyz", L"w", 5));
    ASSERT_EQ(notes.at("point").size(), 5u) << "1, name, x, y, z (the empty kind text writes nothing)";
    EXPECT_EQ(notes.at("point")[1], "P1");
    EXPECT_NEAR(Real(notes, "pointxyz", 2), grid[0].first, 0.01);
    EXPECT_NEAR(Real(notes, "pointxyz", 3), grid[0].second, 0.01);
    EXPECT_NEAR(Real(notes, "pointxyz", 4), 3.0 - 45.25, 1e-6);
    ASSERT_EQ(notes.at("waypoint").size(), 6u);
    EXPECT_EQ(notes.at("waypoint")[1], "Spring");
    EXPECT_NEAR(Real(notes, "waypointxyz", 2), grid[1].first, 0.01);
    EXPECT_NEAR(Real(notes, "waypointxyz", 3), grid[1].second, 0.01);
    EXPECT_NEAR(Real(notes, "waypointxyz", 4), 40.0 - 45.25, 1e-6);
}

// A script locks the feature codes: the Edit Feature Codes dialog (File > Feature Codes) can be
// browsed, but every button that changes the library is disabled until a script unlocks it.
TEST_F(ScriptRoad, ScriptsLockTheFeatureCodesEditor)
{
    ASSERT_NO_FATAL_FAILURE(StartWithProject(L"locked.udf"));
    // The buttons of the editor that are enabled when it opens.
    const auto enabledButtons = [&]
    {
        std::vector<int> enabled;
        CTestDriver::OnDialog(IDD_EDIT_FEATURE_CODES,
                              [&](CWnd* w)
                              {
                                  for (int id : {IDC_FC_NEW, IDC_FC_EDIT, IDC_FC_DELETE, IDC_FC_SAVE,
                                                 IDC_FC_SAVE_AS, IDC_FC_FORM, IDC_FC_UP, IDC_FC_DOWN})
                                      if (w->GetDlgItem(id)->IsWindowEnabled())
                                          enabled.push_back(id);
                                  w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                              });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_FEATURE_CODES, 0);
        return enabled;
    };
    Notes notes = Run(Note(L"lock", L"orva_lockfeaturecode(2)") + Note(L"none", L"orva_lockfeaturecode()"));
    EXPECT_EQ(notes.at("lock"), std::vector<std::string>{"1.000000"});
    EXPECT_EQ(notes.at("none"), std::vector<std::string>{"-1.000000"});
    EXPECT_TRUE(enabledButtons().empty()) << "the locked editor changes nothing";
    // 0.5 truncates to 0: unlocked.
    notes = Run(Note(L"unlock", L"orva_lockfeaturecode(0.5)"));
    EXPECT_EQ(notes.at("unlock"), std::vector<std::string>{"1.000000"});
    EXPECT_EQ(enabledButtons().size(), 8u);
    EXPECT_TRUE(messages.empty()) << Narrow(messages.front());
}

// A vertex of a layer without attributes (a MapInfo file whose table has no columns) is not
// reported: the record of the element cannot be loaded.
TEST_F(ScriptRoad, ScriptsFindNoVertexOnALayerWithoutAttributes)
{
    ASSERT_NO_FATAL_FAILURE(StartWithProject(L"plain.udf"));
    std::ofstream(HostPath(DeviceFile(L"plain.mif")), std::ios::binary)
        << "Version 300\r\nCharset \"WindowsLatin1\"\r\nDelimiter \",\"\r\nColumns 0\r\nData\r\n\r\n"
           "Point 550400 5272100\r\n";
    ASSERT_TRUE(AddBasemapLayer(View(), L"plain.mif"));
    // The layer holds the point, near the place asked for, and has no attribute table.
    CVectorLayer* layer = CBasemap::GetApp()->GetActiveLayer();
    ASSERT_TRUE(layer->m_Loaded);
    EXPECT_EQ(layer->GetAttrTable(), nullptr);
    CHitList hits;
    ASSERT_TRUE(layer->FindElementsNearPoint(hits, 550401, 5272101, 10));
    ASSERT_EQ(hits.GetSize(), 1);
    const Notes notes = Run(Note(L"vertex", L"orva_udf_findbasemappoint(550401, 5272101, 10)"));
    EXPECT_EQ(notes.at("vertex"), std::vector<std::string>{"0"});
}

// Each start of the event log names its file: starting it on another file closes the first one
// there and goes on in the new one; naming the same file again closes and reopens it.
TEST_F(ScriptRoad, EventLogGoesToTheFileEachStartNames)
{
    ASSERT_NO_FATAL_FAILURE(StartWithProject(L"events.udf"));
    const CString first = DeviceFile(L"first.log"), second = DeviceFile(L"second.log");
    auto start = [](const CString& file)
    { return L"orva_eventlogging(1, \"" + std::wstring(file.GetString()) + L"\", 60)"; };
    const Notes notes = Run(Note(L"a", start(first).c_str()) + Note(L"b", start(second).c_str()) +
                            Note(L"again", start(second).c_str()) + Note(L"off", L"orva_eventlogging(0)"));
    for (const char* name : {"a", "b", "again", "off"})
        EXPECT_EQ(notes.at(name), std::vector<std::string>{"1.000000"}) << name;
    EXPECT_EQ(ReadLines(HostPath(first)), (std::vector<std::string>{"Log File Opened", "Log File Closed"}));
    EXPECT_EQ(ReadLines(HostPath(second)), (std::vector<std::string>{"Log File Opened", "Log File Closed",
                                                                     "Log File Opened", "Log File Closed"}));
    EXPECT_EQ(app->m_EventLogInterval, 60);
}

// A resident script puts the map into drawing mode: a tap on empty map opens the legend pop-up,
// whose Insert Rectangle puts a 50-pixel square on the CAD stack at the tap; Zoom to All then fits
// that square; a tap on its frame opens the pop-up again, where Delete Object removes it. Back in
// the normal mode a tap opens no pop-up.
TEST_F(ScriptRoad, DrawingModeInsertsLegendObjectsOnTheCadStack)
{
    ASSERT_NO_FATAL_FAILURE(StartWithProject(L"drawing.udf"));
    CMapControl* map = View()->GetMap();
    ASSERT_NE(map, nullptr);
    CCADLayer* legend = app->m_CadStack.GetLegendLayer();
    ASSERT_EQ(legend->GetCount(), 0);
    const CString resident = DeviceFile(L"drawing.bas");
    WriteScript(resident, L"x = orva_zoom_setpixelsize(2)\nx = orva_set_mapmode(1)\nstayresident\nend\n");
    RunScriptCommand(resident);
    EXPECT_EQ(map->GetControlKind(), 1);
    EXPECT_TRUE(map->m_bAnnotationOff);

    CRect client;
    map->GetClientRect(&client);
    const CPoint tap(client.Width() / 3, client.Height() / 2);
    double wx = 0, wy = 0;
    map->DeviceToWorld(tap.x, tap.y, wx, wy);
    {
        LegendMenuChooser chooser(33290);
        CTestDriver::Tap(map, tap);
        CTestDriver::DispatchPending();
        ASSERT_EQ(chooser.first.size(), 1u) << "the legend pop-up did not open";
        EXPECT_EQ(chooser.first[0], CString(L"Insert Text Object..."));
        EXPECT_TRUE(chooser.deleteGreyed) << "nothing to delete yet";
    }
    ASSERT_EQ(legend->GetCount(), 1) << "Insert Rectangle put nothing on the CAD stack";
    ASSERT_GE(legend->GetSelection(), 0) << "the new object is selected";
    auto* block = dynamic_cast<CCADBlock*>(legend->GetSelectedElement());
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->GetObjectCount(), 1);
    CRect2D square;
    ASSERT_TRUE(block->GetObject(0)->GetExtents(square));
    // 50 pixels of 2 map units from the tap's map point, up and to the right.
    EXPECT_NEAR(square.GetMinX(), wx, 1e-6);
    EXPECT_NEAR(square.GetMinY(), wy, 1e-6);
    EXPECT_NEAR(square.GetMaxX(), wx + 100.0, 1e-6);
    EXPECT_NEAR(square.GetMaxY(), wy + 100.0, 1e-6);

    // Zoom to All fits the CAD stack (there is no logged data).
    View()->SendMessage(WM_COMMAND, 32827, 0);
    CTestDriver::DispatchPending();
    double px = 0, py = 0;
    map->GetPixelSize(px, py);
    EXPECT_LT(px, 1.0) << "the view still shows far more than the square";
    const CPoint low = map->WorldToDevice(square.GetMinX(), square.GetMinY());
    const CPoint high = map->WorldToDevice(square.GetMaxX(), square.GetMaxY());
    EXPECT_TRUE(client.PtInRect(low) && client.PtInRect(high)) << "the square is not whole in view";

    // A tap inside the selected square's frame opens the pop-up for it; Delete Object removes it.
    const CPoint inside((low.x + high.x) / 2, (low.y + high.y) / 2);
    {
        LegendMenuChooser chooser(33265);
        CTestDriver::Tap(map, inside);
        CTestDriver::DispatchPending();
        ASSERT_EQ(chooser.first.size(), 1u);
        EXPECT_FALSE(chooser.deleteGreyed);
    }
    EXPECT_EQ(legend->GetCount(), 0) << "Delete Object left the square";

    // Insert Picture or Clipart picks the picture in the program's file dialog, in the data folder.
    WriteScript(DeviceFile(L"north.bmp"), L"BM");
    CString folder;
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [&](CWnd* f)
                          {
                              folder = static_cast<CFileDialogCE2*>(f)->m_strFolder;
                              CTestDriver::SetText(f, IDC_FILE_NAME, L"north.bmp");
                              CTestDriver::PressButton(f, IDC_FILE_OK);
                          });
    {
        LegendMenuChooser chooser(33263);
        CTestDriver::Tap(map, tap);
        CTestDriver::DispatchPending();
        ASSERT_EQ(chooser.first.size(), 1u);
    }
    EXPECT_EQ(folder.TrimRight(L'\\').CompareNoCase(CString(app->m_DataFolder).TrimRight(L'\\')), 0)
        << Narrow(folder);
    ASSERT_EQ(legend->GetCount(), 1) << "no picture was inserted";
    block = dynamic_cast<CCADBlock*>(legend->GetSelectedElement());
    ASSERT_NE(block, nullptr);
    auto* picture = dynamic_cast<CCADPicture*>(block->GetObject(0));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetPicturePath().CompareNoCase(DeviceFile(L"north.bmp")), 0)
        << Narrow(picture->GetPicturePath());
    legend->Clear();

    // The normal map again: a tap selects, no pop-up opens.
    Notes notes = Run(Note(L"mode", L"orva_set_mapmode(0)"));
    EXPECT_EQ(notes.at("mode"), std::vector<std::string>{"1.000000"});
    EXPECT_EQ(map->GetControlKind(), 0);
    EXPECT_FALSE(map->m_bAnnotationOff);
    {
        LegendMenuChooser chooser(33290);
        CTestDriver::Tap(map, tap);
        CTestDriver::DispatchPending();
        EXPECT_TRUE(chooser.first.empty());
    }
    EXPECT_EQ(legend->GetCount(), 0);
    EXPECT_TRUE(messages.empty()) << Narrow(messages.front());
}

// A tap on a logged point raises "OnFoundPoint" in a resident script: the point's grid place (as
// cs2cs projects it), its height and the tapped screen pixel. Before any script stays resident,
// the same tap raises nothing.
TEST_F(ScriptRoad, ResidentScriptHearsTheLoggedPointATapFinds)
{
    if (!HaveCs2cs())
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithProject(L"tap.udf"));
    COrvaFieldDoc* doc = app->GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    app->m_AskForAttributes = false;
    app->m_AskForPointName = false;
    CLogFeature post(MakeUdfRecord<CUdfFeatureRecord>());
    post->m_strName = L"Post";
    post->m_nKind = UDF_KIND_POINT;
    const double latDeg = 47.6, lonDeg = -122.33;
    doc->m_LogTarget.Reset();
    doc->m_LogTarget.m_nMode = 1;
    CUdfPointRecord* point =
        app->LogPointToFeature(post, latDeg * kDeg, lonDeg * kDeg, 50.0, 0, L"P7", 0, 1, 2, true, true, 0, 0);
    ASSERT_NE(point, nullptr);
    doc->m_LogTarget.Reset();
    const auto grid = Cs2csUtm10({{lonDeg, latDeg}});
    ASSERT_EQ(grid.size(), 1u);

    auto* map = static_cast<CMapControl*>(View()->GetMapControl());
    ASSERT_NE(map, nullptr);
    map->ZoomToFeature(post.Get());
    CTestDriver::DispatchPending();
    map->UpdateWindow();
    const CPoint press = map->GetTransformer().WorldToDevice(grid[0].first, grid[0].second);
    const CString found = DeviceFile(L"found.txt");
    CTestDriver::Tap(map, press);
    CTestDriver::DispatchPending();
    ASSERT_NE(map->GetSelection(), nullptr);
    EXPECT_EQ(map->GetSelection()->m_pPointRecord, point);
    EXPECT_FALSE(std::filesystem::exists(HostPath(found))) << "no resident script, no event";

    const CString resident = DeviceFile(L"found.bas");
    WriteScript(resident, L"event create OnFoundPoint onfound\nstayresident\nend\n" +
                              WriteEventFile(L"onfound", L"found.txt"));
    RunScriptCommand(resident);
    // A tap on the point already selected also opens its Logged Data Info, which the user closes.
    bool info = false;
    CTestDriver::OnDialog(IDD_LOGGED_DATA_INFO,
                          [&](CWnd* w)
                          {
                              info = true;
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    CTestDriver::Tap(map, press);
    CTestDriver::DispatchPending();
    EXPECT_TRUE(info);
    const std::vector<std::string> heard = ReadLines(HostPath(found));
    ASSERT_EQ(heard.size(), 6u) << "point name, x, y, z, screen x, screen y";
    EXPECT_EQ(heard[0], "P7");
    EXPECT_NEAR(std::stod(heard[1]), grid[0].first, 0.01);
    EXPECT_NEAR(std::stod(heard[2]), grid[0].second, 0.01);
    EXPECT_NEAR(std::stod(heard[3]), 50.0, 1e-6);
    CPoint screen = press;
    map->ClientToScreen(&screen);
    EXPECT_EQ(heard[4], std::to_string(screen.x));
    EXPECT_EQ(heard[5], std::to_string(screen.y));
    EXPECT_TRUE(messages.empty()) << Narrow(messages.front());
}
