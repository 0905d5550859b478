/*
 * Implements Win32-style heap and local-memory calls on top of malloc, and answers queries about
 * processors and memory from sysconf and /proc/meminfo. One table under one mutex maps handles to
 * live heaps and block addresses to the heap that made them. The public calls take the lock, then
 * hand over to Alloc, ReAlloc and Free, which change the table together with the heap's block list
 * and byte total. These helpers take no lock, and the mutex is not recursive, so they must not
 * call a public heap function.
 */
#include "core/Heap.h"

#include "core/KernelObject.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include <sys/sysinfo.h>
#include <unistd.h>

namespace
{
// A heap handle is a number from the platform's handle sequence, never the heap's address: the
// address of a destroyed heap can come back as a new heap, its number never does, so a call on a
// destroyed heap's handle fails instead of working on another heap.
class CHeap
{
public:
    CHeap(SIZE_T maximum, bool process) : m_handle(NewHandleValue()), m_maximum(maximum), m_process(process)
    {
    }
    HANDLE Handle() const { return reinterpret_cast<HANDLE>(m_handle); }
    std::uintptr_t m_handle;
    std::unordered_map<void*, SIZE_T> blocks; // block -> requested size
    // Sum of the sizes in blocks. It counts requested bytes, so a zero-byte block adds nothing
    // although one byte is allocated for it.
    SIZE_T total = 0;
    // Upper limit for total; 0 means no limit.
    SIZE_T m_maximum;
    bool m_process;
};

// A block stands in owners exactly when it stands in the blocks of the heap named there. Free and
// HeapSize look it up in one and use the other unchecked, so both must change under the same lock.
struct HeapTable
{
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, CHeap*> heaps; // handle -> live heap
    std::unordered_map<void*, CHeap*> owners;         // every live block -> its heap
    CHeap* process = nullptr;
};

HeapTable& Table()
{
    // Never destroyed: heaps that live until the process ends (a class's own heap, held only by
    // its handle number) stay reachable through the table, and code running at exit may still
    // free blocks.
    static HeapTable* table = new HeapTable;
    return *table;
}

// Callers hold the table's mutex.
CHeap* LiveHeap(HeapTable& t, HANDLE h)
{
    auto it = t.heaps.find(reinterpret_cast<std::uintptr_t>(h));
    return it == t.heaps.end() ? nullptr : it->second;
}

// Creates the process heap on first use and lists it with the live heaps, so that its handle
// passes LiveHeap. The caller's lock keeps two threads from creating it twice.
CHeap* ProcessHeap(HeapTable& t)
{
    if (t.process == nullptr)
    {
        t.process = new CHeap(0, true);
        t.heaps.emplace(t.process->m_handle, t.process);
    }
    return t.process;
}

// Allocates at least one byte so that every block has a distinct address.
void* RawAlloc(SIZE_T bytes, bool zero)
{
    SIZE_T n = bytes ? bytes : 1;
    return zero ? std::calloc(1, n) : std::malloc(n);
}

LPVOID Alloc(HeapTable& t, CHeap* heap, DWORD flags, SIZE_T bytes)
{
    // The test subtracts instead of adding, so a huge request cannot wrap around. With a maximum
    // of 100 and a total of 60, a request for 40 passes (60 > 60 is false) and one for 41 fails
    // (60 > 59). The first comparison keeps the subtraction from going below zero.
    if (heap->m_maximum != 0 && (bytes > heap->m_maximum || heap->total > heap->m_maximum - bytes))
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* p = RawAlloc(bytes, (flags & HEAP_ZERO_MEMORY) != 0);
    if (p == nullptr)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    heap->blocks.emplace(p, bytes);
    heap->total += bytes;
    t.owners.emplace(p, heap);
    return p;
}

bool Free(HeapTable& t, void* p)
{
    auto it = t.owners.find(p);
    if (it == t.owners.end())
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    CHeap* heap = it->second;
    auto b = heap->blocks.find(p);
    heap->total -= b->second;
    heap->blocks.erase(b);
    t.owners.erase(it);
    std::free(p);
    return true;
}

LPVOID ReAlloc(HeapTable& t, DWORD flags, void* p, SIZE_T bytes)
{
    auto it = t.owners.find(p);
    if (it == t.owners.end())
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CHeap* heap = it->second;
    SIZE_T old = heap->blocks[p];
    // Only the growth is tested, since the old size is already in total: with a maximum of 100, a
    // total of 90 and a block growing from 30 to 40, 90 > 100 - 10 is false and the resize passes.
    if (bytes > old && heap->m_maximum != 0 &&
        (bytes - old > heap->m_maximum || heap->total > heap->m_maximum - (bytes - old)))
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (flags & HEAP_REALLOC_IN_PLACE_ONLY)
    {
        // In place, a block can keep its size or shrink. Shrinking changes the bookkeeping alone;
        // the host block keeps its length and address.
        if (bytes > old)
        {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        heap->total -= old - bytes;
        heap->blocks[p] = bytes;
        return p;
    }
    // On failure realloc leaves the old block untouched and the table has not changed yet, so p
    // stays a valid block. A size of 0 is raised to 1 because realloc with 0 may free the block.
    void* q = std::realloc(p, bytes ? bytes : 1);
    if (q == nullptr)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if ((flags & HEAP_ZERO_MEMORY) && bytes > old)
        std::memset(static_cast<char*>(q) + old, 0, bytes - old);
    // The old entries go before the new ones are added: realloc may return the same address, and
    // emplace would then keep the entry with the old size.
    heap->blocks.erase(p);
    t.owners.erase(p);
    heap->blocks.emplace(q, bytes);
    heap->total = heap->total - old + bytes;
    t.owners.emplace(q, heap);
    return q;
}
} // namespace

HANDLE HeapCreate(DWORD, SIZE_T dwInitialSize, SIZE_T dwMaximumSize)
{
    (void)dwInitialSize; // the host allocator needs no reservation
    HeapTable& t = Table();
    std::lock_guard lock(t.mutex);
    auto* heap = new CHeap(dwMaximumSize, false);
    t.heaps.emplace(heap->m_handle, heap);
    return heap->Handle();
}

BOOL HeapDestroy(HANDLE hHeap)
{
    HeapTable& t = Table();
    std::lock_guard lock(t.mutex);
    CHeap* heap = LiveHeap(t, hHeap);
    if (heap == nullptr || heap->m_process)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Each block leaves owners as well, since malloc may later hand out the same address and a
    // stale entry would lead to the deleted heap.
    for (auto& [p, size] : heap->blocks)
    {
        t.owners.erase(p);
        std::free(p);
    }
    heap->blocks.clear();
    t.heaps.erase(heap->m_handle);
    delete heap;
    return TRUE;
}

HANDLE GetProcessHeap()
{
    HeapTable& t = Table();
    std::lock_guard lock(t.mutex);
    return ProcessHeap(t)->Handle();
}

LPVOID HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes)
{
    HeapTable& t = Table();
    std::lock_guard lock(t.mutex);
    CHeap* heap = LiveHeap(t, hHeap);
    if (heap == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return Alloc(t, heap, dwFlags, dwBytes);
}

LPVOID HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes)
{
    HeapTable& t = Table();
    std::lock_guard lock(t.mutex);
    // The handle only has to name a live heap; the size limit applied is that of the heap owning
    // the block.
    if (LiveHeap(t, hHeap) == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return ReAlloc(t, dwFlags, lpMem, dwBytes);
}

BOOL HeapFree(HANDLE hHeap, DWORD, LPVOID lpMem)
{
    HeapTable& t = Table();
    std::lock_guard lock(t.mutex);
    if (LiveHeap(t, hHeap) == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lpMem == nullptr)
        return TRUE;
    return Free(t, lpMem) ? TRUE : FALSE;
}

SIZE_T HeapSize(HANDLE hHeap, DWORD, LPCVOID lpMem)
{
    HeapTable& t = Table();
    std::lock_guard lock(t.mutex);
    if (LiveHeap(t, hHeap) == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<SIZE_T>(-1);
    }
    auto it = t.owners.find(const_cast<void*>(lpMem));
    if (it == t.owners.end())
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<SIZE_T>(-1);
    }
    return it->second->blocks[const_cast<void*>(lpMem)];
}

BOOL HeapValidate(HANDLE hHeap, DWORD, LPCVOID lpMem)
{
    HeapTable& t = Table();
    std::lock_guard lock(t.mutex);
    CHeap* heap = LiveHeap(t, hHeap);
    if (heap == nullptr)
        return FALSE;
    if (lpMem == nullptr)
        return TRUE;
    // Looks in this heap's own blocks, not in owners, so a block of another heap gives FALSE here
    // though HeapSize would accept it.
    return heap->blocks.count(const_cast<void*>(lpMem)) ? TRUE : FALSE;
}

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes)
{
    HeapTable& t = Table();
    std::lock_guard lock(t.mutex);
    return Alloc(t, ProcessHeap(t), (uFlags & LMEM_ZEROINIT) ? HEAP_ZERO_MEMORY : 0u, uBytes);
}

HLOCAL LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags)
{
    HeapTable& t = Table();
    std::lock_guard lock(t.mutex);
    return ReAlloc(t, (uFlags & LMEM_ZEROINIT) ? HEAP_ZERO_MEMORY : 0u, hMem, uBytes);
}

HLOCAL LocalFree(HLOCAL hMem)
{
    if (hMem == nullptr)
        return nullptr;
    HeapTable& t = Table();
    std::lock_guard lock(t.mutex);
    return Free(t, hMem) ? nullptr : hMem;
}

// A block requested with 0 bytes also gives 0; the error code is set only for a pointer that is
// not a live block.
SIZE_T LocalSize(HLOCAL hMem)
{
    HeapTable& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.owners.find(hMem);
    if (it == t.owners.end())
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return it->second->blocks[hMem];
}

LPVOID LocalLock(HLOCAL hMem)
{
    HeapTable& t = Table();
    std::lock_guard lock(t.mutex);
    return t.owners.count(hMem) ? hMem : nullptr;
}

BOOL LocalUnlock(HLOCAL hMem)
{
    (void)hMem;
    SetLastError(NO_ERROR); // fixed memory is never locked: FALSE with no error, as the handheld
    return FALSE;
}

namespace
{
// Without the limit, 6 GB would lose its upper bits in the cast and read as 2 GB.
DWORD Clamp32(unsigned long long bytes)
{
    return bytes >= 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(bytes);
}

// A "<Name>: <kB> kB" value of /proc/meminfo in bytes, or -1.
// The host's memory figures come from /proc/meminfo. ORVA_MEMINFO names a file in the same
// format to read instead: it stands for a device whose memory runs low, which a test cannot
// bring about on the host without starving the machine.
long long MemInfoBytes(const char* name)
{
    const char* path = std::getenv("ORVA_MEMINFO");
    FILE* f = std::fopen(path && *path ? path : "/proc/meminfo", "r");
    if (f == nullptr)
        return -1;
    char line[256];
    long long result = -1;
    size_t len = std::strlen(name);
    // The colon test makes the match exact, so the beginning of a longer key does not count. A
    // line "MemTotal: 2048 kB" gives 2048 * 1024 = 2097152.
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, name, len) == 0 && line[len] == ':')
        {
            long long kb = std::strtoll(line + len + 1, nullptr, 10);
            if (kb >= 0)
                result = kb * 1024;
            break;
        }
    std::fclose(f);
    return result;
}
} // namespace

void GetSystemInfo(LPSYSTEM_INFO info)
{
    if (info == nullptr)
        return;
    std::memset(info, 0, sizeof *info);
#if defined(__aarch64__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
#elif defined(__arm__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM;
#elif defined(__x86_64__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
#elif defined(__i386__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
#else
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
    long page = sysconf(_SC_PAGESIZE);
    info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096u;
    // These bounds agree with the virtual size in GlobalMemoryStatusEx: 0x7FFEFFFF - 0x10000 + 1 =
    // 0x7FFE0000.
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(0x10000));
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(0x7FFEFFFF));
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    info->dwNumberOfProcessors = cpus > 0 ? static_cast<DWORD>(cpus) : 1u;
    // One bit per processor: 4 processors give (1 << 4) - 1 = 0xF. From the mask's own width on,
    // all bits are set directly, because shifting by the full width is undefined.
    info->dwActiveProcessorMask = info->dwNumberOfProcessors >= sizeof(DWORD_PTR) * 8
                                      ? ~DWORD_PTR{0}
                                      : (DWORD_PTR{1} << info->dwNumberOfProcessors) - 1;
    info->dwAllocationGranularity = 64 * 1024;
}

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status)
{
    if (status == nullptr || status->dwLength != sizeof *status)
        return FALSE;
    std::memset(status, 0, sizeof *status);
    status->dwLength = sizeof *status;
    long long total = MemInfoBytes("MemTotal");
    long long avail = MemInfoBytes("MemAvailable");
    // If either figure is missing, both are taken from sysinfo, so that they share one source. Its
    // freeram does not count reclaimable cache, unlike MemAvailable.
    if (total < 0 || avail < 0)
    {
        struct sysinfo si;
        if (sysinfo(&si) == 0)
        {
            total = static_cast<long long>(si.totalram) * si.mem_unit;
            avail = static_cast<long long>(si.freeram) * si.mem_unit;
        }
    }
    if (total > 0)
    {
        avail = avail > 0 ? avail : 0;
        status->ullTotalPhys = static_cast<ULONGLONG>(total);
        status->ullAvailPhys = static_cast<ULONGLONG>(avail);
        // The free share is rounded down, so the load is rounded up: 1000 available of 3000 gives
        // 100 - 33 = 67.
        status->dwMemoryLoad = static_cast<DWORD>(100 - avail * 100 / total);
    }
    const long long swapTotal = MemInfoBytes("SwapTotal");
    const long long swapFree = MemInfoBytes("SwapFree");
    status->ullTotalPageFile = static_cast<ULONGLONG>(swapTotal > 0 ? swapTotal : 0);
    status->ullAvailPageFile = static_cast<ULONGLONG>(swapFree > 0 ? swapFree : 0);
    status->ullTotalVirtual = 0x7FFE0000u;
    status->ullAvailVirtual = 0x7FFE0000u;
    return TRUE;
}

void GlobalMemoryStatus(LPMEMORYSTATUS status)
{
    if (status == nullptr)
        return;
    MEMORYSTATUSEX full{};
    // GlobalMemoryStatusEx refuses a structure whose length is not set.
    full.dwLength = sizeof full;
    GlobalMemoryStatusEx(&full);
    std::memset(status, 0, sizeof *status);
    status->dwLength = sizeof *status;
    status->dwMemoryLoad = full.dwMemoryLoad;
    status->dwTotalPhys = Clamp32(full.ullTotalPhys);
    status->dwAvailPhys = Clamp32(full.ullAvailPhys);
    status->dwTotalPageFile = Clamp32(full.ullTotalPageFile);
    status->dwAvailPageFile = Clamp32(full.ullAvailPageFile);
    status->dwTotalVirtual = static_cast<DWORD>(full.ullTotalVirtual);
    status->dwAvailVirtual = static_cast<DWORD>(full.ullAvailVirtual);
}
