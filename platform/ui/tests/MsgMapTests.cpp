// Message maps and command routing: unpacked parameters, command and update handlers, control
// notifications and their reflection, derived maps, and routing through OnCmdMsg.
#include "ui/Controls.h"
#include "ui/Menu.h"
#include "ui/Wnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Test windows turn incoming messages into short text records or counters, and the tests compare
// those with the messages they sent. A message goes through SendMessage to the window's map, which
// picks a handler by message, command id or notification code. Command ids pass through OnCmdMsg
// first, so a class can send them on to another target. CCmdUI drives the update handlers, which
// decide what menu items and controls show. Creation fills the records too, so tests that compare
// the whole list clear it after the windows exist.
const UINT g_registered = RegisterWindowMessage(L"OrvaMsgMapTest");

class CTarget : public CWnd
{
public:
    std::vector<std::wstring> m_calls;
    BOOL m_enableSave = TRUE;
    // While TRUE, OnExport still records its call but reports the command as not handled.
    BOOL m_declineEx = FALSE;

    int OnCreate(LPCREATESTRUCT lpcs)
    {
        // A std::wstring cannot be built from a null pointer, so windows of this class must be
        // created with a title, if only an empty one.
        m_calls.push_back(L"create:" + std::wstring(lpcs->lpszName));
        return CWnd::OnCreate(lpcs);
    }
    void OnSize(UINT nType, int cx, int cy)
    {
        m_calls.push_back(L"size:" + std::to_wstring(nType) + L"," + std::to_wstring(cx) + L"," +
                          std::to_wstring(cy));
    }
    void OnLButtonDown(UINT nFlags, CPoint point)
    {
        m_calls.push_back(L"down:" + std::to_wstring(nFlags) + L"," + std::to_wstring(point.x) + L"," +
                          std::to_wstring(point.y));
    }
    void OnTimer(UINT_PTR id) { m_calls.push_back(L"timer:" + std::to_wstring(id)); }
    // The sum goes back as the result of SendMessage, so 40 and 2 give 42 and show that both
    // parameters arrived intact.
    LRESULT OnPrivate(WPARAM w, LPARAM l) { return static_cast<LRESULT>(w + static_cast<WPARAM>(l)); }
    LRESULT OnRegistered(WPARAM w, LPARAM) { return static_cast<LRESULT>(w * 2); }
    void OnSave() { m_calls.push_back(L"save"); }
    // The same answer serves two callers: DoUpdate, which grays the menu item, and the dispatch of
    // WM_COMMAND, which drops the command while it is disabled.
    void OnUpdateSave(CCmdUI* pCmdUI) { pCmdUI->Enable(m_enableSave); }
    void OnTool(UINT id) { m_calls.push_back(L"tool:" + std::to_wstring(id)); }
    BOOL OnExport(UINT id)
    {
        m_calls.push_back(L"export:" + std::to_wstring(id));
        // The return value tells the routing whether to stop here. FALSE means that the search for
        // a handler goes on, although this body has already run.
        return !m_declineEx;
    }
    void OnOk() { m_calls.push_back(L"ok"); }
    void OnNameChange() { m_calls.push_back(L"change"); }
    void OnListClick(NMHDR* hdr, LRESULT* result)
    {
        // The value stored through result becomes the answer to WM_NOTIFY, so the sender gets 7
        // back.
        m_calls.push_back(L"click:" + std::to_wstring(hdr->idFrom));
        *result = 7;
    }

    DECLARE_MESSAGE_MAP()
};

// Each entry ties a message, id or id range to a member function. The registered message is
// matched through g_registered because its number is handed out at run time. The range takes in
// both ends, 200 and 205. The notification code 0U - 2U wraps round to 0xFFFFFFFE, as these codes
// are unsigned.
BEGIN_MESSAGE_MAP(CTarget, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_TIMER()
ON_MESSAGE(WM_APP + 1, &CTarget::OnPrivate)
ON_REGISTERED_MESSAGE(g_registered, &CTarget::OnRegistered)
ON_COMMAND(100, &CTarget::OnSave)
ON_UPDATE_COMMAND_UI(100, &CTarget::OnUpdateSave)
ON_COMMAND_RANGE(200, 205, &CTarget::OnTool)
ON_COMMAND_EX(300, &CTarget::OnExport)
ON_BN_CLICKED(IDOK, &CTarget::OnOk)
ON_EN_CHANGE(10, &CTarget::OnNameChange)
ON_NOTIFY(0U - 2U, 11, &CTarget::OnListClick)
END_MESSAGE_MAP()

// A derived class replaces one handler and adds another; the rest comes from the base map.
class CDerived : public CTarget
{
public:
    // The name differs from OnSave on purpose of the test: what replaces the base handler is the
    // map entry for id 100, not a C++ override.
    void OnSaveDerived() { m_calls.push_back(L"derived save"); }
    void OnPaint()
    {
        m_calls.push_back(L"paint");
        CWnd::OnPaint();
    }
    DECLARE_MESSAGE_MAP()
};

// Lookup starts here and moves to the map of CTarget when nothing matches. Command 100 therefore
// ends at OnSaveDerived, while 200 is absent here and reaches OnTool.
BEGIN_MESSAGE_MAP(CDerived, CTarget)
ON_COMMAND(100, &CDerived::OnSaveDerived)
ON_WM_PAINT()
END_MESSAGE_MAP()

// A control that handles its own notifications.
class CSelfHandling : public CWnd
{
public:
    int m_changes = 0;
    void OnReflectedChange() { ++m_changes; }
    void OnReflectedClick(NMHDR*, LRESULT* result) { *result = 99; }
    DECLARE_MESSAGE_MAP()
};

// Reflect entries name a code but no id, since the control receives its own notifications whatever
// id its parent gave it.
BEGIN_MESSAGE_MAP(CSelfHandling, CWnd)
ON_CONTROL_REFLECT(EN_CHANGE, &CSelfHandling::OnReflectedChange)
ON_NOTIFY_REFLECT(0U - 2U, &CSelfHandling::OnReflectedClick)
END_MESSAGE_MAP()

class MsgMapTest : public ::testing::Test
{
protected:
    // The windows of a test are local objects and are gone by now. Draining the queue keeps
    // messages left on this thread from turning up in the next test.
    void TearDown() override
    {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
};

TEST_F(MsgMapTest, WindowMessagesArriveUnpacked)
{
    CTarget t;
    ASSERT_TRUE(t.CreateEx(0, nullptr, L"Map", WS_POPUP, 0, 0, 120, 80, nullptr, nullptr));
    // This stops the test before the two indexed reads below if creation recorded too little.
    ASSERT_GE(t.m_calls.size(), 2u);
    EXPECT_EQ(t.m_calls[0], L"create:Map");
    EXPECT_EQ(t.m_calls[1], L"size:0,120,80");
    // Stylus coordinates are signed 16-bit values.
    t.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-5, 300));
    // MAKELPARAM keeps -5 as the low word 0xFFFB. Reading that word as unsigned would give 65531
    // instead of -5.
    EXPECT_EQ(t.m_calls.back(), L"down:1,-5,300");
    t.SendMessage(WM_TIMER, 666, 0);
    EXPECT_EQ(t.m_calls.back(), L"timer:666");
    EXPECT_EQ(t.SendMessage(WM_APP + 1, 40, 2), 42);
    EXPECT_EQ(t.SendMessage(g_registered, 21, 0), 42);
    EXPECT_EQ(t.SendMessage(WM_APP + 2, 40, 2), 0); // not in the map
}

TEST_F(MsgMapTest, CommandsFromMenusRespectUpdateHandlers)
{
    CTarget t;
    ASSERT_TRUE(t.CreateEx(0, nullptr, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    t.m_calls.clear();
    // A high word of 0 and a null control handle make this look like a menu choice rather than a
    // control's notification.
    t.SendMessage(WM_COMMAND, MAKEWPARAM(100, 0), 0);
    t.m_enableSave = FALSE;
    t.SendMessage(WM_COMMAND, MAKEWPARAM(100, 0), 0); // disabled: ignored
    t.SendMessage(WM_COMMAND, MAKEWPARAM(203, 0), 0);
    t.SendMessage(WM_COMMAND, MAKEWPARAM(206, 0), 0); // outside the range
    // Four commands leave two records: the second 100 was disabled, and 206 lies just past the end
    // of 200 to 205. Id 203 has no update handler, so nothing holds it back.
    EXPECT_EQ(t.m_calls, (std::vector<std::wstring>{L"save", L"tool:203"}));

    // The update state as a menu shows it.
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 100, L"&Save");
    menu.AppendMenu(MF_STRING, 999, L"Nobody handles this");
    menu.AppendMenu(MF_STRING, 201, L"Tool");
    CCmdUI ui;
    ui.m_pMenu = &menu;
    for (UINT i = 0; i < 3; ++i)
    {
        // Both fields must be set for each item: m_nID selects the handler, and m_nIndex says
        // which item of the menu takes the result.
        ui.m_nIndex = i;
        ui.m_nID = menu.GetMenuItemID(static_cast<int>(i));
        // TRUE asks for items without a handler to be disabled. Item 0 is grayed by OnUpdateSave,
        // as m_enableSave is still FALSE, item 1 because nothing answers 999, and item 2 stays
        // enabled because OnTool covers 201.
        ui.DoUpdate(&t, TRUE);
    }
    EXPECT_TRUE(menu.GetMenuState(0, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_TRUE(menu.GetMenuState(1, MF_BYPOSITION) & MF_GRAYED);  // no handler at all
    EXPECT_FALSE(menu.GetMenuState(2, MF_BYPOSITION) & MF_GRAYED); // a command handler exists
}

TEST_F(MsgMapTest, ControlNotificationsAndReflection)
{
    CTarget parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    // These are plain windows standing in for controls; the test sends their notifications by
    // hand. Being declared after the parent, they are destroyed before it.
    CWnd ok, plainEdit;
    CSelfHandling selfEdit;
    ASSERT_TRUE(ok.Create(nullptr, L"OK", WS_VISIBLE, RECT{0, 0, 10, 10}, &parent, IDOK));
    ASSERT_TRUE(plainEdit.Create(nullptr, L"", WS_VISIBLE, RECT{0, 0, 10, 10}, &parent, 10));
    ASSERT_TRUE(selfEdit.Create(nullptr, L"", WS_VISIBLE, RECT{0, 0, 10, 10}, &parent, 12));
    parent.m_calls.clear();

    // The low word carries the control id, the high word the code, and lParam the control's
    // handle.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok.m_hWnd));
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(10, EN_CHANGE), reinterpret_cast<LPARAM>(plainEdit.m_hWnd));
    // The id matches the entry for 10 but the code does not, so no handler runs and the list below
    // has no third record.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(10, EN_UPDATE), reinterpret_cast<LPARAM>(plainEdit.m_hWnd));
    EXPECT_EQ(parent.m_calls, (std::vector<std::wstring>{L"ok", L"change"}));

    // The control that reflects the notification handles it; the parent never sees it.
    parent.m_calls.clear();
    // The handle in lParam leads to the selfEdit object, whose own map is tried for the code. The
    // parent has no entry for 12, so the counter is what shows that reflection took place.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(12, EN_CHANGE), reinterpret_cast<LPARAM>(selfEdit.m_hWnd));
    EXPECT_EQ(selfEdit.m_changes, 1);
    EXPECT_TRUE(parent.m_calls.empty());

    // The fields are the sending window, its id and the code. Id and code must both match the map
    // entry.
    NMHDR hdr{plainEdit.m_hWnd, 11, 0U - 2U};
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 11, reinterpret_cast<LPARAM>(&hdr)), 7);
    EXPECT_EQ(parent.m_calls.back(), L"click:11");
    NMHDR reflected{selfEdit.m_hWnd, 12, 0U - 2U};
    // The answer 99 comes from OnReflectedClick, so a reflected handler's result travels back
    // through the parent to the sender.
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 12, reinterpret_cast<LPARAM>(&reflected)), 99);
    NMHDR other{plainEdit.m_hWnd, 11, 0U - 3U};
    // Same control and id but another code: no entry matches, and the answer is 0.
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 11, reinterpret_cast<LPARAM>(&other)), 0);
}

TEST_F(MsgMapTest, DerivedMapsOverrideAndInherit)
{
    CDerived d;
    // The window has to be visible, since the paint check further down depends on it.
    ASSERT_TRUE(d.CreateEx(0, nullptr, L"D", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr));
    d.m_calls.clear();
    d.SendMessage(WM_COMMAND, MAKEWPARAM(100, 0), 0);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(200, 0), 0);
    EXPECT_EQ(d.m_calls, (std::vector<std::wstring>{L"derived save", L"tool:200"}));
    // The derived paint handler runs and its default processing validates the window.
    d.Invalidate();
    // UpdateWindow has the paint handled before it returns, so no message loop is needed before
    // the checks.
    d.UpdateWindow();
    EXPECT_EQ(d.m_calls.back(), L"paint");
    RECT rc;
    EXPECT_FALSE(d.GetUpdateRect(&rc));
}

// A target that hands commands it does not know to a second target.
class CRouter : public CWnd
{
public:
    // Not owned, and it must outlive its use here. Null ends the route at this window.
    CCmdTarget* m_next = nullptr;
    // The window's own map comes first and m_next gets what is left. Passing all four arguments on
    // unchanged lets update requests and pure lookups take the same route as real commands.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
    {
        if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        return m_next && m_next->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
};

TEST_F(MsgMapTest, OnCmdMsgOverridesRouteCommandsOn)
{
    CTarget worker;
    ASSERT_TRUE(worker.CreateEx(0, nullptr, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    CRouter router;
    router.m_next = &worker;
    ASSERT_TRUE(router.CreateEx(0, nullptr, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    worker.m_calls.clear();
    // The router has no entry for 201, so its OnCmdMsg hands the id to worker, where the range 200
    // to 205 picks OnTool.
    router.SendMessage(WM_COMMAND, MAKEWPARAM(201, 0), 0);
    EXPECT_EQ(worker.m_calls, std::vector<std::wstring>{L"tool:201"});
    // A declining _EX handler leaves the command unhandled.
    worker.m_declineEx = TRUE;
    // OnExport runs and returns FALSE, the router has nowhere else to try, and the caller sees
    // FALSE.
    EXPECT_FALSE(router.OnCmdMsg(300, CN_COMMAND, nullptr, nullptr));
    worker.m_declineEx = FALSE;
    EXPECT_TRUE(router.OnCmdMsg(300, CN_COMMAND, nullptr, nullptr));
    // Handler lookup without a call.
    AFX_CMDHANDLERINFO info{};
    worker.m_calls.clear();
    // With a handler info structure the search fills it in and calls nothing. The target found is
    // worker, not the router that was asked.
    EXPECT_TRUE(router.OnCmdMsg(100, CN_COMMAND, nullptr, &info));
    EXPECT_EQ(info.pTarget, &worker);
    EXPECT_TRUE(worker.m_calls.empty());
}

TEST_F(MsgMapTest, SendsFromWorkersAreHandledOnTheOwnerThread)
{
    CTarget t;
    ASSERT_TRUE(t.CreateEx(0, nullptr, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    std::atomic<int> answered{0};
    // Each thread writes an element of its own, so no lock is needed. The initial -1 would show up
    // in the final comparison if an answer were missing.
    std::vector<LRESULT> results(4, -1);
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back(
            [&, i]
            {
                results[static_cast<size_t>(i)] =
                    ::SendMessage(t.m_hWnd, WM_APP + 1, static_cast<WPARAM>(i), 100);
                // Counting comes after the result is stored, so a count of 4 means that every send
                // has returned.
                ++answered;
            });
    // The owner handles the sends while it waits for messages.
    MSG msg;
    // A send from another thread blocks until the owner handles it. Joining the workers before
    // this loop would leave both sides waiting for each other.
    while (answered < 4)
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    for (auto& w : workers)
        w.join();
    // Thread i sends i and 100, so the answers run from 0 + 100 to 3 + 100, in the order of the
    // threads' indexes.
    EXPECT_EQ(results, (std::vector<LRESULT>{100, 101, 102, 103}));
}

// Update handlers that change what an item shows.
class CShowing : public CWnd
{
public:
    void OnUpdateRename(CCmdUI* pCmdUI)
    {
        pCmdUI->Enable(FALSE);
        pCmdUI->SetText(L"Rename layer...");
    }
    // One handler serves three ids, called once for each. It gives the mark to 32847 and takes it
    // from the two neighbours.
    void OnUpdateMode(CCmdUI* pCmdUI) { pCmdUI->SetRadio(pCmdUI->m_nID == 32847); }
    void OnUpdateOption(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
    // The empty body is enough: its map entry gives id 41 a command handler, while OnUpdateOption
    // sets the check mark and says nothing about enabling.
    void OnOption() {}
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CShowing, CWnd)
ON_UPDATE_COMMAND_UI(40, &CShowing::OnUpdateRename)
ON_UPDATE_COMMAND_UI_RANGE(32846, 32848, &CShowing::OnUpdateMode)
ON_UPDATE_COMMAND_UI(41, &CShowing::OnUpdateOption)
ON_COMMAND(41, &CShowing::OnOption)
END_MESSAGE_MAP()

TEST_F(MsgMapTest, UpdateHandlersSetMenuTextRadioMarksAndControls)
{
    CShowing target;
    ASSERT_TRUE(target.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 40, L"Rename");
    for (UINT id = 32846; id <= 32848; ++id)
        menu.AppendMenu(MF_STRING, id, L"Mode");
    CCmdUI ui;
    ui.m_pMenu = &menu;
    for (UINT i = 0; i < menu.GetMenuItemCount(); ++i)
    {
        ui.m_nIndex = i;
        ui.m_nID = menu.GetMenuItemID(static_cast<int>(i));
        // FALSE leaves the enabled state to the handlers. The three mode ids have update handlers
        // but no command handler.
        ui.DoUpdate(&target, FALSE);
    }
    CString text;
    menu.GetMenuString(40, text, MF_BYCOMMAND);
    EXPECT_EQ(text, CString(L"Rename layer..."));
    EXPECT_TRUE(menu.GetMenuState(40, MF_BYCOMMAND) & MF_GRAYED); // the new text keeps the state
    MENUITEMINFO info{};
    info.cbSize = sizeof(info);
    // The mask selects which fields are filled: MIIM_TYPE gives the radio flag in fType,
    // MIIM_STATE the check in fState.
    info.fMask = MIIM_TYPE | MIIM_STATE;
    ASSERT_TRUE(menu.GetMenuItemInfo(32847, &info));
    EXPECT_TRUE(info.fType & MFT_RADIOCHECK);
    EXPECT_TRUE(info.fState & MFS_CHECKED);
    ASSERT_TRUE(menu.GetMenuItemInfo(32846, &info));
    EXPECT_FALSE(info.fState & MFS_CHECKED);

    // The same handlers on the window's controls: a check box gets its check, a push button
    // without any handler is disabled, one with an update handler is left to it.
    AfxRegisterControlClasses();
    // For a child window the menu argument carries the control id, here 41, which is how the
    // update pass finds the handler.
    HWND check = CreateWindowEx(0, L"BUTTON", L"Option", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 50,
                                20, target.m_hWnd, reinterpret_cast<HMENU>(41), nullptr, nullptr);
    HWND push = CreateWindowEx(0, L"BUTTON", L"Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 30, 50, 20,
                               target.m_hWnd, reinterpret_cast<HMENU>(42), nullptr, nullptr);
    HWND rename = CreateWindowEx(0, L"BUTTON", L"Rename", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 60, 50,
                                 20, target.m_hWnd, reinterpret_cast<HMENU>(40), nullptr, nullptr);
    // This runs the same kind of update over the child windows, using each one's id in place of a
    // menu item's.
    target.UpdateDialogControls(&target, TRUE);
    EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), 1);
    EXPECT_TRUE(IsWindowEnabled(check));
    EXPECT_FALSE(IsWindowEnabled(push));
    EXPECT_FALSE(IsWindowEnabled(rename));
    wchar_t buf[32];
    GetWindowText(rename, buf, 32);
    EXPECT_STREQ(buf, L"Rename layer...");
}

} // namespace
