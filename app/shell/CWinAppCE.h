// The application base between the framework's application class and the program's: a single
// instance per device and display (a named mutex; the running instance's window is brought to
// the front) and the nested wait cursor that discards the input given while it was shown.
#pragma once

#include "core/SharedMemory.h"
#include "ui/WinApp.h"

class CWinAppCE : public CWinApp
{
public:
    explicit CWinAppCE(LPCTSTR lpszAppName = nullptr) : CWinApp(lpszAppName) {}
    ~CWinAppCE() override;

    // False when another instance runs on the same device root and display (its main window
    // comes to the front): this one ends. A program for another device root (each stands for a
    // handheld of its own) or on another display starts beside it.
    BOOL InitInstance() override;
    // Code 0 counts as 1; a positive code begins (nested), a negative one ends every level at once
    // and drops the keyboard and stylus input given while the cursor showed: what was queued
    // after the outermost level began. Input queued before it stays, in its place.
    void DoWaitCursor(int nCode) override;
    int GetWaitCount() const { return m_nWaitCount; }

    LPCTSTR m_pszRunningName = nullptr; // the single-instance mutex
    LPCTSTR m_pszWindowClass = nullptr; // the main window's class
    // Sent to the running instance's main window (which lets it come from another process) so
    // that it brings itself to the front; 0 for none.
    UINT m_nActivateMessage = 0;

    // What the single instance is scoped to: the device root (its canonical host path) and the
    // X display ($DISPLAY).
    static CString InstanceScope();

private:
    // The running instance's main window: a window of the class whose process is the one the
    // instance named memory holds; null when there is none.
    HWND FindRunningWindow(const CString& scopedName) const;

    HANDLE m_hInstanceMutex = nullptr;
    // Holds the process id of the running instance for a later instance of the same scope.
    CNamedSharedMemory m_InstanceMemory;
    int m_nWaitCount = 0;
    // The place in the queue where the outermost wait began.
    AFX_QUEUE_MARK m_InputMark = 0;
};
