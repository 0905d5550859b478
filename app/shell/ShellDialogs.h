// The splash window, the start-up chooser and the no-data dialog of the shell.
#pragma once

#include "foundation/CStackDialog.h"
#include "ui/WinApp.h"

class COrvaFieldApp;

class CSplashDlg : public CDialog
{
public:
    CSplashDlg();
    ~CSplashDlg() override;
    void Show();
    void OnTimer(UINT_PTR id);
    UINT_PTR m_nTimer = 0;

protected:
    DECLARE_MESSAGE_MAP()
};

class CStartupDlg : public CStackDialog
{
public:
    // lastProject: the first entry of the recent-file list (empty when the list is empty).
    CStartupDlg(const CString& title, const CString& lastProject, CWnd* pParent);
    BOOL OnInitDialog() override;
    void OnLast();
    void OnNew();
    void OnOpen();
    void OnExit();

    CString m_strTitle;
    CString m_strNote;

protected:
    void PostAndClose(UINT command);
    DECLARE_MESSAGE_MAP()
};

// Shows the splash (closes itself after 2500 ms).
void ShowSplash();
// Closes the splash screen when the program ends before its time is up.
void CloseSplash();
// The start-up chooser titled "Welcome to ORVA Varira" with the recent-file list.
void RunStartupDialog(COrvaFieldApp& app);
// Installs the shell's own defaults for the hooks whose dialogs it carries.
void InstallShellDialogDefaults();
