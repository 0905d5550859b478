// The connector receivers: the connector's window found by its title (never a "Desktop" or owned
// window), records accepted only from the current connector's window, the connector program
// looked for only in the known places, and a real second program (a stand-in connector published
// under "Wendmark Connect") started from the program folder and receiving the start, suspend,
// logging and stop records byte for byte.
#include "TestPaths.h"
#include "RecordingRawLogProject.h"
#include "GpsDialogTestUtil.h"
#include "LaserDialogFakes.h"
#include "ProjectRecords.h"

#include "devices/ConnectorReceivers.h"
#include "devices/GpsDlg.h"
#include "gps/CGPSEngine.h"
#include "res/DevicesRes.h"
#include "ui/TestDriver.h"
#include "gps/PlainReceivers.h"

#include "core/Time.h"
#include "ui/Publish.h"
#include "ui/Wnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <vector>

namespace
{
namespace fs = std::filesystem;

using Project = CRecordingRawLogProject;

class Services : public CConnectorServices
{
public:
    HWND GetMainWindow() override { return main; }
    CGPSReceiver* GetCurrentReceiver() override { return current; }
    int GetGpsPort() override { return 4; }
    bool IsExternalRawLogging() override { return externalLogging; }
    CString GetProgramFolder() override { return L"\\Prog\\"; }
    CString GetConnectorLocation() override { return location; }
    CRawLogProject& GetRawLogProject() override { return project; }
    DWORD StartWaitMs() override { return 15000; }
    HWND main = nullptr;
    CGPSReceiver* current = nullptr;
    bool externalLogging = true;
    CString location;
    Project project;
};

// With WS_POPUP the parent argument of CreateWindowEx makes an owner, not a parent, which is how a
// test gets an owned window. Calls after the first find the class registered already. That
// RegisterClass failure is ignored, since the existing class serves as well.
HWND MakeWindow(const wchar_t* title, HWND owner = nullptr)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = L"OrvaConnectorTest";
    RegisterClass(&wc);
    return CreateWindowEx(0, L"OrvaConnectorTest", title, WS_POPUP, 0, 0, 10, 10, owner, nullptr, nullptr,
                          nullptr);
}

class ConnectorTest : public ::testing::Test
{
protected:
    // Both environment variables are changed before the first window is made and before a receiver
    // is constructed, so the file lookups and window searches of a test start from the private
    // folders.
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "orva-connector-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern holds the real folder name only
        // after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        const char* old = std::getenv("ORVA_ROOT");
        oldRoot = old ? old : "";
        setenv("ORVA_ROOT", root.c_str(), 1);
        // Windows are found across processes through the runtime folder: a private one keeps the
        // connector windows of tests running beside this one out of its searches.
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        oldRuntime = runtime ? runtime : "";
        // Tells an unset variable from one set to an empty value, as both leave oldRuntime empty.
        hadRuntime = runtime != nullptr;
        fs::create_directory(root / ".run");
        // A runtime folder must be accessible to its owner alone, and create_directory by itself
        // would leave the mode to the umask.
        fs::permissions(root / ".run", fs::perms::owner_all, fs::perm_options::replace);
        setenv("XDG_RUNTIME_DIR", (root / ".run").c_str(), 1);
        services.main = MakeWindow(L"Main");
        SetConnectorServices(&services);
        SetConnectorWindow(nullptr);
    }
    // The global connector state is cleared first, because it points at windows and at a services
    // object that are about to go. The listed windows are destroyed before the main window, since
    // destroying an owner also destroys the windows it owns.
    void TearDown() override
    {
        SetConnectorWindow(nullptr);
        SetConnectorServices(nullptr);
        for (HWND w : windows)
            DestroyWindow(w);
        DestroyWindow(services.main);
        if (oldRoot.empty())
            unsetenv("ORVA_ROOT");
        else
            setenv("ORVA_ROOT", oldRoot.c_str(), 1);
        if (hadRuntime)
            setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::error_code ec;
        // The error_code form keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(root, ec);
    }
    // Makes the missing folders and a two-byte file. That is enough for the lookup tests, which
    // need the program to exist but do not run it.
    void PutFile(const std::string& relative)
    {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << "MZ";
    }
    fs::path root;
    std::string oldRoot, oldRuntime;
    bool hadRuntime = false;
    Services services;
    // An alias into services, so it must stay declared after that member: members are initialized
    // in declaration order.
    Project& project = services.project;
    std::vector<HWND> windows;
};
} // namespace

TEST_F(ConnectorTest, WindowFoundByExactTitleNeverOwnedOrDesktop)
{
    windows.push_back(MakeWindow(L"Wendmark Connect", services.main)); // owned: never taken
    windows.push_back(MakeWindow(L"Desktop"));
    windows.push_back(MakeWindow(L"wendmark connect")); // the title is compared exactly
    // Only the three decoys exist at this point, so a null result shows that each was refused. The
    // real window is made afterwards, and the same search must then find it.
    EXPECT_EQ(FindConnectorWindow(L"Wendmark Connect"), nullptr);
    EXPECT_EQ(FindConnectorWindow(L"Desktop"), nullptr);
    const HWND connector = MakeWindow(L"Wendmark Connect");
    windows.push_back(connector);
    EXPECT_EQ(FindConnectorWindow(L"Wendmark Connect"), connector);

    // Records are taken only from the current connector's window.
    CPellanReceiver pellan;
    COtherGps other;
    // The window is the right one here and only the current receiver is wrong, so the refusal
    // comes from the receiver check.
    services.current = &other;
    EXPECT_FALSE(AcceptConnectorRecord(connector)) << "no connector receiver is current";
    services.current = &pellan;
    EXPECT_FALSE(AcceptConnectorRecord(windows[2])) << "another window";
    EXPECT_FALSE(AcceptConnectorRecord(windows[0])) << "an owned window with the title";
    EXPECT_FALSE(AcceptConnectorRecord(services.main));
    EXPECT_FALSE(AcceptConnectorRecord(nullptr));
    EXPECT_TRUE(AcceptConnectorRecord(connector));
    EXPECT_EQ(GetConnectorWindow(), connector);
    SetConnectorWindow(nullptr); // nothing to stop at the end
}

// The files and the user's location pile up through the test, which shows the order of precedence.
// The Program Files copy gives 4 although the user's location is still set, and the copy in the
// program folder gives 1 although both others are there. Each block builds a new receiver because
// m_nExeLocation is read straight after construction.
TEST_F(ConnectorTest, ProgramLookedForOnlyInTheKnownPlaces)
{
    // A program of that name elsewhere on the device is never found nor started.
    PutFile("Temp/WendConnect.exe");
    {
        CWendConnectReceiver receiver;
        EXPECT_EQ(receiver.m_nExeLocation, 0);
        EXPECT_EQ(receiver.GetConnectorPath(), CString(L"WendConnect.exe"));
        EXPECT_FALSE(receiver.Initialize()) << "nothing to start";
    }
    // A location the user set is taken.
    services.location = L"\\Temp\\WendConnect.exe";
    {
        CWendConnectReceiver receiver;
        EXPECT_EQ(receiver.m_nExeLocation, 6);
        EXPECT_EQ(receiver.GetConnectorPath(), CString(L"\\Temp\\WendConnect.exe"));
    }
    PutFile("Program Files/QNV WendConnect/WendConnect.exe");
    {
        CVestraReceiver receiver;
        EXPECT_EQ(receiver.m_nExeLocation, 4);
        EXPECT_EQ(receiver.GetConnectorPath(), CString(L"\\Program Files\\QNV WendConnect\\WendConnect.exe"));
    }
    PutFile("Prog/WendConnect.exe");
    {
        CFennexReceiver receiver;
        EXPECT_EQ(receiver.m_nExeLocation, 1);
        // A program found in the program folder is kept as a relative path, unlike the full paths
        // of locations 4 and 6.
        EXPECT_FALSE(receiver.IsConnectorPathAbsolute());
    }
    CKinConnectReceiver rtk;
    CGridvaleReceiver gridvale;
    EXPECT_FALSE(rtk.IsAvailable());
    // gridvale was constructed before this file existed, so a lookup made only in the constructor
    // would fail the next check.
    PutFile("Prog/GvConnect.exe");
    EXPECT_TRUE(gridvale.IsAvailable());
}

namespace
{
// Global because a window procedure is a plain function with no test object to write to. A test
// has to clear it before use.
std::vector<int> g_commands;
// Records the code in the first four bytes of an 8-byte command record. The value is copied at
// once, since WM_COPYDATA data is valid only while the message is handled. Copied data of another
// size is still answered with 1 but not recorded.
LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA)
    {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (cds && cds->cbData == 8)
        {
            int code;
            std::memcpy(&code, cds->lpData, 4);
            g_commands.push_back(code);
        }
        return 1;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}
} // namespace

TEST_F(ConnectorTest, RtkPageSendsItsFiveCommands)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = L"OrvaKinConnectTest";
    RegisterClass(&wc);
    const HWND kin = CreateWindowEx(0, L"OrvaKinConnectTest", L"Kin Connect", WS_POPUP, 0, 0, 10, 10, nullptr,
                                    nullptr, nullptr, nullptr);
    windows.push_back(kin);
    g_commands.clear();
    CGPSEngine engine;
    auto* rtk = new CKinConnectReceiver;
    ASSERT_TRUE(engine.AddReceiver(rtk));
    engine.SetReceiver(rtk);
    CTestDriver::Reset();
    dlgtest::GpsDialogServicesDouble program;
    CGpsDlg dialog(engine, program);
    // The handler has to be registered before DoModal, which does not return until the dialog
    // ends. Its last step sends IDCANCEL to end it.
    CTestDriver::OnDialog(
        IDD_GPS_DIALOG,
        [&](CWnd* dlg)
        {
            CWnd* page = dialog.m_Tab.GetCurrentPage();
            for (int id : {IDC_RTK_SETTINGS, IDC_RTK_STATUS, IDC_RTK_BASE, IDC_RTK_ROVER, IDC_RTK_VERTICAL})
                CTestDriver::PressButton(page, id);
            dlgtest::Snapshot(dlg, "gps_dialog_rtk.png");
            dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
    dialog.DoModal();
    // The codes follow the order of the button presses: settings 100, status 101, base 102, rover
    // 103, vertical 107.
    EXPECT_EQ(g_commands, (std::vector<int>{100, 101, 102, 103, 107}));
    CTestDriver::Reset();
    SetConnectorWindow(nullptr);
}

TEST_F(ConnectorTest, RegistersSixReceiversInOrder)
{
    std::vector<std::wstring> names;
    // The callback takes over each receiver and deletes it, so the name is copied into a string
    // first.
    RegisterConnectorReceivers(
        [&](CGPSReceiver* receiver)
        {
            names.push_back(receiver->GetName().Str());
            delete receiver;
            return true;
        });
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Gridvale MK1", L"RTK", L"Halvern VKSP", L"Fennex. Int.",
                                                L"Vestra Internal", L"Pellan Internal"}));
}

TEST(ConnectorRecords, LaidOutByteForByte)
{
    // An invented handle whose bytes all differ, so a wrong byte order would show. It is only
    // stored in records and never used as a window.
    const HWND main = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x12345));
    const std::vector<BYTE> command = ConnectorCommandRecord(104, main);
    EXPECT_EQ(command, (std::vector<BYTE>{104, 0, 0, 0, 0x45, 0x23, 0x01, 0}));
    const std::vector<BYTE> message = ConnectorMessageRecord(14, 0, 4, 9600, 0.0, main);
    ASSERT_EQ(message.size(), 40u);
    // Zero is expected wherever no value is set below, so stray bytes in gaps and padding fail the
    // comparison too. 9600 is 0x2580, stored low byte first as 80 25.
    std::vector<BYTE> expected(40, 0);
    expected[0] = 14;
    expected[16] = 4;
    expected[20] = 0x80; // 9600
    expected[21] = 0x25;
    expected[32] = 0x45;
    expected[33] = 0x23;
    expected[34] = 0x01;
    EXPECT_EQ(message, expected);
    const std::vector<BYTE> logged = ConnectorMessageRecord(11, 1234, 0, 0, 1.0, main);
    double interval = 0;
    std::memcpy(&interval, logged.data() + 24, 8);
    EXPECT_EQ(interval, 1.0);
    // The shift binds tighter than the bitwise or. 1234 is 0x04D2, so byte 12 holds D2 and byte 13
    // holds 04.
    EXPECT_EQ(logged[12] | logged[13] << 8, 1234);
}

#ifdef ORVA_FAKE_CONNECTOR
// Initialize sends 15 and 14, update 26 gives 10, the feature gives 11, update 27 gives 12, and
// the end of the receiver's scope gives 16. The connector is a separate process, so its records
// are read back from a file.
TEST_F(ConnectorTest, StartedConnectorGetsStartLoggingAndStopRecords)
{
    fs::create_directories(root / "Prog");
    fs::copy_file(ORVA_FAKE_CONNECTOR, root / "Prog" / "WendConnect.exe");
    const fs::path out = root / "records.bin";
    // Set before Initialize, because a started process gets its environment at the start.
    setenv("ORVA_FAKE_CONNECTOR_TITLE", "Wendmark Connect", 1);
    setenv("ORVA_FAKE_CONNECTOR_OUT", out.c_str(), 1);
    ASSERT_TRUE(AfxPublishWindow(services.main));
    {
        CPellanReceiver pellan;
        ASSERT_EQ(pellan.m_nExeLocation, 1);
        services.current = &pellan;
        pellan.m_dRawOutputInterval = 0.5;
        ASSERT_TRUE(pellan.Initialize()) << "the connector started and its window was found";
        BroadcastUpdate(26, 0);
        // A feature whose ids are not the project's newest: the mark carries its own.
        const LPARAM feature = MakeFeatureWithPoint(3, 12, 1234);
        BroadcastUpdate(16, feature);
        // Other ids and a later time than the feature's, so a second mark or a record carrying
        // 1240 would be noticed.
        const LPARAM point = MakePointRecord(7, 21);
        SetPointTime(point, 1240);
        BroadcastUpdate(17, point); // the session's point was marked already
        BroadcastUpdate(27, 0);
        // If this update were forwarded, another record would sit before the stop and push it out
        // of sixth place.
        services.externalLogging = false;
        BroadcastUpdate(26, 0); // not forwarded
        services.externalLogging = true;
        FreePointRecord(point);
        FreeFeatureRecord(feature);
        // Cleared while pellan still exists, so services is not left with a pointer to a destroyed
        // receiver.
        services.current = nullptr;
    } // the stop
    // Read what the connector received.
    std::vector<std::vector<BYTE>> records;
    // The other process may still be writing, so the whole file is parsed afresh on each try, with
    // about four seconds of waiting in total.
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        std::ifstream in(out, std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        records.clear();
        for (size_t at = 0; at + 4 <= all.size();)
        {
            // A record is preceded by four bytes, of which the first two are its length, low byte
            // first. A 40-byte record therefore moves the position on by 44.
            const size_t n = static_cast<unsigned char>(all[at]) | static_cast<unsigned char>(all[at + 1])
                                                                       << 8;
            records.emplace_back(all.begin() + at + 4, all.begin() + at + 4 + n);
            at += 4 + n;
        }
        if (records.size() >= 6)
            break;
        Sleep(20);
    }
    ASSERT_GE(records.size(), 6u);
    std::vector<int> codes;
    for (const auto& r : records)
    {
        ASSERT_EQ(r.size(), 40u);
        int code;
        std::memcpy(&code, r.data(), 4);
        codes.push_back(code);
    }
    // Only the first six codes are compared, so the order is fixed but later records would be
    // tolerated.
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 6), (std::vector<int>{15, 14, 10, 11, 12, 16}));
    const auto at = [&](int record, int offset)
    {
        std::int32_t v;
        std::memcpy(&v, records[record].data() + offset, 4);
        return v;
    };
    const auto interval = [&](int record)
    {
        double v;
        std::memcpy(&v, records[record].data() + 24, 8);
        return v;
    };
    EXPECT_EQ(at(1, 16), 4) << "the GPS port";
    EXPECT_EQ(at(1, 20), 9600) << "the current baud rate";
    EXPECT_EQ(interval(1), 0.0);
    EXPECT_EQ(interval(2), 1.0) << "0.5 s is sent as 1.0";
    EXPECT_EQ(at(3, 12), 1234) << "the time of the feature's first point";
    EXPECT_EQ(at(4, 12), 0);
    EXPECT_NE(at(0, 32), 0) << "the main window";
    ASSERT_EQ(project.marks.size(), 1u);
    // The mark carries the feature's ids 3 and 12 and its time 1234, not the 7, 21 and 1240 of the
    // later point.
    EXPECT_EQ(project.marks[0],
              std::make_tuple(std::wstring(L"T"), DWORD(3), DWORD(12), DWORD(1234), DWORD(0)));
    AfxUnpublishWindow(services.main);
}
#endif
