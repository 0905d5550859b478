/*
 * Copies three flags out of the CGPSData whose address arrives as an integer; the record must
 * still exist.
 */
#include "GpsFeed.h"

#include "gps/CGPSData.h"

PostedRecordKind KindOfPostedRecord(std::intptr_t data)
{
    PostedRecordKind kind;
    // Data of 0 skips the copy, leaving all three flags false.
    if (const auto* record = reinterpret_cast<const CGPSData*>(data))
    {
        kind.position = record->m_bNewPosition;
        kind.satellites = record->m_bSatCycleDone;
        kind.proprietary = record->m_bProprietary;
    }
    return kind;
}
