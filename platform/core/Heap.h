// Private heaps and local memory. A heap owns the blocks allocated from it (a heap handle is not
// closed with CloseHandle); HeapDestroy frees every block still allocated. Each block records the heap it
// came from: HeapFree, HeapReAlloc and HeapSize act on the block's own heap whatever heap handle they are
// given (and LocalFree accepts a block of a private heap), so a block returned through the wrong
// handle is freed where it belongs instead of corrupting another heap. A pointer that no heap
// made, or a block already freed, is refused (FALSE / null / (SIZE_T)-1 with
// ERROR_INVALID_PARAMETER). A handle that is not a live heap is refused with ERROR_INVALID_HANDLE.
// All functions are thread-safe.
#pragma once

#include "core/WinTypes.h"

#include <cstddef>

using SIZE_T = std::size_t;

#define HEAP_NO_SERIALIZE 0x00000001u
#define HEAP_GENERATE_EXCEPTIONS 0x00000004u
#define HEAP_ZERO_MEMORY 0x00000008u
#define HEAP_REALLOC_IN_PLACE_ONLY 0x00000010u

#define LMEM_FIXED 0x0000u
#define LMEM_MOVEABLE 0x0002u
#define LMEM_ZEROINIT 0x0040u
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)

// A new heap. dwInitialSize is reserved up front; dwMaximumSize 0 lets the heap grow as needed,
// otherwise allocations that would take the heap's total past it fail.
HANDLE HeapCreate(DWORD flOptions, SIZE_T dwInitialSize, SIZE_T dwMaximumSize);
// Frees every block of the heap and the heap itself. The process heap cannot be destroyed.
BOOL HeapDestroy(HANDLE hHeap);
HANDLE GetProcessHeap();

// A block of at least dwBytes bytes (zeroed with HEAP_ZERO_MEMORY), or null (ERROR_NOT_ENOUGH_MEMORY).
LPVOID HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes);
// Resizes a block of this heap, keeping its content; a grown part is zeroed with HEAP_ZERO_MEMORY.
// Null on failure, with the old block still valid.
LPVOID HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes);
BOOL HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem);
// The requested size of a block of this heap, or (SIZE_T)-1.
SIZE_T HeapSize(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem);
// True when lpMem is a live block of this heap (with null: when hHeap is a live heap).
BOOL HeapValidate(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem);

// Local memory: blocks of the process heap. Moveable memory is returned as fixed memory (the
// handle is the pointer), which LocalLock/LocalUnlock accept.
HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes);
HLOCAL LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags);
// Null on success; the block itself when it is not a local block.
HLOCAL LocalFree(HLOCAL hMem);
SIZE_T LocalSize(HLOCAL hMem);
LPVOID LocalLock(HLOCAL hMem);
BOOL LocalUnlock(HLOCAL hMem);

// What the system reports about memory and processors.
struct SYSTEM_INFO
{
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;
#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_ARM 5
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_ARM64 12
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xFFFF

// The host's page size and processor count.
void GetSystemInfo(LPSYSTEM_INFO lpSystemInfo);

// Memory figures in bytes, as the handheld's 32-bit fields hold them: values of 4 GB and more
// read as 0xFFFFFFFF. Physical memory comes from the host (available = what the host can give
// without swapping); the virtual figures describe the process's 4 GB address window.
struct MEMORYSTATUS
{
    DWORD dwLength;
    DWORD dwMemoryLoad; // percent of physical memory in use
    DWORD dwTotalPhys;
    DWORD dwAvailPhys;
    DWORD dwTotalPageFile;
    DWORD dwAvailPageFile;
    DWORD dwTotalVirtual;
    DWORD dwAvailVirtual;
};
using LPMEMORYSTATUS = MEMORYSTATUS*;
void GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer);

// The same figures in 64-bit fields, uncapped: what a large host really has. dwLength must be
// set to the structure's size; FALSE when it is not.
struct MEMORYSTATUSEX
{
    DWORD dwLength;
    DWORD dwMemoryLoad;
    ULONGLONG ullTotalPhys;
    ULONGLONG ullAvailPhys;
    ULONGLONG ullTotalPageFile;
    ULONGLONG ullAvailPageFile;
    ULONGLONG ullTotalVirtual;
    ULONGLONG ullAvailVirtual;
    ULONGLONG ullAvailExtendedVirtual;
};
using LPMEMORYSTATUSEX = MEMORYSTATUSEX*;
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer);
