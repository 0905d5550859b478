// Default painting of windows: what DefWindowProc does for WM_PAINT (BeginPaint, which erases
// the background through WM_ERASEBKGND, and EndPaint), WM_ERASEBKGND (the class background brush)
// and the control-colour messages (window colours for edits and lists, button face otherwise).
#include "ui/Gdi.h"
#include "ui/Wnd.h"

void AfxDefaultPaint(HWND hwnd)
{
    PAINTSTRUCT ps{};
    if (BeginPaint(hwnd, &ps))
        EndPaint(hwnd, &ps);
    else
        AfxTakeUpdateRect(hwnd, nullptr, nullptr);
}

LRESULT AfxDefaultEraseBackground(HWND hwnd, HDC hdc)
{
    HBRUSH brush = AfxGetClassBackground(hwnd);
    if (!brush || !hdc)
        return 0;
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(hdc, &rc, brush);
    return 1;
}

HBRUSH AfxDefaultCtlColor(HWND, UINT message, HDC hdc)
{
    bool window = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
    int index = window ? COLOR_WINDOW : COLOR_BTNFACE;
    if (hdc)
    {
        SetBkColor(hdc, GetSysColor(index));
        SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    }
    return GetSysColorBrush(index);
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw)
{
    ::SendMessage(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? static_cast<HFONT>(*pFont) : nullptr),
                  MAKELPARAM(bRedraw, 0));
}

CFont* CWnd::GetFont() const
{
    auto font = reinterpret_cast<HFONT>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0));
    return font ? CFont::FromHandle(font) : nullptr;
}

CDC* CWnd::GetDC()
{
    HDC hdc = ::GetDC(m_hWnd);
    return hdc ? CDC::FromHandle(hdc) : nullptr;
}

CDC* CWnd::GetWindowDC()
{
    HDC hdc = ::GetWindowDC(m_hWnd);
    return hdc ? CDC::FromHandle(hdc) : nullptr;
}

int CWnd::ReleaseDC(CDC* pDC)
{
    return pDC ? ::ReleaseDC(m_hWnd, pDC->GetSafeHdc()) : 0;
}
