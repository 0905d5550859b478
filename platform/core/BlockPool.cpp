#include "core/BlockPool.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
                ReleaseRaw(b, i);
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

void ReleaseRaw(void* p, std::size_t c) noexcept
{
    if (!FromPool(p))
    {
        // A checked block's mark goes: the allocator may hand the memory out again as a new block.
        if constexpr (kCheckBlocks)
            std::memset(static_cast<char*>(p) + sizeof(std::uint64_t), 0, sizeof(std::uint32_t));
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

// Checked blocks. The header of a block in use holds the size it was taken for, the mark kInUse
// and its size class; a block given back holds the mark kGivenBack and is poison from the end of
// its header on (the first word of the header links the kept blocks).
namespace
{
constexpr std::uint32_t kInUse = 0x5E1FB10Cu;
constexpr std::uint32_t kGivenBack = 0xF4EEB10Cu;
constexpr unsigned char kCanary = 0xCA;
constexpr unsigned char kPoison = 0xDD;

struct Header
{
    std::uint64_t size; // the size taken for; while given back, the link of the kept blocks
    std::uint32_t mark;
    std::uint32_t sizeClass;
};
static_assert(sizeof(Header) == kGuard);

Header* HeaderOf(void* raw)
{
    return static_cast<Header*>(raw);
}

[[noreturn]] void Fault(const void* p, std::size_t size, const char* what)
{
    std::fprintf(stderr, "block pool: the block at %p (%zu bytes) %s\n", p, size, what);
    std::fflush(stderr);
    std::abort();
}

// The first byte from..to that is not value, or to.
const unsigned char* FirstOther(const unsigned char* from, const unsigned char* to, unsigned char value)
{
    while (from < to && *from == value)
        ++from;
    return from;
}

// The raw block and the checks of a block that Take gave and that comes back now.
char* CheckedRawOf(void* p, std::size_t size, bool sizeKnown)
{
    char* raw = static_cast<char*>(p) - kGuard;
    Header* h = HeaderOf(raw);
    if (h->mark == kGivenBack)
        Fault(p, size, "was given back twice");
    if (h->mark != kInUse)
        Fault(p, size, "was not taken from the block pool, or the bytes before it were overwritten");
    if (sizeKnown && h->size != size)
    {
        char what[96];
        std::snprintf(what, sizeof what, "was taken for %llu bytes but given back as %zu",
                      static_cast<unsigned long long>(h->size), size);
        Fault(p, size, what);
    }
    const auto* end = reinterpret_cast<const unsigned char*>(raw) + h->sizeClass * kStep;
    const auto* canary = reinterpret_cast<const unsigned char*>(p) + h->size;
    if (FirstOther(canary, end, kCanary) != end)
        Fault(p, h->size, "was written past its end");
    return raw;
}

// Poisons a block that is given back.
void Poison(char* raw)
{
    Header* h = HeaderOf(raw);
    std::memset(raw + kGuard, kPoison, h->sizeClass * kStep - kGuard);
    h->mark = kGivenBack;
}

// Gives a checked raw block back for good.
void ReleaseChecked(char* raw) noexcept
{
    const std::size_t c = HeaderOf(raw)->sizeClass;
    if (c >= kSizes)
    {
        HeaderOf(raw)->mark = 0; // the allocator may hand the memory out again as anything
        ::operator delete(raw);
        return;
    }
    ReleaseRaw(raw, c);
}
} // namespace

void* CheckedTake(std::size_t size)
{
    const std::size_t c = SizeClass(size + 2 * kGuard);
    char* raw;
    if (c >= kSizes)
        raw = static_cast<char*>(::operator new(c* kStep));
    else
    {
        raw = static_cast<char*>(TakeRaw(c));
        // A block kept since it was given back (by this thread or one that ended) is poison
        // throughout; a new one has never been marked.
        if (HeaderOf(raw)->mark == kGivenBack)
        {
            if (HeaderOf(raw)->sizeClass != c)
                Fault(raw + kGuard, size, "was given back with another size class than it is kept for");
            const auto* from = reinterpret_cast<const unsigned char*>(raw) + kGuard;
            const auto* end = reinterpret_cast<const unsigned char*>(raw) + c * kStep;
            if (const unsigned char* at = FirstOther(from, end, kPoison); at != end)
            {
                char what[96];
                std::snprintf(what, sizeof what, "was written at byte %td after it was given back",
                              at - from);
                Fault(raw + kGuard, size, what);
            }
        }
    }
    Header* h = HeaderOf(raw);
    h->size = size;
    h->mark = kInUse;
    h->sizeClass = static_cast<std::uint32_t>(c);
    std::memset(raw + kGuard + size, kCanary, c * kStep - kGuard - size);
    return raw + kGuard;
}

void CheckedGive(void* p, std::size_t size) noexcept
{
    char* raw = CheckedRawOf(p, size, true);
    Poison(raw);
    const std::size_t c = HeaderOf(raw)->sizeClass;
    if (c >= kSizes)
        ReleaseChecked(raw);
    else
        GiveRaw(raw, c);
}

void CheckedRelease(void* p) noexcept
{
    char* raw = CheckedRawOf(p, 0, false);
    Poison(raw);
    ReleaseChecked(raw);
}

} // namespace BlockPool
