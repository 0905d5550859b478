// Dialog data exchange: the DDX_ routines move one value between a dialog's member variable and
// one of its controls, in the direction of the exchange (m_bSaveAndValidate: from the controls
// when saving, to the controls when loading); the DDV_ routines check a value when saving.
//
// A value that cannot be read, or that fails a check, shows the framework's message in a message
// box (MB_ICONEXCLAMATION) and calls Fail: the focus goes to the control prepared last (its text
// selected when it is an edit control) and the exchange stops with CUserException, which
// CDialog::UpdateData turns into FALSE. The framework's messages are string-table entries
// (AFX_IDP_PARSE_*) with built-in English texts, so a program may replace them.
#pragma once

#include "ui/Wnd.h"

#include "core/CString.h"

#include "core/Time.h"

// String ids of the framework's exchange messages (%1, %2: the limits).
#define AFX_IDP_PARSE_INT 0xF110          // "Please enter an integer."
#define AFX_IDP_PARSE_REAL 0xF111         // "Please enter a number."
#define AFX_IDP_PARSE_INT_RANGE 0xF112    // "Please enter an integer between %1 and %2."
#define AFX_IDP_PARSE_REAL_RANGE 0xF113   // "Please enter a number between %1 and %2."
#define AFX_IDP_PARSE_STRING_SIZE 0xF114  // "Please enter no more than %1 characters."
#define AFX_IDP_PARSE_RADIO_BUTTON 0xF115 // "Please select a button."
#define AFX_IDP_PARSE_UINT 0xF117         // "Please enter a positive integer."

class CDataExchange
{
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate; // TRUE: controls to variables, with checks
    CWnd* m_pDlgWnd;         // the dialog (or page) whose controls are exchanged

    // Looks up the control of the id and remembers it as the one to focus on a failure. A
    // missing control is a programming error: CNotSupportedException.
    HWND PrepareCtrl(int nIDC);
    // As PrepareCtrl, and a failure also selects the control's text.
    HWND PrepareEditCtrl(int nIDC);
    // Ends the exchange: focus to the last prepared control, then CUserException.
    [[noreturn]] void Fail();

    HWND m_hWndLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;
};

// The text of a framework message with %1 and %2 replaced.
CString AfxFormatExchangeMessage(UINT nIDPrompt, LPCTSTR arg1 = nullptr, LPCTSTR arg2 = nullptr);
// Shows a framework message (MB_ICONEXCLAMATION) for a failed exchange.
void AfxShowExchangeMessage(UINT nIDPrompt, LPCTSTR arg1 = nullptr, LPCTSTR arg2 = nullptr);

// Text of edit controls (and any control's window text).
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, long& value);
void DDX_Text(CDataExchange* pDX, int nIDC, short& value);
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
void DDX_Text(CDataExchange* pDX, int nIDC, float& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
void DDX_Text(CDataExchange* pDX, int nIDC, LPTSTR value, int nMaxLen);

// Buttons: the check state (0, 1, 2) of a check box; the index of the checked radio button in
// the group that starts with nIDC (-1: none).
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);

// Combo and list boxes: the selected index (-1: none), or the selected text. Loading a text
// selects the first item that starts with it; a drop-down combo box that has no such item shows
// the text in its edit part. The _Exact forms match whole texts.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value);
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value);

// Positions of scroll bars, track bars and progress bars; the date/time picker's time.
void DDX_Scroll(CDataExchange* pDX, int nIDC, int& value);
void DDX_Slider(CDataExchange* pDX, int nIDC, int& value);
void DDX_Progress(CDataExchange* pDX, int nIDC, int& value);
void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, SYSTEMTIME& value);

// Attaches a control object to the dialog's control of that id on the first exchange (either
// direction); CNotSupportedException when it cannot be attached.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

// Checks, when saving.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal);
void DDV_MinMaxFloat(CDataExchange* pDX, float value, float minVal, float maxVal);
void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minVal, double maxVal);
// Saving: the text is at most nChars long. Loading: limits the edit control prepared last.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
