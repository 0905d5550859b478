// The report list (column sizing, row drawing with "..." truncation, disabled rows, check rows)
// and the value combo box with the laser types.
#include "DlgTestUtil.h"

#include "foundation/CReportListCtrl.h"
#include "foundation/CValueCombo.h"

#include "ui/DDX.h"
#include "ui/Gdi.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A 32-bit memory canvas to draw rows into.
class RowCanvas
{
public:
    RowCanvas(int width, int height) : m_width(width), m_height(height)
    {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = width;
        // A negative height makes the bitmap top-down, so pixel (x, y) lies at y * width + x, as
        // At computes it.
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        // At 32 bits a row needs no padding, which lets Pixels copy width * height values in one
        // block.
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        // The pixel memory belongs to the bitmap: m_bits is valid only as long as m_bitmap lives.
        m_bitmap.Attach(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
        m_bits = static_cast<DWORD*>(bits);
        dc.CreateCompatibleDC(nullptr);
        m_old = dc.SelectObject(&m_bitmap);
        // A marker colour that shows later which pixels the drawing left untouched.
        for (int i = 0; i < width * height; ++i)
            m_bits[i] = 0x123456;
    }
    // Members are destroyed in reverse order, m_bitmap before dc, and GDI does not delete a bitmap
    // still selected into a DC. So the old one is put back first.
    ~RowCanvas() { dc.SelectObject(m_old); }
    std::vector<DWORD> Pixels() const { return std::vector<DWORD>(m_bits, m_bits + m_width * m_height); }
    // The top byte holds no colour and is masked off, so results compare directly with AsPixel.
    DWORD At(int x, int y) const { return m_bits[y * m_width + x] & 0xFFFFFF; }
    CDC dc;

private:
    int m_width, m_height;
    CBitmap m_bitmap;
    CBitmap* m_old = nullptr;
    DWORD* m_bits = nullptr;
};

// A COLORREF keeps red in the low byte, a 32-bit DIB pixel keeps blue there. RGB(255, 128, 0) is
// 0x0080FF as a COLORREF and becomes 0xFF8000.
DWORD AsPixel(COLORREF c)
{
    return (static_cast<DWORD>(GetRValue(c)) << 16) | (static_cast<DWORD>(GetGValue(c)) << 8) | GetBValue(c);
}

class ListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestMainWindow();
        ASSERT_TRUE(
            m_host.CreateEx(0, nullptr, L"Host", WS_POPUP | WS_VISIBLE, 0, 0, 240, 200, nullptr, nullptr));
        ASSERT_TRUE(m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED,
                                  RECT{0, 0, 230, 180}, &m_host, 1100));
    }
    void TearDown() override
    {
        m_list.DestroyWindow();
        m_host.DestroyWindow();
    }
    // Draws row `row` into a canvas of the row's size.
    void DrawRow(int row, RowCanvas& canvas, int width, int height)
    {
        // Fills in by hand what Windows would send with WM_DRAWITEM and calls DrawItem directly,
        // so a row is drawn without waiting for a paint and at the size the test chooses.
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTVIEW;
        dis.itemID = static_cast<UINT>(row);
        dis.hDC = canvas.dc.m_hDC;
        dis.rcItem = RECT{0, 0, width, height};
        dis.hwndItem = m_list.m_hWnd;
        // A new memory DC starts with the system font; the list's own font is needed for text
        // widths to match.
        canvas.dc.SelectObject(m_list.GetFont());
        m_list.DrawItem(&dis);
    }
    CWnd m_host;
    CReportListCtrl m_list;
};

TEST_F(ListTest, HeaderIsTheListsOwnAndColumnsSizeToTitlesAndCells)
{
    EXPECT_NE(m_list.GetReportHeader().m_hWnd, nullptr);
    m_list.InsertColumn(0, L"Name", LVCFMT_LEFT, 10);
    m_list.InsertColumn(1, L"", LVCFMT_LEFT, 10);
    m_list.InsertColumn(2, L"Size", LVCFMT_RIGHT, 10);
    CImageList headerImages;
    headerImages.Create(16, 16, ILC_COLOR, 1, 1);
    m_list.m_Header.SetImageList(&headerImages);
    m_list.m_Header.SetColumnImage(1, 0);
    EXPECT_EQ(m_list.m_Header.GetColumnImage(1), 0);
    // A column that was given no image reports -1.
    EXPECT_EQ(m_list.m_Header.GetColumnImage(2), -1);

    // Empty list, no row images: title width + 16; an untitled column with an image: 20.
    m_list.AutoSizeColumns();
    EXPECT_EQ(m_list.GetColumnWidth(0), m_list.GetStringWidth(L"Name") + 16);
    EXPECT_EQ(m_list.GetColumnWidth(1), 20);

    // Cells wider than the title win; a small image list adds 24 to the first column only.
    m_list.InsertItem(0, L"Boundary fence line");
    m_list.SetItemText(0, 2, L"12");
    CImageList rowImages;
    rowImages.Create(16, 16, ILC_COLOR, 1, 1);
    m_list.SetImageList(&rowImages, LVSIL_SMALL);
    m_list.AutoSizeColumns();
    EXPECT_EQ(m_list.GetColumnWidth(0), m_list.GetStringWidth(L"Boundary fence line") + 16 + 24);
    // Without sub-item images the 24 pixels are not added here, although the list already has row
    // images.
    EXPECT_EQ(m_list.GetColumnWidth(2),
              std::max(m_list.GetStringWidth(L"Size") + 16, m_list.GetStringWidth(L"12") + 16));
    // The style widens the cell measure only: in the expected width below the title keeps its
    // plain 16.
    m_list.SetExtendedStyle(LVS_EX_SUBITEMIMAGES);
    m_list.AutoSizeColumns();
    // With sub-item images every column reserves the 24 pixels.
    EXPECT_EQ(m_list.GetColumnWidth(2),
              std::max(m_list.GetStringWidth(L"Size") + 16, m_list.GetStringWidth(L"12") + 16 + 24));
    // rowImages dies at the end of this test while the list lives on until TearDown, so the list
    // lets go of it first.
    m_list.SetImageList(nullptr, LVSIL_SMALL);
}

TEST_F(ListTest, LongCellTextsAreShortenedWithDotsAndRightColumnsKeepTwoBlanks)
{
    const int cx = 90, cy = 16;
    m_list.InsertColumn(0, L"Name", LVCFMT_LEFT, cx);
    m_list.InsertColumn(1, L"Size", LVCFMT_RIGHT, 60);
    const CString longText = L"A very long feature name that cannot fit";
    m_list.InsertItem(0, longText);
    m_list.SetItemText(0, 1, L"42");

    RowCanvas drawn(cx + 60, cy);
    DrawRow(0, drawn, cx + 60, cy);

    // The expected row, worked out here: the two leading blanks and the longest prefix that fits
    // in the width less "..." and 2 pixels, then "..."; the size flush right with two blanks.
    RowCanvas expected(cx + 60, cy);
    expected.dc.SelectObject(m_list.GetFont());
    // Both canvases start with the same marker colour, so the final comparison also fails if one
    // fills an area that the other leaves alone.
    expected.dc.FillSolidRect(0, 0, cx + 60, cy, GetSysColor(COLOR_WINDOW));
    expected.dc.SetBkMode(TRANSPARENT);
    expected.dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    const CString full = L"  " + longText;
    // If "..." were 9 pixels wide, the room would be 90 - 9 - 2 = 79 pixels.
    const int room = cx - expected.dc.GetTextExtent(L"...", 3).cx - 2;
    int n = 0;
    // Measures one character more than is accepted so far, so n stops at the last prefix that
    // still fits.
    while (n < full.GetLength() && expected.dc.GetTextExtent(full, n + 1).cx <= room)
        ++n;
    CString shortened = full.Left(n) + L"...";
    // Makes sure the text really was cut; otherwise the dots would have been added to a complete
    // text.
    ASSERT_LT(n, full.GetLength());
    RECT first{0, 0, cx, cy};
    expected.dc.DrawText(shortened, &first, DT_NOPREFIX | DT_EXTERNALLEADING | DT_SINGLELINE | DT_VCENTER);
    RECT second{cx, 0, cx + 60, cy};
    expected.dc.DrawText(CString(L"42  "), &second,
                         DT_NOPREFIX | DT_EXTERNALLEADING | DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    EXPECT_TRUE(drawn.Pixels() == expected.Pixels());
}

TEST_F(ListTest, DisabledListGreysRowsAndFillsNoBackground)
{
    m_list.InsertColumn(0, L"Name", LVCFMT_LEFT, 100);
    m_list.InsertItem(0, L"WWWW");
    m_list.InsertItem(1, L"WWWW");
    // Row 1 is selected to show that a disabled list draws no highlight either.
    m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    m_list.EnableWindow(FALSE);
    for (int row : {0, 1})
    {
        RowCanvas canvas(100, 16);
        DrawRow(row, canvas, 100, 16);
        bool grey = false, other = false;
        for (int x = 0; x < 100; ++x)
            for (int y = 0; y < 16; ++y)
            {
                // Three outcomes: text grey, the untouched marker, or some other colour, which
                // would mean that a background was painted.
                DWORD p = canvas.At(x, y);
                if (p == AsPixel(GetSysColor(COLOR_GRAYTEXT)))
                    grey = true;
                else if (p != 0x123456)
                    other = true;
            }
        EXPECT_TRUE(grey) << "row " << row;
        EXPECT_FALSE(other) << "row " << row; // only grey text on the untouched background
    }
    // Enabled and selected: the highlight fills the row.
    m_list.EnableWindow(TRUE);
    RowCanvas canvas(100, 16);
    DrawRow(1, canvas, 100, 16);
    // The top right corner is away from the left-aligned text, so only a fill across the whole row
    // colours it.
    EXPECT_EQ(canvas.At(99, 0), AsPixel(GetSysColor(COLOR_HIGHLIGHT)));
}

TEST_F(ListTest, CheckListKeepsStateInImageAndData)
{
    CCheckListCtrl checks;
    ASSERT_TRUE(checks.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, RECT{0, 0, 200, 100},
                              &m_host, 1101));
    // No column is inserted here: Init provides the column and the four state images, so it comes
    // before the first row.
    checks.Init();
    EXPECT_EQ(checks.m_ImageList.GetImageCount(), 4);
    EXPECT_EQ(checks.GetColumnWidth(0), 180);
    checks.InsertItem(0, L"Trees", 0);
    checks.InsertItem(1, L"Roads", 0);
    EXPECT_TRUE(checks.SetCheck(1, TRUE));
    CString text;
    // The return value is the check state, and the text comes back through the second argument.
    EXPECT_TRUE(checks.GetItem(1, text));
    EXPECT_EQ(text, CString(L"Roads"));
    // Two toggles bring the row back to unchecked, which the text query and the image index below
    // both confirm.
    checks.ToggleCheck(0);
    checks.ToggleCheck(0);
    EXPECT_FALSE(checks.GetItem(0, text));
    EXPECT_EQ(text, CString(L"Trees"));
    LVITEM item{};
    item.mask = LVIF_IMAGE;
    item.iItem = 1;
    // Goes to the base class for the raw item, since the check list's own GetItem answers with
    // state and text. Image 1 stands for checked, 0 for unchecked.
    checks.CListCtrl::GetItem(&item);
    EXPECT_EQ(item.iImage, 1);
    item.iItem = 0;
    checks.CListCtrl::GetItem(&item);
    EXPECT_EQ(item.iImage, 0);
    checks.DestroyWindow();
}

TEST(ValueCombo, LaserTypesByValue)
{
    TestMainWindow();
    AfxRegisterControlClasses();
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"Host", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr));
    // A plain combo box is made first and taken over by SubclassDlgItem, as with a control from a
    // dialog template. For a child window the menu argument carries the control id.
    ASSERT_NE(CreateWindowEx(0, WC_COMBOBOX, L"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 150, 100, host.m_hWnd,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1200)), nullptr, nullptr),
              nullptr);
    CLaserTypeCombo combo;
    ASSERT_TRUE(combo.SubclassDlgItem(1200, &host));
    const wchar_t* texts[] = {L"LTI",        L"LTS",           L"Leica Laser Locator",
                              L"LaserCraft", L"Laser Atlanta", L"Nikon DTM-A20",
                              L"MDL",        L"Haglof *Tex"};
    // Nothing is added by the test: the eight entries come with the subclassing.
    ASSERT_EQ(combo.GetCount(), 8);
    for (int i = 0; i < 8; ++i)
    {
        CString t;
        combo.GetLBText(i, t);
        EXPECT_EQ(t, CString(texts[i]));
    }
    EXPECT_EQ(combo.GetSelectedValue(), -1);
    EXPECT_TRUE(combo.SelectValue(7));
    // Values and positions differ after the gap at 6: value 4 sits at index 4, but value 7 at
    // index 6.
    EXPECT_EQ(combo.GetCurSel(), 6);
    // Value 6 is no laser type: nothing changes.
    EXPECT_FALSE(combo.SelectValue(6));
    EXPECT_EQ(combo.GetSelectedValue(), 7);

    // FALSE carries the variable into the control, TRUE further down carries the selection back.
    CDataExchange load(&host, FALSE);
    int value = 4;
    DDX_ValueCombo(&load, 1200, value);
    EXPECT_EQ(combo.GetCurSel(), 4);
    CDataExchange save(&host, TRUE);
    // With no selection the save writes -1 over the 4 held in value.
    combo.SetCurSel(-1);
    DDX_ValueCombo(&save, 1200, value);
    EXPECT_EQ(value, -1);
    // The combo object is detached before the host destroys the child window.
    combo.UnsubclassWindow();
    host.DestroyWindow();
}
} // namespace
