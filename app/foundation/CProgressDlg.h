// A modeless progress dialog for a long operation on the user-interface thread: a title, a
// message, a bar from 0 to 100 and a Cancel button. The operation reports its percentage
// (SetPercent) and asks between units of work whether the user cancelled (CheckCancel), which
// also lets the dialog's pending messages through. The window that was active at the start is
// disabled while the dialog is open, and enabled again when it closes or cannot be created.
#pragma once

#include "foundation/CStackDialog.h"

class CProgressDlg : public CStackDialog
{
public:
    explicit CProgressDlg(CWnd* pParent = nullptr);
    ~CProgressDlg() override;

    BOOL Start(const CString& title, const CString& message);
    BOOL SetPercent(int percent);
    // True when the user cancelled or the window is gone.
    BOOL CheckCancel();
    void Close();

    void DoDataExchange(CDataExchange* pDX) override;
    void OnCancel() override { Close(); }
    // The command bar's OK ends the dialog as Cancel does: the operation learns of it through
    // CheckCancel, and the window it disabled comes back. (Ending a modeless dialog would only
    // hide it, leaving the operation running with no Cancel to press.)
    void OnOK() override { Close(); }

    CButton m_CancelButton;
    CProgressCtrl m_Progress;
    CString m_strMessage;
    int m_nPercent = 0;
    bool m_bClosed = false;
    HWND m_hWndDisabled = nullptr;
    // Repaints caused by SetPercent, for the tests of the unchanged-value case:
    // read by the tests, not by the program.
    int m_nRepaints = 0;

protected:
    void OnClose();
    void OnDestroy();
    void ReenableDisabledWindow();
    DECLARE_MESSAGE_MAP()
};
