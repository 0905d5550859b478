// Colour choosing: the palette table's nearest slot and recency, "Select Color" driven by taps
// on its basic colours, field and lightness bar, the colour button kept on Cancel, a snapshot;
// the style picker's codes and its popup.
#include "DlgTestUtil.h"

#include "foundation/CColorButton.h"
#include "foundation/CStyleButton.h"
#include "res/FoundationRes.h"

#include "ui/DialogTemplate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{
// The palette table, the main window and the test driver are shared by all tests of the program,
// so each test starts by putting them into a known state; a colour chosen earlier would otherwise
// change which slot is replaced next.
class ColorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_main = &TestMainWindow();
        // A modal dialog disables its owner while it runs, so the window is enabled again in case
        // an earlier test left it disabled.
        m_main->EnableWindow(TRUE);
        CTestDriver::Reset();
        CTestDriver::Arm();
        ResetColorPaletteTable();
    }
    void TearDown() override
    {
        // A dialog that opened without a handler to answer it fails the test here; the check has
        // to come before the driver is reset.
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
        CTestDriver::Reset();
        // Delivers what is still queued, so that no message of this test arrives during the next
        // one.
        CTestDriver::DispatchPending();
    }
    // Taps the middle of a grid cell and delivers the tap before returning, so the caller can
    // check the selection at once.
    static void TapCell(CSelectColorDlg* dlg, int index)
    {
        RECT rc = dlg->m_Grid.CellRect(index);
        CTestDriver::Tap(&dlg->m_Grid, POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
        CTestDriver::DispatchPending();
    }
    // The table has 20 slots with ranks 1 to 20. Twenty different integers with minimum 1 and
    // maximum 20 must be exactly those ranks; a duplicate would shrink the set to 19.
    static bool RecenciesArePermutation()
    {
        std::set<int> seen(ColorPaletteTable().recency, ColorPaletteTable().recency + 20);
        return seen.size() == 20 && *seen.begin() == 1 && *seen.rbegin() == 20;
    }
    CCountingMainWnd* m_main = nullptr;
};

TEST_F(ColorTest, PaletteSetColorPicksTheNearestSlot)
{
    CColorPaletteDlg palette(nullptr);
    struct Case
    {
        COLORREF colour;
        int slot;
    } cases[] = {
        {0x000001, 0},  {0x000040, 0}, // equally near black and 0x000080: the lower slot
        {0x0000FE, 13}, {0xFFFFFF, 19}, {0xC0C0C1, 7},
    };
    for (const Case& c : cases)
    {
        palette.SetColor(c.colour);
        EXPECT_EQ(palette.m_nIndex, c.slot) << std::hex << c.colour;
        // The colour asked for is kept exactly and not replaced by the slot's: 0x0000FE selects
        // slot 13, which holds 0x0000FF, but stays 0x0000FE.
        EXPECT_EQ(palette.m_crColor, c.colour);
    }
}

TEST_F(ColorTest, ChoosingReusesOrReplacesSlotsAndKeepsRecencies)
{
    // The rows depend on their order, because the table is not reset between them: once slot 10
    // has taken the second colour it is the most recent, which leaves slot 9 as the oldest for the
    // third.
    struct Case
    {
        int cell;        // basic colour tapped in Select Color
        COLORREF colour; // its value
        int slot;        // palette slot that receives it
    } cases[] = {
        {5, 0x0000FF, 13},  // already in the table
        {10, 0xA2FFFF, 10}, // new: the least recently used slot (10) takes it
        {17, 0xFFA2A2, 9},  // next least recently used is slot 9
    };
    for (const Case& c : cases)
    {
        CColorPaletteDlg palette(m_main);
        // The handler must be registered before DoModal, which returns only when the dialog
        // closes; the handler runs while it is open and ends it with OK.
        CTestDriver::OnDialog(IDD_SELECT_COLOR,
                              [&](CWnd* w)
                              {
                                  auto* dlg = static_cast<CSelectColorDlg*>(w);
                                  TapCell(dlg, c.cell);
                                  EXPECT_EQ(dlg->m_Grid.m_nSelected, c.cell);
                                  EXPECT_EQ(dlg->m_NewSample.GetColor(), c.colour);
                                  CTestDriver::PressButton(w, IDOK);
                              });
        ASSERT_EQ(palette.DoModal(), IDOK);
        EXPECT_EQ(palette.m_nIndex, c.slot);
        EXPECT_EQ(palette.GetColor(), c.colour);
        // Rank 1 is the most recently used slot, whether the colour was found there or has just
        // replaced another.
        EXPECT_EQ(ColorPaletteTable().recency[c.slot], 1);
        EXPECT_TRUE(RecenciesArePermutation());
    }
}

TEST_F(ColorTest, SelectColorStartsFromTheColourAndTapsClearTheGridSelection)
{
    CSelectColorDlg dlg(m_main);
    dlg.SetColor(0xFF0000); // a basic colour (blue in 0x00BBGGRR)
    CTestDriver::OnDialog(IDD_SELECT_COLOR,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CSelectColorDlg*>(w);
                              EXPECT_EQ(d->m_Grid.m_nSelected, 16);
                              EXPECT_EQ(d->m_OldSample.GetColor(), 0xFF0000u);
                              CTestDriver::SaveSnapshot(w, DlgSnapshotPath("select_color.png").c_str());
                              RECT rc{};
                              d->m_Field.GetClientRect(&rc);
                              CTestDriver::Tap(&d->m_Field, POINT{rc.right / 2, rc.bottom / 3});
                              CTestDriver::DispatchPending();
                              EXPECT_EQ(d->m_Grid.m_nSelected, -1);
                              // Selects a cell again, since the field tap has already cleared the
                              // selection; without this the check after the lightness bar tap
                              // would pass even if that tap did nothing.
                              TapCell(d, 3);
                              d->m_LightBar.GetClientRect(&rc);
                              CTestDriver::Tap(&d->m_LightBar, POINT{rc.right / 2, rc.bottom / 2});
                              CTestDriver::DispatchPending();
                              EXPECT_EQ(d->m_Grid.m_nSelected, -1);
                              CTestDriver::PressButton(w, IDCANCEL);
                          });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Cancel drops the three taps and leaves the colour the dialog was opened with.
    EXPECT_EQ(dlg.GetColor(), 0xFF0000u);

    // Saturation below what the field shows puts the cursor at the left edge.
    CColorField field;
    EXPECT_EQ(field.PointOf(0.5, 0.1).x, 0);
}

TEST_F(ColorTest, ColourButtonKeepsItsColourOnCancelAndTakesTheChoiceOnOk)
{
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"Host", WS_POPUP | WS_VISIBLE, 0, 0, 240, 100, nullptr, nullptr));
    CColorButton button;
    // PressButton finds the button in its host by this id, so the calls below must use the same
    // number.
    ASSERT_TRUE(button.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, RECT{10, 10, 80, 34}, &host, 1672));
    button.SetColor(0x123456);
    CTestDriver::OnDialog(IDD_SELECT_COLOR, [](CWnd* w) { CTestDriver::PressButton(w, IDCANCEL); });
    CTestDriver::PressButton(&host, 1672);
    CTestDriver::DispatchPending();
    EXPECT_EQ(button.m_crColor, 0x123456u);
    CTestDriver::OnDialog(IDD_SELECT_COLOR,
                          [](CWnd* w)
                          {
                              TapCell(static_cast<CSelectColorDlg*>(w), 12);
                              CTestDriver::PressButton(w, IDOK);
                          });
    CTestDriver::PressButton(&host, 1672);
    CTestDriver::DispatchPending();
    EXPECT_EQ(button.m_crColor, 0x00FF00u);
    // The swatch is drawn in the chosen colour.
    EXPECT_EQ(CTestDriver::GetPixel(&button, POINT{20, 12}), 0x00FF00u);
    // The child goes first, because destroying the host would take the button's window with it.
    button.DestroyWindow();
    host.DestroyWindow();
}

// The colour chosen last is the one "Select Color" gives back, also when the whole dialog is
// painted again before OK (another window passed over it): a basic colour tapped in the grid,
// or a place tapped in the field, stays the new colour.
TEST_F(ColorTest, TheLastChoiceSurvivesARepaintOfTheDialog)
{
    enum Choice
    {
        GridCell,
        FieldThenGrid,
        GridThenField,
    };
    for (Choice choice : {GridCell, FieldThenGrid, GridThenField})
    {
        CSelectColorDlg dlg(m_main);
        dlg.SetColor(0x0000FF);
        // No choice yields this value, so the last comparison fails if the handler never ran.
        COLORREF expected = CLR_INVALID;
        CTestDriver::OnDialog(IDD_SELECT_COLOR,
                              [&](CWnd* w)
                              {
                                  auto* d = static_cast<CSelectColorDlg*>(w);
                                  RECT rc{};
                                  d->m_Field.GetClientRect(&rc);
                                  const POINT place{rc.right / 2, rc.bottom / 3};
                                  if (choice == FieldThenGrid)
                                  {
                                      CTestDriver::Tap(&d->m_Field, place);
                                      CTestDriver::DispatchPending();
                                  }
                                  if (choice != GridThenField)
                                  {
                                      // Cell 12 is pure green, unlike the red the dialog starts
                                      // with, so falling back to the initial colour would show.
                                      TapCell(d, 12);
                                      expected = 0x00FF00;
                                  }
                                  else
                                  {
                                      TapCell(d, 12);
                                      CTestDriver::Tap(&d->m_Field, place);
                                      CTestDriver::DispatchPending();
                                      // The colour under the tap depends on the size of the field,
                                      // so it is read from the sample; the next check makes sure
                                      // that the tap really replaced the green of cell 12.
                                      expected = d->m_NewSample.GetColor();
                                      EXPECT_NE(expected, 0x00FF00u);
                                  }
                                  EXPECT_EQ(d->m_NewSample.GetColor(), expected) << choice;
                                  // RDW_UPDATENOW paints before the call returns and
                                  // RDW_ALLCHILDREN includes the controls, so a paint handler that
                                  // altered the chosen colour would do it before OK is pressed.
                                  w->RedrawWindow(nullptr, nullptr,
                                                  RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN |
                                                      RDW_UPDATENOW);
                                  CTestDriver::DispatchPending();
                                  CTestDriver::PressButton(w, IDOK);
                              });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.GetColor(), expected) << choice;
    }
}

TEST(StylePicker, CodesAndIndexes)
{
    // Several codes share one index, such as 32, 38 and 44 for index 0, while code 0 gives index
    // 2. IndexToStyle returns a single code for each index, so converting 38 there and back gives
    // 32.
    struct Case
    {
        int style, index;
    } cases[] = {{32, 0}, {38, 0}, {44, 0}, {33, 1}, {39, 1}, {36, 2}, {35, 2},
                 {45, 2}, {0, 2},  {37, 3}, {43, 3}, {34, 4}, {40, 4}, {46, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(StyleToIndex(c.style), c.index) << c.style;
    const int styles[] = {32, 33, 36, 37, 34};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(IndexToStyle(i), styles[i]);
    // An index outside 0 to 4 gives the code of index 0.
    EXPECT_EQ(IndexToStyle(7), 32);
    EXPECT_EQ(IndexToStyle(-1), 32);
}

TEST_F(ColorTest, StylePopupSetsTheChosenShapeAndATapOutsideKeepsIt)
{
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"Host", WS_POPUP | WS_VISIBLE, 0, 0, 240, 200, nullptr, nullptr));
    CStyleButton button;
    ASSERT_TRUE(button.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, RECT{10, 10, 80, 34}, &host, 1880));
    // A new button starts at index 3; the tap outside the popup must leave that value, and the
    // later choice of 2 differs from it, so a change can be seen.
    EXPECT_EQ(button.m_nIndex, 3);
    CTestDriver::OnDialog(IDD_STYLE_PALETTE,
                          [](CWnd* w)
                          {
                              // Well below the popup, in its client coordinates.
                              CTestDriver::Tap(w, POINT{5, 150});
                          });
    CTestDriver::PressButton(&host, 1880);
    CTestDriver::DispatchPending();
    EXPECT_EQ(button.m_nIndex, 3);
    // The popup's buttons have consecutive ids from IDC_STYLE_FIRST in index order, so adding 2
    // picks index 2.
    CTestDriver::OnDialog(IDD_STYLE_PALETTE,
                          [](CWnd* w) { CTestDriver::PressButton(w, IDC_STYLE_FIRST + 2); });
    CTestDriver::PressButton(&host, 1880);
    CTestDriver::DispatchPending();
    EXPECT_EQ(button.m_nIndex, 2);
    button.DestroyWindow();
    host.DestroyWindow();
}
} // namespace
