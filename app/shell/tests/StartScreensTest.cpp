// The screens of the program's start: the splash with its picture, above every window until its
// time is up, and the start dialog with the satellites of the receiver in its sky plot and its four
// choices as icon buttons (the last project's name on a second line). The receiver is a
// pseudo-terminal driven by the test.
#include "TestPaths.h"
#include "ShellTestUtil.h"

#include "shell/ShellDialogs.h"

#include "devices/SkyPlot.h"
#include "gps/CGPSEngine.h"
#include "devices/tests/PtyPeer.h"
#include "foundation/CIconButton.h"
#include "foundation/CSettingsDlg.h"

#include <cmath>
#include <filesystem>
#include <string>

namespace
{
// The top-level window of the splash: the one that holds the splash picture's control.
HWND FindSplash()
{
    HWND found = nullptr;
    ::EnumWindows(
        [](HWND w, LPARAM out) -> BOOL
        {
            if (::IsWindowVisible(w) && ::GetDlgItem(w, IDC_SPLASH_BITMAP))
            {
                *reinterpret_cast<HWND*>(out) = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Pixels of the colour inside the rectangle of the window's client area.
int Count(CWnd* w, const CRect& r, COLORREF colour)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += CTestDriver::GetPixel(w, CPoint(x, y)) == colour;
    return n;
}
} // namespace

// The splash shows picture 534 (234 x 189) in a window of the picture's size within its one-pixel
// frame, above every other window, and goes when its 2.5 seconds are up.
TEST_F(ShellFixture, SplashShowsItsPictureAboveEveryWindowUntilItsTimeIsUp)
{
    StartFrame();
    ShowSplash();
    HWND splash = FindSplash();
    ASSERT_NE(splash, nullptr);
    CWnd* window = CWnd::FromHandle(splash);
    EXPECT_TRUE(window->GetExStyle() & WS_EX_TOPMOST);
    CRect outer;
    window->GetWindowRect(&outer);
    EXPECT_EQ(outer.Width(), 234 + 2);
    EXPECT_EQ(outer.Height(), 189 + 2);
    window->UpdateWindow();
    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    EXPECT_TRUE(CTestDriver::SaveSnapshot(window, ORVA_SNAPSHOT_DIR "/splash.png"));
    // The picture fills the window: its blue band on top with the name in white, the map sheet
    // and the satellite's panels below.
    CRect client;
    window->GetClientRect(&client);
    const CRect band(0, 0, client.Width(), 48);
    EXPECT_GT(Count(window, band, RGB(0, 70, 200)), 234 * 48 / 2);
    EXPECT_GT(Count(window, band, RGB(255, 255, 255)), 100) << "the name";
    EXPECT_GT(Count(window, CRect(0, 48, client.Width(), client.Height()), RGB(200, 0, 0)), 20)
        << "logged points";

    ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(splash); }, std::chrono::seconds(60)))
        << "the splash closes itself";
}

// The start dialog of a program started with a receiver: the satellites the receiver reports are
// drawn in its sky plot (one at the zenith in the plot's centre, one on the eastern horizon at the
// circle's right edge), its four buttons are icon buttons, and the last project's name is the
// second line of the first button.
TEST_F(ShellFixture, StartDialogShowsTheSkyAndItsChoices)
{
    constexpr int kPort = 61;
    devtest::PtyPeer receiver(kPort);
    ASSERT_TRUE(receiver.Ok());
    app->WriteProfileInt(L"Persist", L"NoGps", 0);
    app->WriteProfileInt(L"Persist", L"Emulation", 0);
    app->WriteProfileInt(L"Persist", L"ReceiverPort", kPort);
    app->WriteProfileString(L"Recent File List", L"File1", L"\\Built-in Storage\\ORVA\\Site.udf");
    app->m_pszRunningName = nullptr;

    struct
    {
        bool opened = false, skyPlot = false;
        int iconButtons = 0;
        int upperInk = 0, lowerInk = 0;
        COLORREF zenith = 0, east = 0, outside = 0;
    } seen;
    CTestDriver::OnDialog(
        IDD_STARTUP,
        [&](CWnd* w)
        {
            seen.opened = true;
            auto* dlg = static_cast<CStartupDlg*>(w);
            seen.skyPlot = dlg->m_pSkyPlot && dlg->m_pSkyPlot->GetDlgCtrlID() == IDC_PANEL_SKYPLOT &&
                           dlg->m_pSkyPlot->IsWindowVisible();
            for (int id : {IDC_STARTUP_LAST, IDC_STARTUP_NEW, IDC_STARTUP_OPEN, IDC_STARTUP_EXIT})
            {
                CWnd* button = w->GetDlgItem(id);
                seen.iconButtons += dynamic_cast<CIconButton*>(button) != nullptr &&
                                    (button->GetStyle() & 0xF) == BS_OWNERDRAW;
            }
            // The first button's two lines: one ends at the middle, the other begins there.
            CWnd* last = w->GetDlgItem(IDC_STARTUP_LAST);
            last->UpdateWindow();
            CRect face;
            last->GetClientRect(&face);
            const COLORREF ink = ::GetSysColor(COLOR_BTNTEXT);
            seen.upperInk = Count(last, CRect(2, 2, face.right - 2, face.Height() / 2), ink);
            seen.lowerInk = Count(last, CRect(2, face.Height() / 2, face.right - 2, face.bottom - 2), ink);

            // The receiver's sky: satellite 5 at the zenith and 12 on the eastern horizon, both
            // used in the solution.
            for (int i = 0; i < 3; ++i)
            {
                receiver.Send(devtest::Nmea("GPGGA,123519,4807.038,N,01131.000,E,1,02,0.9,545.4,M,46.9,M,,"));
                receiver.Send(devtest::Nmea("GPGSA,A,3,05,12,,,,,,,,,,,1.8,0.9,1.5"));
                receiver.Send(devtest::Nmea("GPGSV,1,1,02,05,90,000,45,12,00,090,40"));
            }
            CSkyPlotCtrl* plot = dlg->m_pSkyPlot.get();
            ASSERT_NE(plot, nullptr);
            ASSERT_TRUE(PumpUntil([&] { return plot->m_nDrawnCount == 2; }, std::chrono::seconds(30)));
            plot->Invalidate(FALSE);
            plot->UpdateWindow();
            // The plot's square: 4 pixels in, the longer side shortened to the shorter; the centre
            // is the zenith, the radius the height's half.
            CRect client;
            plot->GetClientRect(&client);
            CRect square = client;
            square.DeflateRect(4, 4);
            const int cut = std::abs(square.Width() - square.Height()) / 2;
            if (square.Width() > square.Height())
                square.DeflateRect(cut, 0);
            else
                square.DeflateRect(0, cut);
            const CPoint centre(square.left + square.Width() / 2, square.top + square.Height() / 2);
            const int radius = square.Height() / 2;
            // A used satellite is a light-grey disc of 11 pixels with its top-left 5 pixels up and
            // left of its place.
            seen.zenith = CTestDriver::GetPixel(plot, centre + CPoint(1, 1));
            seen.east = CTestDriver::GetPixel(plot, centre + CPoint(radius + 1, 1));
            seen.outside = CTestDriver::GetPixel(plot, centre + CPoint(radius / 2, radius / 2));
            EXPECT_TRUE(CTestDriver::SaveSnapshot(w, ORVA_SNAPSHOT_DIR "/start_dialog.png"));
            dlg->EndDialog(IDCANCEL);
        });
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [](CWnd* w)
                          {
                              if (auto* d = dynamic_cast<CDialog*>(w))
                                  d->EndDialog(IDCANCEL);
                          });
    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    ASSERT_TRUE(app->InitInstance());
    CloseSplash();
    app->m_GpsEngine.Stop();

    ASSERT_TRUE(seen.opened);
    EXPECT_TRUE(seen.skyPlot);
    EXPECT_EQ(seen.iconButtons, 4);
    EXPECT_GT(seen.upperInk, 20) << "Open the last project I used";
    EXPECT_GT(seen.lowerInk, 10) << "(Site.udf)";
    EXPECT_EQ(seen.zenith, RGB(192, 192, 192));
    EXPECT_EQ(seen.east, RGB(192, 192, 192));
    EXPECT_EQ(seen.outside, RGB(255, 255, 255)) << "the sky between them is empty";
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
