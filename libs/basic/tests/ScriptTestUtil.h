// What the tests of windows, timers, dialogs, ports and native calls share: an application with a
// main window, a private runtime folder for published windows, the peer program copied into the
// device root, and the host function note(...) that records its arguments' texts.
#pragma once

#include "TestPaths.h"
#include "BasicTestUtil.h"

#include "ui/Publish.h"
#include "ui/WinApp.h"
#include "ui/Wnd.h"

#include <chrono>
#include <functional>
#include <thread>

namespace scripttest
{
inline CWnd& MainWindow()
{
    static CWinApp* app = AfxGetApp() ? AfxGetApp() : new CWinApp(L"Orva Field");
    static CWnd main;
    static CWnd child;
    if (!main.m_hWnd)
    {
        main.CreateEx(0, nullptr, L"Main", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr);
        child.CreateEx(0, nullptr, L"", WS_CHILD | WS_VISIBLE, 0, 0, 240, 300, main.m_hWnd,
                       reinterpret_cast<HMENU>(static_cast<UINT_PTR>(100)));
    }
    app->m_pMainWnd = &main;
    return main;
}

// A runtime folder of this test program for published windows (inherited by started programs).
inline void PrivateRuntime()
{
    static bool done = []
    {
        std::filesystem::path run = basictest::Root() / ".run";
        std::filesystem::create_directories(run);
        std::filesystem::permissions(run, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        return true;
    }();
    (void)done;
}

// The peer program as "\peer\basic_peer" in the device root.
inline const wchar_t* PeerProgram()
{
    static bool copied = []
    {
        std::filesystem::create_directories(basictest::Root() / "peer");
        std::filesystem::copy_file(ORVA_BASIC_PEER, basictest::Root() / "peer" / "basic_peer",
                                   std::filesystem::copy_options::overwrite_existing);
        return true;
    }();
    (void)copied;
    return L"\\peer\\basic_peer";
}

inline std::vector<std::wstring>& Notes()
{
    static std::vector<std::wstring> notes;
    return notes;
}

// note(a, b, ...): records "a|b|..." (each argument's current item as text).
inline CBasicVariable Note(COrvaBasic*, CBasicVarArray& args, int)
{
    std::wstring line;
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        if (i)
            line += L"|";
        line += static_cast<LPCTSTR>(args[i].GetStringValue());
    }
    Notes().push_back(line);
    return CBasicVariable(1);
}

// Handles this thread's messages until done() holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

inline std::string SnapshotPath(const char* name)
{
    std::filesystem::path dir = ORVA_SNAPSHOT_DIR;
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// Runs a script in an interpreter that has note() registered; boxes are recorded as RunScript does.
inline basictest::Shown RunWithNotes(const std::string& script, bool continueAfterError = false,
                                     const char* name = "t.bas")
{
    basictest::Root();
    basictest::WriteFile(name, script);
    basictest::Shown shown;
    basictest::CBoxRecorder rec(shown, continueAfterError);
    Notes().clear();
    COrvaBasic basic;
    basic.AddCustomFunction(L"note", Note, 0);
    basic.SetStepLimit(200000);
    std::wstring path = L"\\" + DevicePath::Utf8ToWide(name);
    EXPECT_TRUE(basic.ExecuteProgram(path.c_str()));
    return shown;
}
} // namespace scripttest
