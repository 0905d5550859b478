/*
 * Draws a theme's legend into a memory bitmap and turns taps on it into changes of the theme.
 * SetTheme measures with Layout and draws with DrawPicture, which also records a hit rectangle for
 * each row it draws; OnPaint merely copies the bitmap. OnLButtonDown looks the tap up in those
 * rectangles and pages, recolours a class, opens the class menu or starts the Legend Editor.
 * Changes end in ThemeChanged, which rebuilds or redraws the picture and raises a hint. The hit
 * items point into the theme's classes, so they must be rebuilt whenever the classes change.
 */
#include "basemapui/CLegendWnd.h"

#include "basemapui/BasemapHost.h"
#include "basemapui/BasemapUiServices.h"
#include "basemapui/CLegendEditorDlg.h"
#include "basemapui/CTheme.h"
#include "res/BasemapUiRes.h"

#include "basemap/CBasemap.h"
#include "basemap/CVectorLayer.h"
#include "foundation/MessageDialogs.h"
#include "res/BasemapRes.h"
#include "foundation/CColorButton.h"

#include "ui/GdiApi.h"
#include "ui/Menu.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cmath>

BEGIN_MESSAGE_MAP(CLegendWnd, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

namespace
{
// Keeps the first (n - 1) characters and appends "..." when the text is longer than n.
CString Shorten(const CString& text, int n)
{
    if (text.GetLength() <= n)
        return text;
    return text.Left(n - 1) + L"...";
}

// DT_NOPREFIX keeps an ampersand in a field name or value from becoming an underline, and
// DT_BOTTOM works only together with DT_SINGLELINE.
constexpr UINT kTextFormat = DT_BOTTOM | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX;
} // namespace

// Draws around the centre (x, y) with the pen and brush already selected in the DC; styles without
// a case of their own become squares.
void DrawLegendSymbol(CDC* dc, int style, int x, int y, int r)
{
    switch (style)
    {
    case 33:
    case 39:
    {
        const POINT p[] = {{x, y - r}, {x - r, y}, {x, y + r}, {x + r, y}};
        dc->Polygon(p, 4);
        break;
    }
    case 36:
    case 42:
    case 45:
    {
        const POINT p[] = {{x, y - r}, {x - r, y + r + 1}, {x + r + 1, y + r + 1}};
        dc->Polygon(p, 3);
        break;
    }
    case 37:
    case 43:
    {
        const POINT p[] = {{x + r + 1, y - r}, {x - r, y - r}, {x, y + r + 1}};
        dc->Polygon(p, 3);
        break;
    }
    case 34:
    case 40:
    case 46:
        // Ellipse and Rectangle leave out the right and bottom edges, hence the 1 added: with x =
        // 10 and r = 5 the shape covers pixels 5 to 15, centred on 10.
        dc->Ellipse(x - r, y - r, x + r + 1, y + r + 1);
        break;
    default:
        dc->Rectangle(x - r, y - r, x + r + 1, y + r + 1);
        break;
    }
}

CLegendWnd::CLegendWnd()
{
    m_pOwnerWnd = this;
}

CLegendWnd::~CLegendWnd()
{
    Release();
}

// Frees the picture; a second call finds no DC and does nothing. Font and bitmap are selected out
// of the DC before they are deleted, because GDI objects must not be deleted while a DC still
// holds them.
void CLegendWnd::Release()
{
    if (!m_pMemDC)
        return;
    if (m_pOldFont)
        m_pMemDC->SelectObject(m_pOldFont);
    m_pMemDC->SelectStockObject(WHITE_BRUSH);
    m_pMemDC->SelectStockObject(BLACK_PEN);
    if (m_pOldBitmap)
        m_pMemDC->SelectObject(m_pOldBitmap);
    m_pOldFont = nullptr;
    m_pOldBitmap = nullptr;
    m_Bitmap.DeleteObject();
    m_Font.DeleteObject();
    delete m_pMemDC;
    m_pMemDC = nullptr;
}

// A null layer, or one whose theme is not a CTheme, gives an empty legend.
void CLegendWnd::SetLayer(CVectorLayer* layer)
{
    CTheme* theme = layer ? dynamic_cast<CTheme*>(&layer->GetTheme()) : nullptr;
    SetTheme(theme, layer);
}

// Starts over on the first page. Release has to come before Layout, which creates a new DC without
// looking for an old one. The window is not invalidated here; Refresh does that.
void CLegendWnd::SetTheme(CTheme* theme, CVectorLayer* layer)
{
    m_HitItems.clear();
    m_pLayer = layer;
    m_pTheme = theme;
    m_nPage = 0;
    Release();
    if (!m_pTheme)
        return;
    Layout();
    DrawPicture();
}

// Redraws at the present size and page count, so it suits a new colour or page but not changed
// classes. The hit items are emptied first because drawing appends to them.
void CLegendWnd::Refresh()
{
    if (!m_pTheme || !m_pMemDC)
        return;
    m_HitItems.clear();
    DrawPicture();
    if (m_hWnd)
        Invalidate(FALSE);
}

// Paints over the legend on the window only; the memory picture stays, and the next OnPaint brings
// it back.
void CLegendWnd::Clear()
{
    if (!m_hWnd)
        return;
    CDC* dc = GetDC();
    if (!dc)
        return;
    dc->FillSolidRect(&m_rcLegend, ::GetSysColor(COLOR_STATIC));
    ReleaseDC(dc);
}

CString CLegendWnd::FormatRangeNumber(double x)
{
    const double fraction = std::fabs(x - std::trunc(x));
    const double a = std::fabs(x);
    const bool inside = a > 0.1 && a < 100000.0;
    CString s;
    if (fraction >= 0.01)
        s.Format(inside ? L"%.2f" : L"%.2G", x);
    else
        s.Format(inside ? L"%.0f" : L"%.0G", x);
    return s;
}

// Needs a theme. Layout measures these same strings and DrawPicture draws them, which keeps the
// width right for both titles.
void CLegendWnd::MakeTitles(CString& title1, CString& title2) const
{
    title1.LoadString(IDS_LEG_FEATURE);
    title2.LoadString(IDS_LEG_ATTRIBUTE);
    title1 += Shorten(m_pTheme->GetFeatureName(), 12);
    title2 += L" (" + Shorten(m_pTheme->GetFieldName(), 10) + L")";
    title1.MakeUpper();
    title2.MakeUpper();
}

// Gives the row's text for measuring and for drawing alike; a change made here reaches both.
CString CLegendWnd::ClassText(const CThemeClass& c) const
{
    if (m_pTheme->GetValueKind() != THEME_VALUE_NUMBER)
        return c.GetShortValue(14);
    return FormatRangeNumber(c.m_dLow) + L" - " + FormatRangeNumber(c.m_dHigh);
}

// Gives a half-open range: first is on the page, last is one past its end.
void CLegendWnd::GetPageClasses(int page, int& first, int& last) const
{
    const int count = m_pTheme ? m_pTheme->GetClassCount() : 0;
    if (m_nPageCount <= 1)
    {
        first = 0;
        last = count;
        return;
    }
    // Every page but the last shows rows-per-page classes, so that every class lies on exactly
    // one page.
    first = std::min(page * m_nRowsPerPage, count);
    // With 10 rows per page and 12 classes, page 0 gives 0 to 10 and page 1 gives 10 to 12; the
    // outer limit stops the short last page at the count.
    last = std::min(first + m_nRowsPerPage, count);
}

// Creates the DC, font and bitmap and works out width, height and page count. On failure it undoes
// what it made and leaves m_pMemDC null, which the drawing methods and OnPaint take as nothing to
// show.
void CLegendWnd::Layout()
{
    CDC* windowDC = m_hWnd ? GetDC() : nullptr;
    m_pMemDC = new CDC;
    if (!m_pMemDC->CreateCompatibleDC(windowDC))
    {
        if (windowDC)
            ReleaseDC(windowDC);
        delete m_pMemDC;
        m_pMemDC = nullptr;
        return;
    }
    // The font is selected before anything is measured, since text extents depend on it.
    m_Font.CreateFont(-10, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, L"Tahoma");
    m_pOldFont = m_pMemDC->SelectObject(&m_Font);

    const int textHeight = m_pMemDC->GetTextExtent(CString(L"Xg")).cy;
    int widest = 0;
    int classHeights = 0;
    const int kind = m_pTheme->GetFeatureKind();
    for (int i = 0; i < m_pTheme->GetClassCount(); ++i)
    {
        const CThemeClass& c = *m_pTheme->GetClass(i);
        widest = std::max(widest, static_cast<int>(m_pMemDC->GetTextExtent(ClassText(c)).cx));
        int symbol = textHeight + 1;
        if (kind == THEME_FEATURE_POINT)
            symbol = static_cast<int>(m_dPointScale * c.m_nSize);
        else if (kind == THEME_FEATURE_LINE)
            symbol = c.m_nSize;
        // Heights are summed over all classes, not just one page, so the bitmap has room for
        // whichever page is drawn.
        classHeights += std::max(textHeight + 1, symbol);
    }
    CString title1;
    CString title2;
    MakeTitles(title1, title2);
    const int titleWidth = static_cast<int>(
        std::max(m_pMemDC->GetTextExtent(title1).cx, m_pMemDC->GetTextExtent(title2).cx));

    m_nRowHeight = textHeight + 1;
    // The wider of the two wins: symbol plus longest class text, or the longer title.
    m_nWidth = std::max(m_nSymbolWidth + 8 + widest, titleWidth + 4);
    const int height = classHeights + 50 + 3 * m_nRowHeight;
    m_rcLegend.SetRect(0, 0, m_nWidth, height);

    const int count = m_pTheme->GetClassCount();
    // One class more than the page size still fits on a single page, in the row that paging would
    // take. With 10 rows per page, 11 classes make one page, while 12 give (12 + 9) / 10 = 2.
    m_nPageCount = count <= m_nRowsPerPage + 1 ? 1 : (count + m_nRowsPerPage - 1) / m_nRowsPerPage;
    if (m_nPage >= m_nPageCount)
        m_nPage = 0;

    // The bitmap takes its colour format from this DC. A new memory DC holds a one-bit bitmap, so
    // the window's DC is preferred.
    CDC* compatible = windowDC ? windowDC : m_pMemDC;
    if (!m_Bitmap.CreateCompatibleBitmap(compatible, m_nWidth, height))
    {
        if (windowDC)
            ReleaseDC(windowDC);
        m_pMemDC->SelectObject(m_pOldFont);
        m_pOldFont = nullptr;
        m_Font.DeleteObject();
        delete m_pMemDC;
        m_pMemDC = nullptr;
        return;
    }
    m_pOldBitmap = m_pMemDC->SelectObject(&m_Bitmap);
    if (windowDC)
        ReleaseDC(windowDC);
}

// Draws the titles, the classes of the current page and, if there are other pages, the paging row.
// It adds hit items as it goes, so callers empty the list beforehand.
void CLegendWnd::DrawPicture()
{
    if (!m_pMemDC || !m_pTheme)
        return;
    CDC* dc = m_pMemDC;
    dc->SelectObject(&m_Font);
    dc->SelectStockObject(WHITE_BRUSH);
    dc->SelectStockObject(BLACK_PEN);
    dc->FillSolidRect(&m_rcLegend, ::GetSysColor(COLOR_STATIC));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(0);

    CString title1;
    CString title2;
    MakeTitles(title1, title2);
    CRect r(m_nLeftMargin, 0, m_nWidth, m_nRowHeight);
    dc->DrawText(title1, title1.GetLength(), &r, kTextFormat);
    r.OffsetRect(0, m_nRowHeight);
    dc->DrawText(title2, title2.GetLength(), &r, kTextFormat);

    const bool after = m_nPage < m_nPageCount - 1;
    const bool before = m_nPage > 0;
    int first = 0;
    int last = 0;
    GetPageClasses(m_nPage, first, last);
    // Starts below the two title lines: with a row height of 13 the first class row runs from 28
    // to 41 and the next begins at 41.
    CRect row(2, 2 + 2 * m_nRowHeight, 2 + m_nWidth, 2 + 3 * m_nRowHeight);
    for (int i = first; i < last; ++i)
    {
        DrawClassRow(*m_pTheme->GetClass(i), row);
        row.OffsetRect(0, m_nRowHeight);
    }
    if (before || after)
        DrawPagingRow(row, before, after);
    dc->SelectStockObject(WHITE_BRUSH);
    dc->SelectStockObject(BLACK_PEN);
}

void CLegendWnd::DrawClassRow(const CThemeClass& c, const CRect& row)
{
    CDC* dc = m_pMemDC;
    CBrush brush(c.m_crColor);
    CBrush* oldBrush = dc->SelectObject(&brush);
    // Keeps the address of the class inside the theme, so the item is good only until the theme's
    // classes change.
    m_HitItems.push_back({&c, row});
    const int left = row.left;
    const int kind = m_pTheme->GetFeatureKind();
    if (kind == THEME_FEATURE_POINT)
    {
        dc->SelectStockObject(BLACK_PEN);
        // Capped so that a large symbol stays near its row; the true size remains in the class.
        const int radius = std::min<int>(c.m_nSize, 5);
        DrawLegendSymbol(dc, c.m_nStyle, 10, row.top + m_nRowHeight / 2, radius);
    }
    else if (kind == THEME_FEATURE_LINE)
    {
        CPen pen(PS_SOLID, std::min<int>(c.m_nSize, 6), c.m_crColor);
        CPen* oldPen = dc->SelectObject(&pen);
        // Three steps make the zigzag: a symbol width of 20 gives s = 6 and points at 0, 6, 12 and
        // 18 from the left.
        const int s = m_nSymbolWidth / 3;
        const POINT p[] = {{left, row.bottom - 1},
                           {left + s, row.top + 1},
                           {left + 2 * s, row.bottom - 1},
                           {left + 3 * s, row.top + 1}};
        dc->Polyline(p, 4);
        // The local pen must leave the DC before it is destroyed at the end of this block; the
        // brush is put back below for the same reason.
        dc->SelectObject(oldPen);
    }
    else
    {
        dc->SelectStockObject(BLACK_PEN);
        dc->Rectangle(left, row.top + 1, left + m_nSymbolWidth, row.bottom - 1);
    }
    dc->SelectObject(oldBrush);
    const CString text = ClassText(c);
    CRect textRect(left + m_nSymbolWidth + 2, row.top, row.right, row.bottom);
    dc->DrawText(text, text.GetLength(), &textRect, kTextFormat);
}

void CLegendWnd::DrawPagingRow(const CRect& row, bool before, bool after)
{
    CDC* dc = m_pMemDC;
    const int middle = row.left + row.Width() / 2;
    CRect prev(row.left, row.top, middle, row.bottom + 4);
    CRect next(middle, row.top, row.right, row.bottom + 4);
    // Both halves are recorded even when just one arrow is drawn; OnLButtonDown checks the page
    // limits itself. kPrev and kNext are marker values in the pointer field and must not be
    // dereferenced as classes.
    m_HitItems.push_back({reinterpret_cast<const void*>(kPrev), prev});
    m_HitItems.push_back({reinterpret_cast<const void*>(kNext), next});
    dc->SelectStockObject(BLACK_BRUSH);
    dc->SelectStockObject(BLACK_PEN);
    const int h = m_nRowHeight;
    if (before)
    {
        // The arrow stands where the PREV icon sits: at the row's top left.
        const POINT arrow[] = {{row.left, row.top + h / 2}, {row.left + 8, row.top + 1}, {row.left + 8, row.top + h - 2}};
        dc->Polygon(arrow, 3);
        CRect t(row.left + 14, row.top, middle, row.bottom);
        dc->DrawText(L"PREV", 4, &t, kTextFormat);
    }
    if (after)
    {
        CRect t(middle, row.top, row.right, row.bottom);
        dc->DrawText(L"NEXT", 4, &t, kTextFormat);
        const int x = middle + static_cast<int>(dc->GetTextExtent(CString(L"NEXT")).cx) + 4;
        const POINT arrow[] = {{x + 8, row.top + h / 2}, {x, row.top + 1}, {x, row.top + h - 2}};
        dc->Polygon(arrow, 3);
    }
    dc->SelectStockObject(WHITE_BRUSH);
}

// Returns a pointer into m_HitItems, which is invalid once the list is cleared, so callers copy
// what they need before a redraw. PtInRect leaves out the right and bottom edges, so a point on
// the border of two rows belongs to the lower one.
const CLegendWnd::HitItem* CLegendWnd::HitTest(CPoint point) const
{
    for (const HitItem& item : m_HitItems)
        if (item.rect.PtInRect(point))
            return &item;
    return nullptr;
}

void CLegendWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_STATIC));
    if (m_pMemDC)
        dc.BitBlt(1, 1, m_rcLegend.Width(), m_rcLegend.Height(), m_pMemDC, 0, 0, SRCCOPY);
}

// Pass true when classes were added, removed or given new limits, and false when only colours
// changed.
void CLegendWnd::ThemeChanged(bool layout)
{
    if (layout)
    {
        // Classes may be gone: the hit items are built again before anything else reads them.
        const int page = m_nPage;
        SetTheme(m_pTheme, m_pLayer);
        // SetTheme went back to page 0, so the page is restored within the new count: page 2
        // becomes 1 when two pages remain. Refresh then draws it.
        m_nPage = std::min(page, m_nPageCount - 1);
        Refresh();
    }
    else
        Refresh();
    BasemapUiServices().RaiseHint(kHintLegendChanged, layout ? 1 : 0);
}

void CLegendWnd::OnLButtonDown(UINT, CPoint point)
{
    const HitItem* item = HitTest(point);
    if (!item)
    {
        // The editor ends with OK only on the layer it was opened for, still on the map.
        if (m_pLayer && point.y < m_nRowHeight && RunLegendEditor(CHeldLayer(BasemapUiHost(), m_pLayer)) == IDOK)
            ThemeChanged(true);
    }
    else if (item->data == reinterpret_cast<const void*>(kPrev) || item->data == reinterpret_cast<const void*>(kNext))
    {
        // Read before Refresh, which empties the list that item points into.
        const bool next = item->data == reinterpret_cast<const void*>(kNext);
        if (next && m_nPage < m_nPageCount - 1)
            ++m_nPage;
        else if (!next && m_nPage > 0)
            --m_nPage;
        Refresh();
        return;
    }
    else
    {
        const auto* c = static_cast<const CThemeClass*>(item->data);
        // The text begins at the symbol width plus 2, so up to plus 1 the tap counts as one on the
        // symbol.
        if (point.x - item->rect.left <= m_nSymbolWidth + 1)
            TapClassSymbol(c);
        else
            TapClassText(c, point);
    }
    CWnd::Default();
}

void CLegendWnd::OnLButtonDblClk(UINT, CPoint)
{
    CWnd::Default();
}

// An index of -1 asks about layer and theme only, without requiring a class. The user is told when
// the answer is false, so callers simply return.
bool CLegendWnd::StillShows(const CString& layerPath, const CTheme* theme, int index) const
{
    // A script may open another project inside the palette, the menu or the Legend Editor, and
    // that project's configuration frees the layer with its theme: the legend goes on only when
    // the layer of that file is still the one it shows, with its theme and the class. A theme
    // shown without a layer is the caller's, and only has to be the one shown still.
    bool shown = false;
    if (layerPath.IsEmpty())
        shown = !m_pLayer && m_pTheme && m_pTheme == theme;
    else
    {
        CBasemap* basemap = CBasemap::GetApp();
        // Found by path because m_pLayer may already point to freed memory: it is only compared as
        // an address, and the layer that was found is the one used.
        CVectorLayer* layer = basemap ? basemap->FindLayerFile(layerPath) : nullptr;
        // The theme the legend showed before the loop, not one that another project's layer of
        // the same file brought.
        shown = layer && layer == m_pLayer && m_pTheme && m_pTheme == theme &&
                m_pTheme == dynamic_cast<CTheme*>(&layer->GetTheme());
    }
    shown = shown && index < m_pTheme->GetClassCount();
    if (!shown)
        ShowMessageId(IDS_BM_LAYER_GONE, MB_OK | MB_ICONEXCLAMATION);
    return shown;
}

void CLegendWnd::TapClassSymbol(const CThemeClass* c)
{
    // The index is kept across the palette instead of the pointer, as the classes may be rebuilt
    // meanwhile. A class that is not in the theme gives a negative index and ends the tap.
    const int index = m_pTheme ? m_pTheme->IndexOf(c) : -1;
    if (index < 0)
        return;
    const CString layerPath = m_pLayer ? m_pLayer->GetFullPath() : CString();
    const CTheme* theme = m_pTheme;
    const COLORREF before = c->m_crColor;
    CColorPaletteDlg picker(this);
    picker.SetColor(before);
    // StillShows comes last because it can show a message, which a cancelled or unchanged colour
    // should not bring up.
    if (picker.DoModal() != IDOK || picker.GetColor() == before || !StillShows(layerPath, theme, index))
        return;
    m_pTheme->SetModified(true);
    m_pTheme->GetClass(index)->m_crColor = picker.GetColor();
    // A colour does not affect sizes or rows, so the layout is kept.
    ThemeChanged(false);
    BasemapUiServices().SaveBasemapConfig();
}

void CLegendWnd::TapClassText(const CThemeClass* c, CPoint point)
{
    const int index = m_pTheme ? m_pTheme->IndexOf(c) : -1;
    if (index < 0)
        return;
    const CString layerPath = m_pLayer ? m_pLayer->GetFullPath() : CString();
    const CTheme* theme = m_pTheme;
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, ID_LEGEND_MERGE, L"Merge with next class");
    menu.AppendMenu(MF_STRING, ID_LEGEND_SPLIT, L"Split class apart");
    menu.AppendMenu(MF_STRING, ID_LEGEND_EXPAND, L"Expand class by 25%");
    menu.AppendMenu(MF_STRING, ID_LEGEND_CONTRACT, L"Contract class by 25%");
    menu.AppendMenu(MF_STRING, ID_LEGEND_REVERSE, L"Reverse Color Ramp");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, ID_LEGEND_EDIT_THEME, L"Edit &Theme...");
    menu.AppendMenu(MF_STRING, ID_LEGEND_IMPORT, L"Import Theme...");
    menu.AppendMenu(MF_STRING, ID_LEGEND_EXPORT, L"Export Theme...");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, ID_LEGEND_CANCEL, L"Cancel");
    CPoint screen = point;
    ClientToScreen(&screen);
    // TPM_RETURNCMD makes the call return the chosen command instead of posting it; 0 means the
    // menu was dismissed.
    const UINT command =
        static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, screen.x, screen.y, this));
    if (command == 0 || command == ID_LEGEND_CANCEL || !StillShows(layerPath, theme, index))
        return;
    bool changed = false;
    switch (command)
    {
    case ID_LEGEND_MERGE:
        m_pTheme->MergeClass(index);
        changed = true;
        break;
    case ID_LEGEND_SPLIT:
        m_pTheme->SplitClass(index);
        changed = true;
        break;
    case ID_LEGEND_EXPAND:
        m_pTheme->ExpandClass(index, 0.25);
        changed = true;
        break;
    case ID_LEGEND_CONTRACT:
        m_pTheme->ContractClass(index, 0.25);
        changed = true;
        break;
    case ID_LEGEND_REVERSE:
        m_pTheme->ReverseColors();
        changed = true;
        break;
    case ID_LEGEND_EDIT_THEME:
        // The editor saves the configuration when it commits, so changed stays false and only the
        // legend is rebuilt. The check passes -1 because the tapped class may no longer exist
        // after a new classification.
        if (m_pLayer && RunLegendEditor(CHeldLayer(BasemapUiHost(), m_pLayer)) == IDOK &&
            StillShows(layerPath, theme, -1))
            ThemeChanged(true);
        break;
    case ID_LEGEND_IMPORT:
        // The classes read replace the layer's: its features take them, as after any other
        // change of the classes, and the configuration keeps them.
        if (m_pTheme->ImportThm())
        {
            m_pTheme->SetModified(true);
            changed = true;
        }
        break;
    case ID_LEGEND_EXPORT:
        m_pTheme->ExportThm();
        break;
    default:
        break;
    }
    if (changed)
    {
        // Merging or splitting alters the number of rows and the other commands may alter their
        // text, so a full layout is needed. From here on c may be stale.
        ThemeChanged(true);
        BasemapUiServices().SaveBasemapConfig();
    }
}
