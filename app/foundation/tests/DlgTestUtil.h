// Shared set-up of the dialog tests: the application object with a main window that counts the
// WM_DIALOGS_CLOSED notes it receives, and the folder that snapshots go to.
#pragma once

#include "ui/TestDriver.h"
#include "ui/WinApp.h"
#include "ui/Wnd.h"

#include <cstdlib>
#include <ostream>
#include <filesystem>
#include <string>
#include <unistd.h>

class CCountingMainWnd : public CWnd
{
public:
    int m_nDialogsClosed = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_APP + 6)
            ++m_nDialogsClosed;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The application object of the test program (one per process) with a fresh main window.
inline CCountingMainWnd& TestMainWindow()
{
    static CWinApp* app = AfxGetApp() ? AfxGetApp() : new CWinApp(L"Orva Field");
    static CCountingMainWnd main;
    if (!main.m_hWnd)
        main.CreateEx(0, nullptr, L"Main", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr);
    app->m_pMainWnd = &main;
    if (!app->m_pszRegistryKey)
        app->SetRegistryKey(L"Orva Test");
    return main;
}

// Snapshots for people to look at: $ORVA_SNAPSHOT_DIR, else "snapshots" beside the test program.
inline std::filesystem::path DlgSnapshotPath(const char* name)
{
    std::filesystem::path dir;
    if (const char* env = std::getenv("ORVA_SNAPSHOT_DIR"))
        dir = env;
    else
    {
        char buf[4096];
        ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        dir = n > 0 ? std::filesystem::path(std::string(buf, static_cast<size_t>(n))).parent_path() /
                          "snapshots"
                    : std::filesystem::current_path();
    }
    std::filesystem::create_directories(dir);
    return dir / name;
}

// The program's message box draws its text itself, so tests answer it by its template id; the
// handler reads the text from the dialog object.
#include "foundation/MessageDialogs.h"
#include "res/FoundationRes.h"
inline void OnMessageBox(CTestDriver::Handler handler, int count = 1)
{
    CTestDriver::OnDialog(IDD_MESSAGEBOX, std::move(handler), count);
}
inline CString MessageBoxText(CWnd* box)
{
    return static_cast<CMessageBoxDlg*>(box)->m_strText;
}

// Readable CString values in test failure messages.
inline void PrintTo(const CString& s, std::ostream* os)
{
    std::string out;
    for (int i = 0; i < s.GetLength(); ++i)
        out += s[i] < 128 ? static_cast<char>(s[i]) : '?';
    *os << '"' << out << '"';
}
