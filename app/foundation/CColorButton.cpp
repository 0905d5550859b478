/*
 * Runs a modal colour chooser and shows the chosen colour on a drop button. A tap on the button
 * runs the palette object, which opens the chooser dialog, files the result in a process-wide
 * table of 20 colours and leaves its slot in m_nIndex for the button to read. In the dialog, the
 * hue/saturation field, the lightness bar and the grid of basic colours are linked by plain
 * pointers and write to one shared sample, whose colour OK returns. Part of that data flow runs
 * through painting: the field's paint handler passes hue and saturation to the bar, and the grid's
 * passes its selected colour to the sample.
 */
#include "foundation/CColorButton.h"
#include "foundation/DropButtonFace.h"

#include "foundation/Formatting.h"
#include "res/FoundationRes.h"

#include "ui/MsgMap.h"

#include <cmath>
#include <cstdlib>

IMPLEMENT_DYNAMIC(CColorButton, CButton)
IMPLEMENT_DYNAMIC(CColorSwatchButton, CButton)

namespace
{
// COLORREF keeps red in the low byte, so 0x000080 is a dark red. The recency row holds each rank
// from 1 to 20 once, and DoModal relies on that to find one slot to replace. From this start, the
// first new colour goes into slot 10 (rank 20) and the next into slot 9, which has by then aged
// from 19 to 20.
const CColorPaletteTable kInitialTable = {
    {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0, 0xC0DCC0, 0xF0CAA6,
     0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF},
    {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2}};

// Halves round away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
int RoundHalfAway(double v)
{
    return static_cast<int>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

// One colour channel as a function of hue, counted in whole turns: it rises from m1 to m2 over the
// first sixth, stays at m2 up to a half, falls back by two thirds and then stays at m1. A single
// wrap each way is enough because the caller shifts a hue of 0..1 by no more than a third.
double HueComponent(double m1, double m2, double hue)
{
    if (hue < 0)
        hue += 1.0;
    if (hue > 1)
        hue -= 1.0;
    if (hue < 1.0 / 6)
        return m1 + (m2 - m1) * hue * 6;
    if (hue < 0.5)
        return m2;
    if (hue < 2.0 / 3)
        return m1 + (m2 - m1) * (2.0 / 3 - hue) * 6;
    return m1;
}

void FillRectColour(CDC* pDC, const RECT& rc, COLORREF colour)
{
    pDC->FillSolidRect(&rc, colour);
}

// Frames a rectangle with the current pen, inside out (hollow brush).
void FrameHollow(CDC* pDC, const RECT& rc)
{
    CGdiObject* old = pDC->SelectStockObject(HOLLOW_BRUSH);
    pDC->Rectangle(&rc);
    pDC->SelectObject(old);
}
} // namespace

// All arguments run from 0 to 1. The three channels read the same curve a third of a turn apart.
// For hue 0, saturation 1, lightness 0.5, m2 is 1 and m1 is 0; red is read at 1/3 and gives 1,
// green at 0 and blue at 2/3 give 0, so the result is RGB(255, 0, 0).
COLORREF HlsToRgbColor(double hue, double saturation, double lightness)
{
    double r, g, b;
    if (saturation == 0)
        r = g = b = lightness;
    else
    {
        // m2 is the highest channel value and m1 the lowest, with lightness halfway between. Both
        // formulas agree at lightness 0.5; the second keeps m2 from passing 1 for lighter colours.
        double m2 =
            lightness <= 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
        double m1 = 2 * lightness - m2;
        r = HueComponent(m1, m2, hue + 1.0 / 3);
        g = HueComponent(m1, m2, hue);
        b = HueComponent(m1, m2, hue - 1.0 / 3);
    }
    return RGB(RoundHalfAway(r * 255), RoundHalfAway(g * 255), RoundHalfAway(b * 255));
}

// Returns a reference to the one static table, so a write through it is seen by all palettes and
// buttons in the process.
CColorPaletteTable& ColorPaletteTable()
{
    static CColorPaletteTable table = kInitialTable;
    return table;
}

void ResetColorPaletteTable()
{
    ColorPaletteTable() = kInitialTable;
}

// ---- CColorPaletteDlg ---------------------------------------------------------------------------

CColorPaletteDlg::CColorPaletteDlg(CWnd* pOwner) : CStackDialog(IDD_COLOR_PALETTE, pOwner), m_pOwner(pOwner)
{
}

// Keeps the exact colour as the chooser's starting colour and points m_nIndex at the nearest table
// entry, measured by the sum of the channel differences. Red 240 alone lands on slot 13 (red 255)
// at distance 15. On a tie the lower slot wins, and the table itself is not changed, so GetColor
// gives the near entry and not the colour passed in.
void CColorPaletteDlg::SetColor(COLORREF colour)
{
    m_crColor = colour;
    const CColorPaletteTable& table = ColorPaletteTable();
    int best = 0, bestDistance = -1;
    for (int i = 0; i < 20; ++i)
    {
        COLORREF c = table.colours[i];
        int d = std::abs(GetRValue(c) - GetRValue(colour)) + std::abs(GetGValue(c) - GetGValue(colour)) +
                std::abs(GetBValue(c) - GetBValue(colour));
        if (bestDistance < 0 || d < bestDistance)
            best = i, bestDistance = d;
    }
    m_nIndex = best;
}

// Cancel returns before the table is touched. After OK, m_nIndex names the slot with the chosen
// colour: an existing slot if the table already has it, so that no colour is entered twice,
// otherwise the least recently used one.
int CColorPaletteDlg::DoModal()
{
    CSelectColorDlg dlg(m_pOwner);
    dlg.SetColor(m_crColor);
    if (dlg.DoModal() != IDOK)
        return IDCANCEL;
    COLORREF chosen = dlg.GetColor();
    CColorPaletteTable& table = ColorPaletteTable();
    int slot = -1;
    for (int i = 0; i < 20 && slot < 0; ++i)
        if (table.colours[i] == chosen)
            slot = i;
    if (slot < 0)
    {
        for (int i = 0; i < 20; ++i)
            if (table.recency[i] == 20)
                slot = i;
        if (slot < 0)
            slot = 0;
        table.colours[slot] = chosen;
    }
    m_nIndex = slot;
    // Only slots used more recently than the chosen one age by a step, which keeps the ranks a
    // permutation of 1..20. If the chosen slot has rank 5, ranks 1..4 become 2..5, ranks 6..20
    // stay, and the slot then takes 1. Its own rank must be set after the loop, since the loop
    // compares against it.
    for (int i = 0; i < 20; ++i)
        if (table.recency[i] < table.recency[slot])
            ++table.recency[i];
    table.recency[slot] = 1;
    return IDOK;
}

// ---- CColorButton -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CColorButton, CButton)
ON_CONTROL_REFLECT(BN_CLICKED, &CColorButton::OnClicked)
END_MESSAGE_MAP()

CColorButton::CColorButton() : m_Palette(this)
{
    m_GreyPen.CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    m_FaceBrush.CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
}

void CColorButton::SetColor(COLORREF colour)
{
    m_crColor = colour;
    // The colour may be set before the window exists; the first paint then picks it up.
    if (m_hWnd)
        Invalidate();
}

void CColorButton::OnClicked()
{
    if (m_Palette.DoModal() == IDOK)
    {
        // Copies the colour out of the table, so a later choice that replaces this slot does not
        // change the button.
        m_crColor = ColorPaletteTable().colours[m_Palette.m_nIndex];
        Invalidate();
    }
}

void CColorButton::DrawItem(LPDRAWITEMSTRUCT lpDIS)
{
    DrawDropButtonFace(lpDIS, m_GreyPen, m_FaceBrush, [this](CDC* pDC, const RECT& item) {
        CBrush swatch(m_crColor);
        pDC->SelectStockObject(BLACK_PEN);
        CBrush* prev = pDC->SelectObject(&swatch);
        pDC->Rectangle(item.left + 5, item.top + 4, item.right - 15, item.bottom - 4);
        // The swatch brush is destroyed when the lambda ends and must not still be selected into
        // the DC then.
        pDC->SelectObject(prev);
    });
}

// ---- CColorSwatchButton -------------------------------------------------------------------------

CColorSwatchButton::CColorSwatchButton()
{
    m_FaceBrush.CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
}

// With NULL_PEN, Rectangle fills one pixel less at the right and bottom. For a 20 by 20 item the
// face covers pixels 0..18 and the swatch 1..17, so the black outline at 0 and at right - 2 = 18
// fits exactly round the swatch.
void CColorSwatchButton::DrawItem(LPDRAWITEMSTRUCT lpDIS)
{
    CDC* pDC = CDC::FromHandle(lpDIS->hDC);
    RECT rc = lpDIS->rcItem;
    CGdiObject* oldPen = pDC->SelectStockObject(NULL_PEN);
    CBrush* oldBrush = pDC->SelectObject(&m_FaceBrush);
    pDC->Rectangle(&rc);
    CBrush swatch(m_crColor);
    pDC->SelectObject(&swatch);
    pDC->Rectangle(rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1);
    pDC->SelectStockObject(BLACK_PEN);
    pDC->MoveTo(rc.left, rc.top);
    pDC->LineTo(rc.right - 2, rc.top);
    pDC->LineTo(rc.right - 2, rc.bottom - 2);
    pDC->LineTo(rc.left, rc.bottom - 2);
    pDC->LineTo(rc.left, rc.top);
    pDC->SelectObject(oldPen);
    // oldBrush comes from the first brush selection; the second one returned m_FaceBrush, which is
    // not the DC's own brush. Putting it back also frees the local swatch for its destructor.
    pDC->SelectObject(oldBrush);
}

// ---- Sample and bitmap-backed controls ----------------------------------------------------------

BEGIN_MESSAGE_MAP(CColorSample, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CColorSample::OnPaint()
{
    CPaintDC dc(this);
    RECT rc{};
    GetClientRect(&rc);
    FillRectColour(&dc, rc, m_crColor);
    FrameHollow(&dc, rc);
}

CColorCtrlBase::~CColorCtrlBase()
{
    delete m_pBitmap;
}

// Drops the old bitmap and renders a new one at the present client size. Without a window it
// leaves the pointer null, and PaintBitmap builds the bitmap at the first paint. It calls the pure
// virtual Render, so it must not be called from this class's constructor or destructor.
void CColorCtrlBase::RebuildBitmap()
{
    delete m_pBitmap;
    m_pBitmap = nullptr;
    if (!m_hWnd)
        return;
    RECT rc{};
    GetClientRect(&rc);
    CClientDC screen(this);
    m_pBitmap = new CBitmap;
    // Made compatible with the window's DC: a new memory DC holds a monochrome bitmap, and one
    // compatible with it would lose the colours.
    m_pBitmap->CreateCompatibleBitmap(&screen, rc.right, rc.bottom);
    CDC mem;
    mem.CreateCompatibleDC(&screen);
    CBitmap* old = mem.SelectObject(m_pBitmap);
    Render(&mem);
    // A bitmap can be selected into only one DC at a time, so it is released here for PaintBitmap
    // to select later.
    mem.SelectObject(old);
}

void CColorCtrlBase::PaintBitmap(CDC* pDC)
{
    if (!m_pBitmap)
        RebuildBitmap();
    RECT rc{};
    GetClientRect(&rc);
    CDC mem;
    mem.CreateCompatibleDC(pDC);
    CBitmap* old = mem.SelectObject(m_pBitmap);
    pDC->BitBlt(0, 0, rc.right, rc.bottom, &mem, 0, 0, SRCCOPY);
    mem.SelectObject(old);
}

// ---- CColorGrid ---------------------------------------------------------------------------------

const COLORREF CColorGrid::kBasicColours[24] = {0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080, 0x0000FF,
                                                0x0080FF, 0x8000FF, 0x008080, 0x00FFFF, 0xA2FFFF, 0x008000,
                                                0x00FF00, 0xA2FFA2, 0xC0FF80, 0x800000, 0xFF0000, 0xFFA2A2,
                                                0x808000, 0xFFFF00, 0xC08000, 0x800080, 0xFF00FF, 0xFFC0FF};

BEGIN_MESSAGE_MAP(CColorGrid, CStatic)
ON_WM_PAINT()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

void CColorGrid::Measure()
{
    RECT rc{};
    GetClientRect(&rc);
    // The cell size is a pitch that includes a gap of 3 pixels: a client width of 83 gives (83 -
    // 3) / 8 = 10, drawn as 7 pixels of colour and 3 of gap. The minimum of 1 keeps HitTest from
    // dividing by zero in a tiny window.
    m_nCellWidth = std::max(1, static_cast<int>((rc.right - 3) / m_nColumns));
    m_nCellHeight = std::max(1, static_cast<int>((rc.bottom - 3) / m_nRows));
}

void CColorGrid::Render(CDC* pDC)
{
    Measure();
    RECT rc{};
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
    for (int i = 0; i < 24; ++i)
    {
        int r = i / 8, c = i % 8;
        RECT cell{3 + c * m_nCellWidth, 3 + r * m_nCellHeight, 3 + c * m_nCellWidth + m_nCellWidth - 3,
                  3 + r * m_nCellHeight + m_nCellHeight - 3};
        CBrush brush(kBasicColours[i]);
        CBrush* old = pDC->SelectObject(&brush);
        pDC->Rectangle(&cell);
        pDC->SelectObject(old);
    }
}

// Gives the full pitch, gap included, so it is 3 pixels wider and higher than the cell Render
// draws. It uses the sizes left by the last Measure.
RECT CColorGrid::CellRect(int index) const
{
    int c = index % 8, r = index / 8;
    return RECT{c * m_nCellWidth + 3, r * m_nCellHeight + 3, c * m_nCellWidth + 3 + m_nCellWidth,
                r * m_nCellHeight + 3 + m_nCellHeight};
}

// A point in the gap counts for the cell to its left or above. With a pitch of 10, point (25, 14)
// is column 2, row 1, index 10. The column is checked by itself because column 8, in the leftover
// strip at the right, would otherwise turn into the first cell of the next row.
int CColorGrid::HitTest(POINT pt) const
{
    if (pt.x < 3 || pt.y < 3)
        return -1;
    int row = (pt.y - 3) / m_nCellHeight, column = (pt.x - 3) / m_nCellWidth;
    if (column >= 8)
        return -1;
    int index = column + row * 8;
    return index >= 24 ? -1 : index;
}

void CColorGrid::OnPaint()
{
    CPaintDC dc(this);
    PaintBitmap(&dc);
    if (m_nSelected >= 0)
    {
        RECT rc = CellRect(m_nSelected);
        // Leaves one free pixel between the cell and its frame: with a pitch of 10, cell 10 is
        // drawn at x 23..29 and framed at 21 and 31.
        rc.left -= 2;
        rc.top -= 2;
        rc.right -= 1;
        rc.bottom -= 1;
        FrameHollow(&dc, rc);
        if (m_pSample)
        {
            // Painting hands the selected colour to the sample, so a tap only has to set
            // m_nSelected and invalidate.
            m_pSample->SetColor(kBasicColours[m_nSelected]);
            m_pSample->Invalidate();
        }
    }
}

void CColorGrid::OnLButtonUp(UINT, CPoint point)
{
    // HitTest needs current cell sizes; before the first Render they are still 1.
    Measure();
    m_nSelected = HitTest(point);
    Invalidate();
}

// Needs an exact match; without one the earlier selection stays. It does not repaint, so a caller
// with a visible grid has to invalidate it.
bool CColorGrid::SelectColor(COLORREF colour)
{
    for (int i = 0; i < 24; ++i)
        if (kBasicColours[i] == colour)
        {
            m_nSelected = i;
            return true;
        }
    return false;
}

void CColorGrid::ClearSelection()
{
    m_nSelected = -1;
    if (m_hWnd)
        Invalidate();
}

// ---- CLightnessBar ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CLightnessBar, CStatic)
ON_WM_PAINT()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

void CLightnessBar::Render(CDC* pDC)
{
    RECT rc{};
    GetClientRect(&rc);
    const int H = std::max<int>(1, rc.bottom);
    for (int y = 0; y < rc.bottom; y += 8)
    {
        RECT band{0, y, rc.right, std::min<int>(y + 8, rc.bottom)};
        // Each band takes the lightness of its top edge. With a height of 80 the bands run 1.0,
        // 0.9 and so on down to 0.1, white at the top.
        pDC->FillSolidRect(&band, HlsToRgbColor(m_dHue, m_dSaturation, static_cast<double>(H - y) / H));
    }
    FrameHollow(pDC, rc);
}

// The bands depend on hue and saturation, so the bitmap is rendered anew; lightness only moves the
// mark and needs no rebuild. The caller invalidates the bar.
void CLightnessBar::SetHueSaturation(double hue, double saturation)
{
    m_dHue = hue;
    m_dSaturation = saturation;
    RebuildBitmap();
}

void CLightnessBar::OnPaint()
{
    CPaintDC dc(this);
    PaintBitmap(&dc);
    RECT rc{};
    GetClientRect(&rc);
    const int H = rc.bottom;
    int y = H - RoundHalfAway(m_dLightness * H);
    // With the black pen this mode inverts the pixels below, so the mark is dark on light bands
    // and light on dark ones.
    int old = dc.SetROP2(R2_NOTXORPEN);
    dc.MoveTo(0, y);
    dc.LineTo(rc.right, y);
    // The second line goes above the first at the bottom edge. At lightness 0 and height 80, y is
    // 80 and outside the window, and only the line at 79 shows.
    int y2 = y >= H - 1 ? y - 1 : y + 1;
    dc.MoveTo(0, y2);
    dc.LineTo(rc.right, y2);
    dc.SetROP2(old);
}

void CLightnessBar::OnLButtonUp(UINT, CPoint point)
{
    RECT rc{};
    GetClientRect(&rc);
    if (rc.bottom > 0)
        m_dLightness = std::clamp(static_cast<double>(rc.bottom - point.y) / rc.bottom, 0.0, 1.0);
    Invalidate();
    // The bar's paint handler does not touch the sample, so the tap updates it here. Clearing the
    // grid afterwards keeps a later grid paint from putting its basic colour back.
    if (m_pSample)
    {
        m_pSample->SetColor(GetColor());
        m_pSample->Invalidate();
    }
    if (m_pGrid)
        m_pGrid->ClearSelection();
}

// ---- CColorField --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CColorField, CStatic)
ON_WM_PAINT()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

void CColorField::Render(CDC* pDC)
{
    RECT rc{};
    GetClientRect(&rc);
    const double W = std::max<int>(1, rc.right), H = std::max<int>(1, rc.bottom);
    for (int x = 0; x < rc.right; x += 8)
        for (int y = 0; y < rc.bottom; y += 4)
        {
            RECT block{x, y, std::min<int>(x + 8, rc.right), std::min<int>(y + 4, rc.bottom)};
            // Hue runs down and saturation runs from 0.35 at the left towards 1 at the right, at a
            // fixed lightness of 0.5. W and H are doubles so that y / H is not cut to 0.
            pDC->FillSolidRect(&block, HlsToRgbColor(y / H, 0.35 + 0.65 * x / W, 0.5));
        }
    FrameHollow(pDC, rc);
}

// The inverse of the mapping in OnLButtonUp: with a width of 130, saturation 0.675 gives x = 65.
// Saturations below 0.35 have no column and are marked at the left edge.
POINT CColorField::PointOf(double hue, double saturation) const
{
    RECT rc{};
    GetClientRect(&rc);
    POINT pt;
    pt.y = rc.top + RoundHalfAway(hue * rc.bottom);
    pt.x = saturation >= 0.35 ? rc.left + RoundHalfAway((saturation - 0.35) * rc.right / 0.65) : 0;
    return pt;
}

void CColorField::OnPaint()
{
    CPaintDC dc(this);
    PaintBitmap(&dc);
    RECT rc{};
    GetClientRect(&rc);
    dc.IntersectClipRect(&rc);
    POINT p = PointOf(m_dHue, m_dSaturation);
    CPen pen(PS_SOLID, 2, RGB(0, 0, 0));
    CPen* oldPen = dc.SelectObject(&pen);
    FrameHollow(&dc, RECT{p.x - 5, p.y - 5, p.x + 5, p.y + 5});
    dc.MoveTo(p.x - 10, p.y - 1);
    dc.LineTo(p.x - 5, p.y - 1);
    dc.MoveTo(p.x + 5, p.y - 1);
    dc.LineTo(p.x + 10, p.y - 1);
    dc.MoveTo(p.x - 1, p.y - 10);
    dc.LineTo(p.x - 1, p.y - 5);
    dc.MoveTo(p.x - 1, p.y + 5);
    dc.LineTo(p.x - 1, p.y + 10);
    dc.SelectObject(oldPen);
    if (m_pBar)
    {
        // This is where a new hue and saturation reach the bar, which keeps its own lightness. It
        // must come before GetColor below, or the sample would get the colour of the previous hue.
        m_pBar->SetHueSaturation(m_dHue, m_dSaturation);
        m_pBar->Invalidate();
        // A basic colour selected in the grid is the colour chosen last (a tap here or on the
        // bar clears it): painting the field again, as any repaint of the dialog does, must not
        // put the field's colour back in its place.
        if (m_pSample && !(m_pGrid && m_pGrid->m_nSelected >= 0))
        {
            m_pSample->SetColor(m_pBar->GetColor());
            m_pSample->Invalidate();
        }
    }
}

void CColorField::OnLButtonUp(UINT, CPoint point)
{
    RECT rc{};
    GetClientRect(&rc);
    if (rc.right > 0 && rc.bottom > 0)
    {
        m_dHue = std::clamp(static_cast<double>(point.y - rc.top) / rc.bottom, 0.0, 1.0);
        m_dSaturation = std::clamp(0.35 + 0.65 * (point.x - rc.left) / rc.right, 0.0, 1.0);
    }
    // Invalidate only queues the paint, so the grid's selection is already cleared when OnPaint
    // tests it and the sample takes the field's colour.
    Invalidate();
    if (m_pGrid)
        m_pGrid->ClearSelection();
}

// ---- CSelectColorDlg ----------------------------------------------------------------------------

CSelectColorDlg::CSelectColorDlg(CWnd* pParent) : CStackDialog(IDD_SELECT_COLOR, pParent)
{
    // The links point to sibling members and own nothing; they stay valid as long as the dialog
    // object.
    m_Field.m_pBar = &m_LightBar;
    m_Field.m_pSample = &m_NewSample;
    m_Field.m_pGrid = &m_Grid;
    m_LightBar.m_pSample = &m_NewSample;
    m_LightBar.m_pGrid = &m_Grid;
    m_Grid.m_pSample = &m_NewSample;
}

BOOL CSelectColorDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_Field.SubclassDlgItem(IDC_COLOR_FIELD, this);
    m_LightBar.SubclassDlgItem(IDC_COLOR_LIGHTNESS, this);
    m_NewSample.SubclassDlgItem(IDC_COLOR_NEW, this);
    m_OldSample.SubclassDlgItem(IDC_COLOR_OLD, this);
    m_Grid.SubclassDlgItem(IDC_COLOR_GRID, this);
    m_NewSample.SetColor(m_crColor);
    m_OldSample.SetColor(m_crColor);
    double hue = 0, saturation = 0, lightness = 0;
    RgbToHls(m_crColor, hue, saturation, lightness);
    m_Field.SetHueSaturation(hue, saturation);
    m_LightBar.SetHueSaturation(hue, saturation);
    m_LightBar.SetLightness(lightness);
    // If the starting colour is a basic one, this selection keeps the field's first paint from
    // replacing the sample's exact colour with one computed back from hue, lightness and
    // saturation.
    m_Grid.SelectColor(m_crColor);
    return TRUE;
}

void CSelectColorDlg::OnOK()
{
    // m_crColor changes on OK only, so after a cancel it still holds the starting colour.
    m_crColor = m_NewSample.GetColor();
    CStackDialog::OnOK();
}
