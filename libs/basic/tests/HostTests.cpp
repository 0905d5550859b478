// Host functions and events: registration, calls, events delivered to several interpreters, and
// interpreters that end while their own event is being delivered.
#include "BasicTestUtil.h"

using namespace basictest;

namespace
{
// Log of host calls that outlives each test, so a test that compares it clears it first.
std::vector<std::wstring> g_calls;
// Owned by the test until HostKill deletes it; a test whose script calls kill() must not delete it
// again.
COrvaBasic* g_victim = nullptr;

// Selector 3 with two arguments logs "a3:2" and returns 30, so both the log and the result show
// which registration ran.
CBasicVariable HostA(COrvaBasic*, CBasicVarArray& args, int selector)
{
    g_calls.push_back(L"a" + std::to_wstring(selector) + L":" + std::to_wstring(args.size()));
    return CBasicVariable(selector * 10);
}

CBasicVariable HostB(COrvaBasic*, CBasicVarArray&, int)
{
    g_calls.push_back(L"b");
    return CBasicVariable(-1);
}

CBasicVariable HostLen(COrvaBasic*, CBasicVarArray&, int)
{
    return CBasicVariable(CString(L"host len"));
}

// Destroys the interpreter the test named, from inside the script that it is running.
CBasicVariable HostKill(COrvaBasic* pInterpreter, CBasicVarArray&, int)
{
    // The pointers are compared before the delete, while the calling interpreter still exists.
    g_calls.push_back(pInterpreter == g_victim ? L"kill self" : L"kill other");
    delete g_victim;
    // Cleared so that a second call would delete null, which does nothing, and so that a test can
    // check that the kill took place.
    g_victim = nullptr;
    return CBasicVariable(1);
}

// True means that the file was loaded, not that it ran without errors: the script that calls the
// unknown upper() still gives true.
bool Load(COrvaBasic& basic, const char* file, const std::string& script)
{
    WriteFile(file, script);
    std::wstring path = L"\\" + DevicePath::Utf8ToWide(file);
    return basic.ExecuteProgram(path.c_str());
}
} // namespace

TEST(Host, RegisteredFunctionsAreCalledByLowerCaseName)
{
    Root();
    g_calls.clear();
    Shown shown;
    CBoxRecorder rec(shown, true);
    COrvaBasic basic;
    EXPECT_FALSE(basic.AddCustomFunction(L"", HostA, 1));
    EXPECT_FALSE(basic.AddCustomFunction(L"x", nullptr, 1));
    EXPECT_TRUE(basic.AddCustomFunction(L"hosta", HostA, 3));
    EXPECT_TRUE(basic.AddCustomFunction(L"hosta", HostB, 4)); // the first registration wins
    EXPECT_TRUE(basic.AddCustomFunction(L"Upper", HostB, 0)); // stored, never callable
    EXPECT_TRUE(basic.AddCustomFunction(L"len", HostLen, 0)); // hides the built-in
    // The script spells HostA but finds "hosta", since its name is lowered before the lookup; for
    // the same reason upper() cannot match the stored "Upper" and gives the one expected error.
    ASSERT_TRUE(Load(basic, "h.bas", "x = HostA(1, 2)\nprint x\ny = len(\"abc\")\nprint y\nz = upper()\n"));
    EXPECT_EQ(Narrow(shown.output), "30\nhost len\n");
    EXPECT_EQ(g_calls, (std::vector<std::wstring>{L"a3:2"}));
    ASSERT_EQ(shown.errors.size(), 1u);
    EXPECT_EQ(Narrow(shown.errors[0]), "Undefined function name");
}

TEST(Host, LastInterpreterEmptiesTheHostTable)
{
    Root();
    Shown shown;
    CBoxRecorder rec(shown);
    {
        COrvaBasic first;
        first.AddCustomFunction(L"hosta", HostA, 1);
        {
            COrvaBasic second;
            // hosta was registered through first, yet second can call it: the interpreters share
            // one table, which is emptied when the last of them is gone.
            ASSERT_TRUE(Load(second, "s.bas", "print hosta()\n"));
        }
        EXPECT_EQ(Narrow(shown.output), "10\n");
    }
    COrvaBasic third;
    ASSERT_TRUE(Load(third, "s.bas", "print hosta()\n"));
    ASSERT_EQ(shown.errors.size(), 1u);
    EXPECT_EQ(Narrow(shown.errors[0]), "Undefined function name");
}

TEST(Host, SendEventReachesEveryInterpreterWithAHandler)
{
    Root();
    Shown shown;
    CBoxRecorder rec(shown);
    COrvaBasic one;
    COrvaBasic two;
    ASSERT_TRUE(Load(one, "one.bas", "stayresident\n"));
    ASSERT_TRUE(Load(
        two, "two.bas",
        "event create OnPing ping\nstayresident\nend\nsub ping(v)\nt = \"two got \" + v\nprint t\nendsub\n"));
    CBasicVariable value(CString(L"hello"));
    COrvaBasic::SendEvent(L"OnPing", &value);
    EXPECT_EQ(Narrow(shown.output), "two got hello\n");
    EXPECT_FALSE(one.EventThrow(L"OnPing", &value));
    ASSERT_NE(two.EventFind(L"onping"), nullptr);
    EXPECT_EQ(two.EventFind(L"ONPING")->size(), 1u);

    // Both attach: each runs its handler once, in the order of creation.
    ASSERT_TRUE(Load(one, "one2.bas", "event create OnPing p1\nend\nsub p1(v)\nprint \"one\"\nendsub\n"));
    // Drops the text of the first delivery. The handler in one was attached after the handler in
    // two but prints first, because creation order decides, not the order of attaching.
    shown.output.clear();
    COrvaBasic::SendEvent(L"OnPing", &value);
    EXPECT_EQ(Narrow(shown.output), "one\ntwo got hello\n");
}

TEST(Host, InterpreterDestroyedInsideItsOwnEvent)
{
    Root();
    g_calls.clear();
    Shown shown;
    CBoxRecorder rec(shown);
    auto* keeper = new COrvaBasic;
    // Registering through keeper is enough for the victim's script to find kill too.
    keeper->AddCustomFunction(L"kill", HostKill, 0);
    g_victim = new COrvaBasic;
    ASSERT_TRUE(Load(
        *g_victim, "v.bas",
        "event create OnGo go\nevent create OnGo later\nend\nsub go(v)\nx = kill()\nprint \"victim after\"\n"
        "endsub\nsub later(v)\nprint \"victim second\"\nendsub\n"));
    ASSERT_TRUE(Load(*keeper, "k.bas", "event create OnGo go\nend\nsub go(v)\nprint \"keeper\"\nendsub\n"));
    CBasicVariable value(1);
    // The victim has two handlers for OnGo. The first one kills it, so neither the rest of that
    // handler nor the second handler may run.
    COrvaBasic::SendEvent(L"OnGo", &value);
    for (auto& e : shown.errors)
        ADD_FAILURE() << Narrow(e);
    EXPECT_EQ(g_victim, nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::wstring>{L"kill self"}));
    // The destroyed interpreter ran nothing more; the other one still got the event.
    EXPECT_EQ(Narrow(shown.output), "keeper\n");
    // No interpreter lives at 0x10, so the check has to work on the address alone, without reading
    // through it.
    EXPECT_FALSE(COrvaBasic::IsValidInterpreter(reinterpret_cast<COrvaBasic*>(0x10)));
    EXPECT_TRUE(COrvaBasic::IsValidInterpreter(keeper));
    delete keeper;
}

TEST(Host, InterpreterDestroyedWhileItsProgramRuns)
{
    Root();
    g_calls.clear();
    Shown shown;
    CBoxRecorder rec(shown);
    g_victim = new COrvaBasic;
    g_victim->AddCustomFunction(L"kill", HostKill, 0);
    COrvaBasic* self = g_victim;
    // The call still returns true although the interpreter is deleted midway. After it self
    // dangles, so the checks below use just the recorded output and the log.
    EXPECT_TRUE(Load(*self, "p.bas", "print \"before\"\nx = kill()\nprint \"after\"\n"));
    EXPECT_EQ(Narrow(shown.output), "before\n");
    EXPECT_EQ(g_calls, (std::vector<std::wstring>{L"kill self"}));
}

TEST(Host, WatchDeliversTheNewValue)
{
    Root();
    Shown shown;
    CBoxRecorder rec(shown);
    COrvaBasic basic;
    // v gets a value before the watch is created, since watching an undefined variable is an
    // error. The number and the text each reach the handler; v = 6 comes after the removal and
    // prints nothing.
    ASSERT_TRUE(Load(
        basic, "w.bas",
        "event create Changed seen\nv = 0\nwatch create v Changed\nv = 5\nv = \"x\"\nwatch remove v\nv = 6\n"
        "end\nsub seen(n)\nprint n\nendsub\n"));
    EXPECT_EQ(Narrow(shown.output), "5.000000\nx\n");
}

TEST(Host, HostValuesRaiseWatchEventsOnEveryChange)
{
    Root();
    Shown shown;
    CBoxRecorder rec(shown);
    COrvaBasic basic;
    ASSERT_TRUE(
        Load(basic, "wv.bas", "event create OnV seen\nstayresident\nend\nsub seen(n)\nprint n;\nendsub\n"));
    CBasicVariable v;
    v.SetChangeEvent(&basic, CString(L"OnV"));
    // Each change prints without a line feed: the first AddItem gives "5", the second "5" again
    // because item 0 stays current, and the assignment "7.500000". The change to 8 comes after the
    // removal and adds nothing.
    v.AddItem(5);
    v.AddItem(6);
    v = 7.5;
    v.RemoveChangeEvent();
    v = 8;
    // The handler gets a copy of the whole value, whose current item stays item 0.
    EXPECT_EQ(Narrow(shown.output), "557.500000");
}
