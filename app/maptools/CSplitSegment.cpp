/*
 * Provides the segment geometry and crossing records used to cut rings. SegmentIntersection builds
 * on LineIntersection and the point tests; FindIntersections feeds its points to AddNode, which
 * keeps them sorted along the segment for NextPointAfter. RingContainsPoint first rules out the
 * boundary and then relies on ChainAngleSum. Comparisons with CompareTol use the shared
 * GetTolerance value, so changing it affects parallel, on-segment and boundary decisions together.
 */
#include "maptools/CSplitSegment.h"
#include <numbers>

namespace
{
const double kTwoPi = 6.283185307179586;
} // namespace

CBoundsRect CSplitSegment::GetBounds() const
{
    CBoundsRect r(m_start.x, m_start.y, m_end.x, m_end.y);
    r.Normalize();
    return r;
}

CSplitSegment* CSplitSegment::Offset(double distance, int side) const
{
    const double dx = m_end.x - m_start.x;
    const double dy = m_end.y - m_start.y;
    const double L = std::sqrt(dx * dx + dy * dy);
    if (L == 0.0)
        return nullptr;
    // Dividing by L makes the normal (-dy, dx) a unit vector. For (0,0) to (10,0), distance 2 and
    // side 1, k is 0.2 and the result runs from (0,2) to (10,2).
    const double k = side * distance / L;
    const CVector2D s(m_start.x - k * dy, m_start.y + k * dx);
    return new CSplitSegment(s, CVector2D(s.x + dx, s.y + dy));
}

void CSplitSegment::ExtendStart(double d)
{
    // t is the extension as a share of the length: for (0,0) to (10,0) and d = 5 it is 0.5, which
    // moves the start to (-5,0).
    const double t = d / Length();
    m_start = CVector2D((1 + t) * m_start.x - t * m_end.x, (1 + t) * m_start.y - t * m_end.y);
}

void CSplitSegment::ExtendEnd(double d)
{
    const double t = d / Length();
    m_end = CVector2D((1 + t) * m_end.x - t * m_start.x, (1 + t) * m_end.y - t * m_start.y);
}

CVector2D CSplitSegment::ProjectPoint(const CVector2D& p) const
{
    // Without a direction there is no line to project on, and n below would be 0.
    if (m_start == m_end)
        return m_start;
    const double dx = m_start.x - m_end.x;
    const double dy = m_start.y - m_end.y;
    const double c = m_start.Cross(m_end);
    const double n = dx * dx + dy * dy;
    return CVector2D((dx * dx * p.x + dx * dy * p.y + c * dy) / n, (dx * dy * p.x + dy * dy * p.y - c * dx) / n);
}

double CSplitSegment::DistanceToPoint(const CVector2D& p) const
{
    const CVector2D f = ProjectPoint(p);
    const double a = m_start.Distance(f);
    const double b = m_end.Distance(f);
    // The foot lies between the ends only if its two distances add up to the length. For (0,0) to
    // (10,0) and p = (13,4), 13 + 3 exceeds 10, so the result is the distance 5 to the nearer end.
    if (CompareTol(a + b, 0, Length(), GetTolerance()))
        return f.Distance(p);
    return std::min(m_start.Distance(p), m_end.Distance(p));
}

bool CSplitSegment::IsPointNear(const CVector2D& p) const
{
    return CompareTol(DistanceToPoint(p), 0, 0, GetTolerance() / 10);
}

bool CSplitSegment::IsPointOn(const CVector2D& p) const
{
    return CompareTol(m_start.Distance(p) + m_end.Distance(p), 0, Length(), GetTolerance());
}

int CSplitSegment::EndpointCode(const CVector2D& p) const
{
    if (p == m_start)
        return 0;
    if (p == m_end)
        return 2;
    return 1;
}

int CSplitSegment::LineIntersection(const CSplitSegment& other, CVector2D* out) const
{
    const CVector2D d1 = m_start - m_end;
    const CVector2D d2 = other.m_start - other.m_end;
    const double c1 = m_start.Cross(m_end);
    const double c2 = other.m_start.Cross(other.m_end);
    const double den = d1.Cross(d2);
    // Parallel lines have a zero cross product, which must not reach the division.
    if (CompareTol(den, 0, 0, GetTolerance()))
        return 3;
    if (out)
        *out = CVector2D((c1 * d2.x - c2 * d1.x) / den, (c1 * d2.y - c2 * d1.y) / den);
    return 1;
}

int CSplitSegment::SegmentIntersection(const CSplitSegment& b, CVector2D out[4]) const
{
    CVector2D x;
    if (LineIntersection(b, &x) == 1)
    {
        // The crossing of the lines is written even when 0 is returned, so callers must go by the
        // count.
        out[0] = x;
        return IsPointOn(x) && b.IsPointOn(x) ? 1 : 0;
    }
    // Parallel segments can meet only where an end of one lies on the other. (0,0) to (10,0) and
    // (4,0) to (14,0) give (10,0), then (4,0): the points are not in order along the segment.
    int n = 0;
    if (m_start == b.m_end || b.IsPointOn(m_start))
        out[n++] = m_start;
    if (b.m_start == m_end || b.IsPointOn(m_end))
        out[n++] = m_end;
    if (IsInteriorPoint(b.m_start))
        out[n++] = b.m_start;
    if (IsInteriorPoint(b.m_end))
        out[n++] = b.m_end;
    return n;
}

void CSplitSegment::JoinAt(CSplitSegment& b)
{
    CVector2D x;
    if (LineIntersection(b, &x) == 3)
    {
        // Parallel lines have no single crossing, so this end is moved to the next start instead.
        m_end = b.m_start;
        return;
    }
    m_end = x;
    b.m_start = x;
}

double SegmentTurnAngle(const CSplitSegment& a, const CSplitSegment& b, int sign)
{
    const double t = NormalizeAngle(sign * (a.ReverseDirection() - b.Direction()));
    // A path that turns straight back would give 0; reporting a full turn ranks it as the largest
    // angle, not the smallest.
    if (CompareTol(t, 0, 0, GetTolerance()))
        return kTwoPi;
    return t;
}

CNodedSegment::~CNodedSegment()
{
    if (m_nodes)
    {
        for (CSegmentNode* n : *m_nodes)
            delete n;
        delete m_nodes;
    }
}

void CNodedSegment::AddNode(CSegmentNode* node)
{
    if (!m_nodes)
    {
        m_nodes = new std::vector<CSegmentNode*>();
        m_nodes->reserve(10);
    }
    const double d = m_start.Distance(node->m_point);
    for (auto it = m_nodes->begin(); it != m_nodes->end(); ++it)
    {
        // The first node at a point wins. When a ring corner is hit, m_other therefore stays with
        // the ring segment that was recorded first.
        if ((*it)->m_point == node->m_point)
        {
            delete node;
            return;
        }
        if (d < m_start.Distance((*it)->m_point))
        {
            m_nodes->insert(it, node);
            return;
        }
    }
    m_nodes->push_back(node);
}

CVector2D CNodedSegment::NextPointAfter(const CVector2D& p) const
{
    if (!m_nodes)
        return m_end;
    // Order is judged by distance from the start alone, so p is expected to lie on this segment;
    // it need not be a node.
    const double d = m_start.Distance(p);
    for (CSegmentNode* n : *m_nodes)
        if (m_start.Distance(n->m_point) > d)
            return n->m_point;
    return m_end;
}

bool CNodedSegment::FindIntersections(CSplitSegmentList& list, const SegmentPos* ownPos)
{
    const CBoundsRect r = GetBounds();
    for (auto it = list.begin(); it != list.end(); ++it)
    {
        CSplitSegment* t = *it;
        if (t == this || !t->GetBounds().Overlaps(r))
            continue;
        CVector2D pts[4];
        const int n = SegmentIntersection(*t, pts);
        for (int i = 0; i < n; ++i)
        {
            AddNode(new CSegmentNode(it, pts[i]));
            if (ownPos)
            {
                // The cast is valid only if the list holds noded segments, which is why callers
                // with plain lists pass null.
                auto* other = static_cast<CNodedSegment*>(t);
                other->AddNode(new CSegmentNode(*ownPos, pts[i]));
            }
        }
    }
    // Nodes from earlier calls, or recorded by another segment, count too.
    return m_nodes != nullptr;
}

void FreeSegmentList(CSplitSegmentList* list)
{
    if (!list)
        return;
    for (CSplitSegment* s : *list)
        delete s;
    delete list;
}

double ChainAngleSum(const CSplitSegmentList& chain, const CVector2D& p)
{
    if (chain.empty())
        return 0.0;
    const CVector2D first = chain.front()->GetStart();
    double prev = std::atan2(first.y - p.y, first.x - p.x);
    double sum = 0.0;
    for (const CSplitSegment* s : chain)
    {
        const CVector2D e = s->GetEnd();
        const double a = std::atan2(e.y - p.y, e.x - p.x);
        double d = a - prev;
        // Each step takes the short way round: from 170 to -170 degrees the raw difference is
        // -340, which becomes +20.
        while (d > std::numbers::pi)
            d -= kTwoPi;
        while (d < -std::numbers::pi)
            d += kTwoPi;
        sum += d;
        prev = a;
    }
    return sum;
}

int RingContainsPoint(const CSplitSegmentList& ring, const CVector2D& p)
{
    for (const CSplitSegment* s : ring)
        if (s->IsPointNear(p))
            return 0;
    // A simple closed ring sums to about 2 pi either way round when p is inside and to about 0
    // outside, so pi separates the two with room for rounding.
    return std::fabs(ChainAngleSum(ring, p)) >= std::numbers::pi ? 1 : -1;
}

CBoundsRect SegmentListBounds(const CSplitSegmentList& list, double margin)
{
    // The first point replaces all four inverted limits; an empty list leaves them inverted.
    CBoundsRect r(1e30, -1e30, -1e30, 1e30);
    for (const CSplitSegment* s : list)
    {
        r.Include(s->GetStart());
        r.Include(s->GetEnd());
    }
    r.Inflate(2 * margin);
    return r;
}
