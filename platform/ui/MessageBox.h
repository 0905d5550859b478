// Message boxes: a modal window with the text, the buttons of its type and a nested message loop
// (CWnd::RunModalLoop). The owner is disabled while it is open. Tests answer it through the test
// driver (by its text); in the real program the user does.
#pragma once

#include "ui/Wnd.h"

#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONHAND 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0u
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFMASK 0x00000F00u
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u

// The window class of message boxes; the text is the child with id AFX_IDC_MSGBOX_TEXT.
#define AFX_MSGBOX_CLASS L"OrvaMessageBox"
#define AFX_IDC_MSGBOX_TEXT 0xFFFF

// Shows a message box owned by hwnd (null: the active window); returns the button's id (IDOK,
// IDCANCEL, IDYES, IDNO, IDABORT, IDRETRY, IDIGNORE), 0 when it could not be shown.
int MessageBox(HWND hwnd, LPCTSTR text, LPCTSTR caption, UINT type);
// With the application's name as caption and its main window as owner.
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The text is string nIDPrompt.
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));

// The keyboard of a box: the visible, enabled push button among the box's children whose text
// underlines ch ("&Yes" underlines Y; letters compared without case); null when none does.
HWND FindMnemonicButton(HWND box, wchar_t ch);
