// A shapefile coordinate pair as the script functions hand it out, and the array of them.
#pragma once

#include <vector>

class CShpPoint
{
public:
    CShpPoint() = default;
    CShpPoint(double x, double y) : m_x(x), m_y(y) {}
    void Set(double x, double y)
    {
        m_x = x;
        m_y = y;
    }
    double GetX() const { return m_x; }
    double GetY() const { return m_y; }

private:
    double m_x = 0.0;
    double m_y = 0.0;
};

using CShpPointArray = std::vector<CShpPoint>;
