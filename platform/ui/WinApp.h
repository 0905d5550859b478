// The application object: start-up (InitInstance), the message loop with idle processing (Run,
// OnIdle), ExitInstance, the profile functions on the registry, the recent-file list, the
// document templates and the wait cursor. One object per program; AfxGetApp finds it.
#pragma once

#include "ui/Wnd.h"

#include "core/Registry.h"
#include "core/Thread.h"

#include <vector>

struct OrvaPosition_;
using POSITION = OrvaPosition_*;

class CDocTemplate;
class CDocument;

// The most recently used files, stored in the profile section "Recent File List" as "File1"...
class CRecentFileList
{
public:
    CRecentFileList(UINT nStart, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat, int nSize);
    // Moves an existing entry (compared without regard to case) to the front, or adds it there;
    // the oldest entry drops off a full list.
    void Add(LPCTSTR lpszPathName);
    void Remove(int nIndex);
    int GetSize() const { return m_nSize; }
    const CString& operator[](int nIndex) const { return m_arrNames[static_cast<size_t>(nIndex)]; }
    void ReadList();
    void WriteList();

private:
    CString m_strSection;
    CString m_strEntryFormat;
    int m_nSize;
    std::vector<CString> m_arrNames;
};

// What the command line asks for.
class CCommandLineInfo
{
public:
    enum
    {
        FileNew,
        FileOpen,
        FileNothing = -1
    } m_nShellCommand = FileNew;
    CString m_strFileName;
    // Each argument in turn; the first one that is no flag (-x or /x) is the file name.
    virtual void ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast);
    virtual ~CCommandLineInfo() = default;
};

class CWinApp : public CCmdTarget, public CWinThread
{
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    LPCTSTR m_pszAppName = nullptr;
    LPCTSTR m_pszRegistryKey = nullptr;
    LPCTSTR m_pszProfileName = nullptr;
    LPCTSTR m_lpCmdLine = nullptr;
    HINSTANCE m_hInstance = nullptr;
    int m_nCmdShow = SW_SHOW;
    CRecentFileList* m_pRecentFileList = nullptr;

    BOOL InitInstance() override;
    // The message loop: idle processing (OnIdle with a rising count while it asks for more)
    // whenever the queue is empty, then one message; at WM_QUIT returns ExitInstance().
    int Run() override;
    int ExitInstance() override;
    BOOL PumpMessage() override;
    // The PreTranslateMessage chain of the message's window up to its top-level window.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Idle step lCount: at 0 updates the main window's command user interface (command bars,
    // WM_IDLEUPDATECMDUI to its descendants). TRUE while more idle time is wanted.
    virtual BOOL OnIdle(LONG lCount);
    CWnd* GetMainWnd() const { return m_pMainWnd; }

    // Profile under HKEY_CURRENT_USER\Software\<company>\<application name>.
    void SetRegistryKey(LPCTSTR lpszRegistryKey);
    void SetRegistryKey(UINT nIDRegistryKey);
    UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
    CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
    BOOL GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes);
    BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
    BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
    BOOL WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes);
    // The profile the functions above read and write, for libraries that keep their settings
    // in the application's profile.
    CProfile& GetAppProfile() { return m_profile; }

    // Creates the recent-file list (nMaxMRU entries; 0: none) and reads it from the profile.
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    virtual void AddToRecentFileList(LPCTSTR lpszPathName);

    // Document templates and documents.
    void AddDocTemplate(CDocTemplate* pTemplate);
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszFileName);
    // A new document from the first template.
    void OnFileNew();
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);

    // The wait cursor: nCode 1 begins, -1 ends, 0 restores.
    virtual void DoWaitCursor(int nCode);

    // Command line arguments as the program received them (set by AfxWinMain).
    std::vector<CString> m_arguments;

    DECLARE_MESSAGE_MAP()

private:
    CProfile m_profile;
    std::vector<CDocTemplate*> m_templates;
};

// Shows the wait cursor for its lifetime (counted, so nested ones keep it up until the last).
class CWaitCursor
{
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore();
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
LPCTSTR AfxGetAppName();
// The program's entry: runs InitInstance, then Run when it succeeded (else ExitInstance), and
// returns the exit code. argv[0] is the program; the rest become the command line.
int AfxWinMain(int argc, char** argv);
// Handles every message waiting in the calling thread's queue (no waiting).
void AfxPumpPendingMessages();
