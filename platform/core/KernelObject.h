// Base of every object that stands behind a HANDLE: files, serial ports, events, mutexes,
// threads, heaps. Handles are entries of a process-wide handle table, not raw pointers: a handle
// that was closed (or never existed) is recognised and refused with ERROR_INVALID_HANDLE instead
// of reaching freed memory. Objects are reference counted; each open handle holds one reference
// and every call that works on an object holds another for its duration, so closing a handle
// while another thread waits on it or reads through it is safe.
#pragma once

#include "core/WinTypes.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

struct SECURITY_ATTRIBUTES
{
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

class CKernelObject
{
public:
    CKernelObject() = default;
    CKernelObject(const CKernelObject&) = delete;
    CKernelObject& operator=(const CKernelObject&) = delete;
    virtual ~CKernelObject() = default;

    // Byte streams (files, ports) override these; other objects refuse them.
    virtual BOOL Read(void* buffer, DWORD toRead, DWORD* read);
    virtual BOOL Write(const void* buffer, DWORD toWrite, DWORD* written);
    // Reads at a position of the stream without moving its file pointer (files only).
    virtual BOOL ReadAt(void* buffer, DWORD toRead, DWORD* read, ULONGLONG offset);

    // Called when the last handle to the object has been closed, while other threads may still
    // hold references for calls in progress (a port closes its device here so that a blocked
    // read ends at once).
    virtual void OnLastHandleClosed() {}

    void AddRef() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference and deletes the object with the last one.
    void Release();

protected:
    int HandleCount() const { return m_handles.load(std::memory_order_acquire); }

private:
    friend HANDLE ToHandle(CKernelObject* object);
    friend BOOL CloseHandle(HANDLE handle);
    std::atomic<int> m_refs{1};
    std::atomic<int> m_handles{0};
};

// A counted reference to a kernel object; empty when the handle was not valid.
class CKernelObjectRef
{
public:
    CKernelObjectRef() = default;
    // Takes over one reference that the caller already holds.
    explicit CKernelObjectRef(CKernelObject* adopted) : m_object(adopted) {}
    CKernelObjectRef(CKernelObjectRef&& other) noexcept : m_object(other.m_object)
    {
        other.m_object = nullptr;
    }
    CKernelObjectRef& operator=(CKernelObjectRef&& other) noexcept;
    CKernelObjectRef(const CKernelObjectRef&) = delete;
    CKernelObjectRef& operator=(const CKernelObjectRef&) = delete;
    ~CKernelObjectRef();

    CKernelObject* Get() const { return m_object; }
    // The object as a given class, or null when it is of another class.
    template <class T> T* As() const { return dynamic_cast<T*>(m_object); }
    explicit operator bool() const { return m_object != nullptr; }

private:
    CKernelObject* m_object = nullptr;
};

// A handle value never given out before in this process (a multiple of 4 from 0x1000 on). Every
// table of the platform (kernel objects, heaps, registry keys) draws its handles from this one
// sequence, so a destroyed object's handle never names a later object, of its own kind or another.
std::uintptr_t NewHandleValue();

// Enters a new handle for the object into the handle table. The handle takes over one reference
// the caller holds (the one a newly made object starts with); to give an object a second handle,
// AddRef it first. Returns null for a null object.
HANDLE ToHandle(CKernelObject* object);
// The object behind an open handle without taking a reference (valid while the handle stays
// open), or null for null, INVALID_HANDLE_VALUE and handles that are not open.
CKernelObject* FromHandle(HANDLE handle);
// The object behind an open handle with a reference held for the caller.
CKernelObjectRef ReferenceHandle(HANDLE handle);

BOOL CloseHandle(HANDLE handle);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, void* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, void* overlapped);
// Reads up to toRead bytes of a file from offset on, as ReadFile does from the file pointer, but
// leaves the file pointer where it is: another thread may read ahead in a file this way while the
// file's owner seeks, reads and writes through the handle. Fewer bytes than asked at the end.
BOOL ReadFileAt(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, ULONGLONG offset);

class CThreadState;

// Base of the objects a thread can wait for (events, mutexes, threads). Their signal state is
// guarded by one process-wide lock (WaitLock) so that a wait for several objects at once sees
// and takes their signals in one step.
class CWaitableObject : public CKernelObject
{
public:
    // The members below are called with WaitLock held.
    // Whether a wait by the given thread would be satisfied now.
    virtual bool IsSignaledFor(DWORD threadId) const = 0;
    // Takes the signal for a satisfied wait (an auto-reset event resets, a mutex gains its owner).
    // Returns true when the object was an abandoned mutex.
    virtual bool Acquire(DWORD threadId, CThreadState& thread);

    void AddWaiter(CThreadState* thread) { m_waiters.push_back(thread); }
    void RemoveWaiter(CThreadState* thread);
    // Wakes every thread waiting for the object so that it checks the object again.
    void WakeWaiters();
    const std::vector<CThreadState*>& Waiters() const { return m_waiters; }

protected:
    std::vector<CThreadState*> m_waiters;
};

// The lock that guards signal states, waits and the threads' message queues.
std::mutex& WaitLock();
