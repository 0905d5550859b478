/*
 * Maps handle values to reference-counted objects and sends reads, writes and closes through that
 * map. ToHandle enters an object, ReferenceHandle looks it up and counts a reference in one locked
 * step, and CloseHandle removes the entry before it gives up the handle's reference. The table's
 * lock covers the map but not the work on an object, so a slow read doesn't hold up other handles.
 * Waitable objects keep a list of waiting threads under a separate lock, WaitLock.
 */
#include "core/KernelObject.h"

#include "core/ThreadState.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace
{
// Handle values come from NewHandleValue and are never reused, so a stale handle can never reach
// an object that was made later.
struct KernelHandleTable
{
    std::mutex lock;
    std::unordered_map<std::uintptr_t, CKernelObject*> objects;
};

std::atomic<std::uintptr_t> g_nextHandle{0x1000};

KernelHandleTable& KernelTable()
{
    // Never destroyed: threads that outlive main may still close handles.
    static KernelHandleTable* table = new KernelHandleTable;
    return *table;
}
} // namespace

// The count is zeroed even on refusal, so a caller that looks only at the count sees no data.
BOOL CKernelObject::Read(void*, DWORD, DWORD* read)
{
    if (read)
        *read = 0;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

BOOL CKernelObject::Write(const void*, DWORD, DWORD* written)
{
    if (written)
        *written = 0;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

void CKernelObject::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last reference. The
    // acquire-release order makes the other threads' earlier work on the object visible before it
    // is deleted.
    if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

CKernelObjectRef& CKernelObjectRef::operator=(CKernelObjectRef&& other) noexcept
{
    // Without this test, moving a reference onto itself would release the object and then lose it.
    if (this != &other)
    {
        if (m_object)
            m_object->Release();
        m_object = other.m_object;
        other.m_object = nullptr;
    }
    return *this;
}

CKernelObjectRef::~CKernelObjectRef()
{
    if (m_object)
        m_object->Release();
}

std::uintptr_t NewHandleValue()
{
    // Gives 0x1000, then 0x1004, and so on. Relaxed order is enough, as the values need only be
    // distinct.
    return g_nextHandle.fetch_add(4, std::memory_order_relaxed);
}

HANDLE ToHandle(CKernelObject* object)
{
    if (!object)
        return nullptr;
    KernelHandleTable& table = KernelTable();
    std::lock_guard<std::mutex> guard(table.lock);
    const std::uintptr_t value = NewHandleValue();
    table.objects.emplace(value, object);
    // Counted while the table is still locked, so CloseHandle can't find the entry before its
    // handle is counted.
    object->m_handles.fetch_add(1, std::memory_order_relaxed);
    return reinterpret_cast<HANDLE>(value);
}

CKernelObject* FromHandle(HANDLE handle)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return nullptr;
    KernelHandleTable& table = KernelTable();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == table.objects.end() ? nullptr : found->second;
}

CKernelObjectRef ReferenceHandle(HANDLE handle)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return CKernelObjectRef();
    KernelHandleTable& table = KernelTable();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == table.objects.end())
        return CKernelObjectRef();
    // The reference must be taken under the table's lock. CloseHandle has to erase the entry under
    // the same lock before it releases, so an object found here is still alive.
    found->second->AddRef();
    return CKernelObjectRef(found->second);
}

// Of two threads closing the same handle, one finds the entry and the other gets
// ERROR_INVALID_HANDLE. The rest runs outside the lock, so OnLastHandleClosed may use handles
// itself.
BOOL CloseHandle(HANDLE handle)
{
    CKernelObject* object = nullptr;
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
    {
        KernelHandleTable& table = KernelTable();
        std::lock_guard<std::mutex> guard(table.lock);
        auto found = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (found != table.objects.end())
        {
            object = found->second;
            table.objects.erase(found);
        }
    }
    if (!object)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // With two handles open, the first close sees 2 and skips the hook, and the second sees 1 and
    // runs it. It must come before Release, which may delete the object.
    if (object->m_handles.fetch_sub(1, std::memory_order_acq_rel) == 1)
        object->OnLastHandleClosed();
    object->Release();
    return TRUE;
}

BOOL CKernelObject::ReadAt(void*, DWORD, DWORD* read, ULONGLONG)
{
    if (read)
        *read = 0;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

BOOL ReadFileAt(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, ULONGLONG offset)
{
    // This local reference keeps the object alive until the call returns, even if another thread
    // closes the handle meanwhile.
    CKernelObjectRef object = ReferenceHandle(file);
    if (!object)
    {
        if (read)
            *read = 0;
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return object.Get()->ReadAt(buffer, toRead, read, offset);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, void*)
{
    CKernelObjectRef object = ReferenceHandle(file);
    if (!object)
    {
        if (read)
            *read = 0;
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return object.Get()->Read(buffer, toRead, read);
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, void*)
{
    CKernelObjectRef object = ReferenceHandle(file);
    if (!object)
    {
        if (written)
            *written = 0;
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return object.Get()->Write(buffer, toWrite, written);
}

// By default a wait changes nothing in the object and reports no abandoned mutex.
bool CWaitableObject::Acquire(DWORD, CThreadState&)
{
    return false;
}

// Removes one entry per call, so a thread that was added twice must be removed twice. An absent
// thread is ignored.
void CWaitableObject::RemoveWaiter(CThreadState* thread)
{
    auto found = std::find(m_waiters.begin(), m_waiters.end(), thread);
    if (found != m_waiters.end())
        m_waiters.erase(found);
}

void CWaitableObject::WakeWaiters()
{
    // Woken threads stay in the list until RemoveWaiter takes them out.
    for (CThreadState* thread : m_waiters)
        thread->m_wake.notify_all();
}

std::mutex& WaitLock()
{
    // Never destroyed, so a thread that outlives main can still lock it.
    static std::mutex* lock = new std::mutex;
    return *lock;
}
