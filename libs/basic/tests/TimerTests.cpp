// Script timers: ticks of a resident script counted over a measured time, replacement, stops from
// inside a tick, interpreters destroyed while their timer runs (also from inside the tick), and
// Cancel in an error box inside a tick.
#include "ScriptTestUtil.h"

using namespace basictest;
using namespace scripttest;

namespace
{
COrvaBasic* g_timerVictim = nullptr;
CBasicVariable Destroy(COrvaBasic*, CBasicVarArray&, int)
{
    delete g_timerVictim;
    g_timerVictim = nullptr;
    return CBasicVariable(1);
}

int CountNotes(const std::wstring& text)
{
    int n = 0;
    for (const std::wstring& s : Notes())
        n += s == text;
    return n;
}

// Starts a resident script in a new interpreter (kept by the caller).
std::unique_ptr<COrvaBasic> StartResident(const std::string& script)
{
    WriteFile("timer.bas", script);
    auto basic = std::make_unique<COrvaBasic>();
    basic->AddCustomFunction(L"note", Note, 0);
    basic->AddCustomFunction(L"destroy", Destroy, 0);
    EXPECT_TRUE(basic->ExecuteProgram(L"\\timer.bas"));
    EXPECT_TRUE(basic->IsResident());
    return basic;
}

void Pump(int ms)
{
    PumpUntil([] { return false; }, ms);
}
} // namespace

TEST(Timer, TicksArriveAtTheIntervalWithOneUnsetArgument)
{
    Root();
    Shown shown;
    CBoxRecorder rec(shown);
    Notes().clear();
    auto basic = StartResident("event create OnTimer tick\ntimerstart 50\nstayresident\nend\n"
                               "sub tick(v)\nx = note(\"tick\", v)\nendsub\n");
    const auto start = std::chrono::steady_clock::now();
    Pump(1000);
    // The timer repeats: a loaded machine may deliver few ticks in that second, so the test waits
    // for a few however late they come.
    EXPECT_TRUE(PumpUntil([] { return CountNotes(L"tick|") >= 3; }));
    const double elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const int ticks = CountNotes(L"tick|");
    EXPECT_EQ(static_cast<int>(Notes().size()), ticks); // every tick had an unset argument
    EXPECT_LE(ticks, static_cast<int>(elapsed / 50) + 2); // never faster than the interval
    basic.reset();
    const std::size_t after = Notes().size();
    Pump(200);
    EXPECT_EQ(Notes().size(), after); // destroyed with its interpreter
    EXPECT_TRUE(shown.errors.empty());
}

TEST(Timer, AnotherStartReplacesTheTimerAndStopWithoutTimerDoesNothing)
{
    Root();
    Shown shown;
    CBoxRecorder rec(shown);
    Notes().clear();
    auto basic = StartResident("timerstop\nevent create OnTimer tick\ntimerstart 20\ntimerstart 5000\nstayresident\n"
                               "end\nsub tick(v)\nx = note(\"tick\")\nendsub\n");
    Pump(400);
    EXPECT_TRUE(Notes().empty());
    EXPECT_TRUE(shown.errors.empty());

    // Without a handler the ticks come and nothing runs.
    auto quiet = StartResident("timerstart 20\nstayresident\n");
    Pump(200);
    EXPECT_TRUE(shown.errors.empty());
}

TEST(Timer, HandlersThatStopRestartOrDestroy)
{
    Root();
    Shown shown;
    CBoxRecorder rec(shown);
    Notes().clear();
    // The handler stops its own timer on the third tick.
    auto stopper = StartResident("global n\nn = 0\nevent create OnTimer tick\ntimerstart 20\nstayresident\nend\n"
                                 "sub tick(v)\nn = n + 1\nx = note(\"stop\")\nif n = 3 then\ntimerstop\nendif\nendsub\n");
    EXPECT_TRUE(PumpUntil([] { return CountNotes(L"stop") >= 3; }, 10000));
    Pump(200);
    EXPECT_EQ(CountNotes(L"stop"), 3);

    // The handler restarts the timer inside the tick.
    auto restarter = StartResident("event create OnTimer tick\ntimerstart 20\nstayresident\nend\n"
                                   "sub tick(v)\nx = note(\"restart\")\ntimerstart 25\nendsub\n");
    EXPECT_TRUE(PumpUntil([] { return CountNotes(L"restart") >= 3; }, 10000));
    restarter.reset();

    // The handler destroys its own interpreter.
    g_timerVictim =
        StartResident("event create OnTimer tick\ntimerstart 20\nstayresident\nend\n"
                      "sub tick(v)\nx = note(\"destroy\")\nx = destroy()\nx = note(\"after\")\nendsub\n")
            .release();
    EXPECT_TRUE(PumpUntil([] { return g_timerVictim == nullptr; }, 10000));
    Pump(200);
    EXPECT_EQ(CountNotes(L"destroy"), 1);
    EXPECT_EQ(CountNotes(L"after"), 0);
    EXPECT_TRUE(shown.errors.empty());
}

TEST(Timer, CancelInAnErrorBoxOfATickEndsTheScriptThere)
{
    Root();
    Shown shown;
    CBoxRecorder rec(shown); // error boxes are answered with Cancel
    Notes().clear();
    auto basic = StartResident("event create OnTimer tick\ntimerstart 20\nstayresident\nend\n"
                               "sub tick(v)\nx = note(\"tick\")\ny = nothere\nx = note(\"after\")\nendsub\n");
    EXPECT_TRUE(PumpUntil([] { return CountNotes(L"tick") >= 1; }, 10000));
    Pump(300);
    EXPECT_EQ(CountNotes(L"tick"), 1); // no tick after the script ended
    EXPECT_EQ(CountNotes(L"after"), 0);
    ASSERT_EQ(shown.errors.size(), 1u);
    EXPECT_EQ(Narrow(shown.errors[0]), "Undefined variable");
}

TEST(Timer, ATickNeverNestsIntoItsOwnHandler)
{
    Root();
    Shown shown;
    CBoxRecorder rec(shown);
    Notes().clear();
    // The handler waits in a message box (a modal loop) while further ticks fall due.
    auto basic = StartResident("global depth\ndepth = 0\nevent create OnTimer tick\ntimerstart 5\nstayresident\nend\n"
                               "sub tick(v)\ndepth = depth + 1\nx = note(depth)\nprint \"tick\"\ndepth = depth - 1\n"
                               "endsub\n");
    EXPECT_TRUE(PumpUntil([] { return Notes().size() >= 5; }, 10000));
    basic.reset();
    for (const std::wstring& n : Notes())
        EXPECT_EQ(n, L"1.000000");
}
