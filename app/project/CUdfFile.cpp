#include "project/CUdfFile.h"

#include "project/CUdfAttributeRecord.h"
#include "project/CUdfBlobRecord.h"
#include "project/CUdfFeatureEndRecord.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "project/CUdfProjectRecord.h"
#include "project/CUdfTextRecord.h"
#include "project/ProjectServices.h"
#include "project/UdfBytes.h"
#include "project/UdfPointBody.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace UdfBytes;

const char CUdfFile::kSignature[43] = "Kelvanestromveldish -- Universal Data File";

namespace
{
constexpr DWORD kResumeWaitMs = 5000;
// A point record of the current layout, header and body.
constexpr UINT kPointRecordBytes = CUdfFile::kRecordHeaderSize + CUdfPointRecord::kBodySizeV2;

// The bytes that follow a record whose header (at start, giving length) was read but which cannot
// be used.
ULONGLONG BytesAfter(ULONGLONG start, std::uint32_t length, ULONGLONG size)
{
    const ULONGLONG end = start + CUdfFile::kRecordHeaderSize + length;
    return end < size ? size - end : 0;
}

void PutRecordHeader(unsigned char* p, std::uint32_t type, WORD version, DWORD status, std::uint32_t length)
{
    PutU32(p, type);
    PutU16(p + 4, version);
    PutU32(p + 6, status);
    PutU32(p + 10, length);
}
} // namespace

CUdfFile::CUdfFile()
{
    m_PowerNotify = ProjectHooks::MakePowerNotify();
    if (!m_PowerNotify || !m_PowerNotify->Open())
        ProjectHooks::ShowMessageBox(CString(), ProjectHooks::Text(ProjectText::PowerInitFailed), MB_OK);
    for (int i = 0; i < 13; ++i)
        m_strErrors[i] =
            ProjectHooks::Text(static_cast<ProjectText>(static_cast<int>(ProjectText::ErrorFirst) + i));
}

CUdfFile::~CUdfFile()
{
    if (m_PowerNotify)
        m_PowerNotify->Close();
    m_File.Abort();
}

CString CUdfFile::GetErrorText() const
{
    return m_nError >= 0 && m_nError < 13 ? m_strErrors[m_nError] : CString();
}

bool CUdfFile::IsDamaged() const
{
    return m_nError == UDF_ERROR_EOF || m_nError == UDF_ERROR_RECORD_TYPE ||
           m_nError == UDF_ERROR_BAD_RECORD || m_nError == UDF_ERROR_RECORD_HEADER;
}

bool CUdfFile::Open(LPCTSTR path, bool forWriting)
{
    m_bFlushedByGroup = false;
    m_nError = UDF_ERROR_NONE;
    m_nTornTailAt = 0;
    m_nDeletedSkipped = 0;
    if (!path)
        return false;
    if (IsOpen())
        m_File.Abort();
    // A file whose way back failed in an earlier edit is repaired before it is read; one that
    // still cannot be stays marked, and reads as the failed edit left it.
    static_cast<void>(CFileJournal::RepairIfMarked(path));
    if (!m_File.Open(path, forWriting ? kOpenMode : kReadMode))
    {
        m_nError = UDF_ERROR_OPEN;
        return false;
    }
    return ReadFileHeader(path);
}

std::shared_ptr<CUdfSnapshot> CUdfFile::BeginSnapshot()
{
    if (!IsOpen() || InGroup())
        return nullptr;
    try
    {
        m_File.Flush();
        auto snapshot = std::make_shared<CUdfSnapshot>(m_File.GetLength());
        m_File.GuardSnapshot(snapshot);
        return snapshot;
    }
    catch (CFileException* e)
    {
        e->Delete();
        return nullptr;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

bool CUdfFile::OpenSnapshot(LPCTSTR path, std::shared_ptr<CUdfSnapshot> snapshot)
{
    m_bFlushedByGroup = false;
    m_nError = UDF_ERROR_NONE;
    m_nTornTailAt = 0;
    if (!path || !snapshot)
        return false;
    if (IsOpen())
        m_File.Abort();
    if (!m_File.OpenSnapshot(path, std::move(snapshot)))
    {
        m_nError = UDF_ERROR_OPEN;
        return false;
    }
    return ReadFileHeader(path);
}

bool CUdfFile::ReadFileHeader(LPCTSTR path)
{
    try
    {
        char signature[42];
        unsigned char field[6];
        if (m_File.Read(signature, 42) != 42 || std::memcmp(signature, kSignature, 42) != 0)
            m_nError = UDF_ERROR_SIGNATURE;
        else if (m_File.Read(field, 6) != 6)
            m_nError = UDF_ERROR_EOF;
        else
        {
            m_nVersion = GetU16(field);
            const ULONGLONG first = 48ull + GetU32(field + 2);
            if (first > m_File.GetLength())
                m_nError = UDF_ERROR_UDF_HEADER;
            else
            {
                m_nFirstRecord = static_cast<std::uint32_t>(first);
                if (m_File.Read(field, 2) != 2)
                    m_nError = UDF_ERROR_EOF;
                else
                {
                    m_nAppHeader = GetU16(field);
                    // Reading starts at the first record also when the application header is
                    // longer than the two bytes this system writes.
                    m_File.Seek(static_cast<LONGLONG>(first), CFile::begin);
                }
            }
        }
    }
    catch (CFileException* e)
    {
        e->Delete();
        m_nError = UDF_ERROR_EOF;
    }
    if (m_nError != UDF_ERROR_NONE)
    {
        m_File.Abort();
        return false;
    }
    m_strPath = path;
    return true;
}

bool CUdfFile::ReopenForWriting()
{
    if (!IsOpen() || m_strPath.IsEmpty())
        return false;
    // The handle that reads denies writing to every other, this program's too: it goes first.
    const CString path = m_strPath;
    m_File.Abort();
    if (!m_File.Open(path, kOpenMode))
    {
        m_nError = UDF_ERROR_OPEN;
        return false;
    }
    return true;
}

bool CUdfFile::IsTornTail()
{
    if (!IsDamaged() || !IsOpen())
        return false;
    if (m_nBytesAfterDamage == 0)
        return true;
    // A tail of zeros, up to a size that one write of records can leave.
    constexpr ULONGLONG kLongestTail = 64 * 1024;
    const ULONGLONG length = m_File.GetLength();
    if (m_nDamageStart >= length || length - m_nDamageStart > kLongestTail)
        return false;
    try
    {
        std::vector<unsigned char> tail(static_cast<size_t>(length - m_nDamageStart));
        m_File.Seek(static_cast<LONGLONG>(m_nDamageStart), CFile::begin);
        if (m_File.Read(tail.data(), static_cast<UINT>(tail.size())) != tail.size())
            return false;
        for (unsigned char c : tail)
            if (c != 0)
                return false;
        return true;
    }
    catch (CFileException* e)
    {
        e->Delete();
        return false;
    }
}

bool CUdfFile::RecordsEnded()
{
    if (m_nError == UDF_ERROR_NORMAL_EOF)
        return true;
    if (!IsTornTail())
        return false;
    m_nTornTailAt = m_nDamageStart;
    m_nError = UDF_ERROR_NORMAL_EOF;
    return true;
}

bool CUdfFile::CutAt(ULONGLONG length)
{
    m_bFlushedByGroup = false;
    if (!IsOpen())
        return false;
    try
    {
        m_File.SetLength(length);
        m_File.Flush();
        m_File.Seek(static_cast<LONGLONG>(length), CFile::begin);
        return true;
    }
    catch (CFileException* e)
    {
        e->Delete();
        return false;
    }
}

bool CUdfFile::Create(LPCTSTR path)
{
    m_bFlushedByGroup = false;
    if (!path)
        return false;
    if (IsOpen())
        m_File.Abort();
    if (!m_File.Open(path, kCreateMode))
        return false;
    try
    {
        unsigned char header[kHeaderSize];
        std::memcpy(header, kSignature, 42);
        PutU16(header + 42, m_nVersion);
        PutU32(header + 44, 2);
        PutU16(header + 48, m_nAppHeader);
        m_File.Write(header, sizeof header);
    }
    catch (CFileException* e)
    {
        e->Delete();
        m_File.Abort();
        return false;
    }
    m_nFirstRecord = kHeaderSize;
    m_strPath = path;
    return true;
}

bool CUdfFile::Close()
{
    m_bFlushedByGroup = false;
    if (!IsOpen())
        return true;
    try
    {
        m_File.Close();
    }
    catch (CFileException* e)
    {
        e->Delete();
        m_File.Abort();
        return false;
    }
    return true;
}

bool CUdfFile::SeekFirstRecord()
{
    return Seek(static_cast<LONGLONG>(m_nFirstRecord));
}

LONGLONG CUdfFile::GetPosition()
{
    if (!IsOpen())
        return -1;
    try
    {
        return static_cast<LONGLONG>(m_File.GetPosition());
    }
    catch (CFileException* e)
    {
        e->Delete();
        return -1;
    }
}

LONGLONG CUdfFile::GetLength()
{
    if (!IsOpen())
        return -1;
    try
    {
        return static_cast<LONGLONG>(m_File.GetLength());
    }
    catch (CFileException* e)
    {
        e->Delete();
        return -1;
    }
}

bool CUdfFile::Seek(LONGLONG offset)
{
    if (!IsOpen())
        return false;
    try
    {
        m_File.Seek(offset, CFile::begin);
        return true;
    }
    catch (CFileException* e)
    {
        e->Delete();
        return false;
    }
}

inline bool CUdfFile::TakeRecordHeader(const unsigned char* h, std::uint32_t& type, WORD& version,
                                       DWORD& status, std::uint32_t& length) const
{
    type = GetU32(h);
    version = GetU16(h + 4);
    status = GetU32(h + 6);
    length = GetU32(h + 10);
    return length != 0 && m_File.Position() + length <= m_File.Length();
}

void CUdfFile::SetHeaderError(std::uint32_t length)
{
    m_nError = UDF_ERROR_RECORD_HEADER;
    // A length past the end is a record cut short at the end of the file; a length of 0 leaves
    // whatever follows the header unreadable.
    m_nBytesAfterDamage = length == 0 ? m_File.Length() - m_File.Position() : 0;
}

bool CUdfFile::ReadRecordHeader(std::uint32_t& type, WORD& version, DWORD& status, std::uint32_t& length)
{
    m_nError = UDF_ERROR_NONE;
    type = 0;
    version = 0;
    status = 0;
    length = 0;
    if (!IsOpen())
        return false;
    try
    {
        unsigned char copy[kRecordHeaderSize];
        const UINT got = m_File.Read(copy, kRecordHeaderSize);
        if (got == 0)
        {
            m_nError = UDF_ERROR_NORMAL_EOF;
            return false;
        }
        if (got < kRecordHeaderSize)
        {
            m_nError = UDF_ERROR_EOF;
            m_nBytesAfterDamage = 0;
            return false;
        }
        if (TakeRecordHeader(copy, type, version, status, length))
            return true;
        SetHeaderError(length);
        return false;
    }
    catch (CFileException* e)
    {
        e->Delete();
        m_nError = UDF_ERROR_EOF;
        return false;
    }
}

template <class T>
CUdfOwner<CUdfRecord> CUdfFile::FinishRecord(CUdfOwner<T> record, std::uint32_t type, WORD version,
                                             DWORD status, std::uint32_t length, ULONGLONG start,
                                             LONGLONG& position)
{
    try
    {
        int level = 0;
        if (version > record->m_nVersion || !record->T::IsSupportedVersion(version, level))
        {
            m_nError = UDF_ERROR_VERSION;
            m_nBytesAfterDamage = BytesAfter(start, length, m_File.Length());
            return nullptr;
        }
        record->m_nType = type;
        record->m_nVersion = version;
        // What AddStatusFlags(status) gives a new record (status 0); headers mostly repeat the
        // same flags, so the last result is kept.
        if (status != m_nLastHeaderStatus)
        {
            m_nLastHeaderStatus = status;
            m_nLastRecordStatus = CUdfRecord::NormaliseStatus(status);
        }
        record->m_nStatus = m_nLastRecordStatus;
        record->m_nPosition = start;
        const ULONGLONG bodyStart = start + kRecordHeaderSize;
        // A body of fixed size within the record's length is taken from the read buffer without a
        // copy; anything else (including every damaged case) goes through the record's Read.
        const std::uint32_t fixed = record->T::GetFixedBodySize();
        const unsigned char* body = fixed != 0 && fixed <= length ? m_File.Take(fixed) : nullptr;
        if (!(body ? record->T::ReadFields(body) : record->T::Read(m_File)))
        {
            m_nError = record->GetError() ? record->GetError() : UDF_ERROR_EOF;
            m_nBytesAfterDamage = BytesAfter(start, length, m_File.Length());
            return nullptr;
        }
        // The body must lie within the length the header gives; bytes the reader did not use
        // are passed over so the next header is found where the length says.
        const ULONGLONG used = m_File.Position() - bodyStart;
        if (used > length)
        {
            m_nError = UDF_ERROR_RECORD_HEADER;
            m_nBytesAfterDamage = BytesAfter(start, length, m_File.Length());
            return nullptr;
        }
        if (used < length)
            m_File.Skip(length - used);
        position = static_cast<LONGLONG>(start);
        return record;
    }
    catch (CFileException* e)
    {
        e->Delete();
        m_nError = UDF_ERROR_EOF;
        return nullptr;
    }
}

// Most records of a project are points in the current layout whose header gives just their
// body's size: one lying whole in the read buffer is read here in one step; every other record
// (and a point after a skipped deleted one) is left to ReadRecord.
inline const unsigned char* CUdfFile::PointAhead(bool skipDeleted) const
{
    const unsigned char* h = m_File.Peek(kPointRecordBytes);
    if (!h || GetU32(h) != UDF_RECORD_POINT || GetU16(h + 4) != 2 ||
        GetU32(h + 10) != CUdfPointRecord::kBodySizeV2 ||
        ((GetU32(h + 6) & UDF_STATUS_DELETED) && skipDeleted) ||
        m_File.Position() + kPointRecordBytes > m_File.Length())
        return nullptr;
    return h;
}

inline void CUdfFile::TakePoint(const unsigned char* h, CUdfPointRecord& record)
{
    const DWORD status = GetU32(h + 6);
    if (status != m_nLastHeaderStatus)
    {
        m_nLastHeaderStatus = status;
        m_nLastRecordStatus = CUdfRecord::NormaliseStatus(status);
    }
    record.m_nVersion = 2;
    record.m_nStatus = m_nLastRecordStatus;
    record.m_nPosition = m_File.Position();
    ReadPointBodyV2(record, h + kRecordHeaderSize);
    m_File.Skip(kPointRecordBytes);
    m_nError = UDF_ERROR_NONE;
    m_nBytesAfterDamage = 0;
}

CUdfOwner<CUdfRecord> CUdfFile::ReadRecord(LONGLONG& position, bool skipDeleted)
{
    m_nError = UDF_ERROR_NONE;
    m_nBytesAfterDamage = 0;
    if (!IsOpen())
        return nullptr;
    try
    {
        for (;;)
        {
            const ULONGLONG start = m_File.Position();
            m_nDamageStart = start;
            std::uint32_t type = 0, length = 0;
            WORD version = 0;
            DWORD status = 0;
            // The header is taken where it stands in the read buffer; only the last bytes of the
            // file (a header cut short, or none) are read through ReadRecordHeader.
            const unsigned char* h = m_File.Take(kRecordHeaderSize);
            if (!(h ? TakeRecordHeader(h, type, version, status, length)
                    : ReadRecordHeader(type, version, status, length)))
            {
                if (h)
                    SetHeaderError(length);
                return nullptr;
            }
            if ((status & UDF_STATUS_DELETED) && skipDeleted)
            {
                ++m_nDeletedSkipped;
                m_File.Skip(length);
                continue;
            }
            if (type == 0)
            {
                m_nError = UDF_ERROR_RECORD_TYPE;
                m_nBytesAfterDamage = BytesAfter(start, length, m_File.Length());
                return nullptr;
            }
            if (type >= 10 && type <= 14)
            {
                m_nError = UDF_ERROR_UNICODE;
                m_nBytesAfterDamage = BytesAfter(start, length, m_File.Length());
                return nullptr;
            }
            // Each type is finished by code made for it: the record is of exactly that type, so its
            // version check and body read are called directly.
            switch (type)
            {
            case UDF_RECORD_FEATURE:
                return FinishRecord(MakeUdfRecord<CUdfFeatureRecord>(), type, version, status, length, start,
                                    position);
            case UDF_RECORD_POINT:
                return FinishRecord(MakeUdfRecord<CUdfPointRecord>(), type, version, status, length, start,
                                    position);
            case UDF_RECORD_PROJECT:
                return FinishRecord(MakeUdfRecord<CUdfProjectRecord>(), type, version, status, length, start,
                                    position);
            case UDF_RECORD_FEATURE_END:
                return FinishRecord(MakeUdfRecord<CUdfFeatureEndRecord>(), type, version, status, length,
                                    start, position);
            case UDF_RECORD_ATTRIBUTE:
                return FinishRecord(MakeUdfRecord<CUdfAttributeRecord>(), type, version, status, length,
                                    start, position);
            case UDF_RECORD_TEXT:
                return FinishRecord(MakeUdfRecord<CUdfTextRecord>(), type, version, status, length, start,
                                    position);
            case UDF_RECORD_BLOB:
                return FinishRecord(MakeUdfRecord<CUdfBlobRecord>(), type, version, status, length, start,
                                    position);
            default:
                m_File.Skip(length); // a type this program does not know
                break;
            }
        }
    }
    catch (CFileException* e)
    {
        e->Delete();
        m_nError = UDF_ERROR_EOF;
        return nullptr;
    }
}

CUdfOwner<CUdfRecord> CUdfFile::ReadNextRecord(bool skipDeleted)
{
    if (IsOpen())
        if (const unsigned char* h = PointAhead(skipDeleted))
        {
            // A point record deleted earlier in this thread, when one is kept; TakePoint sets
            // every field but these two, which a new record has from its constructor.
            CUdfOwner<CUdfPointRecord> point(UdfRecordMemory::TakeKeptPoint());
            if (point)
            {
                point->m_nType = UDF_RECORD_POINT;
                point->m_nError = UDF_ERROR_NONE;
            }
            else
                point = MakeUdfRecord<CUdfPointRecord>();
            TakePoint(h, *point);
            return point;
        }
    LONGLONG position = 0;
    return ReadRecord(position, skipDeleted);
}

bool CUdfFile::TakePointTagAhead(CPointTag& tag, WORD& version)
{
    if (!IsOpen())
        return false;
    // The header and the blob's kind and data size.
    const unsigned char* h = m_File.Peek(kRecordHeaderSize + 8);
    if (!h || GetU32(h) != UDF_RECORD_BLOB)
        return false;
    const WORD v = GetU16(h + 4);
    const std::uint32_t length = GetU32(h + 10);
    // A deleted one (skipped or not, as the reader asks), a version the blob class does not
    // read, or a body whose block passes its length: the general read decides.
    if ((v != 1 && v != 2) || (GetU32(h + 6) & UDF_STATUS_DELETED) || length < 8)
        return false;
    const std::uint32_t kind = GetU32(h + kRecordHeaderSize);
    const std::uint32_t dataSize = GetU32(h + kRecordHeaderSize + 4);
    if ((kind != UDF_BLOB_QUALITY && kind != UDF_BLOB_QUALITY_EX && kind != UDF_BLOB_ACCURACY) ||
        dataSize > length - 8)
        return false;
    const ULONGLONG whole = kRecordHeaderSize + static_cast<ULONGLONG>(length);
    if (whole > 0xFFFFu || m_File.Position() + whole > m_File.Length())
        return false;
    h = m_File.Peek(static_cast<UINT>(whole));
    // Read into the caller's tag in place (a copy of a tag just written field by field stalls).
    if (!h || !CUdfBlobRecord::ReadPointValues(kind, h + kRecordHeaderSize + 8, dataSize, tag.m_nPointId,
                                               tag.m_fValues, tag.m_nValue))
        return false;
    tag.m_nKind = kind;
    version = v;
    m_File.Skip(whole);
    m_nError = UDF_ERROR_NONE;
    m_nBytesAfterDamage = 0;
    return true;
}

CUdfRecord* CUdfFile::ReadNextRecordReusing(bool skipDeleted, CUdfPointRecord& point,
                                            CUdfOwner<CUdfRecord>& other)
{
    other.reset();
    if (IsOpen())
        if (const unsigned char* h = PointAhead(skipDeleted))
        {
            TakePoint(h, point);
            return &point;
        }
    LONGLONG position = 0;
    other = ReadRecord(position, skipDeleted);
    return other.get();
}

bool CUdfFile::BuildRecord(CUdfRecord* record, std::uint32_t type, WORD version, DWORD status, DWORD flags,
                           std::vector<unsigned char>& bytes)
{
    const std::uint32_t size = record->GetSize(version);
    if (size == 0)
        return false;
    CUdfMemFile body;
    body.Data().reserve(kRecordHeaderSize + size);
    body.Data().resize(kRecordHeaderSize);
    body.Seek(kRecordHeaderSize, CFile::begin);
    if (!record->Write(body, flags, version) || body.GetLength() != kRecordHeaderSize + size)
        return false;
    PutRecordHeader(body.Data().data(), type, version, status, size);
    bytes.swap(body.Data());
    return true;
}

bool CUdfFile::ResumeSeen()
{
    return m_PowerNotify && m_PowerNotify->Poll() == CProjectPowerSource::PollResume;
}

bool CUdfFile::ReopenAfterResume()
{
    m_File.Abort();
    ProjectHooks::Sleep(kResumeWaitMs);
    CFileException error;
    if (!m_File.Open(m_strPath, kOpenMode, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, m_strPath);
    return true;
}

void CUdfFile::ShowWriteError(CFileException* e)
{
    wchar_t message[513] = {};
    if (e)
        e->GetErrorMessage(message, 513);
    // An operation that says its own failure takes the reason into its one message; a second
    // failed write of the same operation adds nothing to it.
    if (m_nMessageHolds > 0)
    {
        if (!m_bReasonHeld)
        {
            m_bReasonHeld = true;
            m_strHeldReason = message;
        }
        return;
    }
    CString text = ProjectHooks::Text(ProjectText::WriteErrorText);
    text += L"\n\nError:";
    text += message;
    ProjectHooks::ShowMessageBox(ProjectHooks::Text(ProjectText::WriteErrorCaption), text,
                                 MB_ICONEXCLAMATION | MB_OK);
}

CUdfOneMessage::CUdfOneMessage(CUdfFile& file) : m_File(file), m_bOutermost(file.m_nMessageHolds == 0)
{
    ++m_File.m_nMessageHolds;
}

CUdfOneMessage::~CUdfOneMessage()
{
    if (--m_File.m_nMessageHolds > 0 || !m_File.m_bReasonHeld)
        return;
    // No operation said the failure: the file's own box says it.
    m_File.m_bReasonHeld = false;
    CString text = ProjectHooks::Text(ProjectText::WriteErrorText);
    text += L"\n\nError:";
    text += m_File.m_strHeldReason;
    m_File.m_strHeldReason.Empty();
    ProjectHooks::ShowMessageBox(ProjectHooks::Text(ProjectText::WriteErrorCaption), text,
                                 MB_ICONEXCLAMATION | MB_OK);
}

CString CUdfOneMessage::Reason()
{
    if (!m_File.m_bReasonHeld)
        return CString();
    m_File.m_bReasonHeld = false;
    CString reason = L"\n\nError:" + m_File.m_strHeldReason;
    m_File.m_strHeldReason.Empty();
    return reason;
}

bool CUdfFile::AppendRecord(CUdfRecord* record, DWORD flags)
{
    if (!IsOpen() || !record)
        return false;
    if (m_pGroup && m_bGroupFailed)
        return false;
    if (!RepairBeforeWrite())
        return false;
    m_bFlushedByGroup = false;
    ULONGLONG start = 0;
    bool written = false;
    try
    {
        if (ResumeSeen())
            ReopenAfterResume();
        if (m_pGroup)
            m_pGroup->KeepLength(m_File);
        start = m_File.SeekToEnd();
        record->m_nPosition = start;
        record->AddStatusFlags(UDF_STATUS_ADDED | UDF_STATUS_ONCE_ADDED);
        std::vector<unsigned char> bytes;
        if (!BuildRecord(record, record->m_nType, record->m_nVersion, record->m_nStatus, flags, bytes))
            return false;
        for (;;)
        {
            written = true;
            m_File.Seek(static_cast<LONGLONG>(start), CFile::begin);
            m_File.Write(bytes.data(), static_cast<UINT>(bytes.size()));
            // A batch of writes (automatic flushing off) is put on the storage once, at its end.
            if (m_bAutoFlush)
                m_File.Flush();
            if (!ResumeSeen())
                break;
            // The device slept while the record was written: write it again once the storage is
            // back.
            ReopenAfterResume();
        }
        m_File.Seek(-1, CFile::current);
        unsigned char last;
        m_File.Read(&last, 1);
        return true;
    }
    catch (CFileException* e)
    {
        // Nothing of a record that did not get written whole stays in the file; should the cut
        // fail too, it is said with the failure, in one message, and the file is marked for repair.
        ++m_nMessageHolds;
        if (m_pGroup)
            m_bGroupFailed = true;
        ShowWriteError(e);
        e->Delete();
        const bool putBack = !written || !IsOpen() || TakeBackTo(start);
        --m_nMessageHolds;
        if (putBack && m_nMessageHolds == 0)
            SayHeldReason();
        return false;
    }
}

bool CUdfFile::TakeBackTo(ULONGLONG length)
{
    if (!IsOpen())
        return false;
    // Inside a group the group takes everything back at its end.
    if (m_pGroup)
        return true;
    CFileJournal journal;
    journal.KeepLength(m_File, length);
    const bool putBack = journal.Restore();
    if (!putBack)
        SayPutBackFailed();
    try
    {
        m_File.Seek(static_cast<LONGLONG>(std::min<ULONGLONG>(length, m_File.GetLength())), CFile::begin);
    }
    catch (CFileException* e)
    {
        e->Delete();
    }
    return putBack;
}

void CUdfFile::BeginGroup()
{
    // A group begun inside another is part of it: the outer group's end keeps or takes back all.
    if (m_pGroup)
    {
        ++m_nInnerGroups;
        return;
    }
    // What an earlier group put on the storage stays there: only a write of this one (which
    // clears the mark itself) leaves something to flush.
    m_pGroup = std::make_unique<CFileJournal>();
    m_bGroupFailed = false;
    // A failed write of the group is said at its end, with the way back's failure when that
    // fails too: one message.
    ++m_nMessageHolds;
}

void CUdfFile::SayPutBackFailed()
{
    if (!m_bReasonHeld)
        m_strHeldReason.Empty();
    else
        m_strHeldReason += L"\n\n";
    m_strHeldReason += CFileJournal::PutBackFailedText(m_strPath);
    m_bReasonHeld = true;
    if (m_nMessageHolds == 0)
        SayHeldReason();
}

void CUdfFile::SayHeldReason()
{
    if (!m_bReasonHeld)
        return;
    m_bReasonHeld = false;
    CString text = ProjectHooks::Text(ProjectText::WriteErrorText);
    text += L"\n\nError:";
    text += m_strHeldReason;
    m_strHeldReason.Empty();
    ProjectHooks::ShowMessageBox(ProjectHooks::Text(ProjectText::WriteErrorCaption), text,
                                 MB_ICONEXCLAMATION | MB_OK);
}

bool CUdfFile::RepairBeforeWrite()
{
    if (!CFileJournal::IsMarked(m_File.GetFilePath()))
        return true;
    // The way back of an earlier edit did not reach the disk: it is written before anything else,
    // or nothing is written.
    if (CFileJournal::RepairIfMarked(m_File))
        return true;
    if (m_pGroup)
        m_bGroupFailed = true;
    SayPutBackFailed();
    return false;
}

bool CUdfFile::EndGroup(bool ok)
{
    if (!m_pGroup)
        return ok;
    if (m_nInnerGroups > 0)
    {
        --m_nInnerGroups;
        if (!ok)
            m_bGroupFailed = true;
        return !m_bGroupFailed;
    }
    const std::unique_ptr<CFileJournal> group = std::move(m_pGroup);
    bool failed = m_bGroupFailed || !ok;
    m_bGroupFailed = false;
    // The group's writes are on the disk before their kept bytes are let go: a flush that fails
    // (said once) puts the file back as well.
    if (!failed && IsOpen() && !group->IsEmpty())
    {
        try
        {
            m_File.Flush();
            m_bFlushedByGroup = true;
        }
        catch (CFileException* e)
        {
            ShowWriteError(e);
            e->Delete();
            failed = true;
        }
    }
    bool putBack = true;
    if (failed && IsOpen() && !group->IsEmpty())
    {
        // The way back is put on the disk too; a file it did not reach whole is marked for repair.
        // Either way a batch around the group has nothing more to flush, nor a failure to say.
        putBack = group->Restore();
        m_bFlushedByGroup = true;
    }
    --m_nMessageHolds;
    if (!putBack)
        SayPutBackFailed();
    else if (m_nMessageHolds == 0)
        SayHeldReason();
    return !failed;
}

bool CUdfFile::WriteRecordHere(CUdfRecord* record, DWORD flags)
{
    if (!IsOpen() || !record)
        return false;
    // A group whose write failed makes no more writes: the failure was said once.
    if (m_pGroup && m_bGroupFailed)
        return false;
    if (!RepairBeforeWrite())
        return false;
    m_bFlushedByGroup = false;
    // The bytes the rewrite replaces are kept: by the group, or here, so that a write that fails
    // part way is taken back.
    CFileJournal single;
    CFileJournal& journal = m_pGroup ? *m_pGroup : single;
    try
    {
        const ULONGLONG start = m_File.GetPosition();
        unsigned char h[kRecordHeaderSize];
        if (m_File.Read(h, kRecordHeaderSize) != kRecordHeaderSize)
            AfxThrowFileException(CFileException::endOfFile, ERROR_HANDLE_EOF, m_strPath);
        const std::uint32_t storedType = GetU32(h);
        const WORD storedVersion = GetU16(h + 4);
        const std::uint32_t storedLength = GetU32(h + 10);
        if (storedType != record->m_nType || storedVersion > record->m_nVersion)
            return false;
        // The new body must take exactly the place of the stored one, or it would overwrite the
        // record that follows.
        if (storedVersion == 0 || record->GetSize(storedVersion) != storedLength)
            return false;
        m_File.Seek(static_cast<LONGLONG>(start), CFile::begin);
        record->AddStatusFlags(flags);
        std::vector<unsigned char> bytes;
        if (!BuildRecord(record, record->m_nType, storedVersion, record->m_nStatus, 0, bytes))
            return false;
        journal.Keep(m_File, start, bytes.size());
        for (;;)
        {
            m_File.Seek(static_cast<LONGLONG>(start), CFile::begin);
            m_File.Write(bytes.data(), static_cast<UINT>(bytes.size()));
            if (m_bAutoFlush)
                m_File.Flush();
            if (!ResumeSeen())
                return true;
            ReopenAfterResume();
        }
    }
    catch (CFileException* e)
    {
        if (m_pGroup)
            m_bGroupFailed = true;
        // A rewrite alone is taken back at once; should that fail too, it is said with it, in one
        // message.
        ++m_nMessageHolds;
        ShowWriteError(e);
        e->Delete();
        const bool putBack = m_pGroup || !IsOpen() || single.Restore();
        --m_nMessageHolds;
        if (!putBack)
            SayPutBackFailed();
        else if (m_nMessageHolds == 0)
            SayHeldReason();
        return false;
    }
}

bool CUdfFile::RewriteRecordAt(CUdfRecord* record, LONGLONG offset)
{
    if (!IsOpen() || !record)
        return false;
    if (!Seek(offset))
        return false;
    return WriteRecordHere(record, UDF_STATUS_ADDED);
}

bool CUdfFile::UpdateRecordStatus(CUdfRecord* record, DWORD flags, bool fromCurrent)
{
    if (!IsOpen() || !record)
        return false;
    // The record read or appended last keeps its place in the file: when the record standing
    // there is still this one, it is rewritten without a search (which reads the file from the
    // first record, at a cost that grows with the project).
    if (record->m_nPosition >= m_nFirstRecord && Seek(static_cast<LONGLONG>(record->m_nPosition)))
    {
        LONGLONG position = -1;
        const CUdfOwner<CUdfRecord> stored = ReadRecord(position, false);
        if (stored && position == static_cast<LONGLONG>(record->m_nPosition) && record->Equals(*stored))
        {
            if (!Seek(position) || !WriteRecordHere(record, flags))
                return false;
            return Seek(position);
        }
    }
    for (;;)
    {
        if (!fromCurrent && !SeekFirstRecord())
            return false;
        LONGLONG found = -1;
        for (;;)
        {
            LONGLONG position = 0;
            const CUdfOwner<CUdfRecord> stored = ReadRecord(position, false);
            if (!stored)
                break;
            if (record->Equals(*stored))
            {
                found = position;
                break;
            }
        }
        if (found >= 0)
        {
            if (!Seek(found) || !WriteRecordHere(record, flags))
                return false;
            return Seek(found);
        }
        if (!fromCurrent)
            return false;
        fromCurrent = false; // search once more from the first record
    }
}

bool CUdfFile::DeleteRecordAt(LONGLONG offset, std::uint32_t type)
{
    if (!Seek(offset))
        return false;
    LONGLONG position = 0;
    const CUdfOwner<CUdfRecord> record = ReadRecord(position, true);
    if (!record)
        return false;
    // A record already deleted is passed over by the read; the record found after it is not the
    // one asked for and stays as it is.
    if (position != offset || (type != 0 && record->m_nType != type))
        return false;
    bool ok = Seek(position);
    if (ok)
    {
        record->Delete();
        ok = WriteRecordHere(record.get(), UDF_STATUS_USER_DELETED);
    }
    return ok;
}

bool CUdfFile::Flush()
{
    if (!IsOpen())
        return false;
    if (m_bFlushedByGroup)
        return true;
    try
    {
        m_File.Flush();
        return true;
    }
    catch (CFileException* e)
    {
        // Inside a group the writes that did not reach the storage are taken back at its end.
        if (m_pGroup)
            m_bGroupFailed = true;
        ShowWriteError(e);
        e->Delete();
        return false;
    }
}

bool CUdfFile::CopyRecordsTo(LPCTSTR path, int level)
{
    if (!IsOpen() || !path)
        return false;
    if (level != 1 && level != 2)
        level = 2;
    CFile target;
    try
    {
        m_File.Flush();
        if (!target.Open(path, kCopyMode))
            return false;
        // The file header and the application header as they stand in the source.
        unsigned char header[48];
        m_File.Seek(0, CFile::begin);
        if (m_File.Read(header, sizeof header) != sizeof header)
        {
            m_nError = UDF_ERROR_EOF;
            target.Abort();
            return false;
        }
        const ULONGLONG first = 48ull + GetU32(header + 44);
        if (first > m_File.GetLength())
        {
            m_nError = UDF_ERROR_UDF_HEADER;
            target.Abort();
            return false;
        }
        target.Write(header, sizeof header);
        std::vector<unsigned char> appHeader(static_cast<size_t>(first - 48));
        if (!appHeader.empty())
        {
            if (m_File.Read(appHeader.data(), static_cast<UINT>(appHeader.size())) != appHeader.size())
            {
                m_nError = UDF_ERROR_EOF;
                target.Abort();
                return false;
            }
            target.Write(appHeader.data(), static_cast<UINT>(appHeader.size()));
        }
        m_nError = UDF_ERROR_NONE;
        std::vector<unsigned char> bytes;
        while (m_nError == UDF_ERROR_NONE)
        {
            const CUdfOwner<CUdfRecord> record = ReadNextRecord(true);
            if (!record)
                break;
            // Header, length and body all in the record's own version, so that every copied
            // record reads back whole and nothing is lost to an older layout.
            const bool built =
                BuildRecord(record.get(), record->m_nType, record->m_nVersion, record->m_nStatus, 0, bytes);
            if (!built)
            {
                m_nError = record->GetError() ? record->GetError() : UDF_ERROR_BAD_RECORD;
                target.Abort();
                return false;
            }
            target.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        }
        target.Close();
    }
    catch (CFileException* e)
    {
        e->Delete();
        target.Abort();
        return false;
    }
    (void)level;
    return m_nError == UDF_ERROR_NORMAL_EOF;
}

bool CUdfFile::RecoverTo(LPCTSTR sourcePath, LPCTSTR path, int level)
{
    if (!sourcePath || !path)
        return false;
    // The file was open for reading only: nothing of it is lost when its close fails.
    static_cast<void>(Close());
    if (!m_File.Open(sourcePath, kRecoverMode))
        return false;
    m_strPath = sourcePath;
    ProjectHooks::WaitCursor(true);
    const bool ok = CopyRecordsTo(path, level);
    ProjectHooks::WaitCursor(false);
    return ok;
}

bool CUdfFile::CopyFileTo(LPCTSTR path)
{
    if (!IsOpen() || !path)
        return false;
    CFile target;
    try
    {
        m_File.Flush();
        m_File.Seek(0, CFile::begin);
        if (!target.Open(path, kByteCopyMode))
            return false;
        unsigned char chunk[4096];
        for (;;)
        {
            const UINT got = m_File.Read(chunk, sizeof chunk);
            if (got == 0)
                break;
            target.Write(chunk, got);
        }
        target.Flush();
        const ULONGLONG copied = target.GetLength();
        target.Close();
        if (copied >= m_File.GetLength())
            return true;
        CFile::Remove(path);
        return false;
    }
    catch (CFileException* e)
    {
        e->Delete();
        target.Abort();
        try
        {
            CFile::Remove(path);
        }
        catch (CFileException* e2)
        {
            e2->Delete();
        }
        return false;
    }
}
