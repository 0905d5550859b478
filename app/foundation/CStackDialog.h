// The base of the program's dialogs. A top-level CStackDialog is a full-screen dialog with a
// command bar (a text button "Cancel", "Exit" or "Close" and an OK icon button, as the option
// bytes say) and takes part in the process-wide stack of open dialogs: opening it disables the
// window below (the previous top dialog or the main window), closing it re-enables the window
// that is then below the top, and when the last dialog closes the main window receives
// WM_APP+6 (WM_DIALOGS_CLOSED) so that it can repaint. Dialogs created as child windows (pages,
// embedded forms) take part in none of this.
//
// Dialogs leave the stack by identity: a modeless dialog closed out of order is removed where it
// stands and the windows that stay open keep their state. A push or pop reached from inside
// another one on the same thread (through messages handled while windows are activated) updates
// the stack at once; the outer call then settles the windows for the final state.
#pragma once

#include "ui/Dialog.h"
#include "ui/Menu.h"

// Posted to the main window when the stack of open dialogs becomes empty.
#define WM_DIALOGS_CLOSED (WM_APP + 6)

// The command bar of a dialog; owned by its dialog.
class CDialogCommandBar : public CCeCommandBar
{
public:
    // The bar belongs to the dialog that makes it; it reaches the dialog as its parent window.
    explicit CDialogCommandBar(CWnd* /*pOwner: the bar's parent window, given again when it is created*/) {}
};

class CStackDialog : public CDialog
{
    DECLARE_DYNAMIC(CStackDialog)
public:
    CStackDialog(UINT nIDTemplate, CWnd* pParent);
    // For a dialog that creates its window itself: no OK icon button.
    CStackDialog();
    ~CStackDialog() override;

    // Command-bar layouts; called before the window is created.
    void SetOkOnly();
    void SetCloseOnly();
    void SetCancelOnly();

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Creates the command bar with the buttons of the option bytes; TRUE when it exists.
    BOOL CreateCommandBar();

    // The stack of open dialogs (user-interface thread).
    static void PushDialogStack(CWnd* pDialog);
    static void PopDialogStack(CWnd* pDialog);
    static CWnd* GetTopDialog();
    static BOOL IsTopDialog(const CWnd* pWnd);
    // Number of dialogs on the stack.
    static int GetDialogStackDepth();

    CDialogCommandBar m_CommandBar;
    bool m_bCloseButton = true;
    bool m_bOkButton = true;
    bool m_bCancelButton = true;
    bool m_bExitButton = true;
    bool m_bOkOnly = false;

protected:
    void OnDestroy();
    void OnShowWindow(BOOL bShow, UINT nStatus);
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
    bool IsChildDialog() const;

    DECLARE_MESSAGE_MAP()
};
