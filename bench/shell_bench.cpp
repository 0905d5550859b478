// Start-up of the program to its first painted frame with a project of 100,000 points (10,000
// line features of 10 points and 5 attribute values each), beside opening the same project into a
// document alone. The start-up runs the application's initialisation as the program does: the
// settings, the main frame with its command bars, the view with the map control, the project named
// on the command line, and one paint of the main window and its children (the map draws every
// feature). Modal windows are answered at once; the GPS is switched off in the settings.
#include "BenchRoot.h"
#include "UdfBenchProject.h"

#include "shell/CMainFrame.h"
#include "shell/COrvaFieldApp.h"
#include "shell/ShellMain.h"

#include "core/FileApi.h"
#include "core/Registry.h"
#include "project/COrvaFieldDoc.h"
#include "project/ProjectApp.h"
#include "ui/TestDriver.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{
constexpr int kFeatures = 10000;
constexpr int kPointsPerFeature = 10;
constexpr int kValuesPerFeature = 5;

const std::string& Root()
{
    return BenchDeviceRoot("shell");
}

// The project in the data folder; its size in bytes.
size_t MakeProject()
{
    static size_t size = 0;
    if (size)
        return size;
    const std::filesystem::path folder = std::filesystem::path(Root()) / "Built-in Storage" / "ORVA";
    std::filesystem::create_directories(folder);
    size = WriteBenchProject((folder / "bench.udf").string(), kFeatures, kPointsPerFeature, kValuesPerFeature,
                             L"0,0,1,2,3,4,45.3000,-75.0000,9,10,11,12,5,14,17,16,0");
    return size;
}

void Prepare()
{
    Root();
    MakeProject();
    static bool done = false;
    if (done)
        return;
    done = true;
    InstallShellServices();
    CTestDriver::Arm();
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_CURRENT_USER, L"Software\\Kelvanestromveldish\\ORVA Varira\\Persist", 0, nullptr, 0,
                   KEY_ALL_ACCESS, nullptr, &key, nullptr);
    const DWORD one = 1;
    RegSetValueEx(key, L"Been here", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegSetValueEx(key, L"NoGps", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(key);
}

void CloseProgram(COrvaFieldApp& app)
{
    for (POSITION pos = app.GetFirstDocTemplatePosition(); pos;)
        app.GetNextDocTemplate(pos)->CloseAllDocuments(TRUE);
    if (app.m_pMainWnd && ::IsWindow(app.m_pMainWnd->m_hWnd))
        app.m_pMainWnd->DestroyWindow();
    app.m_pMainWnd = nullptr;
    ::UnregisterClass(app.m_WindowClassName, app.m_hInstance);
    CTestDriver::DispatchPending();
}

void BM_StartupToFirstPaint(benchmark::State& state)
{
    Prepare();
    const size_t size = MakeProject();
    for (auto _ : state)
    {
        auto app = std::make_unique<COrvaFieldApp>();
        app->AttachToCurrentThread();
        app->m_arguments = {CString(L"bench.udf")};
        if (!app->InitInstance() || !app->GetActiveDoc() ||
            app->GetActiveDoc()->GetPointCount() != kFeatures * kPointsPerFeature)
        {
            state.SkipWithError("start-up did not open the project");
            break;
        }
        // The first frame: every pending message handled and the main window with its children
        // painted.
        CTestDriver::DispatchPending();
        app->m_pMainWnd->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        state.PauseTiming();
        CloseProgram(*app);
        app.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.counters["points"] = kFeatures * kPointsPerFeature;
}
BENCHMARK(BM_StartupToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenDocumentAlone(benchmark::State& state)
{
    Prepare();
    const size_t size = MakeProject();
    CProjectApp& project = GetProjectApp();
    project.m_strDataFolder = L"\\Built-in Storage\\ORVA\\";
    for (auto _ : state)
    {
        COrvaFieldDoc doc;
        if (!doc.OnOpenDocument(L"\\Built-in Storage\\ORVA\\bench.udf") ||
            doc.GetPointCount() != kFeatures * kPointsPerFeature)
        {
            state.SkipWithError("open failed");
            break;
        }
        state.PauseTiming();
        doc.DeleteContents();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_OpenDocumentAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
