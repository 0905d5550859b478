// The command, event log, message, hand-off, toolbar and macro functions called with too few
// arguments, with extra ones, and with texts, arrays and huge or negative numbers where numbers
// belong: too few give -1 (or the value their family gives) and change nothing; the others run
// without an interpreter error and without a crash.
#include "HostTestUtil.h"

#include "scripthost/CMacroRecorder.h"
#include "scripthost/ScriptFunctionTable.h"

#include "attributes/CIconButton.h"
#include "ui/Menu.h"

#include <map>
#include <set>

using namespace hosttest;

namespace
{
// Valid arguments of each function, in order; a function needs all of them. The command-posting
// family needs none.
const std::map<std::wstring, std::vector<std::string>> kArguments = {
    {L"orva_postmessage", {"32797"}},
    {L"orva_lockfeaturecode", {"1"}},
    {L"orva_eventlogging", {"1", "\"\\hb_events.txt\"", "5"}},
    {L"orva_ipcaddlistener", {"\"hbtopic\""}},
    {L"orva_ipcbroadcast", {"\"hbtopic\"", "1", "2", "3"}},
    {L"orva_sendtokvt", {"\"P1\"", "1", "2"}},
    {L"orva_sendtolumbrix", {"\"P1\"", "1", "2"}},
    {L"orva_sendtopelgor", {"1", "2"}},
    {L"orva_messagebox", {"\"Hello\""}},
    {L"orva_centerwindow", {"\"Main\""}},
    {L"orva_windowtotop", {"\"Main\""}},
    {L"orva_removemenu", {"0", "1"}},
    {L"orva_getnummenuitems", {"0", "0"}},
    {L"orva_setmodebox", {"\"GPS\""}},
    {L"orva_createbutton", {"0", "1"}},
    {L"orva_toolbarshow", {"1"}},
    {L"orva_showzoommenu", {"1"}},
    {L"orva_start_macro", {}},
    {L"orva_stop_macro", {}},
    {L"orva_play_macro", {"\"\\hb_play.arf\""}},
};

std::vector<SScriptFunction> AllFunctions()
{
    std::vector<SScriptFunction> all;
    for (const SScriptFunctionFamily& family :
         {GetCommandScriptFunctions(), GetEventScriptFunctions(), GetIpcScriptFunctions(),
          GetHandOffScriptFunctions(), GetToolbarScriptFunctions(), GetMacroScriptFunctions()})
        all.insert(all.end(), family.pFunctions, family.pFunctions + family.nCount);
    return all;
}

bool IsCommandPosting(const SScriptFunction& f)
{
    return !kArguments.count(f.pszName) && std::wstring(f.pszName) != L"test_plug";
}

std::set<std::filesystem::path> FilesUnder(const std::filesystem::path& root)
{
    std::set<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        files.insert(entry.path());
    return files;
}

// The main window: commands that reach it while a script runs are kept with those left queued.
class CCommandWindow : public CWnd
{
public:
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        m_Commands.push_back(static_cast<UINT>(wParam));
        return TRUE;
    }
    std::vector<UINT> Commands()
    {
        MSG msg;
        while (::PeekMessage(&msg, GetSafeHwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE))
            m_Commands.push_back(static_cast<UINT>(msg.wParam));
        return m_Commands;
    }
    std::vector<UINT> m_Commands;
};

class HostBadInput : public HostTest
{
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        m_Main.CreateEx(0, nullptr, L"OrvaField", WS_POPUP, 0, 0, 240, 320, nullptr, nullptr);
        m_App.m_pMain = &m_Main;
        m_Menu.CreateMenu();
        for (UINT id = 1; id <= 3; ++id)
            m_Menu.AppendMenu(MF_STRING, id, L"Item");
        m_App.m_pMenu = &m_Menu;
        m_pRecorder = std::make_unique<CMacroRecorder>(&m_App);
    }
    void TearDown() override
    {
        m_pRecorder.reset();
        m_App.m_pMain = nullptr;
        m_App.m_pMenu = nullptr;
        HostTest::TearDown(); // the host takes its toolbar and buttons with it
        m_Main.DestroyWindow();
    }

    // Runs the lines "dump(tag, call)" of the calls; the dumped values in order.
    std::vector<std::wstring> Run(const std::vector<std::string>& calls)
    {
        std::string script = "dim arr[3]\narr[0] = 1\narr[1] = \"x\"\n";
        for (const std::string& call : calls)
            script += "x = dump(\"r\", " + call + ")\n";
        Dumps().clear();
        EXPECT_TRUE(m_pHost->RunScript(WriteScript("hostbad.bas", script).c_str()));
        EXPECT_TRUE(m_Errors.empty()) << Narrow(m_Errors.empty() ? L"" : m_Errors[0]);
        std::vector<std::wstring> results;
        for (const std::wstring& d : Dumps())
            results.push_back(d.substr(1)); // without the tag
        return results;
    }

    CCommandWindow m_Main;
    CMenu m_Menu;
    std::unique_ptr<CMacroRecorder> m_pRecorder;
};

bool IsMinusOne(const std::wstring& result)
{
    return result.rfind(L"|n:", 0) == 0 && std::wcstod(result.c_str() + 3, nullptr) == -1.0;
}

bool IsUnset(const std::wstring& result)
{
    return result.empty() || result == L"|u:";
}
} // namespace

TEST_F(HostBadInput, TooFewArgumentsGiveMinusOneAndChangeNothing)
{
    // 40 command-posting names, test_plug and the 20 others of the table.
    EXPECT_EQ(AllFunctions().size(), 61u);
    std::size_t named = 0;
    for (const SScriptFunction& f : AllFunctions())
        named += kArguments.count(f.pszName);
    EXPECT_EQ(named, kArguments.size());

    std::vector<std::string> calls;
    std::vector<std::wstring> names;
    for (const SScriptFunction& f : AllFunctions())
    {
        if (!kArguments.count(f.pszName))
            continue;
        const std::vector<std::string>& args = kArguments.at(f.pszName);
        for (std::size_t given = 0; given < args.size(); ++given)
        {
            std::string call = Narrow(f.pszName) + "(";
            for (std::size_t i = 0; i < given; ++i)
                call += (i ? ", " : "") + args[i];
            calls.push_back(call + ")");
            names.push_back(f.pszName);
        }
    }
    std::set<std::filesystem::path> before = FilesUnder(hosttest::Root());
    before.erase(hosttest::Root() / "hostbad.bas");
    const std::vector<std::wstring> results = Run(calls);
    ASSERT_EQ(results.size(), calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i)
    {
        if (names[i] == L"orva_postmessage")
            EXPECT_EQ(results[i], L"|n:1") << calls[i]; // the integer 1, nothing posted
        else if (names[i] == L"orva_play_macro")
            EXPECT_TRUE(IsUnset(results[i])) << calls[i] << " gave " << Narrow(results[i]);
        else
            EXPECT_TRUE(IsMinusOne(results[i])) << calls[i] << " gave " << Narrow(results[i]);
    }

    // Nothing happened: no command, log, lock, mode box, menu change, button, IPC window, macro
    // or file.
    EXPECT_TRUE(m_Main.Commands().empty());
    EXPECT_TRUE(m_App.m_Log.empty());
    EXPECT_FALSE(m_App.m_bLock);
    EXPECT_FALSE(m_App.m_bMenuBox);
    EXPECT_TRUE(m_App.m_strModeBox.IsEmpty());
    EXPECT_EQ(m_Menu.GetMenuItemCount(), 3u);
    EXPECT_TRUE(m_pHost->GetButtons().empty());
    EXPECT_FALSE(m_pHost->GetIPCSink().IsRunning());
    EXPECT_EQ(m_pRecorder->GetState(), CMacroRecorder::STATE_IDLE);
    std::set<std::filesystem::path> after = FilesUnder(hosttest::Root());
    after.erase(hosttest::Root() / "hostbad.bas");
    EXPECT_EQ(after, before);
}

TEST_F(HostBadInput, ExtraTextArrayAndHugeArgumentsAreSafe)
{
    const std::vector<std::string> fillers = {"\"x\"", "arr",        "1e300",  "-1e300",
                                              "-1",    "2147483647", "65537.9"};
    std::vector<std::string> calls;
    std::vector<UINT> expectedCommands;
    for (const SScriptFunction& f : AllFunctions())
    {
        const std::wstring name = f.pszName;
        const std::size_t needed = kArguments.count(name) ? kArguments.at(name).size() : 0;
        for (const std::string& filler : fillers)
            for (std::size_t count : {std::size_t(1), needed + 3})
            {
                std::string call = Narrow(name) + "(";
                for (std::size_t i = 0; i < count; ++i)
                    // A recording is made into a file of the test's own root, never the filler's.
                    call += (i ? ", " : "") +
                            (name == L"orva_start_macro" && i == 0 ? "\"\\hb_rec.arf\"" : filler);
                calls.push_back(call + ")");
                if (IsCommandPosting(f))
                    expectedCommands.push_back(static_cast<UINT>(f.nSelector));
            }
    }
    calls.push_back("orva_stop_macro()");
    const std::vector<std::wstring> results = Run(calls);
    EXPECT_EQ(results.size(), calls.size());
    EXPECT_EQ(m_pRecorder->GetState(), CMacroRecorder::STATE_IDLE);

    // The command-posting family posted its own command for every call whatever its arguments;
    // orva_postmessage's ids are truncated and taken modulo 2^32 (-1 is 4294967295).
    const std::vector<UINT> commands = m_Main.Commands();
    std::multiset<UINT> posted(commands.begin(), commands.end());
    for (UINT id : expectedCommands)
    {
        auto it = posted.find(id);
        ASSERT_NE(it, posted.end()) << id;
        posted.erase(it);
    }
    EXPECT_EQ(posted.count(4294967295u), 2u);
    EXPECT_EQ(posted.count(65537u), 2u);
    EXPECT_EQ(posted.count(2147483647u), 2u);

    // Buttons: every call with a number of 0 to 20 or a command id made one; -1 and -1e300 made
    // none. Huge icon sizes give buttons of a bounded size.
    for (CIconButton* b : m_pHost->GetButtons())
    {
        RECT r{};
        b->GetClientRect(&r);
        EXPECT_LE(r.right, 1024);
        EXPECT_LE(r.bottom, 1024);
    }
}
