// Threads: the operating system's CreateThread and the class library's thread object with its
// thread start AfxBeginThread.
//
// Priorities use the handheld's scale, 0 (time critical) to 7 (idle) with 3 as normal. The
// priority is kept with the thread and reported back; host scheduling is left as it is (raising
// priorities needs privileges the program does not have). The stack size is a minimum: a thread
// never gets less than the host's default stack.
#pragma once

#include "core/KernelObject.h"
#include "core/Messages.h"

#define THREAD_PRIORITY_TIME_CRITICAL 0
#define THREAD_PRIORITY_HIGHEST 1
#define THREAD_PRIORITY_ABOVE_NORMAL 2
#define THREAD_PRIORITY_NORMAL 3
#define THREAD_PRIORITY_BELOW_NORMAL 4
#define THREAD_PRIORITY_LOWEST 5
#define THREAD_PRIORITY_ABOVE_IDLE 6
#define THREAD_PRIORITY_IDLE 7
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

#define CREATE_SUSPENDED 0x00000004
#define STILL_ACTIVE 259

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);
using AFX_THREADPROC = UINT (*)(LPVOID);

class CWnd;

// Returns a handle that is signalled when the thread has ended, and its id into *threadId.
// With CREATE_SUSPENDED the thread waits for ResumeThread before it runs.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, size_t stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD threadId);
// Counts one suspension down; returns the previous count (0xFFFFFFFF for a bad handle).
DWORD ResumeThread(HANDLE thread);
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
// STILL_ACTIVE while the thread runs, then the value its procedure returned.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

// A thread of the class library. A worker runs m_pfnThreadProc(m_pThreadParams); a thread
// without a procedure runs InitInstance, then Run (a message loop) and ExitInstance. With
// m_bAutoDelete (the default) the object deletes itself when its thread ends, so it must not be
// used after that; set it to FALSE to wait on m_hThread and read the exit code.
class CWinThread
{
public:
    CWinThread();
    CWinThread(AFX_THREADPROC proc, LPVOID param);
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;
    virtual ~CWinThread();

    BOOL CreateThread(DWORD createFlags = 0, UINT stackSize = 0, LPSECURITY_ATTRIBUTES security = nullptr);
    DWORD ResumeThread();
    int GetThreadPriority();
    BOOL SetThreadPriority(int priority);
    operator HANDLE() const { return m_hThread; }

    virtual BOOL InitInstance();
    // Gets and dispatches messages until WM_QUIT, then returns ExitInstance().
    virtual int Run();
    // One message: FALSE on WM_QUIT.
    virtual BOOL PumpMessage();
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Returns the WM_QUIT exit code.
    virtual int ExitInstance();

    // Makes this object the calling thread's (the application object does so for the main
    // thread), for AfxGetThread.
    void AttachToCurrentThread();

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;
    CWnd* m_pMainWnd = nullptr;
    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;
    MSG m_msgCur{};
};

// Starts a worker thread at the given priority; null when it cannot be started.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD createFlags = 0,
                           LPSECURITY_ATTRIBUTES security = nullptr);
// The calling thread's CWinThread, or null.
CWinThread* AfxGetThread();
