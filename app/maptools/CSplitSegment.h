// Directed straight segments of the buffer and area operations, their geometry (offsets,
// extensions, joins, turn angles, crossings) and noded segments that record every crossing with
// a list of other segments in order along them. Segment lists are linked lists of segment
// pointers whose positions stay valid while other elements are added or removed.
#pragma once

#include "maptools/PlaneGeometry.h"

#include "geometry/CPoint2D.h"

#include <list>
#include <vector>

class CSplitSegment;
using CSplitSegmentList = std::list<CSplitSegment*>;
using SegmentPos = CSplitSegmentList::iterator;

class CSplitSegment
{
public:
    CSplitSegment(const CVector2D& start, const CVector2D& end) : m_start(start), m_end(end) {}
    CSplitSegment(const CPoint2D& start, const CPoint2D& end) : m_start(start.x, start.y), m_end(end.x, end.y) {}
    // Copies take the two points; a tag is never copied.
    CSplitSegment(const CSplitSegment& o) : m_start(o.m_start), m_end(o.m_end) {}
    CSplitSegment& operator=(const CSplitSegment& o)
    {
        m_start = o.m_start;
        m_end = o.m_end;
        m_tag = 0;
        return *this;
    }
    virtual ~CSplitSegment() = default;

    CVector2D GetStart() const { return m_start; }
    CVector2D GetEnd() const { return m_end; }
    void SetStart(const CVector2D& p) { m_start = p; }
    void SetEnd(const CVector2D& p) { m_end = p; }
    int GetTag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    double Length() const { return m_start.Distance(m_end); }
    CVector2D Midpoint() const { return m_start.Midpoint(m_end); }
    double Direction() const { return m_start.Direction(m_end); }
    double ReverseDirection() const { return m_end.Direction(m_start); }
    void Reverse() { SwapPoints(m_start, m_end); }
    CBoundsRect GetBounds() const;
    CSplitSegment* Clone() const { return new CSplitSegment(m_start, m_end); }

    // The parallel segment moved by side x distance along the left normal; null for a segment of
    // length exactly 0. The caller owns the result.
    CSplitSegment* Offset(double distance, int side) const;
    // Moves the start d further from the end (the end d further from the start); the segment must
    // have a length.
    void ExtendStart(double d);
    void ExtendEnd(double d);

    // The foot of the perpendicular from p on the segment's line.
    CVector2D ProjectPoint(const CVector2D& p) const;
    double DistanceToPoint(const CVector2D& p) const;

    bool IsPointNear(const CVector2D& p) const;
    bool IsPointOn(const CVector2D& p) const;
    bool IsAtStart(const CVector2D& p) const { return p == m_start; }
    bool IsAtEnd(const CVector2D& p) const { return p == m_end; }
    bool IsAtEitherEnd(const CVector2D& p) const { return IsAtStart(p) || IsAtEnd(p); }
    bool IsInteriorPoint(const CVector2D& p) const { return IsPointOn(p) && !IsAtEitherEnd(p); }
    // 0 at the start, 2 at the end, 1 elsewhere.
    int EndpointCode(const CVector2D& p) const;

    // The crossing of the two infinite lines: 1 with the point written, 3 when they count as
    // parallel (out untouched).
    int LineIntersection(const CSplitSegment& other, CVector2D* out) const;
    // The meeting points of the two segments (0 to 4 written to out).
    int SegmentIntersection(const CSplitSegment& other, CVector2D out[4]) const;
    // Makes this segment's end and the next one's start meet (at the lines' crossing).
    void JoinAt(CSplitSegment& next);

protected:
    int m_tag = 0;
    CVector2D m_start;
    CVector2D m_end;
};

// The angle at the joint between the way back along a and the way forward along b, in the sense
// of sign, in (0, 2 pi].
double SegmentTurnAngle(const CSplitSegment& a, const CSplitSegment& b, int sign);

// One crossing on a noded segment.
class CSegmentNode
{
public:
    CSegmentNode(SegmentPos other, const CVector2D& point) : m_other(other), m_point(point) {}
    SegmentPos m_other;
    CVector2D m_point;
};

class CNodedSegment : public CSplitSegment
{
public:
    CNodedSegment(const CVector2D& start, const CVector2D& end) : CSplitSegment(start, end) {}
    CNodedSegment(const CPoint2D& start, const CPoint2D& end) : CSplitSegment(start, end) {}
    CNodedSegment(const CNodedSegment&) = delete;
    CNodedSegment& operator=(const CNodedSegment&) = delete;
    ~CNodedSegment() override;

    // Takes ownership; keeps the nodes ordered by distance from the start, without two equal
    // points (a duplicate is freed).
    void AddNode(CSegmentNode* node);
    // The point of the first node farther from the start than p, or the end.
    CVector2D NextPointAfter(const CVector2D& p) const;
    // Records the crossings with every segment of the list whose bounds overlap; with an own
    // position (the list then holds noded segments) the crossing is also recorded on the other
    // segment. True when the segment has a node list.
    bool FindIntersections(CSplitSegmentList& list, const SegmentPos* ownPos);

    bool HasNodes() const { return m_nodes != nullptr; }
    int GetNodeCount() const { return m_nodes ? static_cast<int>(m_nodes->size()) : 0; }
    CSegmentNode* GetNode(int i) const { return (*m_nodes)[static_cast<size_t>(i)]; }

private:
    std::vector<CSegmentNode*>* m_nodes = nullptr;
};

// Frees every segment of the list and then the list.
void FreeSegmentList(CSplitSegmentList* list);
// 0 when the point lies on a segment of the ring, else 1 inside, -1 outside by the angle sum.
int RingContainsPoint(const CSplitSegmentList& ring, const CVector2D& p);
// Bounds of all start and end points, from the inverted start rectangle, grown by 2 x margin.
CBoundsRect SegmentListBounds(const CSplitSegmentList& list, double margin);
// The summed signed angle that the chain's vertices sweep as seen from p.
double ChainAngleSum(const CSplitSegmentList& chain, const CVector2D& p);
