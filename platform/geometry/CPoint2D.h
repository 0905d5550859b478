// A point of the plane: x then y, two doubles and nothing else, so that an array of points is an
// array of x, y pairs (polylines hand out their points that way).
#pragma once

// Converts one point. It receives the point's x, y and height and writes the converted point's
// y first, then its x, then its height: the order of the program's geodetic conversions, which
// take easting, northing and height and give latitude (y) before longitude (x), so that such a
// grid-to-geographic conversion can be passed as it is. A conversion that takes its input
// latitude first needs a small adapter. The flag is passed through (the conversions take it as
// their radians switch). Returns false when the point cannot be converted.
typedef bool (*PointConvertFunc)(double x, double y, double z, double& outY, double& outX, double& outZ,
                                 bool flag);

class CPoint2D
{
public:
    double x = 0.0;
    double y = 0.0;

    CPoint2D() = default;
    CPoint2D(double px, double py) : x(px), y(py) {}

    void Set(double px, double py)
    {
        x = px;
        y = py;
    }
    void SetX(double px) { x = px; }
    void SetY(double py) { y = py; }
    double GetX() const { return x; }
    double GetY() const { return y; }

    // Euclidean distance to another point.
    double GetDistance(const CPoint2D& other) const;
    // Offset from the argument point to this one (this minus other).
    double GetDX(const CPoint2D& other) const { return x - other.x; }
    double GetDY(const CPoint2D& other) const { return y - other.y; }
    // Direction of the vector from the argument point to this one as a mathematical angle:
    // counter-clockwise from +x, in [0, 2*pi). Zero for two equal points.
    double GetAzimuth(const CPoint2D& from) const;

    void Move(double dx, double dy)
    {
        x += dx;
        y += dy;
    }
    // Moves the point by a surveyor's side shot: bearing is an azimuth in radians, clockwise from
    // +y (grid north), so bearing 0 moves towards +y and pi/2 towards +x. A negative distance
    // moves the opposite way.
    void MoveSideshot(double bearing, double distance);
    // Rotates the point about a centre by the angle whose sine and cosine are given;
    // counter-clockwise (from +x towards +y) for a positive angle.
    void Rotate(const CPoint2D& centre, double sine, double cosine);

    // Distance to the segment a-b (to its nearest point, ends included), positive when the point
    // lies left of the direction a->b, negative right of it; a degenerate segment gives the
    // (positive) distance to a.
    double DistanceToSegment(const CPoint2D& a, const CPoint2D& b) const;

    // Replaces the point by its conversion; height 0 goes in, the converted height is dropped.
    // The point is unchanged when the conversion fails.
    bool Convert(PointConvertFunc convert, bool flag);

    bool operator==(const CPoint2D& other) const { return x == other.x && y == other.y; }
    bool operator!=(const CPoint2D& other) const { return !(*this == other); }
    CPoint2D operator+(const CPoint2D& other) const { return CPoint2D(x + other.x, y + other.y); }
    CPoint2D operator-(const CPoint2D& other) const { return CPoint2D(x - other.x, y - other.y); }
    CPoint2D operator*(double factor) const { return CPoint2D(x * factor, y * factor); }
};

static_assert(sizeof(CPoint2D) == 2 * sizeof(double), "CPoint2D must stay two packed doubles");
