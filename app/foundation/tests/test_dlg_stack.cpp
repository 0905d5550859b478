// The dialog base and the stack of open dialogs: windows below disabled and re-enabled, dialogs
// closed out of order, the note to the main window when the last one closes, child dialogs kept
// out, and the command-bar layouts of the option bytes.
#include "DlgTestUtil.h"

#include "foundation/CStackDialog.h"

#include "ui/DialogTemplate.h"

#include <gtest/gtest.h>

namespace
{
// The ids differ so that a handler can be registered for one kind of dialog; the first and third
// share the same template contents.
constexpr UINT IDD_TEST_STACK = 9101;
constexpr UINT IDD_TEST_CHILD = 9102;
constexpr UINT IDD_TEST_PLAIN = 9103;

// Starts each test with an enabled main window and a count of zero, and ends it by requiring that
// every dialog was answered and the stack is empty again.
class StackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DialogTemplate t;
        t.caption = L"Stacked";
        t.cx = 100;
        t.cy = 60;
        t.style = WS_POPUP | WS_CAPTION;
        t.items = {{1000, WC_EDIT, L"", 4, 30, 60, 12, WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0}};
        RegisterDialogTemplate(IDD_TEST_STACK, t);
        DialogTemplate c = t;
        // WS_CHILD is the one difference from the stacked template, and it is what keeps a dialog
        // out of the stack.
        c.style = WS_CHILD;
        RegisterDialogTemplate(IDD_TEST_CHILD, c);
        RegisterDialogTemplate(IDD_TEST_PLAIN, t);
        CTestDriver::Reset();
        CTestDriver::Arm();
        m_main = &TestMainWindow();
        // The main window is shared by the tests, so its enabled state and its counter are put
        // right before each one.
        m_main->EnableWindow(TRUE);
        m_main->m_nDialogsClosed = 0;
    }
    void TearDown() override
    {
        for (const auto& u : CTestDriver::Unanswered())
            ADD_FAILURE() << "unanswered: " << CString(u.c_str()).GetString();
        CTestDriver::Reset();
        CTestDriver::DispatchPending();
        // A dialog still on the stack would disturb the tests that follow, so the depth is checked
        // after each one.
        EXPECT_EQ(CStackDialog::GetDialogStackDepth(), 0);
    }
    CCountingMainWnd* m_main = nullptr;
};

TEST_F(StackTest, EmptyStackHasNoTop)
{
    EXPECT_EQ(CStackDialog::GetTopDialog(), nullptr);
    EXPECT_FALSE(CStackDialog::IsTopDialog(m_main));
    // A null window must not count as the top, although GetTopDialog itself returns null on an
    // empty stack.
    EXPECT_FALSE(CStackDialog::IsTopDialog(nullptr));
}

TEST_F(StackTest, ModelessDialogsClosedOutOfOrderKeepTheRightWindowsEnabled)
{
    // The dialogs are local objects shown without a modal loop, so the test decides in which order
    // they close.
    CStackDialog a(IDD_TEST_STACK, m_main), b(IDD_TEST_STACK, nullptr);
    ASSERT_TRUE(a.Create(IDD_TEST_STACK, m_main));
    EXPECT_TRUE(CStackDialog::IsTopDialog(&a));
    EXPECT_FALSE(m_main->IsWindowEnabled());
    ASSERT_TRUE(b.Create(IDD_TEST_STACK, m_main));
    EXPECT_TRUE(CStackDialog::IsTopDialog(&b));
    EXPECT_FALSE(a.IsWindowEnabled());
    EXPECT_TRUE(b.IsWindowEnabled());

    // The lower dialog closes first: the top stays the top and stays usable, the main window
    // stays disabled while b is open, and no note is sent yet.
    a.DestroyWindow();
    // Pending messages run first, so that a note sent too early would already be counted in the
    // checks below.
    CTestDriver::DispatchPending();
    EXPECT_EQ(CStackDialog::GetDialogStackDepth(), 1);
    EXPECT_TRUE(CStackDialog::IsTopDialog(&b));
    EXPECT_TRUE(b.IsWindowEnabled());
    EXPECT_FALSE(m_main->IsWindowEnabled());
    EXPECT_EQ(m_main->m_nDialogsClosed, 0);

    b.DestroyWindow();
    CTestDriver::DispatchPending();
    EXPECT_EQ(CStackDialog::GetTopDialog(), nullptr);
    EXPECT_TRUE(m_main->IsWindowEnabled());
    // Two dialogs closed but one note arrived: it marks the stack becoming empty, not the closing
    // of each dialog.
    EXPECT_EQ(m_main->m_nDialogsClosed, 1);
}

TEST_F(StackTest, NestedModalDialogsDisableTheWindowBelowAndNoteTheEndOnce)
{
    CStackDialog outer(IDD_TEST_STACK, m_main);
    bool mainDisabled = false, outerDisabledUnderInner = false, innerWasTop = false;
    // Starts at -1 so that the 0 expected below proves the handler reached the point where it
    // reads the counter.
    int notesWhileOpen = -1;
    CTestDriver::OnDialog(IDD_TEST_STACK,
                          [&](CWnd* pOuter)
                          {
                              mainDisabled = !m_main->IsWindowEnabled();
                              // Both dialogs have the same template id, so the answer for the
                              // inner one is registered once the outer one is already being
                              // handled.
                              CTestDriver::OnDialog(IDD_TEST_STACK,
                                                    [&](CWnd* pInner)
                                                    {
                                                        outerDisabledUnderInner = !pOuter->IsWindowEnabled();
                                                        innerWasTop = CStackDialog::IsTopDialog(pInner);
                                                        CTestDriver::Key(VK_ESCAPE, pInner);
                                                    });
                              // The inner dialog runs its own modal loop inside the outer one's
                              // handler, which goes on when DoModal returns.
                              CStackDialog inner(IDD_TEST_STACK, pOuter);
                              EXPECT_EQ(inner.DoModal(), IDCANCEL);
                              CTestDriver::DispatchPending();
                              // Read between the two closings: the inner dialog is gone and the
                              // outer one still open, so no note may have come.
                              notesWhileOpen = m_main->m_nDialogsClosed;
                              EXPECT_TRUE(pOuter->IsWindowEnabled());
                              EXPECT_TRUE(CStackDialog::IsTopDialog(pOuter));
                              static_cast<CDialog*>(pOuter)->EndDialog(IDOK);
                          });
    EXPECT_EQ(outer.DoModal(), IDOK);
    CTestDriver::DispatchPending();
    EXPECT_TRUE(mainDisabled);
    EXPECT_TRUE(outerDisabledUnderInner);
    EXPECT_TRUE(innerWasTop);
    EXPECT_EQ(notesWhileOpen, 0);
    EXPECT_EQ(m_main->m_nDialogsClosed, 1);
    EXPECT_TRUE(m_main->IsWindowEnabled());
}

// A plain dialog (no part of the stack) run over a stacked one keeps that one disabled; a stacked
// dialog that the plain one opens in turn (a message box, Select Symbol) must leave it so when it
// closes, or the dialog below could be used while the plain one is still open.
TEST_F(StackTest, AStackedDialogOverAPlainOneLeavesTheOneBelowDisabled)
{
    CStackDialog outer(IDD_TEST_STACK, m_main);
    // Each flag starts as the opposite of what is expected, so a handler that never ran makes the
    // test fail.
    bool outerEnabled = true, plainEnabled = false, mainEnabled = true;
    CTestDriver::OnDialog(IDD_TEST_STACK,
                          [&](CWnd* pOuter)
                          {
                              // The order of opening is outer (stacked), plain (not on the stack),
                              // inner (stacked). Each answer is registered just before the dialog
                              // it is for.
                              CTestDriver::OnDialog(IDD_TEST_PLAIN,
                                                    [&](CWnd* pPlain)
                                                    {
                                                        CTestDriver::OnDialog(
                                                            IDD_TEST_STACK, [&](CWnd* pInner)
                                                            { CTestDriver::Key(VK_ESCAPE, pInner); });
                                                        CStackDialog inner(IDD_TEST_STACK, pPlain);
                                                        EXPECT_EQ(inner.DoModal(), IDCANCEL);
                                                        CTestDriver::DispatchPending();
                                                        // This is the moment that matters: the inner dialog
                                                        // has closed and the plain one is still open. Its
                                                        // own window must be usable, and both windows below
                                                        // it disabled.
                                                        outerEnabled = pOuter->IsWindowEnabled();
                                                        plainEnabled = pPlain->IsWindowEnabled();
                                                        mainEnabled = m_main->IsWindowEnabled();
                                                        static_cast<CDialog*>(pPlain)->EndDialog(IDOK);
                                                    });
                              CDialog plain(IDD_TEST_PLAIN, pOuter);
                              EXPECT_EQ(plain.DoModal(), IDOK);
                              // Once the plain dialog has ended, its own DoModal gives the outer
                              // dialog back to the user.
                              EXPECT_TRUE(pOuter->IsWindowEnabled());
                              static_cast<CDialog*>(pOuter)->EndDialog(IDOK);
                          });
    EXPECT_EQ(outer.DoModal(), IDOK);
    EXPECT_FALSE(outerEnabled);
    EXPECT_TRUE(plainEnabled);
    EXPECT_FALSE(mainEnabled);
    EXPECT_TRUE(m_main->IsWindowEnabled());
}

// A main window that opens a further dialog while it is being disabled by a push: the push
// reached from inside another one must neither hang nor leave the stack inconsistent.
class CReentrantMainWnd : public CCountingMainWnd
{
public:
    // The dialog to open at the next disabling, or null for none. It belongs to the caller and is
    // used once.
    CStackDialog* m_pOpenOnDisable = nullptr;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // WM_ENABLE carries zero in wParam when the window is being disabled.
        if (message == WM_ENABLE && !wParam && m_pOpenOnDisable)
        {
            CStackDialog* dlg = m_pOpenOnDisable;
            // Cleared before Create, so another disabling during that call cannot open the same
            // dialog a second time.
            m_pOpenOnDisable = nullptr;
            dlg->Create(IDD_TEST_STACK, this);
        }
        // The message still goes to the base class after the nested dialog has been opened.
        return CCountingMainWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(StackTest, PushFromInsideAPushDoesNotHang)
{
    CReentrantMainWnd main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, L"Main", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr));
    CWinApp* app = AfxGetApp();
    CWnd* saved = app->m_pMainWnd;
    // The application's main window is replaced for this test, so that the closing note is counted
    // on the window that reenters.
    app->m_pMainWnd = &main;
    CStackDialog a(IDD_TEST_STACK, &main), b(IDD_TEST_STACK, &main);
    main.m_pOpenOnDisable = &b;
    ASSERT_TRUE(a.Create(IDD_TEST_STACK, &main));
    // The depth is 2 although the test itself called Create just once; the second dialog came from
    // WindowProc.
    EXPECT_EQ(CStackDialog::GetDialogStackDepth(), 2);
    // b was pushed while a's push disabled the main window: b is the top, a is below it.
    EXPECT_TRUE(CStackDialog::IsTopDialog(&b));
    EXPECT_TRUE(b.IsWindowEnabled());
    EXPECT_FALSE(a.IsWindowEnabled());
    EXPECT_FALSE(main.IsWindowEnabled());
    // Closes from the top down. The main window must come back after both are gone, with one note
    // for the pair.
    b.DestroyWindow();
    a.DestroyWindow();
    CTestDriver::DispatchPending();
    EXPECT_EQ(CStackDialog::GetDialogStackDepth(), 0);
    EXPECT_TRUE(main.IsWindowEnabled());
    EXPECT_EQ(main.m_nDialogsClosed, 1);
    // Put back before the local window is destroyed, so the application never points to a window
    // that no longer exists.
    app->m_pMainWnd = saved;
    main.DestroyWindow();
}

TEST_F(StackTest, ChildDialogsTakeNoPartInTheStack)
{
    CStackDialog host(IDD_TEST_STACK, m_main);
    ASSERT_TRUE(host.Create(IDD_TEST_STACK, m_main));
    CStackDialog page(IDD_TEST_CHILD, &host);
    ASSERT_TRUE(page.Create(IDD_TEST_CHILD, &host));
    EXPECT_EQ(CStackDialog::GetDialogStackDepth(), 1);
    EXPECT_TRUE(CStackDialog::IsTopDialog(&host));
    // A page inside another dialog gets no command bar of its own.
    EXPECT_EQ(page.m_CommandBar.m_hWnd, nullptr);
    // Opening a stacked dialog would have disabled the host; opening a page must leave it usable.
    EXPECT_TRUE(host.IsWindowEnabled());
    page.DestroyWindow();
    // Closing the page must not take the host off the stack.
    EXPECT_EQ(CStackDialog::GetDialogStackDepth(), 1);
    host.DestroyWindow();
}

// The command bar's buttons: texts of the buttons, "|" for the separator, "OK" for the icon.
CString BarLayout(CCeCommandBar& bar)
{
    CString out;
    for (int i = 0; i < bar.GetButtonCount(); ++i)
    {
        TBBUTTON b{};
        bar.GetButton(i, &b);
        // The parts are joined by single blanks: a cancel button, a separator and the OK icon give
        // "Cancel | OK".
        if (!out.IsEmpty())
            out += L" ";
        // Separators are sorted out before the command is looked at. A text button with a command
        // other than IDCANCEL gets a "?", which no expected layout has, so Close and Exit must
        // send IDCANCEL as well.
        if (b.fsStyle & TBSTYLE_SEP)
            out += L"|";
        else if (b.idCommand == IDOK)
            out += L"OK";
        else
            out += bar.GetButtonText(i) + (b.idCommand == IDCANCEL ? L"" : L"?");
    }
    return out;
}

TEST_F(StackTest, CommandBarLayoutsFollowTheOptions)
{
    // Pairs a way of setting the options with the bar it must produce. The number also appears in
    // the failure message.
    struct Case
    {
        int setup; // 0 defaults, 1 OK only, 2 close only, 3 cancel only, 4 cancel only + OK,
                   // 5 OK only then options changed, 6 no template, 7 exit only
        const wchar_t* layout;
    } cases[] = {
        {0, L"Cancel | OK"}, {1, L"| OK"}, {2, L"Close"},  {3, L"Cancel"},
        {4, L"Cancel | OK"}, {5, L"| OK"}, {6, L"Cancel"}, {7, L"Exit"},
    };
    for (const Case& c : cases)
    {
        // Case 6 uses the default constructor, so the dialog learns its template from Create; its
        // bar then shows Cancel without OK.
        std::unique_ptr<CStackDialog> dlg(c.setup == 6 ? new CStackDialog()
                                                       : new CStackDialog(IDD_TEST_STACK, m_main));
        // The options are set before Create, and the finished bar is read after it.
        switch (c.setup)
        {
        case 1:
            dlg->SetOkOnly();
            break;
        case 2:
            dlg->SetCloseOnly();
            break;
        case 3:
            dlg->SetCancelOnly();
            break;
        case 4:
            dlg->SetCancelOnly();
            // Cancel-only does not shut out a later OK: the bar is the same as by default.
            dlg->m_bOkButton = true;
            break;
        case 5:
            dlg->SetOkOnly();
            // OK-only does shut out later changes: with cancel and close both switched on
            // afterwards the bar stays "| OK".
            dlg->m_bCancelButton = true;
            dlg->m_bCloseButton = true;
            break;
        case 7:
            dlg->SetCloseOnly();
            // Close is switched off and exit on, so the single button reads Exit in place of
            // Close.
            dlg->m_bCloseButton = false;
            dlg->m_bExitButton = true;
            break;
        default:
            break;
        }
        ASSERT_TRUE(dlg->Create(IDD_TEST_STACK, m_main));
        EXPECT_EQ(BarLayout(dlg->m_CommandBar), CString(c.layout)) << "case " << c.setup;
        // Closed within the loop, so that each case opens its dialog on an empty stack.
        dlg->DestroyWindow();
    }
    CTestDriver::DispatchPending();
}

// Checks that a tap on the OK icon ends the modal loop with IDOK as the result.
TEST_F(StackTest, CommandBarButtonsEndTheDialog)
{
    CStackDialog dlg(IDD_TEST_STACK, m_main);
    CTestDriver::OnDialog(IDD_TEST_STACK,
                          [](CWnd* w)
                          {
                              auto* d = static_cast<CStackDialog*>(w);
                              d->m_CommandBar.ClickButton(d->m_CommandBar.CommandToIndex(IDOK));
                          });
    EXPECT_EQ(dlg.DoModal(), IDOK);
}
} // namespace
