// An ordered list of plane points held in one contiguous array (GetPoints hands it out as
// consecutive x, y doubles). Lines and areas of the map, routes and drawing elements are kept in
// it. Indices are 0-based; operations with an index outside the list refuse it (false) and
// change nothing.
//
// Areas: a polyline is closed when its last point repeats its first. The area, point-in-polygon
// and clipping operations take the ring as closed whether or not the closing point is stored.
#pragma once

#include "geometry/CPoint2D.h"

#include <cstddef>
#include <vector>

class CRect2D;

class CPolyline
{
public:
    CPolyline() = default;
    CPolyline(const CPolyline&) = default;
    CPolyline& operator=(const CPolyline&) = default;
    CPolyline(CPolyline&&) noexcept = default;
    CPolyline& operator=(CPolyline&&) noexcept = default;
    virtual ~CPolyline() = default;

    int GetNumPoints() const { return static_cast<int>(m_Points.size()); }
    // The point at an index by value; (0, 0) for an index outside the list.
    CPoint2D GetPoint(int index) const;
    double GetPointX(int index) const { return GetPoint(index).x; }
    double GetPointY(int index) const { return GetPoint(index).y; }
    // Direct access; the index must lie inside the list.
    CPoint2D& operator[](int index) { return m_Points[static_cast<std::size_t>(index)]; }
    const CPoint2D& operator[](int index) const { return m_Points[static_cast<std::size_t>(index)]; }
    // The contiguous array of points (null when there are none).
    CPoint2D* GetPoints() { return m_Points.empty() ? nullptr : m_Points.data(); }
    const CPoint2D* GetPoints() const { return m_Points.empty() ? nullptr : m_Points.data(); }

    void AddPoint(const CPoint2D& point) { m_Points.push_back(point); }
    void AddPoint(double x, double y) { m_Points.emplace_back(x, y); }
    // Appends every point of another polyline (itself included).
    void AddPolyline(const CPolyline& other);
    // Replaces all points by count points from an array of points or of 2 x count doubles x, y.
    void SetPoints(int count, const CPoint2D* points);
    void SetPoints(int count, const double* xy);
    // Sets the number of points: points beyond it are dropped, new ones are (0, 0).
    void SetSize(int count);
    void Reserve(int count);
    bool SetPointAt(int index, const CPoint2D& point);
    // Inserts before the index; the count itself appends.
    bool InsertPoint(int index, const CPoint2D& point);
    bool DeletePoint(int index);
    bool MovePoint(int index, double x, double y);
    void Move(double dx, double dy);
    void Clear() { m_Points.clear(); }
    // Reverses the order of the points.
    void Reverse();

    // The bounding rectangle of the points; false (rectangle untouched) without points.
    bool GetExtents(CRect2D& rect) const;
    // True when there are at least 3 points and the last lies within the tolerance of the first.
    bool IsClosed(double tolerance = 0.0) const;
    // Appends a copy of the first point when there are at least 3 points and the last is not
    // exactly the first.
    void ClosePolygon();
    // Removes every point that lies within the tolerance of the point kept before it; returns the
    // number removed.
    int RemoveDuplicate(double tolerance);
    // Simplifies the line (Douglas-Peucker): a vertex is dropped when every dropped vertex lies
    // within the tolerance of the kept chord; the first and last point always stay. A tolerance
    // not above 0 changes nothing. Returns the number of points removed.
    int Generalize(double tolerance);
    // Replaces every point by its conversion (see PointConvertFunc). All or nothing: when one
    // point fails the polyline is left unchanged and the result is false.
    bool Convert(PointConvertFunc convert, bool flag);

    // Length of the line (the closing side is counted only when it is stored).
    double GetLength() const;
    // Area enclosed by the ring (always positive); 0 for fewer than 3 points.
    double GetArea() const;
    // Centre of gravity of the enclosed area; for a ring without area, the mean of the points.
    // False without points.
    bool GetCentroid(CPoint2D& centre) const;
    // True when the point lies inside the ring (crossing-number test; points on the boundary may
    // fall on either side). False for fewer than 3 points.
    bool PointInPolygon(const CPoint2D& point) const;
    // Shortest plane distance from the point to the line; -1 without points.
    double DistanceTo(const CPoint2D& point) const;
    // As DistanceTo, and the index of the nearest segment (segment i joins points i and i + 1;
    // 0 for a single point, -1 without points).
    double DistanceToClosestSegment(const CPoint2D& point, int& segmentIndex) const;

    // The parallel line at the distance: positive distances lie to the right of the direction of
    // travel, negative ones to the left. Outer corners are rounded with arc points every
    // angleStep radians (none when angleStep is not above 0); inner corners are cut where the
    // offset sides meet. A closed ring gives a closed ring. False (result emptied) for fewer than
    // two distinct points or a distance of 0.
    bool LineOffset(double distance, CPolyline& result, double angleStep) const;

    // The part of the line inside the rectangle (edges included), as one polyline: where the line
    // leaves the rectangle and comes back, the result runs along the rectangle's edge between the
    // two crossings. A closed ring is clipped as an area and stays closed. False (result emptied)
    // when nothing lies inside.
    bool Clip(const CRect2D& rect, CPolyline& result) const;

private:
    std::vector<CPoint2D> m_Points;
};
