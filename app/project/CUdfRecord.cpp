#include "project/CUdfRecord.h"

#include "core/CFile.h"

#include <new>
#include <vector>

namespace UdfRecordMemory
{
constinit thread_local KeptBlocks t_kept{};

namespace
{
struct KeptBlocksRelease
{
    ~KeptBlocksRelease()
    {
        t_kept.closed = true;
        for (std::size_t i = 0; i < kSizes; ++i)
            while (FreeBlock* b = t_kept.head[i])
            {
                t_kept.head[i] = b->next;
                ::operator delete(b);
            }
        t_kept.bytes = 0;
    }
};
thread_local KeptBlocksRelease t_keptRelease;
} // namespace

void RegisterRelease() noexcept
{
    (void)&t_keptRelease; // its first use in the thread arranges its destruction
}
} // namespace UdfRecordMemory

bool CUdfRecord::Equals(const CUdfRecord&) const
{
    return false;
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

bool CUdfRecord::ReadFields(const unsigned char*)
{
    m_nError = UDF_ERROR_BAD_RECORD;
    return false;
}

bool CUdfRecord::Read(CFile& file)
{
    const std::uint32_t size = GetFixedBodySize();
    if (size == 0)
    {
        m_nError = UDF_ERROR_VERSION;
        return false;
    }
    unsigned char local[2048];
    std::vector<unsigned char> large;
    unsigned char* b = local;
    if (size > sizeof local)
    {
        large.resize(size);
        b = large.data();
    }
    return ReadBody(file, b, size) && ReadFields(b);
}
