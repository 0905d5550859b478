// Feature and point records for the raw-log tests, made apart from the GPS library's headers
// (both name the signal qualities).
#include "ProjectRecords.h"

#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"

LPARAM MakePointRecord(int featureId, int pointId, bool atReceiver)
{
    auto* point = MakeUdfRecord<CUdfPointRecord>().release();
    point->SetFeatureId(CFeatureId(static_cast<std::uint32_t>(featureId)));
    point->m_nPointId = CPointId(static_cast<std::uint32_t>(pointId));
    point->m_bLoggedAtReceiver = atReceiver;
    return reinterpret_cast<LPARAM>(point);
}

void FreePointRecord(LPARAM point)
{
    CUdfOwner<CUdfPointRecord>(reinterpret_cast<CUdfPointRecord*>(point)).reset();
}

LPARAM MakeFeatureRecord(int featureId)
{
    auto* feature = MakeUdfRecord<CUdfFeatureRecord>().release();
    feature->SetId(CFeatureId(static_cast<std::uint32_t>(featureId)));
    return reinterpret_cast<LPARAM>(feature);
}

void FreeFeatureRecord(LPARAM feature)
{
    CUdfOwner<CUdfFeatureRecord>(reinterpret_cast<CUdfFeatureRecord*>(feature)).reset();
}

LPARAM MakeFeatureWithPoint(int featureId, int pointId, int pointTime, bool atReceiver)
{
    auto* feature = MakeUdfRecord<CUdfFeatureRecord>().release();
    feature->SetId(CFeatureId(static_cast<std::uint32_t>(featureId)));
    auto* point = reinterpret_cast<CUdfPointRecord*>(MakePointRecord(featureId, pointId, atReceiver));
    point->m_tTime = static_cast<std::uint32_t>(pointTime);
    feature->m_Points.AddTail(point); // the feature deletes its points
    return reinterpret_cast<LPARAM>(feature);
}

void SetPointTime(LPARAM point, int time)
{
    reinterpret_cast<CUdfPointRecord*>(point)->m_tTime = static_cast<std::uint32_t>(time);
}
