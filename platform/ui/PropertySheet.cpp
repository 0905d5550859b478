/*
 * Shows dialog pages under a tab control with OK, Cancel and Apply buttons, in a modal or modeless
 * window. The sheet holds plain pointers to pages it does not delete, and ShowPage creates a
 * page's window when it is first needed. A user leaving a page goes through OnKillActive, which
 * can refuse; ShowPage then activates the next one. Buttons and keys meet in PressButton, where OK
 * means Apply followed by EndDialog. Tab numbers and m_pages indexes must stay equal, and
 * m_nActive is -1 while no page is active.
 */
#include "ui/PropertySheet.h"

#include "ui/DialogTemplate.h"
#include "ui/Gdi.h"
#include "ui/ModalLoops.h"
#include "ui/WinApp.h"

#include "core/Resources.h"

#include <algorithm>
#include <cstdint>

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

namespace
{
constexpr int kMargin = 4;
constexpr int kButtonHeight = 20;
constexpr int kButtonWidth = 60;

CString LoadText(UINT id)
{
    LPCWSTR s = id ? AfxLoadStringText(id) : nullptr;
    return CString(s ? s : L"");
}
} // namespace

// ---- Page -------------------------------------------------------------------------------------

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CDialog(nIDTemplate)
{
    m_bFullScreen = FALSE;
    m_psp.dwSize = sizeof(PROPSHEETPAGE);
    m_strCaption = LoadText(nIDCaption);
    if (m_strCaption.IsEmpty())
        if (const DialogTemplate* t = FindDialogTemplate(nIDTemplate))
            m_strCaption = t->caption.c_str();
}

CPropertyPage::CPropertyPage() : CDialog()
{
    m_bFullScreen = FALSE;
    m_psp.dwSize = sizeof(PROPSHEETPAGE);
}

CString CPropertyPage::GetTabTitle() const
{
    // The title comes from m_psp if set there, else from the caption found at construction, else
    // from the in-memory template. No length comes with pResource, so SIZE_MAX is passed as the
    // limit.
    if ((m_psp.dwFlags & PSP_USETITLE) && m_psp.pszTitle)
        return CString(m_psp.pszTitle);
    if (!m_strCaption.IsEmpty())
        return m_strCaption;
    DialogTemplate t;
    if ((m_psp.dwFlags & PSP_DLGINDIRECT) && m_psp.pResource &&
        ParseDialogTemplate(m_psp.pResource, SIZE_MAX, t))
        return CString(t.caption.c_str());
    return CString();
}

BOOL CPropertyPage::OnSetActive()
{
    // The first activation after the window is created just clears the flag; later ones refill the
    // controls from the members, so values changed meanwhile show up.
    if (m_bFirstSetActive)
        m_bFirstSetActive = FALSE;
    else
        UpdateData(FALSE);
    return TRUE;
}

BOOL CPropertyPage::OnKillActive()
{
    // FALSE means the input was refused; SetActivePage, Apply and the tab notification then keep
    // this page active.
    return UpdateData(TRUE);
}

BOOL CPropertyPage::OnApply()
{
    OnOK();
    return TRUE;
}

void CPropertyPage::SetModified(BOOL bChanged)
{
    m_bModified = bChanged;
    if (m_pSheet)
        m_pSheet->UpdateApplyButton();
}

void CPropertyPage::CancelToClose()
{
    if (m_pSheet && m_pSheet->m_cancel.GetSafeHwnd())
    {
        m_pSheet->m_cancel.SetWindowText(L"Close");
        m_pSheet->m_ok.EnableWindow(FALSE);
    }
}

// ---- Sheet ------------------------------------------------------------------------------------

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_strCaption(LoadText(nIDCaption)), m_pParentWnd(pParentWnd), m_nStartPage(iSelectPage)
{
}

CPropertySheet::CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_strCaption(pszCaption ? pszCaption : L""), m_pParentWnd(pParentWnd), m_nStartPage(iSelectPage)
{
}

CPropertySheet::~CPropertySheet()
{
    // The window goes first because its controls still use the font.
    if (m_hWnd)
        DestroyWindow();
    if (m_hFont)
        ::DeleteObject(m_hFont);
}

void CPropertySheet::AddPage(CPropertyPage* pPage)
{
    if (!pPage || GetPageIndex(pPage) >= 0)
        return;
    pPage->m_pSheet = this;
    m_pages.push_back(pPage);
    if (m_hWnd)
        m_tab.InsertItem(static_cast<int>(m_pages.size()) - 1, pPage->GetTabTitle());
}

void CPropertySheet::RemovePage(CPropertyPage* pPage)
{
    RemovePage(GetPageIndex(pPage));
}

void CPropertySheet::RemovePage(int nPage)
{
    if (nPage < 0 || nPage >= GetPageCount())
        return;
    CPropertyPage* page = m_pages[static_cast<size_t>(nPage)];
    // Removal does not call OnKillActive, so input not yet copied to the members is dropped.
    // Resetting the flag lets the page be added again as new.
    if (page->GetSafeHwnd())
        page->DestroyWindow();
    page->m_pSheet = nullptr;
    page->m_bFirstSetActive = TRUE;
    m_pages.erase(m_pages.begin() + nPage);
    if (m_hWnd)
    {
        m_tab.DeleteItem(nPage);
        if (nPage == m_nActive)
        {
            // Cleared before ShowPage, because the old index may now name the page that moved into
            // the gap. With A, B, C and B active, removing B shows C at index 1; removing C while
            // it is active gives min(2, 1) = 1 and shows B.
            m_nActive = -1;
            if (!m_pages.empty())
                ShowPage(std::min(nPage, GetPageCount() - 1));
        }
        else if (nPage < m_nActive)
        {
            // Keeps naming the same page: active 2 becomes 1 when page 0 goes.
            --m_nActive;
        }
    }
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const
{
    return (nPage >= 0 && nPage < GetPageCount()) ? m_pages[static_cast<size_t>(nPage)] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const
{
    auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
    return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return GetPage(m_nActive);
}

void CPropertySheet::SetTitle(LPCTSTR lpszText)
{
    m_strCaption = lpszText ? lpszText : L"";
    if (m_hWnd)
        SetWindowText(m_strCaption);
}

BOOL CPropertySheet::CreateSheetWindow(CWnd* pParentWnd, DWORD dwStyle)
{
    if (m_hWnd || m_pages.empty())
        return FALSE;
    AfxRegisterControlClasses();
    // The sheet covers the whole screen and is created hidden, so it is not seen half built;
    // WS_VISIBLE is honoured at the end.
    int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
    if (!CreateEx(0, nullptr, m_strCaption, (dwStyle | WS_POPUP) & ~static_cast<DWORD>(WS_VISIBLE), 0, 0, w,
                  h, pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr, nullptr))
        return FALSE;
    LOGFONTW lf{};
    lf.lfHeight = -11;
    lf.lfWeight = FW_NORMAL;
    wcscpy(lf.lfFaceName, L"Tahoma");
    m_hFont = ::CreateFontIndirect(&lf);
    CRect client;
    GetClientRect(&client);
    // In a 240 by 320 client area, by is 320 - 4 - 20 = 296 and the tab control spans 4,4 to
    // 236,292. x starts at 240 - 4 - 180 - 8 = 48, which puts the buttons at 48, 112 and 176;
    // Apply ends at 236, one margin from the edge.
    int by = client.bottom - kMargin - kButtonHeight;
    CRect tabRect(kMargin, kMargin, client.right - kMargin, by - kMargin);
    m_tab.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, tabRect, this, AFX_IDC_TAB_CONTROL);
    int x = client.right - kMargin - 3 * kButtonWidth - 2 * kMargin;
    m_ok.Create(L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                CRect(x, by, x + kButtonWidth, by + kButtonHeight), this, IDOK);
    x += kButtonWidth + kMargin;
    m_cancel.Create(L"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                    CRect(x, by, x + kButtonWidth, by + kButtonHeight), this, IDCANCEL);
    x += kButtonWidth + kMargin;
    m_apply.Create(L"Apply", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_DISABLED,
                   CRect(x, by, x + kButtonWidth, by + kButtonHeight), this, ID_APPLY_NOW);
    for (CWnd* c : {static_cast<CWnd*>(&m_tab), static_cast<CWnd*>(&m_ok), static_cast<CWnd*>(&m_cancel),
                    static_cast<CWnd*>(&m_apply)})
        c->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), FALSE);
    for (int i = 0; i < GetPageCount(); ++i)
        m_tab.InsertItem(i, m_pages[static_cast<size_t>(i)]->GetTabTitle());
    int start = m_nStartPage < m_pages.size() ? static_cast<int>(m_nStartPage) : 0;
    m_tab.SetCurSel(start);
    if (!ShowPage(start))
    {
        DestroyWindow();
        return FALSE;
    }
    if (dwStyle & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return TRUE;
}

// Makes page nPage the visible one (creating its window the first time) and tells it.
BOOL CPropertySheet::ShowPage(int nPage)
{
    // The old page is not asked here, so callers that leave a page run OnKillActive first. Each
    // failure returns before m_nActive changes, and the old page stays shown.
    CPropertyPage* page = GetPage(nPage);
    if (!page)
        return FALSE;
    if (!page->GetSafeHwnd())
    {
        DialogTemplate t;
        if ((page->m_psp.dwFlags & PSP_DLGINDIRECT) && page->m_psp.pResource)
        {
            // An in-memory template that its owner keeps alive for the page's life.
            if (!ParseDialogTemplate(page->m_psp.pResource, SIZE_MAX, t))
                return FALSE;
        }
        else if (const DialogTemplate* found = FindDialogTemplate(page->m_nIDTemplate))
        {
            t = *found;
        }
        else
        {
            return FALSE;
        }
        // A template made for a free-standing dialog must lose its popup and caption styles to sit
        // inside the sheet; the page stays hidden until it is placed.
        t.style = (t.style | WS_CHILD) & ~static_cast<DWORD>(WS_POPUP | WS_VISIBLE | WS_CAPTION);
        page->m_bFirstSetActive = TRUE;
        if (!page->CreateIndirect(t, this))
            return FALSE;
        CRect area;
        // The page is a child of the sheet, so the tab control's screen rectangle is converted to
        // sheet coordinates; AdjustRect with FALSE then cuts it down to the display area. wndTop
        // puts the page above its sibling, the tab control.
        m_tab.GetWindowRect(&area);
        ScreenToClient(&area);
        m_tab.AdjustRect(FALSE, &area);
        page->SetWindowPos(&CWnd::wndTop, area.left, area.top, area.Width(), area.Height(), SWP_NOACTIVATE);
    }
    CPropertyPage* old = GetActivePage();
    if (old && old != page && old->GetSafeHwnd())
        old->ShowWindow(SW_HIDE);
    m_nActive = nPage;
    if (m_tab.GetCurSel() != nPage)
        m_tab.SetCurSel(nPage);
    page->OnSetActive();
    page->ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CPropertySheet::SetActivePage(int nPage)
{
    if (!GetPage(nPage))
        return FALSE;
    if (!m_hWnd)
    {
        m_nStartPage = static_cast<UINT>(nPage);
        return TRUE;
    }
    if (nPage == m_nActive)
        return TRUE;
    CPropertyPage* old = GetActivePage();
    if (old && old->GetSafeHwnd() && !old->OnKillActive())
        return FALSE;
    return ShowPage(nPage);
}

BOOL CPropertySheet::Apply()
{
    CPropertyPage* active = GetActivePage();
    // The other pages passed this check when they were left. Those without a window are skipped
    // below, as they hold no input.
    if (active && active->GetSafeHwnd() && !active->OnKillActive())
        return FALSE;
    for (int i = 0; i < GetPageCount(); ++i)
    {
        CPropertyPage* page = m_pages[static_cast<size_t>(i)];
        if (!page->GetSafeHwnd())
            continue;
        if (!page->OnApply())
        {
            // Pages before this one have already been applied and stay so; the refusing page comes
            // to the front.
            ShowPage(i);
            return FALSE;
        }
        page->m_bModified = FALSE;
    }
    UpdateApplyButton();
    return TRUE;
}

void CPropertySheet::UpdateApplyButton()
{
    if (!m_apply.GetSafeHwnd())
        return;
    bool any =
        std::any_of(m_pages.begin(), m_pages.end(), [](CPropertyPage* p) { return p->m_bModified != FALSE; });
    m_apply.EnableWindow(any ? TRUE : FALSE);
}

// TRUE means the button was known, not that the sheet closed: a refusal by Apply or OnQueryCancel
// leaves it open.
BOOL CPropertySheet::PressButton(int nButton)
{
    switch (nButton)
    {
    case PSBTN_OK:
        if (Apply())
            EndDialog(IDOK);
        return TRUE;
    case PSBTN_APPLYNOW:
        Apply();
        return TRUE;
    case PSBTN_CANCEL:
    {
        CPropertyPage* active = GetActivePage();
        if (active && !active->OnQueryCancel())
            return TRUE;
        // Pages are told before EndDialog, which destroys a modeless sheet and its pages' windows
        // at once.
        for (CPropertyPage* page : m_pages)
            if (page->GetSafeHwnd())
                page->OnCancel();
        EndDialog(IDCANCEL);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam))
    {
    case IDOK:
        return PressButton(PSBTN_OK);
    case IDCANCEL:
        return PressButton(PSBTN_CANCEL);
    case ID_APPLY_NOW:
        return PressButton(PSBTN_APPLYNOW);
    default:
        return CWnd::OnCommand(wParam, lParam);
    }
}

BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr && hdr->idFrom == AFX_IDC_TAB_CONTROL)
    {
        // TCN_SELCHANGING arrives while the old tab is still selected, and TRUE forbids the
        // change. TCN_SELCHANGE comes once the control has switched, so ShowPage just follows it.
        if (hdr->code == TCN_SELCHANGING)
        {
            CPropertyPage* old = GetActivePage();
            *pResult = (old && old->GetSafeHwnd() && !old->OnKillActive()) ? TRUE : FALSE;
            return TRUE;
        }
        if (hdr->code == TCN_SELCHANGE)
        {
            ShowPage(m_tab.GetCurSel());
            *pResult = 0;
            return TRUE;
        }
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message != WM_KEYDOWN || !m_hWnd || (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)))
        return CWnd::PreTranslateMessage(pMsg);
    // The control the key is meant for can claim it; FALSE then lets the message go on to that
    // control.
    UINT code = static_cast<UINT>(::SendMessage(pMsg->hwnd, WM_GETDLGCODE, 0, 0));
    if (code & DLGC_WANTMESSAGE)
        return FALSE;
    switch (pMsg->wParam)
    {
    case VK_RETURN:
        PressButton(PSBTN_OK);
        return TRUE;
    case VK_ESCAPE:
        PressButton(PSBTN_CANCEL);
        return TRUE;
    case VK_TAB:
    {
        if (code & DLGC_WANTTAB)
            return FALSE;
        CPropertyPage* page = GetActivePage();
        if (page && page->GetSafeHwnd())
            if (HWND next = GetNextDlgTabItem(page->GetSafeHwnd(), pMsg->hwnd, FALSE))
                ::SetFocus(next);
        return TRUE;
    }
    default:
        return CWnd::PreTranslateMessage(pMsg);
    }
}

int CPropertySheet::DoModal()
{
    if (m_hWnd)
        return -1;
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    HWND hOwner = owner ? owner->GetSafeHwnd() : nullptr;
    // Climbs to the top-level window, since disabling a child alone would leave the rest of the
    // owner usable.
    while (hOwner && (::GetWindowLong(hOwner, GWL_STYLE) & WS_CHILD))
        hOwner = ::GetParent(hOwner);
    // An owner that was already disabled, for example under another modal window, must not be
    // enabled at the end.
    bool reenable = hOwner && ::IsWindowEnabled(hOwner);
    if (reenable)
        ::EnableWindow(hOwner, FALSE);
    m_bModal = true;
    int result = -1;
    if (CreateSheetWindow(hOwner ? CWnd::FromHandle(hOwner) : nullptr, WS_POPUP))
    {
        ShowWindow(SW_SHOW);
        result = RunModalLoop(MLF_SHOWONIDLE);
        // A close request ended the sheet without an answer: its pages cancel as on Cancel.
        if (AfxTakeEndedByClose(this) && m_hWnd && ::IsWindow(m_hWnd))
            for (CPropertyPage* page : m_pages)
                if (page->GetSafeHwnd())
                    page->OnCancel();
    }
    m_bModal = false;
    // Enabled before the sheet's window goes, because a disabled owner could not take over the
    // activation. The owner may have been destroyed during the loop, hence IsWindow.
    if (reenable && ::IsWindow(hOwner))
        ::EnableWindow(hOwner, TRUE);
    if (m_hWnd)
        DestroyWindow();
    // The page windows went with the sheet, so the pages are reset for another DoModal.
    for (CPropertyPage* page : m_pages)
        page->m_bFirstSetActive = TRUE;
    m_nActive = -1;
    if (hOwner && ::IsWindow(hOwner))
        ::SetActiveWindow(hOwner);
    return result;
}

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle)
{
    return CreateSheetWindow(pParentWnd ? pParentWnd : m_pParentWnd, dwStyle);
}

void CPropertySheet::EndDialog(int nEndID)
{
    // A modal sheet's window must outlive its loop, so just the loop ends here and DoModal
    // destroys the window; a modeless sheet has no loop and is destroyed directly.
    if (m_bModal && IsInModalLoop())
        EndModalLoop(nEndID);
    else if (m_hWnd && !m_bModal)
        DestroyWindow();
}
