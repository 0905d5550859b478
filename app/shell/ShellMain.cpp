#include "shell/ShellMain.h"

#include "shell/CMainFrame.h"
#include "shell/COrvaFieldApp.h"
#include "shell/ShellDialogs.h"

#include "ui/ModalLoops.h"
#include "ui/TestDriver.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
std::atomic<bool> g_shotTaken{false};
}

// Saves the screen picture (the main window with its children) and closes the program.
LRESULT ShellTakeScreenshot(CMainFrame* frame, const std::string& path)
{
    CTestDriver::DispatchPending();
    const BOOL ok = CTestDriver::SaveSnapshot(frame, path.c_str());
    std::fprintf(stderr, ok ? "orvafield: screenshot saved to %s\n" : "orvafield: could not save %s\n",
                 path.c_str());
    g_shotTaken = ok != FALSE;
    frame->PostMessage(WM_CLOSE, 0, 0);
    return 0;
}

int RunOrvaField(int argc, char** argv, const ShellRunOptions& options)
{
    InstallShellServices();
    // The end of the desktop session closes the program as its close button does: the settings
    // are saved on the way out.
    AfxCloseOnSessionEnd();
    COrvaFieldApp app;
    app.m_strScreenshot = options.screenshot;
    app.m_dScreenshotSeconds = options.seconds;
    if (!options.screenshot.empty())
        CTestDriver::Arm();
    const int code = AfxWinMain(argc, argv);
    if (!options.screenshot.empty() && !g_shotTaken)
        return code == 0 ? 3 : code;
    return code;
}

void EndEmbeddedProgram(std::unique_ptr<COrvaFieldApp>& app)
{
    if (!app)
        return;
    // As the program's exit does: a splash whose time has not run out yet goes with the program.
    CloseSplash();
    for (POSITION pos = app->GetFirstDocTemplatePosition(); pos;)
        app->GetNextDocTemplate(pos)->CloseAllDocuments(TRUE);
    if (app->m_pMainWnd && ::IsWindow(app->m_pMainWnd->m_hWnd))
        app->m_pMainWnd->DestroyWindow();
    app->m_pMainWnd = nullptr;
    if (app->m_ClassRegistered)
        ::UnregisterClass(app->m_WindowClassName, app->m_hInstance);
    app.reset();
}
