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

std::uint32_t CActiveDocumentProject::GetNextFeatureId()
{
    COrvaFieldDoc* doc = m_activeDocument ? m_activeDocument() : nullptr;
    return doc ? doc->GetNextFeatureId() : 0;
}

std::uint32_t CActiveDocumentProject::GetNextPointId()
{
    COrvaFieldDoc* doc = m_activeDocument ? m_activeDocument() : nullptr;
    return doc ? doc->GetNextPointId() : 0;
}

void CActiveDocumentProject::AppendRawDataMark(const CString& name, DWORD featureId, DWORD pointId,
                                               DWORD timeOfWeek, DWORD week)
{
    if (COrvaFieldDoc* doc = m_activeDocument ? m_activeDocument() : nullptr)
        doc->AppendRawDataMark(name, featureId, pointId, timeOfWeek, week);
}

namespace rawlog
{
bool FeatureMarkIds(LPARAM featureRecord, bool firstPoint, int& featureId, int& pointId)
{
    const auto* feature = reinterpret_cast<const CUdfFeatureRecord*>(featureRecord);
    if (!firstPoint)
    {
        featureId = static_cast<int>(feature->GetId());
        pointId = 0;
        return true;
    }
    if (feature->m_Points.IsEmpty())
        return false;
    PointMarkIds(reinterpret_cast<LPARAM>(feature->m_Points.GetHead()), featureId, pointId);
    return true;
}

void PointMarkIds(LPARAM pointRecord, int& featureId, int& pointId)
{
    const auto* point = reinterpret_cast<const CUdfPointRecord*>(pointRecord);
    featureId = static_cast<int>(point->GetFeatureId());
    pointId = static_cast<int>(point->m_nPointId);
}
int PointTime(LPARAM pointRecord)
{
    return static_cast<int>(reinterpret_cast<const CUdfPointRecord*>(pointRecord)->m_tTime);
}

bool FeatureFirstPointTime(LPARAM featureRecord, int& time)
{
    const auto* feature = reinterpret_cast<const CUdfFeatureRecord*>(featureRecord);
    if (feature->m_Points.IsEmpty())
        return false;
    time = PointTime(reinterpret_cast<LPARAM>(feature->m_Points.GetHead()));
    return true;
}
} // namespace rawlog
