#include "project/CUdfRecord.h"

#include "core/CFile.h"
#include "project/CUdfPointRecord.h"
#include "project/UdfText.h"

#include <algorithm>
#include <new>
#include <typeinfo>
#include <vector>

namespace UdfRecordMemory
{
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
