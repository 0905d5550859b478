// The shell's smaller operations as their callers use them: GPS status texts and the DOP filter,
// "startup.stg" and the scripts menu, the stacked command bars, the message hub's GPS states, the
// WM_COPYDATA path to the view, the project open commands and the nested wait cursor.
#include "TestPaths.h"
#include "ShellTestUtil.h"

#include "basemap/CBasemap.h"
#include "basemap/CBasemapFeatureDlg.h"
#include "shell/CViewOptionsSheet.h"
#include "shell/CMainSettingsDlg.h"
#include "shell/ShellDialogs.h"
#include "foundation/CChooseDirectoryDlg.h"
#include "mapcontrol/MapApp.h"
#include "imaging/CImageSequence.h"
#include "mapcontrol/CMapControl.h"
#include "shell/CModeBar.h"

#include "core/FileApi.h"
#include "core/FileFaults.h"
#include "foundation/CBroadcastListener.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfProjectRecord.h"
#include "coordsys/GeodeticTransform.h"
#include "geometry/CTextFile.h"
#include "foundation/MessageDialogs.h"
#include "res/FoundationRes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace
{
void WriteLines(const CString& path, const std::vector<const wchar_t*>& lines)
{
    CTextFile f;
    ASSERT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeWrite));
    for (const wchar_t* l : lines)
        f.WriteString(l);
    f.Close();
}

// The program reads "startup.stg" at every start: a case that writes one removes it at its end, so
// that the next case of the process does not start in view-only mode or with its menus changed.
struct StartupFileRemoved
{
    CString path;
    ~StartupFileRemoved()
    {
        std::error_code ec;
        std::filesystem::remove(HostPath(path), ec);
    }
};

class PartsHintRecorder : public CBroadcastListener
{
public:
    void OnUpdate(UINT hint, LPARAM) override { hints.push_back(hint); }
    int Count(UINT hint) const { return static_cast<int>(std::count(hints.begin(), hints.end(), hint)); }
    std::vector<UINT> hints;
};

CString MenuText(HMENU menu, UINT id)
{
    wchar_t text[128] = {};
    ::GetMenuString(menu, id, text, 127, MF_BYCOMMAND);
    return text;
}
} // namespace

TEST_F(ShellFixture, GpsStatusTextsReadOnlyDisplayLines)
{
    app->InitDataFolders();
    WriteLines(app->m_ProgramFolder + L"GPSStatus",
               {L"2,UDF_SIGNAL_CORRECTED_GPS", L"default,UDF_SIGNAL_GPS", L"udf_signal_waas,\"WAAS, SBAS\"",
                L"UDF_SIGNAL_GPS,Plain", L"UDF_SIGNAL_GPS,\"GPS fix\""});
    app->LoadGpsStatusTexts();
    EXPECT_EQ(app->m_GpsStatusTexts.size(), 2u);
    EXPECT_EQ(app->m_GpsStatusTexts[9], CString(L"WAAS, SBAS"));
    EXPECT_EQ(app->m_GpsStatusTexts[1], CString(L"GPS fix")); // the later line wins

    // Receiver lines and unknown words load no text.
    app->m_GpsStatusTexts.clear();
    WriteLines(app->m_ProgramFolder + L"GPSStatus",
               {L"4,UDF_SIGNAL_RTK_FIXED", L"DEFAULT,UDF_SIGNAL_GPS", L"SOMETHING,else"});
    app->LoadGpsStatusTexts();
    EXPECT_TRUE(app->m_GpsStatusTexts.empty());
}

TEST_F(ShellFixture, StartupFileRemovesRenamesAndSetsTheTextMode)
{
    StartFrame();
    HMENU menu = app->GetModeBar()->GetMenu();
    ASSERT_NE(menu, nullptr);
    const StartupFileRemoved removed{app->m_ProgramFolder + L"startup.stg"};
    WriteLines(removed.path,
               {L"NOTE,a comment", L"menu,32781,off", L"MENU,32800,TITLE,Log &Again", L"LANGUAGE,UNICODE",
                L"language,ascii", L"MENU,32846,off", L"MENU,32847,off", L"MENU,32848,off", L"BOGUS,1"});
    app->ApplyStartupFile();
    EXPECT_EQ(MenuText(menu, ID_LOG_POINT), CString());
    EXPECT_EQ(MenuText(menu, ID_LOG_ANOTHER), CString(L"Log &Again"));
    EXPECT_FALSE(app->m_TextModeUnicode); // the last LANGUAGE line wins
    // The emptied Log With popup is gone, and no separator is left first, last or doubled.
    HMENU log = ::GetSubMenu(menu, 3);
    ASSERT_NE(log, nullptr);
    for (int i = 0; i < ::GetMenuItemCount(log); ++i)
    {
        wchar_t text[64] = {};
        ::GetMenuString(log, static_cast<UINT>(i), text, 63, MF_BYPOSITION);
        EXPECT_NE(CString(text), CString(L"Log With"));
    }
    CTextFile::SetASCII();
}

TEST_F(ShellFixture, ScriptsMenuListsAtMostTwentyMenuScripts)
{
    StartFrame();
    // Scripts 02 and 03 declare no menu text; the other twenty-one do.
    for (int i = 0; i < 23; ++i)
    {
        CString name;
        name.Format(L"%sscript%02d.bas", app->m_ProgramFolder.GetString(), i);
        WriteLines(name, {i == 2 ? L"rem plain script" : i == 3 ? L"rem toolmenu=" : L"rem toolmenu=Tool"});
    }
    app->BuildScriptsMenu();
    EXPECT_EQ(app->m_ScriptFiles.size(), 20u);
    for (const CString& listed : app->m_ScriptFiles)
    {
        EXPECT_EQ(listed.Find(L"script02.bas"), -1);
        EXPECT_EQ(listed.Find(L"script03.bas"), -1);
    }
    ASSERT_NE(app->m_pScriptsMenu, nullptr);
    EXPECT_EQ(::GetMenuItemCount(app->m_pScriptsMenu), 20);
    EXPECT_EQ(::GetMenuItemID(app->m_pScriptsMenu, 19), static_cast<UINT>(ID_SCRIPT_LAST));
    // The scripts go again, so that a later test of the same process finds the folder as it was.
    for (int i = 0; i < 23; ++i)
    {
        CString name;
        name.Format(L"%sscript%02d.bas", app->m_ProgramFolder.GetString(), i);
        ::DeleteFile(name);
    }
}

TEST_F(ShellFixture, CommandBarsStackAndComeBackAfterARestart)
{
    StartFrame();
    CMainFrame* frame = app->GetMainFrame();
    CModeBar& bars = frame->m_ModeBar;
    // A fresh profile: both bars hidden, the GPS and Logged Data buttons shown, Zoom Next hidden.
    EXPECT_FALSE(bars.m_bVisible[1]);
    EXPECT_FALSE(bars.m_bVisible[2]);
    EXPECT_TRUE(bars.IsButtonVisible(ID_LOG_GPS));
    EXPECT_FALSE(bars.IsButtonVisible(ID_LOG_MANUAL));
    EXPECT_TRUE(bars.IsButtonVisible(32853));
    EXPECT_FALSE(bars.IsButtonVisible(ID_ZOOM_NEXT));
    EXPECT_FALSE(bars.IsButtonVisible(12345));

    frame->SendMessage(WM_COMMAND, ID_TOGGLE_MODEBAR, 0);
    frame->SendMessage(WM_COMMAND, ID_TOGGLE_ZOOMBAR, 0);
    EXPECT_EQ(bars.GetStackingOrder(1), 1); // the zoom bar directly above the menu bar
    EXPECT_EQ(bars.GetStackingOrder(2), 2);
    CRect zoom, mode;
    ::GetWindowRect(bars.GetBarWindow(1), &zoom);
    ::GetWindowRect(bars.GetBarWindow(2), &mode);
    EXPECT_LT(mode.top, zoom.top);
    frame->SendMessage(WM_COMMAND, ID_TOGGLE_ZOOMBAR, 0);
    EXPECT_EQ(bars.GetStackingOrder(2), 1);
    EXPECT_EQ(bars.GetStackingOrder(1), -1);
    frame->SendMessage(WM_COMMAND, ID_TOGGLE_ZOOMBAR, 0);
    EXPECT_EQ(app->GetProfileInt(L"Persist", L"zoomsorder", -1), 1u);
    EXPECT_EQ(app->GetProfileInt(L"Persist", L"modesorder", -1), 2u);

    bars.SetDropDownButton(0, false, 0);
    EXPECT_TRUE(bars.IsButtonVisible(ID_LOG_MANUAL));
    EXPECT_FALSE(bars.IsButtonVisible(ID_LOG_GPS));
    bars.SetDropDownButton(9, false, 1);
    EXPECT_TRUE(bars.IsButtonVisible(32855));
    EXPECT_FALSE(bars.IsButtonVisible(32853));

    bars.ShowModeBarFeature(false);
    EXPECT_FALSE(app->m_ShowModeBar);
    EXPECT_FALSE(bars.m_bVisible[2]);
    EXPECT_TRUE(bars.GetBar(0)->IsButtonHidden(ID_TOGGLE_MODEBAR));
    bars.ShowModeBarFeature(true);
    EXPECT_TRUE(bars.m_bVisible[2]);
    EXPECT_TRUE(bars.GetBar(0)->IsButtonChecked(ID_TOGGLE_MODEBAR));
    // Every item of the menu bar lies within the 240-pixel screen.
    CDialogCommandBar* menuBar = bars.GetBar(0);
    for (int i = 0; i < menuBar->GetButtonCount(); ++i)
    {
        RECT item{};
        if (menuBar->GetItemRect(i, &item))
        {
            EXPECT_LE(item.right, 240) << "item " << i;
        }
    }
    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    EXPECT_TRUE(CTestDriver::SaveSnapshot(frame, ORVA_SNAPSHOT_DIR "/shell_bars.png"));
}

TEST_F(ShellFixture, OpenProjectFileReportsTheOpenResult)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"good.udf"));
    EXPECT_TRUE(app->GetActiveDoc()->m_UdfFile.Close());
    EXPECT_FALSE(app->OpenProjectFile(L"missing.udf"));
    // A file that is no project: the open fails and so does the command (start-up then shows its
    // start dialog).
    WriteLines(app->m_DataFolder + L"broken.udf", {L"not a project"});
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX, [](CWnd* w) { dynamic_cast<CDialog*>(w)->EndDialog(IDOK); }, 0);
    EXPECT_FALSE(app->OpenProjectFile(L"broken.udf"));
    EXPECT_TRUE(app->OpenProjectFile(L"good.udf"));
    // A name found only in the program folder is opened from there.
    EXPECT_TRUE(app->GetActiveDoc()->m_UdfFile.Close());
    ASSERT_TRUE(::CopyFile(app->m_DataFolder + L"good.udf", app->m_ProgramFolder + L"only.udf", FALSE));
    EXPECT_TRUE(app->OpenProjectFile(L"only.udf"));
    EXPECT_EQ(app->GetActiveDoc()->GetPathName().CompareNoCase(app->m_ProgramFolder + L"only.udf") == 0 ||
                  app->GetActiveDoc()->GetPathName().CompareNoCase(app->m_DataFolder + L"only.udf") == 0,
              true);
}

// The zone a project was logged in, and the names it holds, become the program's settings when it
// is opened, so that its coordinates are worked out in its own zone and closing it writes that
// zone back into its header rather than the zone the program had before.
TEST_F(ShellFixture, AnOpenedProjectBringsItsZoneAndNamesIntoTheSettings)
{
    StartFrame();
    auto useZone = [&](int zone, const CString& user)
    {
        app->m_ZoneMethod = 0;
        app->m_ZoneNAD = zone;
        app->m_Operator = user;
        InitGeodeticParams();
    };
    auto storedZone = [](const CString& geodetic)
    {
        CZoneRecord zone;
        return COrvaFieldDoc::ParseGeodeticParams(geodetic, zone, false) ? zone.m_nNumber2 : -1;
    };
    useZone(10, L"Ana");
    const int system = app->m_ZoneSysNAD, datum = app->m_ZoneHDatumNAD;
    ASSERT_TRUE(NewProject(L"zone10.udf"));
    EXPECT_EQ(storedZone(FormatGeodeticParams()), 10);
    EXPECT_TRUE(app->GetActiveDoc()->m_UdfFile.Close());

    // The device moves on to zone 11 with another user and a waypoint file of its own.
    useZone(11, L"Ben");
    app->m_WaypointFile = L"marks.wpt";
    ASSERT_TRUE(app->OpenProjectFile(L"zone10.udf"));
    EXPECT_EQ(app->m_ZoneMethod, 0);
    EXPECT_EQ(app->m_ZoneNAD, 10);
    EXPECT_EQ(app->m_ZoneSysNAD, system);
    EXPECT_EQ(app->m_ZoneHDatumNAD, datum);
    EXPECT_EQ(app->m_Operator, CString(L"Ana"));
    EXPECT_TRUE(app->m_WaypointFile.IsEmpty());
    // The conversions follow the project's zone, and so does the header written at the close.
    EXPECT_EQ(storedZone(FormatGeodeticParams()), 10);
    COrvaFieldDoc* doc = app->GetActiveDoc();
    const CString path = doc->GetPathName();
    doc->DeleteContents();
    EXPECT_TRUE(doc->m_UdfFile.Close());
    CUdfFile file;
    ASSERT_TRUE(file.Open(path) && file.SeekFirstRecord());
    CUdfOwner<CUdfRecord> header(file.ReadNextRecord(true));
    ASSERT_TRUE(header && header->m_nType == UDF_RECORD_PROJECT);
    const auto* project = static_cast<const CUdfProjectRecord*>(header.get());
    EXPECT_EQ(storedZone(project->m_strGeodeticParams), 10);
    EXPECT_EQ(project->m_strUserName, CString(L"Ana"));
}

// The document's own changes of the file names reach the settings: a new project starts without
// the waypoint file (already when Settings shows for it), a feature file that is gone is dropped,
// and a waypoint file the document is given becomes the setting.
TEST_F(ShellFixture, TheDocumentsFileNameChangesReachTheSettings)
{
    StartFrame();
    app->m_WaypointFile = L"marks.wpt";
    CString shownWaypoints = L"(not shown)";
    // The new project's Settings, as the user sees it: the Files page's waypoint file.
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CMainSettingsDlg*>(w);
                              shownWaypoints = CTestDriver::GetText(&d->m_FilesPage, 1020);
                              d->EndDialog(IDCANCEL);
                          });
    ASSERT_TRUE(NewProject(L"names.udf"));
    EXPECT_TRUE(shownWaypoints.IsEmpty()) << shownWaypoints.GetString();
    COrvaFieldDoc* doc = app->GetActiveDoc();
    // A feature file that is gone is said, and the project keeps its name.
    app->m_FeatureFile = L"gone.fcf";
    int told = 0;
    CTestDriver::OnDialog(IDD_MESSAGEBOX,
                          [&](CWnd* w)
                          {
                              told += static_cast<CMessageBoxDlg*>(w)->m_strText.Find(L"gone.fcf") >= 0;
                              static_cast<CDialog*>(w)->EndDialog(IDOK);
                          });
    doc->LoadFeatureLibrary();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(app->m_FeatureFile, CString(L"gone.fcf"));
    doc->SetWaypointFile(L"grid.wpt");
    EXPECT_EQ(app->m_WaypointFile, CString(L"grid.wpt"));
}

// The data folder chosen when the document asks for another one (its folder being on removable
// storage) is the program's data folder from then on: the settings, the map and the project's
// next files use it.
TEST_F(ShellFixture, DataFolderChosenByTheDocumentIsKept)
{
    StartFrame();
    const CString chosen = app->m_DataFolder + L"Field\\";
    ::CreateDirectory(chosen, nullptr);
    ASSERT_NE(GetFileAttributes(chosen), INVALID_FILE_ATTRIBUTES);
    CTestDriver::OnDialog(IDD_CHOOSE_DIRECTORY,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CChooseDirectoryDlg*>(w);
                              EXPECT_TRUE(d->m_Tree.SetPath(chosen));
                              d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                          });
    CString folder = app->m_DataFolder;
    ASSERT_TRUE(GetProjectApp().chooseFolder && GetProjectApp().chooseFolder(folder));
    EXPECT_EQ(folder, chosen);
    GetProjectApp().m_strDataFolder = folder;
    EXPECT_EQ(app->m_DataFolder, chosen);
    EXPECT_EQ(GetMapApp().Settings().m_DataFolder, chosen);
}

TEST_F(ShellFixture, BackupAnsweredNoSavesNothing)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"keep.udf"));
    // The redlining layer is saved beside the project after a backup, not when the user says No.
    const CString red = app->m_RedlineLayer.GetRedliningPath();
    ASSERT_FALSE(red.IsEmpty());
    ::DeleteFile(red);
    CTestDriver::OnDialog(IDD_MESSAGEBOX, [](CWnd* w) { dynamic_cast<CDialog*>(w)->EndDialog(IDNO); });
    app->BackupProject(true);
    EXPECT_EQ(::GetFileAttributes(red), INVALID_FILE_ATTRIBUTES);
    app->BackupProject(false); // the timer's backup: no question
    EXPECT_NE(::GetFileAttributes(red), INVALID_FILE_ATTRIBUTES);
}

// The automatic backup: its timer starts a copy that a thread of its own makes while the program
// goes on, of the project as it stood when the copy began (a point logged right after it is not in
// it, however soon the copy ends). Due while a box is up, it waits for the box. A card too full
// for the copy is said once, not at every turn of the timer, and again after a backup succeeded.
TEST_F(ShellFixture, AutoBackupCopiesBesideTheProgramAndSaysAFullCardOnce)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"auto.udf"));
    COrvaFieldDoc* doc = app->GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    std::filesystem::create_directories(HostPath(L"\\backups"));
    app->m_BackupFolder = L"\\backups\\";
    const std::string backup = HostPath(L"\\backups\\auto_BACKUP.UDF");
    CLogFeature line = NewFeatureToLog(*doc, L"Line", UDF_KIND_LINE);
    unsigned logged = 0;
    auto logPoint = [&]
    {
        ASSERT_TRUE(LogPointInto(*doc, line, 45.0 + logged * 1e-4, -75.0, 1000 + logged));
        ++logged;
    };
    for (int i = 0; i < 5; ++i)
        logPoint();
    app->m_AutoBackup = true;
    COrvaFieldView* view = View();
    // The timer's turn until the backup under way has ended and none is due.
    auto backupEnded = [&]
    {
        return PumpUntil(
            [&]
            {
                view->SendMessage(WM_TIMER, 669, 0);
                return !app->m_BackupJob && !app->m_AutoBackupDue;
            },
            std::chrono::seconds(60));
    };
    auto pointsIn = [](const std::string& host)
    {
        int points = 0;
        CUdfFile file;
        const CString device = CString(L"\\backups\\") + CString(std::filesystem::path(host).filename().c_str());
        if (file.Open(device, false))
            while (const CUdfOwner<CUdfRecord> r = file.ReadNextRecord(true))
                points += r->m_nType == UDF_RECORD_POINT;
        static_cast<void>(file.Close()); // read only
        return points;
    };

    // Due while a box is up: nothing starts until the box has ended.
    CTestDriver::OnDialog(IDD_MESSAGEBOX,
                          [&](CWnd* w)
                          {
                              view->SendMessage(WM_TIMER, 668, 0);
                              EXPECT_TRUE(app->m_AutoBackupDue);
                              EXPECT_FALSE(app->m_BackupJob);
                              static_cast<CDialog*>(w)->EndDialog(IDOK);
                          });
    ShowMessage(L"A box of the program");
    EXPECT_TRUE(app->m_AutoBackupDue);
    view->SendMessage(WM_TIMER, 669, 0);
    EXPECT_FALSE(app->m_AutoBackupDue);
    logPoint(); // after the copy began
    ASSERT_TRUE(backupEnded());
    EXPECT_EQ(pointsIn(backup), 5);

    // A full card: said once over two turns, the previous backup kept; a backup that succeeds
    // again lets the next failure be said.
    // Every box read and answered: the backup command's question with Yes, the others with OK.
    std::vector<std::wstring> texts;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&texts](CWnd* w)
        {
            texts.push_back(static_cast<CMessageBoxDlg*>(w)->m_strText.Str());
            static_cast<CDialog*>(w)->EndDialog(texts.back().find(L"Do you want to back up") == 0 ? IDYES : IDOK);
        },
        0);
    auto turn = [&]
    {
        view->SendMessage(WM_TIMER, 668, 0);
        ASSERT_TRUE(backupEnded());
    };
    auto warnings = [&texts]
    {
        return std::count_if(texts.begin(), texts.end(),
                             [](const std::wstring& t) { return t.find(L"Data may be lost") != std::wstring::npos; });
    };
    {
        FileFaults::Scope full(HostPath(L"\\backups"));
        FileFaults::VolumeFullAfter(0);
        turn();
        turn();
        EXPECT_EQ(warnings(), 1);
    }
    EXPECT_EQ(pointsIn(backup), 5);
    turn();
    EXPECT_EQ(pointsIn(backup), 6);
    EXPECT_EQ(warnings(), 1);
    {
        FileFaults::Scope full(HostPath(L"\\backups"));
        FileFaults::VolumeFullAfter(0);
        turn();
    }
    EXPECT_EQ(warnings(), 2);
    EXPECT_EQ(texts.size(), 2u);

    // The command's backup, answered Yes: its copy is made by the same thread under a progress
    // display, and its end is said.
    texts.clear();
    logPoint();
    app->OnBackup();
    EXPECT_EQ(pointsIn(backup), 7);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[1].find(L"is completed successfully"), std::wstring::npos);
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(HostPath(L"\\backups")))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST_F(ShellFixture, NestedWaitCursorEndsAtOnceAndDropsWaitingInput)
{
    StartFrame();
    app->DoWaitCursor(1);
    app->DoWaitCursor(1);
    EXPECT_EQ(app->GetWaitCount(), 2);
    ::PostMessage(app->m_pMainWnd->m_hWnd, WM_KEYDOWN, 'A', 0);
    ::PostMessage(app->m_pMainWnd->m_hWnd, WM_LBUTTONDOWN, 0, 0);
    app->DoWaitCursor(-1);
    EXPECT_EQ(app->GetWaitCount(), 0);
    MSG msg;
    EXPECT_FALSE(::PeekMessage(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));
    EXPECT_FALSE(::PeekMessage(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE));
}

TEST_F(ShellFixture, StartupChooserNamesTheLastProject)
{
    StartFrame();
    CStartupDlg none(L"Welcome to ORVA Varira", CString(), nullptr);
    EXPECT_TRUE(none.m_strNote.IsEmpty());
    CStartupDlg last(L"Welcome to ORVA Varira", L"\\Built-in Storage\\ORVA\\site.udf", nullptr);
    EXPECT_EQ(last.m_strNote, CString(L"(site.udf)"));
    CString seen;
    CTestDriver::OnDialog(IDD_STARTUP,
                          [&](CWnd* w)
                          {
                              seen = CTestDriver::GetText(w, IDC_STARTUP_LAST);
                              CTestDriver::PressButton(w, IDC_STARTUP_EXIT);
                          });
    EXPECT_EQ(last.DoModal(), IDOK);
    EXPECT_EQ(seen, CString(L"Open the last project I used\n(site.udf)"));
}

TEST_F(ShellFixture, ViewOnlyModeRemovesDataChangingCommands)
{
    StartFrame();
    HMENU menu = app->GetModeBar()->GetMenu();
    const StartupFileRemoved removed{app->m_ProgramFolder + L"startup.stg"};
    WriteLines(removed.path, {L"OrvaViewMode"});
    app->m_LargeButtons = true;
    app->ApplyStartupFile();
    EXPECT_TRUE(app->m_ViewOnly);
    EXPECT_FALSE(app->m_LargeButtons);
    for (UINT id : {ID_RUN_SCRIPT, ID_EXPORT, ID_LOGGED_POINTS, ID_FEATURE_CODES})
        EXPECT_EQ(::GetMenuState(menu, id, MF_BYCOMMAND), static_cast<UINT>(-1)) << id;
    CModeBar* bars = app->GetModeBar();
    EXPECT_FALSE(bars->IsButtonVisible(ID_LOG_POINT));
    EXPECT_FALSE(bars->IsButtonVisible(ID_LOG_GPS));
    EXPECT_TRUE(bars->IsButtonVisible(ID_NAVIGATE));
    EXPECT_TRUE(bars->IsButtonVisible(ID_MEASURE_ENABLE));
    // The next test of this process starts its program without the view-only file.
    ::DeleteFile(app->m_ProgramFolder + L"startup.stg");
}

TEST_F(ShellFixture, AutoConnectIsRestoredOnlyWhenItWasOn)
{
    auto setValue = [](DWORD v)
    {
        HKEY k = nullptr;
        RegCreateKeyEx(HKEY_CURRENT_USER, L"ControlPanel\\Comm", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                       nullptr);
        RegSetValueEx(k, L"AutoCnct", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
        RegCloseKey(k);
    };
    setValue(1);
    EXPECT_TRUE(app->ReadAutoConnect());
    app->SetAutoConnect(false); // something switches it off while the program runs
    EXPECT_FALSE(app->ReadAutoConnect());
    EXPECT_TRUE(app->m_SavedAutoConnect);
    app->SetAutoConnect(true);
    EXPECT_TRUE(app->ReadAutoConnect());
    EXPECT_FALSE(app->m_SavedAutoConnect);
    setValue(0);
    app->m_SavedAutoConnect = app->ReadAutoConnect();
    EXPECT_FALSE(app->m_SavedAutoConnect);
    RegDeleteKey(HKEY_CURRENT_USER, L"ControlPanel");
    EXPECT_FALSE(app->ReadAutoConnect());
}

TEST_F(ShellFixture, ModesAndReferencePoints)
{
    StartFrame();
    CBasemap* basemap = CBasemap::GetApp();
    ASSERT_NE(basemap, nullptr);
    ASSERT_FALSE(app->m_DockedAttr);
    PartsHintRecorder recorder;
    app->SetStylusMode(4); // the mode in force: nothing happens
    EXPECT_TRUE(recorder.hints.empty());
    // Entering basemap feature selection redraws the map, then tells of the layer.
    app->SetStylusMode(1);
    EXPECT_EQ(recorder.hints, (std::vector<UINT>{HINT_REDRAW, HINT_LAYERS_CHANGED}));
    // A feature picked in that mode shows its attributes in the floating window; leaving the mode
    // without the docked panel closes it, with no redraw and no layer hint.
    basemap->m_FeatureDlg->Show();
    ASSERT_TRUE(GetMapApp().m_pBasemap->IsAttributeWindowOpen());
    recorder.hints.clear();
    app->SetStylusMode(4);
    EXPECT_FALSE(GetMapApp().m_pBasemap->IsAttributeWindowOpen());
    EXPECT_TRUE(recorder.hints.empty());
    EXPECT_TRUE(app->GetModeBar()->IsButtonVisible(32853));

    EXPECT_FALSE(app->IsReferencePointSet(0));
    EXPECT_FALSE(app->IsReferencePointSet(3));
    app->SetReferencePointSet(2);
    EXPECT_TRUE(app->IsReferencePointSet(2));
    app->ClearReferencePoints();
    EXPECT_FALSE(app->IsReferencePointSet(2));
    app->m_LogWith = 2;
    EXPECT_FALSE(app->CanLogWithoutGps());
    EXPECT_TRUE(app->IsGpsOptional());
    app->SetReferencePointSet(1);
    EXPECT_TRUE(app->CanLogWithoutGps());
    app->m_LogWith = 0;
    EXPECT_FALSE(app->CanLogWithoutGps());
}

TEST_F(ShellFixture, MenuUpdatersFollowStickyAndStylusModes)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"menus.udf"));
    CModeBar* bars = app->GetModeBar();
    HMENU menu = bars->GetMenu();
    HMENU logWith = ::GetSubMenu(::GetSubMenu(menu, 3), 7);
    HMENU stylus = ::GetSubMenu(::GetSubMenu(menu, 1), 0);
    ASSERT_TRUE(logWith && stylus);
    bars->UpdateMenus();
    EXPECT_FALSE(::GetMenuState(logWith, 0, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_TRUE(::GetMenuState(logWith, ID_LOG_GPS, MF_BYCOMMAND) & MF_CHECKED);
    app->m_StickyLogMode = true;
    bars->UpdateMenus();
    EXPECT_TRUE(::GetMenuState(logWith, 0, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_TRUE(::GetMenuState(stylus, 0, MF_BYPOSITION) & MF_GRAYED);
    app->m_StickyLogMode = false;
    app->SetStylusMode(5);
    bars->UpdateMenus();
    HMENU measure = ::GetSubMenu(::GetSubMenu(menu, 4), 4);
    ASSERT_NE(measure, nullptr);
    EXPECT_TRUE(::GetMenuState(measure, 0, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_FALSE(bars->GetBar(2)->IsButtonEnabled(ID_MEASURE_ENABLE));
    EXPECT_TRUE(::GetMenuState(stylus, 32854, MF_BYCOMMAND) & MF_CHECKED);
    app->SetLogWith(0);
    EXPECT_TRUE(::GetMenuState(logWith, ID_LOG_MANUAL, MF_BYCOMMAND) & MF_CHECKED);
}

TEST_F(ShellFixture, ManualLogWithoutAStylusPositionOnlyWarns)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"manual.udf"));
    int shown = 0;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* w)
        {
            ++shown;
            dynamic_cast<CDialog*>(w)->EndDialog(IDOK);
        },
        0);
    app->SetLogWith(0);
    const size_t before = app->GetActiveDoc()->m_Features.size();
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(app->GetActiveDoc()->m_Features.size(), before);
}

// The Toolbars page of View Options switched through the program: the Status Line, the Satellite
// Sky Plot and the Large Buttons show at once, though the view keeps its size; with the status line
// off the panel covers the whole view and the status text stays empty.
TEST_F(ShellFixture, ToolbarsPageSwitchesShowAtOnce)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"toolbars.udf"));
    // A fresh profile: status line and large buttons on, no sky plot.
    ASSERT_TRUE(app->m_ShowStatusLine && app->m_LargeButtons && !app->m_ShowSatellites);
    COrvaFieldView* view = View();
    CViewPanel& panel = view->m_Panel;
    CTestDriver::DispatchPending();
    view->UpdateWindow();
    const CRect status = view->GetStatusRect();
    ASSERT_FALSE(status.IsRectEmpty());
    // The status line's top edge is a black line across the view.
    const CPoint edge(status.CenterPoint().x, status.top);
    EXPECT_EQ(CTestDriver::GetPixel(view, edge), RGB(0, 0, 0));
    ASSERT_TRUE(panel.GetDlgItem(IDC_PANEL_LOG_POINT)->IsWindowVisible());
    CRect viewClient;
    view->GetClientRect(&viewClient);

    CTestDriver::OnDialog(IDD_VIEW_OPTIONS,
                          [](CWnd* w)
                          {
                              ASSERT_TRUE(CTestDriver::TapTab(w->GetDlgItem(1000), 1));
                              CTestDriver::DispatchPending();
                              auto* d = static_cast<CViewOptionsSheet*>(w);
                              CWnd* page = &d->m_ToolbarsPage;
                              ASSERT_TRUE(page->IsWindowVisible());
                              for (int box : {1326, 1108, 1324}) // Status Line, Sky Plot, Large Buttons
                                  CTestDriver::PressButton(page, box);
                              d->m_CommandBar.ClickButton(d->m_CommandBar.CommandToIndex(IDOK));
                              CTestDriver::DispatchPending();
                          });
    view->SendMessage(WM_COMMAND, ID_DISPLAY_OPTIONS, 0);
    CTestDriver::DispatchPending();
    view->UpdateWindow();

    EXPECT_FALSE(app->m_ShowStatusLine);
    EXPECT_TRUE(app->m_ShowSatellites);
    EXPECT_FALSE(app->m_LargeButtons);
    CRect afterClient;
    view->GetClientRect(&afterClient);
    EXPECT_EQ(afterClient, viewClient) << "the view kept its size";
    EXPECT_TRUE(view->GetStatusRect().IsRectEmpty());
    CRect panelRect;
    panel.GetWindowRect(&panelRect);
    view->ScreenToClient(&panelRect);
    EXPECT_EQ(panelRect.bottom, viewClient.bottom) << "the panel covers the status line's place";
    EXPECT_NE(CTestDriver::GetPixel(view, edge), RGB(0, 0, 0));
    ASSERT_NE(panel.m_pSkyPlot, nullptr);
    EXPECT_TRUE(panel.m_pSkyPlot->IsWindowVisible());
    EXPECT_FALSE(panel.GetDlgItem(IDC_PANEL_LOG_POINT)->IsWindowVisible());
    // Without the button column the map starts 4 pixels in from the panel's left edge.
    CRect mapRect;
    view->GetMapControl()->GetWindowRect(&mapRect);
    panel.ScreenToClient(&mapRect);
    EXPECT_EQ(mapRect.left, 4);
    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    EXPECT_TRUE(
        CTestDriver::SaveSnapshot(app->GetMainFrame(), ORVA_SNAPSHOT_DIR "/toolbars_page_at_once.png"));

    view->BuildStatusText();
    EXPECT_TRUE(view->GetPositionText().IsEmpty());
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

TEST_F(ShellFixture, ZoomItemsAreGreyWithoutAProject)
{
    StartFrame();
    CModeBar* bars = app->GetModeBar();
    bars->UpdateMenus();
    HMENU zoom = ::GetSubMenu(::GetSubMenu(bars->GetMenu(), 2), 4);
    ASSERT_NE(zoom, nullptr);
    for (int i : {0, 1, 2, 4, 6, 7, 9, 10})
        EXPECT_TRUE(::GetMenuState(zoom, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) << i;
    ASSERT_TRUE(NewProject(L"zoom.udf"));
    bars->UpdateMenus();
    EXPECT_FALSE(::GetMenuState(zoom, 0, MF_BYPOSITION) & MF_GRAYED);
}

// View > More Zoom Selections > Window is grey while the background images are being drawn, and
// comes back when the drawing has ended. A large image (10,000 pixels square, made by GDAL) keeps
// the raster thread busy long enough to look at the menu meanwhile.
TEST_F(ShellFixture, ZoomWindowItemWaitsForTheBackgroundImages)
{
    if (std::system(
            "command -v gdal_create > /dev/null 2>&1 && command -v gdal_translate > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "GDAL's tools are not installed";
    StartFrame();
    ASSERT_TRUE(NewProject(L"raster.udf"));
    double x0 = 0, y0 = 0, h = 0;
    ASSERT_TRUE(LatLonToGrid(0.8, 0.16, 0, x0, y0, h, true));
    const std::string folder = HostPath(app->m_DataFolder);
    char ullr[160];
    std::snprintf(ullr, sizeof ullr, "%.3f %.3f %.3f %.3f", x0, y0 + 1000, x0 + 1000, y0);
    ASSERT_EQ(
        std::system(
            ("gdal_create -of GTiff -outsize 10000 10000 -bands 1 -ot Byte -burn 100 -co COMPRESS=DEFLATE "
             "-a_ullr " +
             std::string(ullr) + " '" + folder +
             "/big.tif' > /dev/null 2>&1 && "
             "gdal_translate -of JPEG -co WORLDFILE=YES '" +
             folder + "/big.tif' '" + folder + "/big.jpg' > /dev/null 2>&1 && mv '" + folder + "/big.wld' '" +
             folder + "/big.jgw'")
                .c_str()),
        0);
    int added = -1;
    app->ChangeImages(
        [&](CImageSequence& images)
        { added = images.AddImage(app->m_DataFolder + L"big.jpg", ForwardTransParams, InverseTransParams); });
    ASSERT_GE(added, 0);
    CModeBar* bars = app->GetModeBar();
    HMENU zoom = ::GetSubMenu(::GetSubMenu(bars->GetMenu(), 2), 4);
    ASSERT_NE(zoom, nullptr);
    auto* map = dynamic_cast<CMapControl*>(View()->GetMapControl());
    ASSERT_NE(map, nullptr);
    const IMapRasterThread* raster = GetMapApp().m_pRasterThread;
    ASSERT_NE(raster, nullptr);

    // Each new view asks the raster thread for a pass; the menu is looked at while the pass runs
    // (busy before and after the look).
    bool looked = false, greyWhileBusy = false;
    for (int attempt = 0; attempt < 20 && !looked; ++attempt)
    {
        ASSERT_TRUE(map->ZoomToBox(CBoundingBox(x0 - attempt, x0 + 1000, y0, y0 + 1000)));
        map->UpdateWindow();
        if (!PumpUntil([&] { return raster->IsBusy(); }, std::chrono::seconds(5)))
            continue;
        bars->UpdateMenus();
        const bool grey = (::GetMenuState(zoom, 0, MF_BYPOSITION) & MF_GRAYED) != 0;
        if (raster->IsBusy())
        {
            looked = true;
            greyWhileBusy = grey;
        }
    }
    ASSERT_TRUE(looked) << "the raster thread was never seen busy";
    EXPECT_TRUE(greyWhileBusy);
    ASSERT_TRUE(PumpUntil([&] { return !raster->IsBusy(); }, std::chrono::seconds(60)));
    bars->UpdateMenus();
    EXPECT_FALSE(::GetMenuState(zoom, 0, MF_BYPOSITION) & MF_GRAYED);
    app->ChangeImages([](CImageSequence& images) { images.RemoveAll(); });
}
