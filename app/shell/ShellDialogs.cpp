/*
 * Puts up a timed splash window and a start-up chooser, and hooks the no-data dialog into the
 * shell's services. Showing and closing the splash work on one shared object, so its timer and an
 * early close act on the same window. The chooser carries out no choice itself: its four buttons
 * post menu commands to the main window and end the dialog. The main window must therefore exist
 * before the chooser runs, or the choice is dropped.
 */
#include "shell/ShellDialogs.h"

#include "shell/CNoGpsDataDlg.h"

#include "shell/COrvaFieldApp.h"

#include "devices/SkyPlot.h"
#include "foundation/CSettingsDlg.h"
#include "foundation/FileHelpers.h"
#include "res/ShellRes.h"
#include "ui/Gdi.h"
#include "ui/Menu.h"

#include <memory>

BEGIN_MESSAGE_MAP(CSplashDlg, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

// The splash is a window of its own size, centred on the screen, not a full-screen dialog.
CSplashDlg::CSplashDlg()
{
    m_bFullScreen = FALSE;
}

CSplashDlg::~CSplashDlg()
{
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

void CSplashDlg::Show()
{
    if (!Create(IDD_SPLASH, nullptr))
        return;
    // With its picture the splash stands above every window, exactly as large as the picture in
    // its frame; without one it keeps the template's size.
    HBITMAP picture = AfxLoadBitmapResource(IDB_SPLASH);
    BITMAP bm{};
    if (picture && ::GetObject(picture, sizeof bm, &bm))
    {
        if (CWnd* image = GetDlgItem(IDC_SPLASH_BITMAP))
        {
            image->SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
            image->MoveWindow(0, 0, bm.bmWidth, bm.bmHeight, FALSE);
        }
        // SWP_NOMOVE makes the two zeros irrelevant, so the position stays. The frame counts on
        // both sides: a picture 240 wide with a 3 pixel frame gives a window 246 wide.
        SetWindowPos(&wndTopMost, 0, 0, bm.bmWidth + 2 * ::GetSystemMetrics(SM_CXDLGFRAME),
                     bm.bmHeight + 2 * ::GetSystemMetrics(SM_CYDLGFRAME), SWP_NOMOVE | SWP_SHOWWINDOW);
    }
    else
        ShowWindow(SW_SHOW);
    m_nTimer = SetTimer(1, 2500, nullptr);
}

void CSplashDlg::OnTimer(UINT_PTR)
{
    // A window timer repeats until it is killed, and this one has to fire only once.
    KillTimer(m_nTimer);
    DestroyWindow();
}

namespace
{
CSplashDlg& Splash()
{
    // Built at the first call and kept until the program exits, so the window's object outlives
    // the function that shows it.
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
    // The timer may have destroyed the window already, or it was never created; then nothing is
    // left to do.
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
    // A path ending in "Field.udf" gives the note "(Field.udf)"; without a name the note stays
    // empty and the button keeps its plain caption.
    if (!name.IsEmpty())
        m_strNote = L"(" + name + L")";
}

CStartupDlg::~CStartupDlg() = default;

BOOL CStartupDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_pSkyPlot = std::make_unique<CSkyPlotCtrl>();
    // Without the control in the template the pointer goes back to null, so a non-null pointer
    // means an attached sky plot.
    if (!m_pSkyPlot->SubclassDlgItem(IDC_PANEL_SKYPLOT, this))
        m_pSkyPlot.reset();
    m_Last.SubclassDlgItem(IDC_STARTUP_LAST, this);
    m_New.SubclassDlgItem(IDC_STARTUP_NEW, this);
    m_Open.SubclassDlgItem(IDC_STARTUP_OPEN, this);
    m_Exit.SubclassDlgItem(IDC_STARTUP_EXIT, this);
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
    // Posted, not sent: the command waits in the queue until this handler has returned, and by
    // then EndDialog has been called.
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
        // Both check marks are read after the dialog has closed and handed back whatever button
        // ended it, so the caller has to weigh them against the result.
        untilGained = dlg.m_bUntilSignalAgain != 0;
        session = dlg.m_bNotThisSession != 0;
        return result;
    };
}
