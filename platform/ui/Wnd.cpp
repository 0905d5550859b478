/*
 * Binds C++ objects to window handles, routes messages between them and wraps the handle-based
 * window calls. A window enters through CreateEx, Attach or SubclassWindow; from then on
 * AfxWndProc finds its object, stacks the message and calls WindowProc, which tries OnWndMsg and
 * falls back to DefWindowProc. Handlers reach the same fallback through Default, which rereads the
 * top of that stack. WM_NCDESTROY undoes the binding, with PostNcDestroy as the last call on the
 * object. Modal loops share a flag in m_nFlags, which RunModalLoop sets and EndModalLoop clears.
 */
#include "ui/Wnd.h"

#include "ui/Display.h"
#include "ui/ModalLoops.h"
#include "ui/TestDriver.h"
#include "ui/WinApp.h"

#include "core/Resources.h"

#include <algorithm>
#include <vector>

// Window-manager services for the class-library objects (WindowManager.cpp).
CWnd* AfxWndPermanent(HWND hwnd);
CWnd* AfxWndTemporary(HWND hwnd);
BOOL AfxWndAttach(HWND hwnd, CWnd* pWnd);
void AfxWndDetach(HWND hwnd, CWnd* pWnd);
void AfxWndHookCreate(CWnd* pWnd);
CWnd* AfxWndUnhookCreate();
BOOL AfxWndIsOwnedByThisThread(HWND hwnd);
std::vector<MSG>& AfxWndMessageStack();

#ifndef BM_GETCHECK
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#endif

namespace
{
// Bit of m_nFlags that is set while a modal loop should go on running.
constexpr int kContinueModal = 0x0001;

// Keeps the message stack in step with the nesting of window procedures. The destructor pops on
// every way out, an exception included, so after a nested send the top entry is again the outer
// message.
struct MessageScope
{
    MessageScope(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        // Time and cursor position are stored as zero; Default and ReflectLastMsg read just the
        // message number and its two parameters.
        AfxWndMessageStack().push_back(MSG{h, m, w, l, 0, {0, 0}});
    }
    ~MessageScope() { AfxWndMessageStack().pop_back(); }
};
} // namespace

CWnd* afx_detail::WndFromHandle(HWND hwnd)
{
    return CWnd::FromHandle(hwnd);
}

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

const CWnd CWnd::wndTop(HWND_TOP);
// These objects stand for the special insert-after handles, so that a caller can pass their
// address to SetWindowPos in place of a real window.
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

// The map has no entries, so a message that a derived class does not map either goes on to
// reflection or to the default procedure.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::~CWnd()
{
    // An object that merely refers to a window registered to another object, or to none, must
    // leave that window alone. Derived parts are already gone here, so virtual calls made during
    // the destruction reach CWnd's versions; a derived class that needs its own handlers has to
    // destroy the window in its own destructor.
    if (m_hWnd && AfxWndPermanent(m_hWnd) == this)
    {
        // Windows lets a window be destroyed from its creating thread alone; from another thread
        // the tie is cut and the window lives on.
        if (AfxWndIsOwnedByThisThread(m_hWnd))
            ::DestroyWindow(m_hWnd);
        else
            Detach();
    }
}

// Callers below use the result for a live child without testing it, so AfxWndTemporary has to
// supply an object for such a handle. Null comes back for a null handle.
CWnd* CWnd::FromHandle(HWND hwnd)
{
    return hwnd ? AfxWndTemporary(hwnd) : nullptr;
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    return hwnd ? AfxWndPermanent(hwnd) : nullptr;
}

// Refuses a null handle, an object that already has a window, and a handle that AfxWndAttach
// rejects. m_hWnd is set last, so a refusal leaves the object as it was.
BOOL CWnd::Attach(HWND hwnd)
{
    if (m_hWnd || !hwnd || !AfxWndAttach(hwnd, this))
        return FALSE;
    m_hWnd = hwnd;
    return TRUE;
}

// Cuts the tie without destroying the window and hands the handle to the caller. Calling it with
// no window attached returns null.
HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (h)
        AfxWndDetach(h, this);
    m_hWnd = nullptr;
    return h;
}

// Attaches first and swaps the procedure afterwards: AfxWndProc looks the object up by handle, and
// a message arriving before the attachment would go to the system default instead of the control's
// old procedure.
BOOL CWnd::SubclassWindow(HWND hwnd)
{
    if (!Attach(hwnd))
        return FALSE;
    // The override runs with m_hWnd already valid but before messages are routed to this object.
    PreSubclassWindow();
    auto old = reinterpret_cast<WNDPROC>(
        ::SetWindowLong(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // A window that already uses AfxWndProc has no other procedure to save. Storing it here would
    // make DefWindowProc call back into AfxWndProc without end.
    if (old != &AfxWndProc)
        m_pfnSuper = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    // A null parent or a missing control ends in FALSE, with nothing attached.
    HWND item = pParent ? ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)) : nullptr;
    return item ? SubclassWindow(item) : FALSE;
}

// Puts the old procedure back while m_hWnd is still known, then detaches. Where none was saved the
// procedure stays, and AfxWndProc passes messages for the now objectless window to the system
// default.
HWND CWnd::UnsubclassWindow()
{
    if (!m_hWnd)
        return nullptr;
    if (m_pfnSuper)
        ::SetWindowLong(m_hWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    // WS_CHILD is forced on, so nID is taken as a control identifier and not as a menu handle.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x,
                    int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    if (m_hWnd)
        return FALSE;
    // The initialiser is positional and follows the structure's own order, which puts height
    // before width and y before x.
    CREATESTRUCT cs{lpParam, AfxGetInstanceHandle(),     nIDorHMenu,     hWndParent,    nHeight,  nWidth, y,
                    x,       static_cast<LONG>(dwStyle), lpszWindowName, lpszClassName, dwExStyle};
    // An override may change the fields of cs, which is why the creation below reads cs and not
    // the parameters. A refusal still runs PostNcDestroy, so a self-deleting object is gone when
    // FALSE comes back.
    if (!PreCreateWindow(cs))
    {
        PostNcDestroy();
        return FALSE;
    }
    // The object is announced before the call because messages already arrive while CreateWindowEx
    // is running. Getting the same object back from AfxWndUnhookCreate means that no window
    // claimed it.
    AfxWndHookCreate(this);
    // An override of PreCreateWindow that skips the base version can leave the class null, so the
    // default class is applied here as well.
    HWND h = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass ? cs.lpszClass : AFX_WND_CLASS, cs.lpszName,
                              static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu,
                              cs.hInstance, cs.lpCreateParams);
    if (AfxWndUnhookCreate() == this)
    {
        // The window was never made (unknown class, bad parent): nothing was attached, so the
        // object gets its PostNcDestroy here (self-deleting objects are deleted).
        PostNcDestroy();
        return FALSE;
    }
    // Uses the local handle and no member: if a handler refused the creation, WM_NCDESTROY may
    // already have run PostNcDestroy and deleted the object.
    return h != nullptr;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    // Turns edges into a size: a rectangle of 10, 20, 110, 70 becomes position 10, 20 and size 100
    // by 50. The identifier travels in the menu argument, as Windows expects for child windows.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = AFX_WND_CLASS;
    return TRUE;
}

// The handle is cleared by AfxWndProc during this call. A self-deleting object no longer exists
// once it returns, so the caller must not use it afterwards.
BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

// Override point for classes that delete themselves. It runs after the window is gone or when
// creation failed, and callers touch no member after it.
void CWnd::PostNcDestroy() {}

LRESULT CWnd::AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Windows without an attached object get plain system behaviour.
    CWnd* pWnd = AfxWndPermanent(hWnd);
    if (!pWnd)
        return ::DefWindowProc(hWnd, message, wParam, lParam);
    LRESULT result;
    {
        // The inner block ends the scope before the clean-up below, so PostNcDestroy runs with
        // this message already off the stack.
        MessageScope scope(hWnd, message, wParam, lParam);
        result = pWnd->WindowProc(message, wParam, lParam);
    }
    // The message number is tested first, so after other messages pWnd is not touched again and a
    // handler may delete its object. The handle test skips an object that detached itself while
    // handling WM_NCDESTROY.
    if (message == WM_NCDESTROY && pWnd->m_hWnd == hWnd)
    {
        // The lookup entry and the handle are cleared before PostNcDestroy, because that call may
        // delete the object. The result is a local and outlives it.
        AfxWndDetach(hWnd, pWnd);
        pWnd->m_hWnd = nullptr;
        pWnd->m_pfnSuper = nullptr;
        pWnd->PostNcDestroy();
    }
    return result;
}

// A handled message keeps the handler's result, even zero; the default runs just when OnWndMsg
// reports FALSE.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A subclassed window falls back to the procedure it had before, which keeps a control's
    // built-in behaviour working.
    if (m_pfnSuper)
        return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

// Repeats the default processing with the parameters as they arrived, so changes a handler makes
// to its own arguments have no effect here. Outside a message it does nothing and returns 0.
LRESULT CWnd::Default()
{
    auto& stack = AfxWndMessageStack();
    if (stack.empty())
        return 0;
    // Copied because the default processing can send further messages, which push onto the same
    // vector and may move its storage.
    MSG m = stack.back();
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

namespace
{
// Messages that controls send to their parent and that can be handed back to the control.
// WM_COMMAND and WM_NOTIFY are absent because their callers treat them separately.
bool IsParentNotification(UINT message)
{
    switch (message)
    {
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return true;
    default:
        return false;
    }
}

// The control a parent notification comes from.
HWND NotifyingChild(HWND parent, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    // Here the sender's handle is in the structure; the next three messages carry a control
    // identifier in wParam, and the rest carry the handle in lParam. A window's own scroll bar
    // sends a zero lParam, which gives null and so no reflection.
    case WM_DRAWITEM:
        return lParam ? reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
        return ::GetDlgItem(parent, static_cast<int>(wParam));
    default:
        return reinterpret_cast<HWND>(lParam);
    }
}

// Folds the seven consecutive control-colour messages into WM_CTLCOLOR, so that one map entry
// serves them: WM_CTLCOLORBTN and WM_CTLCOLOREDIT both look up the same key.
UINT MapKey(UINT message)
{
    return (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) ? WM_CTLCOLOR : message;
}
} // namespace

// Tries commands and notifications first, then this window's own map, and last the control that
// sent the message. *pResult is written only when TRUE is returned.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT result = 0;
    if (message == WM_COMMAND)
    {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *pResult = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY)
    {
        if (!lParam || !OnNotify(wParam, lParam, &result))
            return FALSE;
        *pResult = result;
        return TRUE;
    }
    // An entry in the parent's map comes before reflection. The control then sees the message only
    // if the handler passes it on, as OnCtlColor and OnHScroll do.
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(GetMessageMap(), MapKey(message), 0, 0);
    if (entry)
    {
        AFX_MSGCALL call{message, wParam, lParam, 0, nullptr, &result};
        // The return value of the call is ignored: having an entry counts as handling the message.
        entry->pfn(this, call);
        *pResult = result;
        return TRUE;
    }
    if (IsParentNotification(message))
    {
        HWND child = NotifyingChild(m_hWnd, message, wParam, lParam);
        CWnd* pChild = child ? FromHandlePermanent(child) : nullptr;
        // The test against this keeps a window from reflecting a message to itself.
        if (pChild && pChild != this && pChild->OnChildNotify(message, wParam, lParam, &result))
        {
            *pResult = result;
            return TRUE;
        }
    }
    return FALSE;
}

namespace
{
// Records whether an update handler enables the command, for commands from menus and keys.
class CTestCmdUI : public CCmdUI
{
public:
    // Starts enabled, so a command without an update handler is carried out.
    BOOL m_bEnabled = TRUE;
    void Enable(BOOL bOn) override
    {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    // There is no menu item or button behind this object, so check marks and text have nowhere to
    // go.
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(LPCTSTR) override {}
};
} // namespace

// Menu items and keys arrive with a null lParam and are checked for being enabled; control
// notifications go first to the control itself. What is left travels the command route through
// OnCmdMsg.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam);
    HWND hCtl = reinterpret_cast<HWND>(lParam);
    int nCode = HIWORD(wParam);
    if (!hCtl)
    {
        // A menu item, command-bar button or key: a disabled command is not carried out.
        CTestCmdUI state;
        state.m_nID = nID;
        OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &state, nullptr);
        // TRUE reports the disabled command as dealt with, so it does not go on to the default
        // procedure.
        if (!state.m_bEnabled)
            return TRUE;
        // The high word is 0 for a menu item and 1 for an accelerator key; replacing it lets both
        // find the same map entry.
        nCode = CN_COMMAND;
    }
    else
    {
        CWnd* pChild = FromHandlePermanent(hCtl);
        LRESULT r = 0;
        if (pChild && pChild != this && pChild->OnChildNotify(WM_COMMAND, wParam, lParam, &r))
            return TRUE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

// Needs a non-null lParam, which OnWndMsg checks before calling. The sending control is asked
// before this window's own command route.
BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    CWnd* pChild = hdr->hwndFrom ? FromHandlePermanent(hdr->hwndFrom) : nullptr;
    if (pChild && pChild != this &&
        pChild->OnChildNotify(WM_NOTIFY, static_cast<WPARAM>(hdr->idFrom), lParam, pResult))
        return TRUE;
    AFX_NOTIFY notify{pResult, hdr};
    // Code and message share one number, with the code in the low word. For NM_CLICK, which is -2,
    // the low word is 0xFFFE and WM_NOTIFY is 0x004E, giving 0x004EFFFE.
    return OnCmdMsg(static_cast<UINT>(hdr->idFrom), MAKELONG(LOWORD(hdr->code), WM_NOTIFY), &notify, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Runs on the control and looks in its own map under the message number shifted by
// WM_REFLECT_BASE, so reflected entries cannot be mistaken for messages sent to the control
// directly.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT local = 0;
    if (!pResult)
        pResult = &local;
    // Commands and notifications are matched by their code as well; the other messages are looked
    // up with code 0.
    UINT code = 0;
    if (message == WM_COMMAND)
        code = HIWORD(wParam);
    else if (message == WM_NOTIFY)
        code = lParam ? reinterpret_cast<NMHDR*>(lParam)->code : 0;
    else if (!IsParentNotification(message))
        return FALSE;
    const AFX_MSGMAP_ENTRY* entry =
        FindMessageEntry(GetMessageMap(), WM_REFLECT_BASE + MapKey(message), code, 0);
    if (!entry)
        return FALSE;
    AFX_MSGCALL call{message, wParam, lParam, static_cast<UINT>(GetDlgCtrlID()), nullptr, pResult};
    // Unlike in OnWndMsg, the entry's return value counts: FALSE lets the parent go on handling
    // the message.
    return entry->pfn(this, call);
}

// Hands the message now being handled to the control that sent it. It makes sense only inside a
// handler, while that notification is on top of the stack; on FALSE the callers below run Default.
BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult)
{
    CWnd* pChild = FromHandlePermanent(hWndChild);
    auto& stack = AfxWndMessageStack();
    if (!pChild || stack.empty())
        return FALSE;
    const MSG& m = stack.back();
    return pChild->OnChildNotify(m.message, m.wParam, m.lParam, pResult);
}

// FALSE means not consumed, so the walk goes on to the parent and the message is dispatched in the
// end. An override returns TRUE to stop both.
BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep) const
{
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c;)
    {
        // The next sibling is fetched before sending, because the receiver may destroy itself. The
        // IsWindow test guards the descent for the same reason.
        HWND next = ::GetWindow(c, GW_HWNDNEXT);
        ::SendMessage(c, message, wParam, lParam);
        if (bDeep && ::IsWindow(c))
            FromHandle(c)->SendMessageToDescendants(message, wParam, lParam, TRUE);
        c = next;
    }
}

// ---- Hierarchy --------------------------------------------------------------------------------

CWnd* CWnd::GetParent() const
{
    return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::SetParent(CWnd* pWndNewParent)
{
    return FromHandle(::SetParent(m_hWnd, pWndNewParent ? pWndNewParent->m_hWnd : nullptr));
}

CWnd* CWnd::GetOwner() const
{
    // A window without an owner, such as a child window, reports its parent instead.
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    return FromHandle(owner ? owner : ::GetParent(m_hWnd));
}

void CWnd::SetOwner(CWnd* pOwnerWnd)
{
    ::SetWindowLong(m_hWnd, GWL_HWNDPARENT,
                    reinterpret_cast<LONG_PTR>(pOwnerWnd ? pOwnerWnd->m_hWnd : nullptr));
}

CWnd* CWnd::GetWindow(UINT nCmd) const
{
    return FromHandle(::GetWindow(m_hWnd, nCmd));
}

CWnd* CWnd::GetTopWindow() const
{
    return FromHandle(::GetTopWindow(m_hWnd));
}

CWnd* CWnd::GetNextWindow(UINT nFlag) const
{
    return FromHandle(::GetWindow(m_hWnd, nFlag));
}

CWnd* CWnd::GetDlgItem(int nID) const
{
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}

// This overload gives the bare handle, without looking up an object; a missing control stores
// null.
void CWnd::GetDlgItem(int nID, HWND* phWnd) const
{
    if (phWnd)
        *phWnd = ::GetDlgItem(m_hWnd, nID);
}

// Searches depth first: a child's whole subtree comes before its next sibling. With bOnlyPerm, a
// matching window that has no attached object does not end the search.
CWnd* CWnd::GetDescendantWindow(int nID, BOOL bOnlyPerm) const
{
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
    {
        if (::GetDlgCtrlID(c) == nID)
        {
            CWnd* p = bOnlyPerm ? FromHandlePermanent(c) : FromHandle(c);
            if (p)
                return p;
        }
        if (CWnd* deeper = FromHandle(c)->GetDescendantWindow(nID, bOnlyPerm))
            return deeper;
    }
    return nullptr;
}

int CWnd::GetDlgCtrlID() const
{
    return ::GetDlgCtrlID(m_hWnd);
}

int CWnd::SetDlgCtrlID(int nID)
{
    // Returns the previous identifier.
    return static_cast<int>(::SetWindowLong(m_hWnd, GWL_ID, nID));
}

CWnd* CWnd::GetTopLevelParent() const
{
    HWND h = m_hWnd;
    // Stops at the first window without WS_CHILD, which may be this one. Going further would reach
    // an owner, since GetParent returns the owner of a popup.
    while (h && (::GetWindowLong(h, GWL_STYLE) & WS_CHILD))
        h = ::GetParent(h);
    return FromHandle(h);
}

CWnd* CWnd::GetTopLevelOwner() const
{
    HWND h = GetTopLevelParent()->GetSafeHwnd();
    // Climbs from owner to owner until a window has none.
    while (HWND owner = ::GetWindow(h, GW_OWNER))
        h = owner;
    return FromHandle(h);
}

BOOL CWnd::IsChild(const CWnd* pWnd) const
{
    return pWnd && ::IsChild(m_hWnd, pWnd->m_hWnd);
}

CWnd* CWnd::FindWindow(LPCTSTR lpszClassName, LPCTSTR lpszWindowName)
{
    return FromHandle(::FindWindow(lpszClassName, lpszWindowName));
}

// ---- Style and state --------------------------------------------------------------------------

DWORD CWnd::GetStyle() const
{
    return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const
{
    return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE));
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD old = GetStyle();
    // Removal comes before addition, so a bit named in both ends up set: 0x5 with 0x4 removed and
    // 0x2 added gives 0x3.
    DWORD now = (old & ~dwRemove) | dwAdd;
    if (now == old)
        return FALSE;
    ::SetWindowLong(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(now));
    // The fixed flags leave size, position, order and activation alone, so only the caller's extra
    // flags, such as SWP_FRAMECHANGED, take effect.
    if (nFlags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD old = GetExStyle();
    DWORD now = (old & ~dwRemove) | dwAdd;
    // FALSE means that nothing changed, not that the call failed.
    if (now == old)
        return FALSE;
    ::SetWindowLong(m_hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(now));
    if (nFlags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    return ::ShowWindow(m_hWnd, nCmdShow);
}

BOOL CWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(m_hWnd);
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    // Windows returns whether the window was disabled before, not whether the call succeeded.
    return ::EnableWindow(m_hWnd, bEnable);
}

BOOL CWnd::IsWindowEnabled() const
{
    return ::IsWindowEnabled(m_hWnd);
}

CWnd* CWnd::SetFocus()
{
    // The result is the window that had the focus before, or null.
    return FromHandle(::SetFocus(m_hWnd));
}

CWnd* CWnd::GetFocus()
{
    return FromHandle(::GetFocus());
}

CWnd* CWnd::SetCapture()
{
    return FromHandle(::SetCapture(m_hWnd));
}

CWnd* CWnd::GetCapture()
{
    return FromHandle(::GetCapture());
}

CWnd* CWnd::SetActiveWindow()
{
    return FromHandle(::SetActiveWindow(m_hWnd));
}

CWnd* CWnd::GetActiveWindow()
{
    return FromHandle(::GetActiveWindow());
}

BOOL CWnd::SetForegroundWindow()
{
    return ::SetForegroundWindow(m_hWnd);
}

CWnd* CWnd::GetForegroundWindow()
{
    return FromHandle(::GetForegroundWindow());
}

void CWnd::BringWindowToTop()
{
    ::BringWindowToTop(m_hWnd);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    HWND parent = ::GetParent(m_hWnd);
    bool child = (GetStyle() & WS_CHILD) != 0;
    HWND centreOn = pAlternateOwner ? pAlternateOwner->m_hWnd : parent;
    // A child is placed in its parent's client coordinates, so it centres there and
    // pAlternateOwner is not used. A top-level window centres on a visible owner, or else on the
    // screen.
    if (child)
        ::GetClientRect(parent, &area);
    else if (centreOn && ::IsWindowVisible(centreOn))
        ::GetWindowRect(centreOn, &area);
    RECT me;
    ::GetWindowRect(m_hWnd, &me);
    int w = me.right - me.left, h = me.bottom - me.top;
    // Half of the edge sum less the width: for edges 100 and 500 and a width of 200, x is 200,
    // leaving 100 on both sides.
    int x = (area.left + area.right - w) / 2;
    int y = (area.top + area.bottom - h) / 2;
    if (!child)
    {
        // Keep a top-level window on the screen.
        x = std::max(0, std::min(x, GetSystemMetrics(SM_CXSCREEN) - w));
        // The outer max wins when the window is taller than the screen: with 768 lines and a
        // height of 900, min gives at most -132 and max makes it 0, so the title bar stays
        // reachable.
        y = std::max(0, std::min(y, GetSystemMetrics(SM_CYSCREEN) - h));
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- Text ---------------------------------------------------------------------------------------

void CWnd::SetWindowText(LPCTSTR lpszString)
{
    ::SetWindowText(m_hWnd, lpszString);
}

int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const
{
    return ::GetWindowText(m_hWnd, lpszStringBuf, nMaxCount);
}

void CWnd::GetWindowText(CString& rString) const
{
    int len = ::GetWindowTextLength(m_hWnd);
    // One extra element holds the terminator, so an empty text still has a valid buffer. Filling
    // with zeros keeps the string ended even if the text proves shorter than the reported length.
    std::vector<wchar_t> buf(static_cast<size_t>(len) + 1, L'\0');
    ::GetWindowText(m_hWnd, buf.data(), len + 1);
    rString = buf.data();
}

int CWnd::GetWindowTextLength() const
{
    return ::GetWindowTextLength(m_hWnd);
}

void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString)
{
    ::SetDlgItemText(m_hWnd, nID, lpszString);
}

int CWnd::GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const
{
    return static_cast<int>(::GetDlgItemText(m_hWnd, nID, lpStr, nMaxCount));
}

int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    // Emptied first, so a missing control leaves an empty string to go with the 0 returned.
    rString.Empty();
    HWND item = ::GetDlgItem(m_hWnd, nID);
    if (!item)
        return 0;
    FromHandle(item)->GetWindowText(rString);
    return rString.GetLength();
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned)
{
    ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned);
}

UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const
{
    return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendDlgItemMessage(m_hWnd, nID, message, wParam, lParam);
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck)
{
    ::SendDlgItemMessage(m_hWnd, nIDButton, BM_SETCHECK, nCheck, 0);
}

UINT CWnd::IsDlgButtonChecked(int nIDButton) const
{
    return static_cast<UINT>(::SendDlgItemMessage(m_hWnd, nIDButton, BM_GETCHECK, 0, 0));
}

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    // Relies on consecutive identifiers. A nIDCheckButton outside the range clears the whole
    // group.
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
        ::SendDlgItemMessage(m_hWnd, id, BM_SETCHECK, id == nIDCheckButton ? 1 : 0, 0);
}

int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const
{
    // Returns the first button whose state is exactly 1, so an indeterminate button does not
    // count; 0 means that none is checked.
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
        if (::SendDlgItemMessage(m_hWnd, id, BM_GETCHECK, 0, 0) == 1)
            return id;
    return 0;
}

// ---- Geometry -----------------------------------------------------------------------------------

void CWnd::GetWindowRect(LPRECT lpRect) const
{
    ::GetWindowRect(m_hWnd, lpRect);
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    ::GetClientRect(m_hWnd, lpRect);
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint)
{
    // A null rectangle leaves the window where it is.
    if (lpRect)
        ::MoveWindow(m_hWnd, lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                     lpRect->bottom - lpRect->top, bRepaint);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    // A null pWndInsertAfter means the top of the order, so a caller that wants to keep the order
    // must pass SWP_NOZORDER.
    return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : HWND_TOP, x, y, cx, cy, nFlags);
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const
{
    ::ClientToScreen(m_hWnd, lpPoint);
}

// Converts the two corners as points, relying on RECT storing left, top and right, bottom in
// pairs. With the client origin at 100, 50, the rectangle 0, 0, 20, 10 becomes 100, 50, 120, 60.
void CWnd::ClientToScreen(LPRECT lpRect) const
{
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const
{
    ::ScreenToClient(m_hWnd, lpPoint);
}

void CWnd::ScreenToClient(LPRECT lpRect) const
{
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

// A null target stands for the screen.
void CWnd::MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const
{
    ::MapWindowPoints(m_hWnd, pwndTo ? pwndTo->m_hWnd : nullptr, lpPoint, nCount);
}

// The rectangle is passed as two points, hence the count of 2.
void CWnd::MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const
{
    ::MapWindowPoints(m_hWnd, pwndTo ? pwndTo->m_hWnd : nullptr, reinterpret_cast<LPPOINT>(lpRect), 2);
}

CWnd* CWnd::ChildWindowFromPoint(POINT point) const
{
    return FromHandle(::ChildWindowFromPoint(m_hWnd, point));
}

CWnd* CWnd::WindowFromPoint(POINT point)
{
    return FromHandle(::WindowFromPoint(point));
}

// ---- Painting and timers ------------------------------------------------------------------------

void CWnd::Invalidate(BOOL bErase)
{
    ::InvalidateRect(m_hWnd, nullptr, bErase);
}

void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase)
{
    ::InvalidateRect(m_hWnd, lpRect, bErase);
}

void CWnd::ValidateRect(LPCRECT lpRect)
{
    ::ValidateRect(m_hWnd, lpRect);
}

BOOL CWnd::GetUpdateRect(LPRECT lpRect, BOOL bErase)
{
    return ::GetUpdateRect(m_hWnd, lpRect, bErase);
}

void CWnd::UpdateWindow()
{
    ::UpdateWindow(m_hWnd);
}

BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, HRGN hrgn, UINT flags)
{
    return ::RedrawWindow(m_hWnd, lpRectUpdate, hrgn, flags);
}

// Switching redraw back on does not by itself repaint what changed meanwhile; the caller has to
// invalidate the window.
void CWnd::SetRedraw(BOOL bRedraw)
{
    ::SendMessage(m_hWnd, WM_SETREDRAW, bRedraw, 0);
}

// Lays visible bars along the top and bottom edges and gives the remainder to one window. In a
// client area of 640 by 480, a top bar of 28 and a bottom bar of 20 leave 640 by 432, starting at
// y 28.
void CWnd::RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT, LPRECT lpRectParam,
                          LPCRECT lpRectClient, BOOL)
{
    RECT rest;
    if (lpRectClient)
        rest = *lpRectClient;
    else
        ::GetClientRect(m_hWnd, &rest);
    const LONG width = rest.right - rest.left;
    // Sibling order decides the stacking: the first bar found on an edge lies outermost.
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
    {
        UINT id = static_cast<UINT>(::GetDlgCtrlID(c));
        if (id < nIDFirst || id > nIDLast || !::IsWindowVisible(c))
            continue;
        RECT bar;
        ::GetWindowRect(c, &bar);
        LONG h = bar.bottom - bar.top;
        // A bar without the top alignment bit goes to the bottom.
        if (::GetWindowLong(c, GWL_STYLE) & CBRS_ALIGN_TOP)
        {
            ::SetWindowPos(c, nullptr, rest.left, rest.top, width, h, SWP_NOZORDER | SWP_NOACTIVATE);
            rest.top += h;
        }
        else
        {
            ::SetWindowPos(c, nullptr, rest.left, rest.bottom - h, width, h, SWP_NOZORDER | SWP_NOACTIVATE);
            rest.bottom -= h;
        }
    }
    // Bars taller than the area would leave a negative height; it is cut to zero.
    if (rest.bottom < rest.top)
        rest.bottom = rest.top;
    // With lpRectParam the remainder is reported and the left-over window is not moved, though the
    // bars have been.
    if (lpRectParam)
    {
        *lpRectParam = rest;
        return;
    }
    if (HWND leftOver = ::GetDlgItem(m_hWnd, static_cast<int>(nIDLeftOver)))
        ::SetWindowPos(leftOver, nullptr, rest.left, rest.top, rest.right - rest.left, rest.bottom - rest.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer)
{
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent)
{
    return ::KillTimer(m_hWnd, nIDEvent);
}

// ---- Modal loops --------------------------------------------------------------------------------

namespace
{
// While the test driver is armed, a modal loop that sits idle this many ticks of its guard
// timer after being answered has stalled; it is ended so that a test cannot hang on it.
constexpr UINT_PTR kStallTimerId = 0xFFFFFF01u;
// The time allowed is this interval times CTestDriver::StallTicks(); ten ticks would be about five
// seconds.
constexpr UINT kStallTickMs = 500;
} // namespace

// Runs a nested message loop until EndModalLoop clears the flag, the window goes or a quit message
// arrives, and returns the answer, -1 if there was none. The object must outlive the loop, because
// members are used after the window may have gone.
int CWnd::RunModalLoop(DWORD dwFlags)
{
    // Kept as a copy because m_hWnd is cleared when the window is destroyed, while the tests below
    // still need the old handle.
    HWND self = m_hWnd;
    m_nModalResult = -1;
    if (AfxIsInPaint())
    {
        // A loop here would run paints inside the paint and leave it half done; the box that
        // wanted it must be posted instead.
        CString caption;
        if (self)
            GetWindowText(caption);
        const CString drawn = GetDrawnText();
        if (!drawn.IsEmpty())
            caption += L": " + drawn;
        CTestDriver::ReportFailure(std::wstring(L"a modal loop was started inside a paint: ") +
                                   static_cast<LPCTSTR>(caption));
        m_nModalResult = GetCancelResult();
        return m_nModalResult;
    }
    m_nFlags |= kContinueModal;
    ++m_nModalDepth;
    // A mark left by an earlier window at this address means nothing for this loop.
    AfxTakeEndedByClose(this);
    // A close request ends the loop as its Cancel (at once when one is already held); a loop
    // already answered keeps its answer.
    bool endedByClose = false;
    CModalLoopScope scope(
        [this, &endedByClose]
        {
            // Checking first keeps a late close request from overwriting an answer already given.
            if (ContinueModal())
            {
                endedByClose = true;
                EndModalLoop(GetCancelResult());
            }
        });
    bool idle = true;
    // A loop already ended by a held close request is not announced to the test driver.
    bool announced = scope.Ended();
    bool guarded = false;
    int stallTicks = 0;
    while (ContinueModal() && ::IsWindow(self))
    {
        MSG msg;
        // Idle work runs only while the queue is empty. PM_NOREMOVE leaves a found message for
        // GetMessage below.
        while (idle && !::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE))
        {
            if ((dwFlags & MLF_SHOWONIDLE) && !::IsWindowVisible(self))
            {
                ::ShowWindow(self, SW_SHOWNORMAL);
                ::UpdateWindow(self);
            }
            if (!(dwFlags & MLF_NOKICKIDLE))
                ::SendMessage(self, WM_KICKIDLE, 0, 0);
            if (!announced)
            {
                // The window is up and the queue is empty: a test answers it now.
                announced = true;
                CTestDriver::ModalLoopStarted(this);
                // The driver may answer or destroy the window during the call, so both are tested
                // before a timer is set on it.
                if (!ContinueModal() || !::IsWindow(self))
                    break;
                if (CTestDriver::IsArmed())
                    guarded = ::SetTimer(self, kStallTimerId, kStallTickMs, nullptr) != 0;
                // Looks at the queue again with idle still set, since the driver may have posted
                // messages.
                continue;
            }
            // One idle round is enough; the loop then blocks in GetMessage until something
            // arrives.
            idle = false;
        }
        if (!ContinueModal() || !::IsWindow(self))
            break;
        BOOL got = ::GetMessage(&msg, nullptr, 0, 0);
        // The quit message is posted again so that the enclosing loop ends too; swallowing it here
        // would keep the program running.
        if (got == 0)
        {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            m_nModalResult = -1;
            break;
        }
        if (got < 0)
            break;
        // The guard's own ticks are counted and dropped, so the window's timer handler does not
        // see them.
        if (guarded && msg.message == WM_TIMER && msg.hwnd == self && msg.wParam == kStallTimerId)
        {
            if (++stallTicks >= CTestDriver::StallTicks())
            {
                CTestDriver::ModalLoopStalled(this);
                EndModalLoop(IDCANCEL);
            }
            continue;
        }
        // Other traffic counts as progress and restarts the stall count. Paints, timers and empty
        // messages do not, as they can arrive while nobody is answering.
        if (msg.message != WM_PAINT && msg.message != WM_TIMER && msg.message != WM_NULL)
            stallTicks = 0;
        // An empty message without a window only wakes the loop, so there is nothing to dispatch.
        if (!(msg.message == WM_NULL && !msg.hwnd) && !AfxPreTranslateMessage(&msg))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
        idle = true;
    }
    if (guarded && ::IsWindow(self))
        ::KillTimer(self, kStallTimerId);
    --m_nModalDepth;
    // Needed for exits that bypass EndModalLoop, such as a quit message or a destroyed window.
    m_nFlags &= ~kContinueModal;
    // A loop whose window went while a close request was held ends as its Cancel too.
    if (scope.Ended() && m_nModalResult == -1)
        m_nModalResult = GetCancelResult();
    if (endedByClose)
        AfxNoteEndedByClose(this);
    return m_nModalResult;
}

BOOL CWnd::ContinueModal()
{
    return (m_nFlags & kContinueModal) ? TRUE : FALSE;
}

// Stores the answer and stops the loop, but leaves the window up for the caller to close. With no
// loop running, just the result changes.
void CWnd::EndModalLoop(int nResult)
{
    m_nModalResult = nResult;
    if (m_nFlags & kContinueModal)
    {
        m_nFlags &= ~kContinueModal;
        // Wakes a loop blocked in GetMessage; without it the cleared flag would go unnoticed until
        // some other message came.
        if (m_hWnd)
            ::PostMessage(m_hWnd, WM_NULL, 0, 0);
    }
}

// TRUE means that the message was consumed and must not be dispatched. The application object
// decides when there is one; otherwise the windows are walked with no stop window.
BOOL AfxPreTranslateMessage(MSG* pMsg)
{
    AfxDisplayMessageTaken(pMsg);
    if (CWinApp* app = AfxGetApp())
        return app->PreTranslateMessage(pMsg);
    return CWnd::WalkPreTranslateTree(nullptr, pMsg);
}

// Offers the message to the target first and then to its parents. A thread message has no window
// and gives FALSE at once.
BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg)
{
    for (HWND h = pMsg->hwnd; h; h = ::GetParent(h))
    {
        if (CWnd* p = FromHandlePermanent(h))
        {
            if (p->PreTranslateMessage(pMsg))
                return TRUE;
        }
        // The stop window has had its turn by now. Ending at a window without WS_CHILD keeps a
        // popup's messages from its owner, which GetParent would return next.
        if (h == hWndStop || !(::GetWindowLong(h, GWL_STYLE) & WS_CHILD))
            break;
    }
    return FALSE;
}

// Handles one message, waiting for it if need be. FALSE tells the caller to leave its loop, after
// a quit message or an error.
BOOL AfxPumpMessage()
{
    MSG msg;
    BOOL r = ::GetMessage(&msg, nullptr, 0, 0);
    if (r == 0)
    {
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        return FALSE;
    }
    if (r < 0)
        return FALSE;
    if (msg.message == WM_NULL && !msg.hwnd)
        return TRUE;
    if (!AfxPreTranslateMessage(&msg))
    {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
    return TRUE;
}

// ---- Command updates of child controls ---------------------------------------------------------

void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
    {
        int id = ::GetDlgCtrlID(c);
        // Labels and controls without a usable identifier cannot name a command.
        if (id <= 0 || id == IDC_STATIC)
            continue;
        CCmdUI state;
        state.m_nID = static_cast<UINT>(id);
        state.m_pOther = FromHandle(c);
        // Only push buttons are disabled for want of a handler; other controls hold data.
        wchar_t cls[16] = {};
        ::GetClassName(c, cls, 16);
        // The low four style bits hold the button type: 0 and 1 are the plain and default push
        // buttons, while a check box is 2 or more and stays enabled. Longer class names are cut to
        // fit the buffer and cannot match.
        bool pushButton = _wcsicmp(cls, L"BUTTON") == 0 && (::GetWindowLong(c, GWL_STYLE) & 0x0F) <= 1;
        state.DoUpdate(pTarget, bDisableIfNoHndler && pushButton);
    }
}

// ---- Default handlers ---------------------------------------------------------------------------

int CWnd::OnCreate(LPCREATESTRUCT)
{
    // The handlers from here on ignore their arguments, since Default works from the stacked
    // message. A result of -1 makes Windows abandon the creation.
    return static_cast<int>(Default());
}
void CWnd::OnDestroy()
{
    Default();
}
void CWnd::OnNcDestroy()
{
    // An override need not detach anything: AfxWndProc does that after the handler returns.
    Default();
}
void CWnd::OnClose()
{
    // The system default for WM_CLOSE destroys the window, so an override that wants to keep it
    // open leaves this call out.
    Default();
}
void CWnd::OnPaint()
{
    // The default paint opens and closes the paint itself, so an override that calls BeginPaint
    // should not also call this.
    Default();
}
void CWnd::OnSize(UINT, int, int)
{
    Default();
}
void CWnd::OnMove(int, int)
{
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*)
{
    // A nonzero result tells Windows that the background has been erased.
    return static_cast<BOOL>(Default());
}
void CWnd::OnShowWindow(BOOL, UINT)
{
    Default();
}
void CWnd::OnActivate(UINT, CWnd*, BOOL)
{
    Default();
}
void CWnd::OnSettingChange(UINT, LPCTSTR)
{
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnMouseMove(UINT, CPoint)
{
    Default();
}
void CWnd::OnKeyDown(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnTimer(UINT_PTR)
{
    Default();
}
void CWnd::OnSetFocus(CWnd*)
{
    Default();
}
void CWnd::OnKillFocus(CWnd*)
{
    Default();
}
void CWnd::OnCaptureChanged(CWnd*)
{
    Default();
}
void CWnd::OnCancelMode()
{
    Default();
}
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*)
{
    return static_cast<BOOL>(Default());
}
void CWnd::OnHScroll(UINT, UINT, CScrollBar* pScrollBar)
{
    // Mapping this handler bypasses the reflection in OnWndMsg, so the scroll bar is offered the
    // message here. A null pointer means the window's own scroll bar, which has no control to ask.
    if (!pScrollBar || !ReflectLastMsg(reinterpret_cast<CWnd*>(pScrollBar)->m_hWnd))
        Default();
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar* pScrollBar)
{
    if (!pScrollBar || !ReflectLastMsg(reinterpret_cast<CWnd*>(pScrollBar)->m_hWnd))
        Default();
}
HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT)
{
    LRESULT r = 0;
    // The control's own brush wins; the default colours apply when it has no reflected handler or
    // that handler declines.
    if (pWnd && ReflectLastMsg(pWnd->m_hWnd, &r))
        return reinterpret_cast<HBRUSH>(r);
    return reinterpret_cast<HBRUSH>(Default());
}
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    if (!lpDrawItemStruct || !ReflectLastMsg(lpDrawItemStruct->hwndItem))
        Default();
}
void CWnd::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT)
{
    // The structure holds no window handle, so the control is found by its identifier; a missing
    // one ends in Default.
    if (!ReflectLastMsg(::GetDlgItem(m_hWnd, nIDCtl)))
        Default();
}
UINT CWnd::OnGetDlgCode()
{
    return static_cast<UINT>(Default());
}
void CWnd::OnEnable(BOOL)
{
    Default();
}
void CWnd::OnWindowPosChanged(WINDOWPOS*)
{
    // The system default sends WM_SIZE and WM_MOVE from here, so an override that skips this call
    // also loses OnSize and OnMove.
    Default();
}
void CWnd::OnWindowPosChanging(WINDOWPOS*)
{
    Default();
}
void CWnd::OnContextMenu(CWnd*, CPoint)
{
    // The system default passes the request up to the parent, so a parent can supply the menu for
    // its children.
    Default();
}
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL)
{
    Default();
}
void CWnd::OnSysColorChange()
{
    Default();
}
