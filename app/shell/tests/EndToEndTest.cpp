// The program end to end, headless, from a fresh device root: start-up with the first-run
// Settings answered, a new project from the start dialog, GPS emulation playing a generated walk,
// "Log a Point" three times, a line by interval and an area through the logging operations, quit;
// then a second start of the real program reopens the project and saves its screen, and the
// project reader reads the features, points and values back.
#include "TestPaths.h"
#include "ProcessUtil.h"
#include "ShellTestUtil.h"

#include "project/COrvaFieldDoc.h"

#include "shell/DemoData.h"

#include "core/FileApi.h"

#include "project/CUdfAttributeRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/FoundationRes.h"
#include "res/LoggingRes.h"
#include "logging/CLogDlg.h"

#include <filesystem>
#include <vector>

namespace
{
struct Fix
{
    double lat = 0, lon = 0, height = 0;
    int quality = 0;
};

// The view's fix once it differs from the previous one.
bool NextFix(COrvaFieldView* view, Fix& fix)
{
    const Fix previous = fix;
    return PumpUntil(
        [&] {
            return view->GetLastFix(fix.lat, fix.lon, fix.height, fix.quality) &&
                   (fix.lat != previous.lat || fix.lon != previous.lon);
        },
        std::chrono::seconds(20));
}

CLogFeature NewFeature(const wchar_t* name, int kind, const wchar_t* attribute, const wchar_t* text,
                       double number, int valueKind)
{
    CLogFeature f(MakeUdfRecord<CUdfFeatureRecord>());
    f->m_strName = name;
    f->m_nKind = kind;
    auto* v = new CUdfAttributeRecord;
    v->m_strName = attribute;
    v->m_nValueKind = valueKind;
    v->m_strValue = text;
    v->m_dValue = number;
    f->m_Attributes.AddTail(v);
    return f;
}

} // namespace

TEST_F(ShellFixture, FreshRootToReopenedProjectOnTheMap)
{
    // The walk plays from the program folder's emulation log.
    const CString log = L"\\Built-in Storage\\e2e-walk.log";
    ::CreateDirectory(L"\\Built-in Storage", nullptr);
    ASSERT_TRUE(WriteDemoEmulationLog(log, 47.6, -122.33));
    app->WriteProfileInt(L"Persist", L"Emulation", 1);
    app->WriteProfileString(L"Persist", L"EmulFile", log);
    app->WriteProfileString(L"Persist", L"RecvBrand", L"Other");

    // Each Settings dialog notes whether the new project's file had been chosen when it opened.
    std::vector<bool> settingsAfterFile;
    bool fileChosen = false;
    CTestDriver::OnDialog(
        IDD_SETTINGS, [&](CWnd* w) { settingsAfterFile.push_back(fileChosen), EndModal(w, IDCANCEL); }, 0);
    CTestDriver::OnDialog(IDD_STARTUP, [](CWnd* w) { CTestDriver::PressButton(w, IDC_STARTUP_NEW); });
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [&](CWnd* w)
                          {
                              CTestDriver::SetText(w, IDC_FILE_NAME, L"e2e.udf");
                              CTestDriver::PressButton(w, IDC_FILE_OK);
                              fileChosen = true;
                          });
    CTestDriver::OnDialog(IDD_MESSAGEBOX, [](CWnd* w) { EndModal(w, IDOK); }, 0);

    ASSERT_TRUE(app->InitInstance());
    EXPECT_EQ(app->GetProfileInt(L"Persist", L"Been here", 0), 1u);
    // The start dialog's "Create a new project..." reaches File > New through the frame.
    ASSERT_TRUE(PumpUntil([&] { return app->IsProjectOpen(); }, std::chrono::seconds(20)));
    // The first-run Settings came before the new project's own, which followed its file.
    EXPECT_EQ(settingsAfterFile, (std::vector<bool>{false, true}));
    COrvaFieldDoc* doc = app->GetActiveDoc();
    COrvaFieldView* view = View();
    ASSERT_TRUE(doc && view);
    const CString path = doc->m_UdfFile.m_strPath;

    // Three points through Log a Point: no feature type or values asked, the Log dialog averages
    // the emulated fixes and Log Now logs the point (no offset).
    app->m_AskForAttributes = false;
    app->m_AskForPointName = false;
    app->m_DgpsOnly = false; // the emulated fixes are uncorrected
    int logged = 0;
    CTestDriver::OnDialog(IDD_LOG,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CLogDlg*>(w);
                              PumpUntil([&] { return dlg->m_Averager.m_nEpochsAveraged >= 2; },
                                        std::chrono::seconds(20));
                              CTestDriver::PressButton(w, IDC_LOG_NOW);
                              ++logged;
                              if (::IsWindow(w->m_hWnd) && ::IsWindowVisible(w->m_hWnd))
                                  CTestDriver::PressButton(w, IDC_LOG_CANCEL);
                          },
                          0);
    CTestDriver::OnDialog(IDD_POINT_OFFSET, [](CWnd* w) { CTestDriver::PressButton(w, IDC_OFFSET_OK); }, 0);
    Fix fix;
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(NextFix(view, fix)) << "no GPS fix from the emulation log";
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
    }
    EXPECT_EQ(logged, 3);
    EXPECT_EQ(doc->GetPointCount(), 3u);
    // A line by interval: a new point at each new fix.
    doc->m_LogTarget.Reset();
    doc->m_LogTarget.m_nMode = 1;
    CLogFeature line = NewFeature(L"Path", UDF_KIND_LINE, L"Surface", L"Gravel", 0, UDF_VALUE_TEXT);
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(NextFix(view, fix));
        ASSERT_NE(app->LogPointToFeature(line, fix.lat, fix.lon, fix.height, 0, L"", 0, 1, fix.quality, i == 3, true,
                                         0, 0),
                  nullptr);
        doc->m_LogTarget.m_pFeature = line.Get();
        doc->m_LogTarget.m_nMode = 2;
    }
    EXPECT_TRUE(doc->EndFeature(line.Get()));
    doc->m_LogTarget.Reset();
    doc->m_LogTarget.m_nMode = 1;
    CLogFeature area = NewFeature(L"Pond", UDF_KIND_AREA, L"Depth", L"", 2.5, UDF_VALUE_NUMBER);
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(NextFix(view, fix));
        ASSERT_NE(app->LogPointToFeature(area, fix.lat, fix.lon, fix.height, 0, L"", 0, 1, fix.quality, true, true, 0, 0),
                  nullptr);
    }
    EXPECT_TRUE(doc->EndFeature(area.Get()));
    doc->m_LogTarget.Reset();
    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    EXPECT_TRUE(CTestDriver::SaveSnapshot(app->GetMainFrame(), ORVA_SNAPSHOT_DIR "/shell_e2e_logged.png"));

    // Quit.
    app->ExitInstance();
    for (POSITION pos = app->GetFirstDocTemplatePosition(); pos;)
        app->GetNextDocTemplate(pos)->CloseAllDocuments(TRUE);
    if (app->m_pMainWnd && ::IsWindow(app->m_pMainWnd->m_hWnd))
        app->m_pMainWnd->DestroyWindow();
    app->m_pMainWnd = nullptr;
    ::UnregisterClass(app->m_WindowClassName, app->m_hInstance);
    app.reset();
    RegFlushKey(HKEY_CURRENT_USER);

    // Second start: the real program reopens the project named on its command line.
    ChildEnv env = MakeChildEnv("e2e");
    env.root = std::getenv("ORVA_ROOT") ? std::getenv("ORVA_ROOT") : env.root;
    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    const std::string shot = ORVA_SNAPSHOT_DIR "/shell_e2e_reopened.png";
    std::filesystem::remove(shot);
    const std::string err = env.runtime + "/../program.err";
    Child second(env, {ORVAFIELD_EXE, "--screenshot=" + shot, "--seconds=4", "e2e.UDF"}, err);
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.Wait(std::chrono::seconds(120)), 0) << ReadText(err);
    EXPECT_TRUE(std::filesystem::exists(shot));
    env.root.clear();
    RemoveChildEnv(env);

    // The project reader gives back every feature with its points and values.
    GetProjectApp().m_strProjectPath = path;
    COrvaFieldDoc back;
    ASSERT_TRUE(back.ReadProject());
    int points = 0, lines = 0, areas = 0;
    for (const auto& [id, f] : back.m_Features)
    {
        if (f->m_nKind == UDF_KIND_POINT)
        {
            ++points;
            EXPECT_EQ(f->m_Points.GetCount(), 1);
        }
        else if (f->m_nKind == UDF_KIND_LINE)
        {
            ++lines;
            EXPECT_EQ(f->m_strName, CString(L"Path"));
            EXPECT_EQ(f->m_Points.GetCount(), 4);
            ASSERT_EQ(f->m_Attributes.GetCount(), 1);
            EXPECT_EQ(f->m_Attributes.GetHead()->m_strValue, CString(L"Gravel"));
        }
        else
        {
            ++areas;
            EXPECT_EQ(f->m_Points.GetCount(), 4);
            ASSERT_EQ(f->m_Attributes.GetCount(), 1);
            EXPECT_DOUBLE_EQ(f->m_Attributes.GetHead()->m_dValue, 2.5);
        }
    }
    EXPECT_EQ(points, 3);
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(areas, 1);
}
