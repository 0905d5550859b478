/*
 * Implements Win32-style events, mutexes, waits, critical sections and interlocked operations,
 * with small wrapper classes on top. Event and mutex state is guarded by the one lock from
 * WaitLock(): a wait registers its thread with the objects, tests and acquires them under that
 * lock, and otherwise sleeps on the thread's own condition variable until a setter, releaser or
 * pulse wakes it. Names live in a separate table with its own lock, and a named mutex also holds a
 * lock file through which other processes notice it. Critical sections bypass all this and use a
 * standard recursive mutex.
 */
#include "core/Sync.h"

#include "core/CodePage.h"
#include "core/ThreadState.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

DWORD GetCurrentThreadId();

// Event whose signal state is read and changed under WaitLock(). A manual-reset event stays
// signalled for all waiters until it is reset; an auto-reset event is cleared by the wait that
// acquires it, so one signal releases one thread.
class CEventObject : public CWaitableObject
{
public:
    CEventObject(bool manualReset, bool signaled) : m_manualReset(manualReset), m_signaled(signaled) {}
    ~CEventObject() override;

    bool IsSignaledFor(DWORD) const override { return m_signaled; }
    bool Acquire(DWORD, CThreadState&) override
    {
        if (!m_manualReset)
            m_signaled = false;
        // The result tells whether the object was abandoned by its owner, which cannot happen to
        // an event.
        return false;
    }
    void OnLastHandleClosed() override;

    const bool m_manualReset;
    bool m_signaled;
    // Empty for an unnamed event; guarded by the name table's lock, not by WaitLock().
    std::wstring m_name;
};

// Recursive mutex owned by a thread id, with 0 meaning free. While it is owned, the owner's thread
// state lists it in m_ownedMutexes, which lets the mutex be abandoned when that list is processed;
// owner, count and list have to change together under WaitLock().
class CMutexObject : public CWaitableObject
{
public:
    ~CMutexObject() override;

    bool IsSignaledFor(DWORD threadId) const override { return m_owner == 0 || m_owner == threadId; }
    bool Acquire(DWORD threadId, CThreadState& thread) override
    {
        if (m_owner == 0)
        {
            m_owner = threadId;
            m_count = 1;
            thread.m_ownedMutexes.push_back(this);
        }
        else
        {
            // IsSignaledFor let the owner through again, so this only deepens the hold: after two
            // acquisitions the count is 2 and two ReleaseMutex calls are needed to free it.
            ++m_count;
        }
        // The abandoned mark is handed to the first thread that acquires the mutex afterwards and
        // then cleared, so later waits report a normal acquisition.
        const bool abandoned = m_abandoned;
        m_abandoned = false;
        return abandoned;
    }
    void OnLastHandleClosed() override;

    DWORD m_owner = 0;
    DWORD m_count = 0;
    bool m_abandoned = false;
    std::wstring m_name;
    // Descriptor holding the shared lock on the name's lock file, or -1 for an unnamed mutex.
    // Closing it gives up this process's claim on the name.
    int m_nameLockFd = -1;
};

namespace
{
// Named events and mutexes of this process (one name space for both, as on the handheld).
struct NamedObjects
{
    std::mutex lock;
    std::map<std::wstring, CWaitableObject*> objects;
};

NamedObjects& Named()
{
    // Allocated once and not destroyed, so handles that are closed while the process is exiting
    // still find a valid table.
    static NamedObjects* named = new NamedObjects;
    return *named;
}

// Removes a named object from the name table once its last handle is gone. Runs under the name
// table's lock, so that a CreateMutex/CreateEvent that found the object and gave it a new handle
// in the meantime keeps the name alive.
template <class T> void ForgetName(T* object, int handleCount)
{
    if (object->m_name.empty() || handleCount != 0)
        return;
    auto found = Named().objects.find(object->m_name);
    // The entry is erased only if it still points to this object, so that another object
    // registered under the same name is not dropped.
    if (found != Named().objects.end() && found->second == object)
        Named().objects.erase(found);
    object->m_name.clear();
}

// Whether a folder (made when missing) is this user's own: a real folder, not a link, owned by
// this user and closed to group and others.
bool IsOwnPrivateFolder(const std::string& folder)
{
    // The result is ignored because the folder usually exists already; the lstat below decides.
    // lstat looks at a link itself rather than its target, so a link fails the S_ISDIR test.
    mkdir(folder.c_str(), 0700);
    struct stat info
    {
    };
    return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 077) == 0;
}

// The user's private folder for the lock files of named mutexes, made on first use: the runtime
// folder's, else one in /tmp named for the user. When that one is not private (another user made
// it first, or it is open to others) a folder in the user's home is used instead. Empty when none
// is private: then no named mutex can be had.
std::string PrivateLockFolder()
{
    std::string folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/')
        folder = std::string(runtime) + "/orva";
    else
        folder = "/tmp/orva-" + std::to_string(getuid());
    if (IsOwnPrivateFolder(folder))
        return folder;
    std::string home;
    if (const char* env = std::getenv("HOME"); env && *env == '/')
        home = env;
    else if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir == '/')
        home = entry->pw_dir;
    if (home.empty())
        return std::string();
    folder = home + "/.orva-run";
    return IsOwnPrivateFolder(folder) ? folder : std::string();
}

// A file name for a mutex name: its letters and digits (at most 64) and a hash of the whole
// name, so that any name gives a valid, bounded file name.
std::string LockFileName(const std::wstring& name)
{
    const std::string utf8 = CodePage::WideToUtf8(name);
    std::uint64_t hash = 1469598103934665603ull;
    std::string readable;
    for (unsigned char c : utf8)
    {
        // The hash takes in each byte, including those left out of the readable part, so "a b" and
        // "ab" share the text "ab" but normally differ in the hash.
        hash = (hash ^ c) * 1099511628211ull;
        if (readable.size() < 64 &&
            ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            readable += static_cast<char>(c);
    }
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // Sixteen hex digits, highest first. With the 64-character limit the whole name has at most 6
    // + 64 + 1 + 16 = 87 characters.
    for (int shift = 60; shift >= 0; shift -= 4)
        hex += digits[(hash >> shift) & 0xF];
    return "mutex-" + readable + "-" + hex;
}

// Holds a shared lock on the name's lock file for as long as this process has the mutex open;
// reports whether another process holds one. A lock on a guard file makes the test and the
// taking of the shared lock one step for all processes.
int OpenNameLock(const std::wstring& name, bool& existsElsewhere)
{
    existsElsewhere = false;
    const std::string folder = PrivateLockFolder();
    if (folder.empty())
        return -1;
    const int guard = open((folder + "/.guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (guard < 0)
        return -1;
    // Waits for other processes that are between their own test and shared lock; a signal
    // interrupting the wait just restarts it.
    while (flock(guard, LOCK_EX) != 0 && errno == EINTR)
    {
    }
    const int fd =
        open((folder + "/" + LockFileName(name)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
    {
        // An exclusive lock can be had only while nobody else holds a shared one, so failure means
        // that another process has the name open. The next call turns the exclusive lock into a
        // shared one, or takes a shared one beside the others, and the descriptor is returned open
        // to keep it.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0)
            existsElsewhere = true;
        flock(fd, LOCK_SH | LOCK_NB);
    }
    // Closing the guard releases its lock, so it must come after the shared lock is in place;
    // otherwise two processes starting together could each believe they were first.
    close(guard);
    return fd;
}

bool AnyNamedWith(LPCTSTR name)
{
    return name && *name;
}

// Takes a reference to every handle; false (with the last error set) for a handle that is not
// open or not waitable.
bool CollectWaitables(DWORD count, const HANDLE* handles, std::vector<CKernelObjectRef>& refs,
                      std::vector<CWaitableObject*>& objects)
{
    for (DWORD i = 0; i < count; ++i)
    {
        CKernelObjectRef ref = ReferenceHandle(handles[i]);
        auto* waitable = ref.As<CWaitableObject>();
        if (!waitable)
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        // Both vectors keep the order of the handles, since the wait result is an index into it.
        // The references must outlive the wait, because objects holds bare pointers.
        objects.push_back(waitable);
        refs.push_back(std::move(ref));
    }
    return true;
}

// Core of the waits: loops under WaitLock() until a pulse, a successful test or the deadline ends
// it. The thread stays registered as a waiter for the whole loop, including while it sleeps, and
// is removed on the common way out. With INFINITE the computed deadline is not used.
DWORD WaitForObjects(const std::vector<CWaitableObject*>& objects, bool waitAll, DWORD milliseconds)
{
    CThreadState& thread = CurrentThreadState();
    const DWORD self = thread.m_id;
    const auto deadline = CoreClock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock<std::mutex> lock(WaitLock());
    for (CWaitableObject* object : objects)
        object->AddWaiter(&thread);
    // PulseEvent reads this flag to pick its receivers, so it is set under the lock before the
    // first sleep. An old pulse mark is cleared with it, as it would end this wait at once.
    thread.m_waitingForAny = !waitAll;
    thread.m_pulsedBy = nullptr;
    DWORD result = WAIT_TIMEOUT;
    for (;;)
    {
        // Checked before the signal states, because the pulsed event is already unsignalled again
        // by the time this thread runs. The pulse counts as the acquisition, so Acquire is not
        // called.
        if (thread.m_pulsedBy)
        {
            const auto index = std::find(objects.begin(), objects.end(), thread.m_pulsedBy) - objects.begin();
            result = WAIT_OBJECT_0 + static_cast<DWORD>(index);
            break;
        }
        bool satisfied = false;
        if (waitAll)
        {
            // Nothing is acquired until all objects are ready at the same moment. A thread waiting
            // for two mutexes therefore does not hold one while it sleeps for the other.
            satisfied = std::all_of(objects.begin(), objects.end(),
                                    [self](CWaitableObject* object) { return object->IsSignaledFor(self); });
            if (satisfied)
            {
                // WAIT_FAILED serves as "none abandoned" here, as it cannot be an index. The first
                // abandoned object is reported: if objects 1 and 2 were both abandoned, the result
                // is WAIT_ABANDONED_0 + 1.
                DWORD abandoned = WAIT_FAILED;
                for (size_t i = 0; i < objects.size(); ++i)
                    if (objects[i]->Acquire(self, thread) && abandoned == WAIT_FAILED)
                        abandoned = static_cast<DWORD>(i);
                result = abandoned == WAIT_FAILED ? WAIT_OBJECT_0 : WAIT_ABANDONED_0 + abandoned;
            }
        }
        else
        {
            // The lowest signalled index wins and only that object is acquired; the others keep
            // their signal for a later wait.
            for (size_t i = 0; i < objects.size() && !satisfied; ++i)
            {
                if (objects[i]->IsSignaledFor(self))
                {
                    satisfied = true;
                    const bool abandoned = objects[i]->Acquire(self, thread);
                    result = (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + static_cast<DWORD>(i);
                }
            }
        }
        if (satisfied)
            break;
        // The timeout is tested after the objects, so a zero timeout still makes one attempt, and
        // a signal that arrives right at the deadline is still taken.
        if (milliseconds == 0 || (milliseconds != INFINITE && CoreClock::now() >= deadline))
        {
            result = WAIT_TIMEOUT;
            break;
        }
        // Sleeping releases the lock, so other threads can change the objects. Waking proves
        // nothing by itself: another thread may have taken the signal first, and the loop tests
        // everything again.
        if (milliseconds == INFINITE)
            thread.m_wake.wait(lock);
        else
            thread.m_wake.wait_until(lock, deadline);
    }
    for (CWaitableObject* object : objects)
        object->RemoveWaiter(&thread);
    thread.m_waitingForAny = false;
    thread.m_pulsedBy = nullptr;
    return result;
}

// Looks up a handle as the wanted kind of object and sets the last error when it is not one. The
// caller supplies ref, which has to live as long as the returned pointer is used.
template <class T> T* EventOrMutex(HANDLE handle, CKernelObjectRef& ref)
{
    ref = ReferenceHandle(handle);
    T* object = ref.As<T>();
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}
} // namespace

CEventObject::~CEventObject() = default;

void CEventObject::OnLastHandleClosed()
{
    std::lock_guard<std::mutex> guard(Named().lock);
    ForgetName(this, HandleCount());
}

CMutexObject::~CMutexObject()
{
    std::lock_guard<std::mutex> guard(WaitLock());
    if (m_owner != 0)
    {
        // Takes the mutex off its owner's list, which would otherwise keep a dangling pointer for
        // AbandonOwnedMutexes to follow.
        if (auto owner = FindThreadState(m_owner))
        {
            auto& owned = owner->m_ownedMutexes;
            owned.erase(std::remove(owned.begin(), owned.end(), this), owned.end());
        }
    }
}

void CMutexObject::OnLastHandleClosed()
{
    std::lock_guard<std::mutex> guard(Named().lock);
    // CreateMutex may have found the object and given it a new handle before this lock was taken;
    // name and lock file must then both stay.
    if (HandleCount() != 0)
        return;
    ForgetName(this, 0);
    if (m_nameLockFd >= 0)
    {
        close(m_nameLockFd);
        m_nameLockFd = -1;
    }
}

// Frees the mutexes a thread still holds, whatever their count, and marks them so that the next
// owner is told. It takes no lock itself: the caller must hold WaitLock(), under which these
// fields change elsewhere.
void AbandonOwnedMutexes(CThreadState& thread)
{
    for (CMutexObject* mutex : thread.m_ownedMutexes)
    {
        mutex->m_owner = 0;
        mutex->m_count = 0;
        mutex->m_abandoned = true;
        mutex->WakeWaiters();
    }
    thread.m_ownedMutexes.clear();
}

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCTSTR name)
{
    if (!AnyNamedWith(name))
    {
        SetLastError(ERROR_SUCCESS);
        return ToHandle(new CEventObject(manualReset != FALSE, initialState != FALSE));
    }
    // Held from the lookup to the insertion, so two threads creating the same name end up with one
    // event.
    std::lock_guard<std::mutex> guard(Named().lock);
    auto found = Named().objects.find(name);
    if (found != Named().objects.end())
    {
        auto* event = dynamic_cast<CEventObject*>(found->second);
        if (!event)
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        // The table keeps a bare pointer without a reference, so the additional handle needs one
        // of its own. The requested reset mode and initial state are ignored for an existing
        // event.
        event->AddRef();
        HANDLE handle = ToHandle(event);
        SetLastError(ERROR_ALREADY_EXISTS);
        return handle;
    }
    auto* event = new CEventObject(manualReset != FALSE, initialState != FALSE);
    event->m_name = name;
    Named().objects.emplace(event->m_name, event);
    SetLastError(ERROR_SUCCESS);
    return ToHandle(event);
}

BOOL SetEvent(HANDLE handle)
{
    CKernelObjectRef ref;
    CEventObject* event = EventOrMutex<CEventObject>(handle, ref);
    if (!event)
        return FALSE;
    std::lock_guard<std::mutex> guard(WaitLock());
    event->m_signaled = true;
    // The waiters test the event again under WaitLock(). For an auto-reset event the first one to
    // get the lock clears the signal and the rest go back to sleep.
    event->WakeWaiters();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle)
{
    CKernelObjectRef ref;
    CEventObject* event = EventOrMutex<CEventObject>(handle, ref);
    if (!event)
        return FALSE;
    std::lock_guard<std::mutex> guard(WaitLock());
    event->m_signaled = false;
    return TRUE;
}

BOOL PulseEvent(HANDLE handle)
{
    CKernelObjectRef ref;
    CEventObject* event = EventOrMutex<CEventObject>(handle, ref);
    if (!event)
        return FALSE;
    std::lock_guard<std::mutex> guard(WaitLock());
    // The wait loop acquires a signalled object itself; a pulse instead hands the signal to the
    // threads waiting now, so that it is gone before any later wait begins.
    for (CThreadState* waiter : event->Waiters())
    {
        // Passes over threads that wait for all their objects, and threads already released by
        // another pulse, so that an auto-reset pulse is not spent on a thread that is leaving its
        // wait anyway.
        if (!waiter->m_waitingForAny || waiter->m_pulsedBy)
            continue;
        waiter->m_pulsedBy = event;
        waiter->m_wake.notify_all();
        if (!event->m_manualReset)
            break;
    }
    event->m_signaled = false;
    return TRUE;
}

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCTSTR name)
{
    CMutexObject* mutex = nullptr;
    // Stays false for unnamed mutexes and for names no other process has open. When true, the
    // caller gets a handle with ERROR_ALREADY_EXISTS and initial ownership is not granted.
    bool existsElsewhere = false;
    HANDLE handle = nullptr;
    if (AnyNamedWith(name))
    {
        std::lock_guard<std::mutex> guard(Named().lock);
        auto found = Named().objects.find(name);
        if (found != Named().objects.end())
        {
            auto* existing = dynamic_cast<CMutexObject*>(found->second);
            if (!existing)
            {
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
            // An existing mutex is opened as it is; the request for ownership is ignored.
            existing->AddRef();
            handle = ToHandle(existing);
            SetLastError(ERROR_ALREADY_EXISTS);
            return handle;
        }
        // A named mutex stands for every process of the user: without its lock file it would
        // stand for this process only, so none is made.
        const std::wstring key = name;
        const int lockFd = OpenNameLock(key, existsElsewhere);
        if (lockFd < 0)
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        mutex = new CMutexObject;
        mutex->m_name = key;
        mutex->m_nameLockFd = lockFd;
        Named().objects.emplace(mutex->m_name, mutex);
        handle = ToHandle(mutex);
    }
    else
    {
        mutex = new CMutexObject;
        handle = ToHandle(mutex);
    }
    if (initialOwner && !existsElsewhere)
    {
        CThreadState& thread = CurrentThreadState();
        std::lock_guard<std::mutex> guard(WaitLock());
        mutex->Acquire(thread.m_id, thread);
    }
    SetLastError(existsElsewhere ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReleaseMutex(HANDLE handle)
{
    CKernelObjectRef ref;
    CMutexObject* mutex = EventOrMutex<CMutexObject>(handle, ref);
    if (!mutex)
        return FALSE;
    const DWORD self = GetCurrentThreadId();
    std::lock_guard<std::mutex> guard(WaitLock());
    // Also refuses a mutex that nobody owns, whose m_owner is 0.
    if (mutex->m_owner != self)
    {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    if (--mutex->m_count == 0)
    {
        mutex->m_owner = 0;
        if (auto owner = FindThreadState(self))
        {
            auto& owned = owner->m_ownedMutexes;
            owned.erase(std::remove(owned.begin(), owned.end(), mutex), owned.end());
        }
        mutex->WakeWaiters();
    }
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    // Passing FALSE for waitAll makes this a wait for any object, which is what lets PulseEvent
    // release it.
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<CKernelObjectRef> refs;
    std::vector<CWaitableObject*> objects;
    if (!CollectWaitables(count, handles, refs, objects))
        return WAIT_FAILED;
    if (waitAll)
    {
        // Duplicates are searched for in a sorted copy, since the order of objects determines the
        // returned index. Comparing objects instead of handles also catches two handles to the
        // same object. A wait for any object may contain duplicates.
        std::vector<CWaitableObject*> sorted = objects;
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
    }
    return WaitForObjects(objects, waitAll != FALSE, milliseconds);
}

void InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    // The timed kind is needed for CCriticalSection::Lock with a timeout. Being recursive, it lets
    // the owning thread enter again, with one leave due for each enter.
    section->impl = new std::recursive_timed_mutex;
}

void DeleteCriticalSection(LPCRITICAL_SECTION section)
{
    delete static_cast<std::recursive_timed_mutex*>(section->impl);
    section->impl = nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION section)
{
    static_cast<std::recursive_timed_mutex*>(section->impl)->lock();
}

void LeaveCriticalSection(LPCRITICAL_SECTION section)
{
    static_cast<std::recursive_timed_mutex*>(section->impl)->unlock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section)
{
    return static_cast<std::recursive_timed_mutex*>(section->impl)->try_lock() ? TRUE : FALSE;
}

LONG InterlockedIncrement(LONG volatile* value)
{
    return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}
LONG InterlockedDecrement(LONG volatile* value)
{
    return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}
LONG InterlockedExchange(LONG volatile* target, LONG value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
LONG InterlockedExchangeAdd(LONG volatile* target, LONG value)
{
    // Returns the value before the addition, unlike InterlockedIncrement, which returns the new
    // one: with 5 stored, adding 3 stores 8 and returns 5.
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand)
{
    // On a mismatch the builtin writes the current value into comparand; on a match comparand
    // already equals the old value. Returning it therefore gives the previous value both ways:
    // with 7 stored and comparand 4, nothing is stored and 7 is returned.
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
PVOID InterlockedCompareExchangePointer(PVOID volatile* target, PVOID exchange, PVOID comparand)
{
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

CSyncObject::~CSyncObject()
{
    if (m_hObject)
        CloseHandle(m_hObject);
}

BOOL CSyncObject::Lock(DWORD timeout)
{
    const DWORD result = WaitForSingleObject(m_hObject, timeout);
    // An abandoned mutex counts as locked, because the wait has made this thread its owner.
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0;
}

CEvent::CEvent(BOOL initiallyOwn, BOOL manualReset, LPCTSTR name, LPSECURITY_ATTRIBUTES security)
{
    m_hObject = CreateEvent(security, manualReset, initiallyOwn, name);
}

BOOL CEvent::SetEvent()
{
    return ::SetEvent(m_hObject);
}
BOOL CEvent::ResetEvent()
{
    return ::ResetEvent(m_hObject);
}
BOOL CEvent::PulseEvent()
{
    return ::PulseEvent(m_hObject);
}

CMutex::CMutex(BOOL initiallyOwn, LPCTSTR name, LPSECURITY_ATTRIBUTES security)
{
    m_hObject = CreateMutex(security, initiallyOwn, name);
}

BOOL CMutex::Unlock()
{
    return ReleaseMutex(m_hObject);
}

CCriticalSection::CCriticalSection()
{
    InitializeCriticalSection(&m_sect);
}
CCriticalSection::~CCriticalSection()
{
    DeleteCriticalSection(&m_sect);
}

BOOL CCriticalSection::Lock(DWORD timeout)
{
    auto* mutex = static_cast<std::recursive_timed_mutex*>(m_sect.impl);
    if (timeout == INFINITE)
    {
        mutex->lock();
        return TRUE;
    }
    // Does not go through a handle or WaitForObjects. A timeout of 0 makes a single attempt
    // without blocking.
    return mutex->try_lock_for(std::chrono::milliseconds(timeout)) ? TRUE : FALSE;
}

BOOL CCriticalSection::Unlock()
{
    LeaveCriticalSection(&m_sect);
    return TRUE;
}

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock) : m_object(object)
{
    if (initialLock)
        Lock();
}

CSingleLock::~CSingleLock()
{
    if (m_locked)
        Unlock();
}

BOOL CSingleLock::Lock(DWORD timeout)
{
    if (!m_object)
        return FALSE;
    m_locked = m_object->Lock(timeout);
    return m_locked;
}

BOOL CSingleLock::Unlock()
{
    if (!m_object || !m_locked)
        return FALSE;
    // If the object refuses to unlock, m_locked stays set and FALSE is returned, so the destructor
    // tries once more.
    m_locked = !m_object->Unlock();
    return !m_locked;
}
