// Laser logging in the program: an instrument on a pseudo-terminal answers Log a Point and Log
// Laser Offset with the laser as the source, relocation by laser moves a logged point, and a laser
// that cannot be opened logs nothing. Expected positions are the reference point's grid position
// moved by the measured distances, worked out by hand.
#include "TestPaths.h"
#include "PointGrid.h"
#include "ShellTestUtil.h"

#include "core/tests/StderrCapture.h"

#include "coordsys/GeodeticTransform.h"
#include "devices/HeightDlg.h"
#include "foundation/CGeoPosition.h"
#include "foundation/FoundationServices.h"
#include "mapcontrol/CMapControl.h"
#include "foundation/MessageDialogs.h"
#include "logging/CLogByIntervalDlg.h"
#include "logging/CSelectFeatureToLogDlg.h"
#include "logging/CPointSelectDlg.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/AttributesRes.h"
#include "res/DevicesRes.h"
#include "res/FoundationRes.h"
#include "res/LoggingRes.h"
#include "res/NavigationRes.h"
#include "ui/MessageBox.h"
#include "ui/ModalLoops.h"

#include <sys/resource.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <thread>

// The auto-azimuth dialog, answered with typed values: horizontal and vertical distance, azimuth
// and target height. (Also used by the tests on the GPS side.)
void AnswerLaserInputWithTypedValues(const wchar_t* horizontal, const wchar_t* vertical,
                                     const wchar_t* azimuth, const wchar_t* targetHeight)
{
    CTestDriver::OnDialog(IDD_LASER_AUTO_AZIMUTH,
                          [=](CWnd* dlg)
                          {
                              CTestDriver::SetText(dlg, IDC_LI_HORIZONTAL, horizontal);
                              CTestDriver::SetText(dlg, IDC_LI_VERTICAL, vertical);
                              CTestDriver::SetText(dlg, IDC_LI_AZIMUTH, azimuth);
                              CTestDriver::SetText(dlg, IDC_LI_TARGET_HEIGHT, targetHeight);
                              CTestDriver::PressButton(dlg, IDC_LI_LOG);
                          });
}

namespace
{
constexpr int kLaserPort = 44;
constexpr double kWiringRefLat = 0.8, kWiringRefLon = -2.1, kWiringRefHeight = 100.0;

// The master side of a pseudo-terminal standing for the instrument; the program opens the slave
// side as its laser port.
class InstrumentPty
{
public:
    explicit InstrumentPty(int port) : m_env("ORVA_COM" + std::to_string(port))
    {
        char name[128] = {};
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
            return;
        termios raw{};
        tcgetattr(m_slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(m_slave, TCSANOW, &raw);
        setenv(m_env.c_str(), name, 1);
    }
    ~InstrumentPty()
    {
        if (m_master >= 0)
            close(m_master);
        if (m_slave >= 0)
            close(m_slave);
        unsetenv(m_env.c_str());
    }
    bool Ok() const { return m_master >= 0; }
    void Send(const std::string& line) const
    {
        size_t done = 0;
        while (done < line.size())
        {
            const ssize_t n = write(m_master, line.data() + done, line.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
    }

private:
    std::string m_env;
    int m_master = -1, m_slave = -1;
};

double Value(CWnd* dialog, int id)
{
    return std::wcstod(CTestDriver::GetText(dialog, id).Str().c_str(), nullptr);
}

class LaserWiring : public ShellFixture
{
protected:
    void SetUp() override
    {
        UsePrivateRoot();
        ShellFixture::SetUp();
        StartFrame();
        ASSERT_TRUE(NewProject(L"laser.udf"));
        // The laser group: Azimuth method, the instrument's own azimuth, the last logged point as
        // the reference; 1.5 m height of instrument.
        app->WriteProfileInt(L"Persist", L"LsrRefLsr", 0);
        app->WriteProfileString(L"Persist", L"LaserHeight", L"1.5");
        app->m_LaserPort = kLaserPort;
        app->m_LaserBrand = 0;
        app->m_LaserBaud = 4800;
        app->m_LaserBluetooth = false;
        app->m_NoLaser = false;
        app->m_NoGps = true;
        app->m_ReceiverPort = 3;
        app->m_AskForAttributes = false;
        app->m_AskForPointName = false;
        app->m_AskForLakeDepth = 0;
        app->SetLogWith(2);
        app->ClearReferencePoints();
        // The new project's first view (shown as the panel is laid out) lies in another UTM zone
        // than the reference west of it: the automatic zone's warning about data in two zones,
        // a question of the zone settings and not of the laser, is switched off as its box does.
        AutoZoneWarning = false;
    }
    void TearDown() override
    {
        AutoZoneWarning = true;
        ShellFixture::TearDown();
    }

    // The reference: a point logged in the project (the last logged point).
    Grid LogReference()
    {
        COrvaFieldDoc* doc = app->GetActiveDoc();
        doc->m_LogTarget.Reset();
        CUdfPointRecord* ref = LogIntoNewFeature(*app, kWiringRefLat, kWiringRefLon, kWiringRefHeight, 0,
                                                 L"REF", 0, 1, 1, true, true, 0, 0);
        EXPECT_NE(ref, nullptr);
        return ref ? ToGrid(*ref) : Grid();
    }

    // Continuous logging (Azimuth method, continuous azimuth): every shot logs a point.
    void UseContinuousLogging() { app->WriteProfileInt(L"Persist", L"LsrAzimuthLsr", 2); }
    // Sends one instrument line while the continuous dialog is open and waits until it is logged.
    void Shoot(InstrumentPty& pty, const std::string& line)
    {
        COrvaFieldDoc* doc = app->GetActiveDoc();
        const std::uint32_t before = doc->GetPointCount();
        pty.Send(line);
        EXPECT_TRUE(PumpUntil([&] { return doc->GetPointCount() > before; }, std::chrono::seconds(20)))
            << "the shot was not logged";
    }
    // The points logged after the reference, with their features' names, in logging order.
    std::vector<std::pair<CString, CString>> PointsAfter(std::uint32_t firstFeature)
    {
        std::vector<std::pair<CString, CString>> out;
        for (const auto& [id, f] : app->GetActiveDoc()->m_Features)
            if (id.Value() >= firstFeature)
                for (POSITION p = f->m_Points.GetHeadPosition(); p;)
                    out.emplace_back(f->m_strName, f->m_Points.GetNext(p)->m_strName);
        return out;
    }

    // The auto-azimuth dialog takes one shot from the instrument and logs it with a 0.5 m target.
    void AnswerWithShot(InstrumentPty& pty, const std::string& line, double& horizontal)
    {
        CTestDriver::OnDialog(
            IDD_LASER_AUTO_AZIMUTH,
            [&pty, line, &horizontal](CWnd* dlg)
            {
                pty.Send(line);
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (Value(dlg, IDC_LI_HORIZONTAL) == 0.0 && std::chrono::steady_clock::now() < end)
                {
                    CTestDriver::DispatchPending();
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                horizontal = Value(dlg, IDC_LI_HORIZONTAL);
                CTestDriver::SetText(dlg, IDC_LI_TARGET_HEIGHT, L"0.5");
                CTestDriver::PressButton(dlg, IDC_LI_LOG);
            });
    }
};
} // namespace

TEST_F(LaserWiring, ShotsFromTheInstrumentAreLoggedByLogAPointAndLogAnotherSameReference)
{
    InstrumentPty pty(kLaserPort);
    ASSERT_TRUE(pty.Ok());
    const Grid ref = LogReference();
    COrvaFieldDoc* doc = app->GetActiveDoc();
    CUdfPointRecord* refPoint = doc->GetLastPoint();

    // Log a Point: 30 m slope at level, azimuth 90 degrees, from the last point: 30 m grid east.
    double horizontal = 0;
    AnswerWithShot(pty, "$PLTIT,HV,30.0,M,90.0,D,0.0,D,30.0,M\r\n", horizontal);
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
    EXPECT_NEAR(horizontal, 30.0, 1e-6);
    CUdfPointRecord* first = doc->GetLastPoint();
    ASSERT_NE(first, refPoint) << "the laser point is logged";
    EXPECT_EQ(first->m_strName, CString(L"PT"));
    EXPECT_EQ(first->m_nQuality, 3) << "a calculated position";
    Grid g = ToGrid(*first);
    EXPECT_NEAR(g.x, ref.x + 30.0, 1e-3);
    EXPECT_NEAR(g.y, ref.y, 1e-3);
    EXPECT_NEAR(g.z, ref.z + 1.5 - 0.5, 1e-3);
    EXPECT_TRUE(app->IsReferencePointSet(1));

    // Log Laser Offset with the laser (Log Another Same Reference): the reference stays the first
    // one although another point was logged since; azimuth 0 puts the point 20 m grid north.
    AnswerWithShot(pty, "$PLTIT,HV,20.0,M,0.0,D,0.0,D,20.0,M\r\n", horizontal);
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_LASER_OFFSET, 0);
    CUdfPointRecord* second = doc->GetLastPoint();
    ASSERT_NE(second, first);
    EXPECT_EQ(second->m_strName, CString(L"PT")) << "named like the previous feature's first point";
    g = ToGrid(*second);
    EXPECT_NEAR(g.x, ref.x, 1e-3);
    EXPECT_NEAR(g.y, ref.y + 20.0, 1e-3);
    EXPECT_NEAR(g.z, ref.z + 1.0, 1e-3);
    EXPECT_FALSE(app->m_LaserFlag) << "the laser-offset flag is set only for the run";
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// The reference picked with a tap on the map the program opens. The map opens where the view's map
// shows; a new project's view shows its empty default place, so the user first zooms to the logged
// data to see the reference point.
TEST_F(LaserWiring, ReferencePickedOnTheProgramsMap)
{
    // The laser group's own default: the reference is picked on a map.
    app->WriteProfileInt(L"Persist", L"LsrRefLsr", 1);
    app->m_NoLaser = true;
    const Grid ref = LogReference();
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_ZOOM_LOGGED, 0);
    const int stylus = app->GetMapMode();
    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    int modeDuringPick = -1;
    CTestDriver::OnDialog(
        IDD_SELECT_REF_POINT,
        [&](CWnd* dlg)
        {
            modeDuringPick = app->GetMapMode();
            auto* map = dynamic_cast<CMapControl*>(dlg->GetDlgItem(IDC_LI_MAP));
            ASSERT_NE(map, nullptr) << "the program's map control in the placeholder";
            EXPECT_TRUE(map->m_bShowMenuButton);
            CTestDriver::Tap(map, map->WorldToDevice(ref.x, ref.y));
            CTestDriver::DispatchPending();
            EXPECT_NE(map->GetSelection(), nullptr) << "the tap selects the logged reference point";
            EXPECT_TRUE(CTestDriver::SaveSnapshot(dlg, ORVA_SNAPSHOT_DIR "/laser_select_reference.png"));
            CTestDriver::PressButton(dlg, IDC_RP_CONTINUE);
        });
    AnswerLaserInputWithTypedValues(L"10", L"0.5", L"180", L"1");
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
    EXPECT_EQ(modeDuringPick, 4) << "logged data are picked";
    EXPECT_EQ(app->GetMapMode(), stylus);
    const CUdfPointRecord* last = app->GetActiveDoc()->GetLastPoint();
    ASSERT_NE(last, nullptr);
    const Grid g = ToGrid(*last);
    EXPECT_NEAR(g.x, ref.x, 1e-3);
    EXPECT_NEAR(g.y, ref.y - 10.0, 1e-3) << "azimuth 180: grid south";
    EXPECT_NEAR(g.z, ref.z + 0.5 + 1.5 - 1.0, 1e-3);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

TEST_F(LaserWiring, RelocationByLaserMovesThePointFromTheReference)
{
    // Typed values: no instrument is opened.
    app->m_NoLaser = true;
    COrvaFieldDoc* doc = app->GetActiveDoc();
    doc->m_LogTarget.Reset();
    CUdfPointRecord* moved = LogIntoNewFeature(*app, kWiringRefLat + 1e-5, kWiringRefLon, 90.0, 0, L"MOVE", 0,
                                               1, 1, true, true, 0, 0);
    ASSERT_NE(moved, nullptr);
    const Grid ref = LogReference();
    const size_t features = doc->m_Features.size();
    AnswerLaserInputWithTypedValues(L"12", L"0", L"0", L"1.5");
    ASSERT_TRUE(ShellServices().relocateByLaser);
    ASSERT_TRUE(ShellServices().relocateByLaser(moved));
    EXPECT_EQ(moved->m_strName, CString(L"MOVE"));
    EXPECT_EQ(moved->m_nQuality, 3);
    const Grid g = ToGrid(*moved);
    EXPECT_NEAR(g.x, ref.x, 1e-3) << "azimuth 0: grid north of the reference";
    EXPECT_NEAR(g.y, ref.y + 12.0, 1e-3);
    EXPECT_NEAR(g.z, ref.z, 1e-3);
    EXPECT_EQ(doc->m_Features.size(), features) << "no feature is added by a relocation";
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// Relocate Point with the laser as the source, through the program: when the project file cannot
// take the moved point, the point stays where it was (message 515) and the reference points stay
// for the next try; once the relocation succeeds they are cleared.
TEST_F(LaserWiring, FailedLaserRelocationKeepsTheReferencePoints)
{
    // Typed values: no instrument is opened.
    app->m_NoLaser = true;
    COrvaFieldDoc* doc = app->GetActiveDoc();
    doc->m_LogTarget.Reset();
    CUdfPointRecord* moved = LogIntoNewFeature(*app, kWiringRefLat + 1e-5, kWiringRefLon, 90.0, 0, L"MOVE", 0,
                                               1, 1, true, true, 0, 0);
    ASSERT_NE(moved, nullptr);
    const std::uint32_t pointId = moved->m_nPointId.Value();
    const double latitude = moved->m_dLatitude;
    LogReference();
    const auto choosePoint = [pointId]
    {
        CTestDriver::OnDialog(IDD_POINT_SELECT,
                              [pointId](CWnd* w)
                              {
                                  static_cast<CPointSelectDlg*>(w)->m_PointPage.m_List.SelectPointById(
                                      CPointId(pointId));
                                  w->SendMessage(WM_COMMAND, IDOK, 0);
                              });
    };

    // The file may not grow from the moment the shot is logged until the message is shown.
    const std::string host = HostPath(doc->m_UdfFile.m_strPath);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    choosePoint();
    CTestDriver::OnDialog(IDD_LASER_AUTO_AZIMUTH,
                          [&](CWnd* dlg)
                          {
                              CTestDriver::SetText(dlg, IDC_LI_HORIZONTAL, L"12");
                              CTestDriver::SetText(dlg, IDC_LI_VERTICAL, L"0");
                              CTestDriver::SetText(dlg, IDC_LI_AZIMUTH, L"0");
                              CTestDriver::SetText(dlg, IDC_LI_TARGET_HEIGHT, L"1.5");
                              rlimit full = saved;
                              full.rlim_cur = std::filesystem::file_size(host);
                              setrlimit(RLIMIT_FSIZE, &full);
                              CTestDriver::PressButton(dlg, IDC_LI_LOG);
                          });
    int writeErrors = 0;
    CTestDriver::OnText(L"Write Error",
                        [&](CWnd* w)
                        {
                            setrlimit(RLIMIT_FSIZE, &saved);
                            ++writeErrors;
                            CTestDriver::PressButton(w, IDOK);
                        });
    std::vector<std::wstring> messages;
    CTestDriver::OnDialog(IDD_MESSAGEBOX,
                          [&](CWnd* box)
                          {
                              setrlimit(RLIMIT_FSIZE, &saved);
                              messages.push_back(static_cast<CMessageBoxDlg*>(box)->m_strText.Str());
                              EndModal(box, IDOK);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_RELOCATE_POINT, 0);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    // One message for the failed relocation: its own, with the file's reason under it.
    EXPECT_EQ(writeErrors, 0) << "the project file's own box as well";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].find(L"File error, unable to relocate point\n\nError:"), 0u);
    EXPECT_DOUBLE_EQ(moved->m_dLatitude, latitude);
    EXPECT_TRUE(app->IsReferencePointSet(1)) << "kept for the next try";

    choosePoint();
    AnswerLaserInputWithTypedValues(L"12", L"0", L"0", L"1.5");
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_RELOCATE_POINT, 0);
    EXPECT_NE(moved->m_dLatitude, latitude);
    EXPECT_FALSE(app->IsReferencePointSet(1));
    EXPECT_FALSE(app->IsReferencePointSet(2));
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

TEST_F(LaserWiring, LaserThatCannotBeOpenedLogsNothing)
{
    // The laser port leads nowhere: the retry prompt is answered No.
    setenv("ORVA_COM45", "/nonexistent/orva-laser", 1);
    app->m_LaserPort = 45;
    LogReference();
    COrvaFieldDoc* doc = app->GetActiveDoc();
    CUdfPointRecord* last = doc->GetLastPoint();
    const size_t features = doc->m_Features.size();
    const std::uint32_t points = doc->GetPointCount();
    std::vector<std::wstring> prompts;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* box)
        {
            prompts.push_back(static_cast<CMessageBoxDlg*>(box)->m_strText.Str());
            EndModal(box, IDNO);
        },
        0);
    StderrCapture err;
    ASSERT_TRUE(err.Ok());
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
    unsetenv("ORVA_COM45");
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find(L"Error communicating with Laser"), std::wstring::npos);
    // The prompt is the program's own text; the standard error stream says which device was tried,
    // once for the port's attempts in a row.
    const std::string text = err.Text();
    const std::string line = "serial port COM45: cannot open /nonexistent/orva-laser (named by ORVA_COM45): "
                             "No such file or directory\n";
    const size_t at = text.find(line);
    EXPECT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find("serial port COM45", at + 1), std::string::npos) << text;
    EXPECT_EQ(doc->GetLastPoint(), last);
    EXPECT_EQ(doc->m_Features.size(), features);
    EXPECT_EQ(doc->GetPointCount(), points);
}

// The grid position and quality code of the project's last logged point (for the tests on the GPS
// side, which cannot include the project records).
bool LastLoggedGridPoint(double& x, double& y, double& z, int& quality)
{
    COrvaFieldApp* app = GetOrvaApp();
    COrvaFieldDoc* doc = app ? app->GetActiveDoc() : nullptr;
    const CUdfPointRecord* last = doc ? doc->GetLastPoint() : nullptr;
    if (!last)
        return false;
    quality = last->m_nQuality;
    return FoundationServices().LatLonToGrid(last->m_dLatitude, last->m_dLongitude, last->m_dHeight, x, y, z);
}

// While Shot 1 waits for the instrument, the user taps Shot 2 (the wait keeps the dialog
// answering): the second request is refused, the first wait keeps its box and its port, and it
// ends with the instrument's answer as the top shot.
TEST_F(LaserWiring, ASecondShotAskedForDuringTheWaitIsRefused)
{
    InstrumentPty pty(kLaserPort);
    ASSERT_TRUE(pty.Ok());
    bool top = false, bottom = true;
    CTestDriver::OnDialog(
        IDD_HEIGHT,
        [&](CWnd* w)
        {
            auto* dlg = static_cast<CHeightDlg*>(w);
            std::atomic<bool> shotTaken{false};
            std::thread user(
                [&]
                {
                    // The wait is the second loop, over the dialog's.
                    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                    while (AfxModalLoopDepth() < 2 && std::chrono::steady_clock::now() < end)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    // Shot 2's click, handled by the waiting loop before this
                    // returns.
                    HWND page = dlg->m_ShotsPage.m_hWnd;
                    ::SendMessage(page, WM_COMMAND, MAKEWPARAM(IDC_HT_SHOT2, BN_CLICKED),
                                  reinterpret_cast<LPARAM>(::GetDlgItem(page, IDC_HT_SHOT2)));
                    while (!shotTaken)
                    {
                        pty.Send("$PLTIT,HV,30.0,M,90.0,D,5.0,D,30.6,M\r\n");
                        std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    }
                });
            CTestDriver::PressButton(&dlg->m_ShotsPage, IDC_HT_SHOT1);
            shotTaken = true;
            user.join();
            top = dlg->m_ShotsPage.m_TopTaken != 0;
            bottom = dlg->m_ShotsPage.m_BottomTaken != 0;
            EndModal(w, IDCANCEL);
        });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_HEIGHT_OF_OBJECT, 0);
    EXPECT_TRUE(top);
    EXPECT_FALSE(bottom);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// Height of Object's laser page takes its shot from the instrument through the program's
// single-shot routine; the shot stays with the project until the next point is logged, whose new
// feature gets it as its laser values, and is gone for the feature after that. The instrument
// line gives slope distance 30.6 m, azimuth 90 degrees (mathematical angle 0) and inclination
// 5 degrees.
TEST_F(LaserWiring, HeightOfObjectShotFillsTheLaserValuesOfTheNextFeatureOnly)
{
    InstrumentPty pty(kLaserPort);
    ASSERT_TRUE(pty.Ok());
    bool taken = false;
    CTestDriver::OnDialog(IDD_HEIGHT,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CHeightDlg*>(w);
                              // The program clears the laser's input when it opens the port, which
                              // on a busy machine can come after any fixed delay: the instrument
                              // repeats its line until the shot is taken, as a user presses the
                              // trigger again.
                              std::atomic<bool> shotTaken{false};
                              std::thread instrument(
                                  [&pty, &shotTaken]
                                  {
                                      while (!shotTaken)
                                      {
                                          std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                          if (!shotTaken)
                                              pty.Send("$PLTIT,HV,30.0,M,90.0,D,5.0,D,30.6,M\r\n");
                                      }
                                  });
                              CTestDriver::PressButton(&dlg->m_ShotsPage, IDC_HT_SHOT1);
                              shotTaken = true;
                              instrument.join();
                              taken = dlg->m_ShotsPage.m_TopTaken != 0;
                              EndModal(w, IDCANCEL);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_HEIGHT_OF_OBJECT, 0);
    ASSERT_TRUE(taken);

    COrvaFieldDoc* doc = app->GetActiveDoc();
    const auto logPoint = [&]
    {
        CLogFeature feature(MakeUdfRecord<CUdfFeatureRecord>());
        feature->m_strName = L"Tree";
        feature->m_nKind = UDF_KIND_POINT;
        for (const wchar_t* name : {L"SlopeDist", L"Azimuth", L"VertAngle", L"HOffSet"})
        {
            auto* value = new CUdfAttributeRecord;
            value->m_strName = name;
            feature->m_Attributes.AddTail(value);
        }
        doc->m_LogTarget.Reset();
        doc->m_LogTarget.m_nMode = 1;
        EXPECT_NE(app->LogPointToFeature(feature, kWiringRefLat, kWiringRefLon, kWiringRefHeight, 0, L"T", 0,
                                         1, 1, true, true, 0, 0),
                  nullptr);
        return feature->GetId();
    };
    const std::uint32_t first = logPoint().Value(), second = logPoint().Value();
    const CString path = doc->m_UdfFile.m_strPath;
    EXPECT_TRUE(doc->m_UdfFile.Close());

    const auto back = std::make_unique<COrvaFieldDoc>();
    GetProjectApp().m_strProjectPath = path;
    ASSERT_TRUE(back->ReadProject());
    const double inclination = 5 * M_PI / 180;
    struct Expect
    {
        const wchar_t* name;
        double withShot;
    };
    const Expect expected[] = {{L"SlopeDist", 30.6},
                               {L"Azimuth", 0.0},
                               {L"VertAngle", inclination},
                               {L"HOffSet", 30.6 * std::cos(inclination)}};
    for (std::uint32_t id : {first, second})
    {
        const CUdfFeatureRecord* f = back->FindFeature(CFeatureId(id));
        ASSERT_NE(f, nullptr);
        for (const Expect& e : expected)
        {
            const CUdfAttributeRecord* v = const_cast<CUdfFeatureRecord*>(f)->FindAttribute(e.name);
            ASSERT_NE(v, nullptr);
            EXPECT_NEAR(v->m_dValue, id == first ? e.withShot : 0.0, 1e-9)
                << (id == first ? "first " : "second ") << CString(e.name).Str().size();
        }
    }
}

// The continuous dialog's Feature button with the feature type asked for and no point name asked
// for: choosing the same type again keeps the point name the next point was to get; choosing
// another type empties it, and the new type's title names the point.
TEST_F(LaserWiring, FeatureButtonKeepsThePointNameForTheSameTypeAndEmptiesItForAnother)
{
    InstrumentPty pty(kLaserPort);
    ASSERT_TRUE(pty.Ok());
    UseContinuousLogging();
    LogReference();
    const std::uint32_t first = app->GetActiveDoc()->GetNextFeatureId().Value();
    app->m_AskForAttributes = true;
    const wchar_t* const choices[] = {L"Plot", L"Plot", L"Generic Point"};
    int chosen = 0, forms = 0;
    CTestDriver::OnDialog(
        IDD_SELECT_FEATURE,
        [&](CWnd* w)
        {
            auto* dlg = static_cast<CSelectFeatureToLogDlg*>(w);
            dlg->m_TabCtrl.SelectPage(0);
            EXPECT_TRUE(dlg->m_AllPage.m_List.SelectFeatureTypeByName(choices[chosen++]));
            w->SendMessage(WM_COMMAND, IDOK, 0);
        },
        3);
    CTestDriver::OnDialog(
        IDD_ATTRIBUTES,
        [&](CWnd* w)
        {
            ++forms;
            w->SendMessage(WM_COMMAND, IDOK, 0);
        },
        3);
    CTestDriver::OnDialog(IDD_LASER_AUTO_CONTINUOUS,
                          [&](CWnd* dlg)
                          {
                              Shoot(pty, "$PLTIT,HV,10.0,M,90.0,D,0.0,D,10.0,M\r\n");
                              CTestDriver::PressButton(dlg, IDC_LI_FEATURE);
                              Shoot(pty, "$PLTIT,HV,11.0,M,90.0,D,0.0,D,11.0,M\r\n");
                              CTestDriver::PressButton(dlg, IDC_LI_FEATURE);
                              Shoot(pty, "$PLTIT,HV,12.0,M,90.0,D,0.0,D,12.0,M\r\n");
                              dlg->SendMessage(WM_COMMAND, IDCANCEL, 0); // the command bar's Cancel
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
    EXPECT_EQ(chosen, 3);
    EXPECT_EQ(forms, 3);
    const std::vector<std::pair<CString, CString>> expected = {
        {L"Plot", L"Plot"}, {L"Plot", L"Plot#2"}, {L"Generic Point", L"Generic Point"}};
    EXPECT_EQ(PointsAfter(first), expected);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// A Log Laser Offset run with continuous logging reuses the reference points for its own shots
// only: the laser runs after it ask for their reference points again.
TEST_F(LaserWiring, RunsAfterAContinuousLogLaserOffsetAskForTheirReferencePoints)
{
    InstrumentPty pty(kLaserPort);
    ASSERT_TRUE(pty.Ok());
    UseContinuousLogging();
    app->WriteProfileInt(L"Persist", L"LsrRefLsr", 1); // picked on the map
    const Grid ref = LogReference();
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_ZOOM_LOGGED, 0);
    int picks = 0;
    CTestDriver::OnDialog(
        IDD_SELECT_REF_POINT,
        [&](CWnd* dlg)
        {
            ++picks;
            auto* map = dynamic_cast<CMapControl*>(dlg->GetDlgItem(IDC_LI_MAP));
            ASSERT_NE(map, nullptr);
            CTestDriver::Tap(map, map->WorldToDevice(ref.x, ref.y));
            CTestDriver::DispatchPending();
            CTestDriver::PressButton(dlg, IDC_RP_CONTINUE);
        },
        0);
    const auto oneShot = [&](const std::string& line)
    {
        CTestDriver::OnDialog(IDD_LASER_AUTO_CONTINUOUS,
                              [&, line](CWnd* dlg)
                              {
                                  Shoot(pty, line);
                                  dlg->SendMessage(WM_COMMAND, IDCANCEL, 0); // the command bar's Cancel
                              });
    };
    oneShot("$PLTIT,HV,10.0,M,90.0,D,0.0,D,10.0,M\r\n");
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
    EXPECT_EQ(picks, 1);
    oneShot("$PLTIT,HV,20.0,M,90.0,D,0.0,D,20.0,M\r\n");
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_LASER_OFFSET, 0);
    EXPECT_EQ(picks, 1) << "Log Laser Offset keeps the reference";
    oneShot("$PLTIT,HV,30.0,M,90.0,D,0.0,D,30.0,M\r\n");
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
    EXPECT_EQ(picks, 2) << "the next Log a Point asks for its reference point";
    const CUdfPointRecord* last = app->GetActiveDoc()->GetLastPoint();
    ASSERT_NE(last, nullptr);
    const Grid g = ToGrid(*last);
    EXPECT_NEAR(g.x, ref.x + 30.0, 1e-3) << "30 m grid east of the picked reference";
    EXPECT_NEAR(g.y, ref.y, 1e-3);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// A laser on built-in Bluetooth whose port cannot be opened (here the host has no Bluetooth stack
// to ask: the system bus named is not there) is told why on Height of Object and on Log by
// Interval's laser mode too, each after its own message, not only on the laser measurement road.
TEST_F(LaserWiring, ABluetoothLaserThatCannotBeOpenedSaysWhyOnEveryRoad)
{
    const char* savedBus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const std::string saved = savedBus ? savedBus : "";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/orva-system-bus", 1);
    unsetenv("ORVA_COM99");
    app->m_LaserPort = 99;
    app->m_LaserBluetooth = true;
    app->m_LaserBtCode = L"Rangefinder (0012ABCDEF34):1";
    app->m_LaserInterval = true;
    LibraryTypes library;
    library.Add(L"Track", UDF_KIND_LINE);
    struct Road
    {
        const char* name;
        UINT first; // the road's own message, which the reason follows
        std::function<void()> run;
    } roads[] = {
        {"Height of Object's Shot", IDS_LASER_ERROR,
         [&]
         {
             CTestDriver::OnDialog(IDD_HEIGHT,
                                   [](CWnd* w)
                                   {
                                       auto* dlg = static_cast<CHeightDlg*>(w);
                                       CTestDriver::PressButton(&dlg->m_ShotsPage, IDC_HT_SHOT1);
                                       EndModal(w, IDCANCEL);
                                   });
             app->GetMainFrame()->SendMessage(WM_COMMAND, ID_HEIGHT_OF_OBJECT, 0);
         }},
        {"Log by Interval with the laser", IDS_LASER_INTERVAL_FAILED,
         [&]
         {
             CLogByIntervalDlg dlg(NewFeatureToLog(*app->GetActiveDoc(), L"Track", UDF_KIND_LINE), L"P1",
                                   app->GetMainFrame());
             dlg.DoModal();
         }},
    };
    std::vector<std::wstring> said;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* box)
        {
            said.push_back(static_cast<CMessageBoxDlg*>(box)->m_strText.Str());
            EndModal(box, IDOK);
        },
        0);
    for (const Road& road : roads)
    {
        SCOPED_TRACE(road.name);
        said.clear();
        road.run();
        ASSERT_EQ(said.size(), 1u);
        CString first;
        first.LoadString(road.first);
        EXPECT_EQ(said[0].rfind(first.Str(), 0), 0u) << std::string(said[0].begin(), said[0].end());
        EXPECT_NE(said[0].find(L"\n\nThe Laser's Bluetooth port cannot be opened: "), std::wstring::npos);
        EXPECT_NE(said[0].find(L"system bus"), std::wstring::npos) << "the host's reason";
    }
    if (savedBus)
        setenv("DBUS_SYSTEM_BUS_ADDRESS", saved.c_str(), 1);
    else
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}
