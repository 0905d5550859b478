#include "project/CUdfRecord.h"

#include "core/CFile.h"

bool CUdfRecord::Equals(const CUdfRecord&) const
{
    return false;
}

DWORD CUdfRecord::ExpandStatus(DWORD s)
{
    if (s & UDF_STATUS_ONCE_REWRITTEN)
        s |= UDF_STATUS_REWRITTEN;
    if (s & UDF_STATUS_ONCE_ADDED)
        s |= UDF_STATUS_ADDED;
    if (s & UDF_STATUS_ONCE_MOVED)
        s |= UDF_STATUS_MOVED;
    if (s & UDF_STATUS_ONCE_CHANGED)
        s |= UDF_STATUS_CHANGED;
    if (s & UDF_STATUS_ONCE_MOVED_CHANGED)
        s |= UDF_STATUS_MOVED_CHANGED;
    return s;
}

DWORD CUdfRecord::NormaliseStatus(DWORD s)
{
    if (s == 0xFFFFFFFFu)
        return s;
    if (s != 0 && s <= 0x80 && (s & (s - 1)) == 0)
        return s; // a single mark alone
    constexpr DWORD kMarks =
        UDF_STATUS_REWRITTEN | UDF_STATUS_CHANGED | UDF_STATUS_MOVED | UDF_STATUS_MOVED_CHANGED;
    if ((s & UDF_STATUS_UNDELETED) && (s & UDF_STATUS_USER_DELETED) && !(s & UDF_STATUS_DELETED))
        s &= ~(UDF_STATUS_UNDELETED | UDF_STATUS_USER_DELETED); // a delete undone
    if ((s & UDF_STATUS_DELETED) && (s & UDF_STATUS_UNDELETED))
        s &= ~UDF_STATUS_UNDELETED; // deleted again after a restore
    if ((s & UDF_STATUS_DELETED) && (s & UDF_STATUS_ADDED))
        return UDF_STATUS_DELETED; // an added record deleted leaves nothing to remember
    const bool marked = (s & kMarks) != 0;
    if ((s & UDF_STATUS_ADDED) && marked)
        return (s & ~kMarks) | UDF_STATUS_ONCE_ADDED;
    if (s & UDF_STATUS_USER_DELETED)
        return marked ? (s & ~kMarks) : s;
    if ((s & UDF_STATUS_CHANGED) && (s & UDF_STATUS_MOVED))
        return (s & ~(UDF_STATUS_CHANGED | UDF_STATUS_MOVED)) | UDF_STATUS_MOVED_CHANGED |
               UDF_STATUS_ONCE_MOVED_CHANGED;
    return s;
}

void CUdfRecord::AddStatusFlags(DWORD flags)
{
    m_nStatus = NormaliseStatus(ExpandStatus(m_nStatus) | flags);
}

void CUdfRecord::Delete()
{
    if (!(m_nStatus & UDF_STATUS_DELETED))
        m_nStatus |= UDF_STATUS_USER_DELETED;
    m_nStatus |= UDF_STATUS_DELETED;
    m_nStatus = NormaliseStatus(m_nStatus);
}

void CUdfRecord::Undelete()
{
    if (m_nStatus & UDF_STATUS_DELETED)
        m_nStatus |= UDF_STATUS_UNDELETED;
    m_nStatus &= ~UDF_STATUS_DELETED;
    m_nStatus = NormaliseStatus(ExpandStatus(m_nStatus));
}

WORD CUdfRecord::WriteVersion(WORD requested) const
{
    const WORD v = requested ? requested : m_nVersion;
    int level = 0;
    if (v > m_nVersion || !IsSupportedVersion(v, level))
        return 0;
    return v;
}

bool CUdfRecord::ReadBody(CFile& file, void* buffer, std::uint32_t n)
{
    try
    {
        if (file.Read(buffer, n) == n)
            return true;
    }
    catch (CFileException* e)
    {
        e->Delete();
    }
    m_nError = 2;
    return false;
}

bool CUdfRecord::WriteBody(CFile& file, const void* buffer, std::uint32_t n)
{
    try
    {
        file.Write(buffer, n);
        return true;
    }
    catch (CFileException* e)
    {
        e->Delete();
        return false;
    }
}
