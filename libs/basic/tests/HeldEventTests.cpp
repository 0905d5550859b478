// Events raised from outside a script while one of its handlers waits in a message loop (a box, a
// dialog): they wait for the handler instead of running inside it, one-off events in order and
// the events of a stream as the newest one only; an error box is the only one of its interpreter,
// and its Cancel ends the script with its handlers and timer.
#include "ScriptTestUtil.h"

#include "ui/ModalLoops.h"

using namespace basictest;
using namespace scripttest;

namespace
{
using Delivery = COrvaBasic::EventDelivery;

void Raise(const wchar_t* event, const CBasicVariable& value, Delivery delivery)
{
    COrvaBasic::SendEvent(event, &value, delivery);
}

// A resident script in a new interpreter that has note() registered.
std::unique_ptr<COrvaBasic> StartListening(const char* file, const std::string& script)
{
    WriteFile(file, script);
    auto basic = std::make_unique<COrvaBasic>();
    basic->AddCustomFunction(L"note", Note, 0);
    const std::wstring path = L"\\" + DevicePath::Utf8ToWide(file);
    EXPECT_TRUE(basic->ExecuteProgram(path.c_str()));
    return basic;
}

// Answers the error boxes of scripts with OK or Cancel; counts them and how many were up at once.
struct ErrorBoxes
{
    int shown = 0;
    int up = 0;
    int mostUp = 0;
    // Called once, inside the first box, before it is answered.
    std::function<void()> whileFirstIsUp;

    explicit ErrorBoxes(bool cancel)
    {
        CTestDriver::Reset();
        CTestDriver::OnText(
            L"OrvaBasic",
            [this, cancel](CWnd* box)
            {
                ++shown;
                mostUp = std::max(mostUp, ++up);
                if (shown == 1 && whileFirstIsUp)
                    whileFirstIsUp();
                const bool error = box->GetDlgItem(IDCANCEL) != nullptr;
                CTestDriver::PressButton(box, error && cancel ? IDCANCEL : IDOK);
                --up;
            },
            0);
    }
    ~ErrorBoxes() { CTestDriver::Reset(); }
};
} // namespace

// A handler waits in its box while fixes and one-off events come: none of them starts a call in
// the script; when the handler has returned, the one-off events come in their order and the
// fixes as the newest one, each call alone. Another interpreter, in no handler, hears at once.
TEST(HeldEvents, EventsThatComeWhileAHandlerWaitsComeAfterItReturns)
{
    Root();
    Notes().clear();
    std::size_t notesWhileUp = 0;
    bool otherHeardAtOnce = false;
    CTestDriver::Reset();
    CTestDriver::OnText(L"waiting",
                        [&](CWnd* box)
                        {
                            Raise(L"OnFix", CBasicVariable(2), Delivery::Newest);
                            Raise(L"OnOne", CBasicVariable(CString(L"a")), Delivery::Queued);
                            otherHeardAtOnce = !Notes().empty() && Notes().back() == L"other|a";
                            Raise(L"OnFix", CBasicVariable(3), Delivery::Newest);
                            Raise(L"OnOne", CBasicVariable(CString(L"b")), Delivery::Queued);
                            Raise(L"OnFix", CBasicVariable(4), Delivery::Newest);
                            notesWhileUp = Notes().size();
                            CTestDriver::PressButton(box, IDOK);
                        });
    auto busy =
        StartListening("held.bas", "global depth\ndepth = 0\nevent create OnFix fix\nevent create OnOne one\n"
                                   "stayresident\nend\n"
                                   "sub fix(v)\ndepth = depth + 1\nx = note(\"fix\", v, depth)\n"
                                   "if v = 1 then\nprint \"waiting\"\nendif\ndepth = depth - 1\nendsub\n"
                                   "sub one(v)\ndepth = depth + 1\nx = note(\"one\", v, depth)\n"
                                   "depth = depth - 1\nendsub\n");
    auto other = StartListening("other.bas", "event create OnOne one\nstayresident\nend\n"
                                             "sub one(v)\nx = note(\"other\", v)\nendsub\n");
    Raise(L"OnFix", CBasicVariable(1), Delivery::Newest);
    EXPECT_TRUE(otherHeardAtOnce);
    EXPECT_EQ(notesWhileUp, 3u) << "the first call, and the other script's two";
    EXPECT_EQ(Notes(), (std::vector<std::wstring>{L"fix|1|1.000000", L"other|a", L"other|b",
                                                  L"one|a|1.000000", L"one|b|1.000000", L"fix|4|1.000000"}));
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    CTestDriver::Reset();
}

// A box left up for long while events keep coming: the fixes of a whole session are held as
// their newest one only, and one-off events (one per logged point) up to the bound; the ones
// past it are dropped, which is said once, and the held ones come in order after the handler.
TEST(HeldEvents, EventsHeldWhileABoxStaysUpAreBounded)
{
    Root();
    Notes().clear();
    constexpr int kOneOffs = 1500; // more than the bound of 1,000 held events
    std::string said;
    CTestDriver::Reset();
    CTestDriver::OnText(L"waiting",
                        [&](CWnd* box)
                        {
                            testing::internal::CaptureStderr();
                            for (int i = 0; i < kOneOffs; ++i)
                            {
                                Raise(L"OnFix", CBasicVariable(100 + i), Delivery::Newest);
                                Raise(L"OnOne", CBasicVariable(i), Delivery::Queued);
                            }
                            said = testing::internal::GetCapturedStderr();
                            CTestDriver::PressButton(box, IDOK);
                        });
    auto busy =
        StartListening("bounded.bas", "event create OnFix fix\nevent create OnOne one\nstayresident\nend\n"
                                      "sub fix(v)\nx = note(\"fix\", v)\n"
                                      "if v = 1 then\nprint \"waiting\"\nendif\nendsub\n"
                                      "sub one(v)\nx = note(\"one\", v)\nendsub\n");
    Raise(L"OnFix", CBasicVariable(1), Delivery::Newest);
    const std::vector<std::wstring>& notes = Notes();
    ASSERT_GE(notes.size(), 2u);
    EXPECT_EQ(notes.front(), L"fix|1");
    EXPECT_EQ(notes.back(), L"fix|" + std::to_wstring(100 + kOneOffs - 1)) << "the newest fix, once";
    EXPECT_EQ(std::count_if(notes.begin(), notes.end(),
                            [](const std::wstring& n) { return n.rfind(L"fix|", 0) == 0; }),
              2);
    std::vector<std::wstring> ones;
    for (const std::wstring& n : notes)
        if (n.rfind(L"one|", 0) == 0)
            ones.push_back(n);
    ASSERT_EQ(ones.size(), 1000u) << "the bound";
    EXPECT_EQ(ones.front(), L"one|0");
    EXPECT_EQ(ones.back(), L"one|999");
    size_t lines = 0;
    for (size_t at = said.find("orvabasic:"); at != std::string::npos; at = said.find("orvabasic:", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << said;
    EXPECT_NE(said.find("OnOne"), std::string::npos) << said;
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    CTestDriver::Reset();
}

// A dialog that a handler opens still hears its own controls: its notifications are the
// handler's own work, not events that wait for it.
TEST(HeldEvents, ADialogAHandlerOpensHearsItsControls)
{
    Root();
    MainWindow();
    Notes().clear();
    CTestDriver::Reset();
    CTestDriver::OnText(L"Held", [](CWnd* dlg) { CTestDriver::PressButton(dlg, 5); });
    auto basic =
        StartListening("dialog.bas", "event create OnFix fix\nevent create go go\nstayresident\nend\n"
                                     "sub fix(v)\ndialog \"Held\", 0, 0, 80, 40\n"
                                     "control button \"Go\", 5, 4, 4, 40, 14, go\nenddialog\n"
                                     "x = note(\"fix done\")\nendsub\n"
                                     "sub go(v)\nx = note(\"go\")\nclosedialog\nendsub\n");
    Raise(L"OnFix", CBasicVariable(1), Delivery::Newest);
    EXPECT_EQ(Notes(), (std::vector<std::wstring>{L"go", L"fix done"}));
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    CTestDriver::Reset();
}

// An error in a handler shows one box; fixes that come while it is up open none. OK: the handler
// goes on and the newest fix comes after it, with its own box once the first has closed. Cancel:
// the script ends there; its handlers are gone and its timer stops.
TEST(HeldEvents, AnErrorInAHandlerShowsOneBoxAndItsCancelEndsTheScript)
{
    Root();
    MainWindow();
    const struct
    {
        bool cancel;
        std::vector<std::wstring> notes;
        int boxes;
    } cases[] = {
        {false, {L"fix|1", L"after|1", L"fix|3", L"after|3"}, 2},
        {true, {L"fix|1"}, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.cancel ? "Cancel" : "OK");
        Notes().clear();
        ErrorBoxes boxes(c.cancel);
        boxes.whileFirstIsUp = []
        {
            Raise(L"OnFix", CBasicVariable(2), Delivery::Newest);
            Raise(L"OnFix", CBasicVariable(3), Delivery::Newest);
        };
        auto basic = StartListening("error.bas", "event create OnFix fix\nevent create OnTimer tick\n"
                                                 "timerstart 10\nstayresident\nend\n"
                                                 "sub fix(v)\nx = note(\"fix\", v)\ny = nothere\n"
                                                 "x = note(\"after\", v)\nendsub\n"
                                                 "sub tick(v)\nx = note(\"tick\")\nendsub\n");
        // The ticks come as they come; the test reads only the other notes.
        const auto withoutTicks = []
        {
            std::vector<std::wstring> notes;
            for (const std::wstring& n : Notes())
                if (n != L"tick")
                    notes.push_back(n);
            return notes;
        };
        Raise(L"OnFix", CBasicVariable(1), Delivery::Newest);
        EXPECT_EQ(withoutTicks(), c.notes);
        EXPECT_EQ(boxes.shown, c.boxes);
        EXPECT_EQ(boxes.mostUp, 1);
        if (c.cancel)
        {
            // Ended: no handler is left, nothing more runs, no box opens.
            EXPECT_EQ(basic->EventFind(L"OnFix"), nullptr);
            const std::size_t notes = Notes().size();
            Raise(L"OnFix", CBasicVariable(5), Delivery::Newest);
            PumpUntil([] { return false; }, 200);
            EXPECT_EQ(Notes().size(), notes);
            EXPECT_EQ(boxes.shown, 1);
        }
    }
}

// The error box of a main program holds the events too: a handler with an error of its own runs
// once that box has closed, and its box opens alone.
TEST(HeldEvents, EventsWaitForTheErrorBoxOfTheMainProgram)
{
    Root();
    Notes().clear();
    ErrorBoxes boxes(false);
    std::size_t notesWhileUp = 1;
    boxes.whileFirstIsUp = [&]
    {
        Raise(L"OnFix", CBasicVariable(1), Delivery::Queued);
        notesWhileUp = Notes().size();
    };
    auto basic =
        StartListening("main.bas", "event create OnFix fix\ny = nothere\nx = note(\"main goes on\")\nend\n"
                                   "sub fix(v)\nz = alsonothere\nx = note(\"fix\", v)\nendsub\n");
    EXPECT_EQ(notesWhileUp, 0u);
    EXPECT_EQ(Notes(), (std::vector<std::wstring>{L"fix|1", L"main goes on"}));
    EXPECT_EQ(boxes.shown, 2);
    EXPECT_EQ(boxes.mostUp, 1);
}

// A tick that came while a handler waited is dropped when that handler stopped the timer.
TEST(HeldEvents, AHeldTickOfAStoppedTimerNeverComes)
{
    Root();
    MainWindow();
    Notes().clear();
    CTestDriver::Reset();
    CTestDriver::OnText(L"wait",
                        [](CWnd* box)
                        {
                            // Ticks fall due meanwhile.
                            PumpUntil([] { return false; }, 300);
                            CTestDriver::PressButton(box, IDOK);
                        });
    auto basic =
        StartListening("tick.bas", "event create OnFix fix\nevent create OnTimer tick\nstayresident\nend\n"
                                   "sub fix(v)\ntimerstart 5\nprint \"wait\"\ntimerstop\nendsub\n"
                                   "sub tick(v)\nx = note(\"tick\")\nendsub\n");
    Raise(L"OnFix", CBasicVariable(1), Delivery::Newest);
    PumpUntil([] { return false; }, 100);
    EXPECT_TRUE(Notes().empty());
    CTestDriver::Reset();
}

// The program is asked to close while a script's main program waits in a question it asks in a
// loop: the question answers as Cancel, the program ends at its next statement (no second box),
// a resident script's timer ticks no more, and the close goes on to the main window.
TEST(HeldEvents, AHeldCloseEndsAMainProgramLoopingOnAQuestionAndStopsResidentTicks)
{
    Root();
    Notes().clear();
    CWnd& main = MainWindow();
    auto ticker =
        StartListening("close_ticker.bas", "event create OnTimer tick\ntimerstart 20\nstayresident\nend\n"
                                           "sub tick(v)\nx = note(\"tick\")\nendsub\n");
    ASSERT_TRUE(ticker->IsResident());
    int boxes = 0;
    CTestDriver::Reset();
    CTestDriver::OnText(
        L"Stop now?",
        [&](CWnd*)
        {
            ++boxes;
            // The window's close button while the question is up (the box is not answered).
            main.PostMessage(WM_CLOSE);
        },
        0);
    WriteFile("close_loop.bas", "q = 0\ndo while q = 0\nx = note(\"asking\")\nq = ask(\"Stop now?\")\n"
                                "x = note(\"answered\", q)\nloop\nx = note(\"after the loop\")\n");
    COrvaBasic basic;
    basic.AddCustomFunction(L"note", Note, 0);
    ASSERT_TRUE(basic.ExecuteProgram(L"\\close_loop.bas"));
    EXPECT_EQ(boxes, 1);
    ASSERT_FALSE(Notes().empty());
    EXPECT_EQ(Notes().front(), L"asking");
    for (const std::wstring& note : Notes())
        EXPECT_TRUE(note == L"asking" || note == L"tick") << DevicePath::WideToUtf8(note);
    // The close waited for the program, and goes on now: the main window gets it.
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(main.m_hWnd); }));
    Notes().clear();
    // The resident script's timer ticks no more.
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(Notes().empty());
    CTestDriver::Reset();
    // The next tests have their main window again.
    MainWindow();
}
