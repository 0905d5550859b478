// The field worker's first steps on the demo device root that ./run.sh prepares, through the real
// program: its real services and the real GPS engine playing the demo's emulation log on the
// receiver thread. Expected positions and qualities come from the emulation log's own sentences,
// grid lengths and areas from PROJ's cs2cs; the project file is read back with the project reader.
#include "ProcessUtil.h"
#include "ShellTestUtil.h"

#include "core/FileApi.h"
#include "foundation/MessageDialogs.h"
#include "foundation/CGeoPosition.h"
#include "foundation/FoundationServices.h"
#include "logging/CLogByIntervalDlg.h"
#include "logging/CLogDlg.h"
#include "logging/CLogWaypointDlg.h"
#include "logging/CSelectFeatureToLogDlg.h"
#include "mapcontrol/CMapControl.h"
#include "mapcontrol/MapApp.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/AttributesRes.h"
#include "res/FoundationRes.h"
#include "res/LoggingRes.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <sys/resource.h>
#include <unistd.h>

namespace
{
std::string Narrow(const CString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i)
        out += text[i] < 128 ? static_cast<char>(text[i]) : '?';
    return out;
}

std::string Narrow(const wchar_t* text)
{
    return Narrow(CString(text));
}

struct Fix
{
    double lat = 0, lon = 0; // radians
    int quality = 0, satellites = 0;
    double hdop = 0;
};

// The GGA sentences of an emulation log, read as a receiver's user reads them.
std::vector<Fix> ReadGgaFixes(const std::string& path)
{
    std::vector<Fix> fixes;
    std::ifstream in(path);
    std::string line;
    const auto angle = [](const std::string& v, const std::string& hemi, int degreeDigits)
    {
        const double deg = std::stod(v.substr(0, degreeDigits)) + std::stod(v.substr(degreeDigits)) / 60.0;
        return (hemi == "S" || hemi == "W" ? -deg : deg) * M_PI / 180.0;
    };
    while (std::getline(in, line))
    {
        if (line.rfind("$GPGGA,", 0) != 0)
            continue;
        std::vector<std::string> f;
        std::stringstream ss(line.substr(0, line.find('*')));
        for (std::string item; std::getline(ss, item, ',');)
            f.push_back(item);
        if (f.size() < 10)
            continue;
        Fix fix;
        fix.lat = angle(f[2], f[3], 2);
        fix.lon = angle(f[4], f[5], 3);
        fix.quality = std::stoi(f[6]);
        fix.satellites = std::stoi(f[7]);
        fix.hdop = std::stod(f[8]);
        fixes.push_back(fix);
    }
    return fixes;
}

// Grid coordinates of geographic ones (degrees) by cs2cs, into the UTM zone of the demo area.
std::vector<std::pair<double, double>> Cs2csUtm10(const std::vector<std::pair<double, double>>& lonLatDeg)
{
    std::string input;
    for (const auto& [lon, lat] : lonLatDeg)
    {
        char row[96];
        std::snprintf(row, sizeof row, "%.12f %.12f\n", lon, lat);
        input += row;
    }
    // A name of this process: ctest runs the cases that call this side by side in one folder.
    const std::string in =
        std::filesystem::temp_directory_path() / ("orva-cs2cs-in-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(in) << input;
    const std::string command =
        "cs2cs -f %.6f +proj=longlat +datum=WGS84 +to +proj=utm +zone=10 +datum=WGS84 < " + in;
    std::vector<std::pair<double, double>> out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    double e = 0, n = 0, z = 0;
    while (std::fscanf(pipe, "%lf %lf %lf", &e, &n, &z) == 3)
        out.emplace_back(e, n);
    ::pclose(pipe);
    std::filesystem::remove(in);
    return out;
}

bool HaveCs2cs()
{
    return std::system("command -v cs2cs > /dev/null 2>&1") == 0;
}

const CUdfAttributeRecord* ValueNamed(const CUdfFeatureRecord* f, const wchar_t* name)
{
    for (POSITION p = f->m_Attributes.GetHeadPosition(); p;)
    {
        const CUdfAttributeRecord* v = f->m_Attributes.GetNext(p);
        if (v->m_strName == name)
            return v;
    }
    return nullptr;
}

class DemoRoad : public ShellFixture
{
protected:
    // The demo device root as ./run.sh makes it on the first run, and the program started on its
    // project with every real service; message boxes are answered and their texts kept.
    void StartDemo()
    {
        std::filesystem::path root = std::getenv("ORVA_ROOT");
        std::filesystem::remove(root / "Built-in Storage" / "ORVA" / "Demo.UDF");
        // This process's own changes (the fixture's fresh profile) go to the file first: a reload
        // would otherwise write them over the settings the demo tool is about to store.
        RegFlushKey(HKEY_CURRENT_USER);
        ASSERT_EQ(std::system(ORVA_DEMO_ROOT_EXE " > /dev/null"), 0);
        RegReloadStore();
        // The demo's program folder files go where this program looks for its own: the folder is
        // named after the executable.
        const std::filesystem::path demo = root / "Program Files" / "orvafield";
        const std::filesystem::path own =
            root / "Program Files" / std::filesystem::read_symlink("/proc/self/exe").filename();
        std::filesystem::create_directories(own);
        for (const char* file : {"Emulation.log", "GPSStatus"})
            std::filesystem::copy_file(demo / file, own / file,
                                       std::filesystem::copy_options::overwrite_existing);
        m_EmulationLog = own / "Emulation.log";
        ShellServices() = CShellServices();
        InstallShellServices();
        CTestDriver::OnDialog(
            IDD_MESSAGEBOX,
            [this](CWnd* w)
            {
                if (auto* box = dynamic_cast<CMessageBoxDlg*>(w))
                {
                    m_Messages.push_back(box->m_strText);
                    box->EndDialog(IDOK);
                }
            },
            0);
        // The project named on the command line, as ./run.sh starts the program on the demo.
        app->m_arguments = {CString(L"Demo.UDF")};
        m_bStarted = true;
        m_Started = std::chrono::steady_clock::now();
        ASSERT_TRUE(app->InitInstance());
        ASSERT_TRUE(PumpUntil([&] { return app->IsProjectOpen(); }, std::chrono::seconds(20)));
        m_Doc = app->GetActiveDoc();
        ASSERT_NE(m_Doc, nullptr);
    }
    // Ends the program's run (the receiver thread stops), as File > Exit does before the window
    // goes.
    void Exit()
    {
        if (!app || !m_bStarted || m_bExited)
            return;
        // The start-up splash goes by its own timer.
        const auto splashGone = m_Started + std::chrono::milliseconds(2700);
        PumpUntil([&] { return std::chrono::steady_clock::now() > splashGone; }, std::chrono::seconds(5));
        app->ExitInstance();
        m_bExited = true;
    }
    void TearDown() override
    {
        Exit();
        ShellFixture::TearDown();
    }
    // Messages other than the warning that emulated data was logged (which logging shows on
    // purpose while emulation is on).
    std::vector<CString> UnexpectedMessages() const
    {
        std::vector<CString> rest;
        for (const CString& m : m_Messages)
            if (m.Find(L"GPS Emulation is turned on") < 0)
                rest.push_back(m);
        return rest;
    }

    std::string m_EmulationLog;
    std::vector<CString> m_Messages;
    COrvaFieldDoc* m_Doc = nullptr;
    bool m_bStarted = false, m_bExited = false;
    std::chrono::steady_clock::time_point m_Started;
};
} // namespace

TEST_F(DemoRoad, LogAPointAveragesTheEmulatedFixesOutOfTheBox)
{
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    const std::vector<Fix> fixes = ReadGgaFixes(m_EmulationLog);
    ASSERT_EQ(fixes.size(), 120u);
    // The demo profile lets the uncorrected emulated fixes be logged.
    EXPECT_FALSE(app->m_DgpsOnly);
    // Log a Point without the feature prompt, averaging 5 epochs.
    app->m_AskForAttributes = false;
    app->m_AskForPointName = false;
    app->m_EpochCount = 5;
    const std::uint32_t pointId = m_Doc->GetNextPointId();
    int logged = 0;
    CTestDriver::OnDialog(IDD_LOG,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CLogDlg*>(w);
                              PumpUntil([&] { return dlg->m_Averager.m_nEpochs >= 5; },
                                        std::chrono::seconds(30));
                              CTestDriver::PressButton(w, IDC_LOG_NOW);
                              // A refused Log Now logs nothing and leaves the dialog open.
                              if (m_Doc->GetNextPointId() == pointId)
                                  CTestDriver::PressButton(w, IDC_LOG_CANCEL);
                              else
                                  ++logged;
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
    EXPECT_TRUE(UnexpectedMessages().empty()) << Narrow(UnexpectedMessages().front());
    ASSERT_EQ(logged, 1);
    const CString path = m_Doc->m_UdfFile.m_strPath;
    Exit();
    app->GetActiveDoc()->m_UdfFile.Close();

    const auto back = std::make_unique<COrvaFieldDoc>();
    GetProjectApp().m_strProjectPath = path;
    ASSERT_TRUE(back->ReadProject());
    const CUdfPointRecord* point = nullptr;
    for (const auto& [id, f] : back->m_Features)
        for (POSITION p = f->m_Points.GetHeadPosition(); p;)
            if (const CUdfPointRecord* q = f->m_Points.GetNext(p); q->m_nPointId == pointId)
                point = q;
    ASSERT_NE(point, nullptr);
    ASSERT_GE(point->m_nEpochs, 5);
    EXPECT_EQ(point->m_nQuality, fixes[0].quality);
    // The stored position is the mean of consecutive fixes of the walk, as many as were averaged.
    const int n = point->m_nEpochs;
    double best = 1e9;
    for (size_t start = 0; start < fixes.size(); ++start)
    {
        double lat = 0, lon = 0;
        for (int k = 0; k < n; ++k)
        {
            lat += fixes[(start + k) % fixes.size()].lat / n;
            lon += fixes[(start + k) % fixes.size()].lon / n;
        }
        best = std::min(best,
                        std::max(std::fabs(lat - point->m_dLatitude), std::fabs(lon - point->m_dLongitude)));
    }
    EXPECT_LT(best, 1e-9);
}

TEST_F(DemoRoad, WithDgpsOnlyTheLogDialogSaysWhyNothingIsAveraged)
{
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    app->m_DgpsOnly = true;
    app->m_AskForAttributes = false;
    CString quality, latitude = L"unset";
    int averaged = -1;
    CTestDriver::OnDialog(IDD_LOG,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CLogDlg*>(w);
                              dlg->m_TabCtrl.SelectPage(1);
                              PumpUntil([&] { return !dlg->m_PositionPage.m_strQuality.IsEmpty(); },
                                        std::chrono::seconds(30));
                              // A few more fixes, each refused.
                              std::this_thread::sleep_for(std::chrono::milliseconds(2500));
                              CTestDriver::DispatchPending();
                              averaged = dlg->m_Averager.m_nEpochs;
                              quality = CTestDriver::GetText(&dlg->m_PositionPage, IDC_POS_QUALITY);
                              latitude = CTestDriver::GetText(&dlg->m_PositionPage, IDC_POS_LATITUDE);
                              CTestDriver::PressButton(w, IDC_LOG_CANCEL);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
    EXPECT_EQ(averaged, 0);
    EXPECT_GE(quality.Find(L"You are not receiving DGPS"), 0) << Narrow(quality);
    EXPECT_EQ(latitude, CString(L""));
    // No position was made up: nothing to warn about.
    EXPECT_TRUE(UnexpectedMessages().empty()) << Narrow(UnexpectedMessages().front());
}

TEST_F(DemoRoad, LoggedFeaturesGetTheirAutomaticValues)
{
    if (!HaveCs2cs())
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    const std::vector<Fix> fixes = ReadGgaFixes(m_EmulationLog);
    ASSERT_FALSE(fixes.empty());
    COrvaFieldView* view = View();
    ASSERT_NE(view, nullptr);
    // A fix from the emulation before anything is logged.
    double lat = 0, lon = 0, height = 0;
    int quality = 0;
    ASSERT_TRUE(
        PumpUntil([&] { return view->GetLastFix(lat, lon, height, quality); }, std::chrono::seconds(30)));
    const auto withValues = [](const wchar_t* name, int kind, std::initializer_list<const wchar_t*> values)
    {
        auto* f = new CUdfFeatureRecord;
        f->m_strName = name;
        f->m_nKind = kind;
        for (const wchar_t* v : values)
        {
            auto* r = new CUdfAttributeRecord;
            r->m_strName = v;
            r->m_strValue = L"Auto";
            f->m_Attributes.AddTail(r);
        }
        return f;
    };
    // A depth offset entered in the form lowers every logged height.
    app->m_AskForLakeDepth = 1;
    m_Doc->m_DepthOffsetDef.m_dLast = 1.5;
    // Corners of a 30 m by 20 m lot, in degrees, and a line along two of them.
    const double lat0 = 47.6, lon0 = -122.33, dLat = 20.0 / 111320.0,
                 dLon = 30.0 / (111320.0 * std::cos(lat0 * M_PI / 180));
    const std::vector<std::pair<double, double>> corners = {
        {lon0, lat0}, {lon0 + dLon, lat0}, {lon0 + dLon, lat0 + dLat}, {lon0, lat0 + dLat}};
    const auto logInto = [&](CUdfFeatureRecord* f, size_t count)
    {
        m_Doc->m_LogTarget.Reset();
        m_Doc->m_LogTarget.m_nMode = 1;
        for (size_t i = 0; i < count; ++i)
        {
            ASSERT_NE(app->LogPointToFeature(f, corners[i].second * M_PI / 180, corners[i].first * M_PI / 180,
                                             50.0, 0, L"", 0, 1, 1, true, true, 0, 0),
                      nullptr);
        }
        m_Doc->EndFeature(f);
    };
    CUdfFeatureRecord* line =
        withValues(L"Fence", UDF_KIND_LINE,
                   {L"Elevation", L"FeatLngth", L"HDOP", L"SatUsed", L"FeatName", L"FeatMethod"});
    logInto(line, 2);
    CUdfFeatureRecord* area = withValues(L"Lot", UDF_KIND_AREA, {L"FeatArea", L"FeatPerim", L"FeatName"});
    logInto(area, 4);
    const CString path = m_Doc->m_UdfFile.m_strPath;
    const std::uint32_t lineId = line->GetId(), areaId = area->GetId();
    Exit();
    m_Doc->m_UdfFile.Close();

    const auto grid = Cs2csUtm10(corners);
    ASSERT_EQ(grid.size(), 4u);
    const auto dist = [&](size_t a, size_t b)
    { return std::hypot(grid[a].first - grid[b].first, grid[a].second - grid[b].second); };
    double area2 = 0;
    for (size_t i = 0; i < 4; ++i)
        area2 += grid[i].first * grid[(i + 1) % 4].second - grid[(i + 1) % 4].first * grid[i].second;

    const auto back = std::make_unique<COrvaFieldDoc>();
    GetProjectApp().m_strProjectPath = path;
    ASSERT_TRUE(back->ReadProject());
    const CUdfFeatureRecord* readLine = back->FindFeature(lineId);
    const CUdfFeatureRecord* readArea = back->FindFeature(areaId);
    ASSERT_TRUE(readLine && readArea);
    struct Expect
    {
        const CUdfFeatureRecord* feature;
        const wchar_t* name;
        double number;
        const wchar_t* text;
        double tolerance;
    };
    const Expect expected[] = {
        {readLine, L"Elevation", 48.5, nullptr, 1e-9},
        {readLine, L"FeatLngth", dist(0, 1), nullptr, 1e-3},
        {readLine, L"HDOP", fixes[0].hdop, nullptr, 1e-9},
        {readLine, L"SatUsed", static_cast<double>(fixes[0].satellites), nullptr, 0},
        {readLine, L"FeatName", 0, L"Fence", 0},
        {readLine, L"FeatMethod", 0, L"GPS", 0},
        {readArea, L"FeatArea", std::fabs(area2) / 2, nullptr, 1e-2},
        {readArea, L"FeatPerim", dist(0, 1) + dist(1, 2) + dist(2, 3) + dist(3, 0), nullptr, 1e-3},
        {readArea, L"FeatName", 0, L"Lot", 0},
    };
    for (const Expect& e : expected)
    {
        const CUdfAttributeRecord* v = ValueNamed(e.feature, e.name);
        ASSERT_NE(v, nullptr) << Narrow(e.name);
        if (e.text)
            EXPECT_EQ(v->m_strValue, CString(e.text)) << Narrow(e.name);
        else
            EXPECT_NEAR(v->m_dValue, e.number, e.tolerance) << Narrow(e.name);
    }
    // The logged heights are lowered by the depth offset too.
    EXPECT_DOUBLE_EQ(readLine->m_Points.GetHead()->m_dHeight, 48.5);
}

// The project's way-point file in each coordinate format of the Folders page: read when the side
// files load, drawn on the map (the two points of a line joined), read by position records as
// navigation takes them; a way point logged through Log a WayPoint is appended and read back.
TEST_F(DemoRoad, WaypointFilesLoadInEveryFormatAndTakeANewPoint)
{
    if (!HaveCs2cs())
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    // Three way points: one alone and a line of two, in degrees.
    const std::vector<std::pair<double, double>> places = {
        {-122.3295, 47.6005}, {-122.3310, 47.5990}, {-122.3300, 47.5995}};
    const auto grid = Cs2csUtm10(places);
    ASSERT_EQ(grid.size(), 3u);
    // Latitude and longitude as packed D.MMSSss times 100.
    const auto packed = [](double deg)
    {
        const double a = std::fabs(deg);
        const int d = static_cast<int>(a);
        const int m = static_cast<int>((a - d) * 60);
        const double s = ((a - d) * 60 - m) * 60;
        return std::copysign((d + m / 100.0 + s / 10000.0) * 100.0, deg);
    };
    const double factors[] = {0, 1.0, 0.30480060960121924, 0.3048};
    const std::filesystem::path data =
        std::filesystem::path(std::getenv("ORVA_ROOT")) / "Built-in Storage" / "ORVA";
    for (int format = 0; format < 4; ++format)
    {
        SCOPED_TRACE(format);
        const auto group = [&](const char* name, size_t i)
        {
            char text[160];
            if (format == 0)
                std::snprintf(text, sizeof text, "%s,%.6f,%.6f,12.0,,", name, packed(places[i].second),
                              packed(places[i].first));
            else
                std::snprintf(text, sizeof text, "%s,%.4f,%.4f,%.4f,,", name, grid[i].first / factors[format],
                              grid[i].second / factors[format], 12.0 / factors[format]);
            return std::string(text);
        };
        const std::string file = "Walk" + std::to_string(format) + ".way";
        std::ofstream(data / file) << group("Gate", 0) << "\r\n" << group("A", 1) << group("B", 2) << "\r\n";
        app->m_WaypointUnits = format;
        app->m_WaypointFile = CString(file.c_str());
        GetProjectApp().m_strWaypointFile = app->m_WaypointFile;
        ASSERT_TRUE(m_Doc->LoadProjectSideFiles(false, true));
        // The map shows them once it has redrawn.
        PumpUntil([] { return CMapControl::GetWaypointCount() == 3; }, std::chrono::seconds(5));

        const std::vector<const CWaypoint*>& drawn = GetMapApp().m_Waypoints;
        ASSERT_EQ(drawn.size(), 3u);
        EXPECT_EQ(CMapControl::GetWaypointCount(), 3);
        const BYTE joined[] = {0, 0, 1};
        for (size_t i = 0; i < 3; ++i)
        {
            const CGeoPosition position = CGeoPosition::FromWaypoint(drawn[i]);
            EXPECT_NEAR(position.GetLatitude(), places[i].second * M_PI / 180, 2e-8) << i;
            EXPECT_NEAR(position.GetLongitude(), places[i].first * M_PI / 180, 2e-8) << i;
            EXPECT_EQ(GetMapApp().waypointFlag(drawn[i]), joined[i]) << i;
        }
        EXPECT_EQ(CGeoPosition::FromWaypoint(drawn[0]).GetSourceName(), CString(L"Gate"));
    }

    // Log a WayPoint at the gate: appended to the file in its format and read back at the next load.
    CTestDriver::OnDialog(IDD_LOG_WAYPOINT,
                          [](CWnd* w)
                          {
                              CTestDriver::SetText(w, IDC_WPT_NAME, L"Bench");
                              CTestDriver::PressButton(w, IDC_WPT_LOG_NOW);
                          });
    CLogWaypointDlg dlg(
        CGeoPosition::FromGeographic(places[0].first * M_PI / 180, places[0].second * M_PI / 180, 12.0),
        app->GetMainFrame());
    ASSERT_EQ(dlg.DoModal(), IDOK);
    ASSERT_TRUE(m_Doc->LoadProjectSideFiles(false, true));
    ASSERT_EQ(GetMapApp().m_Waypoints.size(), 4u);
    const CGeoPosition bench = CGeoPosition::FromWaypoint(GetMapApp().m_Waypoints.back());
    EXPECT_EQ(bench.GetSourceName(), CString(L"Bench"));
    EXPECT_NEAR(bench.GetLatitude(), places[0].second * M_PI / 180, 2e-8);
    EXPECT_NEAR(bench.GetLongitude(), places[0].first * M_PI / 180, 2e-8);
    EXPECT_TRUE(UnexpectedMessages().empty()) << Narrow(UnexpectedMessages().front());
}

// A line logged by time interval while the card fills up: the failed write is reported once,
// logging stops, and the project keeps every point written before, in memory and in the file.
TEST_F(DemoRoad, IntervalLoggingStopsAtAWriteFailure)
{
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    app->WriteProfileInt(L"Persist", L"IntervalType", 0);
    app->WriteProfileString(L"Persist", L"IntervalTimeS", L"1.0");
    m_Doc->m_LogTarget.Reset();
    m_Doc->m_LogTarget.m_nMode = 1;
    auto* path = new CUdfFeatureRecord;
    path->m_strName = L"Path";
    path->m_nKind = UDF_KIND_LINE;
    auto* surface = new CUdfAttributeRecord;
    surface->m_strName = L"Surface";
    surface->m_nValueKind = UDF_VALUE_TEXT;
    surface->m_strValue = L"Gravel";
    path->m_Attributes.AddTail(surface);

    // The demo's feature library, as Settings > Files names it.
    GetProjectApp().m_strFeatureFile = L"Demo.fea";
    m_Doc->LoadProjectSideFiles(true, false);
    ASSERT_NE(m_Doc->GetFeatureType(path, true), nullptr);
    int writeErrors = 0;
    CTestDriver::OnText(
        L"Write Error",
        [&](CWnd* w)
        {
            ++writeErrors;
            CTestDriver::PressButton(w, IDOK);
        },
        0);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    bool stopped = false;
    int pointsBefore = 0;
    rlim_t sizeBefore = 0;
    CTestDriver::OnDialog(
        IDD_LOG_INTERVAL,
        [&](CWnd* w)
        {
            auto* dlg = static_cast<CLogByIntervalDlg*>(w);
            PumpUntil([&] { return dlg->m_bGpsValid != 0; }, std::chrono::seconds(20));
            CTestDriver::PressButton(w, IDC_INT_START);
            PumpUntil([&] { return dlg->m_nPoints >= 3; }, std::chrono::seconds(20));
            // The card is full from here on.
            pointsBefore = dlg->m_nPoints;
            sizeBefore = static_cast<rlim_t>(m_Doc->m_UdfFile.m_File.GetLength());
            rlimit limit = old;
            limit.rlim_cur = sizeBefore;
            setrlimit(RLIMIT_FSIZE, &limit);
            PumpUntil([&] { return !dlg->m_bActive; }, std::chrono::seconds(10));
            // Some more fixes and ticks.
            const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
            PumpUntil([&] { return std::chrono::steady_clock::now() > later; }, std::chrono::seconds(5));
            setrlimit(RLIMIT_FSIZE, &old);
            stopped = !dlg->m_bActive;
            w->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
    CLogByIntervalDlg dlg(path, L"P1", app->GetMainFrame());
    dlg.DoModal();
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(writeErrors, 1);
    ASSERT_GE(pointsBefore, 3);
    const CUdfFeatureRecord* logged = m_Doc->FindFeature(path->GetId());
    ASSERT_NE(logged, nullptr);
    EXPECT_EQ(logged->m_Points.GetCount(), pointsBefore);
    EXPECT_EQ(static_cast<rlim_t>(m_Doc->m_UdfFile.m_File.GetLength()), sizeBefore);
    const CString project = m_Doc->m_UdfFile.m_strPath;
    const std::uint32_t id = path->GetId();
    Exit();
    m_Doc->m_UdfFile.Close();
    const auto back = std::make_unique<COrvaFieldDoc>();
    GetProjectApp().m_strProjectPath = project;
    ASSERT_TRUE(back->ReadProject());
    ASSERT_NE(back->FindFeature(id), nullptr);
    EXPECT_EQ(back->FindFeature(id)->m_Points.GetCount(), pointsBefore);
}

// Log > Log by Interval / Offset on the demo: the Line Offset dialog in interval mode (no "both
// sides"), the feature chosen and its form answered, the interval dialog opened on the view's
// extents with the offset. Each stored vertex read back is an emulated fix moved once by the
// offset, to the right of the direction of travel from the previous vertex's fix (in the UTM grid
// of cs2cs).
TEST_F(DemoRoad, LogByIntervalWithOffsetStoresTheFixesMovedOnce)
{
    if (!HaveCs2cs())
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    const std::vector<Fix> fixes = ReadGgaFixes(m_EmulationLog);
    ASSERT_FALSE(fixes.empty());
    GetProjectApp().m_strFeatureFile = L"Demo.fea";
    m_Doc->LoadProjectSideFiles(true, false);
    app->m_AskForAttributes = true;
    app->m_AskForPointName = false;
    app->m_AskForLakeDepth = 0;
    ASSERT_EQ(FoundationServices().GetDisplaySettings().nDistanceUnit, 0) << "the demo shows metres";

    bool bothEnabled = true;
    CTestDriver::OnDialog(IDD_LINE_OFFSET,
                          [&](CWnd* w)
                          {
                              bothEnabled = w->GetDlgItem(IDC_LINE_OFFSET_BOTH)->IsWindowEnabled();
                              w->SetDlgItemText(IDC_LINE_OFFSET_DISTANCE, L"-4");
                              static_cast<CDialog*>(w)->CheckRadioButton(
                                  IDC_LINE_OFFSET_LEFT, IDC_LINE_OFFSET_BOTH, IDC_LINE_OFFSET_RIGHT);
                              CTestDriver::PressButton(w, IDOK);
                          });
    CTestDriver::OnDialog(IDD_SELECT_FEATURE,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CSelectFeatureToLogDlg*>(w);
                              dlg->m_TabCtrl.SelectPage(0);
                              ASSERT_TRUE(dlg->m_AllPage.m_List.SelectFeatureTypeByName(L"Path"));
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CTestDriver::OnDialog(IDD_ATTRIBUTES, [&](CWnd* w) { w->SendMessage(WM_COMMAND, IDOK, 0); });
    CBoundingBox viewExtents, dialogExtents;
    bool extentsSet = false;
    int side = -1, points = 0;
    double distance = 0;
    std::uint32_t featureId = 0;
    CTestDriver::OnDialog(
        IDD_LOG_INTERVAL,
        [&](CWnd* w)
        {
            auto* dlg = static_cast<CLogByIntervalDlg*>(w);
            View()->GetMap()->GetExtents(viewExtents);
            extentsSet = dlg->m_bExtentsSet;
            dialogExtents = dlg->m_Extents;
            side = dlg->m_bWithOffset ? dlg->m_nOffsetSide : -1;
            distance = dlg->m_dOffsetDistance;
            featureId = dlg->m_pFeature ? dlg->m_pFeature->GetId() : 0;
            // Walking already: the dialog has seen the position change since its first fix.
            PumpUntil([&]
                      { return dlg->m_bGpsValid && dlg->m_PrevLat != 0 && dlg->m_PrevLat != dlg->m_CurLat; },
                      std::chrono::seconds(20));
            CTestDriver::PressButton(w, IDC_INT_START);
            PumpUntil([&] { return dlg->m_nPoints >= 4; }, std::chrono::seconds(40));
            CTestDriver::PressButton(w, IDC_INT_PAUSE);
            points = dlg->m_nPoints;
            w->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_INTERVAL_OFFSET, 0);
    EXPECT_FALSE(bothEnabled);
    EXPECT_EQ(side, 1);
    EXPECT_DOUBLE_EQ(distance, 4.0);
    ASSERT_TRUE(extentsSet);
    EXPECT_DOUBLE_EQ(dialogExtents.MinX(), viewExtents.MinX());
    EXPECT_DOUBLE_EQ(dialogExtents.MaxY(), viewExtents.MaxY());
    ASSERT_GE(points, 4);
    ASSERT_NE(featureId, 0u);
    // The only message on the way is the interval dialog's note on its limited map.
    for (const CString& m : UnexpectedMessages())
        EXPECT_GE(m.Find(L"Map display is limited in log interval mode"), 0) << Narrow(m);
    const CString project = m_Doc->m_UdfFile.m_strPath;
    Exit();
    m_Doc->m_UdfFile.Close();

    const auto back = std::make_unique<COrvaFieldDoc>();
    GetProjectApp().m_strProjectPath = project;
    ASSERT_TRUE(back->ReadProject());
    const CUdfFeatureRecord* line = back->FindFeature(featureId);
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->m_Points.GetCount(), points);
    std::vector<std::pair<double, double>> lonLat;
    for (const Fix& f : fixes)
        lonLat.emplace_back(f.lon * 180 / M_PI, f.lat * 180 / M_PI);
    for (POSITION p = line->m_Points.GetHeadPosition(); p;)
    {
        const CUdfPointRecord* q = line->m_Points.GetNext(p);
        EXPECT_EQ(q->m_nOffsetFlag, 0);
        lonLat.emplace_back(q->m_dLongitude * 180 / M_PI, q->m_dLatitude * 180 / M_PI);
    }
    const auto grid = Cs2csUtm10(lonLat);
    ASSERT_EQ(grid.size(), lonLat.size());
    const size_t n = fixes.size();
    // The fix that vertex k was measured at, given the fix the direction came from (any recent one
    // for the first vertex): the one whose right-hand offset lands on the vertex.
    int previous = -1;
    for (int k = 0; k < points; ++k)
    {
        SCOPED_TRACE(testing::Message() << "vertex " << k);
        const auto [vx, vy] = grid[n + k];
        double best = 1e9;
        int bestFix = -1;
        for (size_t i = 0; i < n; ++i)
            for (size_t back = 1; back <= 10; ++back)
            {
                const size_t j = previous >= 0 ? static_cast<size_t>(previous) : (i + n - back) % n;
                const double dx = grid[i].first - grid[j].first, dy = grid[i].second - grid[j].second;
                const double len = std::hypot(dx, dy);
                if (len < 1e-6)
                    continue;
                // Right of the direction of travel: (dy, -dx).
                const double ex = grid[i].first + 4.0 * dy / len, ey = grid[i].second - 4.0 * dx / len;
                const double miss = std::hypot(vx - ex, vy - ey);
                if (miss < best)
                {
                    best = miss;
                    bestFix = static_cast<int>(i);
                }
                if (previous >= 0)
                    break;
            }
        EXPECT_LT(best, 0.02);
        previous = bestFix;
    }
}
