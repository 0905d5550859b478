/*
 * Ties a handler to a registered window id: Create stores the handler before registering, because
 * Procedure reaches it through the user pointer, and Destroy clears the handle so that Create can
 * run again.
 */
#include "core/MessageWindow.h"

CMessageWindow::~CMessageWindow()
{
    Destroy();
}

BOOL CMessageWindow::Create(Handler handler)
{
    if (m_hWnd || !handler)
        return FALSE;
    m_handler = std::move(handler);
    m_hWnd = RegisterWindowId(&CMessageWindow::Procedure, this);
    return m_hWnd ? TRUE : FALSE;
}

void CMessageWindow::Destroy()
{
    if (m_hWnd)
    {
        UnregisterWindowId(m_hWnd);
        m_hWnd = nullptr;
    }
}

LRESULT CMessageWindow::Procedure(void* user, HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    return static_cast<CMessageWindow*>(user)->m_handler(message, wParam, lParam);
}
