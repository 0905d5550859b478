/*
 * Reads a CR5 point file one fixed-size record at a time and hands each kept record on as a point
 * element. The driver must be opened first; it then numbers the points from 1 and tells the
 * attribute table at which file offset each numbered record starts. The table opens the same file
 * through a handle of its own and decodes a record again when its values are asked for, so
 * attribute reads do not move the driver's reading position. Table reads run under one recursive
 * lock, because they share that handle's position and the current record.
 */
#include "basemap/CCr5BasemapFile.h"

#include "basemap/CBasemapElement.h"

#include "core/CodePage.h"

#include <cstring>

namespace
{
const wchar_t kPointNumber[] = L"Point Number";
const wchar_t kElevation[] = L"Elevation";
const wchar_t kNote[] = L"Note";

int32_t GetI32(const unsigned char* p)
{
    // Each byte is widened before the shift, since a high byte of 128 or more would overflow a
    // signed int at 24 bits. Bytes FF FF FF FF give -1.
    uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                 static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    return static_cast<int32_t>(v);
}

double GetF64(const unsigned char* p)
{
    uint64_t bits = 0;
    // Little-endian: byte 7 goes in first and ends up on top, so six zero bytes followed by F0 3F
    // give 1.0.
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | p[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The note: at most 16 bytes in the device's single-byte code page (Windows-1252, as the CR5
// exporter writes it), ended by the first zero byte.
CString NoteText(const unsigned char* p)
{
    return CodePage::ReadAnsiField(p, 16);
}
} // namespace

void CCr5Record::Decode(const unsigned char* b)
{
    // The buffer must hold at least 44 bytes, as the note starts at 28 and may take 16. Northing
    // is stored ahead of easting.
    number = GetI32(b);
    northing = GetF64(b + 4);
    easting = GetF64(b + 12);
    elevation = GetF64(b + 20);
    note = NoteText(b + 28);
}

// ---- the table ----

CCr5AttrTable::~CCr5AttrTable()
{
    FreeCurrent();
    if (m_File.m_hFile != CFile::hFileNull)
        m_File.Close();
}

void CCr5AttrTable::FreeCurrent()
{
    for (CBasemapAttrValue* pair : m_CurrentRecord)
        delete pair;
    m_CurrentRecord.clear();
}

bool CCr5AttrTable::OpenFile(const CString& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_LabelStamp = 0;
    return m_File.Open(path, CFile::modeRead | CFile::shareDenyNone) != FALSE;
}

bool CCr5AttrTable::SetUpFields(const CString& /*name: the fields are those of the file already read*/)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // Names and types are parallel lists, so both are emptied and filled together. A further field
    // also needs a branch in ValueOf and a place in LoadRecord's list.
    m_FieldNames.RemoveAll();
    m_FieldTypes.clear();
    m_FieldNames.Add(kPointNumber);
    m_FieldTypes.push_back(BM_FIELD_NUMERIC);
    m_FieldNames.Add(kElevation);
    m_FieldTypes.push_back(BM_FIELD_NUMERIC);
    m_FieldNames.Add(kNote);
    m_FieldTypes.push_back(BM_FIELD_TEXT);
    return true;
}

bool CCr5AttrTable::ReadRecord(uint32_t record, CCr5Record& out, bool& known)
{
    // False means that the read failed; true with known unset means that no offset is recorded for
    // this number. The caller must hold m_Lock, because the seek and the read have to stay
    // together.
    known = false;
    auto found = m_Offsets.find(record);
    if (found == m_Offsets.end())
        return true;
    unsigned char bytes[CR5_RECORD_SIZE];
    try
    {
        m_File.Seek(found->second, CFile::begin);
        if (m_File.Read(bytes, CR5_RECORD_SIZE) != CR5_RECORD_SIZE)
            return false;
    }
    catch (CException* e)
    {
        e->Delete();
        return false;
    }
    out.Decode(bytes);
    known = true;
    return true;
}

bool CCr5AttrTable::LoadRecord(uint32_t record)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (m_File.m_hFile == CFile::hFileNull)
        return false;
    // Zero marks that no record is current, so a failed read below makes FormatValue load again
    // instead of matching the emptied record.
    m_nCurrentRecord = 0;
    FreeCurrent();
    CCr5Record values;
    bool known = false;
    if (!ReadRecord(record, values, known))
        return false;
    if (known)
    {
        const wchar_t* names[] = {kPointNumber, kElevation, kNote};
        for (const wchar_t* name : names)
        {
            auto* pair = new CBasemapAttrValue;
            pair->m_strName = name;
            ValueOf(values, name, pair->m_strValue);
            m_CurrentRecord.push_back(pair);
        }
        m_dElevation = values.elevation;
        m_nPointNumber = values.number;
        m_strNote = values.note;
    }
    m_nCurrentRecord = static_cast<int32_t>(record);
    return true;
}

// An unknown field name returns false and leaves the output as it was. Elevation gets six
// decimals: 12.5 becomes 12.500000.
bool CCr5AttrTable::ValueOf(const CCr5Record& record, const CString& fieldName, CString& out)
{
    if (fieldName == kNote)
        out = record.note;
    else if (fieldName == kElevation)
        out.Format(L"%f", record.elevation);
    else if (fieldName == kPointNumber)
        out.Format(L"%d", record.number);
    else
        return false;
    return true;
}

bool CCr5AttrTable::FormatValue(CString& out, uint32_t record, const CString& fieldName)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    out.Empty();
    if (fieldName.IsEmpty())
        return false;
    // Asking for several fields of one record reads the file once. LoadRecord takes the lock
    // again, which the recursive mutex allows.
    if (m_nCurrentRecord != static_cast<int32_t>(record) || record == 0)
        if (!LoadRecord(record))
            return false;
    CCr5Record current;
    current.number = m_nPointNumber;
    current.elevation = m_dElevation;
    current.note = m_strNote;
    return ValueOf(current, fieldName, out);
}

bool CCr5AttrTable::ReadLabelValue(CString& out, uint32_t record, const CString& fieldName)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    out.Empty();
    if (fieldName.IsEmpty() || m_File.m_hFile == CFile::hFileNull)
        return false;
    // Decodes into a local record, so fetching a label does not replace the current record.
    CCr5Record values;
    bool known = false;
    if (!ReadRecord(record, values, known) || !known)
        return false;
    return ValueOf(values, fieldName, out);
}

// ---- the driver ----

CCr5BasemapFile::~CCr5BasemapFile()
{
    Close();
}

bool CCr5BasemapFile::Open(const CString& path)
{
    if (path.IsEmpty())
        return false;
    m_strPath = path;
    if (!m_File.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return false;
    try
    {
        m_nFileLength = static_cast<uint32_t>(m_File.SeekToEnd());
        m_File.Seek(CR5_HEADER_SIZE, CFile::begin);
    }
    catch (CException* e)
    {
        e->Delete();
        return false;
    }
    m_Extents.Reset();
    auto* table = new CCr5AttrTable;
    table->SetUpFields(path);
    table->m_strPath = path;
    table->OpenFile(path);
    SetAttrTable(table);
    m_pTable = table;
    // Numbering starts at 1 because the table uses 0 for no current record.
    m_nNextNumber = 1;
    return true;
}

bool CCr5BasemapFile::Close()
{
    // Closes the driver's handle only; the table's stays open until the table is destroyed.
    if (m_File.m_hFile != CFile::hFileNull)
        m_File.Close();
    return true;
}

CBoundingBox& CCr5BasemapFile::GetExtents(CBoundingBox& box)
{
    box = m_Extents;
    return box;
}

int CCr5BasemapFile::GetProgress()
{
    // Also guards the division: an empty file reports 0. Position 500 of 2000 bytes gives 25.
    if (m_File.m_hFile == CFile::hFileNull || m_nFileLength == 0)
        return 0;
    return static_cast<int>(static_cast<double>(m_File.GetPosition()) * 100.0 / m_nFileLength);
}

CBasemapElement* CCr5BasemapFile::ReadNextElement()
{
    if (m_File.m_hFile == CFile::hFileNull)
        return nullptr;
    CCr5Record record;
    uint32_t offset = 0;
    try
    {
        for (;;)
        {
            // Taken before the read, so that it is the start of the record the loop stops on.
            offset = static_cast<uint32_t>(m_File.GetPosition());
            if (offset >= m_nFileLength)
                return BasemapEndMarker();
            unsigned char bytes[CR5_RECORD_SIZE];
            if (m_File.Read(bytes, CR5_RECORD_SIZE) != CR5_RECORD_SIZE)
                return nullptr;
            record.Decode(bytes);
            // Records with a negative number are passed over and use up no element number: 10, -1,
            // 12 become elements 1 and 2.
            if (record.number >= 0)
                break;
        }
    }
    catch (CException* e)
    {
        // A file that cannot be read on (a card pulled) is not the end of the data: the layer is
        // told, so that it does not show the first part as the whole.
        e->Delete();
        CString text;
        // The count includes passed-over records. The test keeps the unsigned subtraction from
        // wrapping when the failure came before any offset was known.
        text.Format(L"The file could not be read after point record %u.",
                    offset >= CR5_HEADER_SIZE ? (offset - CR5_HEADER_SIZE) / CR5_RECORD_SIZE : 0u);
        SetReadError(text);
        return BasemapEndMarker();
    }
    auto* point = new CBasemapPoint;
    point->AddPoint(record.easting, record.northing);
    if (m_pTable)
        m_pTable->SetRecordOffset(m_nNextNumber, offset);
    m_Extents.Include(record.easting, record.northing);
    ++m_nNextNumber;
    return point;
}
