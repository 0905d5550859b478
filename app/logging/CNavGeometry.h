// What the user navigates along: a straight line with evenly spaced stations (CNavLine) and a
// polyline route whose nodes are visited in turn (CNavRoute). Coordinates are the project's grid
// X (easting) and Y (northing) in metres; directions are mathematical angles in radians (0 along
// grid east, counter-clockwise). Plain values, used on the user-interface thread only.
#pragma once

#include "geometry/CBoundingBox.h"
#include "geometry/CPoint2D.h"
#include "geometry/CPolyline.h"
#include "geometry/LineEquation.h"
#include "mapcontrol/MapApp.h"

#include <vector>

class CGeoPosition;
class CMapNavLine;

class CNavLine
{
public:
    CNavLine() = default;

    // Start or end from a position's grid point; the length follows, spacing and last station
    // stay as they are.
    void SetStart(CGeoPosition& position);
    void SetEnd(CGeoPosition& position);
    void SetStart(const CPoint2D& point);
    void SetEnd(const CPoint2D& point);
    // Spacing given: the last station is length / spacing truncated. A spacing or a length of 0
    // gives one station (0, at the start). Returns the new last station.
    int SetStationDistance(double spacing);
    // Number given: the spacing is length / n (0 for n of 0).
    void SetStationCount(int n);
    // The last station, the spacing unchanged.
    void SetCount(int n) { m_nLastStation = n; }
    void SetBearingLine(bool bearing) { m_bBearingLine = bearing; }

    CPoint2D GetStart() const { return m_Start; }
    CPoint2D GetEnd() const { return m_End; }
    // The station spacing in grid units (set in metres).
    double GetSpacing() const { return m_dSpacing; }
    int GetLastStation() const { return m_nLastStation; }
    double GetLength() const { return m_dLength; }
    bool IsBearingLine() const { return m_bBearingLine; }

    // The foot of the perpendicular from the position on the line.
    CPoint2D ProjectPoint(CGeoPosition& position) const;
    CPoint2D ProjectPoint(const CPoint2D& point) const;
    // The station nearest to the position's foot on the line: its number and point.
    CPoint2D GetNearestStation(CGeoPosition& position, int& station) const;
    CPoint2D GetNearestStation(const CPoint2D& point, int& station) const;
    // Station n (limited to 0..last): the start moved along the line by n spacings.
    CPoint2D GetStationPoint(int n) const;
    // Distance and direction from the position to its foot on the line, to its nearest station,
    // and to the end (that bearing normalised into [0, 2 pi)).
    void GetLineDistanceBearing(CGeoPosition& position, double& distance, double& bearing) const;
    void GetStationDistanceBearing(CGeoPosition& position, double& distance, double& bearing,
                                   int& station) const;
    void GetEndDistanceBearing(CGeoPosition& position, double& distance, double& bearing) const;

    // The line as the map control draws it.
    CMapNavLine ToMapLine() const;

private:
    void Rebuild();

    LINE m_Line;
    CPoint2D m_Start;
    CPoint2D m_End;
    double m_dSpacing = 0.0;
    int m_nLastStation = 0;
    double m_dLength = 0.0;
    bool m_bBearingLine = false;
};

class CNavRoute : public IMapNavRoute
{
public:
    CNavRoute() = default;
    CNavRoute(const CNavRoute&) = default;
    CNavRoute& operator=(const CNavRoute&) = default;

    // Appends the point as a node unless it equals the last node.
    void AddNode(const CPoint2D& point);
    void AddNodes(const CPolyline& line);
    // A vertex always, a node unless equal to the last, and the extents grow.
    void AddPoint(const CPoint2D& point);
    // Appends a polyline, reversed when its last vertex is nearer the route's end than its first;
    // every vertex becomes a node, or only its first and last.
    void AppendPolyline(const CPolyline& line, bool allVertices);
    // Clear, then AppendPolyline(line, true), taking the vertices over from the line.
    void AssignPolyline(CPolyline&& line);
    int GetNodeCount() const { return static_cast<int>(m_Nodes.size()); }
    CPoint2D GetNode(int index) const { return m_Nodes[static_cast<size_t>(index)]; }
    // The node nearest to the point (the first of equals; 0 without nodes).
    void FindNearestNode(const CPoint2D& point, int& index) const;
    // Distance to the closest segment of the route's polyline and that segment's index.
    double GetNearestSegment(const CPoint2D& point, int& index) const;
    void GetNodeDistanceBearing(int index, const CPoint2D& position, double& distance, double& bearing,
                                CPoint2D& node) const;
    void GetSegmentDistanceBearing(int index, const CPoint2D& position, double& distance, double& bearing,
                                   CPoint2D& point) const;
    CBoundingBox GetExtents() const { return m_Extents; }
    void Clear();

    // The map control's view of the route.
    bool IsDrawn() const override { return m_bShow; }
    const CPolyline& GetPolyline() const override { return m_Polyline; }
    bool GetExtents(CBoundingBox& box) const override
    {
        box = m_Extents;
        return m_Extents.IsValid();
    }

    CPolyline m_Polyline;
    bool m_bShow = true;
    std::vector<CPoint2D> m_Nodes;
    CBoundingBox m_Extents;
};
