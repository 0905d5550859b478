// Tab control with child-dialog pages: placing pages, changes of tab by taps in each validation
// mode, the owner's exchange of the pages, removing and selecting tabs, and the settings pages
// told when a tap shows or hides them.
#include "DlgTestUtil.h"

#include "foundation/CPageTabCtrl.h"
#include "foundation/CStackDialog.h"

#include "ui/DDX.h"
#include "ui/DialogTemplate.h"
#include "ui/MsgMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr UINT IDD_TEST_TABS = 9301;
constexpr UINT IDD_TEST_PAGE = 9302;
constexpr UINT IDD_TEST_BIG_PAGE = 9303;
constexpr int IDC_TABS = 1010;
constexpr int IDC_PAGE_VALUE = 1020;
constexpr int IDC_PAGE_LIST = 1030;

// Records the page notifications in order: "A+" when page A is activated and "A-" when it is
// deactivated.
std::vector<std::string> g_events;

// A page holding one number between 0 and 10.
class CNumberPage : public CSettingsPage
{
public:
    explicit CNumberPage(const char* name) : CSettingsPage(IDD_TEST_PAGE, nullptr), m_name(name) {}
    // A valid start value that the tests do not type, so a 1 found later shows that the page was
    // never saved.
    int m_value = 1;
    std::string m_name;
    void DoDataExchange(CDataExchange* pDX) override
    {
        CSettingsPage::DoDataExchange(pDX);
        DDX_Text(pDX, IDC_PAGE_VALUE, m_value);
        // Must follow the exchange above, because it tests the number just read into m_value.
        DDV_MinMaxInt(pDX, m_value, 0, 10);
    }
    void OnActivatePage(BOOL bActive) override { g_events.push_back(m_name + (bActive ? "+" : "-")); }
};

// A dialog with three number pages in a tab control. The control's class is a parameter, so the
// same dialog serves for the plain tabs and for those that notify settings pages.
template <class TabCtrl> class CTabsDlg : public CStackDialog
{
public:
    explicit CTabsDlg(int mode) : CStackDialog(IDD_TEST_TABS, nullptr), m_mode(mode) {}
    TabCtrl m_tabs;
    // The pages belong to the dialog. The tab control works with their addresses, and RemovePage
    // hands such an address back.
    CNumberPage m_a{"A"}, m_b{"B"}, m_c{"C"};
    int m_mode;
    BOOL OnInitDialog() override
    {
        // The base class comes first: its exchange ties m_tabs to the control, and AddPage needs
        // that window to create the pages in.
        CStackDialog::OnInitDialog();
        m_tabs.SetValidateMode(m_mode);
        m_tabs.AddPage(L"One", &m_a, IDD_TEST_PAGE);
        m_tabs.AddPage(L"Two", &m_b, IDD_TEST_PAGE);
        m_tabs.AddPage(L"Three", &m_c, IDD_TEST_PAGE);
        return TRUE;
    }
    void DoDataExchange(CDataExchange* pDX) override
    {
        CStackDialog::DoDataExchange(pDX);
        // Ties the control to m_tabs and carries the exchange on to the pages; the validation mode
        // decides which pages are saved.
        DDX_PageTabCtrl(pDX, IDC_TABS, m_tabs);
    }
};

class TabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DialogTemplate t;
        t.caption = L"Tabs";
        t.cx = 150;
        t.cy = 180;
        // The dialog must be visible itself, since IsWindowVisible is false for a page whose
        // parent is hidden.
        t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        t.items = {{IDC_TABS, WC_TABCONTROL, L"", 0, 20, 150, 150, WS_VISIBLE | WS_TABSTOP, 0}};
        RegisterDialogTemplate(IDD_TEST_TABS, t);
        DialogTemplate p;
        p.cx = 100;
        p.cy = 40;
        p.style = WS_CHILD;
        p.items = {{IDC_STATIC, WC_STATIC, L"Value", 2, 2, 30, 10, WS_VISIBLE, 0},
                   {IDC_PAGE_VALUE, WC_EDIT, L"", 40, 2, 40, 12, WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0}};
        RegisterDialogTemplate(IDD_TEST_PAGE, p);
        p.cx = 400;
        p.cy = 400;
        // The big page is 400 by 400 units against a tab control of 150 by 150, and the list
        // reaches to 398 and 390, so both have to be cut.
        p.items.push_back({IDC_PAGE_LIST, WC_LISTBOX, L"", 2, 20, 396, 370, WS_VISIBLE | WS_BORDER, 0});
        RegisterDialogTemplate(IDD_TEST_BIG_PAGE, p);
        TestMainWindow();
        CTestDriver::Reset();
        CTestDriver::Arm();
        g_events.clear();
    }
    void TearDown() override
    {
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
        CTestDriver::Reset();
        CTestDriver::DispatchPending();
    }
    // A tap on tab i as the user makes it.
    static void TapTab(CPageTabCtrl& tabs, int i)
    {
        // Aims at the middle of the tab. The assertion leaves just this helper when it fails, and
        // the calling test goes on.
        RECT rc{};
        ASSERT_TRUE(tabs.GetItemRect(i, &rc));
        CTestDriver::Tap(&tabs, POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
        CTestDriver::DispatchPending();
    }
    // Answers the framework's range message once; counts it.
    void ExpectRangeMessage()
    {
        CTestDriver::OnText(L"Please enter an integer between 0 and 10.",
                            [this](CWnd* box)
                            {
                                ++m_messages;
                                CTestDriver::PressButton(box, IDOK);
                            });
    }
    // Lets a test tell a page that was checked and refused from one that was not checked at all.
    int m_messages = 0;
};

TEST_F(TabTest, FirstPageShownOthersHiddenAndPagesCentredInTheDisplayArea)
{
    CTabsDlg<CPageTabCtrl> dlg(1);
    ASSERT_TRUE(dlg.Create(IDD_TEST_TABS, nullptr));
    EXPECT_EQ(dlg.m_tabs.GetItemCount(), 3);
    EXPECT_TRUE(dlg.m_a.IsWindowVisible());
    EXPECT_FALSE(dlg.m_b.IsWindowVisible());
    EXPECT_EQ(dlg.m_tabs.GetCurrentPage(), &dlg.m_a);
    RECT display{}, page{};
    dlg.m_tabs.GetClientRect(&display);
    // With FALSE, AdjustRect turns the whole area of the control into the part left for pages
    // below the tabs.
    dlg.m_tabs.AdjustRect(FALSE, &display);
    dlg.m_a.GetWindowRect(&page);
    // The page's rectangle comes in screen coordinates and must be brought into those of the tab
    // control before comparing.
    dlg.m_tabs.ScreenToClient(&page);
    const int w = page.right - page.left, h = page.bottom - page.top;
    // Centring halves the free space in whole pixels: an area 140 wide and a page 101 wide give an
    // offset of 19.
    EXPECT_EQ(page.left, display.left + (display.right - display.left - w) / 2);
    EXPECT_EQ(page.top, display.top + (display.bottom - display.top - h) / 2);

    // A page larger than the display area starts at its top-left corner and is cut to the area,
    // with its list, which would reach past the area, cut to the page.
    CNumberPage big("big");
    // The result is the index of the new tab, 3 after the three pages added by the dialog.
    EXPECT_EQ(dlg.m_tabs.AddPage(L"Big", &big, IDD_TEST_BIG_PAGE), 3);
    big.GetWindowRect(&page);
    dlg.m_tabs.ScreenToClient(&page);
    EXPECT_EQ(page.left, display.left);
    EXPECT_EQ(page.top, display.top);
    EXPECT_EQ(page.right, display.right);
    EXPECT_EQ(page.bottom, display.bottom);
    RECT list{}, inside{};
    big.GetDlgItem(IDC_PAGE_LIST)->GetWindowRect(&list);
    big.ScreenToClient(&list);
    big.GetClientRect(&inside);
    // The list was shrunk but must not have vanished.
    EXPECT_GT(list.bottom - list.top, 0);
    EXPECT_LE(list.right, inside.right);
    EXPECT_LE(list.bottom, inside.bottom);
    EXPECT_FALSE(big.IsWindowVisible());
    // A template that cannot be made adds no tab.
    CNumberPage missing("missing");
    // No template is registered under 9399, so the page window cannot be created.
    EXPECT_EQ(dlg.m_tabs.AddPage(L"Missing", &missing, 9399), -1);
    EXPECT_EQ(dlg.m_tabs.GetItemCount(), 4);
    // The page is a local object that goes before the dialog does, so its tab is removed while it
    // still exists.
    EXPECT_EQ(dlg.m_tabs.RemovePage(3), &big);
    dlg.DestroyWindow();
}

TEST_F(TabTest, ModeOneRefusesToLeaveAPageThatFailsItsCheck)
{
    CTabsDlg<CPageTabCtrl> dlg(1);
    ASSERT_TRUE(dlg.Create(IDD_TEST_TABS, nullptr));
    dlg.m_a.SetDlgItemText(IDC_PAGE_VALUE, L"42");
    ExpectRangeMessage();
    TapTab(dlg.m_tabs, 1);
    EXPECT_EQ(m_messages, 1);
    // The tap was undone completely: neither the selected tab nor the visible page may have moved.
    EXPECT_EQ(dlg.m_tabs.GetCurSel(), 0);
    EXPECT_TRUE(dlg.m_a.IsWindowVisible());
    EXPECT_FALSE(dlg.m_b.IsWindowVisible());

    dlg.m_a.SetDlgItemText(IDC_PAGE_VALUE, L"7");
    TapTab(dlg.m_tabs, 1);
    EXPECT_EQ(dlg.m_tabs.GetCurSel(), 1);
    // Leaving the page checks it and also saves it, so the number is in the member without any
    // UpdateData by the test.
    EXPECT_EQ(dlg.m_a.m_value, 7);
    EXPECT_FALSE(dlg.m_a.IsWindowVisible());
    EXPECT_TRUE(dlg.m_b.IsWindowVisible());
    // The focus went to the new page's first tab-stop control.
    EXPECT_EQ(CWnd::GetFocus(), dlg.m_b.GetDlgItem(IDC_PAGE_VALUE));

    // SelectPage runs the same check.
    dlg.m_b.SetDlgItemText(IDC_PAGE_VALUE, L"-1");
    ExpectRangeMessage();
    EXPECT_FALSE(dlg.m_tabs.SelectPage(2));
    EXPECT_EQ(dlg.m_tabs.GetCurSel(), 1);
    // An index beyond the last tab changes nothing, and passes when the page is good.
    dlg.m_b.SetDlgItemText(IDC_PAGE_VALUE, L"3");
    // True means here that the current page passed its check, not that the tab changed.
    EXPECT_TRUE(dlg.m_tabs.SelectPage(9));
    EXPECT_EQ(dlg.m_tabs.GetCurSel(), 1);
    EXPECT_TRUE(dlg.m_b.IsWindowVisible());
    EXPECT_EQ(m_messages, 2);
    dlg.DestroyWindow();
}

TEST_F(TabTest, ModeZeroChangesFreelyAndSavesOnlyTheSelectedPage)
{
    CTabsDlg<CPageTabCtrl> dlg(0);
    ASSERT_TRUE(dlg.Create(IDD_TEST_TABS, nullptr));
    dlg.m_a.SetDlgItemText(IDC_PAGE_VALUE, L"42");
    dlg.m_b.SetDlgItemText(IDC_PAGE_VALUE, L"5");
    TapTab(dlg.m_tabs, 1);
    EXPECT_EQ(dlg.m_tabs.GetCurSel(), 1);
    // The tab changed with 42 still on page A, and no range message appeared.
    EXPECT_EQ(m_messages, 0);
    // Succeeds in spite of the 42 on page A, because this mode exchanges just the page in front,
    // which is B.
    EXPECT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_b.m_value, 5);
    EXPECT_EQ(dlg.m_a.m_value, 1); // the bad page was never saved
    dlg.DestroyWindow();
}

TEST_F(TabTest, ModeTwoSavesEveryPageAndBringsTheFirstBadOneToTheFront)
{
    CTabsDlg<CPageTabCtrl> owner(2);
    bool stayedOpen = false;
    CTestDriver::OnDialog(IDD_TEST_TABS,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CTabsDlg<CPageTabCtrl>*>(w);
                              // A and C are good and B is not, so saving in tab order takes 4 from
                              // A, stops at B and never reaches C.
                              dlg->m_a.SetDlgItemText(IDC_PAGE_VALUE, L"4");
                              dlg->m_b.SetDlgItemText(IDC_PAGE_VALUE, L"11");
                              dlg->m_c.SetDlgItemText(IDC_PAGE_VALUE, L"6");
                              ExpectRangeMessage();
                              dlg->m_CommandBar.ClickButton(dlg->m_CommandBar.CommandToIndex(IDOK));
                              CTestDriver::DispatchPending();
                              stayedOpen = dlg->ContinueModal();
                              // The first tab was selected when OK was pressed; the exchange
                              // itself moved to the page that failed.
                              EXPECT_EQ(dlg->m_tabs.GetCurSel(), 1);
                              EXPECT_TRUE(dlg->m_b.IsWindowVisible());
                              EXPECT_FALSE(dlg->m_a.IsWindowVisible());
                              EXPECT_EQ(CWnd::GetFocus(), dlg->m_b.GetDlgItem(IDC_PAGE_VALUE));
                              EXPECT_EQ(dlg->m_a.m_value, 4);
                              EXPECT_EQ(dlg->m_c.m_value, 1); // later pages are not saved
                              // A tap back to the first page is not checked in this mode.
                              TapTab(dlg->m_tabs, 0);
                              EXPECT_EQ(dlg->m_tabs.GetCurSel(), 0);
                              // Corrected while page A is in front. The second OK saves all three
                              // pages, hidden or not, so 9 and 6 arrive in the members.
                              dlg->m_b.SetDlgItemText(IDC_PAGE_VALUE, L"9");
                              dlg->m_CommandBar.ClickButton(dlg->m_CommandBar.CommandToIndex(IDOK));
                          });
    EXPECT_EQ(owner.DoModal(), IDOK);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(m_messages, 1);
    EXPECT_EQ(owner.m_b.m_value, 9);
    EXPECT_EQ(owner.m_c.m_value, 6);
}

TEST_F(TabTest, RemovingTabsSelectsTheNeighbourWithoutShowingIt)
{
    CTabsDlg<CPageTabCtrl> dlg(0);
    ASSERT_TRUE(dlg.Create(IDD_TEST_TABS, nullptr));
    // The selected first of three: the former second becomes selected.
    EXPECT_EQ(dlg.m_tabs.RemovePage(0), &dlg.m_a);
    // The indexes move up after a removal: B is now 0 and C is 1, which the next calls rely on.
    EXPECT_EQ(dlg.m_tabs.GetCurrentPage(), &dlg.m_b);
    EXPECT_FALSE(dlg.m_a.IsWindowVisible());
    // The selected last: the new last.
    EXPECT_TRUE(dlg.m_tabs.SelectPage(1));
    EXPECT_EQ(dlg.m_tabs.GetCurrentPage(), &dlg.m_c);
    EXPECT_EQ(dlg.m_tabs.RemovePage(1), &dlg.m_c);
    EXPECT_EQ(dlg.m_tabs.GetCurrentPage(), &dlg.m_b);
    // An index past the end or below zero removes nothing and gives null.
    EXPECT_EQ(dlg.m_tabs.RemovePage(5), nullptr);
    EXPECT_EQ(dlg.m_tabs.RemovePage(-1), nullptr);
    // InsertTab puts an existing page back without showing it.
    EXPECT_EQ(dlg.m_tabs.InsertTab(L"One", &dlg.m_a, 0), 0);
    EXPECT_FALSE(dlg.m_a.IsWindowVisible());
    // The returned index and the lookup agree: A stands in front of B again.
    EXPECT_EQ(dlg.m_tabs.GetPage(0), &dlg.m_a);
    EXPECT_EQ(dlg.m_tabs.RemovePage(0), &dlg.m_a);
    EXPECT_EQ(dlg.m_tabs.RemovePage(0), &dlg.m_b);
    // With the last tab gone there is no selection, and null is the answer.
    EXPECT_EQ(dlg.m_tabs.GetCurrentPage(), nullptr);
    dlg.DestroyWindow();
}

TEST_F(TabTest, SettingsPagesHearOfTapsButNotOfSelectPage)
{
    CTabsDlg<CSettingsTabCtrl> dlg(1);
    ASSERT_TRUE(dlg.Create(IDD_TEST_TABS, nullptr));
    TapTab(dlg.m_tabs, 1);
    // The page being left hears first, then the one that appears.
    EXPECT_EQ(g_events, (std::vector<std::string>{"A-", "B+"}));
    g_events.clear();
    // The page changes just as with a tap, but without notifications; code that calls SelectPage
    // cannot count on OnActivatePage.
    EXPECT_TRUE(dlg.m_tabs.SelectPage(2));
    EXPECT_TRUE(g_events.empty());
    EXPECT_TRUE(dlg.m_c.IsWindowVisible());
    EXPECT_FALSE(dlg.m_b.IsWindowVisible());
    dlg.DestroyWindow();
}
} // namespace
