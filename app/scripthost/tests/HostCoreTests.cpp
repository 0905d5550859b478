// Script runs and resident scripts, the events the program raises into them, and the script
// functions that post commands, lock feature codes and switch the event log.
#include "HostTestUtil.h"

#include "scripthost/ScriptEventValues.h"

#include "devices/LaserShot.h"
#include "foundation/CGeoPosition.h"
#include "foundation/tests/TestFoundationServices.h"
#include "mapcontrol/CMapControl.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"

#include <algorithm>

using namespace hosttest;

namespace
{
// Fourteen names. The script built below subscribes one handler to each of them, so a raised event
// with no row in the expected list shows up as an extra dump.
const char* const kEvents[] = {"OnFileOpen",
                               "OnSettingsChanged",
                               "OnNewGPSData",
                               "OnReceiverInactive",
                               "OnRemoveFeatureFromMap",
                               "OnAddFeatureToMap",
                               "OnAddPointToMap",
                               "OnRedrawMap",
                               "OnNewLaserData",
                               "OnClickOnMap",
                               "OnFoundPoint",
                               "OnFoundWaypoint",
                               "OnFoundFeature",
                               "OnUserCommand"};

// Builds a script that sends every event of the list to the one handler h, which dumps the tag and
// all the items it was given. With a single handler the dumps come out in the order of delivery,
// and the tag tells which resident copy made each one.
std::string ResidentScript(const std::string& tag)
{
    std::string s;
    for (const char* e : kEvents)
        s += std::string("event create ") + e + " h\n";
    return s + "stayresident\nend\nsub h(v)\nx = dump(\"" + tag + "\", v)\nendsub\n";
}
} // namespace

// Raises each hint once with two scripts resident and compares everything the handlers dumped, in
// order. Hints that lack their data, lack an active map or belong to no event must leave no trace
// in that list.
TEST_F(HostTest, HintsReachEveryResidentScriptWithTheirItems)
{
    // Nothing is raised while no script is resident.
    m_pHost->FireScriptEvent(9, 0);
    EXPECT_TRUE(Dumps().empty());

    EXPECT_TRUE(m_pHost->RunScript(WriteScript("a.bas", ResidentScript("A")).c_str()));
    EXPECT_TRUE(m_pHost->RunScript(WriteScript("b.bas", ResidentScript("B")).c_str()));
    ASSERT_EQ(m_pHost->GetResidentCount(), 2);

    auto* point = new CUdfPointRecord;
    point->m_strName = L"P7";
    point->m_dLatitude = 0.5;
    point->m_dLongitude = -2.0;
    point->m_dHeight = 12.5;
    point->m_dStdDev = 0.25;
    point->m_nFeatureId = 3;
    point->m_nPointId = 7;
    point->m_nQuality = 2;
    CUdfFeatureRecord feature;
    feature.SetId(3);
    feature.m_strName = L"Oak";
    feature.m_nKind = 2;
    feature.m_Points.AddTail(point);

    CLaserShot shot;
    shot.m_Distance = 10.0;
    shot.m_Inclination = 0.0;
    shot.m_Azimuth = 1.5;
    // The flags differ on purpose: the inclination is marked invalid while the other two are
    // valid, so the True, False, True of the expected row shows that each flag reaches its own
    // place and that an invalid value is still passed on.
    shot.m_DistanceValid = 1;
    shot.m_InclinationValid = 0;
    shot.m_AzimuthValid = 1;

    // World and pixel coordinates have four different values because their order varies by event:
    // a click gives 500.5, 600.25, 40, 50, while a found feature gives the pixels first and the
    // world point after them.
    CMapScriptEventData tap;
    tap.m_worldUp = CPoint2D(500.5, 600.25);
    tap.m_ptUp = CPoint(40, 50);
    CGeoPosition position = GridPosition(1.5, 2.5, 3.5);
    CFeatureDrawEntry entry;
    entry.m_pFeature = &feature;

    BroadcastUpdate(9, 0); // the document's broadcast reaches the host as a listener
    m_pHost->FireScriptEvent(11, 0);
    m_pHost->FireScriptEvent(12, 0); // no data: nothing
    m_pHost->FireScriptEvent(14, 0);
    m_pHost->FireScriptEvent(15, reinterpret_cast<LPARAM>(&feature));
    m_pHost->FireScriptEvent(16, reinterpret_cast<LPARAM>(&feature));
    m_pHost->FireScriptEvent(17, reinterpret_cast<LPARAM>(point));
    m_pHost->FireScriptEvent(18, 0);
    // The map is switched off only after the redraw hint 18, which is expected to deliver its four
    // numbers. It stays off for the rest, so the laser, click and found events below also show
    // that they need no active map.
    m_App.m_bMap = false;
    m_pHost->FireScriptEvent(19, 0); // no active map: nothing
    m_pHost->FireScriptEvent(25, reinterpret_cast<LPARAM>(&shot));
    m_pHost->FireScriptEvent(28, reinterpret_cast<LPARAM>(&tap));
    // The same field carries a position for hints 37 and 38 and a draw entry for hint 39. The hint
    // decides how the item is read, so the pointer has to be changed before the hint is raised.
    tap.m_pItem = &position;
    m_pHost->FireScriptEvent(37, reinterpret_cast<LPARAM>(&tap));
    m_pHost->FireScriptEvent(38, reinterpret_cast<LPARAM>(&tap));
    tap.m_pItem = &entry;
    m_pHost->FireScriptEvent(39, reinterpret_cast<LPARAM>(&tap));
    m_pHost->FireScriptEvent(13, 0); // not an event hint
    // The handler gets the command's offset from 32936, not its id: 32941 - 32936 = 5, the last
    // row of the expected list.
    m_pHost->FireUserCommandEvent(32941);

    const std::wstring path = L"s:\\Data\\site.udf";
    const std::wstring feat = L"|n:3|s:Oak|n:2|n:1|n:0";
    const std::wstring pt = L"|s:P7|n:0.5|n:-2|n:12.5|n:0.25|n:3|n:7|n:2";
    const std::wstring found =
        L"|s:" + std::wstring(position.GetSourceName()) + L"|n:1.5|n:2.5|n:3.5|n:40|n:50";
    // One row for each delivery, in the order raised. Hints 12, 13 and 19 have no row. Hint 16 has
    // two, because adding a feature raises the feature event and then a point event for the point
    // it holds.
    const std::vector<std::wstring> each = {
        L"|" + path,                                   // 9
        L"|" + path,                                   // 11
        L"|" + path,                                   // 14
        feat,                                          // 15
        feat,                                          // 16
        pt,                                            // 16's first point
        pt,                                            // 17
        L"|n:-2.1|n:0.7|n:-2|n:0.8",                   // 18
        L"|n:10|n:0|n:10|n:1.5|n:True|n:False|n:True", // 25
        L"|n:500.5|n:600.25|n:40|n:50",                // 28
        found,                                         // 37
        found,                                         // 38
        L"|n:3|s:Oak|n:40|n:50|n:500.5|n:600.25",      // 39
        L"|n:5",                                       // user command 32941
    };
    // Each event reaches both scripts before the next one starts, in the order the scripts were
    // run. Hint 16 therefore gives A and B the feature first, and only then A and B the point.
    std::vector<std::wstring> expected;
    for (const std::wstring& items : each)
    {
        expected.push_back(L"A" + items);
        expected.push_back(L"B" + items);
    }
    std::vector<std::wstring> got = Dumps();
    // Numbers print in the library's own form; compare them as numbers.
    for (std::wstring& line : got)
    {
        // Rebuilds the line item by item, cutting at the bars. An item such as "n:1.50" becomes
        // "n:1.5", while tags and text items are copied as they are. The %g form keeps six
        // significant digits, so smaller differences do not count.
        std::wstring out;
        std::size_t at = 0;
        while (at != std::wstring::npos)
        {
            std::size_t bar = line.find(L'|', at);
            // On the last item no bar is found, and npos as the length takes the rest of the line.
            // The same npos then goes into the position and ends the loop.
            std::wstring item = line.substr(at, bar == std::wstring::npos ? bar : bar - at);
            if (item.rfind(L"n:", 0) == 0)
            {
                wchar_t* end = nullptr;
                const double number = std::wcstod(item.c_str() + 2, &end);
                wchar_t buf[64];
                std::swprintf(buf, 64, L"n:%g", number);
                // Booleans are dumped as "n:True" and "n:False". No number can be read from them,
                // so the end pointer stays at the start and the item keeps its text instead of
                // turning into "n:0".
                if (end != item.c_str() + 2)
                    item = buf;
            }
            out += (out.empty() ? L"" : L"|") + item;
            at = bar == std::wstring::npos ? bar : bar + 1;
        }
        line = out;
    }
    EXPECT_EQ(got, expected);
}

// Running a resident script again under a path that differs only in case replaces the copy instead
// of adding a second one.
TEST_F(HostTest, ResidentScriptsAreKeyedByUpperCasePath)
{
    const std::wstring lower = WriteScript("r.bas", "stayresident\n");
    std::wstring upper = lower;
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(std::towupper(c));
    EXPECT_TRUE(m_pHost->RunScript(lower.c_str()));
    // Kept as an address only. The second run ends this copy, so from then on the pointer may be
    // compared and looked up but not dereferenced.
    COrvaBasic* first = m_pHost->FindResidentScript(lower.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(m_pHost->RunScript(upper.c_str()));
    EXPECT_EQ(m_pHost->GetResidentCount(), 1);
    EXPECT_NE(m_pHost->FindResidentScript(lower.c_str()), first);
    EXPECT_FALSE(COrvaBasic::IsValidInterpreter(first));

    // A non-resident run of the same path leaves the resident copy; nothing of it stays behind.
    COrvaBasic* second = m_pHost->FindResidentScript(lower.c_str());
    // The number of interpreters alive with the resident copy in place. Both the plain run and the
    // failed load below must come back to it.
    const int before = COrvaBasic::GetNumberOfCopies();
    WriteScript("r.bas", "x = 1\n");
    EXPECT_TRUE(m_pHost->RunScript(lower.c_str()));
    EXPECT_EQ(m_pHost->FindResidentScript(lower.c_str()), second);
    EXPECT_EQ(COrvaBasic::GetNumberOfCopies(), before);

    // A file that cannot be loaded: false, the error box's Cancel ends only the run, no leak.
    AnswerErrors(true);
    EXPECT_FALSE(m_pHost->RunScript(L"\\missing.bas"));
    EXPECT_EQ(COrvaBasic::GetNumberOfCopies(), before);
    EXPECT_EQ(m_Errors.size(), 1u);
}

// Covers two things a handler may do while its event is still being delivered: replace the very
// copy it runs in, and run another script to its end.
TEST_F(HostTest, HandlerThatReRunsItsOwnScriptOrRunsAChild)
{
    WriteScript("child.bas", "x = dump(\"child\")\n");
    // The "after" line follows the rerun, so it would be dumped only if the replaced copy went on
    // running. The expected dumps leave no room for it.
    const std::wstring self = WriteScript(
        "self.bas", "event create OnUserCommand h\nstayresident\nend\nsub h(v)\nx = dump(\"old\", v)\n"
                    "x = rerun(\"\\self.bas\")\nx = dump(\"after\", v)\nendsub\n");
    // The child is run before the parent's own dump, so "child" ahead of "parent" shows that run
    // returns only when the child has finished.
    const std::wstring parent = WriteScript(
        "parent.bas", "event create OnUserCommand h\nstayresident\nend\nsub h(v)\nrun \"\\child.bas\"\n"
                      "x = dump(\"parent\", v)\nendsub\n");
    ASSERT_TRUE(m_pHost->RunScript(self.c_str()));
    ASSERT_TRUE(m_pHost->RunScript(parent.c_str()));
    COrvaBasic* old = m_pHost->FindResidentScript(self.c_str());
    m_pHost->FireUserCommandEvent(32936);
    // The old copy ends at its next statement once replaced; the new copy is resident.
    EXPECT_EQ(m_pHost->GetResidentCount(), 2);
    EXPECT_NE(m_pHost->FindResidentScript(self.c_str()), old);
    EXPECT_FALSE(COrvaBasic::IsValidInterpreter(old));
    // Just the size of this list is used: three dumps mean that the new copy did not get the event
    // during which it was made. The tags are checked by prefix, which leaves the printed form of
    // the number open.
    std::vector<std::wstring> want = {L"old|n:0", L"child", L"parent|n:0"};
    ASSERT_EQ(Dumps().size(), want.size());
    EXPECT_EQ(Dumps()[0].substr(0, 4), L"old|");
    EXPECT_EQ(Dumps()[1], L"child");
    EXPECT_EQ(Dumps()[2].substr(0, 7), L"parent|");

    // The new copy handles the next command.
    Dumps().clear();
    m_pHost->FireUserCommandEvent(32937);
    ASSERT_EQ(Dumps().size(), 3u); // the parent's child and handler, then the new copy, which re-runs itself
    // In the first round this script was served before the parent, now it comes last: the
    // replacement has joined the end of the order.
    EXPECT_EQ(Dumps()[2].substr(0, 4), L"old|");
}

// The failing script is run first, so the dump of the good one proves that delivery goes on after
// the abort.
TEST_F(HostTest, CancelInAHandlerEndsOnlyThatScript)
{
    const std::wstring bad = WriteScript(
        "bad.bas",
        "event create OnUserCommand h\nstayresident\nend\nsub h(v)\nx = dump(\"bad\")\nx = nosuch()\n"
        "x = dump(\"bad goes on\")\nendsub\n");
    const std::wstring good = WriteScript(
        "good.bas",
        "event create OnUserCommand h\nstayresident\nend\nsub h(v)\nx = dump(\"good\")\nendsub\n");
    ASSERT_TRUE(m_pHost->RunScript(bad.c_str()));
    ASSERT_TRUE(m_pHost->RunScript(good.c_str()));
    AnswerErrors(true);
    m_pHost->FireUserCommandEvent(32936); // the abort does not leave through here
    // "bad goes on" is missing because Cancel stops the handler at the failing statement.
    EXPECT_EQ(Dumps(), (std::vector<std::wstring>{L"bad", L"good"}));
    EXPECT_EQ(m_Errors.size(), 1u);
    Dumps().clear();
    m_pHost->FireUserCommandEvent(32936);
    // The cancelled script no longer reacts to the second event, which is also why no second error
    // comes up.
    EXPECT_EQ(Dumps(), (std::vector<std::wstring>{L"good"}));
}

// The program's events that come while a handler waits in its box: the one-off ones (features,
// points, user commands) come in order when it returns, fixes, laser shots and redraws only as the
// newest of each. What they carry are copies: the feature is gone by then.
TEST_F(HostTest, EventsThatComeWhileAHandlerWaitsKeepTheirOrderAndTheNewestOfAStream)
{
    // Only command 0 prints and so opens the box. The command raised while the box is up carries
    // 1, skips the print and cannot block again. Each of the other handlers dumps one item, enough
    // to tell which of several events was delivered.
    ASSERT_TRUE(m_pHost->RunScript(
        WriteScript(
            "busy.bas",
            "event create OnUserCommand cmd\nevent create OnNewGPSData fix\n"
            "event create OnNewLaserData shot\nevent create OnRedrawMap redraw\n"
            "event create OnAddFeatureToMap added\nevent create OnAddPointToMap point\n"
            "event create OnRemoveFeatureFromMap removed\nstayresident\nend\n"
            "sub cmd(v)\nif v = 0 then\nprint \"waiting\"\nendif\nx = dump(\"cmd\", v)\nendsub\n"
            "sub fix(v)\nx = dump(\"fix\", v[1])\nendsub\nsub shot(v)\nx = dump(\"shot\", v[0])\nendsub\n"
            "sub redraw(v)\nx = dump(\"redraw\")\nendsub\nsub added(v)\nx = dump(\"added\", v[0])\nendsub\n"
            "sub point(v)\nx = dump(\"point\", v[6])\nendsub\n"
            "sub removed(v)\nx = dump(\"removed\", v[0])\nendsub\n")
            .c_str()));
    // Starts at a value the test cannot reach by itself, so the 0 expected later proves both that
    // the box was answered and that nothing had been dumped by then.
    std::size_t dumpsWhileUp = 99;
    CTestDriver::Reset();
    // Runs while the handler of command 0 is still waiting in its box, so everything raised in
    // here arrives in the middle of another delivery.
    CTestDriver::OnText(L"waiting",
                        [&](CWnd* box)
                        {
                            auto* feature = new CUdfFeatureRecord;
                            feature->SetId(3);
                            feature->m_strName = L"Oak";
                            auto* first = new CUdfPointRecord;
                            first->m_nFeatureId = 3;
                            first->m_nPointId = 7;
                            feature->m_Points.AddTail(first);
                            const auto shot = [](double distance)
                            {
                                CLaserShot s;
                                s.m_Distance = distance;
                                return s;
                            };
                            const CLaserShot near = shot(10), far = shot(20);
                            const CScriptGpsFix a(0.1, -2.0, 5, 4), b(0.2, -2.0, 5, 4), c(0.3, -2.0, 5, 4);
                            m_pHost->FireScriptEvent(12, a.GetData());
                            m_pHost->FireScriptEvent(16, reinterpret_cast<LPARAM>(feature));
                            m_pHost->FireScriptEvent(12, b.GetData());
                            m_pHost->FireScriptEvent(25, reinterpret_cast<LPARAM>(&near));
                            m_pHost->FireScriptEvent(18, 0);
                            m_pHost->FireScriptEvent(12, c.GetData());
                            m_pHost->FireScriptEvent(25, reinterpret_cast<LPARAM>(&far));
                            m_pHost->FireUserCommandEvent(32937);
                            m_pHost->FireScriptEvent(15, reinterpret_cast<LPARAM>(feature));
                            // Deleted before the box is answered, and so before any of the waiting
                            // events is delivered. The ids 3, 7 and 3 dumped afterwards can only
                            // come from copies.
                            delete feature;
                            dumpsWhileUp = Dumps().size();
                            CTestDriver::PressButton(box, IDOK);
                        });
    m_pHost->FireUserCommandEvent(32936);
    EXPECT_EQ(dumpsWhileUp, 0u);
    // Each line as its tag and the number it carries.
    std::vector<std::pair<std::wstring, double>> got;
    for (const std::wstring& line : Dumps())
    {
        // A redraw carries no number, so no bar is found: the whole line becomes the tag, and the
        // number is set to 0.
        const std::size_t bar = line.find(L"|n:");
        got.emplace_back(line.substr(0, bar),
                         bar == std::wstring::npos ? 0 : std::wcstod(line.c_str() + bar + 3, nullptr));
    }
    // A newer fix or shot drops the waiting one and takes its own place in the order of arrival.
    // Fix 0.1 came before the feature, but 0.3 came after the redraw, so the fix is delivered
    // there. Shot 10 gives way to shot 20 in the same way, still ahead of command 1.
    EXPECT_EQ(got, (std::vector<std::pair<std::wstring, double>>{{L"cmd", 0},
                                                                 {L"added", 3},
                                                                 {L"point", 7},
                                                                 {L"redraw", 0},
                                                                 {L"fix", 0.3},
                                                                 {L"shot", 20},
                                                                 {L"cmd", 1},
                                                                 {L"removed", 3}}));
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// The script makes eleven calls, and the checks below pick their results by position, from 0 for
// the zoom to 10 for the last log call. A call added in the middle shifts all the later indices.
TEST_F(HostTest, SmallFunctionsOfTheRegistry)
{
    CWnd main;
    main.CreateEx(0, nullptr, L"Main", WS_POPUP, 0, 0, 240, 320, nullptr, nullptr);
    m_App.m_pMain = &main;
    const std::wstring path = WriteScript(
        "small.bas",
        "x = dump(\"zoom\", orva_zoom_in())\nx = dump(\"post\", orva_postmessage(32912.7))\n"
        "x = dump(\"post0\", orva_postmessage())\nx = dump(\"plug\", test_plug())\n"
        "x = dump(\"lock\", orva_lockfeaturecode())\nx = dump(\"lock\", orva_lockfeaturecode(2))\n"
        "x = dump(\"log\", orva_eventlogging(1, \"\", 5))\nx = dump(\"log\", orva_eventlogging(1))\n"
        "x = dump(\"log\", orva_eventlogging(1, \"\\ev.txt\", 7.9))\nx = dump(\"log\", "
        "orva_eventlogging(0))\n"
        "x = dump(\"log\", orva_eventlogging())\n");
    EXPECT_TRUE(m_pHost->RunScript(path.c_str()));
    EXPECT_TRUE(m_App.m_bLock);
    // The refused log calls leave no entry. The accepted one gives the file and then the interval,
    // with 7.9 cut to 7.
    EXPECT_EQ(m_App.m_Log, (std::vector<std::wstring>{L"start \\ev.txt", L"interval 7", L"stop"}));
    ASSERT_EQ(Dumps().size(), 11u);
    EXPECT_EQ(Dumps()[4].substr(0, 7), L"lock|n:");
    EXPECT_EQ(std::wcstod(Dumps()[4].c_str() + 7, nullptr), -1.0);
    // The offset 6 skips "log|n:", as 7 skips the longer "lock|n:" above.
    for (int i : {6, 7, 10})
        EXPECT_EQ(std::wcstod(Dumps()[i].c_str() + 6, nullptr), -1.0) << i;
    for (int i : {8, 9})
        EXPECT_EQ(std::wcstod(Dumps()[i].c_str() + 6, nullptr), 1.0) << i;
    // The commands were posted, not sent: they wait in the queue, in order.
    std::vector<WPARAM> posted;
    MSG msg;
    while (::PeekMessage(&msg, main.GetSafeHwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE))
        posted.push_back(msg.wParam);
    // The zoom call posts 32797, and 32912.7 is cut to 32912. The call without an argument posts
    // nothing, so there are two commands and not three.
    EXPECT_EQ(posted, (std::vector<WPARAM>{32797, 32912}));
    // 0.5 releases the lock that 2 had set: the argument is cut to a whole number before it is
    // tested, so a fraction below 1 counts as 0.
    WriteScript("unlock.bas", "x = orva_lockfeaturecode(0.5)\n");
    m_pHost->RunScript(L"\\unlock.bas");
    EXPECT_FALSE(m_App.m_bLock);
    // The window is a local of this test, so the application must let go of it before it is
    // destroyed.
    m_App.m_pMain = nullptr;
    main.DestroyWindow();
}

TEST_F(HostTest, ReceivedNameIsReadWithinItsField)
{
    // Subscribed by a script; a record whose name fills all 16 units with no terminating zero is
    // delivered with those 16 characters and nothing of the fields behind it.
    ASSERT_TRUE(m_pHost->RunScript(
        WriteScript("local.bas",
                    "event create local got\nx = orva_ipcaddlistener(\"local\")\nstayresident\nend\n"
                    "sub got(v)\nx = dump(\"got\", v)\nendsub\n")
            .c_str()));
    CIPCMessageData message;
    // Fills the whole field and leaves no room for a terminating zero, so a reader that looks only
    // for the zero would run on into the count and the values.
    for (char16_t& unit : message.m_szName)
        unit = u'N';
    message.m_nCount = 40; // more than the 32 values a record holds
    for (int i = 0; i < 32; ++i)
        message.m_dValues[i] = i;
    ASSERT_TRUE(m_pHost->GetIPCSink().BroadcastMessage(L"local", &message));
    // The record arrives through the message queue, so pending messages are dispatched before the
    // dump is looked for.
    CTestDriver::DispatchPending();
    ASSERT_EQ(Dumps().size(), 1u);
    const std::wstring& got = Dumps()[0];
    // 27 characters: 6 for "got|s:", 16 for the name and 5 for "|n:40". The count is handed on as
    // sent, although only the 32 values that exist follow it.
    EXPECT_EQ(got.substr(0, 27), L"got|s:" + std::wstring(16, L'N') + L"|n:40");
    EXPECT_EQ(std::count(got.begin(), got.end(), L'|'), 1 + 1 + 32); // name, count, 32 values
}
