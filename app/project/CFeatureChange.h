// A link between two logged features, stored in kind-10 blob records.
#pragma once

#include "core/Collections.h"
#include "project/RecordIds.h"

#include <cstdint>

class CFeatureChange
{
public:
    CFeatureChange() = default;
    CFeatureChange(const CFeatureChange&) = default;
    CFeatureChange& operator=(const CFeatureChange&) = default;
    bool operator==(const CFeatureChange& o) const
    {
        return m_nFirstId == o.m_nFirstId && m_nFirstValue == o.m_nFirstValue &&
               m_nSecondId == o.m_nSecondId && m_nSecondValue == o.m_nSecondValue && m_nFlags == o.m_nFlags &&
               m_nValue == o.m_nValue && m_nPosition == o.m_nPosition;
    }
    bool operator!=(const CFeatureChange& o) const { return !(*this == o); }

    CFeatureId m_nFirstId;            // word 0
    CPointId m_nFirstValue;           // word 1: the point of the first feature the link starts at
    CFeatureId m_nSecondId;           // word 2
    CPointId m_nSecondValue;          // word 3: the point of the second feature
    std::uint32_t m_nFlags = 0;       // word 4: status flags merged into the feature's edit flags
    std::uint32_t m_nValue = 0;       // word 5
    std::uint64_t m_nPosition = 0;    // word 6: offset of the storing record's header; not stored
};

// A feature's list of links; it holds pointers only.
using CFeatureChangeList = CTypedPtrList<CPtrList, CFeatureChange*>;

// Removes from the list every link between the two features, in either order; the links
// themselves are not deleted.
void RemoveFeatureChangesBetween(CFeatureChangeList& list, CFeatureId firstId, CFeatureId secondId);
