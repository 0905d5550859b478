// A window with no appearance, only a message handler: the receiver a headless worker posts
// to, and the stand-in window of tests. It belongs to the thread that creates it, which receives
// its messages through its message loop (or directly for sends from the same thread).
#pragma once

#include "core/Messages.h"

#include <functional>

class CMessageWindow
{
public:
    using Handler = std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam)>;

    CMessageWindow() = default;
    CMessageWindow(const CMessageWindow&) = delete;
    CMessageWindow& operator=(const CMessageWindow&) = delete;
    // Destroys the window (call on the owner thread while no message is being handled).
    ~CMessageWindow();

    // Registers the window on the calling thread; FALSE when it exists already.
    BOOL Create(Handler handler);
    // Unregisters the window; its queued messages and timers go with it.
    void Destroy();
    HWND GetSafeHwnd() const { return m_hWnd; }

private:
    static LRESULT Procedure(void* user, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;
    Handler m_handler;
};
