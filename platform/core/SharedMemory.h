// Named memory shared between programs of the same user: the stand-in for named memory-mapped
// files. A name maps to a POSIX shared memory object "/orva-<uid>-<name>" (the name in UTF-8,
// every byte other than a letter, digit, '-' or '_' written as %XX) made with mode 0600, so other
// users can neither read nor write it; an object that is not this user's own, or is open to group
// or others, is refused on opening.
#pragma once

#include "core/WinTypes.h"

#include <cstddef>

class CNamedSharedMemory
{
public:
    CNamedSharedMemory() = default;
    ~CNamedSharedMemory();
    CNamedSharedMemory(const CNamedSharedMemory&) = delete;
    CNamedSharedMemory& operator=(const CNamedSharedMemory&) = delete;

    // Makes (or opens) the named memory of at least size bytes for reading and writing; the
    // creator unlinks the name when it closes.
    BOOL Create(LPCTSTR name, std::size_t size);
    // Opens existing named memory read-only and maps its first size bytes; FALSE when there is
    // none or it is smaller.
    BOOL OpenReadOnly(LPCTSTR name, std::size_t size);
    // Unmaps the view (and unlinks the name when this object created it); FALSE when nothing
    // was mapped.
    BOOL Close();

    void* GetData() const { return m_pData; }
    std::size_t GetSize() const { return m_nSize; }

private:
    void* m_pData = nullptr;
    std::size_t m_nSize = 0;
    bool m_bOwner = false;
    char m_szName[256] = {};
};
