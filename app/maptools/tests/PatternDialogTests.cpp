// The pattern editors headless: hit tests of the hexagon cells and the square tiling (tables of
// taps), the Point Layout -> Pattern Generator -> Hex Selector chain handing values back only on
// OK or Apply, and snapshots of square and hexagon tilings.
#include "SnapshotDir.h"

#include "TestMapToolsHost.h"
#include "maptools/PatternDialogs.h"
#include "res/FoundationRes.h"
#include "res/MapToolsRes.h"

#include "core/DevicePath.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class PatternDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTestDriver::Reset();
        CTestDriver::Arm();
        InstallTestMapToolsHost();
    }
    void TearDown() override
    {
        CTestDriver::Reset();
        InstallTestMapToolsHost();
    }
};

void Command(CWnd* dialog, int id, int code)
{
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(dialog->GetDlgItem(id)->GetSafeHwnd()));
}

// The client point at the middle of square cell (row, column) of the tile that starts at the
// field origin (scroll positions 0, minimum -32 x size).
CPoint SquareCellCentre(int row, int column)
{
    return CPoint(16 * column + 8, 16 * row + 8);
}
} // namespace

TEST(HexCells, TapsFindTheirCells)
{
    CHexCellWnd wnd;
    wnd.m_nRows = 2;
    wnd.m_nColumns = 3;
    struct Case
    {
        int x, y;
        bool hit;
        int row, column;
    } cases[] = {
        {15, 12, true, 0, 0},  {29, 12, true, 0, 1}, {43, 12, true, 0, 2},
        {22, 12, false, 0, 0}, // on the side shared by two hexagons
        {22, 26, true, 1, 0},  {36, 26, true, 1, 1}, {2, 2, false, 0, 0}, {60, 60, false, 0, 0},
        {15, 4, false, 0, 0},  // the top corner itself
    };
    for (const Case& c : cases)
    {
        int r = -1, col = -1;
        EXPECT_EQ(wnd.HitTest(CPoint(c.x, c.y), r, col), c.hit) << c.x << "," << c.y;
        if (c.hit)
        {
            EXPECT_EQ(r, c.row) << c.x << "," << c.y;
            EXPECT_EQ(col, c.column) << c.x << "," << c.y;
        }
    }
    // Scrolled by one cell to the right, the same tap meets the next column.
    wnd.m_nScrollX = 14;
    int r = -1, col = -1;
    ASSERT_TRUE(wnd.HitTest(CPoint(15, 12), r, col));
    EXPECT_EQ(col, 1);
}

TEST_F(PatternDialogTest, SquareTapsWithOffsetsAndGridLines)
{
    struct Case
    {
        int offset;
        bool vertical;
        int x, y;
        bool hit;
        int row, column;
    } cases[] = {
        {0, false, 5, 5, true, 0, 0},   {0, false, 20, 5, true, 0, 1},  {0, false, 16, 5, false, 0, 0},
        {0, false, 37, 21, true, 1, 0}, {1, false, 5, 40, true, 0, 1},  // the second tile row is shifted
        {2, false, 5, 40, true, 0, 0},  // an offset of the column count shifts nothing
        {1, true, 40, 5, true, 1, 0},   // vertical: the second tile column moves down by a cell
        {0, false, 5000, 5, false, 0, 0},
    };
    CTestDriver::OnDialog(IDD_MT_PATTERN_GENERATOR, [&](CWnd* pg) {
        CPatternCtrl& ctrl = static_cast<CPatternGeneratorDlg*>(pg)->m_Pattern;
        // The generator scrolls a 2 x 2 pattern from -64 on both axes.
        EXPECT_EQ(ctrl.m_nHMin, -64);
        EXPECT_EQ(ctrl.m_nVMin, -64);
        for (const Case& c : cases)
        {
            ctrl.m_nOffset = c.offset;
            ctrl.m_bVertical = c.vertical;
            int r = -1, col = -1;
            EXPECT_EQ(ctrl.SquareHit(CPoint(c.x, c.y), r, col), c.hit) << c.x << "," << c.y << " offset " << c.offset;
            if (c.hit)
            {
                EXPECT_EQ(r, c.row) << c.x << "," << c.y;
                EXPECT_EQ(col, c.column) << c.x << "," << c.y;
            }
        }
        // Tapping the same cell twice restores it.
        ctrl.m_nOffset = 0;
        ctrl.m_bVertical = false;
        CTestDriver::Tap(&ctrl, CPoint(5, 5));
        CTestDriver::DispatchPending();
        EXPECT_EQ(static_cast<CPatternGeneratorDlg*>(pg)->m_Cells[0][0], 1);
        CTestDriver::Tap(&ctrl, CPoint(5, 5));
        CTestDriver::DispatchPending();
        EXPECT_EQ(static_cast<CPatternGeneratorDlg*>(pg)->m_Cells[0][0], 0);
        CTestDriver::PressButton(pg, IDCANCEL);
    });
    CPatternGeneratorDlg dlg;
    dlg.m_nWidth = 2;
    dlg.m_nHeight = 2;
    dlg.DoModal();
}

TEST_F(PatternDialogTest, FirstRuleDefaultsAndPatternGeneratorOkAndCancel)
{
    std::vector<CGridRule*> rules;
    // Cancel in the Pattern Generator leaves the rule's pattern; OK takes the new size and taps.
    int generatorRuns = 0;
    CTestDriver::OnDialog(
        IDD_MT_PATTERN_GENERATOR,
        [&](CWnd* pg) {
            ++generatorRuns;
            auto* combo = static_cast<CComboBox*>(pg->GetDlgItem(IDC_PG_WIDTH));
            combo->SetCurSel(2);
            Command(pg, IDC_PG_WIDTH, CBN_SELCHANGE);
            CWnd* pattern = pg->GetDlgItem(IDC_PG_PATTERN);
            CTestDriver::Tap(pattern, SquareCellCentre(1, 2));
            CTestDriver::DispatchPending();
            if (generatorRuns == 1)
            {
                CTestDriver::SaveSnapshot(pg, MapToolsSnapshot("pattern_generator_square.png").c_str());
                CTestDriver::PressButton(pg, IDCANCEL);
            }
            else
                CTestDriver::PressButton(pg, IDOK);
        },
        2);
    CTestDriver::OnDialog(IDD_MT_POINT_LAYOUT, [&](CWnd* pl) {
        EXPECT_EQ(CTestDriver::GetText(pl, IDC_PL_LABEL), CString(L"Waypoint"));
        CTestDriver::PressButton(pl, IDC_PL_SET_PATTERN);
        CTestDriver::PressButton(pl, IDC_PL_SET_PATTERN);
        CTestDriver::SaveSnapshot(pl, MapToolsSnapshot("point_layout.png").c_str());
        CTestDriver::PressButton(pl, IDOK);
    });
    CPointLayoutDlg dlg;
    dlg.m_pRules = &rules;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(generatorRuns, 2);
    std::unique_ptr<CGridRule> rule(dlg.TakeNewRule());
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->m_strDescription, CString(L"Waypoint"));
    EXPECT_EQ(rule->m_nWeight, 1);
    EXPECT_EQ(rule->m_nType, CGridRule::TypePattern);
    EXPECT_EQ(rule->m_nPatternWidth, 3);
    EXPECT_EQ(rule->m_nPatternHeight, 2);
    const PatternCells expected{{0, 0, 0}, {0, 0, 1}};
    EXPECT_EQ(rule->m_Rows, expected);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// Typed sizes and offsets are held to the lists' range (1 to 30, offsets 0 to 29): the value
// outside shows as the bound's item, and the pattern is made at the bounded size.
TEST_F(PatternDialogTest, TypedSizesAndOffsetsAreBounded)
{
    struct Case
    {
        int combo;
        int code;
        const wchar_t* typed;
        int expected;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {IDC_PG_WIDTH, CBN_EDITCHANGE, L"0", 1, L"1"},
        {IDC_PG_WIDTH, CBN_EDITCHANGE, L"12", 12, L"12"},
        {IDC_PG_WIDTH, CBN_EDITCHANGE, L"45", 30, L"30"},
        {IDC_PG_WIDTH, CBN_EDITCHANGE, L"99999999999999999999", 30, L"30"},
        {IDC_PG_HEIGHT, CBN_EDITUPDATE, L"-5", 1, L"1"},
        {IDC_PG_HEIGHT, CBN_EDITUPDATE, L"2147483648", 30, L"30"},
        {IDC_PG_OFFSET, CBN_EDITCHANGE, L"2147483647", 29, L"29"},
        {IDC_PG_OFFSET, CBN_EDITCHANGE, L"-1", 0, L"0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CString(c.typed).GetString());
        CString shown;
        CTestDriver::OnDialog(IDD_MT_PATTERN_GENERATOR,
                              [&](CWnd* pg)
                              {
                                  pg->GetDlgItem(c.combo)->SetWindowText(c.typed);
                                  Command(pg, c.combo, c.code);
                                  shown = CTestDriver::GetText(pg, c.combo);
                                  CTestDriver::PressButton(pg, IDOK);
                              });
        CPatternGeneratorDlg dlg;
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(shown, CString(c.shown));
        const int value = c.combo == IDC_PG_WIDTH    ? dlg.m_nWidth
                          : c.combo == IDC_PG_HEIGHT ? dlg.m_nHeight
                                                     : dlg.m_nOffset;
        EXPECT_EQ(value, c.expected);
        ASSERT_EQ(dlg.m_Cells.size(), static_cast<size_t>(dlg.m_nHeight));
        EXPECT_EQ(dlg.m_Cells.front().size(), static_cast<size_t>(dlg.m_nWidth));
    }
}

TEST_F(PatternDialogTest, HexagonChainAppliesOnlyOnApply)
{
    CGridRule first;
    first.m_strDescription = L"First";
    first.m_nType = CGridRule::TypePattern;
    first.m_nPatternWidth = 3;
    first.m_nPatternHeight = 2;
    first.m_nPlacement = CGridRule::PlaceUnaligned;
    first.m_nWeight = 35;
    first.m_Rows = {{1, 0, 0}, {0, 0, 0}};
    std::vector<CGridRule*> rules{&first};
    int selectorRuns = 0;
    CTestDriver::OnDialog(
        IDD_MT_HEX_SELECTOR,
        [&](CWnd* hs) {
            ++selectorRuns;
            auto* selector = static_cast<CHexSelectorDlg*>(hs);
            // 3 x 2 cells fit: both scroll bars are disabled.
            EXPECT_FALSE(hs->GetDlgItem(IDC_HEX_HSCROLL)->IsWindowEnabled());
            EXPECT_FALSE(hs->GetDlgItem(IDC_HEX_VSCROLL)->IsWindowEnabled());
            CWnd* cells = hs->GetDlgItem(IDC_HEX_CELLS);
            CTestDriver::Tap(cells, CPoint(29, 12)); // row 0, column 1 on
            CTestDriver::Tap(cells, CPoint(15, 12)); // row 0, column 0 off
            CTestDriver::Tap(cells, CPoint(22, 26)); // row 1, column 0 on
            CTestDriver::Tap(cells, CPoint(22, 26)); // and off again
            CTestDriver::DispatchPending();
            EXPECT_EQ(selector->m_Cells[0][1], 1);
            if (selectorRuns == 1)
            {
                CTestDriver::SaveSnapshot(hs, MapToolsSnapshot("hex_selector.png").c_str());
                CTestDriver::PressButton(hs, IDCANCEL);
            }
            else
                CTestDriver::PressButton(hs, IDOK);
        },
        2);
    CTestDriver::OnDialog(IDD_MT_PATTERN_GENERATOR, [&](CWnd* pg) {
        CWnd* pattern = pg->GetDlgItem(IDC_PG_PATTERN);
        CTestDriver::Tap(pattern, CPoint(30, 30));
        CTestDriver::DispatchPending();
        CTestDriver::Tap(pattern, CPoint(30, 30));
        CTestDriver::DispatchPending();
        CTestDriver::SaveSnapshot(pg, MapToolsSnapshot("pattern_generator_hexagons.png").c_str());
        CTestDriver::PressButton(pg, IDOK);
    });
    CTestDriver::OnDialog(IDD_MT_POINT_LAYOUT, [&](CWnd* pl) {
        // A hexagon grid cannot place unaligned: centred is chosen and unaligned disabled; the
        // new rule starts as a copy of the first; weight 35 shows an empty combo.
        EXPECT_FALSE(pl->GetDlgItem(IDC_PL_UNALIGNED)->IsWindowEnabled());
        EXPECT_EQ(pl->IsDlgButtonChecked(IDC_PL_CENTERED), BST_CHECKED);
        EXPECT_EQ(CTestDriver::GetText(pl, IDC_PL_LABEL), CString(L"First"));
        EXPECT_EQ(CTestDriver::GetText(pl, IDC_PL_WEIGHT), CString(L""));
        CTestDriver::PressButton(pl, IDC_PL_SET_PATTERN);
        CTestDriver::SetText(pl, IDC_PL_WEIGHT, L"x7");
        CTestDriver::PressButton(pl, IDOK); // refused: not an integer
        CTestDriver::SetText(pl, IDC_PL_WEIGHT, L"35");
        CTestDriver::SetText(pl, IDC_PL_PERCENT, L"101");
        CTestDriver::PressButton(pl, IDOK); // refused: percent above 100
        CTestDriver::SetText(pl, IDC_PL_PERCENT, L"0");
        CTestDriver::PressButton(pl, IDOK);
    });
    int messages = 0;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* box) {
            ++messages;
            static_cast<CDialog*>(box)->EndDialog(IDOK);
        },
        0);
    CPointLayoutDlg dlg;
    dlg.m_pRules = &rules;
    dlg.m_nGridType = 1;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(selectorRuns, 2);
    // The weight message is the program's box; the percent refusal is the framework's range
    // message, and the dialog stayed open after both (the values below are the third OK's).
    EXPECT_EQ(messages, 1);
    std::unique_ptr<CGridRule> rule(dlg.TakeNewRule());
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->m_nPlacement, CGridRule::PlaceCentered);
    EXPECT_EQ(rule->m_nWeight, 35);
    EXPECT_EQ(rule->m_nPercent, 0) << "no room to spread is a percent the rule can hold";
    const PatternCells expected{{0, 1, 0}, {0, 0, 0}};
    EXPECT_EQ(rule->m_Rows, expected);
    // The first rule was only copied.
    EXPECT_EQ(first.m_Rows[0][0], 1);
}

TEST_F(PatternDialogTest, CancelLeavesTheEditedRuleUnchanged)
{
    CGridRule rule;
    rule.m_strDescription = L"Kept";
    rule.m_nType = CGridRule::TypeEvery;
    rule.m_nEvery = 4;
    std::vector<CGridRule*> rules{&rule};
    CTestDriver::OnDialog(IDD_MT_POINT_LAYOUT, [&](CWnd* pl) {
        CTestDriver::SetText(pl, IDC_PL_LABEL, L"Changed");
        CTestDriver::PressButton(pl, IDCANCEL);
    });
    CPointLayoutDlg dlg;
    dlg.m_pRules = &rules;
    dlg.m_pRule = &rule;
    dlg.m_bEditing = true;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.TakeNewRule(), nullptr);
    EXPECT_EQ(rule.m_strDescription, CString(L"Kept"));
    EXPECT_EQ(rule.m_nEvery, 4);
}

TEST_F(PatternDialogTest, TilingSnapshots)
{
    // A 1 x 1 pattern with its cell on previews as a full grid of on cells; a 3 x 2 pattern with
    // an offset, in squares and in hexagons of both orientations.
    struct Case
    {
        const char* file;
        bool square, vertical;
        int offset;
        PatternCells cells;
    } cases[] = {
        {"pattern_square_1x1.png", true, false, 0, {{1}}},
        {"pattern_square_offset.png", true, false, 1, {{1, 0, 0}, {0, 0, 1}}},
        {"pattern_square_vertical.png", true, true, 1, {{1, 0, 0}, {0, 0, 1}}},
        {"pattern_hex_horizontal.png", false, false, 1, {{1, 0, 0}, {0, 0, 1}}},
        {"pattern_hex_vertical.png", false, true, 1, {{1, 0, 0}, {0, 0, 1}}},
    };
    for (const Case& c : cases)
    {
        CTestDriver::OnDialog(IDD_MT_PATTERN_GENERATOR, [&](CWnd* pg) {
            EXPECT_TRUE(CTestDriver::SaveSnapshot(pg, MapToolsSnapshot(c.file).c_str()));
            CTestDriver::PressButton(pg, IDCANCEL);
        });
        CPatternGeneratorDlg dlg;
        dlg.m_Cells = c.cells;
        dlg.m_nHeight = static_cast<int>(c.cells.size());
        dlg.m_nWidth = static_cast<int>(c.cells[0].size());
        dlg.m_nOffset = c.offset;
        dlg.m_bSquareMode = c.square;
        dlg.m_bVertical = c.vertical;
        dlg.DoModal();
    }
}

// The origin tile of a horizontal hexagon tiling moves the same rows right as the Hex Selector
// does, its odd ones, whatever the number of rows: with an even number every tile moves its odd
// rows; with an odd number the first tile row moves its even rows and the choice alternates from
// tile row to tile row, which gives the origin tile (the fourth tile row from the field's
// minimum, -32 pixels per row of the pattern) its odd rows. A one-column pattern with every cell
// on shows its cells black in the origin tile only (grey elsewhere); the tiles follow each other
// 14 pixels apart from -32, so the origin tile is the one at x = 10.
TEST_F(PatternDialogTest, HexagonOriginTileMovesItsOddRowsRight)
{
    struct Case
    {
        int rows;
        int originY; // the fourth tile row: -32 x rows + 3 x 12 x rows
    } cases[] = {{2, 8}, {3, 12}, {5, 20}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rows);
        std::vector<COLORREF> atShifted, atUnshifted;
        CTestDriver::OnDialog(
            IDD_MT_PATTERN_GENERATOR,
            [&](CWnd* pg)
            {
                auto& dlg = *static_cast<CPatternGeneratorDlg*>(pg);
                pg->UpdateWindow();
                CTestDriver::DispatchPending();
                ASSERT_EQ(dlg.m_Pattern.m_nVMin, -32 * c.rows);
                for (int r = 0; r < c.rows; ++r)
                {
                    // A cell anchored at (x, y) fills x + 1 to x + 13 at height y + 4; a moved row's
                    // cells are anchored 7 pixels further right. The origin tile's cell of an unmoved
                    // row covers x = 12 and not 29, that of a moved row 29 and not 12.
                    const int y = c.originY + 12 * r + 4;
                    const bool moved = r % 2 == 1;
                    atShifted.push_back(CTestDriver::GetPixel(&dlg.m_Pattern, CPoint(moved ? 29 : 12, y)));
                    atUnshifted.push_back(CTestDriver::GetPixel(&dlg.m_Pattern, CPoint(moved ? 12 : 29, y)));
                }
                const std::string file = "pattern_hex_rows_" + std::to_string(c.rows) + ".png";
                CTestDriver::SaveSnapshot(pg, MapToolsSnapshot(file.c_str()).c_str());
                CTestDriver::PressButton(pg, IDCANCEL);
            });
        CPatternGeneratorDlg dlg;
        dlg.m_Cells = PatternCells(static_cast<size_t>(c.rows), std::vector<unsigned char>{1});
        dlg.m_nHeight = c.rows;
        dlg.m_nWidth = 1;
        dlg.m_nOffset = 0;
        dlg.m_bSquareMode = false;
        dlg.m_bVertical = false;
        dlg.DoModal();
        ASSERT_EQ(atShifted.size(), static_cast<size_t>(c.rows));
        for (int r = 0; r < c.rows; ++r)
        {
            EXPECT_EQ(atShifted[static_cast<size_t>(r)], RGB(0, 0, 0))
                << "row " << r << ": the origin tile's cell";
            EXPECT_NE(atUnshifted[static_cast<size_t>(r)], RGB(0, 0, 0)) << "row " << r;
        }
    }
}
