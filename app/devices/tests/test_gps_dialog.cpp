// The GPS dialog headless with a receiver double in the engine: the tabs chosen by the receiver's
// name and abilities, the commands each button sends, the page fields filled from the status part
// of the fixes (hint 12) while the page is current, the mask range, and the modal-UI flag.
#include "GpsDialogTestUtil.h"
#include "LaserDialogFakes.h"

#include "devices/BeaconPage.h"
#include "devices/DgpsPages.h"
#include "devices/OmniStarPage.h"
#include "devices/GpsDlg.h"
#include "gps/CGPSEngine.h"
#include "res/DevicesRes.h"

#include "foundation/TimeHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace dlgtest;

namespace
{
// Stands in for a receiver and writes the commands overridden here to calls as text with their
// arguments, so a test can check values and order by comparing strings. The able flag answers the
// Implements questions all alike; together with the name, that is what the dialog chooses its tabs
// by.
class FakeReceiver : public CGPSReceiver
{
public:
    explicit FakeReceiver(const wchar_t* name, bool able = true) : m_name(name), m_able(able) {}
    CString GetName() override { return m_name; }
    bool ImplementsSetElevMask() override { return m_able; }
    void QuerySatElevMask() override { calls.push_back(L"QuerySatElevMask"); }
    void SetSatElevMask(int degrees) override
    {
        calls.push_back(L"SetSatElevMask " + std::to_wstring(degrees));
    }
    bool ImplementsQueryGpsSettings() override { return m_able; }
    void QueryGpsSettings() override { calls.push_back(L"QueryGpsSettings"); }
    bool ImplementsSetNmea() override { return m_able; }
    bool ImplementsQueryNmea() override { return m_able; }
    void QueryNmeaActive() override { calls.push_back(L"QueryNmeaActive"); }
    void SetDefaultNMEA() override { calls.push_back(L"SetDefaultNMEA"); }
    void SetGgaOnlyNMEA() override { calls.push_back(L"SetGgaOnlyNMEA"); }
    bool ImplementsResetAll() override { return m_able; }
    void SetDgpsMode(DgpsMode mode) override { calls.push_back(L"SetDgpsMode " + std::to_wstring(mode)); }
    void QueryWAAS() override { calls.push_back(L"QueryWAAS"); }
    void QueryOmniStar() override { calls.push_back(L"QueryOmniStar"); }
    void QueryDgpsMode() override { calls.push_back(L"QueryDgpsMode"); }
    void SetLbandFrequency(double mhz, int rate) override
    {
        CString text;
        text.Format(L"SetLbandFrequency %.4f %d", mhz, rate);
        calls.push_back(text.Str());
    }
    void SendCorrection() override { calls.push_back(L"SendCorrection"); }
    void DgpsStatusMsg(bool on) override { calls.push_back(on ? L"DgpsStatusMsg 1" : L"DgpsStatusMsg 0"); }
    bool ImplementsBeacon() override { return m_able; }
    void QueryBeacon() override { calls.push_back(L"QueryBeacon"); }
    // The brackets keep an empty text visible: the automatic mode is recorded as "SetBeacon 0 []
    // []".
    void SetBeacon(BEACON_MODE_TYPE mode, CString frequency, CString rate) override
    {
        calls.push_back(L"SetBeacon " + std::to_wstring(mode) + L" [" + frequency.Str() + L"] [" +
                        rate.Str() + L"]");
    }
    bool ResetAll(bool wait) override
    {
        calls.push_back(wait ? L"ResetAll wait" : L"ResetAll");
        return true;
    }
    std::vector<std::wstring> calls;

private:
    CString m_name;
    bool m_able;
};

// A receiver handed to AddReceiver is not deleted by the tests. The doubles given only to
// SetReceiver stay owned by the test that made them, which has to take the last one out of the
// engine with SetReceiver(nullptr) before it goes, since the engine outlives it.
class GpsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTestDriver::Reset();
        messages.Install();
        receiver = new FakeReceiver(L"Test Receiver");
        engine.AddReceiver(receiver);
        engine.SetReceiver(receiver);
    }
    void TearDown() override { CTestDriver::Reset(); }
    CGPSEngine engine;
    FakeReceiver* receiver = nullptr;
    MessageAnswers messages;
    GpsDialogServicesDouble program;
};
} // namespace

TEST_F(GpsDialogTest, PagesFollowTheReceiverAndSendTheirCommands)
{
    // The flag is cleared first so that its true value inside the handler, and its return to false
    // after DoModal, can only come from the dialog.
    SetModalUIFlag(false);
    bool modalDuring = false;
    std::vector<std::wstring> tabs;
    CString maskText, pmd, alt, per, sav, gga, gsa;
    CGpsDlg dialog(engine, program);
    // DoModal returns only once the dialog is closed, so the pages are worked in this handler,
    // registered beforehand. It goes through them in tab order and closes the dialog with its last
    // message; the results are checked afterwards.
    CTestDriver::OnDialog(IDD_GPS_DIALOG,
                          [&](CWnd* dlg)
                          {
                              modalDuring = GetModalUIFlag();
                              tabs = Tabs(dialog);
                              // Reset page (first): Reset and Restart.
                              Snapshot(dlg, "gps_dialog_reset.png");
                              // Reset goes to the receiver as "ResetAll wait"; Restart goes to the
                              // program services, where the double counts it in restarts.
                              CTestDriver::PressButton(dialog.m_Tab.GetCurrentPage(), IDC_GP_RESET);
                              CTestDriver::PressButton(dialog.m_Tab.GetCurrentPage(), IDC_GP_RESTART);
                              // NMEA page.
                              dialog.m_Tab.SelectPage(1);
                              CWnd* nmea = dialog.m_Tab.GetCurrentPage();
                              CGPSData fix;
                              fix.Clear();
                              // Each group of the status has its own valid flag, and the test sets
                              // the one belonging to the page it has open: here the NMEA states,
                              // later the mask and the position mode.
                              fix.m_Status.m_bNmeaValid = true;
                              fix.m_Status.m_NmeaStatus[NMEA_STATUS_GGA] = NMEA_MSG_ON;
                              fix.m_Status.m_NmeaStatus[NMEA_STATUS_GSA] = NMEA_MSG_OFF;
                              BroadcastUpdate(12, reinterpret_cast<LPARAM>(&fix));
                              gga = CTestDriver::GetText(nmea, IDC_GP_GGA);
                              gsa = CTestDriver::GetText(nmea, IDC_GP_GSA);
                              CTestDriver::PressButton(nmea, IDC_GP_DEFAULTS);
                              Snapshot(dlg, "gps_dialog_nmea.png");
                              // Mask page: 90 is refused, 15 is sent; the reported mask shows.
                              dialog.m_Tab.SelectPage(2);
                              CWnd* mask = dialog.m_Tab.GetCurrentPage();
                              // The range is 0 to 89 degrees, so 90 is the first value too high;
                              // the command must not reach the receiver at all.
                              CTestDriver::SetText(mask, IDC_GP_MASK, L"90");
                              CTestDriver::PressButton(mask, IDC_GP_SET_MASK);
                              CTestDriver::SetText(mask, IDC_GP_MASK, L"15");
                              CTestDriver::PressButton(mask, IDC_GP_SET_MASK);
                              CGPSData reported;
                              reported.Clear();
                              reported.m_Status.m_bElevMaskValid = true;
                              // The reported 12 differs from the 15 sent above: the page shows as
                              // current mask what the receiver reports, not what was asked of it.
                              reported.m_Status.m_nElevMask = 12;
                              BroadcastUpdate(12, reinterpret_cast<LPARAM>(&reported));
                              maskText = CTestDriver::GetText(mask, IDC_GP_CURRENT_MASK);
                              Snapshot(dlg, "gps_dialog_mask.png");
                              // Settings page, chosen with the stylus: activation asks the receiver for its
                              // settings.
                              CTestDriver::TapTab(&dialog.m_Tab, 3);
                              // A tapped tab needs its pending messages handled before the
                              // selection is checked; SelectPage, used for the other pages, is
                              // followed by no such step.
                              CTestDriver::DispatchPending();
                              ASSERT_EQ(dialog.m_Tab.GetCurSel(), 3);
                              CWnd* settings = dialog.m_Tab.GetCurrentPage();
                              CGPSData parameters;
                              parameters.Clear();
                              parameters.m_Status.m_bPosModeValid = true;
                              // The numbers are shown in fixed forms: mode 4 as "04", the altitude
                              // 1.5 as " +1.50" with sign and two decimals, and the period -1 as
                              // "...".
                              parameters.m_Status.m_nPosMode = 4;
                              parameters.m_Status.m_dFixedAltitude = 1.5;
                              parameters.m_Status.m_nPDOPMask = 40;
                              parameters.m_Status.m_bPemFlag = true;
                              parameters.m_Status.m_bSaved = true;
                              parameters.m_Status.m_dOutputPeriod = -1;
                              BroadcastUpdate(12, reinterpret_cast<LPARAM>(&parameters));
                              pmd = CTestDriver::GetText(settings, IDC_GP_PMD);
                              alt = CTestDriver::GetText(settings, IDC_GP_ALT);
                              per = CTestDriver::GetText(settings, IDC_GP_PER);
                              sav = CTestDriver::GetText(settings, IDC_GP_SAV);
                              Snapshot(dlg, "gps_dialog_settings.png");
                              dialog.m_Tab.SelectPage(5);
                              Snapshot(dlg, "gps_dialog_stats.png");
                              dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    dialog.DoModal();
    EXPECT_TRUE(modalDuring);
    EXPECT_FALSE(GetModalUIFlag()) << "restored on close";
    EXPECT_EQ(tabs, (std::vector<std::wstring>{L"Reset", L"NMEA", L"Mask", L"Settings", L"DGPS / Beacon",
                                               L"Stats"}));
    EXPECT_EQ(messages.Count(L"Reset Successful"), 1);
    EXPECT_EQ(program.restarts, 1);
    EXPECT_EQ(gga, CString(L"ON"));
    EXPECT_EQ(gsa, CString(L"OFF"));
    EXPECT_EQ(maskText, CString(L"12"));
    EXPECT_EQ(pmd, CString(L"04"));
    EXPECT_EQ(alt, CString(L" +1.50"));
    EXPECT_EQ(per, CString(L"...")) << "an interval of -1 is not reported";
    EXPECT_EQ(sav, CString(L"ON"));
    // Counts the calls equal to the whole text, arguments included. Commands from a button must
    // come exactly once; the queries a page sends on its own are checked with "at least once", so
    // a page may ask again.
    const auto has = [&](const wchar_t* call)
    { return std::count(receiver->calls.begin(), receiver->calls.end(), std::wstring(call)); };
    EXPECT_EQ(has(L"ResetAll wait"), 1);
    EXPECT_EQ(has(L"SetDefaultNMEA"), 1);
    EXPECT_EQ(has(L"SetSatElevMask 90"), 0) << "outside 0-89";
    EXPECT_EQ(has(L"SetSatElevMask 15"), 1);
    EXPECT_GE(has(L"QueryGpsSettings"), 1);
    EXPECT_GE(has(L"QueryNmeaActive"), 1);
}

TEST_F(GpsDialogTest, TabsOfPlainAndRtkReceivers)
{
    // Both doubles deny every ability, so only the name tells them apart: it is "RTK" that reduces
    // the dialog to a single tab.
    auto* plain = new FakeReceiver(L"Plain", false);
    auto* rtk = new FakeReceiver(L"RTK", false);
    engine.AddReceiver(plain);
    engine.AddReceiver(rtk);
    const struct
    {
        FakeReceiver* receiver;
        std::vector<std::wstring> tabs;
    } cases[] = {{plain, {L"Reset", L"NMEA", L"Stats"}}, {rtk, {L"RTK"}}};
    for (const auto& c : cases)
    {
        engine.SetReceiver(c.receiver);
        CGpsDlg dialog(engine, program);
        std::vector<std::wstring> tabs;
        // Starts as true, so a false afterwards shows that the disabled button was really read.
        // The single-tab dialog has no Reset page, hence the checks on the number of tabs.
        bool resetEnabled = true;
        CTestDriver::OnDialog(
            IDD_GPS_DIALOG,
            [&](CWnd* dlg)
            {
                tabs = Tabs(dialog);
                if (tabs.size() > 1)
                    resetEnabled = dialog.m_Tab.GetCurrentPage()->GetDlgItem(IDC_GP_RESET)->IsWindowEnabled();
                dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
            });
        dialog.DoModal();
        EXPECT_EQ(tabs, c.tabs) << c.receiver->GetName().Str().size();
        if (tabs.size() > 1)
        {
            EXPECT_FALSE(resetEnabled);
        }
    }
}

TEST(BeaconTable, StationsOfTheFile)
{
    std::vector<CBeaconRecord> records;
    // One station a line: name, frequency, rate. Both line endings are accepted, a missing or
    // unreadable number becomes 0, and a fourth field does no harm, so each of the four lines
    // still gives a record. The final line break does not count as an empty line.
    EXPECT_TRUE(
        CBeaconTable::Parse("Cape Race,288.0,100\r\nSable,300.25\nOnly a name\nBad,x,y,extra\n", records));
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].m_strName, CString(L"Cape Race"));
    EXPECT_EQ(records[0].m_dFrequency, 288.0);
    EXPECT_EQ(records[0].m_nMskRate, 100);
    EXPECT_EQ(records[1].m_dFrequency, 300.25);
    EXPECT_EQ(records[1].m_nMskRate, 0) << "no rate";
    EXPECT_EQ(records[2].m_dFrequency, 0.0);
    EXPECT_EQ(records[3].m_dFrequency, 0.0) << "unreadable values give 0";
    records.clear();
    // The result is false, yet the station read before the empty line stays in records: a caller
    // can get part of a table together with a failure.
    EXPECT_FALSE(CBeaconTable::Parse("One,290,50\n\nTwo,291,50\n", records)) << "an empty line ends the load";
    EXPECT_EQ(records.size(), 1u);
}

TEST_F(GpsDialogTest, BeaconPagePollsWhileSelectedAndAppliesStations)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "orva-beacon-test";
    std::filesystem::create_directories(folder);
    CString missingFolder = L"\\no beacon folder\\";
    // A folder that does not exist makes the station table fail to load; the page must report that
    // once and still work.
    GpsDialogServicesDouble withoutTable(missingFolder);
    CGpsDlg dialog(engine, withoutTable);
    std::vector<std::wstring> applied;
    CString mode, frequencyShown;
    CTestDriver::OnDialog(
        IDD_GPS_DIALOG,
        [&](CWnd* dlg)
        {
            CBeaconPage& page = *dialog.m_BeaconPage;
            // The file is missing, so the page read no stations: two are given here.
            page.m_BeaconTable.m_Records = {{L"A", 300.0, 100}, {L"B", 300.25, 25}};
            page.m_Stations.AddString(L"A");
            page.m_Stations.AddString(L"B");
            CTestDriver::TapTab(&dialog.m_Tab, 4);
            CTestDriver::DispatchPending();
            EXPECT_TRUE(page.m_QueryTimer.IsRunning()) << "polling while selected";
            // Auto: mode 0 with two empty texts.
            CTestDriver::PressButton(&page, IDC_BC_APPLY);
            // Manual with station A: 300.0 and 100.
            CTestDriver::PressButton(&page, IDC_BC_MANUAL);
            // Entry 0 of the list is "User Input", so entry 1 is the first record. SetCurSel from
            // code sends no notification; CBN_SELCHANGE has to be sent by hand for the page to
            // take over the station's values.
            page.m_Stations.SetCurSel(1);
            page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BC_STATIONS, CBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(page.m_Stations.GetSafeHwnd()));
            CTestDriver::PressButton(&page, IDC_BC_APPLY);
            // Station B: 300.25 is not in the list (the frequency stays), rate 25 selects Auto.
            page.m_Stations.SetCurSel(2);
            page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BC_STATIONS, CBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(page.m_Stations.GetSafeHwnd()));
            // Recorded as "SetBeacon 1 [300.0] []": the frequency is still that of station A, and
            // a rate set to Auto is passed as an empty text.
            CTestDriver::PressButton(&page, IDC_BC_APPLY);
            // Changing the frequency by hand goes back to "User Input".
            page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BC_FREQUENCY_LIST, CBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(page.m_Frequency.GetSafeHwnd()));
            EXPECT_EQ(page.m_Stations.GetCurSel(), 0);
            CGPSData fix;
            fix.Clear();
            fix.m_Status.m_bBeaconValid = true;
            fix.m_Status.m_dBeaconFrequency = 300.0;
            fix.m_Status.m_nBeaconSNR = 12;
            // The mode has a valid flag apart from the one for frequency and signal; with it set
            // and m_bBeaconAuto false the page shows MANUAL.
            fix.m_Status.m_bBeaconModeValid = true;
            fix.m_Status.m_bBeaconAuto = false;
            BroadcastUpdate(12, reinterpret_cast<LPARAM>(&fix));
            mode = CTestDriver::GetText(&page, IDC_BC_MODE);
            frequencyShown = CTestDriver::GetText(&page, IDC_BC_FREQUENCY);
            Snapshot(dlg, "gps_dialog_beacon.png");
            CTestDriver::TapTab(&dialog.m_Tab, 5);
            CTestDriver::DispatchPending();
            EXPECT_FALSE(page.m_QueryTimer.IsRunning()) << "another tab stops the polling";
            dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
    dialog.DoModal();
    // rfind with position 0 tests for a prefix. It leaves out the polling queries, whose number
    // depends on the timer.
    for (const std::wstring& call : receiver->calls)
        if (call.rfind(L"SetBeacon", 0) == 0)
            applied.push_back(call);
    EXPECT_EQ(applied, (std::vector<std::wstring>{L"SetBeacon 0 [] []", L"SetBeacon 1 [300.0] [100]",
                                                  L"SetBeacon 1 [300.0] []"}));
    EXPECT_EQ(messages.Count(L"not successfully loaded."), 1) << "the missing file is named once";
    EXPECT_EQ(mode, CString(L"MANUAL"));
    EXPECT_EQ(frequencyShown, CString(L"300.0"));
    std::filesystem::remove_all(folder);
}

TEST(WaasStatus, FieldsOfTheTwoMessages)
{
    // Counting the sentence name as field 1, $RD1 carries the error rate in field 6 and the PRN in
    // field 12, and $WAAS1 the PRN in field 2. The result tells whether the sentence is one of the
    // two kinds, not whether it held a value: "$WAAS1" alone is taken and changes nothing.
    struct Case
    {
        const wchar_t* message;
        bool taken;
        const wchar_t *prn, *ber;
    } cases[] = {
        {L"$RD1,1,2,3,4,0.012,6,7,8,9,10,122,x", true, L"122", L"0.012"},
        {L"$RD1,1,2,3,4,0.5", true, L"old", L"0.5"}, // no field 12: the PRN stays
        {L"$RD1,1,2", true, L"old", L"old"},
        {L"$WAAS1,135", true, L"135", L"old"},
        {L"$WAAS1", true, L"old", L"old"},
        {L"$GPGGA,1,2", false, L"old", L"old"},
        {L"", false, L"old", L"old"},
    };
    for (const Case& c : cases)
    {
        // The texts start as "old", so a field the sentence does not reach can be seen to keep its
        // previous value.
        CString prn = L"old", ber = L"old";
        EXPECT_EQ(ParseWaasStatus(c.message, prn, ber), c.taken) << std::wstring(c.message).size();
        EXPECT_EQ(prn, CString(c.prn));
        EXPECT_EQ(ber, CString(c.ber));
    }
}

TEST_F(GpsDialogTest, DgpsSwitchAndWaasPages)
{
    // The engine already lists receivers of these names: the doubles stay the test's own.
    auto sirfOwned = std::make_unique<FakeReceiver>(L"SiRF", false);
    auto mrvOwned = std::make_unique<FakeReceiver>(L"MRV4180 TQ", false);
    FakeReceiver* sirf = sirfOwned.get();
    FakeReceiver* mrv = mrvOwned.get();
    // These doubles are only selected, not added to the engine's list. Their abilities are all
    // off, so the DGPS tab comes from the name.
    engine.SetReceiver(sirf);
    {
        // Declared in a block of its own, so the first dialog is gone before the engine gets
        // another receiver.
        CGpsDlg dialog(engine, program);
        std::vector<std::wstring> tabs;
        CTestDriver::OnDialog(IDD_GPS_DIALOG,
                              [&](CWnd* dlg)
                              {
                                  tabs = Tabs(dialog);
                                  dialog.m_Tab.SelectPage(1);
                                  CTestDriver::PressButton(dialog.m_Tab.GetCurrentPage(), IDC_DG_WAAS);
                                  CTestDriver::PressButton(dialog.m_Tab.GetCurrentPage(), IDC_DG_NO_DGPS);
                                  Snapshot(dlg, "gps_dialog_dgps.png");
                                  dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                              });
        dialog.DoModal();
        EXPECT_EQ(tabs, (std::vector<std::wstring>{L"Reset", L"DGPS", L"NMEA", L"Stats"}));
        // The whole list is compared: the two buttons send modes 3 and 0, and no other recorded
        // command may be sent while this dialog is open.
        EXPECT_EQ(sirf->calls, (std::vector<std::wstring>{L"SetDgpsMode 3", L"SetDgpsMode 0"}));
    }
    engine.SetReceiver(mrv);
    CGpsDlg dialog(engine, program);
    CString prn, progress;
    CTestDriver::OnDialog(
        IDD_GPS_DIALOG,
        [&](CWnd* dlg)
        {
            EXPECT_EQ(Tabs(dialog), (std::vector<std::wstring>{L"Reset", L"DGPS", L"NMEA", L"Stats"}));
            // Choosing WAAS on the DGPS page switches the receiver; its report brings the WAAS tab
            // right after the DGPS tab, and a report of no DGPS takes it away again.
            dialog.m_Tab.SelectPage(1);
            // The page is used again after the WAAS tab has been inserted behind it, so inserting
            // a tab must not recreate the DGPS page.
            CWnd* modePage = dialog.m_Tab.GetCurrentPage();
            EXPECT_FALSE(modePage->GetDlgItem(IDC_DM_BEACON)->IsWindowEnabled());
            EXPECT_TRUE(modePage->GetDlgItem(IDC_DM_CDGPS)->IsWindowVisible());
            CTestDriver::PressButton(modePage, IDC_DM_WAAS);
            progress = CTestDriver::GetText(modePage, IDC_DM_PROGRESS);
            CGPSData report;
            report.Clear();
            report.m_Status.m_bDgpsModeValid = true;
            // The same number that the WAAS button sends in "SetDgpsMode 3".
            report.m_Status.m_nDgpsMode = 3;
            BroadcastUpdate(12, reinterpret_cast<LPARAM>(&report));
            EXPECT_EQ(Tabs(dialog),
                      (std::vector<std::wstring>{L"Reset", L"DGPS", L"WAAS", L"NMEA", L"Stats"}));
            EXPECT_EQ(modePage->IsDlgButtonChecked(IDC_DM_WAAS), static_cast<UINT>(BST_CHECKED));
            Snapshot(dlg, "gps_dialog_dgps_mode.png");
            // The WAAS page, selected, asks for the receiver's WAAS status and starts its status
            // messages (what it shows of the answers: test_gps_on_a_pty.cpp).
            CTestDriver::TapTab(&dialog.m_Tab, 2);
            CTestDriver::DispatchPending();
            // No answer has arrived yet, so the field must still show "..".
            prn = CTestDriver::GetText(dialog.m_Tab.GetCurrentPage(), IDC_WA_PRN);
            dialog.m_Tab.SelectPage(1);
            // The same report is sent again with only the mode changed; its valid flag is still
            // set.
            report.m_Status.m_nDgpsMode = 0;
            BroadcastUpdate(12, reinterpret_cast<LPARAM>(&report));
            EXPECT_EQ(Tabs(dialog), (std::vector<std::wstring>{L"Reset", L"DGPS", L"NMEA", L"Stats"}));
            dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
    dialog.DoModal();
    EXPECT_EQ(progress, CString(L"QUERYING MODE..."));
    EXPECT_NE(std::find(mrv->calls.begin(), mrv->calls.end(), L"SetDgpsMode 3"), mrv->calls.end());
    EXPECT_EQ(prn, CString(L".."));
    EXPECT_NE(std::find(mrv->calls.begin(), mrv->calls.end(), L"QueryWAAS"), mrv->calls.end());
    EXPECT_NE(std::find(mrv->calls.begin(), mrv->calls.end(), L"DgpsStatusMsg 1"), mrv->calls.end());
    // back() also demands that no other command follows the stop, neither from the return to the
    // DGPS page nor from closing the dialog.
    EXPECT_EQ(mrv->calls.back(), L"DgpsStatusMsg 0") << "stopped when the page goes";
    // The doubles are destroyed at the end of this test while the engine, a member of the fixture,
    // lives on; it must not keep pointing to one.
    engine.SetReceiver(nullptr);
}

TEST(OmniStar, SatelliteTableLookup)
{
    COmniStarSatTable table;
    // Find takes the frequency in MHz and the longitude and returns an index into m_Sats, or -1.
    // The longitude decides when entries share a frequency: 109 picks AP-SAT and 0 matches
    // neither. 1557.845 is enough by itself, so MSV-E is found although 12 is not its longitude.
    EXPECT_EQ(table.m_Sats[table.Find(1535.1375, 109)].m_strName, CString(L"AP-SAT"));
    EXPECT_EQ(table.Find(1535.1375, 0), -1) << "two entries share the frequency";
    EXPECT_EQ(table.m_Sats[table.Find(1557.845, 12)].m_strName, CString(L"MSV-E"));
    EXPECT_EQ(table.Find(1600.0, -101), -1);
    EXPECT_EQ(table.m_Sats[1].m_strArea, CString(L"Central U.S"));
}

TEST(OmniStar, SentencesFillTheStatus)
{
    COmniStarSatTable table;
    COmniStarStatus status;
    const int week = 1400;
    const long seconds = 100000;
    // The frequency comes in kHz, 1557845, and is shown in MHz. Two groups of a state and two
    // numbers end the sentence: the first belongs to VB, the second to HP, though the texts put HP
    // first. EXPIRED as first state therefore gives "VB:Expired", and UNKNOWN as second
    // "HP:None..".
    EXPECT_TRUE(ParseOmniStarSentence(L"$OMNII,1557845,a,b,c,12345,EXPIRED,0,0,UNKNOWN,0,0", table, week,
                                      seconds, status));
    EXPECT_EQ(status.m_Texts[COmniStarStatus::FREQUENCY], CString(L"1557.845000"));
    EXPECT_EQ(status.m_Texts[COmniStarStatus::UNIT], CString(L"12345"));
    EXPECT_EQ(status.m_Texts[COmniStarStatus::STATES], CString(L"HP:None..\nVB:Expired"));
    EXPECT_EQ(status.m_Texts[COmniStarStatus::DATES], CString(L"HP:..\n.."));
    // A countdown of two weeks shows the date two weeks from now.
    int month = 0, day = 0, year = 0;
    // The countdown 2,0 is added to the current week: 1400 + 2 = 1402, with the seconds of the
    // week unchanged. The expected text is built with this conversion and has no leading zeros in
    // month and day.
    GpsWeekToDate(static_cast<std::uint16_t>(week + 2), seconds, month, day, year);
    CString expected;
    expected.Format(L"HP:%i/%i/%i", month, day, year);
    EXPECT_TRUE(ParseOmniStarSentence(L"$OMNII,1557845,a,b,c,1,UNKNOWN,0,0,COUNTDOWN,2,0", table, week,
                                      seconds, status));
    EXPECT_EQ(status.m_Texts[COmniStarStatus::DATES], expected + L"\nVB:..");
    // The same status object goes on through these sentences, each adding its own fields; the
    // frequency left by $OMNII is what lets $OMNIP below find the satellite.
    EXPECT_TRUE(ParseOmniStarSentence(L"$OMNIS,x,42", table, week, seconds, status));
    EXPECT_EQ(status.m_Texts[COmniStarStatus::STRENGTH], CString(L"42dB-Hz"));
    // Position of the satellite: with the frequency of MSV-E the lookup names it and its area.
    EXPECT_TRUE(ParseOmniStarSentence(L"$OMNIP,a,b,45,-101,30", table, week, seconds, status));
    EXPECT_EQ(status.m_Texts[COmniStarStatus::ELEVATION], CString(L"El=30"));
    EXPECT_EQ(status.m_Texts[COmniStarStatus::SAT_NAME], CString(L"MSV-E"));
    // The sentence says -101, but the text shows -88: once the frequency has identified the
    // satellite, the table's longitude is shown.
    EXPECT_EQ(status.m_Texts[COmniStarStatus::LONGITUDE], CString(L"-88"));
    EXPECT_EQ(status.m_Texts[COmniStarStatus::AREA], CString(L"Eastern U.S."));
    // "$>JGEO" with "=" values; a truncated sentence keeps what it reached.
    COmniStarStatus geo;
    // This sentence gives the frequency in MHz. Its longitude 109 is needed, as 1535.1375 is
    // shared by two satellites. The azimuth is shown with its prefix, as "Az=190".
    EXPECT_TRUE(
        ParseOmniStarSentence(L"$>JGEO,x,Freq=1535.1375,y,Lon=109,El=40,Az=190", table, week, seconds, geo));
    EXPECT_EQ(geo.m_Texts[COmniStarStatus::SAT_NAME], CString(L"AP-SAT"));
    EXPECT_EQ(geo.m_Texts[COmniStarStatus::AZIMUTH], CString(L"Az=190"));
    COmniStarStatus cut;
    EXPECT_TRUE(ParseOmniStarSentence(L"$RD1,1,2,3,4,0.02", table, week, seconds, cut));
    EXPECT_EQ(cut.m_Texts[COmniStarStatus::ERROR_RATE], CString(L"0.02"));
    // A text that no sentence has set reads "..", and a truncated sentence leaves it so.
    EXPECT_EQ(cut.m_Texts[COmniStarStatus::STRENGTH], CString(L".."));
    EXPECT_FALSE(ParseOmniStarSentence(L"$GPGGA,1", table, week, seconds, cut));
    EXPECT_TRUE(ParseOmniStarSentence(L"$OMNII", table, week, seconds, cut)) << "no fields: nothing set";
}

TEST(OmniStar, RepeatedSubscriptionReportsDoNotPileUp)
{
    // The receiver repeats its subscription report every few seconds while the page is shown. A
    // state word outside the five known ones must not make each repeat add to the texts of the
    // one before.
    COmniStarSatTable table;
    // NONE stands in the HP group, in the VB group and in both, since the two groups build one
    // shared text and either could make it grow.
    for (const wchar_t* sentence :
         {L"$OMNII,1557845,a,b,c,7,EXPIRED,0,0,NONE,0,0", L"$OMNII,1557845,a,b,c,7,NONE,0,0,EXPIRED,0,0",
          L"$OMNII,1557845,a,b,c,7,NONE,0,0,NONE,0,0"})
    {
        // Each sentence gets a fresh status, but its repeats must go into the same object, because
        // growth shows only there. The texts after the first parse are the reference for the three
        // repeats.
        COmniStarStatus status;
        ASSERT_TRUE(ParseOmniStarSentence(sentence, table, 1400, 100000, status));
        const std::wstring states = status.m_Texts[COmniStarStatus::STATES].GetString();
        const std::wstring dates = status.m_Texts[COmniStarStatus::DATES].GetString();
        for (int repeat = 0; repeat < 3; ++repeat)
            ASSERT_TRUE(ParseOmniStarSentence(sentence, table, 1400, 100000, status));
        EXPECT_EQ(std::wstring(status.m_Texts[COmniStarStatus::STATES].GetString()), states) << sentence;
        EXPECT_EQ(std::wstring(status.m_Texts[COmniStarStatus::DATES].GetString()), dates) << sentence;
    }
}

TEST_F(GpsDialogTest, OmniStarApplyByArea)
{
    auto owned = std::make_unique<FakeReceiver>(L"Zelkor Vundra3", false);
    FakeReceiver* zelkor = owned.get();
    engine.SetReceiver(zelkor);
    CGpsDlg dialog(engine, program);
    CTestDriver::OnDialog(
        IDD_GPS_DIALOG,
        [&](CWnd* dlg)
        {
            CGPSData report; // the receiver reports OmniStar: its page follows the DGPS page
            report.Clear();
            report.m_Status.m_bDgpsModeValid = true;
            report.m_Status.m_nDgpsMode = 2;
            BroadcastUpdate(12, reinterpret_cast<LPARAM>(&report));
            ASSERT_EQ(Tabs(dialog),
                      (std::vector<std::wstring>{L"Reset", L"DGPS", L"OmniStar", L"NMEA", L"Stats"}));
            dialog.m_Tab.SelectPage(2);
            CWnd* page = dialog.m_Tab.GetCurrentPage();
            CTestDriver::PressButton(page, IDC_OS_MANUAL);
            auto* areas = static_cast<CComboBox*>(page->GetDlgItem(IDC_OS_AREAS));
            // No CBN_SELCHANGE is sent after SetCurSel here: Apply has to read the selected area
            // itself.
            areas->SetCurSel(1); // Central U.S
            CTestDriver::PressButton(page, IDC_OS_APPLY);
            areas->SetCurSel(6); // Australia, Far East
            CTestDriver::PressButton(page, IDC_OS_APPLY);
            Snapshot(dlg, "gps_dialog_omnistar.png");
            dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
    dialog.DoModal();
    std::vector<std::wstring> lband;
    // Keeps the commands that Apply sends, in their order; the queries from the pages are left
    // out.
    for (const std::wstring& call : zelkor->calls)
        if (call.rfind(L"SetLband", 0) == 0 || call == L"SendCorrection")
            lband.push_back(call);
    // Area 1 sends 1557.8350 and area 6 sends 1535.1850, both with rate 1200. Only the first is
    // followed by SendCorrection.
    EXPECT_EQ(lband, (std::vector<std::wstring>{L"SetLbandFrequency 1557.8350 1200", L"SendCorrection",
                                                L"SetLbandFrequency 1535.1850 1200"}));
    // Each of the two presses of Apply brings the notice and a restart.
    EXPECT_EQ(messages.Count(L"Changing satellites requires a power cycle"), 2);
    EXPECT_EQ(program.restarts, 2);
    engine.SetReceiver(nullptr);
}
