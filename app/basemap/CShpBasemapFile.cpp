/*
 * Loads a shapefile set as basemap elements and serves its dBASE table to the layer. Open creates
 * the CShapefileObject and hands it to a CShpAttrTable, which owns and deletes it, while the
 * driver keeps a plain pointer. ReadNextElement then walks the records by index into one reused
 * CShapeCoordRecord, and MakeElement turns each into an element. The table's callers count records
 * from 1 where ReadDBRecord counts from 0. Its lock is recursive because ReadLabelValue calls
 * FormatValue with the lock already held. SetUpFields must run before fields can be found by name.
 */
#include "basemap/CShpBasemapFile.h"

#include "basemap/CBasemapElement.h"

#include "foundation/FileHelpers.h"
#include "shape/CShapeCoordRecord.h"
#include "shape/CShapefileObject.h"

#include <new>

// ---- attribute table ----

CShpAttrTable::~CShpAttrTable()
{
    FreeCurrentRecord();
    // The set was made as a CShapefileObject by the driver, so deleting it by that type is exact.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
    delete m_pShapefile;
#pragma GCC diagnostic pop
}

// The table owns the pairs through plain pointers, so they are deleted before the list is cleared.
// An empty list is fine, which lets LoadRecord and the destructor call this at any time.
void CShpAttrTable::FreeCurrentRecord()
{
    for (CBasemapAttrValue* pair : m_CurrentRecord)
        delete pair;
    m_CurrentRecord.clear();
}

// Takes no lock itself; the methods that call it already hold m_Lock.
bool CShpAttrTable::HasOpenTable() const
{
    return m_pShapefile && m_pShapefile->HasDatabase();
}

// The old names and types are cleared before the check for an open table, so a false return leaves
// no fields behind and later lookups by name fail.
bool CShpAttrTable::SetUpFields(const CString& /*name: the fields are those of the table already open*/)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    ForgetLabelValues();
    m_FieldNames.RemoveAll();
    m_FieldTypes.clear();
    if (!HasOpenTable())
        return false;
    const DWORD n = m_pShapefile->GetNumDBFields();
    m_pShapefile->GetDBFieldNames(m_FieldNames);
    // Types run parallel to the names. A field without a descriptor keeps 0, which is also what
    // GetFieldType answers for an unknown field.
    m_FieldTypes.assign(n, 0);
    for (DWORD i = 0; i < n; ++i)
        if (CDbfFieldDescriptorEx* field = m_pShapefile->GetDatabase().GetFieldDescriptor(i))
            m_FieldTypes[i] = BasemapFieldTypeFromDbf(field->m_nType);
    return true;
}

// The record number goes to the database unshifted here, unlike the ReadDBRecord calls, which take
// record - 1.
bool CShpAttrTable::GetValueString(CString& out, uint32_t record, int fieldIndex)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!HasOpenTable() || record == 0)
        return false;
    // A record marked deleted belongs to an element that is gone: it has no value to count.
    return m_pShapefile->GetDatabase().GetLiveAttributeStr(out, record, fieldIndex);
}

bool CShpAttrTable::ReadFieldBytes(int fieldIndex, uint32_t first, uint32_t last, FieldBytesReader reader,
                                   void* context)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return HasOpenTable() &&
           m_pShapefile->GetDatabase().ReadFieldBytes(fieldIndex, first, last, reader, context);
}

// Reads the whole record into a local array, so the pairs loaded by LoadRecord stay as they are.
// With no open table or record 0, out is left untouched; on any later failure it is empty.
bool CShpAttrTable::FormatValue(CString& out, uint32_t record, const CString& fieldName)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!HasOpenTable() || record == 0)
        return false;
    out.Empty();
    if (fieldName.IsEmpty())
        return false;
    CStringArray values;
    if (!m_pShapefile->ReadDBRecord(record - 1, values))
        return false;
    // Both sizes bound the loop, since a record may yield fewer values than there are names. With
    // 5 names and 3 values, a field at index 4 counts as not found. The comparison is exact and
    // the first match wins.
    for (int i = 0; i < m_FieldNames.GetSize() && i < values.GetSize(); ++i)
        if (m_FieldNames[i] == fieldName)
        {
            out = values[i];
            return true;
        }
    return false;
}

// Answers from the kept values when they are for this field and this record count, and reads them
// all again otherwise. Labels that alternate between two fields would therefore reread the table
// at each change, as only one field is kept.
bool CShpAttrTable::ReadLabelValue(CString& out, uint32_t record, const CString& fieldName)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!HasOpenTable() || record == 0 || fieldName.IsEmpty())
        return FormatValue(out, record, fieldName);
    const DWORD count = m_pShapefile->GetNumDBRecords();
    if (!m_LabelValues || m_LabelValues->field != fieldName || m_LabelValues->count != count)
        ReadLabelValues(fieldName, count);
    // The kept vectors hold exactly count entries, so only a number past the last record gets
    // here, and FormatValue decides the answer for it.
    if (record > m_LabelValues->text.size())
        return FormatValue(out, record, fieldName);
    // Record 1 is entry 0. The found flag keeps a record that could not be read apart from one
    // whose text is empty.
    if (!m_LabelValues->found[record - 1])
    {
        out.Empty();
        return false;
    }
    out = m_LabelValues->text[record - 1];
    return true;
}

// Values and stamp go together, so whoever compares stamps learns that labels may have changed. It
// takes no lock; SetUpFields and SetValue call it with m_Lock held.
void CShpAttrTable::ForgetLabelValues()
{
    m_LabelValues.reset();
    m_LabelStamp = 0;
}

// The stamp is renewed only when asked for: a stored 0 means it was dropped by ForgetLabelValues.
// The record count is compared as well, because records can be added without passing through
// SetValue.
bool CShpAttrTable::GetLabelStamp(uint64_t& stamp)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const DWORD count = HasOpenTable() ? m_pShapefile->GetNumDBRecords() : 0;
    if (m_LabelStamp == 0 || count != m_StampedCount)
    {
        m_LabelStamp = NewLabelStamp();
        m_StampedCount = count;
    }
    stamp = m_LabelStamp;
    return true;
}

// Must run under m_Lock with the table open. The new set is filled aside and replaces the old one
// only at the end, so it is never seen half filled.
void CShpAttrTable::ReadLabelValues(const CString& fieldName, DWORD count)
{
    auto kept = std::make_unique<LabelValues>();
    kept->field = fieldName;
    kept->count = count;
    kept->text.resize(count);
    kept->found.assign(count, 0);
    // An unknown field leaves index at -1 and the reading loop does not start. The result is still
    // kept, with every found flag 0, so repeated requests for that field cost no further reads.
    int index = -1;
    for (int i = 0; i < m_FieldNames.GetSize() && index < 0; ++i)
        if (m_FieldNames[i] == fieldName)
            index = i;
    CStringArray values;
    for (DWORD r = 0; index >= 0 && r < count; ++r)
        if (m_pShapefile->ReadDBRecord(r, values) && index < values.GetSize())
        {
            kept->text[r] = values[index];
            kept->found[r] = 1;
        }
    m_LabelValues = std::move(kept);
}

bool CShpAttrTable::LoadRecord(uint32_t record)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!HasOpenTable() || record == 0)
        return false;
    // The current record is dropped before reading, so a failed load leaves none, not the previous
    // record's values under a new number.
    m_nCurrentRecord = 0;
    FreeCurrentRecord();
    CStringArray values;
    if (!m_pShapefile->ReadDBRecord(record - 1, values))
        return false;
    // Values are paired with names by position, so a differing count is refused. That includes a
    // table whose SetUpFields has not run and whose name list is still empty.
    if (values.GetSize() != m_FieldNames.GetSize())
        return false;
    for (int i = 0; i < values.GetSize(); ++i)
    {
        auto* pair = new CBasemapAttrValue;
        pair->m_strName = m_FieldNames[i];
        pair->m_strValue = values[i];
        m_CurrentRecord.push_back(pair);
    }
    m_nCurrentRecord = static_cast<int32_t>(record);
    return true;
}

bool CShpAttrTable::IsEditable()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return m_pShapefile && m_pShapefile->IsOpenForOutput();
}

// A record is written as a whole, so its values are read first, one is replaced and all are
// written back.
bool CShpAttrTable::SetValue(uint32_t record, const CString& fieldName, const CString& value)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!HasOpenTable() || !m_pShapefile->IsOpenForOutput() || record == 0)
        return false;
    CStringArray values;
    if (!m_pShapefile->ReadDBRecord(record - 1, values))
        return false;
    const int i = GetFieldIndex(fieldName);
    if (i < 0 || i >= values.GetSize())
        return false;
    values[i] = value;
    // Dropped before the write, whatever its outcome: a failed write costs one more read of the
    // label values, while a kept set could show the old text after a successful one.
    ForgetLabelValues();
    // One edit: the record and the table's header are on the disk when it returns true, and the
    // file is as it was when it returns false.
    return m_pShapefile->WriteDBRecord(record - 1, values);
}

// Returns the first exact match or -1. It takes no lock, so a caller that shares the table between
// threads has to hold m_Lock, as the methods here do.
int CShpAttrTable::GetFieldIndex(const CString& fieldName)
{
    for (int i = 0; i < m_FieldNames.GetSize(); ++i)
        if (m_FieldNames[i] == fieldName)
            return i;
    return -1;
}

// Asks the open table's descriptor on each call and gives 0 when the table is not open or the
// field is unknown.
int CShpAttrTable::GetFieldWidth(const CString& fieldName)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const int i = HasOpenTable() ? GetFieldIndex(fieldName) : -1;
    CDbfFieldDescriptorEx* field =
        i >= 0 ? m_pShapefile->GetDatabase().GetFieldDescriptor(static_cast<DWORD>(i)) : nullptr;
    return field ? static_cast<int>(field->m_nLength) : 0;
}

int CShpAttrTable::GetFieldDecimals(const CString& fieldName)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const int i = HasOpenTable() ? GetFieldIndex(fieldName) : -1;
    CDbfFieldDescriptorEx* field =
        i >= 0 ? m_pShapefile->GetDatabase().GetFieldDescriptor(static_cast<DWORD>(i)) : nullptr;
    return field ? static_cast<int>(field->m_nDecimalCount) : 0;
}

// Answers from the types stored by SetUpFields, not from the descriptor, so it is only as current
// as the last set-up.
int CShpAttrTable::GetFieldType(const CString& fieldName)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const int i = HasOpenTable() ? GetFieldIndex(fieldName) : -1;
    return i >= 0 && static_cast<size_t>(i) < m_FieldTypes.size() ? m_FieldTypes[static_cast<size_t>(i)] : 0;
}

bool CShpAttrTable::HasTable()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return HasOpenTable();
}

bool CShpAttrTable::GetRecordCount(int32_t& count)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!HasOpenTable())
    {
        count = 0;
        return false;
    }
    count = static_cast<int32_t>(m_pShapefile->GetNumDBRecords());
    return true;
}

// ---- driver ----

CShpBasemapFile::CShpBasemapFile(bool styled)
    : m_bStyled(styled), m_pRecord(std::make_unique<CShapeCoordRecord>())
{
}

// Defined here because the unique_ptr needs the complete CShapeCoordRecord, which the header only
// declares. The shapefile object is not deleted here, as the attribute table owns it.
CShpBasemapFile::~CShpBasemapFile() = default;

bool CShpBasemapFile::Open(const CString& path)
{
    m_pShapefile = new CShapefileObject;
    bool opened = m_pShapefile->Open(path, 0x42, SHAPE_POINT);
    m_strPath = path;
    SetReadError(CString());
    // A layer whose table is there but unreadable would show its shapes with no attributes at
    // all: it is refused with the reason instead.
    if (opened && m_pShapefile->IsDatabaseDamaged())
    {
        SetReadError(L"Its attribute table " + GetFileNameFromPath(ChangeFileExtension(path, L"dbf")) +
                     L" could not be read: the table's header is damaged.");
        m_pShapefile->Close();
        opened = false;
    }
    m_nRecordCount = opened ? m_pShapefile->GetNumElements() : 0;
    m_nNextRecord = 0;
    // The table is attached even when the set did not open, because it is what deletes the
    // shapefile object.
    auto* table = new CShpAttrTable;
    table->m_strPath = ChangeFileExtension(path, L"DBF");
    table->SetShapefile(m_pShapefile);
    SetAttrTable(table);
    return opened;
}

// Closes the set but keeps the object, which the attribute table still points to and will delete.
bool CShpBasemapFile::Close()
{
    if (m_pShapefile)
        m_pShapefile->Close();
    return false;
}

// Leaves box as the caller passed it when the set has no bounding box to give. Set takes both x
// limits first, then both y limits.
CBoundingBox& CShpBasemapFile::GetExtents(CBoundingBox& box)
{
    CRect2D rect;
    if (m_pShapefile && m_pShapefile->GetBoundingBox(rect))
        box.Set(rect.GetMinX(), rect.GetMaxX(), rect.GetMinY(), rect.GetMaxY());
    return box;
}

int CShpBasemapFile::GetProgress()
{
    if (!m_pShapefile || !m_pShapefile->IsOpen() || m_nRecordCount == 0)
        return 0;
    // The product is formed in 64 bits: at 50,000,000 records, times 100 gives 5,000,000,000, more
    // than 32 bits hold. Record 250 of 1000 gives 25, and fractions are cut off.
    return static_cast<int>(static_cast<uint64_t>(m_nNextRecord) * 100 / m_nRecordCount);
}

CString CShpBasemapFile::GetTypeName()
{
    return m_pShapefile ? m_pShapefile->GetFeatureTypeString() : CString();
}

int CShpBasemapFile::GetFeatureKind()
{
    if (!m_pShapefile)
        return BM_FEATURES_UNKNOWN;
    // These are the shapefile format's type codes, with the Z variant at plus 10 and the M variant
    // at plus 20: 3, 13 and 23 are all polylines. Multipoints (8, 18, 28) count as points.
    switch (static_cast<int>(m_pShapefile->GetFeatureType()))
    {
    case 1:
    case 11:
    case 21:
    case 8:
    case 18:
    case 28:
        return BM_FEATURES_POINTS;
    case 3:
    case 13:
    case 23:
        return BM_FEATURES_LINES;
    case 5:
    case 15:
    case 25:
        return BM_FEATURES_AREAS;
    default:
        return BM_FEATURES_UNKNOWN;
    }
}

bool CShpBasemapFile::CanEditAttributes()
{
    if (IsLatLon())
        return false;
    return m_pShapefile && m_pShapefile->HasDatabase() && m_pShapefile->IsOpenForOutput();
}

// Null means a failure and the end marker means that all records are done, so callers must tell
// the two apart. The index moves on only after a successful read, so a record that cannot be read
// is tried again by the next call.
CBasemapElement* CShpBasemapFile::ReadNextElement()
{
    if (!m_pShapefile || !m_pShapefile->IsOpen())
        return nullptr;
    if (m_nNextRecord >= m_nRecordCount)
        return BasemapEndMarker();
    if (!m_pShapefile->ReadElement(m_nNextRecord, *m_pRecord))
        return nullptr;
    ++m_nNextRecord;
    return MakeElement(*m_pRecord);
}

namespace
{
// Fills a line or region from part `part` of the record; false when the part does not exist or
// its points cannot be had.
bool FillPart(CBasemapVertexElement& element, const CShapeCoordRecord& record, DWORD part)
{
    const DWORD parts = record.GetNumParts();
    const DWORD points = record.GetNumPoints();
    if (part >= parts)
        return false;
    const DWORD start = record.GetPartIndex(part);
    // A part ends where the next one starts, and the last ends at the point count. With starts 0
    // and 5 and 12 points, part 0 takes points 0 to 4 and part 1 takes 5 to 11.
    const DWORD end = part + 1 < parts ? record.GetPartIndex(part + 1) : points;
    // Starts that run backwards or past the points would make the vertex range wrap or read beyond
    // the array. Equal bounds pass and give a part without vertices.
    if (start > end || end > points)
        return false;
    // The points go in as ReservePoints and AddPoint would put them, in one pass; the box is
    // exact afterwards, so nothing is left to recompute.
    const CPoint2D* p = record.GetPoints().GetPoints();
    return static_cast<CBasemapVertexElement&>(element).SetVertices(p ? p + start : nullptr, end - start);
}

template <class Part> CBasemapElement* MakePart(const CShapeCoordRecord& record, DWORD part)
{
    Part* element = new Part;
    if (!FillPart(*element, record, part))
    {
        delete element;
        return nullptr;
    }
    return element;
}

// A record with one part becomes a bare Part, without a container: a polygon of one ring gives a
// region, one of three rings a multi-region. Callers rule out zero parts first. The add callable
// hides whether the container takes rings or parts.
template <class Container, class Part, class Add>
CBasemapElement* MakeParts(const CShapeCoordRecord& record, Add add)
{
    const DWORD parts = record.GetNumParts();
    if (parts == 1)
        return MakePart<Part>(record, 0);
    Container* container = new Container;
    for (DWORD i = 0; i < parts; ++i)
    {
        CBasemapElement* part = MakePart<Part>(record, i);
        // One bad part fails the whole element, so a shape is never shown with a piece missing.
        if (!part)
        {
            delete container;
            return nullptr;
        }
        add(*container, static_cast<Part*>(part));
    }
    container->RecomputeExtents();
    return container;
}
} // namespace

CBasemapElement* CShpBasemapFile::MakeElement(const CShapeCoordRecord& record) const
{
    try
    {
        const int type = static_cast<int>(record.GetType());
        // Null shapes and shapes without parts or coordinates still yield an element, which keeps
        // element n in step with record n - 1 and so with its table row.
        if (type == 0)
            return new CBasemapEmptyElement;
        if (record.IsPolygon())
        {
            if (record.GetNumParts() == 0)
                return new CBasemapEmptyElement;
            auto ring = [](auto& c, auto* r) { c.AddRing(r); };
            if (m_bStyled)
                return MakeParts<CBasemapStyledMultiRegion, CBasemapStyledRegion>(record, ring);
            return MakeParts<CBasemapMultiRegion, CBasemapRegion>(record, ring);
        }
        if (record.IsPoint())
        {
            double x = 0.0;
            double y = 0.0;
            if (record.GetNumPoints() == 0 || !record.GetPoint(0, x, y))
                return new CBasemapEmptyElement;
            CBasemapPoint* point = m_bStyled ? new CBasemapStyledPoint : new CBasemapPoint;
            point->ReservePoints(1);
            point->AddPoint(x, y);
            return point;
        }
        if (record.IsPolyline())
        {
            if (record.GetNumParts() == 0)
                return new CBasemapEmptyElement;
            auto part = [](auto& c, auto* l) { c.AddPart(l); };
            if (m_bStyled)
                return MakeParts<CBasemapStyledPolyline, CBasemapStyledLine>(record, part);
            return MakeParts<CBasemapPolyline, CBasemapLine>(record, part);
        }
        // All points go into one element, and m_bStyled makes no difference here.
        if (record.IsMultiPoint())
        {
            const DWORD n = record.GetNumPoints();
            auto* multi = new CBasemapMultiPoint;
            if (!multi->ReservePoints(n))
            {
                delete multi;
                return nullptr;
            }
            // Extents are suspended while the points are set and computed once after the loop,
            // instead of for each of the n points.
            multi->SetExtentsSuspended(true);
            for (DWORD i = 0; i < n; ++i)
            {
                double x = 0.0;
                double y = 0.0;
                record.GetPoint(i, x, y);
                multi->SetPoint(i, CBasemapVertex(x, y));
            }
            multi->SetExtentsSuspended(false);
            multi->RecomputeExtents();
            return multi;
        }
    }
    catch (const std::bad_alloc&)
    {
        // The layer heap is exhausted: the load ends as a read failure.
    }
    return nullptr;
}
