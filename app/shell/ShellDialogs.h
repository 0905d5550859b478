// The splash window, the start-up chooser and the no-data dialog of the shell.
#pragma once

#include "foundation/CIconButton.h"
#include "foundation/CStackDialog.h"
#include "ui/WinApp.h"

#include <memory>

class COrvaFieldApp;
class CSkyPlotCtrl;

// The splash window: bitmap 534 in a topmost window of its size, closed after 2500 ms.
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
    ~CStartupDlg() override;
    BOOL OnInitDialog() override;
    void OnLast();
    void OnNew();
    void OnOpen();
    void OnExit();

    // The satellites in the sky while the user chooses (control 1081), and the four choices.
    std::unique_ptr<CSkyPlotCtrl> m_pSkyPlot;
    CIconButton m_Last, m_New, m_Open, m_Exit;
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
