/*
 * Cuts a ring with a path fed one segment at a time. AddPathSegment opens a path at a crossing,
 * keeps the ring segment met there in m_stop and collects pieces until the next crossing;
 * CloseRing then adds the ring's remaining segments and swaps the result in. SetPathBounds belongs
 * before the first segment, since it decides which crossings open a path.
 */
#include "maptools/CRingCutter.h"

CRingCutter::CRingCutter(CSplitSegmentList* ring) : m_ring(ring), m_ringBounds(SegmentListBounds(*ring, 0.0))
{
}

CRingCutter::~CRingCutter()
{
    FreeSegmentList(m_path);
    FreeSegmentList(m_ring);
}

void CRingCutter::SetPathBounds(CBoundsRect pathBounds)
{
    if (m_ringBounds.Contains(pathBounds))
        m_insideMode = false;
}

SegmentPos CRingCutter::After(SegmentPos pos)
{
    ++pos;
    return pos;
}

void CRingCutter::AddPathSegment(CSplitSegment* g)
{
    if (!g || !m_ring || m_ring->empty())
        return;
    CVector2D p0 = g->GetStart();
    const CVector2D p1 = g->GetEnd();
    if (m_insideMode && !g->GetBounds().Overlaps(m_ringBounds))
        return;

    bool noJoin = false;
    if (m_path && !m_path->empty())
    {
        CSplitSegment* last = m_path->back();
        if (g->GetStart() != last->GetEnd())
        {
            CVector2D pts[4];
            const int n = last->SegmentIntersection(*g, pts);
            // Neighbours that cross are both trimmed to the crossing; without one, the segment
            // cannot continue the path and is tried as a new opening.
            if (n >= 1)
            {
                g->SetStart(pts[0]);
                last->SetEnd(pts[0]);
                p0 = pts[0];
            }
            else
                noJoin = true;
        }
    }

    CNodedSegment s(p0, p1);
    s.FindIntersections(*m_ring, nullptr);

    if (m_path && !noJoin)
    {
        if (s.GetNodeCount() > 0)
        {
            // Nodes are sorted from the start, so node 0 is the first exit. The rest of its ring
            // segment is added here because CloseRing copies whole segments only.
            CSegmentNode* n = s.GetNode(0);
            CSplitSegment* k = *n->m_other;
            const SegmentPos after = After(n->m_other);
            if (!(p0 == n->m_point))
                m_path->push_back(new CSplitSegment(p0, n->m_point));
            if (!(n->m_point == k->GetEnd()))
                m_path->push_back(new CSplitSegment(n->m_point, k->GetEnd()));
            CloseRing(after);
        }
        else
            m_path->push_back(g->Clone());
        return;
    }

    if (s.GetNodeCount() == 0)
        return;
    CSegmentNode* n = s.GetNode(0);
    const CVector2D q = s.NextPointAfter(n->m_point);
    const CVector2D m = q.Midpoint(n->m_point);
    const int where = RingContainsPoint(*m_ring, m);
    if (!((m_insideMode && where == 1) || (!m_insideMode && where == -1)))
        return;
    FreeSegmentList(m_path);
    m_path = new CSplitSegmentList();
    m_path->push_back(new CSplitSegment(n->m_point, q));
    m_stop = n->m_other;
    m_hasStop = true;
    if (s.GetNodeCount() > 1)
    {
        // The same segment also leaves. For the ring (0,0), (10,0), (10,10), (0,10) and a path
        // from (-5,5) to (15,5), the path piece is (0,5) to (10,5), and the new ring is the upper
        // half.
        CSegmentNode* n2 = s.GetNode(1);
        CSplitSegment* k2 = *n2->m_other;
        if (!(n2->m_point == k2->GetEnd()))
            m_path->push_back(new CSplitSegment(n2->m_point, k2->GetEnd()));
        CloseRing(After(n2->m_other));
    }
}

void CRingCutter::CloseRing(SegmentPos p)
{
    if (!m_path || !m_hasStop || !m_ring)
        return;
    if (p == m_ring->end())
        p = m_ring->begin();
    // Walk the ring around from the exit to the entry segment; a ring of n segments is walked at
    // most n times so that a stop position that is never met cannot loop.
    size_t guard = m_ring->size() + 1;
    while (p != m_stop && guard-- > 0)
    {
        m_path->push_back((*p)->Clone());
        ++p;
        if (p == m_ring->end())
            p = m_ring->begin();
    }
    // The entry segment is kept only from its start to the path's first point, which closes the
    // ring.
    CSplitSegment* k = *m_stop;
    CSplitSegment* h = m_path->front();
    if (k->GetStart() != h->GetStart())
        m_path->push_back(new CSplitSegment(k->GetStart(), h->GetStart()));
    FreeSegmentList(m_ring);
    m_ring = m_path;
    m_path = nullptr;
    // Freeing the old ring invalidated m_stop, so it must not be used until another path opens.
    m_hasStop = false;
}

CSplitSegmentList* CRingCutter::DetachRing()
{
    CSplitSegmentList* r = m_ring;
    m_ring = nullptr;
    return r;
}
