// What a person sees and taps on the screen: the dropped-down list of a combo box, the scroll
// bars of windows, tree-view lines. Snapshots of the composed screen go to the snapshot folder.
#include "ui/Controls.h"
#include "ui/Display.h"
#include "ui/Gdi.h"
#include "ui/TestDriver.h"
#include "ui/TreeCtrl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

std::string Snapshot(const char* name)
{
#ifdef ORVA_SNAPSHOT_DIR
    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    return std::string(ORVA_SNAPSHOT_DIR) + "/" + name;
#else
    return std::string("/tmp/") + name;
#endif
}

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
        EXPECT_TRUE(AfxSaveScreenAsPng(Snapshot(name).c_str()));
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
    const int listTop = field.bottom;
    EXPECT_EQ(screen.GetPixel(20, listTop), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(screen.GetPixel(139, listTop + 4 * item + 1), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(screen.GetPixel(138, listTop + 1 + 3 * item + 1), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(screen.GetPixel(138, listTop + 1 + 2 * item + 1), GetSysColor(COLOR_WINDOW));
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
}

} // namespace
