// Property sheets: a window with a tab control whose tabs show property pages (child dialogs made
// from their templates when first shown), and OK, Cancel and Apply buttons. Leaving a page asks
// it (OnKillActive, by default UpdateData(TRUE)); a page that refuses keeps its tab. OK and Apply
// validate the active page and then call OnApply on every page made so far (by default OnOK);
// Cancel asks the active page (OnQueryCancel) and then calls OnCancel on every page made.
#pragma once

#include "ui/Controls.h"
#include "ui/Dialog.h"

#include <vector>

// Control ids of the sheet's own controls.
#define AFX_IDC_TAB_CONTROL 0x3020
#define ID_APPLY_NOW 0x3021
// PressButton.
#define PSBTN_BACK 0
#define PSBTN_NEXT 1
#define PSBTN_FINISH 2
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5

class CPropertySheet;

// How a page finds its template and title (CPropertyPage::m_psp).
#define PSP_DEFAULT 0x0000
#define PSP_DLGINDIRECT 0x0001 // pResource is an in-memory binary template
#define PSP_USETITLE 0x0008    // pszTitle is the tab text
struct PROPSHEETPAGE
{
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    LPCWSTR pszTemplate;
    const DLGTEMPLATE* pResource;
    HICON hIcon;
    LPCWSTR pszTitle;
    LPARAM lParam;
};

class CPropertyPage : public CDialog
{
    DECLARE_DYNAMIC(CPropertyPage)
public:
    // nIDCaption: string id of the tab title (0: the template's caption).
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
    // A page whose template is set later through m_psp (PSP_DLGINDIRECT).
    CPropertyPage();

    // The page becomes the active one: TRUE to accept. The default reloads the controls from
    // the members, except on the first activation (OnInitDialog has just done it).
    virtual BOOL OnSetActive();
    // The page is being left: FALSE keeps it. The default saves and validates.
    virtual BOOL OnKillActive();
    // OK or Apply: FALSE keeps the sheet open on this page. The default calls OnOK.
    virtual BOOL OnApply();
    virtual BOOL OnQueryCancel() { return TRUE; }
    // A page's OK and Cancel only tell it; the sheet ends itself.
    void OnOK() override {}
    void OnCancel() override {}

    // Enables the sheet's Apply button (or, with FALSE, disables it when no page is modified).
    void SetModified(BOOL bChanged = TRUE);
    BOOL IsModified() const { return m_bModified; }
    // Turns the Cancel button into "Close" after a change that cannot be undone.
    void CancelToClose();

    CString m_strCaption;
    CPropertySheet* m_pSheet = nullptr;
    PROPSHEETPAGE m_psp{};

    // The tab text: m_psp.pszTitle with PSP_USETITLE, else the caption.
    CString GetTabTitle() const;

protected:
    BOOL m_bFirstSetActive = TRUE;
    BOOL m_bModified = FALSE;
    friend class CPropertySheet;
};

class CPropertySheet : public CWnd
{
    DECLARE_DYNAMIC(CPropertySheet)
public:
    explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    explicit CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* pPage);
    void RemovePage(CPropertyPage* pPage);
    void RemovePage(int nPage);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int nPage) const;
    int GetPageIndex(CPropertyPage* pPage) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const { return m_nActive; }
    // Selects a page as a tap on its tab would, including the checks; FALSE when refused.
    BOOL SetActivePage(int nPage);
    BOOL SetActivePage(CPropertyPage* pPage) { return SetActivePage(GetPageIndex(pPage)); }
    CTabCtrl* GetTabControl() { return &m_tab; }
    void SetTitle(LPCTSTR lpszText);

    // IDOK or IDCANCEL; -1 when the window or a page could not be made.
    virtual int DoModal();
    // A modeless sheet (with WS_VISIBLE it shows at once).
    BOOL Create(CWnd* pParentWnd = nullptr, DWORD dwStyle = WS_POPUP | WS_VISIBLE);
    void EndDialog(int nEndID);
    // Presses one of the sheet's buttons (PSBTN_OK, PSBTN_APPLYNOW, PSBTN_CANCEL).
    BOOL PressButton(int nButton);

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    CString m_strCaption;
    CWnd* m_pParentWnd = nullptr;

protected:
    BOOL CreateSheetWindow(CWnd* pParentWnd, DWORD dwStyle);
    BOOL ShowPage(int nPage);
    BOOL Apply();
    void UpdateApplyButton();
    friend class CPropertyPage;

    std::vector<CPropertyPage*> m_pages;
    int m_nActive = -1;
    UINT m_nStartPage = 0;
    CTabCtrl m_tab;
    CButton m_ok, m_cancel, m_apply;
    bool m_bModal = false;
    HFONT m_hFont = nullptr;
};
