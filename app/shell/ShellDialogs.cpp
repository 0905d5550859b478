#include "shell/ShellDialogs.h"

#include "shell/CNoGpsDataDlg.h"

#include "shell/COrvaFieldApp.h"

#include "foundation/CSettingsDlg.h"
#include "foundation/FileHelpers.h"
#include "res/ShellRes.h"
#include "ui/Gdi.h"

#include <memory>

BEGIN_MESSAGE_MAP(CSplashDlg, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CSplashDlg::CSplashDlg() = default;

CSplashDlg::~CSplashDlg()
{
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

void CSplashDlg::Show()
{
    if (!Create(IDD_SPLASH, nullptr))
        return;
    ShowWindow(SW_SHOW);
    m_nTimer = SetTimer(1, 2500, nullptr);
}

void CSplashDlg::OnTimer(UINT_PTR)
{
    KillTimer(m_nTimer);
    DestroyWindow();
}

namespace
{
CSplashDlg& Splash()
{
    static CSplashDlg splash;
    return splash;
}
} // namespace

void ShowSplash()
{
    Splash().Show();
}

void CloseSplash()
{
    if (::IsWindow(Splash().m_hWnd))
        Splash().DestroyWindow();
}

BEGIN_MESSAGE_MAP(CStartupDlg, CStackDialog)
ON_BN_CLICKED(IDC_STARTUP_LAST, &CStartupDlg::OnLast)
ON_BN_CLICKED(IDC_STARTUP_NEW, &CStartupDlg::OnNew)
ON_BN_CLICKED(IDC_STARTUP_OPEN, &CStartupDlg::OnOpen)
ON_BN_CLICKED(IDC_STARTUP_EXIT, &CStartupDlg::OnExit)
END_MESSAGE_MAP()

CStartupDlg::CStartupDlg(const CString& title, const CString& lastProject, CWnd* pParent)
    : CStackDialog(IDD_STARTUP, pParent), m_strTitle(title)
{
    const CString name = GetFileNameFromPath(lastProject);
    if (!name.IsEmpty())
        m_strNote = L"(" + name + L")";
}

BOOL CStartupDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    SetWindowText(m_strTitle);
    if (!m_strNote.IsEmpty())
        if (CWnd* last = GetDlgItem(IDC_STARTUP_LAST))
        {
            CString text;
            last->GetWindowText(text);
            last->SetWindowText(text + L"\n" + m_strNote);
        }
    return TRUE;
}

void CStartupDlg::PostAndClose(UINT command)
{
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_COMMAND, command, 0);
    EndDialog(IDOK);
}

void CStartupDlg::OnLast()
{
    PostAndClose(ID_FILE_MRU_FILE1);
}

void CStartupDlg::OnNew()
{
    PostAndClose(ID_FILE_NEW);
}

void CStartupDlg::OnOpen()
{
    PostAndClose(ID_FILE_OPEN);
}

void CStartupDlg::OnExit()
{
    PostAndClose(ID_APP_EXIT);
}

void RunStartupDialog(COrvaFieldApp& app)
{
    CString format, title;
    format.LoadString(IDS_WELCOME);
    title.Format(format, L"ORVA Varira");
    auto dlg = std::make_unique<CStartupDlg>(title, app.GetLastProject(), nullptr);
    dlg->DoModal();
}

void InstallShellDialogDefaults()
{
    CShellServices& s = ShellServices();
    s.showNoGpsDataDialog = [](bool& untilGained, bool& session)
    {
        CNoGpsDataDlg dlg;
        const int result = static_cast<int>(dlg.DoModal());
        untilGained = dlg.m_bUntilSignalAgain != 0;
        session = dlg.m_bNotThisSession != 0;
        return result;
    };
}
