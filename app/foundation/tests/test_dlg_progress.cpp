// The progress dialog: a long loop that pumps through CheckCancel is cancelled by a tap on the
// Cancel button; the window that was active is disabled meanwhile and enabled again at the end,
// also when the dialog cannot be created.
#include "DlgTestUtil.h"

#include "foundation/CProgressDlg.h"
#include "res/FoundationRes.h"
#include "res/OrvaResources.h"

#include "ui/DialogTemplate.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
class ProgressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTestDriver::Reset();
        // Drains messages left by earlier tests, which the pumping in CheckCancel would otherwise
        // dispatch.
        CTestDriver::DispatchPending();
        m_main = &TestMainWindow();
        m_main->EnableWindow(TRUE);
        // The dialog disables whichever window is active at Start, so the main window has to be
        // active for the checks to mean anything.
        m_main->SetActiveWindow();
    }
    void TearDown() override
    {
        CTestDriver::DispatchPending();
        // Each test has to leave the dialog stack empty, whichever way its dialog ended.
        EXPECT_EQ(CStackDialog::GetDialogStackDepth(), 0);
    }
    // The touch driver's messages for a tap at the centre of a control, left in the queue.
    static void QueueTap(CWnd* pCtrl)
    {
        // The messages are posted, not sent, so nothing happens until CheckCancel pumps the queue.
        // A client area starts at 0,0, so half of right and bottom is the centre: 60 by 20 gives
        // 30,10.
        RECT rc{};
        pCtrl->GetClientRect(&rc);
        LPARAM at = MAKELPARAM((rc.right) / 2, (rc.bottom) / 2);
        pCtrl->PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        pCtrl->PostMessage(WM_LBUTTONUP, 0, at);
    }
    CCountingMainWnd* m_main = nullptr;
};

TEST_F(ProgressTest, TapOnCancelStopsTheLoopAndTheActiveWindowComesBack)
{
    CProgressDlg dlg;
    ASSERT_TRUE(dlg.Start(L"Export", L"Exporting features. Tap Cancel to stop."));
    EXPECT_FALSE(m_main->IsWindowEnabled());
    CString title;
    dlg.GetWindowText(title);
    EXPECT_EQ(title, CString(L"Export"));
    EXPECT_EQ(CTestDriver::GetText(&dlg, IDC_PROGRESS_MESSAGE),
              CString(L"Exporting features. Tap Cancel to stop."));

    int stoppedAt = -1;
    for (int i = 0; i < 100; ++i)
    {
        dlg.SetPercent(i);
        // The tap is queued before the check of the same pass, so the loop stops at 40 and not at
        // 41.
        if (i == 40)
            QueueTap(dlg.GetDlgItem(IDCANCEL));
        if (dlg.CheckCancel())
        {
            stoppedAt = i;
            break;
        }
    }
    EXPECT_EQ(stoppedAt, 40);
    // The window is already gone when CheckCancel reports the cancel; no call to Close is needed.
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_TRUE(m_main->IsWindowEnabled());
    EXPECT_EQ(CWnd::GetActiveWindow(), m_main);

    // Once cancelled, CheckCancel answers without touching the queue.
    m_main->PostMessage(WM_USER + 77, 0, 0);
    EXPECT_TRUE(dlg.CheckCancel());
    MSG msg{};
    // The message is still there because CheckCancel did not pump; PM_REMOVE takes it out for what
    // follows.
    EXPECT_TRUE(PeekMessage(&msg, m_main->m_hWnd, WM_USER + 77, WM_USER + 77, PM_REMOVE));

    // The object can be started again.
    ASSERT_TRUE(dlg.Start(L"Again", L"Second run"));
    EXPECT_FALSE(dlg.CheckCancel());
    dlg.Close();
    // A closed dialog counts as cancelled, so a loop that goes on asking would end.
    EXPECT_TRUE(dlg.CheckCancel());
    EXPECT_TRUE(m_main->IsWindowEnabled());
}

TEST_F(ProgressTest, WindowDestroyedElsewhereCountsAsCancelledAndEqualPercentsRepaintOnce)
{
    CProgressDlg dlg;
    ASSERT_TRUE(dlg.Start(L"Import", L"Importing"));
    dlg.SetPercent(10);
    dlg.SetPercent(10);
    // The second call brings the same percentage and causes no further repaint.
    EXPECT_EQ(dlg.m_nRepaints, 1);
    EXPECT_EQ(dlg.m_Progress.GetPos(), 10);
    dlg.DestroyWindow();
    EXPECT_TRUE(dlg.CheckCancel());
    EXPECT_TRUE(m_main->IsWindowEnabled());
}

TEST_F(ProgressTest, ActiveWindowIsEnabledAgainWhenTheDialogCannotBeCreated)
{
    RegisterProgramResources();
    // Without its template the dialog cannot be created, which forces Start to fail.
    ASSERT_TRUE(UnregisterDialogTemplate(IDD_PROGRESS));
    CProgressDlg dlg;
    EXPECT_FALSE(dlg.Start(L"Export", L"Exporting"));
    EXPECT_TRUE(m_main->IsWindowEnabled());
    // Even a loop that ignored the failed Start would stop at its first check.
    EXPECT_TRUE(dlg.CheckCancel());
    // Puts the template back for later tests. The checks since its removal are EXPECTs, which do
    // not leave the test early, so this line is still reached when one fails.
    RegisterFoundationDialogs();
}
TEST_F(ProgressTest, EveryWayOfEndingTheDialogStopsTheLoopAndEnablesTheWindow)
{
    const struct
    {
        const char* name;
        // Takes the dialog as an argument because each way runs on a fresh one.
        std::function<void(CProgressDlg&)> end;
    } ways[] = {
        {"OK on the command bar",
         [](CProgressDlg& d) { d.m_CommandBar.ClickButton(d.m_CommandBar.CommandToIndex(IDOK)); }},
        {"Cancel on the command bar",
         [](CProgressDlg& d) { d.m_CommandBar.ClickButton(d.m_CommandBar.CommandToIndex(IDCANCEL)); }},
        {"the window closed", [](CProgressDlg& d) { d.PostMessage(WM_CLOSE, 0, 0); }},
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE(way.name);
        CProgressDlg dlg;
        ASSERT_TRUE(dlg.Start(L"Unpack", L"Unpacking files"));
        // A negative index would mean that the command bar has no OK button to click.
        ASSERT_GE(dlg.m_CommandBar.CommandToIndex(IDOK), 0);
        int stoppedAt = -1;
        for (int i = 0; i < 100 && stoppedAt < 0; ++i)
        {
            dlg.SetPercent(i);
            // Ends the dialog before the check in the same pass, so even the posted WM_CLOSE is
            // handled at 30.
            if (i == 30)
                way.end(dlg);
            if (dlg.CheckCancel())
                stoppedAt = i;
        }
        EXPECT_EQ(stoppedAt, 30);
        EXPECT_EQ(dlg.m_hWnd, nullptr);
        EXPECT_TRUE(m_main->IsWindowEnabled());
        EXPECT_EQ(CWnd::GetActiveWindow(), m_main);
    }
}
} // namespace
