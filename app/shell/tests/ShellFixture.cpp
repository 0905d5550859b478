// The headless program of the shell's tests.
#include "ShellTestUtil.h"
#include "TestPaths.h"

#include "ui/ModalLoops.h"

#include "basemap/CBasemap.h"
#include "foundation/CLongOperationProgress.h"
#include "foundation/CProgressDlg.h"
#include "gps/CGPSEngine.h"

#include "logging/CLoggedDataDlgs.h"
#include "logging/CSelectFeatureToLogDlg.h"
#include "mapcontrol/CMapControl.h"
#include "project/CFeatureFile.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "project/CUdfFile.h"
#include "project/CUdfProjectRecord.h"
#include "res/AttributesRes.h"
#include "res/LoggingRes.h"
#include "res/MapToolsRes.h"
#include "ui/Controls.h"
#include "res/FoundationRes.h"
#include "shell/HookCensus.h"

#include "core/DevicePath.h"
#include "core/FileApi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <filesystem>
#include <cstdlib>
#include <fstream>

// Runs the program inside the test process and works its dialogs. SetUp gives each test a private
// device root, an empty profile and a new application object; StartFrame then brings up just the
// main window, StartProgram the whole start-up, and TearDown checks the hooks and ends the
// program. Helpers that use dialogs register their answers with CTestDriver first and send the
// command after, because a modal command returns only once its dialogs are answered. Other helpers
// log points, call host tools such as ogr2ogr, wait for basemap drawing and turn a project file
// into text that tests can compare.
bool LogPointInto(COrvaFieldDoc& doc, CLogFeature& feature, double latDeg, double lonDeg, unsigned time)
{
    // Records hold angles in radians, so a latitude of 45 degrees is stored as about 0.785398.
    constexpr double kRadians = 3.14159265358979323846 / 180.0;
    CUdfOwner<CUdfPointRecord> point = MakeUdfRecord<CUdfPointRecord>();
    point->m_dLatitude = latDeg * kRadians;
    point->m_dLongitude = lonDeg * kRadians;
    point->m_tTime = time;
    if (!doc.LogPosition(feature, std::move(point), true))
        return false;
    // Reached only when the point was logged: the target leaves the mode 1 that NewFeatureToLog
    // set and names this feature. A refused point leaves the target as it was.
    doc.m_LogTarget.m_nMode = 2;
    doc.m_LogTarget.m_pFeature = feature.Get();
    return true;
}

// Only registers the answer; the choice is made later, when a command opens the dialog. The lambda
// keeps the bare pointer, so the text must live until then, as a string literal does.
void AnswerFeatureTypeToLog(const wchar_t* type)
{
    CTestDriver::OnDialog(IDD_SELECT_FEATURE,
                          [type](CWnd* w)
                          {
                              auto* dlg = static_cast<CSelectFeatureToLogDlg*>(w);
                              dlg->m_TabCtrl.SelectPage(0);
                              EXPECT_TRUE(dlg->m_AllPage.m_List.SelectFeatureTypeByName(type));
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
}

// The new feature is held by the returned handle alone and nothing is added to the document here;
// LogPointInto does the logging. Reset comes before the mode is set, so that nothing of an earlier
// target is carried into the new one.
CLogFeature NewFeatureToLog(COrvaFieldDoc& doc, const wchar_t* name, int kind)
{
    CUdfOwner<CUdfFeatureRecord> feature = MakeUdfRecord<CUdfFeatureRecord>();
    feature->m_strName = name;
    feature->m_nKind = kind;
    doc.m_LogTarget.Reset();
    doc.m_LogTarget.m_nMode = 1;
    return CLogFeature(std::move(feature));
}

// Error output is joined to the listing, so a failed ogrinfo shows its message in the text a test
// prints. The quotes keep a path with blanks as one argument.
std::string OgrInfoListing(const std::string& hostPath)
{
    std::string out;
    if (FILE* p = ::popen(("ogrinfo -ro -q -al '" + hostPath + "' 2>&1").c_str(), "r"))
    {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, p))
            out += buffer;
        ::pclose(p);
    }
    return out;
}

std::string HostPath(const CString& device)
{
    // Names are looked up as the handheld does: an existing file or folder in other letters is
    // the one meant.
    std::filesystem::path host;
    return DevicePath::ToHost(device, host) ? host.string() : std::string();
}

// The name must end in a dot and three letters, since four characters are cut off: "roads.shp"
// gives "roads.geojson" and "roads.prj". The result is false when ogr2ogr fails or is not
// installed.
bool MakeShapefile(const CString& shp, const std::string& geojson)
{
    const std::string host = HostPath(shp);
    const std::string json = host.substr(0, host.size() - 4) + ".geojson";
    // The temporary stream is closed at the end of this statement, so the text is fully on disk
    // before ogr2ogr reads it.
    std::ofstream(json) << geojson;
    if (std::system(("ogr2ogr -f 'ESRI Shapefile' '" + host + "' '" + json + "' > /dev/null 2>&1").c_str()) !=
        0)
        return false;
    // Without its .prj the shapefile names no coordinate system. The result is ignored, because
    // ogr2ogr need not have written one.
    std::remove((host.substr(0, host.size() - 4) + ".prj").c_str());
    return true;
}

namespace
{
// Holding bare pointers is enough, since type_info objects last as long as the program. A null
// entry stands for a hook that was not set.
std::vector<const std::type_info*>& InstalledHooks()
{
    static std::vector<const std::type_info*> installed;
    return installed;
}
} // namespace

// Must run after InstallShellServices and before the test body, as this list is what
// ExpectProgramHooksKept compares with.
void RememberProgramHooks()
{
    InstalledHooks().clear();
    for (const CHookCensusEntry& hook : ProgramHookCensus())
        InstalledHooks().push_back(hook.target());
}

void ExpectProgramHooksKept()
{
    const std::vector<CHookCensusEntry>& census = ProgramHookCensus();
    const std::vector<const std::type_info*>& installed = InstalledHooks();
    for (size_t i = 0; i < census.size() && i < installed.size(); ++i)
    {
        const std::type_info* now = census[i].target();
        // Equal pointers cover a hook that was empty and still is. Otherwise the type_info objects
        // are compared by value, because one type may have more than one such object.
        const bool same = now == installed[i] || (now && installed[i] && *now == *installed[i]);
        EXPECT_TRUE(same) << "the test replaced the program's hook " << census[i].owner
                          << "::" << census[i].name;
    }
}

void ShellFixture::SetUp()
{
    // Never the user's own device root, also when the tests are run by hand.
    UsePrivateRoot();
    // The main window of an earlier test posted its quit message when it went away; a modal loop
    // of this test would take it as the end of the program.
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {
    }
    // And the boxes an earlier test posted and left unopened.
    AfxDiscardPostedCalls();
    CTestDriver::Reset();
    CTestDriver::Arm();
    // Has to follow UsePrivateRoot, or the profile deleted would be that of the user's own device
    // root.
    DeleteProfile();
    // The services are global, so they are put back to their defaults before installing; what an
    // earlier test assigned is then gone.
    ShellServices() = CShellServices();
    InstallShellServices();
    RememberProgramHooks();
    app = std::make_unique<COrvaFieldApp>();
    app->AttachToCurrentThread();
    // Settings are stored under this key. A test that makes a second application object must set
    // the same key to read what the first one saved.
    app->SetRegistryKey(L"Kelvanestromveldish");
}

void ShellFixture::CloseProgram()
{
    EndEmbeddedProgram(app);
}

void ShellFixture::TearDown()
{
    // Checked before the program is closed, so that a hook changed by the closing is not blamed on
    // the test.
    ExpectProgramHooksKept();
    // What no handler answered, for the reader of a failed test.
    for (const std::wstring& window : CTestDriver::Unanswered())
        std::fprintf(stderr, "unanswered: %s\n", DevicePath::WideToUtf8(window).c_str());
    CloseProgram();
    // The project settings outlive the application object, so the path would otherwise reach the
    // next test.
    GetProjectApp().m_strProjectPath.Empty();
    CTestDriver::Reset();
}

// Needs no dialog answers, as InitInstance is not run. The data folders are found before the
// settings are loaded, because an empty "FileDir" keeps the folder already found.
void ShellFixture::StartFrame()
{
    ASSERT_TRUE(app->RegisterWindowClass());
    app->InitDataFolders();
    app->LoadStdProfileSettings(4);
    app->LoadSettings();
    app->AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(COrvaFieldDoc),
                                               RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(COrvaFieldView)));
    // The qualified call takes the framework's OnFileNew, which makes the document, frame and view
    // from the one template; the program's own command would ask for a file name. The flag is on
    // for this call alone.
    GetProjectApp().m_bOpening = true;
    app->CWinApp::OnFileNew();
    GetProjectApp().m_bOpening = false;
    ASSERT_NE(app->GetMainFrame(), nullptr);
    app->GetMainFrame()->RecalcLayout();
    // Message boxes take the foreground window as their owner.
    app->GetMainFrame()->SetForegroundWindow();
}

void ShellFixture::StartProgram()
{
    // Written to the store and not to m_NoGps, since loading the settings sets that member from
    // the store.
    app->WriteProfileInt(L"Persist", L"NoGps", 1);
    // Other runs of the program on this machine are no concern of this one.
    app->m_pszRunningName = nullptr;
    auto cancel = [](CWnd* w)
    {
        if (auto* d = dynamic_cast<CDialog*>(w))
            d->EndDialog(IDCANCEL);
    };
    // The first start shows Settings once; the start dialog may come again after a project closes.
    CTestDriver::OnDialog(IDD_SETTINGS, cancel, 1);
    CTestDriver::OnDialog(IDD_STARTUP, cancel, 0);
    ASSERT_TRUE(app->InitInstance());
}

namespace
{
// A timer callback gets no pointer of the caller's, so it finds the waiting object here. There is
// one slot, so only one CancelProgressAt can be in use at a time.
CancelProgressAt* g_progressCancel = nullptr;
constexpr UINT_PTR kProgressLookTimer = 0x7E57;

// Looks at the progress display (the dialog the timer was set on) between the action's steps, and
// taps its Cancel once the bar has come far enough.
void LookAtProgress(HWND hWnd, UINT, UINT_PTR id, DWORD)
{
    CancelProgressAt* cancel = g_progressCancel;
    auto* dlg = dynamic_cast<CProgressDlg*>(CWnd::FromHandlePermanent(hWnd));
    if (!cancel || cancel->m_bPressed || !dlg)
    {
        ::KillTimer(hWnd, id);
        return;
    }
    CString caption;
    dlg->GetWindowText(caption);
    // Leaves the timer running, so the next tick looks again. With 50 asked for, a tick at 30
    // waits and one at 55 presses Cancel and records 55.
    if (caption != cancel->m_strTitle.c_str() || dlg->m_nPercent < cancel->m_nPercent)
        return;
    ::KillTimer(hWnd, id);
    // Everything is recorded, and the timer stopped, before the button is pressed, because the
    // press may close the dialog or let further messages run.
    cancel->m_bPressed = true;
    cancel->m_nPressedAt = dlg->m_nPercent;
    cancel->m_strMessage = CTestDriver::GetText(dlg, IDC_PROGRESS_MESSAGE);
    CTestDriver::PressButton(dlg, IDCANCEL);
}
} // namespace

// The old delay is saved in the initialiser, before the body sets zero, and the destructor puts it
// back; nested objects therefore restore in the right order.
ProgressShownAtOnce::ProgressShownAtOnce() : m_Saved(CLongOperationProgress::ShowAfter())
{
    CLongOperationProgress::SetShowAfter(std::chrono::milliseconds(0));
}

ProgressShownAtOnce::~ProgressShownAtOnce()
{
    CLongOperationProgress::SetShowAfter(m_Saved);
}

// Must be created before the action starts and outlive it. The action holds the thread, so the
// dialog is watched by a timer whose ticks come whenever the action lets messages through.
CancelProgressAt::CancelProgressAt(const wchar_t* title, int percent) : m_strTitle(title), m_nPercent(percent)
{
    g_progressCancel = this;
    CTestDriver::OnModeless(
        IDD_PROGRESS, [](CWnd* w) { ::SetTimer(w->m_hWnd, kProgressLookTimer, 1, LookAtProgress); }, 0);
}

CancelProgressAt::~CancelProgressAt()
{
    // A timer still running finds the null pointer at its next tick and ends itself.
    g_progressCancel = nullptr;
}

bool ShellFixture::NewProject(const CString& name)
{
    // File > New asks for the file in the file dialog, then shows the new project's Settings. A
    // file of an earlier test of the same process goes first, so that no overwrite question comes.
    const CString path = app->m_DataFolder + name;
    ::DeleteFile(path);
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [path](CWnd* w)
                          {
                              // To the top folder, then the path below it.
                              CTestDriver::SetText(w, IDC_FILE_NAME, L"\\");
                              CTestDriver::PressButton(w, IDC_FILE_OK);
                              // The first step already went to the top folder, so the leading
                              // backslash is dropped: "\Data\a.udf" is typed as "Data\a.udf".
                              CTestDriver::SetText(w, IDC_FILE_NAME, path.Mid(1));
                              CTestDriver::PressButton(w, IDC_FILE_OK);
                          });
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [](CWnd* w)
                          {
                              // The project keeps the settings it starts with.
                              if (auto* d = dynamic_cast<CDialog*>(w))
                                  d->EndDialog(IDCANCEL);
                          });
    app->OnFileNew();
    // The command returns nothing, so success is read from the state it leaves: a project, its
    // document and an open file.
    return app->IsProjectOpen() && app->GetActiveDoc() && app->GetActiveDoc()->m_UdfFile.IsOpen();
}

COrvaFieldView* ShellFixture::View() const
{
    return dynamic_cast<COrvaFieldView*>(app->GetMainFrame()->GetActiveView());
}

// The caller reads the count before asking for the draw. A higher count alone is not enough: with
// 3 before and 4 now, the pass that ended may have drawn an older view, so the picture must be
// current too.
bool BasemapPassEnded(CBasemap& basemap, int before, std::chrono::seconds limit)
{
    return PumpUntil(
        [&] { return basemap.m_CompletionsPosted.load() > before && basemap.IsPictureCurrent(); }, limit);
}

bool BasemapDrawnOn(CWnd& map, CBasemap& basemap)
{
    map.Invalidate(FALSE);
    map.UpdateWindow();
    // Read after the repaint and before the request; read any later, a quick pass could already be
    // counted and the wait would run to its limit.
    const int before = basemap.m_CompletionsPosted.load();
    basemap.RequestDraw();
    if (!BasemapPassEnded(basemap, before, std::chrono::seconds(20)))
        return false;
    for (int quiet = 0; quiet < 10; ++quiet) // a pass asked for meanwhile ends too
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        CTestDriver::DispatchPending();
        // Ten quiet looks in a row, about 300 ms, end the loop. Drawing seen sets the counter to 0
        // and the loop step makes it 1, so nine more quiet looks must follow.
        if (basemap.IsDrawing())
            quiet = 0;
    }
    return true;
}

// Unlike OgrInfoListing this drops error output, so a command that fails silently and one that
// prints nothing both give an empty string.
std::string HostCommandOutput(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r"))
    {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p))
            out += buffer;
        ::pclose(p);
    }
    return out;
}

bool HostHasTool(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

void PlaceProgramCatalogue()
{
    wchar_t module[260] = {};
    GetModuleFileName(nullptr, module, 260);
    CString catalogue(module);
    // The catalogue goes into the program's own folder: "\Program Files\X\x.exe" gives "\Program
    // Files\X\ProjCsBD.BIN".
    catalogue = catalogue.Left(catalogue.ReverseFind(L'\\')) + L"\\ProjCsBD.BIN";
    std::filesystem::path host;
    ASSERT_TRUE(DevicePath::ToHost(catalogue, host));
    std::filesystem::create_directories(host.parent_path());
    std::filesystem::copy_file(ORVA_PROJCSBD, host, std::filesystem::copy_options::overwrite_existing);
}

// Returns 1e300 for fewer than two vertices. Neighbouring vertices must differ, because the
// squared segment length is a divisor.
double DistanceToPolyline(double x, double y, const std::vector<std::pair<double, double>>& line)
{
    double best = 1e300;
    for (size_t i = 1; i < line.size(); ++i)
    {
        const double ax = line[i - 1].first, ay = line[i - 1].second;
        const double dx = line[i].first - ax, dy = line[i].second - ay;
        // The clamp keeps the nearest point on the segment. For (0,0) to (10,0) and the point
        // (13,4), 130/100 = 1.3 becomes 1, so the distance is measured to the end point and is 5.
        const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        best = std::min(best, std::hypot(x - (ax + t * dx), y - (ay + t * dy)));
    }
    return best;
}

// Gives the feature the command added, still held by the document, or null when a step failed or
// nothing was added. The feature file in the data folder is replaced by one whose only type is the
// area "Zone", which the buffer is then logged as.
const CUdfFeatureRecord* ShellFixture::BufferBothSides(CUdfFeatureRecord* line, const wchar_t* width,
                                                       const CString& feaFile, CString* unitCaption)
{
    COrvaFieldDoc* doc = app->GetActiveDoc();
    CMapControl* map = View()->GetMap();
    if (!doc || !map)
        return nullptr;
    CTestDriver::DispatchPending();
    map->UpdateWindow();
    if (!map->HighlightFeature(line))
        return nullptr;
    {
        CFeatureFile fea;
        CFeatureTypeMap types;
        auto* zone = new CFeatureType;
        zone->m_strName = L"Zone";
        zone->m_nKind = UDF_KIND_AREA;
        types.SetAt(L"ZONE", zone);
        fea.SetFeatures(types);
        fea.SetFeatureOrder({L"Zone"});
        const bool written = fea.Write(app->m_DataFolder + feaFile);
        // Comes before the check of the write, so that the type made with new is released on both
        // ways out.
        types.DeleteAll();
        if (!written)
            return nullptr;
        // The name has to be set before the side files are loaded, as the loading goes by it.
        GetProjectApp().m_strFeatureFile = feaFile;
        doc->LoadProjectSideFiles(true, false);
    }
    AnswerFeatureTypeToLog(L"Zone");
    CTestDriver::OnDialog(IDD_ATTRIBUTES, [](CWnd* w) { w->SendMessage(WM_COMMAND, IDOK, 0); });
    // The command does not hand back what it made, so the ids present beforehand are kept and the
    // first one not among them is taken as the buffer.
    std::set<CFeatureId> before;
    for (auto& entry : doc->m_Features)
        before.insert(entry.first);
    // Capturing by reference works because the dialog runs inside the SendMessage below, while the
    // locals still exist.
    CTestDriver::OnDialog(IDD_MT_BUFFER,
                          [&](CWnd* w)
                          {
                              if (unitCaption)
                                  w->GetDlgItemText(IDC_MT_BUFFER_UNITS, *unitCaption);
                              w->SetDlgItemText(IDC_MT_BUFFER_WIDTH, width);
                              auto* type = static_cast<CComboBox*>(w->GetDlgItem(IDC_MT_BUFFER_TYPE));
                              for (int i = 0; i < type->GetCount(); ++i)
                                  if (type->GetItemData(i) == IDS_MT_BUFFER_BOTH_LINE)
                                      type->SetCurSel(i);
                              CTestDriver::PressButton(w, IDC_MT_CREATE_BUFFER);
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    View()->SendMessage(WM_COMMAND, ID_BUFFER, 0);
    for (auto& entry : doc->m_Features)
        if (!before.count(entry.first))
            return entry.second;
    return nullptr;
}

// The two dialogs are nested: pressing Select in the first opens the list answered by the second
// handler, and the press returns when that list has closed. The length and area are therefore read
// after the choice.
void ShellFixture::MeasureTheOnlyFeature(CString& length, CString* area)
{
    CTestDriver::OnDialog(IDD_LENGTH_AREA,
                          [&](CWnd* w)
                          {
                              CTestDriver::PressButton(w, IDC_LA_SELECT);
                              w->GetDlgItemText(IDC_LA_LENGTH, length);
                              if (area)
                                  w->GetDlgItemText(IDC_LA_AREA2, *area);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    CTestDriver::OnDialog(IDD_LOGGED_ITEMS,
                          [&](CWnd* w)
                          {
                              auto* items = static_cast<CLoggedItemsDlg*>(w);
                              ASSERT_EQ(items->m_List.m_Items.size(), 1u);
                              items->m_List.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    View()->SendMessage(WM_COMMAND, ID_LENGTH_AREA, 0);
}

// Reads a copy, so the project may stay open in the program. Each record gives one line starting
// with type, status and size, and equal texts mean equal content as far as it is printed.
std::string ProjectContent(const std::filesystem::path& host)
{
    const std::filesystem::path copy = host.string() + ".read";
    std::error_code ec;
    std::filesystem::copy_file(host, copy, std::filesystem::copy_options::overwrite_existing, ec);
    std::wstring device;
    if (ec || !DevicePath::ToDevice(copy, device))
        return "unreadable";
    CUdfFile file;
    if (!file.Open(device.c_str(), false) || !file.SeekFirstRecord())
        return "unreadable";
    std::ostringstream out;
    for (;;)
    {
        CUdfOwner<CUdfRecord> r = file.ReadNextRecord(true);
        if (!r)
            break;
        // Only the low eight bits of the status are printed: 0x0102 shows as 2.
        out << r->m_nType << ':' << (r->m_nStatus & 0xFF) << ':' << r->GetSize(r->m_nVersion);
        if (r->m_nType == UDF_RECORD_POINT)
        {
            const auto* p = static_cast<const CUdfPointRecord*>(r.get());
            // The stream prints six significant digits, so 0.78539816 radians appears as 0.785398;
            // positions a few metres apart can give the same text.
            out << ':' << p->GetFeatureId() << '/' << p->m_nPointId << '@' << p->m_dLatitude << ','
                << p->m_dLongitude << ',' << p->m_dHeight;
        }
        if (r->m_nType == UDF_RECORD_FEATURE)
            out << ':' << static_cast<const CUdfFeatureRecord*>(r.get())->GetId();
        if (r->m_nType == UDF_RECORD_PROJECT)
            out << ':'
                << DevicePath::WideToUtf8(
                       static_cast<const CUdfProjectRecord*>(r.get())->m_strUserName.GetString());
        out << '\n';
    }
    // A null record ends the loop both at the end of the file and at an error; the error code
    // tells them apart, and the records read before the damage stay in the text.
    if (file.GetError() != UDF_ERROR_NORMAL_EOF)
        out << "damaged " << file.GetError();
    // A copy opened to be read: a close that fails loses nothing.
    static_cast<void>(file.Close());
    std::filesystem::remove(copy, ec);
    return out.str();
}

// Sets members only and opens no port; loading the settings afterwards would replace those that
// are stored.
void ShellFixture::ReceiverOnPort(int port)
{
    app->m_ShowStatusLine = true;
    app->m_CoordSys = 0;
    app->m_NoGps = false;
    app->m_GpsEngine.m_bEmulate = false;
    app->m_ReceiverBrand = L"Garmin 17-N";
    app->m_ReceiverPort = port;
}
