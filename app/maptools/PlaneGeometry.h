// The bottom layer of the map tools' plane geometry: one program-wide tolerance of 0.0001 map
// units, a tolerant comparison of two doubles, a point/vector of the plane, an angle normaliser
// and an axis-parallel rectangle with tolerant tests. Coordinates are map units with y growing
// upwards; angles are radians counted counter-clockwise from +x.
#pragma once

#include <cmath>
#include <vector>

// The tolerance below which two coordinates, lengths or products count as the same.
double GetTolerance();

// Tolerant comparison of a with b: mode 0 equal (|a-b| < tol), 1 not equal (|a-b| > tol),
// 2 greater (a-b > tol), 3 greater or equal (a-b > -tol), 4 less (a-b < -tol), 5 less or equal
// (a-b < tol); any other mode is false.
inline bool CompareTol(double a, int mode, double b, double tol)
{
    const double d = a - b;
    switch (mode)
    {
    case 0: return std::fabs(d) < tol;
    case 1: return std::fabs(d) > tol;
    case 2: return d > tol;
    case 3: return d > -tol;
    case 4: return d < -tol;
    case 5: return d < tol;
    default: return false;
    }
}

// The angle brought into [0, 2 pi); an angle within the tolerance below 2 pi becomes 0. The angle
// must be finite.
double NormalizeAngle(double angle);

class CVector2D
{
public:
    double x;
    double y;

    CVector2D() = default;
    CVector2D(double px, double py) : x(px), y(py) {}

    // Each coordinate within the tolerance (not the Euclidean distance).
    bool operator==(const CVector2D& o) const;
    bool operator!=(const CVector2D& o) const;
    CVector2D operator-(const CVector2D& o) const { return CVector2D(x - o.x, y - o.y); }
    // this.y * o.x - this.x * o.y: the negative of the usual z-component; the segment code relies
    // on this sign.
    double Cross(const CVector2D& o) const { return y * o.x - x * o.y; }
    double DistanceSquared(const CVector2D& o) const { return (x - o.x) * (x - o.x) + (y - o.y) * (y - o.y); }
    double Distance(const CVector2D& o) const { return std::sqrt(DistanceSquared(o)); }
    CVector2D Midpoint(const CVector2D& o) const { return CVector2D((x + o.x) / 2, (y + o.y) / 2); }
    // The direction from this point to the other in [0, 2 pi); 0 for points closer than the
    // tolerance.
    double Direction(const CVector2D& o) const;
};

void SwapPoints(CVector2D& a, CVector2D& b);
void SwapValues(double& a, double& b);

class CBoundsRect
{
public:
    double left;
    double top;
    double right;
    double bottom;

    CBoundsRect() = default;
    CBoundsRect(double l, double t, double r, double b) : left(l), top(t), right(r), bottom(b) {}
    CBoundsRect(const CBoundsRect&) = default;
    CBoundsRect& operator=(const CBoundsRect&) = default;
    virtual ~CBoundsRect() = default;

    // Every edge within the tolerance (|d| <= tol).
    bool IsEqual(const CBoundsRect& o) const;
    // False only when one rectangle lies beyond the other's edge plus the tolerance.
    bool Overlaps(const CBoundsRect& o) const;
    // Exact test, equal edges count as contained.
    bool Contains(CBoundsRect o) const;
    void Include(const CVector2D& p);
    void Inflate(double d);
    void Normalize();
};

// The signed area of a ring of points given without its closing point (shoelace): positive when
// it runs counter-clockwise. Any point type with x and y.
template <typename Point> double SignedRingArea(const std::vector<Point>& ring)
{
    double a = 0;
    for (size_t i = 0; i < ring.size(); ++i)
    {
        const Point& p = ring[i];
        const Point& q = ring[(i + 1) % ring.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}
