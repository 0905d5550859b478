/*
 * Runs each thread on a detached pthread and represents it by a reference-counted kernel object
 * that waits can see as signalled. CreateThread sets up the object and its per-thread state;
 * ThreadMain then waits until the suspend count is zero, runs the start routine, ends the state
 * and signals the object. WaitLock guards what the creator, the running thread and handle users
 * share. CWinThread passes itself through WinThreadMain, which remembers it in a thread-local for
 * AfxGetThread and runs either a worker procedure or a message loop.
 */
#include "core/Thread.h"

#include "core/ThreadState.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

namespace
{
std::atomic<DWORD> g_nextThreadId{0x100};
thread_local DWORD t_threadId = 0;
thread_local CWinThread* t_currentThread = nullptr;

DWORD NewThreadId()
{
    DWORD id;
    do
    {
        // Ids count up from 0x100; after a wrap 0 is skipped, because t_threadId uses 0 for a
        // thread that has no id yet.
        id = g_nextThreadId.fetch_add(1, std::memory_order_relaxed);
    } while (id == 0);
    return id;
}

class CThreadObject : public CWaitableObject
{
public:
    bool IsSignaledFor(DWORD) const override { return m_ended; }

    // Guarded by WaitLock.
    DWORD m_threadId = 0;
    bool m_ended = false;
    DWORD m_exitCode = STILL_ACTIVE;
    int m_priority = THREAD_PRIORITY_NORMAL;
    DWORD m_suspendCount = 0;
    // Set before the thread runs.
    LPTHREAD_START_ROUTINE m_start = nullptr;
    LPVOID m_parameter = nullptr;
};

void* ThreadMain(void* argument)
{
    auto* thread = static_cast<CThreadObject*>(argument);
    // Takes the id the creator assigned before anything here can reach GetCurrentThreadId, which
    // would otherwise allocate a different one.
    t_threadId = thread->m_threadId;
    CThreadState& state = CurrentThreadState();
    {
        std::unique_lock<std::mutex> lock(WaitLock());
        // The count is tested under the lock, so a ResumeThread that came first is not lost, and a
        // wake-up for another reason goes back to waiting.
        state.m_wake.wait(lock, [thread] { return thread->m_suspendCount == 0; });
    }
    const DWORD exitCode = thread->m_start(thread->m_parameter);
    // Runs before m_ended is set, so whoever waits on the handle finds this thread's queue and
    // owned mutexes already dealt with.
    EndCurrentThreadState();
    {
        std::lock_guard<std::mutex> guard(WaitLock());
        thread->m_exitCode = exitCode;
        thread->m_ended = true;
        thread->WakeWaiters();
    }
    // Drops the running thread's reference; the object may go with it if the handle was closed, so
    // nothing may touch it afterwards.
    thread->Release();
    return nullptr;
}

DWORD WinThreadMain(LPVOID argument)
{
    auto* winThread = static_cast<CWinThread*>(argument);
    t_currentThread = winThread;
    DWORD exitCode;
    // A procedure takes precedence over the virtual methods. When InitInstance returns FALSE, Run
    // is skipped but ExitInstance still supplies the exit code.
    if (winThread->m_pfnThreadProc)
        exitCode = winThread->m_pfnThreadProc(winThread->m_pThreadParams);
    else if (winThread->InitInstance())
        exitCode = static_cast<DWORD>(winThread->Run());
    else
        exitCode = static_cast<DWORD>(winThread->ExitInstance());
    t_currentThread = nullptr;
    // The flag is read only after the work is done, so the procedure may still change it. The
    // destructor closes the handle, but ThreadMain's own reference keeps the kernel object for the
    // exit code.
    if (winThread->m_bAutoDelete)
        delete winThread;
    return exitCode;
}

CThreadObject* ThreadFromHandle(HANDLE handle, CKernelObjectRef& ref)
{
    // The caller's ref keeps the object alive, so the returned pointer must not be used longer
    // than ref.
    ref = ReferenceHandle(handle);
    auto* thread = ref.As<CThreadObject>();
    if (!thread)
        SetLastError(ERROR_INVALID_HANDLE);
    return thread;
}
} // namespace

DWORD GetCurrentThreadId()
{
    if (t_threadId == 0)
        t_threadId = NewThreadId();
    return t_threadId;
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, size_t stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, LPDWORD threadId)
{
    if (!start)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* thread = new CThreadObject;
    thread->m_threadId = NewThreadId();
    thread->m_start = start;
    thread->m_parameter = parameter;
    thread->m_suspendCount = (flags & CREATE_SUSPENDED) ? 1 : 0;
    PrepareThreadState(thread->m_threadId);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    size_t defaultStack = 0;
    pthread_attr_getstacksize(&attributes, &defaultStack);
    if (stackSize > defaultStack)
        pthread_attr_setstacksize(&attributes, stackSize);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // One reference for the handle, one for the running thread.
    thread->AddRef();
    pthread_t native;
    const int failed = pthread_create(&native, &attributes, ThreadMain, thread);
    pthread_attr_destroy(&attributes);
    if (failed)
    {
        DiscardThreadState(thread->m_threadId);
        thread->Release();
        thread->Release();
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadId)
        *threadId = thread->m_threadId;
    return ToHandle(thread);
}

DWORD ResumeThread(HANDLE handle)
{
    CKernelObjectRef ref;
    CThreadObject* thread = ThreadFromHandle(handle, ref);
    if (!thread)
        return 0xFFFFFFFFu;
    std::lock_guard<std::mutex> guard(WaitLock());
    const DWORD previous = thread->m_suspendCount;
    // From 1 the count drops to 0, the thread wakes and 1 is returned; at 0 nothing changes and 0
    // is returned.
    if (previous > 0 && --thread->m_suspendCount == 0)
    {
        if (auto state = FindThreadState(thread->m_threadId))
            state->m_wake.notify_all();
    }
    return previous;
}

BOOL SetThreadPriority(HANDLE handle, int priority)
{
    CKernelObjectRef ref;
    CThreadObject* thread = ThreadFromHandle(handle, ref);
    if (!thread)
        return FALSE;
    if (priority < THREAD_PRIORITY_TIME_CRITICAL || priority > THREAD_PRIORITY_IDLE)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(WaitLock());
    thread->m_priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE handle)
{
    CKernelObjectRef ref;
    CThreadObject* thread = ThreadFromHandle(handle, ref);
    if (!thread)
        return THREAD_PRIORITY_ERROR_RETURN;
    std::lock_guard<std::mutex> guard(WaitLock());
    return thread->m_priority;
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode)
{
    CKernelObjectRef ref;
    CThreadObject* thread = ThreadFromHandle(handle, ref);
    if (!thread || !exitCode)
    {
        // For a bad handle ThreadFromHandle has already set the error, which must not be
        // overwritten here.
        if (thread)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(WaitLock());
    *exitCode = thread->m_exitCode;
    return TRUE;
}

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID param) : m_pfnThreadProc(proc), m_pThreadParams(param) {}

CWinThread::~CWinThread()
{
    if (m_hThread)
        CloseHandle(m_hThread);
    if (t_currentThread == this)
        t_currentThread = nullptr;
}

BOOL CWinThread::CreateThread(DWORD createFlags, UINT stackSize, LPSECURITY_ATTRIBUTES security)
{
    DWORD id = 0;
    // The thread is held until the object knows its handle and id.
    HANDLE handle =
        ::CreateThread(security, stackSize, WinThreadMain, this, createFlags | CREATE_SUSPENDED, &id);
    if (!handle)
        return FALSE;
    m_hThread = handle;
    m_nThreadID = id;
    if (!(createFlags & CREATE_SUSPENDED))
        ::ResumeThread(handle);
    return TRUE;
}

DWORD CWinThread::ResumeThread()
{
    return ::ResumeThread(m_hThread);
}
int CWinThread::GetThreadPriority()
{
    return ::GetThreadPriority(m_hThread);
}
BOOL CWinThread::SetThreadPriority(int priority)
{
    return ::SetThreadPriority(m_hThread, priority);
}

BOOL CWinThread::InitInstance()
{
    return FALSE;
}

int CWinThread::Run()
{
    while (PumpMessage())
    {
    }
    return ExitInstance();
}

BOOL CWinThread::PumpMessage()
{
    const BOOL result = ::GetMessage(&m_msgCur, nullptr, 0, 0);
    if (result == 0)
        return FALSE;
    if (result > 0 && !PreTranslateMessage(&m_msgCur))
    {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessage(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::PreTranslateMessage(MSG*)
{
    return FALSE;
}

int CWinThread::ExitInstance()
{
    // After Run, m_msgCur holds the WM_QUIT message, whose wParam is the exit code; if no message
    // was ever fetched it is still zero.
    return static_cast<int>(m_msgCur.wParam);
}

void CWinThread::AttachToCurrentThread()
{
    m_nThreadID = GetCurrentThreadId();
    t_currentThread = this;
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize, DWORD createFlags,
                           LPSECURITY_ATTRIBUTES security)
{
    if (!proc)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* thread = new CWinThread(proc, param);
    // Always created suspended, so that the priority is set before the procedure runs and before
    // an auto-deleting thread could free the object. On failure the thread never ran, so the
    // object is deleted here.
    if (!thread->CreateThread(createFlags | CREATE_SUSPENDED, stackSize, security))
    {
        delete thread;
        return nullptr;
    }
    thread->SetThreadPriority(priority);
    if (!(createFlags & CREATE_SUSPENDED))
        thread->ResumeThread();
    return thread;
}

CWinThread* AfxGetThread()
{
    return t_currentThread;
}
