// The handheld's standard open and save dialogs: GetOpenFileName / GetSaveFileName on an
// OPENFILENAME structure, and the class library's CFileDialog around them.
//
// The dialog is an ordinary modal dialog of this layer, built from the template registered under
// IDD_FILEDIALOG (0x7F10, registered on first use unless a program registered its own there):
// a static with the folder shown (IDC_FILEDLG_FOLDER), a list view of that folder
// (IDC_FILEDLG_LIST: ".." first below the root, then the sub-folders, then the files that match
// the chosen type, each group sorted by name ignoring case; item data FILEDLG_ITEM_*), the name
// edit (IDC_FILEDLG_NAME), the type combo (IDC_FILEDLG_TYPE, the descriptions of the filter) and
// OK / Cancel. Tests answer it through the test driver (CTestDriver::OnDialog(IDD_FILEDIALOG,
// ...)): set the name, or pick and activate list items, and press IDOK.
//
// Browsing stays inside the device root (core/DevicePath.h). Activating a folder (double tap,
// Enter) opens it; activating a file chooses it. OK with a name:
// - a name starting with "\" is a handheld path from the root, any other is taken in the folder
//   shown; a name that leaves the root or holds characters the handheld refuses is refused with a
//   message box, and the dialog stays open;
// - a name of an existing folder opens that folder;
// - the default extension (lpstrDefExt) is appended when the name has none;
// - OFN_PATHMUSTEXIST (and OFN_FILEMUSTEXIST) refuse a name whose folder does not exist,
//   OFN_FILEMUSTEXIST one whose file does not exist;
// - the save dialog with OFN_OVERWRITEPROMPT asks "<name> already exists.\nDo you want to replace
//   it?" (Yes / No) before choosing an existing file.
// OK with an empty name and a folder selected in the list opens that folder.
//
// The chosen path is a handheld path ("\folder\name.ext"), with the letter case of the parts that
// exist. The handheld has no current folder, so OFN_NOCHANGEDIR changes nothing. The initial
// folder is the folder part of the initial file name when it has one, else lpstrInitialDir, else
// the root; a folder that does not exist or leaves the root gives the root.
#pragma once

#include "ui/Dialog.h"

#include <string>

// The template id of the file dialog and the ids of its controls.
#define IDD_FILEDIALOG 0x7F10
#define IDC_FILEDLG_FOLDER 0x7F11
#define IDC_FILEDLG_LIST 0x7F12
#define IDC_FILEDLG_NAME 0x7F13
#define IDC_FILEDLG_TYPE 0x7F14

// Item data of the list entries.
#define FILEDLG_ITEM_FILE 0
#define FILEDLG_ITEM_FOLDER 1
#define FILEDLG_ITEM_PARENT 2

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_ENABLETEMPLATEHANDLE 0x00000080
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_SHAREAWARE 0x00004000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_NOTESTFILECREATE 0x00010000
#define OFN_EXPLORER 0x00080000

// Errors of CommDlgExtendedError.
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define FNERR_BUFFERTOOSMALL 0x3003

struct OPENFILENAME
{
    DWORD lStructSize;        // sizeof(OPENFILENAME)
    HWND hwndOwner;           // disabled while the dialog is open
    HANDLE hInstance;         // not used
    LPCTSTR lpstrFilter;      // "Text\0*.txt\0All\0*.*\0\0"; patterns may be joined by ";"
    LPTSTR lpstrCustomFilter; // not used
    DWORD nMaxCustFilter;     // not used
    DWORD nFilterIndex;       // in and out: the type chosen, from 1 (0 or too large: the first)
    LPTSTR lpstrFile;         // in: the initial name (may be empty); out: the chosen path
    DWORD nMaxFile;           // size of lpstrFile in characters
    LPTSTR lpstrFileTitle;    // out (optional): the name of the chosen file
    DWORD nMaxFileTitle;      // size of lpstrFileTitle in characters
    LPCTSTR lpstrInitialDir;  // optional
    LPCTSTR lpstrTitle;       // caption; null: "Open" or "Save As"
    DWORD Flags;              // OFN_*
    WORD nFileOffset;         // out: index of the name in lpstrFile
    WORD nFileExtension;      // out: index of the extension (after the dot), or of the end
    LPCTSTR lpstrDefExt;      // appended (with a dot) to a name without extension
    LPARAM lCustData;         // not used
    void* lpfnHook;           // not used
    LPCTSTR lpTemplateName;   // not used
};
using LPOPENFILENAME = OPENFILENAME*;
using OPENFILENAMEW = OPENFILENAME;

// Run the dialog modally; TRUE when the user chose a file (the results are in *lpofn). FALSE on
// Cancel (CommDlgExtendedError 0), for a wrong lStructSize (CDERR_STRUCTSIZE), a missing
// structure or name buffer (CDERR_INITIALIZATION), or a chosen path longer than nMaxFile - 1
// (FNERR_BUFFERTOOSMALL; the buffer is left unchanged).
BOOL GetOpenFileName(LPOPENFILENAME lpofn);
BOOL GetSaveFileName(LPOPENFILENAME lpofn);
// The error of the calling thread's last file dialog call, 0 when it succeeded or was cancelled.
DWORD CommDlgExtendedError();

// The class library's file dialog. The filter is the class library's form, description and
// pattern pairs separated by "|" and ending with "||" ("Text (*.txt)|*.txt|All|*.*||").
class CFileDialog : public CDialog
{
    DECLARE_DYNAMIC(CFileDialog)
public:
    explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr);
    ~CFileDialog() override;

    // IDOK when a file was chosen, IDCANCEL otherwise.
    int DoModal() override;

    // The chosen path ("\folder\name.ext"), its name, its extension without the dot, and its name
    // without the extension.
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;

    // The structure DoModal passes on; callers may change it before DoModal (lpstrInitialDir,
    // lpstrTitle, Flags, nFilterIndex ...).
    OPENFILENAME m_ofn;

protected:
    BOOL m_bOpenFileDialog;
    CString m_strDefExt;
    std::wstring m_strFilter; // "|" turned into the terminators of the OPENFILENAME form
    wchar_t m_szFileName[260];
    wchar_t m_szFileTitle[64];
};
