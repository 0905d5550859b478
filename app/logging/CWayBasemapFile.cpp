/*
 * Feeds a waypoint file to the basemap one element at a time. Open installs a fresh attribute
 * table and resets the counter and extents; each ReadNextElement call then takes a feature from
 * the file library, converts its coordinates, widens the extents and files its two texts under the
 * next element number. The extents therefore cover only what has been read so far. Skipped lines
 * and read errors are reported when the library has no more features to give.
 */
#include "logging/CWayBasemapFile.h"

#include "basemap/CBasemapElement.h"
#include "foundation/Formatting.h"
#include "geometry/CPolyline.h"
#include "geometry/draw/CCADPoint.h"
#include "geometry/draw/CCADPolyline.h"
#include "waypoint/CWayPointFile.h"

#include <cmath>
#include <mutex>

namespace
{
const wchar_t kName[] = L"Name";
const wchar_t kDescription[] = L"Description";

// Dividing by 100 undoes the scaling of the packed value; the helper returns radians, which the
// last factor turns into degrees.
double PackedHundredthsToDegrees(double value)
{
    return PackedDmsToRadians(value / 100.0) * 180.0 / M_PI;
}
} // namespace

// ---- the table ----

CWayAttrTable::~CWayAttrTable()
{
    // The current pairs belong to the records.
    m_CurrentRecord.clear();
}

// Names and types are parallel lists, so they are cleared and filled together, in the same order.
void CWayAttrTable::SetStandardFields()
{
    m_FieldNames.RemoveAll();
    m_FieldTypes.clear();
    m_FieldNames.Add(kName);
    m_FieldTypes.push_back(BM_FIELD_TEXT);
    m_FieldNames.Add(kDescription);
    m_FieldTypes.push_back(BM_FIELD_TEXT);
}

bool CWayAttrTable::SetUpFields(const CString& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    SetStandardFields();
    m_strPath = name;
    return true;
}

void CWayAttrTable::AddRecord(uint32_t record, const CString& name, const CString& description)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // Indexing creates an empty slot for a new number. An existing record is refilled in place, so
    // pointers to its pairs held in m_CurrentRecord stay valid.
    auto& slot = m_Records[record];
    if (!slot)
        slot = std::make_unique<CWayAttrRecord>();
    slot->m_Name.m_strName = kName;
    slot->m_Name.m_strValue = name;
    slot->m_Description.m_strName = kDescription;
    slot->m_Description.m_strValue = description;
}

bool CWayAttrTable::LoadRecord(uint32_t record)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const auto found = m_Records.find(record);
    // An unknown number returns before anything changes, so the previously loaded record stays
    // current.
    if (found == m_Records.end())
        return false;
    m_nCurrentRecord = static_cast<int32_t>(record);
    // The list only borrows pointers to pairs inside the record; m_Records keeps ownership.
    m_CurrentRecord.clear();
    m_CurrentRecord.push_back(&found->second->m_Name);
    m_CurrentRecord.push_back(&found->second->m_Description);
    m_FieldNames.RemoveAll();
    m_FieldTypes.clear();
    for (const CBasemapAttrValue* pair : m_CurrentRecord)
    {
        m_FieldNames.Add(pair->m_strName);
        m_FieldTypes.push_back(BM_FIELD_TEXT);
    }
    return true;
}

// The output is written only on success; an unknown record or field leaves it untouched.
bool CWayAttrTable::FormatValue(CString& out, uint32_t record, const CString& fieldName)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const auto found = m_Records.find(record);
    if (found == m_Records.end())
        return false;
    if (fieldName.CompareNoCase(kDescription) == 0)
        out = found->second->m_Description.m_strValue;
    else if (fieldName.CompareNoCase(kName) == 0)
        out = found->second->m_Name.m_strValue;
    else
        return false;
    return true;
}

int CWayAttrTable::GetFieldType(const CString& /*fieldName: every field of a way-point file is text*/)
{
    return BM_FIELD_TEXT;
}

// ---- the driver ----

CWayBasemapFile::CWayBasemapFile() : m_File(std::make_unique<CWayPointFile>()) {}

CWayBasemapFile::~CWayBasemapFile()
{
    m_File.reset();
}

bool CWayBasemapFile::Open(const CString& path)
{
    auto* table = new CWayAttrTable;
    table->SetUpFields(path);
    // The table is handed over here, and m_pTable stays as a plain pointer for adding records, not
    // to be deleted by this class.
    SetAttrTable(table);
    m_pTable = table;
    m_strPath = path;
    m_nElements = 0;
    m_Extents.Reset();
    // Read once per Open, before any element is made, so every point of the file is converted the
    // same way.
    m_bLatLon = IsLatLon();
    return m_File->Open(path);
}

bool CWayBasemapFile::Close()
{
    m_File->Close();
    return true;
}

CBoundingBox& CWayBasemapFile::GetExtents(CBoundingBox& box)
{
    box = m_Extents;
    return box;
}

int CWayBasemapFile::GetProgress()
{
    return static_cast<int>(m_File->GetLoadProgress());
}

void CWayBasemapFile::ConvertPoint(const CPoint2D& in, double& x, double& y) const
{
    if (m_bLatLon)
    {
        // In a latitude/longitude layer the library point holds latitude in x and longitude in y,
        // so the two are swapped as well as converted.
        x = PackedHundredthsToDegrees(in.y);
        y = PackedHundredthsToDegrees(in.x);
    }
    else
    {
        x = in.x;
        y = in.y;
    }
}

// Returns a new element that the caller must take over, and widens the extents as a side effect. A
// null result changes nothing.
CBasemapElement* CWayBasemapFile::MakeElement(const CCADElement& feature)
{
    double x = 0.0;
    double y = 0.0;
    switch (feature.GetType())
    {
    case CAD_POLYLINE:
    {
        const CPolyline& vertices = static_cast<const CCADPolyline&>(feature).m_Polyline;
        auto* line = new CBasemapStyledLine;
        line->ReservePoints(static_cast<uint32_t>(vertices.GetNumPoints()));
        for (int i = 0; i < vertices.GetNumPoints(); ++i)
        {
            ConvertPoint(vertices[i], x, y);
            line->AddPoint(x, y);
        }
        CBoundingBox box;
        m_Extents.Include(line->GetExtents(box));
        return line;
    }
    case CAD_POINT:
    {
        const auto& source = static_cast<const CCADPoint&>(feature);
        auto* point = new CBasemapStyledPoint;
        ConvertPoint(source.m_Point, x, y);
        point->AddPoint(x, y);
        point->SetSymbolColor(source.GetFgColor());
        m_Extents.Include(x, y);
        return point;
    }
    default:
        return nullptr;
    }
}

CBasemapElement* CWayBasemapFile::ReadNextElement()
{
    for (;;)
    {
        // The holder frees the library feature at the end of each round, also when it is skipped;
        // the texts must be taken from it before then.
        std::unique_ptr<CCADElement> feature(m_File->ReadFeature());
        if (!feature)
        {
            // Lines passed over are said once after the load; a read error that ended the file
            // early fails the load with the line after which nothing could be read.
            const std::vector<unsigned>& skipped = m_File->GetSkippedLines();
            // The flag keeps the note from being added again if reading is tried once more after
            // the end.
            if (!skipped.empty() && !m_bNoted)
            {
                CString text;
                text.Format(L"%d line(s) could not be read and were passed over:",
                            static_cast<int>(skipped.size()));
                for (size_t i = 0; i < skipped.size() && i < 10; ++i)
                    text.AppendFormat(i == 0 ? L" %u" : L", %u", skipped[i]);
                if (skipped.size() > 10)
                    text += L", ...";
                AddLoadNote(text);
                m_bNoted = true;
            }
            // An error that is already recorded is kept rather than replaced.
            if (m_File->HasReadError() && GetReadError().IsEmpty())
            {
                CString text;
                text.Format(L"The file could not be read after line %u.", m_File->GetLinesRead());
                SetReadError(text);
            }
            return BasemapEndMarker();
        }
        // A feature of another kind is left out and the reading goes on with the next one.
        CBasemapElement* element = MakeElement(*feature);
        if (!element)
            continue;
        // Counted only once an element exists, so numbers start at 1 without gaps: a waypoint, an
        // unsupported feature and a route give records 1 and 2.
        ++m_nElements;
        if (m_pTable)
            m_pTable->AddRecord(static_cast<uint32_t>(m_nElements), feature->GetAttribute(kName),
                                feature->GetAttribute(kDescription));
        return element;
    }
}

CBasemapFile* CreateWayBasemapFile()
{
    return new CWayBasemapFile;
}
