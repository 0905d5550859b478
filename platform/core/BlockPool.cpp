#include "core/BlockPool.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <tuple>
#include <utility>
#include <vector>

namespace BlockPool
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

} // namespace BlockPool
