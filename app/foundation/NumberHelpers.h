// Small number and geometry helpers on screen and map coordinates: side of line, segment
// intersection, point in polygon, polygon area, turn angle, rounding, number parsing, byte order.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"

#include <cstdint>

class CPoint2D;
template <class TYPE, class ARG_TYPE> class CArray;

// 1 when P2 lies left of P0->P1 ((x1-x0)(y2-y0) > (y1-y0)(x2-x0)), else -1 (collinear too).
int SideOfLine(int x0, int y0, int x1, int y1, int x2, int y2);
bool SegmentsIntersect(int ax, int ay, int bx, int by, int px, int py, int qx, int qy);
// points holds n (x, y) pairs; the polygon is closed by the edge from the last point to the first.
bool PointInPolygonInt(const POINT* points, int n, int x, int y);
double PolygonArea(const CPoint2D* points, int n);
double PolygonArea(const CArray<CPoint2D, const CPoint2D&>& points);
double NormalizeRadiansFoundation(double angle);
double TurnAngle(double a, double b);
int RoundToInt(double x);
double IntegerPart(double x);
// Reads the leading number of the text; left = characters after it. False when nothing was read
// or the number overflows.
bool ParseDouble(CString text, double& value, int& left);
std::uint32_t SwapBytes32(std::uint32_t value);
