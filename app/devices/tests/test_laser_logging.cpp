// Laser logging as the program runs it: the devices' services over a double of the application's
// side, an instrument on a pseudo-terminal whose shot travels from the reader thread to the
// window that turns it into hint 25 (freed there as 32 bytes, as the main frame frees it), the
// real input dialog, and the logged or relocated position worked out by hand.
#include "LaserDialogFakes.h"
#include "PtyPeer.h"

#include "devices/LaserInputDlg.h"
#include "devices/LaserLogging.h"
#include "devices/LaserSettings.h"
#include "res/DevicesRes.h"

#include "core/MessageWindow.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace dlgtest;

namespace
{
// The pseudo-terminal and GetLaserPort() share this number, so the port the controller opens is
// the one the test writes to. It has to differ from GetGpsPort(), which returns 3, or the run
// would become a shared-port run that stops and restarts the GPS.
constexpr int kLaserPort = 44;

// A map on which the user has picked the point (500, 600, 10).
class PickMap : public CLaserRefMap
{
public:
    // A plain static control stands in for the drawn map, and the result says whether that child
    // window could be created.
    bool Create(CWnd* parent, const RECT& rect, UINT id) override
    {
        return m_window.Create(L"map", WS_CHILD | WS_VISIBLE | WS_BORDER, rect, parent, id) != FALSE;
    }
    bool GetSelection(LaserPoint& point) override
    {
        point = {500, 600, 10};
        return true;
    }
    bool GetExtents(CBoundingBox& box) override
    {
        box = CBoundingBox(100, 200, 1000, 1100);
        return true;
    }
    void StoreExtents() override {}
    void Refresh() override {}

private:
    CStatic m_window;
};

// The application's side: settings, reference point 1 already set (the Log Another Same
// Reference case), and a feature that takes the points.
class ProgramSide : public CDeviceLaserServices
{
public:
    // The settings are bound to the profile, which is declared before them and so exists by the
    // time they are constructed. The height is set after Load(), because Load() writes that field
    // too and would overwrite 1.5.
    ProgramSide() : settings(profile)
    {
        settings.Load();
        settings.m_InstrumentHeight = 1.5;
        shotWindow.Create(
            [this](UINT msg, WPARAM w, LPARAM) -> LRESULT
            {
                if (msg == WM_LASER_SHOT)
                {
                    // Takes over the shot carried in the message. It is released when this block
                    // ends, after BroadcastUpdate has returned, so a receiver of the hint has to
                    // copy what it needs and not keep the pointer.
                    std::unique_ptr<unsigned char[]> bytes(reinterpret_cast<unsigned char*>(w));
                    ++shotsDelivered;
                    BroadcastUpdate(HINT_LASER_SHOT, static_cast<LPARAM>(w));
                }
                return 0;
            });
    }
    // The handler captures this object, so the window is destroyed here, while the counters and
    // other members it uses still exist.
    ~ProgramSide() override { shotWindow.Destroy(); }
    HWND GetShotWindow() override { return shotWindow.GetSafeHwnd(); }

    CLaserSettings& Settings() override { return settings; }
    int GetLogWith() override { return profile.logWith; }
    bool NoLaser() override { return noLaser; }
    bool NoGps() override { return true; }
    int GetLaserPort() override { return kLaserPort; }
    int GetGpsPort() override { return 3; }
    int GetLaserBrand() override { return 0; }
    int GetLaserBaud() override { return 4800; }
    bool GetLaserBluetooth() override { return false; }
    CString GetLaserBluetoothCode() override { return CString(); }
    void StopGps() override {}
    void StartGps() override {}
    // The reference points are numbered 1 and 2 and index the arrays directly; slot 0 is just
    // there to make the numbers fit. There is no range check, so n must stay within 0 to 2.
    LaserPoint GetReferencePoint(int n) override { return refs[n]; }
    void SetReferencePoint(int n, const LaserPoint& p) override { refs[n] = p; }
    bool IsReferencePointSet(int n) override { return refSet[n]; }
    void SetReferencePointSet(int n, bool set) override { refSet[n] = set; }
    bool GetReuseReference() override { return reuse; }
    // The open feature of the project: the controller only names it.
    CLogFeature BeginLogFeature(CString& name) override
    {
        name = L"T7";
        return CLogFeature::OfProject(&feature);
    }
    CLogFeature CreateLogFeature() override { return CLogFeature::OfProject(&feature); }
    bool AskForAttributes() override { return false; }
    int GetLogTargetMode() override { return 2; }
    CString PreviousFeatureFirstPointName() override { return L"T7"; }
    CString FirstPointName(const CLogFeature&) override { return L"T7"; }
    bool CreateFeatureAttributes(CLogFeature&) override { return true; }
    void ChangeLogFeature(CLogFeature&, CString&) override {}
    // Keeps the final coordinates and name instead of writing to a project. Returning true tells
    // the controller that the point was stored.
    bool LogPointToFeature(CLogFeature&, const LaserPoint& p, const CString& name) override
    {
        logged.push_back(p);
        loggedName = name;
        return true;
    }
    // Stored apart from the logged points, so a test can tell a move from a new point: after a
    // relocation, logged must still be empty.
    bool RelocatePoint(void* point, const LaserPoint& p) override
    {
        relocated = point;
        relocatedTo = p;
        return true;
    }
    bool GetLastPoint(LaserPoint&) override { return false; }
    CWnd* GetMainWindow() override { return nullptr; }
    bool CanChangeFeature() override { return false; }
    // Counting the calls shows whether a run asked for a map. The caller owns the map it gets.
    std::unique_ptr<CLaserRefMap> CreateRefMap(CLaserMeasurement&) override
    {
        ++mapsMade;
        return std::make_unique<PickMap>();
    }
    std::unique_ptr<CLaserGpsAverager> CreateGpsAverager() override { return nullptr; }
    int SetStylusMode(int mode) override { return mode; }
    void SetIdleAllowed(bool) override {}
    CString FormatGpsQuality(LPARAM) override { return CString(); }
    void* LogPoint(CLogFeature&, const LaserPoint&, const CString&) override { return nullptr; }
    bool DeletePoint(void*) override { return false; }
    bool SetReuseReference(bool) override { return false; }
    void SetLogTargetMode(int) override {}

    Profile profile;
    CLaserSettings settings;
    CMessageWindow shotWindow;
    bool noLaser = false;
    // While this is true a run starts from reference point 1 as it stands. A test that clears it
    // makes the controller obtain a new reference first.
    bool reuse = true;
    int mapsMade = 0;
    // Point 1 is at (1000, 2000) with elevation 50, and the matching entry of refSet marks it as
    // set. The expected coordinates in the tests are offsets from these numbers.
    LaserPoint refs[3] = {{}, {1000, 2000, 50}, {}};
    bool refSet[3] = {false, true, false};
    CUdfFeatureRecord feature;
    std::vector<LaserPoint> logged;
    CString loggedName;
    void* relocated = nullptr;
    LaserPoint relocatedTo;
    int shotsDelivered = 0;
};

// Text that is empty or not a number comes back as 0.0, which the shot test relies on to tell that
// the field has not been filled yet.
double DialogValue(CWnd* dialog, int id)
{
    return std::wcstod(CTestDriver::GetText(dialog, id).Str().c_str(), nullptr);
}
} // namespace

// The pseudo-terminal is created before the run because the controller opens the port inside
// LogPointWithLaser(). The session prompts are reset since they are remembered outside any one
// measurement and could carry over from an earlier test.
TEST(LaserLogging, ShotFromTheInstrumentIsLoggedThroughTheInputDialog)
{
    CTestDriver::Reset();
    CLaserMeasurement::ResetSessionPrompts();
    devtest::PtyPeer pty(kLaserPort);
    ASSERT_TRUE(pty.Ok());
    ProgramSide program;
    double horizontal = 0;
    // The laser group's defaults: the Azimuth method with the instrument's own azimuth.
    CTestDriver::OnDialog(IDD_LASER_AUTO_AZIMUTH,
                          [&](CWnd* dlg)
                          {
                              // 30 m slope at level, azimuth 90 degrees: due grid east.
                              pty.Send("$PLTIT,HV,30.0,M,90.0,D,0.0,D,30.0,M\r\n");
                              // The deadline keeps a lost shot from hanging the test: after 10
                              // seconds the loop ends with 0.0 in the field and the check for 30.0
                              // fails.
                              const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                              while (DialogValue(dlg, IDC_LI_HORIZONTAL) == 0.0 &&
                                     std::chrono::steady_clock::now() < end)
                              {
                                  // The shot comes from the reader thread as a message to the shot
                                  // window. This handler occupies the thread that runs the dialog,
                                  // so unless it dispatches messages itself the field would stay
                                  // at 0.
                                  CTestDriver::DispatchPending();
                                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
                              }
                              // Read here because the dialog and its fields are gone once
                              // LogPointWithLaser() returns.
                              horizontal = DialogValue(dlg, IDC_LI_HORIZONTAL);
                              CTestDriver::SetText(dlg, IDC_LI_TARGET_HEIGHT, L"0.5");
                              CTestDriver::PressButton(dlg, IDC_LI_LOG);
                          });
    ASSERT_TRUE(LogPointWithLaser(program));
    EXPECT_EQ(program.shotsDelivered, 1);
    EXPECT_NEAR(horizontal, 30.0, 1e-6);
    ASSERT_EQ(program.logged.size(), 1u);
    // Azimuth 90 puts the full 30 m on x, so 1000 becomes 1030 and y stays 2000. The elevation is
    // 50 plus the instrument height 1.5, plus 0 for the level shot, minus the target height 0.5,
    // which gives 51.
    EXPECT_NEAR(program.logged[0].x, 1030.0, 1e-6);
    EXPECT_NEAR(program.logged[0].y, 2000.0, 1e-6);
    EXPECT_NEAR(program.logged[0].z, 50.0 + 1.5 - 0.5, 1e-6);
    EXPECT_EQ(program.loggedName, CString(L"T7"));
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

TEST(LaserLogging, RelocationWithTypedValues)
{
    CTestDriver::Reset();
    ProgramSide program;
    program.noLaser = true; // manual entry: no instrument is opened
    // Its address is just a token for the point to be moved; the double compares the pointer and
    // does not look behind it.
    int point = 0;
    CTestDriver::OnDialog(IDD_LASER_AUTO_AZIMUTH,
                          [&](CWnd* dlg)
                          {
                              CTestDriver::SetText(dlg, IDC_LI_HORIZONTAL, L"12");
                              CTestDriver::SetText(dlg, IDC_LI_VERTICAL, L"0");
                              CTestDriver::SetText(dlg, IDC_LI_AZIMUTH, L"0");
                              // The same value as the instrument height, so the two cancel and the
                              // elevation stays at 50 + 1.5 - 1.5 = 50.
                              CTestDriver::SetText(dlg, IDC_LI_TARGET_HEIGHT, L"1.5");
                              CTestDriver::PressButton(dlg, IDC_LI_LOG);
                          });
    ASSERT_TRUE(RelocatePointWithLaser(program, &point));
    EXPECT_EQ(program.relocated, &point);
    EXPECT_NEAR(program.relocatedTo.x, 1000.0, 1e-6) << "azimuth 0: grid north";
    EXPECT_NEAR(program.relocatedTo.y, 2012.0, 1e-6);
    EXPECT_NEAR(program.relocatedTo.z, 50.0, 1e-6);
    EXPECT_TRUE(program.logged.empty());
    // Without a point to move, the call reports failure.
    EXPECT_FALSE(RelocatePointWithLaser(program, nullptr));
}

// The argument string is split at the bars and its parts fill the text in order: 4.00 m is the
// distance 1 to 2, 3.00 m is 1 to New and 9.50 m is 2 to New. The cable prompt takes the port
// number instead, so 7 appears as COM7.
TEST(LaserLogging, PromptsTakeTheirValues)
{
    CTestDriver::Reset();
    MessageAnswers messages;
    messages.Install();
    ProgramSide program;
    program.Message(IDS_LASER_NO_TRIANGLE, MB_OK, L"4.00 m|3.00 m|9.50 m");
    program.MessageDontAsk(IDS_LASER_PLUG_LASER, 7);
    ASSERT_EQ(messages.texts.size(), 2u);
    EXPECT_EQ(messages.texts[0], L"Sorry, the point can NOT be logged.  To log it you will have to try again.  "
                                 L"Distances: 1 to 2 = 4.00 m, 1 to New = 3.00 m, 2 to New = 9.50 m.");
    EXPECT_EQ(messages.texts[1], L"Unplug the GPS serial cable and plug the laser serial cable into serial port COM7.");
}

// The two cable prompts open with their "don't ask" box ticked; left ticked they answer that the
// prompt is not to be shown again, cleared that it is.
TEST(LaserLogging, CablePromptsOpenTicked)
{
    struct Case
    {
        unsigned id;
        // With kAsOpened added, OK is pressed and the box keeps the tick it opened with; plain
        // IDOK clears the tick first. That is why the same prompt expects true in one case and
        // false in the other.
        int answer;
        bool stop;
    } cases[] = {{IDS_LASER_PLUG_LASER, IDOK | MessageAnswers::kAsOpened, true},
                 {IDS_LASER_PLUG_LASER, IDOK, false},
                 {IDS_LASER_PLUG_GPS, IDOK | MessageAnswers::kAsOpened, true},
                 {IDS_LASER_PLUG_GPS, IDOK, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.answer);
        CTestDriver::Reset();
        MessageAnswers messages;
        messages.answer = [&](const std::wstring&) { return c.answer; };
        messages.Install();
        ProgramSide program;
        EXPECT_EQ(program.MessageDontAsk(c.id, 3), c.stop);
        ASSERT_EQ(messages.tickedAtOpen.size(), 1u);
        EXPECT_TRUE(messages.tickedAtOpen[0]);
    }
    CTestDriver::Reset();
}

// Two dialogs answer in turn: Continue accepts the point picked on the map, then the typed values
// are logged. The result (510, 600, 10) is 10 m east of the picked (500, 600, 10), which shows
// that the preset point (1000, 2000, 50) was not used.
TEST(LaserLogging, ReferencePointPickedOnTheMapOfTheRun)
{
    CTestDriver::Reset();
    ProgramSide program;
    program.noLaser = true;
    program.reuse = false; // the laser group's reference: picked on a map
    CTestDriver::OnDialog(IDD_SELECT_REF_POINT, [&](CWnd* dlg) { CTestDriver::PressButton(dlg, IDC_RP_CONTINUE); });
    CTestDriver::OnDialog(IDD_LASER_AUTO_AZIMUTH,
                          [&](CWnd* dlg)
                          {
                              CTestDriver::SetText(dlg, IDC_LI_HORIZONTAL, L"10");
                              CTestDriver::SetText(dlg, IDC_LI_VERTICAL, L"0");
                              CTestDriver::SetText(dlg, IDC_LI_AZIMUTH, L"90");
                              CTestDriver::SetText(dlg, IDC_LI_TARGET_HEIGHT, L"1.5");
                              CTestDriver::PressButton(dlg, IDC_LI_LOG);
                          });
    ASSERT_TRUE(LogPointWithLaser(program));
    EXPECT_EQ(program.mapsMade, 1);
    EXPECT_TRUE(program.refSet[1]);
    ASSERT_EQ(program.logged.size(), 1u);
    EXPECT_NEAR(program.logged[0].x, 510.0, 1e-6) << "azimuth 90: grid east of the picked point";
    EXPECT_NEAR(program.logged[0].y, 600.0, 1e-6);
    EXPECT_NEAR(program.logged[0].z, 10.0, 1e-6);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
