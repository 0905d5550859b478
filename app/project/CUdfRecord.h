// The base of every record stored in a project (UDF) file: the record header's type, version and
// status flags, the record's file position and its own error code, the body operations each type
// implements, and the rules by which status flags are merged.
#pragma once

#include "core/BlockPool.h"
#include "core/WinTypes.h"
#include "project/RecordIds.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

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

class CUdfRecord;
class CUdfFeatureRecord;
class CUdfPointRecord;
class COrvaFieldDoc;

class CUdfFile;
template <class T> class CUdfOwner;

// The one way to free a record that the code holding it owns: records are freed only through
// CUdfOwner (below), by the project document, which owns the logged features and points of the
// open project, and by a feature record, which owns its points. A plain `delete` of a record
// anywhere else does not compile (operator delete is not public), so that a feature or a point
// the document holds can never be freed behind its back.
struct CUdfRecordDeleter
{
private:
    // Only an owner frees a record through this, and only the factory makes one: neither a
    // std::unique_ptr with this deleter nor any other code can free a record it was handed.
    CUdfRecordDeleter() = default;
    void operator()(CUdfRecord* record) const noexcept;
    template <class T> friend class CUdfOwner;
    // A new record of type T, owned by the caller until it hands it on (MakeUdfRecord).
    template <class T, class... Args> static CUdfOwner<T> Make(Args&&... args);
    template <class T, class... Args> friend CUdfOwner<T> MakeUdfRecord(Args&&... args);
};

// A record that no project holds (yet): a feature or point being made, a record just read, a
// copy. Its maker frees it by letting the owner go, or hands it to the document, which then
// owns it (COrvaFieldDoc::AppendLoggedPoint). An owner comes only from the factories: a new
// record (MakeUdfRecord), a record the reader made (CUdfFile) or one the document gives back
// (COrvaFieldDoc); a raw record pointer cannot be wrapped anywhere else, so that a record the
// document or a feature holds is never freed through an owner made for it.
template <class T> class CUdfOwner
{
public:
    CUdfOwner() noexcept = default;
    CUdfOwner(std::nullptr_t) noexcept {}
    CUdfOwner(CUdfOwner&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    CUdfOwner(CUdfOwner<U>&& other) noexcept : m_p(other.release())
    {
    }
    CUdfOwner& operator=(CUdfOwner&& other) noexcept
    {
        if (this != &other)
            Reset(other.release());
        return *this;
    }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    CUdfOwner& operator=(CUdfOwner<U>&& other) noexcept
    {
        Reset(other.release());
        return *this;
    }
    CUdfOwner& operator=(std::nullptr_t) noexcept
    {
        Reset(nullptr);
        return *this;
    }
    CUdfOwner(const CUdfOwner&) = delete;
    CUdfOwner& operator=(const CUdfOwner&) = delete;
    ~CUdfOwner() { Reset(nullptr); }

    T* get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    T& operator*() const noexcept { return *m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }
    friend bool operator==(const CUdfOwner& owner, std::nullptr_t) noexcept { return owner.m_p == nullptr; }
    // Lets the record go without freeing it: the caller hands it to its next owner (a feature's
    // list, the document's model).
    [[nodiscard]] T* release() noexcept { return std::exchange(m_p, nullptr); }
    // Frees the record held; only an empty owner can be put in (see above).
    void reset(std::nullptr_t = nullptr) noexcept { Reset(nullptr); }

private:
    explicit CUdfOwner(T* record) noexcept : m_p(record) {}
    void Reset(T* record) noexcept
    {
        if (T* old = std::exchange(m_p, record))
            CUdfRecordDeleter()(old);
    }
    template <class U> friend class CUdfOwner;
    friend struct CUdfRecordDeleter;
    friend class CUdfFile;
    friend class COrvaFieldDoc;

    T* m_p = nullptr;
};

template <class T, class... Args> CUdfOwner<T> CUdfRecordDeleter::Make(Args&&... args)
{
    return CUdfOwner<T>(new T(std::forward<Args>(args)...));
}

template <class T, class... Args> CUdfOwner<T> MakeUdfRecord(Args&&... args)
{
    return CUdfRecordDeleter::Make<T>(std::forward<Args>(args)...);
}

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
    // (see below).
    static void* operator new(std::size_t size);

protected:
    // Not public (see CUdfRecordDeleter): the record types other than features and points make
    // them public again. The second form frees the memory of a record whose constructor threw.
    static void operator delete(CUdfRecord* p, std::destroying_delete_t, std::size_t size) noexcept;
    static void operator delete(void* p, std::size_t size) noexcept;
    friend struct CUdfRecordDeleter;
    friend class COrvaFieldDoc;

public:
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
    // Marked deleted: for a record of the open project's model, it has left the project (see
    // COrvaFieldDoc::DeleteFeature) and is kept readable only until the document frees it.
    bool IsDeleted() const { return (m_nStatus & UDF_STATUS_DELETED) != 0; }
    int GetError() const { return m_nError; }

    // The status flag algebra: Expand sets the current mark of every remembered one; Normalise
    // resolves the combinations of marks.
    static DWORD ExpandStatus(DWORD status);
    static DWORD NormaliseStatus(DWORD status);

    std::uint32_t m_nType = 0;
    WORD m_nVersion = 0;
    DWORD m_nStatus = 0;
    int m_nError = 0;
    std::uint64_t m_nPosition = 0;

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

// Freed records' blocks are kept per thread by size for the next record of that size, and new
// ones are carved from huge-page chunks (core/BlockPool.h): closing a project frees its records,
// and opening the next one takes them back without asking the allocator for each, which at this
// count costs more than reading the records; the first open in a process does not pay a page
// fault per 4 KB of records. Under the address sanitizer every record gets fresh memory, so that
// a use after free is still caught.
namespace UdfRecordMemory
{
using BlockPool::Give;
using BlockPool::kKeepBlocks;
using BlockPool::kKeptBytes;
using BlockPool::Release;
using BlockPool::SizeClass;
using BlockPool::Take;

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

inline void CUdfRecordDeleter::operator()(CUdfRecord* record) const noexcept
{
    delete record;
}
