// The colour ramp picker: a choice in the popup becomes the button's ramp and index, the cancel
// key keeps them, the popup list scrolls by whole cells down to its last ramp, and a disabled
// button shows its frame and a grey arrow without the ramp.
#include "DlgTestUtil.h"

#include "foundation/CColorRampButton.h"
#include "res/FoundationRes.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kButtonId = 1905;

class ColorRampTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestMainWindow();
        CTestDriver::Reset();
        CTestDriver::Arm();
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, L"Host", WS_POPUP | WS_VISIBLE, 0, 0, 240, 200,
                                    nullptr, nullptr));
        ASSERT_TRUE(m_button.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, RECT{10, 10, 110, 34},
                                    &m_host, kButtonId));
    }
    void TearDown() override
    {
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
        m_button.DestroyWindow();
        m_host.DestroyWindow();
        CTestDriver::Reset();
        CTestDriver::DispatchPending();
    }
    // Ramp i runs from a red of 20 * (i + 1) through grey to blue.
    void AddRamps(int count)
    {
        for (int i = 0; i < count; ++i)
            m_button.AddRamp(RGB(20 * (i + 1), 0, 0), RGB(128, 128, 128), RGB(0, 0, 255));
    }
    void OpenPopup(CTestDriver::Handler handler)
    {
        CTestDriver::OnDialog(IDD_COLOR_RAMP_PALETTE, std::move(handler));
        CTestDriver::PressButton(&m_host, kButtonId);
        CTestDriver::DispatchPending();
    }
    CWnd m_host;
    CColorRampButton m_button;
};

// A cell's top edge in the popup's client coordinates.
int CellTop(CColorRampPaletteDlg* dlg, int index)
{
    RECT rc{};
    dlg->m_Cells[index]->GetWindowRect(&rc);
    dlg->ScreenToClient(&rc);
    return rc.top;
}

TEST_F(ColorRampTest, ChoiceTakesTheRampAndCancelKeepsIt)
{
    AddRamps(4);
    OpenPopup([](CWnd* w) { CTestDriver::Key(VK_ESCAPE, w); });
    EXPECT_EQ(m_button.m_bChosen, 0);
    EXPECT_EQ(m_button.m_nIndex, 0);
    EXPECT_TRUE(m_button.m_Ramp.m_bFixed);

    OpenPopup([](CWnd* w) { CTestDriver::PressButton(w, IDC_RAMP_FIRST + 2); });
    EXPECT_EQ(m_button.m_bChosen, 1);
    EXPECT_EQ(m_button.m_nIndex, 2);
    EXPECT_EQ(m_button.m_Ramp.m_crStart, RGB(60, 0, 0));
    EXPECT_FALSE(m_button.m_Ramp.m_bFixed);
    // The first bar of the ramp sits at the button's left, inside its frame.
    EXPECT_EQ(CTestDriver::GetPixel(&m_button, POINT{5, 12}), RGB(60, 0, 0));

    // Cancelling a second opening keeps the earlier choice.
    OpenPopup([](CWnd* w) { CTestDriver::Key(VK_ESCAPE, w); });
    EXPECT_EQ(m_button.m_nIndex, 2);
    EXPECT_EQ(m_button.m_Ramp.m_crStart, RGB(60, 0, 0));
}

// Seven ramps, five visible: two whole cells of travel, so that the last ramp can be reached.
TEST_F(ColorRampTest, LongListsScrollByWholeCellsToTheLastRamp)
{
    AddRamps(7);
    OpenPopup(
        [](CWnd* w)
        {
            auto* dlg = static_cast<CColorRampPaletteDlg*>(w);
            ASSERT_EQ(dlg->m_Cells.GetSize(), 7);
            const int h = dlg->m_rcCell.bottom - dlg->m_rcCell.top + 1;
            RECT client{};
            dlg->GetClientRect(&client);
            EXPECT_EQ(CellTop(dlg, 0), 1);
            EXPECT_EQ(CellTop(dlg, 1), 1 + h);

            struct Step
            {
                UINT code;
                UINT pos;
                int offset; // the cells' offset after the step
                int thumb;
            } steps[] = {
                {SB_LINEUP, 0, 0, 0},          // nothing above the first ramp
                {SB_LINEDOWN, 0, -h, 50},      //
                {SB_PAGEDOWN, 0, -2 * h, 100}, // the last ramp is now whole
                {SB_LINEDOWN, 0, -2 * h, 100}, // and nothing lies below it
                {SB_LINEUP, 0, -h, 50},        //
                {SB_TOP, 0, 0, 0},             //
                {SB_THUMBTRACK, 100, -2 * h, 100},
                {SB_THUMBPOSITION, 60, -h, 50},
                {SB_ENDSCROLL, 0, -h, 50}, // other codes do not move
            };
            for (const Step& s : steps)
            {
                SCOPED_TRACE(testing::Message() << "code " << s.code << " pos " << s.pos);
                dlg->SendMessage(WM_VSCROLL, MAKEWPARAM(s.code, s.pos), 0);
                EXPECT_EQ(dlg->m_ptScroll.y, s.offset);
                EXPECT_EQ(CellTop(dlg, 0), 1 + s.offset);
                EXPECT_EQ(dlg->GetScrollPos(SB_VERT), s.thumb);
            }
            dlg->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 100), 0);
            RECT last{};
            dlg->m_Cells[6]->GetWindowRect(&last);
            dlg->ScreenToClient(&last);
            EXPECT_LE(last.bottom, client.bottom);
            CTestDriver::PressButton(w, IDC_RAMP_FIRST + 6);
        });
    EXPECT_EQ(m_button.m_nIndex, 6);
    EXPECT_EQ(m_button.m_Ramp.m_crStart, RGB(140, 0, 0));
}

// Six ramps: the sixth lies below the five visible ones, so the list moves by exactly one cell.
TEST_F(ColorRampTest, SixRampsScrollOneCell)
{
    AddRamps(6);
    OpenPopup(
        [](CWnd* w)
        {
            auto* dlg = static_cast<CColorRampPaletteDlg*>(w);
            const int h = dlg->m_rcCell.bottom - dlg->m_rcCell.top + 1;
            for (int i = 0; i < 2; ++i)
                dlg->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
            EXPECT_EQ(dlg->m_ptScroll.y, -h);
            EXPECT_EQ(dlg->GetScrollPos(SB_VERT), 100);
            CTestDriver::PressButton(w, IDC_RAMP_FIRST + 5);
        });
    EXPECT_EQ(m_button.m_nIndex, 5);
}

TEST_F(ColorRampTest, ShortListsDoNotScroll)
{
    AddRamps(3);
    OpenPopup(
        [](CWnd* w)
        {
            auto* dlg = static_cast<CColorRampPaletteDlg*>(w);
            for (UINT code : {SB_LINEDOWN, SB_PAGEDOWN})
            {
                dlg->SendMessage(WM_VSCROLL, MAKEWPARAM(code, 0), 0);
                EXPECT_EQ(dlg->m_ptScroll.y, 0);
                EXPECT_EQ(CellTop(dlg, 0), 1);
            }
            dlg->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 100), 0);
            EXPECT_EQ(dlg->m_ptScroll.y, 0);
            EXPECT_EQ(dlg->GetScrollPos(SB_VERT), 0);
            CTestDriver::Key(VK_ESCAPE, w);
        });
    EXPECT_EQ(m_button.m_bChosen, 0);
}

TEST_F(ColorRampTest, DisabledButtonShowsAGreyArrowAndNoRamp)
{
    AddRamps(2);
    m_button.SelectRamp(1);
    m_button.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    CTestDriver::DispatchPending();
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    // In a 100 x 24 button the arrow's upper row is row 11, from x = 96 leftwards to x = 92.
    const POINT arrow{100 - 7, 24 / 2 - 1};
    const POINT rampBar{5, 12};
    EXPECT_EQ(CTestDriver::GetPixel(&m_button, rampBar), RGB(40, 0, 0));

    m_button.EnableWindow(FALSE);
    m_button.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    CTestDriver::DispatchPending();
    EXPECT_EQ(CTestDriver::GetPixel(&m_button, rampBar), face);
    EXPECT_EQ(CTestDriver::GetPixel(&m_button, arrow), RGB(128, 128, 128));
    // The raised frame: black along the bottom, grey just inside it.
    EXPECT_EQ(CTestDriver::GetPixel(&m_button, POINT{50, 23}), RGB(0, 0, 0));
    EXPECT_EQ(CTestDriver::GetPixel(&m_button, POINT{50, 22}), RGB(128, 128, 128));
    CTestDriver::SaveSnapshot(&m_host, DlgSnapshotPath("colorramp_disabled.png").string().c_str());
}
} // namespace
