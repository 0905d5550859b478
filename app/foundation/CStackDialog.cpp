#include "foundation/CStackDialog.h"

#include "res/FoundationRes.h"
#include "res/OrvaResources.h"

#include "ui/DocView.h"
#include "ui/MsgMap.h"
#include "ui/WinApp.h"

#include "core/CString.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

IMPLEMENT_DYNAMIC(CStackDialog, CDialog)

BEGIN_MESSAGE_MAP(CStackDialog, CDialog)
ON_WM_DESTROY()
ON_WM_SHOWWINDOW()
ON_WM_ACTIVATE()
ON_WM_SETTINGCHANGE()
END_MESSAGE_MAP()

namespace
{
// The open top-level dialogs, oldest first; the last is the top.
std::vector<CWnd*>& DialogStack()
{
    static std::vector<CWnd*> stack;
    return stack;
}
// For each open dialog, whether its push disabled the window below it. Only that is undone when
// it closes: a window below that was already disabled stays so, as it is then held by a modal
// loop (the dialog's own DoModal gives its owner back itself, and a plain dialog opened over a
// stacked one keeps that one disabled while it runs).
std::map<CWnd*, bool>& DisabledBelow()
{
    static std::map<CWnd*, bool> disabled;
    return disabled;
}
// Depth of push/pop calls running on the user-interface thread: an inner call only edits the
// stack, the outermost one settles the windows.
int g_nStackCallDepth = 0;

CWnd* MainWindow()
{
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

void Activate(CWnd* pWnd)
{
    pWnd->EnableWindow(TRUE);
    pWnd->SetActiveWindow();
    pWnd->SetForegroundWindow();
}
} // namespace

CStackDialog::CStackDialog(UINT nIDTemplate, CWnd* pParent)
    : CDialog(nIDTemplate, pParent), m_CommandBar(this)
{
    RegisterProgramResources();
    m_bFullScreen = TRUE;
}

CStackDialog::CStackDialog() : CDialog(), m_CommandBar(this)
{
    RegisterProgramResources();
    m_bFullScreen = TRUE;
    m_bOkButton = false;
}

CStackDialog::~CStackDialog()
{
    if (m_CommandBar.m_hWnd)
        m_CommandBar.DestroyWindow();
    // A window destroyed without WM_DESTROY reaching this class (the object dies first) must not
    // stay on the stack.
    auto& stack = DialogStack();
    stack.erase(std::remove(stack.begin(), stack.end(), static_cast<CWnd*>(this)), stack.end());
    DisabledBelow().erase(this);
}

void CStackDialog::SetOkOnly()
{
    m_bCloseButton = false;
    m_bOkButton = true;
    m_bCancelButton = false;
    m_bExitButton = false;
    m_bOkOnly = true;
}

void CStackDialog::SetCloseOnly()
{
    m_bCloseButton = true;
    m_bOkButton = false;
    m_bCancelButton = false;
    m_bExitButton = false;
    m_bOkOnly = false;
}

void CStackDialog::SetCancelOnly()
{
    m_bCloseButton = false;
    m_bOkButton = false;
    m_bCancelButton = true;
    m_bExitButton = false;
    m_bOkOnly = false;
}

bool CStackDialog::IsChildDialog() const
{
    return (GetStyle() & WS_CHILD) != 0;
}

void CStackDialog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
}

BOOL CStackDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!IsChildDialog())
    {
        PushDialogStack(this);
        CreateCommandBar();
        SHINITDLGINFO info{SHIDIM_FLAGS, m_hWnd, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
        if (m_bFullScreen)
            SHInitDialog(&info);
    }
    return TRUE;
}

BOOL CStackDialog::CreateCommandBar()
{
    if (m_bOkOnly)
    {
        m_bCloseButton = false;
        m_bOkButton = true;
        m_bCancelButton = false;
        m_bExitButton = false;
    }
    if (!m_CommandBar.m_hWnd &&
        !m_CommandBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM,
                             AFX_IDW_COMMANDBAR))
        return FALSE;

    int pos = 0;
    if (m_bCloseButton || m_bCancelButton || m_bExitButton)
    {
        UINT textId = (m_bCancelButton || m_bOkButton) ? IDS_CANCEL : m_bExitButton ? IDS_EXIT : IDS_CLOSE;
        CString caption;
        caption.LoadString(textId);
        // TB_ADDSTRING takes a list of strings, each ended by a null, the list by an empty one.
        std::wstring list(static_cast<LPCTSTR>(caption));
        list.push_back(L'\0');
        list.push_back(L'\0');
        int nString = static_cast<int>(
            m_CommandBar.SendMessage(TB_ADDSTRING, 0, reinterpret_cast<LPARAM>(list.data())));
        TBBUTTON b{};
        b.iBitmap = I_IMAGENONE;
        b.idCommand = IDCANCEL;
        b.fsState = TBSTATE_ENABLED;
        b.fsStyle = TBSTYLE_BUTTON | TBSTYLE_AUTOSIZE;
        b.iString = nString;
        m_CommandBar.InsertButton(pos++, &b);
    }
    if (m_bOkButton)
    {
        int image = static_cast<int>(m_CommandBar.SendMessage(TB_ADDBITMAP, 1, IDB_OK_BUTTON));
        TBBUTTON ok{};
        ok.iBitmap = image;
        ok.idCommand = IDOK;
        ok.fsState = TBSTATE_ENABLED;
        ok.fsStyle = TBSTYLE_BUTTON | TBSTYLE_AUTOSIZE;
        ok.iString = -1;
        m_CommandBar.InsertButton(pos, &ok);
        m_CommandBar.SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(24, 24));
        RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, 0);
        TBBUTTON sep{};
        sep.iBitmap = -1;
        sep.idCommand = 0;
        sep.fsState = TBSTATE_ENABLED;
        sep.fsStyle = TBSTYLE_SEP;
        sep.iString = -1;
        m_CommandBar.InsertButton(pos, &sep);
        m_CommandBar.SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(24, 24));
    }
    // A bar without buttons would only cover the dialog's top edge.
    if (m_CommandBar.GetButtonCount() == 0)
        m_CommandBar.ShowWindow(SW_HIDE);
    RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, 0);
    m_CommandBar.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return TRUE;
}

void CStackDialog::OnDestroy()
{
    if (!IsChildDialog())
        PopDialogStack(this);
    CDialog::OnDestroy();
}

void CStackDialog::OnShowWindow(BOOL bShow, UINT nStatus)
{
    Default();
    (void)bShow;
    (void)nStatus;
    if (m_CommandBar.m_hWnd)
        m_CommandBar.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CStackDialog::OnActivate(UINT, CWnd*, BOOL)
{
    Default();
}

void CStackDialog::OnSettingChange(UINT uFlags, LPCTSTR lpszSection)
{
    CWnd::OnSettingChange(uFlags, lpszSection);
}

void CStackDialog::PushDialogStack(CWnd* pDialog)
{
    if (!pDialog)
        return;
    auto& stack = DialogStack();
    CWnd* pMain = MainWindow();
    CWnd* pBelow = stack.empty() ? pMain : stack.back();
    if (!pBelow || std::find(stack.begin(), stack.end(), pDialog) != stack.end())
        return;
    stack.push_back(pDialog);
    ++g_nStackCallDepth;
    DisabledBelow()[pDialog] = pBelow->m_hWnd && pBelow->IsWindowEnabled();
    if (pBelow->m_hWnd)
        pBelow->EnableWindow(FALSE);
    if (pMain && pMain->m_hWnd && pMain != pDialog)
        pDialog->CenterWindow(pMain);
    if (g_nStackCallDepth == 1)
    {
        // The top may have changed while windows handled the messages above.
        if (!stack.empty() && stack.back()->m_hWnd)
            Activate(stack.back());
    }
    --g_nStackCallDepth;
}

void CStackDialog::PopDialogStack(CWnd* pDialog)
{
    auto& stack = DialogStack();
    auto it = std::find(stack.begin(), stack.end(), pDialog);
    if (it == stack.end())
        return;
    bool wasTop = (it + 1 == stack.end());
    auto& disabled = DisabledBelow();
    const bool disabledBelow = disabled[pDialog];
    disabled.erase(pDialog);
    if (!wasTop)
    {
        // A dialog below the top closed: the dialogs above keep their state, and the one just
        // above it now stands over the window this one had below.
        disabled[*(it + 1)] = disabledBelow;
        stack.erase(it);
        return;
    }
    stack.erase(it);
    ++g_nStackCallDepth;
    CWnd* pMain = MainWindow();
    CWnd* pBelow = stack.empty() ? pMain : stack.back();
    if (stack.empty() && pMain && pMain->m_hWnd)
        pMain->PostMessage(WM_DIALOGS_CLOSED, 0, 0);
    if (g_nStackCallDepth == 1 && pBelow && pBelow->m_hWnd && (disabledBelow || pBelow->IsWindowEnabled()))
        Activate(pBelow);
    --g_nStackCallDepth;
}

CWnd* CStackDialog::GetTopDialog()
{
    auto& stack = DialogStack();
    return stack.empty() ? nullptr : stack.back();
}

BOOL CStackDialog::IsTopDialog(const CWnd* pWnd)
{
    auto& stack = DialogStack();
    return !stack.empty() && stack.back() == pWnd;
}

int CStackDialog::GetDialogStackDepth()
{
    return static_cast<int>(DialogStack().size());
}
