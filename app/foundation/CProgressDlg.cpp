/*
 * Shows progress and a Cancel button while a long operation keeps the user-interface thread busy.
 * Start disables the active window and creates the dialog; the operation then calls SetPercent and
 * CheckCancel in turn, and CheckCancel pumps the dialog's messages, since no message loop runs
 * meanwhile. Cancel, OK and closing the window all end in Close, which sets m_bClosed for
 * CheckCancel to report. Destroying the window enables the disabled one again through OnDestroy.
 */
#include "foundation/CProgressDlg.h"

#include "res/FoundationRes.h"

#include "ui/DDX.h"
#include "ui/MsgMap.h"
#include "ui/WinApp.h"

#include "core/Time.h"

#include <vector>

BEGIN_MESSAGE_MAP(CProgressDlg, CStackDialog)
ON_WM_CLOSE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace
{
constexpr UINT_PTR kTimerId = 1111;

// Lists the window and all its descendants, each parent before its children.
void CollectWindows(HWND hWnd, std::vector<HWND>& out)
{
    out.push_back(hWnd);
    for (HWND child = ::GetWindow(hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        CollectWindows(child, out);
}
} // namespace

CProgressDlg::CProgressDlg(CWnd* pParent) : CStackDialog(IDD_PROGRESS, pParent) {}

CProgressDlg::~CProgressDlg()
{
    // Closed here, while the object is still whole, so that OnDestroy can still enable the
    // caller's window.
    Close();
}

void CProgressDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDCANCEL, m_CancelButton);
    DDX_Control(pDX, IDC_PROGRESS_BAR, m_Progress);
    DDX_Text(pDX, IDC_PROGRESS_MESSAGE, m_strMessage);
}

void CProgressDlg::ReenableDisabledWindow()
{
    if (!m_hWndDisabled)
        return;
    HWND hWnd = m_hWndDisabled;
    // Cleared before the calls below, which can send messages, so a nested or second call does
    // nothing.
    m_hWndDisabled = nullptr;
    if (::IsWindow(hWnd))
    {
        ::EnableWindow(hWnd, TRUE);
        ::SetActiveWindow(hWnd);
        ::InvalidateRect(hWnd, nullptr, TRUE);
        ::UpdateWindow(hWnd);
    }
}

BOOL CProgressDlg::Start(const CString& title, const CString& message)
{
    m_bClosed = false;
    // Set before Create, so that the dialog's first data exchange finds the text to show.
    m_strMessage = message;
    m_nPercent = 0;
    HWND hActive = ::GetActiveWindow();
    // A window that is already disabled is left alone; enabling it at the end would undo what
    // someone else did.
    if (hActive && ::IsWindowEnabled(hActive))
    {
        m_hWndDisabled = hActive;
        ::EnableWindow(hActive, FALSE);
        ::UpdateWindow(hActive);
    }
    if (!Create(IDD_PROGRESS, nullptr))
    {
        // Without a window nothing would ever enable the caller's window again.
        ReenableDisabledWindow();
        return FALSE;
    }
    SetTimer(kTimerId, 200);
    SetWindowText(title);
    m_Progress.SetRange(0, 100);
    m_Progress.SetPos(0);
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
        CenterWindow(app->m_pMainWnd);
    ShowWindow(SW_SHOW);
    UpdateWindow();
    SetActiveWindow();
    if (m_hWndDisabled)
        ::UpdateWindow(m_hWndDisabled);
    return TRUE;
}

BOOL CProgressDlg::SetPercent(int percent)
{
    // Adding 0.5 before the cast rounds to the nearest whole number: 40 gives 40.5 and so 40.
    int position = static_cast<int>(percent * 100 / 100.0 + 0.5);
    // A loop may report the same value many times; only a change costs a repaint.
    if (position == m_nPercent)
        return TRUE;
    m_nPercent = position;
    if (m_Progress.m_hWnd)
        m_Progress.SetPos(position);
    if (m_hWnd)
    {
        ++m_nRepaints;
        // Only the bar changes: repainting it alone keeps long loops that step the bar cheap.
        CWnd* changed = m_Progress.m_hWnd ? static_cast<CWnd*>(&m_Progress) : this;
        changed->Invalidate();
        changed->UpdateWindow();
    }
    return TRUE;
}

BOOL CProgressDlg::CheckCancel()
{
    if (m_bClosed || !m_hWnd || !::IsWindow(m_hWnd))
        return TRUE;
    // Let the messages of the dialog and its controls through (a tap on Cancel goes to the
    // button, not to the dialog window).
    for (bool handled = true; handled && m_hWnd && !m_bClosed;)
    {
        handled = false;
        // The list is built anew after each message, since a handler may have destroyed or created
        // windows.
        std::vector<HWND> windows;
        CollectWindows(m_hWnd, windows);
        for (HWND hWnd : windows)
        {
            MSG msg{};
            // Asking window by window leaves the messages of the program's other windows in the
            // queue.
            if (::PeekMessage(&msg, hWnd, 0, 0, PM_REMOVE))
            {
                // PeekMessage returns WM_QUIT whatever window is asked for. It is posted again, so
                // that the program's main loop still gets it.
                if (msg.message == WM_QUIT)
                {
                    ::PostQuitMessage(static_cast<int>(msg.wParam));
                    return !m_hWnd || m_bClosed;
                }
                if (!AfxPreTranslateMessage(&msg))
                {
                    ::TranslateMessage(&msg);
                    ::DispatchMessage(&msg);
                }
                handled = true;
                break;
            }
        }
    }
    Sleep(0);
    return m_bClosed || !m_hWnd;
}

void CProgressDlg::Close()
{
    if (m_hWnd)
    {
        // Set before the window goes, so that a CheckCancel whose dispatched message led here
        // stops pumping and returns TRUE.
        m_bClosed = true;
        DestroyWindow();
    }
}

void CProgressDlg::OnClose()
{
    Close();
}

void CProgressDlg::OnDestroy()
{
    // Done here and not in Close, so the caller's window comes back however the dialog is
    // destroyed.
    ReenableDisabledWindow();
    CStackDialog::OnDestroy();
}
