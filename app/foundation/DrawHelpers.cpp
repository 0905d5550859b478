/*
 * Stateless drawing routines that work on the caller's device context. Apart from the placeholder
 * at the end, they test for a null context before drawing. Text is measured first and then placed
 * or shortened, the arrow is worked out from the segment's direction, and tinting reads and
 * rewrites the surface pixel by pixel.
 */
#include "foundation/DrawHelpers.h"

#include "foundation/NumberHelpers.h"
#include "ui/Gdi.h"

#include <algorithm>
#include <cmath>

void DrawCenteredText(CDC* dc, const CString& text, const RECT& rect, int height, bool bold)
{
    if (!dc)
        return;
    CFont font;
    // A negative height asks GDI for the character height; a positive one would mean the cell
    // height, with internal leading included.
    font.CreateFont(-height, 0, 0, 0, bold ? FW_BOLD : FW_DONTCARE, 0, 0, 0, 0, 0, 0, 0, 0, L"Tahoma");
    CFont* old = dc->SelectObject(&font);
    const UINT format = DT_WORDBREAK | DT_CENTER | DT_NOPREFIX;
    RECT measured = rect;
    // DT_CALCRECT only measures: it sizes the rectangle to the wrapped text and draws nothing.
    dc->DrawText(text, &measured, format | DT_CALCRECT);
    const int dx = ((rect.right - rect.left) - (measured.right - measured.left)) / 2;
    const int dy = ((rect.bottom - rect.top) - (measured.bottom - measured.top)) / 2;
    RECT target{rect.left + dx, rect.top + dy, rect.left + dx + (measured.right - measured.left),
                rect.top + dy + (measured.bottom - measured.top)};
    dc->DrawText(text, &target, format);
    // The font must leave the context before it is destroyed at the end of this function.
    dc->SelectObject(old);
}

void TruncateTextToWidth(CString& text, CDC* dc, const RECT& rect)
{
    if (!dc)
        return;
    const int width = rect.right - rect.left;
    if (dc->GetTextExtent(text).cx <= width)
        return;
    const int ellipsis = dc->GetTextExtent(CString(L"...")).cx;
    // When even the ellipsis does not fit, the loop stops at an empty text and the result is just
    // the three dots.
    while (!text.IsEmpty() && dc->GetTextExtent(text).cx > width - ellipsis - 2)
        text = text.Left(text.GetLength() - 1);
    text += L"...";
}

bool DrawDirectionArrow(CDC* dc, POINT a, POINT b, double minimum)
{
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // The test for zero guards the divisions below when the minimum is 0 or less.
    if (length < minimum || length == 0.0 || !dc)
        return false;
    // (p, q) is the direction scaled to 6 pixels and (-q, p) its perpendicular. From (0,0) to
    // (20,0) p is 6 and q is 0, so the strokes run from (10,6) and (10,-6) to the tip at (16,0).
    const int p = RoundToInt(6.0 * dx / length);
    const int q = RoundToInt(6.0 * dy / length);
    const int mx = a.x + (b.x - a.x) / 2;
    const int my = a.y + (b.y - a.y) / 2;
    dc->MoveTo(mx - q, my + p);
    dc->LineTo(mx + p, my + q);
    dc->MoveTo(mx + q, my - p);
    dc->LineTo(mx + p, my + q);
    return true;
}

HGDIOBJ SelectNewPen(CDC* dc, int style, int width, COLORREF colour, HPEN* newPen)
{
    if (!dc)
        return nullptr;
    HPEN pen = ::CreatePen(style, width, colour);
    if (newPen)
        *newPen = pen;
    return ::SelectObject(dc->GetSafeHdc(), pen);
}

void BlendRectWithColor(CDC* dc, const RECT& rect, COLORREF colour, float weight)
{
    if (!dc)
        return;
    const float w = weight;
    const float v = 1.0f - w;
    auto part = [](float value) { return static_cast<int>(std::clamp(value, 0.0f, 255.0f)); };
    const int cr = part(GetRValue(colour) * w);
    const int cg = part(GetGValue(colour) * w);
    const int cb = part(GetBValue(colour) * w);
    for (int y = rect.top; y <= rect.bottom; ++y)
    {
        for (int x = rect.left; x <= rect.right; ++x)
        {
            const COLORREF pixel = dc->GetPixel(x, y);
            if (pixel == CLR_INVALID)
                continue; // outside the surface
            // With weight 0.25, a colour part of 200 gives 50 and a pixel part of 100 gives 75,
            // together 125. Both shares are rounded down, so for weights from 0 to 1 the sum stays
            // within 255 and the mask changes nothing.
            const int r = (part(GetRValue(pixel) * v) + cr) & 0xFF;
            const int g = (part(GetGValue(pixel) * v) + cg) & 0xFF;
            const int b = (part(GetBValue(pixel) * v) + cb) & 0xFF;
            dc->SetPixel(x, y, RGB(r, g, b));
        }
    }
}

bool DrawSymbolNoOp(CDC*, const RECT&)
{
    return true;
}
