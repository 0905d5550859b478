// The raw-data log control of the program, with a receiver on a pseudo-terminal and the program's
// own log: a running log session is ended only after the user agreed, and the receiver, the
// interval and the log file name change only then; an existing log file is started over only on
// Yes (No keeps it and logging continues it), and Cancel keeps the old name. With a connector
// receiver, switching raw logging off on the Settings dialog's Raw Data page tells the connector
// program. The Log File chooser lists the logs of the current receiver's kind.
#include "ProcessUtil.h"
#include "ShellTestUtil.h"
#include "TestPaths.h"

#include "shell/CMainSettingsDlg.h"
#include "shell/ShellHints.h"

#include "core/CFile.h"
#include "core/FileApi.h"
#include "devices/ConnectorReceivers.h"
#include "devices/tests/PtyPeer.h"
#include "foundation/CBroadcastListener.h"
#include "foundation/CChooseDirectoryDlg.h"
#include "foundation/CFileDialogCE2.h"
#include "foundation/FileHelpers.h"
#include "gps/CGPSEngine.h"
#include "gps/CGPSReceiver.h"
#include "gps/tests/AshtechMessages.h"
#include "logging/CFeatureListCtrl.h"
#include "logging/CLogDlg.h"
#include "logging/CSelectFeatureToLogDlg.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfPointRecord.h"
#include "res/AttributesRes.h"
#include "res/FoundationRes.h"
#include "res/LoggingRes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{
const wchar_t kEndSession[] = L"The log session is in progress.\nDo you want to terminate?";
const wchar_t kStartOver[] = L"This log file already exists.\nDo you want to start it over?";

// The program with an Ashtech receiver on the pseudo-terminal's port and a project open.
class RawDataLogTest : public ShellFixture
{
protected:
    // A port the Receiver page offers (COM 1 to 33), so that OK on the Settings dialog keeps it.
    static constexpr int kPort = 28;

    void SetUp() override
    {
        UsePrivateRoot();
        ShellFixture::SetUp();
        ASSERT_TRUE(receiver.Ok());
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        ASSERT_TRUE(NewProject(L"raw.udf"));
        app->m_NoGps = false;
        app->m_GpsEngine.m_bEmulate = false;
        app->m_ReceiverBrand = L"Ashtech";
        app->m_ReceiverPort = kPort;
        ASSERT_TRUE(app->ActivateGpsReceiver());
        Sent();
    }
    void TearDown() override
    {
        if (app)
        {
            app->StopRawDataLog();
            app->m_GpsEngine.Stop();
        }
        ShellFixture::TearDown();
    }
    static void Answer(const wchar_t* text, int button) { AnswerMessage(text, button); }
    // What the program sent the receiver since the last call.
    std::string Sent() { return receiver.Take(100); }

    devtest::PtyPeer receiver{kPort};
};

bool Has(const std::string& sent, const char* command)
{
    return sent.find(command) != std::string::npos;
}
} // namespace

TEST_F(RawDataLogTest, NewIntervalWaitsForTheUserToEndTheSession)
{
    ASSERT_TRUE(app->StartRawDataLog());
    // The Ashtech's raw output is switched on at the interval of the settings (5 s).
    const std::string started = Sent();
    EXPECT_TRUE(Has(started, "$PASHS,RAW,MBN,A,ON\r\n"));
    EXPECT_TRUE(Has(started, "$PASHS,RCI,5.000000\r\n"));
    for (int declined : {IDNO, IDCANCEL})
    {
        Answer(kEndSession, declined);
        EXPECT_FALSE(app->SetPostProcessingLogInterval(1));
        EXPECT_EQ(Sent(), "") << "the receiver was changed before the user agreed";
        EXPECT_EQ(app->m_PostProcessingLogInterval, 5.0);
        EXPECT_TRUE(app->IsRawDataLogOpen());
    }
    Answer(kEndSession, IDYES);
    EXPECT_TRUE(app->SetPostProcessingLogInterval(1));
    const std::string changed = Sent();
    EXPECT_TRUE(Has(changed, "$PASHS,RAW,MBN,A,OFF\r\n")) << "the session ends";
    EXPECT_TRUE(Has(changed, "$PASHS,RCI,1.000000\r\n"));
    EXPECT_EQ(app->m_PostProcessingLogInterval, 1.0);
    EXPECT_FALSE(app->IsRawDataLogOpen());
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

TEST_F(RawDataLogTest, ExistingLogFileIsStartedOverOnlyOnYes)
{
    const CString name = app->m_DataFolder + L"Kept.gpb";
    app->m_DataLogFileName = L"Old.gpb";
    ASSERT_TRUE(app->SetDataLogFileName(L"Old.gpb")); // the same name: nothing asked
    {
        CFile f;
        ASSERT_TRUE(f.Open(name, CFile::modeCreate | CFile::modeWrite));
        f.Write("data", 4);
    }
    Answer(kStartOver, IDCANCEL);
    EXPECT_FALSE(app->SetDataLogFileName(name));
    EXPECT_EQ(app->m_DataLogFileName, CString(L"Old.gpb"));
    EXPECT_TRUE(FileExists(name));
    Answer(kStartOver, IDNO);
    EXPECT_TRUE(app->SetDataLogFileName(name));
    EXPECT_EQ(app->m_DataLogFileName, name);
    EXPECT_TRUE(FileExists(name));
    // Kept means kept: logging into it goes on behind what it holds, session after session.
    for (int session = 0; session < 2; ++session)
    {
        ASSERT_TRUE(app->StartRawDataLog());
        EXPECT_TRUE(app->IsRawDataLogOpen());
        app->StopRawDataLog();
        std::ifstream in(HostPath(name), std::ios::binary);
        std::string head(4, '\0');
        in.read(head.data(), 4);
        EXPECT_EQ(head, "data") << "session " << session << " emptied the kept log";
    }
    app->m_DataLogFileName = L"Old.gpb";
    Answer(kStartOver, IDYES);
    EXPECT_TRUE(app->SetDataLogFileName(name));
    EXPECT_FALSE(FileExists(name));
    // A running session (the log writes that file) is ended first; declining keeps both the
    // session and the old name.
    ASSERT_TRUE(app->StartRawDataLog());
    EXPECT_TRUE(FileExists(name));
    Answer(kEndSession, IDCANCEL);
    EXPECT_FALSE(app->SetDataLogFileName(L"Other.gpb"));
    EXPECT_EQ(app->m_DataLogFileName, name);
    EXPECT_TRUE(app->IsRawDataLogOpen());
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// Without a name of its own the log is named after the open project: its name, the day, month,
// hour, minute and second, and the log's extension, beside the project; also for a project in a
// folder with a dot in its name (the data folder chosen on the Files page).
TEST_F(RawDataLogTest, DefaultLogIsNamedAfterTheOpenProject)
{
    const CString data = app->m_DataFolder;
    const CString dotted = data + L"Survey.2026\\";
    ASSERT_TRUE(::CreateDirectory(dotted, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    const auto logsIn = [](const CString& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(HostPath(folder)))
            if (entry.path().extension() == ".GPB")
                names.insert(entry.path().filename().string());
        return names;
    };
    const struct
    {
        const wchar_t* folder;  // the data folder of the project, none for the one open
        const wchar_t* project; // a new project's name
        const char* name;       // the log's file name
    } cases[] = {
        {nullptr, nullptr, "raw_[0-9]+[A-Z][a-z][a-z]_[0-9]+h[0-9]+m[0-9]+s\\.GPB"},
        {L"Survey.2026\\", L"Site.udf", "Site_[0-9]+[A-Z][a-z][a-z]_[0-9]+h[0-9]+m[0-9]+s\\.GPB"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CString folder = data + (c.folder ? c.folder : L"");
        if (c.folder)
        {
            CTestDriver::OnText(L"Do you want to change this folder?",
                                [](CWnd* w) { static_cast<CDialog*>(w)->EndDialog(IDYES); });
            CTestDriver::OnDialog(IDD_CHOOSE_DIRECTORY,
                                  [&](CWnd* w)
                                  {
                                      auto* d = static_cast<CChooseDirectoryDlg*>(w);
                                      EXPECT_TRUE(d->m_Tree.SetPath(folder));
                                      d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                                  });
            CTestDriver::OnDialog(IDD_SETTINGS,
                                  [](CWnd* w)
                                  {
                                      auto* d = static_cast<CMainSettingsDlg*>(w);
                                      SelectPage(d, 5);
                                      CTestDriver::PressButton(&d->m_FilesPage, 1005);
                                      w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                                  });
            app->GetMainFrame()->SendMessage(WM_COMMAND, ID_SETTINGS, 0);
            ASSERT_EQ(app->m_DataFolder, folder);
            ASSERT_TRUE(NewProject(c.project));
            EXPECT_EQ(GetProjectApp().m_strProjectPath.CompareNoCase(folder + c.project), 0);
        }
        ASSERT_TRUE(app->m_DataLogFileName.IsEmpty());
        const std::set<std::string> before = logsIn(folder), beforeAbove = logsIn(data);
        ASSERT_TRUE(app->StartRawDataLog());
        std::vector<std::string> logs;
        for (const std::string& name : logsIn(folder))
            if (!before.count(name))
                logs.push_back(name);
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_TRUE(std::regex_match(logs[0], std::regex(c.name))) << logs[0];
        if (c.folder)
        {
            EXPECT_EQ(logsIn(data), beforeAbove) << "a log went to the folder above the project";
        }
        const CString proposed = app->GetDefaultDataLogFileName();
        EXPECT_EQ(proposed.Left(folder.GetLength()).Str(), folder.Str());
        app->StopRawDataLog();
    }
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    // The next test of this process starts in the usual data folder.
    app->m_DataFolder = data;
}

// Closing a project (File > New, File > Open) stops its raw-data log without a question and
// forgets the log's file name: the log never goes on writing for a project that is closed, and
// the next project's data do not go on into the old .gpb file.
TEST_F(RawDataLogTest, ClosingTheProjectStopsItsLogWithoutAsking)
{
    for (const bool open : {false, true})
    {
        ASSERT_TRUE(NewProject(L"first.udf"));
        app->m_DataLogFileName = app->m_DataFolder + L"First.gpb";
        ASSERT_TRUE(app->StartRawDataLog());
        Sent();
        CTestDriver::Reset();
        CTestDriver::Arm();
        if (open)
            ASSERT_TRUE(app->OpenProjectFile(app->m_DataFolder + L"raw.UDF"));
        else
            ASSERT_TRUE(NewProject(L"second.udf"));
        EXPECT_FALSE(app->IsRawDataLogOpen()) << (open ? "Open" : "New");
        EXPECT_TRUE(Has(Sent(), "$PASHS,RAW,MBN,A,OFF\r\n")) << "the receiver's raw output is switched off";
        EXPECT_TRUE(app->m_DataLogFileName.IsEmpty());
        EXPECT_TRUE(CTestDriver::Unanswered().empty()) << "a question was asked";
    }
}

// While the raw-data log runs, the Log dialog's GPS Status page shows the log's status line in
// place of the fix quality; without it, the fix quality.
TEST_F(RawDataLogTest, LogDialogShowsTheRunningLogsStatusInPlaceOfTheFixQuality)
{
    app->m_AskForAttributes = false;
    // A differential fix with 8 satellites and an HDOP of 0.9.
    const std::string gga =
        devtest::Nmea("GPGGA,120000.00,4736.0000,N,12219.8000,W,2,08,0.9,50.0,M,-17.0,M,,");
    for (bool running : {true, false})
    {
        SCOPED_TRACE(running ? "log running" : "no log");
        if (running)
        {
            ASSERT_TRUE(app->StartRawDataLog());
        }
        CString quality;
        CTestDriver::OnDialog(IDD_LOG,
                              [&](CWnd* w)
                              {
                                  auto* dialog = static_cast<CLogDlg*>(w);
                                  int polls = 0;
                                  PumpUntil(
                                      [&]
                                      {
                                          // One sentence a second, as a receiver sends them.
                                          if (polls++ % 50 == 0)
                                              receiver.Send(gga);
                                          quality = dialog->m_PositionPage.m_strQuality;
                                          return !quality.IsEmpty();
                                      },
                                      std::chrono::seconds(30));
                                  CTestDriver::PressButton(w, IDC_LOG_CANCEL);
                              });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
        // The log's status line (nothing logged yet), or the fix quality: its signal's name (which
        // the "GPSStatus" texts may rename), its HDOP and its satellites.
        if (running)
            EXPECT_EQ(quality.Str(), L"Epochs: 0, Ephemeris: 0, Time: 0 min.");
        else
            EXPECT_NE(quality.Find(L"   HDOP: 0.9   8 of "), -1) << quality.Str();
        app->StopRawDataLog();
    }
}

namespace
{
// Counts the update hints of one kind.
struct HintCount : CBroadcastListener
{
    explicit HintCount(UINT hint) : m_hint(hint) {}
    void OnUpdate(UINT hint, LPARAM) override { count += hint == m_hint; }
    UINT m_hint;
    int count = 0;
};

// The message codes of the 40-byte records a stand-in connector program received, in order.
std::vector<int> ConnectorCodes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int> codes;
    for (size_t at = 0; at + 4 <= all.size();)
    {
        std::uint32_t n = 0;
        std::memcpy(&n, all.data() + at, 4);
        if (at + 4 + n > all.size())
            break;
        std::int32_t code = 0;
        if (n == 40)
            std::memcpy(&code, all.data() + at + 4, 4);
        codes.push_back(n == 40 ? code : -1);
        at += 4 + n;
    }
    return codes;
}

// Ticks or clears "Log Raw GPS Data for Post-Processing" on the Settings dialog's Raw Data page
// and closes the dialog with OK, as the user does.
void SetRawLoggingOnTheRawDataPage(COrvaFieldApp& app, bool on)
{
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [on](CWnd* w)
                          {
                              auto* dialog = static_cast<CMainSettingsDlg*>(w);
                              SelectPage(dialog, 9);
                              CWnd* page = &dialog->m_RawDataPage;
                              EXPECT_TRUE(page->GetDlgItem(1316)->IsWindowEnabled());
                              if ((page->IsDlgButtonChecked(1316) == BST_CHECKED) != on)
                                  CTestDriver::PressButton(page, 1316);
                              PressOk(w);
                          });
    app.GetMainFrame()->SendMessage(WM_COMMAND, ID_SETTINGS, 0);
}

// Opens Settings, ticks raw logging on the Raw Data page, taps "Log File..." (the chooser is
// answered by the caller's handler) and cancels Settings; answers the log name the page then
// shows.
CString TapLogFileOnTheRawDataPage(COrvaFieldApp& app)
{
    CString shown;
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [&](CWnd* w)
                          {
                              auto* dialog = static_cast<CMainSettingsDlg*>(w);
                              SelectPage(dialog, 9);
                              CWnd* page = &dialog->m_RawDataPage;
                              if (page->IsDlgButtonChecked(1316) != BST_CHECKED)
                                  CTestDriver::PressButton(page, 1316);
                              CTestDriver::PressButton(page, 1420); // Log File...
                              shown = CTestDriver::GetText(page, 1003);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    app.GetMainFrame()->SendMessage(WM_COMMAND, ID_SETTINGS, 0);
    return shown;
}
} // namespace

// The Raw Data page's "Log File..." chooser opens on the kind of log the current receiver writes,
// so that the existing logs of that receiver are listed: ".BIN" for an MRV4180 TQ, ".AXS" for a
// Vundra3, ".GPB" for an Ashtech.
TEST_F(ShellFixture, LogFileChooserListsTheLogsOfTheCurrentReceiver)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(NewProject(L"chooser.udf"));
    // The receiver is in use and not emulated: the page offers raw logging.
    app->m_NoGps = false;
    app->m_GpsEngine.m_bEmulate = false;
    // Other tests of the same process may leave folders in the data folder, which the chooser
    // lists too: only these four files count.
    const std::set<std::wstring> made = {L"walk.BIN", L"field.gpb", L"coast.AXS", L"notes.txt"};
    for (const std::wstring& name : made)
    {
        CFile f;
        ASSERT_TRUE(f.Open(app->m_DataFolder + name.c_str(), CFile::modeCreate | CFile::modeWrite));
        f.Write("log", 3);
    }
    struct Case
    {
        const wchar_t* receiver;
        std::set<std::wstring> listed;
    };
    const Case cases[] = {
        {L"MRV4180 TQ", {L"walk.BIN"}},
        {L"Zelkor Vundra3", {L"coast.AXS"}},
        {L"Ashtech", {L"field.gpb"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.receiver);
        CGPSReceiver* receiver = app->m_GpsEngine.FindReceiver(c.receiver);
        ASSERT_EQ(receiver->GetName(), CString(c.receiver));
        app->m_GpsEngine.SetReceiver(receiver);
        app->m_ReceiverBrand = c.receiver;
        std::set<std::wstring> listed;
        bool chooserOpened = false;
        CTestDriver::OnDialog(IDD_FILE_DIALOG,
                              [&](CWnd* w)
                              {
                                  chooserOpened = true;
                                  auto* dialog = static_cast<CFileDialogCE2*>(w);
                                  for (int i = 0; i < dialog->m_List.GetItemCount(); ++i)
                                      if (const std::wstring item = dialog->m_List.GetItemText(i, 0).Str();
                                          made.count(item))
                                          listed.insert(item);
                                  dialog->EndDialog(IDCANCEL);
                              });
        TapLogFileOnTheRawDataPage(*app);
        EXPECT_TRUE(chooserOpened);
        EXPECT_EQ(listed, c.listed);
    }
    app->m_GpsEngine.SetReceiver(nullptr);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// "Log File..." proposes the current log: the chooser opens in the log's folder with its file name
// in the name box, so that OK without an edit keeps the log as it was, and a typed name is taken
// in that folder. Before, the whole path stood in the name box and OK said "Bad file name".
TEST_F(ShellFixture, LogFileChooserProposesTheCurrentLogByItsName)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(NewProject(L"proposed.udf"));
    // The receiver is in use and not emulated: the page offers raw logging.
    app->m_NoGps = false;
    app->m_GpsEngine.m_bEmulate = false;
    CGPSReceiver* receiver = app->m_GpsEngine.FindReceiver(L"Ashtech");
    ASSERT_NE(receiver, nullptr);
    app->m_GpsEngine.SetReceiver(receiver);
    app->m_ReceiverBrand = L"Ashtech";
    const CString folder = app->m_DataFolder;
    app->m_DataLogFileName = folder + L"survey.gpb";
    const struct
    {
        const wchar_t* typed; // nullptr: OK on the proposed name
        CString expected;
    } cases[] = {
        {nullptr, folder + L"survey.gpb"},
        {L"second.gpb", folder + L"second.gpb"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed ? c.typed : L"unchanged");
        CString proposedName, openedIn;
        CTestDriver::OnDialog(IDD_FILE_DIALOG,
                              [&](CWnd* w)
                              {
                                  auto* dialog = static_cast<CFileDialogCE2*>(w);
                                  proposedName = CTestDriver::GetText(w, IDC_FILE_NAME);
                                  openedIn = dialog->m_strFolder;
                                  if (c.typed)
                                      CTestDriver::SetText(w, IDC_FILE_NAME, c.typed);
                                  CTestDriver::PressButton(w, IDC_FILE_OK);
                              });
        const CString shown = TapLogFileOnTheRawDataPage(*app);
        EXPECT_EQ(std::wstring(proposedName.Str()), L"survey.gpb");
        EXPECT_EQ(std::wstring(openedIn.TrimRight(L'\\').Str()),
                  std::wstring(CString(folder).TrimRight(L'\\').Str()));
        EXPECT_EQ(std::wstring(shown.Str()), std::wstring(c.expected.Str()));
        EXPECT_TRUE(CTestDriver::Unanswered().empty()) << "a message box came up";
    }
    app->m_GpsEngine.SetReceiver(nullptr);
}

// The Halvern VKSP is a connector receiver: the connector program "Wendmark Connect" owns it. Raw
// logging switched on and then off on the Raw Data page: the program raises hint 29 and the
// connector gets message 13 (raw-data logging switched off).
TEST_F(ShellFixture, ConnectorHearsRawLoggingSwitchedOffOnTheRawDataPage)
{
    namespace fs = std::filesystem;
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(NewProject(L"connector.udf"));
    // The connector program runs already, its window published under its title.
    const fs::path out = fs::path(std::getenv("ORVA_ROOT")) / "connector-records.bin";
    fs::remove(out);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    Child connector(
        {std::getenv("ORVA_ROOT"), runtime ? runtime : ""}, {ORVA_FAKE_CONNECTOR},
        (fs::path(std::getenv("ORVA_ROOT")) / "connector.err").string(),
        {"ORVA_FAKE_CONNECTOR_TITLE=Wendmark Connect", "ORVA_FAKE_CONNECTOR_OUT=" + out.string()});
    ASSERT_TRUE(connector.Started());
    ASSERT_TRUE(PumpUntil([] { return FindConnectorWindow(L"Wendmark Connect") != nullptr; },
                          std::chrono::seconds(30)));
    app->m_NoGps = false;
    app->m_ReceiverBrand = L"Halvern VKSP";
    ASSERT_TRUE(app->ActivateGpsReceiver());

    HintCount settingsOff(29);
    SetRawLoggingOnTheRawDataPage(*app, true);
    EXPECT_EQ(settingsOff.count, 0);
    SetRawLoggingOnTheRawDataPage(*app, false);
    EXPECT_EQ(settingsOff.count, 1) << "switching raw logging off raised no hint 29";
    std::vector<int> codes;
    PumpUntil(
        [&]
        {
            codes = ConnectorCodes(out.string());
            return std::count(codes.begin(), codes.end(), 13) > 0;
        },
        std::chrono::seconds(30));
    // The receiver's start (message 14, after suspends), then the switch-off, once.
    const auto start = std::find(codes.begin(), codes.end(), 14);
    ASSERT_NE(start, codes.end());
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 13), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 10), 0) << "no log session";
    EXPECT_EQ(std::find(codes.begin(), codes.end(), 13) - start, codes.end() - start - 1)
        << "13 is not the last record after the start";
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// The program lists its six connector receivers once each. A second registration adds none: the
// engine refuses names it lists already, and the refused receivers are deleted rather than left
// with no owner (which the sanitizers' leak check reports).
TEST_F(ShellFixture, ConnectorReceiversAreListedOnce)
{
    const auto names = [&]
    {
        std::vector<std::wstring> list;
        for (POSITION pos = app->m_GpsEngine.m_Receivers.GetHeadPosition(); pos;)
            list.push_back(app->m_GpsEngine.m_Receivers.GetNext(pos)->GetName().Str());
        return list;
    };
    const std::vector<std::wstring> before = names();
    for (const wchar_t* name :
         {L"Gridvale MK1", L"RTK", L"Halvern VKSP", L"Fennex. Int.", L"Vestra Internal", L"Pellan Internal"})
        EXPECT_EQ(std::count(before.begin(), before.end(), std::wstring(name)), 1)
            << std::wstring(name).size();
    ShellServices().registerConnectorReceivers();
    EXPECT_EQ(names(), before);
}

namespace
{
// One epoch of an Ashtech receiver's raw output: four measurements and the position message that
// closes the epoch at this time of week.
std::string AshtechEpoch(int timeOfWeek)
{
    std::string epoch;
    for (int prn = 1; prn <= 4; ++prn)
        epoch += ashtech::Mbn(prn, 0.07 + prn * 0.001, prn == 4 ? 0 : 1);
    return epoch + ashtech::Pbn(-2300000.0, -3600000.0, 4700000.0, 0, timeOfWeek * 1000);
}

// A "$STA" line of the office software: the site's key (time of week and week), then latitude and
// longitude in degrees, minutes and seconds, and the height: site k at 47 36 k N, 122 19 48+k W.
std::string StaLine(int timeOfWeek, int week, int site, double height)
{
    char line[128];
    std::snprintf(line, sizeof line, "$STA %d %d 47 36 %d -122 19 %d %.1f\n", timeOfWeek, week, site,
                  48 + site, height);
    return line;
}

// The lines of a text file.
std::vector<std::string> StaFileLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
} // namespace

// The post-processing road as a field worker walks it, with raw logging switched on in Settings:
// a point starts the line Fence 1, a Log dialog is cancelled, a point starts Fence 2, and a point
// is added to Fence 1 again; the receiver's raw epochs carry a time of week of their own at each
// site. The office software's answer ($STA lines keyed by the sites' time of week and week, one
// also for the cancelled site) then updates the project: each point takes its own site's position
// (read back from the project file), none the cancelled site's, and the point added to the older
// line is found under that line.
TEST_F(RawDataLogTest, PostProcessingMovesEachPointToItsOwnSite)
{
    // A project of its own, so that the log named after it is this test's alone.
    ASSERT_TRUE(NewProject(L"fences.udf"));
    LibraryTypes types;
    types.Add(L"Fence", UDF_KIND_LINE);
    app->m_AskForAttributes = true;
    app->m_AskForPointName = false;
    app->m_DgpsOnly = false;
    SetRawLoggingOnTheRawDataPage(*app, true);
    ASSERT_TRUE(app->IsRawDataLogOpen());
    CTestDriver::OnDialog(
        IDD_ATTRIBUTES, [](CWnd* w) { w->SendMessage(WM_COMMAND, IDOK, 0); }, 0);
    // The map's note on the automatic UTM zone, which the user reads.
    CTestDriver::OnText(
        L"more than one UTM zone", [](CWnd* w) { CTestDriver::PressButton(w, IDCANCEL); }, 0);
    CTestDriver::OnDialog(
        IDD_POINT_OFFSET, [](CWnd* w) { CTestDriver::PressButton(w, IDC_OFFSET_OK); }, 0);
    COrvaFieldDoc* doc = app->GetActiveDoc();
    const std::string gga =
        devtest::Nmea("GPGGA,120000.00,4736.0000,N,12219.8000,W,1,08,0.9,50.0,M,-17.0,M,,");

    // One site: the feature chosen in Select Feature To Log (a new Fence, or the open line given),
    // the Log dialog open while the receiver sends an epoch at the time of week, then Log Now (or
    // Cancel). The point logged, or null.
    const auto site = [&](const CUdfFeatureRecord* openLine, int timeOfWeek,
                          bool log) -> const CUdfPointRecord*
    {
        CTestDriver::OnDialog(
            IDD_SELECT_FEATURE,
            [&](CWnd* w)
            {
                auto* dlg = static_cast<CSelectFeatureToLogDlg*>(w);
                if (!openLine)
                {
                    dlg->m_TabCtrl.SelectPage(0);
                    EXPECT_TRUE(dlg->m_AllPage.m_List.SelectFeatureTypeByName(L"Fence"));
                }
                else
                {
                    dlg->m_TabCtrl.SelectPage(2);
                    CFeatureListCtrl& list = dlg->m_InProgressPage.m_List;
                    for (int row = 0; row < list.GetItemCount(); ++row)
                        list.SetItemState(
                            row, list.m_Items[row] == static_cast<const void*>(openLine) ? LVIS_SELECTED : 0,
                            LVIS_SELECTED);
                }
                w->SendMessage(WM_COMMAND, IDOK, 0);
            });
        const std::uint32_t before = doc->GetNextPointId();
        CTestDriver::OnDialog(IDD_LOG,
                              [&](CWnd* w)
                              {
                                  auto* dlg = static_cast<CLogDlg*>(w);
                                  receiver.Send(AshtechEpoch(timeOfWeek));
                                  int polls = 0;
                                  EXPECT_TRUE(PumpUntil(
                                      [&]
                                      {
                                          if (polls++ % 50 == 0)
                                              receiver.Send(gga);
                                          return dlg->m_Averager.m_nEpochsAveraged >= 1 &&
                                                 dlg->m_PositionPage.m_strQuality.Find(L"Epochs: 1,") == 0;
                                      },
                                      std::chrono::seconds(60)))
                                      << dlg->m_PositionPage.m_strQuality.Str().size();
                                  CTestDriver::PressButton(w, log ? IDC_LOG_NOW : IDC_LOG_CANCEL);
                                  if (::IsWindow(w->m_hWnd) && ::IsWindowVisible(w->m_hWnd))
                                      CTestDriver::PressButton(w, IDC_LOG_CANCEL);
                              });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
        return doc->GetNextPointId() != before ? doc->GetLastPoint() : nullptr;
    };
    const int tows[] = {302400, 302460, 302520, 302580};
    const CUdfPointRecord* p1 = site(nullptr, tows[0], true);
    ASSERT_NE(p1, nullptr);
    const CUdfFeatureRecord* fence1 = doc->FindFeature(p1->GetFeatureId());
    EXPECT_EQ(site(fence1, tows[1], false), nullptr);
    const CUdfPointRecord* p2 = site(nullptr, tows[2], true);
    ASSERT_NE(p2, nullptr);
    const CUdfPointRecord* p3 = site(fence1, tows[3], true);
    ASSERT_NE(p3, nullptr);
    ASSERT_NE(p2->GetFeatureId(), p1->GetFeatureId());
    ASSERT_EQ(p3->GetFeatureId(), p1->GetFeatureId()) << "the point went into the older line";
    const std::pair<std::uint32_t, std::uint32_t> ids[] = {{p1->GetFeatureId(), p1->m_nPointId},
                                                           {p2->GetFeatureId(), p2->m_nPointId},
                                                           {p3->GetFeatureId(), p3->m_nPointId}};
    SetRawLoggingOnTheRawDataPage(*app, false);

    // The log's files beside the project: the sites' lines, and the week of the epochs.
    const CString logName = app->m_DataLogFileName;
    EXPECT_EQ(logName.Left(app->m_DataFolder.GetLength() + 7), app->m_DataFolder + L"fences_");
    const std::string sta = HostPath(ChangeFileExtension(logName, L"STA"));
    const std::string gpb = HostPath(ChangeFileExtension(logName, L"GPB"));
    const std::vector<std::string> lines = StaFileLines(sta);
    ASSERT_EQ(lines.size(), 4u);
    const auto staLine = [&](int tow, long feature, long point)
    {
        char line[128];
        std::snprintf(line, sizeof line, "STA: *%d*#T%ld*%f*POINT*%ld\r", tow, feature, app->m_AntennaHeight,
                      point);
        return std::string(line);
    };
    EXPECT_EQ(lines[0], staLine(tows[0], ids[0].first, ids[0].second));
    EXPECT_EQ(lines[1], staLine(tows[1], -1, -1));
    EXPECT_EQ(lines[2], staLine(tows[2], ids[1].first, ids[1].second));
    EXPECT_EQ(lines[3], staLine(tows[3], ids[2].first, ids[2].second));
    std::ifstream raw(gpb, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 202u + 68u);
    const int week = static_cast<unsigned char>(bytes[202 + 60]) | static_cast<unsigned char>(bytes[202 + 61])
                                                                       << 8;

    // The office software's positions: site k (1 to 4) a few metres from the others, 100 + k metres
    // high.
    const CString corrections = app->m_DataFolder + L"sites.txt";
    {
        std::ofstream out(HostPath(corrections));
        for (int k = 0; k < 4; ++k)
            out << StaLine(tows[k], week, k + 1, 100.0 + k + 1);
    }
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [&](CWnd* w)
                          {
                              CTestDriver::SetText(w, IDC_FILE_NAME, L"sites.txt");
                              CTestDriver::PressButton(w, IDC_FILE_OK);
                          });
    Answer(L"Do you want to store a backup copy", IDNO);
    Answer(L"Location of 3 points has been updated.\n1 position(s) of the file matched no logged point.",
           IDOK);
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_POST_PROCESSING, 0);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());

    // Read back from the project file: point k took site k's position (the cancelled site is 2).
    const CString path = GetProjectApp().m_strProjectPath;
    ASSERT_TRUE(app->OpenProjectFile(path));
    doc = app->GetActiveDoc();
    const int siteOf[] = {1, 3, 4};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const CUdfFeatureRecord* feature = doc->FindFeature(ids[i].first);
        ASSERT_NE(feature, nullptr);
        const CUdfPointRecord* point = nullptr;
        for (POSITION pos = feature->m_Points.GetHeadPosition(); pos;)
            if (const CUdfPointRecord* p = feature->m_Points.GetNext(pos); p->m_nPointId == ids[i].second)
                point = p;
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->m_nQuality, 8);
        EXPECT_NEAR(point->m_dLatitude * 180 / M_PI, 47 + 36 / 60.0 + siteOf[i] / 3600.0, 1e-9);
        EXPECT_NEAR(point->m_dLongitude * 180 / M_PI, -(122 + 19 / 60.0 + (48 + siteOf[i]) / 3600.0), 1e-9);
        EXPECT_NEAR(point->m_dHeight, 100.0 + siteOf[i], 1e-9);
    }
}

// The Raw Data page offers raw logging only while the receiver chosen on the Receiver page (before
// OK) can give raw data: not emulated (an emulation log has none, and the port stays closed) and of
// a brand that has it. The log's default name follows the brand chosen: the kind of log it writes.
TEST_F(RawDataLogTest, RawDataPageFollowsTheReceiverChosenOnTheReceiverPage)
{
    struct Shown
    {
        bool enabled, ticked;
        CString name;
    };
    std::vector<Shown> shown;
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CMainSettingsDlg*>(w);
                              CWnd* receiverPage = &d->m_ReceiverPage;
                              CWnd* raw = &d->m_RawDataPage;
                              const auto look = [&]
                              {
                                  SelectPage(d, 9);
                                  shown.push_back({raw->GetDlgItem(1316)->IsWindowEnabled() != FALSE,
                                                   raw->IsDlgButtonChecked(1316) == BST_CHECKED,
                                                   CTestDriver::GetText(raw, 1003)});
                              };
                              const auto brand = [&](const wchar_t* name)
                              {
                                  SelectPage(d, 6);
                                  auto* brands = static_cast<CComboBox*>(receiverPage->GetDlgItem(1110));
                                  ASSERT_GE(brands->SelectString(-1, name), 0);
                                  receiverPage->SendMessage(WM_COMMAND, MAKEWPARAM(1110, CBN_SELCHANGE),
                                                            reinterpret_cast<LPARAM>(brands->m_hWnd));
                              };
                              const auto emulation = [&]
                              {
                                  SelectPage(d, 6);
                                  CTestDriver::PressButton(receiverPage, 1155);
                              };
                              look();
                              CTestDriver::PressButton(raw, 1316);
                              look();
                              emulation(); // on
                              look();
                              emulation(); // off again
                              look();
                              brand(L"Zelkor Vundra3");
                              look();
                              brand(L"Garmin 17-N");
                              look();
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_SETTINGS, 0);
    ASSERT_EQ(shown.size(), 6u);
    const CString stem = app->m_DataFolder + L"raw_";
    const auto named = [&](const Shown& s, const wchar_t* extension)
    { return s.name.Left(stem.GetLength()) == stem && s.name.Right(4) == extension; };
    EXPECT_TRUE(shown[0].enabled && !shown[0].ticked);
    EXPECT_TRUE(named(shown[0], L".GPB")) << shown[0].name.Str().size();
    EXPECT_TRUE(shown[1].enabled && shown[1].ticked);
    EXPECT_FALSE(shown[2].enabled || shown[2].ticked) << "offered for an emulated receiver";
    EXPECT_TRUE(shown[3].enabled && shown[3].ticked) << "the tick came not back with the receiver";
    EXPECT_TRUE(shown[4].enabled && shown[4].ticked);
    EXPECT_TRUE(named(shown[4], L".AXS")) << "the name of the receiver in use before OK";
    EXPECT_FALSE(shown[5].enabled || shown[5].ticked) << "offered for a receiver without raw data";
    EXPECT_TRUE(shown[5].name.IsEmpty());
    EXPECT_FALSE(app->IsRawDataLogOpen());
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// Raw logging asked for on the Raw Data page that cannot start (its log file cannot be made) is
// said so, and leaves nothing behind: the receiver's raw output goes off again, and the page shows
// the box unticked the next time.
TEST_F(RawDataLogTest, RawLoggingThatCannotStartIsSaidAndLeavesNothingBehind)
{
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CMainSettingsDlg*>(w);
                              SelectPage(d, 9);
                              CWnd* raw = &d->m_RawDataPage;
                              CTestDriver::SetText(raw, 1003, L"\\No Such Folder\\site.gpb");
                              CTestDriver::PressButton(raw, 1316);
                              PressOk(w);
                          });
    Answer(L"Raw GPS data logging has not started", IDOK);
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_SETTINGS, 0);
    EXPECT_TRUE(CTestDriver::Unanswered().empty()) << "nothing was said";
    EXPECT_FALSE(app->IsRawDataLogOpen());
    // The flag that tells a connector to stop its log on the way out stays clear.
    EXPECT_FALSE(app->m_GpsEngine.m_bAttachRawData);
    const std::string sent = Sent();
    EXPECT_TRUE(Has(sent, "$PASHS,RAW,MBN,A,ON\r\n"));
    EXPECT_TRUE(Has(sent, "$PASHS,RAW,MBN,A,OFF\r\n")) << "the raw output stayed on";
    bool ticked = true;
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CMainSettingsDlg*>(w);
                              SelectPage(d, 9);
                              ticked = d->m_RawDataPage.IsDlgButtonChecked(1316) == BST_CHECKED;
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_SETTINGS, 0);
    EXPECT_FALSE(ticked) << "the failed start reads as a running log";
}
