// The base of every record stored in a project (UDF) file: the record header's type, version and
// status flags, the record's file position and its own error code, the body operations each type
// implements, and the rules by which status flags are merged.
#pragma once

#include "core/WinTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

class CFile;
class CUdfPointRecord;

// Record types of the UDF file.
enum UDF_RECORD_TYPE : std::uint32_t
{
    UDF_RECORD_FEATURE = 1,
    UDF_RECORD_POINT = 2,
    UDF_RECORD_PROJECT = 3,
    UDF_RECORD_FEATURE_END = 4,
    UDF_RECORD_ATTRIBUTE = 5,
    UDF_RECORD_TEXT = 6,
    UDF_RECORD_BLOB = 9
};

// Status flags: the low byte holds the current marks, 0x100 to 0x1000 remember marks once set.
enum UDF_STATUS : std::uint32_t
{
    UDF_STATUS_DELETED = 0x0001,
    UDF_STATUS_ADDED = 0x0002,
    UDF_STATUS_USER_DELETED = 0x0004,
    UDF_STATUS_REWRITTEN = 0x0008,
    UDF_STATUS_UNDELETED = 0x0010,
    UDF_STATUS_CHANGED = 0x0020,
    UDF_STATUS_MOVED = 0x0040,
    UDF_STATUS_MOVED_CHANGED = 0x0080,
    UDF_STATUS_ONCE_REWRITTEN = 0x0100,
    UDF_STATUS_ONCE_ADDED = 0x0200,
    UDF_STATUS_ONCE_MOVED = 0x0400,
    UDF_STATUS_ONCE_CHANGED = 0x0800,
    UDF_STATUS_ONCE_MOVED_CHANGED = 0x1000
};

// Error codes of the UDF file and its records.
enum UDF_ERROR
{
    UDF_ERROR_NONE = 0,
    UDF_ERROR_NORMAL_EOF = 1,
    UDF_ERROR_EOF = 2,
    UDF_ERROR_VERSION = 3,
    UDF_ERROR_RECORD_TYPE = 4,
    UDF_ERROR_BAD_RECORD = 5,
    UDF_ERROR_RECORD_HEADER = 6,
    UDF_ERROR_OPEN = 7,
    UDF_ERROR_UDF_HEADER = 8,
    UDF_ERROR_SIGNATURE = 9,
    UDF_ERROR_APP_HEADER = 10,
    UDF_ERROR_UNICODE = 11,
    UDF_ERROR_ATTRIBUTE_TYPE = 12
};

class CUdfRecord
{
public:
    CUdfRecord() = default;
    CUdfRecord(const CUdfRecord&) = default;
    CUdfRecord& operator=(const CUdfRecord&) = default;
    virtual ~CUdfRecord() = default;

    // Reading a project makes and frees records one by one by the hundred thousand: a freed
    // record's memory is kept by the thread for the next record of its size, and a freed point
    // record is kept whole, with its name's memory, for the next point the record reader makes
    // (see below). The second form frees the memory of a record whose constructor threw.
    static void* operator new(std::size_t size);
    static void operator delete(CUdfRecord* p, std::destroying_delete_t, std::size_t size) noexcept;
    static void operator delete(void* p, std::size_t size) noexcept;

    // Body size in bytes of a version (0: the record's own version); 0 for an unknown version.
    virtual std::uint32_t GetSize(WORD version = 0) const = 0;
    // Reads the body at the file's position in the layout of m_nVersion; sets m_nError on failure.
    // A body of fixed size is read whole and given to ReadFields.
    virtual bool Read(CFile& file);
    // The size of the body in the layout of m_nVersion when the version fixes it, so that
    // ReadFields can take the body from bytes already in memory; 0 for a version the class does
    // not know, and for types whose body size is not fixed (they read through Read only).
    virtual std::uint32_t GetFixedBodySize() const { return GetSize(m_nVersion); }
    // Takes the fields from a whole body of GetFixedBodySize() bytes; sets m_nError on failure.
    virtual bool ReadFields(const unsigned char* body);
    // Writes the body in the layout of a version (0: own); never a version newer than the own.
    virtual bool Write(CFile& file, DWORD flags, WORD version) = 0;
    // Whether the other record is the stored copy of this one.
    virtual bool Equals(const CUdfRecord& other) const;
    // The version this type is written in at a format level.
    virtual WORD GetVersionForLevel(int level) const = 0;
    // Whether the class reads and writes a version (0: own), and its format level.
    virtual bool IsSupportedVersion(WORD version, int& level) const = 0;

    // Status = Normalise(Expand(status) | flags).
    void AddStatusFlags(DWORD flags) { m_nStatus = NormaliseStatus(ExpandStatus(m_nStatus) | flags); }
    // Marks the record deleted (and deleted by the user when it was live).
    void Delete();
    // Restores a deleted record.
    void Undelete();
    int GetError() const { return m_nError; }

    // The status flag algebra: Expand sets the current mark of every remembered one; Normalise
    // resolves the combinations of marks.
    static DWORD ExpandStatus(DWORD status);
    static DWORD NormaliseStatus(DWORD status);

    std::uint32_t m_nType = 0;
    WORD m_nVersion = 0;
    DWORD m_nStatus = 0;
    int m_nError = 0;
    std::uint32_t m_nPosition = 0;

protected:
    // The version to write for a requested one (0: own); 0 when it cannot be written.
    WORD WriteVersion(WORD requested) const;
    // Reads exactly n bytes; a short read (or a file error) sets error 2.
    bool ReadBody(CFile& file, void* buffer, std::uint32_t n);
    // Writes the bytes; false on a file error.
    bool WriteBody(CFile& file, const void* buffer, std::uint32_t n);
};

inline DWORD CUdfRecord::ExpandStatus(DWORD s)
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

inline DWORD CUdfRecord::NormaliseStatus(DWORD s)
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

// Freed records' blocks, kept per thread by size in steps of 16 bytes, up to a bound on the bytes
// kept: closing a project frees its records, and opening the next one takes them back without
// asking the allocator for each, which at this count costs more than reading the records. Under
// the address sanitizer every record gets fresh memory, so that a use after free is still caught.
namespace UdfRecordMemory
{
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepBlocks = false;
#else
constexpr bool kKeepBlocks = true;
#endif
constexpr std::size_t kStep = 16;
constexpr std::size_t kSizes = 64; // blocks up to 1 KB
constexpr std::size_t kKeptBytes = std::size_t(512) << 20;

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
extern constinit thread_local KeptBlocks t_kept;
// Arranges for the thread's kept blocks to be given back when it ends.
void RegisterRelease() noexcept;

// New blocks come from a pool: one address range reserved once per process and handed out in
// chunks of 2 MB marked for huge pages, each thread carving its blocks from a chunk of its own.
// Reading a project makes a few hundred thousand records at once; from the allocator each new
// 4 KB page of them costs a page fault, which made the first open in a process about twice as
// slow as later ones. Pool blocks never go back to the allocator: a thread keeps them, and those
// of an ended thread are kept for all threads. Where the range cannot be reserved (or is used
// up), blocks come from the allocator as before.
extern constinit std::atomic<char*> g_poolBegin;
extern constinit std::atomic<char*> g_poolEnd;
inline bool FromPool(const void* p) noexcept
{
    const char* c = static_cast<const char*>(p);
    return c >= g_poolBegin.load(std::memory_order_relaxed) && c < g_poolEnd.load(std::memory_order_relaxed);
}
// A new block of size class c (below kSizes): a block an ended thread left, else carved from the
// pool, else from the allocator.
void* TakeNew(std::size_t c);
// Gives a block back for good (its thread ends or keeps no more): to the allocator, or to the
// blocks kept for all threads when it came from the pool.
void Release(void* p, std::size_t c) noexcept;

inline std::size_t SizeClass(std::size_t size)
{
    return (size + kStep - 1) / kStep; // 1 .. ; 0 is never asked for
}

// A block of at least size bytes: a kept one of its size class when the thread has one.
inline void* Take(std::size_t size)
{
    const std::size_t c = SizeClass(size);
    if (!kKeepBlocks || c >= kSizes)
        return ::operator new(size);
    if (FreeBlock* b = t_kept.head[c])
    {
        t_kept.head[c] = b->next;
        if (!FromPool(b))
            t_kept.bytes -= c * kStep;
        return b;
    }
    return TakeNew(c);
}

// Gives back a block Take gave for that size: kept for the thread, or freed.
inline void Give(void* p, std::size_t size) noexcept
{
    if (!p)
        return;
    const std::size_t c = SizeClass(size);
    if (!kKeepBlocks || c >= kSizes)
    {
        ::operator delete(p);
        return;
    }
    const bool pooled = FromPool(p);
    if (t_kept.closed || (!pooled && t_kept.bytes + c * kStep > kKeptBytes))
    {
        Release(p, c);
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

// Point records deleted whole, kept alive by the thread for the record reader, which makes most
// of a project's records as points: taking one back skips constructing the record, destroying it
// and moving its name's memory to and from the kept texts. The reader sets every field of a
// point it takes. At most kKeptPoints (about a million) are kept; under the address sanitizer
// none.
constexpr std::size_t kKeptPoints = kKeptBytes / 512;
struct KeptPoints
{
    CUdfPointRecord** item;
    std::size_t count;
    std::size_t capacity;
    bool closed;
};
extern constinit thread_local KeptPoints t_points;
// Keeps a point record that is being deleted; false when it is not kept (it is then destroyed).
bool KeepPoint(CUdfPointRecord* p) noexcept;
// A kept point record, or null when the thread keeps none.
inline CUdfPointRecord* TakeKeptPoint() noexcept
{
    return t_points.count ? t_points.item[--t_points.count] : nullptr;
}

// An allocator for the nodes of the containers that index records (one node per record or
// feature): single nodes come from the kept blocks like the records themselves, so that a
// project opened after another takes the nodes the closed one gave back.
template <class T> struct NodeAllocator
{
    using value_type = T;
    // Nodes of an unusual alignment come from the allocator, as arrays always do.
    static constexpr bool kKept = alignof(T) <= alignof(std::max_align_t);
    NodeAllocator() noexcept = default;
    template <class U> NodeAllocator(const NodeAllocator<U>&) noexcept {}
    T* allocate(std::size_t n)
    {
        if (n == 1 && kKept)
            return static_cast<T*>(Take(sizeof(T)));
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n == 1 && kKept)
            Give(p, sizeof(T));
        else
            std::allocator<T>().deallocate(p, n);
    }
    template <class U> bool operator==(const NodeAllocator<U>&) const noexcept { return true; }
};
} // namespace UdfRecordMemory

inline void* CUdfRecord::operator new(std::size_t size)
{
    return UdfRecordMemory::Take(size);
}

inline void CUdfRecord::operator delete(void* p, std::size_t size) noexcept
{
    UdfRecordMemory::Give(p, size);
}
