#include "shell/CWinAppCE.h"

#include "core/Sync.h"
#include "ui/Wnd.h"

#include <cstdio>

namespace
{
// Drops the queued messages of one range; false when a WM_QUIT was met (it is posted again).
bool FlushRange(UINT first, UINT last)
{
    MSG msg;
    while (::PeekMessage(&msg, nullptr, first, last, PM_REMOVE))
    {
        if (msg.message == WM_QUIT)
        {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
    }
    if (::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE))
        return false;
    return true;
}
} // namespace

CWinAppCE::~CWinAppCE()
{
    if (m_hInstanceMutex)
        ::CloseHandle(m_hInstanceMutex);
}

BOOL CWinAppCE::InitInstance()
{
    if (!m_pszRunningName)
        return TRUE;
    m_hInstanceMutex = ::CreateMutex(nullptr, TRUE, m_pszRunningName);
    if (::GetLastError() != ERROR_ALREADY_EXISTS)
        return TRUE;
    if (m_pszWindowClass)
    {
        const CString cls = CString(L"WCE_") + m_pszWindowClass;
        HWND other = ::FindWindow(cls, nullptr);
        if (!other)
            other = ::FindWindow(m_pszWindowClass, nullptr);
        // The window layer has no minimised state: bringing the window to the front restores it.
        bool raised = false;
        if (other)
        {
            ::SetForegroundWindow(other);
            raised = !m_nActivateMessage || ::SendMessage(other, m_nActivateMessage, 0, 0) != 0;
        }
        // The person who started this copy sees why no window of its own appears.
        if (raised)
            std::fprintf(stderr, "%ls: already running; brought the running instance to the front\n",
                         m_pszAppName ? m_pszAppName : L"program");
        else
            std::fprintf(stderr, "%ls: already running; its window could not be reached\n",
                         m_pszAppName ? m_pszAppName : L"program");
    }
    return FALSE;
}

void CWinAppCE::DoWaitCursor(int nCode)
{
    if (nCode == 0)
        nCode = 1;
    const bool shown = m_nWaitCount > 0;
    m_nWaitCount += nCode;
    if (nCode > 0 && m_nWaitCount > 0)
    {
        if (!shown)
            CWinApp::DoWaitCursor(1);
        return;
    }
    m_nWaitCount = 0;
    if (shown)
        CWinApp::DoWaitCursor(-1);
    if (FlushRange(WM_KEYFIRST, WM_KEYLAST))
        FlushRange(WM_MOUSEFIRST, WM_MOUSELAST);
}
