/*
 * Test support that lets map controls paint and project files be written without a device. A
 * temporary root folder is set up for the whole process, while each fixture points the shared map
 * application's hooks and settings at its own document and message list, then clears them when it
 * goes. Helpers build features straight in memory or log them through an open project, and others
 * force paints and read pixels back. A fixture must exist before maps are created or projects
 * opened.
 */
#include "TestPaths.h"
#include "MapTestUtil.h"

#include "project/ProjectApp.h"
#include "res/MapControlRes.h"
#include "res/OrvaResources.h"
#include "ui/Menu.h"
#include "ui/TestDriver.h"
#include "ui/WinApp.h"

#include <cstdlib>

#include <gtest/gtest.h>
#include <unistd.h>

namespace maptest
{
namespace
{
// Owns the temporary folder named by ORVA_ROOT for the life of the process and deletes it with its
// contents at exit.
struct PrivateRoot
{
    std::string dir;
    PrivateRoot()
    {
        // A writable array, because mkdtemp replaces the six X characters in place. It returns
        // null on failure, and a fixed path is used then.
        char pattern[] = "/tmp/orva-mapcontrol-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        dir = made ? made : "/tmp/orva-mapcontrol-test";
        setenv("ORVA_ROOT", dir.c_str(), 1);
    }
    ~PrivateRoot()
    {
        // The error_code overload reports a failed removal without throwing, which would end the
        // program from a destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};
PrivateRoot& Root()
{
    static PrivateRoot root;
    return root;
}
// Forces the root into being during static initialisation, so ORVA_ROOT is normally set before a
// test body runs.
const bool kRootReady = (Root(), true);

CWinApp& TheApp()
{
    // One application object serves all fixtures: an existing one is reused, otherwise one is
    // created once and kept until exit.
    static CWinApp* app = AfxGetApp() ? AfxGetApp() : new CWinApp(L"Orva Field");
    if (!app->m_pszRegistryKey)
        app->SetRegistryKey(L"Orva Map Test");
    return *app;
}
} // namespace

// Turns the handle from TestWaypoint::Handle back into its struct. A null handle returns false and
// leaves the fields untouched.
bool LinearServices::ReadWaypoint(const CWaypoint* waypoint, CWaypointFields& fields)
{
    const auto* w = reinterpret_cast<const TestWaypoint*>(waypoint);
    if (!w)
        return false;
    fields.strName = w->name;
    fields.nIcon = w->icon;
    // Reverses the linear grid: y 2000 becomes latitude 0.2 rad.
    fields.dLatitude = w->y / kScale;
    fields.dLongitude = w->x / kScale;
    return true;
}

MapFixture::MapFixture()
{
    (void)kRootReady;
    TheApp();
    RegisterProgramResources();
    RegisterMapControlDialogs();
    SetFoundationServices(&services);
    CMapApp& app = GetMapApp();
    // The hook captures this fixture, and the map application outlives it, so the destructor has
    // to clear it.
    app.activeDocument = [this] { return &doc; };
    app.isProjectOpen = [] { return true; };
    app.isGpsEmulation = [] { return false; };
    // Known display options: the defaults, without point names and numbers.
    app.UdfDisplayOptions() = CUdfDisplayOptions();
    app.UdfDisplayOptions().m_bPointNames = app.UdfDisplayOptions().m_bPointNumbers = false;
    app.showMessage = [this](const CString& text, UINT)
    {
        services.messages.push_back(text);
        return 1;
    };
    parent.CreateEx(0, nullptr, L"Main", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr);
}

// The map application is shared between tests, so whatever a test may have changed goes back to a
// known value here. The body runs before the members are destroyed, while the document and
// services still exist.
MapFixture::~MapFixture()
{
    CMapApp& app = GetMapApp();
    app.activeDocument = nullptr;
    app.isProjectOpen = nullptr;
    app.isGpsEmulation = nullptr;
    app.showMessage = nullptr;
    app.waypointFlag = nullptr;
    app.fireScriptEvent = nullptr;
    app.showWaypointInfo = nullptr;
    app.showLoggedDataInfo = nullptr;
    app.logPointAtMapLocation = nullptr;
    app.relocatePoint = nullptr;
    app.recomputeAutoAttributes = nullptr;
    app.setStylusMode = nullptr;
    app.checkZoomBarButton = nullptr;
    app.choosePoint = nullptr;
    app.isRasterRendering = nullptr;
    app.editNote = nullptr;
    app.Settings().m_StickyLogMode = false;
    app.Settings().m_EditMovesVertex = true;
    app.Settings().m_ShowHyperlinks = false;
    app.Settings().m_ManualPositionValid = false;
    CTestDriver::Reset();
    AfxSetPopupMenuHandler(nullptr);
    // These pointers are only dropped, not deleted; whoever set them keeps ownership.
    app.m_pBasemap = nullptr;
    app.m_pRasterThread = nullptr;
    app.m_pImages = nullptr;
    app.m_pGpsCursor = nullptr;
    app.m_pGpsTrack = nullptr;
    app.m_pCadStack = nullptr;
    app.m_pRedlineLayer = nullptr;
    app.m_Waypoints.clear();
    app.m_SymbolIcons.clear();
    app.UdfDisplayOptions() = CUdfDisplayOptions();
    app.m_MapGrid = CMapGrid();
    app.Settings().m_ModeBoxText.Empty();
    app.Settings().m_ManualPositionValid = false;
    app.Settings().m_StylusMode = 4;
    app.Settings().m_ShowUdf = app.Settings().m_ShowWaypoints = app.Settings().m_ShowCad =
        app.Settings().m_ShowCoordBox = true;
    app.Settings().m_ShowBasemapLabels = app.Settings().m_FollowLocation = app.Settings().m_NoGps = false;
    app.Settings().m_ZoneMethod = app.Settings().m_ZoneSysNAD = app.Settings().m_ZoneHDatumNAD =
        app.Settings().m_ZoneNAD = 0;
    if (parent.IsWindow())
        parent.DestroyWindow();
    // Comes after the window is destroyed and before the services member dies, so the global
    // pointer never refers to a dead object.
    SetFoundationServices(&TestFoundationDefaults());
}

// The map is a child of the fixture's window, so release it before the fixture, as MapZoomTest
// does by declaring it later.
std::unique_ptr<CMapControl> MapFixture::CreateMap(int width, int height)
{
    auto map = std::make_unique<CMapControl>();
    map->Create(WS_VISIBLE, CRect(0, 0, width, height), &parent, 100);
    return map;
}

void MapFixture::Paint(CMapControl& map)
{
    map.Invalidate(FALSE);
    // Paints at once instead of waiting for the message queue.
    map.UpdateWindow();
}

void MapFixture::ShowWindow(CMapControl& map, double minX, double maxX, double minY, double maxY)
{
    // The first paint zooms to everything and would replace the requested view, so it has to
    // happen beforehand.
    if (!map.HasOffscreen())
        Paint(map);
    // The larger Y goes first, since map Y grows upwards and screen Y downwards.
    map.GetTransformer().Reset(map.GetClientRectangle(), minX, maxX, maxY, minY);
    map.RequestRedraw();
    Paint(map);
}

COLORREF MapFixture::WindowPixel(CMapControl& map, int x, int y)
{
    return GetWindowSurface(map.m_hWnd)->GetPixel(x, y);
}

// Reads the off-screen picture, not the window, so the map must have been painted once.
COLORREF MapFixture::PicturePixel(CMapControl& map, int x, int y)
{
    return map.GetOffscreenDC()->GetPixel(x, y);
}

CUdfOwner<CUdfPointRecord> MakePoint(double x, double y, std::uint32_t featureId, std::uint32_t pointId)
{
    CUdfOwner<CUdfPointRecord> p = MakeUdfRecord<CUdfPointRecord>();
    p->m_dLatitude = y / kScale;
    p->m_dLongitude = x / kScale;
    p->SetFeatureId(CFeatureId(featureId));
    p->m_nPointId = CPointId(pointId);
    return p;
}

CUdfFeatureRecord* MapFixture::AddFeature(int kind, const std::vector<std::pair<double, double>>& points,
                                          const wchar_t* name)
{
    CUdfOwner<CUdfFeatureRecord> made = MakeUdfRecord<CUdfFeatureRecord>();
    CUdfFeatureRecord* f = made.get();
    f->m_strName = name;
    f->m_nKind = kind;
    // Ids run on across the fixture: a first feature with two points gets id 1 and points 1 and 2,
    // the next one id 2 and points from 3.
    f->SetId(CFeatureId(nextFeatureId++));
    for (const auto& [x, y] : points)
        f->m_Points.AddTail(MakePoint(x, y, f->GetId().Value(), nextPointId++).release());
    // The document's model owns it from here.
    doc.m_Features[f->GetId()] = made.release();
    return f;
}

void NewProject(MapFixture& fx, const wchar_t* name)
{
    const char* root = std::getenv("ORVA_ROOT");
    std::filesystem::create_directories(std::filesystem::path(root) / "data");
    CProjectApp& app = GetProjectApp();
    app.m_strDataFolder = L"\\data";
    app.m_strBackupFolder = L"\\data";
    // The hook below copies this path, because it is called after being stored and stays set until
    // EndProject.
    const CString chosen = CString(L"\\data\\") + name + L".udf";
    app.chooseNewProjectFile = [chosen](const CString&, const CString&, CString& out)
    {
        out = chosen;
        return true;
    };
    app.messageBox = [](const CString&, UINT) { return IDOK; };
    // A failed assertion leaves only this function; the calling test carries on.
    ASSERT_TRUE(fx.doc.OnNewDocument());
}

void EndProject()
{
    CProjectApp& app = GetProjectApp();
    app.chooseNewProjectFile = nullptr;
    app.messageBox = nullptr;
}

CUdfFeatureRecord* LogFeature(COrvaFieldDoc& doc, int kind, const std::vector<std::pair<double, double>>& points,
                              double height, const wchar_t* name)
{
    CLogFeature f(MakeUdfRecord<CUdfFeatureRecord>());
    f->m_strName = name;
    f->m_nKind = kind;
    for (const auto& [x, y] : points)
    {
        CUdfOwner<CUdfPointRecord> p = MakePoint(x, y, 0, 0);
        p->m_dHeight = height;
        EXPECT_TRUE(doc.LogPosition(f, std::move(p), true));
    }
    // A point feature was ended with its point.
    if (!f->m_pEndRecord)
        EXPECT_TRUE(doc.EndFeature(f.Get()));
    doc.m_LogTarget.m_nMode = 0;
    return f.Get();
}

bool RelocateInProject(COrvaFieldDoc& doc, CUdfPointRecord* p, double lat, double lon, double height)
{
    // Kept so that a failed write can put the point back as it was; no hints are raised in that
    // case.
    const CUdfPointRecord kept(*p);
    p->m_dLatitude = lat;
    p->m_dLongitude = lon;
    p->m_dHeight = height;
    if (!doc.m_UdfFile.UpdateRecordStatus(p, 0x440, true))
    {
        *p = kept;
        return false;
    }
    CUdfFeatureRecord* f = doc.FindFeature(p->GetFeatureId());
    doc.UpdateAll(HINT_FEATURE_CHANGING, reinterpret_cast<LPARAM>(f));
    doc.UpdateAll(HINT_FEATURE_CHANGED, reinterpret_cast<LPARAM>(f));
    return true;
}

std::vector<CUdfPointRecord*> PointsOf(const CUdfFeatureRecord* f)
{
    std::vector<CUdfPointRecord*> points;
    // GetNext returns the current point and advances pos, which becomes null after the last. The
    // feature still owns the points.
    for (POSITION pos = f->m_Points.GetHeadPosition(); pos;)
        points.push_back(f->m_Points.GetNext(pos));
    return points;
}

std::string SnapshotPath(const char* name)
{
    std::filesystem::path dir;
    // The environment variable wins over the build's folder of the same name.
    if (const char* env = std::getenv("ORVA_SNAPSHOT_DIR"))
        dir = env;
    else
        dir = ORVA_SNAPSHOT_DIR;
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

bool IsWhite(COLORREF c)
{
    // Ignores the top byte, so 0xFFFFFFFF counts as white just as 0x00FFFFFF does.
    return (c & 0xFFFFFF) == 0xFFFFFF;
}
} // namespace maptest
