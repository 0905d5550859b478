/*
 * Does the arithmetic of a 3 x 3 matrix: identity, determinant, inverse, product, point mapping
 * and comparison. Inverse and the product assemble their result in a local matrix, so an operand
 * may also receive the result.
 */
#include "geometry/Mat3x3.h"

#include <cmath>

Mat3x3::Mat3x3(double a, double b, double c, double d, double e, double f, double g, double h, double i)
{
    m[0][0] = a;
    m[0][1] = b;
    m[0][2] = c;
    m[1][0] = d;
    m[1][1] = e;
    m[1][2] = f;
    m[2][0] = g;
    m[2][1] = h;
    m[2][2] = i;
}

void Mat3x3::SetIdentity()
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = r == c ? 1.0 : 0.0;
}

bool Mat3x3::IsIdentity() const
{
    // The comparison is exact, with no tolerance, so a matrix multiplied by its inverse can fail
    // this test through rounding.
    return *this == Mat3x3();
}

double Mat3x3::Determinant() const
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

bool Mat3x3::Inverse(Mat3x3& out) const
{
    double det = Determinant();
    if (det == 0.0 || !std::isfinite(det))
        return false;
    double inv = 1.0 / det;
    // A tiny non-zero determinant can still have a reciprocal that overflows to infinity.
    if (!std::isfinite(inv))
        return false;
    Mat3x3 r;
    // Each entry is a cofactor from the transposed position times 1/det, which is why the row and
    // column indices look swapped.
    r.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * inv;
    r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * inv;
    r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inv;
    r.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * inv;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inv;
    r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * inv;
    r.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * inv;
    r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * inv;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inv;
    // A product can overflow even when inv is finite, so the entries are checked before out is
    // touched.
    for (auto& row : r.m)
        for (double v : row)
            if (!std::isfinite(v))
                return false;
    out = r;
    return true;
}

Mat3x3 Mat3x3::operator*(const Mat3x3& o) const
{
    Mat3x3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
    return r;
}

void Mat3x3::Transform(double x, double y, double& outX, double& outY) const
{
    // x and y arrive by value, so the caller may name the same variables as outX and outY.
    outX = m[0][0] * x + m[0][1] * y + m[0][2];
    outY = m[1][0] * x + m[1][1] * y + m[1][2];
}

bool Mat3x3::operator==(const Mat3x3& o) const
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (m[i][j] != o.m[i][j])
                return false;
    return true;
}
