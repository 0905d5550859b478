// Named maps, the point offset, windows found by title (this program's and another program's),
// WM_COPYDATA to them, pop-up menus and programs started by runexe.
#include "ScriptTestUtil.h"

#include "core/Messages.h"
#include "ui/Menu.h"
#include "core/Sync.h"
#include "ui/Process.h"

#include <fstream>

using namespace basictest;
using namespace scripttest;

namespace
{
// A script and the exact text its print statements must leave, one line feed after each;
// ScriptsPrintWhatTheyStore also requires that no error was recorded.
struct Case
{
    const char* name;
    const char* program;
    const wchar_t* output;
};

// Number literals print with six decimals, counts from ubound with none. In the array case a[2]
// was assigned last, so the stored array's current item is 3, and that one item is what
// mapgetvalues returns. For pointoffset the direction runs from the first point to the second, and
// the third point is moved: (0,0) to (0,2) points up, so left is minus x and (1,1) moved by 3
// gives (-2,1). When both direction points coincide, as with (3,4), the result is that point and
// not (9,9).
const Case kMaps[] = {
    {"set and get, keys are case-sensitive",
     "map create \"m\"\nprint mapset(\"m\", \"k\", 5)\nprint mapget(\"m\", \"k\")\nprint mapget(\"m\", \"K\")\n",
     L"True\n5.000000\n0.000000\n"},
    {"a map never created", "print mapset(\"n\", \"k\", 1)\nprint mapget(\"n\", \"k\")\nprint maphas(\"n\", \"k\")\n",
     L"False\n0.000000\nFalse\n"},
    {"a stored array comes back whole; values give its current item",
     "map create \"m\"\ndim a[3]\na[0] = 1\na[1] = 2\na[2] = 3\nx = mapset(\"m\", \"a\", a)\nb = mapget(\"m\", \"a\")\n"
     "print ubound(\"b\")\nprint b[0]\nv = mapgetvalues(\"m\")\nprint ubound(\"v\")\nprint v\n",
     L"3\n1.000000\n1\n3.000000\n"},
    {"create empties, clear keeps the map usable",
     "map create \"m\"\nx = mapset(\"m\", \"k\", 1)\nmap create \"m\"\nprint maphas(\"m\", \"k\")\n"
     "x = mapset(\"m\", \"k\", 2)\nmap clear \"m\"\nprint maphas(\"m\", \"k\")\nprint mapset(\"m\", \"j\", 3)\n"
     "map clear \"never\"\n",
     L"False\nFalse\nTrue\n"},
    {"keys and values in the same order",
     "map create \"m\"\nx = mapset(\"m\", \"a\", 1)\nx = mapset(\"m\", \"b\", 2)\nx = mapset(\"m\", \"c\", 3)\n"
     "k = mapgetkeys(\"m\")\nv = mapgetvalues(\"m\")\nprint ubound(\"k\")\n"
     "if mapget(\"m\", k[0]) = v[0] then\nprint \"same 0\"\nendif\n"
     "if mapget(\"m\", k[2]) = v[2] then\nprint \"same 2\"\nendif\n",
     L"3\nsame 0\nsame 2\n"},
    {"remove", "map create \"m\"\nx = mapset(\"m\", \"k\", 1)\nprint mapremove(\"m\", \"k\")\nprint mapremove(\"m\", \"k\")\n",
     L"True\nFalse\n"},
    {"point offset to the left of the direction",
     "p = pointoffset(0, 0, 1, 0, 0, 0, 2)\nprint ubound(\"p\")\nprint p[0]\nprint p[1]\n"
     "q = pointoffset(3, 4, 3, 4, 9, 9, 1)\nprint q[0]\nprint q[1]\n"
     "r = pointoffset(0, 0, 0, 2, 1, 1, 3)\nprint r[0]\nprint r[1]\n",
     L"2\n0.000000\n2.000000\n3.000000\n4.000000\n-2.000000\n1.000000\n"},
};

// Scripts that must raise an error. Only the first recorded error is compared, and as a whole
// text, so the space at the end of "Invalid keyword " counts.
const struct
{
    const char* name;
    const char* program;
    const wchar_t* error;
} kMapErrors[] = {
    {"other keyword", "map show \"m\"\n", L"Invalid keyword "},
    {"no keyword", "map \"m\"\n", L"Syntax error"},
    {"mapget with one argument", "x = mapget(\"m\")\n", L"Incorrect number of function parameters"},
    {"mapset with two", "x = mapset(\"m\", \"k\")\n", L"Incorrect number of function parameters"},
    {"mapgetkeys with two", "x = mapgetkeys(\"m\", \"k\")\n", L"Incorrect number of function parameters"},
    {"controlvalue without id", "x = controlvalue()\n", L"Incorrect number of function parameters"},
};
} // namespace

TEST(Maps, ScriptsPrintWhatTheyStore)
{
    for (const Case& c : kMaps)
    {
        Shown shown = RunScript(c.program);
        EXPECT_EQ(Narrow(shown.output), Narrow(c.output)) << c.name;
        EXPECT_TRUE(shown.errors.empty()) << c.name << ": " << (shown.errors.empty() ? "" : Narrow(shown.errors[0]));
    }
    for (const auto& c : kMapErrors)
    {
        Shown shown = RunScript(c.program);
        // An assertion and not an expectation, because the next line reads errors[0]; a failure
        // here also ends the loop for the remaining cases.
        ASSERT_FALSE(shown.errors.empty()) << c.name;
        EXPECT_EQ(Narrow(shown.errors[0]), Narrow(c.error)) << c.name;
    }
}

TEST(Windows, GetWindowHandleFindsWindowsOfThisProgramByTitleAndLong)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = L"BasicTestTarget";
    // Leaves room for the 32-bit value stored at offset 8 below, which takes bytes 8 to 11 of the
    // 16.
    wc.cbWndExtra = 16;
    RegisterClass(&wc);
    HWND target = CreateWindowEx(0, L"BasicTestTarget", L"Local Target 1", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(target, nullptr);
    SetWindowLong(target, 8, 1234);
    // Passing target as parent of a popup makes it the owner. This title contains "Target" too, so
    // the search must pass over the owned window.
    HWND owned = CreateWindowEx(0, L"BasicTestTarget", L"Owned Target 2", WS_POPUP, 0, 0, 50, 50, target, nullptr,
                                nullptr, nullptr);
    const std::wstring id = std::to_wstring(IdFromHwnd(target));
    // The title matches as a part, in exact case: "Target" finds "Local Target 1", "target" finds
    // nothing. With offset 0 the value 5 is ignored, although no 5 was stored there; with offset 8
    // the long must be equal, so 1234 finds the window and 999 gives 0. "Owned Target" gives 0 as
    // well, because its only match has an owner.
    Shown shown = RunScript("print getwindowhandle(\"Target\")\nprint getwindowhandle(\"Target\", 0, 5)\n"
                            "print getwindowhandle(\"Target\", 8, 1234)\nprint getwindowhandle(\"Target\", 8, 999)\n"
                            "print getwindowhandle(\"Owned Target\")\nprint getwindowhandle(\"target\")\n");
    EXPECT_EQ(Narrow(shown.output), Narrow(id + L"\n" + id + L"\n" + id + L"\n0\n0\n0\n"));
    // The owned window goes first, since destroying an owner also destroys the windows it owns and
    // would leave this handle stale.
    DestroyWindow(owned);
    DestroyWindow(target);
}

TEST(Windows, CopyDataReachesAnotherProgramsPublishedWindow)
{
    // Must come before the peer starts: the peer inherits XDG_RUNTIME_DIR, and both programs need
    // the same folder to find published windows.
    PrivateRuntime();
    const std::filesystem::path log = Root() / "peer.log";
    // The peer appends to its log, so an old file would already contain "ready" and end the wait
    // below too early.
    std::filesystem::remove(log);
    // The first string is the peer's argv[0]; it reads the mode, title and log path from the three
    // after it.
    HANDLE peer = AfxStartProgram(PeerProgram(), {L"basic_peer", L"serve", L"Peer Window 77", log.wstring()}, nullptr,
                                  nullptr);
    ASSERT_NE(peer, nullptr);
    // The peer writes "ready" only after its window is published, so the title search in the
    // script cannot run too soon.
    ASSERT_TRUE(PumpUntil([&] { return ReadFile("peer.log").find("ready") != std::string::npos; }));
    // Each copydata prints the window procedure's answer, 77. The record numbered 99 makes the
    // peer leave its loop, which the wait for the process below relies on.
    Shown shown = RunScript("h = getwindowhandle(\"Peer Window\")\nif h > 0 then\nprint copydata(h, 42, \"hello there\")\n"
                            "endif\nprint copydata(h, 99, \"\")\n");
    EXPECT_EQ(Narrow(shown.output), "77\n77\n");
    EXPECT_TRUE(shown.errors.empty());
    EXPECT_EQ(WaitForSingleObject(peer, 20000), WAIT_OBJECT_0);
    CloseHandle(peer);
    // The peer writes number, space and text, so the empty text still leaves a space after 99.
    EXPECT_EQ(ReadFile("peer.log"), "ready\n42 hello there\n99 \n");
}

TEST(Windows, PopupMenuAnsweredByTheTestDriver)
{
    MainWindow();
    UINT pick = 2;
    int shownItems = 0;
    // Answers in place of a user. The lambda holds pick by reference, so changing pick later
    // changes the answer without setting the handler again.
    AfxSetPopupMenuHandler(
        [&](HMENU menu)
        {
            shownItems = GetMenuItemCount(menu);
            return pick;
        });
    Shown second = RunScript("print popupmenu(10, 10, \"One\", \"Two\")\n");
    EXPECT_EQ(Narrow(second.output), "2\n");
    EXPECT_EQ(shownItems, 2);
    pick = 0;
    Shown dismissed = RunScript("print popupmenu(10, 10, \"One\", \"Two\")\n");
    EXPECT_EQ(Narrow(dismissed.output), "0\n");
    // Differs from the 2 left by the earlier menus and from the 0 of an empty one, so any call of
    // the handler would show.
    shownItems = -1;
    Shown none = RunScript("x = 5\nx = popupmenu(10, 10)\nprint \"done\"\n");
    EXPECT_EQ(shownItems, -1); // no items: nothing shown
    EXPECT_EQ(Narrow(none.output), "done\n");
    // The handler refers to this test's local variables and must be gone before they are.
    AfxSetPopupMenuHandler(nullptr);
}

TEST(Windows, RunExeStartsAProgramInsideTheDeviceRootWithQuotedParameters)
{
    // Called for its copying of the peer into the device root; the script spells out the path
    // itself.
    PeerProgram();
    const std::filesystem::path out = Root() / "args.txt";
    std::filesystem::remove(out);
    ::setenv("ORVA_PEER_ARGS_OUT", out.c_str(), 1);
    // The first parameter contains a space and must arrive as one argument, hence one line in
    // args.txt. The path with ".." and the runexe without a program must not keep the script from
    // reaching its print.
    Shown shown = RunScript("runexe \"\\peer\\basic_peer\", \"My File.txt\"\nrunexe \"/etc/../../bin/sh\", \"-c\"\n"
                            "runexe\nprint \"on\"\n");
    EXPECT_EQ(Narrow(shown.output), "on\n");
    // The peer creates the file before its text is written out, so existence alone could be seen
    // while the file is still empty.
    EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(out) && ReadFile("args.txt").size() > 0; }));
    EXPECT_EQ(ReadFile("args.txt"), "My File.txt\n");
}
