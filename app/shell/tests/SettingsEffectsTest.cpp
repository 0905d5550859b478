// What the Settings dialog and the view's timers change in the running program: the "Log Interval
// with Laser" box follows the lasers that log by interval; a Com page change reaches the user port
// that is running at once; the Settings command checks the layers' projections even with the
// warning switched off for loading; the Low Memory dialog with its "Do not repeat this message"
// box while the free-memory figure keeps going; the Versions dialog's Memory and About buttons.
#include "ShellTestUtil.h"

#include "shell/CMainSettingsDlg.h"
#include "shell/CVersionsDlg.h"

#include "attributes/SerialInput.h"
#include "devices/LaserDevice.h"
#include "devices/tests/PtyPeer.h"
#include "foundation/MessageDialogs.h"
#include "imaging/CImageSequence.h"
#include "res/FoundationRes.h"
#include "res/LoggingRes.h"
#include "shell/ShellServices.h"
#include "ui/Controls.h"

#include <termios.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
constexpr UINT kMemoryTimer = 667;
constexpr int kLaserPageIndex = 7;
constexpr int kComPageIndex = 8;

// Picks the list entry with this text, as a tap on it does.
void PickEntry(CWnd* page, int id, const wchar_t* text)
{
    auto* combo = static_cast<CComboBox*>(page->GetDlgItem(id));
    ASSERT_NE(combo, nullptr);
    const int index = combo->FindStringExact(-1, text);
    ASSERT_GE(index, 0) << id;
    combo->SetCurSel(index);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo->m_hWnd));
}

class SettingsEffects : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        StartFrame();
        ASSERT_TRUE(NewProject(L"effects.udf"));
    }
};
} // namespace

// The box is enabled exactly for the models whose measurements interval logging can take (the
// LTI, model 0); every other model of the list, and a stored model the list lacks, leaves it off.
TEST_F(SettingsEffects, LaserIntervalBoxFollowsTheModelsThatLogByInterval)
{
    struct Row
    {
        int model;
        const wchar_t* entry; // the list's text for it, null when the list has none
        bool enabled;         // as the laser model rule says
    };
    const Row table[] = {
        {0, L"LTI", true},         {1, L"LTS", false},           {2, L"Leica Laser Locator", false},
        {3, L"LaserCraft", false}, {4, L"Laser Atlanta", false}, {5, L"Nikon DTM-A20", false},
        {6, nullptr, false},       {7, L"MDL", false},           {8, L"Haglof *Tex", false},
    };
    for (const Row& row : table)
    {
        SCOPED_TRACE(row.model);
        EXPECT_EQ(CLaserDevice::SupportsIntervalLogging(row.model), row.enabled);
        // From another model to this one, as the user picks it; a model the list lacks is the
        // stored one when the page opens.
        app->m_LaserBrand = row.entry ? (row.model == 0 ? 5 : 0) : row.model;
        int enabled = -1;
        CMainSettingsDlg dlg(app->GetMainFrame());
        CTestDriver::OnDialog(IDD_SETTINGS,
                              [&](CWnd* w)
                              {
                                  auto* d = static_cast<CMainSettingsDlg*>(w);
                                  SelectPage(d, kLaserPageIndex);
                                  if (row.entry)
                                      PickEntry(&d->m_LaserPage, 1015, row.entry);
                                  enabled = d->m_LaserPage.GetDlgItem(1636)->IsWindowEnabled() ? 1 : 0;
                                  d->EndDialog(IDCANCEL);
                              });
        dlg.DoModal();
        EXPECT_EQ(enabled, row.enabled ? 1 : 0);
    }
    for (const std::wstring& w : CTestDriver::Unanswered())
        ADD_FAILURE() << "unanswered: " << std::string(w.begin(), w.end());
}

// A depth sounder on user port 1 feeds an attribute field. The user moves the port to another COM
// port at another speed: the field goes on reading from the new port at once, at the new speed.
// Switching the port off stops it.
TEST_F(SettingsEffects, ComPageChangeReachesTheRunningPortAtOnce)
{
    devtest::PtyPeer before(31), after(32);
    ASSERT_TRUE(before.Ok() && after.Ok());
    // No receiver is attached: the program may say so while the test runs; that is not the point.
    CTestDriver::OnText(L"Unable to communicate with the GPS receiver",
                        [](CWnd* w) { CTestDriver::PressButton(w, IDCANCEL); }, 0);
    CSerialInputPort& port = UserSerialPort(0);
    port.m_nPort = 31;
    port.m_nBaud = 4800;
    port.m_bOn = true;
    CSerialInputBinding field;
    field.SetUsePort1(true);
    field.SetFilter1(L"DPT", L",", 2);
    field.Activate(nullptr);
    ASSERT_TRUE(port.IsRunning());
    before.Send("DPT,3.5,M\r\n");
    ASSERT_TRUE(PumpUntil([&] { return field.GetValue() == L"3.5"; }, std::chrono::seconds(10)));

    const auto runComPage = [&](const std::function<void(CWnd * page)>& change)
    {
        CMainSettingsDlg dlg(app->GetMainFrame());
        CTestDriver::OnDialog(IDD_SETTINGS,
                              [&](CWnd* w)
                              {
                                  auto* d = static_cast<CMainSettingsDlg*>(w);
                                  SelectPage(d, kComPageIndex);
                                  change(&d->m_ComPage);
                                  PressOk(w);
                              });
        EXPECT_EQ(dlg.DoModal(), IDOK);
    };
    runComPage(
        [](CWnd* page)
        {
            PickEntry(page, 1016, L"COM 32");
            PickEntry(page, 1026, L"19200");
        });
    EXPECT_TRUE(port.IsRunning());
    after.Send("DPT,12.25,M\r\n");
    EXPECT_TRUE(PumpUntil([&] { return field.GetValue() == L"12.25"; }, std::chrono::seconds(10)))
        << "the field still reads the old port";
    termios tio{};
    ASSERT_EQ(tcgetattr(after.Master(), &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B19200));
    // The profile holds what the port uses.
    EXPECT_EQ(app->GetProfileInt(L"UserPort", L"Port", 0), 32u);
    EXPECT_EQ(app->GetProfileInt(L"UserPort", L"Baud", 0), 19200u);

    runComPage([](CWnd* page) { CTestDriver::PressButton(page, 1792); });
    EXPECT_FALSE(port.m_bOn);
    EXPECT_FALSE(port.IsRunning());
    field.Deactivate();
    for (const std::wstring& w : CTestDriver::Unanswered())
        ADD_FAILURE() << "unanswered: " << std::string(w.begin(), w.end());
    UserSerialPort(0).DispatchLine(CString());
}

// An image without projection is shown. With the projection warning switched off for loading,
// OK in Settings still warns about it.
TEST_F(SettingsEffects, SettingsCommandChecksProjectionsEvenWithTheWarningOff)
{
    if (std::system("command -v gdal_create > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "GDAL's gdal_create is not installed";
    const std::string dir = std::string(std::getenv("ORVA_ROOT")) + "/Built-in Storage/ORVA/";
    ASSERT_EQ(std::system(("gdal_create -of GTiff -outsize 40 30 -bands 3 -ot Byte '" + dir +
                           "plain.tif' > /dev/null 2>&1")
                              .c_str()),
              0);
    std::ofstream(dir + "plain.tfw") << "2\n0\n0\n-2\n601001\n5339999\n";
    // The images change as the program changes them: with the raster pass stopped.
    app->ChangeImages(
        [](CImageSequence& images)
        {
            images.RemoveAll();
            images.AddImage(L"\\Built-in Storage\\ORVA\\plain.tif", Input_Trans_Params{},
                            Input_Trans_Params{});
        });
    ASSERT_EQ(app->m_Images.GetNumImages(), 1);
    ASSERT_TRUE(app->m_Images.GetImage(0)->IsShown());
    app->WriteProfileInt(L"View", L"DONTShowProjectionWarning", 1);

    // The program's own Settings dialog, answered with OK.
    CTestDriver::OnDialog(IDD_SETTINGS, PressOk);
    // Every message box of the command is answered; the warning must be among them.
    CString shown;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* w)
        {
            shown += static_cast<CMessageBoxDlg*>(w)->m_strText + L"\n";
            CTestDriver::PressButton(w, IDCANCEL);
        },
        0);
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_SETTINGS, 0);
    EXPECT_NE(shown.Find(L"1 layer(s) have no projection setting."), -1)
        << "no warning after Settings: " << std::string(shown.Str().begin(), shown.Str().end());
    EXPECT_NE(shown.Find(L"plain.tif"), -1);
    app->WriteProfileInt(L"View", L"DONTShowProjectionWarning", 0);
    app->ChangeImages([](CImageSequence& images) { images.RemoveAll(); });
    for (const std::wstring& w : CTestDriver::Unanswered())
        ADD_FAILURE() << "unanswered: " << std::string(w.begin(), w.end());
}

// Free memory falls below the warning's threshold (64 MB on this 2 GB device; the host's
// available memory, MemAvailable): the view's memory check shows dialog 279. Closed with its box
// clear, the warning stays on and comes back at the next check; closed with "Do not repeat this
// message" ticked, it stays away. All along the status line's figure follows the memory.
TEST_F(SettingsEffects, LowMemoryDialogWarnsUntilTheUserTicksDoNotRepeat)
{
    MemInfo memory;
    COrvaFieldView* view = View();
    ASSERT_NE(view, nullptr);
    int dialogs = 0;
    bool tick = false;
    CTestDriver::OnDialog(
        IDD_LOW_MEMORY,
        [&](CWnd* w)
        {
            ++dialogs;
            EXPECT_TRUE(CTestDriver::FindChildByText(w, L"Program memory is low.") != nullptr);
            auto* box = static_cast<CButton*>(w->GetDlgItem(IDC_LOW_MEMORY_DONT_REPEAT));
            ASSERT_NE(box, nullptr);
            box->SetCheck(tick ? BST_CHECKED : BST_UNCHECKED);
            PressOk(w);
        },
        0);
    const auto check = [&](long availableKb)
    {
        memory.Set(availableKb);
        view->SendMessage(WM_TIMER, kMemoryTimer, 0);
    };
    check(70 * 1024);
    EXPECT_EQ(dialogs, 0) << "70 MB available is above the threshold";
    check(60 * 1024);
    EXPECT_EQ(dialogs, 1) << "60 MB available is below it, long before the kernel acts";
    dialogs = 0;
    check(200);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(view->m_MemoryText, CString(L"    200K"));
    check(180);
    EXPECT_EQ(dialogs, 2) << "the warning did not come back with its box clear";
    EXPECT_EQ(view->m_MemoryText, CString(L"    180K"));
    tick = true;
    check(150);
    EXPECT_EQ(dialogs, 3);
    check(120);
    EXPECT_EQ(dialogs, 3) << "the warning came back after Do not repeat";
    EXPECT_EQ(view->m_MemoryText, CString(L"    120K"));
    // The memory check still runs (its timer was not stopped).
    EXPECT_TRUE(view->KillTimer(kMemoryTimer));
    view->SetTimer(kMemoryTimer, 60000, nullptr);
    for (const std::wstring& w : CTestDriver::Unanswered())
        ADD_FAILURE() << "unanswered: " << std::string(w.begin(), w.end());
}

// The Versions dialog offers Memory and About: the memory figures of this system and the
// program's about text, in the program's message box.
TEST_F(SettingsEffects, VersionsDialogShowsMemoryAndAbout)
{
    MemInfo memory;
    memory.Set(123456);
    std::vector<CString> shown;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* w)
        {
            shown.push_back(static_cast<CMessageBoxDlg*>(w)->m_strText);
            CTestDriver::PressButton(w, IDCANCEL);
        },
        0);
    bool visible = false;
    CTestDriver::OnDialog(IDD_VERSIONS,
                          [&](CWnd* w)
                          {
                              visible = w->GetDlgItem(IDC_VERSIONS_MEMORY)->IsWindowVisible() &&
                                        w->GetDlgItem(IDC_VERSIONS_ABOUT)->IsWindowVisible();
                              CTestDriver::PressButton(w, IDC_VERSIONS_MEMORY);
                              CTestDriver::PressButton(w, IDC_VERSIONS_ABOUT);
                              PressOk(w);
                          });
    CVersionsDlg dlg;
    dlg.DoModal();
    EXPECT_TRUE(visible);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].Find(L"Available: 123456K"), -1) << shown[0].GetString();
    EXPECT_NE(shown[0].Find(L"Total: 2097152K"), -1) << shown[0].GetString();
    EXPECT_NE(shown[1].Find(L"ORVA Varira"), -1);
    EXPECT_NE(shown[1].Find(L"Version "), -1);
    for (const std::wstring& w : CTestDriver::Unanswered())
        ADD_FAILURE() << "unanswered: " << std::string(w.begin(), w.end());
}
