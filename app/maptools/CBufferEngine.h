// The buffer engine: buffer zones around a point, an open line or a closed area boundary, with
// rounded joins and end caps made of tangent pieces, and the split and merge of area boundaries.
// A caller makes one engine, runs one operation, takes the result rings one by one and destroys
// the engine. Coordinates are map units (projected x, y); nothing here knows features or screens.
//
// Result codes of every operation: 0 bad input (too few points, an area boundary that is not
// closed), 1 buffer distance below 0.0001, 2 the shapes do not meet (split and merge), 3 computed
// but no ring resulted, 4 at least one ring is available.
//
// The offset outline is built segment by segment (offsets, miter or tangent-arc joins, caps) and
// then resolved in one step: it is cut at all its self-crossings through a grid index and the
// parts it winds around positively are kept (CPlanarOverlay). This replaces trimming loops each
// time a new segment crosses an earlier one, whose cost grows with the square of the length.
#pragma once

#include "maptools/CSplitSegment.h"

#include "geometry/CPoint2D.h"
#include "geometry/CPolyline.h"

#include <vector>

class CBufferEngine
{
public:
    enum Result
    {
        BUFFER_BAD_INPUT = 0,
        BUFFER_DISTANCE_TOO_SMALL = 1,
        BUFFER_NO_INTERSECTION = 2,
        BUFFER_NO_RING = 3,
        BUFFER_OK = 4,
    };

    CBufferEngine() = default;
    ~CBufferEngine();
    CBufferEngine(const CBufferEngine&) = delete;
    CBufferEngine& operator=(const CBufferEngine&) = delete;

    // A circle of radius d (tangent pieces) around the point: 1 below 0.0001, else 4.
    int BufferPoint(double x, double y, double d, double arcPiece);
    // An open line: side 1 left only, -1 right only, 0 both sides. At least two points.
    int BufferLine(const CPoint2D* points, int count, double d, double arcPiece, int side);
    // A closed boundary (first point repeated at the end, at least 4 points): side 1 moves it
    // inwards by d, 0 outwards; the result is the moved boundary, not a band.
    int BufferArea(const CPoint2D* points, int count, double d, double arcPiece, int side);
    int BufferPolygon(const CPoint2D* points, int count, double d, double arcPiece, bool inside);
    // Divides a closed area along an open line into closed pieces, one ring per piece. A line that
    // does not divide the area (it crosses the boundary once, or only runs outside) gives 3.
    int SplitArea(const CPoint2D* area, int areaCount, const CPoint2D* line, int lineCount);
    // The outline of two overlapping closed areas taken together (holes as rings of their own).
    int MergeAreas(const CPoint2D* a, int countA, const CPoint2D* b, int countB);

    int GetRingCount() const { return static_cast<int>(m_rings.size()); }
    // Removes the first ring and returns its points (the first repeated at the end) in an array
    // the caller frees with delete[]; null (count 1 for an empty ring, else 0) when none is left.
    CPoint2D* TakeNextRing(int& count);

    // Shared services of the area operations.
    static CBoundsRect BoundsOfSegments(const CSplitSegmentList& list, double grow);
    static CBoundsRect BoundsOfPoints(const CPoint2D* points, int count, double grow);
    static void DeleteSegmentList(CSplitSegmentList* list);
    static int WindingSideOfList(const CSplitSegmentList& list, const CVector2D& p);
    // Drops points within tol of the chord between kept points (first and last always stay).
    static std::vector<CVector2D> SimplifyPoints(const std::vector<CVector2D>& pts, double tol);
    // +1 counter-clockwise, -1 clockwise, 0 when the enclosed area is below 0.1 or the array is
    // not a closed ring of at least 4 points.
    static int OrientationOfPoints(const std::vector<CVector2D>& pts);

private:
    void AddRing(const std::vector<CVector2D>& ring);
    // Appends the tangent pieces of the arc of radius d around v from angle a0 over the signed
    // sweep: corner points of the circumscribed polygon, subdivided until pieces are shorter
    // than the arc piece length.
    void AppendArc(std::vector<CVector2D>& out, const CVector2D& v, double a0, double sweep) const;
    // The outline of one side of the working points: offsets and joins from the first to the last
    // segment (closed: around to the first again).
    void AppendOffsetChain(std::vector<CVector2D>& out, const std::vector<CVector2D>& pts, int side,
                           bool closed) const;
    void Resolve(const std::vector<CVector2D>& outline, int weight);

    std::vector<CSplitSegmentList*> m_rings;
    double m_distance = 0.0;
    double m_arcPiece = 0.0;
};

// The union of two closed outlines for callers that hold polylines (the map control's Merge
// Features): the MergeAreas result code, and on 4 the areas, each one closed ring with its holes
// cut in.
int MergeOutlines(const CPolyline& first, const CPolyline& second, std::vector<CPolyline>& rings);
