// Program start: argument vectors that never pass through a shell, process handles waited on
// with the core's waits, exit codes, termination, the shell's execute operation.
#include "PeerTestUtil.h"

#include "ui/Process.h"

#include "core/Registry.h"
#include "core/Thread.h"

#include <chrono>
#include <fstream>
#include <iterator>

namespace
{

using peertest::PeerProgram;
using peertest::Sandbox;
using peertest::WaitExit;

// Reads back what the peer's WriteArgs wrote: each argument ends with a zero byte, so blanks,
// quotes and line breaks inside an argument survive. Bytes after the last zero are dropped, which
// keeps a half-written argument out of the result.
std::vector<std::string> ReadArgs(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::string cur;
    for (char c : all)
    {
        // The zero ends an argument even when cur is empty, so an empty argument comes back as an
        // empty string instead of vanishing.
        if (c == 0)
        {
            args.push_back(cur);
            cur.clear();
        }
        else
        {
            cur += c;
        }
    }
    return args;
}

// Prepares the sandbox folder before each test that starts a program or touches files. The
// splitting test below needs neither and so does without the fixture.
class ProcessTest : public ::testing::Test
{
protected:
    void SetUp() override { Sandbox(); }
};

// The examples of the documented command-line rules.
TEST(CommandLineSplit, FollowsTheQuotingRules)
{
    // Backslashes count only before a quote. In a\\\"b the first two make one backslash and the
    // third makes the quote literal, giving a\"b. In a\\\\"b c" the four make two backslashes and
    // the quote opens a quoted part, so the blank stays inside the argument.
    struct Case
    {
        const wchar_t* line;
        std::vector<std::wstring> args;
    } cases[] = {
        {LR"("a b c" d e)", {L"a b c", L"d", L"e"}},
        {LR"("ab\"c" "\\" d)", {L"ab\"c", L"\\", L"d"}},
        {LR"(a\\\b d"e f"g h)", {L"a\\\\\\b", L"de fg", L"h"}},
        {LR"(a\\\"b c d)", {L"a\\\"b", L"c", L"d"}},
        {LR"(a\\\\"b c" d e)", {L"a\\\\b c", L"d", L"e"}},
        {L"  \t ", {}},
        {LR"("")", {L""}},
        {LR"(\Windows\ctlpnl.exe cplmain.cpl,4)", {L"\\Windows\\ctlpnl.exe", L"cplmain.cpl,4"}},
    };
    // The table also parts two near cases: a line of blanks gives no argument at all, while a pair
    // of quotes with nothing between them gives one empty argument.
    for (const Case& c : cases)
        EXPECT_EQ(AfxSplitCommandLine(c.line), c.args) << std::filesystem::path(c.line).string();
    EXPECT_TRUE(AfxSplitCommandLine(nullptr).empty());
}

TEST_F(ProcessTest, ExitCodesReachTheParentThroughBothHandles)
{
    // 0 and 255 are the two ends of what a POSIX exit status can carry.
    for (int code : {0, 7, 255})
    {
        PROCESS_INFORMATION pi{};
        std::wstring args = L"exit " + std::to_wstring(code);
        // The command line holds the parameters alone. The peer still finds "exit" in argv[1], so
        // the program name has to be put ahead of them when the child starts.
        ASSERT_TRUE(CreateProcess(PeerProgram(), args.c_str(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  nullptr, &pi));
        EXPECT_NE(pi.dwProcessId, 0u);
        EXPECT_EQ(GetProcessId(pi.hProcess), pi.dwProcessId);
        EXPECT_EQ(WaitExit(pi.hProcess), static_cast<DWORD>(code));
        // The process has ended by now, so the thread handle must be signalled already; a wait of
        // 0 ms allows it no further time.
        EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), WAIT_OBJECT_0);
        EXPECT_TRUE(CloseHandle(pi.hThread));
        EXPECT_TRUE(CloseHandle(pi.hProcess));
    }
}

TEST_F(ProcessTest, RunningProgramIsStillActiveUntilTerminated)
{
    HANDLE h = peertest::StartPeer({L"sleep"});
    ASSERT_NE(h, nullptr);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(h, &code));
    // While the program runs the call succeeds and hands out STILL_ACTIVE as the code, so success
    // alone does not mean that the program has ended.
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(WaitForSingleObject(h, 50), WAIT_TIMEOUT);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(TerminateProcess(h, 9));
    // The code passed to TerminateProcess is what a waiter reads, here 9. The peer would sleep for
    // 60 s by itself, so an end within 5 s can only come from the termination.
    EXPECT_EQ(WaitExit(h, 5000), 9u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(TerminateProcess(h, 1)); // already ended
    CloseHandle(h);
}

// Arguments arrive exactly as given, shell syntax included: nothing is interpreted.
TEST_F(ProcessTest, ArgumentsAreNeverReadAsShellSyntax)
{
    const auto out = Sandbox() / "args.out";
    const auto marker = Sandbox() / "marker";
    // The raw strings use the delimiter x because the text itself contains a bracket followed by a
    // quote, which would close a plain raw string. A shell reading this line would run touch and
    // create the marker file.
    const std::wstring line = L"args " + out.wstring() + LR"x( "a b" ;ls "$(touch )x" + marker.wstring() +
                              LR"x()" `id` * \"q\" |)x";
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcess(PeerProgram(), line.c_str(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              nullptr, &pi));
    EXPECT_EQ(WaitExit(pi.hProcess), 0u);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    // Quotes that group are removed, while the escaped ones stay: \"q\" arrives as "q" with its
    // quotes. The semicolon, backquotes, star and bar are ordinary characters.
    const std::vector<std::string> expected{"a b",   ";ls", "$(touch " + marker.string() + ")", "`id`", "*",
                                            "\"q\"", "|"};
    EXPECT_EQ(ReadArgs(out), expected);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(ProcessTest, ChildStartsInItsProgramFolderOrTheGivenOne)
{
    const auto out = Sandbox() / "cwd.out";
    // No folder is given here, so the child must start in the folder that holds its program,
    // root/peer.
    HANDLE h = peertest::StartPeer({L"cwd", out.wstring()});
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitExit(h), 0u);
    CloseHandle(h);
    std::ifstream in(out);
    std::string cwd;
    std::getline(in, cwd);
    // getcwd reports a path with links resolved, so the expected path is made canonical before
    // they are compared.
    EXPECT_EQ(std::filesystem::path(cwd), std::filesystem::canonical(Sandbox() / "root" / "peer"));

    std::filesystem::create_directories(Sandbox() / "root" / "Work");
    // AfxStartProgram takes the whole argument vector, program name first, unlike the
    // CreateProcess calls above. The folder is asked for as \work though it was created as Work,
    // so the lookup must ignore letter case.
    h = AfxStartProgram(PeerProgram(), {L"ui_peer", L"cwd", out.wstring()}, L"\\work", nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitExit(h), 0u);
    CloseHandle(h);
    // The second run truncates and rewrites the same file. A new stream reads it from the start,
    // as the first one already stands at the end.
    std::ifstream again(out);
    std::getline(again, cwd);
    EXPECT_EQ(std::filesystem::path(cwd), std::filesystem::canonical(Sandbox() / "root" / "Work"));
}

TEST_F(ProcessTest, ProgramsThatCannotBeStartedAreRefused)
{
    // The file exists but is created without execute permission, so it must be told apart from a
    // program that is not there: access denied, not file not found. The folder named like a
    // program gets the same answer.
    std::ofstream(Sandbox() / "root" / "peer" / "plain.txt") << "not a program";
    std::filesystem::create_directories(Sandbox() / "root" / "folder.exe");
    struct Case
    {
        const wchar_t* program;
        LONG error;
    } cases[] = {
        {L"\\peer\\missing.exe", ERROR_FILE_NOT_FOUND},
        {L"\\peer\\plain.txt", ERROR_ACCESS_DENIED},
        {L"\\folder.exe", ERROR_ACCESS_DENIED},
        {L"\\..\\..\\..\\bin\\sh", ERROR_ACCESS_DENIED},
        {L"", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases)
    {
        PROCESS_INFORMATION pi{};
        // Clears the error first, so that a value left by the case before cannot satisfy the check
        // below.
        SetLastError(0);
        EXPECT_FALSE(
            CreateProcess(c.program, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi))
            << std::filesystem::path(c.program).string();
        EXPECT_EQ(GetLastError(), c.error) << std::filesystem::path(c.program).string();
    }
    // The program named by the first argument of the command line, quoted as it has a blank.
    PROCESS_INFORMATION pi{};
    // Without a program name the first argument of the command line names it, and the quotes keep
    // its blanks together. The x after it is a parameter.
    EXPECT_FALSE(CreateProcess(nullptr, LR"("\peer\no such program" x)", nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, nullptr, &pi));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(GetExitCodeProcess(nullptr, nullptr));
    EXPECT_FALSE(TerminateProcess(nullptr, 0));
}

TEST_F(ProcessTest, ShellExecuteStartsProgramsWithParameters)
{
    SHELLEXECUTEINFO sei{};
    sei.cbSize = sizeof(sei);
    // Without this flag the caller gets no process handle, and the wait for the exit code below
    // needs one.
    sei.fMask = SEE_MASK_NOCLOSEPROCESS;
    sei.lpVerb = L"Open";
    sei.lpFile = PeerProgram();
    sei.lpParameters = L"exit 5";
    ASSERT_TRUE(ShellExecuteEx(&sei));
    // By the Windows convention hInstApp holds a number, not a handle: above 32 means success, and
    // lower values are the SE_ERR codes checked in the table below.
    EXPECT_GT(reinterpret_cast<INT_PTR>(sei.hInstApp), 32);
    ASSERT_NE(sei.hProcess, nullptr);
    EXPECT_EQ(WaitExit(sei.hProcess), 5u);
    CloseHandle(sei.hProcess);

    struct Case
    {
        const wchar_t* verb;
        const wchar_t* file;
        // A size of 12 is too small for the structure and is refused before anything else is
        // looked at, so hInstApp keeps its 0 in that case.
        DWORD cbSize;
        LONG error;
        INT_PTR code;
    } cases[] = {
        {L"print", PeerProgram(), sizeof(SHELLEXECUTEINFO), ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC},
        {L"open", L"\\Windows\\ctlpnl.exe", sizeof(SHELLEXECUTEINFO), ERROR_FILE_NOT_FOUND, SE_ERR_FNF},
        {nullptr, L"\\..\\..\\etc\\passwd", sizeof(SHELLEXECUTEINFO), ERROR_ACCESS_DENIED,
         SE_ERR_ACCESSDENIED},
        {L"open", PeerProgram(), 12, ERROR_INVALID_PARAMETER, 0},
    };
    for (const Case& c : cases)
    {
        SHELLEXECUTEINFO bad{};
        bad.cbSize = c.cbSize;
        bad.lpVerb = c.verb;
        bad.lpFile = c.file;
        bad.lpParameters = L"exit 0";
        EXPECT_FALSE(ShellExecuteEx(&bad)) << std::filesystem::path(c.file).string();
        EXPECT_EQ(GetLastError(), c.error) << std::filesystem::path(c.file).string();
        EXPECT_EQ(reinterpret_cast<INT_PTR>(bad.hInstApp), c.code);
        EXPECT_EQ(bad.hProcess, nullptr);
    }
}

TEST_F(ProcessTest, DocumentsOpenOnlyWithTheProgramTheSettingNames)
{
    std::ofstream(Sandbox() / "root" / "report.pdoc") << "document";
    SHELLEXECUTEINFO sei{};
    // A size other than sizeof is accepted here: the same structure opens the document further
    // down, once a program is set.
    sei.cbSize = 60;
    sei.fMask = SEE_MASK_NOCLOSEPROCESS;
    sei.lpFile = L"\\report.pdoc";
    sei.lpParameters = L"ignored for documents";
    // With no program set for .pdoc the call must fail and not fall back on some other program.
    EXPECT_FALSE(ShellExecuteEx(&sei));
    EXPECT_EQ(GetLastError(), ERROR_NO_ASSOCIATION);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(sei.hInstApp), SE_ERR_NOASSOC);

    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, L"Software\\Orva\\Open With", 0, nullptr, 0, 0, nullptr, &key,
                             nullptr),
              ERROR_SUCCESS);
    const std::wstring program = (Sandbox() / "root" / "peer" / "ui_peer").wstring();
    // The size is given in bytes and counts the closing zero, hence (length + 1) times the size of
    // a wchar_t.
    RegSetValueEx(key, L".pdoc", 0, REG_SZ, reinterpret_cast<const BYTE*>(program.c_str()),
                  static_cast<DWORD>((program.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    const auto out = Sandbox() / "opened.out";
    // The peer gets the document's path as its first argument, which matches none of its modes, so
    // it writes its arguments to the file this variable names. The child takes the variable from
    // this process's environment, so it must be set before the start.
    setenv("ORVA_PEER_ARGS_OUT", out.c_str(), 1);
    ASSERT_TRUE(ShellExecuteEx(&sei));
    EXPECT_EQ(WaitExit(sei.hProcess), 0u);
    CloseHandle(sei.hProcess);
    unsetenv("ORVA_PEER_ARGS_OUT");
    // The document's full path on the host is the one argument; the text in lpParameters is not
    // passed on.
    const std::vector<std::string> expected{(Sandbox() / "root" / "report.pdoc").string()};
    EXPECT_EQ(ReadArgs(out), expected);

    // A file whose name does not say its type opens with the program of the type given.
    std::ofstream(Sandbox() / "root" / "report") << "document";
    sei.lpFile = L"\\report";
    EXPECT_FALSE(ShellExecuteEx(&sei));
    EXPECT_EQ(GetLastError(), ERROR_NO_ASSOCIATION);
    // The flag makes lpClass count. The name has no extension, so the type .pdoc given here finds
    // the same setting as before.
    sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_CLASSNAME;
    sei.lpClass = L".pdoc";
    setenv("ORVA_PEER_ARGS_OUT", out.c_str(), 1);
    ASSERT_TRUE(ShellExecuteEx(&sei));
    EXPECT_EQ(WaitExit(sei.hProcess), 0u);
    CloseHandle(sei.hProcess);
    unsetenv("ORVA_PEER_ARGS_OUT");
    EXPECT_EQ(ReadArgs(out), std::vector<std::string>{(Sandbox() / "root" / "report").string()});
}

} // namespace
