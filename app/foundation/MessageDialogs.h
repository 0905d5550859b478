// The program's message boxes: ShowMessage (a text), ShowMessageId (a string id) and
// ShowMessageDontAsk (a text with the check box "Don't show this message again this session").
// They open CMessageBoxDlg, a "Message" dialog that lays itself out around its text, with one of
// four icons and OK, Yes/No or Yes/No/Cancel buttons. While a box is open the application's
// modal-UI flag is set (watchdogs of the main frame open nothing over it); it is restored to the
// value found, so nested boxes leave it as they found it.
//
// CNoticeDlg shows a long text in a read-only scrolling edit box; CPopupMessageDlg is a small
// modeless pop-up with one line of text, shown while its object lives.
#pragma once

#include "foundation/CStackDialog.h"

#include "core/CString.h"

// The application's modal-UI flag: the one flag of the program that says a modal window (a
// message box, the Settings dialog, a logging dialog, a menu) is open, so that watchdogs open no
// dialog over it. The application object names it as its member m_ModalUiActive (a reference to
// this flag), and the foundation's dialogs reach it through these functions; there is no copy.
bool& ModalUIFlag();
bool GetModalUIFlag();
void SetModalUIFlag(bool bSet);

// Flags: type MB_OK (0), MB_OKCANCEL (1), MB_YESNOCANCEL (3), MB_YESNO (4); icon 0x10 stop,
// 0x20 question, 0x30 exclamation, 0x40 information (none: exclamation for OK types, question
// for Yes/No types). Result: IDOK, IDCANCEL, IDYES or IDNO. Empty captions keep "&Yes"/"&No".
int ShowMessage(const CString& text, UINT flags = 0, CString yesCaption = CString(),
                CString noCaption = CString());
// The text of a string id (an unknown id gives an empty text).
int ShowMessageId(UINT textId, UINT flags = 0);
// As ShowMessage, with the check box shown when bShowCheck; the result is negated when the box
// was ticked at the close. Callers stop asking for the session when it is negative.
int ShowMessageDontAsk(bool bShowCheck, const CString& text, UINT flags = 0, CString yesCaption = CString(),
                       CString noCaption = CString());
// As ShowMessageDontAsk with the check box shown and already ticked when the box opens: for the
// questions whose usual answer stands for the rest of the session.
int ShowMessageDontAskTicked(const CString& text, UINT flags = 0, CString yesCaption = CString(),
                             CString noCaption = CString());

class CMessageBoxDlg : public CStackDialog
{
public:
    CMessageBoxDlg(CWnd* pParent, const CString& text, UINT flags, const CString& yesCaption,
                   const CString& noCaption);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    // Left without an answer (a close request): OK on an OK box, No on a Yes/No box, else Cancel.
    int GetCancelResult() const override;
    // The keyboard: a button's underlined letter presses it (Enter the default button, Escape
    // the cancelling one, through the dialog's own keys).
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The message is drawn by the box itself, not by a child control.
    CString GetDrawnText() const override { return m_strText; }

    int m_nCheck = 0;
    CString m_strText;
    RECT m_rcText{};
    UINT m_nFlags = 0;
    CString m_strYes;
    CString m_strNo;
    bool m_bShowCheck = false;

protected:
    void OnYes();
    void OnNo();
    void OnPaint();
    void EndWith(int nResult);

    DECLARE_MESSAGE_MAP()
};

class CNoticeDlg : public CStackDialog
{
public:
    CNoticeDlg(const CString& text, const CString& caption, CWnd* pParent);
    BOOL OnInitDialog() override;

    CEdit m_Edit;
    CString m_strText;
    CString m_strCaption;
};

class CPopupMessageDlg : public CStackDialog
{
public:
    explicit CPopupMessageDlg(const CString& text);
    ~CPopupMessageDlg() override;
    void DoDataExchange(CDataExchange* pDX) override;

    CString m_strText;
};
