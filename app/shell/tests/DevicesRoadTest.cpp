// The positioning devices' settings through the program: the GPS track's and cursor's settings
// opened from View Options, the laser's Offset/Traverse Options, and the Receiver page's
// "Receiver not used" with a receiver that is gone. What lands in the profile is read back as the
// next start reads it.
#include "ShellTestUtil.h"

#include "shell/CMainSettingsDlg.h"
#include "shell/CViewOptionsSheet.h"

#include "devices/tests/PtyPeer.h"
#include "gps/CGPSEngine.h"
#include "res/DevicesRes.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
class DevicesRoad : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        StartFrame();
        ASSERT_TRUE(NewProject(L"devices.udf"));
    }
    void Command(UINT id) { app->GetMainFrame()->SendMessage(WM_COMMAND, id, 0); }
    // Every message box of the program, answered OK; their texts are kept.
    void KeepMessages()
    {
        KeepMessageTexts(m_Messages);
    }
    std::vector<std::wstring> m_Messages;
};
} // namespace

// View Options > Map: "Track Settings" and "Cursor Settings" open the GPS track's and the GPS
// cursor's dialogs; what OK takes there is stored in the "Track" and "GpsCursor" sections at once,
// and Cancel stores nothing.
TEST_F(DevicesRoad, TrackAndCursorSettingsFromViewOptionsAreStored)
{
    CTestDriver::OnDialog(IDD_GPS_TRACK,
                          [](CWnd* w)
                          {
                              CTestDriver::SetText(w, IDC_GT_INTERVAL, L"25");
                              PressOk(w);
                          });
    CTestDriver::OnDialog(IDD_GPS_CURSOR,
                          [](CWnd* w)
                          {
                              CTestDriver::SetText(w, IDC_GC_SIZE, L"21");
                              PressOk(w);
                          });
    CTestDriver::OnDialog(IDD_VIEW_OPTIONS,
                          [](CWnd* w)
                          {
                              auto* sheet = static_cast<CViewOptionsSheet*>(w);
                              sheet->m_Tab.SelectPage(0);
                              CTestDriver::PressButton(&sheet->m_MapPage, 1669);
                              CTestDriver::PressButton(&sheet->m_MapPage, 1670);
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    View()->SendMessage(WM_COMMAND, ID_DISPLAY_OPTIONS, 0);
    EXPECT_EQ(app->GetProfileString(L"Track", L"Intv", L""), CString(L"25.000000"));
    EXPECT_EQ(app->GetProfileInt(L"GpsCursor", L"Size", 0), 21u);

    // A second visit cancelled in both dialogs keeps what the first stored.
    CTestDriver::OnDialog(IDD_GPS_TRACK,
                          [](CWnd* w)
                          {
                              CTestDriver::SetText(w, IDC_GT_INTERVAL, L"40");
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    CTestDriver::OnDialog(IDD_GPS_CURSOR,
                          [](CWnd* w)
                          {
                              CTestDriver::SetText(w, IDC_GC_SIZE, L"9");
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    CTestDriver::OnDialog(IDD_VIEW_OPTIONS,
                          [](CWnd* w)
                          {
                              auto* sheet = static_cast<CViewOptionsSheet*>(w);
                              sheet->m_Tab.SelectPage(0);
                              CTestDriver::PressButton(&sheet->m_MapPage, 1669);
                              CTestDriver::PressButton(&sheet->m_MapPage, 1670);
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    View()->SendMessage(WM_COMMAND, ID_DISPLAY_OPTIONS, 0);
    EXPECT_EQ(app->GetProfileString(L"Track", L"Intv", L""), CString(L"25.000000"));
    EXPECT_EQ(app->GetProfileInt(L"GpsCursor", L"Size", 0), 21u);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// Offset/Traverse Options: the height of instrument typed there is stored as "LaserHeight" and
// opens the dialog the next time.
TEST_F(DevicesRoad, OffsetOptionsStoreTheHeightOfInstrument)
{
    app->m_Units = 0; // metres
    CTestDriver::OnDialog(IDD_LASER_CONFIG,
                          [](CWnd* w)
                          {
                              CTestDriver::SetText(w, IDC_LASER_HEIGHT, L"1.75");
                              PressOk(w);
                          });
    Command(ID_OFFSET_OPTIONS);
    EXPECT_DOUBLE_EQ(
        std::wcstod(app->GetProfileString(L"Persist", L"LaserHeight", L"").Str().c_str(), nullptr), 1.75);
    CString shown;
    CTestDriver::OnDialog(IDD_LASER_CONFIG,
                          [&](CWnd* w)
                          {
                              shown = CTestDriver::GetText(w, IDC_LASER_HEIGHT);
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    Command(ID_OFFSET_OPTIONS);
    EXPECT_DOUBLE_EQ(std::wcstod(shown.Str().c_str(), nullptr), 1.75);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// The receiver's cable was pulled: the user ticks "Receiver not used" and picks COM 11. The
// receiver is stopped, not started again on the port that is gone (which would tell the user that
// it cannot communicate), and logging goes manual.
TEST_F(DevicesRoad, ReceiverNotUsedStopsTheReceiverWithoutStartingItAgain)
{
    constexpr int kPort = 63;
    {
        devtest::PtyPeer receiver(kPort);
        ASSERT_TRUE(receiver.Ok());
        app->m_ReceiverPort = kPort;
        app->m_GpsEngine.m_bEmulate = false;
        app->m_NoGps = false;
        app->SetLogWith(1);
        ASSERT_TRUE(app->ActivateGpsReceiver());
    }
    KeepMessages();
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [](CWnd* w)
                          {
                              auto* d = static_cast<CMainSettingsDlg*>(w);
                              SelectPage(d, 6);
                              static_cast<CComboBox*>(d->m_ReceiverPage.GetDlgItem(1018))->SetCurSel(10);
                              CTestDriver::PressButton(&d->m_ReceiverPage, 1293);
                              PressOk(w);
                          });
    app->OnSettings();
    EXPECT_TRUE(m_Messages.empty()) << std::string(m_Messages.front().begin(), m_Messages.front().end());
    EXPECT_FALSE(app->m_GpsEngine.IsActive());
    EXPECT_TRUE(app->m_NoGps);
    EXPECT_EQ(app->m_ReceiverPort, 11) << "COM 11";
    EXPECT_EQ(app->GetLogWith(), 0);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// "Receiver not used" ticked with OK stops the receiver; unticked with OK, nothing else changed,
// starts it again: the positions it sends reach the status line once more.
TEST_F(DevicesRoad, ReceiverTakenBackIntoUseDeliversPositionsAgain)
{
    constexpr int kPort = 23; // offered on the Receiver page (COM 1 to 33): OK keeps it
    devtest::PtyPeer receiver(kPort);
    ASSERT_TRUE(receiver.Ok());
    app->m_ShowStatusLine = true;
    app->m_ReceiverPort = kPort;
    app->m_ReceiverBrand = L"Other";
    app->m_GpsEngine.m_bEmulate = false;
    app->m_NoGps = false;
    ASSERT_TRUE(app->ActivateGpsReceiver());
    // The map's note on the automatic UTM zone, which the user reads; no other message comes.
    CTestDriver::OnText(
        L"more than one UTM zone", [](CWnd* w) { CTestDriver::PressButton(w, IDCANCEL); }, 0);
    KeepMessages();
    const auto notUsed = [&](bool tick)
    {
        CTestDriver::OnDialog(IDD_SETTINGS,
                              [tick](CWnd* w)
                              {
                                  auto* d = static_cast<CMainSettingsDlg*>(w);
                                  SelectPage(d, 6);
                                  if ((d->m_ReceiverPage.IsDlgButtonChecked(1293) == BST_CHECKED) != tick)
                                      CTestDriver::PressButton(&d->m_ReceiverPage, 1293);
                                  PressOk(w);
                              });
        app->OnSettings();
    };
    // The position of a sentence, as the status line shows it once the view has it (the fix
    // holds radians).
    const auto positionShown = [&](const char* latitude, double expectedLat)
    {
        const std::string gga = devtest::Nmea(std::string("GPGGA,120000.00,") + latitude +
                                              ",N,12219.8000,W,1,08,0.9,50.0,M,-17.0,M,,");
        int polls = 0;
        return PumpUntil(
            [&]
            {
                if (polls++ % 50 == 0)
                    receiver.Send(gga);
                double lat = 0, lon = 0, height = 0;
                int quality = 0;
                return View()->GetLastFix(lat, lon, height, quality) &&
                       std::fabs(lat - expectedLat * M_PI / 180.0) < 1e-9 &&
                       !View()->GetPositionText().IsEmpty();
            },
            std::chrono::seconds(30));
    };
    ASSERT_TRUE(positionShown("4736.0000", 47.6));
    const CString before = View()->GetPositionText();
    notUsed(true);
    EXPECT_FALSE(app->m_GpsEngine.IsActive());
    EXPECT_TRUE(app->m_NoGps);
    notUsed(false);
    EXPECT_FALSE(app->m_NoGps);
    EXPECT_TRUE(app->m_GpsEngine.IsActive()) << "the receiver was not started again";
    EXPECT_TRUE(positionShown("4742.0000", 47.7)) << "no position reached the status line";
    EXPECT_NE(View()->GetPositionText(), before) << "the status line still shows the old position";
    EXPECT_TRUE(m_Messages.empty()) << std::string(m_Messages.front().begin(), m_Messages.front().end());
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    app->m_GpsEngine.Stop();
}
