/*
 * Maps POSIX shared memory under a per-user name and holds at most one view per object. Create and
 * OpenReadOnly both close an earlier view first, build the object name in m_szName, check the
 * opened descriptor and only then map it. Pointer, size and ownership flag are set together after
 * the mapping succeeds; Close uses them to unmap and, for the creator, to unlink the name.
 */
#include "core/SharedMemory.h"

#include "core/CString.h"
#include "core/DevicePath.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool ObjectName(LPCTSTR name, char* out, std::size_t outSize)
{
    if (!name || !*name)
        return false;
    std::string text = "/orva-" + std::to_string(::getuid()) + "-";
    for (unsigned char c : DevicePath::WideToUtf8(name))
    {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_')
            text += static_cast<char>(c);
        else
        {
            // Room for '%', two hex digits and the terminator. '%' itself is escaped too, so
            // different bytes cannot give the same text: for user 1000, "a b" becomes
            // "/orva-1000-a%20b".
            char hex[4];
            std::snprintf(hex, sizeof(hex), "%%%02X", c);
            text += hex;
        }
    }
    if (text.size() + 1 > outSize || text.size() > 250)
        return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// This user's own object, closed to everybody else.
bool IsPrivate(int fd)
{
    struct stat st
    {
    };
    return ::fstat(fd, &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}
} // namespace

CNamedSharedMemory::~CNamedSharedMemory()
{
    Close();
}

BOOL CNamedSharedMemory::Create(LPCTSTR name, std::size_t size)
{
    Close();
    if (size == 0 || !ObjectName(name, m_szName, sizeof(m_szName)))
        return FALSE;
    // O_EXCL lets this call succeed for the creator alone, so made records who has to unlink; the
    // second open takes an object that already exists.
    int fd = ::shm_open(m_szName, O_RDWR | O_CREAT | O_EXCL, 0600);
    bool made = fd >= 0;
    if (!made)
        fd = ::shm_open(m_szName, O_RDWR, 0600);
    if (fd < 0)
        return FALSE;
    struct stat st
    {
    };
    // An existing object that is too small is grown here; a larger one keeps its size.
    if (!IsPrivate(fd) || ::fstat(fd, &st) != 0 ||
        (static_cast<std::size_t>(st.st_size) < size && ::ftruncate(fd, static_cast<off_t>(size)) != 0))
    {
        ::close(fd);
        if (made)
            ::shm_unlink(m_szName);
        return FALSE;
    }
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED)
    {
        if (made)
            ::shm_unlink(m_szName);
        return FALSE;
    }
    m_pData = data;
    m_nSize = size;
    m_bOwner = made;
    return TRUE;
}

BOOL CNamedSharedMemory::OpenReadOnly(LPCTSTR name, std::size_t size)
{
    Close();
    if (size == 0 || !ObjectName(name, m_szName, sizeof(m_szName)))
        return FALSE;
    int fd = ::shm_open(m_szName, O_RDONLY, 0);
    if (fd < 0)
        return FALSE;
    struct stat st
    {
    };
    if (!IsPrivate(fd) || ::fstat(fd, &st) != 0 || static_cast<std::size_t>(st.st_size) < size)
    {
        ::close(fd);
        return FALSE;
    }
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED)
        return FALSE;
    m_pData = data;
    m_nSize = size;
    m_bOwner = false;
    return TRUE;
}

BOOL CNamedSharedMemory::Close()
{
    if (!m_pData)
        return FALSE;
    const bool ok = ::munmap(m_pData, m_nSize) == 0;
    // Unlinking removes just the name: views already mapped by other programs stay valid until
    // they unmap them.
    if (m_bOwner)
        ::shm_unlink(m_szName);
    m_pData = nullptr;
    m_nSize = 0;
    m_bOwner = false;
    return ok ? TRUE : FALSE;
}
