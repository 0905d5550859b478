// Files the application object reads, each in the real program started headless as at start-up
// (application, main frame with its mode bar and menu, view and an empty document), in a device
// root, registry and program of its own for each input. The first byte chooses the file, the
// rest is the file:
//   0: a post-processing file of "$STA" lines, read by COrvaFieldApp::ReadCorrectedPositions;
//   1: a post-processing dBASE table (".dbf"), read by the same function;
//   2: the customisation file "startup.stg" of the program folder, applied to the menu as
//      start-up applies it (COrvaFieldApp::ApplyStartupFile), then the scripts menu built.
// Message boxes and the field-assignment dialog close at once (armed test driver).
#include "FreshRoot.h"

#include "shell/CMainFrame.h"
#include "shell/COrvaFieldApp.h"
#include "shell/COrvaFieldView.h"
#include "shell/PostProcessing.h"
#include "shell/ShellMain.h"
#include "shell/ShellServices.h"

#include "core/DevicePath.h"
#include "core/Registry.h"
#include "geometry/CTextFile.h"
#include "project/COrvaFieldDoc.h"
#include "project/ProjectApp.h"
#include "res/ShellRes.h"
#include "ui/TestDriver.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
// Start-up as far as the menu is built: the application, its main frame and an empty document.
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
    CMainFrame* frame = app->GetMainFrame();
    if (!frame)
        std::abort();
    frame->RecalcLayout();
    frame->m_ModeBar.LoadLayout();
    return app;
}

void WriteDeviceFile(const CString& device, const std::uint8_t* data, std::size_t size)
{
    std::filesystem::path host;
    if (!DevicePath::ToHost(device, host))
        std::abort();
    std::filesystem::create_directories(host.parent_path());
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 16))
        return 0;
    const int kind = data[0] % 3;
    ++data;
    --size;
    const FreshRoot root("shell_files");
    // Sockets of other programs' windows in a private folder of this input.
    std::filesystem::create_directories(root.Path() / ".run");
    std::filesystem::permissions(root.Path() / ".run", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", (root.Path() / ".run").c_str(), 1);
    RegReloadStore();
    CTestDriver::Reset();
    CTestDriver::Arm();
    const bool unicodeText = CTextFile::IsUNICODEDefault();
    std::unique_ptr<COrvaFieldApp> app = StartProgram();
    if (kind == 2)
    {
        WriteDeviceFile(app->m_ProgramFolder + L"startup.stg", data, size);
        app->ApplyStartupFile();
        if (!app->m_ViewOnly)
            app->BuildScriptsMenu();
        app->GetMainFrame()->RemoveStartupMenuItems();
    }
    else
    {
        const CString path = app->m_DataFolder + (kind == 0 ? L"corrected.txt" : L"corrected.dbf");
        WriteDeviceFile(path, data, size);
        CCorrectedPositions positions;
        app->ReadCorrectedPositions(path, positions);
    }
    EndEmbeddedProgram(app);
    GetProjectApp().m_strProjectPath.Empty();
    // The text mode is the process's: the next input starts with the one this started with.
    if (unicodeText)
        CTextFile::SetUNICODE();
    else
        CTextFile::SetASCII();
    CTestDriver::Reset();
    return 0;
}
