// Points, sizes and rectangles of the window layer (CPoint, CSize, CRect) and the plain rectangle
// functions. A rectangle covers left <= x < right, top <= y < bottom.
#pragma once

#include "core/WinTypes.h"

#include <algorithm>

// Stores the sides as given, without ordering them; FALSE means only that r was null.
inline BOOL SetRect(LPRECT r, int left, int top, int right, int bottom)
{
    if (!r)
        return FALSE;
    r->left = left;
    r->top = top;
    r->right = right;
    r->bottom = bottom;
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
// A null pointer and a rectangle with swapped sides both count as empty, so (10,0,4,5) is empty
// although its corners are apart.
inline BOOL IsRectEmpty(const RECT* r)
{
    return !r || r->right <= r->left || r->bottom <= r->top;
}
// The right and bottom sides are outside: (0,0,10,10) holds (9,9) but not (10,9). Swapped sides
// hold no point, and null gives FALSE.
inline BOOL PtInRect(const RECT* r, POINT pt)
{
    return r && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom;
}
inline BOOL OffsetRect(LPRECT r, int dx, int dy)
{
    if (!r)
        return FALSE;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
}
// Each side moves, so the width changes by 2 * dx. Negative values shrink, and too large a shrink
// swaps the sides: (0,0,4,4) by -3 becomes (3,3,1,1), which IsRectEmpty reports as empty.
inline BOOL InflateRect(LPRECT r, int dx, int dy)
{
    if (!r)
        return FALSE;
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
    return TRUE;
}
// Compares the sides themselves, so two empty rectangles at different places differ. Two null
// pointers give FALSE too.
inline BOOL EqualRect(const RECT* a, const RECT* b)
{
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
// The common part; an empty rectangle (0,0,0,0) and FALSE when they do not overlap.
inline BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return FALSE;
    // Built in a local, so dst may be a or b, as CRect's &= needs. (0,0,10,10) and (5,5,20,20)
    // give (5,5,10,10).
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    // Rectangles that merely touch end here: (0,0,10,10) and (10,0,20,10) give left = right = 10.
    if (IsRectEmpty(&r))
    {
        SetRectEmpty(dst);
        return FALSE;
    }
    *dst = r;
    return TRUE;
}
// The smallest rectangle holding both; empty rectangles do not count.
inline BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return FALSE;
    // Once this case is gone, at least one input has an area, so the branches below can take the
    // other one alone.
    if (IsRectEmpty(a) && IsRectEmpty(b))
    {
        SetRectEmpty(dst);
        return FALSE;
    }
    // An empty input must be left out, since its coordinates would still stretch the result:
    // (0,0,0,0) joined with (5,5,9,9) stays (5,5,9,9). Here too dst may be one of the inputs,
    // because the combined rectangle is complete before it is assigned.
    if (IsRectEmpty(a))
        *dst = *b;
    else if (IsRectEmpty(b))
        *dst = *a;
    else
        *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
    return TRUE;
}

// A SIZE with arithmetic and comparison. It adds no data, and the converting constructor lets a
// plain SIZE be passed wherever a CSize is expected. Negative extents are kept as they are.
class CSize : public SIZE
{
public:
    CSize() : SIZE{0, 0} {}
    CSize(int x, int y) : SIZE{x, y} {}
    CSize(SIZE s) : SIZE(s) {}
    bool operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(SIZE s) const { return !(*this == s); }
    // Two sizes compare without a conversion, so that the comparison and its reversed form
    // (C++20) are not both candidates.
    bool operator==(const CSize& s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(const CSize& s) const { return !(*this == s); }
    CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
    CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
    void operator+=(SIZE s) { cx += s.cx, cy += s.cy; }
    void operator-=(SIZE s) { cx -= s.cx, cy -= s.cy; }
};

// A POINT with arithmetic. The operand's type decides the result of a subtraction: a point minus a
// size is a point, while a point minus a point is the CSize between them.
class CPoint : public POINT
{
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x0, int y0) : POINT{x0, y0} {}
    CPoint(POINT p) : POINT(p) {}
    // Takes cx as x and cy as y, so a size can serve as an offset from the origin.
    CPoint(SIZE s) : POINT{s.cx, s.cy} {}
    // A point packed into a message parameter: x in the low word, y in the high word, signed.
    explicit CPoint(LPARAM packed)
        : POINT{static_cast<SHORT>(LOWORD(packed)), static_cast<SHORT>(HIWORD(packed))}
    {
    }
    void Offset(int dx, int dy) { x += dx, y += dy; }
    void Offset(POINT p) { x += p.x, y += p.y; }
    void SetPoint(int x0, int y0) { x = x0, y = y0; }
    bool operator==(POINT p) const { return x == p.x && y == p.y; }
    bool operator!=(POINT p) const { return !(*this == p); }
    bool operator==(const CPoint& p) const { return x == p.x && y == p.y; }
    bool operator!=(const CPoint& p) const { return !(*this == p); }
    void operator+=(SIZE s) { x += s.cx, y += s.cy; }
    void operator-=(SIZE s) { x -= s.cx, y -= s.cy; }
    void operator+=(POINT p) { x += p.x, y += p.y; }
    void operator-=(POINT p) { x -= p.x, y -= p.y; }
    CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
    CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
    CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
    // The distance from p to this point: (7,9) - (2,3) gives the size (5,6), and the signs show
    // the direction.
    CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
    CPoint operator-() const { return CPoint(-x, -y); }
};

// A RECT with the free functions above as members. It adds no data, and most members forward to
// those functions, so their rules on empty and swapped rectangles hold here too. Constructors keep
// the sides in the order given; call NormalizeRect when the corners may be reversed.
class CRect : public RECT
{
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& r) : RECT(r) {}
    // A null pointer gives the zero rectangle.
    CRect(const RECT* r) : RECT(r ? *r : RECT{0, 0, 0, 0}) {}
    // The size is added to the corner: point (3,4) with size (10,20) gives (3,4,13,24).
    CRect(POINT p, SIZE s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
    CRect(POINT topLeft, POINT bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    // These conversions let a CRect go straight to functions that take a rectangle pointer. The
    // pointer refers to this object, so writes through it change the rectangle.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    // Negative while the sides are swapped; the same holds for Height.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    // The non-const forms return a reference into the rectangle, so assigning to it moves that
    // corner while the opposite one stays. The const forms return copies.
    CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
    CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // The integer division drops the half: sides 0 and 5 give 2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

    // The leading :: is needed in these members, since the member's own name hides the free
    // function.
    BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
    // Stricter than IsRectEmpty: (5,5,5,5) is empty but not null.
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    BOOL PtInRect(POINT p) const { return ::PtInRect(this, p); }
    BOOL EqualRect(LPCRECT r) const { return ::EqualRect(this, r); }
    void SetRect(int l, int t, int r, int b) { ::SetRect(this, l, t, r, b); }
    void SetRectEmpty() { ::SetRectEmpty(this); }
    void CopyRect(LPCRECT r) { ::CopyRect(this, r); }
    void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
    void InflateRect(SIZE s) { ::InflateRect(this, s.cx, s.cy); }
    // The four values are amounts per side, not coordinates: (10,10,20,20) with 1, 2, 3, 4 becomes
    // (9,8,23,24).
    void InflateRect(int l, int t, int r, int b) { left -= l, top -= t, right += r, bottom += b; }
    // Reads r's sides as the four amounts; r must not be null, as it is dereferenced unchecked.
    void InflateRect(LPCRECT r) { InflateRect(r->left, r->top, r->right, r->bottom); }
    void DeflateRect(int dx, int dy) { ::InflateRect(this, -dx, -dy); }
    void DeflateRect(SIZE s) { ::InflateRect(this, -s.cx, -s.cy); }
    void DeflateRect(int l, int t, int r, int b) { left += l, top += t, right -= r, bottom -= b; }
    void DeflateRect(LPCRECT r) { DeflateRect(r->left, r->top, r->right, r->bottom); }
    void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
    void OffsetRect(POINT p) { ::OffsetRect(this, p.x, p.y); }
    void OffsetRect(SIZE s) { ::OffsetRect(this, s.cx, s.cy); }
    // Moves by the difference to the current corner, which keeps the size: (2,3,12,8) moved to
    // (0,0) becomes (0,0,10,5).
    void MoveToXY(int x, int y) { ::OffsetRect(this, x - left, y - top); }
    void MoveToX(int x) { ::OffsetRect(this, x - left, 0); }
    void MoveToY(int y) { ::OffsetRect(this, 0, y - top); }
    // Swaps the sides so that left <= right and top <= bottom.
    void NormalizeRect()
    {
        // Each axis is handled by itself: (10,2,4,8) becomes (4,2,10,8). Without this, a rectangle
        // dragged leftwards or upwards would count as empty.
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
    }
    // Replaces this rectangle with the result, and sets it to zeros when the function reports
    // FALSE.
    BOOL IntersectRect(LPCRECT a, LPCRECT b) { return ::IntersectRect(this, a, b); }
    BOOL UnionRect(LPCRECT a, LPCRECT b) { return ::UnionRect(this, a, b); }

    bool operator==(const RECT& r) const { return ::EqualRect(this, &r) != 0; }
    bool operator!=(const RECT& r) const { return !(*this == r); }
    bool operator==(const CRect& r) const { return ::EqualRect(this, &r) != 0; }
    bool operator!=(const CRect& r) const { return !(*this == r); }
    void operator+=(POINT p) { OffsetRect(p); }
    void operator-=(POINT p) { ::OffsetRect(this, -p.x, -p.y); }
    // This object is both source and destination, which the free functions allow. Without an
    // overlap it becomes (0,0,0,0).
    void operator&=(const RECT& r) { ::IntersectRect(this, this, &r); }
    void operator|=(const RECT& r) { ::UnionRect(this, this, &r); }
    CRect operator+(POINT p) const
    {
        CRect r(*this);
        r.OffsetRect(p);
        return r;
    }
    // Moves the rectangle back by p; unlike DeflateRect, it leaves the size alone.
    CRect operator-(POINT p) const
    {
        CRect r(*this);
        r -= p;
        return r;
    }
    CRect operator&(const RECT& o) const
    {
        CRect r;
        ::IntersectRect(&r, this, &o);
        return r;
    }
    // An empty operand is ignored, so a union can be built up starting from a default CRect.
    CRect operator|(const RECT& o) const
    {
        CRect r;
        ::UnionRect(&r, this, &o);
        return r;
    }
};
