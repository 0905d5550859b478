// The field worker's first steps on the demo device root that ./run.sh prepares, through the real
// program: its real services and the real GPS engine playing the demo's emulation log on the
// receiver thread. Expected positions and qualities come from the emulation log's own sentences,
// grid lengths and areas from PROJ's cs2cs; the project file is read back with the project reader.
#include "GpsdCapture.h"
#include "TestPaths.h"
#include "ProcessUtil.h"
#include "ShellTestUtil.h"
#include "shell/ShellGps.h"

#include "shell/CMainSettingsDlg.h"

#include "core/FileApi.h"
#include "core/tests/StderrCapture.h"
#include "devices/tests/PtyPeer.h"
#include "foundation/MessageDialogs.h"
#include "foundation/CGeoPosition.h"
#include "foundation/FoundationServices.h"
#include "logging/CLogByIntervalDlg.h"
#include "logging/CLogDlg.h"
#include "logging/CLogWaypointDlg.h"
#include "logging/CNavigateDlg.h"
#include "logging/CNavigateToPointDlg.h"
#include "logging/CPointSelectDlg.h"
#include "logging/CLoggedDataDlgs.h"
#include "logging/CRelocatePointDlg.h"
#include "logging/CSelectFeatureToLogDlg.h"
#include "mapcontrol/CMapControl.h"
#include "mapcontrol/MapApp.h"
#include "foundation/CColorButton.h"
#include "project/CAttributeDef.h"
#include "project/CFeatureType.h"
#include "attributes/AttributeForm.h"
#include "attributes/AttributesDlg.h"
#include "attributes/CEmbeddedNmeaStore.h"
#include "attributes/SerialInput.h"
#include "foundation/CBroadcastListener.h"
#include "project/CFeatureChange.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/AttributesRes.h"
#include "res/FoundationRes.h"
#include "res/LoggingRes.h"
#include "res/NavigationRes.h"
#include "basemap/CBasemap.h"
#include "basemap/CBasemapElement.h"
#include "basemap/CVectorLayer.h"
#include "basemapui/CMapLayersDlg.h"
#include "coordsys/GeodeticTransform.h"
#include "geometry/CTextFile.h"
#include "mapcontrol/CMapGridDlg.h"
#include "res/BasemapUiRes.h"
#include "res/MapControlRes.h"
#include "res/MapToolsRes.h"
#include "devices/HeightDlg.h"
#include "gps/CGPSEngine.h"
#include "logging/CPointTextFile.h"
#include "res/DevicesRes.h"
#include "ui/Display.h"
#include "ui/ModalLoops.h"

#ifdef ORVA_HAVE_SDL
#include <SDL.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <fstream>
#include <map>
#include <functional>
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
    double height = 0; // metres above mean sea level
    std::string time;  // hh:mm:ss of the sentence's UTC time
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
        fix.height = f[9].empty() ? 0.0 : std::stod(f[9]);
        if (f[1].size() >= 6)
            fix.time = f[1].substr(0, 2) + ":" + f[1].substr(2, 2) + ":" + f[1].substr(4, 2);
        fixes.push_back(fix);
    }
    return fixes;
}

// The pairs of numbers cs2cs gives for the pairs given, converted as its arguments say, with the
// output format given.
std::vector<std::pair<double, double>> RunCs2cs(const std::vector<std::pair<double, double>>& points,
                                                const char* format, const std::string& conversion)
{
    std::string input;
    for (const auto& [x, y] : points)
    {
        char row[96];
        std::snprintf(row, sizeof row, "%.12f %.12f\n", x, y);
        input += row;
    }
    // A name of this process and call: tests that run at the same time share the temporary folder.
    static int calls = 0;
    const std::string in =
        std::filesystem::temp_directory_path() /
        ("orva-cs2cs-" + std::to_string(::getpid()) + "-" + std::to_string(++calls) + ".txt");
    std::ofstream(in) << input;
    const std::string command = std::string("cs2cs -f ") + format + " " + conversion + " < " + in;
    std::vector<std::pair<double, double>> out;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        double x = 0, y = 0, z = 0;
        while (std::fscanf(pipe, "%lf %lf %lf", &x, &y, &z) == 3)
            out.emplace_back(x, y);
        ::pclose(pipe);
    }
    std::filesystem::remove(in);
    return out;
}

// Grid coordinates of geographic ones (degrees) by cs2cs, into the UTM zone of the demo area.
std::vector<std::pair<double, double>> Cs2csUtm10(const std::vector<std::pair<double, double>>& lonLatDeg)
{
    return RunCs2cs(lonLatDeg, "%.6f", "+proj=longlat +datum=WGS84 +to +proj=utm +zone=10 +datum=WGS84");
}

// Degrees as the point text file writes them: packed D.MMSSss times 100.
double PackedDms(double deg)
{
    const double a = std::fabs(deg);
    const int d = static_cast<int>(a);
    const int m = static_cast<int>((a - d) * 60);
    const double s = ((a - d) * 60 - m) * 60;
    return std::copysign((d + m / 100.0 + s / 10000.0) * 100.0, deg);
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

// The point of that id in a project read back, or null.
const CUdfPointRecord* PointWithId(const COrvaFieldDoc& doc, std::uint32_t pointId)
{
    for (const auto& [id, f] : doc.m_Features)
        for (POSITION p = f->m_Points.GetHeadPosition(); p;)
            if (const CUdfPointRecord* q = f->m_Points.GetNext(p); q->m_nPointId.Value() == pointId)
                return q;
    return nullptr;
}

// The first of n consecutive fixes of the walk (the log plays round) whose mean is the position
// (1e-9 rad); fixes.size() when there is none.
size_t RunWithMean(const std::vector<Fix>& fixes, int n, double lat, double lon)
{
    for (size_t start = 0; start < fixes.size(); ++start)
    {
        double meanLat = 0, meanLon = 0;
        for (int k = 0; k < n; ++k)
        {
            meanLat += fixes[(start + k) % fixes.size()].lat / n;
            meanLon += fixes[(start + k) % fixes.size()].lon / n;
        }
        if (std::fabs(meanLat - lat) < 1e-9 && std::fabs(meanLon - lon) < 1e-9)
            return start;
    }
    return fixes.size();
}

class DemoRoad : public ShellFixture
{
protected:
    // The demo's last logged feature of this type that has points (by id), or null.
    CUdfFeatureRecord* LastLogged(const wchar_t* type) const
    {
        CUdfFeatureRecord* last = nullptr;
        for (const auto& [id, f] : m_Doc->m_Features)
            if (f->m_strName == type && !f->m_Points.IsEmpty())
                last = f;
        return last;
    }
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
        if (m_EditEmulation)
            m_EditEmulation(m_EmulationLog);
        if (m_PrepareRoot)
            m_PrepareRoot();
        CTestDriver::OnDialog(
            IDD_MESSAGEBOX,
            [this](CWnd* w)
            {
                if (auto* box = dynamic_cast<CMessageBoxDlg*>(w))
                {
                    m_Messages.push_back(box->m_strText);
                    if (!m_Answer || !m_Answer(box))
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
    // A new line of the demo library's Path type (the demo project opens with its own library).
    CLogFeature NewPath()
    {
        CLogFeature path(MakeUdfRecord<CUdfFeatureRecord>());
        path->m_strName = L"Path";
        path->m_nKind = UDF_KIND_LINE;
        auto* surface = new CUdfAttributeRecord;
        surface->m_strName = L"Surface";
        surface->m_nValueKind = UDF_VALUE_TEXT;
        surface->m_strValue = L"Gravel";
        path->m_Attributes.AddTail(surface);
        return path;
    }
    // Ends the run and reads the project file back with the project's reader.
    std::unique_ptr<COrvaFieldDoc> ExitAndReadBack()
    {
        const CString project = m_Doc->m_UdfFile.m_strPath;
        Exit();
        EXPECT_TRUE(m_Doc->m_UdfFile.Close());
        auto back = std::make_unique<COrvaFieldDoc>();
        GetProjectApp().m_strProjectPath = project;
        EXPECT_TRUE(back->ReadProject());
        return back;
    }
    // Waits for the interval dialog's first fix, presses Start and waits for the points.
    static void StartIntervalLogging(CLogByIntervalDlg* dlg, int points)
    {
        PumpUntil([&] { return dlg->m_bGpsValid != 0; }, std::chrono::seconds(20));
        CTestDriver::PressButton(dlg, IDC_INT_START);
        PumpUntil([&] { return dlg->m_nPoints >= points; }, std::chrono::seconds(20));
    }
    // The warning that GPS emulation is on, which the first point logged shows, stays open until
    // two more fixes have reached the interval dialog, as while a person reads it; later warnings
    // are answered at once. m_WarningClosedAt is the dialog's last fix when it closed (on a busy
    // machine fixes wait in the queue and the walk has gone on further).
    // The interval dialog is m_IntervalDlg while it logs.
    void ReadFirstEmulationWarningSlowly()
    {
        m_Answer = [this, held = false](CMessageBoxDlg* box) mutable
        {
            CLogByIntervalDlg* const dlg = m_IntervalDlg;
            if (held || !dlg || box->m_strText.Find(L"GPS Emulation is turned on") < 0)
                return false;
            held = true;
            for (int i = 0; i < 2; ++i)
            {
                const double lat = dlg->m_CurLat, lon = dlg->m_CurLon;
                EXPECT_TRUE(PumpUntil([&] { return dlg->m_CurLat != lat || dlg->m_CurLon != lon; },
                                      std::chrono::seconds(20)));
            }
            m_WarningClosedAt = {dlg->m_CurLon * 180 / M_PI, dlg->m_CurLat * 180 / M_PI};
            box->EndDialog(IDOK);
            return true;
        };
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
    // Changes the emulation log before the program plays it.
    std::function<void(const std::string& path)> m_EditEmulation;
    // Changes the demo's files before the program starts.
    std::function<void()> m_PrepareRoot;
    std::vector<CString> m_Messages;
    // Answers a message box its own way (true) instead of with OK.
    std::function<bool(CMessageBoxDlg* box)> m_Answer;
    CLogByIntervalDlg* m_IntervalDlg = nullptr;
    std::pair<double, double> m_WarningClosedAt; // longitude, latitude in degrees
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
    const std::uint32_t pointId = m_Doc->GetNextPointId().Value();
    int logged = 0;
    CTestDriver::OnDialog(IDD_LOG,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CLogDlg*>(w);
                              PumpUntil([&] { return dlg->m_Averager.m_nEpochsAveraged >= 5; },
                                        std::chrono::seconds(30));
                              CTestDriver::PressButton(w, IDC_LOG_NOW);
                              // A refused Log Now logs nothing and leaves the dialog open.
                              if (m_Doc->GetNextPointId().Value() == pointId)
                                  CTestDriver::PressButton(w, IDC_LOG_CANCEL);
                              else
                                  ++logged;
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
    EXPECT_TRUE(UnexpectedMessages().empty()) << Narrow(UnexpectedMessages().front());
    ASSERT_EQ(logged, 1);
    const auto back = ExitAndReadBack();
    ASSERT_TRUE(back);
    const CUdfPointRecord* point = PointWithId(*back, pointId);
    ASSERT_NE(point, nullptr);
    ASSERT_GE(point->m_nEpochs, 5);
    EXPECT_EQ(point->m_nQuality, fixes[0].quality);
    // The stored position is the mean of consecutive fixes of the walk, as many as were averaged.
    EXPECT_LT(RunWithMean(fixes, point->m_nEpochs, point->m_dLatitude, point->m_dLongitude), fixes.size());
}

// With "AskForLakeDepth" the Log dialog's form has a Depth Offset row: the depth typed there is
// measured below the antenna and lowers the logged height; a depth it cannot read keeps the
// dialog open and logs nothing.
TEST_F(DemoRoad, DepthTypedOnTheLogFormLowersTheLoggedHeight)
{
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    app->m_AskForAttributes = false;
    app->m_AskForPointName = false;
    app->m_AskForLakeDepth = 1;
    app->m_EpochCount = 2;
    std::vector<std::uint32_t> ids;
    // Logs one point with the depth typed (a text that is refused first when given).
    const auto logWithDepth = [&](const wchar_t* depth, const wchar_t* refused)
    {
        CTestDriver::OnDialog(
            IDD_LOG,
            [&, depth, refused](CWnd* w)
            {
                auto* dlg = static_cast<CLogDlg*>(w);
                CWnd* label = CTestDriver::FindChildByText(w, L"Depth Offset:");
                ASSERT_NE(label, nullptr) << "the form has no Depth Offset row";
                CWnd* edit = label->GetNextWindow();
                ASSERT_NE(edit, nullptr);
                PumpUntil([&] { return dlg->m_Averager.m_nEpochsAveraged >= 2; }, std::chrono::seconds(30));
                const std::uint32_t before = m_Doc->GetNextPointId().Value();
                if (refused)
                {
                    edit->SetWindowText(refused);
                    CTestDriver::PressButton(w, IDC_LOG_NOW);
                    EXPECT_EQ((m_Doc->GetNextPointId()).Value(), before) << "a depth in yards logs nothing";
                    EXPECT_TRUE(w->GetSafeHwnd());
                }
                edit->SetWindowText(depth);
                CTestDriver::PressButton(w, IDC_LOG_NOW);
                if (m_Doc->GetNextPointId().Value() == before)
                    CTestDriver::PressButton(w, IDC_LOG_CANCEL);
                else
                    ids.push_back(before);
            });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
    };
    logWithDepth(L"0", nullptr);
    logWithDepth(L"2 m", L"2 yd");
    EXPECT_TRUE(UnexpectedMessages().empty()) << Narrow(UnexpectedMessages().front());
    ASSERT_EQ(ids.size(), 2u);
    const auto back = ExitAndReadBack();
    ASSERT_TRUE(back);
    const CUdfPointRecord* surface = PointWithId(*back, ids[0]);
    const CUdfPointRecord* deep = PointWithId(*back, ids[1]);
    ASSERT_TRUE(surface && deep);
    // The walk's fixes all stand at the same altitude.
    EXPECT_NEAR(surface->m_dHeight - deep->m_dHeight, 2.0, 1e-9);
}

// With kilometres as the display unit the Log dialog's Depth Offset row shows the 1.5 m entered
// before as "0.00". Left as it is, the depth is still 1.5 m: the project file holds the same
// height for that point as for the point logged with "1.5 m" typed, 1.5 m below one logged with
// a depth of 0.
TEST_F(DemoRoad, UntouchedDepthOffsetShownInKilometresKeepsItsMetres)
{
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    app->m_AskForAttributes = false;
    app->m_AskForPointName = false;
    app->m_AskForLakeDepth = 1;
    app->m_EpochCount = 2;
    app->m_Units = 4; // kilometres
    std::vector<std::uint32_t> ids;
    std::vector<CString> shown;
    // Logs one point with the depth typed, or with the row as it opened (null).
    const auto logWithDepth = [&](const wchar_t* depth)
    {
        CTestDriver::OnDialog(IDD_LOG,
                              [&, depth](CWnd* w)
                              {
                                  auto* dlg = static_cast<CLogDlg*>(w);
                                  CWnd* label = CTestDriver::FindChildByText(w, L"Depth Offset:");
                                  ASSERT_NE(label, nullptr) << "the form has no Depth Offset row";
                                  CWnd* edit = label->GetNextWindow();
                                  ASSERT_NE(edit, nullptr);
                                  CString text;
                                  edit->GetWindowText(text);
                                  shown.push_back(text);
                                  PumpUntil([&] { return dlg->m_Averager.m_nEpochsAveraged >= 2; },
                                            std::chrono::seconds(30));
                                  const std::uint32_t before = m_Doc->GetNextPointId().Value();
                                  if (depth)
                                      edit->SetWindowText(depth);
                                  CTestDriver::PressButton(w, IDC_LOG_NOW);
                                  if (m_Doc->GetNextPointId().Value() == before)
                                      CTestDriver::PressButton(w, IDC_LOG_CANCEL);
                                  else
                                      ids.push_back(before);
                              });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
    };
    logWithDepth(L"1.5 m");
    logWithDepth(nullptr);
    logWithDepth(L"0");
    EXPECT_TRUE(UnexpectedMessages().empty()) << Narrow(UnexpectedMessages().front());
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1], CString(L"0.00")) << "1.5 m in kilometres with two decimals";
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(m_Doc->m_DepthOffsetDef.m_dLast, 0.0);
    const auto back = ExitAndReadBack();
    ASSERT_TRUE(back);
    const CUdfPointRecord* typed = PointWithId(*back, ids[0]);
    const CUdfPointRecord* untouched = PointWithId(*back, ids[1]);
    const CUdfPointRecord* surface = PointWithId(*back, ids[2]);
    ASSERT_TRUE(typed && untouched && surface);
    // The walk's fixes all stand at the same altitude.
    EXPECT_EQ(untouched->m_dHeight, typed->m_dHeight);
    EXPECT_NEAR(surface->m_dHeight - untouched->m_dHeight, 1.5, 1e-9);
}

TEST_F(DemoRoad, TheDemoOpensWithItsOwnFeatureCodes)
{
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    // The project names the demo's feature-code file, so the program reads that library at open
    // and every demo feature finds its type (Logged Data Info lists its values from the type).
    EXPECT_EQ(Narrow(app->m_FeatureFile), "Demo.fea");
    const std::map<std::string, const wchar_t*> expected = {
        {"Tree", L"Species"}, {"Path", L"Surface"}, {"Pond", L"Depth"}};
    ASSERT_FALSE(m_Doc->m_Features.empty());
    for (const auto& [id, feature] : m_Doc->m_Features)
    {
        const CFeatureType* type = m_Doc->GetFeatureType(feature, true);
        ASSERT_NE(type, nullptr) << Narrow(feature->m_strName);
        const auto it = expected.find(Narrow(feature->m_strName));
        ASSERT_NE(it, expected.end());
        EXPECT_NE(type->FindAttribute(it->second), nullptr);
    }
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
                              averaged = dlg->m_Averager.m_nEpochsAveraged;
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
    // The receiver also reports its satellites: after each fix the eight used (GSA, with PDOP 1.8,
    // HDOP 0.9 and VDOP 1.5) and the nine in view (GSV): the used ones with signals of 40, 42, 44,
    // 46, 38, 36, 34 and 32 dB-Hz (a mean of 39.0), and satellite 25, in view but not used, at 20.
    m_EditEmulation = [](const std::string& path)
    {
        const std::string sky =
            devtest::Nmea("GPGSA,A,3,02,05,07,09,12,15,18,21,,,,,1.8,0.9,1.5") +
            devtest::Nmea("GPGSV,3,1,09,02,45,045,40,05,60,120,42,07,30,200,44,09,15,300,46") +
            devtest::Nmea("GPGSV,3,2,09,12,50,060,38,15,25,160,36,18,35,250,34,21,10,330,32") +
            devtest::Nmea("GPGSV,3,3,09,25,05,100,20");
        std::ifstream in(path);
        std::string log, line;
        while (std::getline(in, line))
        {
            log += line + "\n";
            if (line.rfind("$GPGGA,", 0) == 0)
                log += sky;
        }
        in.close();
        std::ofstream(path) << log;
    };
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
    // A fix that follows the satellites' sentences (the first one comes before them).
    ASSERT_TRUE(
        PumpUntil([&] { return GetLastFixQuality(*view).satellitesSeen == 9; }, std::chrono::seconds(30)));
    const auto withValues = [](const wchar_t* name, int kind, std::initializer_list<const wchar_t*> values)
    {
        CLogFeature f(MakeUdfRecord<CUdfFeatureRecord>());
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
    const auto logInto = [&](CLogFeature& f, size_t count)
    {
        m_Doc->m_LogTarget.Reset();
        m_Doc->m_LogTarget.m_nMode = 1;
        for (size_t i = 0; i < count; ++i)
        {
            ASSERT_NE(app->LogPointToFeature(f, corners[i].second * M_PI / 180, corners[i].first * M_PI / 180,
                                             50.0, 0, L"", 0, 1, 1, true, true, 0, 0),
                      nullptr);
        }
        // A point feature was ended with its point.
        if (!f->m_pEndRecord)
            EXPECT_TRUE(m_Doc->EndFeature(f.Get()));
    };
    CLogFeature line = withValues(L"Fence", UDF_KIND_LINE,
                                  {L"Elevation", L"FeatLngth", L"HDOP", L"SatUsed", L"FeatName",
                                   L"FeatMethod", L"VDOP", L"PDOP", L"SNR", L"SatSeen"});
    logInto(line, 2);
    CLogFeature area = withValues(L"Lot", UDF_KIND_AREA, {L"FeatArea", L"FeatPerim", L"FeatName"});
    logInto(area, 4);
    const CString path = m_Doc->m_UdfFile.m_strPath;
    const std::uint32_t lineId = line->GetId().Value(), areaId = area->GetId().Value();
    Exit();
    EXPECT_TRUE(m_Doc->m_UdfFile.Close());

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
    const CUdfFeatureRecord* readLine = back->FindFeature(CFeatureId(lineId));
    const CUdfFeatureRecord* readArea = back->FindFeature(CFeatureId(areaId));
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
        {readLine, L"VDOP", 1.5, nullptr, 1e-9},
        {readLine, L"PDOP", 1.8, nullptr, 1e-9},
        {readLine, L"SNR", 39.0, nullptr, 1e-9},
        {readLine, L"SatSeen", 9, nullptr, 0},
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
                std::snprintf(text, sizeof text, "%s,%.6f,%.6f,12.0,,", name, PackedDms(places[i].second),
                              PackedDms(places[i].first));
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
        PumpUntil([] { return CMapControl::GetWaypointCount() == 3; }, std::chrono::seconds(30));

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
    CLogFeature pathFeature = NewPath();
    CUdfFeatureRecord* path = pathFeature.Get();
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
            StartIntervalLogging(dlg, 3);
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
    CLogByIntervalDlg dlg(std::move(pathFeature), L"P1", app->GetMainFrame());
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
    const std::uint32_t id = path->GetId().Value();
    Exit();
    EXPECT_TRUE(m_Doc->m_UdfFile.Close());
    const auto back = std::make_unique<COrvaFieldDoc>();
    GetProjectApp().m_strProjectPath = project;
    ASSERT_TRUE(back->ReadProject());
    ASSERT_NE(back->FindFeature(CFeatureId(id)), nullptr);
    EXPECT_EQ(back->FindFeature(CFeatureId(id))->m_Points.GetCount(), pointsBefore);
}

namespace
{
// The fix of the walk at a stored position (-1 for none).
int FixAt(const std::vector<Fix>& fixes, double lat, double lon)
{
    for (size_t i = 0; i < fixes.size(); ++i)
        if (std::fabs(fixes[i].lat - lat) < 1e-9 && std::fabs(fixes[i].lon - lon) < 1e-9)
            return static_cast<int>(i);
    return -1;
}

// The interval dialog's position before its first point (the first fix it saw, in radians), read
// when Start is pressed.
struct RunStart
{
    double lat = 0, lon = 0;
};

// Each vertex of the line (read back) is an emulated fix moved once, by the distance, to the right
// of the direction of travel, in the UTM grid of cs2cs. The direction comes from the start of
// each coordinate as the interval logging keeps it: the coordinate of the fix logged before where
// it changed since, else the value it had before that (the run's start before the first vertex).
// So a fix logged twice (a tick came before the next fix, as on a slow device) is moved along the
// direction it was moved along before, and a fix whose latitude (or longitude) equals the one
// logged before starts that coordinate from the one before it.
void ExpectVerticesOffsetRight(const std::vector<Fix>& fixes, const CUdfFeatureRecord& line, double distance,
                               RunStart start)
{
    const int startFix = FixAt(fixes, start.lat, start.lon);
    ASSERT_GE(startFix, 0) << "the run did not start at an emulated fix";
    const int points = static_cast<int>(line.m_Points.GetCount());
    std::vector<std::pair<double, double>> lonLat;
    for (const Fix& f : fixes)
        lonLat.emplace_back(f.lon * 180 / M_PI, f.lat * 180 / M_PI);
    for (POSITION p = line.m_Points.GetHeadPosition(); p;)
    {
        const CUdfPointRecord* q = line.m_Points.GetNext(p);
        EXPECT_EQ(q->m_nOffsetFlag, 0);
        lonLat.emplace_back(q->m_dLongitude * 180 / M_PI, q->m_dLatitude * 180 / M_PI);
    }
    // The grid's change per degree of latitude and of longitude near the walk, for the starting
    // points whose coordinates come from two fixes (metres move it by far less than it changes).
    const double step = 1e-4;
    lonLat.emplace_back(lonLat.front().first, lonLat.front().second + step);
    lonLat.emplace_back(lonLat.front().first + step, lonLat.front().second);
    const auto grid = Cs2csUtm10(lonLat);
    ASSERT_EQ(grid.size(), lonLat.size());
    const size_t n = fixes.size();
    const auto [e0, n0] = grid[0];
    const double eLat = (grid[n + points].first - e0) / step, nLat = (grid[n + points].second - n0) / step;
    const double eLon = (grid[n + points + 1].first - e0) / step,
                 nLon = (grid[n + points + 1].second - n0) / step;
    const auto latOf = [&](size_t i) { return lonLat[i].second; };
    const auto lonOf = [&](size_t i) { return lonLat[i].first; };
    // Where fix i moved to when the direction starts at (fromLat, fromLon); false without a direction.
    const auto moved = [&](size_t i, double fromLat, double fromLon, double& x, double& y)
    {
        const double dx = -((fromLat - latOf(i)) * eLat + (fromLon - lonOf(i)) * eLon);
        const double dy = -((fromLat - latOf(i)) * nLat + (fromLon - lonOf(i)) * nLon);
        const double len = std::hypot(dx, dy);
        if (len < 1e-6)
            return false;
        // Right of the direction of travel: (dy, -dx).
        x = grid[i].first + distance * dy / len;
        y = grid[i].second - distance * dx / len;
        return true;
    };
    // Each coordinate's start: the one kept before where it differs, else the older one (none: the
    // coordinate itself).
    struct Start
    {
        double prev = 0, older = 0;
        bool hasOlder = false;
        double From(double current) const
        {
            if (prev != current)
                return prev;
            return hasOlder ? older : current;
        }
        void Logged(double current)
        {
            if (current != prev)
                older = prev, hasOlder = true, prev = current;
        }
    };
    // Before the first vertex each coordinate starts at the run's start, with no older value.
    Start lat{latOf(static_cast<size_t>(startFix)), 0, false};
    Start lon{lonOf(static_cast<size_t>(startFix)), 0, false};
    for (int k = 0; k < points; ++k)
    {
        SCOPED_TRACE(testing::Message() << "vertex " << k);
        const auto [vx, vy] = grid[n + k];
        double best = 1e9;
        size_t bestFix = 0;
        for (size_t i = 0; i < n; ++i)
        {
            double x = 0, y = 0;
            if (!moved(i, lat.From(latOf(i)), lon.From(lonOf(i)), x, y))
                continue;
            const double miss = std::hypot(vx - x, vy - y);
            if (miss < best)
                best = miss, bestFix = i;
        }
        EXPECT_LT(best, 0.02);
        lat.Logged(latOf(bestFix));
        lon.Logged(lonOf(bestFix));
    }
}
} // namespace

// Log > Log by Interval / Offset on the demo: the Line Offset dialog in interval mode (no "both
// sides"), the feature chosen and its form answered, the interval dialog opened on the view's
// extents with the offset. Each stored vertex read back is an emulated fix moved once by the
// offset, to the right of the direction of travel from the previous vertex's fix, coordinate by
// coordinate where one did not change (in the UTM grid of cs2cs), also after the first point's
// warning that emulation is on stayed open while the walk went on.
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
    RunStart start;
    ReadFirstEmulationWarningSlowly();
    CTestDriver::OnDialog(
        IDD_LOG_INTERVAL,
        [&](CWnd* w)
        {
            auto* dlg = static_cast<CLogByIntervalDlg*>(w);
            m_IntervalDlg = dlg;
            View()->GetMap()->GetExtents(viewExtents);
            extentsSet = dlg->m_bExtentsSet;
            dialogExtents = dlg->m_Extents;
            side = dlg->m_bWithOffset ? dlg->m_nOffsetSide : -1;
            distance = dlg->m_dOffsetDistance;
            featureId = dlg->m_Feature ? dlg->m_Feature->GetId().Value() : 0;
            // Walking already: the dialog has seen the position change since its first fix.
            PumpUntil([&]
                      { return dlg->m_bGpsValid && dlg->m_PrevLat != 0 && dlg->m_PrevLat != dlg->m_CurLat; },
                      std::chrono::seconds(20));
            start = RunStart{dlg->m_PrevLat, dlg->m_PrevLon};
            CTestDriver::PressButton(w, IDC_INT_START);
            PumpUntil([&] { return dlg->m_nPoints >= 4; }, std::chrono::seconds(40));
            CTestDriver::PressButton(w, IDC_INT_PAUSE);
            points = dlg->m_nPoints;
            m_IntervalDlg = nullptr;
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
    const auto back = ExitAndReadBack();
    const CUdfFeatureRecord* line = back->FindFeature(CFeatureId(featureId));
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->m_Points.GetCount(), points);
    ExpectVerticesOffsetRight(fixes, *line, 4.0, start);
}

namespace
{
// A point feature type of the running library, and a feature of it to log.
CLogFeature AddPointType(const wchar_t* name, const std::vector<CAttributeDef*>& attributes)
{
    auto* type = new CFeatureType;
    type->m_strName = name;
    type->m_nKind = UDF_KIND_POINT;
    type->m_Attributes = attributes;
    GetProjectApp().m_Features.SetAt(name, type);
    CLogFeature feature(MakeUdfRecord<CUdfFeatureRecord>());
    feature->m_strName = name;
    feature->m_nKind = UDF_KIND_POINT;
    for (const CAttributeDef* def : attributes)
    {
        auto* value = new CUdfAttributeRecord;
        value->m_strName = def->m_strName;
        value->m_nValueKind = def->m_nKind == ATTR_KIND_NUMBER ? UDF_VALUE_NUMBER : UDF_VALUE_TEXT;
        feature->m_Attributes.AddTail(value);
    }
    return feature;
}

// An attribute filled from the receiver's proprietary sentence of the mnemonic: its first field,
// while it is at most the seconds old.
CAttributeDef* NmeaAttribute(const wchar_t* name, const wchar_t* mnemonic, int seconds)
{
    auto* def = new CAttributeDef;
    def->m_strName = name;
    def->m_nKind = ATTR_KIND_NUMBER;
    def->m_strNmeaMnemonic = mnemonic;
    def->m_nNmeaField = 1;
    def->m_strNmeaDelimiter = L",";
    def->m_nNmeaHandling = 2;
    def->m_nNmeaSeconds = seconds;
    def->m_bNmeaEnabled = true;
    return def;
}

// Counts the points that logging announces as logged automatically.
class AutoLogListener : public CBroadcastListener
{
public:
    void OnUpdate(UINT hint, LPARAM data) override
    {
        if (hint == HINT_INTERVAL_POINT && data)
            ++m_nPoints;
    }
    int m_nPoints = 0;
};
} // namespace

// Interval logging of point features whose values come from outside: Depth from the receiver's
// proprietary $PSND sentence (one per fix, its value naming the fix) and Tag from the last line of
// user serial port 1 (a pseudo-terminal standing for the instrument). Every point is announced
// as logged automatically. A second feature type wants a $PTMP reading at most 3 s old while the
// receiver sent one only at the start of its walk: the rule asks once, "Skip Point" with the box
// ticked, and nothing more is logged.
TEST_F(DemoRoad, IntervalPointsTakeEmbeddedNmeaAndSerialValues)
{
    devtest::PtyPeer instrument(9);
    ASSERT_TRUE(instrument.Ok());
    m_EditEmulation = [](const std::string& path)
    {
        std::ifstream in(path);
        std::string log, line;
        for (int fix = 0; std::getline(in, line);)
        {
            if (line.rfind("$GPGGA,", 0) == 0)
            {
                log += "$PSND," + std::to_string(fix) + ".5,M\r\n";
                if (fix == 4 || fix == 8 || fix == 12)
                    log += "$PTMP,18.25\r\n";
                ++fix;
            }
            log += line + "\n";
        }
        in.close();
        std::ofstream(path) << log;
    };
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    const std::vector<Fix> fixes = ReadGgaFixes(m_EmulationLog);
    ASSERT_EQ(fixes.size(), 120u);
    app->WriteProfileInt(L"Persist", L"IntervalType", 0);
    app->WriteProfileString(L"Persist", L"IntervalTimeS", L"1.0");
    app->m_AskForAttributes = false;
    app->m_AskForPointName = false;
    CSerialInputPort& port = UserSerialPort(0);
    port.m_nPort = 9;
    port.m_bOn = true;

    CAttributeDef* tag = new CAttributeDef;
    tag->m_strName = L"Tag";
    tag->m_nKind = ATTR_KIND_TEXT;
    tag->m_SerialInput.SetUsePort1(true);
    tag->m_SerialInput.SetFilter1(L"", L",", 0);
    tag->m_bContinuousSerial = 1; // "Continuously Update"
    CLogFeature sounding = AddPointType(L"Sounding", {NmeaAttribute(L"Depth", L"SND", 30), tag});
    CLogFeature probe = AddPointType(L"Probe", {NmeaAttribute(L"Temp", L"TMP", 3)});
    m_Doc->m_LogTarget.Reset();
    m_Doc->m_LogTarget.m_nMode = 1;
    AutoLogListener announced;

    const std::uint32_t firstId = m_Doc->GetNextFeatureId().Value();
    int points = 0;
    bool portReadWhileLogging = false;
    CTestDriver::OnDialog(
        IDD_LOG_INTERVAL,
        [&](CWnd* w)
        {
            auto* dlg = static_cast<CLogByIntervalDlg*>(w);
            StartIntervalLogging(dlg, 2);
            instrument.Send("TAG,A7\r\n");
            PumpUntil([&] { return port.GetLastLine() == CString(L"TAG,A7\r"); }, std::chrono::seconds(10));
            const int before = dlg->m_nPoints;
            PumpUntil([&] { return dlg->m_nPoints >= before + 2; }, std::chrono::seconds(20));
            CTestDriver::PressButton(w, IDC_INT_PAUSE);
            portReadWhileLogging = port.IsRunning();
            points = dlg->m_nPoints;
            w->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
    {
        CLogByIntervalDlg dlg(std::move(sounding), L"S1", app->GetMainFrame());
        dlg.DoModal();
    }
    EXPECT_TRUE(portReadWhileLogging);
    EXPECT_FALSE(port.IsRunning()) << "the interval dialog ends the subscription";
    {
        // User port 1 leaves the trace of its connection in the data folder: its steps and what
        // it read.
        std::ifstream in(HostPath(app->m_DataFolder + L"loooggg.txt"), std::ios::binary);
        const std::string trace((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(trace.find("all clear in StartConnection"), std::string::npos) << trace;
        EXPECT_NE(trace.find("TAG,A7"), std::string::npos) << trace;
    }
    ASSERT_GE(points, 4);
    EXPECT_EQ(announced.m_nPoints, points);

    // The Probe feature, once its reading is stale.
    int questions = 0, probePoints = -1;
    m_Answer = [&](CMessageBoxDlg* box)
    {
        if (box->m_strText.Find(L"Embedded NMEA Rules for Feature not satisfied") < 0)
            return false;
        ++questions;
        box->CheckDlgButton(IDC_MSG_DONTASK, BST_CHECKED);
        CTestDriver::PressButton(box, IDC_MSG_YES);
        return true;
    };
    CTestDriver::OnDialog(
        IDD_LOG_INTERVAL,
        [&](CWnd* w)
        {
            auto* dlg = static_cast<CLogByIntervalDlg*>(w);
            // The reading came and went (the walk is past its last one).
            PumpUntil(
                [&]
                {
                    const CEmbeddedNmeaStore& store = *View()->m_pNmeaStore;
                    const CEmbeddedNmeaEntry* tmp = store.FindEntry(L"TMP");
                    const CEmbeddedNmeaEntry* snd = store.FindEntry(L"SND");
                    return tmp && tmp->m_nTime + 4 < static_cast<std::uint32_t>(std::time(nullptr)) && snd &&
                           CEmbeddedNmeaStore::GetFieldNumber(snd->m_strBody, L",", 1) > 13;
                },
                std::chrono::seconds(40));
            StartIntervalLogging(dlg, 0);
            // A few ticks.
            const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(3500);
            PumpUntil([&] { return std::chrono::steady_clock::now() > later; }, std::chrono::seconds(10));
            probePoints = dlg->m_nPoints;
            w->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
    {
        CLogByIntervalDlg dlg(std::move(probe), L"T1", app->GetMainFrame());
        dlg.DoModal();
    }
    port.m_bOn = false;
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(probePoints, 0);
    EXPECT_EQ(announced.m_nPoints, points);

    const auto back = ExitAndReadBack();
    int read = 0, tagged = 0;
    for (const auto& [id, f] : back->m_Features)
    {
        if (id.Value() < firstId)
            continue;
        ASSERT_EQ(f->m_strName, CString(L"Sounding"));
        ASSERT_EQ(f->m_Points.GetCount(), 1);
        const CUdfPointRecord* q = f->m_Points.GetHead();
        const int fix = FixAt(fixes, q->m_dLatitude, q->m_dLongitude);
        ASSERT_GE(fix, 0) << "vertex " << read << " is not an emulated fix";
        // The sentence of the fix, or of the next one when it came before that fix's position.
        const double depth = ValueNamed(f, L"Depth")->m_dValue;
        EXPECT_TRUE(depth == fix + 0.5 || depth == (fix + 1) % 120 + 0.5)
            << "fix " << fix << " depth " << depth;
        const CString tagValue = ValueNamed(f, L"Tag")->m_strValue;
        if (read == 0)
        {
            EXPECT_EQ(tagValue, CString(L"")) << "the port starts with the first point";
        }
        if (!tagValue.IsEmpty())
        {
            EXPECT_EQ(tagValue, CString(L"TAG,A7"));
            ++tagged;
        }
        ++read;
    }
    EXPECT_EQ(read, points);
    EXPECT_GE(tagged, 2);
}

namespace
{
// A feature-code file in the data folder, as one made on the desktop (8-bit text), and the project
// told to use it.
void UseFeatureFile(COrvaFieldApp& app, COrvaFieldDoc& doc, const wchar_t* name, int count,
                    const std::string& features)
{
    std::ofstream(HostPath(app.m_DataFolder + name), std::ios::binary)
        << "$\r\n$Ver:\r\n3.2\r\n$#Units:\r\n0\r\n$Units:\r\n$#Features:\r\n"
        << count << "\r\n"
        << features << "$End of File\r\n";
    GetProjectApp().m_strFeatureFile = name;
    doc.LoadProjectSideFiles(true, false);
}

// Chooses the feature type in Select Feature To Log.
void ChooseFeatureType(const wchar_t* name)
{
    CTestDriver::OnDialog(IDD_SELECT_FEATURE,
                          [name](CWnd* w)
                          {
                              auto* dlg = static_cast<CSelectFeatureToLogDlg*>(w);
                              dlg->m_TabCtrl.SelectPage(0);
                              EXPECT_TRUE(dlg->m_AllPage.m_List.SelectFeatureTypeByName(name));
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
}

// The entry form's row controls get their ids in row order from this one on.
constexpr int kFirstFormControl = 20000;
} // namespace

// A depth sounder on user serial port 1 (a pseudo-terminal) sends "DPT,<depth>,M" lines. Depth is
// bound to field 2 after the start text DPT and updates continuously; First has the same binding
// with "Use First Reading Only". The Attributes dialog of Log by Interval shows the first reading
// in both rows; while interval logging runs every point takes the field of the latest line into
// Depth, and First keeps the first reading.
TEST_F(DemoRoad, SerialFieldFeedsEveryIntervalPointAndTheFirstReadingStays)
{
    devtest::PtyPeer sounder(9);
    ASSERT_TRUE(sounder.Ok());
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    UseFeatureFile(*app, *m_Doc, L"Sounder.fea", 1,
                   "$F1\r\nSounding,5,1,,0,40960,,32,3,1,0,0,,\r\n"
                   "2,Depth,1,100.0,0.0,0.0,-1,0.0,\r\n2005,1,DPT,_COMMA_,2,0,\r\n2008,1,\r\n"
                   "2,First,1,100.0,0.0,0.0,-1,0.0,\r\n2005,1,DPT,_COMMA_,2,0,\r\n");
    app->WriteProfileInt(L"Persist", L"IntervalType", 0);
    app->WriteProfileString(L"Persist", L"IntervalTimeS", L"1.0");
    app->m_AskForAttributes = true;
    app->m_AskForPointName = false;
    app->m_AskForLakeDepth = 0;
    CSerialInputPort& port = UserSerialPort(0);
    port.m_nPort = 9;
    port.m_bOn = true;

    ChooseFeatureType(L"Sounding");
    CString shownDepth, shownFirst;
    CTestDriver::OnDialog(IDD_ATTRIBUTES,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CAttributesTimedDlg*>(w);
                              sounder.Send("DPT,12.5,M\r\n");
                              PumpUntil(
                                  [&]
                                  {
                                      shownDepth = CTestDriver::GetText(&dlg->m_Form, kFirstFormControl);
                                      shownFirst = CTestDriver::GetText(&dlg->m_Form, kFirstFormControl + 1);
                                      return shownDepth == L"12.5" && shownFirst == L"12.5";
                                  },
                                  std::chrono::seconds(10));
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    const std::uint32_t firstId = m_Doc->GetNextFeatureId().Value();
    int points = 0;
    CTestDriver::OnDialog(IDD_LOG_INTERVAL,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CLogByIntervalDlg*>(w);
                              StartIntervalLogging(dlg, 2);
                              sounder.Send("DPT,13.0,M\r\n");
                              PumpUntil([&] { return port.GetLastLine() == CString(L"DPT,13.0,M\r"); },
                                        std::chrono::seconds(10));
                              const int before = dlg->m_nPoints;
                              PumpUntil([&] { return dlg->m_nPoints >= before + 2; },
                                        std::chrono::seconds(20));
                              CTestDriver::PressButton(w, IDC_INT_PAUSE);
                              points = dlg->m_nPoints;
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_INTERVAL, 0);
    port.m_bOn = false;
    EXPECT_EQ(shownDepth, CString(L"12.5"));
    EXPECT_EQ(shownFirst, CString(L"12.5"));
    EXPECT_FALSE(port.IsRunning()) << "the interval dialog ends the subscription";
    ASSERT_GE(points, 4);

    const auto back = ExitAndReadBack();
    std::vector<double> depths;
    for (const auto& [id, f] : back->m_Features)
    {
        if (id.Value() < firstId)
            continue;
        ASSERT_EQ(f->m_strName, CString(L"Sounding"));
        const CUdfAttributeRecord* depth = ValueNamed(f, L"Depth");
        const CUdfAttributeRecord* first = ValueNamed(f, L"First");
        ASSERT_TRUE(depth && first);
        depths.push_back(depth->m_dValue);
        EXPECT_DOUBLE_EQ(first->m_dValue, 12.5) << "feature " << id;
    }
    ASSERT_EQ(static_cast<int>(depths.size()), points);
    EXPECT_DOUBLE_EQ(depths.front(), 12.5);
    EXPECT_DOUBLE_EQ(depths.back(), 13.0);
    EXPECT_TRUE(std::is_sorted(depths.begin(), depths.end()));
    for (double d : depths)
        EXPECT_TRUE(d == 12.5 || d == 13.0) << d;
}

// Log by Interval's "Attr..." while a line is logged keeps the running point name, and the next
// vertex goes on from it. Without the point name asked for, the feature type's own name holds a
// '#', so the title the form would work out from the last vertex differs from the running name;
// with it asked for, the Point Name row offers the running name, not the one typed at the start.
TEST_F(DemoRoad, IntervalAttributesKeepTheRunningPointName)
{
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    UseFeatureFile(*app, *m_Doc, L"Roads.fea", 1,
                   "$F1\r\nRoad #2,1,2,,0,192,,32,3,1,0,0,,\r\n1,Surface,255,\r\n");
    app->WriteProfileInt(L"Persist", L"IntervalType", 0);
    app->WriteProfileString(L"Persist", L"IntervalTimeS", L"1.0");
    app->m_AskForAttributes = true;
    app->m_AskForLakeDepth = 0;
    struct Case
    {
        bool askPointName;
        const wchar_t* typed; // into the Point Name row of the first Attributes dialog
        const wchar_t* base;  // the vertex names: base followed by the numbers from first on
        int first;
    } cases[] = {{false, nullptr, L"Road #2#", 1}, {true, L"Edge#7", L"Edge#", 7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.askPointName ? "point name asked for" : "point name not asked for");
        app->m_AskForPointName = c.askPointName;
        ChooseFeatureType(L"Road #2");
        CString offered;
        int forms = 0;
        CTestDriver::OnDialog(
            IDD_ATTRIBUTES,
            [&](CWnd* w)
            {
                auto* dlg = static_cast<CAttributesTimedDlg*>(w);
                if (c.askPointName)
                {
                    offered = CTestDriver::GetText(&dlg->m_Form, kFirstFormControl);
                    if (forms == 0)
                        CTestDriver::SetText(&dlg->m_Form, kFirstFormControl, c.typed);
                }
                ++forms;
                w->SendMessage(WM_COMMAND, IDOK, 0);
            },
            2);
        CString before, after;
        std::uint32_t featureId = 0;
        CTestDriver::OnDialog(IDD_LOG_INTERVAL,
                              [&](CWnd* w)
                              {
                                  auto* dlg = static_cast<CLogByIntervalDlg*>(w);
                                  featureId = dlg->m_Feature ? dlg->m_Feature->GetId().Value() : 0;
                                  StartIntervalLogging(dlg, 2);
                                  CTestDriver::PressButton(w, IDC_INT_PAUSE);
                                  before = dlg->m_strPointName;
                                  CTestDriver::PressButton(w, IDC_INT_ATTR);
                                  after = dlg->m_strPointName;
                                  const int logged = dlg->m_nPoints;
                                  CTestDriver::PressButton(w, IDC_INT_START);
                                  PumpUntil([&] { return dlg->m_nPoints > logged; },
                                            std::chrono::seconds(20));
                                  CTestDriver::PressButton(w, IDC_INT_PAUSE);
                                  w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                              });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_INTERVAL, 0);
        EXPECT_EQ(forms, 2);
        EXPECT_EQ(after, before) << Narrow(after) << " / " << Narrow(before);
        if (c.askPointName)
        {
            EXPECT_EQ(offered, before) << Narrow(offered);
        }
        const CUdfFeatureRecord* road = m_Doc->FindFeature(CFeatureId(featureId));
        ASSERT_NE(road, nullptr);
        ASSERT_GE(road->m_Points.GetCount(), 3);
        int n = c.first;
        for (POSITION p = road->m_Points.GetHeadPosition(); p; ++n)
        {
            CString expected;
            expected.Format(L"%ls%d", c.base, n);
            const CString name = road->m_Points.GetNext(p)->m_strName;
            EXPECT_EQ(name, expected) << Narrow(name);
        }
    }
}

// Start pressed at the very first fix of a line logged with an offset: the dialog has no direction
// of travel yet, so it places no vertex until the walk has moved; from then on every vertex is a
// fix moved once to the right of the direction from the fix before, also while the first point's
// warning that emulation is on stays open. Time and distance intervals. On a busy machine a second
// fix can reach the dialog before Start is pressed: the dialog is then closed and opened again.
TEST_F(DemoRoad, OffsetLineStartedAtTheFirstFixWaitsForADirection)
{
    if (!HaveCs2cs())
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    const std::vector<Fix> fixes = ReadGgaFixes(m_EmulationLog);
    ASSERT_FALSE(fixes.empty());
    std::vector<std::uint32_t> ids;
    std::vector<RunStart> starts;
    ReadFirstEmulationWarningSlowly();
    for (const int type : {0, 1})
    {
        SCOPED_TRACE(type == 0 ? "time interval" : "distance interval");
        app->WriteProfileInt(L"Persist", L"IntervalType", type);
        app->WriteProfileString(L"Persist", type == 0 ? L"IntervalTimeS" : L"IntervalDistS", L"1.0");
        bool startedAtFirstFix = false;
        int points = 0;
        for (int attempt = 0; attempt < 5 && !startedAtFirstFix; ++attempt)
        {
            m_Doc->m_LogTarget.Reset();
            m_Doc->m_LogTarget.m_nMode = 1;
            CLogFeature pathFeature = NewPath();
            CUdfFeatureRecord* path = pathFeature.Get();
            CTestDriver::OnDialog(
                IDD_LOG_INTERVAL,
                [&](CWnd* w)
                {
                    auto* dlg = static_cast<CLogByIntervalDlg*>(w);
                    PumpUntil([&] { return dlg->m_bGpsValid != 0; }, std::chrono::seconds(20));
                    startedAtFirstFix = dlg->m_PrevLat == dlg->m_CurLat && dlg->m_PrevLon == dlg->m_CurLon &&
                                        dlg->m_OlderLat == 0;
                    if (!startedAtFirstFix)
                    {
                        w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                        return;
                    }
                    starts.push_back(RunStart{dlg->m_PrevLat, dlg->m_PrevLon});
                    m_IntervalDlg = dlg;
                    CTestDriver::PressButton(w, IDC_INT_START);
                    PumpUntil([&] { return dlg->m_nPoints >= 4; }, std::chrono::seconds(30));
                    CTestDriver::PressButton(w, IDC_INT_PAUSE);
                    points = dlg->m_nPoints;
                    ids.push_back(path->GetId().Value());
                    m_IntervalDlg = nullptr;
                    w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                });
            CLogByIntervalDlg dlg(std::move(pathFeature), L"P1", app->GetMainFrame());
            dlg.m_bWithOffset = 1;
            dlg.m_nOffsetSide = 1;
            dlg.m_dOffsetDistance = 4.0;
            dlg.DoModal();
        }
        ASSERT_TRUE(startedAtFirstFix) << "a second fix came before Start every time";
        // The line ends, as the next Log command would end it.
        if (CUdfFeatureRecord* logged = m_Doc->FindFeature(CFeatureId(ids.back())))
        {
            EXPECT_TRUE(m_Doc->EndFeature(logged));
        }
        EXPECT_GE(points, 4);
    }
    for (const CString& m : UnexpectedMessages())
        EXPECT_GE(m.Find(L"Map display is limited in log interval mode"), 0) << Narrow(m);

    const auto back = ExitAndReadBack();
    ASSERT_EQ(ids.size(), starts.size());
    for (size_t i = 0; i < ids.size(); ++i)
    {
        const CUdfFeatureRecord* line = back->FindFeature(CFeatureId(ids[i]));
        ASSERT_NE(line, nullptr);
        EXPECT_GE(line->m_Points.GetCount(), 4);
        ExpectVerticesOffsetRight(fixes, *line, 4.0, starts[i]);
    }
}

// Relocate Point with the GPS: the point chosen from the list is moved to the mean of the epochs
// that the dialog's averaging control took from the emulated walk; the offset it was logged with
// no longer applies, and the deviation is the larger grid spread of those epochs (cs2cs).
TEST_F(DemoRoad, RelocatePointByGpsStoresTheMeanOfTheAveragedEpochs)
{
    if (!HaveCs2cs())
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    const std::vector<Fix> fixes = ReadGgaFixes(m_EmulationLog);
    ASSERT_EQ(fixes.size(), 120u);
    // A point logged with an offset of 10 m to the north-east.
    CLogFeature feature(MakeUdfRecord<CUdfFeatureRecord>());
    feature->m_strName = L"Post";
    feature->m_nKind = UDF_KIND_POINT;
    m_Doc->m_LogTarget.Reset();
    m_Doc->m_LogTarget.m_nMode = 1;
    CUdfPointRecord* point =
        app->LogPointToFeature(feature, 0.8309, -2.1351, 40.0, 0, L"P1", 0, 1, 1, true, true, M_PI / 4, 10.0);
    ASSERT_NE(point, nullptr);
    const std::uint32_t pointId = point->m_nPointId.Value();

    app->SetLogWith(1);
    app->m_EpochCount = 4;
    bool chosen = false;
    CTestDriver::OnDialog(IDD_POINT_SELECT,
                          [&](CWnd* w)
                          {
                              chosen = static_cast<CPointSelectDlg*>(w)->m_PointPage.m_List.SelectPointById(
                                  CPointId(pointId));
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    int averaged = 0, required = 0;
    CTestDriver::OnDialog(IDD_RELOCATE_POINT,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CRelocatePointDlg*>(w);
                              PumpUntil([&] { return dlg->m_Averager.m_nEpochsAveraged >= 4; },
                                        std::chrono::seconds(30));
                              averaged = dlg->m_Averager.m_nEpochsAveraged;
                              required = dlg->m_Averager.m_nRequiredEpochs;
                              std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
                              CTestDriver::SaveSnapshot(w, ORVA_SNAPSHOT_DIR "/relocate_gps.png");
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_RELOCATE_POINT, 0);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(required, 4) << "the epochs the settings ask for";
    ASSERT_GE(averaged, 4);
    EXPECT_TRUE(UnexpectedMessages().empty()) << Narrow(UnexpectedMessages().front());
    const auto back = ExitAndReadBack();
    ASSERT_TRUE(back);
    const CUdfPointRecord* moved = PointWithId(*back, pointId);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->m_nOffsetFlag, 0);
    EXPECT_EQ(moved->m_nQuality, fixes[0].quality);
    // The walk's consecutive fixes whose mean is the stored position.
    const size_t first = RunWithMean(fixes, averaged, moved->m_dLatitude, moved->m_dLongitude);
    ASSERT_LT(first, fixes.size()) << "no run of " << averaged << " emulated fixes has the stored mean";
    std::vector<std::pair<double, double>> lonLat;
    for (int k = 0; k < averaged; ++k)
    {
        const Fix& f = fixes[(first + k) % fixes.size()];
        lonLat.emplace_back(f.lon * 180 / M_PI, f.lat * 180 / M_PI);
    }
    const auto grid = Cs2csUtm10(lonLat);
    ASSERT_EQ(grid.size(), lonLat.size());
    const auto spread = [&](bool north)
    {
        double mean = 0, sum = 0;
        for (const auto& g : grid)
            mean += (north ? g.second : g.first) / grid.size();
        for (const auto& g : grid)
            sum += std::pow((north ? g.second : g.first) - mean, 2);
        return std::sqrt(sum / (grid.size() - 1));
    };
    EXPECT_NEAR(moved->m_dStdDev, std::max(spread(false), spread(true)), 1e-3);
}

// Log a Point for a feature type with the averaging values among its attributes: the feature gets
// the number of epochs the Log dialog averaged and the UTC time of the last of them, which are
// those of the emulated fixes whose mean the point holds.
TEST_F(DemoRoad, LogAPointGivesTheFeatureItsEpochCountAndTheTimeOfItsLastEpoch)
{
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    const std::vector<Fix> fixes = ReadGgaFixes(m_EmulationLog);
    ASSERT_EQ(fixes.size(), 120u);
    CFeatureType* plot = nullptr;
    ASSERT_TRUE(GetProjectApp().m_Features.Lookup(L"Tree", plot));
    for (const auto& [name, kind] :
         {std::pair{L"NumOfEpoch", ATTR_KIND_NUMBER}, std::pair{L"GPSTime", ATTR_KIND_TEXT}})
    {
        auto* def = new CAttributeDef;
        def->m_strName = name;
        def->m_nKind = kind;
        plot->AddAttribute(def);
    }
    app->m_AskForAttributes = true;
    app->m_AskForPointName = false;
    app->m_EpochCount = 3;
    CTestDriver::OnDialog(IDD_SELECT_FEATURE,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CSelectFeatureToLogDlg*>(w);
                              dlg->m_TabCtrl.SelectPage(0);
                              ASSERT_TRUE(dlg->m_AllPage.m_List.SelectFeatureTypeByName(L"Tree"));
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    const std::uint32_t pointId = m_Doc->GetNextPointId().Value();
    CTestDriver::OnDialog(IDD_LOG,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CLogDlg*>(w);
                              PumpUntil([&] { return dlg->m_Averager.m_nEpochsAveraged >= 3; },
                                        std::chrono::seconds(30));
                              CTestDriver::PressButton(w, IDC_LOG_NOW);
                              if (m_Doc->GetNextPointId().Value() == pointId)
                                  CTestDriver::PressButton(w, IDC_LOG_CANCEL);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
    EXPECT_TRUE(UnexpectedMessages().empty()) << Narrow(UnexpectedMessages().front());
    const auto back = ExitAndReadBack();
    ASSERT_TRUE(back);
    const CUdfPointRecord* point = PointWithId(*back, pointId);
    ASSERT_NE(point, nullptr);
    const int n = point->m_nEpochs;
    ASSERT_GE(n, 3);
    const size_t first = RunWithMean(fixes, n, point->m_dLatitude, point->m_dLongitude);
    ASSERT_LT(first, fixes.size());
    const CUdfFeatureRecord* feature = back->FindFeature(point->GetFeatureId());
    ASSERT_NE(feature, nullptr);
    const CUdfAttributeRecord* epochs = ValueNamed(feature, L"NumOfEpoch");
    const CUdfAttributeRecord* time = ValueNamed(feature, L"GPSTime");
    ASSERT_TRUE(epochs && time);
    EXPECT_EQ(epochs->m_dValue, n);
    EXPECT_EQ(Narrow(time->m_strValue), fixes[(first + n - 1) % fixes.size()].time);
}

// A way point near the walk, in the way-point file that the project names: it loads when the
// project opens, the map draws it where cs2cs puts it (a second tap there shows Waypoint Info),
// Navigate takes it as the target with the grid distance and bearing from the emulated fix, Log at
// logs a point on it and then a point linked to that logged point, and Log a WayPoint at the
// stylus position appends a way point that reads back.
TEST_F(DemoRoad, WaypointOnTheMapIsTappedNavigatedLoggedAtAndJoined)
{
    if (!HaveCs2cs())
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    app->m_AskForAttributes = false;
    app->m_AskForPointName = false;
    app->m_AskForLakeDepth = 0;
    const std::vector<Fix> fixes = ReadGgaFixes(m_EmulationLog);
    ASSERT_FALSE(fixes.empty());
    // The gate lies about 45 m north and 40 m east of the walk's first fix; the bench further east.
    const double gateLat = fixes[0].lat * 180 / M_PI + 0.0004, gateLon = fixes[0].lon * 180 / M_PI + 0.0005;
    const double benchLat = gateLat - 0.0002, benchLon = gateLon + 0.0006;
    const auto grid = Cs2csUtm10({{gateLon, gateLat}, {benchLon, benchLat}});
    ASSERT_EQ(grid.size(), 2u);
    const std::filesystem::path data =
        std::filesystem::path(std::getenv("ORVA_ROOT")) / "Built-in Storage" / "ORVA";
    // In latitude and longitude: the demo's automatic UTM zone reads grid values only once a
    // position has been converted, which is not yet so while a project opens.
    char line[160];
    std::snprintf(line, sizeof line, "Gate,%.6f,%.6f,12.000000,north gate,\r\n", PackedDms(gateLat),
                  PackedDms(gateLon));
    std::ofstream(data / "Gates.way") << line;
    app->m_WaypointUnits = 0;
    app->m_WaypointFile = L"Gates.way";
    // The file chosen in Settings is the project's: the project opened again reads it at open.
    ASSERT_TRUE(app->OpenProjectFile(m_Doc->m_UdfFile.m_strPath));
    m_Doc = app->GetActiveDoc();
    ASSERT_EQ(GetMapApp().m_Waypoints.size(), 1u);
    CMapControl* map = View()->GetMap();
    ASSERT_NE(map, nullptr);
    map->ZoomToAll();
    ASSERT_TRUE(PumpUntil([] { return CMapControl::GetWaypointCount() == 1; }, std::chrono::seconds(20)));
    CTestDriver::DispatchPending();

    // Two taps on the gate in the Logged Data stylus mode: the first selects it, the second shows
    // Waypoint Info.
    app->m_StylusMode = 4;
    const CPoint gate = map->WorldToDevice(grid[0].first, grid[0].second);
    CRect client;
    map->GetClientRect(&client);
    ASSERT_TRUE(client.PtInRect(gate)) << gate.x << "," << gate.y;
    CString infoName, infoComment;
    CTestDriver::OnDialog(IDD_WAYPOINT_INFO,
                          [&](CWnd* w)
                          {
                              infoName = CTestDriver::GetText(w, IDC_INFO_NAME);
                              infoComment = CTestDriver::GetText(w, IDC_WPINFO_COMMENT);
                              std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
                              CTestDriver::SaveSnapshot(app->GetMainFrame(),
                                                        ORVA_SNAPSHOT_DIR "/shell_waypoint_info.png");
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CTestDriver::Tap(map, gate);
    CTestDriver::DispatchPending();
    ASSERT_NE(map->GetSelection(), nullptr);
    EXPECT_NE(map->GetSelection()->m_pWaypoint, nullptr);
    CTestDriver::Tap(map, gate);
    PumpUntil([&] { return !infoName.IsEmpty(); }, std::chrono::seconds(20));
    EXPECT_EQ(infoName, CString(L"Gate"));
    EXPECT_EQ(infoComment, CString(L"north gate"));

    // Navigate with the gate selected: its page is chosen, and Navigate to Point shows the grid
    // distance and bearing from the fix of the moment.
    double distance = 0, bearing = 0, fixLat = 0, fixLon = 0;
    CString bearingText;
    CTestDriver::OnDialog(IDD_NAVIGATE, [](CWnd* w) { w->SendMessage(WM_COMMAND, IDOK, 0); });
    CTestDriver::OnDialog(IDD_NAVIGATE_TO_POINT,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CNavigateToPointDlg*>(w);
                              PumpUntil([&] { return dlg->m_dDistance > 0; }, std::chrono::seconds(30));
                              distance = dlg->m_dDistance;
                              bearing = dlg->m_dBearing;
                              bearingText = CTestDriver::GetText(w, IDC_NAVD_BEARING);
                              double h = 0;
                              int q = 0;
                              View()->GetLastFix(fixLat, fixLon, h, q);
                              dlg->EndDialog(IDCANCEL);
                          });
    CTestDriver::OnDialog(IDD_NAVIGATE, [](CWnd* w) { static_cast<CDialog*>(w)->EndDialog(IDCANCEL); });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_NAVIGATE, 0);
    ASSERT_GT(distance, 0);
    const auto fixGrid = Cs2csUtm10({{fixLon * 180 / M_PI, fixLat * 180 / M_PI}});
    ASSERT_EQ(fixGrid.size(), 1u);
    const double dx = grid[0].first - fixGrid[0].first, dy = grid[0].second - fixGrid[0].second;
    EXPECT_NEAR(distance, std::hypot(dx, dy), 0.01);
    // Angles are kept as mathematical angles (counter-clockwise from grid east) and shown as
    // compass azimuths in degrees.
    EXPECT_NEAR(bearing, std::atan2(dy, dx), 1e-4);
    double azimuth = std::atan2(dx, dy) * 180 / M_PI;
    if (azimuth < 0)
        azimuth += 360;
    EXPECT_NEAR(std::wcstod(bearingText.GetString(), nullptr), azimuth, 0.01) << Narrow(bearingText);

    // Log at with the gate selected: Point Select opens on the way-point page with the gate chosen.
    bool onWaypointPage = false;
    CTestDriver::OnDialog(IDD_POINT_SELECT,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CPointSelectDlg*>(w);
                              onWaypointPage = dlg->m_Tabs.GetCurSel() == dlg->m_nTab[1];
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    const std::uint32_t firstPoint = m_Doc->GetNextPointId().Value();
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_AT, 0);
    EXPECT_TRUE(onWaypointPage);
    ASSERT_EQ(m_Doc->GetNextPointId().Value(), firstPoint + 1);
    const std::uint32_t firstFeature = m_Doc->GetLastPoint()->GetFeatureId().Value();
    ASSERT_FALSE(m_Messages.empty());
    EXPECT_EQ(m_Messages.back(), CString(L"The point has been logged."));

    // Log at from that logged point, chosen on the Point page: the new point is linked to it.
    CTestDriver::OnDialog(IDD_POINT_SELECT,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CPointSelectDlg*>(w);
                              dlg->m_Tabs.SelectPage(dlg->m_nTab[0]);
                              dlg->m_PointPage.m_List.SelectPointById(CPointId(firstPoint));
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_AT, 0);
    ASSERT_EQ(m_Doc->GetNextPointId().Value(), firstPoint + 2);
    const std::uint32_t secondFeature = m_Doc->GetLastPoint()->GetFeatureId().Value();
    EXPECT_NE(secondFeature, firstFeature);

    // Log a WayPoint at the manual stylus position: offered only with that position and while the
    // way-point file exists; appended to the file, the list and the map.
    const auto logWaypointEnabled = [&]
    {
        EnabledCmdUI ui;
        ui.m_nID = ID_LOG_WAYPOINT;
        View()->OnUpdateLogWaypoint(&ui);
        return ui.enabled;
    };
    app->m_StylusMode = 0;
    app->m_ManualPositionValid = false;
    EXPECT_EQ(logWaypointEnabled(), 0);
    app->m_ManualPositionValid = true;
    app->m_LastManualX = grid[1].first;
    app->m_LastManualY = grid[1].second;
    EXPECT_EQ(logWaypointEnabled(), 1);
    app->m_WaypointFile = L"Elsewhere.way";
    EXPECT_EQ(logWaypointEnabled(), 0);
    app->m_WaypointFile = L"Gates.way";
    CTestDriver::OnDialog(IDD_LOG_WAYPOINT,
                          [](CWnd* w)
                          {
                              CTestDriver::SetText(w, IDC_WPT_NAME, L"Bench");
                              CTestDriver::PressButton(w, IDC_WPT_LOG_NOW);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_WAYPOINT, 0);
    ASSERT_EQ(GetMapApp().m_Waypoints.size(), 2u);
    EXPECT_EQ(CMapControl::GetWaypointCount(), 2);
    EXPECT_EQ(GetMapApp().m_Waypoints[1]->m_strName, CString(L"Bench"));
    // A rebuild of the map keeps it.
    m_Doc->UpdateAll(HINT_SIDE_DATA_CHANGED, 0);
    EXPECT_EQ(CMapControl::GetWaypointCount(), 2);
    ASSERT_TRUE(m_Doc->LoadProjectSideFiles(false, true));
    ASSERT_EQ(GetMapApp().m_Waypoints.size(), 2u);
    const CGeoPosition bench = CGeoPosition::FromWaypoint(GetMapApp().m_Waypoints[1]);
    EXPECT_EQ(bench.GetSourceName(), CString(L"Bench"));
    EXPECT_NEAR(bench.GetLatitude(), benchLat * M_PI / 180, 2e-8);
    EXPECT_NEAR(bench.GetLongitude(), benchLon * M_PI / 180, 2e-8);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());

    // The project as the reader finds it: both points on the gate, the second linked to the first.
    const std::unique_ptr<COrvaFieldDoc> back = ExitAndReadBack();
    for (std::uint32_t id : {firstFeature, secondFeature})
    {
        SCOPED_TRACE(id);
        ASSERT_TRUE(back->m_Features.count(CFeatureId(id)));
        const CUdfFeatureRecord* f = back->m_Features[CFeatureId(id)];
        ASSERT_EQ(f->m_Points.GetCount(), 1);
        const CUdfPointRecord* p = f->m_Points.GetHead();
        EXPECT_NEAR(p->m_dLatitude, gateLat * M_PI / 180, 2e-8);
        EXPECT_NEAR(p->m_dLongitude, gateLon * M_PI / 180, 2e-8);
        EXPECT_EQ(p->m_nQuality, 3);
    }
    const CFeatureChangeArray* links = back->FindFeatureChanges(CFeatureId(secondFeature));
    ASSERT_NE(links, nullptr);
    ASSERT_EQ(links->size(), 1u);
    const CFeatureChange& link = *(*links)[0];
    EXPECT_EQ(link.m_nFirstId.Value(), secondFeature);
    EXPECT_EQ(link.m_nFirstValue.Value(), firstPoint + 1);
    EXPECT_EQ(link.m_nSecondId.Value(), firstFeature);
    EXPECT_EQ(link.m_nSecondValue.Value(), firstPoint);
}

// Closing the project frees its features and way points; a map that draws before the next
// project's data arrive (a raster pass while the next project's basemap loads) draws none of them.
TEST_F(DemoRoad, MapsDrawNothingOfAClosedProject)
{
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    ASSERT_TRUE(PumpUntil([] { return CMapControl::GetLoggedPointCount() > 0; }, std::chrono::seconds(20)));
    m_Doc->DeleteContents();
    EXPECT_EQ(CMapControl::GetLoggedPointCount(), 0);
    EXPECT_TRUE(CMapControl::GetDrawEntries().empty());
    m_Doc->UpdateAll(HINT_RASTER_PASS, 0);
    CTestDriver::DispatchPending();
}

// A way-point file in grid units (metres, US feet, international feet) that the project names
// loads when the project opens, in a fixed UTM zone (the automatic zone reads grid values only
// after a position was converted); positions as cs2cs gives them.
TEST_F(DemoRoad, GridWaypointFilesLoadWhenTheProjectOpens)
{
    if (!HaveCs2cs())
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    {
        CMainSettingsDlg dlg(app->GetMainFrame());
        ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 10");
    }
    const std::vector<std::pair<double, double>> places = {{-122.3295, 47.6005}, {-122.3310, 47.5990}};
    const auto grid = Cs2csUtm10(places);
    ASSERT_EQ(grid.size(), 2u);
    const std::filesystem::path data =
        std::filesystem::path(std::getenv("ORVA_ROOT")) / "Built-in Storage" / "ORVA";
    const struct
    {
        int format;
        double metresPerUnit;
    } formats[] = {{1, 1.0}, {2, 1200.0 / 3937.0}, {3, 0.3048}};
    for (const auto& f : formats)
    {
        SCOPED_TRACE(f.format);
        const std::string file = "Grid" + std::to_string(f.format) + ".way";
        std::ofstream out(data / file);
        for (size_t i = 0; i < 2; ++i)
        {
            char line[160];
            std::snprintf(line, sizeof line, "P%zu,%.4f,%.4f,%.4f,,\r\n", i, grid[i].first / f.metresPerUnit,
                          grid[i].second / f.metresPerUnit, 10.0 / f.metresPerUnit);
            out << line;
        }
        out.close();
        app->m_WaypointUnits = f.format;
        app->m_WaypointFile = CString(file.c_str());
        ASSERT_TRUE(app->OpenProjectFile(m_Doc->m_UdfFile.m_strPath));
        m_Doc = app->GetActiveDoc();
        const std::vector<const CWaypoint*>& drawn = GetMapApp().m_Waypoints;
        ASSERT_EQ(drawn.size(), 2u);
        for (size_t i = 0; i < 2; ++i)
        {
            const CGeoPosition p = CGeoPosition::FromWaypoint(drawn[i]);
            EXPECT_NEAR(p.GetLatitude(), places[i].second * M_PI / 180, 2e-8) << i;
            EXPECT_NEAR(p.GetLongitude(), places[i].first * M_PI / 180, 2e-8) << i;
            EXPECT_NEAR(p.GetHeight(), 10.0, 1e-3) << i;
        }
    }
    EXPECT_TRUE(UnexpectedMessages().empty()) << Narrow(UnexpectedMessages().front());
}

namespace
{
constexpr double kUsFeetPerMetreDemo = 3937.0 / 1200.0;

// The grid length of a line over the given vertices (degrees), summed on the UTM grid of cs2cs.
double Cs2csLength(const std::vector<std::pair<double, double>>& lonLatDeg)
{
    const auto grid = Cs2csUtm10(lonLatDeg);
    EXPECT_EQ(grid.size(), lonLatDeg.size());
    double sum = 0;
    for (size_t i = 1; i < grid.size(); ++i)
        sum += std::hypot(grid[i].first - grid[i - 1].first, grid[i].second - grid[i - 1].second);
    return sum;
}

std::vector<std::pair<double, double>> VerticesDeg(const CUdfFeatureRecord& line)
{
    std::vector<std::pair<double, double>> lonLat;
    for (POSITION p = line.m_Points.GetHeadPosition(); p;)
    {
        const CUdfPointRecord* q = line.m_Points.GetNext(p);
        lonLat.emplace_back(q->m_dLongitude * 180 / M_PI, q->m_dLatitude * 180 / M_PI);
    }
    return lonLat;
}

std::vector<std::uint32_t> PointIds(const CUdfFeatureRecord& feature)
{
    std::vector<std::uint32_t> ids;
    for (POSITION p = feature.m_Points.GetHeadPosition(); p;)
        ids.push_back(feature.m_Points.GetNext(p)->m_nPointId.Value());
    return ids;
}

// Taps a row of a report list as the user selects it.
void TapRow(CListCtrl& list, int row)
{
    CRect rc;
    ASSERT_TRUE(list.GetItemRect(row, &rc, LVIR_BOUNDS));
    CTestDriver::Tap(&list, CPoint(20, rc.CenterPoint().y));
    CTestDriver::DispatchPending();
}

// The value column of a row of the Feature tab, by the attribute's name.
CString FeatureTabValue(CListCtrl& list, const wchar_t* name)
{
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (list.GetItemText(i, 0) == name)
            return list.GetItemText(i, 1);
    return CString();
}
} // namespace

// A line with a FeatLngth value logged by time interval on the emulated walk: paused and started
// again, one of its vertices relocated, then taken up again in a second run of the dialog. Its
// length, in memory and in the project file read back, is the sum of its segments on the UTM grid
// (cs2cs) over the vertices it has in the end.
TEST_F(DemoRoad, IntervalLineLengthFollowsPauseRelocationAndResumedLogging)
{
    if (!HaveCs2cs())
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    app->WriteProfileInt(L"Persist", L"IntervalType", 0);
    app->WriteProfileString(L"Persist", L"IntervalTimeS", L"1.0");
    CLogFeature pathFeature = NewPath();
    CUdfFeatureRecord* path = pathFeature.Get();
    auto* value = new CUdfAttributeRecord;
    value->m_strName = L"FeatLngth";
    value->m_strValue = L"Auto";
    path->m_Attributes.AddTail(value);
    m_Doc->m_LogTarget.Reset();
    m_Doc->m_LogTarget.m_nMode = 1;
    const auto logByInterval =
        [&](CLogFeature feature, const wchar_t* pointName, int points, bool pauseAndStartAgain)
    {
        CTestDriver::OnDialog(
            IDD_LOG_INTERVAL,
            [&](CWnd* w)
            {
                auto* dlg = static_cast<CLogByIntervalDlg*>(w);
                StartIntervalLogging(dlg, points);
                CTestDriver::PressButton(w, IDC_INT_PAUSE);
                if (pauseAndStartAgain)
                {
                    // The walk goes on while logging is paused.
                    const int paused = dlg->m_nPoints;
                    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                    PumpUntil([&] { return std::chrono::steady_clock::now() > until; },
                              std::chrono::seconds(5));
                    EXPECT_EQ(dlg->m_nPoints, paused) << "nothing is logged while paused";
                    CTestDriver::PressButton(w, IDC_INT_START);
                    PumpUntil([&] { return dlg->m_nPoints >= paused + points; }, std::chrono::seconds(20));
                    CTestDriver::PressButton(w, IDC_INT_PAUSE);
                }
                w->SendMessage(WM_COMMAND, IDCANCEL, 0);
            });
        CLogByIntervalDlg dlg(std::move(feature), pointName, app->GetMainFrame());
        dlg.DoModal();
    };
    logByInterval(std::move(pathFeature), L"P1", 3, true);
    ASSERT_GE(path->m_Points.GetCount(), 6);
    // The second vertex is moved 15 m north, as Relocate Point stores it.
    CUdfPointRecord* second = path->m_Points.GetAt(path->m_Points.FindIndex(1));
    EXPECT_TRUE(app->RelocatePoint(second, second->m_dLatitude + 15.0 / 6371000.0, second->m_dLongitude,
                                   second->m_dHeight, 0, 0, 4));
    // The relocation itself brings the length up to date.
    EXPECT_NEAR(ValueNamed(path, L"FeatLngth")->m_dValue, Cs2csLength(VerticesDeg(*path)), 1e-3);
    // The line is taken up again, as after choosing it among the features in progress.
    const INT_PTR before = path->m_Points.GetCount();
    m_Doc->m_LogTarget.m_nMode = 2;
    m_Doc->m_LogTarget.m_pFeature = path;
    logByInterval(CLogFeature::OfProject(path), L"P20", 2, false);
    ASSERT_GE(path->m_Points.GetCount(), before + 2);
    EXPECT_TRUE(m_Doc->EndFeature(path));

    const auto gridLength = [](const CUdfFeatureRecord& line) { return Cs2csLength(VerticesDeg(line)); };
    const double inMemory = gridLength(*path);
    EXPECT_GT(inMemory, 15.0);
    EXPECT_NEAR(ValueNamed(path, L"FeatLngth")->m_dValue, inMemory, 1e-3);
    const std::uint32_t id = path->GetId().Value();
    const INT_PTR vertices = path->m_Points.GetCount();
    const auto back = ExitAndReadBack();
    const CUdfFeatureRecord* line = back->FindFeature(CFeatureId(id));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->m_Points.GetCount(), vertices);
    const CUdfAttributeRecord* stored = ValueNamed(line, L"FeatLngth");
    ASSERT_NE(stored, nullptr);
    EXPECT_NEAR(stored->m_dValue, gridLength(*line), 1e-3);
}

// The demo comes with way points: its way-point file is loaded with the project, drawn on the map
// where cs2cs puts them, listed on Navigate's WayPoint page, and Log a WayPoint is offered at a
// position picked on the map.
TEST_F(DemoRoad, TheDemoWayPointsAreOnTheMapInNavigateAndTakeANewOne)
{
    if (!HaveCs2cs())
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    // The file as the demo wrote it, read as the point text file is laid out: name, latitude and
    // longitude x 100 in packed degrees-minutes-seconds, height, description.
    const std::filesystem::path data =
        std::filesystem::path(std::getenv("ORVA_ROOT")) / "Built-in Storage" / "ORVA";
    std::ifstream in(data / "Demo.WAY");
    ASSERT_TRUE(in.good());
    const auto degrees = [](double packed)
    {
        const double a = std::fabs(packed) / 100.0;
        const int d = static_cast<int>(a);
        const int m = static_cast<int>((a - d) * 100 + 1e-9);
        const double s = ((a - d) * 100 - m) * 100;
        return std::copysign(d + m / 60.0 + s / 3600.0, packed);
    };
    std::vector<std::string> names;
    std::vector<std::pair<double, double>> places;
    for (std::string line; std::getline(in, line);)
    {
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string item; std::getline(ss, item, ',');)
            f.push_back(item);
        if (f.size() < 5)
            continue;
        names.push_back(f[0]);
        places.emplace_back(degrees(std::stod(f[2])), degrees(std::stod(f[1])));
    }
    ASSERT_EQ(names.size(), 3u);
    const auto grid = Cs2csUtm10(places);
    ASSERT_EQ(grid.size(), 3u);

    const std::vector<const CWaypoint*>& listed = GetMapApp().m_Waypoints;
    ASSERT_EQ(listed.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const CGeoPosition p = CGeoPosition::FromWaypoint(listed[i]);
        EXPECT_EQ(Narrow(p.GetSourceName()), names[i]);
        EXPECT_NEAR(p.GetLatitude(), places[i].second * M_PI / 180, 2e-8) << i;
        EXPECT_NEAR(p.GetLongitude(), places[i].first * M_PI / 180, 2e-8) << i;
    }
    // On the view's map, each inside the picture at its grid position.
    CMapControl* map = View()->GetMap();
    ASSERT_NE(map, nullptr);
    map->ZoomToAll();
    ASSERT_TRUE(PumpUntil([] { return CMapControl::GetWaypointCount() == 3; }, std::chrono::seconds(20)));
    CRect client;
    map->GetClientRect(&client);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(client.PtInRect(map->WorldToDevice(grid[i].first, grid[i].second))) << names[i];

    // Navigate's WayPoint page lists them.
    int rows = -1;
    CTestDriver::OnDialog(IDD_NAVIGATE,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CNavigateDlg*>(w);
                              rows = dlg->m_WaypointPage.m_List.GetItemCount();
                              dlg->EndDialog(IDCANCEL);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_NAVIGATE, 0);
    EXPECT_EQ(rows, 3);

    // Log a WayPoint at a position picked on the map: offered, since the way-point file exists.
    EnabledCmdUI ui;
    ui.m_nID = ID_LOG_WAYPOINT;
    app->m_StylusMode = 0;
    app->m_ManualPositionValid = true;
    app->m_LastManualX = grid[0].first + 20;
    app->m_LastManualY = grid[0].second;
    View()->OnUpdateLogWaypoint(&ui);
    EXPECT_EQ(ui.enabled, 1);
    EXPECT_TRUE(UnexpectedMessages().empty()) << Narrow(UnexpectedMessages().front());
}

// Way-point files written as the README lays them out (latitude and longitude x 100 in packed
// degrees-minutes-seconds), one with no coordinate system of its own and one with a WGS 84
// projection file in OGC text beside it, added to the demo's map through Map Layers: both
// are taken as latitude and longitude, no projection note is shown, and their points are drawn
// where cs2cs puts them in the demo's zone (the automatic UTM zone, 10).
TEST_F(DemoRoad, WayPointFilesAddedAsLayersAreLatitudeLongitudeAndDrawnAtTheirPoints)
{
    if (!HaveCs2cs())
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    // The demo's data and its receiver put the automatic zone at 10.
    ASSERT_TRUE(PumpUntil([] { return std::abs(AutoUtmZone) == 10; }, std::chrono::seconds(20)));
    // Marks about 330 m north of the demo's walk, away from its features.
    const std::vector<std::pair<double, double>> marks = {{-122.3300, 47.6030}, {-122.3290, 47.6032}};
    const std::vector<std::pair<double, double>> stakes = {{-122.3280, 47.6028}, {-122.3275, 47.6034}};
    const auto markGrid = Cs2csUtm10(marks);
    const auto stakeGrid = Cs2csUtm10(stakes);
    ASSERT_EQ(markGrid.size(), 2u);
    ASSERT_EQ(stakeGrid.size(), 2u);
    const std::filesystem::path data =
        std::filesystem::path(std::getenv("ORVA_ROOT")) / "Built-in Storage" / "ORVA";
    const auto write = [&](const char* file, const std::vector<std::pair<double, double>>& places)
    {
        std::ofstream out(data / file);
        for (size_t i = 0; i < places.size(); ++i)
        {
            char line[160];
            std::snprintf(line, sizeof line, "Mark %zu,%.6f,%.6f,0.000000,set out,\r\n", i + 1,
                          PackedDms(places[i].second), PackedDms(places[i].first));
            out << line;
        }
    };
    write("Marks.WAY", marks);
    write("Stakes.WAY", stakes);
    // WGS 84 as gdalsrsinfo -o wkt1 writes it (OGC names: datum "WGS_1984").
    std::ofstream(data / "Stakes.prj")
        << "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563,"
           "AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],"
           "PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],"
           "UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],"
           "AXIS[\"Latitude\",NORTH],AXIS[\"Longitude\",EAST],AUTHORITY[\"EPSG\",\"4326\"]]";

    // The map around the marks, blank where they go before they are added.
    CMapControl* map = View()->GetMap();
    ASSERT_NE(map, nullptr);
    app->m_FollowLocation = false;
    CBoundingBox box;
    box.Set(markGrid[0].first - 150, stakeGrid[1].first + 150, stakeGrid[0].second - 150,
            stakeGrid[1].second + 150);
    ASSERT_TRUE(map->ZoomToBox(box));
    map->UpdateWindow();
    CTestDriver::DispatchPending();
    std::vector<CPoint> pixels;
    for (const auto& g : {markGrid[0], markGrid[1], stakeGrid[0], stakeGrid[1]})
        pixels.push_back(map->WorldToDevice(g.first, g.second));
    // A way point's symbol is an open square of a few pixels round its point.
    const auto drawnNear = [&](CPoint p)
    {
        for (int dy = -5; dy <= 5; ++dy)
            for (int dx = -5; dx <= 5; ++dx)
                if (CTestDriver::GetPixel(map, p + CPoint(dx, dy)) != RGB(255, 255, 255))
                    return true;
        return false;
    };
    CRect client;
    map->GetClientRect(&client);
    for (const CPoint& p : pixels)
        ASSERT_TRUE(client.PtInRect(p)) << p.x << "," << p.y;
    // Once the map has painted the new view.
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            map->UpdateWindow();
            return std::none_of(pixels.begin(), pixels.end(), drawnNear);
        },
        std::chrono::seconds(30)));

    m_Messages.clear();
    CTestDriver::OnDialog(IDD_MAP_LAYERS,
                          [](CWnd* w)
                          {
                              for (const wchar_t* name : {L"Marks.WAY", L"Stakes.WAY"})
                              {
                                  CTestDriver::OnDialog(IDD_FILE_DIALOG,
                                                        [name](CWnd* f)
                                                        {
                                                            CTestDriver::SetText(f, IDC_FILE_NAME, name);
                                                            CTestDriver::PressButton(f, IDC_FILE_OK);
                                                        });
                                  CTestDriver::PressButton(w, IDC_ML_ADD);
                              }
                              static_cast<CDialog*>(w)->EndDialog(IDOK);
                          });
    View()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
    CTestDriver::DispatchPending();
    for (const CString& m : UnexpectedMessages())
        EXPECT_EQ(m.Find(L"projection setting"), -1) << Narrow(m);

    CBasemap* basemap = CBasemap::GetApp();
    ASSERT_NE(basemap, nullptr);
    ASSERT_EQ(basemap->GetLayers().size(), 2u);
    for (CVectorLayer* layer : basemap->GetLayers())
    {
        const bool isMarks = layer->GetFullPath().Find(L"Marks") >= 0;
        const auto& grid = isMarks ? markGrid : stakeGrid;
        SCOPED_TRACE(isMarks ? "Marks.WAY" : "Stakes.WAY");
        ASSERT_TRUE(layer->m_Loaded);
        EXPECT_TRUE(layer->m_Shown);
        EXPECT_TRUE(layer->m_IsLatLon);
        ASSERT_EQ(layer->m_ElementCount, 2);
        for (uint32_t n = 1; n <= 2; ++n)
        {
            CBasemapElement* e = layer->GetElement(n);
            ASSERT_NE(e, nullptr);
            CBasemapVertex v;
            e->GetPoint(0, v);
            EXPECT_NEAR(v.m_Point.x, grid[n - 1].first, 0.01) << n;
            EXPECT_NEAR(v.m_Point.y, grid[n - 1].second, 0.01) << n;
        }
    }
    // Each point drawn at its pixel (the basemap draws on its own thread).
    for (const CPoint& p : pixels)
        EXPECT_TRUE(PumpUntil(
            [&]
            {
                map->UpdateWindow();
                return drawnNear(p);
            },
            std::chrono::seconds(30)))
            << p.x << "," << p.y;
    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    CTestDriver::SaveSnapshot(app->GetMainFrame(), ORVA_SNAPSHOT_DIR "/shell_waypoint_layers.png");
}

namespace
{
// The number a display text shows (thousands separators dropped, a sign kept) and half of its last
// digit's place, the rounding the text may carry.
double ShownNumber(const CString& text, double& rounding)
{
    std::wstring digits;
    int decimals = -1;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const wchar_t c = text[i];
        if (std::iswdigit(c) || (c == L'-' && digits.empty()))
        {
            digits += c;
            if (decimals >= 0 && c != L'-')
                ++decimals;
        }
        else if (c == L'.' && decimals < 0 && !digits.empty())
        {
            digits += c;
            decimals = 0;
        }
        else if (c != L',' && !digits.empty())
            break;
    }
    rounding = 0.5 * std::pow(10.0, -std::max(decimals, 0)) + 1e-9;
    return digits.empty() ? std::nan("") : std::wcstod(digits.c_str(), nullptr);
}
} // namespace

// The Log dialog's GPS Status page once the emulated epochs are averaged: the averaged position in
// the project's grid, its height, the deviation of the averaged epochs, their count and the
// receiver of the settings, under the captions of the coordinate display. Expected values come
// from the emulation log's sentences, projected by PROJ's cs2cs.
TEST_F(DemoRoad, GpsStatusPageShowsTheAveragedPositionAndItsDeviation)
{
    if (!HaveCs2cs())
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    const std::vector<Fix> fixes = ReadGgaFixes(m_EmulationLog);
    ASSERT_FALSE(fixes.empty());
    app->m_AskForAttributes = false;
    app->m_AskForPointName = false;
    app->m_EpochCount = 5;
    app->m_Units = 0;    // metres
    app->m_CoordSys = 1; // the project's grid
    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    struct Shown
    {
        CString north, east, height, deviation, count, receiver, northCaption, eastCaption;
    } grid, geographic;
    int averaged = 0;
    double lat = 0, lon = 0;
    const auto read = [](CWnd* page, Shown& shown)
    {
        shown.north = CTestDriver::GetText(page, IDC_POS_LATITUDE);
        shown.east = CTestDriver::GetText(page, IDC_POS_LONGITUDE);
        shown.height = CTestDriver::GetText(page, IDC_POS_HEIGHT);
        shown.deviation = CTestDriver::GetText(page, IDC_POS_DEVIATION);
        shown.count = CTestDriver::GetText(page, IDC_POS_COUNT);
        shown.receiver = CTestDriver::GetText(page, IDC_POS_RECEIVER);
        shown.northCaption = CTestDriver::GetText(page, IDC_NORTHING_CAPTION);
        shown.eastCaption = CTestDriver::GetText(page, IDC_EASTING_CAPTION);
    };
    CTestDriver::OnDialog(
        IDD_LOG,
        [&](CWnd* w)
        {
            auto* dlg = static_cast<CLogDlg*>(w);
            dlg->m_TabCtrl.SelectPage(1);
            PumpUntil([&] { return dlg->m_Averager.m_nEpochsAveraged >= 5; }, std::chrono::seconds(30));
            // What the page shows and the epochs it averaged, read together.
            read(&dlg->m_PositionPage, grid);
            averaged = dlg->m_Averager.m_nEpochsAveraged;
            lat = dlg->m_PositionPage.m_dLatitude;
            lon = dlg->m_PositionPage.m_dLongitude;
            CTestDriver::SaveSnapshot(w, ORVA_SNAPSHOT_DIR "/log_gps_status_grid.png");
            // The geographic display takes over at the next epoch.
            app->m_CoordSys = 0;
            const int seen = dlg->m_Averager.m_nEpochsAveraged;
            PumpUntil([&] { return dlg->m_Averager.m_nEpochsAveraged > seen; }, std::chrono::seconds(30));
            read(&dlg->m_PositionPage, geographic);
            CTestDriver::SaveSnapshot(w, ORVA_SNAPSHOT_DIR "/log_gps_status_geographic.png");
            CTestDriver::PressButton(w, IDC_LOG_CANCEL);
        });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
    ASSERT_GE(averaged, 5);
    // The averaged epochs: a run of consecutive fixes of the walk.
    const size_t start = RunWithMean(fixes, averaged, lat, lon);
    ASSERT_LT(start, fixes.size()) << "the page's position is no mean of " << averaged
                                   << " epochs of the walk";
    std::vector<std::pair<double, double>> lonLat;
    double meanLat = 0, meanLon = 0, meanHeight = 0;
    for (int k = 0; k < averaged; ++k)
    {
        const Fix& f = fixes[(start + k) % fixes.size()];
        lonLat.emplace_back(f.lon * 180 / M_PI, f.lat * 180 / M_PI);
        meanLat += f.lat / averaged;
        meanLon += f.lon / averaged;
        meanHeight += f.height / averaged;
    }
    lonLat.emplace_back(meanLon * 180 / M_PI, meanLat * 180 / M_PI);
    const auto projected = Cs2csUtm10(lonLat);
    ASSERT_EQ(projected.size(), lonLat.size());
    // The deviation: the larger of the sample standard deviations of the epochs' eastings and
    // northings.
    double meanE = 0, meanN = 0;
    for (int k = 0; k < averaged; ++k)
    {
        meanE += projected[k].first / averaged;
        meanN += projected[k].second / averaged;
    }
    double sumE = 0, sumN = 0;
    for (int k = 0; k < averaged; ++k)
    {
        sumE += std::pow(projected[k].first - meanE, 2);
        sumN += std::pow(projected[k].second - meanN, 2);
    }
    const double deviation = std::max(std::sqrt(sumE / (averaged - 1)), std::sqrt(sumN / (averaged - 1)));

    const struct
    {
        const CString& text;
        double expected, slack;
    } values[] = {{grid.east, projected.back().first, 1e-3},
                  {grid.north, projected.back().second, 1e-3},
                  {grid.height, meanHeight, 1e-6},
                  {grid.deviation, deviation, 1e-3}};
    for (const auto& v : values)
    {
        double rounding = 0;
        const double shown = ShownNumber(v.text, rounding);
        EXPECT_NEAR(shown, v.expected, rounding + v.slack) << Narrow(v.text);
    }
    EXPECT_GT(deviation, 0.0) << "the walk's epochs differ";
    EXPECT_EQ(grid.count, CString(std::to_wstring(averaged).c_str()) + L" Pts");
    EXPECT_EQ(grid.receiver, app->m_ReceiverBrand);
    EXPECT_NE(grid.receiver, CString(L"None"));
    EXPECT_EQ(grid.northCaption, CString(L"North:"));
    EXPECT_EQ(grid.eastCaption, CString(L"East:"));
    // The geographic display: the latitude is no longer the grid's northing.
    EXPECT_NE(geographic.north, grid.north);
    EXPECT_TRUE(UnexpectedMessages().empty()) << Narrow(UnexpectedMessages().front());
}

namespace
{
// Geographic coordinates (degrees: longitude, latitude) of grid ones in the demo's UTM zone, by
// cs2cs.
std::vector<std::pair<double, double>> Cs2csUtm10Inverse(const std::vector<std::pair<double, double>>& grid)
{
    return RunCs2cs(grid, "%.10f", "+proj=utm +zone=10 +datum=WGS84 +to +proj=longlat +datum=WGS84");
}

// Records the check state an update handler gives a command (-1 not asked).
struct CheckCmdUI : CCmdUI
{
    int checked = -1;
    void SetCheck(int check) override
    {
        checked = check;
        CCmdUI::SetCheck(check);
    }
};

class MapSettingsRoad : public DemoRoad
{
protected:
    // Quits the program as File > Exit does (the settings are written) and starts it again on
    // the demo project, with the same profile.
    void Restart()
    {
        Exit();
        CloseProgram();
        RegFlushKey(HKEY_CURRENT_USER);
        MSG msg;
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        {
        }
        app = std::make_unique<COrvaFieldApp>();
        app->AttachToCurrentThread();
        app->SetRegistryKey(L"Kelvanestromveldish");
        app->m_arguments = {CString(L"Demo.UDF")};
        m_bExited = false;
        m_Started = std::chrono::steady_clock::now();
        ASSERT_TRUE(app->InitInstance());
        ASSERT_TRUE(PumpUntil([&] { return app->IsProjectOpen(); }, std::chrono::seconds(20)));
        m_Doc = app->GetActiveDoc();
        ASSERT_NE(m_Doc, nullptr);
    }
    CMapControl* Map() const { return View() ? View()->GetMap() : nullptr; }
    void Command(UINT id) { app->GetMainFrame()->SendMessage(WM_COMMAND, id, 0); }
    // Lets the map paint what is pending.
    void Settle()
    {
        for (int i = 0; i < 5; ++i)
        {
            CTestDriver::DispatchPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // The pixel of the map's window at a client point.
    COLORREF Pixel(CPoint p) { return CTestDriver::GetPixel(Map(), p); }
    // Cancels the GPS Log dialog at once.
    void CancelLogDialog()
    {
        CTestDriver::OnDialog(IDD_LOG, [](CWnd* w) { CTestDriver::PressButton(w, IDC_LOG_CANCEL); });
    }
    CString WriteScript(const wchar_t* name, const wchar_t* text)
    {
        const CString path = app->m_DataFolder + name;
        CTextFile f;
        EXPECT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeWrite));
        f.WriteString(text);
        f.Close();
        return path;
    }
    // A client point of the map whose square of half-side `half` around it is white (nothing
    // drawn there), searched on a coarse lattice away from the map's furniture.
    // On the whole map, with Log With Manual and the Manual X,Y stylus, taps a blank point: the
    // application's manual position is set there.
    void TapManualPosition(CMapControl* map, CPoint& tap)
    {
        Command(32827); // Zoom Everything
        Settle();
        ASSERT_TRUE(BlankPoint(tap, 10));
        Command(ID_LOG_MANUAL);
        Command(32849); // Manual X,Y stylus
        ASSERT_EQ(app->GetLogWith(), 0);
        ASSERT_EQ(app->m_StylusMode, 0);
        app->m_ManualPositionValid = false;
        CTestDriver::Tap(map, tap);
        Settle();
        ASSERT_TRUE(app->m_ManualPositionValid);
    }
    bool BlankPoint(CPoint& found, int half)
    {
        CRect client;
        Map()->GetClientRect(&client);
        for (int y = client.Height() / 3; y < client.Height() - 40; y += 7)
            for (int x = 40; x < client.Width() - 40; x += 7)
            {
                bool blank = true;
                for (int dy = -half; dy <= half && blank; ++dy)
                    for (int dx = -half; dx <= half && blank; ++dx)
                        blank = Pixel(CPoint(x + dx, y + dy)) == RGB(255, 255, 255);
                if (blank)
                {
                    found = CPoint(x, y);
                    return true;
                }
            }
        return false;
    }
};
} // namespace

// With GPS emulation on (as the demo plays its log) the map shows the "GPS Emulation" banner
// centred at its top and, once a manual position is tapped, the coordinate box at its top left,
// right of the north arrow. Where a centred banner would cover the box it moves aside, so that
// the coordinates stay readable; its outline is whole on the screen, in both coordinate displays.
TEST_F(MapSettingsRoad, EmulationBannerStaysCentredAtTheTopBesideTheCoordinateBox)
{
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    ASSERT_TRUE(GetMapApp().IsGpsEmulation());
    CMapControl* map = Map();
    ASSERT_NE(map, nullptr);
    CPoint tap;
    ASSERT_NO_FATAL_FAILURE(TapManualPosition(map, tap));
    for (int coordSys : {0, 1})
    {
        SCOPED_TRACE(coordSys);
        app->m_CoordSys = coordSys;
        map->Invalidate();
        map->UpdateWindow();
        Settle();
        std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
        CTestDriver::SaveSnapshot(
            app->GetMainFrame(),
            (std::string(ORVA_SNAPSHOT_DIR "/shell_emulation_banner_") + std::to_string(coordSys) + ".png")
                .c_str());
        const CRect box = map->m_rcMeasure, banner = map->m_rcBanner;
        ASSERT_FALSE(box.IsRectEmpty());
        ASSERT_FALSE(banner.IsRectEmpty());
        // The box starts right of the north arrow, at the top.
        EXPECT_EQ(box.left, map->m_rcClient.left + 12);
        EXPECT_EQ(box.top, map->m_rcClient.top + 2);
        // The banner never covers the box, and stays centred where that leaves the box clear.
        CRect overlap;
        EXPECT_FALSE(overlap.IntersectRect(&banner, &box));
        CRect centred = banner;
        centred.OffsetRect((map->m_rcClient.left + map->m_rcClient.right - banner.Width()) / 2 - banner.left,
                           map->m_rcClient.top - 1 - banner.top);
        if (!overlap.IntersectRect(&centred, &box))
        {
            EXPECT_EQ(banner.top, map->m_rcClient.top - 1);
            EXPECT_NEAR((banner.left + banner.right) / 2.0, map->m_rcClient.Width() / 2.0, 1);
        }
        // On the screen: the banner's outline is black all round (its top row is above the window).
        int broken = 0;
        for (int x = banner.left; x < banner.right; ++x)
            broken += Pixel(CPoint(x, banner.bottom - 1)) != RGB(0, 0, 0);
        for (int y = std::max(banner.top, 0); y < banner.bottom; ++y)
            broken += (Pixel(CPoint(banner.left, y)) != RGB(0, 0, 0)) +
                      (Pixel(CPoint(banner.right - 1, y)) != RGB(0, 0, 0));
        EXPECT_EQ(broken, 0);
    }
}

TEST_F(MapSettingsRoad, ManualPointTappedOnTheMapIsLoggedReadByScriptsAndStaysMarked)
{
    if (!HaveCs2cs())
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    app->m_AskForAttributes = false;
    app->m_AskForPointName = false;
    app->m_AskForLakeDepth = 0;
    CMapControl* map = Map();
    ASSERT_NE(map, nullptr);

    // Log With Manual and the Manual X,Y stylus: a tap stores the application's manual position.
    CPoint tap;
    ASSERT_NO_FATAL_FAILURE(TapManualPosition(map, tap));
    double wx = 0, wy = 0;
    map->DeviceToWorld(tap.x, tap.y, wx, wy);
    EXPECT_NEAR(app->m_LastManualX, wx, 1e-6);
    EXPECT_NEAR(app->m_LastManualY, wy, 1e-6);
    const auto geo = Cs2csUtm10Inverse({{wx, wy}});
    ASSERT_EQ(geo.size(), 1u);
    const double lonDeg = geo[0].first, latDeg = geo[0].second;

    // The X mark of the manual position (black over the white map), its arms beyond the symbol
    // of a point logged there.
    const auto marked = [&]
    {
        int black = 0;
        for (int k = 6; k <= 8; ++k)
            for (const CPoint d : {CPoint(k, k), CPoint(-k, k), CPoint(k, -k), CPoint(-k, -k)})
                black += Pixel(tap + d) == RGB(0, 0, 0);
        return black;
    };
    EXPECT_EQ(marked(), 12);

    // Log a Point: the Manual Log dialog logs it at the tapped place.
    const std::uint32_t pointId = m_Doc->GetNextPointId().Value();
    bool manualDialog = false;
    CTestDriver::OnDialog(IDD_MANUAL_LOG,
                          [&](CWnd* w)
                          {
                              manualDialog = true;
                              CTestDriver::PressButton(w, IDC_LOG_NOW);
                          });
    Command(ID_LOG_POINT);
    ASSERT_TRUE(manualDialog) << (m_Messages.empty() ? std::string() : Narrow(m_Messages.back()));
    const CUdfPointRecord* logged = nullptr;
    for (const auto& [id, f] : m_Doc->m_Features)
        for (POSITION p = f->m_Points.GetHeadPosition(); p;)
            if (const CUdfPointRecord* q = f->m_Points.GetNext(p); q->m_nPointId.Value() == pointId)
                logged = q;
    ASSERT_NE(logged, nullptr);
    EXPECT_NEAR(logged->m_dLatitude * 180 / M_PI, latDeg, 1e-8);
    EXPECT_NEAR(logged->m_dLongitude * 180 / M_PI, lonDeg, 1e-8);
    Settle();
    EXPECT_EQ(marked(), 12) << "the mark stays after the Log dialog";
    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    CTestDriver::SaveSnapshot(app->GetMainFrame(), ORVA_SNAPSHOT_DIR "/shell_manual_point.png");

    // A script reads the tapped point (radians; kept in the profile scaled to whole numbers).
    const CString script =
        WriteScript(L"manual.bas", L"p = orva_getlastmanualpos()\n"
                                   L"x = orva_createregistryvalue(\"Probe\", \"Lat\", p[0] * 100000000)\n"
                                   L"x = orva_createregistryvalue(\"Probe\", \"Lon\", -p[1] * 100000000)\n");
    ASSERT_TRUE(ShellServices().runScript(script));
    EXPECT_NEAR(static_cast<int>(app->GetProfileInt(L"Probe", L"Lat", 0)) / 1e8, latDeg * M_PI / 180, 2e-8);
    EXPECT_NEAR(-static_cast<int>(app->GetProfileInt(L"Probe", L"Lon", 0)) / 1e8, lonDeg * M_PI / 180, 2e-8);

    // A position a script sets is a manual position like a tapped one: Log a Point takes it.
    const double sx = wx + 12.5, sy = wy - 7.25;
    const auto scripted = Cs2csUtm10Inverse({{sx, sy}});
    ASSERT_EQ(scripted.size(), 1u);
    app->m_ManualPositionValid = false;
    wchar_t text[160];
    std::swprintf(text, 160, L"x = orva_setlastmanualpos(%.4f, %.4f)\n", sx, sy);
    ASSERT_TRUE(ShellServices().runScript(WriteScript(L"setmanual.bas", text)));
    EXPECT_TRUE(app->m_ManualPositionValid);
    const std::uint32_t second = m_Doc->GetNextPointId().Value();
    CTestDriver::OnDialog(IDD_MANUAL_LOG, [](CWnd* w) { CTestDriver::PressButton(w, IDC_LOG_NOW); });
    Command(ID_LOG_POINT);
    const CUdfPointRecord* fromScript = nullptr;
    for (const auto& [id, f] : m_Doc->m_Features)
        for (POSITION p = f->m_Points.GetHeadPosition(); p;)
            if (const CUdfPointRecord* q = f->m_Points.GetNext(p); q->m_nPointId.Value() == second)
                fromScript = q;
    ASSERT_NE(fromScript, nullptr);
    EXPECT_NEAR(fromScript->m_dLatitude * 180 / M_PI, scripted[0].second, 1e-8);
    EXPECT_NEAR(fromScript->m_dLongitude * 180 / M_PI, scripted[0].first, 1e-8);
}

// Relocate Point with Log With Manual: Point Select titled "Select Point to Relocate", the Point
// page alone, opens with the point tapped on the map preselected; Relocate Point - MANUAL names
// each value by the caption above it; the point is stored at the tapped grid position (cs2cs),
// keeps its height and takes deviation 0 and the manual signal code.
TEST_F(MapSettingsRoad, RelocatePointMovesTheChosenPointToTheTappedPosition)
{
    if (!HaveCs2cs())
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    app->m_CoordSys = 0;
    CMapControl* map = Map();
    ASSERT_NE(map, nullptr);
    CPoint tap;
    ASSERT_NO_FATAL_FAILURE(TapManualPosition(map, tap));
    const double mx = app->m_LastManualX, my = app->m_LastManualY;
    const auto destination = Cs2csUtm10Inverse({{mx, my}});
    ASSERT_EQ(destination.size(), 1u);

    // A tree tapped with the Logged Data stylus: the map selects its point.
    const CUdfFeatureRecord* tree = LastLogged(L"Tree");
    ASSERT_NE(tree, nullptr);
    const CUdfPointRecord* head = tree->m_Points.GetHead();
    double tx = 0, ty = 0, tz = 0;
    ASSERT_TRUE(LatLonToGrid(head->m_dLatitude, head->m_dLongitude, 0.0, tx, ty, tz, true));
    Command(32853);
    CTestDriver::Tap(map, map->WorldToDevice(tx, ty));
    Settle();
    ASSERT_NE(map->GetSelection(), nullptr);
    const CUdfPointRecord* selected = map->GetSelection()->m_pPointRecord;
    ASSERT_NE(selected, nullptr);
    const std::uint32_t pointId = selected->m_nPointId.Value();
    const double height = selected->m_dHeight;
    ASSERT_TRUE(app->m_ManualPositionValid);

    CString title;
    int tabs = 0;
    std::uint32_t preselected = 0;
    CTestDriver::OnDialog(IDD_POINT_SELECT,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CPointSelectDlg*>(w);
                              w->GetWindowText(title);
                              tabs = dlg->m_Tabs.GetItemCount();
                              CGeoPosition row;
                              if (dlg->m_PointPage.GetSelectedPosition(row) && row.m_pPointRecord)
                                  preselected = row.m_pPointRecord->m_nPointId.Value();
                              std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
                              CTestDriver::SaveSnapshot(w, ORVA_SNAPSHOT_DIR "/relocate_select_point.png");
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    std::map<int, CString> texts;
    CTestDriver::OnDialog(IDD_RELOCATE_POINT_MANUAL,
                          [&](CWnd* w)
                          {
                              for (int id : {IDC_RELOCATE_LAT_CAPTION, IDC_POS_LATITUDE,
                                             IDC_RELOCATE_LON_CAPTION, IDC_POS_LONGITUDE})
                                  texts[id] = CTestDriver::GetText(w, id);
                              CTestDriver::SaveSnapshot(w, ORVA_SNAPSHOT_DIR "/relocate_manual.png");
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    Command(ID_MOVE);
    EXPECT_EQ(title, CString(L"Select Point to Relocate"));
    EXPECT_EQ(tabs, 1) << "the Point page alone";
    EXPECT_EQ(preselected, pointId) << "the point selected on the map";
    // Each caption names the value beneath it: the latitude is north, the longitude west.
    EXPECT_EQ(texts[IDC_RELOCATE_LAT_CAPTION], CString(L"Lat:"));
    EXPECT_GE(texts[IDC_POS_LATITUDE].Find(L'N'), 0) << Narrow(texts[IDC_POS_LATITUDE]);
    EXPECT_EQ(texts[IDC_RELOCATE_LON_CAPTION], CString(L"Long:"));
    EXPECT_GE(texts[IDC_POS_LONGITUDE].Find(L'W'), 0) << Narrow(texts[IDC_POS_LONGITUDE]);
    EXPECT_TRUE(UnexpectedMessages().empty()) << Narrow(UnexpectedMessages().front());

    const auto back = ExitAndReadBack();
    ASSERT_TRUE(back);
    const CUdfPointRecord* moved = PointWithId(*back, pointId);
    ASSERT_NE(moved, nullptr);
    EXPECT_NEAR(moved->m_dLatitude * 180 / M_PI, destination[0].second, 1e-8);
    EXPECT_NEAR(moved->m_dLongitude * 180 / M_PI, destination[0].first, 1e-8);
    EXPECT_DOUBLE_EQ(moved->m_dHeight, height);
    EXPECT_DOUBLE_EQ(moved->m_dStdDev, 0.0);
    EXPECT_EQ(moved->m_nQuality, UDF_SIGNAL_MANUAL);
}

// Select Pt on the map grid's Align page: Point Select offers all five pages and opens at the
// alignment point the page shows, as typed there (its Location page shows it), and its map shows
// what the program's map shows: the same centre, and the main map's width or height.
TEST_F(MapSettingsRoad, GridSelectPointOpensAtTheAlignmentPointOverTheMainMapsView)
{
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    CMapControl* map = Map();
    ASSERT_NE(map, nullptr);
    app->m_FollowLocation = false;
    CMapGrid& grid = GetMapApp().m_MapGrid;
    grid.m_nAlignment = 1;
    grid.m_dAlignLat = 47.6004;
    grid.m_dAlignLon = -122.3311;
    // The main map on a part of the demo area, not on all of it.
    Command(32827);
    Settle();
    CRect client;
    map->GetClientRect(&client);
    double cx = 0, cy = 0;
    map->DeviceToWorld(client.CenterPoint().x, client.CenterPoint().y, cx, cy);
    ASSERT_TRUE(map->ZoomToBox(CBoundingBox(cx - 25, cx + 35, cy - 15, cy + 30)));
    Settle();
    CBoundingBox shown;
    map->GetExtents(shown);
    ASSERT_TRUE(shown.IsValid());

    int tabs = 0;
    CString locationEast, locationNorth;
    CBoundingBox picker;
    CTestDriver::OnDialog(IDD_POINT_SELECT,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CPointSelectDlg*>(w);
                              tabs = dlg->m_Tabs.GetItemCount();
                              CTestDriver::TapTab(&dlg->m_Tabs, dlg->m_nTab[2]);
                              locationEast = CTestDriver::GetText(&dlg->m_LocationPage, IDC_SEL_EAST);
                              locationNorth = CTestDriver::GetText(&dlg->m_LocationPage, IDC_SEL_NORTH);
                              CTestDriver::TapTab(&dlg->m_Tabs, dlg->m_nTab[3]);
                              dlg->m_MapPage.m_Map.UpdateWindow();
                              Settle();
                              dlg->m_MapPage.m_Map.GetExtents(picker);
                              std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
                              CTestDriver::SaveSnapshot(w, ORVA_SNAPSHOT_DIR "/grid_select_point_map.png");
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    CTestDriver::OnDialog(IDD_MAP_GRID,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CMapGridDlg*>(w);
                              CTestDriver::TapTab(w->GetDlgItem(1000), 2);
                              // A point typed on the page (packed degrees, minutes, seconds).
                              CTestDriver::SetText(&dlg->m_align, IDC_GRID_NORTHING, L"47.3600");
                              CTestDriver::SetText(&dlg->m_align, IDC_GRID_EASTING, L"-122.1948");
                              CTestDriver::PressButton(&dlg->m_align, IDC_GRID_SELECT_POINT);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    CTestDriver::OnDialog(IDD_MAP_LAYERS,
                          [](CWnd* w)
                          {
                              auto* d = static_cast<CMapLayersDlg*>(w);
                              for (size_t i = 0; i < d->GetRows().size(); ++i)
                                  if (d->GetRows()[i].kind == LAYER_ROW_GRID)
                                  {
                                      d->SelectRow(static_cast<int>(i));
                                      d->OnLayerProperties();
                                      break;
                                  }
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    Command(ID_MAP_LAYERS);
    EXPECT_EQ(tabs, 5);
    EXPECT_NEAR(std::wcstod(locationNorth.GetString(), nullptr), 47.36, 1e-9) << Narrow(locationNorth);
    EXPECT_NEAR(std::wcstod(locationEast.GetString(), nullptr), -122.1948, 1e-9) << Narrow(locationEast);
    ASSERT_TRUE(picker.IsValid());
    const double w = shown.GetWidth(), h = shown.GetHeight();
    EXPECT_NEAR((picker.MinX() + picker.MaxX()) / 2, (shown.MinX() + shown.MaxX()) / 2, w * 0.02);
    EXPECT_NEAR((picker.MinY() + picker.MaxY()) / 2, (shown.MinY() + shown.MaxY()) / 2, h * 0.02);
    // The box is fitted into the dialog's map whole: one side as long, the other no shorter.
    EXPECT_GE(picker.GetWidth(), w * 0.98);
    EXPECT_GE(picker.GetHeight(), h * 0.98);
    EXPECT_TRUE(std::fabs(picker.GetWidth() / w - 1) < 0.02 || std::fabs(picker.GetHeight() / h - 1) < 0.02)
        << picker.GetWidth() / w << " " << picker.GetHeight() / h;
}

// Move Basemap Point twice in a row on a shapefile layer, each destination picked by a tap on a
// vertex of another line on Point Select's map: Point Select opens at the vertex that moves, with
// its map at the main map's view; after the first move the moved vertex is the selection again,
// so the second move takes it on. The shapefile read back by GDAL's ogrinfo has the vertex at the
// second destination and the other line as it was.
TEST_F(MapSettingsRoad, MoveBasemapPointTwiceMovesTheSameVertexWhereItWasPut)
{
    if (std::system("command -v ogr2ogr > /dev/null 2>&1") != 0 ||
        std::system("command -v ogrinfo > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "GDAL's ogr2ogr and ogrinfo are not installed";
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    app->m_FollowLocation = false;
    CMapControl* map = Map();
    ASSERT_NE(map, nullptr);
    Command(32827);
    Settle();
    CRect client;
    map->GetClientRect(&client);
    double cx = 0, cy = 0;
    map->DeviceToWorld(client.CenterPoint().x, client.CenterPoint().y, cx, cy);
    cx = std::floor(cx);
    cy = std::floor(cy);
    using Line = std::vector<std::pair<double, double>>;
    const Line first = {{cx - 40, cy - 20}, {cx, cy + 10}, {cx + 40, cy - 20}};
    const Line second = {{cx - 40, cy + 40}, {cx + 40, cy + 40}};
    std::ostringstream json;
    json.precision(17);
    json << R"({"type": "FeatureCollection", "features": [)";
    for (const Line* line : {&first, &second})
    {
        json
            << (line == &first ? "" : ", ")
            << R"({"type": "Feature", "properties": {"NAME": "L"}, "geometry": {"type": "LineString", "coordinates": [)";
        for (size_t i = 0; i < line->size(); ++i)
            json << (i ? ", " : "") << "[" << (*line)[i].first << ", " << (*line)[i].second << "]";
        json << "]}}";
    }
    json << "]}";
    const CString shp = app->m_DataFolder + L"fences.shp";
    ASSERT_TRUE(MakeShapefile(shp, json.str()));
    CBasemap* basemap = CBasemap::GetApp();
    ASSERT_NE(basemap, nullptr);
    CVectorLayer* layer = basemap->NewLayer();
    layer->SetFullPath(shp);
    layer->SetShown(true);
    basemap->LoadLayers(layer);
    ASSERT_TRUE(layer->m_Loaded);
    basemap->RefreshLayerState();
    basemap->SetActiveLayer(layer, false);
    ASSERT_TRUE(layer->IsEditable());
    Command(32850); // Basemap Feature stylus
    ASSERT_EQ(app->m_StylusMode, 1);
    ASSERT_TRUE(map->ZoomToBox(CBoundingBox(cx - 70, cx + 70, cy - 50, cy + 70)));

    // Lets the basemap draw a whole pass for a map window (the pass fills the grid that taps
    // read) and taps a grid point on it.
    auto tapAt = [&](CMapControl* on, const std::pair<double, double>& at)
    {
        ASSERT_TRUE(BasemapDrawnOn(*on, *basemap));
        CTestDriver::Tap(on, on->GetTransformer().WorldToDevice(at.first, at.second));
    };
    tapAt(map, first[1]);
    ASSERT_NE(basemap->m_SelElement, nullptr);
    ASSERT_EQ(basemap->m_SelVertexIndex, 1);
    CBoundingBox shown;
    map->GetExtents(shown);

    // The move's confirmation is answered Yes.
    m_Answer = [](CMessageBoxDlg* box)
    {
        if (box->m_strText.Find(L"cannot be undone") < 0)
            return false;
        CTestDriver::PressButton(box, IDC_MSG_YES);
        return true;
    };
    struct Seen
    {
        int tabs = 0, page = -1;
        double x = 0, y = 0;
        CBoundingBox extents;
    };
    // One move: Point Select on its Map page, the destination vertex tapped there.
    auto move = [&](const std::pair<double, double>& to, Seen& seen)
    {
        CTestDriver::OnDialog(IDD_POINT_SELECT,
                              [&](CWnd* w)
                              {
                                  auto* dlg = static_cast<CPointSelectDlg*>(w);
                                  seen.tabs = dlg->m_Tabs.GetItemCount();
                                  seen.page = dlg->m_Tabs.GetCurSel();
                                  seen.x = dlg->m_LocationPage.m_Position.GetX();
                                  seen.y = dlg->m_LocationPage.m_Position.GetY();
                                  if (dlg->m_Tabs.GetCurSel() != dlg->m_nTab[3])
                                      CTestDriver::TapTab(&dlg->m_Tabs, dlg->m_nTab[3]);
                                  CMapControl& picker = dlg->m_MapPage.m_Map;
                                  picker.UpdateWindow();
                                  picker.GetExtents(seen.extents);
                                  tapAt(&picker, to);
                                  w->SendMessage(WM_COMMAND, IDOK, 0);
                              });
        CTestDriver::OnDialog(IDD_MOVE_BASEMAP_POINT,
                              [](CWnd* w)
                              {
                                  CTestDriver::PressButton(w, IDC_MBP_MOVE_POINT);
                                  w->SendMessage(WM_COMMAND, IDOK, 0);
                              });
        Command(ID_MOVE);
    };
    Seen one, two;
    move(second[0], one);
    EXPECT_EQ(one.tabs, 5);
    EXPECT_NEAR(one.x, first[1].first, 1e-6) << "Point Select opens at the vertex that moves";
    EXPECT_NEAR(one.y, first[1].second, 1e-6);
    ASSERT_TRUE(one.extents.IsValid());
    EXPECT_NEAR((one.extents.MinX() + one.extents.MaxX()) / 2, (shown.MinX() + shown.MaxX()) / 2,
                shown.GetWidth() * 0.02);
    EXPECT_NEAR((one.extents.MinY() + one.extents.MaxY()) / 2, (shown.MinY() + shown.MaxY()) / 2,
                shown.GetHeight() * 0.02);
    EXPECT_EQ(app->GetProfileInt(L"Persist", L"PtSelTab", 0), 3u) << "the page that gave the point";
    EXPECT_EQ(app->GetProfileInt(L"Persist", L"PtSelStylus", 0), 1u);
    EXPECT_EQ(app->m_StylusMode, 1);

    move(second[1], two);
    EXPECT_EQ(two.page, 3) << "it opens on the page used last";
    EXPECT_NEAR(two.x, second[0].first, 1e-6) << "the moved vertex, where the first move put it";
    EXPECT_NEAR(two.y, second[0].second, 1e-6);
    for (const CString& m : m_Messages)
        EXPECT_LT(m.Find(L"Error attempting to edit"), 0) << Narrow(m);

    // The shapefile as GDAL reads it.
    std::string info;
    if (FILE* pipe = ::popen(("ogrinfo -q -al '" + HostPath(shp) + "'").c_str(), "r"))
    {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe))
            info += buffer;
        ::pclose(pipe);
    }
    std::vector<Line> lines;
    for (size_t at = info.find("LINESTRING ("); at != std::string::npos;
         at = info.find("LINESTRING (", at + 1))
    {
        std::istringstream in(info.substr(at + 12, info.find(')', at) - at - 12));
        Line line;
        double x = 0, y = 0;
        char comma = 0;
        while (in >> x >> y)
        {
            line.emplace_back(x, y);
            in >> comma;
        }
        lines.push_back(line);
    }
    // The move adds the offset to the stored value: equal to a micrometre.
    const auto same = [](const Line& a, const Line& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::fabs(a[i].first - b[i].first) > 1e-6 || std::fabs(a[i].second - b[i].second) > 1e-6)
                return false;
        return true;
    };
    ASSERT_EQ(lines.size(), 2u) << info;
    EXPECT_TRUE(same(lines[0], {first[0], second[1], first[2]})) << info;
    EXPECT_TRUE(same(lines[1], second)) << info;
    basemap->SetActiveLayer(nullptr, false);
    basemap->RemoveLayer(layer);
}

// A line drawn with the redlining stylus, copied to the project (Copy to UDF Feature) and offset
// again (Line Offset of the logged line): the logged points are the drawn vertices in latitude
// and longitude (cs2cs), and the offset line runs 5 m north of the east-west line.
TEST_F(MapSettingsRoad, RedliningLineCopiedToTheProjectAndOffsetStaysWhereItWasDrawn)
{
    if (!HaveCs2cs())
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    app->m_FollowLocation = false;
    app->m_Units = 0; // metres
    CMapControl* map = Map();
    ASSERT_NE(map, nullptr);
    Command(32827);
    Settle();
    CPoint from;
    ASSERT_TRUE(BlankPoint(from, 12));
    // A stroke to the east with the Freehand Redlining stylus.
    Command(32854);
    const int before = app->m_RedlineLayer.GetNextID();
    CTestDriver::StylusDown(map, from);
    for (int dx = 10; dx <= 60; dx += 10)
        CTestDriver::StylusMove(map, from + CPoint(dx, 0));
    CTestDriver::StylusUp(map, from + CPoint(60, 0));
    Settle();
    ASSERT_EQ(app->m_RedlineLayer.GetNextID(), before + 1);
    CPolyline drawn;
    ASSERT_TRUE(app->m_RedlineLayer.GetElement(static_cast<uint16_t>(before))->GetPoints(drawn));
    ASSERT_GE(drawn.GetNumPoints(), 2);
    std::vector<std::pair<double, double>> grid;
    for (int i = 0; i < drawn.GetNumPoints(); ++i)
        grid.emplace_back(drawn.GetPoint(i).x, drawn.GetPoint(i).y);
    const auto geographic = Cs2csUtm10Inverse(grid);
    ASSERT_EQ(geographic.size(), grid.size());

    // Tapped with the Logged Data stylus, the line is the selected redlining object; Copy to UDF
    // Feature keeps it as drawn (the Edit Object dialog is cancelled).
    Command(32853);
    CTestDriver::Tap(map, from + CPoint(30, 0));
    Settle();
    ASSERT_EQ(View()->GetSelectionKind(), 4);
    CTestDriver::OnDialog(IDD_MT_EDIT_OBJECT, [](CWnd* w) { w->SendMessage(WM_COMMAND, IDCANCEL, 0); });
    // A drawn line has no attribute values: it is logged as a feature type the user picks, with
    // the values the form offers.
    CTestDriver::OnDialog(IDD_SELECT_FEATURE,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CSelectFeatureToLogDlg*>(w);
                              dlg->m_TabCtrl.SelectPage(0);
                              ASSERT_TRUE(dlg->m_AllPage.m_List.SelectFeatureTypeByName(L"Path"));
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CTestDriver::OnDialog(IDD_ATTRIBUTES, [](CWnd* w) { w->SendMessage(WM_COMMAND, IDOK, 0); });
    const std::uint32_t firstPoint = m_Doc->GetNextPointId().Value();
    Command(ID_COPY_TO_UDF);
    const CUdfPointRecord* last = m_Doc->GetLastPoint();
    ASSERT_NE(last, nullptr);
    CUdfFeatureRecord* copied = m_Doc->FindFeature(last->GetFeatureId());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->m_strName, CString(L"Path"));
    ASSERT_EQ(copied->m_Points.GetCount(), static_cast<INT_PTR>(grid.size()));
    size_t i = 0;
    for (POSITION p = copied->m_Points.GetHeadPosition(); p; ++i)
    {
        const CUdfPointRecord* point = copied->m_Points.GetNext(p);
        EXPECT_GE(point->m_nPointId.Value(), firstPoint);
        EXPECT_NEAR(point->m_dLatitude * 180 / M_PI, geographic[i].second, 1e-8) << i;
        EXPECT_NEAR(point->m_dLongitude * 180 / M_PI, geographic[i].first, 1e-8) << i;
    }

    // The logged line, highlighted with the Whole Feature stylus, offset 5 m to its left.
    Command(32851);
    CTestDriver::Tap(map, from + CPoint(30, 0));
    Settle();
    ASSERT_EQ(View()->GetSelectionKind(), 1);
    ASSERT_EQ(map->GetHighlightedFeature(), copied);
    CTestDriver::OnDialog(IDD_LINE_OFFSET,
                          [](CWnd* w)
                          {
                              CTestDriver::PressButton(w, IDC_LINE_OFFSET_LEFT);
                              CTestDriver::SetText(w, IDC_LINE_OFFSET_DISTANCE, L"5");
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    const int offsetId = app->m_RedlineLayer.GetNextID();
    Command(ID_LINE_OFFSET);
    ASSERT_EQ(app->m_RedlineLayer.GetNextID(), offsetId + 1) << "one offset line";
    CPolyline offset;
    ASSERT_TRUE(app->m_RedlineLayer.GetElement(static_cast<uint16_t>(offsetId))->GetPoints(offset));
    ASSERT_GE(offset.GetNumPoints(), 2);
    for (int k = 0; k < offset.GetNumPoints(); ++k)
    {
        EXPECT_NEAR(offset.GetPoint(k).y, grid.front().second + 5.0, 1e-3) << k;
        EXPECT_GE(offset.GetPoint(k).x, grid.front().first - 1e-3) << k;
        EXPECT_LE(offset.GetPoint(k).x, grid.back().first + 1e-3) << k;
    }
    EXPECT_TRUE(UnexpectedMessages().empty()) << Narrow(UnexpectedMessages().front());
}

TEST_F(MapSettingsRoad, FollowRedliningAndGridAlignmentSetOnTheMapLastThroughTheLogDialogAndARestart)
{
    if (!HaveCs2cs())
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    app->m_AskForAttributes = false;
    CMapControl* map = Map();
    ASSERT_NE(map, nullptr);
    const auto followChecked = [&](UINT id)
    {
        CheckCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(app->GetMainFrame(), FALSE);
        return ui.checked;
    };

    // Follow Current Location from the map's menu, then the Log dialog: still on.
    app->m_FollowLocation = false;
    Command(32809);
    EXPECT_TRUE(app->m_FollowLocation);
    EXPECT_EQ(followChecked(32809), 1);
    EXPECT_EQ(followChecked(ID_FOLLOW_GPS), 1) << "View > Follow GPS Position shows the setting";
    Command(ID_LOG_GPS);
    CancelLogDialog();
    Command(ID_LOG_POINT);
    EXPECT_TRUE(app->m_FollowLocation);
    // The zoom bar's button turns it off and on again, seen by the menu.
    Command(ID_FOLLOW_GPS);
    EXPECT_FALSE(app->m_FollowLocation);
    EXPECT_EQ(followChecked(32809), 0);
    Command(ID_FOLLOW_GPS);
    EXPECT_TRUE(app->m_FollowLocation);

    // Redlining Options from Map Layers: width 5, and the colour the colour button now shows.
    const COLORREF redline = RGB(0, 0, 255);
    ASSERT_NE(app->m_RedliningColor, redline);
    CTestDriver::OnDialog(IDD_REDLINE_OPTIONS,
                          [&](CWnd* w)
                          {
                              static_cast<CComboBox*>(w->GetDlgItem(IDC_REDLINE_WIDTH))->SetCurSel(4);
                              // The colour the palette of the colour button gives.
                              auto* colour = dynamic_cast<CColorButton*>(
                                  CWnd::FromHandlePermanent(w->GetDlgItem(IDC_REDLINE_COLOR)->m_hWnd));
                              ASSERT_NE(colour, nullptr);
                              colour->SetColor(redline);
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    // Map Grid Options: lines every 20 m, aligned on a point picked in Point Select.
    CMapGrid& grid = GetMapApp().m_MapGrid;
    grid.m_bShow = false; // the point is picked away from the data, wherever the grid lines fall
    grid.m_nStyle = 1;
    grid.m_bShowHorizontal = grid.m_bShowVertical = true;
    grid.m_nSpacingMode = 1;
    grid.m_dUserSpacing = 20.0;
    grid.m_nMaxLines = 50;
    grid.m_color = RGB(0, 200, 0);
    grid.m_nWidth = 1;
    grid.m_bMinZoomOn = grid.m_bMaxZoomOn = false;
    grid.m_bRotate = false;
    grid.m_nAlignment = 0;
    Command(32827);
    Settle();
    CPoint pick;
    ASSERT_TRUE(BlankPoint(pick, 12));
    grid.m_bShow = true;
    double px = 0, py = 0;
    map->DeviceToWorld(pick.x, pick.y, px, py);
    px += 0.37; // not on a pixel's corner nor on a multiple of the spacing
    py -= 0.61;
    const auto picked = Cs2csUtm10Inverse({{px, py}});
    ASSERT_EQ(picked.size(), 1u);
    CTestDriver::OnDialog(IDD_POINT_SELECT,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CPointSelectDlg*>(w);
                              dlg->m_Tabs.SelectPage(dlg->m_nTab[2]);
                              dlg->m_LocationPage.m_Position = CGeoPosition::FromGeographic(
                                  picked[0].first * M_PI / 180, picked[0].second * M_PI / 180, 0.0);
                              dlg->m_LocationPage.UpdateData(FALSE);
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CTestDriver::OnDialog(IDD_MAP_GRID,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CMapGridDlg*>(w);
                              CTestDriver::TapTab(w->GetDlgItem(1000), 2);
                              CTestDriver::PressButton(&dlg->m_align, IDC_GRID_ALIGN_CUSTOM);
                              CTestDriver::PressButton(&dlg->m_align, IDC_GRID_SELECT_POINT);
                              std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
                              CTestDriver::SaveSnapshot(w, ORVA_SNAPSHOT_DIR "/shell_grid_align.png");
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CTestDriver::OnDialog(IDD_MAP_LAYERS,
                          [](CWnd* w)
                          {
                              auto* d = static_cast<CMapLayersDlg*>(w);
                              for (int kind : {LAYER_ROW_REDLINING, LAYER_ROW_GRID})
                                  for (size_t i = 0; i < d->GetRows().size(); ++i)
                                      if (d->GetRows()[i].kind == kind)
                                      {
                                          d->SelectRow(static_cast<int>(i));
                                          d->OnLayerProperties();
                                          break;
                                      }
                              static_cast<CDialog*>(w)->EndDialog(IDOK);
                          });
    Command(ID_MAP_LAYERS);
    // OK applied the pages (a page that fails its check keeps the dialog open and applies none).
    EXPECT_EQ(app->m_RedliningWidth, 5);
    EXPECT_EQ(app->m_RedliningColor, redline);
    EXPECT_EQ(grid.m_nAlignment, 1);
    // The dialogs' coordinate edits round the position to their display precision.
    EXPECT_NEAR(grid.m_dAlignLat, picked[0].second, 1e-4);
    EXPECT_NEAR(grid.m_dAlignLon, picked[0].first, 1e-4);

    // Through the Log dialog and a restart, every setting holds.
    Command(ID_LOG_GPS);
    CancelLogDialog();
    Command(ID_LOG_POINT);
    EXPECT_TRUE(app->m_FollowLocation);
    EXPECT_EQ(app->m_RedliningWidth, 5);
    ASSERT_NO_FATAL_FAILURE(Restart());
    map = Map();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(app->m_FollowLocation);
    EXPECT_EQ(followChecked(ID_FOLLOW_GPS), 1);
    EXPECT_EQ(app->m_RedliningWidth, 5);
    EXPECT_EQ(app->m_RedliningColor, redline);
    EXPECT_TRUE(GetMapApp().m_MapGrid.m_bShow);
    EXPECT_EQ(GetMapApp().m_MapGrid.m_nAlignment, 1);
    EXPECT_NEAR(GetMapApp().m_MapGrid.m_dAlignLat, picked[0].second, 1e-4);
    EXPECT_NEAR(GetMapApp().m_MapGrid.m_dAlignLon, picked[0].first, 1e-4);
    // The grid point of the stored alignment point, by cs2cs.
    const auto aligned = Cs2csUtm10({{GetMapApp().m_MapGrid.m_dAlignLon, GetMapApp().m_MapGrid.m_dAlignLat}});
    ASSERT_EQ(aligned.size(), 1u);
    // Following would move the view with the walk.
    app->m_FollowLocation = false;
    map->ZoomToBox(
        [&]
        {
            CBoundingBox box;
            box.Set(px - 60, px + 60, py - 60, py + 60);
            return box;
        }());
    Settle();

    // A grid line runs through the picked point, each way.
    const CPoint at = map->WorldToDevice(aligned[0].first, aligned[0].second);
    const auto gridColour = [&](CPoint p)
    {
        for (int d = -1; d <= 1; ++d)
            if (Pixel(p + CPoint(d, 0)) == RGB(0, 200, 0) || Pixel(p + CPoint(0, d)) == RGB(0, 200, 0))
                return true;
        return false;
    };
    int onLines = 0;
    for (int k : {-15, -9, 9, 15})
        onLines += gridColour(at + CPoint(0, k)) + gridColour(at + CPoint(k, 0));
    EXPECT_EQ(onLines, 8) << at.x << "," << at.y;
    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    CTestDriver::SaveSnapshot(app->GetMainFrame(), ORVA_SNAPSHOT_DIR "/shell_grid_aligned.png");

    // A stroke in Freehand Redlining is 5 pixels wide, in the redlining colour.
    GetMapApp().m_MapGrid.m_bShow = false;
    Command(32871);
    Settle();
    CPoint from;
    ASSERT_TRUE(BlankPoint(from, 14));
    Command(32854);
    CTestDriver::StylusDown(map, from);
    for (int y = 2; y <= 40; y += 2)
        CTestDriver::StylusMove(map, from + CPoint(0, y));
    CTestDriver::StylusUp(map, from + CPoint(0, 40));
    Settle();
    const COLORREF pen = redline;
    int widest = 0;
    for (int y = 10; y <= 30; y += 5)
    {
        int width = 0;
        for (int x = -10; x <= 10; ++x)
            width += Pixel(from + CPoint(x, y)) == pen;
        widest = std::max(widest, width);
    }
    EXPECT_EQ(widest, 5);
    CTestDriver::SaveSnapshot(app->GetMainFrame(), ORVA_SNAPSHOT_DIR "/shell_redline_width.png");
}

TEST_F(MapSettingsRoad, GpsCursorIsDrawnWithFollowOffAndHighlightsStayOnTheirPointsWhenBarsOpen)
{
    if (!HaveCs2cs())
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    CMapControl* map = Map();
    ASSERT_NE(map, nullptr);
    app->m_FollowLocation = false;
    Command(32827);
    Settle();
    COrvaFieldView* view = View();
    double lat = 0, lon = 0, height = 0;
    int quality = 0;
    ASSERT_TRUE(
        PumpUntil([&] { return view->GetLastFix(lat, lon, height, quality); }, std::chrono::seconds(30)));

    // The blinking cross of the cursor, black, near where cs2cs puts the newest fix.
    const auto crossNear = [&](CPoint c)
    {
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx)
            {
                int black = 0;
                for (int k = 3; k <= 6; ++k)
                    for (const CPoint d : {CPoint(k, 0), CPoint(-k, 0), CPoint(0, k), CPoint(0, -k)})
                        black += Pixel(c + CPoint(dx, dy) + d) == RGB(0, 0, 0);
                if (black == 16)
                    return true;
            }
        return false;
    };
    bool seen = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!seen && std::chrono::steady_clock::now() < end)
    {
        CTestDriver::DispatchPending();
        if (!view->GetLastFix(lat, lon, height, quality))
            continue;
        const auto grid = Cs2csUtm10({{lon * 180 / M_PI, lat * 180 / M_PI}});
        if (grid.size() == 1)
            seen = crossNear(map->WorldToDevice(grid[0].first, grid[0].second));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(seen) << "the GPS cursor with Follow off";
    EXPECT_FALSE(app->m_FollowLocation);

    // A logged point away from the walk, selected with a tap in the Logged Data stylus mode.
    Command(32853);
    const CUdfPointRecord* target = nullptr;
    CPoint targetAt;
    std::vector<std::pair<double, double>> fixGrid = Cs2csUtm10({{lon * 180 / M_PI, lat * 180 / M_PI}});
    ASSERT_EQ(fixGrid.size(), 1u);
    const CPoint fixAt = map->WorldToDevice(fixGrid[0].first, fixGrid[0].second);
    CRect client;
    map->GetClientRect(&client);
    for (const auto& [id, f] : m_Doc->m_Features)
        for (POSITION p = f->m_Points.GetHeadPosition(); p && !target;)
        {
            const CUdfPointRecord* q = f->m_Points.GetNext(p);
            const auto g = Cs2csUtm10({{q->m_dLongitude * 180 / M_PI, q->m_dLatitude * 180 / M_PI}});
            if (g.size() != 1)
                continue;
            const CPoint d = map->WorldToDevice(g[0].first, g[0].second);
            CRect inner = client;
            inner.DeflateRect(40, 60);
            if (inner.PtInRect(d) && std::abs(d.x - fixAt.x) + std::abs(d.y - fixAt.y) > 80 &&
                q != m_Doc->GetLastPoint())
            {
                target = q;
                targetAt = d;
            }
        }
    ASSERT_NE(target, nullptr);
    CTestDriver::Tap(map, targetAt);
    Settle();
    ASSERT_NE(map->GetSelection(), nullptr);
    ASSERT_EQ(map->GetSelection()->m_pPointRecord, target);

    // The bars close and open again: the map changes size; the selection and the ring of the
    // last logged point are drawn where a full new drawing of the map puts them.
    const auto box = [&](CPoint c)
    {
        std::vector<COLORREF> pixels;
        for (int dy = -14; dy <= 14; ++dy)
            for (int dx = -14; dx <= 14; ++dx)
                pixels.push_back(Pixel(c + CPoint(dx, dy)));
        return pixels;
    };
    // The last logged point of this run (its ring is drawn over the map).
    app->m_AskForAttributes = false;
    app->m_AskForPointName = false;
    app->m_AskForLakeDepth = 0;
    CLogFeature treeFeature = NewPath();
    CUdfFeatureRecord* tree = treeFeature.Get();
    m_Doc->m_LogTarget.Reset();
    m_Doc->m_LogTarget.m_nMode = 1;
    ASSERT_NE(app->LogPointToFeature(treeFeature, target->m_dLatitude + 2e-6, target->m_dLongitude + 2e-6,
                                     10.0, 0, L"", 0, 1, 1, true, true, 0, 0),
              nullptr);
    EXPECT_TRUE(m_Doc->EndFeature(tree));
    const CUdfPointRecord* last = m_Doc->GetLastPoint();
    ASSERT_NE(last, nullptr);
    // The receiver stops: the blinking cursor would change the pictures compared below.
    ShellStopGps();
    Settle();
    for (UINT bar : {ID_TOGGLE_ZOOMBAR, ID_TOGGLE_MODEBAR})
    {
        SCOPED_TRACE(bar == ID_TOGGLE_ZOOMBAR ? "zoom bar" : "mode bar");
        Command(bar);
        Settle();
        Command(bar);
        Settle();
        const auto g = Cs2csUtm10({{target->m_dLongitude * 180 / M_PI, target->m_dLatitude * 180 / M_PI},
                                   {last->m_dLongitude * 180 / M_PI, last->m_dLatitude * 180 / M_PI}});
        ASSERT_EQ(g.size(), 2u);
        const CPoint selected = map->WorldToDevice(g[0].first, g[0].second);
        const CPoint ring = map->WorldToDevice(g[1].first, g[1].second);
        const auto shownSelected = box(selected), shownRing = box(ring);
        std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
        CTestDriver::SaveSnapshot(app->GetMainFrame(), ORVA_SNAPSHOT_DIR "/shell_bars_highlight.png");
        Command(32871); // Refresh: everything drawn anew for the map's present size
        Settle();
        EXPECT_TRUE(box(selected) == shownSelected) << selected.x << "," << selected.y;
        EXPECT_TRUE(box(ring) == shownRing) << ring.x << "," << ring.y;
    }
}

// A Path logged with a FeatLngth attribute, looked at in Logged Data Info with Feet(US) and a grid
// display: the Feature tab shows the length in feet. Its second vertex is moved with Edit (easting
// and northing typed in feet), then its first vertex re-ordered before the third row. The vertices
// follow what the dialogs said, and the length the project file holds afterwards is the cs2cs grid
// length of the new vertices in their new order.
TEST_F(DemoRoad, LoggedDataInfoShowsTheLengthInFeetAndKeepsItAfterEditAndReOrder)
{
    if (!HaveCs2cs())
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    // The feature-code editor gave Path a length attribute.
    CFeatureType* type = nullptr;
    ASSERT_TRUE(GetProjectApp().m_Features.Lookup(L"Path", type) && type);
    auto* lengthDef = new CAttributeDef;
    lengthDef->m_strName = L"FeatLngth";
    lengthDef->m_nKind = ATTR_KIND_NUMBER;
    lengthDef->m_nDecimals = 3;
    type->AddAttribute(lengthDef);

    CLogFeature pathFeature = NewPath();
    CUdfFeatureRecord* path = pathFeature.Get();
    auto* value = new CUdfAttributeRecord;
    value->m_strName = L"FeatLngth";
    value->m_strValue = L"Auto";
    value->m_nDecimals = 3;
    path->m_Attributes.AddTail(value);
    const double lat0 = 47.6, lon0 = -122.33, mLat = 1 / 111320.0,
                 mLon = 1 / (111320.0 * std::cos(lat0 * M_PI / 180));
    const std::vector<std::pair<double, double>> logged = {{lon0, lat0},
                                                           {lon0 + 40 * mLon, lat0},
                                                           {lon0 + 40 * mLon, lat0 + 30 * mLat},
                                                           {lon0 + 80 * mLon, lat0 + 30 * mLat}};
    m_Doc->m_LogTarget.Reset();
    m_Doc->m_LogTarget.m_nMode = 1;
    for (const auto& [lon, lat] : logged)
        ASSERT_NE(app->LogPointToFeature(pathFeature, lat * M_PI / 180, lon * M_PI / 180, 40.0, 0, L"V", 0, 1,
                                         1, true, true, 0, 0),
                  nullptr);
    EXPECT_TRUE(m_Doc->EndFeature(path));
    const std::vector<std::uint32_t> ids = PointIds(*path);
    ASSERT_EQ(ids.size(), 4u);

    app->m_Units = 1;    // Feet(US)
    app->m_CoordSys = 1; // Northing-Easting
    // Where the second vertex goes: 6 m east and 9 m south of where it was, typed in feet.
    const auto grid = Cs2csUtm10(logged);
    ASSERT_EQ(grid.size(), 4u);
    const double newE = grid[1].first + 6.0, newN = grid[1].second - 9.0;

    m_Answer = [](CMessageBoxDlg* box)
    {
        if (box->m_strText.Find(L"location will be changed") < 0)
            return false;
        CTestDriver::PressButton(box, IDC_MSG_YES);
        return true;
    };
    CString shownBefore, shownAfter;
    int edits = 0, reorders = 0;
    CTestDriver::OnDialog(IDD_EDIT_POINT_LOCATION,
                          [&](CWnd* w)
                          {
                              ++edits;
                              CString e, n;
                              e.Format(L"%.4f", newE * kUsFeetPerMetreDemo);
                              n.Format(L"%.4f", newN * kUsFeetPerMetreDemo);
                              CTestDriver::SetText(w, IDC_EDIT_LOC_EAST, e.GetString());
                              CTestDriver::SetText(w, IDC_EDIT_LOC_NORTH, n.GetString());
                              CTestDriver::PressButton(w, IDOK);
                          });
    CTestDriver::OnDialog(IDD_REORDER_POINTS,
                          [&](CWnd* w)
                          {
                              ++reorders;
                              auto* dlg = static_cast<CReorderPointsDlg*>(w);
                              // The third row: "The point will be inserted BEFORE this location."
                              ASSERT_TRUE(dlg->m_List.SelectPointById(CPointId(ids[2])));
                              CTestDriver::PressButton(w, IDOK);
                          });
    CTestDriver::OnDialog(IDD_LOGGED_DATA_INFO,
                          [&](CWnd* w)
                          {
                              auto* info = static_cast<CLoggedDataInfoDlg*>(w);
                              shownBefore = FeatureTabValue(info->m_FeaturePage.m_List, L"FeatLngth");
                              info->m_TabCtrl.SelectPage(1);
                              CPointInfoPage& points = info->m_PointPage;
                              TapRow(points.m_List, 1);
                              ASSERT_EQ(points.m_pCurrent ? points.m_pCurrent->m_nPointId.Value() : 0u,
                                        ids[1]);
                              CTestDriver::PressButton(&points, IDC_INFO_EDIT);
                              TapRow(points.m_List, 0);
                              ASSERT_EQ(points.m_pCurrent ? points.m_pCurrent->m_nPointId.Value() : 0u,
                                        ids[0]);
                              CTestDriver::PressButton(&points, IDC_INFO_ORDER);
                              shownAfter = FeatureTabValue(info->m_FeaturePage.m_List, L"FeatLngth");
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    ASSERT_TRUE(GetMapApp().showLoggedDataInfo);
    GetMapApp().showLoggedDataInfo(path, nullptr, true);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(reorders, 1);
    for (const CString& m : UnexpectedMessages())
        EXPECT_GE(m.Find(L"location will be changed"), 0) << Narrow(m);

    // The Feature tab: the length in feet, to the attribute's three decimals.
    std::wstring unit;
    EXPECT_NEAR(NumberAfter(shownBefore, L"", unit), Cs2csLength(logged) * kUsFeetPerMetreDemo, 0.005)
        << Narrow(shownBefore);
    EXPECT_EQ(unit, L"ft") << Narrow(shownBefore);
    // The first vertex now stands before the one that was third.
    EXPECT_EQ(PointIds(*path), (std::vector<std::uint32_t>{ids[1], ids[0], ids[2], ids[3]}));
    EXPECT_NEAR(NumberAfter(shownAfter, L"", unit), Cs2csLength(VerticesDeg(*path)) * kUsFeetPerMetreDemo,
                0.005)
        << Narrow(shownAfter);

    const std::uint32_t id = path->GetId().Value();
    const auto back = ExitAndReadBack();
    const CUdfFeatureRecord* line = back->FindFeature(CFeatureId(id));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(PointIds(*line), (std::vector<std::uint32_t>{ids[1], ids[0], ids[2], ids[3]}));
    const std::vector<std::pair<double, double>> vertices = VerticesDeg(*line);
    // The moved vertex is where its easting and northing were typed.
    const auto movedGrid = Cs2csUtm10({vertices[0]});
    ASSERT_EQ(movedGrid.size(), 1u);
    EXPECT_NEAR(movedGrid[0].first, newE, 1e-3);
    EXPECT_NEAR(movedGrid[0].second, newN, 1e-3);
    const CUdfAttributeRecord* stored = ValueNamed(line, L"FeatLngth");
    ASSERT_NE(stored, nullptr);
    EXPECT_NEAR(stored->m_dValue, Cs2csLength(vertices), 1e-3);
}

// Logged Data Info's Points tab names the current point's position as the display shows it:
// "Lat:" and "Long:" over latitude and longitude, "North:" and "East:" over the grid northing and
// easting (which are cs2cs's for the point, in metres).
TEST_F(DemoRoad, PointsTabCaptionsFollowTheCoordinateDisplay)
{
    if (!HaveCs2cs())
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    CUdfFeatureRecord* tree = LastLogged(L"Tree");
    ASSERT_NE(tree, nullptr);
    const CUdfPointRecord* point = tree->m_Points.GetTail();
    const auto grid = Cs2csUtm10({{point->m_dLongitude * 180 / M_PI, point->m_dLatitude * 180 / M_PI}});
    ASSERT_EQ(grid.size(), 1u);
    app->m_Units = 0; // Meters
    struct Case
    {
        int coordSys;
        const wchar_t* north;
        const wchar_t* east;
    } cases[] = {{0, L"Lat:", L"Long:"}, {1, L"North:", L"East:"}, {0, L"Lat:", L"Long:"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.coordSys);
        app->m_CoordSys = c.coordSys;
        CString north, east, northValue, eastValue;
        CTestDriver::OnDialog(
            IDD_LOGGED_DATA_INFO,
            [&](CWnd* w)
            {
                auto* info = static_cast<CLoggedDataInfoDlg*>(w);
                CPointInfoPage& page = info->m_PointPage;
                ASSERT_EQ(info->m_TabCtrl.GetCurSel(), 1);
                // Shown on the screen: the captions take their text as they paint.
                page.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                CTestDriver::DispatchPending();
                north = CTestDriver::GetText(&page, IDC_NORTHING_CAPTION);
                east = CTestDriver::GetText(&page, IDC_EASTING_CAPTION);
                northValue = CTestDriver::GetText(&page, IDC_POS_LATITUDE);
                eastValue = CTestDriver::GetText(&page, IDC_POS_LONGITUDE);
                std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
                CTestDriver::SaveSnapshot(w, (std::string(ORVA_SNAPSHOT_DIR "/shell_points_tab_") +
                                              std::to_string(c.coordSys) + ".png")
                                                 .c_str());
                w->SendMessage(WM_COMMAND, IDCANCEL, 0);
            });
        ASSERT_TRUE(GetMapApp().showLoggedDataInfo);
        GetMapApp().showLoggedDataInfo(tree, point, false);
        EXPECT_EQ(north, CString(c.north)) << Narrow(north);
        EXPECT_EQ(east, CString(c.east)) << Narrow(east);
        if (c.coordSys == 1)
        {
            std::wstring unit;
            EXPECT_NEAR(NumberAfter(northValue, L"", unit), grid[0].second, 0.01) << Narrow(northValue);
            EXPECT_NEAR(NumberAfter(eastValue, L"", unit), grid[0].first, 0.01) << Narrow(eastValue);
        }
    }
}

// Log at's Point Select, Map page: Logged Data Info opened from a point picked on that map shows
// the data read-only, the delete and edit buttons of both tabs grey.
TEST_F(DemoRoad, PointSelectMapPageOpensLoggedDataInfoReadOnly)
{
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    CUdfFeatureRecord* tree = LastLogged(L"Tree");
    ASSERT_NE(tree, nullptr);
    int infos = 0;
    std::map<int, bool> enabled;
    CTestDriver::OnDialog(IDD_LOGGED_DATA_INFO,
                          [&](CWnd* w)
                          {
                              ++infos;
                              auto* info = static_cast<CLoggedDataInfoDlg*>(w);
                              for (const int button : {IDC_INFO_DELETE, IDC_INFO_EDIT, IDC_INFO_GOTO})
                                  enabled[button] = info->m_FeaturePage.GetDlgItem(button)->IsWindowEnabled();
                              for (const int button : {IDC_INFO_DELETE, IDC_INFO_EDIT})
                                  enabled[-button] = info->m_PointPage.GetDlgItem(button)->IsWindowEnabled();
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    CTestDriver::OnDialog(IDD_POINT_SELECT,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CPointSelectDlg*>(w);
                              ASSERT_GE(dlg->m_nTab[3], 0);
                              dlg->m_Tabs.SelectPage(dlg->m_nTab[3]);
                              CMapControl& map = dlg->m_MapPage.m_Map;
                              map.SetSelection(CGeoPosition::FromPointRecord(tree->m_Points.GetHead()));
                              // The map's info command on the selected point.
                              map.SendMessage(WM_COMMAND, 32984, 0);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_AT, 0);
    ASSERT_EQ(infos, 1);
    for (const auto& [button, on] : enabled)
        EXPECT_FALSE(on) << "button " << button;
}

// Log by Interval by distance: 15 typed over the stored 10 m stays in the field while fixes come
// in, and the vertices are 15 m apart on the walk (cs2cs: at least 15 m, less than 15 m and one
// 3.1 m step of the walk), also after the first point's warning that emulation is on stayed open
// while the walk went on (measured from the first point, not from where the walk was when the
// warning closed, unless that was further). While paused, Total Dist. stays where logging left it. Closed,
// the line stays the feature in progress, for Add to or End Feature.
TEST_F(DemoRoad, TypedDistanceIntervalIsKeptAndTotalDistanceRestsWhilePaused)
{
    if (!HaveCs2cs())
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    app->WriteProfileInt(L"Persist", L"IntervalType", 1);
    app->WriteProfileString(L"Persist", L"IntervalDistS", L"10.0");
    CLogFeature pathFeature = NewPath();
    CUdfFeatureRecord* path = pathFeature.Get();
    m_Doc->m_LogTarget.Reset();
    m_Doc->m_LogTarget.m_nMode = 1;
    CString typedAfterFixes, totalAtPause, totalLater;
    int points = 0;
    ReadFirstEmulationWarningSlowly();
    CTestDriver::OnDialog(IDD_LOG_INTERVAL,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CLogByIntervalDlg*>(w);
                              m_IntervalDlg = dlg;
                              PumpUntil([&] { return dlg->m_bGpsValid != 0; }, std::chrono::seconds(20));
                              CTestDriver::SetText(w, IDC_INT_VALUE, L"15");
                              // A few fixes come in while the user reaches for Start.
                              const auto afterFixes = [&](int count)
                              {
                                  for (int i = 0; i < count; ++i)
                                  {
                                      const double lat = dlg->m_CurLat;
                                      PumpUntil([&] { return dlg->m_CurLat != lat; },
                                                std::chrono::seconds(10));
                                  }
                              };
                              afterFixes(3);
                              typedAfterFixes = CTestDriver::GetText(w, IDC_INT_VALUE);
                              CTestDriver::PressButton(w, IDC_INT_START);
                              PumpUntil([&] { return dlg->m_nPoints >= 4; }, std::chrono::seconds(90));
                              CTestDriver::PressButton(w, IDC_INT_PAUSE);
                              points = dlg->m_nPoints;
                              totalAtPause = CTestDriver::GetText(w, IDC_INT_TOTAL);
                              afterFixes(4);
                              totalLater = CTestDriver::GetText(w, IDC_INT_TOTAL);
                              m_IntervalDlg = nullptr;
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    CLogByIntervalDlg dlg(std::move(pathFeature), L"P1", app->GetMainFrame());
    dlg.DoModal();
    EXPECT_EQ(typedAfterFixes, CString(L"15"));
    ASSERT_GE(points, 4);
    EXPECT_FALSE(totalAtPause.IsEmpty());
    EXPECT_EQ(totalLater, totalAtPause) << "Total Dist. rests while logging is paused";
    // Closing leaves the line open: logging may take it up again until End Feature ends it.
    EXPECT_EQ(static_cast<int>(m_Doc->m_LogTarget.m_nMode), 2);
    EXPECT_EQ(m_Doc->m_LogTarget.m_pFeature, path);
    EXPECT_NE(std::find(m_Doc->m_OpenFeatures.begin(), m_Doc->m_OpenFeatures.end(), path),
              m_Doc->m_OpenFeatures.end());
    EXPECT_EQ(path->m_pEndRecord, nullptr);
    EXPECT_EQ(app->GetProfileString(L"Persist", L"IntervalDistS", L""), CString(L"15.000000"));

    const std::uint32_t id = path->GetId().Value();
    const auto back = ExitAndReadBack();
    const CUdfFeatureRecord* line = back->FindFeature(CFeatureId(id));
    ASSERT_NE(line, nullptr);
    std::vector<std::pair<double, double>> places = VerticesDeg(*line);
    const size_t vertices = places.size();
    ASSERT_GE(vertices, 4u);
    places.push_back(m_WarningClosedAt);
    const auto grid = Cs2csUtm10(places);
    ASSERT_EQ(grid.size(), places.size());
    const auto apart = [&](size_t a, size_t b)
    { return std::hypot(grid[a].first - grid[b].first, grid[a].second - grid[b].second); };
    for (size_t i = 1; i < vertices; ++i)
    {
        // The run measures from the first point once its warning has closed: the second point
        // comes at the first fix after that, if the walk had already gone further.
        const double reach = i == 1 ? std::max(15.0, apart(0, vertices)) : 15.0;
        EXPECT_GE(apart(i, i - 1), 15.0 - 0.01) << "segment " << i;
        EXPECT_LT(apart(i, i - 1), reach + 3.2) << "segment " << i;
    }
}

// The demo's Pond depths show two decimals (range 0 to 100). Changed in the Attributes dialog of
// Logged Data Info: a depth above the range is refused with the range message and the dialog
// stays; 1.755, in range with three decimals, is taken, and the project file holds 1.755 with the
// attribute's two decimals.
TEST_F(DemoRoad, DepthWithMoreDecimalsThanTheAttributeShowsIsTakenAndOneOutOfRangeRefused)
{
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    CFeatureType* type = nullptr;
    ASSERT_TRUE(GetProjectApp().m_Features.Lookup(L"Pond", type) && type);
    const CAttributeDef* depthDef = type->FindAttribute(L"Depth");
    ASSERT_NE(depthDef, nullptr);
    EXPECT_EQ(depthDef->m_nDecimals, 2u);
    CUdfFeatureRecord* pond = nullptr;
    for (const auto& [id, f] : m_Doc->m_Features)
        if (f->m_strName == L"Pond")
            pond = f;
    ASSERT_NE(pond, nullptr);
    ASSERT_NE(ValueNamed(pond, L"Depth"), nullptr);
    EXPECT_DOUBLE_EQ(ValueNamed(pond, L"Depth")->m_dValue, 2.5);
    EXPECT_EQ(ValueNamed(pond, L"Depth")->m_nDecimals, 2);

    m_Answer = [](CMessageBoxDlg* box)
    {
        if (box->m_strText.Find(L"change the attribute values") < 0)
            return false;
        CTestDriver::PressButton(box, IDC_MSG_YES);
        return true;
    };
    CString shown;
    std::vector<bool> openAfterOk;
    CTestDriver::OnDialog(IDD_ATTRIBUTES,
                          [&](CWnd* w)
                          {
                              CAttributeForm& form = static_cast<CAttributesDlg*>(w)->m_Form;
                              CWnd* depth = form.FindControl(L"Depth");
                              ASSERT_NE(depth, nullptr);
                              depth->GetWindowText(shown);
                              for (const wchar_t* typed : {L"100.5", L"1.755"})
                              {
                                  depth->SetWindowText(typed);
                                  w->SendMessage(WM_COMMAND, IDOK, 0);
                                  openAfterOk.push_back(static_cast<CDialog*>(w)->ContinueModal() != FALSE);
                              }
                              if (static_cast<CDialog*>(w)->ContinueModal())
                                  static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    CTestDriver::OnDialog(IDD_LOGGED_DATA_INFO,
                          [&](CWnd* w)
                          {
                              auto* info = static_cast<CLoggedDataInfoDlg*>(w);
                              CTestDriver::PressButton(&info->m_FeaturePage, IDC_INFO_EDIT);
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    GetMapApp().showLoggedDataInfo(pond, nullptr, true);
    EXPECT_EQ(shown, CString(L"2.50"));
    EXPECT_EQ(openAfterOk, (std::vector<bool>{true, false}));
    const std::vector<CString> messages = UnexpectedMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], CString(L"Please enter a value between 0.000000 and 100.000000."));
    EXPECT_EQ(std::count(messages.begin(), messages.end(), messages[0]), 1) << "1.755 is taken";

    const std::uint32_t id = pond->GetId().Value();
    const auto back = ExitAndReadBack();
    const CUdfFeatureRecord* stored = back->FindFeature(CFeatureId(id));
    ASSERT_NE(stored, nullptr);
    const CUdfAttributeRecord* depthValue = ValueNamed(stored, L"Depth");
    ASSERT_NE(depthValue, nullptr);
    EXPECT_EQ(depthValue->m_dValue, 1.755);
    EXPECT_EQ(depthValue->m_nDecimals, 2);
}

// A vertex of a line logged with GPS fixes dragged on the view's map with Feature Editing: it is
// moved as a manual entry, and the line's FeatMethod becomes the weakest quality of its points,
// "Manual Entry".
TEST_F(DemoRoad, DraggedVertexMakesTheMethodOfItsLineManualEntry)
{
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    CLogFeature pathFeature = NewPath();
    CUdfFeatureRecord* path = pathFeature.Get();
    auto* method = new CUdfAttributeRecord;
    method->m_strName = L"FeatMethod";
    method->m_strValue = L"Auto";
    path->m_Attributes.AddTail(method);
    const double lat0 = 47.6002, lon0 = -122.3302, step = 40.0 / 111320.0;
    m_Doc->m_LogTarget.Reset();
    m_Doc->m_LogTarget.m_nMode = 1;
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(app->LogPointToFeature(pathFeature, (lat0 + (i % 2) * step) * M_PI / 180,
                                         (lon0 + i * step) * M_PI / 180, 40.0, 0, L"V", 0, 1, 1, true, true,
                                         0, 0),
                  nullptr);
    EXPECT_TRUE(m_Doc->EndFeature(path));
    ASSERT_EQ(ValueNamed(path, L"FeatMethod")->m_strValue, CString(L"GPS"));

    auto* map = static_cast<CMapControl*>(View()->GetMapControl());
    ASSERT_NE(map, nullptr);
    app->m_EditMovesVertex = true;
    map->ZoomToFeature(path);
    CTestDriver::DispatchPending();
    map->UpdateWindow();
    map->SendMessage(WM_COMMAND, 32855, 0);
    CUdfPointRecord* middle = path->m_Points.GetAt(path->m_Points.FindIndex(1));
    CGeoPosition at = CGeoPosition::FromPointRecord(middle);
    const CPoint press = map->GetTransformer().WorldToDevice(at.GetX(), at.GetY());
    CTestDriver::Tap(map, press);
    CTestDriver::DispatchPending();
    ASSERT_NE(map->GetSelection(), nullptr);
    ASSERT_EQ(map->GetSelection()->m_pPointRecord, middle);
    const CPoint release(press.x + 25, press.y + 15);
    CTestDriver::StylusDown(map, press);
    for (int i = 1; i <= 5; ++i)
        CTestDriver::StylusMove(map, CPoint(press.x + 5 * i, press.y + 3 * i));
    CTestDriver::StylusUp(map, release);
    CTestDriver::DispatchPending();
    EXPECT_EQ(middle->m_nQuality, 4) << "the dragged vertex is a manual entry";
    EXPECT_EQ(ValueNamed(path, L"FeatMethod")->m_strValue, CString(L"Manual Entry"));
}

namespace
{
// Picks the entry of that text in a list of a Settings page, as the user taps it.
void ChooseListEntry(CWnd* page, int id, const wchar_t* text)
{
    auto* list = static_cast<CComboBox*>(page->GetDlgItem(id));
    ASSERT_NE(list, nullptr);
    const int at = list->FindStringExact(-1, text);
    ASSERT_GE(at, 0) << Narrow(text);
    list->SetCurSel(at);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list->m_hWnd));
}

// The README's steps on the Receiver page of File > Settings...: the brand, the serial port, and
// "Emulation mode" unticked; then OK.
void ConnectReceiverInSettings(COrvaFieldApp* app, const wchar_t* brand, const wchar_t* port)
{
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [=](CWnd* w)
                          {
                              auto* d = static_cast<CMainSettingsDlg*>(w);
                              SelectPage(d, 6);
                              CWnd* page = &d->m_ReceiverPage;
                              ChooseListEntry(page, 1110, brand);
                              ChooseListEntry(page, 1018, port);
                              if (page->IsDlgButtonChecked(1155) == BST_CHECKED)
                                  CTestDriver::PressButton(page, 1155);
                              PressOk(w);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_SETTINGS, 0);
}

// A latitude or longitude in degrees as the status line writes it: degrees, minutes and seconds to
// two decimals, and the hemisphere.
std::wstring Dms(double degrees, wchar_t positive, wchar_t negative)
{
    const double a = std::fabs(degrees);
    int d = static_cast<int>(a);
    int m = static_cast<int>((a - d) * 60);
    long hundredths = std::lround(((a - d) * 60 - m) * 60 * 100);
    if (hundredths == 6000)
    {
        hundredths = 0;
        if (++m == 60)
        {
            m = 0;
            ++d;
        }
    }
    wchar_t text[64];
    std::swprintf(text, 64, L"%d\u00B0%02d'%02ld.%02ld\" %lc", d, m, hundredths / 100, hundredths % 100,
                  degrees < 0 ? negative : positive);
    return text;
}
} // namespace

// The README's "Connecting a receiver or a laser", followed on the demo that ./run.sh prepares: the
// program starts with ORVA_COM3 naming a pseudo-terminal on which a receiver sends its sentences;
// on the Receiver page the user picks the brand "Other", "COM 3" and unticks "Emulation mode".
// The positions the receiver sends reach the status line. The receiver is a real Navika-100's
// capture, and the positions expected are gpsd's readings of it.
TEST_F(DemoRoad, ReceiverNamedByOrvaCom3DeliversItsPositionsToTheStatusLine)
{
    const std::string dir = std::string(ORVA_SHARED_TESTDATA) + "/nmea/";
    const std::vector<std::string> sentences =
        gpsdcapture::CaptureLines(gpsdcapture::ReadFile(dir + "navika-100-fix.log"));
    const std::vector<gpsdcapture::GpsdFix> gpsd =
        gpsdcapture::ReadGpsdFixes(gpsdcapture::ReadFile(dir + "navika-100-fix.log.chk"));
    if (sentences.empty() || gpsd.empty())
        GTEST_SKIP() << "the receiver captures are not in " << dir;
    // ORVA_COM3=<the pseudo-terminal> ./run.sh
    devtest::PtyPeer receiver(3);
    ASSERT_TRUE(receiver.Ok());
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    ASSERT_EQ(app->GetProfileInt(L"Persist", L"Emulation", 0), 1u) << "the demo plays its emulation log";
    ASSERT_TRUE(app->m_ShowStatusLine);
    ASSERT_EQ(app->m_CoordSys, 0) << "the demo's status line shows latitude and longitude";

    ConnectReceiverInSettings(app.get(), L"Other", L"COM 3");
    EXPECT_EQ(app->GetProfileInt(L"Persist", L"Emulation", 1), 0u);
    EXPECT_EQ(app->m_ReceiverPort, 3);

    // The capture stands still to a few millionths of a degree: every fix reads the same on the
    // status line.
    const std::wstring lat = Dms(gpsd.back().lat, L'N', L'S'), lon = Dms(gpsd.back().lon, L'E', L'W');
    for (const auto& fix : gpsd)
        ASSERT_EQ(Dms(fix.lat, L'N', L'S') + Dms(fix.lon, L'E', L'W'), lat + lon);
    size_t next = 0;
    const bool shown = PumpUntil(
        [&]
        {
            // The receiver's lines one after another, round the capture, as it sends them.
            receiver.Send(sentences[next++ % sentences.size()]);
            const std::wstring line = View()->GetPositionText().Str();
            return line.find(lat) != std::wstring::npos && line.find(lon) != std::wstring::npos;
        },
        std::chrono::seconds(60));
    EXPECT_TRUE(shown) << "the status line shows " << Narrow(View()->GetPositionText()) << ", not "
                       << Narrow(CString((lat + L" " + lon).c_str()));
    // The position behind the line is one that gpsd read in the capture.
    double fixLat = 0, fixLon = 0, height = 0;
    int quality = 0;
    ASSERT_TRUE(View()->GetLastFix(fixLat, fixLon, height, quality));
    EXPECT_TRUE(std::any_of(gpsd.begin(), gpsd.end(),
                            [&](const gpsdcapture::GpsdFix& fix)
                            {
                                return std::fabs(fixLat * 180 / M_PI - fix.lat) < 1e-9 &&
                                       std::fabs(fixLon * 180 / M_PI - fix.lon) < 1e-9;
                            }))
        << fixLat * 180 / M_PI << " " << fixLon * 180 / M_PI;
    EXPECT_TRUE(UnexpectedMessages().empty()) << Narrow(UnexpectedMessages().front());
    // The run ends while the receiver is still there.
    Exit();
}

// A receiver port that cannot be opened: the program's message is its own fixed text, and the
// standard error stream names the host device that was tried and why it did not open.
TEST_F(DemoRoad, ReceiverPortThatCannotBeOpenedNamesTheDeviceTriedOnStandardError)
{
    const std::string device = std::filesystem::temp_directory_path() / "orva-no-receiver-here";
    setenv("ORVA_COM4", device.c_str(), 1);
    const std::unique_ptr<const char, void (*)(const char*)> unset("ORVA_COM4",
                                                                   [](const char* v) { unsetenv(v); });
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    StderrCapture err;
    ASSERT_TRUE(err.Ok());
    ConnectReceiverInSettings(app.get(), L"Other", L"COM 4");
    ASSERT_EQ(UnexpectedMessages().size(), 1u);
    EXPECT_EQ(UnexpectedMessages()[0],
              CString(L"Unable to communicate with the GPS receiver!\n\nPlease check your settings and your "
                      L"connections."));
    EXPECT_NE(err.Text().find("serial port COM4: cannot open " + device +
                              " (named by ORVA_COM4): No such file or directory\n"),
              std::string::npos)
        << err.Text();
}

// ---- Closing the program from any screen ----------------------------------------------------------

#ifdef ORVA_HAVE_SDL
namespace
{
class CloseRoad;

// One box of the program that is up when the desktop closes the program: what the road needs
// before the program starts, and what brings the box up once it runs.
struct CloseCase
{
    const char* name;
    void (CloseRoad::*prepare)();
    void (CloseRoad::*open)();
};

void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr int kCloseReceiverPort = 71;
constexpr int kCloseLaserPort = 72;

// The program on the demo device root with its display on SDL's dummy video driver: the close
// request comes as the desktop sends it, an SDL window-close event for the program's window.
class CloseRoad : public DemoRoad, public ::testing::WithParamInterface<CloseCase>
{
public:
    void SetUp() override
    {
        DemoRoad::SetUp();
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_TRUE(AfxStartDisplay("sdl", 1)) << "SDL's dummy video driver did not start";
    }
    void TearDown() override
    {
        DemoRoad::TearDown();
        AfxStopDisplay();
        ::unsetenv("SDL_VIDEODRIVER");
    }

    // The window system's close button of the program's window.
    static void CloseAsTheDesktopDoes()
    {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.windowID = AfxGetDisplayWindowId();
        ev.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&ev);
    }
    // The box is up: what the project holds now is noted, and the desktop closes the program.
    void CloseWhileUp()
    {
        NoteProject();
        m_bCloseSent = true;
        CloseAsTheDesktopDoes();
    }
    void NoteProject()
    {
        m_Points.clear();
        if (COrvaFieldDoc* doc = app->GetActiveDoc())
            for (const auto& [id, feature] : doc->m_Features)
                m_Points[feature->GetId()] = static_cast<int>(feature->m_Points.GetCount());
    }
    // A message box of the program whose text holds this: the close comes while it is up.
    void CloseAtMessage(const wchar_t* text)
    {
        m_Answer = [this, wanted = std::wstring(text)](CMessageBoxDlg* box)
        {
            if (box->m_strText.Find(wanted.c_str()) < 0)
                return false;
            ++m_nBoxes;
            if (!m_bRunning)
                return false;
            CloseWhileUp();
            return true;
        };
    }
    void CloseAtDialog(UINT templateId)
    {
        CTestDriver::OnDialog(templateId,
                              [this](CWnd*)
                              {
                                  ++m_nBoxes;
                                  CloseWhileUp();
                              });
    }
    void Post(UINT command) { app->GetMainFrame()->PostMessage(WM_COMMAND, command, 0); }

    // ---- The roads ----
    void Nothing() {}

    // Log > Log a Point > Log Now: the point is logged, and the warning that it was emulated is up.
    void LogNowUnderTheEmulationWarning()
    {
        app->m_AskForAttributes = false;
        app->m_AskForPointName = false;
        app->m_EpochCount = 1;
        CTestDriver::OnDialog(IDD_LOG,
                              [](CWnd* w)
                              {
                                  auto* dlg = static_cast<CLogDlg*>(w);
                                  ASSERT_TRUE(PumpUntil([&]
                                                        { return dlg->m_Averager.m_nEpochsAveraged >= 1; },
                                                        std::chrono::seconds(30)));
                                  CTestDriver::PressButton(w, IDC_LOG_NOW);
                              });
        CloseAtMessage(L"GPS Emulation is turned on");
        Post(ID_LOG_POINT);
    }
    void Settings()
    {
        CloseAtDialog(IDD_SETTINGS);
        Post(ID_SETTINGS);
    }
    // Log a Point asks for the feature to log first: its list is up.
    void FeatureList()
    {
        app->m_AskForAttributes = true;
        CloseAtDialog(IDD_SELECT_FEATURE);
        Post(ID_LOG_POINT);
    }
    // The demo's way points with one more in the next zone to the east: the first paint of the
    // map, zoomed to everything, meets positions in two zones of the automatic UTM setting.
    void WaypointInTheNextZone()
    {
        // A new run of the program warns again, whatever an earlier run of this process chose.
        AutoZoneWarning = true;
        m_PrepareRoot = []
        {
            CPointTextFile file;
            file.SetCoordinateFormat(0);
            ASSERT_TRUE(file.Create(L"\\Built-in Storage\\ORVA\\Demo.WAY"));
            const double deg = M_PI / 180;
            EXPECT_TRUE(file.WritePoint(47.6 * deg, -122.33 * deg, 40.0, L"Gate", L"Park entrance", 34));
            EXPECT_TRUE(file.WritePoint(47.6 * deg, -116.9 * deg, 40.0, L"Far", L"Across the range", 34));
            file.Close();
        };
    }
    void ZoneWarningOfTheFirstPaint()
    {
        const wchar_t* warning = L"more than one UTM zone";
        CloseAtMessage(warning);
        // On a slow build the first paint can come while the start is still pumping, before this
        // road answers: that box went by the default answer. The next paint that meets both
        // zones warns again.
        for (const CString& m : m_Messages)
            if (m.Find(warning) >= 0)
            {
                View()->GetMap()->Invalidate();
                break;
            }
    }
    // A receiver on a pseudo-terminal sends a fix and falls silent; the 20-second watchdog fires.
    void NoGpsData()
    {
        ASSERT_TRUE(m_Receiver.Ok());
        app->m_NoGps = false;
        app->m_GpsEngine.m_bEmulate = false;
        app->m_ReceiverBrand = L"Other";
        app->m_ReceiverPort = kCloseReceiverPort;
        ASSERT_TRUE(app->ActivateGpsReceiver());
        app->m_GpsEngine.m_bGotData = false;
        m_Receiver.Send("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
        ASSERT_TRUE(PumpUntil([&] { return app->m_GpsEngine.m_bGotData.load(); }, std::chrono::seconds(20)));
        CloseAtDialog(IDD_NO_GPS_DATA);
        // The watchdog's own timer message, as it comes 20 seconds after the last data.
        app->GetMainFrame()->PostMessage(WM_TIMER, 666, 0);
    }
    // The emulation log stops at a pause line with a text for the user, a few fixes into the walk.
    void PauseLineInTheEmulationLog()
    {
        m_EditEmulation = [](const std::string& path)
        {
            std::ifstream in(path);
            std::vector<std::string> lines;
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            in.close();
            lines.insert(lines.begin() + std::min<size_t>(16, lines.size()),
                         "QNV PAUSE,Walk to the gate now");
            std::ofstream out(path, std::ios::trunc);
            for (const std::string& line : lines)
                out << line << "\n";
        };
    }
    void GpsNotice() { CloseAtMessage(L"Walk to the gate now"); }
    // Log > Log by Interval / Offset asks for the offset first.
    void IntervalOffset()
    {
        CloseAtDialog(IDD_LINE_OFFSET);
        Post(ID_LOG_INTERVAL_OFFSET);
    }
    // Height of Object's Shot waits for a laser that never answers.
    void LaserWait()
    {
        ASSERT_TRUE(m_Laser.Ok());
        app->m_LaserPort = kCloseLaserPort;
        app->m_LaserBrand = 0;
        app->m_LaserBaud = 4800;
        app->m_LaserBluetooth = false;
        app->m_NoLaser = false;
        CTestDriver::OnDialog(
            IDD_HEIGHT,
            [this](CWnd* w)
            {
                ++m_nBoxes;
                NoteProject();
                m_bCloseSent = true;
                // The wait is the second loop, over the dialog's: the desktop
                // closes the program once it runs.
                std::thread desktop(
                    []
                    {
                        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                        while (AfxModalLoopDepth() < 2 && std::chrono::steady_clock::now() < end)
                            std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        CloseAsTheDesktopDoes();
                    });
                CTestDriver::PressButton(&static_cast<CHeightDlg*>(w)->m_ShotsPage, IDC_HT_SHOT1);
                desktop.join();
            });
        Post(ID_HEIGHT_OF_OBJECT);
    }

    bool m_bRunning = false;
    std::atomic<bool> m_bCloseSent{false};
    // How often the box came up (before the program ran, too).
    int m_nBoxes = 0;
    // The points of each feature of the project (by id) when the close came.
    std::map<CFeatureId, int> m_Points;
    devtest::PtyPeer m_Receiver{kCloseReceiverPort};
    devtest::PtyPeer m_Laser{kCloseLaserPort};
};

const CloseCase kCloseCases[] = {
    {"EmulationWarningUnderLogNow", &CloseRoad::Nothing, &CloseRoad::LogNowUnderTheEmulationWarning},
    {"Settings", &CloseRoad::Nothing, &CloseRoad::Settings},
    {"FeatureList", &CloseRoad::Nothing, &CloseRoad::FeatureList},
    {"ZoneWarningOnTheFirstPaint", &CloseRoad::WaypointInTheNextZone, &CloseRoad::ZoneWarningOfTheFirstPaint},
    {"NoGpsData", &CloseRoad::Nothing, &CloseRoad::NoGpsData},
    {"GpsNotice", &CloseRoad::PauseLineInTheEmulationLog, &CloseRoad::GpsNotice},
    {"IntervalOffset", &CloseRoad::Nothing, &CloseRoad::IntervalOffset},
    {"LaserWait", &CloseRoad::Nothing, &CloseRoad::LaserWait},
};
} // namespace

// The desktop closes the program while a box is up: every handler returns, the program ends,
// a setting changed in the run is there after a restart, and the project file reads back whole
// (with every point it held when the close came).
TEST_P(CloseRoad, TheProgramEndsAndKeepsItsSettingsAndProject)
{
    const CloseCase& road = GetParam();
    (this->*road.prepare)();
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    const CString project = m_Doc->m_UdfFile.m_strPath;
    // A setting changed in this run: the program's exit stores it.
    app->m_Operator = L"Closed from a box";
    m_bRunning = true;
    ASSERT_NO_FATAL_FAILURE((this->*road.open)());
    // Should the box never come, the desktop closes the program after three minutes all the same,
    // so that the test ends (and fails below); on a machine whose every processor is busy with
    // other test programs, the start and the first paint can take a minute.
    std::atomic<bool> ended{false};
    std::thread patience(
        [&]
        {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(180);
            while (!ended && !m_bCloseSent && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!ended && !m_bCloseSent)
                CloseAsTheDesktopDoes();
        });
    app->Run();
    ended = true;
    patience.join();
    m_bExited = true;
    {
        // What did come, for a run where the box did not: each box's first line.
        std::string seen;
        for (const CString& m : m_Messages)
        {
            const int end = m.Find(L'\n');
            seen += "\n  " + Narrow(end < 0 ? m : m.Left(end));
        }
        EXPECT_TRUE(m_bCloseSent) << "the box did not come up; the zone warning is "
                                  << (AutoZoneWarning ? "on" : "off") << "; the boxes that came:" << seen;
    }
    EXPECT_EQ(m_nBoxes, 1) << "the box came up more than once";
    EXPECT_EQ(app->m_pMainWnd, nullptr) << "the program did not end";

    // A restart reads the settings from the device root.
    CloseProgram();
    RegReloadStore();
    app = std::make_unique<COrvaFieldApp>();
    app->AttachToCurrentThread();
    app->SetRegistryKey(L"Kelvanestromveldish");
    app->LoadSettings();
    EXPECT_EQ(app->m_Operator, CString(L"Closed from a box"));

    COrvaFieldDoc back;
    GetProjectApp().m_strProjectPath = project;
    ASSERT_TRUE(back.ReadProject());
    std::map<CFeatureId, int> read;
    for (const auto& [id, feature] : back.m_Features)
        read[feature->GetId()] = static_cast<int>(feature->m_Points.GetCount());
    EXPECT_EQ(read, m_Points);
}

INSTANTIATE_TEST_SUITE_P(AnyScreen, CloseRoad, ::testing::ValuesIn(kCloseCases),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

// ---- Closing the program while a script asks in a loop -------------------------------------------

namespace
{
// A main program that asks until the answer is Yes.
constexpr char kAskLoop[] = "quit = 0\ndo while quit = 0\nquit = ask(\"Stop now?\")\nloop\n";

// Where the script runs from: the start-up script of the program folder (run by the start-up,
// outside the message dispatch), or an entry of the scripts menu.
// How the close comes: the window's close button, or the end of the desktop session (SIGTERM).
struct ScriptCloseCase
{
    const char* name;
    bool startup;
    bool signal;
};

void PrintTo(const ScriptCloseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScriptCloseRoad : public DemoRoad, public ::testing::WithParamInterface<ScriptCloseCase>
{
public:
    // SIGTERM closes the program as its entry point arranges; the signal ends this test program
    // again as before once the roads are done.
    static void SetUpTestSuite() { AfxCloseOnSessionEnd(); }
    static void TearDownTestSuite() { ::signal(SIGTERM, SIG_DFL); }
    void SetUp() override
    {
        DemoRoad::SetUp();
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_TRUE(AfxStartDisplay("sdl", 1)) << "SDL's dummy video driver did not start";
    }
    void TearDown() override
    {
        DemoRoad::TearDown();
        AfxStopDisplay();
        ::unsetenv("SDL_VIDEODRIVER");
    }
};

const ScriptCloseCase kScriptCloseCases[] = {{"ScriptsMenuWindowClose", false, false},
                                             {"StartupScriptWindowClose", true, false},
                                             {"ScriptsMenuSigterm", false, true},
                                             {"StartupScriptSigterm", true, true}};
} // namespace

// The desktop closes the program while a script's main program waits in its question, asked in a
// loop: the question comes up once, the script ends, the program ends, and a setting changed in
// the run is there after a restart.
TEST_P(ScriptCloseRoad, TheCloseEndsTheScriptAndTheProgramWithItsSettings)
{
    const bool startup = GetParam().startup;
    const bool signal = GetParam().signal;
    m_PrepareRoot = [startup]
    {
        const std::filesystem::path folder = std::filesystem::path(std::getenv("ORVA_ROOT")) /
                                             "Program Files" /
                                             std::filesystem::read_symlink("/proc/self/exe").filename();
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.path().extension() == ".bas")
                std::filesystem::remove(entry.path());
        if (startup)
            std::ofstream(folder / "startup.bas") << kAskLoop;
        else
            std::ofstream(folder / "asker.bas") << "rem toolmenu=Ask\n" << kAskLoop;
    };
    int boxes = 0;
    std::atomic<bool> closeSent{false};
    CTestDriver::OnText(
        L"Stop now?",
        [&](CWnd* box)
        {
            ++boxes;
            if (boxes > 20)
            {
                // The close did not end the script: Yes ends it, so that the test ends (and fails).
                CTestDriver::PressButton(box, IDYES);
                return;
            }
            if (!closeSent)
            {
                // A setting changed in this run: the program's exit stores it.
                if (!startup)
                    app->m_Operator = L"Closed from a script";
                closeSent = true;
                if (signal)
                    ::kill(::getpid(), SIGTERM);
                else
                    CloseRoad::CloseAsTheDesktopDoes();
            }
        },
        0);
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    // The start-up script's close waits for the start-up, which opens the project afterwards (with
    // the project's operator): the setting is changed once the start-up is done.
    if (startup)
        app->m_Operator = L"Closed from a script";
    else
    {
        ASSERT_EQ(app->m_ScriptFiles.size(), 1u);
        app->GetMainFrame()->PostMessage(WM_COMMAND, ID_SCRIPT_FIRST, 0);
    }
    // Should the box never come, the desktop closes the program after three minutes all the same,
    // so that the test ends (and fails below); on a machine whose every processor is busy with
    // other test programs, the start and the first paint can take a minute.
    std::atomic<bool> ended{false};
    std::thread patience(
        [&]
        {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(180);
            while (!ended && !closeSent && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!ended && !closeSent)
                CloseRoad::CloseAsTheDesktopDoes();
        });
    app->Run();
    ended = true;
    patience.join();
    m_bExited = true;
    EXPECT_TRUE(closeSent) << "the question did not come up";
    EXPECT_EQ(boxes, 1) << "the question came up again after the close";
    EXPECT_EQ(app->m_pMainWnd, nullptr) << "the program did not end";

    CloseProgram();
    RegReloadStore();
    app = std::make_unique<COrvaFieldApp>();
    app->AttachToCurrentThread();
    app->SetRegistryKey(L"Kelvanestromveldish");
    app->LoadSettings();
    EXPECT_EQ(app->m_Operator, CString(L"Closed from a script"));
}

INSTANTIATE_TEST_SUITE_P(Script, ScriptCloseRoad, ::testing::ValuesIn(kScriptCloseCases),
                         [](const ::testing::TestParamInfo<ScriptCloseCase>& info)
                         { return info.param.name; });
#endif
