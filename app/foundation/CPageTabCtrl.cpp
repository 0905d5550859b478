/*
 * Hosts child dialogs as the pages of a tab control, with each tab item's lParam holding the
 * pointer to its page. A tap runs in two steps: OnSelChanging calls BeginChange, which notes the
 * page being left and may refuse the change, then OnSelChange calls FinishChange, which hides that
 * page and shows the new one. SelectPage runs the same two steps itself for a change made by code.
 * m_nPrevPage carries the old index from the first step to the second, so BeginChange must come
 * first. DDX_PageTabCtrl ties the pages into the owner dialog's data exchange.
 */
#include "foundation/CPageTabCtrl.h"

#include "ui/DDX.h"
#include "ui/MsgMap.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CTabPageDlg, CDialog)
IMPLEMENT_DYNAMIC(CSettingsPage, CTabPageDlg)
IMPLEMENT_DYNAMIC(CPageTabCtrl, CTabCtrl)
IMPLEMENT_DYNAMIC(CSettingsTabCtrl, CPageTabCtrl)

CTabPageDlg::CTabPageDlg(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent)
{
    // A page fills part of a tab control, not the screen.
    m_bFullScreen = FALSE;
}

CTabPageDlg::~CTabPageDlg() = default;

void CTabPageDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
}

CSettingsPage::CSettingsPage(UINT nIDTemplate, CWnd* pParent) : CTabPageDlg(nIDTemplate, pParent) {}

CSettingsPage::~CSettingsPage() = default;

// ---- CPageTabCtrl -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPageTabCtrl, CTabCtrl)
ON_NOTIFY_REFLECT_EX(TCN_SELCHANGING, &CPageTabCtrl::OnSelChanging)
ON_NOTIFY_REFLECT_EX(TCN_SELCHANGE, &CPageTabCtrl::OnSelChange)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CSettingsTabCtrl, CPageTabCtrl)
ON_NOTIFY_REFLECT_EX(TCN_SELCHANGE, &CSettingsTabCtrl::OnSelChange)
END_MESSAGE_MAP()

CPageTabCtrl::CPageTabCtrl() = default;

CDialog* CPageTabCtrl::GetPage(int nIndex) const
{
    // The range check also covers -1, which GetCurSel gives when no tab is selected.
    if (nIndex < 0 || nIndex >= GetItemCount())
        return nullptr;
    TCITEM item{};
    item.mask = TCIF_PARAM;
    if (!GetItem(nIndex, &item))
        return nullptr;
    return reinterpret_cast<CDialog*>(item.lParam);
}

int CPageTabCtrl::AddPage(LPCTSTR lpszTitle, CDialog* pPage, UINT nIDTemplate)
{
    // The page window is created first, so a failure here leaves the tabs as they were.
    if (!pPage || !pPage->Create(nIDTemplate, this))
        return -1;
    int index = InsertTab(lpszTitle, pPage, GetItemCount());
    if (index < 0)
    {
        // Undoes the Create above, so that a failed call leaves no page window without a tab.
        pPage->DestroyWindow();
        return -1;
    }
    RECT display{};
    GetClientRect(&display);
    AdjustRect(FALSE, &display);
    RECT page{};
    pPage->GetWindowRect(&page);
    ScreenToClient(&page);
    // A page larger than the display area is cut to it, and so are its controls that reach past
    // it, so that nothing of the page covers the dialog's buttons beside or below the tabs.
    const int width = std::min<int>(page.right - page.left, display.right - display.left);
    const int height = std::min<int>(page.bottom - page.top, display.bottom - display.top);
    // Centred in the display area, but never left of or above it.
    const int x = std::max<int>(display.left, display.left + (display.right - display.left - width) / 2);
    // A display area from 24 to 224 and a page 100 high give 24 + (200 - 100) / 2 = 74.
    const int y = std::max<int>(display.top, display.top + (display.bottom - display.top - height) / 2);
    pPage->MoveWindow(x, y, width, height, TRUE);
    RECT inside{};
    pPage->GetClientRect(&inside);
    for (CWnd* control = pPage->GetWindow(GW_CHILD); control; control = control->GetWindow(GW_HWNDNEXT))
    {
        RECT r{};
        control->GetWindowRect(&r);
        pPage->ScreenToClient(&r);
        // Skips controls that fit, and those that start past the right or bottom edge, whose cut
        // width or height would be zero or negative.
        if (r.left >= inside.right || r.top >= inside.bottom ||
            (r.right <= inside.right && r.bottom <= inside.bottom))
            continue;
        // In a page 200 wide, a control from 150 to 260 keeps its left edge and becomes 50 wide.
        control->MoveWindow(r.left, r.top, std::min(r.right, inside.right) - r.left,
                            std::min(r.bottom, inside.bottom) - r.top, FALSE);
    }
    // Only the page of tab 0 starts visible; the others stay hidden until FinishChange shows them.
    pPage->ShowWindow(index == 0 ? SW_SHOW : SW_HIDE);
    return index;
}

int CPageTabCtrl::InsertTab(LPCTSTR lpszTitle, CDialog* pPage, int nIndex)
{
    TCITEM item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    // TCITEM serves reading as well as writing, so its text pointer is not const; an insert only
    // reads the text.
    item.pszText = const_cast<LPTSTR>(lpszTitle);
    item.lParam = reinterpret_cast<LPARAM>(pPage);
    return static_cast<int>(InsertItem(nIndex, &item));
}

CDialog* CPageTabCtrl::RemovePage(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetItemCount())
        return nullptr;
    // Read before DeleteItem, which changes the selection when the selected tab goes.
    const int selected = GetCurSel();
    CDialog* pPage = GetPage(nIndex);
    if (!pPage)
        return nullptr;
    DeleteItem(nIndex);
    if (pPage->m_hWnd)
        pPage->ShowWindow(SW_HIDE);
    if (selected == nIndex && GetItemCount() > 0)
    {
        // The tab that moves into the gap is selected, or the new last one: removing tab 2 of
        // three leaves two, and min(2, 1) selects tab 1.
        int next = std::min(nIndex, GetItemCount() - 1);
        SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(next));
    }
    return pPage;
}

CDialog* CPageTabCtrl::GetCurrentPage() const
{
    int sel = GetCurSel();
    return sel < 0 ? nullptr : GetPage(sel);
}

BOOL CPageTabCtrl::BeginChange()
{
    // Recorded even when no check follows, because FinishChange hides the page at this index.
    m_nPrevPage = GetCurSel();
    CDialog* pPage = GetPage(m_nPrevPage);
    // UpdateData(TRUE) both checks the page and stores its fields. The internal flag skips this
    // when DDX_PageTabCtrl selects a page that has just failed, which would otherwise be checked a
    // second time.
    if (pPage && !m_bInternalSelect && m_nValidateMode == 1 && pPage->m_hWnd)
        return !pPage->UpdateData(TRUE);
    return FALSE;
}

void CPageTabCtrl::FinishChange(bool bFromTap)
{
    if (CDialog* pOld = GetPage(m_nPrevPage); pOld && pOld->m_hWnd)
        pOld->ShowWindow(SW_HIDE);
    CDialog* pNew = GetCurrentPage();
    if (!pNew || !pNew->m_hWnd)
        return;
    pNew->ShowWindow(SW_SHOW);
    // Only a tap moves the focus to the page's first tab stop; a selection made by code leaves it
    // alone here.
    if (bFromTap)
    {
        BOOL handles = FALSE;
        if (auto* pTabPage = dynamic_cast<CTabPageDlg*>(pNew))
            handles = pTabPage->HandlesFocus();
        CWnd* pCtrl = pNew->GetWindow(GW_CHILD);
        if (pCtrl && !(pCtrl->GetStyle() & WS_TABSTOP))
            pCtrl = pNew->GetNextDlgTabItem(pCtrl);
        // WM_NEXTDLGCTL with TRUE takes a window handle and lets the dialog keep its default
        // button in step with the focus, which a plain SetFocus does not.
        if (!handles && pCtrl)
            pNew->SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pCtrl->m_hWnd), TRUE);
    }
    // Posted, not sent, so the page handles it after the change of tab has finished.
    pNew->PostMessage(WM_SETFOCUS, 0, 0);
}

BOOL CPageTabCtrl::OnSelChanging(NMHDR*, LRESULT* pResult)
{
    if (BeginChange())
    {
        *pResult = 1;
        return TRUE; // vetoed: the owner does not see it
    }
    *pResult = 0;
    return FALSE;
}

BOOL CPageTabCtrl::OnSelChange(NMHDR*, LRESULT* pResult)
{
    FinishChange(true);
    *pResult = 0;
    return FALSE;
}

BOOL CPageTabCtrl::SelectPage(int nIndex)
{
    // SetCurSel sends no TCN_SELCHANGING or TCN_SELCHANGE, so both steps are run by hand.
    // BeginChange must run before the selection moves, as it reads the page being left from it.
    BOOL vetoed = BeginChange();
    int previous = SetCurSel(nIndex);
    if (previous != -1)
    {
        if (vetoed)
            SetCurSel(previous);
        else
            FinishChange(false);
    }
    return !vetoed;
}

BOOL CSettingsTabCtrl::OnSelChange(NMHDR* pNMHDR, LRESULT* pResult)
{
    // The pages are told before the base class hides the old one and shows the new one. SelectPage
    // does not come through here, so a change made by code does not call OnActivatePage.
    if (auto* pOld = dynamic_cast<CSettingsPage*>(GetPage(m_nPrevPage)))
        pOld->OnActivatePage(FALSE);
    if (auto* pNew = dynamic_cast<CSettingsPage*>(GetCurrentPage()))
        pNew->OnActivatePage(TRUE);
    return CPageTabCtrl::OnSelChange(pNMHDR, pResult);
}

void DDX_PageTabCtrl(CDataExchange* pDX, int nIDC, CPageTabCtrl& tabCtrl)
{
    DDX_Control(pDX, nIDC, tabCtrl);
    int first, last;
    if (tabCtrl.m_nValidateMode == 2)
    {
        first = 0;
        last = tabCtrl.GetItemCount() - 1;
    }
    else
        first = last = tabCtrl.GetCurSel();
    // No tab is selected, so there is no page to exchange.
    if (first < 0)
        return;
    for (int i = first; i <= last; ++i)
    {
        CDialog* pPage = tabCtrl.GetPage(i);
        if (!pPage || !pPage->m_hWnd)
            continue;
        if (!pPage->UpdateData(pDX->m_bSaveAndValidate))
        {
            // Read before SelectPage, because hiding and showing pages can move the focus.
            HWND hFocus = ::GetFocus();
            tabCtrl.m_bInternalSelect = TRUE;
            tabCtrl.SelectPage(i);
            tabCtrl.m_bInternalSelect = FALSE;
            // The page put the focus on its bad field; the owner's failure keeps it there.
            pDX->m_hWndLastControl = hFocus;
            pDX->m_bEditLastControl = FALSE;
            pDX->Fail();
        }
    }
}
