// A tab control whose tabs show child dialogs (pages). Each tab item carries its title and a
// pointer to its page object; the owner dialog owns the pages. Page templates are child dialogs
// (WS_CHILD). The validate mode decides which pages are checked:
//   0: no check on a change of tab; DDX_PageTabCtrl exchanges the selected page only;
//   1 (default): the page being left is checked and the change refused when it fails;
//      DDX_PageTabCtrl exchanges the selected page only;
//   2: no check on a change of tab; DDX_PageTabCtrl exchanges every page in tab order and
//      brings the first failing page to the front.
// CSettingsTabCtrl also tells pages when a tap shows or hides them (CSettingsPage::OnActivatePage).
#pragma once

#include "ui/Controls.h"
#include "ui/Dialog.h"

class CDataExchange;

class CTabPageDlg : public CDialog
{
    DECLARE_DYNAMIC(CTabPageDlg)
public:
    CTabPageDlg(UINT nIDTemplate, CWnd* pParent);
    ~CTabPageDlg() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Enter and Escape inside a page do not end it.
    void OnOK() override {}
    void OnCancel() override {}
    // True when the page places the focus itself when it is shown.
    virtual BOOL HandlesFocus() { return FALSE; }
};

class CSettingsPage : public CTabPageDlg
{
    DECLARE_DYNAMIC(CSettingsPage)
public:
    CSettingsPage(UINT nIDTemplate, CWnd* pParent);
    ~CSettingsPage() override;
    // Called with FALSE on the page being left and TRUE on the page being shown by a tap.
    virtual void OnActivatePage(BOOL bActive) { (void)bActive; }
};

class CPageTabCtrl : public CTabCtrl
{
    DECLARE_DYNAMIC(CPageTabCtrl)
public:
    CPageTabCtrl();

    void SetValidateMode(int nMode) { m_nValidateMode = nMode; }
    // Creates the page from its template inside the tab control and adds its tab; the index, or
    // -1 when the page cannot be created.
    int AddPage(LPCTSTR lpszTitle, CDialog* pPage, UINT nIDTemplate);
    // Adds a tab for a page whose window exists, without moving or showing it.
    int InsertTab(LPCTSTR lpszTitle, CDialog* pPage, int nIndex);
    // Removes a tab; its page (still owned by the caller) or null.
    CDialog* RemovePage(int nIndex);
    CDialog* GetCurrentPage() const;
    // Selects a tab as a change of tab does (with the check of the page being left in mode 1);
    // TRUE when the change was allowed.
    BOOL SelectPage(int nIndex);
    CDialog* GetPage(int nIndex) const;

    int m_nValidateMode = 1;
    int m_nPrevPage = 0;
    BOOL m_bInternalSelect = FALSE;

protected:
    // The TCN_SELCHANGING step: TRUE when the change is vetoed.
    BOOL BeginChange();
    // The TCN_SELCHANGE step: hides the old page and shows the new one.
    void FinishChange(bool bFromTap);
    BOOL OnSelChanging(NMHDR* pNMHDR, LRESULT* pResult);
    virtual BOOL OnSelChange(NMHDR* pNMHDR, LRESULT* pResult);
    friend void DDX_PageTabCtrl(CDataExchange* pDX, int nIDC, CPageTabCtrl& tabCtrl);

    DECLARE_MESSAGE_MAP()
};

class CSettingsTabCtrl : public CPageTabCtrl
{
    DECLARE_DYNAMIC(CSettingsTabCtrl)
public:
    CSettingsTabCtrl() = default;

protected:
    BOOL OnSelChange(NMHDR* pNMHDR, LRESULT* pResult) override;
    DECLARE_MESSAGE_MAP()
};

// Attaches the tab control on the first call, then exchanges the pages of the validate mode in
// the direction of the exchange; a failing page is brought to the front and the exchange fails.
void DDX_PageTabCtrl(CDataExchange* pDX, int nIDC, CPageTabCtrl& tabCtrl);
