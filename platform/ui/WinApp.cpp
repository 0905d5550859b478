/*
 * Holds the application object from start to exit. AfxWinMain finds the object that the CWinApp
 * constructor published in g_app, stores the arguments, calls InitInstance and, when that
 * succeeds, stays in Run until the message loop ends; both ways out pass through ExitInstance,
 * which saves the recent-file list. CRecentFileList goes back to the same object through AfxGetApp
 * for its profile reads and writes, so the application object must exist, with its registry key
 * set, before the list is loaded. Documents are opened through the first registered template.
 */
#include "ui/WinApp.h"

#include "ui/DocView.h"
#include "ui/Menu.h"

#include "core/Resources.h"

#include <atomic>

namespace
{
std::atomic<CWinApp*> g_app{nullptr};
// Owns the characters that m_lpCmdLine points to, so it must not change while the application may
// still read that pointer.
CString g_commandLine;

// Positions are the index plus one, so that the first template (index 0, position 1) differs from
// the null that ends a walk.
POSITION ToPos(size_t index)
{
    return reinterpret_cast<POSITION>(static_cast<UINT_PTR>(index + 1));
}
size_t FromPos(POSITION pos)
{
    return static_cast<size_t>(reinterpret_cast<UINT_PTR>(pos)) - 1;
}
} // namespace

// ---- Recent files -------------------------------------------------------------------------------

CRecentFileList::CRecentFileList(UINT, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat, int nSize)
    : m_strSection(lpszSection), m_strEntryFormat(lpszEntryFormat), m_nSize(nSize < 0 ? 0 : nSize)
{
}

// With a size of 3 and the list A, B, C, adding "b" gives b, A, C: the old entry goes first, and
// the new spelling is kept. Adding D to a full list then drops the last entry.
void CRecentFileList::Add(LPCTSTR lpszPathName)
{
    if (!lpszPathName || !*lpszPathName || m_nSize == 0)
        return;
    CString path(lpszPathName);
    for (size_t i = 0; i < m_arrNames.size(); ++i)
    {
        if (m_arrNames[i].CompareNoCase(path) == 0)
        {
            // The erase shifts the later entries, so the loop must stop here; one removal is
            // enough because Add keeps the names unique.
            m_arrNames.erase(m_arrNames.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    m_arrNames.insert(m_arrNames.begin(), path);
    if (m_arrNames.size() > static_cast<size_t>(m_nSize))
        m_arrNames.resize(static_cast<size_t>(m_nSize));
}

void CRecentFileList::Remove(int nIndex)
{
    if (nIndex >= 0 && static_cast<size_t>(nIndex) < m_arrNames.size())
        m_arrNames.erase(m_arrNames.begin() + nIndex);
}

// Entry numbers start at 1, so index 0 is read from "File1" when the format is "File%d". Blank
// entries are skipped and the gap closes: values only in File1 and File3 become indexes 0 and 1.
void CRecentFileList::ReadList()
{
    m_arrNames.clear();
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    for (int i = 0; i < m_nSize; ++i)
    {
        CString entry;
        entry.Format(m_strEntryFormat, i + 1);
        CString value = app->GetProfileString(m_strSection, entry, L"");
        if (!value.IsEmpty())
            m_arrNames.push_back(value);
    }
}

void CRecentFileList::WriteList()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    // In the MFC profile functions a null entry name deletes the whole section. It comes first so
    // that a list that has become shorter leaves no old higher-numbered entries behind.
    app->WriteProfileString(m_strSection, nullptr, nullptr);
    for (size_t i = 0; i < m_arrNames.size(); ++i)
    {
        CString entry;
        entry.Format(m_strEntryFormat, static_cast<int>(i + 1));
        app->WriteProfileString(m_strSection, entry, m_arrNames[i]);
    }
}

// Flags are ignored here; a derived class has to override this to act on them. Later plain
// arguments are ignored too, because m_strFileName is filled by then.
void CCommandLineInfo::ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL)
{
    if (!bFlag && m_strFileName.IsEmpty())
    {
        m_strFileName = pszParam;
        m_nShellCommand = FileOpen;
    }
}

// ---- Application --------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName) : m_pszAppName(lpszAppName)
{
    g_app = this;
    m_hInstance = AfxGetInstanceHandle();
}

// The application owns its templates and the recent-file list. The list is not written here; that
// happens in ExitInstance.
CWinApp::~CWinApp()
{
    for (CDocTemplate* t : m_templates)
        delete t;
    m_templates.clear();
    delete m_pRecentFileList;
    m_pRecentFileList = nullptr;
    CWinApp* self = this;
    // Clears the global pointer only if it still names this object, so a later application object
    // stays registered. The local copy is needed because a failed exchange overwrites the expected
    // value.
    g_app.compare_exchange_strong(self, nullptr);
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

BOOL CWinApp::PumpMessage()
{
    return AfxPumpMessage();
}

// With an empty queue OnIdle gets 0, then 1, and so on until it returns FALSE or a message
// arrives. With the base OnIdle that is two calls (TRUE, then FALSE), after which PumpMessage
// takes over.
int CWinApp::Run()
{
    LONG idleCount = 0;
    for (;;)
    {
        MSG msg;
        while (!::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE))
        {
            if (!OnIdle(idleCount++))
                break;
        }
        if (!PumpMessage())
            break;
        idleCount = 0;
    }
    MSG quit;
    int code = 0;
    // The quit code comes from a WM_QUIT still in the queue; with none there it stays 0. A
    // non-zero result of ExitInstance takes precedence over it.
    if (::PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        code = static_cast<int>(quit.wParam);
    int exitCode = ExitInstance();
    return exitCode ? exitCode : code;
}

// An override that does not call this version loses the changes to the recent-file list.
int CWinApp::ExitInstance()
{
    if (m_pRecentFileList)
        m_pRecentFileList->WriteList();
    return 0;
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg)
{
    return CWnd::WalkPreTranslateTree(nullptr, pMsg);
}

BOOL CWinApp::OnIdle(LONG lCount)
{
    if (lCount <= 0)
    {
        if (m_pMainWnd && ::IsWindow(m_pMainWnd->m_hWnd) && m_pMainWnd->IsWindowVisible())
        {
            if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd))
                frame->OnUpdateCmdUI();
            m_pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
        }
        // TRUE at step 0 makes Run call once more with 1, which gives a derived class a chance for
        // lower-priority work.
        return TRUE;
    }
    return FALSE;
}

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey)
{
    // Only the pointer is stored in the member, so the string must live as long as the member is
    // used.
    m_pszRegistryKey = lpszRegistryKey;
    m_pszProfileName = m_pszAppName;
    m_profile.SetRegistryKey(lpszRegistryKey, m_pszAppName ? m_pszAppName : L"");
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey)
{
    LPCWSTR text = AfxLoadStringText(nIDRegistryKey);
    SetRegistryKey(text ? text : L"");
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault)
{
    return m_profile.GetProfileInt(lpszSection, lpszEntry, nDefault);
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault)
{
    return m_profile.GetProfileString(lpszSection, lpszEntry, lpszDefault);
}

BOOL CWinApp::GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes)
{
    return m_profile.GetProfileBinary(lpszSection, lpszEntry, ppData, pBytes);
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue)
{
    return m_profile.WriteProfileInt(lpszSection, lpszEntry, nValue);
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue)
{
    return m_profile.WriteProfileString(lpszSection, lpszEntry, lpszValue);
}

BOOL CWinApp::WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes)
{
    return m_profile.WriteProfileBinary(lpszSection, lpszEntry, pData, nBytes);
}

// An existing list is dropped without being written. ReadList goes through the profile at once, so
// SetRegistryKey has to come before this call.
void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    delete m_pRecentFileList;
    m_pRecentFileList = nullptr;
    if (nMaxMRU == 0)
        return;
    m_pRecentFileList = new CRecentFileList(0, L"Recent File List", L"File%d", static_cast<int>(nMaxMRU));
    m_pRecentFileList->ReadList();
}

void CWinApp::AddToRecentFileList(LPCTSTR lpszPathName)
{
    if (m_pRecentFileList)
        m_pRecentFileList->Add(lpszPathName);
}

// Ownership passes to the application. Add each template once, since the destructor deletes every
// entry of the vector.
void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    if (pTemplate)
        m_templates.push_back(pTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const
{
    return m_templates.empty() ? nullptr : ToPos(0);
}

// pos must come from GetFirstDocTemplatePosition or an earlier call and not be null. It becomes
// null together with the return of the last template, so callers loop while pos is set.
CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const
{
    size_t i = FromPos(pos);
    CDocTemplate* t = i < m_templates.size() ? m_templates[i] : nullptr;
    pos = i + 1 < m_templates.size() ? ToPos(i + 1) : nullptr;
    return t;
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR lpszFileName)
{
    if (m_templates.empty())
        return nullptr;
    return m_templates.front()->OpenDocumentFile(lpszFileName);
}

void CWinApp::OnFileNew()
{
    if (!m_templates.empty())
        m_templates.front()->OpenDocumentFile(nullptr);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    for (size_t i = 0; i < m_arguments.size(); ++i)
    {
        const CString& a = m_arguments[i];
        // A single "-" or "/" has length 1 and counts as a plain argument. "-x" reaches ParseParam
        // as "x" with the flag set.
        bool flag = a.GetLength() > 1 && (a[0] == L'-' || a[0] == L'/');
        rCmdInfo.ParseParam(flag ? static_cast<LPCTSTR>(a) + 1 : static_cast<LPCTSTR>(a), flag,
                            i + 1 == m_arguments.size());
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo)
{
    switch (rCmdInfo.m_nShellCommand)
    {
    case CCommandLineInfo::FileNew:
        OnFileNew();
        // OnFileNew returns nothing, so success is judged by whether a main window exists
        // afterwards.
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr;
    default:
        return TRUE;
    }
}

void CWinApp::DoWaitCursor(int nCode)
{
    if (nCode > 0)
        BeginWaitCursor();
    else if (nCode < 0)
        EndWaitCursor();
}

namespace
{
// The wait cursor counts on any command target when no application object exists.
CCmdTarget& WaitCursorTarget()
{
    // One shared object, so that the begin and end calls of nested cursors reach the same counter.
    static CCmdTarget target;
    return target;
}
} // namespace

CWaitCursor::CWaitCursor()
{
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(1);
    else
        WaitCursorTarget().BeginWaitCursor();
}

CWaitCursor::~CWaitCursor()
{
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(-1);
    else
        WaitCursorTarget().EndWaitCursor();
}

void CWaitCursor::Restore()
{
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(0);
}

CWinApp* AfxGetApp()
{
    return g_app.load();
}

CWnd* AfxGetMainWnd()
{
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

LPCTSTR AfxGetAppName()
{
    CWinApp* app = AfxGetApp();
    return app && app->m_pszAppName ? app->m_pszAppName : L"";
}

// The application object must already be constructed, normally as a global, or this returns -1.
// For the arguments prog, a, b the command line becomes "a b"; no quotes are added around
// arguments with spaces.
int AfxWinMain(int argc, char** argv)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    app->AttachToCurrentThread();
    g_commandLine.Empty();
    app->m_arguments.clear();
    for (int i = 1; i < argc; ++i)
    {
        CString a(argv[i]);
        app->m_arguments.push_back(a);
        if (i > 1)
            g_commandLine += L" ";
        g_commandLine += a;
    }
    // Taken after the loop, because appending can move the string's buffer.
    app->m_lpCmdLine = g_commandLine;
    if (!app->InitInstance())
    {
        // InitInstance may fail after it made the main window, so that window is destroyed before
        // ExitInstance runs.
        if (app->m_pMainWnd && ::IsWindow(app->m_pMainWnd->m_hWnd))
            app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}

void AfxPumpPendingMessages()
{
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        if (msg.message == WM_QUIT)
        {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            // The quit message was removed by the peek, so it is posted again for the outer loop
            // to see. Returning at once keeps this loop from fetching it again without end.
            return;
        }
        if (!AfxPreTranslateMessage(&msg))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
}
