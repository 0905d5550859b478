// Windows: creation and destruction order, hierarchy and z-order, geometry, visibility, focus
// and activation, text, invalidation and painting, the class-library objects on handles.
#include "ui/Gdi.h"
#include "ui/Wnd.h"

#include "core/Thread.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{

// A window procedure logs each message it receives, and the tests act on windows through the API
// and then check that log, the return values and the window state. Most windows come from Make,
// which remembers them so that TearDown can destroy what is left. SetUp clears the shared log and
// restores the screen size and creation result, so tests do not depend on each other's leftovers.
// Later tests put CWnd objects on the handles and check how long object and window live, which
// procedure gets a message, and what other threads may do.
struct Record
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Not locked. The one test that creates such a window on another thread joins that thread before
// going on, so two threads do not append at once.
std::vector<Record> g_log;
// The answer to WM_CREATE: 0 lets creation go on, -1 refuses the window.
LRESULT g_createResult = 0;

// Logging comes before the default processing, so messages that DefWindowProc sends in turn are
// recorded after the one that caused them. WM_CREATE is answered here and does not reach the
// default.
LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_log.push_back({hwnd, message, wParam, lParam});
    if (message == WM_CREATE)
        return g_createResult;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class WndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_log.clear();
        g_createResult = 0;
        WNDCLASS wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = L"TestRecording";
        RegisterClass(&wc); // already there after the first test: fine
        AfxSetScreenSize(240, 320);
    }
    // A window destroyed along with its parent or owner is still in the list, as is the null of a
    // refused creation, hence the IsWindow check. The queue is drained after that, so the next
    // test starts with an empty one.
    void TearDown() override
    {
        for (HWND h : m_windows)
            if (IsWindow(h))
                DestroyWindow(h);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
    // The rectangle gives edges, which are turned into position and size: {10, 20, 110, 220}
    // becomes 100 by 200 at (10, 20). A parent adds WS_CHILD, so an owned popup cannot be made
    // through this method.
    HWND Make(HWND parent, int id, RECT r, DWORD style = WS_VISIBLE, DWORD exStyle = 0, LPCTSTR text = L"")
    {
        HWND h = CreateWindowEx(exStyle, L"TestRecording", text, style | (parent ? WS_CHILD : 0), r.left,
                                r.top, r.right - r.left, r.bottom - r.top, parent,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
        m_windows.push_back(h);
        return h;
    }
    // Keeps the order of arrival and any repeats, so a test can check sequence and count while
    // ignoring messages it did not ask about.
    std::vector<UINT> MessagesOf(HWND h, std::initializer_list<UINT> only)
    {
        std::vector<UINT> out;
        for (auto& r : g_log)
            if (r.hwnd == h && std::find(only.begin(), only.end(), r.message) != only.end())
                out.push_back(r.message);
        return out;
    }
    std::vector<HWND> m_windows;
};

TEST_F(WndTest, CreationSendsItsMessagesInOrderWithTheCreateParameters)
{
    HWND parent = Make(nullptr, 0, {10, 20, 110, 220}, WS_VISIBLE, 0, L"Top");
    ASSERT_NE(parent, nullptr);
    std::vector<UINT> order;
    for (auto& r : g_log)
        order.push_back(r.message);
    // Creation, then size and position, then showing.
    std::vector<UINT> expected{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW};
    ASSERT_GE(order.size(), expected.size());
    // Just the first five are compared, because showing the window may add further messages such
    // as those of activation.
    EXPECT_EQ(std::vector<UINT>(order.begin(), order.begin() + 5), expected);
    // Without a border the client area equals the window: 110 - 10 by 220 - 20. The position in
    // the next record is that of the client corner.
    EXPECT_EQ(g_log[2].lParam, MAKELPARAM(100, 200));
    EXPECT_EQ(g_log[3].lParam, MAKELPARAM(10, 20));
    wchar_t text[16];
    EXPECT_EQ(GetWindowText(parent, text, 16), 3);
    EXPECT_STREQ(text, L"Top");
}

TEST_F(WndTest, CreationFailsForUnknownClassesAndRefusingProcedures)
{
    EXPECT_EQ(CreateWindowEx(0, L"NoSuchClass", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    // The error has to be read before another call can replace it.
    EXPECT_EQ(GetLastError(), 1407u);
    // A child needs a parent.
    EXPECT_EQ(
        CreateWindowEx(0, L"TestRecording", L"", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    g_createResult = -1;
    g_log.clear();
    // Make returns null here, so the handle checked below has to come from the log.
    EXPECT_EQ(Make(nullptr, 0, {0, 0, 10, 10}), nullptr);
    // The refused window was destroyed properly.
    ASSERT_FALSE(g_log.empty());
    EXPECT_EQ(g_log.back().message, WM_NCDESTROY);
    EXPECT_FALSE(IsWindow(g_log.back().hwnd));
}

TEST_F(WndTest, ChildrenKeepCreationOrderAndDestructionReachesThemAll)
{
    HWND parent = Make(nullptr, 0, {0, 0, 100, 100});
    HWND a = Make(parent, 1, {0, 0, 10, 10});
    HWND b = Make(parent, 2, {0, 0, 10, 10});
    HWND c = Make(parent, 3, {0, 0, 10, 10});
    HWND grandchild = Make(b, 4, {0, 0, 5, 5});
    // GW_CHILD gives the top of the children's z-order, so the first child made is on top and each
    // later one goes below.
    EXPECT_EQ(GetWindow(parent, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(c, GW_HWNDPREV), b);
    EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetWindow(b, GW_HWNDLAST), c);
    EXPECT_EQ(GetDlgItem(parent, 3), c);
    EXPECT_EQ(GetDlgItem(parent, 4), nullptr); // only direct children
    EXPECT_EQ(GetParent(grandchild), b);
    EXPECT_TRUE(IsChild(parent, grandchild));
    EXPECT_FALSE(IsChild(a, grandchild));

    // Z-order changes among siblings.
    SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), b);
    EXPECT_EQ(GetWindow(parent, GW_CHILD) ? GetWindow(c, GW_HWNDNEXT) : nullptr, a);
    SetWindowPos(a, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
    BringWindowToTop(c);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), c);
    CWnd::FromHandle(c)->SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(GetWindow(parent, GW_CHILD), GW_HWNDLAST), c);
    CWnd::FromHandle(c)->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), c);

    // From here the log holds nothing but what the destruction causes.
    g_log.clear();
    ASSERT_TRUE(DestroyWindow(parent));
    for (HWND h : {parent, a, b, c, grandchild})
        EXPECT_FALSE(IsWindow(h));
    // WM_DESTROY goes to the parent first; WM_NCDESTROY reaches it last, after its children.
    std::vector<HWND> destroyOrder, ncOrder;
    for (auto& r : g_log)
    {
        if (r.message == WM_DESTROY)
            destroyOrder.push_back(r.hwnd);
        if (r.message == WM_NCDESTROY)
            ncOrder.push_back(r.hwnd);
    }
    // Five windows and five records of each kind: none was skipped or told twice.
    ASSERT_EQ(destroyOrder.size(), 5u);
    ASSERT_EQ(ncOrder.size(), 5u);
    EXPECT_EQ(destroyOrder.front(), parent);
    EXPECT_EQ(ncOrder.back(), parent);
    // A smaller index means that the window finished earlier; the grandchild has to be done before
    // b.
    auto pos = [&](HWND h) { return std::find(ncOrder.begin(), ncOrder.end(), h) - ncOrder.begin(); };
    EXPECT_LT(pos(grandchild), pos(b));
}

TEST_F(WndTest, TopLevelWindowsAreWalkedFromTheDesktopInZOrder)
{
    HWND first = Make(nullptr, 0, {0, 0, 10, 10}, WS_VISIBLE, 0, L"First");
    HWND second = Make(nullptr, 0, {0, 0, 10, 10}, WS_VISIBLE, 0, L"Second");
    std::vector<HWND> seen;
    // A null window stands for the desktop, so this walks the top-level windows from the top down.
    for (HWND h = GetWindow(nullptr, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        seen.push_back(h);
    // The newer window is on top.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], second);
    EXPECT_EQ(seen[1], first);
    EXPECT_EQ(FindWindow(nullptr, L"First"), first);
    EXPECT_EQ(FindWindow(L"testrecording", L"Second"), second); // class names ignore case
    EXPECT_EQ(FindWindow(nullptr, L"first"), nullptr);          // titles do not
}

// A top-level window made topmost (a splash) stays above the windows created or raised after it,
// and goes down among them again when it stops being topmost.
TEST_F(WndTest, TopmostWindowStaysAboveWindowsRaisedAfterIt)
{
    HWND splash = Make(nullptr, 0, RECT{20, 20, 120, 120});
    SetWindowPos(splash, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    HWND main = Make(nullptr, 0, RECT{0, 0, 240, 320});
    EXPECT_EQ(GetTopWindow(nullptr), splash) << "created after the splash";
    HWND dialog = Make(nullptr, 0, RECT{0, 0, 240, 320});
    BringWindowToTop(dialog);
    // Raising works among the ordinary windows: dialog went above main, then main above dialog,
    // giving splash, main, dialog.
    SetWindowPos(main, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetTopWindow(nullptr), splash) << "raised after the splash";
    EXPECT_EQ(GetWindow(splash, GW_HWNDNEXT), main);
    EXPECT_EQ(GetWindow(main, GW_HWNDNEXT), dialog);
    SetWindowPos(splash, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // With splash back among the ordinary windows, raising dialog now puts it in front, which it
    // could not do before.
    BringWindowToTop(dialog);
    EXPECT_EQ(GetTopWindow(nullptr), dialog);
}

TEST_F(WndTest, OwnedWindowsAreDestroyedWithTheirOwner)
{
    HWND owner = Make(nullptr, 0, {0, 0, 100, 100});
    // Created directly because Make would turn it into a child. With WS_POPUP the parent argument
    // names the owner instead.
    HWND popup =
        CreateWindowEx(0, L"TestRecording", L"", WS_POPUP, 0, 0, 50, 50, owner, nullptr, nullptr, nullptr);
    m_windows.push_back(popup);
    EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
    EXPECT_EQ(GetParent(popup), owner);
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(popup));
}

TEST_F(WndTest, ClientAreasBordersAndCoordinateMapping)
{
    HWND top = Make(nullptr, 0, {20, 30, 220, 230}, WS_VISIBLE | WS_BORDER);
    HWND child = Make(top, 1, {10, 5, 110, 65}, WS_VISIBLE, WS_EX_CLIENTEDGE);
    RECT rc;
    GetClientRect(top, &rc);
    // The plain border takes 1 pixel on each side: 200 - 2 = 198.
    EXPECT_EQ(rc.right, 198);
    EXPECT_EQ(rc.bottom, 198);
    GetClientRect(child, &rc);
    EXPECT_EQ(rc.right, 96); // 100 - 2 x 2
    EXPECT_EQ(rc.bottom, 56);
    GetWindowRect(child, &rc);
    // Top-level at (20,30), its client 1 pixel in; the child at (10,5) of that.
    EXPECT_EQ(rc.left, 31);
    EXPECT_EQ(rc.top, 36);
    POINT p{0, 0};
    // The client edge moves the child's client corner 2 pixels in from (31, 36), which gives (33,
    // 38).
    ClientToScreen(child, &p);
    EXPECT_EQ(p.x, 33);
    EXPECT_EQ(p.y, 38);
    // The client corner of top is at (21, 31) on the screen, so 33 - 21 = 12 and 38 - 31 = 7.
    ScreenToClient(top, &p);
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 7);
    POINT q{1, 1};
    // The child's client corner lies at (12, 7) in top, so (1, 1) becomes (13, 8) without going
    // through screen coordinates.
    MapWindowPoints(child, top, &q, 1);
    EXPECT_EQ(q.x, 13);
    EXPECT_EQ(q.y, 8);
}

TEST_F(WndTest, MovingReportsOnlyWhatChanged)
{
    HWND top = Make(nullptr, 0, {0, 0, 100, 100});
    HWND child = Make(top, 1, {0, 0, 20, 20});
    g_log.clear();
    // SWP_NOSIZE makes the two zeros for width and height meaningless, so the child keeps its 20
    // by 20 pixels.
    SetWindowPos(child, nullptr, 5, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(MessagesOf(child, {WM_MOVE, WM_SIZE}), std::vector<UINT>{WM_MOVE});
    g_log.clear();
    // The position is repeated and the size is new, so WM_SIZE is expected without WM_MOVE.
    MoveWindow(child, 5, 6, 30, 40, TRUE);
    EXPECT_EQ(MessagesOf(child, {WM_MOVE, WM_SIZE}), std::vector<UINT>{WM_SIZE});
    RECT rc;
    GetWindowRect(child, &rc);
    EXPECT_EQ(rc.left, 5);
    // The parent sits at the screen origin without a border, so the bottom edge is simply 6 + 40.
    EXPECT_EQ(rc.bottom, 46);
}

TEST_F(WndTest, HitTestingFindsTheDeepestVisibleChild)
{
    HWND top = Make(nullptr, 0, {0, 0, 240, 320});
    HWND panel = Make(top, 1, {10, 10, 110, 110});
    HWND button = Make(panel, 2, {10, 10, 50, 30});
    HWND hidden = Make(panel, 3, {60, 60, 90, 90}, 0);
    // Child positions add up: the button covers 20 to 60 across and 20 to 40 down on the screen.
    // The hidden window covers 70 to 100 both ways, so the next point falls inside it and yet
    // finds the panel.
    EXPECT_EQ(WindowFromPoint(POINT{25, 25}), button);
    EXPECT_EQ(WindowFromPoint(POINT{75, 75}), panel); // the hidden child does not count
    EXPECT_EQ(WindowFromPoint(POINT{200, 200}), top);
    // This call looks one level down and takes client coordinates of top. A point inside top but
    // in no child gives top itself.
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{15, 15}), panel);
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{150, 150}), top);
    (void)hidden;
}

TEST_F(WndTest, VisibilityEnablingAndFocus)
{
    HWND top = Make(nullptr, 0, {0, 0, 100, 100}, 0);
    HWND edit = Make(top, 1, {0, 0, 10, 10});
    EXPECT_FALSE(IsWindowVisible(edit));    // parent hidden
    // ShowWindow answers whether the window was visible before, not whether the call worked.
    EXPECT_FALSE(ShowWindow(top, SW_SHOW)); // was hidden
    EXPECT_TRUE(IsWindowVisible(edit));
    EXPECT_TRUE(ShowWindow(top, SW_SHOW));
    EXPECT_EQ(GetActiveWindow(), top);

    g_log.clear();
    SetFocus(edit);
    EXPECT_EQ(GetFocus(), edit);
    auto setFocus =
        std::find_if(g_log.begin(), g_log.end(), [&](auto& r) { return r.message == WM_SETFOCUS; });
    ASSERT_NE(setFocus, g_log.end());
    EXPECT_EQ(setFocus->hwnd, edit);

    // Disabling the focus window takes the focus away; EnableWindow answers the previous state.
    g_log.clear();
    EXPECT_FALSE(EnableWindow(edit, FALSE));
    EXPECT_EQ(GetFocus(), nullptr);
    // The focus is taken away before the window is told that it is disabled.
    EXPECT_EQ(MessagesOf(edit, {WM_KILLFOCUS, WM_ENABLE}), (std::vector<UINT>{WM_KILLFOCUS, WM_ENABLE}));
    EXPECT_TRUE(EnableWindow(edit, FALSE)); // was disabled already: no second WM_ENABLE
    // The log was not cleared between the two calls, so a count of 1 shows that the second sent
    // nothing.
    EXPECT_EQ(MessagesOf(edit, {WM_ENABLE}).size(), 1u);
    EXPECT_FALSE(IsWindowEnabled(edit));

    // Focus in another top-level window activates it.
    HWND other = Make(nullptr, 0, {0, 0, 50, 50});
    HWND otherChild = Make(other, 1, {0, 0, 10, 10});
    // Without this, other could already be active and the focus change would have no activation to
    // show.
    SetActiveWindow(top);
    g_log.clear();
    SetFocus(otherChild);
    EXPECT_EQ(GetActiveWindow(), other);
    auto deactivate =
        std::find_if(g_log.begin(), g_log.end(),
                     [&](auto& r) {
                         // The low word of wParam tells activation from deactivation; both use
                         // WM_ACTIVATE.
                         return r.hwnd == top && r.message == WM_ACTIVATE && LOWORD(r.wParam) == WA_INACTIVE;
                     });
    EXPECT_NE(deactivate, g_log.end());

    // Destroying the active window gives activation back to another one; so does hiding it.
    DestroyWindow(other);
    EXPECT_EQ(GetActiveWindow(), top);
    HWND popup = CreateWindowEx(0, L"TestRecording", L"", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, top, nullptr,
                                nullptr, nullptr);
    m_windows.push_back(popup);
    // Creating it visible makes it the active window, which the hiding below needs as its starting
    // point.
    EXPECT_EQ(GetActiveWindow(), popup);
    ShowWindow(popup, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), top);
}

TEST_F(WndTest, TextIsTruncatedAndReadableFromOtherThreads)
{
    HWND top = Make(nullptr, 0, {0, 0, 10, 10}, WS_VISIBLE, 0, L"Survey point");
    wchar_t small[7];
    // Seven characters of room hold six letters and the terminator, and the result counts the
    // letters alone.
    EXPECT_EQ(GetWindowText(top, small, 7), 6);
    EXPECT_STREQ(small, L"Survey");
    EXPECT_EQ(GetWindowTextLength(top), 12);
    std::wstring seen;
    // The owning thread waits in join and handles no messages, so the text has to be readable
    // without its help. Joining also makes it valid to read seen afterwards.
    std::thread(
        [&]
        {
            wchar_t buf[32];
            GetWindowText(top, buf, 32);
            seen = buf;
        })
        .join();
    EXPECT_EQ(seen, L"Survey point");
}

TEST_F(WndTest, DialogItemIntegersAreCheckedAsTheyAreRead)
{
    HWND top = Make(nullptr, 0, {0, 0, 10, 10});
    HWND item = Make(top, 7, {0, 0, 5, 5});
    (void)item;
    // A failed conversion gives FALSE and 0. The limits depend on isSigned: 4294967295 is the
    // largest unsigned value, while 2147483648 is one past the largest signed one. The most
    // negative value fits and comes back as the bit pattern 0x80000000.
    struct Case
    {
        LPCTSTR text;
        BOOL isSigned;
        BOOL ok;
        UINT value;
    } cases[] = {
        {L"12", TRUE, TRUE, 12},
        {L" -7 ", TRUE, TRUE, static_cast<UINT>(-7)},
        {L"-7", FALSE, FALSE, 0},
        {L"12a", TRUE, FALSE, 0},
        {L"", TRUE, FALSE, 0},
        {L"4294967295", FALSE, TRUE, 4294967295u},
        {L"4294967296", FALSE, FALSE, 0},
        {L"2147483648", TRUE, FALSE, 0},
        {L"-2147483648", TRUE, TRUE, 0x80000000u},
    };
    for (auto& c : cases)
    {
        SetDlgItemText(top, 7, c.text);
        // The value 2 is neither TRUE nor FALSE, so a call that left ok untouched would fail the
        // comparison.
        BOOL ok = 2;
        UINT v = GetDlgItemInt(top, 7, &ok, c.isSigned);
        EXPECT_EQ(ok, c.ok) << static_cast<const wchar_t*>(c.text);
        EXPECT_EQ(v, c.value) << static_cast<const wchar_t*>(c.text);
    }
    // The value travels as unsigned, and TRUE has it written with its sign; read as unsigned it
    // would be 4294967281.
    SetDlgItemInt(top, 7, static_cast<UINT>(-15), TRUE);
    wchar_t buf[16];
    GetDlgItemText(top, 7, buf, 16);
    EXPECT_STREQ(buf, L"-15");
}

TEST_F(WndTest, InvalidationProducesPaintUntilValidated)
{
    HWND top = Make(nullptr, 0, {0, 0, 100, 100});
    HWND child = Make(top, 1, {10, 10, 30, 30});
    HWND clipped = Make(nullptr, 0, {0, 0, 50, 50}, WS_VISIBLE | WS_CLIPCHILDREN);
    HWND clippedChild = Make(clipped, 1, {0, 0, 10, 10});
    // Paint what creation asked for.
    MSG msg;
    // New visible windows have painting due. Without this loop the first check below would find an
    // update area left from creation.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    RECT rc;
    EXPECT_FALSE(GetUpdateRect(top, &rc, FALSE));

    RECT a{0, 0, 5, 5}, b{40, 40, 50, 60};
    InvalidateRect(top, &a, FALSE);
    InvalidateRect(top, &b, FALSE);
    ASSERT_TRUE(GetUpdateRect(top, &rc, FALSE));
    // GetUpdateRect gives the box round both rectangles, (0, 0) to (50, 60), although the area
    // between them was not invalidated. The child at 10 to 30 lies inside that box but in neither
    // rectangle.
    EXPECT_EQ(rc.right, 50);
    EXPECT_EQ(rc.bottom, 60);
    EXPECT_FALSE(GetUpdateRect(child, &rc, FALSE)); // neither rectangle covers the child

    InvalidateRect(top, nullptr, TRUE);
    EXPECT_TRUE(GetUpdateRect(child, &rc, FALSE)); // children go with the parent
    InvalidateRect(clipped, nullptr, TRUE);
    EXPECT_FALSE(GetUpdateRect(clippedChild, &rc, FALSE)); // unless it clips them

    g_log.clear();
    int paints = 0;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        if (msg.message == WM_PAINT)
            ++paints;
        DispatchMessage(&msg);
        // WM_PAINT is produced for as long as an update area remains, so a procedure that failed
        // to validate would keep this loop running for good.
        ASSERT_LT(paints, 10) << "WM_PAINT keeps coming";
    }
    EXPECT_EQ(paints, 3); // top, child, clipped
    EXPECT_FALSE(GetUpdateRect(top, &rc, FALSE));

    // A hidden window is not painted; showing it paints it.
    ShowWindow(top, SW_HIDE);
    InvalidateRect(top, nullptr, FALSE);
    // PM_NOREMOVE looks without taking, and the filter limits the search to paint messages for
    // this window.
    EXPECT_FALSE(PeekMessage(&msg, top, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    ShowWindow(top, SW_SHOW);
    EXPECT_TRUE(PeekMessage(&msg, top, WM_PAINT, WM_PAINT, PM_NOREMOVE));

    // Validating a band across the whole update rectangle shrinks it.
    ValidateRect(top, nullptr);
    RECT all{0, 0, 100, 100}, band{0, 0, 100, 20};
    InvalidateRect(top, &all, FALSE);
    // The band spans the full width, leaving rows 20 to 100. One only 50 wide would leave an
    // L-shaped area whose box still starts at 0.
    ValidateRect(top, &band);
    ASSERT_TRUE(GetUpdateRect(top, &rc, FALSE));
    EXPECT_EQ(rc.top, 20);
}

TEST_F(WndTest, ScreenSizeIsSettable)
{
    // SetUp chose 240 by 320. Both query functions read the same setting.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);
    EXPECT_EQ(AfxGetScreenDeviceCaps(VERTRES), 320);
    AfxSetScreenSize(480, 640);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 640);
    // With default position and size, a popup covers the whole screen as it is set at that moment.
    HWND full = CreateWindowEx(0, L"TestRecording", L"", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    m_windows.push_back(full);
    RECT rc;
    GetWindowRect(full, &rc);
    EXPECT_EQ(rc.right, 480);
    EXPECT_EQ(rc.bottom, 640);
    AfxSetScreenSize(0, 10); // ignored
    // A zero width rejects the call as a whole, and the earlier 480 stays.
    EXPECT_EQ(AfxGetScreenDeviceCaps(HORZRES), 480);
}

// ---- CWnd ---------------------------------------------------------------------------------------

class CSelfDeleting : public CWnd
{
public:
    explicit CSelfDeleting(bool* deleted) : m_deleted(deleted) {}
    ~CSelfDeleting() override { *m_deleted = true; }
    // The last call an object gets for its window. Deleting here lets the window own the object,
    // so instances must come from new and must not be deleted by the caller as well.
    void PostNcDestroy() override { delete this; }
    // Points to a flag in the test, which has to outlive the object because the destructor writes
    // to it.
    bool* m_deleted;
};

TEST_F(WndTest, ObjectsFollowTheirWindows)
{
    bool deleted = false;
    auto* wnd = new CSelfDeleting(&deleted);
    ASSERT_TRUE(wnd->CreateEx(0, nullptr, L"Self", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // The handle is copied because wnd is a dangling pointer once the window has been destroyed.
    HWND h = wnd->m_hWnd;
    EXPECT_EQ(CWnd::FromHandlePermanent(h), wnd);
    EXPECT_EQ(CWnd::FromHandle(h), wnd);
    ::DestroyWindow(h);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);

    // A window without an object gets a temporary one, the same each time.
    HWND plain = Make(nullptr, 0, {0, 0, 10, 10});
    CWnd* temp = CWnd::FromHandle(plain);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(CWnd::FromHandle(plain), temp);
    // The temporary object does not count as permanent, so this lookup tells whether a program's
    // own object is attached.
    EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
    EXPECT_EQ(temp->m_hWnd, plain);

    // Destroying an object destroys its window.
    {
        CWnd stack;
        ASSERT_TRUE(stack.CreateEx(0, nullptr, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        h = stack.m_hWnd;
    }
    EXPECT_FALSE(IsWindow(h));
}

// Closes itself from its own handler, as a tap on a close box would.
class CClosesItself : public CWnd
{
public:
    explicit CClosesItself(bool* deleted) : m_deleted(deleted) {}
    ~CClosesItself() override { *m_deleted = true; }
    void PostNcDestroy() override { delete this; }
    // DestroyWindow leads to PostNcDestroy and so to delete before it returns. Code after it in
    // this handler must not touch a member.
    void OnLButtonUp(UINT, CPoint) { DestroyWindow(); }
    bool* m_deleted;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CClosesItself, CWnd)
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

TEST_F(WndTest, AWindowMayDestroyItselfInItsOwnHandler)
{
    bool deleted = false;
    auto* wnd = new CClosesItself(&deleted);
    ASSERT_TRUE(wnd->CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr));
    HWND h = wnd->m_hWnd;
    // Posted rather than sent, so the object disappears in the middle of an ordinary
    // DispatchMessage, which then has to return without using it.
    PostMessage(h, WM_LBUTTONUP, 0, 0);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(IsWindow(h));

    // An object whose window cannot be made is cleaned up the same way.
    deleted = false;
    auto* never = new CSelfDeleting(&deleted);
    // The failed creation has already deleted the object, so never must not be used or deleted
    // after this call.
    EXPECT_FALSE(never->CreateEx(0, L"NoSuchClass", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_TRUE(deleted);
}

class CSubclasser : public CWnd
{
public:
    int m_seen = 0;
    // Messages arrive here before the message map is consulted. The one taken here goes no
    // further; the rest continue through the base class to the procedure the window had before.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_USER + 5)
        {
            ++m_seen;
            return 42;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(WndTest, SubclassingRoutesMessagesAndKeepsTheOldProcedure)
{
    HWND h = Make(nullptr, 0, {0, 0, 10, 10});
    CSubclasser sub;
    ASSERT_TRUE(sub.SubclassWindow(h));
    // The temporary object is refused and destroyed at once. The next send still answers 42, so
    // the first object's hold on the window is unharmed.
    EXPECT_FALSE(CSubclasser().SubclassWindow(h)); // one object per window
    EXPECT_EQ(SendMessage(h, WM_USER + 5, 0, 0), 42);
    g_log.clear();
    SendMessage(h, WM_USER + 6, 1, 2);
    ASSERT_EQ(g_log.size(), 1u); // the old procedure still gets what the object does not take
    EXPECT_EQ(g_log[0].message, static_cast<UINT>(WM_USER + 6));
    // Gives the handle back and restores the old procedure. The same message then gets the default
    // answer 0, m_seen stays at 1, and the window is left for TearDown.
    EXPECT_EQ(sub.UnsubclassWindow(), h);
    EXPECT_EQ(SendMessage(h, WM_USER + 5, 0, 0), 0);
    EXPECT_EQ(sub.m_seen, 1);
}

TEST_F(WndTest, WindowsBelongToTheirThread)
{
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    DWORD ui = GetCurrentThreadId();
    DWORD owner = GetWindowThreadProcessId(wnd.m_hWnd, nullptr);
    EXPECT_EQ(owner, ui);
    // Starts as TRUE so that the FALSE checked below must come from the call on the other thread.
    BOOL destroyed = TRUE;
    std::thread([&] { destroyed = ::DestroyWindow(wnd.m_hWnd); }).join();
    EXPECT_FALSE(destroyed);
    EXPECT_TRUE(wnd.IsWindow());
}

TEST_F(WndTest, WindowsOfAnEndedThreadAreForgotten)
{
    HWND orphan = nullptr;
    std::thread(
        [&]
        {
            orphan = CreateWindowEx(0, L"TestRecording", L"Orphan", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10,
                                    nullptr, nullptr, nullptr, nullptr);
        })
        .join();
    // This shows that the window did exist, so the failed lookups below come from the end of its
    // thread.
    ASSERT_NE(orphan, nullptr);
    EXPECT_FALSE(IsWindow(orphan));
    EXPECT_EQ(FindWindow(nullptr, L"Orphan"), nullptr);
    EXPECT_FALSE(IsWindowVisible(orphan));
    EXPECT_EQ(CWnd::FromHandlePermanent(orphan), nullptr);
}

TEST_F(WndTest, KeyEventsGoToTheFocusWindow)
{
    HWND top = Make(nullptr, 0, {0, 0, 50, 50});
    HWND child = Make(top, 1, {0, 0, 10, 10});
    SetFocus(child);
    g_log.clear();
    // The event is queued rather than delivered on the spot, so the loop below has to run before
    // the log is searched. It names no window; the focus decides who gets it.
    keybd_event(VK_F4, 0, KEYEVENTF_KEYUP | KEYEVENTF_SILENT, 0);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    auto up = std::find_if(g_log.begin(), g_log.end(), [](auto& r) { return r.message == WM_KEYUP; });
    ASSERT_NE(up, g_log.end());
    EXPECT_EQ(up->hwnd, child);
    EXPECT_EQ(up->wParam, static_cast<WPARAM>(VK_F4));
}

TEST_F(WndTest, FontsAndDeviceContextsOfAWindow)
{
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr));
    EXPECT_EQ(wnd.GetFont(), nullptr);
    LOGFONT lf{};
    // A negative height asks for the height of the characters instead of that of the whole line
    // cell.
    lf.lfHeight = -11;
    wcscpy(lf.lfFaceName, L"Tahoma");
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    wnd.SetFont(&font, FALSE);
    ASSERT_NE(wnd.GetFont(), nullptr);
    // Handles are compared because GetFont may answer with another object for the same font.
    EXPECT_EQ(wnd.GetFont()->GetSafeHandle(), font.GetSafeHandle());
    CDC* dc = wnd.GetDC();
    ASSERT_NE(dc, nullptr);
    dc->FillSolidRect(0, 0, 40, 30, RGB(10, 20, 30));
    // The fill takes a width and a height, so (39, 29) is the last pixel it covers and tests both
    // limits.
    EXPECT_EQ(dc->GetPixel(39, 29), RGB(10, 20, 30));
    EXPECT_EQ(wnd.ReleaseDC(dc), 1);
    // font is declared after wnd and is destroyed first. Clearing it here keeps the window from
    // holding a font that no longer exists.
    wnd.SetFont(nullptr, FALSE);
}

} // namespace
