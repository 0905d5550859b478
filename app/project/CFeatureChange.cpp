/*
 * Drops the list nodes whose link joins the two given features, saving each node's position before
 * GetNext moves on so removal cannot break the walk.
 */
#include "project/CFeatureChange.h"

void RemoveFeatureChangesBetween(CFeatureChangeList& list, CFeatureId firstId, CFeatureId secondId)
{
    POSITION pos = list.GetHeadPosition();
    while (pos)
    {
        const POSITION here = pos;
        CFeatureChange* change = list.GetNext(pos);
        if (change && ((change->m_nFirstId == firstId && change->m_nSecondId == secondId) ||
                       (change->m_nFirstId == secondId && change->m_nSecondId == firstId)))
            list.RemoveAt(here);
    }
}
