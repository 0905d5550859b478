/*
 * Draws the pictures that guide a walker to a point or along a line. A position update stores
 * distance, speed and angles and invalidates the control; on the next paint Draw picks one picture
 * from these values, and the derived class supplies the compass, the close view and the bearing
 * for the walking hint. Bearings run counterclockwise from east while arrows turn clockwise from
 * screen up, so arrows take the result of TurnAngle, not a bearing. The back buffer is made by the
 * first paint and by the next one after it was freed.
 */
#include "logging/CNavDisplays.h"

#include "logging/LogFix.h"
#include "logging/LoggingApp.h"

#include "coordsys/ConvertUnits.h"
#include "foundation/DrawHelpers.h"
#include "foundation/Formatting.h"
#include "foundation/FoundationServices.h"
#include "foundation/NumberHelpers.h"
#include "logging/CPointTextFile.h"

#include "res/NavigationRes.h"

#include <cmath>
#include <numbers>

namespace
{
constexpr double kCloseView = 6.0; // metres: the close view from here inwards
} // namespace

BEGIN_MESSAGE_MAP(CNavDisplayBase, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CNavDisplayBase::~CNavDisplayBase()
{
    FreeBackBuffer();
}

UINT CNavDisplayBase::CompassWordId(double b)
{
    // Each word covers 45 degrees centred on its direction, and a limit belongs to the following
    // word. East straddles zero and therefore appears twice, below 22.5 degrees and from 337.5
    // upwards. A bearing of 1.0 lies between 0.39 and 1.18 and gives northeast. The angle must be
    // normalized first: any negative value would read as east.
    if (b < std::numbers::pi / 8)
        return IDS_NAV_EAST;
    if (b < 3 * std::numbers::pi / 8)
        return IDS_NAV_NORTHEAST;
    if (b < 5 * std::numbers::pi / 8)
        return IDS_NAV_NORTH;
    if (b < 7 * std::numbers::pi / 8)
        return IDS_NAV_NORTHWEST;
    if (b < 9 * std::numbers::pi / 8)
        return IDS_NAV_WEST;
    if (b < 11 * std::numbers::pi / 8)
        return IDS_NAV_SOUTHWEST;
    if (b < 13 * std::numbers::pi / 8)
        return IDS_NAV_SOUTH;
    if (b < 15 * std::numbers::pi / 8)
        return IDS_NAV_SOUTHEAST;
    return IDS_NAV_EAST;
}

std::array<POINT, 7> CNavDisplayBase::ArrowVertices(POINT c, int r, double t)
{
    // The arrow points up before it is turned, with y growing downwards. For r = 40 the tip is at
    // (0, -40), the head reaches 13 to each side and the shaft 5. Integer division truncates
    // toward zero, so both halves stay mirror images.
    const POINT outline[7] = {{0, -r},         {r / 3, -r / 2},  {r / 8, -r / 2}, {r / 8, r / 3},
                              {-r / 8, r / 3}, {-r / 8, -r / 2}, {-r / 3, -r / 2}};
    const double cs = std::cos(t), sn = std::sin(t);
    std::array<POINT, 7> out{};
    for (int i = 0; i < 7; ++i)
    {
        const double x = outline[i].x, y = outline[i].y;
        // Because y grows downwards, this rotation turns clockwise on the screen: with r = 40 and
        // a quarter turn the tip moves from (0, -40) to (40, 0). The offset is truncated before
        // the centre is added, so the arrow's shape does not depend on where it is drawn.
        out[static_cast<size_t>(i)].x = c.x + static_cast<LONG>(std::trunc(x * cs - y * sn));
        out[static_cast<size_t>(i)].y = c.y + static_cast<LONG>(std::trunc(x * sn + y * cs));
    }
    return out;
}

CRect CNavDisplayBase::SquareIn(CRect rect)
{
    const int w = rect.Width(), h = rect.Height();
    if (w > h)
    {
        // An odd difference leaves one pixel over: 101 by 80 loses 10 at each end and becomes 81
        // by 80.
        rect.left += (w - h) / 2;
        rect.right -= (w - h) / 2;
    }
    else if (h > w)
    {
        rect.top += (h - w) / 2;
        rect.bottom -= (h - w) / 2;
    }
    return rect;
}

bool CNavDisplayBase::CreateBackBuffer(CDC& compatible)
{
    CRect client;
    GetClientRect(&client);
    m_nWidth = client.Width();
    m_nHeight = client.Height();
    // Each failure undoes the steps before it, and m_bBuffer is set last, so a false flag means
    // there is nothing to free.
    if (!m_MemDC.CreateCompatibleDC(&compatible))
        return false;
    if (!m_Bitmap.CreateCompatibleBitmap(&compatible, m_nWidth, m_nHeight))
    {
        m_MemDC.DeleteDC();
        return false;
    }
    m_pOldBitmap = m_MemDC.SelectObject(&m_Bitmap);
    if (!m_pOldBitmap)
    {
        m_Bitmap.DeleteObject();
        m_MemDC.DeleteDC();
        return false;
    }
    m_MemDC.SetBkMode(TRANSPARENT);
    m_bBuffer = true;
    return true;
}

void CNavDisplayBase::FreeBackBuffer()
{
    // The destructor, OnDestroy and hint 3 all come here, so a repeated call must do nothing.
    if (!m_bBuffer)
        return;
    // Stock objects push out any pen, brush or font still selected, so none of them is held by the
    // DC when it is deleted.
    m_MemDC.SelectStockObject(BLACK_PEN);
    m_MemDC.SelectStockObject(WHITE_BRUSH);
    m_MemDC.SelectStockObject(SYSTEM_FONT);
    // The bitmap has to leave the DC before DeleteObject, because GDI does not delete a bitmap
    // that is still selected.
    m_MemDC.SelectObject(m_pOldBitmap);
    m_Bitmap.DeleteObject();
    m_MemDC.DeleteDC();
    m_pOldBitmap = nullptr;
    m_bBuffer = false;
}

void CNavDisplayBase::OnDestroy()
{
    FreeBackBuffer();
    CStatic::OnDestroy();
}

void CNavDisplayBase::OnPaint()
{
    // The paint DC is made even if the buffer then fails: it validates the window, which would
    // otherwise receive WM_PAINT over and over. The next paint tries the buffer again.
    CPaintDC paint(this);
    if (!m_bBuffer && !CreateBackBuffer(paint))
        return;
    Draw(m_MemDC);
    paint.BitBlt(0, 0, m_nWidth, m_nHeight, &m_MemDC, 0, 0, SRCCOPY);
}

CFont* CNavDisplayBase::SelectDisplayFont(CDC& dc)
{
    CFont* font = FoundationServices().GetAppFont();
    // Null means that no font was selected, and Draw then has nothing to restore.
    return font ? dc.SelectObject(font) : nullptr;
}

void CNavDisplayBase::DrawNoFix(CDC& dc, const CRect& client)
{
    DrawCenteredText(&dc, LoggingString(IDS_NAV_NO_POSITION), client, 18, true);
}

void CNavDisplayBase::DrawWalkingHint(CDC& dc, const CRect& client, double bearing)
{
    DrawCenteredText(&dc, LoggingString(IDS_NAV_START_WALKING) + LoggingString(CompassWordId(bearing)),
                     client, 18, true);
}

void CNavDisplayBase::DrawArrow(CDC& dc, POINT centre, int radius, double turn, int brush)
{
    const std::array<POINT, 7> arrow = ArrowVertices(centre, radius, turn);
    CGdiObject* oldBrush = dc.SelectStockObject(brush);
    CGdiObject* oldPen = dc.SelectStockObject(BLACK_PEN);
    dc.Polygon(arrow.data(), 7);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
}

void CNavDisplayBase::DrawDial(CDC& dc, CRect area, POINT& centre, int& radius)
{
    const CRect dial = SquareIn(area);
    CGdiObject* oldBrush = dc.SelectStockObject(WHITE_BRUSH);
    CGdiObject* oldPen = dc.SelectStockObject(BLACK_PEN);
    dc.Ellipse(&dial);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
    radius = dial.Width() / 2;
    centre = dial.CenterPoint();
    DrawArrow(dc, centre, radius, 0.0, LTGRAY_BRUSH);
}

CRect CNavDisplayBase::DrawCloseView(CDC& dc, const CRect& client, const CPoint2D& target,
                                     const CPoint2D& position)
{
    CRect square = SquareIn(client);
    CGdiObject* oldBrush = dc.SelectStockObject(WHITE_BRUSH);
    CGdiObject* oldPen = dc.SelectStockObject(BLACK_PEN);
    dc.Rectangle(&square);
    // The map scale and the labels use the area inside the frame line, and this smaller square is
    // also what the caller gets back.
    square.DeflateRect(1, 1);
    // 6 m on each side of the target (the scale text says 12 m), in the zone's grid unit.
    const double half = MetresToGrid(6.0);
    m_Transformer.Reset(square, target.x - half, target.x + half, target.y - half, target.y + half);
    const CPoint p = m_Transformer.WorldToDevice(target);
    // Ellipse leaves out its right and bottom edges, so -3 to +4 gives a circle of 7 pixels
    // centred on p.
    dc.Ellipse(p.x - 3, p.y - 3, p.x + 4, p.y + 4);
    const CPoint q = m_Transformer.WorldToDevice(position);
    dc.MoveTo(q.x, q.y - 10);
    // LineTo omits its last pixel, so ending at +11 makes both arms of the cross equally long, 21
    // pixels in all.
    dc.LineTo(q.x, q.y + 11);
    dc.MoveTo(q.x - 10, q.y);
    dc.LineTo(q.x + 11, q.y);
    const int l = square.left, t = square.top;
    // The corner is whitened first because the cross or circle may lie under the north mark, which
    // is a letter N above a half arrow.
    dc.PatBlt(l, t, 12, 32, WHITENESS);
    const POINT n[4] = {{l + 2, t + 10}, {l + 2, t + 2}, {l + 8, t + 10}, {l + 8, t + 1}};
    dc.Polyline(n, 4);
    const POINT arrow[3] = {{l + 2, t + 20}, {l + 8, t + 14}, {l + 8, t + 30}};
    dc.Polyline(arrow, 3);
    const CString scale = FormatDistance(12.0, 0, true) + L" x " + FormatDistance(12.0, 0, false);
    CRect text = square;
    text.OffsetRect(-3, 1);
    dc.DrawText(scale, &text, DT_SINGLELINE | DT_RIGHT | DT_NOPREFIX);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
    return square;
}

void CNavDisplayBase::Draw(CDC& dc)
{
    // The size comes from the buffer, not from the window, so the picture fills exactly what
    // OnPaint copies.
    CRect client(0, 0, m_nWidth, m_nHeight);
    CBrush background(GetSysColor(COLOR_STATIC));
    dc.FillRect(&client, &background);
    if (!m_bHasFix)
    {
        DrawNoFix(dc, client);
        return;
    }
    CFont* oldFont = SelectDisplayFont(dc);
    // A distance of exactly 6.0 m already takes the close view, whatever the speed. At 6.1 m a
    // speed of zero gives the hint, since without movement there is no course to turn the compass
    // arrows against, and any other speed gives the compass.
    if (m_dDistance > kCloseView && m_dSpeed == 0.0)
        DrawWalkingHint(dc, client, WalkingBearing());
    else if (m_dDistance > kCloseView)
        DrawCompass(dc, client);
    else
        DrawClose(dc, client);
    if (oldFont)
        dc.SelectObject(oldFont);
}

void CNavDisplayBase::OnCommonHint(UINT hint)
{
    if (hint == 3)
        FreeBackBuffer();
    else if (hint == 14)
    {
        // The flag is cleared even without a window, so a control shown later starts with the
        // no-position text.
        m_bHasFix = false;
        if (GetSafeHwnd())
            Invalidate(FALSE);
    }
}

// ---------------------------------------------------------------------------------------------
// CNavPointDisplay

void CNavPointDisplay::SetTarget(const CGeoPosition& target)
{
    m_Target = target;
    m_dSpeed = 0.0;
    // Distance and bearing still belong to the previous target, so they must not be drawn before
    // the next usable fix replaces them.
    m_bHasFix = false;
}

void CNavPointDisplay::OnUpdate(UINT hint, LPARAM data)
{
    if (hint == 12)
    {
        CLogFix fix;
        // A fix without valid position or motion leaves the last picture standing; hint 14 is what
        // removes it.
        if (!ReadLogFix(data, fix) || !fix.valid || !fix.motionValid)
            return;
        m_bHasFix = true;
        m_dSpeed = fix.speed;
        m_Position = CGeoPosition::FromGeographic(fix.longitude, fix.latitude, fix.altitude);
        double dz = 0.0;
        CGeoPosition::GetDistanceAndBearing(m_Position, m_Target, m_dDistance, dz, m_dBearing);
        // CompassWordId expects an angle from 0 up to 2 pi when this value becomes the walking
        // bearing.
        m_dBearing = NormalizeRadians(m_dBearing);
        // At zero speed the course says nothing, so the turn is reset rather than kept from the
        // previous fix.
        m_dTurnAngle = 0.0;
        if (m_dSpeed > 0.0)
            m_dTurnAngle = TurnAngle(m_dBearing, fix.course);
        if (GetSafeHwnd())
            Invalidate(FALSE);
    }
    else
        OnCommonHint(hint);
}

void CNavPointDisplay::DrawCompass(CDC& dc, const CRect& client)
{
    const CString traveling = LoggingString(IDS_NAV_TRAVELING);
    const int h = dc.GetTextExtent(traveling).cy;
    // The legend grows upwards from the bottom in rows of one text height with gaps of 2. With h =
    // 12 the destination row starts 12 above the bottom, the travel row 26 above it, and the dial
    // ends at 28.
    CRect square(client.left, client.bottom - h, client.left + h, client.bottom);
    CGdiObject* oldPen = dc.SelectStockObject(BLACK_PEN);
    CGdiObject* oldBrush = dc.SelectStockObject(BLACK_BRUSH);
    dc.Rectangle(&square);
    CRect text(square.right + 2, square.top, client.right, square.bottom);
    dc.DrawText(LoggingString(IDS_NAV_DESTINATION), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    square.OffsetRect(0, -(h + 2));
    dc.SelectStockObject(LTGRAY_BRUSH);
    dc.Rectangle(&square);
    text = CRect(square.right + 2, square.top, client.right, square.bottom);
    dc.DrawText(traveling, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // oldBrush dates from before the first selection, so this one call undoes both legend brushes.
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    CRect area = client;
    area.bottom = square.top - 2;
    POINT c;
    int r = 0;
    DrawDial(dc, area, c, r);
    DrawArrow(dc, c, r, m_dTurnAngle, BLACK_BRUSH);
}

// The visit is recorded as a side effect of painting, not when the position arrives.
void CNavPointDisplay::DrawClose(CDC& dc, const CRect& client)
{
    DrawCloseView(dc, client, CPoint2D(m_Target.GetX(), m_Target.GetY()),
                  CPoint2D(m_Position.GetX(), m_Position.GetY()));
    // A way point reached is marked visited, in the program's way-point list. A resident script
    // may have loaded another list while the display was open: the target's way point then has
    // left the list (it stays readable until the dialog is gone) and nothing is marked.
    if (CWaypoint* waypoint =
            m_Target.HasWaypoint() ? LoggingApp().ListedWaypoint(m_Target.m_pWaypoint) : nullptr)
        waypoint->m_bVisited = 1;
}

// ---------------------------------------------------------------------------------------------
// CNavLineDisplay

void CNavLineDisplay::SetLabels(const CString& endLegend, const CString& lineLegend, const CString& nearName)
{
    m_strEnd = endLegend;
    m_strLine = lineLegend;
    m_strNear = nearName;
}

// The caller supplies finished values and this class derives just the two turns. Points are in
// grid coordinates, as the close view needs them, but the distance must be in metres because Draw
// compares it with 6 m. At zero speed both arrows point up.
void CNavLineDisplay::Update(const CPoint2D& position, double speed, double course, double endBearing,
                             double lineBearing, double distance, int number, const CPoint2D& target)
{
    m_Position = position;
    m_dSpeed = speed;
    m_dEndBearing = endBearing;
    m_dDistance = distance;
    m_nNumber = number;
    m_Target = target;
    m_dEndTurn = speed > 0.0 ? TurnAngle(endBearing, course) : 0.0;
    m_dLineTurn = speed > 0.0 ? TurnAngle(lineBearing, course) : 0.0;
    m_bHasFix = true;
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void CNavLineDisplay::OnUpdate(UINT hint, LPARAM /*data: the hints it follows carry none it needs*/)
{
    OnCommonHint(hint);
}

double CNavLineDisplay::WalkingBearing() const
{
    // Update keeps the bearing as it was passed, so it is normalized here for the choice of the
    // compass word.
    return NormalizeRadians(m_dEndBearing);
}

void CNavLineDisplay::DrawCompass(CDC& dc, const CRect& client)
{
    const CString move = LoggingString(IDS_NAV_MOVE);
    const int h = dc.GetTextExtent(move).cy;
    CGdiObject* oldPen = dc.SelectStockObject(BLACK_PEN);
    CGdiObject* oldBrush = dc.SelectStockObject(LTGRAY_BRUSH);
    int x = client.left;
    const struct
    {
        int brush;
        const CString* text;
    } legend[] = {{LTGRAY_BRUSH, &move}, {BLACK_BRUSH, &m_strEnd}, {WHITE_BRUSH, &m_strLine}};
    // The three entries share one row, each placed by the measured width of the one before: with h
    // = 12 and a text 30 wide, the next square starts 12 + 2 + 30 + 4 = 48 further right. The
    // brushes match those of the arrows on the dial.
    for (const auto& item : legend)
    {
        dc.SelectStockObject(item.brush);
        CRect square(x, client.bottom - h, x + h, client.bottom);
        dc.Rectangle(&square);
        const int width = dc.GetTextExtent(*item.text).cx;
        CRect text(square.right + 2, square.top, square.right + 2 + width, square.bottom);
        dc.DrawText(*item.text, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        x = text.right + 4;
    }
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    CRect area = client;
    area.bottom = client.bottom - h - 2;
    POINT c;
    int r = 0;
    DrawDial(dc, area, c, r);
    DrawArrow(dc, c, r, m_dEndTurn, BLACK_BRUSH);
    // Drawn last, the white arrow covers the black one where both directions coincide.
    DrawArrow(dc, c, r, m_dLineTurn, WHITE_BRUSH);
}

void CNavLineDisplay::DrawClose(CDC& dc, const CRect& client)
{
    CRect square = DrawCloseView(dc, client, m_Target, m_Position);
    CString name;
    name.Format(L"%s %d", m_strNear.GetString(), m_nNumber);
    // The name goes to the lower right corner, clear of the scale text at the upper right, and is
    // shifted off the frame.
    square.OffsetRect(-3, -1);
    dc.DrawText(name, &square, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM | DT_NOPREFIX);
}
