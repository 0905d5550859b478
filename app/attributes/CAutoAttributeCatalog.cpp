#include "attributes/CAutoAttributeCatalog.h"

#include "coordsys/ConvertUnits.h"
#include "foundation/Formatting.h"
#include "foundation/NumberHelpers.h"
#include "foundation/TimeHelpers.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfFile.h"
#include "project/CUdfPointRecord.h"
#include "project/FeatureMeasures.h"
#include "project/ProjectServices.h"

#include <bit>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr DWORD kAutoStatus = CAutoAttributeCatalog::kStatus;

struct AutoEntry
{
    const wchar_t* name;
    int valueType;
    int decimals;
};

const AutoEntry kEntries[AUTO_COUNT] = {
    {L"Elevation", 2, 3},   {L"DMSLat", 2, 6},      {L"DMSLong", 2, 6},   {L"DDLat", 2, 6},
    {L"DDLong", 2, 6},      {L"RMS", 2, 2},         {L"NumAvrged", 2, 0}, {L"FeatName", 1, 0},
    {L"FeatTime", 1, 0},    {L"FeatMethod", 1, 0},  {L"Azimuth", 2, 3},   {L"SlopeDist", 2, 3},
    {L"VertAngle", 2, 3},   {L"Bearing", 2, 3},     {L"HOffSet", 2, 3},   {L"VDOP", 2, 2},
    {L"HDOP", 2, 2},        {L"PDOP", 2, 2},        {L"SNR", 2, 2},       {L"NumOfEpoch", 2, 0},
    {L"SatSeen", 2, 0},     {L"SatUsed", 2, 0},     {L"GPSTime", 1, 0},   {L"GPSWeek", 2, 0},
    {L"FeatArea", 2, 3},    {L"FeatPerim", 2, 3},   {L"FeatLngth", 2, 3}, {L"FeatCumHeight", 2, 3},
    {L"Feat3DLngth", 2, 3}, {L"Feat3DPerim", 2, 3},
};

// Quality code to the strength that "FeatMethod" ranks by (1 strongest, 10 weakest).
const int kStrength[10] = {10, 7, 5, 8, 9, 1, 2, 3, 4, 6};
const wchar_t* const kQualityText[10] = {L"No Signal",      L"GPS",      L"Corrected GPS", L"Calculated",
                                         L"Manual Entry",   L"RTK Code", L"RTK Fixed",     L"RTK Float",
                                         L"Post-Processed", L"WAAS"};

const std::map<std::wstring, int>& IdMap()
{
    static const std::map<std::wstring, int> map = []
    {
        std::map<std::wstring, int> m;
        for (int i = 0; i < AUTO_COUNT; ++i)
            m.emplace(kEntries[i].name, i);
        return m;
    }();
    return map;
}

double ParseNumber(const CString& text)
{
    double value = 0.0;
    int left = 0;
    if (!ParseDouble(text, value, left))
        return 0.0;
    return value;
}

// The weaker of two quality codes by strength; codes above 9 absorb everything.
int WeakerQuality(int running, int code)
{
    if (running > 9 || code > 9)
        return 10;
    if (running < 0)
        return code;
    return kStrength[code] > kStrength[running] ? code : running;
}

bool SameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
} // namespace

// The measures of the feature measured last (the one being logged), kept up as its points come:
// the points measured, and where the stored copies of the values rewritten last were found.
struct CAutoAttributeCatalog::RunningGeometry
{
    struct Vertex
    {
        double lat, lon, height;
        bool Is(const CUdfPointRecord* p) const
        {
            return SameBits(lat, p->m_dLatitude) && SameBits(lon, p->m_dLongitude) &&
                   SameBits(height, p->m_dHeight);
        }
    };
    std::vector<Vertex> vertices;
    CFeatureMeasures measures;
    // Where the stored copies of the values rewritten last were found (the value records of the
    // feature being logged): the file, its length then, and the copy's offset.
    struct StoredCopy
    {
        const CUdfFile* file;
        CString path;
        const CUdfAttributeRecord* record;
        LONGLONG fileLength;
        LONGLONG offset;
    };
    std::vector<StoredCopy> stored;

    void Reset()
    {
        vertices.clear();
        measures.Reset();
    }
    void Append(const CUdfPointRecord* p)
    {
        measures.Add(p);
        vertices.push_back({p->m_dLatitude, p->m_dLongitude, p->m_dHeight});
    }
    // Whether the points measured are all on the grid and still fall where they fell (no change
    // of zone or coordinate system since). A point left off the grid is tried again each time.
    bool SameGrid() const
    {
        if (vertices.empty())
            return true;
        if (measures.GetPlacedCount() != measures.GetPointCount())
            return false;
        const Vertex &a = vertices.front(), &b = vertices.back();
        CFeatureMeasures::GridPoint ga, gb;
        const CFeatureMeasures::GridPoint first = measures.GetFirstPlaced(), last = measures.GetLastPlaced();
        return CFeatureMeasures::Project(a.lat, a.lon, a.height, ga) &&
               CFeatureMeasures::Project(b.lat, b.lon, b.height, gb) && SameBits(ga.x, first.x) &&
               SameBits(ga.y, first.y) && SameBits(gb.x, last.x) && SameBits(gb.y, last.y);
    }
};

int IAutoAttributeSources::GetCurrentGpsWeek()
{
    return ::GetCurrentGpsWeek();
}

CAutoAttributeCatalog::CAutoAttributeCatalog(IAutoAttributeSources* sources)
    : m_pSources(sources), m_pRunning(std::make_unique<RunningGeometry>())
{
}

CAutoAttributeCatalog::~CAutoAttributeCatalog() = default;

const CFeatureMeasures& CAutoAttributeCatalog::MeasureFeature(const CUdfFeatureRecord* feature)
{
    RunningGeometry& r = *m_pRunning;
    // The points measured last time must still open the feature's list, unchanged, in the same
    // grid; a feature whose points changed otherwise (moved, deleted, inserted, replaced, read
    // again, another feature) is measured again from its first point.
    POSITION pos = feature->m_Points.GetHeadPosition();
    size_t matched = 0;
    while (pos && matched < r.vertices.size() && r.vertices[matched].Is(feature->m_Points.GetAt(pos)))
    {
        feature->m_Points.GetNext(pos);
        ++matched;
    }
    if (matched < r.vertices.size() || !r.SameGrid())
    {
        r.Reset();
        pos = feature->m_Points.GetHeadPosition();
    }
    while (pos)
        r.Append(feature->m_Points.GetNext(pos));
    return r.measures;
}

bool CAutoAttributeCatalog::IsAutomaticName(const CString& name)
{
    return IdMap().count(name.Str()) != 0;
}

int CAutoAttributeCatalog::GetId(const CString& name)
{
    const auto it = IdMap().find(name.Str());
    return it == IdMap().end() ? -1 : it->second;
}

int CAutoAttributeCatalog::GetValueType(const CString& name)
{
    const int id = GetId(name);
    return id < 0 ? 0 : kEntries[id].valueType;
}

int CAutoAttributeCatalog::GetDefaultDecimals(const CString& name)
{
    const int id = GetId(name);
    return id < 0 ? 0 : kEntries[id].decimals;
}

CString CAutoAttributeCatalog::GetName(int id)
{
    return id >= 0 && id < AUTO_COUNT ? CString(kEntries[id].name) : CString();
}

CString CAutoAttributeCatalog::GetQualityText(int code)
{
    return code >= 0 && code <= 9 ? CString(kQualityText[code]) : CString();
}

bool CAutoAttributeCatalog::IsValidForFeatureKind(int featureKind, int id)
{
    if (id < 0 || id >= AUTO_COUNT)
        return false;
    if (id <= AUTO_GPS_WEEK)
        return featureKind >= 1 && featureKind <= 3;
    switch (featureKind)
    {
    case 2:
        return id == AUTO_FEAT_LENGTH || id == AUTO_FEAT_CUM_HEIGHT || id == AUTO_FEAT_3D_LENGTH;
    case 3:
        return id == AUTO_FEAT_AREA || id == AUTO_FEAT_PERIM || id == AUTO_FEAT_CUM_HEIGHT ||
               id == AUTO_FEAT_3D_PERIM;
    default:
        return false;
    }
}

void CAutoAttributeCatalog::ComputeValue(CUdfAttributeRecord* record, CUdfFeatureRecord* feature,
                                         double latitude, double longitude, double height, double deviation,
                                         int averaged, int quality, double bearing)
{
    if (!record)
        return;
    FillValue(record, feature, latitude, longitude, height, deviation, averaged, quality, bearing);
    if (CUdfFile* file = m_pSources ? m_pSources->GetProjectFile() : nullptr)
    {
        // A value that cannot be appended is said by the file itself; the feature keeps it in
        // memory, as the caller's record, and nothing after this relies on its place in the file.
        [[maybe_unused]] const bool appended = file->AppendRecord(record, kStatus);
    }
}

void CAutoAttributeCatalog::FillValue(CUdfAttributeRecord* record, CUdfFeatureRecord* feature,
                                      double latitude, double longitude, double height, double deviation,
                                      int averaged, int quality, double bearing)
{
    if (!record)
        return;
    record->m_nValueKind = GetValueType(record->m_strName);
    const int id = GetId(record->m_strName);
    IAutoAttributeSources fallback;
    IAutoAttributeSources& src = m_pSources ? *m_pSources : fallback;
    double slope = 0.0, hAngle = 0.0, incl = 0.0;
    const bool shot =
        (id == AUTO_AZIMUTH || id == AUTO_SLOPE_DIST || id == AUTO_VERT_ANGLE || id == AUTO_H_OFFSET) &&
        src.GetPendingLaserShot(slope, hAngle, incl);
    switch (id)
    {
    case AUTO_ELEVATION:
        record->m_dValue = height;
        break;
    case AUTO_DMS_LAT:
        record->m_dValue = RadToSignedDms(latitude);
        break;
    case AUTO_DMS_LONG:
        record->m_dValue = RadToSignedDms(longitude);
        break;
    case AUTO_DD_LAT:
        record->m_dValue = RadToSignedDeg(latitude);
        break;
    case AUTO_DD_LONG:
        record->m_dValue = RadToSignedDeg(longitude);
        break;
    case AUTO_RMS:
        record->m_dValue = deviation;
        break;
    case AUTO_NUM_AVERAGED:
        record->m_dValue = averaged;
        break;
    case AUTO_FEAT_NAME:
        if (feature)
            record->m_strValue = feature->m_strName;
        break;
    case AUTO_FEAT_TIME:
    {
        CTime now = src.GetCurrentTime();
        record->m_strValue = FormatTimeOfDay(now, true, true) + L" , " + FormatDate(now, L"/");
        break;
    }
    case AUTO_FEAT_METHOD:
        if (quality >= 0 && quality <= 9)
            record->m_strValue = kQualityText[quality];
        break;
    case AUTO_AZIMUTH:
        record->m_dValue = shot ? hAngle : 0.0;
        break;
    case AUTO_SLOPE_DIST:
        record->m_dValue = shot ? slope : 0.0;
        break;
    case AUTO_VERT_ANGLE:
        record->m_dValue = shot ? incl : 0.0;
        break;
    case AUTO_H_OFFSET:
        record->m_dValue = shot ? slope * std::cos(incl) : 0.0;
        break;
    case AUTO_BEARING:
        record->m_dValue = bearing;
        break;
    default:
        if (id >= AUTO_VDOP && id <= AUTO_GPS_WEEK)
        {
            // First step: the averaging control gives the epochs and the time of the last one.
            const int epochs = src.GetAveragingEpochCount();
            if (id == AUTO_NUM_OF_EPOCH)
                record->m_dValue = epochs > 0 ? epochs : 0;
            if (id == AUTO_GPS_TIME)
            {
                record->m_strValue.Empty();
                if (epochs > 0)
                {
                    const long s = static_cast<long>(src.GetAveragingLastEpochSeconds());
                    CTime today = src.GetCurrentTime();
                    CTime t(today.GetYear(), today.GetMonth(), today.GetDay(), int(s / 3600 % 24),
                            int(s / 60 % 60), int(s % 60));
                    record->m_strValue = FormatTimeOfDay(t, true, true);
                }
            }
            // Second step: the view's last fix; without a view every id of the group is 0.
            if (!src.HasActiveView())
            {
                if (id == AUTO_GPS_TIME)
                    record->m_strValue.Empty();
                else
                    record->m_dValue = 0.0;
                break;
            }
            switch (id)
            {
            case AUTO_VDOP:
                record->m_dValue = src.GetLastVdop();
                break;
            case AUTO_HDOP:
                record->m_dValue = src.GetLastHdop();
                break;
            case AUTO_PDOP:
                record->m_dValue = src.GetLastPdop();
                break;
            case AUTO_SNR:
                record->m_dValue = src.GetLastSnr();
                break;
            case AUTO_SAT_SEEN:
                record->m_dValue = src.GetLastSatellitesSeen();
                break;
            case AUTO_SAT_USED:
                record->m_dValue = src.GetLastSatellitesUsed();
                break;
            case AUTO_GPS_WEEK:
                record->m_dValue = src.GetCurrentGpsWeek();
                break;
            default:
                break;
            }
        }
        break;
    }
}

void CAutoAttributeCatalog::UpdateFeatureValues(CUdfFeatureRecord* feature, CUdfPointRecord* point)
{
    // A feature deleted meanwhile (by a resident script's handler) keeps the values it had.
    if (!feature || feature->IsDeleted())
        return;
    CUdfFile* file = m_pSources ? m_pSources->GetProjectFile() : nullptr;
    // The rewritten values go to the storage together, in one flush after the last of them.
    struct FlushOnce
    {
        CUdfFile* file;
        bool autoFlush = file && file->m_bAutoFlush;
        bool rewritten = false;
        ~FlushOnce()
        {
            if (!file)
                return;
            file->SetAutoFlush(autoFlush);
            if (autoFlush && rewritten)
            {
                // A flush that fails is said by the file itself; the values are rewritten in the
                // file either way, and nothing after this relies on the flush.
                [[maybe_unused]] const bool flushed = file->Flush();
            }
        }
    } flush{file};
    if (file)
        file->SetAutoFlush(false);
    const CFeatureMeasures* measures = nullptr;
    POSITION pos = feature->m_Attributes.GetHeadPosition();
    while (pos)
    {
        CUdfAttributeRecord* record = feature->m_Attributes.GetNext(pos);
        if (!record || !IsAutomaticName(record->m_strName))
            continue;
        record->m_nValueKind = GetValueType(record->m_strName);
        const int id = GetId(record->m_strName);
        if (id == AUTO_FEAT_METHOD)
        {
            if (!point)
                continue;
            int running = point->m_nQuality > 9 ? 10 : point->m_nQuality;
            POSITION p = feature->m_Points.GetHeadPosition();
            while (p)
            {
                const CUdfPointRecord* q = feature->m_Points.GetNext(p);
                running = WeakerQuality(running, q->m_nQuality < 0 ? 10 : q->m_nQuality);
            }
            if (running >= 0 && running <= 9)
                record->m_strValue = kQualityText[running];
            continue;
        }
        if (id < AUTO_FEAT_AREA || id > AUTO_FEAT_3D_PERIM)
            continue;
        if (!measures)
            measures = &MeasureFeature(feature);
        // The feature record's measures: area, closed and open length, open vertical length
        // (the height steps as they are; whole-metre steps would lose every step under a metre),
        // open and closed 3-D length.
        switch (id)
        {
        case AUTO_FEAT_AREA:
            record->m_dValue = measures->GetArea();
            break;
        case AUTO_FEAT_PERIM:
            record->m_dValue = measures->GetLength(true);
            break;
        case AUTO_FEAT_LENGTH:
            record->m_dValue = measures->GetLength(false);
            break;
        case AUTO_FEAT_CUM_HEIGHT:
            record->m_dValue = measures->GetVerticalLength(false);
            break;
        case AUTO_FEAT_3D_LENGTH:
            record->m_dValue = measures->Get3DLength(false);
            break;
        default: // AUTO_FEAT_3D_PERIM
            record->m_dValue = measures->Get3DLength(true);
            break;
        }
        if (file)
        {
            RewriteStoredValue(*file, record);
            flush.rewritten = true;
        }
    }
}

void CAutoAttributeCatalog::RewriteStoredValue(CUdfFile& file, CUdfAttributeRecord* record)
{
    // Records are only appended after a copy was found, and records before it keep their places:
    // the copy found then is still the first one from the start, as long as it still stands at
    // its offset and the file has not been cut shorter (rewritten) since.
    std::vector<RunningGeometry::StoredCopy>& stored = m_pRunning->stored;
    const LONGLONG length = file.GetLength();
    for (auto it = stored.begin(); it != stored.end(); ++it)
    {
        if (it->file != &file || it->record != record || it->path != file.m_strPath)
            continue;
        const RunningGeometry::StoredCopy copy = *it;
        stored.erase(it);
        if (length < copy.fileLength || !file.Seek(copy.offset))
            break;
        LONGLONG position = -1;
        const CUdfOwner<CUdfRecord> found = file.ReadRecord(position, false);
        const bool same = found && position == copy.offset && record->Equals(*found);
        if (!same || !file.Seek(copy.offset))
            break;
        if (file.WriteRecordHere(record, kAutoStatus) && file.Seek(copy.offset))
            stored.push_back({&file, file.m_strPath, record, length, copy.offset});
        return;
    }
    if (!file.UpdateRecordStatus(record, kAutoStatus, false))
        return;
    // The search leaves the file at the copy it rewrote.
    if (stored.size() >= 16)
        stored.erase(stored.begin());
    stored.push_back({&file, file.m_strPath, record, length, file.GetPosition()});
}

CString CAutoAttributeCatalog::FormatValue(const CUdfAttributeRecord* record, bool bare) const
{
    if (!record)
        return CString();
    const double v = record->m_dValue;
    const int decimals = record->m_nDecimals;
    switch (GetId(record->m_strName))
    {
    case AUTO_ELEVATION:
    case AUTO_SLOPE_DIST:
    case AUTO_H_OFFSET:
    case AUTO_FEAT_PERIM:
    case AUTO_FEAT_LENGTH:
    case AUTO_FEAT_CUM_HEIGHT:
    case AUTO_FEAT_3D_LENGTH:
    case AUTO_FEAT_3D_PERIM:
        return FormatDistance(v, decimals, bare);
    case AUTO_DMS_LAT:
    case AUTO_DMS_LONG:
    case AUTO_DD_LAT:
    case AUTO_DD_LONG:
    case AUTO_RMS:
    case AUTO_VDOP:
    case AUTO_HDOP:
    case AUTO_PDOP:
    case AUTO_SNR:
        return FormatNumber(v, decimals, bare);
    case AUTO_NUM_AVERAGED:
    case AUTO_NUM_OF_EPOCH:
    case AUTO_SAT_SEEN:
    case AUTO_SAT_USED:
    case AUTO_GPS_WEEK:
    {
        CString t;
        t.Format(L"%d", static_cast<int>(v));
        return t;
    }
    case AUTO_FEAT_NAME:
    case AUTO_FEAT_TIME:
    case AUTO_FEAT_METHOD:
    case AUTO_GPS_TIME:
        return record->m_strValue;
    case AUTO_AZIMUTH:
        return FormatAzimuthDms(v, bare);
    case AUTO_VERT_ANGLE:
        // The inclination is stored in radians and shown as a packed D.MMSS angle.
        return FormatPackedDms(RadToSignedDms(v), bare);
    case AUTO_BEARING:
        return FormatAngle(v, decimals, bare);
    case AUTO_FEAT_AREA:
        return FormatArea(v, decimals, bare);
    default:
        return CString();
    }
}

double CAutoAttributeCatalog::ParseValue(const CString& text, const CString& attributeName) const
{
    const double v = ParseNumber(text);
    switch (GetId(attributeName))
    {
    case AUTO_ELEVATION:
    case AUTO_SLOPE_DIST:
    case AUTO_H_OFFSET:
    case AUTO_FEAT_PERIM:
    case AUTO_FEAT_LENGTH:
    case AUTO_FEAT_CUM_HEIGHT:
    case AUTO_FEAT_3D_LENGTH:
    case AUTO_FEAT_3D_PERIM:
        return DisplayUnitsToMeters(v);
    case AUTO_DMS_LAT:
    case AUTO_DMS_LONG:
    case AUTO_DD_LAT:
    case AUTO_DD_LONG:
    case AUTO_RMS:
    case AUTO_VDOP:
    case AUTO_HDOP:
    case AUTO_PDOP:
    case AUTO_SNR:
    case AUTO_NUM_AVERAGED:
    case AUTO_NUM_OF_EPOCH:
    case AUTO_SAT_SEEN:
    case AUTO_SAT_USED:
    case AUTO_GPS_WEEK:
        return v;
    case AUTO_VERT_ANGLE:
        // Entered as packed D.MMSS, stored in radians like the computed value.
        return SignedDmsToRad(v);
    case AUTO_AZIMUTH:
        return ComplementAngle(DmsToRad(v));
    case AUTO_BEARING:
        return DisplayAngleToRadians(v);
    case AUTO_FEAT_AREA:
        return DisplayAreaToSquareMeters(v);
    default:
        return 0.0;
    }
}
