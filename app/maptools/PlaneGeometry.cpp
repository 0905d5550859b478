/*
 * Implements the tolerant point, angle and rectangle tests that share the single tolerance
 * kTolerance. The point and angle functions compare through CompareTol with strict limits, while
 * IsEqual uses <= and Contains compares exactly, so a difference right at the tolerance is judged
 * differently by each.
 */
#include "maptools/PlaneGeometry.h"

#include <utility>

namespace
{
const double kTolerance = 0.0001;
const double kTwoPi = 6.283185307179586;
} // namespace

double GetTolerance()
{
    return kTolerance;
}

double NormalizeAngle(double a)
{
    // Exactly 2 pi passes this loop and is turned into 0 by the tolerant test below; -0.5 becomes
    // about 5.783.
    while (a > kTwoPi)
        a -= kTwoPi;
    while (a < 0)
        a += kTwoPi;
    if (CompareTol(a, 0, kTwoPi, kTolerance))
        return 0.0;
    return a;
}

bool CVector2D::operator==(const CVector2D& o) const
{
    return CompareTol(x, 0, o.x, kTolerance) && CompareTol(y, 0, o.y, kTolerance);
}

bool CVector2D::operator!=(const CVector2D& o) const
{
    // Not the exact negation of ==: a difference of exactly the tolerance makes both operators
    // false.
    return CompareTol(x, 1, o.x, kTolerance) || CompareTol(y, 1, o.y, kTolerance);
}

double CVector2D::Direction(const CVector2D& b) const
{
    const double d = Distance(b);
    if (CompareTol(d, 0, 0, kTolerance))
        return 0.0;
    double c = (b.x - x) / d;
    // Rounding can push the quotient slightly past 1, for which acos returns NaN.
    c = c > 1 ? 1 : (c < -1 ? -1 : c);
    double angle = std::acos(c);
    // acos covers only 0 to pi, so directions pointing down are mirrored: straight down gives
    // pi/2, then 3 pi/2.
    if (b.y < y)
        angle = kTwoPi - angle;
    return angle;
}

void SwapPoints(CVector2D& a, CVector2D& b)
{
    std::swap(a, b);
}

void SwapValues(double& a, double& b)
{
    std::swap(a, b);
}

bool CBoundsRect::IsEqual(const CBoundsRect& o) const
{
    return std::fabs(left - o.left) <= kTolerance && std::fabs(right - o.right) <= kTolerance &&
           std::fabs(bottom - o.bottom) <= kTolerance && std::fabs(top - o.top) <= kTolerance;
}

bool CBoundsRect::Overlaps(const CBoundsRect& o) const
{
    if (left >= o.right + kTolerance || o.left >= right + kTolerance)
        return false;
    if (bottom >= o.top + kTolerance || o.bottom >= top + kTolerance)
        return false;
    return true;
}

bool CBoundsRect::Contains(CBoundsRect o) const
{
    return left <= o.left && right >= o.right && bottom <= o.bottom && top >= o.top;
}

void CBoundsRect::Include(const CVector2D& p)
{
    if (p.x < left)
        left = p.x;
    if (p.x > right)
        right = p.x;
    if (p.y < bottom)
        bottom = p.y;
    if (p.y > top)
        top = p.y;
}

void CBoundsRect::Inflate(double d)
{
    left -= d;
    top += d;
    right += d;
    bottom -= d;
}

void CBoundsRect::Normalize()
{
    if (left > right)
        std::swap(left, right);
    if (bottom > top)
        std::swap(bottom, top);
}
