/*
 * Holds the slow paths behind the inline text reader: growing a thread's stacks of kept strings,
 * giving them back when the thread ends, and preparing heap memory ahead of a long read. The kept
 * strings are thread-local, so they need no lock. The memory preparation is compiled only for
 * glibc without the address or thread sanitizer; elsewhere it does nothing.
 */
#include "project/UdfText.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#include <sys/mman.h>
#include <unistd.h>
#define ORVA_TEXT_MEMORY_AHEAD 1
#endif

namespace UdfText::Detail
{
constinit thread_local KeptTexts t_texts{};

namespace
{
struct KeptTextsRelease
{
    ~KeptTextsRelease()
    {
        // Set first, and the capacities are zeroed below, so a string freed later in the thread's
        // shutdown finds no room and GrowKeptTexts refuses to make any.
        t_texts.closed = true;
        for (KeptTextStack& stack : t_texts.stack)
        {
            while (stack.count)
                std::destroy_at(stack.At(--stack.count));
            delete[] stack.slot;
            stack.slot = nullptr;
            stack.capacity = 0;
        }
    }
};
thread_local KeptTextsRelease t_textsRelease;
} // namespace

bool GrowKeptTexts(unsigned cls)
{
    (void)&t_textsRelease; // its first use in the thread arranges its destruction
    KeptTextStack& stack = t_texts.stack[cls];
    if (t_texts.closed || stack.capacity >= MaxKept(cls))
        return false;
    // Doubles from 64 (64, 128, 256 and so on) up to the class's bound.
    const unsigned capacity = std::min(stack.capacity == 0 ? 64u : stack.capacity * 2u, MaxKept(cls));
    auto* slots = new (std::nothrow) KeptTextSlot[capacity];
    if (!slots)
        return false;
    // Slots are raw bytes, so each live string is moved and its old object destroyed by hand
    // before the array is deleted.
    for (unsigned i = 0; i < stack.count; ++i)
    {
        CString* old = stack.At(i);
        ::new (static_cast<void*>(slots[i].bytes)) CString(std::move(*old));
        std::destroy_at(old);
    }
    delete[] stack.slot;
    stack.slot = slots;
    stack.capacity = capacity;
    return true;
}
} // namespace UdfText::Detail

namespace UdfText
{
#ifdef ORVA_TEXT_MEMORY_AHEAD
namespace
{
constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kAhead = std::size_t(16) << 20; // memory prepared at a time
constexpr std::uint64_t kLeastFile = std::uint64_t(8) << 20;

std::uintptr_t HeapEnd()
{
    return reinterpret_cast<std::uintptr_t>(::sbrk(0));
}

// Prepares the heap's next kAhead bytes (see TextMemoryAhead); the heap's end after, or 0 when the
// allocator gave no heap memory.
std::uintptr_t PrepareAhead()
{
    // A block mapped on its own normally lies above the heap's end and fails this test.
    auto inHeap = [](void* p) { return p && reinterpret_cast<std::uintptr_t>(p) + kAhead <= HeapEnd(); };
    void* block = std::malloc(kAhead);
    if (block && !inHeap(block))
    {
        std::free(block); // mapped on its own: freeing it raises the bound, and the next comes from the heap
        block = std::malloc(kAhead);
    }
    const bool fromHeap = inHeap(block);
    if (fromHeap)
    {
        const auto at = reinterpret_cast<std::uintptr_t>(block);
        // Rounds inward to whole huge pages: a block at 5 MB ends at 21 MB, so 6 MB to 20 MB is
        // marked.
        const std::uintptr_t from = (at + kHugePage - 1) & ~(kHugePage - 1);
        const std::uintptr_t to = (at + kAhead) & ~(kHugePage - 1);
        if (to > from)
            ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    }
    std::free(block);
    return fromHeap ? HeapEnd() : 0;
}
} // namespace
#endif

TextMemoryAhead::TextMemoryAhead(std::uint64_t fileBytes)
{
#ifdef ORVA_TEXT_MEMORY_AHEAD
    // Otherwise m_end stays 0, and Record never calls Check.
    if (fileBytes >= kLeastFile)
        m_end = PrepareAhead();
#else
    (void)fileBytes;
#endif
}

void TextMemoryAhead::Check()
{
#ifdef ORVA_TEXT_MEMORY_AHEAD
    if (HeapEnd() > m_end)
        m_end = PrepareAhead();
#endif
}
} // namespace UdfText
