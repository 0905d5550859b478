// The raw data logs' side of the project: the active document's marks and the ids of the
// feature and point records the logging hints carry (kept apart from the GPS library's headers,
// which name the signal qualities too).
#include "devices/RawLogProject.h"

#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"

bool CActiveDocumentProject::HasDocument()
{
    return m_activeDocument && m_activeDocument() != nullptr;
}

void CActiveDocumentProject::AppendRawDataMark(const CString& name, DWORD featureId, DWORD pointId,
                                               DWORD timeOfWeek, DWORD week)
{
    if (COrvaFieldDoc* doc = m_activeDocument ? m_activeDocument() : nullptr)
        doc->AppendRawDataMark(name, featureId, pointId, timeOfWeek, week);
}

namespace rawlog
{
bool LoggedPoint(UINT hint, LPARAM data, LPARAM& pointRecord)
{
    if (!data)
        return false;
    const CUdfPointRecord* point = nullptr;
    if (hint == kPointAdded || hint == kAutoPointLogged)
        point = reinterpret_cast<const CUdfPointRecord*>(data);
    else if (hint == kFeatureAdded)
    {
        const auto* feature = reinterpret_cast<const CUdfFeatureRecord*>(data);
        if (!feature->m_Points.IsEmpty())
            point = feature->m_Points.GetHead();
    }
    // Only a point the document is announcing as just logged at the receiver's own position: the
    // same hints also tell of edits (a moved vertex, new attribute values), and of points the
    // laser, the stylus or a script placed.
    if (!point || !point->m_bLoggedAtReceiver)
        return false;
    pointRecord = reinterpret_cast<LPARAM>(point);
    return true;
}

bool LoggedPointIds(UINT hint, LPARAM data, int& featureId, int& pointId)
{
    LPARAM pointRecord = 0;
    if (!LoggedPoint(hint, data, pointRecord))
        return false;
    PointIds(pointRecord, featureId, pointId);
    return true;
}

void PointIds(LPARAM pointRecord, int& featureId, int& pointId)
{
    const auto* point = reinterpret_cast<const CUdfPointRecord*>(pointRecord);
    featureId = static_cast<int>(point->GetFeatureId());
    pointId = static_cast<int>(point->m_nPointId);
}

int PointTime(LPARAM pointRecord)
{
    return static_cast<int>(reinterpret_cast<const CUdfPointRecord*>(pointRecord)->m_tTime);
}
} // namespace rawlog
