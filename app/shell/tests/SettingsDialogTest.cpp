// The tabbed Settings dialog driven as the user drives it: every page visited and pictured, one
// value changed on each, OK storing them in the profile and telling the project and the map with
// hint 11; a page that fails its check comes to the front and nothing is stored; Cancel stores
// nothing; the page that was showing is the one shown next time.
#include "TestPaths.h"
#include "ShellTestUtil.h"

#include "shell/CMainSettingsDlg.h"
#include "shell/CVersionsDlg.h"

#include "coordsys/GeodeticTransform.h"
#include "core/DevicePath.h"
#include "core/Library.h"
#include "core/Resources.h"

#include "foundation/CBroadcastListener.h"
#include "foundation/MessageDialogs.h"
#include "gps/CGPSEngine.h"
#include "gps/CGPSReceiver.h"
#include "project/CFeatureType.h"
#include "res/FoundationRes.h"
#include "ui/DialogTemplate.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

void SelectPage(CMainSettingsDlg* d, int index)
{
    d->m_Tab.SelectPage(index);
    CTestDriver::DispatchPending();
}

void PressOk(CWnd* w)
{
    auto* d = static_cast<CStackDialog*>(w);
    d->m_CommandBar.ClickButton(d->m_CommandBar.CommandToIndex(IDOK));
    CTestDriver::DispatchPending();
}

namespace
{
struct SettingsHintRecorder : CBroadcastListener
{
    void OnUpdate(UINT hint, LPARAM data) override
    {
        if (hint == 11)
            hints.push_back(data);
    }
    std::vector<LPARAM> hints;
};

void SelectListEntry(CWnd* page, int id, int index)
{
    auto* combo = static_cast<CComboBox*>(page->GetDlgItem(id));
    ASSERT_NE(combo, nullptr);
    combo->SetCurSel(index);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo->m_hWnd));
}

class SettingsDialogTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        UsePrivateRoot();
        ShellFixture::SetUp();
        StartFrame();
        ASSERT_TRUE(NewProject(L"Settings.udf"));
    }
};
} // namespace

TEST_F(SettingsDialogTest, EveryPageChangedAndStoredOnOk)
{
    SettingsHintRecorder recorder;
    app->m_FeatureFile = L"Trees.fea";
    app->m_ZoneMethod = 0;
    app->SaveSettings();
    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    const char* names[] = {"info",  "general",  "zone",  "logging", "signal",
                           "files", "receiver", "laser", "com",     "rawdata"};
    bool modalWhileOpen = false;
    CMainSettingsDlg dlg(app->GetMainFrame());
    CTestDriver::OnDialog(
        IDD_SETTINGS,
        [&](CWnd* w)
        {
            auto* d = static_cast<CMainSettingsDlg*>(w);
            modalWhileOpen = app->m_ModalUiActive;
            ASSERT_EQ(d->m_Tab.GetItemCount(), 10);
            for (int i = 0; i < 10; ++i)
            {
                SelectPage(d, i);
                const std::string path = std::string(ORVA_SNAPSHOT_DIR) + "/settings_" + names[i] + ".png";
                EXPECT_TRUE(CTestDriver::SaveSnapshot(w, path.c_str())) << names[i];
            }
            SelectPage(d, 1);
            CTestDriver::SetText(&d->m_GeneralPage, 1023, L"Ana Ruiz");
            SelectPage(d, 2);
            CTestDriver::PressButton(&d->m_ZonePage.m_Projection, 1064); // International
            SelectPage(d, 3);
            CTestDriver::PressButton(&d->m_LoggingPage, 1131); // Beep off
            SelectPage(d, 4);
            CTestDriver::SetText(&d->m_SignalPage, 1002, L"5");
            SelectPage(d, 5);
            CTestDriver::PressButton(&d->m_FilesPage, 1113); // clear the feature file
            SelectPage(d, 6);
            CTestDriver::SetText(&d->m_ReceiverPage, 1030, L"1.5");
            SelectPage(d, 7);
            SelectListEntry(&d->m_LaserPage, 1015, d->m_LaserPage.m_Model.FindStringExact(-1, L"MDL"));
            SelectPage(d, 8);
            CTestDriver::PressButton(&d->m_ComPage, 1792); // port 1 on
            SelectPage(d, 9);
            PressOk(w);
        });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(modalWhileOpen);
    EXPECT_FALSE(app->m_ModalUiActive);
    EXPECT_EQ(app->GetProfileString(L"Persist", L"Op"), CString(L"Ana Ruiz"));
    EXPECT_EQ(app->GetProfileInt(L"Persist", L"ZoneMethod", -1), 1u);
    EXPECT_EQ(app->GetProfileInt(L"Persist", L"Sound", -1), 1u);
    EXPECT_EQ(app->GetProfileInt(L"Persist", L"EpochCount", -1), 5u);
    EXPECT_EQ(app->GetProfileString(L"Persist", L"F.File", L"?"), CString(L""));
    EXPECT_EQ(app->GetProfileString(L"Persist", L"AntennaHeight"), CString(L"1.500000"));
    EXPECT_EQ(app->GetProfileInt(L"Persist", L"Brand", -1), 7u);
    EXPECT_EQ(app->GetProfileInt(L"Persist", L"LaserBaud", -1), 57600u);
    EXPECT_EQ(app->GetProfileInt(L"UserPort", L"On", -1), 1u);
    EXPECT_EQ(dlg.m_FilesPage.m_FeatureFileChanged, true);
    // The coordinate system changed: hint 11 carries a non-zero flag to every listener.
    ASSERT_EQ(recorder.hints.size(), 1u);
    EXPECT_NE(recorder.hints[0], 0);
    EXPECT_EQ(app->GetProfileInt(L"Persist", L"SetPg", -1), 9u);
}

TEST_F(SettingsDialogTest, FailingPageComesForwardAndCancelStoresNothing)
{
    SettingsHintRecorder recorder;
    app->m_Operator = L"Before";
    app->SaveSettings();
    CMainSettingsDlg dlg(app->GetMainFrame());
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CMainSettingsDlg*>(w);
                              SelectPage(d, 1);
                              CTestDriver::SetText(&d->m_GeneralPage, 1023, L"After");
                              CTestDriver::SetText(&d->m_SignalPage, 1002, L"0");
                              SelectPage(d, 8);
                              CTestDriver::OnText(L"Please enter an integer between 1 and 65535.",
                                                  [](CWnd* box) { CTestDriver::PressButton(box, IDOK); });
                              PressOk(w);
                              EXPECT_TRUE(d->ContinueModal());
                              EXPECT_EQ(d->m_Tab.GetCurSel(), 4);
                              EXPECT_EQ(app->GetProfileString(L"Persist", L"Op"), CString(L"Before"));
                              SelectPage(d, 8);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                              CTestDriver::DispatchPending();
                          });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(app->GetProfileString(L"Persist", L"Op"), CString(L"Before"));
    EXPECT_EQ(app->m_Operator, CString(L"Before"));
    EXPECT_TRUE(recorder.hints.empty());
    // Closed on the Com page: the next opening shows it first; the first start shows Files.
    int shown = -1;
    CMainSettingsDlg again(app->GetMainFrame());
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [&](CWnd* w)
                          {
                              shown = static_cast<CMainSettingsDlg*>(w)->m_Tab.GetCurSel();
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    again.DoModal();
    EXPECT_EQ(shown, 8);
    CMainSettingsDlg first(app->GetMainFrame());
    first.m_StartPage = 1;
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [&](CWnd* w)
                          {
                              shown = static_cast<CMainSettingsDlg*>(w)->m_Tab.GetCurSel();
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    first.DoModal();
    EXPECT_EQ(shown, 5);
}

TEST_F(SettingsDialogTest, StoredValuesWithoutAListEntryKeepValidSettings)
{
    // A time-out of 0, a DOP limit of 0 and a laser port of 0 have no entry in their lists; OK
    // stores the nearest valid entry rather than a time-out of 0 or a DOP limit of 1.
    app->m_GpsTimeout = 0;
    app->m_MaxHdop = 0.0;
    app->m_LaserPort = 0;
    app->m_MinSatsAllowed = 40;
    CMainSettingsDlg dlg(app->GetMainFrame());
    CTestDriver::OnDialog(IDD_SETTINGS, [&](CWnd* w) { PressOk(w); });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(app->m_GpsTimeout, 3);
    EXPECT_EQ(app->m_MaxHdop, 2.0);
    EXPECT_EQ(app->m_LaserPort, 1);
    EXPECT_EQ(app->m_MinSatsAllowed, 12);
}

namespace
{
// The entries of a list of a page, in order, and its selected entry ("" when none).
std::vector<std::wstring> Entries(CWnd* page, int id)
{
    auto* combo = static_cast<CComboBox*>(page->GetDlgItem(id));
    std::vector<std::wstring> texts;
    for (int i = 0; combo && i < combo->GetCount(); ++i)
    {
        CString text;
        combo->GetLBText(i, text);
        texts.push_back(text.Str());
    }
    return texts;
}

std::wstring Selected(CWnd* page, int id)
{
    auto* combo = static_cast<CComboBox*>(page->GetDlgItem(id));
    CString text;
    if (combo && combo->GetCurSel() >= 0)
        combo->GetLBText(combo->GetCurSel(), text);
    return text.Str();
}

// True when the page's control is attached as the baud-rate picker.
bool IsBaudRateCombo(CWnd* page, int id)
{
    CWnd* control = page->GetDlgItem(id);
    return control && dynamic_cast<CBaudRateCombo*>(CWnd::FromHandlePermanent(control->m_hWnd)) != nullptr;
}
} // namespace

// The baud lists of the Receiver, Laser and Com pages are one picker with the nine rates the
// system offers. A stored rate that is not among them shows as the first entry, 1200, which OK
// stores; a list with no entry selected stores 4800.
TEST_F(SettingsDialogTest, BaudListsAreTheNineRatesWithTheirFallbacks)
{
    app->WriteProfileInt(L"Persist", L"LaserBaud", 300);
    app->WriteProfileInt(L"UserPort", L"Baud", 14400);
    app->WriteProfileInt(L"UserPort2", L"Baud", 9600);
    app->LoadSettings();
    // OK starts the receiver of the settings, which no port answers here.
    CTestDriver::OnText(
        L"Unable to communicate with the GPS receiver",
        [](CWnd* w) { CTestDriver::PressButton(w, IDCANCEL); }, 0);
    const std::vector<std::wstring> nine = {L"1200",  L"2400",  L"4800",  L"9600",  L"14400",
                                            L"19200", L"38400", L"57600", L"115200"};
    struct List
    {
        int page, id;
        std::vector<std::wstring> entries;
        std::wstring shown;
        bool picker = false;
    } lists[] = {{6, 1013, {}, {}}, {7, 1026, {}, {}}, {8, 1026, {}, {}}, {8, 1029, {}, {}}};
    CMainSettingsDlg dlg(app->GetMainFrame());
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CMainSettingsDlg*>(w);
                              CWnd* pages[] = {&d->m_ReceiverPage, &d->m_LaserPage, &d->m_ComPage};
                              for (List& list : lists)
                              {
                                  SelectPage(d, list.page);
                                  CWnd* page = pages[list.page - 6];
                                  list.entries = Entries(page, list.id);
                                  list.shown = Selected(page, list.id);
                                  list.picker = IsBaudRateCombo(page, list.id);
                              }
                              // Port 2's list left with nothing selected.
                              d->m_ComPage.SendDlgItemMessage(1029, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
                              PressOk(w);
                          });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    for (const List& list : lists)
    {
        SCOPED_TRACE("page " + std::to_string(list.page) + " list " + std::to_string(list.id));
        EXPECT_TRUE(list.picker);
        EXPECT_EQ(list.entries, nine);
    }
    CGPSReceiver* receiver = app->m_GpsEngine.FindReceiver(app->m_ReceiverBrand);
    ASSERT_NE(receiver, nullptr);
    EXPECT_EQ(lists[0].shown, std::to_wstring(receiver->GetCurrentBaudrate()));
    EXPECT_EQ(lists[1].shown, L"1200") << "300 is not in the list";
    EXPECT_EQ(lists[2].shown, L"14400");
    EXPECT_EQ(lists[3].shown, L"9600");
    EXPECT_EQ(app->GetProfileInt(L"Persist", L"LaserBaud", 0), 1200u);
    EXPECT_EQ(app->GetProfileInt(L"UserPort", L"Baud", 0), 14400u);
    EXPECT_EQ(app->GetProfileInt(L"UserPort2", L"Baud", 0), 4800u) << "nothing selected";
}

// A receiver's baud rate lives in the program's profile, in the section named after the receiver:
// the program's receivers read it from there, and the receiver page's OK stores the rate chosen
// there and nowhere else.
TEST_F(SettingsDialogTest, ReceiverBaudIsKeptInTheProgramsProfile)
{
    // The receiver library's own key is not the program's.
    RegDeleteKey(HKEY_CURRENT_USER, L"Software\\Orva");
    const CString brand = L"Garmin 17-N";
    app->WriteProfileInt(brand, L"Baud", 38400);
    app->m_ReceiverBrand = brand;
    app->m_GpsEngine.InitReceivers();
    CGPSReceiver* receiver = app->m_GpsEngine.FindReceiver(brand);
    ASSERT_NE(receiver, nullptr);
    ASSERT_EQ(receiver->GetName(), brand);
    EXPECT_EQ(receiver->GetCurrentBaudrate(), 38400);

    CTestDriver::OnText(
        L"Unable to communicate with the GPS receiver",
        [](CWnd* w) { CTestDriver::PressButton(w, IDCANCEL); }, 0);
    std::wstring shown;
    CMainSettingsDlg dlg(app->GetMainFrame());
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CMainSettingsDlg*>(w);
                              SelectPage(d, 6);
                              shown = Selected(&d->m_ReceiverPage, 1013);
                              SelectListEntry(&d->m_ReceiverPage, 1013, 5); // 19200
                              PressOk(w);
                          });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shown, L"38400");
    EXPECT_EQ(receiver->GetCurrentBaudrate(), 19200);
    EXPECT_EQ(app->GetProfileInt(brand, L"Baud", 0), 19200u);
    HKEY library = nullptr;
    EXPECT_NE(RegOpenKeyEx(HKEY_CURRENT_USER, L"Software\\Orva", 0, KEY_READ, &library), ERROR_SUCCESS)
        << "a receiver setting went to the receiver library's own key";
    if (library)
        RegCloseKey(library);
}

TEST_F(SettingsDialogTest, SignalListsShowAndStoreTheirValues)
{
    struct Case
    {
        int timeout;
        double maxHdop;
        int timeoutPos;
        int hdopPos;
    };
    for (const Case c : {Case{9, 4.5, 2, 2}, Case{10, 12.0, 2, 10}, Case{21, 2.0, 6, 0}})
    {
        app->m_GpsTimeout = c.timeout;
        app->m_MaxHdop = c.maxHdop;
        CMainSettingsDlg dlg(app->GetMainFrame());
        int timeoutPos = -1, hdopPos = -1;
        CTestDriver::OnDialog(IDD_SETTINGS,
                              [&](CWnd* w)
                              {
                                  auto* d = static_cast<CMainSettingsDlg*>(w);
                                  timeoutPos =
                                      static_cast<CComboBox*>(d->m_SignalPage.GetDlgItem(1900))->GetCurSel();
                                  hdopPos =
                                      static_cast<CComboBox*>(d->m_SignalPage.GetDlgItem(2024))->GetCurSel();
                                  PressOk(w);
                              });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(timeoutPos, c.timeoutPos) << c.timeout;
        EXPECT_EQ(hdopPos, c.hdopPos) << c.maxHdop;
        EXPECT_EQ(app->m_GpsTimeout, (c.timeoutPos + 1) * 3);
        EXPECT_EQ(app->m_MaxHdop, static_cast<double>(static_cast<int>(c.maxHdop)));
    }
}

TEST(RawDataEstimate, HoursFromFreeSpaceAndInterval)
{
    EXPECT_DOUBLE_EQ(EstimateLoggingHours(100.0, 1), 54.6);
    EXPECT_DOUBLE_EQ(EstimateLoggingHours(100.0, 5), 273.4);
}

namespace
{
// The project's shared libraries this process holds, as the system mapped them: each file's name
// (liborvagps.so.1.0.0) and the version its name carries (1.0.0).
std::map<std::wstring, std::wstring> MappedProjectLibraries()
{
    std::map<std::wstring, std::wstring> libraries;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
    {
        const size_t slash = line.rfind('/');
        if (slash == std::string::npos)
            continue;
        const std::string name = line.substr(slash + 1);
        const size_t so = name.find(".so.");
        if (name.rfind("liborva", 0) != 0 || so == std::string::npos)
            continue;
        const std::string version = name.substr(so + 4);
        libraries[std::wstring(name.begin(), name.end())] = std::wstring(version.begin(), version.end());
    }
    return libraries;
}
} // namespace

// Info > "Dll Versions..." of the running program: the program's row, then one row for each of the
// program's shared libraries, named by its file on this system with the version of that file.
TEST_F(SettingsDialogTest, VersionsListTheProgramAndEveryLoadedLibrary)
{
    // The symbol library is found where the program finds it, beside the program file.
    AfxSetLibraryFolders({ORVA_SYMBOLS_DIR});
    std::vector<std::pair<std::wstring, std::wstring>> rows;
    bool buttonsHidden = true;
    CMainSettingsDlg dlg(app->GetMainFrame());
    CTestDriver::OnDialog(
        IDD_VERSIONS,
        [&](CWnd* w)
        {
            auto* v = static_cast<CVersionsDlg*>(w);
            for (int i = 0; i < v->m_List.GetItemCount(); ++i)
                rows.emplace_back(v->m_List.GetItemText(i, 0).Str(), v->m_List.GetItemText(i, 1).Str());
            // The system-information buttons have nothing to open here; Memory
            // and About have.
            for (int id : {1637, 1370})
                buttonsHidden = buttonsHidden && !v->GetDlgItem(id)->IsWindowVisible();
            for (int id : {2187, 2186})
                buttonsHidden = buttonsHidden && v->GetDlgItem(id)->IsWindowVisible();
            std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
            EXPECT_TRUE(CTestDriver::SaveSnapshot(w, ORVA_SNAPSHOT_DIR "/settings_versions.png"));
            w->SendMessage(WM_COMMAND, IDOK, 0);
        });
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CMainSettingsDlg*>(w);
                              SelectPage(d, 0);
                              CTestDriver::PressButton(&d->m_InfoPage, IDC_INFO_VERSIONS);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    dlg.DoModal();
    const std::map<std::wstring, std::wstring> mapped = MappedProjectLibraries();
    // The dialog's load of the symbol library stays, as it does in the program; this test ends it.
    FreeLibrary(GetModuleHandle(L"orvasymbols"));
    AfxSetLibraryFolders({});
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], std::make_pair(std::wstring(L"ORVA Varira"), std::wstring(L"1.0.0.0")));
    // The symbol library, the core, the window layer, the GPS library and the geometry libraries
    // at the least.
    EXPECT_GE(mapped.size(), 6u);
    const std::map<std::wstring, std::wstring> listed(rows.begin() + 1, rows.end());
    EXPECT_EQ(listed.size(), rows.size() - 1) << "a library listed twice";
    EXPECT_EQ(listed, mapped);
    // The rows stand in the order of the libraries (the component libraries first, then those
    // that stand for the system's own), not in the order the process loaded them.
    const std::vector<std::wstring> order = {
        L"orvasymbols", L"orvaimaging",       L"orvadxf",      L"orvashape", L"orvadgn",
        L"orvagps",     L"orvageometry",      L"orvageodetic", L"orvabasic", L"orvaipc",
        L"orvaquery",   L"orvageometry_draw", L"orvawaypoint", L"orvaui",    L"orvacore"};
    std::vector<size_t> places;
    for (size_t i = 1; i < rows.size(); ++i)
    {
        // "liborvaimaging.so.1.0.0" is the library orvaimaging.
        const std::wstring& file = rows[i].first;
        const std::wstring stem = file.substr(3, file.find(L".so") - 3);
        const auto at = std::find(order.begin(), order.end(), stem);
        ASSERT_NE(at, order.end()) << "an unknown row " << std::string(file.begin(), file.end());
        places.push_back(static_cast<size_t>(at - order.begin()));
    }
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end())) << "the rows are out of order";
    EXPECT_TRUE(buttonsHidden);
}

// Settings driven by taps as on the screen: quick taps on the tab row's right arrow (the screen
// makes every second one a double tap) move the row a tab each, so that the last tab comes into
// view and opens its page; the left arrow takes the row back to the first tab; a tap on the Info
// page's "Dll Versions..." button where it shows opens the Versions dialog.
void DriveTabArrowsAndVersions(CMainSettingsDlg* d)
{
    SelectPage(d, 0);
    CTabCtrl& tab = d->m_Tab;
    const int count = tab.GetItemCount();
    ASSERT_EQ(count, 10);
    CRect client;
    tab.GetClientRect(&client);
    const auto rectOf = [&](int i)
    {
        CRect r;
        tab.GetItemRect(i, &r);
        return r;
    };
    // The arrows take the row's last 32 pixels: 16 each, the right one at the end.
    const CPoint right(client.right - 8, 10), left(client.right - 24, 10);
    ASSERT_GT(rectOf(count - 1).right, client.right);
    CTestDriver::DoubleTap(&tab, right);
    EXPECT_EQ(rectOf(2).left, 0);
    for (int taps = 0; rectOf(count - 1).right > client.right - 32 && taps < count; ++taps)
        CTestDriver::DoubleTap(&tab, right);
    const CRect last = rectOf(count - 1);
    ASSERT_LE(last.right, client.right - 32);
    CTestDriver::Tap(&tab, last.CenterPoint());
    EXPECT_EQ(tab.GetCurSel(), count - 1);
    EXPECT_TRUE(d->m_RawDataPage.IsWindowVisible());
    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    EXPECT_TRUE(CTestDriver::SaveSnapshot(d, ORVA_SNAPSHOT_DIR "/settings_last_tab.png"));
    for (int taps = 0; rectOf(0).left < 0 && taps < count; ++taps)
        CTestDriver::DoubleTap(&tab, left);
    EXPECT_EQ(rectOf(0).left, 0);
    CTestDriver::Tap(&tab, rectOf(0).CenterPoint());
    ASSERT_EQ(tab.GetCurSel(), 0);
    ASSERT_TRUE(d->m_InfoPage.IsWindowVisible());
    CRect button;
    d->m_InfoPage.GetDlgItem(IDC_INFO_VERSIONS)->GetWindowRect(&button);
    d->ScreenToClient(&button);
    CTestDriver::Tap(d, button.CenterPoint());
}

TEST_F(SettingsDialogTest, TabArrowsReachTheLastTabAndBackAndATapOpensTheVersions)
{
    int versions = 0;
    CString firstRow;
    CTestDriver::OnDialog(IDD_VERSIONS,
                          [&](CWnd* w)
                          {
                              ++versions;
                              auto* v = static_cast<CVersionsDlg*>(w);
                              if (v->m_List.GetItemCount() > 0)
                                  firstRow = v->m_List.GetItemText(0, 0);
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CMainSettingsDlg dlg(app->GetMainFrame());
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [&](CWnd* w)
                          {
                              // The dialog closes whatever the checks found.
                              DriveTabArrowsAndVersions(static_cast<CMainSettingsDlg*>(w));
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    dlg.DoModal();
    EXPECT_EQ(versions, 1);
    EXPECT_EQ(firstRow, CString(L"ORVA Varira"));
}

TEST_F(SettingsDialogTest, ShortSettingsDialogShowsTheGeneralAndZonePages)
{
    app->m_Units = 0;
    CSettingsDlg dlg(app->GetMainFrame());
    CTestDriver::OnDialog(
        IDD_SETTINGS,
        [&](CWnd* w)
        {
            auto* d = static_cast<CSettingsDlg*>(w);
            ASSERT_EQ(d->m_Tab.GetItemCount(), 2);
            EXPECT_TRUE(CTestDriver::SaveSnapshot(w, ORVA_SNAPSHOT_DIR "/settings_short_general.png"));
            static_cast<CComboBox*>(d->m_GeneralPage->GetDlgItem(1007))->SetCurSel(7);
            PressOk(w);
        });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(app->m_Units, 7);
    EXPECT_EQ(app->GetProfileInt(L"Persist", L"Units", -1), 7u);
}

// The projection chosen on the Zone page is the one positions are converted to after OK: grid
// coordinates against PROJ's cs2cs (EPSG:4269 to 26911 and 26945, EPSG:4326 to 32633), to 1 mm.
// Chooses a projection on the Zone page and closes Settings with OK.
void ChooseProjection(CMainSettingsDlg& dlg, int method, const wchar_t* system, const wchar_t* datum,
                      const wchar_t* zone)
{
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CMainSettingsDlg*>(w);
                              SelectPage(d, 2);
                              CProjectionPage& p = d->m_ZonePage.m_Projection;
                              CTestDriver::PressButton(&p, method == 0 ? 1063 : 1064);
                              auto pick = [&](int id, const wchar_t* text)
                              {
                                  auto* combo = static_cast<CComboBox*>(p.GetDlgItem(id));
                                  const int i = combo->FindStringExact(-1, text);
                                  ASSERT_GE(i, 0) << id;
                                  SelectListEntry(&p, id, i);
                              };
                              pick(1214, system);
                              pick(1215, datum);
                              pick(1021, zone);
                              PressOk(w);
                          });
    ASSERT_EQ(dlg.DoModal(), IDOK);
}

TEST_F(SettingsDialogTest, ChosenProjectionConvertsLikeCs2cs)
{
    struct Case
    {
        int method;
        const wchar_t* system;
        const wchar_t* datum;
        const wchar_t* zone;
        int hemisphere;
        double lat, lon, easting, northing;
    };
    const Case cases[] = {
        {0, L"UTM", L"NAD83", L"Zone 11", 0, 34.05, -118.25, 384629.4454, 3768404.6210},
        {0, L"State Plane 1983", L"NAD83", L"California V", 0, 34.05, -118.25, 1976917.4507, 561038.0445},
        {1, L"UTM", L"WGS84", L"Zone 33", 0, 48.2, 16.37, 601799.1458, 5339437.1538},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.method << " case " << (&c - cases));
        SettingsHintRecorder recorder;
        CMainSettingsDlg dlg(app->GetMainFrame());
        ChooseProjection(dlg, c.method, c.system, c.datum, c.zone);
        ASSERT_EQ(recorder.hints.size(), 1u);
        EXPECT_NE(recorder.hints[0], 0);
        double e = 0, n = 0, h = 0;
        ASSERT_TRUE(LatLonToGrid(c.lat, c.lon, 0.0, e, n, h, false));
        EXPECT_NEAR(e, c.easting, 0.001);
        EXPECT_NEAR(n, c.northing, 0.001);
    }
}

// A zone file chosen on the Zone page: it and its ".PJ5" companion move into the data folder
// (the user agrees), and after OK positions convert as the zone the file names (UTM 33 on WGS 84,
// EPSG:4326 to 32633 by cs2cs, to 1 mm).
TEST_F(SettingsDialogTest, ChosenZoneFileConvertsLikeCs2cs)
{
    {
        CMainSettingsDlg dlg(app->GetMainFrame());
        ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 33");
    }
    const CString zoneText = FormatGeodeticParams();
    ASSERT_FALSE(zoneText.IsEmpty());
    {
        CMainSettingsDlg dlg(app->GetMainFrame());
        ChooseProjection(dlg, 0, L"UTM", L"NAD83", L"Zone 11");
    }
    const std::filesystem::path root = std::getenv("ORVA_ROOT");
    std::filesystem::create_directories(root / "Import");
    {
        std::ofstream zon(root / "Import" / "site.zon", std::ios::binary);
        zon << "S," << std::string(zoneText.GetString(), zoneText.GetString() + zoneText.GetLength())
            << "\r\nP,UTM33,500000,0,M,1,2,3,4,5,6,7,8\r\n";
        std::ofstream(root / "Import" / "site.PJ5", std::ios::binary) << "projection notes";
    }
    int moves = 0;
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [](CWnd* w)
                          {
                              // To the top folder, then the file below it.
                              CTestDriver::SetText(w, IDC_FILE_NAME, L"\\");
                              CTestDriver::PressButton(w, IDC_FILE_OK);
                              CTestDriver::SetText(w, IDC_FILE_NAME, L"Import\\site.zon");
                              CTestDriver::PressButton(w, IDC_FILE_OK);
                          });
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* w)
        {
            ++moves;
            static_cast<CDialog*>(w)->EndDialog(IDYES);
        },
        -1);
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CMainSettingsDlg*>(w);
                              SelectPage(d, 2);
                              CTestDriver::PressButton(&d->m_ZonePage, 1181);
                              PressOk(w);
                          });
    CMainSettingsDlg dlg(app->GetMainFrame());
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_GE(moves, 1);
    EXPECT_TRUE(app->m_UseZoneFile);
    EXPECT_EQ(app->m_ZoneFile, CString(L"site.zon"));
    const std::filesystem::path data = root / "Built-in Storage" / "ORVA";
    EXPECT_TRUE(std::filesystem::exists(data / "site.zon"));
    EXPECT_TRUE(std::filesystem::exists(data / "site.PJ5"));
    EXPECT_FALSE(std::filesystem::exists(root / "Import" / "site.zon"));
    double e = 0, n = 0, h = 0;
    ASSERT_TRUE(LatLonToGrid(48.2, 16.37, 0.0, e, n, h, false));
    EXPECT_NEAR(e, 601799.1458, 0.001);
    EXPECT_NEAR(n, 5339437.1538, 0.001);
}

// The Settings command: "Receiver not used" stops the receiver, hides the satellites and logs
// manually from then on; the stored settings follow.
TEST_F(SettingsDialogTest, ReceiverNotUsedSwitchesLoggingToManual)
{
    app->SetLogWith(1);
    app->m_ShowSatellites = true;
    ASSERT_FALSE(app->m_NoGps);
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CMainSettingsDlg*>(w);
                              SelectPage(d, 6);
                              CTestDriver::PressButton(&d->m_ReceiverPage, 1293);
                              EXPECT_FALSE(d->m_ReceiverPage.GetDlgItem(1018)->IsWindowEnabled());
                              PressOk(w);
                          });
    app->OnSettings();
    EXPECT_TRUE(app->m_NoGps);
    EXPECT_EQ(app->GetLogWith(), 0);
    EXPECT_FALSE(app->m_ShowSatellites);
    EXPECT_EQ(app->GetProfileInt(L"Persist", L"NoGps", 0), 1u);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// Settings > Files: a feature file chosen with Browse is kept as its name in the data folder, is
// read by the project when Settings ends with OK, and shows again when Settings opens next.
TEST_F(SettingsDialogTest, FeatureFileChosenWithBrowseIsKept)
{
    app->m_FeatureFile.Empty();
    app->SaveSettings();
    {
        std::filesystem::path host;
        ASSERT_TRUE(DevicePath::ToHost(app->m_DataFolder + L"Trees.fea", host));
        std::filesystem::create_directories(host.parent_path());
        std::ofstream(host, std::ios::binary)
            << "$Ver:\r\n3.2\r\n$#Units:\r\n1\r\n$Units:\r\nMeters\r\n"
               "$#Features:\r\n1\r\n$F1\r\nRoad,1,2,,0,\r\n1,Comment:,80,\r\n"
               "$End of File\r\n";
    }
    // To the top folder, then the file in the data folder below it, wherever the dialog opened.
    const CString inData = app->m_DataFolder.Mid(1) + L"Trees.fea";
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [&](CWnd* w)
                          {
                              CTestDriver::SetText(w, IDC_FILE_NAME, L"\\");
                              CTestDriver::PressButton(w, IDC_FILE_OK);
                              CTestDriver::SetText(w, IDC_FILE_NAME, inData);
                              CTestDriver::PressButton(w, IDC_FILE_OK);
                          });
    // A question on the way (an earlier test's files may leave one) is answered Yes.
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX, [](CWnd* w) { static_cast<CDialog*>(w)->EndDialog(IDYES); }, 0);
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CMainSettingsDlg*>(w);
                              SelectPage(d, 5);
                              CTestDriver::PressButton(&d->m_FilesPage, 1018);
                              EXPECT_EQ(CTestDriver::GetText(&d->m_FilesPage, 1019), CString(L"Trees.fea"));
                              PressOk(w);
                          });
    app->OnSettings();
    EXPECT_EQ(app->m_FeatureFile, CString(L"Trees.fea"));
    EXPECT_EQ(app->GetProfileString(L"Persist", L"F.File", L"?"), CString(L"Trees.fea"));
    CFeatureType* road = nullptr;
    EXPECT_TRUE(GetProjectApp().m_Features.Lookup(L"Road", road));
    CString shown;
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CMainSettingsDlg*>(w);
                              SelectPage(d, 5);
                              shown = CTestDriver::GetText(&d->m_FilesPage, 1019);
                              PressOk(w);
                          });
    app->OnSettings();
    EXPECT_EQ(shown, CString(L"Trees.fea"));
    EXPECT_EQ(app->GetProfileString(L"Persist", L"F.File", L"?"), CString(L"Trees.fea"));
    for (const std::wstring& u : CTestDriver::Unanswered())
        ADD_FAILURE() << "unanswered: " << std::string(u.begin(), u.end());
    // The device root is the whole process's: the feature file made here is not left to the roads
    // that run after (one of them saves a library as "Trees").
    std::filesystem::path made;
    if (DevicePath::ToHost(app->m_DataFolder + L"Trees.fea", made))
        std::filesystem::remove(made);
}
