// What a person sees and taps on the screen: the dropped-down list of a combo box, the scroll
// bars of windows, tree-view lines. Snapshots of the composed screen go to the snapshot folder.
#include "ui/Controls.h"
#include "ui/Display.h"
#include "ui/Gdi.h"
#include "ui/ListCtrl.h"
#include "ui/TestDriver.h"
#include "ui/TreeCtrl.h"

#include "GdiTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

class CHost : public CWnd
{
public:
    std::vector<UINT> m_codes;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        m_codes.push_back(HIWORD(wParam));
        return CWnd::OnCommand(wParam, lParam);
    }
};

class ScreenControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            m_host.CreateEx(0, nullptr, L"Host", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr));
    }
    void TearDown() override
    {
        if (m_host.m_hWnd)
            m_host.DestroyWindow();
    }
    // Saves the screen as PNG for people to look at and composes it into screen.
    static void Screen(const char* name, CSurface& screen)
    {
        EXPECT_TRUE(AfxSaveScreenAsPng(SnapshotFile(name).c_str()));
        AfxComposeScreen(screen);
    }
    CHost m_host;
};

TEST_F(ScreenControlsTest, ComboBoxListDropsDownAndAnswersTaps)
{
    CComboBox combo;
    // 22 pixels of field; the created height leaves room for 4 rows of 16 below it.
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST,
                             CRect(20, 30, 140, 30 + 20 + 2 + 4 * 16), &m_host, 50));
    for (LPCWSTR s : {L"Point", L"Line", L"Area", L"Text", L"Symbol", L"Label"})
        combo.AddString(s);
    combo.SetCurSel(4);
    RECT field;
    combo.GetWindowRect(&field);
    const int fieldHeight = field.bottom - field.top;
    const int item = combo.GetItemHeight(0);
    // Tap the field: the list drops down below it, as a window of its own on top.
    CTestDriver::Tap(&combo, CPoint(10, fieldHeight / 2));
    ASSERT_TRUE(combo.GetDroppedState());
    CSurface screen;
    Screen("combo_dropped.png", screen);
    // Worked out by hand: the list's frame starts right under the field at x 20; its rows start
    // one pixel lower; the list starts as low as it must to show the selected item (index 4)
    // in its four rows, so the rows are items 1 to 4 and item 4, the fourth row, is highlighted.
    // Six items in four rows: the scroll bar takes the list's right edge, the rows end left of it.
    const int listTop = field.bottom;
    const int rowsRight = 140 - GetSystemMetrics(SM_CXVSCROLL);
    EXPECT_EQ(screen.GetPixel(20, listTop), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(screen.GetPixel(rowsRight - 1, listTop + 4 * item + 1), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(screen.GetPixel(rowsRight - 2, listTop + 1 + 3 * item + 1), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(screen.GetPixel(rowsRight - 2, listTop + 1 + 2 * item + 1), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(screen.GetPixel(100, listTop + 4 * item + 3), GetSysColor(COLOR_WINDOW)); // host below
    // Tap the first row ("Line"): it is chosen and the list goes away.
    CTestDriver::Tap(&combo, CPoint(30, fieldHeight + 1 + item / 2));
    EXPECT_FALSE(combo.GetDroppedState());
    EXPECT_EQ(combo.GetCurSel(), 1);
    Screen("combo_closed.png", screen);
    EXPECT_EQ(screen.GetPixel(100, listTop + 2), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(screen.GetPixel(20, listTop), GetSysColor(COLOR_WINDOW));
    // A tap outside the open list closes it without a choice.
    CTestDriver::Tap(&combo, CPoint(10, fieldHeight / 2));
    ASSERT_TRUE(combo.GetDroppedState());
    CTestDriver::Tap(&combo, CPoint(200, 250));
    EXPECT_FALSE(combo.GetDroppedState());
    EXPECT_EQ(combo.GetCurSel(), 1);
}

// A combo box near the bottom of the screen whose list does not fit below it opens its list
// upward, with all its rows; one wider than the room to the screen's right edge moves left.
TEST_F(ScreenControlsTest, ComboBoxListOpensUpwardWhenThereIsNoRoomBelow)
{
    CComboBox combo;
    // The field at y 270; 16 rows of 16 pixels asked for, 48 pixels left below the field.
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST,
                             CRect(150, 270, 230, 270 + 22 + 16 * 16 + 2), &m_host, 51));
    for (int i = 0; i < 16; ++i)
        combo.AddString(CString(L"Type ") + CString(std::to_wstring(i).c_str()));
    combo.SetDroppedWidth(120);
    combo.SetCurSel(15);
    RECT field;
    combo.GetWindowRect(&field);
    const int item = combo.GetItemHeight(0);
    CTestDriver::Tap(&combo, CPoint(10, (field.bottom - field.top) / 2));
    ASSERT_TRUE(combo.GetDroppedState());
    CSurface screen;
    Screen("combo_dropped_upward.png", screen);
    // The list's frame ends right above the field and holds all 16 rows: it starts at
    // 270 - (16 x item + 2); 120 pixels wide, it reaches from 240 - 120 = 120 to the right edge.
    const int listTop = field.top - (16 * item + 2);
    ASSERT_GE(listTop, 0);
    EXPECT_EQ(screen.GetPixel(120, listTop), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(screen.GetPixel(239, field.top - 1), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(screen.GetPixel(121, listTop + 1 + 15 * item + 1), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(screen.GetPixel(119, listTop + 4), GetSysColor(COLOR_WINDOW)); // host left of it
    // A tap on the first row, above the field, chooses "Type 0".
    CTestDriver::Tap(&combo, CPoint(120 - 150 + 10, listTop - field.top + 1 + item / 2));
    EXPECT_FALSE(combo.GetDroppedState());
    EXPECT_EQ(combo.GetCurSel(), 0);
}

// A combo box whose 30 items do not fit on the screen drops down a list of the rows that fit
// (nine of 16 pixels below the field at y 150) with a scroll bar: its arrow and its thumb scroll
// the rows, and so does a stylus drag over the rows, which chooses nothing and keeps the list
// open; a tap without a drag chooses the row, the last item included.
TEST_F(ScreenControlsTest, ComboBoxListLongerThanTheScreenScrollsByBarAndDrag)
{
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST,
                             CRect(20, 150, 140, 150 + 22 + 30 * 16 + 2), &m_host, 53));
    for (int i = 0; i < 30; ++i)
        combo.AddString(CString(L"Item ") + CString(std::to_wstring(i).c_str()));
    combo.SetCurSel(0);
    RECT field;
    combo.GetWindowRect(&field);
    const int fieldHeight = field.bottom - field.top;
    const int item = combo.GetItemHeight(0);
    ASSERT_EQ(item, 16);
    // Below the field: 320 - (150 + field) - 2 pixels, nine rows, as many as above it.
    const int rows = (320 - field.bottom - 2) / item;
    ASSERT_EQ(rows, 9);
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    auto row = [&](int r) { return CPoint(30, fieldHeight + 1 + r * item + item / 2); };
    auto drag = [&](CPoint from, CPoint to)
    {
        CTestDriver::StylusDown(&combo, from);
        for (int k = 1; k <= 4; ++k)
            CTestDriver::StylusMove(
                &combo, CPoint(from.x + (to.x - from.x) * k / 4, from.y + (to.y - from.y) * k / 4));
        CTestDriver::StylusUp(&combo, to);
        CTestDriver::DispatchPending();
    };
    auto dropAndChooseRow = [&](int r)
    {
        CTestDriver::Tap(&combo, row(r));
        EXPECT_FALSE(combo.GetDroppedState());
        return combo.GetCurSel();
    };

    CTestDriver::Tap(&combo, CPoint(10, fieldHeight / 2));
    ASSERT_TRUE(combo.GetDroppedState());
    CSurface screen;
    Screen("combo_long_list_dropped.png", screen);
    // The scroll bar at the list's right edge: its upper arrow is not the list's white.
    const int listBottom = field.bottom + rows * item + 2;
    EXPECT_NE(screen.GetPixel(140 - bar / 2 - 1, field.bottom + 2), GetSysColor(COLOR_WINDOW));
    // The lower arrow moves the rows by one; a drag of five rows upward by five more, and it
    // neither chooses nor closes.
    CTestDriver::Tap(&combo, CPoint(120 - bar / 2 - 1, listBottom - field.top - 1 - bar / 2));
    ASSERT_TRUE(combo.GetDroppedState());
    drag(row(8), row(3));
    ASSERT_TRUE(combo.GetDroppedState());
    EXPECT_EQ(combo.GetCurSel(), 0);
    Screen("combo_long_list_dragged.png", screen);
    EXPECT_EQ(dropAndChooseRow(0), 6);

    // Long drags stop at the end: the last row is the last item.
    CTestDriver::Tap(&combo, CPoint(10, fieldHeight / 2));
    ASSERT_TRUE(combo.GetDroppedState());
    for (int k = 0; k < 3; ++k)
        drag(row(8), row(0));
    Screen("combo_long_list_at_its_end.png", screen);
    EXPECT_EQ(dropAndChooseRow(8), 29);

    // The thumb, now at the bar's bottom, dragged to its top brings the first item back; a tap
    // outside still closes the list afterwards.
    CTestDriver::Tap(&combo, CPoint(10, fieldHeight / 2));
    ASSERT_TRUE(combo.GetDroppedState());
    const int thumbX = 120 - bar / 2 - 1;
    drag(CPoint(thumbX, listBottom - field.top - 1 - bar - 4), CPoint(thumbX, fieldHeight + 1));
    ASSERT_TRUE(combo.GetDroppedState());
    EXPECT_EQ(dropAndChooseRow(0), 0);
    CTestDriver::Tap(&combo, CPoint(10, fieldHeight / 2));
    ASSERT_TRUE(combo.GetDroppedState());
    CTestDriver::Tap(&combo, CPoint(200, 10));
    EXPECT_FALSE(combo.GetDroppedState());
}

// A row of tabs wider than its control gets scroll arrows at its right end: a tap on the right
// arrow moves the row by one tab so that the last tab can be tapped; selecting a tab by key
// brings it into view.
TEST_F(ScreenControlsTest, TabRowWiderThanTheControlScrollsByItsArrows)
{
    CTabCtrl tab;
    ASSERT_TRUE(tab.Create(WS_CHILD | WS_VISIBLE, CRect(0, 40, 240, 200), &m_host, 52));
    const wchar_t* names[] = {L"General", L"Symbology", L"Labels", L"Thematic", L"Scale", L"Zone"};
    for (int i = 0; i < 6; ++i)
        tab.InsertItem(i, names[i]);
    RECT last;
    ASSERT_TRUE(tab.GetItemRect(5, &last));
    ASSERT_GT(last.right, 240); // the row does not fit
    CSurface screen;
    Screen("tabs_with_arrows.png", screen);
    // The arrows are 16 pixels wide each at the row's right end: x 208..223 and 224..239.
    EXPECT_EQ(screen.GetPixel(208, 41), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(screen.GetPixel(224, 41), GetSysColor(COLOR_BTNHIGHLIGHT));
    for (int k = 0; k < 6; ++k)
        CTestDriver::Tap(&tab, CPoint(231, 10));
    ASSERT_TRUE(tab.GetItemRect(5, &last));
    EXPECT_LE(last.right, 208);
    EXPECT_GE(last.left, 0);
    CTestDriver::Tap(&tab, CPoint((last.left + last.right) / 2, 10));
    EXPECT_EQ(tab.GetCurSel(), 5);
    Screen("tabs_scrolled.png", screen);
    // Back by keys: the left arrow key selects tab 4, 3, ... and each comes into view.
    for (int k = 0; k < 5; ++k)
        CTestDriver::Key(VK_LEFT, &tab);
    EXPECT_EQ(tab.GetCurSel(), 0);
    RECT firstTab;
    ASSERT_TRUE(tab.GetItemRect(0, &firstTab));
    EXPECT_EQ(firstTab.left, 0);
}

// Quick taps on an arrow reach the control as a tap and a double tap (its class asks for double
// taps, and the screen turns a second tap at the same place into one): each of them moves the row,
// so that the arrows bring the last tab into view and take the row back to the first.
TEST_F(ScreenControlsTest, QuickTapsOnTheTabArrowsMoveTheRowEachTime)
{
    CTabCtrl tab;
    ASSERT_TRUE(tab.Create(WS_CHILD | WS_VISIBLE, CRect(0, 40, 240, 200), &m_host, 52));
    const wchar_t* names[] = {L"Info",  L"General",  L"Zone",  L"Logging", L"Signal",
                              L"Files", L"Receiver", L"Laser", L"Com",     L"Raw Data"};
    for (int i = 0; i < 10; ++i)
        tab.InsertItem(i, names[i]);
    const auto left = [&](int i)
    {
        RECT r;
        tab.GetItemRect(i, &r);
        return r.left;
    };
    ASSERT_EQ(left(0), 0);
    // Right arrow at x 224..239: a double tap moves the row by two tabs.
    CTestDriver::DoubleTap(&tab, CPoint(231, 10));
    EXPECT_EQ(left(2), 0);
    RECT last;
    for (int k = 0; k < 10; ++k)
        CTestDriver::DoubleTap(&tab, CPoint(231, 10));
    ASSERT_TRUE(tab.GetItemRect(9, &last));
    EXPECT_LE(last.right, 208);
    CTestDriver::Tap(&tab, CPoint((last.left + last.right) / 2, 10));
    EXPECT_EQ(tab.GetCurSel(), 9);
    CSurface screen;
    Screen("tabs_quick_taps_end.png", screen);
    // Left arrow at x 208..223: back to the first tab.
    for (int k = 0; k < 10; ++k)
        CTestDriver::DoubleTap(&tab, CPoint(215, 10));
    EXPECT_EQ(left(0), 0);
    EXPECT_EQ(tab.GetCurSel(), 9);
}

TEST_F(ScreenControlsTest, ListScrollsByTapsOnItsScrollBar)
{
    CListBox list;
    // A one-pixel border around 80 pixels of rows: five rows of 16.
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | LBS_NOTIFY,
                            CRect(10, 10, 130, 92), &m_host, 60));
    ASSERT_EQ(list.GetItemHeight(0), 16);
    list.AddString(L"first");
    EXPECT_FALSE(AfxIsScrollBarVisible(list.m_hWnd, SB_VERT)); // one item fits: no bar
    for (int i = 1; i < 20; ++i)
        list.AddString(CString(L"item ") + CString(std::to_wstring(i).c_str()));
    ASSERT_TRUE(AfxIsScrollBarVisible(list.m_hWnd, SB_VERT));
    // The bar takes 13 pixels from the client area: 120 - 2 - 13.
    RECT client;
    list.GetClientRect(&client);
    EXPECT_EQ(client.right, 105);
    EXPECT_EQ(client.bottom, 80);
    CSurface screen;
    Screen("list_scrollbar_top.png", screen);
    // Worked out by hand, in screen pixels: the bar spans x 10+1+105 = 116 to 128 and y 11 to
    // 90; its up arrow is the square y 11..23 (lit top-left edge), the down arrow y 78..90.
    // The track between holds 54 pixels; the thumb is 54 x 5 / 20 = 13 long, at the top.
    EXPECT_EQ(screen.GetPixel(116, 11), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(screen.GetPixel(128, 23), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(screen.GetPixel(128, 90), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(screen.GetPixel(116, 24), GetSysColor(COLOR_BTNHIGHLIGHT)); // thumb's lit edge
    EXPECT_EQ(screen.GetPixel(120, 40), GetSysColor(COLOR_SCROLLBAR));    // track below it
    EXPECT_EQ(screen.GetPixel(122, 17), GetSysColor(COLOR_BTNTEXT));      // the arrow's tip row

    const int barX = 105 + 6;                      // client coordinates right of the client area
    CTestDriver::Tap(&list, CPoint(barX, 80 - 6)); // down arrow
    EXPECT_EQ(list.GetTopIndex(), 1);
    CTestDriver::Tap(&list, CPoint(barX, 60)); // track below the thumb: a page
    EXPECT_EQ(list.GetTopIndex(), 6);
    EXPECT_EQ(GetScrollPos(list.m_hWnd, SB_VERT), 6);
    CTestDriver::Tap(&list, CPoint(barX, 5)); // up arrow
    EXPECT_EQ(list.GetTopIndex(), 5);
    EXPECT_EQ(list.GetCurSel(), -1); // taps on the bar select nothing
    Screen("list_scrollbar_scrolled.png", screen);
    // Top 5 of at most 15: the thumb starts (54 - 13) x 5 / 15 = 13 pixels down the track, at
    // y 11 + 13 + 13 = 37; above it the track.
    EXPECT_EQ(screen.GetPixel(116, 37), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(screen.GetPixel(120, 30), GetSysColor(COLOR_SCROLLBAR));
    // A tap on the rows still selects: the first row is now item 5.
    CTestDriver::Tap(&list, CPoint(20, 8));
    EXPECT_EQ(list.GetCurSel(), 5);
    // Dragging the thumb: taken at client y 30 (screen 41, inside the thumb at 37..49) and moved
    // 20 pixels down. Its travel is 54 - 13 = 41 pixels for positions 0 to 15, so the position
    // follows by 20 x 15 / 41 = 7.3, rounded: 5 + 7 = 12; then a further 40 pixels reach the end.
    CTestDriver::StylusDown(&list, CPoint(barX, 30));
    CTestDriver::StylusMove(&list, CPoint(barX, 50));
    EXPECT_EQ(list.GetTopIndex(), 12);
    CTestDriver::StylusMove(&list, CPoint(barX, 90));
    CTestDriver::StylusUp(&list, CPoint(barX, 90));
    EXPECT_EQ(list.GetTopIndex(), 15);
    EXPECT_EQ(GetScrollPos(list.m_hWnd, SB_VERT), 15);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(list.GetCurSel(), 5); // the drag selected nothing
}

// Lists and trees longer or wider than their window: scroll bars appear, the rows follow a
// stylus drag (a drag selects nothing more than its first tap did), the columns scroll sideways
// so that the last one can be tapped, and a selected item is scrolled into view.
TEST_F(ScreenControlsTest, ListViewAndTreeScrollByStylusDragAndShowTheirBars)
{
    CListCtrl list;
    // 150 x 120 with a 1-pixel border: an 18-pixel header over 16-pixel rows.
    ASSERT_TRUE(
        list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                    CRect(10, 10, 160, 130), &m_host, 61));
    list.InsertColumn(0, L"Name", LVCFMT_LEFT, 100);
    list.InsertColumn(1, L"Active", LVCFMT_LEFT, 60);
    list.InsertColumn(2, L"Theme", LVCFMT_LEFT, 80);
    list.InsertItem(0, L"only");
    EXPECT_FALSE(AfxIsScrollBarVisible(list.m_hWnd, SB_VERT));
    for (int i = 1; i < 30; ++i)
        list.InsertItem(i, CString(L"row ") + CString(std::to_wstring(i).c_str()));
    ASSERT_TRUE(AfxIsScrollBarVisible(list.m_hWnd, SB_VERT));
    ASSERT_TRUE(AfxIsScrollBarVisible(list.m_hWnd, SB_HORZ)); // 240 pixels of columns in 135
    RECT client;
    list.GetClientRect(&client);
    EXPECT_EQ(client.right, 148 - 13);
    EXPECT_EQ(client.bottom, 118 - 13);
    const int perPage = (105 - 18) / 16; // 5 whole rows
    EXPECT_EQ(list.GetCountPerPage(), perPage);

    // Dragging up by three rows and a half shows the rows three further down; the first tap's
    // row stays the only selection.
    CTestDriver::StylusDown(&list, CPoint(40, 30));
    CTestDriver::StylusMove(&list, CPoint(40, 10 + 8));
    CTestDriver::StylusMove(&list, CPoint(40, 30 - 56));
    CTestDriver::StylusUp(&list, CPoint(40, 30 - 56));
    EXPECT_EQ(list.GetTopIndex(), 3);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetScrollPos(list.m_hWnd, SB_VERT), 3);
    EXPECT_EQ(list.GetSelectedCount(), 1u);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);
    // Dragging far past the end stops at the last page: the last row can be tapped.
    CTestDriver::StylusDown(&list, CPoint(40, 100));
    CTestDriver::StylusMove(&list, CPoint(40, 80));
    CTestDriver::StylusMove(&list, CPoint(40, -400));
    CTestDriver::StylusUp(&list, CPoint(40, -400));
    EXPECT_EQ(list.GetTopIndex(), 30 - perPage);
    CTestDriver::Tap(&list, CPoint(40, 18 + 16 * (perPage - 1) + 8));
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 29);

    // Sideways: dragging left by 105 pixels brings the Theme column (x 160..240) to x 55..135.
    CTestDriver::StylusDown(&list, CPoint(120, 40));
    CTestDriver::StylusMove(&list, CPoint(100, 40));
    CTestDriver::StylusMove(&list, CPoint(15, 40));
    CTestDriver::StylusUp(&list, CPoint(15, 40));
    EXPECT_EQ(GetScrollPos(list.m_hWnd, SB_HORZ), 105);
    LVHITTESTINFO hit{};
    hit.pt = CPoint(100, 18 + 8);
    EXPECT_EQ(list.SubItemHitTest(&hit), 30 - perPage);
    EXPECT_EQ(hit.iSubItem, 2);
    CSurface screen;
    Screen("listview_scrolled_sideways.png", screen);

    // A selection made by the program is scrolled into view by EnsureVisible, at either end.
    list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.EnsureVisible(2, FALSE);
    EXPECT_EQ(list.GetTopIndex(), 2);
    // Removing rows never leaves the list scrolled past its end.
    while (list.GetItemCount() > 3)
        list.DeleteItem(list.GetItemCount() - 1);
    EXPECT_EQ(list.GetTopIndex(), 0);
    EXPECT_FALSE(AfxIsScrollBarVisible(list.m_hWnd, SB_VERT));

    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_LINESATROOT,
                            CRect(10, 140, 160, 222), &m_host, 62)); // 80 pixels: five rows
    HTREEITEM items[20];
    for (int i = 0; i < 20; ++i)
        items[i] = tree.InsertItem(CString(L"code ") + CString(std::to_wstring(i).c_str()));
    ASSERT_TRUE(AfxIsScrollBarVisible(tree.m_hWnd, SB_VERT));
    EXPECT_EQ(tree.GetFirstVisibleItem(), items[0]);
    CTestDriver::StylusDown(&tree, CPoint(40, 70));
    CTestDriver::StylusMove(&tree, CPoint(40, 70 - 16 * 4 - 4));
    CTestDriver::StylusUp(&tree, CPoint(40, 70 - 16 * 4 - 4));
    EXPECT_EQ(tree.GetFirstVisibleItem(), items[4]);
    EXPECT_EQ(GetScrollPos(tree.m_hWnd, SB_VERT), 4);
    CTestDriver::StylusDown(&tree, CPoint(40, 70));
    CTestDriver::StylusMove(&tree, CPoint(40, 40));
    CTestDriver::StylusMove(&tree, CPoint(40, -500));
    CTestDriver::StylusUp(&tree, CPoint(40, -500));
    EXPECT_EQ(tree.GetFirstVisibleItem(), items[15]);
    CTestDriver::Tap(&tree, CPoint(40, 16 * 4 + 8));
    EXPECT_EQ(tree.GetSelectedItem(), items[19]);
    // A new item selected by the program comes into view.
    HTREEITEM added = tree.InsertItem(L"code 20", TVI_ROOT, TVI_FIRST);
    tree.SelectItem(added);
    EXPECT_EQ(tree.GetFirstVisibleItem(), added);
    Screen("treeview_scrolled.png", screen);
}

TEST_F(ScreenControlsTest, TreeViewDrawsItsLines)
{
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT,
                            CRect(0, 0, 200, 200), &m_host, 70));
    HTREEITEM a = tree.InsertItem(L"Roads");
    tree.InsertItem(L"Paved", a);
    HTREEITEM a2 = tree.InsertItem(L"Tracks", a);
    tree.InsertItem(L"Footpath", a2);
    tree.InsertItem(L"Rivers");
    tree.Expand(a, TVE_EXPAND);
    tree.Expand(a2, TVE_EXPAND);
    CSurface screen;
    Screen("tree_lines.png", screen);
    RECT row;
    ASSERT_TRUE(tree.GetItemRect(a, &row, FALSE));
    const int h = row.bottom - row.top;
    // Worked out by hand: with an indent of 19 and lines at the root, the lines of level k run
    // down x = 19k + 9 (the centre of that level's buttons); a dotted line colours the pixels
    // whose x + y is even. Rows: 0 Roads, 1 Paved, 2 Tracks, 3 Footpath, 4 Rivers.
    const COLORREF line = GetSysColor(COLOR_GRAYTEXT), paper = GetSysColor(COLOR_WINDOW);
    auto dot = [&](int x, int y) { return screen.GetPixel(x, y + ((x + y) & 1)); };
    auto gap = [&](int x, int y) { return screen.GetPixel(x, y + 1 - ((x + y) & 1)); };
    const int mid = (h - 9) / 2 + 4;
    // "Roads" has a sibling still to come: the level-0 line runs on through rows 1 to 3.
    for (int r = 1; r <= 3; ++r)
    {
        EXPECT_EQ(dot(9, r * h + 1), line) << "row " << r;
        EXPECT_EQ(gap(9, r * h + 1), paper) << "row " << r;
    }
    // "Paved" (level 1): joined to the level-1 line, which goes on to "Tracks"; its branch runs
    // from x 28 to 36, two pixels before its text.
    EXPECT_EQ(dot(28, 1 * h + 1), line);
    EXPECT_EQ(dot(28, 1 * h + h - 3), line);
    EXPECT_EQ(screen.GetPixel(32 + ((32 + h + mid) & 1), h + mid), line);
    // "Tracks" is the last child: its line stops at its branch.
    EXPECT_EQ(dot(28, 2 * h + 1), line);
    EXPECT_EQ(dot(28, 2 * h + h - 3), paper);
    // "Footpath" (level 2): no level-1 line through its row ("Tracks" has no sibling after it).
    EXPECT_EQ(dot(28, 3 * h + 1), paper);
    EXPECT_EQ(dot(47, 3 * h + 1), line);
    // "Rivers", the last root: the root line comes down to it and stops.
    EXPECT_EQ(dot(9, 4 * h + 1), line);
    EXPECT_EQ(dot(9, 4 * h + h - 3), paper);
    // Without TVS_HASLINES nothing of this is drawn.
    tree.ModifyStyle(TVS_HASLINES, 0);
    tree.Invalidate();
    Screen("tree_no_lines.png", screen);
    EXPECT_EQ(dot(9, 2 * h + 1), paper);
}

TEST(WidePens, DashedPensWiderThanOnePixelKeepTheirDashes)
{
    // PS_DASH runs 18 on, 6 off, stretched by the width 3: 54 on, 18 off, with flat ends. The
    // line's centre is y 20, so rows 19 to 21 are covered.
    Canvas c(240, 60);
    CPen dashed(PS_DASH, 3, RGB(0, 0, 160));
    CPen* old = c.dc.SelectObject(&dashed);
    c.dc.SetBkMode(TRANSPARENT);
    c.dc.MoveTo(10, 20);
    c.dc.LineTo(230, 20);
    const COLORREF ink = RGB(0, 0, 160), paper = RGB(255, 255, 255);
    for (int y : {19, 20, 21})
    {
        EXPECT_EQ(c.At(11, y), ink) << y;
        EXPECT_EQ(c.At(62, y), ink) << y;
        EXPECT_EQ(c.At(65, y), paper) << y; // the first gap: x 64 to 81
        EXPECT_EQ(c.At(80, y), paper) << y;
        EXPECT_EQ(c.At(83, y), ink) << y;    // the second dash from x 82
        EXPECT_EQ(c.At(150, y), paper) << y; // the second gap: x 136 to 153
    }
    EXPECT_EQ(c.At(30, 17), paper);
    EXPECT_EQ(c.At(30, 23), paper);
    // OPAQUE mode fills the gaps with the background colour.
    c.dc.SetBkMode(OPAQUE);
    c.dc.SetBkColor(RGB(255, 255, 0));
    c.dc.MoveTo(10, 40);
    c.dc.LineTo(230, 40);
    EXPECT_EQ(c.At(70, 40), RGB(255, 255, 0));
    EXPECT_EQ(c.At(30, 40), ink);
    // A wide solid pen is still solid.
    CPen solid(PS_SOLID, 3, RGB(0, 128, 0));
    c.dc.SelectObject(&solid);
    c.dc.MoveTo(10, 52);
    c.dc.LineTo(230, 52);
    EXPECT_EQ(c.At(70, 52), RGB(0, 128, 0));
    c.dc.SelectObject(old);
    SaveDCAsPng(c.dc.GetSafeHdc(), SnapshotFile("wide_dashed_pens.png").c_str());
}

TEST_F(ScreenControlsTest, DateTimePickerShowsTwelveHourTimes)
{
    CDateTimeCtrl picker;
    ASSERT_TRUE(picker.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 230, 30), &m_host, 80));
    ASSERT_TRUE(picker.SetFormat(L"MM/dd/yyyy    hh:mm:ss tt"));
    struct Case
    {
        WORD hour, minute;
        const wchar_t* shown;
    } cases[] = {{0, 5, L"03/07/2026    12:05:09 AM"},
                 {9, 30, L"03/07/2026    09:30:09 AM"},
                 {12, 0, L"03/07/2026    12:00:09 PM"},
                 {13, 45, L"03/07/2026    01:45:09 PM"},
                 {23, 59, L"03/07/2026    11:59:09 PM"}};
    for (const Case& c : cases)
    {
        SYSTEMTIME st{2026, 3, 6, 7, c.hour, c.minute, 9, 0};
        picker.SetTime(&st);
        CString shown;
        picker.GetWindowText(shown);
        EXPECT_STREQ(shown, c.shown);
    }
    CSurface screen;
    Screen("datetime_12_hour.png", screen);
}

} // namespace
