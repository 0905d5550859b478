// Feature and point records for the raw-log tests, made apart from the GPS library's headers
// (both name the signal qualities).
#include "ProjectRecords.h"

#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"

LPARAM MakePointRecord(int featureId, int pointId, bool atReceiver)
{
    auto* point = new CUdfPointRecord;
    point->SetFeatureId(static_cast<std::uint32_t>(featureId));
    point->m_nPointId = static_cast<std::uint32_t>(pointId);
    point->m_bLoggedAtReceiver = atReceiver;
    return reinterpret_cast<LPARAM>(point);
}

void FreePointRecord(LPARAM point)
{
    delete reinterpret_cast<CUdfPointRecord*>(point);
}

LPARAM MakeFeatureRecord(int featureId)
{
    auto* feature = new CUdfFeatureRecord;
    feature->SetId(static_cast<std::uint32_t>(featureId));
    return reinterpret_cast<LPARAM>(feature);
}

void FreeFeatureRecord(LPARAM feature)
{
    delete reinterpret_cast<CUdfFeatureRecord*>(feature);
}

LPARAM MakeFeatureWithPoint(int featureId, int pointId, int pointTime, bool atReceiver)
{
    auto* feature = new CUdfFeatureRecord;
    feature->SetId(static_cast<std::uint32_t>(featureId));
    auto* point = reinterpret_cast<CUdfPointRecord*>(MakePointRecord(featureId, pointId, atReceiver));
    point->m_tTime = static_cast<std::uint32_t>(pointTime);
    feature->m_Points.AddTail(point); // the feature deletes its points
    return reinterpret_cast<LPARAM>(feature);
}

void SetPointTime(LPARAM point, int time)
{
    reinterpret_cast<CUdfPointRecord*>(point)->m_tTime = static_cast<std::uint32_t>(time);
}
