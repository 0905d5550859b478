/*
 * Reads a project file as a basemap layer, one element per point, line or area feature. Open
 * checks the leading project record and remembers the position after it. Each ReadNextElement then
 * makes two walks from that position: CountPoints finds the next feature and counts its points,
 * and after a seek back the second walk builds the element and collects its attributes. Records
 * are matched to their feature by id, so those of other features may lie in between.
 * m_nSavedPosition and m_nFeatureId carry the state between the walks, so elements can only be
 * read in file order.
 */
#include "basemap/CUdfBasemapFile.h"

#include "basemap/CBasemapElement.h"

#include "coordsys/GeodeticTransform.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfFeatureEndRecord.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"

#include <memory>
#include <vector>

namespace
{
// The feature's own name is handed out under this field, ahead of the attributes read from its
// records.
const wchar_t kNameField[] = L"Name";

// Each record is done with before the next is read: points are read into one record kept for the
// walk, so that a large project is drawn without a new record per point.
class CRecordWalk
{
public:
    // The walk begins wherever the file stands, so callers seek first. Two walks on the same file
    // would disturb each other's position.
    explicit CRecordWalk(CUdfFile& file) : m_File(file) {}
    // The next record, valid until the next call; null at the end.
    CUdfRecord* Next() { return m_File.ReadNextRecordReusing(true, m_Point, m_Other); }

private:
    CUdfFile& m_File;
    CUdfPointRecord m_Point;
    CUdfOwner<CUdfRecord> m_Other;
};
} // namespace

// The project is only read as a layer: nothing of it is lost when its close fails.
CUdfBasemapFile::~CUdfBasemapFile()
{
    static_cast<void>(m_File.Close());
}

// An empty path is refused before the project already open is closed; any other path closes it
// first.
bool CUdfBasemapFile::Open(const CString& path)
{
    if (path.IsEmpty())
        return false;
    // A project read as a layer loses nothing when its close fails.
    if (m_File.IsOpen())
        static_cast<void>(m_File.Close());
    // Read only: a layer never writes to the project it shows.
    if (!m_File.Open(path, false))
        return false;
    m_strPath = path;
    if (!m_File.SeekFirstRecord())
        return false;
    m_nFileLength = m_File.GetLength();
    CUdfOwner<CUdfRecord> first = m_File.ReadNextRecord(true);
    if (!first || first->m_nType != UDF_RECORD_PROJECT)
        return false;
    first.reset();
    // The project record has been read by now, so the search for the first feature starts right
    // behind it.
    m_nSavedPosition = m_File.GetPosition();
    auto* table = new CUdfAttrTable;
    table->m_strPath = path;
    SetAttrTable(table);
    // The typed pointer is kept beside the one given to SetAttrTable, so that ReadNextElement can
    // pass each feature's values on.
    m_pTable = table;
    m_nNextNumber = 1;
    m_Extents = CBoundingBox();
    return true;
}

bool CUdfBasemapFile::Close()
{
    return m_File.Close();
}

// The box grows as ReadNextElement adds vertices, so it covers the whole project only once all
// elements have been read.
CBoundingBox& CUdfBasemapFile::GetExtents(CBoundingBox& box)
{
    box = m_Extents;
    return box;
}

// Measured by the start of the last feature begun: position 3000 in a file of 12000 gives 25. The
// length check also prevents a division by zero.
int CUdfBasemapFile::GetProgress()
{
    if (!m_File.IsOpen() || m_nFileLength <= 0)
        return 0;
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(m_nSavedPosition) * 100u /
                                                  static_cast<uint64_t>(m_nFileLength)));
}

// False means only that the next feature is of a kind not drawn. A failed seek or the end of the
// file returns true with found false, and ReadNextElement then gives the end marker.
bool CUdfBasemapFile::CountPoints(bool& found, uint32_t& count)
{
    found = false;
    count = 0;
    if (!m_File.Seek(m_nSavedPosition))
        return true;
    CRecordWalk walk(m_File);
    while (CUdfRecord* record = walk.Next())
    {
        if (!found)
        {
            // The saved position lies just behind the previous feature's own record, so its points
            // and end record come by first and are passed over.
            if (record->m_nType != UDF_RECORD_FEATURE)
                continue;
            auto* feature = static_cast<CUdfFeatureRecord*>(record);
            found = true;
            m_nFeatureId = feature->GetId();
            if (feature->m_nKind == UDF_KIND_POINT)
            {
                // A point needs no further walk, since its room is known to be one vertex.
                count = 1;
                return true;
            }
            if (feature->m_nKind != UDF_KIND_LINE && feature->m_nKind != UDF_KIND_AREA)
                return false;
            continue;
        }
        // Only this feature's points count, and only its own end record stops the walk. Without an
        // end record the count runs to the end of the file.
        if (record->m_nType == UDF_RECORD_POINT &&
            static_cast<CUdfPointRecord*>(record)->GetFeatureId() == m_nFeatureId)
            ++count;
        else if (record->m_nType == UDF_RECORD_FEATURE_END &&
                 static_cast<CUdfFeatureEndRecord*>(record)->GetFeatureId() == m_nFeatureId)
            break;
    }
    return true;
}

CBasemapElement* CUdfBasemapFile::ReadNextElement()
{
    bool found = false;
    uint32_t count = 0;
    if (!CountPoints(found, count))
        return nullptr;
    if (!m_File.Seek(m_nSavedPosition))
        return BasemapEndMarker();

    std::unique_ptr<CBasemapElement> element;
    std::vector<CBasemapAttrValue*> pairs;
    bool begun = false;
    // Until SetFeatureValues takes them over, the pairs belong to this call, so a failure after
    // the first one has to free them.
    auto freePairs = [&pairs]
    {
        for (CBasemapAttrValue* pair : pairs)
            delete pair;
        pairs.clear();
    };
    CRecordWalk walk(m_File);
    while (CUdfRecord* record = walk.Next())
    {
        if (!element)
        {
            if (record->m_nType != UDF_RECORD_FEATURE)
                continue;
            auto* feature = static_cast<CUdfFeatureRecord*>(record);
            // Saved behind the feature record, not behind the feature's end, so a feature that
            // begins before this one ends is still found by the next call. It is set before
            // anything can fail, so a failed feature is not met again.
            m_nSavedPosition = m_File.GetPosition();
            switch (feature->m_nKind)
            {
            case UDF_KIND_POINT:
                element.reset(new CBasemapPoint);
                break;
            case UDF_KIND_LINE:
                element.reset(new CBasemapLine);
                break;
            case UDF_KIND_AREA:
                element.reset(new CBasemapRegion);
                break;
            default:
                return nullptr;
            }
            m_nFeatureId = feature->GetId();
            if (!element->ReservePoints(count))
                return nullptr;
            auto* name = new CBasemapAttrValue;
            name->m_strName = kNameField;
            name->m_strValue = feature->m_strName;
            pairs.push_back(name);
            begun = true;
            continue;
        }
        if (record->m_nType == UDF_RECORD_POINT)
        {
            auto* point = static_cast<CUdfPointRecord*>(record);
            if (point->GetFeatureId() != m_nFeatureId)
                continue;
            double lat = point->m_dLatitude;
            double lon = point->m_dLongitude;
            double height = 0.0;
            // The offset moves the position by its bearing and distance while it is still latitude
            // and longitude, so it has to come before the conversion to the grid.
            if (point->HasPendingOffset())
                SideshotLatLon(lat, lon, height, point->m_dOffsetBearing, point->m_dOffsetDistance);
            double x = 0.0, y = 0.0, h = 0.0;
            // A position that does not convert would leave no vertex worth drawing: the element
            // fails as for a refused vertex.
            if (!LatLonToGrid(lat, lon, 0.0, x, y, h, true) || !element->AddPoint(x, y))
            {
                freePairs();
                return nullptr;
            }
            // Reached only by vertices the element accepted, so a refused position does not widen
            // the layer's box.
            m_Extents.Include(CPoint2D(x, y));
        }
        else if (record->m_nType == UDF_RECORD_ATTRIBUTE)
        {
            auto* value = static_cast<CUdfAttributeRecord*>(record);
            if (value->GetFeatureId() != m_nFeatureId)
                continue;
            auto* pair = new CBasemapAttrValue;
            pair->m_strName = value->m_strName;
            pair->m_strValue = value->GetValueText();
            pairs.push_back(pair);
        }
        else if (record->m_nType == UDF_RECORD_FEATURE_END &&
                 static_cast<CUdfFeatureEndRecord*>(record)->GetFeatureId() == m_nFeatureId)
            break;
    }
    // No feature was left behind the saved position, which is the normal end of the layer.
    if (!element)
        return BasemapEndMarker();
    if (begun)
    {
        // The values are filed under the number of the element being returned, the first being 1.
        if (m_pTable)
            m_pTable->SetFeatureValues(m_nNextNumber, std::move(pairs));
        else
            freePairs();
    }
    // Moves on only when an element is returned; the failing paths above leave early, so they use
    // up no number.
    ++m_nNextNumber;
    return element.release();
}
