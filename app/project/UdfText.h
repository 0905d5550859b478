// Text fields of record bodies read straight into strings. Most names are plain characters, so
// the common case writes the units straight into the string's own memory; anything with surrogate
// pairs goes through the platform's full UTF-16 conversion. Reading a project makes and frees
// records by the hundred thousand, so the memory of a freed record's text is kept by the thread
// and given to the next text that needs memory.
#pragma once

#include "core/CString.h"
#include "core/CodePage.h"
#include "project/UdfBytes.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace UdfText
{
// The number of units before the field's terminating 0 (all of them when there is none), and
// whether a surrogate (0xD800 to 0xDFFF) is among them; when there is one the count is not
// given, as such a field is converted whole by the caller. Eight units are looked at a time with
// SSE2, for a 0 and a surrogate at once (the last eight of the field again, overlapping, for a
// field that is not a multiple of eight); elsewhere four at a time in a word: a lane of a word is
// flagged when it is 0 (or matches), exactly for the lowest flagged lane and possibly also above
// it, so only flags below the first 0 are taken.
inline size_t Utf16Length(const unsigned char* p, size_t units, bool& surrogate)
{
#if defined(__SSE2__)
    if (units >= 8)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i top = _mm_set1_epi16(static_cast<short>(0xF800));
        const __m128i high = _mm_set1_epi16(static_cast<short>(0xD800));
        // Two mask bits a unit: in the result the units that are 0 or surrogates, in zeros the 0s.
        auto look = [&](size_t at, unsigned& zeros)
        {
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * at));
            const __m128i z = _mm_cmpeq_epi16(w, zero);
            zeros = static_cast<unsigned>(_mm_movemask_epi8(z));
            return static_cast<unsigned>(
                _mm_movemask_epi8(_mm_or_si128(z, _mm_cmpeq_epi16(_mm_and_si128(w, top), high))));
        };
        size_t n = 0;
        unsigned flagged = 0, zeros = 0;
        for (; n + 8 <= units; n += 8)
            if ((flagged = look(n, zeros)) != 0)
                break;
        if (flagged == 0)
        {
            if (n == units)
            {
                surrogate = false;
                return units;
            }
            // The last units, as the end of the last eight with the units already looked at skipped.
            const unsigned skip = 2 * static_cast<unsigned>(n - (units - 8));
            flagged = look(units - 8, zeros) >> skip;
            zeros >>= skip;
            if (flagged == 0)
            {
                surrogate = false;
                return units;
            }
        }
        const unsigned first = static_cast<unsigned>(std::countr_zero(flagged));
        surrogate = ((zeros >> first) & 1u) == 0;
        return n + first / 2;
    }
#endif
    constexpr std::uint64_t kOnes = 0x0001000100010001ull, kHigh = 0x8000800080008000ull;
    auto zeroLanes = [](std::uint64_t w) { return (w - kOnes) & ~w & kHigh; };
    std::uint64_t surrogates = 0;
    size_t n = 0;
    for (; n + 4 <= units; n += 4)
    {
        const std::uint64_t w = UdfBytes::GetU64(p + 2 * n);
        const std::uint64_t found = zeroLanes((w & 0xF800F800F800F800ull) ^ 0xD800D800D800D800ull);
        if (const std::uint64_t zero = zeroLanes(w))
        {
            const int lane = std::countr_zero(zero) / 16;
            surrogates |= found & ((std::uint64_t(1) << (16 * lane)) - 1);
            surrogate = surrogates != 0;
            return n + static_cast<size_t>(lane);
        }
        surrogates |= found;
    }
    for (; n < units; ++n)
    {
        const unsigned u = UdfBytes::GetU16(p + 2 * n);
        if (u == 0)
            break;
        surrogates |= static_cast<unsigned>(u - 0xD800u < 0x800u);
    }
    surrogate = surrogates != 0;
    return n;
}

// Widens n UTF-16 units (none of them surrogates) into characters; reads and writes only those n.
inline void WidenUtf16(wchar_t* out, const unsigned char* p, size_t n)
{
#if defined(__SSE2__)
    static_assert(sizeof(wchar_t) == 4, "characters of four bytes");
    const __m128i zero = _mm_setzero_si128();
    // Eight units at a time, the last eight again where n is not a multiple of eight; four (twice,
    // overlapping) for four to seven units.
    auto eight = [&](size_t i)
    {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(w, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_unpackhi_epi16(w, zero));
    };
    auto four = [&](size_t i)
    {
        const __m128i w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 2 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(w, zero));
    };
    if (n >= 8)
    {
        for (size_t i = 0; i + 8 <= n; i += 8)
            eight(i);
        if (n % 8)
            eight(n - 8);
        return;
    }
    if (n >= 4)
    {
        four(0);
        four(n - 4);
        return;
    }
#endif
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<wchar_t>(UdfBytes::GetU16(p + 2 * i));
}

namespace Detail
{
// Kept texts are sorted by the room they hold into classes of 9, 13, 17, 25, 33, 49 and 65
// characters: a text in class k holds at least kClassCapacity[k] characters. A text read into a
// string without room gets the room of its class, so that the memory of any freed record's text
// fits the next text of that class. Each class fills an allocator block with nothing over: blocks
// come in steps of 16 bytes with 8 bytes of the allocator's own, and (n + 1) four-byte characters
// plus those 8 bytes are a multiple of 16 for these n. A new project's texts are most of the new
// memory its first open in a process touches, a page fault per 4 KB.
constexpr unsigned kClasses = 7;
constexpr size_t kClassCapacity[kClasses] = {9, 13, 17, 25, 33, 49, 65};
constexpr size_t kKeptTextCapacity = 65;              // characters: longer texts are not kept
constexpr size_t kKeptTextBytes = size_t(1024) << 20; // the memory kept, slots included
// The capacity of a string that holds no memory of its own.
// Worked out at start-up: clang does not evaluate a string's capacity in a constant expression.
inline const size_t kInlineCapacity = std::wstring().capacity();

// The bytes a kept text of that capacity stands for: its memory and its slot.
constexpr size_t KeptBytes(size_t capacity)
{
    return (capacity + 1) * sizeof(wchar_t) + sizeof(CString);
}
// Each class keeps at most its share of the bytes, counted at the class's largest capacity.
constexpr unsigned MaxKept(unsigned cls)
{
    const size_t largest = cls + 1 < kClasses ? kClassCapacity[cls + 1] - 1 : kKeptTextCapacity;
    return static_cast<unsigned>(kKeptTextBytes / kClasses / KeptBytes(largest));
}

// By number of characters, 0 to 65: the smallest class whose texts hold that many (ClassFor), and
// the class of a text of that capacity, the largest whose room it has (ClassOf; 9 and more only).
struct ClassTables
{
    unsigned char classFor[kKeptTextCapacity + 1];
    unsigned char classOf[kKeptTextCapacity + 1];
};
constexpr ClassTables MakeClassTables()
{
    ClassTables t{};
    for (size_t n = 0; n <= kKeptTextCapacity; ++n)
    {
        unsigned c = 0;
        while (kClassCapacity[c] < n)
            ++c;
        t.classFor[n] = static_cast<unsigned char>(c);
        unsigned o = 0;
        while (o + 1 < kClasses && kClassCapacity[o + 1] <= n)
            ++o;
        t.classOf[n] = static_cast<unsigned char>(o);
    }
    return t;
}
inline constexpr ClassTables kClassTables = MakeClassTables();

// The texts a thread keeps. Trivially destructible, so that it stays usable while the thread's
// other objects (records among them) are destroyed; "closed" turns keeping off once the texts were
// given back at the end of the thread (the stacks then have no room, and GrowKeptTexts refuses).
// The room for them grows as texts are kept (closing a project keeps the texts of all its
// records, which the next project opened takes back).
struct KeptTextSlot
{
    alignas(CString) unsigned char bytes[sizeof(CString)];
};
struct KeptTextStack
{
    KeptTextSlot* slot;
    unsigned capacity;
    unsigned count;

    CString* At(unsigned i) { return std::launder(reinterpret_cast<CString*>(slot[i].bytes)); }
};
struct KeptTexts
{
    KeptTextStack stack[kClasses];
    bool closed;
};
extern constinit thread_local KeptTexts t_texts;
// Makes room for more kept texts in a class (and arranges for the thread's kept texts to be given
// back when it ends); false without memory, at the class's bound, or once closed.
bool GrowKeptTexts(unsigned cls);
} // namespace Detail

// Keeps the memory of a text about to be destroyed for a later ReadUtf16 (the text is left
// without it, its content unspecified); a text without memory of its own is left as it is.
inline void KeepMemory(CString& text)
{
    // Short texts only (names and values of a few words), so that what is kept stays small.
    const size_t capacity = text.Str().capacity();
    if (capacity - Detail::kClassCapacity[0] > Detail::kKeptTextCapacity - Detail::kClassCapacity[0] ||
        capacity <= Detail::kInlineCapacity)
        return;
    const unsigned cls = Detail::kClassTables.classOf[capacity];
    Detail::KeptTextStack& stack = Detail::t_texts.stack[cls];
    if (stack.count == stack.capacity && !Detail::GrowKeptTexts(cls))
        return;
    ::new (static_cast<void*>(stack.slot[stack.count].bytes)) CString(std::move(text));
    ++stack.count;
}

// Gives the text room for at least n characters: kept memory of n's class when the thread holds
// such memory, otherwise new memory of the class's size; nothing for more than 65. The text's
// content is lost.
inline void TakeMemory(CString& text, size_t n)
{
    if (n > Detail::kKeptTextCapacity)
        return;
    const unsigned cls = Detail::kClassTables.classFor[n];
    Detail::KeptTextStack& stack = Detail::t_texts.stack[cls];
    // The text's own memory, too small, is kept for a shorter text (or freed below), so that new
    // memory gets exactly the class's room: growing a string in place may round its room up.
    KeepMemory(text);
    if (stack.count == 0)
    {
        CString fresh;
        fresh.Preallocate(static_cast<int>(Detail::kClassCapacity[cls]));
        text = std::move(fresh);
        return;
    }
    CString* top = stack.At(--stack.count);
    text = std::move(*top);
    std::destroy_at(top);
}

inline void ReadUtf16(CString& target, const unsigned char* p, size_t bytes)
{
    if (bytes < 2 || (p[0] | p[1]) == 0) // many fields are empty
    {
        target.Empty();
        return;
    }
    bool surrogate = false;
    const size_t n = Utf16Length(p, bytes / 2, surrogate);
    if (surrogate)
    {
        target = CodePage::ReadUtf16Field(p, bytes);
        return;
    }
    if (target.Str().capacity() < n)
        TakeMemory(target, n);
    WidenUtf16(target.GetBufferSetLength(static_cast<int>(n)), p, n);
}

// Memory for the texts of a long read. Texts are strings whose memory comes from the allocator's
// heap, and a project's first open in a process makes its texts in new heap memory, a page fault
// per 4 KB (about 4,000 for 100,000 points). Where the C library's allocator keeps a heap
// (glibc), the memory the texts are about to take is made huge-page backed: one large block is
// asked for, its whole huge pages marked for huge pages, and the block given back to the heap's
// free end, from which the texts that follow are carved at a page fault per 2 MB. This is a hint:
// without huge pages, with another allocator or under a sanitizer's allocator nothing changes.
// Asking for the block once from mapped memory raises glibc's bound for blocks mapped on their
// own to its size (and the free heap end it keeps to twice that), as any large block freed does,
// so that the second request comes from the heap.
class TextMemoryAhead
{
public:
    // For a read of that many bytes of file; reads of less than 8 MB are left alone.
    explicit TextMemoryAhead(std::uint64_t fileBytes);
    // Called once a record: every 4096 records, prepares more memory once the texts have used up
    // what was prepared (the heap has grown past it).
    void Record()
    {
        if (m_end && ++m_count % 4096 == 0)
            Check();
    }

private:
    void Check();
    std::uintptr_t m_end = 0; // of the heap after the last preparation; 0: nothing to do
    unsigned m_count = 0;
};
} // namespace UdfText
