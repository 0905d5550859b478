// Dialogs: CDialog creates its window and controls from a registered template (ui/DialogTemplate.h),
// runs OnInitDialog, and either runs a nested modal loop with its owner disabled (DoModal, ended
// by EndDialog) or stays open as a modeless window (Create). The dialog manager part handles the
// keyboard: Tab and the arrow keys move the focus between controls, Enter presses the default
// button (IDOK unless another is the default), Escape sends IDCANCEL. UpdateData moves values
// between member variables and controls through DoDataExchange (ui/DDX.h).
//
// A top-level dialog with the full-screen flag (m_bFullScreen, on by default, as the handheld's
// shell sizes dialogs) covers the whole screen; otherwise it takes the template's size, centred
// on its owner. Child dialogs (WS_CHILD in the template, e.g. tab pages) take the template's
// rectangle inside their parent.
//
// A dialog in short (the template in app/res, registered at start-up; rectangles in dialog units
// unless the template sets pixelUnits):
//
//   DialogTemplate t;
//   t.caption = L"Offset";
//   t.cx = 140;
//   t.cy = 60;
//   t.items = {{IDC_DIST, WC_EDIT, L"", 50, 4, 60, 12, WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0},
//              {IDC_FLIP, WC_BUTTON, L"Flip", 4, 20, 50, 14, WS_VISIBLE | WS_TABSTOP, 0},
//              {IDOK, WC_BUTTON, L"OK", 4, 40, 50, 14, WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 0}};
//   RegisterDialogTemplate(IDD_OFFSET, t);
//
//   class COffsetDlg : public CDialog
//   {
//   public:
//       explicit COffsetDlg(CWnd* pParent) : CDialog(IDD_OFFSET, pParent) {}
//       double m_dist = 0;
//       void DoDataExchange(CDataExchange* pDX) override
//       {
//           CDialog::DoDataExchange(pDX);
//           DDX_Text(pDX, IDC_DIST, m_dist);
//           DDV_MinMaxDouble(pDX, m_dist, 0.0, 100.0);
//       }
//       void OnFlip() { m_dist = -m_dist; UpdateData(FALSE); }
//       DECLARE_MESSAGE_MAP()
//   };
//   BEGIN_MESSAGE_MAP(COffsetDlg, CDialog)
//   ON_BN_CLICKED(IDC_FLIP, &COffsetDlg::OnFlip)
//   END_MESSAGE_MAP()
//
//   COffsetDlg dlg(this);
//   if (dlg.DoModal() == IDOK)
//       Use(dlg.m_dist);
#pragma once

#include "ui/Controls.h"
#include "ui/Wnd.h"

#include <memory>

struct DialogTemplate;
struct DLGTEMPLATE;
class CDataExchange;

// Dialog-manager messages.
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

class CDialog : public CWnd
{
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Runs the dialog modally: IDOK, IDCANCEL or the value given to EndDialog; -1 when the
    // window could not be created (no template of that id, or a control of an unknown class).
    virtual int DoModal();
    // Creates the dialog as a modeless window (visible when the template says WS_VISIBLE).
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    // Creates the dialog from a template that is not registered.
    BOOL CreateIndirect(const DialogTemplate& dialog, CWnd* pParentWnd = nullptr);
    // A binary template built in memory (ui/DialogTemplate.h): the size in bytes when known, 0
    // when the caller vouches for a well-formed template. FALSE when it cannot be read.
    BOOL CreateIndirect(const DLGTEMPLATE* lpDialogTemplate, CWnd* pParentWnd = nullptr, size_t size = 0);
    // Sets the template that the next DoModal uses, instead of the template id.
    BOOL InitModalIndirect(const DLGTEMPLATE* lpDialogTemplate, CWnd* pParentWnd = nullptr, size_t size = 0);
    BOOL InitModalIndirect(const DialogTemplate& dialog, CWnd* pParentWnd = nullptr);
    // Sets the template before DoModal for a dialog constructed without one.
    void SetTemplateId(UINT nIDTemplate) { m_nIDTemplate = nIDTemplate; }
    UINT GetDialogTemplateId() const override { return m_nIDTemplate; }

    // Ends a modal run with nResult (the window is destroyed when DoModal returns); a modeless
    // dialog is hidden.
    void EndDialog(int nResult);

    // Called once the controls exist; the default loads the controls (UpdateData(FALSE)).
    // TRUE: the focus goes to the first tab-stop control.
    virtual BOOL OnInitDialog();
    // IDOK: saves and validates (UpdateData(TRUE)) and ends with IDOK when that succeeds.
    virtual void OnOK();
    // IDCANCEL: ends with IDCANCEL.
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* pDX);
    // Runs DoDataExchange in one direction; FALSE when a check failed (the message has been
    // shown and the focus is on the failing control).
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // Focus movement in the tab order.
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* pWndCtrl);
    // The next (or previous) tab-stop control after pWndCtl, and the next control of its group.
    CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
    CWnd* GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
    // The default push button.
    void SetDefID(UINT nID);
    DWORD GetDefID() const;
    // Converts a rectangle in this dialog's dialog units to pixels.
    void MapDialogRect(LPRECT lpRect) const;

    // The dialog's own scroll bars (WS_HSCROLL / WS_VSCROLL), as the free functions of
    // ui/Controls.h do them.
    int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE)
    {
        return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw);
    }
    int GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }
    void SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE)
    {
        ::SetScrollRange(m_hWnd, nBar, nMinPos, nMaxPos, bRedraw);
    }
    void GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const
    {
        ::GetScrollRange(m_hWnd, nBar, lpMinPos, lpMaxPos);
    }
    BOOL SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE)
    {
        ::SetScrollInfo(m_hWnd, nBar, lpScrollInfo, bRedraw);
        return lpScrollInfo != nullptr;
    }
    BOOL GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL) const;
    int GetScrollLimit(int nBar) const;
    void ShowScrollBar(UINT nBar, BOOL bShow = TRUE)
    {
        ::ShowScrollBar(m_hWnd, static_cast<int>(nBar), bShow);
    }
    BOOL EnableScrollBar(int nSBFlags, UINT nArrowFlags = ESB_ENABLE_BOTH)
    {
        return ::EnableScrollBar(m_hWnd, static_cast<UINT>(nSBFlags), nArrowFlags);
    }

    // Handles the dialog keys of a message for this dialog; TRUE when it was used up.
    BOOL IsDialogMessage(LPMSG lpMsg);
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    // The handheld shell sizes a top-level dialog to the whole screen while this is set.
    BOOL m_bFullScreen = TRUE;
    // The template id, and the parent (or owner) given at construction.
    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

protected:
    BOOL CreateFromTemplate(const DialogTemplate& dialog, CWnd* pParentWnd);
    LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    LRESULT HandleNextDlgCtrl(WPARAM wParam, LPARAM lParam);
    LRESULT HandleGetDefId(WPARAM wParam, LPARAM lParam);
    LRESULT HandleSetDefId(WPARAM wParam, LPARAM lParam);
    void OnClose();
    void OnDestroy();
    LRESULT HandleSetFocus(WPARAM wParam, LPARAM lParam);
    LRESULT HandleActivate(WPARAM wParam, LPARAM lParam);
    void HandleOK() { OnOK(); }
    void HandleCancel() { OnCancel(); }

    std::unique_ptr<DialogTemplate> m_pIndirect; // the template given to InitModalIndirect
    UINT m_nDefId = IDOK;
    HWND m_hWndFocusSaved = nullptr; // the control that had the focus when the dialog was left
    bool m_bModalRunning = false;    // DoModal is under way
    bool m_bEndRequested = false;    // EndDialog came before the modal loop started
    int m_nEndResult = IDCANCEL;
    bool m_bLockNotify = false;    // UpdateData is running: control notifications are not routed
    HFONT m_hDialogFont = nullptr; // the template's font, owned
    SIZE m_baseUnits{6, 13};
    bool m_bPixelUnits = false;

    DECLARE_MESSAGE_MAP()
};

// The handheld shell's set-up of a dialog (SHInitDialog). Headless there is no taskbar or menu
// bar to leave room for: SHIDIF_SIZEDLG and SHIDIF_SIZEDLGFULLSCREEN both size the dialog to the
// whole screen; the other flags (the caption's Done button, the input panel) have nothing to
// show. FALSE for a missing structure or a window that does not exist.
#define SHIDIM_FLAGS 0x0001
#define SHIDIF_DONEBUTTON 0x0001
#define SHIDIF_SIZEDLG 0x0002
#define SHIDIF_SIZEDLGFULLSCREEN 0x0004
#define SHIDIF_SIPDOWN 0x0008
#define SHIDIF_FULLSCREENNOMENUBAR 0x0010
#define SHIDIF_EMPTYMENU 0x0020
#define SHIDIF_WANTSCROLLBAR 0x0040
struct SHINITDLGINFO
{
    DWORD dwMask;
    HWND hDlg;
    DWORD dwFlags;
};
using PSHINITDLGINFO = SHINITDLGINFO*;
BOOL SHInitDialog(PSHINITDLGINFO pshidi);

// The first (bPrevious FALSE) or last tab-stop control of a dialog after/before hCtl, wrapping.
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
// The next or previous control of hCtl's group (between WS_GROUP controls), wrapping.
HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
