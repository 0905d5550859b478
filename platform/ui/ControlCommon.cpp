/*
 * Supplies the text, painting, notification and drag helpers that the standard controls share, and
 * registers their window classes once. A control reports to its parent with a sent WM_COMMAND or
 * WM_NOTIFY, so the parent's handler finishes before the control carries on. Borders are built
 * from one-pixel lines in system colours. A drag begins in Move, which takes the mouse capture
 * once the pointer has gone far enough, and closes in End.
 */
#include "ui/ControlImpl.h"
#include "ui/Controls.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <mutex>
#include <utility>

namespace orva_ctl
{
UINT ChildFocusMessage()
{
    static const UINT message = ::RegisterWindowMessage(L"OrvaControlTookFocus");
    return message;
}

void RegisterControlClass(LPCWSTR name, WNDPROC proc, UINT classStyle)
{
    WNDCLASS wc{};
    wc.style = classStyle | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.lpszClassName = name;
    ::RegisterClass(&wc);
}

// The control id goes in the low word and the code in the high word: id 5 with code 1 gives
// 0x00010005.
void NotifyCommand(HWND ctl, UINT code)
{
    HWND parent = ::GetParent(ctl);
    if (parent)
        ::SendMessage(parent, WM_COMMAND,
                      MAKEWPARAM(static_cast<WORD>(::GetDlgCtrlID(ctl)), static_cast<WORD>(code)),
                      reinterpret_cast<LPARAM>(ctl));
}

// hdr may head a larger structure, which the parent reaches by casting lParam. The parent's answer
// is returned, or 0 when there is no parent.
LRESULT NotifyParent(HWND ctl, NMHDR* hdr, UINT code)
{
    hdr->hwndFrom = ctl;
    hdr->idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(ctl));
    hdr->code = code;
    HWND parent = ::GetParent(ctl);
    if (!parent)
        return 0;
    return ::SendMessage(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

std::wstring WindowText(HWND hwnd)
{
    int n = ::GetWindowTextLength(hwnd);
    if (n <= 0)
        return {};
    // The extra character leaves room for the terminator; resizing to the count really copied then
    // drops it.
    std::wstring s(static_cast<size_t>(n) + 1, L'\0');
    int got = ::GetWindowText(hwnd, s.data(), n + 1);
    s.resize(static_cast<size_t>(std::max(0, got)));
    return s;
}

// Cuts the text to fit: "Hello" with cch 4 writes "Hel" and the terminator, and returns 3.
int CopyOut(const std::wstring& text, LPWSTR buffer, int cch)
{
    if (!buffer || cch <= 0)
        return 0;
    int n = std::min(static_cast<int>(text.size()), cch - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = L'\0';
    return n;
}

int CompareNoCase(const std::wstring& a, const std::wstring& b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        wint_t x = std::towlower(static_cast<wint_t>(a[i]));
        wint_t y = std::towlower(static_cast<wint_t>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    // Reached when the shared length matches, so the shorter string sorts first: "Tab" against
    // "table" gives -1.
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix)
{
    if (prefix.size() > text.size())
        return false;
    return CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

HFONT ControlFont(HWND hwnd)
{
    HFONT f = reinterpret_cast<HFONT>(::SendMessage(hwnd, WM_GETFONT, 0, 0));
    if (!f)
        f = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    return f;
}

void FillSys(HDC dc, const RECT& rc, int sysColor)
{
    ::FillRect(dc, &rc, ::GetSysColorBrush(sysColor));
}

void FrameSys(HDC dc, const RECT& rc, int sysColor)
{
    ::FrameRect(dc, &rc, ::GetSysColorBrush(sysColor));
}

namespace
{
// LineTo leaves out the end point, and the edge routines below count on this where their lines
// meet.
void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF c)
{
    HPEN pen = ::CreatePen(PS_SOLID, 1, c);
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::MoveToEx(dc, x1, y1, nullptr);
    ::LineTo(dc, x2, y2);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
}
} // namespace

// nMin stays 0 and last is inclusive: 20 rows give last 19, and a page of 5 lets the bar reach
// position 15.
void SetViewBar(HWND hwnd, int nBar, int last, int page, int pos)
{
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMax = last;
    // A negative page would turn into a huge unsigned value.
    si.nPage = static_cast<UINT>(std::max(0, page));
    si.nPos = pos;
    ::SetScrollInfo(hwnd, nBar, &si, TRUE);
}

bool StylusDrag::Move(HWND view, POINT p, int rowHeight)
{
    if (!down)
        return false;
    // With 20-pixel rows, 10 pixels up or down or 8 sideways start the drag. It then stays on
    // until End, even if the pointer comes back.
    if (!dragging && (std::abs(p.y - from.y) >= rowHeight / 2 || std::abs(p.x - from.x) >= 8))
    {
        dragging = true;
        ::SetCapture(view);
    }
    return dragging;
}

void StylusDrag::End(HWND view, UINT msg)
{
    down = false;
    // dragging is cleared first because ReleaseCapture sends WM_CAPTURECHANGED, whose handler may
    // lead back here.
    if (std::exchange(dragging, false) && msg == WM_LBUTTONUP && ::GetCapture() == view)
        ::ReleaseCapture();
}

std::wstring CloseLabelEditor(HWND view, HWND editor)
{
    // Text and focus have to be read while the editor window still exists.
    std::wstring typed = WindowText(editor);
    const bool hadFocus = ::GetFocus() == editor;
    ::DestroyWindow(editor);
    if (hadFocus)
        ::SetFocus(view);
    return typed;
}

void PaintBorder(HWND hwnd)
{
    DWORD style = static_cast<DWORD>(::GetWindowLong(hwnd, GWL_STYLE));
    DWORD ex = static_cast<DWORD>(::GetWindowLong(hwnd, GWL_EXSTYLE));
    if (!(style & WS_BORDER) && !(ex & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)))
        return;
    HDC dc = ::GetWindowDC(hwnd);
    if (!dc)
        return;
    RECT wr;
    ::GetWindowRect(hwnd, &wr);
    RECT r{0, 0, wr.right - wr.left, wr.bottom - wr.top};
    if (ex & WS_EX_CLIENTEDGE)
    {
        SunkenEdge(dc, r);
        ::InflateRect(&r, -1, -1);
        FrameSys(dc, r, COLOR_WINDOWFRAME);
    }
    else
    {
        FrameSys(dc, r, (ex & WS_EX_STATICEDGE) ? COLOR_BTNSHADOW : COLOR_WINDOWFRAME);
    }
    ::ReleaseDC(hwnd, dc);
}

void SunkenEdge(HDC dc, const RECT& rc)
{
    COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    Line(dc, rc.left, rc.bottom - 1, rc.left, rc.top, shadow);
    Line(dc, rc.left, rc.top, rc.right, rc.top, shadow);
    // Starts one pixel down so that the top right corner keeps the shadow colour.
    Line(dc, rc.right - 1, rc.top + 1, rc.right - 1, rc.bottom, light);
    Line(dc, rc.left + 1, rc.bottom - 1, rc.right, rc.bottom - 1, light);
}

void RaisedEdge(HDC dc, const RECT& rc, bool pushed)
{
    if (pushed)
    {
        FrameSys(dc, rc, COLOR_WINDOWFRAME);
        RECT in{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
        FrameSys(dc, in, COLOR_BTNSHADOW);
        return;
    }
    COLORREF dark = ::GetSysColor(COLOR_WINDOWFRAME);
    COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    Line(dc, rc.left, rc.bottom - 1, rc.left, rc.top, light);
    Line(dc, rc.left, rc.top, rc.right - 1, rc.top, light);
    Line(dc, rc.right - 1, rc.top, rc.right - 1, rc.bottom - 1, dark);
    // Drawn after the light lines, so the bottom left corner ends up dark.
    Line(dc, rc.left, rc.bottom - 1, rc.right, rc.bottom - 1, dark);
    Line(dc, rc.right - 2, rc.top + 1, rc.right - 2, rc.bottom - 2, shadow);
    Line(dc, rc.left + 1, rc.bottom - 2, rc.right - 1, rc.bottom - 2, shadow);
}
} // namespace orva_ctl

void AfxRegisterControlClasses()
{
    static std::once_flag once;
    // If a registration throws, call_once leaves the flag unset and the next caller tries again.
    std::call_once(once,
                   []
                   {
                       orva_ctl::RegisterButtonClass();
                       orva_ctl::RegisterStaticClass();
                       orva_ctl::RegisterEditClass();
                       orva_ctl::RegisterListClasses();
                       orva_ctl::RegisterListViewClasses();
                       orva_ctl::RegisterTreeViewClass();
                       orva_ctl::RegisterTabClass();
                       orva_ctl::RegisterRangeClasses();
                       orva_ctl::RegisterDateTimeClass();
                   });
}
