#include "project/CUdfRecord.h"

#include "core/CFile.h"

#include <new>
#include <vector>

namespace
{
// Freed records' blocks, kept per thread by size in steps of 16 bytes, up to a bound on the bytes
// kept: closing a project frees its records, and opening the next one takes them back without
// asking the allocator for each, which at this count costs more than reading the records. Under
// the address sanitizer every record gets fresh memory, so that a use after free is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepBlocks = false;
#else
constexpr bool kKeepBlocks = true;
#endif
constexpr std::size_t kStep = 16;
constexpr std::size_t kSizes = 64; // blocks up to 1 KB
constexpr std::size_t kKeptBytes = std::size_t(64) << 20;

struct FreeBlock
{
    FreeBlock* next;
};

// Trivially destructible, so that it stays usable while the thread's other objects are destroyed;
// "closed" turns keeping off once the blocks were given back.
struct KeptBlocks
{
    FreeBlock* head[kSizes];
    std::size_t bytes;
    bool closed;
};
thread_local KeptBlocks t_kept;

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
    }
};
thread_local KeptBlocksRelease t_keptRelease;

std::size_t SizeClass(std::size_t size)
{
    return (size + kStep - 1) / kStep; // 1 .. ; 0 is never asked for
}
} // namespace

void* CUdfRecord::operator new(std::size_t size)
{
    const std::size_t c = SizeClass(size);
    if (!kKeepBlocks || c >= kSizes)
        return ::operator new(size);
    if (FreeBlock* b = t_kept.head[c])
    {
        t_kept.head[c] = b->next;
        t_kept.bytes -= c * kStep;
        return b;
    }
    return ::operator new(c* kStep);
}

void CUdfRecord::operator delete(void* p, std::size_t size) noexcept
{
    if (!p)
        return;
    const std::size_t c = SizeClass(size);
    if (!kKeepBlocks || c >= kSizes)
    {
        ::operator delete(p);
        return;
    }
    if (t_kept.closed || t_kept.bytes + c * kStep > kKeptBytes)
    {
        ::operator delete(p);
        return;
    }
    if (!t_kept.head[c])
        (void)&t_keptRelease; // gives the kept blocks back when the thread ends
    auto* b = static_cast<FreeBlock*>(p);
    b->next = t_kept.head[c];
    t_kept.head[c] = b;
    t_kept.bytes += c * kStep;
}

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
