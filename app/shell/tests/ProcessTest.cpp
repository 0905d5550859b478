// The program as real processes: one instance per user, and WM_COPYDATA records from a program
// that is not the current connector.
#include "TestPaths.h"
#include "ProcessUtil.h"

#include "core/Messages.h"
#include "ui/Wnd.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>

namespace
{
const wchar_t kFrameClass[] = L"Halvern Varirary AutomationORVA Varira";

// Waits until the program's main window is published where this process looks for it.
HWND WaitForMainWindow(const ChildEnv& env, std::chrono::seconds limit)
{
    ::setenv("XDG_RUNTIME_DIR", env.runtime.c_str(), 1);
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end)
    {
        if (HWND w = ::FindWindow(kFrameClass, nullptr))
            return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return nullptr;
}

void PutDouble(std::vector<unsigned char>& b, size_t at, double v)
{
    std::memcpy(&b[at], &v, 8);
}

LRESULT SendRecord(HWND to, std::vector<unsigned char>& record)
{
    COPYDATASTRUCT cds{};
    cds.cbData = static_cast<DWORD>(record.size());
    cds.lpData = record.data();
    return ::SendMessage(to, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
}
} // namespace

TEST(ShellProcessTest, SecondInstanceRaisesTheFirstAndEnds)
{
    const ChildEnv env = MakeChildEnv("single");
    ASSERT_TRUE(MakeDemoRoot(env, "single"));
    const std::string firstErr = env.root + "/../first.err";
    // The first one runs long enough for the second to start and reach it: on a busy machine a
    // sanitizer build takes tens of seconds only to start.
    Child first(env,
                {ORVAFIELD_EXE, "--screenshot=" + env.root + "/../first.png", "--seconds=50", "Demo.UDF"},
                firstErr);
    ASSERT_TRUE(first.Started());
    ASSERT_NE(WaitForMainWindow(env, std::chrono::seconds(60)), nullptr) << ReadText(firstErr);

    Child second(env, {ORVAFIELD_EXE, "--display=headless", "Demo.UDF"}, env.root + "/../second.err");
    ASSERT_TRUE(second.Started());
    // The second process ends by itself, before the first one's run is over.
    EXPECT_EQ(second.Wait(std::chrono::seconds(45)), 0) << ReadText(env.root + "/../second.err");
    // It tells the person who started it why no window of its own appeared.
    EXPECT_NE(ReadText(env.root + "/../second.err")
                  .find("already running; brought the running instance to the front"),
              std::string::npos)
        << ReadText(env.root + "/../second.err");
    // The second process read no settings, so it wrote none over the running instance's.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_NE(ReadText(env.root + "/.registry").find("value \"Emulation\" 4 x 01000000"), std::string::npos);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ReadText(firstErr).find("brought to the front by another instance") == std::string::npos &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(ReadText(firstErr).find("brought to the front by another instance"), std::string::npos);
    EXPECT_EQ(first.Wait(std::chrono::seconds(90)), 0) << ReadText(firstErr);
    RemoveChildEnv(env);
}

// The lock folder of the user's runtime folder and the one in the home are both open to others
// (another user could have made them): the program does not start, and says why.
TEST(ShellProcessTest, NoPrivateLockFolderNoStart)
{
    const ChildEnv env = MakeChildEnv("nolock");
    ASSERT_TRUE(MakeDemoRoot(env, "nolock"));
    const std::string home = env.root + "/../home";
    for (const std::string& folder : {env.runtime + "/orva", home, home + "/.orva-run"})
    {
        ASSERT_EQ(::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST, true) << folder;
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0) << folder;
    }
    // The child takes the home of this process's environment.
    const char* previous = std::getenv("HOME");
    const std::string savedHome = previous ? previous : "";
    ::setenv("HOME", home.c_str(), 1);
    const std::string err = env.root + "/../nolock.err";
    Child program(env, {ORVAFIELD_EXE, "--display=headless", "Demo.UDF"}, err);
    if (previous)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
    ASSERT_TRUE(program.Started());
    EXPECT_NE(program.Wait(std::chrono::seconds(90)), -1) << "it went on running";
    EXPECT_NE(ReadText(err).find("cannot start: no private folder for the single-instance lock"),
              std::string::npos)
        << ReadText(err);
    RemoveChildEnv(env);
}

namespace
{
// The processes whose main windows are published where this process looks for them.
std::set<DWORD> MainWindowProcesses()
{
    std::set<DWORD> found;
    for (HWND w = ::GetWindow(nullptr, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT))
    {
        wchar_t cls[256] = {};
        ::GetClassName(w, cls, 256);
        if (std::wstring(cls) != kFrameClass && std::wstring(cls) != std::wstring(L"WCE_") + kFrameClass)
            continue;
        DWORD pid = 0;
        ::GetWindowThreadProcessId(w, &pid);
        if (pid != static_cast<DWORD>(::getpid())) // not a frame of this test program's own
            found.insert(pid);
    }
    return found;
}
} // namespace

// Each device root stands for a handheld of its own: the same user starts the program for a
// second root while it runs for the first, and both run side by side.
TEST(ShellProcessTest, ProgramsForTwoDeviceRootsBothRun)
{
    const ChildEnv one = MakeChildEnv("rootone");
    const ChildEnv other = MakeChildEnv("roottwo");
    // One user's session: both find each other's locks and windows.
    const ChildEnv two{other.root, one.runtime};
    ASSERT_TRUE(MakeDemoRoot(one, "rootone"));
    ASSERT_TRUE(MakeDemoRoot(two, "roottwo"));
    const std::string oneErr = one.root + "/../one.err", twoErr = other.root + "/../two.err";
    // The first one runs until the second has had time to start, which on a busy machine takes a
    // sanitizer build tens of seconds.
    Child first(one, {ORVAFIELD_EXE, "--screenshot=" + one.root + "/../one.png", "--seconds=60", "Demo.UDF"},
                oneErr);
    ASSERT_TRUE(first.Started());
    ASSERT_NE(WaitForMainWindow(one, std::chrono::seconds(60)), nullptr) << ReadText(oneErr);
    Child second(two,
                 {ORVAFIELD_EXE, "--screenshot=" + other.root + "/../two.png", "--seconds=15", "Demo.UDF"},
                 twoErr);
    ASSERT_TRUE(second.Started());
    const std::set<DWORD> both{static_cast<DWORD>(first.Pid()), static_cast<DWORD>(second.Pid())};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::set<DWORD> seen;
    while ((seen = MainWindowProcesses()) != both && std::chrono::steady_clock::now() < end &&
           ReadText(twoErr).find("already running") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(seen, both) << ReadText(twoErr);
    EXPECT_EQ(ReadText(twoErr).find("already running"), std::string::npos) << ReadText(twoErr);
    EXPECT_EQ(ReadText(oneErr).find("brought to the front by another instance"), std::string::npos);
    EXPECT_EQ(second.Wait(std::chrono::seconds(60)), 0) << ReadText(twoErr);
    EXPECT_EQ(first.Wait(std::chrono::seconds(60)), 0) << ReadText(oneErr);
    RemoveChildEnv(one);
    RemoveChildEnv(other);
}

TEST(ShellProcessTest, CopyDataRecordsFromAnotherProgram)
{
    const ChildEnv env = MakeChildEnv("copydata");
    ASSERT_TRUE(MakeDemoRoot(env, "copydata"));
    const std::string err = env.root + "/../program.err";
    Child program(
        env, {ORVAFIELD_EXE, "--screenshot=" + env.root + "/../copydata.png", "--seconds=30", "Demo.UDF"},
        err);
    ASSERT_TRUE(program.Started());
    HWND frame = WaitForMainWindow(env, std::chrono::seconds(60));
    ASSERT_NE(frame, nullptr) << ReadText(err);

    // The demo project's receiver is not a connector program: whatever another program sends, good
    // records and lies alike, is refused and changes nothing.
    std::vector<unsigned char> position(240, 0);
    PutDouble(position, 8, 0.8307);
    PutDouble(position, 16, -2.1351);
    PutDouble(position, 40, 9);
    PutDouble(position, 56, 0.8);
    PutDouble(position, 80, 1);
    EXPECT_EQ(SendRecord(frame, position), FALSE);
    std::vector<unsigned char> table(1040, 0);
    table[4] = 1;
    table[8 + 24] = 17; // PRN
    table[8 + 26] = 3;  // slot
    EXPECT_EQ(SendRecord(frame, table), FALSE);
    std::vector<unsigned char> lyingCount(1040, 0);
    lyingCount[4] = 0xFF;
    lyingCount[5] = 0xFF;
    lyingCount[6] = 0xFF;
    lyingCount[7] = 0x7F;
    EXPECT_EQ(SendRecord(frame, lyingCount), FALSE);
    std::vector<unsigned char> odd(241, 0);
    EXPECT_EQ(SendRecord(frame, odd), FALSE);

    // The program is still there and ends normally after its run.
    EXPECT_NE(::FindWindow(kFrameClass, nullptr), nullptr);
    EXPECT_EQ(program.Wait(std::chrono::seconds(60)), 0) << ReadText(err);
    RemoveChildEnv(env);
}

// The demo tool stores its settings where the program reads them: "Large Buttons" in the
// profile's "View" section, not in "Persist".
TEST(ShellProcessTest, DemoSettingsLieUnderTheProgramsSections)
{
    const ChildEnv env = MakeChildEnv("demokeys");
    ASSERT_TRUE(MakeDemoRoot(env, "demokeys"));
    const std::string store = ReadText(env.root + "/.registry");
    const std::string view = "\"ORVA Varira\" \"View\"\n";
    const size_t at = store.find(view);
    ASSERT_NE(at, std::string::npos) << store;
    const size_t next = store.find("\nkey ", at + view.size());
    const std::string section =
        store.substr(at + view.size(), next == std::string::npos ? next : next - at - view.size());
    EXPECT_NE(section.find("value \"Large Buttons\" 4 x 00000000"), std::string::npos) << store;
    EXPECT_EQ(store.find("\"Persist\"\nvalue \"Large Buttons\""), std::string::npos);
    RemoveChildEnv(env);
}

// The end of the desktop session (SIGTERM) while the start-up script asks a question in a loop:
// the process ends by itself, and the settings store is written on the way out.
TEST(ShellProcessTest, SigtermWhileTheStartupScriptAsksInALoopEndsTheProgramWithItsSettingsSaved)
{
    namespace fs = std::filesystem;
    const ChildEnv env = MakeChildEnv("sigterm");
    ASSERT_TRUE(MakeDemoRoot(env, "sigterm"));
    const std::string exe = fs::path(ORVAFIELD_EXE).filename().string();
    const fs::path folder = fs::path(env.root) / "Program Files" / exe;
    fs::create_directories(folder);
    const fs::path marker = folder / "asking.txt";
    // The script says that it is about to ask, then asks until the answer is Yes.
    std::ofstream(folder / "startup.bas")
        << "open \"\\Program Files\\" << exe
        << "\\asking.txt\" for output text as 9\nx = writeline(9, \"asking\")\n"
           "close 9\nquit = 0\ndo while quit = 0\nquit = ask(\"Stop now?\")\nloop\n";
    // The store as the demo left it, dated long ago: the program's exit writes it again.
    const fs::path store = fs::path(env.root) / ".registry";
    ASSERT_TRUE(fs::exists(store));
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(store, old);
    const std::string err = env.root + "/../sigterm.err";
    Child program(env, {ORVAFIELD_EXE, "--display=headless", "Demo.UDF"}, err);
    ASSERT_TRUE(program.Started());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!fs::exists(marker) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(fs::exists(marker)) << ReadText(err);
    // The question comes up right after the marker; nobody answers it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
    EXPECT_EQ(program.Wait(std::chrono::seconds(60)), 0) << ReadText(err);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    ::testing::Test::RecordProperty("seconds_to_end", std::to_string(seconds));
    std::printf("the program ended %.2f s after SIGTERM\n", seconds);
    EXPECT_GT(fs::last_write_time(store), old) << "the settings store was not written";
    RemoveChildEnv(env);
}
