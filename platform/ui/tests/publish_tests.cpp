// Windows between programs: WM_COPYDATA through published windows in both directions, the
// receiver's knowledge of the sending program, proxies that end with their program, the walk of
// the top-level windows through other programs' windows, stale and hung socket files, malformed
// requests, the names and the folder of published windows.
#include "PeerTestUtil.h"

#include "ui/Publish.h"
#include "ui/Wnd.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

namespace
{

using namespace std::chrono_literals;
using peertest::Sandbox;
using peertest::StartPeer;
using peertest::WaitExit;

// What the window procedure saw for one record, copied out because the record's memory belongs to
// the sender's call. The test looks at it after the call has returned.
struct Received
{
    // TRUE when the record came in as a request from outside with a known process behind it, FALSE
    // for a plain SendMessage within this program.
    BOOL hasPeer = FALSE;
    AFX_PEER_INFO peer{};
    HWND wParam = nullptr;
    ULONG_PTR dwData = 0;
    std::string data;
    std::wstring senderTitle;
    DWORD senderPid = 0;
    // Stays -1 when nothing was sent back, which no answer of the peer's windows gives.
    LRESULT replyResult = -1;
};
std::vector<Received> g_received;
UINT g_plainCalls = 0;
// Choose what ReceiverProc does with a known sender: acknowledge it, or answer an echo with a
// nested send. The acknowledgement is tested first, so a test sets one of them at a time.
bool g_nestOnEcho = false;
bool g_ackSenders = false;

// Records each record with what is known of its sender, acknowledges it to a known sender's
// window and answers 7 + its size.
LRESULT ReceiverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA)
    {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        Received r;
        // The peer is looked up by the record's own address, so it must be asked for here, while
        // the record is being handled.
        r.hasPeer = AfxGetCopyDataPeer(cds, &r.peer);
        r.wParam = reinterpret_cast<HWND>(wParam);
        r.dwData = cds->dwData;
        // Copied by length, as the data carries no closing zero.
        r.data.assign(static_cast<const char*>(cds->lpData), cds->cbData);
        if (r.wParam && g_ackSenders && AfxIsRemoteWindow(r.wParam))
        {
            WCHAR title[260];
            GetWindowText(r.wParam, title, 260);
            r.senderTitle = title;
            r.senderPid = AfxGetRemoteWindowProcessId(r.wParam);
            // The peer's SenderProc looks for these four characters. Finding them adds 100 to its
            // exit code, and it answers 55.
            std::string ack = "ack:" + r.data;
            COPYDATASTRUCT back{2, static_cast<DWORD>(ack.size()), ack.data()};
            r.replyResult = SendMessage(r.wParam, WM_COPYDATA, reinterpret_cast<WPARAM>(hwnd),
                                        reinterpret_cast<LPARAM>(&back));
        }
        else if (r.wParam && g_nestOnEcho && r.data.rfind("echo:", 0) == 0)
        {
            // Back to the program that is itself waiting for this program's answer.
            COPYDATASTRUCT inner{4, 5, const_cast<char*>("inner")};
            // Sent with wParam 0, so the server has no window to echo to and the exchange ends
            // here. Its answer is twice the 5 bytes, 10.
            r.replyResult = SendMessage(r.wParam, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&inner));
        }
        // Stored after any send back has returned, so replyResult is filled in by then.
        g_received.push_back(r);
        return 7 + static_cast<LRESULT>(cds->cbData);
    }
    if (message == WM_USER + 5)
    {
        // Counts the calls, so a test can tell a request turned away before the window from one
        // that was handled.
        ++g_plainCalls;
        return static_cast<LRESULT>(wParam + lParam);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Empties the message queue without blocking. Peers wait for answers from windows of this thread,
// so tests must run it while a peer is sending.
void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

// Tests the condition before the clock, so something that came true during the last round still
// counts when the limit has passed. The short sleep keeps the loop from using a whole processor.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        Pump();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

DWORD PumpUntilExit(HANDLE process)
{
    // Looks at the process without waiting and pumps in between. A blocking wait would leave a
    // peer's SendMessage to this program unanswered, and both sides would stand still.
    PumpUntil([&] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; });
    return WaitExit(process, 0);
}

// Tests build window titles from process ids with it, so that programs of another run at the same
// time do not match the search.
std::wstring Num(unsigned long v)
{
    return std::to_wstring(v);
}

// Gives each test the receiver class and fresh records, and destroys whatever windows the test
// made through Make.
class PublishTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Sandbox();
        g_received.clear();
        g_plainCalls = 0;
        g_nestOnEcho = false;
        g_ackSenders = false;
        WNDCLASS wc{};
        wc.lpfnWndProc = ReceiverProc;
        wc.lpszClassName = L"OrvaPeerTest";
        RegisterClass(&wc);
    }
    void TearDown() override
    {
        // Some tests destroy a window themselves, so each handle is checked first.
        for (HWND h : m_windows)
            if (IsWindow(h))
                DestroyWindow(h);
        Pump();
    }
    HWND Make(const std::wstring& title, LPCTSTR cls = L"OrvaPeerTest", DWORD style = WS_POPUP,
              HWND parent = nullptr)
    {
        // Another class name gets the same window procedure; SetUp has registered the usual class
        // already.
        if (std::wcscmp(cls, L"OrvaPeerTest") != 0)
        {
            WNDCLASS wc{};
            wc.lpfnWndProc = ReceiverProc;
            wc.lpszClassName = cls;
            RegisterClass(&wc);
        }
        HWND h =
            CreateWindowEx(0, cls, title.c_str(), style, 0, 0, 100, 100, parent, nullptr, nullptr, nullptr);
        // Remembered for TearDown, so a test may leave early at a failed ASSERT without leaving
        // the window behind.
        m_windows.push_back(h);
        return h;
    }
    std::vector<HWND> m_windows;
};

// Finds the socket file of a published window by the start of its name, the process id in decimal
// and the window id in hex, such as 1234+10000+. The closing plus keeps id 1000 from matching
// 10000. Empty when there is no such file.
std::string SocketOf(HWND hwnd)
{
    char prefix[64];
    std::snprintf(prefix, sizeof(prefix), "%d+%x+", static_cast<int>(getpid()), IdFromHwnd(hwnd));
    for (auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(AfxGetPublishFolder().GetString())))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            return e.path().string();
    return std::string();
}

// Two programs exchange records through published windows; the receiver knows each sending
// program, can answer a published sender during the send, and sees an unpublished one as such.
TEST_F(PublishTest, CopyDataCrossesProgramsAndOnlyPublishedSendersAreNamed)
{
    const std::wstring title = L"receiver-" + Num(getpid());
    HWND self = Make(title);
    ASSERT_TRUE(AfxPublishWindow(self));
    // With this set, each record from a published sender is acknowledged while the sender still
    // waits for its answer.
    g_ackSenders = true;

    HANDLE published = StartPeer({L"send", L"1", L"OrvaPeerTest", title, L"5", L"hello"});
    ASSERT_NE(published, nullptr);
    // 7 + 5 bytes, plus 100 for the acknowledgement the peer's window received.
    EXPECT_EQ(PumpUntilExit(published), 112u);
    HANDLE unpublished = StartPeer({L"send", L"0", L"OrvaPeerTest", title, L"6", L"hi"});
    ASSERT_NE(unpublished, nullptr);
    // 7 + 2 bytes. Without a published window there is nothing to acknowledge, so the 100 is not
    // added.
    EXPECT_EQ(PumpUntilExit(unpublished), 9u);

    ASSERT_EQ(g_received.size(), 2u);
    const Received& a = g_received[0];
    EXPECT_TRUE(a.hasPeer);
    // The program has ended, but its handle is still open and gives its id; therefore the handles
    // are closed only at the end of the test.
    EXPECT_EQ(a.peer.processId, GetProcessId(published));
    EXPECT_EQ(a.peer.userId, static_cast<DWORD>(getuid()));
    EXPECT_EQ(a.dwData, 5u);
    EXPECT_EQ(a.data, "hello");
    ASSERT_NE(a.wParam, nullptr);
    EXPECT_EQ(a.wParam, a.peer.senderWindow);
    EXPECT_NE(a.peer.senderId, 0u);
    EXPECT_EQ(a.senderPid, GetProcessId(published));
    // The title was read during the record's handling. Afterwards the peer destroys its window and
    // ends.
    EXPECT_EQ(a.senderTitle, L"sender-" + Num(GetProcessId(published)));
    EXPECT_EQ(a.replyResult, 55);

    const Received& b = g_received[1];
    EXPECT_TRUE(b.hasPeer);
    EXPECT_EQ(b.peer.processId, GetProcessId(unpublished));
    EXPECT_EQ(b.wParam, nullptr);
    EXPECT_EQ(b.peer.senderWindow, nullptr);
    EXPECT_NE(b.peer.senderId, 0u); // what it claimed, not vouched for
    EXPECT_EQ(b.data, "hi");

    // A record sent inside the process has no peer.
    COPYDATASTRUCT local{1, 3, const_cast<char*>("abc")};
    // 7 + 3 bytes, answered directly by the window procedure.
    EXPECT_EQ(SendMessage(self, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&local)), 10);
    ASSERT_EQ(g_received.size(), 3u);
    EXPECT_FALSE(g_received[2].hasPeer);
    CloseHandle(published);
    CloseHandle(unpublished);
}

TEST_F(PublishTest, ProxiesSendWaitForTheAnswerAndEndWithTheirProgram)
{
    const std::wstring title = L"serve-" + Num(getpid());
    HWND self = Make(L"client-" + Num(getpid()));
    // Never published, so that a send in its name can be compared with one in the name of self.
    HWND hidden = Make(L"hidden-" + Num(getpid()));
    ASSERT_TRUE(AfxPublishWindow(self));
    HANDLE server = StartPeer({L"serve", L"OrvaPeerServe", title});
    ASSERT_NE(server, nullptr);
    // Ends the server however the test leaves, also through a failed ASSERT; otherwise it would
    // run on for up to 20 s. If the server has ended already, only closing the handle matters.
    struct Stop
    {
        HANDLE h;
        ~Stop()
        {
            TerminateProcess(h, 1);
            WaitForSingleObject(h, 5000);
            CloseHandle(h);
        }
    } stop{server};

    HWND proxy = nullptr;
    // The peer needs time to start and publish, so the search is repeated. The class is given in
    // lower case though the peer registers OrvaPeerServe: class names match without regard to
    // case.
    ASSERT_TRUE(
        PumpUntil([&] { return (proxy = FindWindow(L"orvapeerserve", title.c_str())) != nullptr; }, 60s));
    EXPECT_TRUE(IsWindow(proxy));
    EXPECT_TRUE(AfxIsRemoteWindow(proxy));
    EXPECT_EQ(AfxGetRemoteWindowProcessId(proxy), GetProcessId(server));
    DWORD pid = 0;
    EXPECT_NE(GetWindowThreadProcessId(proxy, &pid), 0u);
    EXPECT_EQ(pid, GetProcessId(server));
    EXPECT_EQ(FindWindow(nullptr, title.c_str()), proxy); // one proxy per remote window
    WCHAR text[64];
    EXPECT_EQ(GetWindowText(proxy, text, 64), static_cast<int>(title.size()));
    EXPECT_EQ(std::wstring(text), title);
    // A buffer of 4 holds three characters and the closing zero; the result counts only the
    // characters.
    EXPECT_EQ(GetWindowText(proxy, text, 4), 3); // cut to the buffer
    EXPECT_EQ(GetClassName(proxy, text, 64), 13);
    EXPECT_EQ(std::wstring(text), L"OrvaPeerServe");
    AFX_REMOTE_WINDOW_INFO info;
    ASSERT_TRUE(AfxGetRemoteWindowInfo(proxy, &info));
    EXPECT_EQ(info.style & WS_POPUP, static_cast<DWORD>(WS_POPUP));
    EXPECT_FALSE(info.visible);
    EXPECT_FALSE(info.owned);
    EXPECT_EQ(AfxRemoteWindowFromId(info.processId, info.windowId), proxy);
    HWND listed[8];
    // self is published too, yet the count is 1: only windows of other programs are listed.
    EXPECT_EQ(AfxGetPublishedWindows(listed, 8), 1);
    EXPECT_EQ(listed[0], proxy);

    // The server echoes to the sender's window while the sender waits, then answers; handling
    // the echo, this program sends to the server once more while both wait for each other.
    g_nestOnEcho = true;
    // The exchange nests: ping goes to the server, the server sends echo:ping back, the handler
    // here sends inner and gets 10, and only then does the server answer the first send with 2 x 4
    // = 8.
    COPYDATASTRUCT cds{3, 4, const_cast<char*>("ping")};
    EXPECT_EQ(SendMessage(proxy, WM_COPYDATA, reinterpret_cast<WPARAM>(self), reinterpret_cast<LPARAM>(&cds)),
              8);
    g_nestOnEcho = false;
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].data, "echo:ping");
    // The server's window arrives as the same proxy that the search returned, so an answer can be
    // sent straight to it.
    EXPECT_EQ(g_received[0].wParam, proxy);
    EXPECT_EQ(g_received[0].peer.processId, GetProcessId(server));
    EXPECT_EQ(g_received[0].replyResult, 10);

    // Without a published sender nothing comes back.
    EXPECT_EQ(
        SendMessage(proxy, WM_COPYDATA, reinterpret_cast<WPARAM>(hidden), reinterpret_cast<LPARAM>(&cds)), 8);
    // The record itself is still answered with 8, but the receiver sees no sender window, so no
    // echo is added to the list.
    EXPECT_EQ(g_received.size(), 1u);

    // Plain messages only where the receiver allowed them.
    EXPECT_EQ(SendMessage(proxy, WM_USER + 102, reinterpret_cast<WPARAM>(self), 0), 1);
    // A posted message crosses too; the server then sends a record naming its number.
    EXPECT_TRUE(PostMessage(proxy, WM_USER + 104, 42, 0));
    // The server sends to the last sender it knew, which is self from the ping: the send in the
    // name of the hidden window did not replace it. The posted message is handled later, hence the
    // pumping.
    EXPECT_TRUE(PumpUntil([] { return g_received.size() == 2; }, 5s));
    ASSERT_EQ(g_received.size(), 2u);
    EXPECT_EQ(g_received[1].data, "posted:42");
    EXPECT_EQ(g_received[1].wParam, proxy);
    // A record cannot be posted: it would not outlive the call.
    COPYDATASTRUCT dangling{0, 1, const_cast<char*>("d")};
    // Posting reports success although the record is dropped. That it never arrived is checked
    // after the server has ended.
    EXPECT_TRUE(PostMessage(proxy, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&dangling)));
    // The server allowed + 102 and + 104 only, so this message gets 0.
    EXPECT_EQ(SendMessage(proxy, WM_USER + 103, 0, 0), 0);

    COPYDATASTRUCT quit{99, 1, const_cast<char*>("q")};
    // One byte, so the answer is 2. The number 99 then ends the server's loop, and its exit code 0
    // tells this end from the 3 it gives after 20 s.
    EXPECT_EQ(SendMessage(proxy, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&quit)), 2);
    EXPECT_EQ(PumpUntilExit(server), 0u);
    EXPECT_EQ(g_received.size(), 2u); // the posted record never arrived
    // The proxy goes when this program notices that the other has ended, which may be a little
    // later than the exit itself.
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(proxy); }, 5s));
    EXPECT_FALSE(AfxIsRemoteWindow(proxy));
    // A send to a proxy whose program is gone returns 0 and does not wait for an answer.
    EXPECT_EQ(SendMessage(proxy, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 0);
    EXPECT_EQ(FindWindow(nullptr, title.c_str()), nullptr);
}

// The top-level windows as a walk with GetWindow sees them, from the first at start's level on.
std::vector<HWND> Walk(HWND start)
{
    std::vector<HWND> seen;
    // The limit of 100 ends the loop if the chain ever ran in a circle, so a broken order fails
    // the comparison instead of hanging the test.
    for (HWND h = GetWindow(start, GW_HWNDFIRST); h && seen.size() < 100; h = GetWindow(h, GW_HWNDNEXT))
        seen.push_back(h);
    return seen;
}

// A search the way the program's finders walk: from the first window at start's level on, skip
// start, windows of the other visibility, owned windows and untitled ones; the first window
// whose title begins with prefix.
HWND FindByWalk(HWND start, bool visible, const std::wstring& prefix)
{
    for (HWND h = GetWindow(start, GW_HWNDFIRST); h; h = GetWindow(h, GW_HWNDNEXT))
    {
        // IsWindowVisible is turned into a plain bool before the comparison. Any owner counts,
        // also the marker for an owner in another program, which is why that marker must not be
        // null.
        if (h == start || (IsWindowVisible(h) != FALSE) != visible || GetWindow(h, GW_OWNER))
            continue;
        WCHAR title[260];
        // An untitled window gives length 0 and is passed over; rfind at position 0 tests for the
        // beginning only.
        if (GetWindowText(h, title, 260) > 0 && std::wstring(title).rfind(prefix, 0) == 0)
            return h;
    }
    return nullptr;
}

// The walk of the top-level windows goes on from this program's windows into another program's
// published ones, which answer visibility, owner and style as that program made them.
TEST_F(PublishTest, WalkOfTopLevelWindowsGoesOnIntoOtherProgramsWindows)
{
    const std::wstring prefix = L"walk-" + Num(getpid());
    HWND main = Make(L"main-" + Num(getpid()), L"OrvaPeerTest", WS_POPUP | WS_VISIBLE);
    HWND local = Make(prefix + L"-local"); // hidden, and named like the peer's windows
    HANDLE peer = StartPeer({L"windows", L"OrvaPeerWalk", prefix});
    ASSERT_NE(peer, nullptr);
    struct Stop
    {
        HANDLE h;
        ~Stop()
        {
            TerminateProcess(h, 1);
            WaitForSingleObject(h, 5000);
            CloseHandle(h);
        }
    } stop{peer};
    HWND shown = nullptr, hidden = nullptr, owned = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            shown = FindWindow(L"OrvaPeerWalk", (prefix + L"-shown").c_str());
            hidden = FindWindow(L"OrvaPeerWalk", (prefix + L"-hidden").c_str());
            owned = FindWindow(L"OrvaPeerWalk", (prefix + L"-owned").c_str());
            // The peer publishes its windows one after another, so finding the first does not mean
            // that the others are there yet.
            return shown && hidden && owned;
        },
        60s));

    // This program's windows first, then the other programs' by process id and window id.
    const std::vector<HWND> walk = Walk(main);
    // Position in the walk, equal to the walk's length for a window that is not in it.
    auto at = [&](HWND h) { return std::find(walk.begin(), walk.end(), h) - walk.begin(); };
    for (HWND h : {main, local, shown, hidden, owned})
        EXPECT_EQ(std::count(walk.begin(), walk.end(), h), 1);
    EXPECT_LT(at(local), at(main)); // the newer local window is on top
    const auto firstRemote = std::find_if(walk.begin(), walk.end(), AfxIsRemoteWindow);
    ASSERT_NE(firstRemote, walk.end());
    // Once the first proxy has appeared no local window may follow, so the two groups do not mix.
    EXPECT_TRUE(std::all_of(firstRemote, walk.end(), AfxIsRemoteWindow));
    for (auto it = firstRemote; it + 1 < walk.end(); ++it)
    {
        AFX_REMOTE_WINDOW_INFO a, b;
        ASSERT_TRUE(AfxGetRemoteWindowInfo(*it, &a));
        ASSERT_TRUE(AfxGetRemoteWindowInfo(*(it + 1), &b));
        // The order must rise strictly, by process id and then by window id, which also rules out
        // a window listed twice.
        EXPECT_TRUE(a.processId < b.processId || (a.processId == b.processId && a.windowId < b.windowId));
    }
    // The same walk from wherever it starts; the desktop's first child is its first window;
    // backwards it is the same walk reversed.
    EXPECT_EQ(Walk(main), walk);
    // Starting from a proxy gives the same list as starting from a local window, local windows
    // first.
    EXPECT_EQ(Walk(hidden), walk);
    EXPECT_EQ(GetWindow(nullptr, GW_CHILD), walk.front());
    EXPECT_EQ(GetWindow(main, GW_HWNDLAST), walk.back());
    EXPECT_EQ(GetWindow(shown, GW_HWNDLAST), walk.back());
    std::vector<HWND> back;
    for (HWND h = walk.back(); h && back.size() < 100; h = GetWindow(h, GW_HWNDPREV))
        back.push_back(h);
    EXPECT_EQ(std::vector<HWND>(back.rbegin(), back.rend()), walk);

    struct Case
    {
        const char* name;
        HWND proxy;
        bool visible;
        bool owned;
    } cases[] = {
        {"shown", shown, true, false}, {"hidden", hidden, false, false}, {"owned", owned, true, true}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsWindowVisible(c.proxy) != FALSE, c.visible) << c.name;
        const DWORD style = static_cast<DWORD>(GetWindowLong(c.proxy, GWL_STYLE));
        EXPECT_EQ((style & WS_VISIBLE) != 0, c.visible) << c.name;
        EXPECT_EQ(style & (WS_POPUP | WS_CHILD), static_cast<DWORD>(WS_POPUP)) << c.name;
        // The owner is a window of the other program. The proxy answers with a fixed marker
        // instead of a handle: enough to show that it is owned, not to reach the owner.
        HWND expectedOwner = c.owned ? AFX_HWND_REMOTE_OWNER : nullptr;
        EXPECT_EQ(GetWindow(c.proxy, GW_OWNER), expectedOwner) << c.name;
        EXPECT_EQ(GetParent(c.proxy), expectedOwner) << c.name;
        EXPECT_EQ(reinterpret_cast<HWND>(GetWindowLong(c.proxy, GWL_HWNDPARENT)), expectedOwner) << c.name;
        EXPECT_EQ(AfxGetRemoteWindowProcessId(c.proxy), GetProcessId(peer)) << c.name;
        EXPECT_EQ(GetWindow(c.proxy, GW_CHILD), nullptr) << c.name;
    }
    // The marker is no window and has no owner of its own, so code that climbs from owner to owner
    // stops there.
    EXPECT_FALSE(IsWindow(AFX_HWND_REMOTE_OWNER));
    EXPECT_EQ(GetWindow(AFX_HWND_REMOTE_OWNER, GW_OWNER), nullptr); // owner chains end

    // The finders skip hidden (or, looking for hidden ones, visible) windows, owned windows and
    // the starting window, here as well as in the other program.
    struct Search
    {
        bool visible;
        std::wstring prefix;
        // The first match expected, or null. Hidden windows with the plain prefix give local, as
        // this program's windows come before the peer's hidden one. The prefix ending in -o gives
        // null because that window, though visible, is owned.
        HWND found;
    } searches[] = {
        {true, prefix, shown},
        {true, prefix + L"-o", nullptr},
        {true, prefix + L"-h", nullptr},
        {true, L"main-", nullptr},
        {false, prefix, local},
        {false, prefix + L"-h", hidden},
        {false, prefix + L"-s", nullptr},
    };
    for (const Search& s : searches)
        EXPECT_EQ(FindByWalk(main, s.visible, s.prefix), s.found)
            << (s.visible ? "visible " : "hidden ") << std::string(s.prefix.begin(), s.prefix.end());

    // Once the program ends its windows leave the walk and answer nothing.
    COPYDATASTRUCT quit{99, 1, const_cast<char*>("q")};
    // The peer's windows answer like the server above: one byte gives 2, and 99 ends the program.
    EXPECT_EQ(SendMessage(shown, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&quit)), 2);
    EXPECT_EQ(PumpUntilExit(peer), 0u);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(shown) && !IsWindow(hidden) && !IsWindow(owned); }, 5s));
    const std::vector<HWND> after = Walk(main);
    for (HWND h : {shown, hidden, owned})
        EXPECT_EQ(std::count(after.begin(), after.end(), h), 0);
    EXPECT_EQ(std::count(after.begin(), after.end(), main), 1);
    // The old handles are used on purpose from here on: each query must give its empty answer once
    // the program behind it is gone.
    EXPECT_FALSE(IsWindowVisible(shown));
    EXPECT_EQ(GetWindow(owned, GW_OWNER), nullptr);
    EXPECT_EQ(GetWindow(shown, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetWindowLong(shown, GWL_STYLE), 0);
    EXPECT_EQ(FindByWalk(main, true, prefix), nullptr);
}

TEST_F(PublishTest, SendGivesUpWhenTheReceiverDoesNotAnswerInTime)
{
    const std::wstring title = L"hang-" + Num(getpid());
    HANDLE server = StartPeer({L"hang", L"OrvaPeerHang", title});
    ASSERT_NE(server, nullptr);
    HWND proxy = nullptr;
    ASSERT_TRUE(
        PumpUntil([&] { return (proxy = FindWindow(L"OrvaPeerHang", title.c_str())) != nullptr; }, 60s));
    // 300 ms against the 10 s the peer takes over a record, so the send has to give up first.
    AfxSetRemoteSendTimeout(300);
    const auto start = std::chrono::steady_clock::now();
    COPYDATASTRUCT cds{1, 1, const_cast<char*>("x")};
    EXPECT_EQ(SendMessage(proxy, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    // The limit holds for the whole program, so it is set back for the tests that follow.
    AfxSetRemoteSendTimeout(30000);
    // The lower bound leaves some room under 300 ms for the clock. The upper one lies well below
    // the peer's 10 s, so the return cannot have come from a real answer.
    EXPECT_GE(took, 250ms);
    EXPECT_LT(took, 5s);
    // The peer is still busy with the record, so it is ended here and not waited for.
    EXPECT_TRUE(TerminateProcess(server, 1));
    EXPECT_EQ(WaitExit(server), 1u);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(proxy); }, 5s));
    CloseHandle(server);
}

// Binds a socket file as a publishing program would have. The caller owns the descriptor; closing
// it leaves the file in the folder.
int BindSocket(const std::string& path, bool listening)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The address was zeroed and one byte less than its size is copied, so the path always ends
    // with a zero.
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0) << path;
    // Without listen a connection is refused at once. With it the kernel completes the connection
    // though nobody accepts, and the other side waits for an answer.
    if (listening)
    {
        EXPECT_EQ(listen(fd, 4), 0);
    }
    return fd;
}

TEST_F(PublishTest, StaleSocketsAreRemovedAndHungOwnersDoNotBlockTheSearch)
{
    const std::string folder = std::filesystem::path(AfxGetPublishFolder().GetString()).string();
    ASSERT_FALSE(folder.empty());
    // The names follow the pattern process id, window id, class and title, so the searches below
    // take these files for candidates.
    const std::string stale = folder + "/999999+10000+Stale+Gone";
    const std::string hung = folder + "/999998+10000+Hung+Quiet";
    const std::string plain = folder + "/999997+10000+File+Plain";
    close(BindSocket(stale, false));           // a crashed owner leaves its file behind
    const int hungFd = BindSocket(hung, true); // accepts nothing, answers nothing
    std::ofstream(plain) << "x";

    // The clock covers both searches. Each may spend 2 s on the hung owner, 4 s together, which
    // the limit of 8 s allows with room to spare.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FindWindow(L"Stale", L"Gone"), nullptr);
    // Without a class the title alone decides, so this search must ask the hung owner and still
    // come back.
    EXPECT_EQ(FindWindow(nullptr, L"Quiet"), nullptr);
    // Each search gives the hung owner the information query's limit (2 s), no more.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(hung));  // its owner lives: not removed
    EXPECT_TRUE(std::filesystem::exists(plain)); // not a socket: not touched
    // Neither the hung socket nor the plain file counts as a window. A null buffer of size 0 asks
    // for the number alone.
    EXPECT_EQ(AfxGetPublishedWindows(nullptr, 0), 0);
    close(hungFd);
    // Closing a socket does not remove its file, so the test clears up what it put into the
    // folder.
    unlink(hung.c_str());
    unlink(plain.c_str());
}

// One request as raw bytes. The defaults form a sound, empty record request, so each case below
// changes only what it is about. The length field and the body are separate, which lets a request
// announce more than it sends.
struct RawRequest
{
    std::uint32_t magic = 0x5756524Fu;
    std::uint16_t version = 1;
    std::uint16_t kind = 2;
    std::uint32_t message = WM_COPYDATA;
    std::uint32_t senderId = 0;
    std::uint64_t wParam = 0;
    std::uint64_t lParam = 0;
    std::uint32_t cbData = 0;
    std::string body;
    std::size_t cut = SIZE_MAX; // send only this many bytes, then close the sending side

    std::string Bytes() const
    {
        // The header takes 4 + 2 + 2 + 4 + 4 + 8 + 8 + 4 = 36 bytes. Fields are placed by offset,
        // as copying the struct would bring in the compiler's padding.
        std::string out(36, '\0');
        auto put = [&](std::size_t at, std::uint64_t v, int n)
        {
            for (int i = 0; i < n; ++i)
                out[at + i] = static_cast<char>(v >> (8 * i));
        };
        put(0, magic, 4);
        put(4, version, 2);
        put(6, kind, 2);
        put(8, message, 4);
        put(12, senderId, 4);
        put(16, wParam, 8);
        put(24, lParam, 8);
        put(32, cbData, 4);
        out += body;
        // cut is the largest possible size by default, so the smaller of the two is then the whole
        // request.
        return out.substr(0, std::min(cut, out.size()));
    }
};

// Sends a request and reads the 12-byte answer; status -1 when the connection closed without one.
void Exchange(const std::string& path, const RawRequest& req, int& status, std::int64_t& result)
{
    // Set first, so each early return below reports a connection without an answer.
    status = -1;
    result = 0;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
    {
        close(fd);
        return;
    }
    // Limits each wait for data to 8 s, so a receiver that never answers cannot hold the client
    // thread for good.
    timeval tv{8, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    const std::string bytes = req.Bytes();
    (void)!send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // Tells the receiver that no more bytes will come while the answer can still be read. A
    // request that is cut short is noticed this way and not waited for.
    shutdown(fd, SHUT_WR);
    unsigned char r[12];
    std::size_t got = 0;
    // A stream may hand over the 12 bytes in pieces, so reading goes on until all are there, the
    // other side closes or the time is up.
    while (got < sizeof(r))
    {
        ssize_t n = recv(fd, r + got, sizeof(r) - got, 0);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    if (got != sizeof(r))
        return;
    // The answer is a 4-byte status and an 8-byte result, lowest byte first. The top byte is
    // widened to unsigned before the shift, as it would otherwise move into the sign bit of an
    // int.
    status = static_cast<int>(r[0] | (r[1] << 8) | (r[2] << 16) | (static_cast<std::uint32_t>(r[3]) << 24));
    std::uint64_t v = 0;
    // Goes from the highest byte, r[11], down to r[4], so each step shifts the earlier bytes up.
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | r[4 + i];
    result = static_cast<std::int64_t>(v);
}

TEST_F(PublishTest, MalformedRequestsAreRefusedAndTheReceiverGoesOn)
{
    HWND self = Make(L"raw-" + Num(getpid()));
    ASSERT_TRUE(AfxPublishWindow(self));
    const std::string path = SocketOf(self);
    ASSERT_FALSE(path.empty());

    RawRequest shortHeader;
    // 10 of the 36 header bytes.
    shortHeader.cut = 10;
    RawRequest badMagic;
    badMagic.magic = 0x12345678;
    RawRequest badVersion;
    badVersion.version = 2;
    RawRequest badKind;
    badKind.kind = 9;
    RawRequest huge;
    // No body follows, so the length alone must lead to the refusal, before anything of that size
    // is read or set aside.
    huge.cbData = 0xFFFFFFFFu;
    RawRequest overLimit;
    // Just one byte over, to pin the limit itself.
    overLimit.cbData = AFX_COPYDATA_MAX + 1;
    RawRequest posted;
    posted.kind = 3;
    posted.cbData = 1;
    posted.body = "x";
    RawRequest notAllowed;
    // Well formed, but the window has not allowed this message yet. It therefore gets status 1,
    // while malformed requests get 2.
    notAllowed.message = WM_USER + 5;
    RawRequest truncated;
    // Announces 100 bytes and sends 10; the connection then closes without an answer.
    truncated.cbData = 100;
    truncated.body = std::string(10, 'y');
    struct Case
    {
        const char* name;
        const RawRequest& req;
        int status;
    } cases[] = {
        {"short header", shortHeader, -1},
        {"bad magic", badMagic, 2},
        {"bad version", badVersion, 2},
        {"bad kind", badKind, 2},
        {"huge length", huge, 2},
        {"over the limit", overLimit, 2},
        {"posted record", posted, 2},
        {"not allowed", notAllowed, 1},
        {"truncated record", truncated, -1},
    };
    for (const Case& c : cases)
    {
        // The exchange runs in a thread of its own because it blocks until this thread, which owns
        // the window, has pumped and answered. status and result are read only after join, when
        // the client no longer writes to them.
        std::atomic<bool> done{false};
        int status = 0;
        std::int64_t result = 0;
        std::thread client(
            [&]
            {
                Exchange(path, c.req, status, result);
                done = true;
            });
        PumpUntil([&] { return done.load(); });
        client.join();
        EXPECT_EQ(status, c.status) << c.name;
    }
    // None of the refused requests got as far as the window procedure.
    EXPECT_TRUE(g_received.empty());
    EXPECT_EQ(g_plainCalls, 0u);

    // Sound requests are still served: a record without a sender, one naming a published window
    // of the same program, and an allowed plain message (with a record length it must not have).
    ASSERT_TRUE(AfxAllowRemoteMessage(self, WM_USER + 5));
    RawRequest good;
    // The record's number travels in lParam and comes out as dwData below.
    good.lParam = 77;
    good.cbData = 4;
    good.body = "abcd";
    RawRequest named = good;
    // The id of a window published by the process that really sends, so the receiver may take it
    // as the sender.
    named.senderId = IdFromHwnd(self);
    RawRequest plain;
    plain.message = WM_USER + 5;
    plain.wParam = 40;
    plain.lParam = 2;
    RawRequest plainWithData = plain;
    plainWithData.cbData = 4;
    struct Good
    {
        const RawRequest& req;
        int status;
        // 11 is 7 + 4 bytes and 42 is 40 + 2, both from ReceiverProc; a refused request has the
        // result 0.
        std::int64_t result;
    } goods[] = {{good, 0, 11}, {named, 0, 11}, {plain, 0, 42}, {plainWithData, 2, 0}};
    for (const Good& g : goods)
    {
        std::atomic<bool> done{false};
        int status = 0;
        std::int64_t result = 0;
        std::thread client(
            [&]
            {
                Exchange(path, g.req, status, result);
                done = true;
            });
        PumpUntil([&] { return done.load(); });
        client.join();
        EXPECT_EQ(status, g.status);
        EXPECT_EQ(result, g.result);
    }
    ASSERT_EQ(g_received.size(), 2u);
    EXPECT_TRUE(g_received[0].hasPeer);
    // The client thread belongs to this process, so the peer is the test program itself.
    EXPECT_EQ(g_received[0].peer.processId, static_cast<DWORD>(getpid()));
    EXPECT_EQ(g_received[0].wParam, nullptr);
    EXPECT_EQ(g_received[0].dwData, 77u);
    EXPECT_EQ(g_received[0].data, "abcd");
    EXPECT_EQ(g_received[1].wParam, self);
    // Only the sound plain message was handled; the one announcing data was refused before it got
    // to the window.
    EXPECT_EQ(g_plainCalls, 1u);
}

TEST_F(PublishTest, SocketNamesAreSafeAndBoundedAndGoWithTheWindow)
{
    // The characters are chosen for the file name: the slash would start a folder, the plus
    // separates the parts of the name, the percent sign starts an escape, and the first letter of
    // the title takes two bytes in UTF-8.
    HWND odd = Make(L"\u00DC+%x", L"A b/c");
    ASSERT_TRUE(AfxPublishWindow(odd));
    EXPECT_TRUE(AfxPublishWindow(odd)); // once is enough
    char expected[64];
    // The doubled percent signs print as single ones. The class becomes A%20b%2Fc, and the title
    // becomes %C3%9C%2B%25x.
    std::snprintf(expected, sizeof(expected), "%d+%x+A%%20b%%2Fc+%%C3%%9C%%2B%%25x",
                  static_cast<int>(getpid()), IdFromHwnd(odd));
    const std::string path = SocketOf(odd);
    EXPECT_EQ(std::filesystem::path(path).filename().string(), expected);
    struct stat st
    {
    };
    // lstat does not follow links, so the entry itself must be a socket.
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));

    // Each of these letters takes two bytes and so six characters when escaped, 1800 in all, far
    // more than a socket address can hold. The name has to be cut.
    HWND longTitle = Make(std::wstring(300, L'\u00E9'));
    ASSERT_TRUE(AfxPublishWindow(longTitle));
    const std::string longPath = SocketOf(longTitle);
    ASSERT_FALSE(longPath.empty());
    // One byte of the address stays free for the closing zero.
    EXPECT_LE(longPath.size(), sizeof(sockaddr_un{}.sun_path) - 1);
    const std::string name = std::filesystem::path(longPath).filename().string();
    // Cut between escapes: every '%' still has its two digits.
    for (std::size_t i = name.find('%'); i != std::string::npos; i = name.find('%', i + 1))
        EXPECT_LE(i + 2, name.size() - 1);

    EXPECT_TRUE(AfxUnpublishWindow(odd));
    EXPECT_FALSE(AfxIsPublishedWindow(odd));
    EXPECT_FALSE(std::filesystem::exists(path));
    // A second call has nothing left to withdraw and says so, while publishing twice above counts
    // as success.
    EXPECT_FALSE(AfxUnpublishWindow(odd));
    // Destroying a published window is enough to remove its file; no call to withdraw it is needed
    // first.
    DestroyWindow(longTitle);
    EXPECT_FALSE(std::filesystem::exists(longPath));

    HWND parent = Make(L"parent");
    // Only top-level windows can be published, so a child is refused although its class is the
    // same.
    HWND child = Make(L"child", L"OrvaPeerTest", WS_CHILD, parent);
    EXPECT_FALSE(AfxPublishWindow(child));
    EXPECT_FALSE(AfxPublishWindow(nullptr));
    EXPECT_FALSE(AfxAllowRemoteMessage(parent, WM_USER)); // not published
}

TEST_F(PublishTest, FoldersOpenToOthersAreNotUsed)
{
    // Copied into a string, because the setenv calls below may overwrite the memory that getenv
    // points to.
    const std::string saved = std::getenv("XDG_RUNTIME_DIR");
    HWND w = Make(L"private");
    struct Case
    {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    } cases[] = {
        {"folder readable by others",
         [](const std::filesystem::path& run)
         {
             std::filesystem::create_directories(run / "orva");
             // chmod sets the mode exactly, while the mode a new folder gets depends on the
             // process's umask.
             chmod((run / "orva").c_str(), 0755);
         }},
        {"windows folder writable by the group",
         [](const std::filesystem::path& run)
         {
             std::filesystem::create_directories(run / "orva" / "windows");
             // The outer folder is in order here, so the refusal can come only from the inner
             // one's mode.
             chmod((run / "orva").c_str(), 0700);
             chmod((run / "orva" / "windows").c_str(), 0770);
         }},
        {"folder is a link",
         [](const std::filesystem::path& run)
         {
             std::filesystem::create_directories(run / "elsewhere");
             // The link's target is private, so the link itself is the only reason to refuse.
             chmod((run / "elsewhere").c_str(), 0700);
             std::filesystem::create_directory_symlink(run / "elsewhere", run / "orva");
         }},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // A folder of its own for each case, so that what one case built does not decide the next.
        const auto run = Sandbox() / ("open" + std::to_string(n++));
        std::filesystem::create_directories(run);
        c.make(run);
        // Takes effect at the next call: the folder is worked out anew and not kept from an
        // earlier use.
        setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        EXPECT_TRUE(AfxGetPublishFolder().IsEmpty()) << c.name;
        EXPECT_FALSE(AfxPublishWindow(w)) << c.name;
    }
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    // The same window can be published once the folder is in order again, so the refusals before
    // left no mark on it.
    EXPECT_TRUE(AfxPublishWindow(w));
}

} // namespace
