// Memory for small objects made and freed by the hundred thousand: a project's records and the
// nodes of the lists and indexes that hold them. Opening a project makes them all at once and
// closing it frees them all; the next project takes them back.
//
// A freed block is kept by the thread for the next block of its size class (steps of 16 bytes,
// up to 1 KB), instead of going back to the allocator, up to a bound on the bytes kept. New blocks
// come from a pool: one address range reserved once per process and handed out in chunks of 2 MB
// marked for huge pages, each thread carving its blocks from a chunk of its own. From the
// allocator each new 4 KB page of such blocks costs a page fault, which made the first open of a
// project in a process far slower than later ones. Pool blocks never go back to the allocator: a
// thread keeps them, and those of an ended thread are kept for all threads. Where the range
// cannot be reserved (or is used up), blocks come from the allocator.
//
// Under the address sanitizer every block is fresh memory from the allocator and is freed at once,
// so that a use after free is still caught.
//
// Built with ORVA_BLOCK_CHECKS (the ThreadSanitizer build does), the kept blocks are checked
// instead: each block carries a header (the size it was taken for and whether it is in use) and
// canary bytes after the object; a block given back is filled with a poison pattern. Giving a
// block back twice, with another size than it was taken for, or with its canary overwritten, and
// taking back a kept block whose poison was written to (a use after free), stop the program with
// a message on stderr.
#pragma once

#include <atomic>
#include <cstddef>

// GCC names the address sanitizer with a macro, clang as a feature.
#if defined(__SANITIZE_ADDRESS__)
#define ORVA_BLOCKS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVA_BLOCKS_UNDER_ASAN 1
#endif
#endif

namespace BlockPool
{
#if defined(ORVA_BLOCKS_UNDER_ASAN)
constexpr bool kKeepBlocks = false;
#else
constexpr bool kKeepBlocks = true;
#endif
#if defined(ORVA_BLOCK_CHECKS) && !defined(ORVA_BLOCKS_UNDER_ASAN)
constexpr bool kCheckBlocks = true;
#else
constexpr bool kCheckBlocks = false;
#endif
constexpr std::size_t kStep = 16;
// Checked blocks: the header before the object, and at least this many canary bytes after it.
constexpr std::size_t kGuard = 16;
constexpr std::size_t kSizes = 64;                         // blocks up to 1 KB
constexpr std::size_t kKeptBytes = std::size_t(512) << 20; // of allocator blocks kept per thread

struct FreeBlock
{
    FreeBlock* next;
};

// Trivially destructible, so that it stays usable while the thread's other objects are destroyed;
// "closed" turns keeping off once the blocks were given back.
struct KeptBlocks
{
    FreeBlock* head[kSizes];
    std::size_t bytes; // of the kept blocks that came from the allocator
    bool closed;
    bool releaseArranged; // RegisterRelease was called in this thread
    char* carve;          // the rest of the thread's current pool chunk
    char* carveEnd;
};
// Reached at a fixed offset from the thread pointer: the library is loaded with the program.
extern constinit thread_local KeptBlocks t_kept __attribute__((tls_model("initial-exec")));
// Arranges for the thread's kept blocks to be given back when it ends.
void RegisterRelease() noexcept;

extern constinit std::atomic<char*> g_poolBegin;
extern constinit std::atomic<char*> g_poolEnd;
inline bool FromPool(const void* p) noexcept
{
    const char* c = static_cast<const char*>(p);
    return c >= g_poolBegin.load(std::memory_order_relaxed) && c < g_poolEnd.load(std::memory_order_relaxed);
}
// A new block of size class c (below kSizes): a block an ended thread left, else carved from the
// pool, else from the allocator (which may throw std::bad_alloc).
void* TakeNew(std::size_t c);
// Gives a raw block of size class c back for good (its thread ends or keeps no more): to the
// allocator, or to the blocks kept for all threads when it came from the pool.
void ReleaseRaw(void* p, std::size_t c) noexcept;
// The checked forms of Take, Give and Release (ORVA_BLOCK_CHECKS).
void* CheckedTake(std::size_t size);
void CheckedGive(void* p, std::size_t size) noexcept;
void CheckedRelease(void* p) noexcept;

inline std::size_t SizeClass(std::size_t size)
{
    return (size + kStep - 1) / kStep; // 1 .. ; 0 is never asked for
}

// A raw block of size class c (below kSizes): a kept one when the thread has one.
inline void* TakeRaw(std::size_t c)
{
    if (FreeBlock* b = t_kept.head[c])
    {
        t_kept.head[c] = b->next;
        if (!FromPool(b))
            t_kept.bytes -= c * kStep;
        return b;
    }
    return TakeNew(c);
}

// Keeps a raw block of size class c (below kSizes) for the thread, or gives it back for good.
inline void GiveRaw(void* p, std::size_t c) noexcept
{
    const bool pooled = FromPool(p);
    if (t_kept.closed || (!pooled && t_kept.bytes + c * kStep > kKeptBytes))
    {
        ReleaseRaw(p, c);
        return;
    }
    if (!t_kept.releaseArranged)
    {
        RegisterRelease(); // gives the kept blocks back when the thread ends
        t_kept.releaseArranged = true;
    }
    auto* b = static_cast<FreeBlock*>(p);
    b->next = t_kept.head[c];
    t_kept.head[c] = b;
    if (!pooled)
        t_kept.bytes += c * kStep;
}

// A block of at least size bytes, aligned for any object of that size: a kept one of its size
// class when the thread has one. Throws std::bad_alloc without memory.
inline void* Take(std::size_t size)
{
    if constexpr (kCheckBlocks)
        return CheckedTake(size);
    const std::size_t c = SizeClass(size);
    if (!kKeepBlocks || c >= kSizes)
        return ::operator new(size);
    return TakeRaw(c);
}

// Gives back a block Take gave for that size: kept for the thread, or freed.
inline void Give(void* p, std::size_t size) noexcept
{
    if (!p)
        return;
    if constexpr (kCheckBlocks)
    {
        CheckedGive(p, size);
        return;
    }
    const std::size_t c = SizeClass(size);
    if (!kKeepBlocks || c >= kSizes)
    {
        ::operator delete(p);
        return;
    }
    GiveRaw(p, c);
}

// Gives a block Take gave for a size of class c back for good, not to be kept by the thread.
inline void Release(void* p, std::size_t c) noexcept
{
    if constexpr (kCheckBlocks)
        CheckedRelease(p);
    else
        ReleaseRaw(p, c);
}
} // namespace BlockPool
