// Menus and the command bar: items by position and by command, states, popups, menu resources,
// popup tracking answered by a test, and command-bar buttons with their TB_* messages, taps and
// update handlers.
#include "ui/Menu.h"

#include "ui/Gdi.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The flags decide how item is read, as a position or as a command. The text passes through a
// fixed buffer, so a caption compared with this helper has to fit in 63 characters plus the
// terminator.
CString Text(HMENU m, UINT item, UINT flags)
{
    wchar_t buf[64];
    GetMenuString(m, item, buf, 64, flags);
    return buf;
}

TEST(Menu, ItemsByPositionAndByCommand)
{
    CMenu bar;
    ASSERT_TRUE(bar.CreateMenu());
    HMENU file = CreatePopupMenu();
    // The order of these four calls sets the positions 0 to 3 that the checks below rely on; the
    // separator takes a position of its own.
    AppendMenu(file, MF_STRING, 57600, L"&New...");
    AppendMenu(file, MF_STRING, 57601, L"&Open...");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING, 32910, L"&Backup...");
    // With MF_POPUP the id argument carries the submenu's handle, hence the cast. From here the
    // popup belongs to the bar, so the test does not destroy it separately.
    ASSERT_TRUE(bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File"));
    ASSERT_TRUE(bar.AppendMenu(MF_STRING, 33259, L"Show Legend"));

    EXPECT_EQ(bar.GetMenuItemCount(), 2u);
    EXPECT_EQ(bar.GetMenuItemID(0), static_cast<UINT>(-1)); // a popup
    EXPECT_EQ(bar.GetSubMenu(0)->m_hMenu, file);
    EXPECT_EQ(GetMenuItemID(file, 2), 0u); // separator
    // By command, items are found inside popups too.
    EXPECT_EQ(Text(bar, 32910, MF_BYCOMMAND), CString(L"&Backup..."));
    // For a popup item the state holds the flags in the low byte and the item count above it, so
    // the shift leaves the count. The separator is counted too: New, Open, separator and Backup
    // give 4.
    EXPECT_EQ(bar.GetMenuState(0, MF_BYPOSITION) >> 8, 4u); // item count of the popup

    // Insert before a command, by position, and past the end (appends).
    EXPECT_TRUE(InsertMenu(file, 57601, MF_BYCOMMAND | MF_STRING, 57602, L"&Close"));
    // Position 0 puts the item in front of all others, while -1 matches no position and so adds at
    // the end.
    EXPECT_TRUE(InsertMenu(file, 0, MF_BYPOSITION | MF_STRING, 1, L"First"));
    EXPECT_TRUE(InsertMenu(file, static_cast<UINT>(-1), MF_BYPOSITION | MF_STRING, 2, L"Last"));
    std::vector<UINT> ids;
    for (int i = 0; i < GetMenuItemCount(file); ++i)
        ids.push_back(GetMenuItemID(file, i));
    // Trace: 57600, 57601, 0, 32910 at the start; 57602 goes in before 57601, then 1 goes to the
    // front and 2 to the back.
    EXPECT_EQ(ids, (std::vector<UINT>{1, 57600, 57602, 57601, 0, 32910, 2}));

    // Removing by position twice takes the item that moved into the place.
    EXPECT_TRUE(RemoveMenu(file, 1, MF_BYPOSITION));
    // The first removal took 57600 from position 1 and 57602 slid into its place, so this call
    // takes 57602 and leaves 57601 there.
    EXPECT_TRUE(RemoveMenu(file, 1, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemID(file, 1), 57601u);
    // The command sits in the File popup, not on the bar itself, so deleting by command has to
    // search submenus. The second call fails because the item is gone by then.
    EXPECT_TRUE(bar.DeleteMenu(32910, MF_BYCOMMAND));
    EXPECT_FALSE(bar.DeleteMenu(32910, MF_BYCOMMAND));
    // The same id is passed as the new id, so only the caption changes and the item can still be
    // found by its command.
    EXPECT_TRUE(ModifyMenu(file, 57601, MF_BYCOMMAND | MF_STRING, 57601, L"Open &again"));
    EXPECT_EQ(Text(file, 57601, MF_BYCOMMAND), CString(L"Open &again"));
}

TEST(Menu, StatesChecksAndRadioGroups)
{
    HMENU m = CreatePopupMenu();
    for (UINT id = 32846; id <= 32848; ++id)
        AppendMenu(m, MF_STRING, id, L"Log with");
    // EnableMenuItem returns the state from before the call, so each line checks what the previous
    // one left behind. An unknown command gives -1, which is no valid state.
    EXPECT_EQ(EnableMenuItem(m, 32846, MF_BYCOMMAND | MF_GRAYED), static_cast<UINT>(MF_ENABLED));
    EXPECT_EQ(EnableMenuItem(m, 32846, MF_BYCOMMAND | MF_ENABLED), static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(EnableMenuItem(m, 9999, MF_BYCOMMAND | MF_GRAYED), static_cast<UINT>(-1));
    // Position 1 is command 32847. The return value is again the earlier state, here unchecked.
    EXPECT_EQ(CheckMenuItem(m, 1, MF_BYPOSITION | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_TRUE(GetMenuState(m, 32847, MF_BYCOMMAND) & MF_CHECKED);
    // The radio call clears the checks in the whole range before it marks one item, so 32847 loses
    // the check set above and 32848 gets it.
    EXPECT_TRUE(CheckMenuRadioItem(m, 32846, 32848, 32848, MF_BYCOMMAND));
    EXPECT_FALSE(GetMenuState(m, 32847, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(m, 32848, MF_BYCOMMAND) & MF_CHECKED);
    // Only positions 0 to 2 exist, so a range ending at 5 has to be refused.
    EXPECT_FALSE(CheckMenuRadioItem(m, 0, 5, 1, MF_BYPOSITION)); // past the end
    DestroyMenu(m);
    EXPECT_FALSE(IsMenu(m));
}

TEST(Menu, RemovedPopupsStayAliveDeletedOnesGo)
{
    HMENU bar = CreateMenu();
    HMENU a = CreatePopupMenu();
    HMENU b = CreatePopupMenu();
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(a), L"A");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(b), L"B");
    // Removing only detaches the popup: its handle stays valid and the caller has to destroy it,
    // as the last line of this test does.
    RemoveMenu(bar, 0, MF_BYPOSITION);
    EXPECT_TRUE(IsMenu(a));
    // Position 0 is now the second popup, because the removal moved it up. Deleting destroys the
    // submenu along with the item.
    DeleteMenu(bar, 0, MF_BYPOSITION);
    EXPECT_FALSE(IsMenu(b));
    DestroyMenu(bar);
    DestroyMenu(a);
}

TEST(Menu, ResourcesLoadWithTheirNesting)
{
    // The first number of each row is its nesting depth. Rows one level deeper than a popup row
    // belong to it, and a return to a smaller depth closes it: "&Open..." at depth 1 after rows at
    // depth 2 goes back into File, giving File three items. A row with no text and id 0 is a
    // separator.
    const AFX_MENU_ITEM items[] = {
        {0, 0, L"&File", MF_POPUP},   {1, 57600, L"&New...", 0},  {1, 0, L"&More", MF_POPUP},
        {2, 32834, L"&Export...", 0}, {2, 0, nullptr, 0},         {2, 32910, L"&Backup...", MF_GRAYED},
        {1, 57601, L"&Open...", 0},   {0, 0, L"&Edit", MF_POPUP}, {1, 32849, L"Manual X,Y", MF_CHECKED},
    };
    // The table has to be registered under its id before LoadMenu can find it.
    AfxRegisterMenu(143, items, std::size(items));
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(143));
    ASSERT_EQ(menu.GetMenuItemCount(), 2u);
    CMenu* file = menu.GetSubMenu(0);
    ASSERT_EQ(file->GetMenuItemCount(), 3u);
    EXPECT_EQ(file->GetMenuItemID(2), 57601u);
    CMenu* more = file->GetSubMenu(1);
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->GetMenuItemCount(), 3u);
    EXPECT_EQ(more->GetMenuItemID(1), 0u);
    EXPECT_TRUE(more->GetMenuState(2, MF_BYPOSITION) & MF_GRAYED);
    // The search by command starts at the top menu and reaches the item inside the Edit popup.
    EXPECT_TRUE(menu.GetMenuState(32849, MF_BYCOMMAND) & MF_CHECKED);
    CMenu none;
    EXPECT_FALSE(none.LoadMenu(9999));
}

// Records the menu-loop messages around a popup.
class CMenuOwner : public CWnd
{
public:
    // Kept in order of arrival, since the tests compare the whole sequence and not just which
    // messages came.
    std::vector<UINT> m_loop;
    // Each message is still handed to the base class after recording, so the window behaves as it
    // would without the recorder.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_ENTERMENULOOP || message == WM_EXITMENULOOP || message == WM_INITMENUPOPUP)
            m_loop.push_back(message);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(Menu, PopupTrackingIsAnsweredByTheTest)
{
    CMenuOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    HMENU m = CreatePopupMenu();
    AppendMenu(m, MF_STRING, 10, L"Ten");
    AppendMenu(m, MF_STRING | MF_GRAYED, 11, L"Eleven");
    UINT pick = 10;
    // The handler stands in for the user's choice. It captures pick by reference, so later
    // assignments change the answer without setting it again; it must be cleared before pick goes
    // out of scope.
    AfxSetPopupMenuHandler([&](HMENU) { return pick; });
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 0, 0, 0, owner.m_hWnd, nullptr), 10);
    EXPECT_EQ(owner.m_loop, (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP}));
    owner.m_loop.clear();
    // TPM_NONOTIFY keeps the menu-loop messages from the owner, while the chosen command is still
    // returned.
    EXPECT_EQ(TrackPopupMenuEx(m, TPM_RETURNCMD | TPM_NONOTIFY, 0, 0, owner.m_hWnd, nullptr), 10);
    EXPECT_TRUE(owner.m_loop.empty());
    pick = 11; // greyed: cannot be chosen
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 0, 0, 0, owner.m_hWnd, nullptr), 0);
    pick = 10;
    // Without TPM_RETURNCMD the result only tells success, and the command is posted to the owner.
    // That is why it is taken from the message queue below.
    EXPECT_TRUE(TrackPopupMenu(m, 0, 0, 0, 0, owner.m_hWnd, nullptr));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, owner.m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(msg.wParam), 10);
    // A command inside a submenu: the submenu is announced before the choice counts.
    HMENU sub = CreatePopupMenu();
    AppendMenu(sub, MF_STRING, 12, L"Twelve");
    AppendMenu(m, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"More");
    owner.m_loop.clear();
    pick = 12;
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 0, 0, 0, owner.m_hWnd, nullptr), 12);
    // WM_INITMENUPOPUP comes twice, once for the outer menu and once for the submenu holding
    // command 12.
    EXPECT_EQ(owner.m_loop,
              (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_INITMENUPOPUP, WM_EXITMENULOOP}));
    AfxSetPopupMenuHandler(nullptr);
    // The submenu was attached to this menu, so it is destroyed with it.
    DestroyMenu(m);
}

// ---- Command bar ------------------------------------------------------------------------------

class CBarOwner : public CWnd
{
public:
    std::vector<UINT> m_commands;
    std::vector<int> m_dropDowns;
    BOOL m_enableLog = TRUE;
    // Records the command id from the low word before the base class routes it through the message
    // map, so commands without a handler are recorded as well.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        m_commands.push_back(LOWORD(wParam));
        return CWnd::OnCommand(wParam, lParam);
    }
    // The cast works because NMTOOLBAR begins with an NMHDR. For this notification iItem is the
    // button's command id, not its index.
    void OnDropDown(NMHDR* hdr, LRESULT*) { m_dropDowns.push_back(reinterpret_cast<NMTOOLBAR*>(hdr)->iItem); }
    // Empty on purpose of the map entry alone: OnCommand has already recorded the command.
    void OnLog() {}
    // The check is set whatever m_enableLog says, so a test can tell that this handler ran even
    // when the button ends up disabled.
    void OnUpdateLog(CCmdUI* pCmdUI)
    {
        pCmdUI->Enable(m_enableLog);
        pCmdUI->SetCheck(1);
    }
    DECLARE_MESSAGE_MAP()
};
// The drop-down entry matches only notifications from the control id AFX_IDW_COMMANDBAR, which the
// bars here get from Create without naming an id.
BEGIN_MESSAGE_MAP(CBarOwner, CWnd)
ON_NOTIFY(TBN_DROPDOWN, AFX_IDW_COMMANDBAR, &CBarOwner::OnDropDown)
ON_COMMAND(32781, &CBarOwner::OnLog)
ON_UPDATE_COMMAND_UI(32781, &CBarOwner::OnUpdateLog)
END_MESSAGE_MAP()

TBBUTTON Button(int id, BYTE style = TBSTYLE_BUTTON, INT_PTR text = -1)
{
    // Zeroing first leaves the fields not set below at 0. A text of -1 means no string; otherwise
    // it is an index returned by TB_ADDSTRING.
    TBBUTTON b{};
    b.idCommand = id;
    b.fsState = TBSTATE_ENABLED;
    b.fsStyle = style;
    b.iBitmap = I_IMAGENONE;
    b.iString = text;
    return b;
}

TEST(CommandBar, ButtonsAnswerTheirMessagesAndSendCommands)
{
    CBarOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr));
    CCeCommandBar bar;
    ASSERT_TRUE(bar.Create(&owner));
    // TB_ADDSTRING expects a list ended by two nulls: one is written in the literal and the
    // compiler adds the other. It returns the index of the first string added, 0 for an empty
    // list.
    int cancel = static_cast<int>(bar.SendMessage(TB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Cancel\0")));
    EXPECT_EQ(cancel, 0);
    TBBUTTON text = Button(IDCANCEL, TBSTYLE_BUTTON | TBSTYLE_AUTOSIZE, cancel);
    TBBUTTON ok = Button(IDOK);
    TBBUTTON sep = Button(0, TBSTYLE_SEP);
    EXPECT_TRUE(bar.SendMessage(TB_INSERTBUTTON, 0, reinterpret_cast<LPARAM>(&text)));
    EXPECT_TRUE(bar.SendMessage(TB_INSERTBUTTON, 1, reinterpret_cast<LPARAM>(&ok)));
    // Inserting at 1 pushes the OK button from index 1 to 2, which the index and rectangle checks
    // below depend on.
    EXPECT_TRUE(bar.SendMessage(TB_INSERTBUTTON, 1, reinterpret_cast<LPARAM>(&sep)));
    EXPECT_EQ(bar.SendMessage(TB_BUTTONCOUNT), 3);
    EXPECT_EQ(bar.SendMessage(TB_COMMANDTOINDEX, IDOK), 2);
    EXPECT_EQ(bar.GetButtonText(0), CString(L"Cancel"));
    bar.SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(24, 24));
    RECT r0, r2;
    ASSERT_TRUE(bar.GetItemRect(0, &r0));
    ASSERT_TRUE(bar.GetItemRect(2, &r2));
    EXPECT_EQ(r2.right - r2.left, 24);
    EXPECT_GT(r2.left, r0.right); // the separator stands between them

    // Checking, hiding, pressing and enabling through TB_ messages.
    EXPECT_TRUE(bar.SendMessage(TB_CHECKBUTTON, IDOK, MAKELPARAM(TRUE, 0)));
    EXPECT_TRUE(bar.SendMessage(TB_ISBUTTONCHECKED, IDOK));
    EXPECT_TRUE(bar.SendMessage(TB_PRESSBUTTON, IDOK, MAKELPARAM(TRUE, 0)));
    EXPECT_TRUE(bar.SendMessage(TB_ISBUTTONPRESSED, IDOK));
    // The three states are separate bits that add up; checking or pressing does not clear the
    // enabled bit.
    EXPECT_EQ(bar.SendMessage(TB_GETSTATE, IDOK), TBSTATE_ENABLED | TBSTATE_CHECKED | TBSTATE_PRESSED);
    // No button has this command, so the message reports failure.
    EXPECT_FALSE(bar.SendMessage(TB_CHECKBUTTON, 4711, MAKELPARAM(TRUE, 0)));

    // A tap on an enabled button commands the owner; a disabled or hidden one does nothing.
    CTestDriver::Tap(&bar, CPoint((r2.left + r2.right) / 2, (r2.top + r2.bottom) / 2));
    EXPECT_EQ(owner.m_commands, std::vector<UINT>{IDOK});
    bar.SendMessage(TB_ENABLEBUTTON, IDOK, MAKELPARAM(FALSE, 0));
    CTestDriver::Tap(&bar, CPoint((r2.left + r2.right) / 2, (r2.top + r2.bottom) / 2));
    EXPECT_TRUE(bar.SendMessage(TB_HIDEBUTTON, IDCANCEL, MAKELPARAM(TRUE, 0)));
    EXPECT_FALSE(bar.ClickButton(0));
    // Still the one command from the first tap: neither the tap on the disabled button nor the
    // click on the hidden one added any.
    EXPECT_EQ(owner.m_commands.size(), 1u);
    // Index 1 is the separator. The hidden Cancel button keeps index 0, so OK moves from 2 to 1.
    EXPECT_TRUE(bar.SendMessage(TB_DELETEBUTTON, 1));
    EXPECT_EQ(bar.SendMessage(TB_COMMANDTOINDEX, IDOK), 1);
}

TEST(CommandBar, CheckGroupsDropDownsMenusAndUpdateHandlers)
{
    CBarOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr));
    CCeCommandBar bar;
    ASSERT_TRUE(bar.Create(&owner));
    // The 0 stands for a separator and takes an index, so 32781 is at index 3.
    const UINT tools[] = {32846, 32847, 0, 32781};
    AfxRegisterToolBar(525, tools, std::size(tools));
    ASSERT_TRUE(bar.LoadToolBar(525));
    EXPECT_FALSE(bar.LoadToolBar(526));
    TBBUTTONINFO info{};
    info.cbSize = sizeof(info);
    // The mask limits the change to the style; the other fields of the structure are ignored.
    info.dwMask = TBIF_STYLE;
    info.fsStyle = TBSTYLE_CHECKGROUP;
    bar.SendMessage(TB_SETBUTTONINFO, 32846, reinterpret_cast<LPARAM>(&info));
    bar.SendMessage(TB_SETBUTTONINFO, 32847, reinterpret_cast<LPARAM>(&info));
    bar.ClickButton(0);
    // Neighbouring check-group buttons exclude each other, so checking the second releases the
    // first.
    bar.ClickButton(1);
    EXPECT_FALSE(bar.IsButtonChecked(32846));
    EXPECT_TRUE(bar.IsButtonChecked(32847));

    info.fsStyle = TBSTYLE_DROPDOWN;
    bar.SendMessage(TB_SETBUTTONINFO, 32846, reinterpret_cast<LPARAM>(&info));
    owner.m_commands.clear();
    bar.ClickButton(0);
    // A drop-down button notifies the owner with TBN_DROPDOWN instead of sending its command, so
    // the command list stays empty.
    EXPECT_EQ(owner.m_dropDowns, std::vector<int>{32846});
    EXPECT_TRUE(owner.m_commands.empty());

    // The update handlers of the owner set the buttons; buttons without handlers are disabled.
    owner.m_enableLog = FALSE;
    // TRUE asks for buttons without a handler to be disabled. 32847 has none in the owner's map,
    // so it goes grey, while 32781 follows OnUpdateLog.
    bar.OnUpdateCmdUI(&owner, TRUE);
    EXPECT_FALSE(bar.IsButtonEnabled(32781));
    EXPECT_TRUE(bar.IsButtonChecked(32781));
    EXPECT_FALSE(bar.IsButtonEnabled(32847));
    owner.m_enableLog = TRUE;
    bar.OnUpdateCmdUI(&owner, TRUE);
    EXPECT_TRUE(bar.IsButtonEnabled(32781));

    // A menu bar: its top-level items open their popups; the chosen command goes to the owner.
    const AFX_MENU_ITEM items[] = {{0, 0, L"&Tool", MF_POPUP}, {1, 32896, L"Enable", 0}};
    AfxRegisterMenu(3000, items, std::size(items));
    ASSERT_TRUE(bar.InsertMenuBar(3000));
    // The menu's items go in front of the toolbar buttons already loaded, so index 0 is now the
    // Tool menu.
    EXPECT_EQ(bar.GetButtonText(0), CString(L"&Tool"));
    AfxSetPopupMenuHandler([](HMENU) { return 32896u; });
    owner.m_commands.clear();
    bar.ClickButton(0);
    // The chosen command travels through the message queue, so the queue has to be run before the
    // owner's list is checked.
    CTestDriver::DispatchPending();
    EXPECT_EQ(owner.m_commands, std::vector<UINT>{32896});
    // A menu button read, deleted and inserted again still opens its menu.
    TBBUTTON copy;
    // The copied structure has to carry all that ties the button to its caption and popup, since
    // the original is deleted before the copy goes back in.
    ASSERT_TRUE(bar.GetButton(0, &copy));
    ASSERT_TRUE(bar.DeleteButton(0));
    ASSERT_TRUE(bar.InsertButton(0, &copy));
    EXPECT_EQ(bar.GetButtonText(0), CString(L"&Tool"));
    owner.m_commands.clear();
    bar.ClickButton(0);
    CTestDriver::DispatchPending();
    EXPECT_EQ(owner.m_commands, std::vector<UINT>{32896});
    // The handler is shared by all menus, so it is cleared to keep it from answering in later
    // tests.
    AfxSetPopupMenuHandler(nullptr);
}

// A menu bar's items are as wide as the text they show: the ampersand of a mnemonic takes no
// room, "&&" shows one ampersand.
TEST(CommandBar, MenuBarItemsAreAsWideAsTheirShownText)
{
    CBarOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr));
    CCeCommandBar bar;
    ASSERT_TRUE(bar.Create(&owner));
    // Each top-level popup gets one command, so the bar has five items: index 0 "&Tool", 1 "Tool",
    // 2 "R&&D", 3 "R&D" and 4 "RxD".
    const AFX_MENU_ITEM items[] = {
        {0, 0, L"&Tool", MF_POPUP}, {1, 32896, L"A", 0}, {0, 0, L"Tool", MF_POPUP}, {1, 32897, L"B", 0},
        {0, 0, L"R&&D", MF_POPUP},  {1, 32898, L"C", 0}, {0, 0, L"R&D", MF_POPUP},  {1, 32899, L"D", 0},
        {0, 0, L"RxD", MF_POPUP},   {1, 32900, L"E", 0},
    };
    AfxRegisterMenu(3001, items, std::size(items));
    ASSERT_TRUE(bar.InsertMenuBar(3001));
    bar.SetSizes(CSize(8, 21), CSize(16, 15)); // no item held at a wider least width
    // The rectangle starts zeroed, so a failed lookup is reported and yields width 0 instead of a
    // random number.
    auto width = [&](int i)
    {
        RECT r{};
        EXPECT_TRUE(bar.GetItemRect(i, &r));
        return r.right - r.left;
    };
    EXPECT_EQ(width(0), width(1));
    // "R&&D" shows three characters, as "RxD" does; the equality also needs the ampersand and the
    // x to be equally wide.
    EXPECT_EQ(width(2), width(4));
    EXPECT_EQ(width(3), width(4) - 7); // "RD": two characters against three
}

TEST(CommandBar, PaintsItsButtonsRaisedOrSunken)
{
    CBarOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr));
    CCeCommandBar bar;
    ASSERT_TRUE(bar.Create(&owner));
    TBBUTTON buttons[2] = {Button(1), Button(2)};
    bar.AddButtons(2, buttons);
    bar.SetSizes(CSize(24, 22), CSize(16, 16));
    // Checking only the second button gives one raised and one sunken button to compare.
    bar.CheckButton(2);
    RECT r1, r2;
    bar.GetItemRect(0, &r1);
    bar.GetItemRect(1, &r2);
    EXPECT_EQ(r1.right - r1.left, 24);
    EXPECT_EQ(r2.left, r1.right);
    // Paints at once, so the pixels read below are already drawn.
    bar.UpdateWindow();
    // A raised button is lit along its top edge; a checked one is shaded there.
    EXPECT_EQ(CTestDriver::GetPixel(&bar, CPoint(r1.left + 5, r1.top)), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(CTestDriver::GetPixel(&bar, CPoint(r2.left + 5, r2.top)), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(CTestDriver::GetPixel(&bar, CPoint(r2.left + 5, r2.bottom - 1)),
              GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT client;
    bar.GetClientRect(&client);
    // Near the bar's bottom right corner, past the two 24-pixel buttons, the plain face colour
    // shows.
    EXPECT_EQ(CTestDriver::GetPixel(&bar, CPoint(client.right - 2, client.bottom - 2)),
              GetSysColor(COLOR_BTNFACE));
}

} // namespace
