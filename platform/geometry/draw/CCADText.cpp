/*
 * Draws, measures, transforms and stores three kinds of text element: a note at a point, turned
 * and aligned text, and text fitted to a rectangle. The drawing methods share one path: check the
 * view and callback, derive a pixel height, make a font, select it through a scoped state object
 * and write the text. Extents and distances have no device context to measure with, so the first
 * two kinds estimate their box from character counts, while the third uses its rectangle. Layout
 * on the device and the estimated box in the world are computed separately and have to agree.
 */
#include "geometry/draw/CCADText.h"

#include "geometry/CPolyline.h"
#include "geometry/draw/CADDrawObjects.h"
#include "geometry/draw/CADGeometry.h"
#include "geometry/draw/CTransformer.h"
#include "ui/Gdi.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <vector>
#include <numbers>

namespace
{
// Character width estimate for extents, as a share of the height.
constexpr double kCharWidth = 0.6;

bool MakeFont(CFont& font, const CString& face, int pixelHeight, double angleDegrees)
{
    LOGFONT lf{};
    // A negative height asks GDI for the character height without internal leading; a positive one
    // would mean the cell height.
    lf.lfHeight = -pixelHeight;
    lf.lfWeight = FW_NORMAL;
    // GDI takes the angle in tenths of a degree, counter-clockwise. The fmod drops full turns, so
    // an angle that has grown through repeated rotation still works: 450 degrees becomes 90 and
    // gives 900.
    lf.lfEscapement = static_cast<LONG>(std::lround(std::fmod(angleDegrees, 360.0) * 10.0));
    lf.lfOrientation = lf.lfEscapement;
    // At most LF_FACESIZE - 1 characters are copied, and the zeroed structure supplies the
    // terminator for a longer name.
    std::wcsncpy(lf.lfFaceName, face.GetString(), LF_FACESIZE - 1);
    return font.CreateFontIndirect(&lf) != FALSE;
}

// Splits at "\n" and drops a "\r" just before it, so "a\r\nb" gives "a" and "b". The loop runs to
// i == n to close the last line. Empty text therefore gives one empty line, and a trailing "\n"
// adds an empty line that counts towards the height.
std::vector<CString> SplitLines(const CString& text)
{
    std::vector<CString> lines;
    const wchar_t* s = text.GetString();
    const int n = text.GetLength();
    int start = 0;
    for (int i = 0; i <= n; ++i)
        if (i == n || s[i] == L'\n')
        {
            int end = i;
            if (end > start && s[end - 1] == L'\r')
                --end;
            lines.emplace_back(s + start, end - start);
            start = i + 1;
        }
    return lines;
}

// Counts wchar_t units, not measured width; the box estimates multiply the result by kCharWidth
// and the height.
int LongestLine(const CString& text)
{
    int longest = 0;
    for (const CString& l : SplitLines(text))
        longest = std::max(longest, l.GetLength());
    return longest;
}

// Selects a font, text colour and text alignment for one drawing and restores them afterwards.
class TextState
{
public:
    // The font must outlive this object. Callers declare the CFont first, so the destructor here
    // runs before the font's and takes it out of the device context before it is deleted.
    TextState(CDC* pDC, CFont& font, COLORREF colour) : m_pDC(pDC)
    {
        m_hOldFont = pDC->SelectObject(static_cast<HGDIOBJ>(font.m_hObject));
        m_OldColour = pDC->SetTextColor(colour);
        // The drawing code passes the top-left corner of a line to TextOut, which holds only with
        // this alignment.
        m_nOldAlign = pDC->SetTextAlign(TA_TOP | TA_LEFT);
        // Without this, the glyph cells would be painted in the background colour even for
        // transparent text; a wanted background is filled separately.
        m_nOldBk = pDC->SetBkMode(TRANSPARENT);
    }
    ~TextState()
    {
        m_pDC->SetBkMode(m_nOldBk);
        m_pDC->SetTextAlign(m_nOldAlign);
        m_pDC->SetTextColor(m_OldColour);
        if (m_hOldFont)
            m_pDC->SelectObject(m_hOldFont);
    }
    TextState(const TextState&) = delete;
    TextState& operator=(const TextState&) = delete;

private:
    CDC* m_pDC;
    HGDIOBJ m_hOldFont = nullptr;
    COLORREF m_OldColour = 0;
    UINT m_nOldAlign = 0;
    int m_nOldBk = 0;
};
} // namespace

// ---- CCADText ----

void CCADText::Draw(const CTransformer& transformer, CDC* pDC, bool selected, CADDRAWCALLBACK callback,
                    void* user)
{
    // A callback that returns false suppresses everything, selection marks included.
    if (!pDC || !transformer.IsValid() || (callback && !callback(this, pDC, user)))
        return;
    const CPoint p = transformer.WorldToDevice(m_Position);
    if (m_bIconify)
    {
        // A note symbol: a sheet of 11 x 13 pixels with three text lines, top-left on the point.
        CADDrawObjects objects(pDC, m_FgColor, 1, m_bTransparent ? RGB(255, 255, 255) : m_BgColor, false);
        pDC->Rectangle(p.x, p.y, p.x + 11, p.y + 13);
        for (int i = 0; i < 3; ++i)
        {
            // LineTo leaves out its end pixel, so the strokes cover x offsets 2 to 8 and leave an
            // even margin in the 11-pixel sheet, at y offsets 3, 6 and 9.
            pDC->MoveTo(p.x + 2, p.y + 3 + 3 * i);
            pDC->LineTo(p.x + 9, p.y + 3 + 3 * i);
        }
    }
    else
    {
        // A pixel height ignores the zoom; a world height follows it. Outside 2 to 2000 pixels the
        // text is skipped, but a selected element still gets its marks.
        const double h = m_bPixelHeight ? m_dHeight : transformer.WorldToDeviceLength(m_dHeight);
        if (std::isfinite(h) && h >= 2 && h <= 2000)
        {
            CFont font;
            if (MakeFont(font, m_strFont, static_cast<int>(std::lround(h)), 0.0))
            {
                TextState state(pDC, font, m_FgColor);
                TEXTMETRIC tm{};
                pDC->GetTextMetrics(&tm);
                // The minimum of 1 keeps the line step positive if the metrics could not be read
                // and tm is still zero.
                const int lineHeight = std::max<int>(1, tm.tmHeight);
                const std::vector<CString> lines = SplitLines(m_strText);
                if (!m_bTransparent)
                {
                    // The box is as wide as the widest measured line and is painted before the
                    // text, so it cannot cover it. Three lines of 16 pixels give a box 48 high.
                    int width = 0;
                    for (const CString& l : lines)
                        width = std::max<int>(width, pDC->GetTextExtent(l).cx);
                    pDC->FillSolidRect(p.x, p.y, width, lineHeight * static_cast<int>(lines.size()),
                                       m_BgColor);
                }
                for (size_t i = 0; i < lines.size(); ++i)
                    pDC->TextOut(p.x, p.y + lineHeight * static_cast<int>(i), lines[i]);
            }
        }
    }
    if (selected)
        DrawSelection(transformer, pDC);
}

// The angle moves the position only, as the text itself stays horizontal. A world height takes the
// mean of the two factors, so sx = 2 and sy = 4 multiply it by 3; a pixel height stays as it is.
void CCADText::ScaleAndRotate(const CPoint2D& centre, double sx, double sy, double angle)
{
    m_Position = CADGeometry::ScaleRotate(m_Position, centre, sx, sy, angle);
    if (!m_bPixelHeight)
        m_dHeight *= (std::fabs(sx) + std::fabs(sy)) / 2;
}

bool CCADText::GetExtents(CRect2D& rect) const
{
    if (m_bPixelHeight || m_bIconify)
    {
        rect.Set(m_Position.x, m_Position.x, m_Position.y, m_Position.y);
        return true;
    }
    // World-height text hangs below its position (top-left corner), with y growing upward.
    const double lines = static_cast<double>(SplitLines(m_strText).size());
    // For height 10 and the text "ab\ncdef" the longest line has 4 characters, so the box is 0.6 x
    // 10 x 4 = 24 wide and reaches 20 below the position.
    const double w = kCharWidth * std::fabs(m_dHeight) * LongestLine(m_strText);
    rect.Set(m_Position.x, m_Position.x + w, m_Position.y - std::fabs(m_dHeight) * lines, m_Position.y);
    return true;
}

void CCADText::Resize(const CPoint2D& anchor, double sx, double sy)
{
    m_Position = CADGeometry::ResizeAbout(m_Position, anchor, sx, sy);
    // Only the vertical factor changes the height; a purely horizontal resize moves the position
    // and leaves the letters alone.
    if (!m_bPixelHeight)
        m_dHeight *= std::fabs(sy);
}

bool CCADText::GetPoints(CPolyline& points) const
{
    points.AddPoint(m_Position);
    return true;
}

double CCADText::DistanceTo(const CPoint2D& point) const
{
    CRect2D r;
    GetExtents(r);
    if (r.PtInRect(point))
        return 0.0;
    // Pixel-height and iconified notes have a box of no size, so the distance is taken to the
    // point itself.
    if (r.GetWidth() <= 0 && r.GetHeight() <= 0)
        return m_Position.GetDistance(point);
    return CADGeometry::DistanceToRectOutline(r, point);
}

bool CCADText::SaveElement(CCADFile& file) const
{
    // ReadElement must read the same fields in the same order. Both flags are stored as 32-bit
    // values.
    return file.WriteDouble(m_Position.x) && file.WriteDouble(m_Position.y) && file.WriteString(m_strText) &&
           file.WriteDouble(m_dHeight) && file.WriteUInt32(m_bPixelHeight ? 1 : 0) &&
           file.WriteUInt32(m_bIconify);
}

bool CCADText::ReadElement(CCADFile& file)
{
    // The values go into locals first, so a failed read leaves the element unchanged.
    double x, y, h;
    CString text;
    uint32_t pixel, iconify;
    if (!file.ReadDouble(x) || !file.ReadDouble(y) || !file.ReadString(text) || !file.ReadDouble(h) ||
        !file.ReadUInt32(pixel) || !file.ReadUInt32(iconify))
        return false;
    m_Position.Set(x, y);
    m_strText = text;
    m_dHeight = h;
    m_bPixelHeight = pixel != 0;
    m_bIconify = iconify ? 1 : 0;
    return true;
}

// ---- CCADTextExt ----

void CCADTextExt::Draw(const CTransformer& transformer, CDC* pDC, bool selected, CADDRAWCALLBACK callback,
                       void* user)
{
    if (!pDC || !transformer.IsValid() || (callback && !callback(this, pDC, user)))
        return;
    const double h = transformer.WorldToDeviceLength(std::fabs(m_dHeight));
    CRect2D ext;
    // Visibility is judged by the estimated box, before a font exists to measure with. The height
    // limits also keep lround and the font from getting useless sizes.
    if (std::isfinite(h) && h >= 2 && h <= 2000 && GetExtents(ext) && transformer.IsVisible(ext))
    {
        // On a view with y growing downward the world's counter-clockwise turns clockwise.
        const double deviceAngle = transformer.IsInverted() ? m_dAngle : -m_dAngle;
        CFont font;
        if (MakeFont(font, m_strFont, static_cast<int>(std::lround(h)), deviceAngle))
        {
            TextState state(pDC, font, m_FgColor);
            TEXTMETRIC tm{};
            pDC->GetTextMetrics(&tm);
            const std::vector<CString> lines = SplitLines(m_strText);
            const double lineHeight = std::max<double>(1, tm.tmHeight);
            const double a = deviceAngle * std::numbers::pi / 180.0;
            // Along the baseline and "up" on the device (y grows downward).
            const double ax = std::cos(a), ay = -std::sin(a);
            // At angle 0 the baseline runs along (1, 0) and up is (0, -1). At 90 degrees the
            // baseline runs along (0, -1), up the screen, and up points left, (-1, 0).
            const double ux = -std::sin(a), uy = -std::cos(a);
            const CPoint p = transformer.WorldToDevice(m_Position);
            const double total = lineHeight * static_cast<double>(lines.size());
            double vTop; // the first line's top above the insertion point
            // Bits 2 and 3 hold the vertical alignment. With three lines of 20 pixels, middle
            // gives vTop = 30 and line tops at 30, 10 and -10, while bottom gives 60, 40 and 20,
            // so the last line ends at the insertion point.
            switch (m_nAlign & 12)
            {
            case CAD_ALIGN_BOTTOM:
                vTop = total;
                break;
            case CAD_ALIGN_MIDDLE:
                vTop = total / 2;
                break;
            case CAD_ALIGN_TOP:
                vTop = 0;
                break;
            default:
                // The ascent puts the first line's baseline on the insertion point; further lines
                // hang below it.
                vTop = tm.tmAscent;
                break;
            }
            for (size_t i = 0; i < lines.size(); ++i)
            {
                const double width = pDC->GetTextExtent(lines[i]).cx;
                double u = 0;
                if ((m_nAlign & 3) == CAD_ALIGN_CENTER)
                    u = -width / 2;
                else if ((m_nAlign & 3) == CAD_ALIGN_RIGHT)
                    u = -width;
                const double v = vTop - lineHeight * static_cast<double>(i);
                // Offsets along the baseline (u) and upward (v) are turned into device coordinates
                // here. Rounding comes last, so errors do not add up from line to line.
                const double x = p.x + u * ax + v * ux;
                const double y = p.y + u * ay + v * uy;
                pDC->TextOut(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), lines[i]);
            }
        }
    }
    if (selected)
        DrawSelection(transformer, pDC);
}

void CCADTextExt::ScaleAndRotate(const CPoint2D& centre, double sx, double sy, double angle)
{
    m_Position = CADGeometry::ScaleRotate(m_Position, centre, sx, sy, angle);
    m_dHeight *= (std::fabs(sx) + std::fabs(sy)) / 2;
    // The angle argument is in radians and m_dAngle in degrees: a quarter turn, pi / 2, adds 90.
    // The sum is not reduced to one turn here; MakeFont does that.
    m_dAngle += angle * 180.0 / std::numbers::pi;
}

// Repeats the layout of Draw in world units, with y growing upward, so a change to the alignment
// rules belongs in both. For height 2, five characters and centre plus middle, w = 0.6 x 2 x 5 =
// 6, u0 = -3, vTop = 1 and vBottom = -1.
void CCADTextExt::GetCorners(CPoint2D corners[4]) const
{
    const double h = std::fabs(m_dHeight);
    const double lines = static_cast<double>(SplitLines(m_strText).size());
    const double w = kCharWidth * h * LongestLine(m_strText);
    const double total = h * lines;
    double u0 = 0;
    if ((m_nAlign & 3) == CAD_ALIGN_CENTER)
        u0 = -w / 2;
    else if ((m_nAlign & 3) == CAD_ALIGN_RIGHT)
        u0 = -w;
    double vTop;
    switch (m_nAlign & 12)
    {
    case CAD_ALIGN_BOTTOM:
        vTop = total;
        break;
    case CAD_ALIGN_MIDDLE:
        vTop = total / 2;
        break;
    case CAD_ALIGN_TOP:
        vTop = 0;
        break;
    default:
        // No font metrics are available here, so the full height serves as the ascent: a single
        // line on the baseline covers 0 to h.
        vTop = h;
        break;
    }
    const double vBottom = vTop - total;
    const double a = m_dAngle * std::numbers::pi / 180.0;
    const double ax = std::cos(a), ay = std::sin(a), ux = -std::sin(a), uy = std::cos(a);
    auto at = [&](double u, double v)
    { return CPoint2D(m_Position.x + u * ax + v * ux, m_Position.y + u * ay + v * uy); };
    // The corners follow the outline, which DistanceTo needs to build its ring.
    corners[0] = at(u0, vBottom);
    corners[1] = at(u0 + w, vBottom);
    corners[2] = at(u0 + w, vTop);
    corners[3] = at(u0, vTop);
}

bool CCADTextExt::GetExtents(CRect2D& rect) const
{
    CPoint2D c[4];
    GetCorners(c);
    // Starting from the first corner and widening gives the axis-parallel box around the turned
    // one. A box 6 wide and 2 high turned by 90 degrees yields 2 by 6.
    rect.Set(c[0].x, c[0].x, c[0].y, c[0].y);
    for (int i = 1; i < 4; ++i)
    {
        rect.m_dMinX = std::min(rect.m_dMinX, c[i].x);
        rect.m_dMaxX = std::max(rect.m_dMaxX, c[i].x);
        rect.m_dMinY = std::min(rect.m_dMinY, c[i].y);
        rect.m_dMaxY = std::max(rect.m_dMaxY, c[i].y);
    }
    return true;
}

// The angle is kept, and only the vertical factor scales the height, even for turned text.
void CCADTextExt::Resize(const CPoint2D& anchor, double sx, double sy)
{
    m_Position = CADGeometry::ResizeAbout(m_Position, anchor, sx, sy);
    m_dHeight *= std::fabs(sy);
}

double CCADTextExt::DistanceTo(const CPoint2D& point) const
{
    CPoint2D c[4];
    GetCorners(c);
    CPolyline ring;
    for (const CPoint2D& p : c)
        ring.AddPoint(p);
    // The first corner is repeated to close the ring, so that its fourth side counts too. Using
    // the turned box gives a tighter result than the axis-parallel extents.
    ring.AddPoint(c[0]);
    if (ring.PointInPolygon(point))
        return 0.0;
    return ring.DistanceTo(point);
}

bool CCADTextExt::SaveElement(CCADFile& file) const
{
    // The text comes first here, unlike in CCADText, and the angle is written in degrees;
    // ReadElement depends on this order.
    return file.WriteString(m_strText) && file.WriteDouble(m_Position.x) && file.WriteDouble(m_Position.y) &&
           file.WriteDouble(m_dHeight) && file.WriteDouble(m_dAngle) && file.WriteUInt32(m_nAlign);
}

bool CCADTextExt::ReadElement(CCADFile& file)
{
    CString text;
    // Members are set only after the last read has succeeded.
    double x, y, h, a;
    uint32_t align;
    if (!file.ReadString(text) || !file.ReadDouble(x) || !file.ReadDouble(y) || !file.ReadDouble(h) ||
        !file.ReadDouble(a) || !file.ReadUInt32(align))
        return false;
    m_strText = text;
    m_Position.Set(x, y);
    m_dHeight = h;
    m_dAngle = a;
    m_nAlign = align;
    return true;
}

// ---- CCADTextScaled ----

void CCADTextScaled::Draw(const CTransformer& transformer, CDC* pDC, bool selected, CADDRAWCALLBACK callback,
                          void* user)
{
    if (!pDC || !transformer.IsValid() || (callback && !callback(this, pDC, user)))
        return;
    if (transformer.IsVisible(m_Rect))
    {
        const CPoint a = transformer.WorldToDevice(m_Rect.m_dMinX, m_Rect.m_dMinY);
        const CPoint b = transformer.WorldToDevice(m_Rect.m_dMaxX, m_Rect.m_dMaxY);
        // Sorted like CCADRect's device rectangle, with exclusive right and bottom edges. Device y
        // values 100 and 119 give top 100 and bottom 120, so h is 20.
        RECT r = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
        const int h = r.bottom - r.top;
        if (!m_bTransparent)
        {
            // Only the part in (or just around) the window is filled.
            const CRect& view = transformer.GetDeviceRect();
            // The clamped copy serves the fill alone. The text needs the full rectangle r, as its
            // placement would otherwise shift whenever an edge left the window.
            RECT fill = {std::max<LONG>(r.left, view.left - 1), std::max<LONG>(r.top, view.top - 1),
                         std::min<LONG>(r.right, view.right + 1), std::min<LONG>(r.bottom, view.bottom + 1)};
            if (fill.left < fill.right && fill.top < fill.bottom)
                pDC->FillSolidRect(&fill, m_BgColor);
        }
        CFont font;
        // Outside these limits the background may still be painted, but no text is drawn.
        if (h >= 2 && h <= 2000 && MakeFont(font, m_strFont, h, 0.0))
        {
            TextState state(pDC, font, m_FgColor);
            // The mask lets through the placement bits alone, 2 being DT_RIGHT; an option of 5
            // centres both ways. DT_VCENTER and DT_BOTTOM work only together with DT_SINGLELINE,
            // and DT_NOPREFIX shows an "&" as written instead of underlining the next character.
            const UINT format = (static_cast<UINT>(m_nOption) & (DT_CENTER | 2 | DT_VCENTER | DT_BOTTOM)) |
                                DT_SINGLELINE | DT_NOPREFIX;
            pDC->DrawText(m_strText, &r, format);
        }
    }
    if (selected)
        DrawSelection(transformer, pDC);
}

bool CCADTextScaled::HitTest(const CPoint2D& point, double tolerance) const
{
    // The whole rectangle counts, grown by the tolerance, even when the background is transparent
    // or the text fills only part of it.
    CRect2D r;
    GetExtents(r);
    r.InflateRect(tolerance, tolerance);
    return r.PtInRect(point);
}

void CCADTextScaled::Move(double dx, double dy)
{
    CADGeometry::MoveCorners(m_Rect, dx, dy);
}

void CCADTextScaled::ScaleAndRotate(const CPoint2D& centre, double sx, double sy, double angle)
{
    // Only the corners move: the text stays horizontal in its rectangle.
    CADGeometry::ScaleRotateCorners(m_Rect, centre, sx, sy, angle);
}

bool CCADTextScaled::GetExtents(CRect2D& rect) const
{
    // The copy is normalised, not m_Rect, so the corners keep their given order.
    rect = m_Rect;
    rect.Normalize();
    return true;
}

void CCADTextScaled::Resize(const CPoint2D& anchor, double sx, double sy)
{
    // No height needs adjusting: Draw derives the font size from the rectangle each time.
    CADGeometry::ResizeCorners(m_Rect, anchor, sx, sy);
}

double CCADTextScaled::DistanceTo(const CPoint2D& point) const
{
    CRect2D r;
    GetExtents(r);
    // Inside counts as distance 0; the outline distance alone would be positive there.
    return r.PtInRect(point) ? 0.0 : CADGeometry::DistanceToRectOutline(r, point);
}

// The corners go out as X1, Y1, X2, Y2, then the option and the text, and ReadElement takes them
// back in that order.
bool CCADTextScaled::SaveElement(CCADFile& file) const
{
    return file.WriteDouble(m_Rect.m_dMinX) && file.WriteDouble(m_Rect.m_dMinY) &&
           file.WriteDouble(m_Rect.m_dMaxX) && file.WriteDouble(m_Rect.m_dMaxY) &&
           file.WriteInt32(m_nOption) && file.WriteString(m_strText);
}

bool CCADTextScaled::ReadElement(CCADFile& file)
{
    double x1, y1, x2, y2;
    int32_t option;
    CString text;
    if (!file.ReadDouble(x1) || !file.ReadDouble(y1) || !file.ReadDouble(x2) || !file.ReadDouble(y2) ||
        !file.ReadInt32(option) || !file.ReadString(text))
        return false;
    // Set expects both x values before the y values, unlike the file order; passing them as read
    // would mix up the axes.
    m_Rect.Set(x1, x2, y1, y2);
    m_nOption = option;
    m_strText = text;
    return true;
}
