/*
 * Shows the satellite table of the latest fix as signal bars and as a sky plot, and hosts both in
 * a modal dialog. Each control copies the fix in OnUpdate and paints from that copy. The bars are
 * drawn straight to the window. The plot goes through an off-screen bitmap: a fix or a timer tick
 * sets m_bRedraw and invalidates, and OnPaint redraws the bitmap if the flag is set, then copies
 * it to the window. A live m_MemDC is the sign that the bitmap exists, so releasing it makes the
 * next paint build both again.
 */
#include "devices/SkyPlot.h"

#include "foundation/FoundationServices.h"
#include "res/DevicesRes.h"

#include "ui/DDX.h"
#include "ui/MsgMap.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// A fix is taken while it carries a complete satellite table: the receiver keeps the table of
// its last satellite report in every fix it sends, so a display opened between two reports shows
// the satellites with the next fix instead of waiting for the next report.
bool Accepts(const CWnd& window, LPARAM data)
{
    // The order matters: data is read only after the window test and the null test have passed.
    return window.GetSafeHwnd() && data && reinterpret_cast<const CGPSData*>(data)->m_bSatCycleDone;
}

// The top-left of a satellite's number. Its place is above and to the right of the symbol; where
// the number would leave the control there (a satellite low in the east or the north sits on the
// control's edge), or fall on a symbol or a number drawn already, it takes the first free place of
// the symbol's upper left, lower right and lower left. With no free place it keeps the first one
// inside the control; a control too small for any shows as much of the number as it holds.
CPoint LabelOrigin(const CRect& client, CPoint satellite, CSize text, const std::vector<CRect>& taken)
{
    // For a satellite at (100, 100) and a number of 14 x 13 pixels the places are (107, 84), (79,
    // 84), (107, 103) and (79, 103). The symbol covers 95 to 105 both ways, so none of them
    // touches the satellite's own symbol.
    const CPoint places[] = {{satellite.x + 7, satellite.y - 16},
                             {satellite.x - 7 - text.cx, satellite.y - 16},
                             {satellite.x + 7, satellite.y + 16 - text.cy},
                             {satellite.x - 7 - text.cx, satellite.y + 16 - text.cy}};
    const CPoint* inside = nullptr;
    for (const CPoint& at : places)
    {
        const CRect box(at, text);
        if (box.left < client.left || box.top < client.top || box.right > client.right ||
            box.bottom > client.bottom)
            continue;
        if (!inside)
            inside = &at;
        const bool free = std::none_of(taken.begin(), taken.end(),
                                       [&box](const CRect& other)
                                       {
                                           // IntersectRect needs somewhere to put the overlap, but
                                           // only its result counts here. Rectangles that merely
                                           // share an edge do not intersect, so a number may sit
                                           // directly against another.
                                           CRect common;
                                           return common.IntersectRect(&box, &other) != FALSE;
                                       });
        if (free)
            return at;
    }
    if (inside)
        return *inside;
    // The left and top limits are applied last and so win when the number is larger than the
    // control: in a control 10 wide from 0, a number 14 wide gets min(x, -4), then max(0, -4) = 0,
    // and its beginning stays visible.
    return CPoint(std::max<int>(client.left, std::min<int>(places[0].x, client.right - text.cx)),
                  std::max<int>(client.top, std::min<int>(places[0].y, client.bottom - text.cy)));
}

CFont* StatusFont()
{
    return FoundationServices().GetAppFont();
}
} // namespace

void DrawSatelliteSymbol(CDC* dc, int left, int top, int kind)
{
    const COLORREF disc = kind == 2 ? RGB(128, 128, 128) : RGB(192, 192, 192);
    CBrush fill(disc);
    const HGDIOBJ oldBrush = dc->SelectObject(fill.m_hObject);
    const HGDIOBJ oldPen = dc->SelectObject(::GetStockObject(BLACK_PEN));
    dc->Ellipse(left, top, left + 11, top + 11);
    if (kind != 2)
    {
        const COLORREF mark = kind == 0 ? RGB(255, 0, 0) : RGB(128, 128, 0);
        // The far marks start at offset 9 and are 2 pixels wide, so they end flush with the
        // 11-pixel box of the disc.
        for (const POINT corner :
             {POINT{left, top}, POINT{left + 9, top}, POINT{left, top + 9}, POINT{left + 9, top + 9}})
            dc->FillSolidRect(corner.x, corner.y, 2, 2, mark);
    }
    // The old brush must be back in the device context before fill goes out of scope, as GDI does
    // not delete a brush that is still selected.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

// Signal bars.

BEGIN_MESSAGE_MAP(CSignalBarsCtrl, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

CSignalBarsCtrl::CSignalBarsCtrl()
{
    m_pOwnerWnd = this;
    m_GpsData.m_nSatsInView = 0;
    m_GpsData.m_bSatCycleDone = false;
}

void CSignalBarsCtrl::OnUpdate(UINT hint, LPARAM data)
{
    if (hint == 12 && Accepts(*this, data))
    {
        m_GpsData = *reinterpret_cast<const CGPSData*>(data);
        Invalidate(TRUE);
    }
    else if (hint == 14 && GetSafeHwnd())
    {
        // A zero count is enough for OnPaint to leave out the grid and the bars; the rest of the
        // old table stays until the next accepted fix overwrites it.
        m_GpsData.m_nSatsInView = 0;
        Invalidate(TRUE);
    }
}

void CSignalBarsCtrl::OnPaint()
{
    CPaintDC dc(this);
    RECT rc{};
    GetClientRect(&rc);
    const HGDIOBJ oldBrush = dc.SelectObject(::GetStockObject(WHITE_BRUSH));
    const HGDIOBJ oldPen = dc.SelectObject(::GetStockObject(BLACK_PEN));
    dc.Rectangle(&rc);
    if (m_GpsData.m_nSatsInView != 0 && m_GpsData.m_bSatCycleDone)
    {
        CFont* font = StatusFont();
        CFont* oldFont = font ? dc.SelectObject(font) : nullptr;
        dc.SetBkMode(TRANSPARENT);
        const int width = rc.right - rc.left, height = rc.bottom - rc.top;
        // Up to six satellites share a fixed six rows, so bars keep their height as satellites
        // come and go; from seven on the rows shrink. At a height of 120, three satellites get
        // rows of 20 and bars of 16, ten get rows of 12 and bars of 8.
        const int rows = m_GpsData.m_nSatsInView < 7 ? 6 : m_GpsData.m_nSatsInView;
        const int rowHeight = height / rows;
        const int half = static_cast<int>(rowHeight * 0.4);
        for (int i = 0; i < 4; ++i)
        {
            // The lines mark ratios of 0, 25, 50 and 75 on the scale of the bars, whose full width
            // stands for 100. With a width of 215 they fall at 15, 65, 115 and 165, and a ratio of
            // 40 ends at 95.
            const int x = 15 + i * (width - 15) / 4;
            dc.MoveTo(x, 0);
            dc.LineTo(x, height);
        }
        int row = 0;
        for (const CGPSSatelliteData& s : m_GpsData.m_Satellites)
        {
            // Satellites without a ratio from 0 to 99 take no row, so the bars drawn stay packed
            // from the top.
            if (!s.m_bInView || s.m_nSNR < 0 || s.m_nSNR > 99)
                continue;
            const int centre = rowHeight * row + rowHeight / 2;
            ++row;
            dc.SelectObject(::GetStockObject(s.m_bUsed ? BLACK_BRUSH : WHITE_BRUSH));
            dc.Rectangle(15, centre - half, 15 + static_cast<int>((width - 15) * s.m_nSNR / 100.0),
                         centre + half);
            CString label;
            label.Format(L"%02d", s.m_nPRN);
            // The number stands on the bar's bottom line; a number taller than the first row is
            // moved down so that the control's top edge does not cut it.
            const int bottom = std::max<int>(centre + half + 1, dc.GetTextExtent(label).cy);
            // The box is only 12 pixels wide; DT_NOCLIP lets a wider number run past it uncut.
            RECT box{3, bottom - (2 * half), 15, bottom};
            dc.DrawText(label, &box, DT_SINGLELINE | DT_BOTTOM | DT_NOCLIP);
        }
        if (oldFont)
            dc.SelectObject(oldFont);
    }
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
}

// Sky plot.

BEGIN_MESSAGE_MAP(CSkyPlotCtrl, CWnd)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_DESTROY()
ON_MESSAGE(WM_PRECISE_TIMER, &CSkyPlotCtrl::OnTick)
END_MESSAGE_MAP()

CSkyPlotCtrl::CSkyPlotCtrl()
{
    m_pOwnerWnd = this;
    m_GpsData.Clear();
}

CSkyPlotCtrl::~CSkyPlotCtrl()
{
    m_Timer.Stop();
    ReleaseResources();
}

// A 200 x 120 client first becomes 192 x 112; the 80 surplus pixels are split, giving a square
// from x = 44 to 156 and y = 4 to 116.
CRect CSkyPlotCtrl::PlotSquare(const CRect& client)
{
    CRect r(client.left + 4, client.top + 4, client.right - 4, client.bottom - 4);
    const int w = r.Width(), h = r.Height();
    if (w > h)
    {
        r.left += (w - h) / 2;
        r.right = r.left + h;
    }
    else if (h > w)
    {
        r.top += (h - w) / 2;
        r.bottom = r.top + w;
    }
    return r;
}

// Angles are in radians. The distance from the centre falls linearly with elevation: the full
// radius at the horizon, half of it at 45 degrees, none at the zenith. Azimuth runs clockwise from
// north, so it is turned into the counter-clockwise angle that cos and sin expect, and y is
// subtracted because screen y grows downwards.
CPoint CSkyPlotCtrl::SatellitePoint(const CRect& square, double elevation, double azimuth)
{
    const int cx = square.left + square.Width() / 2, cy = square.top + square.Height() / 2;
    const int radius = square.Height() / 2;
    const double r = (M_PI / 2 - elevation) * radius / (M_PI / 2);
    const double t = M_PI / 2 - azimuth;
    return CPoint(cx + static_cast<int>(r * std::cos(t)), cy - static_cast<int>(r * std::sin(t)));
}

// Fills m_Points with the satellites in view, packed without gaps in table order. PaintBitmap
// walks the table with the same m_bInView test, and only that keeps each point with its satellite.
// Unless forced, the work is skipped when the count and the positions match those last drawn;
// force is for a changed control size, which moves every point.
void CSkyPlotCtrl::ComputePoints(bool force)
{
    if (!force && m_GpsData.m_nSatsInView == m_nDrawnCount)
    {
        bool same = true;
        for (int i = 0; i < CGPSData::MAX_SATELLITES && same; ++i)
        {
            const CGPSSatelliteData& s = m_GpsData.m_Satellites[i];
            if (s.m_bInView && (s.m_dElevation != m_DrawnSatellites[i].m_dElevation ||
                                s.m_dAzimuth != m_DrawnSatellites[i].m_dAzimuth))
                same = false;
        }
        if (same)
            return;
    }
    m_nDrawnCount = m_GpsData.m_nSatsInView;
    CRect client;
    GetClientRect(&client);
    const CRect square = PlotSquare(client);
    int n = 0;
    for (const CGPSSatelliteData& s : m_GpsData.m_Satellites)
        if (s.m_bInView)
            m_Points[n++] = SatellitePoint(square, s.m_dElevation, s.m_dAzimuth);
}

void CSkyPlotCtrl::OnUpdate(UINT hint, LPARAM data)
{
    if (hint == 12 && Accepts(*this, data))
    {
        m_nTicksWithoutData = 0;
        m_GpsData = *reinterpret_cast<const CGPSData*>(data);
        ComputePoints(false);
        m_bRedraw = true;
        Invalidate(FALSE);
        // This copy must come after ComputePoints, which compares the new fix with the previous
        // one; copied earlier, the two would always match.
        for (int i = 0; i < CGPSData::MAX_SATELLITES; ++i)
            m_DrawnSatellites[i] = m_GpsData.m_Satellites[i];
    }
    else if (hint == 14 && GetSafeHwnd())
    {
        m_GpsData.Clear();
        // With the count at zero, a later fix that has satellites in view cannot pass for
        // unchanged. The tick count is left alone, so the empty disc stays until the ticks reach
        // their limit.
        m_nDrawnCount = 0;
        m_bRedraw = true;
        Invalidate(FALSE);
    }
    else if (hint == 3)
        ReleaseResources();
}

LRESULT CSkyPlotCtrl::OnTick(WPARAM, LPARAM)
{
    ++m_nBlink;
    // Only an accepted fix sets this back to zero.
    ++m_nTicksWithoutData;
    if (GetSafeHwnd())
    {
        m_bRedraw = true;
        Invalidate(FALSE);
    }
    return 0;
}

bool CSkyPlotCtrl::MakeResources()
{
    CRect client;
    GetClientRect(&client);
    CClientDC windowDC(this);
    if (!m_MemDC.CreateCompatibleDC(&windowDC))
        return false;
    if (!m_Bitmap.CreateCompatibleBitmap(&windowDC, client.Width(), client.Height()))
    {
        // A context left without its bitmap would look like finished resources to OnPaint.
        m_MemDC.DeleteDC();
        return false;
    }
    m_hOldBitmap = m_MemDC.SelectObject(m_Bitmap.m_hObject);
    m_nWidth = client.Width();
    m_nHeight = client.Height();
    m_MemDC.SetBkMode(TRANSPARENT);
    if (CFont* font = StatusFont())
        m_MemDC.SelectObject(font);
    return true;
}

// Does nothing when there are no resources, so the destructor, a resize and a settings change may
// each call it freely. The bitmap has to be deselected before it can be deleted, hence the old one
// goes back first.
void CSkyPlotCtrl::ReleaseResources()
{
    if (!m_MemDC.GetSafeHdc())
        return;
    m_MemDC.SelectObject(::GetStockObject(WHITE_BRUSH));
    m_MemDC.SelectObject(::GetStockObject(SYSTEM_FONT));
    m_MemDC.SelectObject(m_hOldBitmap);
    m_Bitmap.DeleteObject();
    m_MemDC.DeleteDC();
    m_hOldBitmap = nullptr;
}

void CSkyPlotCtrl::PaintBitmap()
{
    CRect client;
    GetClientRect(&client);
    if (client.Width() != m_nWidth || client.Height() != m_nHeight)
    {
        ReleaseResources();
        if (!MakeResources())
            return;
        // The stored points belong to the old size, even if the satellites have not moved.
        ComputePoints(true);
    }
    m_MemDC.FillSolidRect(&client, ::GetSysColor(COLOR_STATIC));
    const CRect square = PlotSquare(client);
    const HGDIOBJ oldBrush = m_MemDC.SelectObject(::GetStockObject(WHITE_BRUSH));
    const HGDIOBJ oldPen = m_MemDC.SelectObject(::GetStockObject(BLACK_PEN));
    m_MemDC.Ellipse(&square);
    m_MemDC.SelectObject(oldPen);
    m_MemDC.SelectObject(oldBrush);
    if (m_nTicksWithoutData < 14)
    {
        // The symbols first, then the numbers, so that no symbol covers the number of another
        // satellite close by; each number keeps clear of the symbols and of the numbers before it
        // where it can.
        std::vector<CRect> taken;
        int n = 0;
        for (const CGPSSatelliteData& s : m_GpsData.m_Satellites)
            if (s.m_bInView)
            {
                const CPoint p = m_Points[n++];
                // The symbol is centred on the point. For a used satellite the kind alternates
                // between 0 and 1 with each tick, which makes it blink.
                DrawSatelliteSymbol(&m_MemDC, p.x - 5, p.y - 5, s.m_bUsed ? (m_nBlink % 2) : 2);
                taken.emplace_back(p.x - 5, p.y - 5, p.x + 6, p.y + 6);
            }
        n = 0;
        for (const CGPSSatelliteData& s : m_GpsData.m_Satellites)
            if (s.m_bInView)
            {
                CString label;
                label.Format(L"%d", s.m_nPRN);
                const CSize extent = m_MemDC.GetTextExtent(label);
                const CPoint at = LabelOrigin(client, m_Points[n++], extent, taken);
                m_MemDC.TextOut(at.x, at.y, label);
                taken.emplace_back(at, extent);
            }
    }
    else
    {
        CString text;
        text.LoadString(IDS_NO_SATELLITE_DATA);
        CRect band = client;
        // Leaves a band about 24 pixels high, then lifts it by 12 so that it ends near the middle:
        // for a height of 200 it runs from 76 to 100. Further wrapped lines continue below it,
        // thanks to DT_NOCLIP.
        band.top += client.Height() / 2 - 12;
        band.bottom -= client.Height() / 2 - 12;
        band.OffsetRect(0, -12);
        m_MemDC.DrawText(text, &band, DT_CENTER | DT_WORDBREAK | DT_NOCLIP);
    }
}

void CSkyPlotCtrl::OnPaint()
{
    CPaintDC dc(this);
    if (!m_MemDC.GetSafeHdc())
    {
        if (!MakeResources())
            return;
        m_bRedraw = true;
        // Started whenever the resources are built, so ticks begin with the first successful
        // paint.
        m_Timer.Start(this, 1500);
    }
    if (m_bRedraw)
    {
        PaintBitmap();
        m_bRedraw = false;
    }
    // Tested again because PaintBitmap may have released the resources and failed to rebuild them.
    if (m_MemDC.GetSafeHdc())
        dc.BitBlt(0, 0, m_nWidth, m_nHeight, &m_MemDC, 0, 0, SRCCOPY);
}

void CSkyPlotCtrl::OnSize(UINT, int, int)
{
    // The points no longer fit the new size, so the satellites are hidden until the next fix.
    // Clearing the drawn copy keeps ComputePoints from matching that fix against the old positions
    // and reusing old points.
    for (CGPSSatelliteData& s : m_GpsData.m_Satellites)
        s.m_bInView = false;
    for (CGPSSatelliteData& s : m_DrawnSatellites)
        s = CGPSSatelliteData();
    ReleaseResources();
}

void CSkyPlotCtrl::OnDestroy()
{
    m_Timer.Stop();
    CWnd::OnDestroy();
}

// The dialog.

CSatelliteSignalDlg::CSatelliteSignalDlg(CWnd* parent) : CStackDialog(IDD_SATELLITE_SIGNAL, parent)
{
    RegisterDevicesResources();
}

void CSatelliteSignalDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    // From here on the two members have windows; before that Accepts turns every fix away.
    DDX_Control(pDX, IDC_SS_BARS, m_Bars);
    DDX_Control(pDX, IDC_SS_SKYPLOT, m_SkyPlot);
}

void ShowSatelliteSignalDialog(CWnd* parent)
{
    CSatelliteSignalDlg dialog(parent);
    dialog.DoModal();
}
