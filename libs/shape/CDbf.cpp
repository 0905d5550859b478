#include "shape/CDbf.h"

#include "core/CodePage.h"
#include "core/DurableFile.h"
#include "core/FileApi.h"
#include "core/Time.h"
#include "shape/ShapeUtil.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr DWORD kNotComputed = 0xFFFFFFFFu;
constexpr UINT kMainHeaderSize = 32;
constexpr UINT kDescriptorSize = 32;
constexpr BYTE kTerminator = 0x0D;
constexpr BYTE kEndOfFile = 0x1A;
// Where the main header keeps the language driver (the code page of the text values).
constexpr UINT kLanguageDriverByte = 29;
// The header length and the record length are 16-bit numbers in the file.
constexpr DWORD kMaxFields = (0xFFFF - 33) / 32;
constexpr ULONGLONG kMaxRecordLength = 0xFFFF;

using ShapeUtil::GetLE32;
using ShapeUtil::PutLE32;

void PutLE16(BYTE* p, DWORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

DWORD GetLE16(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8);
}

// Windows-1252 to wide characters, one table look-up per byte.
struct AnsiTable
{
    wchar_t chars[256];
    AnsiTable()
    {
        for (int i = 0; i < 256; ++i)
            chars[i] = CodePage::AnsiToWide(static_cast<unsigned char>(i));
    }
};

const AnsiTable& Ansi()
{
    static const AnsiTable table;
    return table;
}

// The value of a field from its stored bytes: a logical field is its first byte as one
// character; any other field is the bytes up to the first zero byte. Trailing blanks stay.
void AssignValue(CString& value, const BYTE* bytes, size_t count, DBF_FIELD_TYPE type)
{
    if (type == DBF_FIELD_LOGICAL)
        count = count > 0 && bytes[0] != 0 ? 1 : 0;
    else
    {
        const void* zero = std::memchr(bytes, 0, count);
        if (zero)
            count = static_cast<size_t>(static_cast<const BYTE*>(zero) - bytes);
    }
    const wchar_t* table = Ansi().chars;
    wchar_t* out = value.GetBufferSetLength(static_cast<int>(count));
    for (size_t i = 0; i < count; ++i)
        out[i] = table[bytes[i]];
}

bool IsNumberType(DBF_FIELD_TYPE type)
{
    return type == DBF_FIELD_NUMERIC || type == DBF_FIELD_FLOAT;
}

bool IsBlank(wchar_t c)
{
    return c == L' ';
}
} // namespace

CString DbfPathFor(const CString& strPath)
{
    const std::wstring& path = strPath.Str();
    // The file name starts after the last folder separator, or after a drive prefix.
    size_t nameStart = 0;
    size_t sep = path.find_last_of(L"\\/");
    if (sep != std::wstring::npos)
        nameStart = sep + 1;
    else if (size_t colon = path.find(L':'); colon != std::wstring::npos)
        nameStart = colon + 1;
    size_t dot = path.rfind(L'.');
    if (dot != std::wstring::npos && dot >= nameStart)
        return CString(path.substr(0, dot) + L".dbf");
    return CString(path + L".dbf");
}

CDbf::CDbf()
    : m_dwFilteredRecordSize(kNotComputed), m_dwNumRecords(0), m_dwHeaderFieldCount(0), m_dwHeaderLength(0),
      m_dwRecordLength(0), m_bRecordDeleted(false), m_nMode(RW_READ)
{
}

CDbf::~CDbf()
{
    const CString unfinished = m_strCreatedAt.IsEmpty() ? CString() : m_strPath;
    CleanUp();
    if (IsOpen())
        m_File.Abort();
    // A table made by Create and never closed does not take its name.
    if (!unfinished.IsEmpty())
        DeleteFileW(unfinished);
}

bool CDbf::IsOpen() const
{
    return m_File.m_hFile != CFile::hFileNull;
}

void CDbf::CleanUp()
{
    for (int i = 0; i < m_FieldDescriptors.GetSize(); ++i)
        delete m_FieldDescriptors.GetAt(i);
    m_FieldDescriptors.RemoveAll();
    for (int i = 0; i < m_CurrentRecord.GetSize(); ++i)
        delete m_CurrentRecord.GetAt(i);
    m_CurrentRecord.RemoveAll();
    m_FieldNames.RemoveAll();
    m_dwNumRecords = 0;
    m_dwHeaderFieldCount = 0;
    m_dwHeaderLength = 0;
    m_dwRecordLength = 0;
    m_bRecordDeleted = false;
    m_bCountDamaged = false;
    m_nLanguageDriver = 0;
    m_dwFilteredRecordSize = kNotComputed;
    m_nMode = RW_READ;
    m_strPath.Empty();
    m_strCreatedAt.Empty();
    m_Cache.Invalidate();
    m_ullPos = 0;
}

void CDbf::NoteFileError(CFileException* e)
{
    TCHAR text[512];
    e->GetErrorMessage(text, 512);
    m_strLastError = text;
    e->Delete();
}

template <class Step> bool CDbf::Guarded(Step step)
{
    m_strLastError.Empty();
    CFileJournal journal;
    const bool own = m_pJournal == nullptr;
    // The way back of an earlier edit that did not reach the disk is written first, or nothing is.
    if (own && m_File.m_hFile != CFile::hFileNull && CFileJournal::IsMarked(m_File.GetFilePath()))
    {
        if (!CFileJournal::RepairIfMarked(m_File.GetFilePath()))
        {
            m_strLastError = CFileJournal::PutBackFailedText(m_File.GetFilePath());
            return false;
        }
        m_Cache.Invalidate();
    }
    if (own)
        m_pJournal = &journal;
    const DWORD records = m_dwNumRecords;
    bool ok = false;
    try
    {
        ok = step();
    }
    catch (CFileException* e)
    {
        NoteFileError(e);
    }
    if (own)
    {
        m_pJournal = nullptr;
        if (!ok && !journal.IsEmpty())
        {
            // A way back that fails too is said with the failure (the table is marked for repair
            // at its next open).
            std::vector<CString> failed;
            if (!journal.Restore(&failed))
                for (const CString& path : failed)
                    m_strLastError +=
                        (m_strLastError.IsEmpty() ? L"" : L"\n") + CFileJournal::PutBackFailedText(path);
            m_Cache.Invalidate();
        }
    }
    if (!ok)
        m_dwNumRecords = records;
    return ok;
}

// ---- opening and closing -------------------------------------------------------------------------

void CDbf::CloseForReopen()
{
    // The table that was open is left as its close leaves it, whatever that reports: another
    // is opened in its place.
    if (IsOpen() && !Close())
        m_File.Abort();
    CleanUp();
}

bool CDbf::Open(LPCTSTR lpszPath, ReadWrite mode, CDbf* pTemplate)
{
    CloseForReopen();
    if (mode != RW_READ && mode != RW_WRITE && mode != RW_READWRITE)
        return false;
    if (mode == RW_WRITE && (pTemplate == nullptr || !InitFromTemplate(pTemplate)))
        return false;
    m_nMode = mode;
    m_strPath = DbfPathFor(CString(lpszPath));
    // A table whose way back failed in an earlier edit is repaired before it is read; one that
    // still cannot be stays marked.
    if (mode != RW_WRITE)
        static_cast<void>(CFileJournal::RepairIfMarked(m_strPath));
    return mode == RW_WRITE ? OpenWrite() : OpenRead();
}

bool CDbf::Create(LPCTSTR lpszPath, CDbfFieldDescriptorEx* const* ppFields, DWORD dwCount)
{
    CloseForReopen();
    if (ppFields == nullptr && dwCount > 0)
        return false;
    // Every width must fit the descriptor's length byte and the record the header's 16-bit
    // record length.
    if (dwCount > kMaxFields)
        return false;
    ULONGLONG recordLength = 1;
    for (DWORD i = 0; i < dwCount; ++i)
    {
        if (ppFields[i] == nullptr)
            return false;
        LONG length = 0;
        VerifyFieldLength(ppFields[i]->m_nLength, ppFields[i]->m_nType, length);
        if (length < 0 || length > 255)
            return false;
        recordLength += static_cast<ULONGLONG>(length);
    }
    if (recordLength > kMaxRecordLength)
        return false;

    m_nMode = RW_WRITE;
    m_strCreatedAt = DbfPathFor(CString(lpszPath));
    m_strPath = DurableFile::TempPathFor(m_strCreatedAt.GetString());
    LONG offset = 0;
    for (DWORD i = 0; i < dwCount; ++i)
    {
        auto* field = new CDbfFieldDescriptorEx(*ppFields[i]);
        VerifyFieldLength(ppFields[i]->m_nLength, ppFields[i]->m_nType, field->m_nLength);
        field->m_nOffset = offset;
        offset += field->m_nLength;
        m_FieldDescriptors.Add(field);
        m_FieldNames.Add(field->m_strName);
        m_CurrentRecord.Add(new CAttributePair(field->m_strName, CString()));
    }
    if (OpenWrite())
        return true;
    // Nothing of a table that could not be made stays beside the name it was to take.
    if (!m_strPath.IsEmpty())
        DeleteFileW(m_strPath);
    m_strCreatedAt.Empty();
    return false;
}

bool CDbf::OpenRead()
{
    if (m_strPath.IsEmpty())
        return false;
    UINT flags = (m_nMode == RW_READWRITE ? CFile::modeReadWrite : CFile::modeRead) | CFile::shareDenyNone;
    if (!m_File.Open(m_strPath, flags))
        return false;
    m_Cache.Invalidate();
    try
    {
        BYTE header[kMainHeaderSize];
        if (m_Cache.Read(m_File, 0, header, kMainHeaderSize) != kMainHeaderSize)
        {
            m_File.Abort();
            return false;
        }
        m_dwNumRecords = GetLE32(header + 4);
        m_dwHeaderLength = GetLE16(header + 8);
        m_dwRecordLength = GetLE16(header + 10);
        m_nLanguageDriver = header[kLanguageDriverByte];
        m_dwHeaderFieldCount = m_dwHeaderLength >= 33 ? (m_dwHeaderLength - 33) / 32 : 0;
        // A record holds at least its deletion flag: with a record length of 0 every record
        // would lie at the same place.
        if (m_dwRecordLength == 0)
        {
            m_File.Abort();
            return false;
        }

        ULONGLONG pos = kMainHeaderSize;
        LONG offset = 0;
        for (DWORD i = 0; i < m_dwHeaderFieldCount; ++i, pos += kDescriptorSize)
        {
            BYTE bytes[kDescriptorSize];
            if (m_Cache.Read(m_File, pos, bytes, kDescriptorSize) != kDescriptorSize)
            {
                m_File.Abort();
                return false;
            }
            auto* field = new CDbfFieldDescriptorEx;
            field->Parse(bytes);
            field->m_nOffset = offset;
            offset += field->m_nLength;
            m_FieldDescriptors.Add(field);
            m_FieldNames.Add(field->m_strName);
            m_CurrentRecord.Add(new CAttributePair(field->m_strName, CString()));
        }
        BYTE terminator = 0;
        if (m_Cache.Read(m_File, pos, &terminator, 1) != 1)
        {
            m_File.Abort();
            return false;
        }
        // Sequential reading starts right after the terminator.
        m_ullPos = pos + 1;
        // A header that claims more records than the file can hold is damaged: callers that
        // loop to the count would read far past the end. The count is cut to the whole records
        // present and the damage noted (a later write stores the corrected count).
        const ULONGLONG length = m_File.GetLength();
        const ULONGLONG dataStart = m_dwHeaderLength;
        const ULONGLONG held = length > dataStart ? (length - dataStart) / m_dwRecordLength : 0;
        m_bCountDamaged = m_dwNumRecords > held;
        if (m_bCountDamaged)
            m_dwNumRecords = static_cast<DWORD>(held);
    }
    catch (CFileException* e)
    {
        e->Delete();
        m_File.Abort();
        return false;
    }
    return true;
}

bool CDbf::OpenWrite()
{
    m_strLastError.Empty();
    if (m_strPath.IsEmpty())
        return false;
    // Why a table could not be made is kept for the caller, as for its writes.
    CFileException error;
    if (!m_File.Open(m_strPath, CFile::modeCreate | CFile::modeReadWrite, &error))
    {
        TCHAR text[512];
        error.GetErrorMessage(text, 512);
        m_strLastError = text;
        return false;
    }
    m_Cache.Invalidate();
    m_ullPos = 0;
    try
    {
        if (WriteHeader() < 0)
        {
            m_File.Abort();
            return false;
        }
    }
    catch (CFileException* e)
    {
        NoteFileError(e);
        m_File.Abort();
        return false;
    }
    return true;
}

int CDbf::WriteHeader()
{
    if (!IsOpen())
        return -1;
    const DWORD fields = GetNumFields();
    ULONGLONG recordLength = 1;
    for (DWORD i = 0; i < fields; ++i)
        recordLength += static_cast<ULONGLONG>(
            std::max<LONG>(0, m_FieldDescriptors.GetAt(static_cast<int>(i))->m_nLength));
    // A header whose lengths cannot be stored in their 16-bit fields is not written.
    if (fields > kMaxFields || recordLength > kMaxRecordLength)
        return -1;
    const DWORD headerLength = 32 * fields + 33;

    BYTE header[kMainHeaderSize];
    FillMainHeader(header, headerLength, static_cast<DWORD>(recordLength));
    WriteAt(m_ullPos, header, kMainHeaderSize);

    std::string rest(kDescriptorSize * fields + 1, '\0');
    BYTE* p = reinterpret_cast<BYTE*>(rest.data());
    for (DWORD i = 0; i < fields; ++i)
        m_FieldDescriptors.GetAt(static_cast<int>(i))->Serialize(p + kDescriptorSize * i);
    p[kDescriptorSize * fields] = kTerminator;
    try
    {
        WriteAt(m_ullPos, rest.data(), static_cast<UINT>(rest.size()));
    }
    catch (CFileException* e)
    {
        NoteFileError(e);
        return -1;
    }
    m_dwHeaderFieldCount = fields;
    m_dwHeaderLength = headerLength;
    m_dwRecordLength = static_cast<DWORD>(recordLength);
    return static_cast<int>(headerLength);
}

void CDbf::FillMainHeader(BYTE* header, DWORD dwHeaderLength, DWORD dwRecordLength) const
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    std::memset(header, 0, kMainHeaderSize);
    header[0] = 3;
    // dBASE readers count the year of the last update from 1900 (126 for 2026).
    header[1] = static_cast<BYTE>(std::clamp(static_cast<int>(now.wYear) - 1900, 0, 255));
    header[2] = static_cast<BYTE>(now.wMonth);
    header[3] = static_cast<BYTE>(now.wDay);
    PutLE32(header + 4, m_dwNumRecords);
    PutLE16(header + 8, dwHeaderLength);
    PutLE16(header + 10, dwRecordLength);
    // The code page of the text, as the table read or copied had it, so that readers keep
    // decoding the values as they did before the table was rewritten.
    header[kLanguageDriverByte] = m_nLanguageDriver;
}

void CDbf::WriteMainHeader(DWORD dwHeaderLength, DWORD dwRecordLength)
{
    BYTE header[kMainHeaderSize];
    FillMainHeader(header, dwHeaderLength, dwRecordLength);
    WriteAt(0, header, kMainHeaderSize);
}

bool CDbf::Close()
{
    if (!IsOpen())
    {
        CleanUp();
        return true;
    }
    bool ok = true;
    if (m_nMode == RW_WRITE || m_nMode == RW_READWRITE)
    {
        ok = Guarded(
            [&]
            {
                if (m_nMode == RW_WRITE)
                {
                    m_ullPos = 0;
                    if (WriteHeader() < 0)
                        return false;
                }
                else
                {
                    // A table opened from a file keeps its own header and descriptor layout (a
                    // header may be longer than its descriptors need, a name may use all 11 bytes):
                    // only the record count and the date are brought up to date, so the records
                    // stay where the header says.
                    WriteMainHeader(m_dwHeaderLength, m_dwRecordLength);
                }
                const ULONGLONG end = OffsetToEnd();
                if (end >= m_dwHeaderLength && end != 0)
                {
                    WriteAt(end, &kEndOfFile, 1);
                    CutAt(end + 1);
                }
                return true;
            });
    }
    const CString written = m_strPath, createdAt = m_strCreatedAt;
    CleanUp();
    try
    {
        m_File.Close();
    }
    catch (CFileException* e)
    {
        NoteFileError(e);
        m_File.Abort();
        ok = false;
    }
    if (createdAt.IsEmpty())
        return ok;
    // A made table takes its name only whole; the one it replaces is kept otherwise.
    if (ok && !DurableFile::Commit(written.GetString(), createdAt.GetString()))
    {
        CFileException error(CFileException::genericException, static_cast<LONG>(GetLastError()), createdAt);
        TCHAR text[512];
        error.GetErrorMessage(text, 512);
        m_strLastError = text;
        ok = false;
    }
    if (!ok)
        DeleteFileW(written);
    return ok;
}

bool CDbf::Delete()
{
    CString path = m_strCreatedAt.IsEmpty() ? m_strPath : m_strCreatedAt;
    if (!Close())
        CleanUp();
    return path.IsEmpty() || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES || DeleteFileW(path);
}

bool CDbf::Rewind()
{
    if (!IsOpen() || m_nMode == RW_WRITE)
        return false;
    CString path = m_strPath;
    ReadWrite mode = m_nMode;
    if (!Close())
        return false;
    m_strPath = path;
    m_nMode = mode;
    return OpenRead();
}

bool CDbf::SwitchToWriteMode()
{
    if (m_nMode == RW_WRITE || m_nMode == RW_READWRITE)
        return true;
    if (!IsOpen())
        return false;
    // The file is opened for writing beside the reading handle first: when it cannot be (a
    // read-only file, a locked card), the table stays open for reading as it was, and every
    // field, the count and the position are kept.
    const UINT writeFlags = CFile::modeReadWrite | CFile::shareDenyNone;
    CFile writable;
    CFileException error;
    if (!writable.Open(m_strPath, writeFlags, &error))
    {
        TCHAR text[512];
        error.GetErrorMessage(text, 512);
        m_strLastError = text;
        return false;
    }
    m_File.Abort();
    if (!m_File.Open(m_strPath, writeFlags, &error))
    {
        TCHAR text[512];
        error.GetErrorMessage(text, 512);
        m_strLastError = text;
        m_File.Open(m_strPath, CFile::modeRead | CFile::shareDenyNone);
        m_Cache.Invalidate();
        return false;
    }
    m_Cache.Invalidate();
    m_nMode = RW_READWRITE;
    return true;
}

void CDbf::CutAt(ULONGLONG length)
{
    const ULONGLONG current = FileLength();
    if (current == length)
        return;
    if (m_pJournal)
        m_pJournal->Keep(m_File, length, current > length ? current - length : 0);
    m_Cache.Invalidate();
    m_File.SetLength(length);
}

// ---- fields --------------------------------------------------------------------------------------

bool CDbf::GetFieldName(DWORD i, CString& strName) const
{
    if (i >= GetNumFields())
        return false;
    strName = m_FieldDescriptors.GetAt(static_cast<int>(i))->m_strName;
    return true;
}

bool CDbf::GetFieldType(DWORD i, DBF_FIELD_TYPE& type) const
{
    if (i >= GetNumFields())
        return false;
    type = m_FieldDescriptors.GetAt(static_cast<int>(i))->m_nType;
    return true;
}

void CDbf::GetAttributes(CStringArray& names) const
{
    names.SetSize(m_FieldNames.GetSize());
    for (int i = 0; i < m_FieldNames.GetSize(); ++i)
        names[i] = m_FieldNames[i];
}

void CDbf::StringToDBFFieldType(const CString& strType, DBF_FIELD_TYPE& type)
{
    auto is = [&](LPCTSTR a) { return strType.CompareNoCase(a) == 0; };
    if (is(L"L") || is(L"BOOL"))
        type = DBF_FIELD_LOGICAL;
    else if (is(L"C") || is(L"CHAR"))
        type = DBF_FIELD_CHARACTER;
    else if (is(L"N") || is(L"NUMERIC") || is(L"INTEGER"))
        type = DBF_FIELD_NUMERIC;
    else if (is(L"D") || is(L"DATE"))
        type = DBF_FIELD_DATE;
    else if (is(L"F") || is(L"FLOAT"))
        type = DBF_FIELD_FLOAT;
    else
        type = DBF_FIELD_UNKNOWN;
}

void CDbf::VerifyFieldLength(LONG nLength, DBF_FIELD_TYPE type, LONG& nResult)
{
    switch (type)
    {
    case DBF_FIELD_LOGICAL:
        nResult = 1;
        break;
    case DBF_FIELD_CHARACTER:
        nResult = nLength < 1 ? 1 : (nLength > 253 ? 253 : nLength);
        break;
    case DBF_FIELD_NUMERIC:
        nResult = 18;
        break;
    case DBF_FIELD_DATE:
        nResult = 8;
        break;
    case DBF_FIELD_FLOAT:
        nResult = 20;
        break;
    default:
        nResult = nLength;
        break;
    }
}

// ---- reading -------------------------------------------------------------------------------------

ULONGLONG CDbf::FileLength()
{
    return m_File.GetLength();
}

bool CDbf::ReadRecordAt(ULONGLONG pos, ULONGLONG* pNext)
{
    const int fields = m_FieldDescriptors.GetSize();
    // The sequential layout: the deletion flag, then each field's bytes one after the other.
    ULONGLONG total = 1;
    for (int i = 0; i < fields; ++i)
        total += static_cast<ULONGLONG>(std::max<LONG>(0, m_FieldDescriptors.GetAt(i)->m_nLength));

    UINT available = 0;
    const BYTE* bytes =
        m_Cache.Map(m_File, pos, static_cast<UINT>(std::min<ULONGLONG>(total, 0xFFFFFFFFu)), available);
    if (bytes == nullptr)
    {
        m_Scratch.resize(static_cast<size_t>(total));
        available = m_Cache.Read(m_File, pos, m_Scratch.data(), static_cast<UINT>(total));
        bytes = reinterpret_cast<const BYTE*>(m_Scratch.data());
    }
    if (available == 0)
        return false;
    m_bRecordDeleted = bytes[0] == '*';
    ULONGLONG at = 1;
    for (int i = 0; i < fields; ++i)
    {
        const CDbfFieldDescriptorEx* field = m_FieldDescriptors.GetAt(i);
        const ULONGLONG length = static_cast<ULONGLONG>(std::max<LONG>(0, field->m_nLength));
        CString& value = m_CurrentRecord.GetAt(i)->m_strValue;
        if (length == 0)
        {
            value.Empty();
            continue;
        }
        if (at >= available)
        {
            // No byte of this field exists: the record ends early.
            if (pNext)
                *pNext = pos + available;
            return false;
        }
        const ULONGLONG got = std::min<ULONGLONG>(length, available - at);
        AssignValue(value, bytes + at, static_cast<size_t>(got), field->m_nType);
        at += got;
    }
    if (pNext)
        *pNext = pos + at;
    return true;
}

bool CDbf::ReadRecord()
{
    if (!IsOpen())
        return false;
    try
    {
        ULONGLONG next = m_ullPos;
        bool ok = ReadRecordAt(m_ullPos, &next);
        m_ullPos = next;
        return ok;
    }
    catch (CFileException* e)
    {
        e->Delete();
        return false;
    }
}

bool CDbf::ReadRecord(DWORD dwRecord)
{
    if (!IsOpen() || !SeekToRecord(dwRecord))
        return false;
    return ReadRecord();
}

bool CDbf::ReadRecord(DWORD dwRecord, CStringArray& values)
{
    if (!ReadRecord(dwRecord))
        return false;
    GetRecordFields(values);
    return true;
}

bool CDbf::IsValidRecord(DWORD dwRecord)
{
    if (!IsOpen())
        return false;
    try
    {
        BYTE flag = 0;
        const ULONGLONG pos = m_dwHeaderLength + static_cast<ULONGLONG>(dwRecord) * m_dwRecordLength;
        if (m_Cache.Read(m_File, pos, &flag, 1) != 1)
            return false;
        return flag != '*';
    }
    catch (CFileException* e)
    {
        e->Delete();
        return false;
    }
}

void CDbf::GetRecordFields(CStringArray& values) const
{
    const int fields = m_CurrentRecord.GetSize();
    if (values.GetSize() != fields)
        values.SetSize(fields);
    for (int i = 0; i < fields; ++i)
        values[i] = m_CurrentRecord.GetAt(i)->m_strValue;
}

bool CDbf::SetRecordFields(const CStringArray& values)
{
    const int fields = m_CurrentRecord.GetSize();
    if (values.GetSize() < fields)
        return false;
    for (int i = 0; i < fields; ++i)
        m_CurrentRecord.GetAt(i)->m_strValue = values[i];
    return true;
}

bool CDbf::GetAttributeStr(CString& strValue, DWORD dwRecord, LONG nField)
{
    strValue.Empty();
    if (!IsOpen() || nField < 0 || static_cast<DWORD>(nField) >= GetNumFields() || dwRecord < 1)
        return false;
    const CDbfFieldDescriptorEx* field = m_FieldDescriptors.GetAt(nField);
    const UINT length = static_cast<UINT>(std::max<LONG>(0, field->m_nLength));
    const ULONGLONG pos = m_dwHeaderLength + static_cast<ULONGLONG>(dwRecord - 1) * m_dwRecordLength + 1 +
                          static_cast<ULONGLONG>(std::max<LONG>(0, field->m_nOffset));
    try
    {
        if (length == 0)
            return true;
        UINT available = 0;
        const BYTE* bytes = m_Cache.Map(m_File, pos, length, available);
        if (available == 0)
            return false;
        AssignValue(strValue, bytes, available, field->m_nType);
        m_ullPos = pos + available;
        return true;
    }
    catch (CFileException* e)
    {
        e->Delete();
        return false;
    }
}

bool CDbf::GetLiveAttributeStr(CString& strValue, DWORD dwRecord, LONG nField)
{
    strValue.Empty();
    if (!IsOpen() || nField < 0 || static_cast<DWORD>(nField) >= GetNumFields())
        return false;
    struct Found
    {
        CString* value;
        DBF_FIELD_TYPE type;
        bool live;
    } found{&strValue, m_FieldDescriptors.GetAt(nField)->m_nType, false};
    const auto take = [](void* context, DWORD, const BYTE* bytes, UINT count)
    {
        auto* f = static_cast<Found*>(context);
        AssignValue(*f->value, bytes, count, f->type);
        f->live = true;
    };
    return ReadFieldBytes(nField, dwRecord, dwRecord, take, &found) && found.live;
}

bool CDbf::ReadFieldBytes(LONG nField, DWORD first, DWORD last, FieldBytesReader reader, void* context)
{
    if (!IsOpen() || !reader || nField < 0 || static_cast<DWORD>(nField) >= GetNumFields() || first < 1)
        return false;
    const CDbfFieldDescriptorEx* field = m_FieldDescriptors.GetAt(nField);
    const UINT offset = 1 + static_cast<UINT>(std::max<LONG>(0, field->m_nOffset));
    const UINT length = static_cast<UINT>(std::max<LONG>(0, field->m_nLength));
    const bool logical = field->m_nType == DBF_FIELD_LOGICAL;
    last = std::min(last, m_dwNumRecords);
    try
    {
        ULONGLONG start = m_dwHeaderLength + static_cast<ULONGLONG>(first - 1) * m_dwRecordLength;
        for (DWORD record = first; record <= last; ++record, start += m_dwRecordLength)
        {
            UINT available = 0;
            const BYTE* bytes = m_Cache.Map(m_File, start, offset + length, available);
            if (available == 0)
                return false;
            if (bytes[0] == '*')
                continue;
            UINT count = available > offset ? available - offset : 0;
            const BYTE* value = bytes + offset;
            if (logical)
                count = count > 0 && value[0] != 0 ? 1 : 0;
            else if (const void* zero = std::memchr(value, 0, count))
                count = static_cast<UINT>(static_cast<const BYTE*>(zero) - value);
            reader(context, record, value, count);
            m_ullPos = start + available;
        }
        return true;
    }
    catch (CFileException* e)
    {
        e->Delete();
        return false;
    }
}

// ---- writing -------------------------------------------------------------------------------------

void CDbf::WriteAt(ULONGLONG pos, const void* data, UINT count)
{
    if (m_pJournal)
        m_pJournal->Keep(m_File, pos, count);
    m_Cache.Invalidate(pos, count);
    m_File.Seek(static_cast<LONGLONG>(pos), CFile::begin);
    m_File.Write(data, count);
    m_ullPos = pos + count;
}

bool CDbf::SeekToRecord(DWORD dwRecord)
{
    if (!IsOpen())
        return false;
    m_ullPos = m_dwHeaderLength + static_cast<ULONGLONG>(dwRecord) * m_dwRecordLength;
    return true;
}

CString CDbf::CheckFieldFormat(const CString& strValue, const CDbfFieldDescriptorEx& field) const
{
    switch (field.m_nType)
    {
    case DBF_FIELD_LOGICAL:
    {
        wchar_t c = strValue.GetAt(0);
        if (c != 0 && std::wcschr(L"YyNnTtFf", c) != nullptr)
            return CString(c);
        return CString(L"?");
    }
    case DBF_FIELD_NUMERIC:
    case DBF_FIELD_FLOAT:
    {
        const int p = strValue.Find(L'.');
        if (p <= 0)
            return strValue;
        const int d = field.m_nDecimalCount;
        const int k = strValue.GetLength() - p - 1;
        if (d >= k)
            return strValue + CString(L'0', d - k);
        return strValue.Left(p + d + 1);
    }
    default:
        return strValue;
    }
}

bool CDbf::WriteRecord(bool bFormat)
{
    const int fields = m_FieldDescriptors.GetSize();
    ULONGLONG total = 1;
    for (int i = 0; i < fields; ++i)
        total += static_cast<ULONGLONG>(std::max<LONG>(0, m_FieldDescriptors.GetAt(i)->m_nLength));
    m_Scratch.assign(static_cast<size_t>(total), ' ');
    char* out = m_Scratch.data();
    size_t at = 1;
    for (int i = 0; i < fields; ++i)
    {
        const CDbfFieldDescriptorEx* field = m_FieldDescriptors.GetAt(i);
        const size_t length = static_cast<size_t>(std::max<LONG>(0, field->m_nLength));
        const CString& stored = m_CurrentRecord.GetAt(i)->m_strValue;
        CString formatted = bFormat ? CheckFieldFormat(stored, *field) : CString();
        std::wstring_view value =
            bFormat ? std::wstring_view(formatted.Str()) : std::wstring_view(stored.Str());
        if (IsNumberType(field->m_nType) && value.size() > length)
        {
            // A number wider than its field is written without its surrounding blanks, and is
            // refused when it still does not fit: cutting it would store a different number.
            size_t first = 0, last = value.size();
            while (first < last && IsBlank(value[first]))
                ++first;
            while (last > first && IsBlank(value[last - 1]))
                --last;
            value = value.substr(first, last - first);
            if (value.size() > length)
                return false;
        }
        const size_t count = std::min(length, value.size());
        for (size_t c = 0; c < count; ++c)
        {
            unsigned char byte = '?';
            if (!CodePage::WideToAnsi(value[c], byte))
                byte = '?';
            out[at + c] = static_cast<char>(byte);
        }
        at += length;
    }
    WriteAt(m_ullPos, m_Scratch.data(), static_cast<UINT>(m_Scratch.size()));
    m_bRecordDeleted = false;
    return true;
}

bool CDbf::WriteRecord(DWORD dwRecord, bool bFormat)
{
    return Guarded(
        [&]
        {
            if (!IsOpen() || !SwitchToWriteMode())
                return false;
            // Only existing records are rewritten: a record beyond the count would not be counted.
            if (dwRecord >= m_dwNumRecords || !SeekToRecord(dwRecord))
                return false;
            return WriteRecord(bFormat);
        });
}

bool CDbf::WriteRecord(DWORD dwRecord, const CStringArray& values, bool bFormat)
{
    SetRecordFields(values);
    return WriteRecord(dwRecord, bFormat);
}

bool CDbf::AppendRecord(bool bFormat)
{
    return Guarded(
        [&]
        {
            if (!IsOpen() || !SwitchToWriteMode())
                return false;
            const DWORD end = OffsetToEnd();
            if (end == 0)
                return false;
            m_ullPos = end;
            if (m_pJournal)
                m_pJournal->KeepLength(m_File);
            if (!WriteRecord(bFormat))
                return false;
            // The header counts the record at once: the table reads whole after each append,
            // whether or not it is closed.
            ++m_dwNumRecords;
            const ULONGLONG next = m_ullPos;
            WriteMainHeader(m_dwHeaderLength, m_dwRecordLength);
            m_ullPos = next;
            return true;
        });
}

bool CDbf::AppendRecord(const CStringArray& values, bool bFormat)
{
    SetRecordFields(values);
    return AppendRecord(bFormat);
}

bool CDbf::MarkRecordAsDeleted(DWORD dwRecord)
{
    return Guarded(
        [&]
        {
            if (!IsOpen() || !SwitchToWriteMode() || dwRecord >= m_dwNumRecords)
                return false;
            const BYTE flag = '*';
            WriteAt(m_dwHeaderLength + static_cast<ULONGLONG>(dwRecord) * m_dwRecordLength, &flag, 1);
            return true;
        });
}

bool CDbf::MarkRecordAsLive(DWORD dwRecord)
{
    return Guarded(
        [&]
        {
            if (!IsOpen() || !SwitchToWriteMode() || dwRecord >= m_dwNumRecords)
                return false;
            const BYTE flag = ' ';
            WriteAt(m_dwHeaderLength + static_cast<ULONGLONG>(dwRecord) * m_dwRecordLength, &flag, 1);
            return true;
        });
}

bool CDbf::DeleteLastRecord(DWORD dwCount)
{
    return Guarded(
        [&]
        {
            if (!IsOpen() || !SwitchToWriteMode())
                return false;
            if (dwCount == 0 || m_dwNumRecords == 0 || dwCount > m_dwNumRecords)
                return false;
            const ULONGLONG cut = static_cast<ULONGLONG>(dwCount) * m_dwRecordLength;
            if (cut >= FileLength())
                return false;
            // The records end where the last whole record ends; the cut never reaches into the
            // header.
            const ULONGLONG end = OffsetToEnd();
            if (end < m_dwHeaderLength || end - m_dwHeaderLength < cut)
                return false;
            // The header stops counting the records before they are cut off, so that the table
            // reads whole whichever of the two writes is the last to reach the file.
            m_dwNumRecords -= dwCount;
            WriteMainHeader(m_dwHeaderLength, m_dwRecordLength);
            CutAt(end - cut);
            return true;
        });
}

DWORD CDbf::OffsetToEnd()
{
    const ULONGLONG length = FileLength();
    if (length < m_dwHeaderLength)
        return 0;
    if (m_dwRecordLength == 0)
        return m_dwHeaderLength;
    const ULONGLONG records = (length - m_dwHeaderLength) / m_dwRecordLength;
    return static_cast<DWORD>(m_dwHeaderLength + records * m_dwRecordLength);
}

void CDbf::CopyRecord(CDbf* pSource)
{
    if (pSource == nullptr)
        return;
    int target = 0;
    const int fields = pSource->m_CurrentRecord.GetSize();
    for (int i = 0; i < fields && i < m_AttributeFilter.GetSize(); ++i)
    {
        if (!m_AttributeFilter[i])
            continue;
        if (target >= m_CurrentRecord.GetSize())
            break;
        m_CurrentRecord.GetAt(target)->m_strValue = pSource->m_CurrentRecord.GetAt(i)->m_strValue;
        ++target;
    }
}

bool CDbf::Flush()
{
    if (!IsOpen() || (m_nMode != RW_WRITE && m_nMode != RW_READWRITE))
        return true;
    // A table open for editing gets its record count written with its records, so that after a
    // flush the file on disk is whole (another reader, or this one after a crash, sees every
    // record). A table being created gets its header when it is closed.
    return Guarded(
        [&]
        {
            if (m_nMode == RW_READWRITE)
            {
                const ULONGLONG pos = m_ullPos;
                WriteMainHeader(m_dwHeaderLength, m_dwRecordLength);
                m_ullPos = pos;
                m_File.Seek(static_cast<LONGLONG>(pos), CFile::begin);
            }
            m_File.Flush();
            return true;
        });
}

// ---- attribute filter ----------------------------------------------------------------------------

void CDbf::SetAttributeFilter(const CDbfFieldFilter& filter)
{
    m_AttributeFilter.Copy(filter);
    m_dwFilteredRecordSize = kNotComputed;
}

void CDbf::SetAttributeFilter(DWORD dwCount)
{
    m_AttributeFilter.SetSize(static_cast<int>(dwCount));
    for (DWORD i = 0; i < dwCount; ++i)
        m_AttributeFilter[static_cast<int>(i)] = TRUE;
    m_dwFilteredRecordSize = kNotComputed;
}

void CDbf::CalcFilteredRecordSize()
{
    DWORD size = 0;
    for (int i = 0; i < m_FieldDescriptors.GetSize() && i < m_AttributeFilter.GetSize(); ++i)
        if (m_AttributeFilter[i])
            size += static_cast<DWORD>(std::max<LONG>(0, m_FieldDescriptors.GetAt(i)->m_nLength));
    m_dwFilteredRecordSize = size;
}

DWORD CDbf::FilteredRecordSize()
{
    if (!IsOpen())
        return 0;
    if (m_dwFilteredRecordSize == kNotComputed)
        CalcFilteredRecordSize();
    return m_dwFilteredRecordSize;
}

bool CDbf::InitFromTemplate(CDbf* pTemplate)
{
    if (pTemplate == nullptr || pTemplate->GetNumFields() == 0)
        return false;
    CleanUp();
    const DWORD count = pTemplate->GetNumFields();
    if (static_cast<DWORD>(m_AttributeFilter.GetSize()) != count)
        SetAttributeFilter(count);
    LONG offset = 0;
    for (DWORD i = 0; i < count; ++i)
    {
        if (!m_AttributeFilter[static_cast<int>(i)])
            continue;
        auto* field = new CDbfFieldDescriptorEx(*pTemplate->GetFieldDescriptor(i));
        field->m_nOffset = offset;
        offset += field->m_nLength;
        m_FieldDescriptors.Add(field);
        m_FieldNames.Add(field->m_strName);
        m_CurrentRecord.Add(new CAttributePair(field->m_strName, CString()));
    }
    m_dwNumRecords = 0;
    // The copy holds the template's text, so it declares the template's code page.
    m_nLanguageDriver = pTemplate->m_nLanguageDriver;
    return true;
}
