/*
 * Serves a dBASE file straight from disk: after Open has checked the header and descriptors,
 * values, records and searches are read when asked for. Open fills the field lists and the header
 * and record lengths that turn a record number and a field into a file position, so the readers
 * refuse to work until it has succeeded. Record numbers are 1-based. Exceptions from seeks, reads
 * and writes are caught here and become false or 0. The table owns its field descriptors and
 * current-record pairs; Reset frees both.
 */
#include "attributes/CDbfTable.h"

#include "core/CodePage.h"
#include "core/CObject.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kDescriptorSize = 32;
constexpr int kNameBytes = 11;

// Builds the value byte by byte, so neither the byte order nor the alignment of the host matters.
// The bytes 10 27 00 00 (hex) give 10000.
uint32_t ReadLe32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t ReadLe16(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

// The match is case-sensitive: a lower-case letter, like an unknown one, becomes DBF_KIND_OTHER,
// and such a field is still read as plain text.
int KindOfLetter(unsigned char letter)
{
    switch (letter)
    {
    case 'C':
        return DBF_KIND_CHARACTER;
    case 'D':
        return DBF_KIND_DATE;
    case 'F':
        return DBF_KIND_FLOAT;
    case 'L':
        return DBF_KIND_LOGICAL;
    case 'N':
        return DBF_KIND_NUMERIC;
    default:
        return DBF_KIND_OTHER;
    }
}

// Maps a DBF kind to the field type of the base table class. 0 stands for a kind with no
// counterpart, and GetFieldType also returns 0 for an unknown field name.
int TableTypeOfKind(int kind)
{
    switch (kind)
    {
    case DBF_KIND_CHARACTER:
        return BM_FIELD_TEXT;
    case DBF_KIND_NUMERIC:
    case DBF_KIND_FLOAT:
        return BM_FIELD_NUMERIC;
    case DBF_KIND_LOGICAL:
        return BM_FIELD_LOGICAL;
    case DBF_KIND_DATE:
        return BM_FIELD_DATE;
    default:
        return 0;
    }
}

// Reads exactly count bytes; false on a short read or a file error.
bool ReadAll(CFile& file, void* buffer, UINT count)
{
    try
    {
        return file.Read(buffer, count) == count;
    }
    catch (CException* e)
    {
        // The exception arrives as a pointer and has to be released through Delete, or it would
        // leak.
        e->Delete();
        return false;
    }
}

// Takes a 64-bit position because record number times record length can pass 4 GB.
bool SeekTo(CFile& file, uint64_t position)
{
    try
    {
        file.Seek(static_cast<LONGLONG>(position), CFile::begin);
        return true;
    }
    catch (CException* e)
    {
        e->Delete();
        return false;
    }
}

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// Upper-cases a character the way the rest of the program folds case (Latin-1 letters too).
wchar_t Fold(wchar_t c)
{
    return OrvaToUpper(c);
}
} // namespace

bool CDbfTableField::Read(CFile& file)
{
    unsigned char d[kDescriptorSize] = {};
    if (!ReadAll(file, d, kDescriptorSize))
        return false;
    // The name is at most 11 bytes, ended early by a zero byte.
    int n = 0;
    while (n < kNameBytes && d[n] != 0)
        ++n;
    m_strName = CString(CodePage::AnsiToWide(std::string_view(reinterpret_cast<const char*>(d), n)));
    // The kind letter comes right after the 11 name bytes.
    m_nKind = KindOfLetter(d[11]);
    // The length is a single byte, so it is at most 255. ReadField relies on this for its 256-byte
    // buffer.
    m_nLength = d[16];
    m_nDecimals = d[17];
    return true;
}

CDbfTable::~CDbfTable()
{
    Reset();
}

void CDbfTable::ClearCurrentRecord()
{
    for (CBasemapAttrValue* v : m_CurrentRecord)
        delete v;
    m_CurrentRecord.clear();
}

// Brings the table back to its unopened state. The descriptors are held by raw pointers, so those
// handed out by GetFieldDescriptor or FindFieldDescriptor dangle after this call, and so after a
// new Open too.
void CDbfTable::Reset()
{
    for (CDbfTableField* f : m_Fields)
        delete f;
    m_Fields.clear();
    ClearCurrentRecord();
    m_strPath.Empty();
    m_bWriteAccess = false;
    m_nRecords = 0;
    m_nHeaderLength = 0;
    m_nRecordLength = 0;
    m_FieldNames.RemoveAll();
    m_FieldTypes.clear();
    if (IsOpen())
        m_File.Abort();
}

bool CDbfTable::Open(const CString& path)
{
    if (path.IsEmpty())
        return false;
    Reset();
    // Write access is tried first. A file that only opens for reading is still usable, but
    // m_bWriteAccess stays false, so IsEditable and SetValue refuse changes.
    if (m_File.Open(path, CFile::modeReadWrite | CFile::shareDenyWrite))
        m_bWriteAccess = true;
    else if (!m_File.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return false;
    m_strPath = path;

    // Closing the file on failure makes IsOpen false, which is what the reading methods test
    // first.
    auto fail = [this]()
    {
        m_File.Abort();
        m_bWriteAccess = false;
        return false;
    };
    uint64_t fileSize = 0;
    try
    {
        fileSize = m_File.GetLength();
    }
    catch (CException* e)
    {
        e->Delete();
        return fail();
    }
    unsigned char header[kHeaderSize] = {};
    if (!SeekTo(m_File, 0) || !ReadAll(m_File, header, kHeaderSize))
        return fail();
    m_nRecords = ReadLe32(header + 4);
    m_nHeaderLength = ReadLe16(header + 8);
    m_nRecordLength = ReadLe16(header + 10);
    // The header holds itself, the descriptors and a terminator byte, and lies inside the file.
    if (m_nHeaderLength < kHeaderSize + 1 || m_nHeaderLength > fileSize || m_nRecordLength < 1)
        return fail();
    // The check above keeps this unsigned subtraction from wrapping. A header of 97 bytes gives
    // (97 - 32 - 1) / 32 = 2 fields.
    const uint32_t fieldCount = (m_nHeaderLength - kHeaderSize - 1) / kDescriptorSize;

    uint32_t offset = 0;
    for (uint32_t i = 0; i < fieldCount; ++i)
    {
        // A descriptor area ended early by the terminator (some writers pad the header).
        unsigned char first = 0;
        if (!SeekTo(m_File, kHeaderSize + uint64_t(i) * kDescriptorSize) || !ReadAll(m_File, &first, 1))
            return fail();
        if (first == 0x0D)
            break;
        // The probe above consumed one byte, so the position goes back to the start of the
        // descriptor before Read takes its 32 bytes.
        if (!SeekTo(m_File, kHeaderSize + uint64_t(i) * kDescriptorSize))
            return fail();
        auto* field = new CDbfTableField;
        if (!field->Read(m_File))
        {
            delete field;
            return fail();
        }
        // Offsets count from the byte after the deletion flag. Fields of 10 and 8 bytes get
        // offsets 0 and 10, and need a record length of at least 19.
        field->m_nOffset = static_cast<int>(offset);
        offset += static_cast<uint32_t>(field->m_nLength);
        // The field is stored before it is checked, so Reset frees it even if the check fails. The
        // three lists grow together: an index into the names is also valid for the types.
        m_Fields.push_back(field);
        m_FieldNames.Add(field->m_strName);
        m_FieldTypes.push_back(TableTypeOfKind(field->m_nKind));
        // Every field must lie inside the record after its deletion flag.
        if (field->m_nLength == 0 || offset + 1 > m_nRecordLength)
            return fail();
    }
    // Records past the end of the file are not there to read.
    const uint64_t present = (fileSize - m_nHeaderLength) / m_nRecordLength;
    // With 1000 bytes in the file, a 97-byte header and 21-byte records, 903 / 21 = 43 whole
    // records are present, so a header claiming 50 is cut to 43.
    if (m_nRecords > present)
        m_nRecords = static_cast<uint32_t>(present);
    return true;
}

CDbfTableField* CDbfTable::GetFieldDescriptor(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_Fields.size()))
        return nullptr;
    return m_Fields[static_cast<size_t>(index)];
}

// Names are compared with case, and of two fields with the same name the first is found. The
// pointer stays owned by the table.
CDbfTableField* CDbfTable::FindFieldDescriptor(const CString& name) const
{
    for (CDbfTableField* f : m_Fields)
        if (f->m_strName.Compare(name) == 0)
            return f;
    return nullptr;
}

int CDbfTable::FindFieldIndex(const CString& name) const
{
    for (int i = 0; i < m_FieldNames.GetSize(); ++i)
        if (m_FieldNames[i].Compare(name) == 0)
            return i;
    return -1;
}

// Needs a record of at least 1, because record - 1 would wrap at 0. With a 97-byte header, 21-byte
// records and a field offset of 10, record 3 gives 97 + 1 + 42 + 10 = 150.
uint64_t CDbfTable::FieldPosition(uint32_t record, const CDbfTableField* field) const
{
    return uint64_t(m_nHeaderLength) + 1 + uint64_t(record - 1) * m_nRecordLength +
           uint64_t(field->m_nOffset);
}

// The value ends at the first zero byte or at the field length, with its blanks kept. A logical
// field counts only its first byte, whatever its declared width.
CString CDbfTable::ConvertValue(const unsigned char* bytes, int length, int kind)
{
    if (kind == DBF_KIND_LOGICAL && length > 0)
        length = 1;
    int n = 0;
    while (n < length && bytes[n] != 0)
        ++n;
    return CString(CodePage::AnsiToWide(std::string_view(reinterpret_cast<const char*>(bytes), n)));
}

bool CDbfTable::ReadField(CString& out, uint32_t record, const CDbfTableField* field)
{
    if (!field || !IsOpen() || record == 0 || record > m_nRecords)
        return false;
    unsigned char buffer[256] = {};
    if (!SeekTo(m_File, FieldPosition(record, field)))
        return false;
    UINT got = 0;
    try
    {
        got = m_File.Read(buffer, static_cast<UINT>(field->m_nLength));
    }
    catch (CException* e)
    {
        e->Delete();
        return false;
    }
    // Only an empty read fails; a shorter one yields the bytes that came.
    if (got == 0)
        return false;
    out = ConvertValue(buffer, static_cast<int>(got), field->m_nKind);
    return true;
}

bool CDbfTable::IsDeleted(uint32_t record)
{
    if (!IsOpen() || record == 0 || record > m_nRecords)
        return false;
    unsigned char flag = 0;
    if (!SeekTo(m_File, uint64_t(m_nHeaderLength) + uint64_t(record - 1) * m_nRecordLength) ||
        !ReadAll(m_File, &flag, 1))
        return false;
    return flag == '*';
}

bool CDbfTable::GetValue(CString& out, uint32_t record, const CString& fieldName)
{
    // Emptied before the checks, so a failed call never leaves the caller with an old value.
    out.Empty();
    if (fieldName.IsEmpty() || !IsOpen())
        return false;
    return ReadField(out, record, FindFieldDescriptor(fieldName));
}

bool CDbfTable::LoadRecord(uint32_t record)
{
    if (!IsOpen() || record == 0 || record > m_nRecords)
        return false;
    // The old record is dropped only once the number has proved valid: a bad number leaves it
    // loaded, while a failed read leaves no current record.
    m_nCurrentRecord = 0;
    ClearCurrentRecord();
    std::vector<unsigned char> bytes(m_nRecordLength);
    if (!SeekTo(m_File, uint64_t(m_nHeaderLength) + uint64_t(record - 1) * m_nRecordLength) ||
        !ReadAll(m_File, bytes.data(), m_nRecordLength))
        return false;
    for (const CDbfTableField* f : m_Fields)
    {
        auto* pair = new CBasemapAttrValue;
        pair->m_strName = f->m_strName;
        // Skips the deletion flag. Open has checked that offset and length stay inside the record,
        // so this cannot run past the buffer.
        pair->m_strValue = ConvertValue(bytes.data() + 1 + f->m_nOffset, f->m_nLength, f->m_nKind);
        m_CurrentRecord.push_back(pair);
    }
    m_nCurrentRecord = static_cast<int32_t>(record);
    return true;
}

bool CDbfTable::SetValue(uint32_t record, const CString& fieldName, const CString& value)
{
    if (fieldName.IsEmpty() || !m_bWriteAccess || !IsOpen())
        return false;
    const CDbfTableField* field = FindFieldDescriptor(fieldName);
    if (!field || record == 0 || record > m_nRecords)
        return false;
    const auto length = static_cast<size_t>(field->m_nLength);
    std::string text = CodePage::WideToAnsi(value.Str());
    // Blanks fill a field in the file: text and dates are left-aligned, numbers right-aligned.
    std::string bytes(length, ' ');
    const bool number = field->m_nKind == DBF_KIND_NUMERIC || field->m_nKind == DBF_KIND_FLOAT;
    if (number)
    {
        // Outer blanks are dropped before the width test, so " 12 " fits a field of width 2; in
        // width 5 it is stored as three blanks and 12. A blank value clears the field to blanks.
        size_t b = 0, e = text.size();
        while (b < e && text[b] == ' ')
            ++b;
        while (e > b && text[e - 1] == ' ')
            --e;
        text = text.substr(b, e - b);
        // A number cut to the field would be another number: it is refused instead.
        if (text.size() > length)
            return false;
        std::copy(text.begin(), text.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(length - text.size()));
    }
    else
        std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), length)),
                  bytes.begin());
    if (!SeekTo(m_File, FieldPosition(record, field)))
        return false;
    try
    {
        m_File.Write(bytes.data(), static_cast<UINT>(length));
        m_File.Flush();
    }
    catch (CException* e)
    {
        e->Delete();
        return false;
    }
    return true;
}

int CDbfTable::GetFieldWidth(const CString& fieldName)
{
    const CDbfTableField* f = FindFieldDescriptor(fieldName);
    return f ? f->m_nLength : 0;
}

int CDbfTable::GetFieldDecimals(const CString& fieldName)
{
    const CDbfTableField* f = FindFieldDescriptor(fieldName);
    return f ? f->m_nDecimals : 0;
}

// Goes through the index because the types are kept in a list parallel to the names.
int CDbfTable::GetFieldType(const CString& fieldName)
{
    const int i = FindFieldIndex(fieldName);
    return i < 0 ? 0 : m_FieldTypes[static_cast<size_t>(i)];
}

uint32_t CDbfTable::FindRecord(const CString& fieldName, CString& key, bool partial, uint32_t start,
                               bool forwards)
{
    if (!IsOpen())
        return 0;
    if (start == 0)
        start = 1;
    if (start > m_nRecords)
        return 0;
    // Trims the caller's string itself, so the key comes back trimmed even when nothing matches.
    key.Trim();
    const CDbfTableField* field = FindFieldDescriptor(fieldName);
    if (!field)
        return 0;
    // The key is folded once here and each value when it is read, which makes the comparison
    // ignore case. An empty key matches a blank field, or with partial the first record not
    // deleted.
    std::wstring wanted = key.Str();
    for (wchar_t& c : wanted)
        c = Fold(c);

    // Records are read in blocks; only the deletion flag and the searched field are looked at.
    const uint32_t blockRecords = std::max<uint32_t>(1, (64u * 1024u) / m_nRecordLength);
    std::vector<unsigned char> block(size_t(blockRecords) * m_nRecordLength);
    std::wstring value;
    // Signed and 64 bits wide, so a backward search can step down to 0 and end the loop without
    // wrapping.
    int64_t r = start;
    while (r >= 1 && r <= int64_t(m_nRecords))
    {
        // The block that holds r, in the direction of travel.
        const uint32_t first = forwards ? uint32_t(r) : uint32_t(std::max<int64_t>(1, r - blockRecords + 1));
        // Blocks are cut at the ends of the table. With 655 records a block, a backward search
        // from 1000 reads 346 to 1000, then 1 to 345.
        const uint32_t count =
            forwards ? std::min<uint32_t>(blockRecords, m_nRecords - first + 1) : uint32_t(r) - first + 1;
        if (!SeekTo(m_File, uint64_t(m_nHeaderLength) + uint64_t(first - 1) * m_nRecordLength) ||
            !ReadAll(m_File, block.data(), count * m_nRecordLength))
            return 0;
        for (uint32_t k = 0; k < count; ++k)
        {
            // A backward search walks the block from its last record down, so the match nearest to
            // the start is found first.
            const uint32_t index = forwards ? k : count - 1 - k;
            const unsigned char* rec = block.data() + size_t(index) * m_nRecordLength;
            if (rec[0] == '*')
                continue;
            // Finds the end of the value by the same rules as ConvertValue, then trims blanks at
            // both ends.
            int n = field->m_nKind == DBF_KIND_LOGICAL ? 1 : field->m_nLength;
            const unsigned char* bytes = rec + 1 + field->m_nOffset;
            int len = 0;
            while (len < n && bytes[len] != 0)
                ++len;
            int b = 0, e = len;
            while (b < e && IsBlank(static_cast<wchar_t>(bytes[b])))
                ++b;
            while (e > b && IsBlank(static_cast<wchar_t>(bytes[e - 1])))
                --e;
            value.clear();
            for (int i = b; i < e; ++i)
                value.push_back(Fold(CodePage::AnsiToWide(bytes[i])));
            const bool match = partial ? value.find(wanted) != std::wstring::npos : value == wanted;
            if (match)
            {
                // Converted again from the raw bytes, because the folded copy has lost the
                // original case.
                key = CString(CodePage::AnsiToWide(
                    std::string_view(reinterpret_cast<const char*>(bytes + b), static_cast<size_t>(e - b))));
                return first + index;
            }
        }
        r = forwards ? int64_t(first) + count : int64_t(first) - 1;
    }
    return 0;
}
