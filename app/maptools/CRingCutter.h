// Cuts a closed ring of segments along a path that crosses it. The caller hands over the ring,
// feeds the path segment by segment and takes the ring back: each time the path has entered and
// left the ring, the part of the ring on one side of the path, closed by the path piece inside
// it, replaces the ring, and later path segments cut that new ring.
#pragma once

#include "maptools/CSplitSegment.h"

class CRingCutter
{
public:
    // Takes ownership of the ring.
    explicit CRingCutter(CSplitSegmentList* ring);
    ~CRingCutter();
    CRingCutter(const CRingCutter&) = delete;
    CRingCutter& operator=(const CRingCutter&) = delete;

    // When the ring's bounds contain the path's bounds, a path opens where it leaves the ring
    // (inside mode off) instead of where it enters it.
    void SetPathBounds(CBoundsRect pathBounds);
    // Feeds the next path segment (null is ignored); the segment's start may be moved.
    void AddPathSegment(CSplitSegment* segment);
    // Finishes the open path into the new ring, walking the ring from the position.
    void CloseRing(SegmentPos position);
    // The ring, now owned by the caller.
    CSplitSegmentList* DetachRing();

    bool IsPathOpen() const { return m_path != nullptr; }

private:
    SegmentPos After(SegmentPos pos);

    CSplitSegmentList* m_ring;
    CSplitSegmentList* m_path = nullptr;
    SegmentPos m_stop;
    bool m_hasStop = false;
    CBoundsRect m_ringBounds;
    bool m_insideMode = true;
};
