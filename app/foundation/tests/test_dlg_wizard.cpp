// The wizard base: forward only, each page validated before the next is shown, earlier pages'
// windows destroyed but their objects kept, Enter not closing the wizard.
#include "DlgTestUtil.h"

#include "foundation/CPageTabCtrl.h"
#include "foundation/CWizardSheet.h"

#include "ui/DDX.h"
#include "ui/DialogTemplate.h"

#include <gtest/gtest.h>

namespace
{
constexpr UINT IDD_TEST_WIZARD = 9501;
constexpr UINT IDD_TEST_WIZARD_PAGE = 9502;
constexpr int IDC_STEP_VALUE = 1030;

// This page is the smallest that can fail validation: one integer field limited to 1 through 9.
// The initial 0 lies outside that range, so a page has to be given a value before it can pass.
class CStepPage : public CTabPageDlg
{
public:
    CStepPage() : CTabPageDlg(IDD_TEST_WIZARD_PAGE, nullptr) {}
    int m_value = 0;
    void DoDataExchange(CDataExchange* pDX) override
    {
        CTabPageDlg::DoDataExchange(pDX);
        // The transfer comes before the range check, because DDV_MinMaxInt tests the number that
        // DDX_Text has just read and reports a failure against that same control. Entering 42
        // therefore raises the range message, while 4 passes.
        DDX_Text(pDX, IDC_STEP_VALUE, m_value);
        DDV_MinMaxInt(pDX, m_value, 1, 9);
    }
};

class CTestWizard : public CWizardSheet
{
public:
    // The step count is only stored here; the pages are created later, in AddPages.
    explicit CTestWizard(int steps) : CWizardSheet(IDD_TEST_WIZARD, nullptr), m_nSteps(steps) {}
    void AddPages() override
    {
        for (int i = 0; i < m_nSteps; ++i)
        {
            auto* page = new CStepPage();
            // The same pointer goes into m_pages with its concrete type, so a test can read
            // m_value during the dialog and after DoModal has returned. That works only while the
            // page objects outlive their windows.
            m_pages.push_back(page);
            m_Steps.push_back(new CWizardPageEntry(page, IDD_TEST_WIZARD_PAGE));
        }
    }
    int m_nSteps;
    std::vector<CStepPage*> m_pages;
};

class WizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both templates have to be registered before a wizard is run, since the sheet and its
        // pages refer to them by id alone. Next and Finish share one rectangle, so a correct
        // wizard shows just one of them at a time. Next starts disabled and the frame starts
        // visible; the first test expects both to have changed once the dialog is up.
        DialogTemplate t;
        t.caption = L"Add Attribute";
        t.cx = 160;
        t.cy = 180;
        t.style = WS_POPUP | WS_CAPTION;
        t.items = {{IDC_WIZARD_FRAME, WC_STATIC, L"", 4, 20, 152, 120, WS_VISIBLE | SS_BLACKFRAME, 0},
                   {IDC_WIZARD_NEXT, WC_BUTTON, L"Next >", 100, 146, 50, 14, WS_TABSTOP | WS_DISABLED, 0},
                   {IDC_WIZARD_FINISH, WC_BUTTON, L"Finish", 100, 146, 50, 14, WS_TABSTOP, 0}};
        RegisterDialogTemplate(IDD_TEST_WIZARD, t);
        DialogTemplate p;
        p.cx = 100;
        p.cy = 30;
        p.style = WS_CHILD;
        p.items = {{IDC_STEP_VALUE, WC_EDIT, L"", 4, 4, 40, 12, WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0}};
        RegisterDialogTemplate(IDD_TEST_WIZARD_PAGE, p);
        TestMainWindow();
        CTestDriver::Reset();
        CTestDriver::Arm();
    }
    void TearDown() override
    {
        // The unanswered list is checked before Reset is called, so a dialog that a test did not
        // expect fails that test.
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
        CTestDriver::Reset();
        CTestDriver::DispatchPending();
    }
    // IsWindowVisible also takes the parents into account, so a true result means the wizard
    // itself is on screen. The id must exist in the dialog, because the control is used without a
    // null check.
    static bool Visible(CWnd* w, int id) { return w->GetDlgItem(id)->IsWindowVisible() != FALSE; }
};

TEST_F(WizardTest, GoesForwardOnlyValidatingEachPage)
{
    CTestWizard wizard(3);
    int messages = 0;
    // The handler is registered first because DoModal blocks until the dialog ends; the whole
    // scenario runs inside that call.
    CTestDriver::OnDialog(
        IDD_TEST_WIZARD,
        [&](CWnd* w)
        {
            auto* wz = static_cast<CTestWizard*>(w);
            EXPECT_TRUE(Visible(w, IDC_WIZARD_NEXT));
            EXPECT_TRUE(w->GetDlgItem(IDC_WIZARD_NEXT)->IsWindowEnabled());
            EXPECT_FALSE(Visible(w, IDC_WIZARD_FINISH));
            EXPECT_FALSE(Visible(w, IDC_WIZARD_FRAME));
            // The page is centred in the frame's area.
            RECT page{};
            wz->m_pages[0]->GetWindowRect(&page);
            // GetWindowRect gives screen coordinates, while m_rcPage is compared in the wizard's
            // client coordinates, so the rectangle is converted first. With an area 150 wide and a
            // page 100 wide, the page would start 25 from the area's left edge.
            w->ScreenToClient(&page);
            EXPECT_EQ(page.left, wz->m_rcPage.left +
                                     (wz->m_rcPage.right - wz->m_rcPage.left - (page.right - page.left)) / 2);

            // A bad value keeps the wizard on its step.
            CTestDriver::SetText(wz->m_pages[0], IDC_STEP_VALUE, L"42");
            // The answer to the message box is set up before Next is pressed, since the box
            // appears as a result of that press.
            CTestDriver::OnText(L"Please enter an integer between 1 and 9.",
                                [&](CWnd* box)
                                {
                                    ++messages;
                                    CTestDriver::PressButton(box, IDOK);
                                });
            CTestDriver::PressButton(w, IDC_WIZARD_NEXT);
            CTestDriver::DispatchPending();
            EXPECT_EQ(wz->m_nStep, 0);
            CTestDriver::SetText(wz->m_pages[0], IDC_STEP_VALUE, L"4");
            CTestDriver::PressButton(w, IDC_WIZARD_NEXT);
            CTestDriver::DispatchPending();
            EXPECT_EQ(wz->m_nStep, 1);
            // Leaving a step destroys the page's window, yet the value read from it stays in the
            // object.
            EXPECT_EQ(wz->m_pages[0]->m_hWnd, nullptr);
            EXPECT_EQ(wz->m_pages[0]->m_value, 4);
            // Enter in a page does not close the wizard.
            CTestDriver::Key(VK_RETURN, wz->m_pages[1]->GetDlgItem(IDC_STEP_VALUE));
            CTestDriver::DispatchPending();
            EXPECT_TRUE(wz->ContinueModal());
            CTestDriver::SetText(wz->m_pages[1], IDC_STEP_VALUE, L"5");
            CTestDriver::PressButton(w, IDC_WIZARD_NEXT);
            CTestDriver::DispatchPending();
            EXPECT_EQ(wz->m_nStep, 2);
            EXPECT_FALSE(Visible(w, IDC_WIZARD_NEXT));
            EXPECT_TRUE(Visible(w, IDC_WIZARD_FINISH));
            CTestDriver::SetText(wz->m_pages[2], IDC_STEP_VALUE, L"6");
            // Nothing is checked after this press; its effect shows in the IDOK returned by
            // DoModal and in the third page's value.
            CTestDriver::PressButton(w, IDC_WIZARD_FINISH);
        });
    ASSERT_EQ(wizard.DoModal(), IDOK);
    // Exactly one box is expected: only the 42 is refused, and Enter on the second page must not
    // raise another.
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(wizard.m_pages[0]->m_value, 4);
    EXPECT_EQ(wizard.m_pages[1]->m_value, 5);
    EXPECT_EQ(wizard.m_pages[2]->m_value, 6);
}

TEST_F(WizardTest, OneStepShowsFinishAfterTheFirstNext)
{
    CTestWizard wizard(1);
    CTestDriver::OnDialog(IDD_TEST_WIZARD,
                          [&](CWnd* w)
                          {
                              EXPECT_TRUE(Visible(w, IDC_WIZARD_NEXT));
                              // With a single step there is no later page to move to, so Next
                              // leaves m_nStep at 0 and only swaps the buttons. The field is left
                              // untouched and no message box is answered here.
                              CTestDriver::PressButton(w, IDC_WIZARD_NEXT);
                              CTestDriver::DispatchPending();
                              EXPECT_EQ(static_cast<CTestWizard*>(w)->m_nStep, 0);
                              EXPECT_FALSE(Visible(w, IDC_WIZARD_NEXT));
                              EXPECT_TRUE(Visible(w, IDC_WIZARD_FINISH));
                              CTestDriver::Key(VK_ESCAPE, w);
                          });
    EXPECT_EQ(wizard.DoModal(), IDCANCEL);
}
} // namespace
