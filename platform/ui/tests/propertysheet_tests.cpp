// Property sheets: pages made on first view, validation when leaving a page, OK applying every
// page that was made.
#include "ui/DDX.h"
#include "ui/DialogTemplate.h"
#include "ui/PropertySheet.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

namespace
{
// These numbers tie each page class to the template that SetUp registers for it; the item ids tie
// the controls to the data exchange.
constexpr UINT IDD_PAGE_COUNT = 9101, IDD_PAGE_FLAGS = 9102;
constexpr int IDC_COUNT = 1201, IDC_FLAG = 1202;

// A page with one number that must lie between 1 and 10. It starts with 3, which is in range, so a
// test has to type a wrong value to be refused.
class CCountPage : public CPropertyPage
{
public:
    CCountPage() : CPropertyPage(IDD_PAGE_COUNT) {}
    int m_count = 3;
    // Counts the calls instead of noting that one happened, so that a page applied twice would
    // show.
    int m_applied = 0;
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_COUNT, m_count);
        // The range check must directly follow the exchange of the same field: when saving, it
        // tests the value just read, and a failure concerns the control handled last.
        DDV_MinMaxInt(pDX, m_count, 1, 10);
    }
    BOOL OnApply() override
    {
        ++m_applied;
        return TRUE;
    }
};

class CFlagPage : public CPropertyPage
{
public:
    CFlagPage() : CPropertyPage(IDD_PAGE_FLAGS) {}
    int m_flag = 0;
    int m_applied = 0;
    void DoDataExchange(CDataExchange* pDX) override { DDX_Check(pDX, IDC_FLAG, m_flag); }
    BOOL OnApply() override
    {
        ++m_applied;
        return TRUE;
    }
};

// Registers both page templates before each test and removes them afterwards, and starts each test
// with a clean, armed test driver.
class PropertySheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DialogTemplate count;
        count.caption = L"Count";
        count.cx = 140;
        count.cy = 60;
        // A page lives inside the sheet's window, so its template is a child and not a popup.
        count.style = WS_CHILD;
        count.items.push_back(
            {IDC_COUNT, WC_EDIT, L"", 10, 10, 40, 12, WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0});
        RegisterDialogTemplate(IDD_PAGE_COUNT, count);
        DialogTemplate flags;
        flags.caption = L"Flags";
        flags.cx = 140;
        flags.cy = 60;
        flags.style = WS_CHILD;
        flags.items.push_back(
            {IDC_FLAG, WC_BUTTON, L"Flag", 10, 10, 60, 12, WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP, 0});
        RegisterDialogTemplate(IDD_PAGE_FLAGS, flags);
        CTestDriver::Reset();
        CTestDriver::Arm();
    }
    void TearDown() override
    {
        // Fails the test when a box or dialog came up that no handler answered. It has to be asked
        // before Reset clears the driver's state.
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
        CTestDriver::Reset();
        UnregisterDialogTemplate(IDD_PAGE_COUNT);
        UnregisterDialogTemplate(IDD_PAGE_FLAGS);
    }
};

CPoint TabCentre(CPropertySheet* sheet, int i)
{
    // The rectangle is in the tab control's own coordinates, so the point fits only a tap sent to
    // that control.
    CRect r;
    sheet->GetTabControl()->GetItemRect(i, &r);
    return r.CenterPoint();
}
} // namespace

TEST_F(PropertySheetTest, LeavingAnInvalidPageIsRefusedAndOkAppliesEveryMadePage)
{
    CCountPage countPage;
    CFlagPage flagPage;
    CPropertySheet sheet(L"Options");
    sheet.AddPage(&countPage);
    sheet.AddPage(&flagPage);
    EXPECT_EQ(sheet.GetPageCount(), 2);
    int messages = 0;
    // Handlers are set before DoModal, which does not return until the sheet closes. Everything
    // done to the open sheet therefore happens inside them.
    CTestDriver::OnText(
        L"Please enter an integer between 1 and 10.",
        [&messages](CWnd* box)
        {
            ++messages;
            CTestDriver::PressButton(box, IDOK);
        },
        0);
    CTestDriver::OnText(L"Options",
                        [&](CWnd* p)
                        {
                            ASSERT_EQ(p, &sheet);
                            EXPECT_EQ(sheet.GetActiveIndex(), 0);
                            EXPECT_EQ(flagPage.GetSafeHwnd(), nullptr); // made when first shown
                            EXPECT_EQ(CTestDriver::GetText(&countPage, IDC_COUNT), CString(L"3"));
                            CTestDriver::SetText(&countPage, IDC_COUNT, L"50");
                            // With 50 in the field the tap on the second tab must bring exactly
                            // one message and leave both the active page and the selected tab at
                            // 0.
                            CTestDriver::Tap(sheet.GetTabControl(), TabCentre(&sheet, 1));
                            EXPECT_EQ(messages, 1);
                            EXPECT_EQ(sheet.GetActiveIndex(), 0);
                            EXPECT_EQ(sheet.GetTabControl()->GetCurSel(), 0);
                            CTestDriver::SetText(&countPage, IDC_COUNT, L"5");
                            CTestDriver::Tap(sheet.GetTabControl(), TabCentre(&sheet, 1));
                            EXPECT_EQ(sheet.GetActiveIndex(), 1);
                            ASSERT_NE(flagPage.GetSafeHwnd(), nullptr);
                            EXPECT_TRUE(flagPage.IsWindowVisible());
                            EXPECT_FALSE(countPage.IsWindowVisible());
                            // GetWindowRect gives screen coordinates while the tap goes to the
                            // page, so the check box's rectangle is converted to the page's client
                            // area first.
                            CTestDriver::Tap(&flagPage,
                                             [&]
                                             {
                                                 CRect r;
                                                 flagPage.GetDlgItem(IDC_FLAG)->GetWindowRect(&r);
                                                 flagPage.ScreenToClient(&r);
                                                 return r.CenterPoint();
                                             }());
                            CTestDriver::PressButton(&sheet, IDOK);
                        });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    // The 5 typed after the refusal was kept, not the 50. Each page was applied once, although the
    // first was no longer showing when OK was pressed.
    EXPECT_EQ(countPage.m_count, 5);
    EXPECT_EQ(flagPage.m_flag, 1);
    EXPECT_EQ(countPage.m_applied, 1);
    EXPECT_EQ(flagPage.m_applied, 1);
    // The window is gone while the sheet object still lives on the stack.
    EXPECT_EQ(sheet.GetSafeHwnd(), nullptr);
}

TEST_F(PropertySheetTest, CancelAppliesNothingAndUnseenPagesAreNotApplied)
{
    CCountPage countPage;
    CFlagPage flagPage;
    // Starts on the second page, so the count page is never shown in either run of this sheet.
    CPropertySheet sheet(L"Options", nullptr, 1);
    sheet.AddPage(&countPage);
    sheet.AddPage(&flagPage);
    CTestDriver::OnText(L"Options",
                        [&](CWnd*)
                        {
                            EXPECT_EQ(sheet.GetActiveIndex(), 1);
                            CTestDriver::PressButton(&sheet, IDCANCEL);
                        });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(countPage.m_applied + flagPage.m_applied, 0);

    // The same sheet and pages run a second time, so a cancelled run must leave them fit to be
    // made again.
    CTestDriver::OnText(L"Options", [&](CWnd*) { CTestDriver::PressButton(&sheet, IDOK); });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(countPage.m_applied, 0); // never shown, so never made
    EXPECT_EQ(flagPage.m_applied, 1);
}
