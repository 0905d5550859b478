#include "project/CUdfRecord.h"

#include "core/CFile.h"
#include "project/CUdfPointRecord.h"
#include "project/UdfText.h"

#include <algorithm>
#include <mutex>
#include <sys/mman.h>
#include <tuple>
#include <utility>
#include <new>
#include <typeinfo>
#include <vector>

namespace UdfRecordMemory
{
constinit thread_local KeptBlocks t_kept{};
constinit std::atomic<char*> g_poolBegin{nullptr};
constinit std::atomic<char*> g_poolEnd{nullptr};

namespace
{
constexpr std::size_t kChunk = std::size_t(2) << 20;      // one huge page
constexpr std::size_t kPoolBytes = std::size_t(64) << 30; // address space only, taken as used

// The pool's shared state: the next chunk not yet handed out, the unused ends of the chunks of
// ended threads, and the blocks ended threads gave back, by size class.
struct Pool
{
    std::mutex lock;
    std::atomic<char*> next{nullptr};
    std::vector<std::pair<char*, char*>> rests;
    FreeBlock* spare[kSizes] = {};
    std::atomic<bool> hasSpare[kSizes] = {}; // spare[c] is not empty, read without the lock
};
Pool& ThePool()
{
    static Pool* pool = new Pool; // never destroyed: threads may give blocks back at any time
    return *pool;
}

// Reserves the pool's address range on first use; false when it could not be reserved.
bool ReservePool()
{
    static const bool reserved = []
    {
        void* p = ::mmap(nullptr, kPoolBytes + kChunk, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED)
            return false;
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        char* begin = reinterpret_cast<char*>((at + kChunk - 1) & ~(kChunk - 1));
        ::madvise(begin, kPoolBytes, MADV_HUGEPAGE); // a hint: without it, pages are 4 KB
        ThePool().next.store(begin, std::memory_order_relaxed);
        g_poolEnd.store(begin + kPoolBytes, std::memory_order_relaxed);
        g_poolBegin.store(begin, std::memory_order_release);
        return true;
    }();
    return reserved;
}

// Gives the thread a new stretch of pool to carve from; false when the pool has none.
bool NewCarve()
{
    if (!ReservePool())
        return false;
    Pool& pool = ThePool();
    {
        std::lock_guard<std::mutex> hold(pool.lock);
        if (!pool.rests.empty())
        {
            std::tie(t_kept.carve, t_kept.carveEnd) = pool.rests.back();
            pool.rests.pop_back();
            return true;
        }
    }
    char* chunk = pool.next.fetch_add(kChunk, std::memory_order_relaxed);
    if (chunk + kChunk > g_poolEnd.load(std::memory_order_relaxed))
        return false;
    t_kept.carve = chunk;
    t_kept.carveEnd = chunk + kChunk;
    return true;
}

struct KeptBlocksRelease
{
    ~KeptBlocksRelease()
    {
        t_kept.closed = true;
        for (std::size_t i = 0; i < kSizes; ++i)
            while (FreeBlock* b = t_kept.head[i])
            {
                t_kept.head[i] = b->next;
                Release(b, i);
            }
        t_kept.bytes = 0;
        if (t_kept.carve != t_kept.carveEnd)
        {
            Pool& pool = ThePool();
            std::lock_guard<std::mutex> hold(pool.lock);
            pool.rests.emplace_back(t_kept.carve, t_kept.carveEnd);
        }
        t_kept.carve = t_kept.carveEnd = nullptr;
    }
};
thread_local KeptBlocksRelease t_keptRelease;
} // namespace

void* TakeNew(std::size_t c)
{
    const std::size_t bytes = c * kStep;
    Pool& pool = ThePool();
    if (pool.hasSpare[c].load(std::memory_order_relaxed))
    {
        std::lock_guard<std::mutex> hold(pool.lock);
        if (FreeBlock* b = pool.spare[c])
        {
            pool.spare[c] = b->next;
            pool.hasSpare[c].store(b->next != nullptr, std::memory_order_relaxed);
            return b;
        }
    }
    if (!t_kept.closed && (static_cast<std::size_t>(t_kept.carveEnd - t_kept.carve) >= bytes || NewCarve()))
    {
        if (!t_kept.releaseArranged)
        {
            RegisterRelease(); // hands the chunk's unused end on when the thread ends
            t_kept.releaseArranged = true;
        }
        void* b = t_kept.carve;
        t_kept.carve += bytes;
        return b;
    }
    return ::operator new(bytes);
}

void Release(void* p, std::size_t c) noexcept
{
    if (!FromPool(p))
    {
        ::operator delete(p);
        return;
    }
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> hold(pool.lock);
    auto* b = static_cast<FreeBlock*>(p);
    b->next = pool.spare[c];
    pool.spare[c] = b;
    pool.hasSpare[c].store(true, std::memory_order_relaxed);
}

void RegisterRelease() noexcept
{
    (void)&t_keptRelease; // its first use in the thread arranges its destruction
}

constinit thread_local KeptPoints t_points{};

namespace
{
// Destroys the kept point records when the thread ends; their memory is given back for good, as
// the kept blocks may already have been.
struct KeptPointsRelease
{
    ~KeptPointsRelease()
    {
        t_points.closed = true;
        while (t_points.count)
        {
            CUdfPointRecord* p = t_points.item[--t_points.count];
            p->~CUdfPointRecord();
            Release(p, SizeClass(sizeof(CUdfPointRecord)));
        }
        delete[] t_points.item;
        t_points.item = nullptr;
        t_points.capacity = 0;
    }
};
thread_local KeptPointsRelease t_pointsRelease;

// Makes room for more kept point records; false at the bound or without memory.
bool GrowKeptPoints() noexcept
{
    if (t_points.capacity >= kKeptPoints)
        return false;
    (void)&t_pointsRelease; // its first use in the thread arranges its destruction
    const std::size_t capacity =
        std::min<std::size_t>(t_points.capacity ? 2 * t_points.capacity : 1024, kKeptPoints);
    auto** items = new (std::nothrow) CUdfPointRecord*[capacity];
    if (!items)
        return false;
    std::copy_n(t_points.item, t_points.count, items);
    delete[] t_points.item;
    t_points.item = items;
    t_points.capacity = capacity;
    return true;
}
} // namespace

bool KeepPoint(CUdfPointRecord* p) noexcept
{
    if (!kKeepBlocks || t_points.closed || (t_points.count == t_points.capacity && !GrowKeptPoints()))
        return false;
    // A long name (set by the program, never read from a file) is not kept with the record.
    if (p->m_strName.Str().capacity() > UdfText::Detail::kKeptTextCapacity)
        p->m_strName = CString();
    t_points.item[t_points.count++] = p;
    return true;
}
} // namespace UdfRecordMemory

void CUdfRecord::operator delete(CUdfRecord* p, std::destroying_delete_t, std::size_t size) noexcept
{
    if (!p)
        return;
    // Only records of exactly the point class are kept: the reader sets every field of those.
    // The type's identity is compared by address, which can only miss a record to keep.
    if (size == sizeof(CUdfPointRecord) && &typeid(*p) == &typeid(CUdfPointRecord) &&
        UdfRecordMemory::KeepPoint(static_cast<CUdfPointRecord*>(p)))
        return;
    p->~CUdfRecord();
    UdfRecordMemory::Give(p, size);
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
