// Straight lines of the plane in normal form a x + b y + c = 0 with (a, b) a unit vector, plus the
// direction in which the line was drawn. Each function answers LINE_OK (0) or a non-zero code.
//
// The direction of a line is (b, -a); its normal (a, b) points to the left of that direction, so
// the signed distance a x + b y + c of a point is positive on the left side and negative on the
// right side.
#pragma once

#include "geometry/CPoint2D.h"

class CPolyline;

struct LINE
{
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
};

enum LineEquationResult
{
    LINE_OK = 0,
    LINE_ERR_SAME_POINTS = 1, // the two points of a line coincide
    LINE_ERR_INVALID = 2,     // the line record holds no line (a and b both 0)
    LINE_ERR_PARALLEL = 3,    // the lines do not cross in one point
    LINE_ERR_NO_POINTS = 4,   // the polyline has no points
};

// The line through start and end, directed from start to end.
int LineEquationTwoPoints(const CPoint2D& start, const CPoint2D& end, LINE& line);
// The point where two lines cross; LINE_ERR_PARALLEL for parallel or equal lines.
int LineEquationIntersectLines(const LINE& first, const LINE& second, CPoint2D& crossing);
// The line through the point at right angles to the given one, directed to its left.
int LineEquationPerpendicular(const LINE& line, const CPoint2D& through, LINE& perpendicular);
// Signed distance of the point from the line: positive on the left of the line's direction.
int LineEquationDistToPoint(const LINE& line, const CPoint2D& point, double& distance);
// The foot of the perpendicular from the point on the line.
int LineEquationProjectPoint(const LINE& line, const CPoint2D& point, CPoint2D& foot);
// The point moved by the distance along the line's direction (backwards for a negative distance).
int LineEquationPointMove(const LINE& line, const CPoint2D& from, double distance, CPoint2D& moved);
// The smallest rectangle with sides along and across the line that encloses every vertex of the
// outline. Corner 0 lies at the back right (smallest position along the direction, rightmost
// across it); corner 1 is to its left across the line, corner 2 opposite corner 0, corner 3
// ahead of corner 0 along the line. So 0->3 runs with the line and 0->1 across it.
int LineEquationEnvelop(const LINE& line, const CPolyline& outline, CPoint2D corners[4]);
