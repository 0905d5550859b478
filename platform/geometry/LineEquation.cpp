/*
 * Builds and queries lines kept as coefficients a, b, c: joining two points, crossing,
 * perpendicular, signed distance, foot point, shift along the line and an enclosing rectangle.
 * LineEquationTwoPoints produces the record that the other functions take, and they refuse one
 * that fails Valid before computing. Results go out through reference or array parameters, which
 * are written only when LINE_OK is returned.
 */
#include "geometry/LineEquation.h"

#include "geometry/CPolyline.h"

#include <algorithm>
#include <cmath>

namespace
{
bool Valid(const LINE& line)
{
    return std::isfinite(line.a) && std::isfinite(line.b) && (line.a != 0.0 || line.b != 0.0);
}
} // namespace

int LineEquationTwoPoints(const CPoint2D& start, const CPoint2D& end, LINE& line)
{
    double dx = end.x - start.x;
    double dy = end.y - start.y;
    double len = std::hypot(dx, dy);
    // An infinite or NaN length takes the same exit as coinciding points, so the divisions below
    // get a finite, non-zero len.
    if (len == 0.0 || !std::isfinite(len))
        return LINE_ERR_SAME_POINTS;
    // From (0, 0) to (0, 2), len is 2 and the line becomes a = -1, b = 0, c = 0; the point (-3, 0)
    // then has distance +3, on the left when looking up the y axis.
    line.a = -dy / len;
    line.b = dx / len;
    line.c = -(line.a * start.x + line.b * start.y);
    return LINE_OK;
}

int LineEquationIntersectLines(const LINE& first, const LINE& second, CPoint2D& crossing)
{
    if (!Valid(first) || !Valid(second))
        return LINE_ERR_INVALID;
    double det = first.a * second.b - second.a * first.b;
    // Both normals are unit vectors, so det is the sine of the angle between the lines.
    if (std::fabs(det) < 1e-12)
        return LINE_ERR_PARALLEL;
    // Cramer's rule on the two equations. For x = 2 (1, 0, -2) and y = 3 (0, 1, -3), det is 1 and
    // the crossing comes out as (2, 3).
    crossing.x = (first.b * second.c - second.b * first.c) / det;
    crossing.y = (second.a * first.c - first.a * second.c) / det;
    return LINE_OK;
}

int LineEquationPerpendicular(const LINE& line, const CPoint2D& through, LINE& perpendicular)
{
    if (!Valid(line))
        return LINE_ERR_INVALID;
    // Direction of the perpendicular = the normal (a, b) of the line; its own normal is then
    // (-b, a), the left normal of that direction.
    double len = std::hypot(line.a, line.b);
    // Built in a local because the caller may pass one record as both line and perpendicular;
    // writing a directly would spoil the value that b is computed from.
    LINE p;
    p.a = -line.b / len;
    p.b = line.a / len;
    p.c = -(p.a * through.x + p.b * through.y);
    perpendicular = p;
    return LINE_OK;
}

int LineEquationDistToPoint(const LINE& line, const CPoint2D& point, double& distance)
{
    if (!Valid(line))
        return LINE_ERR_INVALID;
    distance = (line.a * point.x + line.b * point.y + line.c) / std::hypot(line.a, line.b);
    return LINE_OK;
}

int LineEquationProjectPoint(const LINE& line, const CPoint2D& point, CPoint2D& foot)
{
    double d = 0.0;
    int rc = LineEquationDistToPoint(line, point, d);
    if (rc != LINE_OK)
        return rc;
    double len = std::hypot(line.a, line.b);
    // Stepping back by the signed distance along the unit normal lands on the line from either
    // side, since d changes sign with the side.
    foot.x = point.x - d * line.a / len;
    foot.y = point.y - d * line.b / len;
    return LINE_OK;
}

int LineEquationPointMove(const LINE& line, const CPoint2D& from, double distance, CPoint2D& moved)
{
    if (!Valid(line))
        return LINE_ERR_INVALID;
    double len = std::hypot(line.a, line.b);
    moved.x = from.x + distance * line.b / len;
    moved.y = from.y - distance * line.a / len;
    return LINE_OK;
}

int LineEquationEnvelop(const LINE& line, const CPolyline& outline, CPoint2D corners[4])
{
    if (!Valid(line))
        return LINE_ERR_INVALID;
    int n = outline.GetNumPoints();
    if (n == 0)
        return LINE_ERR_NO_POINTS;
    double len = std::hypot(line.a, line.b);
    // u along the line, v across it to the left
    double ux = line.b / len, uy = -line.a / len;
    double vx = line.a / len, vy = line.b / len;
    double minU = 0, maxU = 0, minV = 0, maxV = 0;
    for (int i = 0; i < n; ++i)
    {
        const CPoint2D& p = outline[i];
        double pu = p.x * ux + p.y * uy;
        double pv = p.x * vx + p.y * vy;
        if (i == 0)
        {
            // The first vertex seeds all four extremes; starting from the zeros would stretch the
            // rectangle to the origin.
            minU = maxU = pu;
            minV = maxV = pv;
            continue;
        }
        minU = std::min(minU, pu);
        maxU = std::max(maxU, pu);
        minV = std::min(minV, pv);
        maxV = std::max(maxV, pv);
    }
    // The two axes are orthonormal, so a weighted sum of them turns (u, v) back into x and y. With
    // a line along +x and vertices (1, 1) and (4, 3), the corners are (1, 1), (1, 3), (4, 3), (4,
    // 1).
    auto at = [&](double pu, double pv) { return CPoint2D(pu * ux + pv * vx, pu * uy + pv * vy); };
    corners[0] = at(minU, minV);
    corners[1] = at(minU, maxV);
    corners[2] = at(maxU, maxV);
    corners[3] = at(maxU, minV);
    return LINE_OK;
}
