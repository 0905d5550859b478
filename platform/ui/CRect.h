// Integer points, sizes and rectangles of the window and drawing layer (CPoint, CSize, CRect) and
// the plain rectangle functions (SetRect, IntersectRect, PtInRect ...). A rectangle includes its
// left and top edges and excludes its right and bottom edges, as everywhere in the drawing layer.
#pragma once

#include "core/WinTypes.h"

#include <utility>

// Adds no data to SIZE, so a CSize can be passed wherever a SIZE is taken. The arithmetic works on
// each axis by itself and does not clamp, so a difference may have negative extents.
class CSize : public SIZE
{
public:
    CSize() : SIZE{0, 0} {}
    CSize(int cx_, int cy_) : SIZE{cx_, cy_} {}
    CSize(const SIZE& s) : SIZE(s) {}
    bool operator==(const SIZE& s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(const SIZE& s) const { return !(*this == s); }
    CSize operator+(const SIZE& s) const { return CSize(cx + s.cx, cy + s.cy); }
    CSize operator-(const SIZE& s) const { return CSize(cx - s.cx, cy - s.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
    void operator+=(const SIZE& s) { cx += s.cx, cy += s.cy; }
    void operator-=(const SIZE& s) { cx -= s.cx, cy -= s.cy; }
};

// The operand's type picks the meaning: point minus point gives a CSize (the distance), point
// minus size gives another CPoint. For example (10, 20) minus the point (4, 5) is CSize(6, 15).
class CPoint : public POINT
{
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x_, int y_) : POINT{x_, y_} {}
    CPoint(const POINT& p) : POINT(p) {}
    CPoint(const SIZE& s) : POINT{s.cx, s.cy} {}
    // A point packed in a message parameter: x in the low word, y in the high word (signed).
    explicit CPoint(LPARAM packed)
        : POINT{static_cast<SHORT>(LOWORD(packed)), static_cast<SHORT>(HIWORD(packed))}
    {
    }
    // Lets a CPoint be handed straight to a function that fills a POINT. The pointer is to this
    // object, so it must not outlive it.
    operator LPPOINT() { return this; }
    void Offset(int dx, int dy) { x += dx, y += dy; }
    void Offset(const POINT& p) { x += p.x, y += p.y; }
    void SetPoint(int x_, int y_) { x = x_, y = y_; }
    bool operator==(const POINT& p) const { return x == p.x && y == p.y; }
    bool operator!=(const POINT& p) const { return !(*this == p); }
    CPoint operator+(const SIZE& s) const { return CPoint(x + s.cx, y + s.cy); }
    CPoint operator+(const POINT& p) const { return CPoint(x + p.x, y + p.y); }
    CPoint operator-(const SIZE& s) const { return CPoint(x - s.cx, y - s.cy); }
    CSize operator-(const POINT& p) const { return CSize(x - p.x, y - p.y); }
    CPoint operator-() const { return CPoint(-x, -y); }
    void operator+=(const SIZE& s) { x += s.cx, y += s.cy; }
    void operator+=(const POINT& p) { x += p.x, y += p.y; }
    void operator-=(const SIZE& s) { x -= s.cx, y -= s.cy; }
    void operator-=(const POINT& p) { x -= p.x, y -= p.y; }
};

// Plain rectangle functions on RECT; each returns TRUE on success or for a true answer.
inline BOOL SetRect(LPRECT r, int l, int t, int rt, int b)
{
    // A null target is answered with FALSE and nothing is written; the other functions that write
    // a rectangle keep the same rule.
    if (!r)
        return FALSE;
    *r = RECT{l, t, rt, b};
    return TRUE;
}
inline BOOL SetRectEmpty(LPRECT r)
{
    return SetRect(r, 0, 0, 0, 0);
}
inline BOOL CopyRect(LPRECT dst, const RECT* src)
{
    if (!dst || !src)
        return FALSE;
    *dst = *src;
    return TRUE;
}
// Empty: no width or no height (right <= left or bottom <= top).
inline BOOL IsRectEmpty(const RECT* r)
{
    // A null pointer counts as empty, so a caller that must tell the two apart has to test for
    // null first, as UnionRect does.
    return !r || r->right <= r->left || r->bottom <= r->top;
}
// Rectangles laid side by side never both claim a point: in (0, 0, 10, 10) x = 9 is inside and x =
// 10 is not. An empty rectangle holds no point at all.
inline BOOL PtInRect(const RECT* r, POINT p)
{
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
// Compares the four edges, not the area, so two empty rectangles at different places are not
// equal. A null on either side answers FALSE.
inline BOOL EqualRect(const RECT* a, const RECT* b)
{
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
inline BOOL OffsetRect(LPRECT r, int dx, int dy)
{
    if (!r)
        return FALSE;
    r->left += dx, r->right += dx, r->top += dy, r->bottom += dy;
    return TRUE;
}
// Each side moves outwards, so the width grows by twice dx: (10, 10, 20, 20) by 2 and 3 becomes
// (8, 7, 22, 23). Negative amounts shrink it and can make the edges cross, which then counts as
// empty.
inline BOOL InflateRect(LPRECT r, int dx, int dy)
{
    if (!r)
        return FALSE;
    r->left -= dx, r->right += dx, r->top -= dy, r->bottom += dy;
    return TRUE;
}
// The common part of a and b; an empty result is stored as (0, 0, 0, 0) and answers FALSE.
inline BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return FALSE;
    // The inner edges of the two: (0, 0, 10, 10) and (5, 5, 20, 20) give (5, 5, 10, 10).
    // Rectangles apart give crossed edges, which the empty test catches. The result is built here
    // before dst is written, so dst may be a or b itself.
    RECT r{a->left > b->left ? a->left : b->left, a->top > b->top ? a->top : b->top,
           a->right < b->right ? a->right : b->right, a->bottom < b->bottom ? a->bottom : b->bottom};
    if (IsRectEmpty(&r))
    {
        *dst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}
// The smallest rectangle holding a and b; empty rectangles do not count.
inline BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return FALSE;
    if (IsRectEmpty(a) && IsRectEmpty(b))
    {
        *dst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    // An empty rectangle is left out because its coordinates would still stretch the result; (0,
    // 0, 0, 0) would pull it to the origin.
    if (IsRectEmpty(a))
        *dst = *b;
    else if (IsRectEmpty(b))
        *dst = *a;
    else
        *dst = RECT{a->left < b->left ? a->left : b->left, a->top < b->top ? a->top : b->top,
                    a->right > b->right ? a->right : b->right, a->bottom > b->bottom ? a->bottom : b->bottom};
    return TRUE;
}
// a minus b when b spans a completely in one direction and so cuts off one side; otherwise a.
// FALSE when the result is empty.
inline BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return FALSE;
    // The result starts as all of a and stays so when b misses it, cuts only a corner, or leaves
    // pieces on both sides, since one rectangle could not describe what remains.
    RECT r = *a;
    RECT common;
    if (IntersectRect(&common, a, b))
    {
        // b covers the full height, so a strip can go from the left or right. With a = (0, 0, 10,
        // 10) and b = (6, -1, 20, 12) the common part is (6, 0, 10, 10) and the result (0, 0, 6,
        // 10).
        if (common.top == a->top && common.bottom == a->bottom)
        {
            // When b covers a completely this moves left onto a's right edge; the zero width is
            // then reported as empty below.
            if (common.left == a->left)
                r.left = common.right;
            else if (common.right == a->right)
                r.right = common.left;
        }
        else if (common.left == a->left && common.right == a->right)
        {
            if (common.top == a->top)
                r.top = common.bottom;
            else if (common.bottom == a->bottom)
                r.bottom = common.top;
        }
    }
    *dst = r;
    // Also catches an a that was empty from the start. Empty results are stored as zeros, as
    // IntersectRect does.
    if (IsRectEmpty(&r))
    {
        *dst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    return TRUE;
}

// Adds no data to RECT. Many members share a name with a plain function, and the :: in their
// bodies is what reaches that function; without it the name would find the member.
class CRect : public RECT
{
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& r) : RECT(r) {}
    CRect(const RECT* r) : RECT(r ? *r : RECT{0, 0, 0, 0}) {}
    CRect(POINT topLeft, SIZE size) : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
    // The corners are taken as given and not sorted; NormalizeRect puts them in order.
    CRect(POINT topLeft, POINT bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
    CRect& operator=(const RECT& r)
    {
        RECT::operator=(r);
        return *this;
    }

    // Negative while the edges are crossed, as is Height.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    // Views left and top as one CPoint, which relies on them lying together in RECT as x and y do
    // in POINT. Writing through the reference moves that corner only; BottomRight does the same
    // with right and bottom.
    CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
    CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
    const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(&left); }
    const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
    // The division drops the fraction towards zero: edges 0 and 5 give 2, edges -5 and 0 give -2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

    BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
    // Stricter than IsRectEmpty: (5, 5, 5, 5) is empty but not null.
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    BOOL PtInRect(POINT p) const { return ::PtInRect(this, p); }
    BOOL EqualRect(const RECT* r) const { return ::EqualRect(this, r); }

    void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
    void SetRect(POINT topLeft, POINT bottomRight)
    {
        SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void CopyRect(const RECT* r)
    {
        if (r)
            *static_cast<RECT*>(this) = *r;
    }

    void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
    void InflateRect(SIZE s) { ::InflateRect(this, s.cx, s.cy); }
    void InflateRect(int l, int t, int r, int b) { left -= l, top -= t, right += r, bottom += b; }
    // The RECT is read as four margins, not as a place, and must not be null.
    void InflateRect(const RECT* r) { InflateRect(r->left, r->top, r->right, r->bottom); }
    void DeflateRect(int dx, int dy) { ::InflateRect(this, -dx, -dy); }
    void DeflateRect(SIZE s) { ::InflateRect(this, -s.cx, -s.cy); }
    void DeflateRect(int l, int t, int r, int b) { left += l, top += t, right -= r, bottom -= b; }
    void DeflateRect(const RECT* r) { DeflateRect(r->left, r->top, r->right, r->bottom); }
    void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
    void OffsetRect(POINT p) { ::OffsetRect(this, p.x, p.y); }
    void OffsetRect(SIZE s) { ::OffsetRect(this, s.cx, s.cy); }
    // right is moved first because it needs the old left. From 10..30, MoveToX(5) gives right 25
    // and then left 5, still 20 wide; the other order would leave right at 30.
    void MoveToX(int x) { right += x - left, left = x; }
    void MoveToY(int y) { bottom += y - top, top = y; }
    void MoveToXY(int x, int y) { MoveToX(x), MoveToY(y); }
    // Crossed edges, as from a drag up or to the left, count as empty in the functions above, so
    // sort them first: (10, 0, 2, 5) becomes (2, 0, 10, 5).
    void NormalizeRect()
    {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
    }
    BOOL IntersectRect(const RECT* a, const RECT* b) { return ::IntersectRect(this, a, b); }
    BOOL UnionRect(const RECT* a, const RECT* b) { return ::UnionRect(this, a, b); }
    BOOL SubtractRect(const RECT* a, const RECT* b) { return ::SubtractRect(this, a, b); }

    bool operator==(const RECT& r) const { return ::EqualRect(this, &r) != 0; }
    bool operator!=(const RECT& r) const { return !(*this == r); }
    void operator+=(POINT p) { OffsetRect(p.x, p.y); }
    void operator+=(SIZE s) { OffsetRect(s.cx, s.cy); }
    void operator-=(POINT p) { OffsetRect(-p.x, -p.y); }
    void operator-=(SIZE s) { OffsetRect(-s.cx, -s.cy); }
    // This rectangle is both source and target, which works because the plain function finishes
    // its result before writing. Without overlap it becomes (0, 0, 0, 0).
    void operator&=(const RECT& r) { IntersectRect(this, &r); }
    void operator|=(const RECT& r) { UnionRect(this, &r); }
    CRect operator+(POINT p) const
    {
        CRect r(*this);
        r.OffsetRect(p);
        return r;
    }
    CRect operator-(POINT p) const
    {
        CRect r(*this);
        r.OffsetRect(-p.x, -p.y);
        return r;
    }
    CRect operator&(const RECT& o) const
    {
        CRect r;
        r.IntersectRect(this, &o);
        return r;
    }
    CRect operator|(const RECT& o) const
    {
        CRect r;
        r.UnionRect(this, &o);
        return r;
    }
};
