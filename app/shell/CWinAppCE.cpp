#include "shell/CWinAppCE.h"

#include "core/CodePage.h"
#include "core/DevicePath.h"
#include "core/Sync.h"
#include "core/Time.h"
#include "ui/Wnd.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace
{
// Drops the keyboard, then the stylus input queued since the mark; a quit that waits stops it
// before the stylus input (the quit itself stays queued).
void DropInputSince(AFX_QUEUE_MARK mark)
{
    ::AfxDiscardPostedSince(mark, WM_KEYFIRST, WM_KEYLAST);
    MSG msg;
    if (!::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE))
        ::AfxDiscardPostedSince(mark, WM_MOUSEFIRST, WM_MOUSELAST);
}

// A short fixed-length name part for a text of any length: its FNV-1a hash in hex.
CString HashText(const CString& text)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (const wchar_t* p = text.GetString(); *p; ++p)
        hash = (hash ^ static_cast<std::uint32_t>(*p)) * 1099511628211ull;
    CString hex;
    hex.Format(L"%016llx", static_cast<unsigned long long>(hash));
    return hex;
}
} // namespace

CWinAppCE::~CWinAppCE()
{
    if (m_hInstanceMutex)
        ::CloseHandle(m_hInstanceMutex);
}

CString CWinAppCE::InstanceScope()
{
    std::error_code ec;
    std::filesystem::path root = std::filesystem::weakly_canonical(DevicePath::Root(), ec);
    if (ec)
        root = DevicePath::Root();
    const char* display = std::getenv("DISPLAY");
    return CString(CodePage::Utf8ToWide(root.string()).c_str()) + L"\n" +
           CString(CodePage::Utf8ToWide(display ? display : "").c_str());
}

HWND CWinAppCE::FindRunningWindow(const CString& scopedName) const
{
    CNamedSharedMemory memory;
    if (!memory.OpenReadOnly(scopedName, sizeof(std::int64_t)))
        return nullptr;
    const auto pid = static_cast<DWORD>(*static_cast<const volatile std::int64_t*>(memory.GetData()));
    const CString local = CString(L"WCE_") + m_pszWindowClass;
    // The walk of the top-level windows goes on through the windows other programs published.
    for (HWND w = ::GetWindow(nullptr, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT))
    {
        wchar_t cls[256] = {};
        ::GetClassName(w, cls, 256);
        if (local != cls && CString(m_pszWindowClass) != cls)
            continue;
        DWORD process = 0;
        ::GetWindowThreadProcessId(w, &process);
        if (process == pid)
            return w;
    }
    return nullptr;
}

BOOL CWinAppCE::InitInstance()
{
    if (!m_pszRunningName)
        return TRUE;
    // One name per device root and display: a program for another root or display is another
    // handheld's and runs beside this one.
    const CString scopedName = CString(m_pszRunningName) + L" " + HashText(InstanceScope());
    m_hInstanceMutex = ::CreateMutex(nullptr, TRUE, scopedName);
    if (!m_hInstanceMutex)
    {
        // Without the lock a second copy could run beside this one on the same files.
        std::fprintf(stderr,
                     "%ls: cannot start: no private folder for the single-instance lock (the runtime "
                     "folder, /tmp/orva-%u and ~/.orva-run are missing or not this user's alone)\n",
                     m_pszAppName ? m_pszAppName : L"program", static_cast<unsigned>(::getuid()));
        return FALSE;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS)
    {
        // Tells a later instance of the same scope which process runs.
        if (m_InstanceMemory.Create(scopedName, sizeof(std::int64_t)))
            *static_cast<volatile std::int64_t*>(m_InstanceMemory.GetData()) = ::getpid();
        return TRUE;
    }
    if (m_pszWindowClass)
    {
        // The running instance may still be starting (its window not made yet): on a slow device
        // that takes a while, so its window is looked for again for some seconds.
        HWND other = FindRunningWindow(scopedName);
        for (int i = 0; i < 100 && !other; ++i)
        {
            ::Sleep(100);
            other = FindRunningWindow(scopedName);
        }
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
        {
            // Input queued from here on is given while the program is busy. A tap that already
            // waited behind the message being handled (a fix whose handler shows this cursor) was
            // given before, and stays.
            m_InputMark = ::AfxQueueMark();
            CWinApp::DoWaitCursor(1);
        }
        return;
    }
    m_nWaitCount = 0;
    if (!shown)
        return; // no wait showed: no input was given during one
    CWinApp::DoWaitCursor(-1);
    DropInputSince(m_InputMark);
}
