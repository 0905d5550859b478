// The program's script functions fuzzed from script text: each input is a script run by the real
// program, started headless as at start-up (application, main frame, view and a new project in
// the data folder), in an interpreter with all of the program's script functions registered and a
// bounded number of statements. Modal windows close at once and the interpreter's error boxes are
// answered, so that scripts go on past their errors. Each input gets a device root, a registry and
// a program of its own. Waits last a millisecond and serial ports lead nowhere (HarmlessScripts.h).
#include "FreshRoot.h"
#include "HarmlessScripts.h"

#include "scripthost/CScriptHost.h"
#include "shell/CMainFrame.h"
#include "shell/COrvaFieldApp.h"
#include "shell/COrvaFieldView.h"
#include "shell/ShellMain.h"
#include "shell/ShellServices.h"

#include "basic/COrvaBasic.h"
#include "core/DevicePath.h"
#include "core/Registry.h"
#include "geometry/CTextFile.h"
#include "project/COrvaFieldDoc.h"
#include "project/ProjectApp.h"
#include "res/ShellRes.h"
#include "ui/MessageBox.h"
#include "ui/TestDriver.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>

// The GPS library and the foundation each have a class named CPreciseTimer (the library keeps its
// own copy); linked into one program, the sanitizer reports the two vtables as one symbol defined
// twice.
extern "C" const char* __asan_default_options()
{
    return "detect_odr_violation=0";
}

namespace
{
// Start-up as far as an open, empty project, as the program makes it.
std::unique_ptr<COrvaFieldApp> StartProgram()
{
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {
    }
    ShellServices() = CShellServices();
    ShellServices().showSettingsDialog = [](bool) { return IDOK; };
    InstallShellServices();
    auto app = std::make_unique<COrvaFieldApp>();
    app->AttachToCurrentThread();
    app->SetRegistryKey(L"Kelvanestromveldish");
    if (!app->RegisterWindowClass())
        std::abort();
    app->InitDataFolders();
    app->LoadStdProfileSettings(4);
    app->LoadSettings();
    app->AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(COrvaFieldDoc),
                                               RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(COrvaFieldView)));
    GetProjectApp().m_bOpening = true;
    app->CWinApp::OnFileNew();
    GetProjectApp().m_bOpening = false;
    if (!app->GetMainFrame())
        std::abort();
    app->GetMainFrame()->RecalcLayout();
    app->GetMainFrame()->SetForegroundWindow();
    const CString project = app->m_DataFolder + L"fuzz.udf";
    GetProjectApp().chooseNewProjectFile = [project](const CString&, const CString&, CString& chosen)
    {
        chosen = project;
        return true;
    };
    app->OnFileNew();
    return app;
}

void EndProgram(std::unique_ptr<COrvaFieldApp> app)
{
    EndEmbeddedProgram(app);
    GetProjectApp().m_strProjectPath.Empty();
    GetProjectApp().chooseNewProjectFile = nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 16 * 1024)
        return 0;
    PointSerialPortsNowhere();
    const FreshRoot root("scripthost");
    // Sockets of other programs' windows in a private folder of this input.
    std::filesystem::create_directories(root.Path() / ".run");
    std::filesystem::permissions(root.Path() / ".run", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", (root.Path() / ".run").c_str(), 1);
    RegReloadStore();
    CTestDriver::Reset();
    CTestDriver::Arm();
    AnswerScriptErrorBoxes();
    std::unique_ptr<COrvaFieldApp> app = StartProgram();
    const CString script = app->m_DataFolder + L"fuzz.bas";
    {
        std::filesystem::path host;
        if (DevicePath::ToHost(script, host))
        {
            std::ofstream out(host, std::ios::binary);
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
    }
    {
        COrvaBasic basic;
        basic.SetStepLimit(300);
        RegisterScriptFunctions(&basic);
        try
        {
            basic.ExecuteProgram(script);
            // Handlers the script set up hear an event once more, as from the program.
            CBasicVariable value(1);
            COrvaBasic::SendEvent(L"OnTimer", &value);
        }
        catch (CException* e)
        {
            e->Delete();
        }
    }
    EndProgram(std::move(app));
    CTestDriver::Reset();
    return 0;
}
