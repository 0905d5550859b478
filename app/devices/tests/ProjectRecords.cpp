// Feature and point records for the raw-log tests, made apart from the GPS library's headers
// (both name the signal qualities).
#include "ProjectRecords.h"

#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"

#include <map>
#include <utility>

namespace
{
// The records made here stay owned here until their Free call: the hints carry them as numbers.
std::map<LPARAM, CUdfOwner<CUdfRecord>>& Made()
{
    static std::map<LPARAM, CUdfOwner<CUdfRecord>> made;
    return made;
}

template <class T> LPARAM Keep(CUdfOwner<T> record)
{
    const auto key = reinterpret_cast<LPARAM>(record.get());
    Made()[key] = std::move(record);
    return key;
}

CUdfOwner<CUdfPointRecord> NewPoint(int featureId, int pointId, bool atReceiver)
{
    CUdfOwner<CUdfPointRecord> point = MakeUdfRecord<CUdfPointRecord>();
    point->SetFeatureId(CFeatureId(static_cast<std::uint32_t>(featureId)));
    point->m_nPointId = CPointId(static_cast<std::uint32_t>(pointId));
    point->m_bLoggedAtReceiver = atReceiver;
    return point;
}

CUdfOwner<CUdfFeatureRecord> NewFeature(int featureId)
{
    CUdfOwner<CUdfFeatureRecord> feature = MakeUdfRecord<CUdfFeatureRecord>();
    feature->SetId(CFeatureId(static_cast<std::uint32_t>(featureId)));
    return feature;
}
} // namespace

LPARAM MakePointRecord(int featureId, int pointId, bool atReceiver)
{
    return Keep(NewPoint(featureId, pointId, atReceiver));
}

void FreePointRecord(LPARAM point)
{
    Made().erase(point);
}

LPARAM MakeFeatureRecord(int featureId)
{
    return Keep(NewFeature(featureId));
}

void FreeFeatureRecord(LPARAM feature)
{
    Made().erase(feature);
}

LPARAM MakeFeatureWithPoint(int featureId, int pointId, int pointTime, bool atReceiver)
{
    CUdfOwner<CUdfFeatureRecord> feature = NewFeature(featureId);
    CUdfOwner<CUdfPointRecord> point = NewPoint(featureId, pointId, atReceiver);
    point->m_tTime = static_cast<std::uint32_t>(pointTime);
    feature->m_Points.AddTail(point.release()); // the feature deletes its points
    return Keep(std::move(feature));
}

void SetPointTime(LPARAM point, int time)
{
    reinterpret_cast<CUdfPointRecord*>(point)->m_tTime = static_cast<std::uint32_t>(time);
}
