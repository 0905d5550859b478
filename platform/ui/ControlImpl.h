// Shared plumbing of the standard controls' window procedures (not for the program's code): the
// per-window state kept in the class's extra bytes, notifications to the parent, and the
// registration of each control's window class.
#pragma once

#include "ui/ControlDefs.h"
#include "ui/Gdi.h"
#include "ui/Wnd.h"

#include <string>

namespace orva_ctl
{
// Private messages between a list or tree view and the edit control of its label editing.
constexpr UINT WM_ORVA_ENDLABELEDIT = WM_USER + 0x3F0; // wParam: TRUE when cancelled

// Sent by a control to its parent when it takes the focus (wParam: the control), so that a dialog
// can give the focus back to it later. A registered message, so it meets no program's own.
UINT ChildFocusMessage();

// The state object of a control window, created at WM_NCCREATE and deleted at WM_NCDESTROY.
template <class S> S* GetState(HWND hwnd)
{
    return reinterpret_cast<S*>(::GetWindowLong(hwnd, 0));
}
template <class S> void SetState(HWND hwnd, S* state)
{
    ::SetWindowLong(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
}

// Generic procedure shell: creates the state at WM_NCCREATE, calls S::Proc for every message,
// deletes the state after WM_NCDESTROY.
template <class S> LRESULT StateProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    S* s = GetState<S>(hwnd);
    if (msg == WM_NCCREATE && !s)
    {
        s = new S();
        s->hwnd = hwnd;
        SetState(hwnd, s);
    }
    if (!s)
        return ::DefWindowProc(hwnd, msg, wParam, lParam);
    LRESULT r = s->Proc(msg, wParam, lParam);
    if (msg == WM_SETFOCUS && ::GetFocus() == hwnd)
        if (HWND parent = ::GetParent(hwnd))
            ::SendMessage(parent, ChildFocusMessage(), reinterpret_cast<WPARAM>(hwnd), 0);
    if (msg == WM_NCDESTROY)
    {
        SetState<S>(hwnd, nullptr);
        delete s;
    }
    return r;
}

void RegisterControlClass(LPCWSTR name, WNDPROC proc, UINT classStyle = CS_DBLCLKS | CS_PARENTDC);

// WM_COMMAND to the parent with the control's id and a notification code.
void NotifyCommand(HWND ctl, UINT code);
// WM_NOTIFY to the parent; fills the header's sender fields first.
LRESULT NotifyParent(HWND ctl, NMHDR* hdr, UINT code);
// The window's text as a string.
std::wstring WindowText(HWND hwnd);
// Copies text into a caller's buffer of `cch` characters (terminated); returns characters copied.
int CopyOut(const std::wstring& text, LPWSTR buffer, int cch);
// Case-insensitive comparison used by sorted lists and string searches.
int CompareNoCase(const std::wstring& a, const std::wstring& b);
bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix);

// Default appearance shared by the controls.
HFONT ControlFont(HWND hwnd);
void FillSys(HDC dc, const RECT& rc, int sysColor);
void FrameSys(HDC dc, const RECT& rc, int sysColor);
void SunkenEdge(HDC dc, const RECT& rc);
// Draws the frame of WS_BORDER / WS_EX_CLIENTEDGE / WS_EX_STATICEDGE around a window.
void PaintBorder(HWND hwnd);
// WM_PAINT of a control: paint(dc) between BeginPaint and EndPaint (skipped without a DC), then
// the window's border when withBorder. Returns the message's result.
template <class F> LRESULT PaintClient(HWND hwnd, F&& paint, bool withBorder = true)
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd, &ps);
    if (dc)
        paint(dc);
    ::EndPaint(hwnd, &ps);
    if (withBorder)
        PaintBorder(hwnd);
    return 0;
}
void RaisedEdge(HDC dc, const RECT& rc, bool pushed);

// The label editor of a list or tree view, once the begin-edit notification has been answered:
// a vetoed edit, or one whose editor went meanwhile, is forgotten (edit null, editItem none)
// before its editor is destroyed, and false returned; otherwise the editor is shown with all its
// text selected and takes the focus.
template <class Item> bool ShowLabelEditor(HWND& edit, Item& editItem, Item none, bool vetoed)
{
    if (vetoed || !edit)
    {
        HWND e = edit;
        edit = nullptr;
        editItem = none;
        if (e && ::IsWindow(e))
            ::DestroyWindow(e);
        return false;
    }
    ::ShowWindow(edit, SW_SHOW);
    ::SendMessage(edit, EM_SETSEL, 0, -1);
    ::SetFocus(edit);
    return true;
}
// Destroys a label editor already forgotten by its view and returns the text it held; the focus
// goes back to the view when the editor had it.
std::wstring CloseLabelEditor(HWND view, HWND editor);

// Sets a window scroll bar of a list or tree view (range 0..last, page, position).
void SetViewBar(HWND hwnd, int nBar, int last, int page, int pos);

// A stylus drag over the rows of a list or tree view, which scrolls them. Down records where it
// started and the scroll then; Move reports whether it has become a drag (far enough from the
// start), and from then on holds the stylus capture so that the drag is followed outside the
// view too; End (stylus up, capture lost) finishes it.
struct StylusDrag
{
    POINT from{0, 0};
    int top = 0, x = 0;
    bool down = false, dragging = false;

    void Down(POINT p, int topNow, int xNow)
    {
        from = p, top = topNow, x = xNow, down = true, dragging = false;
    }
    bool Move(HWND view, POINT p, int rowHeight);
    void End(HWND view, UINT msg);
};

// Registration of each control family (called once by AfxRegisterControlClasses).
void RegisterButtonClass();
void RegisterStaticClass();
void RegisterEditClass();
void RegisterListClasses();     // list box and combo box
void RegisterListViewClasses(); // list view and its header
void RegisterTreeViewClass();
void RegisterTabClass();
void RegisterRangeClasses(); // progress bar, track bar, scroll bar
void RegisterDateTimeClass();
} // namespace orva_ctl
