// The acknowledgement wait with its dialog in the headless window layer: the receiver on a
// pseudo-terminal acknowledges, stays silent, or the user closes the dialog during the wait.
#include "GpsTestUtil.h"

#include "core/MessageWindow.h"
#include "gps/CAck.h"
#include "gps/CGPSEngine.h"
#include "gps/CPreciseTimer.h"
#include "gps/PlainReceivers.h"
#include "ui/DialogTemplate.h"
#include "ui/TestDriver.h"
#include "ui/WinApp.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace gpstest;

namespace
{
constexpr const wchar_t* kWaitText = L"Please wait while resetting receiver";

class AckReceiver : public COtherGps
{
public:
    CString GetName() override { return L"AckDialog"; }
    using CGPSReceiver::WriteAck;
};

// The wait's dialog, found among the program's windows.
CWnd* FindAckDialog()
{
    HWND h = ::FindWindow(WC_DIALOG, nullptr);
    return h ? CWnd::FromHandle(h) : nullptr;
}

// What the test saw of the dialog while the wait ran.
struct Seen
{
    bool found = false;
    bool visible = false;
    bool hasText = false;
    bool ownedByMain = false;
    bool centred = false;
    bool waitCursor = false;
    bool hiddenAfterClose = false;
};
} // namespace

TEST(AckDialog, TemplateIsCarriedByTheLibrary)
{
    CAck ack;
    const DialogTemplate* t = FindDialogTemplate(129);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->cx, 133);
    EXPECT_EQ(t->cy, 31);
    const DWORD frame = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    EXPECT_EQ(t->style & frame, frame);
    ASSERT_EQ(t->items.size(), 1u);
    EXPECT_EQ(t->items[0].className, std::wstring(WC_STATIC));
    EXPECT_EQ(t->items[0].caption, kWaitText);
    EXPECT_TRUE(t->items[0].style & SS_CENTER);
    // Centred in the dialog.
    EXPECT_EQ(t->items[0].x * 2 + t->items[0].cx, t->cx);

    // Removed by someone else, it comes back with the next wait.
    UnregisterDialogTemplate(129);
    CAck again;
    EXPECT_NE(FindDialogTemplate(129), nullptr);
}

TEST(AckDialog, TimerClockCorrectsWrappingCounters)
{
    // Two readings of the platform's tick count and the real time between them.
    struct Case
    {
        DWORD first, second, elapsed;
    } cases[] = {
        {1000u, 1300u, 300u},              // no wrap
        {0x7FFFFFF0u, 0x00000011u, 0x20u}, // a counter that wraps at 2^31 - 1
        {0xFFFFFFF0u, 0x00000010u, 0x20u}, // a counter that wraps at 2^32
    };
    for (const Case& c : cases)
    {
        DWORD last = c.first;
        const DWORD t0 = gps::CPreciseTimer::CorrectClock(c.first, last);
        const DWORD t1 = gps::CPreciseTimer::CorrectClock(c.second, last);
        EXPECT_EQ(t1 - t0, c.elapsed) << std::hex << c.first << " -> " << c.second;
    }
}

// One wait of WriteAck against a receiver on a pty. The test looks at the dialog on the waiting
// thread (through a message posted before the wait, which the wait's own pump handles) and
// optionally closes it the way the user would; the peer reads the command and optionally writes
// the acknowledgement once the dialog was looked at.
TEST(AckDialog, WaitOutcomes)
{
    enum class Close
    {
        None,
        EscapeKey, // the dialog's cancel key, through the test driver
        CloseBox,  // the caption's close box: WM_CLOSE
    };
    struct Case
    {
        const char* name;
        bool mainWindow; // the application has a main window on this thread
        Close close;
        bool ack;
        int timeoutMs;
        bool expected;
    } cases[] = {
        {"acknowledged", true, Close::None, true, 20000, true},
        {"silent receiver", true, Close::None, false, 700, false},
        {"closed by Escape, then acknowledged", true, Close::EscapeKey, true, 20000, true},
        {"closed by Escape, no answer", true, Close::EscapeKey, false, 700, false},
        {"closed by the close box, no answer", true, Close::CloseBox, false, 700, false},
        {"no main window, acknowledged", false, Close::None, true, 20000, true},
    };

    TempDeviceRoot root;
    Pty pty(21);
    ASSERT_TRUE(pty.Ok());
    MainWindow posts; // takes the fix records the receiver posts
    ResetSharedRecords();
    CGPSEngine engine;
    auto* receiver = new AckReceiver;
    ASSERT_TRUE(engine.AddReceiver(receiver));
    receiver->SetupReceiver(21, 0, 0, L"", false);
    engine.SetReceiver(receiver);
    ASSERT_TRUE(engine.Start());

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CWinApp app(L"GpsAckTest");
        CWnd main;
        ASSERT_TRUE(
            main.CreateEx(0, nullptr, L"Main", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr));
        if (c.mainWindow)
            app.m_pMainWnd = &main;

        Seen seen;
        // Set once the dialog was looked at: the acknowledgement is sent only then, so that on a
        // busy machine the wait does not end before this thread has seen its dialog.
        std::atomic<bool> looked{false};
        // Runs on this thread while WriteAck waits.
        CMessageWindow stage;
        stage.Create(
            [&](UINT msg, WPARAM, LPARAM) -> LRESULT
            {
                if (msg != WM_APP + 50)
                    return 0;
                CWnd* dlg = FindAckDialog();
                seen.found = dlg != nullptr;
                if (!dlg)
                    return 0;
                seen.visible = dlg->IsWindowVisible() != FALSE;
                seen.hasText = CTestDriver::FindChildByText(dlg, kWaitText) != nullptr;
                seen.ownedByMain = ::GetWindow(dlg->m_hWnd, GW_OWNER) == main.m_hWnd;
                RECT d{}, m{};
                dlg->GetWindowRect(&d);
                main.GetWindowRect(&m);
                seen.centred = std::abs((d.left + d.right) - (m.left + m.right)) <= 1 &&
                               std::abs((d.top + d.bottom) - (m.top + m.bottom)) <= 1 &&
                               d.right - d.left < 240;
                seen.waitCursor = AfxIsWaitCursorShown() != FALSE;
                if (c.close == Close::EscapeKey)
                    CTestDriver::Key(VK_ESCAPE, dlg);
                else if (c.close == Close::CloseBox)
                {
                    dlg->PostMessage(WM_CLOSE);
                    CTestDriver::DispatchPending();
                }
                if (c.close != Close::None)
                    seen.hiddenAfterClose = ::IsWindow(dlg->m_hWnd) && !dlg->IsWindowVisible();
                looked = true;
                return 0;
            });

        const std::string command = "$PASHS,RST\r\n";
        std::string written;
        std::thread peer(
            [&]
            {
                // At least 300 ms (a command written twice shows), and until the command is there
                // however late the terminal hands it over.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                for (const auto& chunk : pty.ReadFor(300))
                    written += chunk.bytes;
                while (written.size() < command.size() && std::chrono::steady_clock::now() < until)
                    for (const auto& chunk : pty.ReadFor(50))
                        written += chunk.bytes;
                if (c.ack)
                {
                    while (!looked && std::chrono::steady_clock::now() < until)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    pty.Write("$PASHR,ACK*3D\r\n$GPGSA,A,1,,,,,,,,,,,,,,,*1E\r\n");
                }
            });
        PostMessage(stage.GetSafeHwnd(), WM_APP + 50, 0, 0);
        const auto start = std::chrono::steady_clock::now();
        const bool got = receiver->WriteAck(L"$PASHS,RST\r\n", true, c.timeoutMs);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        peer.join();

        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(written, command);
        if (c.ack)
        {
            EXPECT_LT(ms, c.timeoutMs / 2.0); // the acknowledgement ends the wait long before its limit
        }
        else
        {
            EXPECT_GE(ms, c.timeoutMs - 10.0); // one tick of the timer: the whole time-out
        }
        EXPECT_LT(ms, c.timeoutMs + 2000.0);

        ASSERT_TRUE(seen.found); // the wait ran on the dialog
        EXPECT_EQ(seen.visible, c.mainWindow);
        EXPECT_TRUE(seen.hasText);
        EXPECT_TRUE(seen.waitCursor);
        if (c.mainWindow)
        {
            EXPECT_TRUE(seen.ownedByMain);
            EXPECT_TRUE(seen.centred);
        }
        if (c.close != Close::None)
        {
            EXPECT_TRUE(seen.hiddenAfterClose);
        }
        // Afterwards: no dialog, the normal cursor.
        EXPECT_EQ(FindAckDialog(), nullptr);
        EXPECT_FALSE(AfxIsWaitCursorShown());

        stage.Destroy();
        app.m_pMainWnd = nullptr;
        main.DestroyWindow();
        posts.Pump();
    }
    engine.Stop();
}

// The dialog destroyed under the wait (its owner closing, say) can take no more ticks: the wait
// ends at once instead of waiting for a tick that never comes.
TEST(AckDialog, DestroyedDialogEndsTheWait)
{
    CAck ack;
    ASSERT_TRUE(ack.Create(CAck::IDD));
    CMessageWindow stage;
    stage.Create(
        [&](UINT msg, WPARAM, LPARAM) -> LRESULT
        {
            if (msg == WM_APP + 51)
                ack.DestroyWindow();
            return 0;
        });
    PostMessage(stage.GetSafeHwnd(), WM_APP + 51, 0, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ack.Wait(60000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(AfxIsWaitCursorShown());
    stage.Destroy();
}
