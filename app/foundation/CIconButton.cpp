/*
 * Paints the button in layers from its window text, icon and state. DrawItem decides whether to
 * paint and derives the look, DrawFace measures the text lines before placing the icon in the room
 * they leave, and DrawEdge then lays the frame over the rim of the face. A change of icon reaches
 * the screen through an ordinary repaint.
 */
#include "foundation/CIconButton.h"

#include "ui/GdiApi.h"

void CIconButton::SetIcon(HICON icon)
{
    // May be set before the window exists; the first paint then picks it up.
    m_hIcon = icon;
    if (GetSafeHwnd())
        InvalidateRect(nullptr, TRUE);
}

void CIconButton::DrawItem(LPDRAWITEMSTRUCT dis)
{
    // A change of keyboard focus alone is not painted, as the button has no focus look.
    if (!dis || !(dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)))
        return;
    const bool pressed = (dis->itemState & ODS_SELECTED) != 0;
    const bool disabled = (dis->itemState & ODS_DISABLED) != 0;
    const bool flat = (GetStyle() & ICON_BUTTON_FLAT) != 0;
    RECT r = dis->rcItem;
    if (!flat)
        ::InflateRect(&r, -1, -1);
    DrawFace(dis->hDC, r, pressed, disabled);
    if (!flat)
        DrawEdge(dis->hDC, dis->rcItem, pressed);
}

void CIconButton::DrawFace(HDC dc, RECT r, bool pressed, bool disabled)
{
    HBRUSH face = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    ::FillRect(dc, &r, face);
    ::DeleteObject(face);

    CString text;
    GetWindowText(text);
    CString upper = text, lower;
    const int lf = text.Find(L'\n');
    if (lf >= 0)
    {
        upper = text.Left(lf);
        lower = text.Mid(lf + 1);
    }
    const int width = r.right - r.left, height = r.bottom - r.top;
    const bool icon = m_hIcon != nullptr;

    RECT lowerRect = r;
    int h2 = 0;
    UINT lowerAlign = DT_CENTER;
    // DT_CALCRECT only measures: it shrinks the rectangle to the text without drawing. Under an
    // icon the line ends 2 pixels above the bottom (height 40, text 13: offset 25, end 38);
    // without one it starts at mid-height.
    if (!lower.IsEmpty())
    {
        ::DrawText(dc, lower, lower.GetLength(), &lowerRect, DT_CALCRECT | DT_NOPREFIX);
        h2 = lowerRect.bottom - lowerRect.top;
        const int dy = icon ? height - h2 - 2 : height / 2;
        ::OffsetRect(&lowerRect, 0, dy);
        // Text that fits is centred over the full width; wider text is left-aligned so that its
        // beginning stays visible.
        if (lowerRect.right - lowerRect.left <= width)
            lowerRect.right = r.right;
        else
            lowerAlign = DT_LEFT;
        if (pressed)
            ::OffsetRect(&lowerRect, 1, 1);
    }
    RECT upperRect = r;
    int textTop = r.bottom;
    if (!upper.IsEmpty())
    {
        ::DrawText(dc, upper, upper.GetLength(), &upperRect, DT_CALCRECT | DT_NOPREFIX);
        const int h1 = upperRect.bottom - upperRect.top;
        // With an icon both lines stack up from the bottom; without one a single line is centred,
        // and the upper of two ends at mid-height, where the lower begins.
        int dy;
        if (icon)
            dy = height - h1 - h2 - 2;
        else
            dy = lower.IsEmpty() ? height / 2 - h1 / 2 : height / 2 - h1;
        ::OffsetRect(&upperRect, 0, dy);
        upperRect.right = r.right;
        if (pressed)
            ::OffsetRect(&upperRect, 1, 1);
        textTop = upperRect.top;
    }
    if (icon)
    {
        RECT area = r;
        if (!text.IsEmpty())
            area.bottom = textTop;
        const int areaWidth = area.right - area.left;
        const int size = areaWidth < 32 ? 16 : 32;
        int x = area.left + (areaWidth - size) / 2;
        int y = area.top + (area.bottom - area.top - size) / 2;
        // Where the area is lower than the icon, centring would put it above the face: a height of
        // 28 with size 32 gives -2.
        if (y < r.top + 1)
            y = r.top + 1;
        if (pressed)
            ++x, ++y;
        ::DrawIcon(dc, x, y, m_hIcon);
    }
    ::SetBkMode(dc, OPAQUE);
    ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    if (!lower.IsEmpty())
        ::DrawText(dc, lower, lower.GetLength(), &lowerRect, DT_NOPREFIX | lowerAlign);
    if (!upper.IsEmpty())
        ::DrawText(dc, upper, upper.GetLength(), &upperRect, DT_NOPREFIX | DT_CENTER);
    // Done last so that the grey covers icon and text too. The start of x shifts by one from row
    // to row, which paints the pixels whose x + y is odd, a checkerboard.
    if (disabled)
    {
        const COLORREF grey = ::GetSysColor(COLOR_GRAYTEXT);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left + ((r.left + y + 1) & 1); x < r.right; x += 2)
                ::SetPixelV(dc, x, y, grey);
    }
}

void CIconButton::DrawEdge(HDC dc, const RECT& r, bool pressed)
{
    HPEN highlight = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    HPEN dark = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_3DDKSHADOW));
    HPEN shadow = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    // The former pen is kept and selected again at the end, because a pen must not be deleted
    // while a device context holds it.
    HGDIOBJ old = ::SelectObject(dc, dark);
    const int L = r.left, T = r.top, R = r.right, B = r.bottom;
    auto line3 = [dc](int x0, int y0, int x1, int y1, int x2, int y2)
    {
        ::MoveToEx(dc, x0, y0, nullptr);
        ::LineTo(dc, x1, y1);
        ::LineTo(dc, x2, y2);
    };
    if (pressed)
    {
        line3(L, B - 1, L, T, R - 1, T);
        ::SelectObject(dc, shadow);
        line3(L + 1, B - 2, L + 1, T + 1, R - 2, T + 1);
        ::SelectObject(dc, highlight);
        line3(L, B - 1, R - 1, B - 1, R - 1, T);
    }
    else
    {
        // LineTo leaves out its end point, so ending at T - 1 is what paints the corner pixel at
        // T.
        line3(L, B - 1, R - 1, B - 1, R - 1, T - 1);
        ::SelectObject(dc, shadow);
        line3(L + 1, B - 2, R - 2, B - 2, R - 2, T);
        ::SelectObject(dc, highlight);
        line3(L, B - 2, L, T, R - 1, T);
    }
    ::SelectObject(dc, old);
    ::DeleteObject(highlight);
    ::DeleteObject(dark);
    ::DeleteObject(shadow);
}
