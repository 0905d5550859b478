// A point in space: x, y, z as three packed doubles (arrays of them are handed over as such).
#pragma once

class CPoint3D
{
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    CPoint3D() = default;
    CPoint3D(double px, double py, double pz) : x(px), y(py), z(pz) {}

    void Set(double px, double py, double pz)
    {
        x = px;
        y = py;
        z = pz;
    }
    void SetX(double px) { x = px; }
    void SetY(double py) { y = py; }
    void SetZ(double pz) { z = pz; }
    double GetX() const { return x; }
    double GetY() const { return y; }
    double GetZ() const { return z; }

    bool operator==(const CPoint3D& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const CPoint3D& o) const { return !(*this == o); }
};

static_assert(sizeof(CPoint3D) == 3 * sizeof(double), "CPoint3D must stay three packed doubles");
