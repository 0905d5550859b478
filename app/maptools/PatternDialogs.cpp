/*
 * Draws and edits the repeating cell patterns of way point rules and runs the dialog for one rule.
 * The rule dialog works on a copy of its rule and passes the pattern to the generator dialog,
 * which holds the cells and lends the pattern control a pointer to them. The control repeats the
 * cells over a scrollable field; a tap flips a square cell, or opens the hexagon selector, which
 * edits its own copy. Each level copies back only on OK. Drawing and hit testing compute tile
 * positions separately and must stay in step.
 */
#include "maptools/PatternDialogs.h"

#include "maptools/MapToolsHost.h"
#include "res/MapToolsRes.h"

#include "foundation/MessageDialogs.h"
#include "ui/DDX.h"
#include "ui/Gdi.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cwchar>

namespace
{
// One tile, the origin, is drawn in crimson and black and its repeats in green and grey, so that a
// whole pattern stands out in the field.
const COLORREF kCrimson = RGB(192, 0, 64);
const COLORREF kHexGreen = RGB(64, 192, 64);
const COLORREF kGridGreen = RGB(128, 192, 128);
const COLORREF kLightGrey = RGB(215, 215, 215);
const COLORREF kGrey = RGB(192, 192, 192);
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);

// Integer division and remainder truncated toward zero, as the tiling arithmetic uses them.
int Div(int a, int b)
{
    // A zero divisor gives 0 here and in Mod, so a pattern without rows or columns cannot cause a
    // division fault.
    return b == 0 ? 0 : a / b;
}
int Mod(int a, int b)
{
    return b == 0 ? 0 : a % b;
}
// Remainder that is never negative for a positive b: Wrap(-5, 32) is 27 where Mod gives -5. The
// hit test needs this for points left of or above a tile's start.
int Wrap(int a, int b)
{
    const int r = Mod(a, b);
    return r < 0 ? r + b : r;
}

// Moves a point outside the rectangle to the nearest place on its edge; right and bottom count as
// inside here, unlike in PtInRect.
void Clamp(POINT& p, const RECT& rc)
{
    p.x = std::clamp<LONG>(p.x, rc.left, rc.right);
    p.y = std::clamp<LONG>(p.y, rc.top, rc.bottom);
}

// Clamps the caller's points in place, so the array must not be used for the unclipped shape
// afterwards; the callers build a fresh one for each cell.
void DrawPolygon(CDC& dc, POINT* pts, int n, COLORREF outline, COLORREF fill, const RECT& client)
{
    for (int i = 0; i < n; ++i)
        Clamp(pts[i], client);
    CPen pen(PS_SOLID, 1, outline);
    CBrush brush(fill);
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&brush);
    dc.Polygon(pts, n);
    // The old pen and brush go back before the local ones are destroyed, as a GDI object must not
    // be deleted while it is selected.
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
}

// Takes its ends by value, so clamping leaves the caller's corners as they were; the hexagon
// border uses the same corners for several lines. LineTo leaves out the end pixel itself.
void DrawLine(CDC& dc, POINT a, POINT b, COLORREF colour, const RECT& client)
{
    Clamp(a, client);
    Clamp(b, client);
    CPen pen(PS_SOLID, 1, colour);
    CPen* old = dc.SelectObject(&pen);
    dc.MoveTo(a);
    dc.LineTo(b);
    dc.SelectObject(old);
}
} // namespace

// The corners run clockwise from the upper left one, which is the anchor (x, y): 1 is the top, 2
// and 3 the right side, 4 the bottom, 5 the lower left. The top corner lies kPoint above the
// anchor. The border drawing picks its edges by these indices.
void HexGeometry::Corners(int x, int y, POINT out[6])
{
    out[0] = {x, y};
    out[1] = {x + kHalfWidth, y - kPoint};
    out[2] = {x + 2 * kHalfWidth, y};
    out[3] = {x + 2 * kHalfWidth, y + kSide};
    out[4] = {x + kHalfWidth, y + kSide + kPoint};
    out[5] = {x, y + kSide};
}

// Takes the same anchor as Corners. The comparisons are strict, so a point on the boundary belongs
// to no cell.
bool HexGeometry::Contains(int x, int y, int px, int py)
{
    if (!(px > x && px < x + 2 * kHalfWidth))
        return false;
    // Between the two edges through the top corner and the same edges moved down by 16.
    const double dx = std::abs(px - (x + kHalfWidth));
    // As dx is a double, the slope is not cut to whole pixels.
    const double top = (y - kPoint) + dx * kPoint / kHalfWidth;
    const double bottom = top + 16;
    return py > top && py < bottom;
}

// Turns a scroll bar notification into the new position, for both dialogs with scroll bars. The
// minimum must not exceed the maximum, and codes that move nothing, such as SB_ENDSCROLL, return
// the old position held to the range.
int ScrollPosition(UINT code, UINT thumb, int pos, int minimum, int maximum, int page)
{
    switch (code)
    {
    case SB_LINEUP:
        pos -= 1;
        break;
    case SB_LINEDOWN:
        pos += 1;
        break;
    case SB_PAGEUP:
        pos -= page;
        break;
    case SB_PAGEDOWN:
        pos += page;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The pattern generator's range starts below zero, so the unsigned thumb value is read as
        // a signed one.
        pos = static_cast<int>(thumb);
        break;
    case SB_TOP:
        pos = minimum;
        break;
    case SB_BOTTOM:
        pos = maximum;
        break;
    default:
        break;
    }
    return std::clamp(pos, minimum, maximum);
}

// ---- Hex Selector -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CHexCellWnd, CButton)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

bool CHexCellWnd::HitTest(CPoint pt, int& row, int& column) const
{
    // Client coordinates plus the scroll position give field coordinates, in which the cells have
    // fixed places.
    const int px = pt.x + m_nScrollX, py = pt.y + m_nScrollY;
    for (int r = 0; r < m_nRows; ++r)
        for (int c = 0; c < m_nColumns; ++c)
        {
            // Cells are 14 apart across and 12 down behind a margin of 8, with odd rows moved
            // right by 7: row 1, column 2 has its anchor at 8 + 28 + 7 = 43, 8 + 12 = 20. DrawItem
            // repeats this formula, so change both together.
            const int x = 8 + 14 * c + ((r % 2) ? 7 : 0);
            const int y = 8 + 12 * r;
            if (HexGeometry::Contains(x, y, px, py))
            {
                row = r;
                column = c;
                return true;
            }
        }
    return false;
}

void CHexCellWnd::OnLButtonDown(UINT, CPoint pt)
{
    int r = 0, c = 0;
    if (!m_pCells || !HitTest(pt, r, c))
        return;
    // The row index needs the cell table to have at least m_nRows rows, which the selector dialog
    // sees to when it sizes m_Cells; the column is checked here.
    auto& row = (*m_pCells)[static_cast<size_t>(r)];
    if (static_cast<size_t>(c) < row.size())
        row[static_cast<size_t>(c)] = row[static_cast<size_t>(c)] ? 0 : 1;
    Invalidate();
}

void CHexCellWnd::DrawItem(LPDRAWITEMSTRUCT item)
{
    CDC* dc = CDC::FromHandle(item->hDC);
    const RECT client = item->rcItem;
    dc->FillSolidRect(&client, kWhite);
    for (int r = 0; r < m_nRows; ++r)
        for (int c = 0; c < m_nColumns; ++c)
        {
            // The scroll position is subtracted here where HitTest adds it, so a tap finds the
            // cell that is seen under it.
            POINT pts[6];
            HexGeometry::Corners(8 + 14 * c + ((r % 2) ? 7 : 0) - m_nScrollX, 8 + 12 * r - m_nScrollY, pts);
            // Without a table, or where it is smaller than the set counts, the cells are drawn as
            // empty ones.
            const bool on = m_pCells && static_cast<size_t>(r) < m_pCells->size() &&
                            static_cast<size_t>(c) < (*m_pCells)[static_cast<size_t>(r)].size() &&
                            (*m_pCells)[static_cast<size_t>(r)][static_cast<size_t>(c)];
            DrawPolygon(*dc, pts, 6, kHexGreen, on ? kGrey : kWhite, client);
        }
}

BEGIN_MESSAGE_MAP(CHexSelectorDlg, CDialog)
ON_WM_HSCROLL()
ON_WM_VSCROLL()
END_MESSAGE_MAP()

CHexSelectorDlg::CHexSelectorDlg(CWnd* parent, const PatternCells& pattern, int columns, int rows)
    : CDialog(IDD_MT_HEX_SELECTOR, parent), m_nColumns(columns), m_nRows(rows)
{
    RegisterMapToolsResources();
    // Negative counts are taken as 0, since as size_t they would become huge sizes.
    m_Cells.assign(static_cast<size_t>(std::max(rows, 0)),
                   std::vector<unsigned char>(static_cast<size_t>(std::max(columns, 0)), 0));
    // Copies the part that the pattern and the requested size share; further cells stay 0. The
    // caller's pattern is not touched and takes the result from m_Cells.
    for (int r = 0; r < rows && static_cast<size_t>(r) < pattern.size(); ++r)
        for (int c = 0; c < columns && static_cast<size_t>(c) < pattern[static_cast<size_t>(r)].size(); ++c)
            m_Cells[static_cast<size_t>(r)][static_cast<size_t>(c)] =
                pattern[static_cast<size_t>(r)][static_cast<size_t>(c)];
}

void CHexSelectorDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_HEX_HSCROLL, m_HScroll);
    DDX_Control(pDX, IDC_HEX_VSCROLL, m_VScroll);
    DDX_Control(pDX, IDC_HEX_CELLS, m_CellWnd);
}

BOOL CHexSelectorDlg::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches the scroll bars and the cell window; they
    // have no window to work on before it.
    CDialog::OnInitDialog();
    m_CellWnd.m_nRows = m_nRows;
    m_CellWnd.m_nColumns = m_nColumns;
    // The cell window writes straight into the dialog's table, so m_Cells must outlive it and keep
    // its size.
    m_CellWnd.m_pCells = &m_Cells;
    CRect rc;
    m_CellWnd.GetClientRect(&rc);
    m_HScroll.EnableWindow(m_nColumns * 16 >= rc.Width());
    m_VScroll.EnableWindow(m_nRows * 16 >= rc.Height());
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nPage = 16;
    // The ranges follow the cell spacing, so 10 columns scroll from 0 to 140 and 10 rows from 0 to
    // 120; nMin and nPos are 0 from the initialisation.
    info.nMax = m_nColumns * 14;
    m_HScroll.SetScrollInfo(&info);
    info.nMax = m_nRows * 12;
    m_VScroll.SetScrollInfo(&info);
    m_CellWnd.m_nScrollX = m_CellWnd.m_nScrollY = 0;
    return TRUE;
}

void CHexSelectorDlg::OnHScroll(UINT code, UINT pos, CScrollBar* bar)
{
    // Compares window handles besides pointers, as the bar may arrive as another object for the
    // same window. A null bar is ignored.
    if (bar != &m_HScroll && (!bar || bar->GetSafeHwnd() != m_HScroll.GetSafeHwnd()))
        return;
    // The position is kept in the dialog and copied to the cell window, so the bar, the drawing
    // and the hit test agree. A page is 16 pixels.
    m_nHPos = ScrollPosition(code, pos, m_nHPos, 0, m_nColumns * 14, 16);
    m_HScroll.SetScrollPos(m_nHPos);
    m_CellWnd.m_nScrollX = m_nHPos;
    m_CellWnd.Invalidate();
}

void CHexSelectorDlg::OnVScroll(UINT code, UINT pos, CScrollBar* bar)
{
    if (bar != &m_VScroll && (!bar || bar->GetSafeHwnd() != m_VScroll.GetSafeHwnd()))
        return;
    m_nVPos = ScrollPosition(code, pos, m_nVPos, 0, m_nRows * 12, 16);
    m_VScroll.SetScrollPos(m_nVPos);
    m_CellWnd.m_nScrollY = m_nVPos;
    m_CellWnd.Invalidate();
}

// ---- Pattern cell control ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPatternCtrl, CButton)
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

int CPatternCtrl::Columns() const
{
    // The first row's length stands for all rows: the drawing and the hit test index every row up
    // to it, so no row may be shorter.
    return (m_pPattern && !m_pPattern->empty()) ? static_cast<int>(m_pPattern->front().size()) : 0;
}

int CPatternCtrl::Rows() const
{
    return m_pPattern ? static_cast<int>(m_pPattern->size()) : 0;
}

// Reverses the tiling of DrawItem for square cells: finds the tile under the point, then the cell
// within the tile. False outside the client area, on a grid line or without a pattern.
bool CPatternCtrl::SquareHit(CPoint client, int& row, int& column) const
{
    const int cols = Columns(), rows = Rows();
    if (cols == 0 || rows == 0)
        return false;
    CRect rc;
    GetClientRect(&rc);
    if (!rc.PtInRect(client))
        return false;
    const int W = 16 * cols, H = 16 * rows;
    // Field coordinates; they can be negative, because the scroll range starts below zero.
    const int fx = client.x + m_nHPos, fy = client.y + m_nVPos;
    int lx = 0, ly = 0;
    if (!m_bVertical)
    {
        // Tile rows from the vertical minimum; each row shifted by its offset.
        const int t = (fy - m_nVMin) >= 0 ? (fy - m_nVMin) / H : -((m_nVMin - fy + H - 1) / H);
        // Division rounded down, also for points above the minimum, where plain division would
        // round toward zero and pick the wrong tile. With 2 rows, H is 32 and the minimum -64: fy
        // = 10 gives 74 / 32 = 2, so the tile row starts at y0 = 0.
        const int y0 = m_nVMin + t * H;
        // The same start as in DrawItem. With 2 columns, offset 1 and y0 = 32 it is -64 - 32 + 16
        // = -80, so fx = 20 gives lx = 100 mod 32 = 4, column 0; at y0 = 0 the start is -96 and
        // the same fx falls in column 1.
        const int start = m_nHMin - W + Mod(Mod(m_nOffset, cols) * 16 * Div(y0, H), W);
        lx = Wrap(fx - start, W);
        ly = Wrap(fy - y0, H);
    }
    else
    {
        const int left = m_nHMin - W;
        const int t = (fx - left) >= 0 ? (fx - left) / W : -((left - fx + W - 1) / W);
        const int x0 = left + t * W;
        // Here the tile columns are displaced downwards instead. Subtracting H matches the drawing
        // and makes no difference to the wrapped result.
        const int shift = Mod(m_nOffset * 16 * Div(x0, W), H) - H;
        lx = Wrap(fx - x0, W);
        ly = Wrap(fy - m_nVMin - shift, H);
    }
    // Multiples of 16 are the grid lines, which belong to no cell.
    if (lx % 16 == 0 || ly % 16 == 0)
        return false;
    row = ly / 16;
    column = lx / 16;
    return true;
}

void CPatternCtrl::OnLButtonUp(UINT, CPoint pt)
{
    // The button took the stylus when it went down; give it back before a dialog may open.
    if (::GetCapture() == GetSafeHwnd())
        ::ReleaseCapture();
    if (!m_pPattern)
        return;
    CRect rc;
    GetClientRect(&rc);
    if (!rc.PtInRect(pt))
        return;
    // In square mode a tap flips the cell in the shared table at once; Cancel in the generator
    // still drops it, as that table is itself a copy.
    if (m_bSquareMode)
    {
        int r = 0, c = 0;
        if (SquareHit(pt, r, c))
        {
            auto& cell = (*m_pPattern)[static_cast<size_t>(r)][static_cast<size_t>(c)];
            cell = cell ? 0 : 1;
            Invalidate();
        }
        return;
    }
    // In hexagon mode a tap anywhere in the control edits the whole pattern, whichever tile was
    // hit.
    CHexSelectorDlg dlg(GetParent(), *m_pPattern, Columns(), Rows());
    if (dlg.DoModal() == IDOK)
    {
        // Rows are copied into the existing table, so the pointer to it stays valid and its height
        // stays the same.
        for (size_t r = 0; r < m_pPattern->size() && r < dlg.m_Cells.size(); ++r)
            (*m_pPattern)[r] = dlg.m_Cells[r];
        Invalidate();
    }
}

// Takes client coordinates, with the scroll position already subtracted. Only set cells are
// filled; empty ones show the white that DrawItem laid down.
void CPatternCtrl::DrawSquareTile(CDC& dc, int x, int y, bool origin, const RECT& client) const
{
    const int cols = Columns(), rows = Rows();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if ((*m_pPattern)[static_cast<size_t>(r)][static_cast<size_t>(c)])
            {
                RECT cell{x + 16 * c, y + 16 * r, x + 16 * c + 16, y + 16 * r + 16};
                RECT clipped;
                if (IntersectRect(&clipped, &cell, &client))
                    dc.FillSolidRect(&clipped, origin ? kBlack : kLightGrey);
            }
    // The lines come after the fills, which would cover them, and the border comes last so that it
    // lies over the grid colour.
    const COLORREF grid = origin ? kCrimson : kGridGreen;
    for (int c = 0; c <= cols; ++c)
        DrawLine(dc, {x + 16 * c, y}, {x + 16 * c, y + 16 * rows}, grid, client);
    for (int r = 0; r <= rows; ++r)
        DrawLine(dc, {x, y + 16 * r}, {x + 16 * cols, y + 16 * r}, grid, client);
    DrawLine(dc, {x, y}, {x + 16 * cols, y}, m_BorderColour, client);
    DrawLine(dc, {x, y + 16 * rows}, {x + 16 * cols, y + 16 * rows}, m_BorderColour, client);
    DrawLine(dc, {x, y}, {x, y + 16 * rows}, m_BorderColour, client);
    DrawLine(dc, {x + 16 * cols, y}, {x + 16 * cols, y + 16 * rows}, m_BorderColour, client);
}

// Draws one tile from its upper left anchor, in client coordinates. oddRowsRight tells which rows
// are moved half a cell right: the odd ones when true, the even ones when false.
void CPatternCtrl::DrawHexTile(CDC& dc, int x, int y, bool oddRowsRight, bool origin,
                               const RECT& client) const
{
    const int cols = Columns(), rows = Rows();
    // With oddRowsRight set, row 1, column 2 lies at x + 28 + 7 and row 0, column 2 at x + 28;
    // with it clear the 7 goes to row 0.
    auto anchorX = [&](int r, int c) { return x + 14 * c + ((((r % 2) == 1) == oddRowsRight) ? 7 : 0); };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
        {
            POINT pts[6];
            HexGeometry::Corners(anchorX(r, c), y + 12 * r, pts);
            const bool on = (*m_pPattern)[static_cast<size_t>(r)][static_cast<size_t>(c)] != 0;
            DrawPolygon(dc, pts, 6, origin ? kCrimson : kHexGreen, on ? (origin ? kBlack : kGrey) : kWhite,
                        client);
        }
    // The tile's border follows its outer cells: the upper edges of the first row, the lower
    // edges of the last row and the outer sides of every row (zig-zag on the left and right).
    for (int c = 0; c < cols; ++c)
    {
        POINT top[6], bottom[6];
        HexGeometry::Corners(anchorX(0, c), y, top);
        HexGeometry::Corners(anchorX(rows - 1, c), y + 12 * (rows - 1), bottom);
        DrawLine(dc, top[0], top[1], m_BorderColour, client);
        DrawLine(dc, top[1], top[2], m_BorderColour, client);
        DrawLine(dc, bottom[5], bottom[4], m_BorderColour, client);
        DrawLine(dc, bottom[4], bottom[3], m_BorderColour, client);
    }
    for (int r = 0; r < rows; ++r)
    {
        POINT left[6], right[6];
        HexGeometry::Corners(anchorX(r, 0), y + 12 * r, left);
        HexGeometry::Corners(anchorX(r, cols - 1), y + 12 * r, right);
        DrawLine(dc, left[0], left[5], m_BorderColour, client);
        DrawLine(dc, right[2], right[3], m_BorderColour, client);
        // Joins the lower side corner of this row to the upper side corner of the next, which lies
        // half a cell to one side; the last row has no next one to join.
        if (r + 1 < rows)
        {
            POINT nextLeft[6], nextRight[6];
            HexGeometry::Corners(anchorX(r + 1, 0), y + 12 * (r + 1), nextLeft);
            HexGeometry::Corners(anchorX(r + 1, cols - 1), y + 12 * (r + 1), nextRight);
            DrawLine(dc, left[5], nextLeft[0], m_BorderColour, client);
            DrawLine(dc, right[3], nextRight[2], m_BorderColour, client);
        }
    }
}

// Lays tiles over the client area in one of four ways, by cell shape and direction. Loop variables
// are field coordinates, and the scroll position is subtracted only when a tile is drawn.
void CPatternCtrl::DrawItem(LPDRAWITEMSTRUCT item)
{
    CDC* dc = CDC::FromHandle(item->hDC);
    const RECT client = item->rcItem;
    dc->FillSolidRect(&client, kWhite);
    const int cols = Columns(), rows = Rows();
    if (cols == 0 || rows == 0)
        return;
    const int cw = client.right - client.left, ch = client.bottom - client.top;
    bool originDone = false;
    // Picks the first tile, in drawing order, whose field position is at least 1 both ways, and
    // then no other. It keeps state, so it must be asked once per tile and in drawing order.
    auto isOrigin = [&](int fx, int fy)
    {
        if (!originDone && fx >= 1 && fy >= 1)
        {
            originDone = true;
            return true;
        }
        return false;
    };
    if (m_bSquareMode)
    {
        const int W = 16 * cols, H = 16 * rows;
        // The minimum is -32 per row and H is 16 per row, so the tile rows start two tiles above
        // zero and one of them begins exactly at 0.
        for (int y = m_nVMin; y < ch + H + m_nVPos; y += H)
        {
            if (!m_bVertical)
            {
                // Each tile row is displaced by the offset times its number, in whole cells. With
                // 4 columns and offset 1, W is 64: the row at y = H starts 16 further right, the
                // one at 4 x H is back in line. Starting W to the left keeps the left side
                // covered. SquareHit uses the same sum.
                const int start = m_nHMin - W + Mod(Mod(m_nOffset, cols) * 16 * Div(y, H), W);
                for (int x = start; x < cw + m_nHPos; x += W)
                    DrawSquareTile(*dc, x - m_nHPos, y - m_nVPos, isOrigin(x, y), client);
            }
            else
                for (int x = m_nHMin - W; x < cw + m_nHPos; x += W)
                {
                    // The column's displacement can push its tiles down, so it starts one tile
                    // higher to leave no gap at the top.
                    const int ty = y + Mod(m_nOffset * 16 * Div(x, W), H) - H;
                    DrawSquareTile(*dc, x - m_nHPos, ty - m_nVPos, isOrigin(x, ty), client);
                }
        }
        return;
    }
    // W + 7 is the tile spacing, 14 per column, and H is 12 per row because hexagon rows
    // interlock.
    const int W = 14 * cols - 7, H = 12 * rows;
    if (!m_bVertical)
    {
        // Tile row number for the displacement. It starts at -2 for every height, since -32 over
        // 12 is cut toward zero, so the third tile row is the one without displacement.
        int t = Div(m_nVMin, H);
        bool flip = false;
        for (int y = m_nVMin; y < ch + H + m_nVPos; y += H, ++t)
        {
            // With 4 columns and offset 1 the spacing is 56, and tile row 1 starts 14 further
            // left, row 2 28 further left.
            const int start = m_nHMin - Mod(Mod(m_nOffset, cols) * 14 * t, W + 7);
            // Even row counts shift the odd rows of every tile; with odd counts the first tile row
            // shifts its even rows and the choice alternates from tile row to tile row.
            const bool oddRowsRight = (rows % 2 == 0) ? true : flip;
            for (int x = start; x < cw + m_nHPos; x += W + 7)
                DrawHexTile(*dc, x - m_nHPos, y - m_nVPos, oddRowsRight, isOrigin(x, y), client);
            // With 3 rows, one tile's rows lie right, left, right and the next tile's left, right,
            // left, so the stagger carries on across the seam.
            if (rows % 2 == 1)
                flip = !flip;
        }
        return;
    }
    // A tile to the right sits lower by the offset in rows, taken modulo the height: 3 rows with
    // offset 4 step down one row, 12 pixels.
    const int TW = 14 * cols, shift = 12 * Mod(m_nOffset, rows);
    // A step of an odd number of rows puts odd rows beside even ones, so the neighbour has to swap
    // which rows lie to the right. An odd height does the same between tiles one above the other.
    const bool flipRight = Mod(m_nOffset, rows) % 2 == 1;
    const bool flipDown = rows % 2 == 1;
    // First pass: tile rows downwards, tiles to the right stepping down by the shift.
    bool rowStart = true;
    for (int y = m_nVMin - H; y < ch + H + m_nVPos; y += H)
    {
        bool odd = rowStart;
        // The flag restarts from rowStart in each tile row and changes along it, while rowStart
        // itself changes from tile row to tile row.
        for (int x = m_nHMin - TW, ty = y; x < cw + m_nHPos; x += TW, ty += shift)
        {
            DrawHexTile(*dc, x - m_nHPos, ty - m_nVPos, odd, isOrigin(x, ty), client);
            if (flipRight)
                odd = !odd;
        }
        if (flipDown)
            rowStart = !rowStart;
    }
    // Second pass: columns going upwards to cover the top of the field, other colours.
    bool colStart = flipDown ? false : true;
    // y0 follows the first pass's first tile row as it steps down to the right, leaving a growing
    // wedge above it.
    for (int x = m_nHMin - TW, y0 = m_nVMin - H; x < cw + m_nHPos; x += TW, y0 += shift)
    {
        // Each column starts one tile above the first pass's first row.
        bool odd = colStart;
        // Goes up until a tile would end at or above m_nVMin - H. The first column draws nothing,
        // and with no step between the columns the whole pass draws nothing.
        for (int y = y0 - H; y + H > m_nVMin - H; y -= H)
        {
            // Passes false for the origin, as that tile was already sought in the first pass.
            DrawHexTile(*dc, x - m_nHPos, y - m_nVPos, odd, false, client);
            if (flipDown)
                odd = !odd;
        }
        if (flipRight)
            colStart = !colStart;
    }
}

// ---- Pattern Generator ---------------------------------------------------------------------

// The largest width and height the lists offer (offsets go to one less). A typed value is held to
// the lists' range: every keystroke rebuilds width x height cells, the scroll ranges are 32 x the
// size, the tiling multiplies the offset, and the rule keeps all three in 16 bits.
static constexpr int kMaxPatternSize = 30;

BEGIN_MESSAGE_MAP(CPatternGeneratorDlg, CDialog)
ON_BN_CLICKED(IDC_PG_VERTICAL, &CPatternGeneratorDlg::OnVertical)
ON_BN_CLICKED(IDC_PG_HORIZONTAL, &CPatternGeneratorDlg::OnHorizontal)
ON_CBN_EDITCHANGE(IDC_PG_OFFSET, &CPatternGeneratorDlg::OnOffsetEdit)
ON_CBN_SELCHANGE(IDC_PG_OFFSET, &CPatternGeneratorDlg::OnOffsetSelect)
ON_CBN_EDITCHANGE(IDC_PG_WIDTH, &CPatternGeneratorDlg::OnWidthEdit)
ON_CBN_SELCHANGE(IDC_PG_WIDTH, &CPatternGeneratorDlg::OnWidthSelect)
ON_CBN_EDITUPDATE(IDC_PG_HEIGHT, &CPatternGeneratorDlg::OnHeightEdit)
ON_CBN_SELCHANGE(IDC_PG_HEIGHT, &CPatternGeneratorDlg::OnHeightSelect)
ON_WM_HSCROLL()
ON_WM_VSCROLL()
END_MESSAGE_MAP()

CPatternGeneratorDlg::CPatternGeneratorDlg(CWnd* parent) : CDialog(IDD_MT_PATTERN_GENERATOR, parent)
{
    RegisterMapToolsResources();
}

void CPatternGeneratorDlg::RebuildPattern()
{
    // Cells are kept while the size matches the table, so a pattern handed in survives opening.
    // Any change of size starts over with empty cells.
    if (m_Cells.empty() || m_Cells.size() != static_cast<size_t>(m_nHeight) ||
        m_Cells.front().size() != static_cast<size_t>(m_nWidth))
        m_Cells.assign(static_cast<size_t>(m_nHeight),
                       std::vector<unsigned char>(static_cast<size_t>(m_nWidth), 0));
}

BOOL CPatternGeneratorDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The controls must be attached before the lists are filled and before SetupScrollBars reads
    // the pattern's client size.
    m_Pattern.SubclassDlgItem(IDC_PG_PATTERN, this);
    m_WidthCombo.SubclassDlgItem(IDC_PG_WIDTH, this);
    m_OffsetCombo.SubclassDlgItem(IDC_PG_OFFSET, this);
    m_HeightCombo.SubclassDlgItem(IDC_PG_HEIGHT, this);
    m_HScroll.SubclassDlgItem(IDC_PG_HSCROLL, this);
    m_VScroll.SubclassDlgItem(IDC_PG_VSCROLL, this);
    CString item;
    for (int i = 1; i <= kMaxPatternSize; ++i)
    {
        item.Format(L"%i", i);
        m_HeightCombo.AddString(item);
        m_WidthCombo.AddString(item);
    }
    for (int i = 0; i < kMaxPatternSize; ++i)
    {
        item.Format(L"%i", i);
        m_OffsetCombo.AddString(item);
    }
    // At least one row and column, as the table and the list index (size less 1) need it. A size
    // above the lists' range is not cut here; it just selects no item.
    m_nWidth = std::max(m_nWidth, 1);
    m_nHeight = std::max(m_nHeight, 1);
    CheckDlgButton(IDC_PG_VERTICAL, m_bVertical ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_PG_HORIZONTAL, m_bVertical ? BST_UNCHECKED : BST_CHECKED);
    m_HeightCombo.SetCurSel(m_nHeight - 1);
    m_WidthCombo.SetCurSel(m_nWidth - 1);
    m_OffsetCombo.SetCurSel(m_nOffset);
    SetupScrollBars();
    RebuildPattern();
    m_Pattern.m_bSquareMode = m_bSquareMode;
    // Points at the vector itself, so it stays valid when RebuildPattern assigns new contents.
    m_Pattern.m_pPattern = &m_Cells;
    m_Pattern.m_bVertical = m_bVertical;
    m_Pattern.m_BorderColour = RGB(0, 0, 0);
    UpdateControl();
    return TRUE;
}

// Fits the bars and the control's field to the present size and scrolls back to 0. The range is 32
// pixels per cell to either side, two square tiles: a width of 2 gives -64 to 64.
void CPatternGeneratorDlg::SetupScrollBars()
{
    CRect rc;
    m_Pattern.GetClientRect(&rc);
    m_HScroll.EnableWindow(m_nWidth * 64 > rc.Width());
    m_VScroll.EnableWindow(m_nHeight * 64 >= rc.Height());
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nPage = 16;
    info.nMin = -32 * m_nWidth;
    info.nMax = 32 * m_nWidth;
    m_HScroll.SetScrollInfo(&info);
    info.nMin = -32 * m_nHeight;
    info.nMax = 32 * m_nHeight;
    m_VScroll.SetScrollInfo(&info);
    // The minimums are also where DrawItem and SquareHit start the tiling, so they must change
    // along with the bars.
    m_Pattern.m_nHMin = -32 * m_nWidth;
    m_Pattern.m_nHMax = 32 * m_nWidth;
    m_Pattern.m_nVMin = -32 * m_nHeight;
    m_Pattern.m_nVMax = 32 * m_nHeight;
    m_Pattern.m_nHPos = m_Pattern.m_nVPos = 0;
}

// Hands the offset and direction over and repaints; the cells need no handing over, as the control
// reads them through its pointer.
void CPatternGeneratorDlg::UpdateControl()
{
    m_Pattern.m_nOffset = m_nOffset;
    m_Pattern.m_bVertical = m_bVertical;
    m_Pattern.Invalidate();
}

void CPatternGeneratorDlg::OnVertical()
{
    m_bVertical = true;
    UpdateControl();
}

void CPatternGeneratorDlg::OnHorizontal()
{
    m_bVertical = false;
    UpdateControl();
}

namespace
{
// The number typed into an editable combo box, held to [low, high]; a value outside shows as the
// bound's item of the list.
int TypedNumber(CComboBox& combo, int low, int high, int firstItem)
{
    CString text;
    combo.GetWindowText(text);
    // A number too long for a long comes back as its bound, which the clamp handles too.
    const long typed = std::wcstol(text, nullptr, 10);
    // With a range of 1 to 30, 45 becomes 30, and an emptied box, read as 0, becomes 1.
    const int value = static_cast<int>(std::clamp<long>(typed, low, high));
    // Text within the range is left alone so that typing can go on. SetCurSel sends no
    // CBN_SELCHANGE, so the correction does not call the handlers again.
    if (value != typed)
        combo.SetCurSel(value - firstItem);
    return value;
}
} // namespace

// Must follow every change of width or height: until RebuildPattern has run, the table still has
// the old size.
void CPatternGeneratorDlg::SizeChanged()
{
    SetupScrollBars();
    RebuildPattern();
    UpdateControl();
}

void CPatternGeneratorDlg::OnOffsetEdit()
{
    // The offset may exceed the pattern's width or height; the tiling reduces it by a remainder.
    m_nOffset = TypedNumber(m_OffsetCombo, 0, kMaxPatternSize - 1, 0);
    SetupScrollBars();
    UpdateControl();
}

void CPatternGeneratorDlg::OnOffsetSelect()
{
    // Reads the selection and not the text, because the edit box still shows the old text when
    // CBN_SELCHANGE arrives. The list starts at 0, so the index is the offset; no selection (-1)
    // counts as 0.
    m_nOffset = std::max(m_OffsetCombo.GetCurSel(), 0);
    SetupScrollBars();
    UpdateControl();
}

void CPatternGeneratorDlg::OnWidthEdit()
{
    m_nWidth = TypedNumber(m_WidthCombo, 1, kMaxPatternSize, 1);
    SizeChanged();
}

void CPatternGeneratorDlg::OnWidthSelect()
{
    // The size lists start at 1, hence the added 1; no selection gives 1.
    m_nWidth = std::max(m_WidthCombo.GetCurSel(), 0) + 1;
    SizeChanged();
}

void CPatternGeneratorDlg::OnHeightEdit()
{
    m_nHeight = TypedNumber(m_HeightCombo, 1, kMaxPatternSize, 1);
    SizeChanged();
}

void CPatternGeneratorDlg::OnHeightSelect()
{
    m_nHeight = std::max(m_HeightCombo.GetCurSel(), 0) + 1;
    SizeChanged();
}

void CPatternGeneratorDlg::OnHScroll(UINT code, UINT pos, CScrollBar*)
{
    // The control itself holds the position, so that drawing and hit test use it directly. A page
    // of 16 is one square cell.
    m_Pattern.m_nHPos =
        ScrollPosition(code, pos, m_Pattern.m_nHPos, m_Pattern.m_nHMin, m_Pattern.m_nHMax, 16);
    m_HScroll.SetScrollPos(m_Pattern.m_nHPos);
    m_Pattern.Invalidate();
}

void CPatternGeneratorDlg::OnVScroll(UINT code, UINT pos, CScrollBar*)
{
    m_Pattern.m_nVPos =
        ScrollPosition(code, pos, m_Pattern.m_nVPos, m_Pattern.m_nVMin, m_Pattern.m_nVMax, 16);
    m_VScroll.SetScrollPos(m_Pattern.m_nVPos);
    m_Pattern.Invalidate();
}

// ---- Point Layout --------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPointLayoutDlg, CDialog)
ON_BN_CLICKED(IDC_PL_ICON, &CPointLayoutDlg::OnIcon)
ON_BN_CLICKED(IDC_PL_SET_PATTERN, &CPointLayoutDlg::OnSetPattern)
END_MESSAGE_MAP()

CPointLayoutDlg::CPointLayoutDlg(CWnd* parent)
    : CDialog(IDD_MT_POINT_LAYOUT, parent), m_pNewRule(new CGridRule())
{
    RegisterMapToolsResources();
    // Works on a new rule unless m_pRule is pointed at another one before the dialog is opened.
    m_pRule = m_pNewRule;
}

CPointLayoutDlg::~CPointLayoutDlg()
{
    // Frees the new rule if nobody took it; after TakeNewRule the pointer is null and this does
    // nothing.
    delete m_pNewRule;
}

// Passes ownership of the new rule to the caller; null when an existing rule was edited, and also
// on a second call. It does not look at how the dialog ended, and as it clears m_pRule the dialog
// cannot be opened again afterwards.
CGridRule* CPointLayoutDlg::TakeNewRule()
{
    if (m_bEditing || m_pRule != m_pNewRule)
        return nullptr;
    CGridRule* rule = m_pNewRule;
    m_pNewRule = nullptr;
    m_pRule = nullptr;
    return rule;
}

void CPointLayoutDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_PL_LABEL, m_strLabel);
    // The radio indexes are stored in the rule as its placement and type numbers, so the order of
    // the buttons in the dialog must match those numbers.
    DDX_Radio(pDX, IDC_PL_CENTERED, m_nPlacement);
    DDX_Radio(pDX, IDC_PL_TILED, m_nDistribution);
    DDX_Check(pDX, IDC_PL_IGNORE, m_nIgnoreWeights);
    DDX_Text(pDX, IDC_PL_PERCENT, m_nPercent);
    // A percent of 0 leaves no room to spread: unaligned and random way points sit at the centre.
    DDV_MinMaxInt(pDX, m_nPercent, 0, 100);
    DDX_Text(pDX, IDC_PL_EVERY, m_nEvery);
    DDV_MinMaxInt(pDX, m_nEvery, 0, 2147483647);
    DDX_CBString(pDX, IDC_PL_WEIGHT, m_strWeight);
}

BOOL CPointLayoutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* weight = static_cast<CComboBox*>(GetDlgItem(IDC_PL_WEIGHT));
    CString item;
    for (int i = 1; i <= 29; ++i)
    {
        item.Format(L"%i", i);
        weight->AddString(item);
    }
    // The dialog edits a copy of the rule (Symbol and Set Pattern included): OK puts it back,
    // Cancel leaves the rule as it was.
    m_Working = *m_pRule;
    // A reference to the working copy, so the changes below do not reach the rule itself.
    CGridRule& rule = m_Working;
    // The first rule of a list gets the defaults below: a pattern of 2 x 2 with only the lower
    // right cell set, which is one cell in four.
    if (!m_pRules || m_pRules->empty())
    {
        CString label;
        label.LoadString(IDS_MT_WAYPOINT_LABEL);
        rule.m_strDescription = label;
        rule.m_nIcon = 0;
        rule.m_nWeight = 1;
        rule.m_bIgnoreWeight = false;
        rule.m_nType = CGridRule::TypePattern;
        rule.m_nEvery = 1;
        rule.m_nPlacement = CGridRule::PlaceCentered;
        rule.m_nPercent = 100;
        rule.m_nPatternWidth = 2;
        rule.m_nPatternHeight = 2;
        rule.m_nPatternOffset = 0;
        rule.m_nPatternOrientation = 0;
        rule.m_Rows = {{0, 0}, {0, 1}};
    }
    else if (!m_bEditing)
    {
        // A further new rule starts as a copy of the list's first one.
        const CGridRule& first = *m_pRules->front();
        rule = first;
        // Every row takes the first row's length.
        const size_t width = first.m_Rows.empty() ? 0 : first.m_Rows.front().size();
        // The pattern control takes its width from the first row and indexes all rows by it, so a
        // shorter row would be read past its end.
        for (auto& row : rule.m_Rows)
            row.resize(width, 0);
    }
    m_strLabel = rule.m_strDescription;
    m_nPlacement = rule.m_nPlacement;
    m_nDistribution = rule.m_nType;
    m_nIgnoreWeights = rule.m_bIgnoreWeight ? 1 : 0;
    m_nPercent = CGridRule::ClampPercent(rule.m_nPercent);
    m_nEvery = rule.m_nEvery;
    m_strWeight.Empty();
    // Only whole degrees count: 0.5 and 360 pass as not turned, 45 as turned.
    const int whole = static_cast<int>(m_dGridAngle);
    if (m_nGridType == 1 || whole % 360 != 0)
    {
        // On a hexagon or turned grid the choice falls back to the first button, whatever the rule
        // had, and unaligned placement cannot be picked.
        m_nPlacement = 0;
        GetDlgItem(IDC_PL_UNALIGNED)->EnableWindow(FALSE);
    }
    UpdateData(FALSE);
    // Done after UpdateData, whose exchange also writes to this box. A weight outside 1 to 29
    // leaves it blank, and OnOK then asks for a number.
    weight->SetCurSel(-1);
    weight->SetWindowText(L"");
    if (rule.m_nWeight >= 1 && rule.m_nWeight <= 29)
        weight->SetCurSel(rule.m_nWeight - 1);
    ShowIcon();
    return TRUE;
}

void CPointLayoutDlg::ShowIcon(bool picked)
{
    auto* button = static_cast<CButton*>(GetDlgItem(IDC_PL_ICON));
    CString text;
    text.LoadString(IDS_MT_SYMBOL);
    button->SetWindowText(text);
    // Throws if the program has not installed the symbol hooks. Without any symbols the button is
    // disabled and keeps its text.
    const int count = MT_HOOK(symbolCount)();
    if (count <= 0)
    {
        button->EnableWindow(FALSE);
        return;
    }
    // On opening, the first rule ever made shows the first image; once a symbol is picked the
    // button shows the rule's own.
    int index = (picked || (m_pRules && !m_pRules->empty())) ? m_Working.m_nIcon : 0;
    // An index without an image shows the first one; the number stored in the rule stays as it is.
    if (index < 0 || index >= count)
        index = 0;
    button->SetIcon(MT_HOOK(symbolIcon)(index));
}

void CPointLayoutDlg::OnIcon()
{
    // Select Symbol opens on the rule's symbol, over this dialog.
    int symbol = m_Working.m_nIcon;
    // The symbol goes in as the one to open on and comes out as the choice; it is stored only on
    // OK.
    if (MT_HOOK(selectSymbol)(this, symbol))
        m_Working.m_nIcon = symbol;
    ShowIcon(true);
}

void CPointLayoutDlg::OnSetPattern()
{
    CPatternGeneratorDlg dlg(this);
    dlg.m_nOffset = m_Working.m_nPatternOffset;
    dlg.m_nWidth = m_Working.m_nPatternWidth;
    dlg.m_nHeight = m_Working.m_nPatternHeight;
    // Orientation 0 means vertical and 1 horizontal, here and when the result is stored below.
    dlg.m_bVertical = m_Working.m_nPatternOrientation == 0;
    dlg.m_bSquareMode = m_nGridType != 1;
    dlg.m_Cells = m_Working.m_Rows;
    if (dlg.DoModal() != IDOK)
        return;
    // Size and cells are stored together, since the width and height must keep matching the rows.
    // The casts fit: the lists and typed values stop at 30.
    m_Working.m_nPatternOffset = static_cast<short>(dlg.m_nOffset);
    m_Working.m_nPatternWidth = static_cast<short>(dlg.m_nWidth);
    m_Working.m_nPatternHeight = static_cast<short>(dlg.m_nHeight);
    m_Working.m_nPatternOrientation = dlg.m_bVertical ? 0 : 1;
    m_Working.m_Rows = dlg.m_Cells;
}

void CPointLayoutDlg::OnOK()
{
    // Fails when a number cannot be read or is out of range; the exchange has then told the user
    // and the dialog stays open.
    if (!UpdateData(TRUE))
        return;
    auto* weightCombo = static_cast<CComboBox*>(GetDlgItem(IDC_PL_WEIGHT));
    int weight = 0;
    // The list starts at 1, so the index plus 1 is the weight; other weights are read from the
    // typed text.
    const int sel = weightCombo->GetCurSel();
    if (sel >= 0)
        weight = sel + 1;
    else
    {
        wchar_t* end = nullptr;
        const CString text = CString(m_strWeight).Trim();
        const long v = std::wcstol(text, &end, 10);
        // The whole text must be a number that fits a short: "-5" is taken, "12a", "40000" and an
        // empty box are refused. This comes before anything is stored, so a refusal leaves the
        // working copy as it was.
        if (text.IsEmpty() || !end || *end != L'\0' || v < -32768 || v > 32767)
        {
            CString msg;
            msg.LoadString(IDS_MT_WEIGHT_INTEGER);
            ShowMessage(msg, MB_OK);
            return;
        }
        weight = static_cast<int>(v);
    }
    CGridRule& rule = m_Working;
    rule.m_nType = static_cast<short>(m_nDistribution);
    // The field accepts more than a short can hold, so 40000 is stored as 32767 instead of
    // wrapping to a negative number.
    rule.m_nEvery = static_cast<short>(std::min(m_nEvery, 32767));
    rule.m_nPercent = CGridRule::ClampPercent(m_nPercent);
    rule.m_nPlacement = static_cast<short>(m_nPlacement);
    rule.m_strDescription = m_strLabel;
    rule.m_nWeight = static_cast<short>(weight);
    rule.m_bIgnoreWeight = m_nIgnoreWeights != 0;
    *m_pRule = m_Working;
    // Closes directly, because CDialog::OnOK would run the data exchange a second time.
    EndDialog(IDOK);
}
