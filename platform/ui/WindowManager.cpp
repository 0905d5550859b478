/*
 * Implements the window API on one process-wide table of WndRecord objects, with the class
 * registry, the z-order lists and the focus, capture and activation handles beside it.
 * CreateWindowEx registers an id with the message core, which delivers that window's messages to
 * CoreProc, and CoreProc calls the procedure in the record. API calls look a handle up with Find,
 * change the record under one recursive lock and mostly send the resulting messages after
 * releasing it, so handlers may change or destroy the window in between. Painting is driven by
 * update rectangles that MarkPaint reports to the core. Some calls on unknown handles go to the
 * remote-window hooks.
 */
#include "ui/Wnd.h"

#include "ui/Controls.h"
#include "ui/Display.h"
#include "ui/ModalLoops.h"
#include "ui/Publish.h"

#include "core/CFile.h"
#include "core/IdleInhibit.h"
#include "core/Thread.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L

namespace
{

// A registered class, shared by the registry and the records of its windows. The windows count
// goes up in CreateWindowEx and down when a record is dropped; UnregisterClass refuses while it is
// above zero.
struct WndClass
{
    std::wstring name;
    WNDCLASS wc{};
    ATOM atom = 0;
    int windows = 0;
};

// Everything known about one window. The map and running calls share it, so a record can outlive
// its window for as long as a call still holds the pointer.
struct WndRecord
{
    HWND hwnd = nullptr;
    DWORD thread = 0;
    std::shared_ptr<WndClass> cls;
    // Starts as the class procedure. Attaching a CWnd at creation replaces it with
    // CWnd::AfxWndProc and keeps the old one in the object; SetWindowLong can replace it later.
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT id = 0;
    HINSTANCE instance = nullptr;
    RECT rect{}; // parent client coordinates (children) or screen coordinates
    std::wstring text;
    HWND parent = nullptr; // child windows only
    HWND owner = nullptr;  // top-level windows only
    bool messageOnly = false;
    std::vector<HWND> children; // z-order, top first
    LONG_PTR userData = 0;
    // The class's extra window bytes, kept as whole LONG_PTR slots and addressed by byte offset in
    // GetWindowLong and SetWindowLong.
    std::vector<LONG_PTR> extra;
    // The attached CWnd, which the record does not own. It takes precedence over temp.
    CWnd* perm = nullptr;
    // A wrapper made on demand by AfxWndTemporary. The record owns it, so the pointer must not be
    // kept beyond the window's life.
    std::unique_ptr<CWnd> temp;
    // One bounding rectangle in client coordinates, meaningful only while hasUpdate is set.
    RECT update{};
    bool hasUpdate = false;
    bool erase = false;
    // False after WM_SETREDRAW with 0: the update area still grows, but no paint is asked for.
    bool redraw = true;
    // Set before WM_DESTROY goes out. It makes a second DestroyWindow a no-op and exempts the
    // record from the dead-thread check, so the last messages still find it.
    bool destroying = false;
    HFONT font = nullptr;
    bool vbar = false; // own scroll bars shown: they take room from the client area
    bool hbar = false;
};

// The process-wide window state, made on first use so that windows and classes work from
// static initialisers of other files too.
struct WindowState
{
    // Recursive because helpers such as Find and IsInSubtree take the lock themselves and are also
    // called by code that already holds it.
    std::recursive_mutex lock;
    std::unordered_map<HWND, std::shared_ptr<WndRecord>> windows;
    std::vector<HWND> topLevel; // z-order, top first
    std::map<std::wstring, std::shared_ptr<WndClass>> classes;
    std::vector<void (*)(HWND)> destroyHooks;
    // A null function pointer in this table means that the service is absent.
    AFX_REMOTE_WINDOW_HOOKS remote{};
    // Wrappers for handles that have no record in this process, one per handle.
    std::map<HWND, std::unique_ptr<CWnd>> foreignTemps;
};
WindowState& State()
{
    static WindowState* state = new WindowState; // never destroyed: windows may outlive exit
    return *state;
}
#define g_lock (State().lock)
#define g_windows (State().windows)
#define g_topLevel (State().topLevel)
#define g_classes (State().classes)
#define g_destroyHooks (State().destroyHooks)
#define g_remote (State().remote)
#define g_foreignTemps (State().foreignTemps)
ATOM g_nextAtom = 0xC000;
// These four handles are shared by all threads of the process, so there is one focus and one
// active window for the whole program.
HWND g_focus = nullptr;
HWND g_capture = nullptr;
HWND g_active = nullptr;
HWND g_foreground = nullptr;
int g_screenWidth = 240;
int g_screenHeight = 320;

// The CWnd that the next window created on this thread will be attached to. It is per thread so
// that two threads creating windows at once do not take each other's object.
thread_local CWnd* t_pWndInit = nullptr;
thread_local std::vector<MSG> t_msgStack;

using Lock = std::lock_guard<std::recursive_mutex>;

// Class names compare without regard to case: "Edit" and "EDIT" both give "edit". A null name
// gives the empty key, which RegisterClass never stores, so a lookup with it fails.
std::wstring ClassKey(LPCTSTR name)
{
    std::wstring s = name ? name : L"";
    for (auto& c : s)
        c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

std::vector<HWND>* SiblingList(const WndRecord& r);

// Drops the record of a window whose id the core has already removed (its thread ended without
// destroying it), with the records of its children (lock held).
void PurgeLocked(HWND h)
{
    auto it = g_windows.find(h);
    if (it == g_windows.end())
        return;
    // Holds the record past the erase from the map below, since its class and temporary object are
    // still used after that.
    std::shared_ptr<WndRecord> rec = it->second;
    // Works on a copy because each recursive call removes the child from this very list.
    for (HWND c : std::vector<HWND>(rec->children))
        PurgeLocked(c);
    if (auto* list = SiblingList(*rec))
        list->erase(std::remove(list->begin(), list->end(), h), list->end());
    g_windows.erase(h);
    rec->cls->windows--;
    if (rec->temp)
        rec->temp->m_hWnd = nullptr;
    for (HWND* state : {&g_focus, &g_capture, &g_active, &g_foreground})
        if (*state == h)
            *state = nullptr;
}

// Drops every record whose window died with its thread (lock held).
void PurgeDeadLocked()
{
    std::vector<HWND> dead;
    // The core no longer reports the creating thread for an id that died with its thread. The
    // handles are gathered first, as purging erases from the map being walked; a child already
    // purged with its parent is skipped by PurgeLocked.
    for (auto& [h, r] : g_windows)
        if (!r->destroying && GetWindowThreadProcessId(h, nullptr) != r->thread)
            dead.push_back(h);
    for (HWND h : dead)
        PurgeLocked(h);
}

// Null means unknown or dead. The returned pointer keeps the record alive without the lock, but
// the window may be destroyed meanwhile, so calls that send messages check again afterwards.
// Windows in destruction are still found.
std::shared_ptr<WndRecord> Find(HWND h)
{
    Lock lock(g_lock);
    auto it = g_windows.find(h);
    if (it == g_windows.end())
        return nullptr;
    if (!it->second->destroying && GetWindowThreadProcessId(h, nullptr) != it->second->thread)
    {
        PurgeLocked(h);
        return nullptr;
    }
    return it->second;
}

// Space taken by borders on each side.
int Inset(const WndRecord& r)
{
    // The three border styles count once together. WS_BORDER with WS_EX_CLIENTEDGE gives 1 + 2 = 3
    // on each side.
    int n = 0;
    if (r.style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME))
        n += 1;
    if (r.exStyle & WS_EX_CLIENTEDGE)
        n += 2;
    if (r.exStyle & WS_EX_STATICEDGE)
        n += 1;
    return n;
}

// The client area always starts at 0,0. A 100 by 50 window with WS_BORDER and a vertical bar has
// 100 - 2 - 13 = 85 by 50 - 2 = 48; sizes too small for the borders are clamped to 0.
RECT ClientRectOf(const WndRecord& r)
{
    int n = Inset(r);
    RECT c{0, 0, std::max(0, (r.rect.right - r.rect.left) - 2 * n - (r.vbar ? 13 : 0)),
           std::max(0, (r.rect.bottom - r.rect.top) - 2 * n - (r.hbar ? 13 : 0))};
    return c;
}

// The screen position of the client area's origin (lock held).
POINT ClientOrigin(const WndRecord& r)
{
    // A child's rectangle is relative to its parent's client area, so the parents' origins are
    // added up. A borderless child at x 5 in a top-level window at x 10 with a border of 1 starts
    // at 5 + 11 = 16.
    POINT p{r.rect.left + Inset(r), r.rect.top + Inset(r)};
    if (r.parent)
    {
        auto it = g_windows.find(r.parent);
        if (it != g_windows.end())
        {
            POINT o = ClientOrigin(*it->second);
            p.x += o.x;
            p.y += o.y;
        }
    }
    return p;
}

// The window and all its parents must have WS_VISIBLE. A missing parent or a message-only top
// counts as not visible.
bool VisibleChain(const WndRecord& r)
{
    if (!(r.style & WS_VISIBLE))
        return false;
    if (r.parent)
    {
        auto it = g_windows.find(r.parent);
        return it != g_windows.end() && VisibleChain(*it->second);
    }
    return !r.messageOnly;
}

// The z-order list that contains the window, chosen by its current parent. It is null for
// message-only windows and when the parent is gone. The pointer is usable only while the lock is
// held.
std::vector<HWND>* SiblingList(const WndRecord& r)
{
    if (r.parent)
    {
        auto it = g_windows.find(r.parent);
        return it == g_windows.end() ? nullptr : &it->second->children;
    }
    return r.messageOnly ? nullptr : &g_topLevel;
}

// Follows parents but not owners, so an owned dialog is its own top-level window. An unknown
// handle gives null.
HWND TopLevelOf(HWND h)
{
    Lock lock(g_lock);
    for (;;)
    {
        auto it = g_windows.find(h);
        if (it == g_windows.end())
            return nullptr;
        if (!it->second->parent)
            return h;
        h = it->second->parent;
    }
}

// True when top-level window h is owned, directly or through its owners, by owner (lock held).
bool IsOwnedByLocked(HWND h, HWND owner)
{
    // The depth limit ends the walk if owners form a ring, which is possible because SetWindowLong
    // can set any owner.
    for (int depth = 0; h && depth < 64; ++depth)
    {
        auto it = g_windows.find(h);
        if (it == g_windows.end())
            return false;
        h = it->second->owner;
        if (h == owner)
            return true;
    }
    return false;
}

// Owned windows stay above their owner whatever raises it: after hwnd moved in the top-level
// z-order, the windows it owns are lifted to just above it in their own order, and an owned
// window that was put below its owner goes back to just above that owner (lock held).
void KeepOwnedAboveLocked(HWND hwnd)
{
    auto& list = g_topLevel;
    auto self = g_windows.find(hwnd);
    if (self == g_windows.end())
        return;
    if (HWND owner = self->second->owner)
    {
        auto pos = std::find(list.begin(), list.end(), owner);
        auto at = std::find(list.begin(), list.end(), hwnd);
        // A larger index means lower in the z-order, so this is the case where the owned window
        // lies below its owner.
        if (pos != list.end() && at != list.end() && at > pos)
        {
            list.erase(at);
            // The owner is looked up again because the erase made the earlier iterators invalid.
            list.insert(std::find(list.begin(), list.end(), owner), hwnd);
        }
    }
    // Gathered in list order, which keeps the owned windows' order among themselves. If A owns D,
    // the list A, D, B becomes A, B and then D, A, B.
    std::vector<HWND> owned;
    for (HWND h : list)
        if (IsOwnedByLocked(h, hwnd))
            owned.push_back(h);
    if (owned.empty())
        return;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](HWND h)
                              { return std::find(owned.begin(), owned.end(), h) != owned.end(); }),
               list.end());
    list.insert(std::find(list.begin(), list.end(), hwnd), owned.begin(), owned.end());
}

// Top-level windows made topmost stay above every other top-level window, whatever is created or
// raised after them; each group keeps its own order (lock held).
void KeepTopmostFirstLocked()
{
    auto& list = g_topLevel;
    // The partition is stable: with T for topmost, N1, T1, N2, T2 becomes T1, T2, N1, N2.
    std::stable_partition(list.begin(), list.end(),
                          [](HWND h)
                          {
                              auto it = g_windows.find(h);
                              return it != g_windows.end() && (it->second->exStyle & WS_EX_TOPMOST);
                          });
}

// The window that takes activation meant for hwnd: a window disabled by a modal dialog passes it
// on to the topmost visible, enabled window it owns (lock held).
HWND ActivationTargetLocked(HWND hwnd)
{
    auto it = g_windows.find(hwnd);
    // An enabled or unknown window is returned as it is; so is a disabled one that owns no usable
    // window.
    if (it == g_windows.end() || !(it->second->style & WS_DISABLED))
        return hwnd;
    for (HWND h : g_topLevel)
    {
        auto o = g_windows.find(h);
        if (o != g_windows.end() && (o->second->style & WS_VISIBLE) && !(o->second->style & WS_DISABLED) &&
            !o->second->destroying && IsOwnedByLocked(h, hwnd))
            return h;
    }
    return hwnd;
}

// root counts as part of its own subtree. The walk goes by parents alone, so owned windows are not
// included.
bool IsInSubtree(HWND root, HWND h)
{
    Lock lock(g_lock);
    while (h)
    {
        if (h == root)
            return true;
        auto it = g_windows.find(h);
        if (it == g_windows.end())
            return false;
        h = it->second->parent;
    }
    return false;
}

// Every message to a window of this layer comes here, posted or sent. The window layer's rules
// for handlers are kept here, whatever the window's procedure: a close request to the main
// window waits for the running loops and handlers, paints are counted (no modal loop inside
// one), and a file error that a handler lets through is told instead of ending the program.
LRESULT CoreProc(void*, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Holding the record here keeps it alive through the handler, even when the handler destroys
    // the window.
    auto rec = Find(hwnd);
    if (!rec || !rec->proc)
        return 0;
    if (message == WM_CLOSE && AfxHoldCloseRequest(hwnd))
        return 0;
    // Lives for the whole call of the procedure, so the count covers everything the handler does,
    // nested messages included.
    CHandlerScope scope(message == WM_PAINT);
    try
    {
        return rec->proc(hwnd, message, wParam, lParam);
    }
    catch (CFileException* e)
    {
        // The paint that stopped would be asked for again at once: its area counts as painted.
        if (message == WM_PAINT)
            ::ValidateRect(hwnd, nullptr);
        AfxReportFileException(e);
        return 0;
    }
    catch (const std::bad_alloc&)
    {
        // A command that runs out of memory stops and says so; the program goes on.
        if (message == WM_PAINT)
            ::ValidateRect(hwnd, nullptr);
        AfxReportOutOfMemory();
        return 0;
    }
}

bool OnOwnerThread(const WndRecord& r)
{
    return r.thread == GetCurrentThreadId();
}

// The core keeps its own needs-paint flag, so this must follow a change of hasUpdate, redraw or
// visibility. A hidden or redraw-off window keeps its update area and is just not asked to paint.
void MarkPaint(WndRecord& r)
{
    SetWindowIdNeedsPaint(r.hwnd, (r.hasUpdate && r.redraw && VisibleChain(r)) ? TRUE : FALSE);
}

// Adds a client rectangle to a window's update area and, unless the window clips its children,
// to the children under it (lock held).
void InvalidateLocked(WndRecord& r, const RECT* rc, bool erase, bool allChildren, bool noChildren)
{
    RECT client = ClientRectOf(r);
    // A null rectangle stands for the whole client area; anything else is clipped to it.
    RECT area = client;
    if (rc && !IntersectRect(&area, rc, &client))
        return;
    if (IsRectEmpty(&area))
        return;
    if (r.hasUpdate)
        UnionRect(&r.update, &r.update, &area);
    else
        r.update = area;
    r.hasUpdate = true;
    // A request to erase stays until the area is taken or validated, even if later calls do not
    // ask for it.
    r.erase = r.erase || erase;
    MarkPaint(r);
    // noChildren wins over the rest; allChildren overrides WS_CLIPCHILDREN.
    bool children = !noChildren && (allChildren || !(r.style & WS_CLIPCHILDREN));
    if (!children)
        return;
    for (HWND c : r.children)
    {
        auto it = g_windows.find(c);
        if (it == g_windows.end())
            continue;
        WndRecord& cr = *it->second;
        RECT inChild;
        // area and the child's rectangle are both in this window's client coordinates, so they can
        // be compared directly.
        if (!IntersectRect(&inChild, &area, &cr.rect))
            continue;
        int n = Inset(cr);
        // Converts to the child's client coordinates. For a child at 20,30 with a border of 1, the
        // point 25,35 becomes 4,4.
        OffsetRect(&inChild, -(cr.rect.left + n), -(cr.rect.top + n));
        InvalidateLocked(cr, &inChild, erase, allChildren, false);
    }
}

// Invalidates what lies under a screen rectangle: the parent's area (children) or the top-level
// windows (top-level windows), after a window moved or was hidden.
void InvalidateBeneath(const WndRecord& r, RECT screenRect)
{
    AfxDisplayScreenChanged(screenRect);
    if (r.parent)
    {
        auto it = g_windows.find(r.parent);
        if (it == g_windows.end())
            return;
        POINT o = ClientOrigin(*it->second);
        // screenRect is this function's own copy, so it can be shifted in place.
        OffsetRect(&screenRect, -o.x, -o.y);
        InvalidateLocked(*it->second, &screenRect, true, false, false);
        return;
    }
    // The z-order is not looked at: every other visible top-level window that the rectangle
    // touches is invalidated.
    for (HWND t : g_topLevel)
    {
        if (t == r.hwnd)
            continue;
        auto it = g_windows.find(t);
        if (it == g_windows.end() || !(it->second->style & WS_VISIBLE))
            continue;
        RECT local = screenRect;
        POINT o = ClientOrigin(*it->second);
        OffsetRect(&local, -o.x, -o.y);
        InvalidateLocked(*it->second, &local, true, false, false);
    }
}

// The whole window with its borders, in screen coordinates. Only a child needs the shift by its
// parent's client origin.
RECT ScreenRectLocked(const WndRecord& r)
{
    RECT s = r.rect;
    if (r.parent)
    {
        auto it = g_windows.find(r.parent);
        if (it != g_windows.end())
        {
            POINT o = ClientOrigin(*it->second);
            OffsetRect(&s, o.x, o.y);
        }
    }
    return s;
}

// Do not call this with the window lock held: RegisterClass takes the lock inside the once-guard,
// and a second thread waiting at the guard with the lock in hand would block both.
void EnsureDefaultClass()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       WNDCLASS wc{};
                       wc.style = CS_DBLCLKS;
                       wc.lpfnWndProc = ::DefWindowProc;
                       wc.lpszClassName = AFX_WND_CLASS;
                       RegisterClass(&wc);
                   });
}

// A null class or title matches anything. The class is compared without regard to case, the title
// exactly. The first match in z-order wins.
HWND FindLocal(LPCTSTR className, LPCTSTR windowName)
{
    Lock lock(g_lock);
    // Dead windows go first, so that the handles left in the top-level list have records for the
    // lookup below.
    PurgeDeadLocked();
    std::wstring key = className ? ClassKey(className) : L"";
    for (HWND t : g_topLevel)
    {
        auto& r = *g_windows[t];
        if (className && ClassKey(r.cls->name.c_str()) != key)
            continue;
        if (windowName && r.text != windowName)
            continue;
        return t;
    }
    return nullptr;
}

// ---- Other programs' windows, through the remote-window hooks -------------------------------
// The hooks are called without the window lock: they ask other programs over sockets.

AFX_REMOTE_WINDOW_HOOKS RemoteHooks()
{
    // Returns a copy, so that callers can use the hooks after the lock is released.
    Lock lock(g_lock);
    return g_remote;
}

// The state of another program's window; false when hwnd is no such handle or the window is gone.
bool RemoteInfo(HWND hwnd, AFX_REMOTE_WINDOW_INFO& info)
{
    const AFX_REMOTE_WINDOW_HOOKS hooks = RemoteHooks();
    return hwnd && hooks.getWindowInfo && hooks.getWindowInfo(hwnd, &info);
}

// The other programs' window after another one in the walk (after null: the first).
HWND RemoteNext(HWND after)
{
    const AFX_REMOTE_WINDOW_HOOKS hooks = RemoteHooks();
    return hooks.nextWindow ? hooks.nextWindow(after) : nullptr;
}

// The walk runs forward only, so the last window is found by going through all of them.
HWND RemoteLast()
{
    HWND last = nullptr;
    for (HWND h = RemoteNext(nullptr); h; h = RemoteNext(h))
        last = h;
    return last;
}

HWND LocalTopLevelEnd(bool first)
{
    Lock lock(g_lock);
    PurgeDeadLocked();
    if (g_topLevel.empty())
        return nullptr;
    return first ? g_topLevel.front() : g_topLevel.back();
}

// GetWindow for a handle that is no window of this process: other programs' windows come after
// this process's top-level windows, so the walk from one of them steps back into those.
HWND RemoteGetWindow(HWND hwnd, UINT relation)
{
    // Next needs no window information, so it is answered before the query.
    if (relation == GW_HWNDNEXT)
        return RemoteNext(hwnd);
    AFX_REMOTE_WINDOW_INFO info;
    if (!RemoteInfo(hwnd, info))
        return nullptr;
    switch (relation)
    {
    case GW_OWNER:
        // The information says only whether there is an owner, not which one, so a fixed handle
        // stands for it.
        return info.owned ? AFX_HWND_REMOTE_OWNER : nullptr;
    case GW_HWNDFIRST:
        if (HWND local = LocalTopLevelEnd(true))
            return local;
        return RemoteNext(nullptr);
    case GW_HWNDLAST:
        return RemoteLast();
    case GW_HWNDPREV:
    {
        HWND prev = nullptr;
        HWND h = RemoteNext(nullptr);
        // Walks from the first remote window and remembers the one before hwnd. If hwnd never
        // turns up, the answer is null.
        for (; h && h != hwnd; h = RemoteNext(h))
            prev = h;
        if (!h)
            return nullptr;
        // Before the first remote window comes the last top-level window of this process.
        return prev ? prev : LocalTopLevelEnd(false);
    }
    default:
        return nullptr;
    }
}

// maxCount includes the terminator and the result does not: "hello" with maxCount 4 gives "hel"
// and returns 3. Without room for a terminator nothing is written.
int CopyText(const std::wstring& s, LPTSTR buffer, int maxCount)
{
    if (!buffer || maxCount <= 0)
        return 0;
    int n = std::min(static_cast<int>(s.size()), maxCount - 1);
    std::copy(s.begin(), s.begin() + n, buffer);
    buffer[n] = 0;
    return n;
}

} // namespace

// Default painting, background and control colours (WindowPaint.cpp, on the drawing layer).
void AfxDefaultPaint(HWND hwnd);
LRESULT AfxDefaultEraseBackground(HWND hwnd, HDC hdc);
HBRUSH AfxDefaultCtlColor(HWND hwnd, UINT message, HDC hdc);

// Access to CWnd's protected members for the procedures here.
struct CWndInternals
{
    static void Hook(CWnd* p, WndRecord& rec)
    {
        rec.perm = p;
        p->m_hWnd = rec.hwnd;
        // The old procedure is saved before it is replaced, so that the object can pass messages
        // on to it. PreSubclassWindow comes last, when handle and procedure are both in place.
        p->m_pfnSuper = rec.proc;
        rec.proc = &CWnd::AfxWndProc;
        p->PreSubclassWindow();
    }
    static void Unhook(CWnd* p)
    {
        p->m_hWnd = nullptr;
        p->m_pfnSuper = nullptr;
    }
};

CWnd* AfxWndPermanent(HWND hwnd)
{
    Lock lock(g_lock);
    auto it = g_windows.find(hwnd);
    return it == g_windows.end() ? nullptr : it->second->perm;
}

// Prefers the attached object, then the record's own temporary. The pointer stays the caller's to
// use but not to delete.
CWnd* AfxWndTemporary(HWND hwnd)
{
    Lock lock(g_lock);
    auto it = g_windows.find(hwnd);
    if (it == g_windows.end())
    {
        // Without a record the wrapper is kept by handle, so repeated calls return the same
        // object.
        auto& t = g_foreignTemps[hwnd];
        if (!t)
        {
            t = std::make_unique<CWnd>();
            t->m_hWnd = hwnd;
        }
        return t.get();
    }
    if (it->second->perm)
        return it->second->perm;
    if (!it->second->temp)
    {
        // A control window gets a temporary object of its own control class, so that the usual
        // static_cast<CComboBox*>(GetDlgItem(id)) reaches a real CComboBox.
        CWnd* made = AfxNewControlObject(hwnd);
        // When there is no special object for the control, a plain CWnd serves. Either way the
        // record takes ownership.
        it->second->temp.reset(made ? made : new CWnd);
        it->second->temp->m_hWnd = hwnd;
    }
    return it->second->temp.get();
}

// Fails instead of replacing an object that is already attached. Only the record is changed here;
// m_hWnd is left to the caller.
BOOL AfxWndAttach(HWND hwnd, CWnd* pWnd)
{
    Lock lock(g_lock);
    auto it = g_windows.find(hwnd);
    if (it == g_windows.end() || it->second->perm)
        return FALSE;
    it->second->perm = pWnd;
    return TRUE;
}

void AfxWndDetach(HWND hwnd, CWnd* pWnd)
{
    Lock lock(g_lock);
    auto it = g_windows.find(hwnd);
    // The comparison keeps a late detach of one object from dropping another that was attached
    // since.
    if (it != g_windows.end() && it->second->perm == pWnd)
        it->second->perm = nullptr;
}

void AfxWndHookCreate(CWnd* pWnd)
{
    t_pWndInit = pWnd;
}

// Returns what is still waiting. CreateWindowEx clears the slot when it attaches the object, so a
// non-null result means that no window took it.
CWnd* AfxWndUnhookCreate()
{
    CWnd* p = t_pWndInit;
    t_pWndInit = nullptr;
    return p;
}

BOOL AfxWndIsOwnedByThisThread(HWND hwnd)
{
    auto rec = Find(hwnd);
    return rec && OnOwnerThread(*rec);
}

// The reference belongs to the calling thread and must not be handed to another one.
std::vector<MSG>& AfxWndMessageStack()
{
    return t_msgStack;
}

// ---- Classes ----------------------------------------------------------------------------------

ATOM RegisterClass(const WNDCLASS* wc)
{
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Lock lock(g_lock);
    std::wstring key = ClassKey(wc->lpszClassName);
    if (g_classes.count(key))
    {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto cls = std::make_shared<WndClass>();
    // The spelling as registered is kept for GetClassName; lookups use the lower-case key.
    cls->name = wc->lpszClassName;
    cls->wc = *wc;
    // The caller's strings may not outlive the call, so their pointers are not kept. The name has
    // its own copy above.
    cls->wc.lpszClassName = nullptr;
    cls->wc.lpszMenuName = nullptr;
    cls->atom = g_nextAtom++;
    g_classes[key] = cls;
    return cls->atom;
}

BOOL UnregisterClass(LPCTSTR className, HINSTANCE)
{
    Lock lock(g_lock);
    auto it = g_classes.find(ClassKey(className));
    if (it == g_classes.end())
    {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // Live windows still count on their class being registered, so the class stays until the last
    // one is gone.
    if (it->second->windows > 0)
    {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    g_classes.erase(it);
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE, LPCTSTR className, LPWNDCLASS wc)
{
    Lock lock(g_lock);
    auto it = g_classes.find(ClassKey(className));
    if (it == g_classes.end())
    {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // A null wc just asks whether the class exists. The name is filled in from the caller's own
    // pointer, as the stored structure holds none.
    if (wc)
    {
        *wc = it->second->wc;
        wc->lpszClassName = className;
    }
    return TRUE;
}

int GetClassName(HWND hwnd, LPTSTR buffer, int maxCount)
{
    auto rec = Find(hwnd);
    if (!rec)
    {
        if (g_remote.getClassName)
            return g_remote.getClassName(hwnd, buffer, maxCount);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return CopyText(rec->cls->name, buffer, maxCount);
}

// ---- Creation and destruction --------------------------------------------------------------

HWND CreateWindowEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE hInstance, LPVOID param)
{
    // The default class registers itself on first use. This comes before the lock is taken, as
    // EnsureDefaultClass requires.
    if (className && ClassKey(className) == ClassKey(AFX_WND_CLASS))
        EnsureDefaultClass();
    auto rec = std::make_shared<WndRecord>();
    {
        Lock lock(g_lock);
        auto it = g_classes.find(ClassKey(className));
        if (it == g_classes.end())
        {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        rec->cls = it->second;
    }
    bool messageOnly = parent == HWND_MESSAGE;
    // HWND_MESSAGE is a marker, not a window. From here on the parent is null, so WS_CHILD
    // together with it is refused below.
    if (messageOnly)
        parent = nullptr;
    if (parent && !Find(parent))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if ((style & WS_CHILD) && !parent)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    rec->thread = GetCurrentThreadId();
    rec->proc = rec->cls->wc.lpfnWndProc;
    rec->style = style;
    rec->exStyle = exStyle;
    rec->instance = hInstance;
    rec->messageOnly = messageOnly;
    // Rounds up to whole slots: with an 8-byte LONG_PTR, 4 extra bytes give (4 + 7) / 8 = 1 slot,
    // set to zero.
    rec->extra.assign((std::max(0, rec->cls->wc.cbWndExtra) + sizeof(LONG_PTR) - 1) / sizeof(LONG_PTR), 0);
    if (style & WS_CHILD)
    {
        rec->parent = parent;
        // For a child window the menu argument carries the control id.
        rec->id = static_cast<UINT>(reinterpret_cast<UINT_PTR>(menu));
    }
    else if (parent)
    {
        // An owner is always a top-level window, so a control passed as parent is replaced by the
        // window it sits in.
        rec->owner = TopLevelOf(parent);
    }
    if (!(style & WS_CHILD))
    {
        // A default x makes y default as well, and a default width does the same for the height.
        // Top-level windows then fill the screen; children get an empty rectangle.
        if (x == CW_USEDEFAULT)
            x = y = 0;
        if (width == CW_USEDEFAULT)
        {
            width = g_screenWidth;
            height = g_screenHeight;
        }
    }
    else
    {
        if (x == CW_USEDEFAULT)
            x = y = 0;
        if (width == CW_USEDEFAULT)
            width = height = 0;
    }
    rec->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    // The id exists from here on, but CoreProc answers 0 until the record is in the map. That is
    // why the first message goes out after the insertion.
    rec->hwnd = RegisterWindowId(&CoreProc, nullptr);
    if (!rec->hwnd)
        return nullptr;
    HWND hwnd = rec->hwnd;
    {
        Lock lock(g_lock);
        g_windows[hwnd] = rec;
        rec->cls->windows++;
        // A new child goes to the end of the list, which is the bottom of the z-order; a new
        // top-level window goes to the front.
        if (rec->parent)
            g_windows[rec->parent]->children.push_back(hwnd);
        else if (!messageOnly)
        {
            g_topLevel.insert(g_topLevel.begin(), hwnd);
            KeepTopmostFirstLocked();
        }
        // Attached before the first message, so that the CWnd sees WM_NCCREATE too. The slot is
        // cleared at once, or a window created by a handler would take the same object.
        if (t_pWndInit)
        {
            CWndInternals::Hook(t_pWndInit, *rec);
            t_pWndInit = nullptr;
        }
    }
    // The members are in structure order: height before width and y before x. The values are those
    // left after the defaults were applied.
    CREATESTRUCT cs{param,      hInstance, menu,   parent, height, width, y, x, static_cast<LONG>(style),
                    windowName, className, exStyle};
    // Zero here, or -1 from WM_CREATE, means that the window refuses to exist; it is then
    // destroyed in the normal way.
    if (!::SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)))
    {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (::SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1)
    {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // A handler may have destroyed its own window during creation without reporting failure.
    if (!IsWindow(hwnd))
        return nullptr;
    RECT client{};
    GetClientRect(hwnd, &client);
    ::SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    {
        POINT o{0, 0};
        ClientToScreen(hwnd, &o);
        // WM_MOVE carries the client origin, relative to the parent's client area for a child and
        // to the screen otherwise.
        if (rec->parent)
            ScreenToClient(rec->parent, &o);
        ::SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
    }
    // Reads the style from the record, as handlers may have shown or hidden the window during
    // creation.
    if (IsWindow(hwnd) && (rec->style & WS_VISIBLE))
    {
        ::SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        if (!rec->parent && !messageOnly && !(rec->style & WS_DISABLED))
            SetActiveWindow(hwnd);
    }
    return IsWindow(hwnd) ? hwnd : nullptr;
}

namespace
{

// WM_DESTROY goes to the parent before its children, so a parent can still reach its controls. The
// children are read after its handler ran and copied, because handlers may change the list.
void SendDestroyTree(HWND h)
{
    ::SendMessage(h, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    if (auto rec = Find(h))
    {
        Lock lock(g_lock);
        children = rec->children;
    }
    for (HWND c : children)
    {
        if (auto cr = Find(c))
        {
            // Set before the child's message, so that a DestroyWindow call from its handler does
            // nothing.
            cr->destroying = true;
            SendDestroyTree(c);
        }
    }
}

// Works from the bottom up: the children are finished and removed before the parent gets
// WM_NCDESTROY, which is the last message to a window.
void FinishDestroy(HWND h)
{
    std::vector<HWND> children;
    if (auto rec = Find(h))
    {
        Lock lock(g_lock);
        children = rec->children;
    }
    for (HWND c : children)
        if (Find(c))
            FinishDestroy(c);
    ::SendMessage(h, WM_NCDESTROY, 0, 0);
    std::shared_ptr<WndRecord> rec;
    // Moved out of the record so that the temporary object is deleted when this function ends,
    // outside the lock.
    std::unique_ptr<CWnd> temp;
    std::vector<void (*)(HWND)> hooks;
    {
        Lock lock(g_lock);
        auto it = g_windows.find(h);
        if (it == g_windows.end())
            return;
        rec = it->second;
        if (auto* list = SiblingList(*rec))
            list->erase(std::remove(list->begin(), list->end(), h), list->end());
        g_windows.erase(it);
        rec->cls->windows--;
        temp = std::move(rec->temp);
        if (g_focus == h)
            g_focus = nullptr;
        if (g_capture == h)
            g_capture = nullptr;
        if (g_foreground == h)
            g_foreground = nullptr;
        // Copied so that the hooks run without the lock. By then the record and the id are gone,
        // so a hook can use the handle only as a key.
        hooks = g_destroyHooks;
        if (rec->perm)
        {
            // Clears the object's handle and saved procedure. The CWnd itself lives on, since the
            // record does not own it.
            CWndInternals::Unhook(rec->perm);
            rec->perm = nullptr;
        }
    }
    if (temp)
        temp->m_hWnd = nullptr;
    UnregisterWindowId(h);
    for (auto hook : hooks)
        hook(h);
}

} // namespace

namespace
{
// Activation passes on from a window that is going away or hidden: to its owner, else to the
// topmost visible, enabled top-level window.
void ActivateAfter(HWND owner, HWND leaving)
{
    HWND next = nullptr;
    {
        Lock lock(g_lock);
        auto usable = [&](HWND h)
        {
            auto it = g_windows.find(h);
            return h != leaving && it != g_windows.end() && (it->second->style & WS_VISIBLE) &&
                   !(it->second->style & WS_DISABLED) && !it->second->destroying && !it->second->messageOnly;
        };
        // The owner comes first, so closing a dialog returns to the window it belongs to, even
        // when others lie higher.
        if (owner && usable(owner))
            next = owner;
        else
            for (HWND t : g_topLevel)
                if (usable(t))
                {
                    next = t;
                    break;
                }
    }
    if (next)
        SetActiveWindow(next);
    else
    {
        Lock lock(g_lock);
        // Cleared only if it still names the leaving window, because a handler may have activated
        // another one.
        if (g_active == leaving)
            g_active = nullptr;
    }
}
} // namespace

BOOL DestroyWindow(HWND hwnd)
{
    auto rec = Find(hwnd);
    if (!rec)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Only the creating thread may destroy a window.
    if (!OnOwnerThread(*rec))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (rec->destroying)
        return FALSE;
    // Marked before anything is sent, so that calls from handlers and from the owned windows'
    // destruction do not start over.
    rec->destroying = true;
    // Owned windows go first.
    std::vector<HWND> owned;
    {
        Lock lock(g_lock);
        // Windows of other threads are left out, since DestroyWindow would refuse them here. The
        // handles are gathered first because destroying erases from the map.
        for (auto& [h, r] : g_windows)
            if (r->owner == hwnd && !r->destroying && r->thread == rec->thread)
                owned.push_back(h);
    }
    for (HWND o : owned)
        DestroyWindow(o);
    bool wasActive = false;
    HWND owner = nullptr;
    {
        Lock lock(g_lock);
        // Must come before WS_VISIBLE is cleared: a window that is already hidden would not have
        // the area beneath it repainted.
        if (VisibleChain(*rec))
            InvalidateBeneath(*rec, ScreenRectLocked(*rec));
        rec->style &= ~WS_VISIBLE;
        if (g_active && IsInSubtree(hwnd, g_active))
        {
            wasActive = true;
            // Cleared directly, so the dying window gets no deactivation message. wasActive
            // remembers that activation has to be passed on at the end.
            g_active = nullptr;
        }
        if (g_focus && IsInSubtree(hwnd, g_focus))
            g_focus = nullptr;
        if (g_capture && IsInSubtree(hwnd, g_capture))
            g_capture = nullptr;
        // Read now for ActivateAfter, which runs when the record has left the map.
        owner = rec->owner;
    }
    SendDestroyTree(hwnd);
    FinishDestroy(hwnd);
    if (wasActive)
        ActivateAfter(owner, hwnd);
    return TRUE;
}

// ---- Default procedure ----------------------------------------------------------------------

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto rec = Find(hwnd);
    if (!rec)
        return 0;
    switch (message)
    {
    case WM_NCCREATE:
    {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        // This is where the title from CreateWindowEx reaches the record. A procedure that keeps
        // WM_NCCREATE to itself leaves the text empty.
        if (cs && cs->lpszName)
        {
            Lock lock(g_lock);
            rec->text = cs->lpszName;
        }
        return TRUE;
    }
    case WM_SETTEXT:
    {
        Lock lock(g_lock);
        rec->text = lParam ? reinterpret_cast<LPCTSTR>(lParam) : L"";
        return TRUE;
    }
    case WM_GETTEXT:
    {
        Lock lock(g_lock);
        return CopyText(rec->text, reinterpret_cast<LPTSTR>(lParam), static_cast<int>(wParam));
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        // The coordinates go through SHORT to keep their sign: a low word of 0xFFFF is -1, a point
        // left of the screen's origin.
        if (wParam == HTVSCROLL || wParam == HTHSCROLL)
            AfxScrollBarTap(hwnd, static_cast<int>(wParam),
                            POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
        return 0;
    case WM_NCMOUSEMOVE:
    case WM_NCLBUTTONUP:
        if (wParam == HTVSCROLL || wParam == HTHSCROLL)
            AfxScrollBarDragTo(hwnd,
                               POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))},
                               message == WM_NCLBUTTONUP);
        return 0;
    case WM_GETTEXTLENGTH:
    {
        Lock lock(g_lock);
        return static_cast<LRESULT>(rec->text.size());
    }
    case WM_SETFONT:
    {
        Lock lock(g_lock);
        rec->font = reinterpret_cast<HFONT>(wParam);
    }
        // The low word of lParam says whether to redraw at once.
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
    {
        Lock lock(g_lock);
        return reinterpret_cast<LRESULT>(rec->font);
    }
    case WM_SETREDRAW:
    {
        Lock lock(g_lock);
        // What was invalidated while redraw was off is kept, so switching it on again asks for one
        // paint of the gathered area.
        rec->redraw = wParam != 0;
        MarkPaint(*rec);
        return 0;
    }
    case WM_PAINT:
        AfxDefaultPaint(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return AfxDefaultEraseBackground(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
        {
            HWND focus = GetFocus();
            // Focus that already lies inside the window stays where it is. The window is active by
            // now, so SetFocus does not activate it a second time.
            if (!focus || !IsInSubtree(hwnd, focus))
                SetFocus(hwnd);
        }
        return 0;
    case WM_WINDOWPOSCHANGED:
    {
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        if (!wp)
            return 0;
        // WM_MOVE and WM_SIZE arise here after a SetWindowPos. A procedure that does not pass
        // WM_WINDOWPOSCHANGED on gets neither.
        if (!(wp->flags & SWP_NOMOVE))
        {
            POINT o{0, 0};
            ClientToScreen(hwnd, &o);
            if (HWND p = rec->parent)
                ScreenToClient(p, &o);
            ::SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
        }
        if (!(wp->flags & SWP_NOSIZE))
        {
            RECT c{};
            GetClientRect(hwnd, &c);
            ::SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
        }
        return 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<LRESULT>(AfxDefaultCtlColor(hwnd, message, reinterpret_cast<HDC>(wParam)));
    case WM_QUERYDRAGICON:
    case WM_GETDLGCODE:
    default:
        return 0;
    }
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

LONG_PTR GetWindowLong(HWND hwnd, int index)
{
    auto rec = Find(hwnd);
    if (!rec)
    {
        AFX_REMOTE_WINDOW_INFO info;
        if (!RemoteInfo(hwnd, info))
        {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // For another program's window only the styles and the owner marker can be read.
        switch (index)
        {
        case GWL_STYLE:
            return static_cast<LONG_PTR>(info.style);
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(info.exStyle);
        case GWL_HWNDPARENT:
            return reinterpret_cast<LONG_PTR>(info.owned ? AFX_HWND_REMOTE_OWNER : nullptr);
        default:
            // The rest (procedure, instance, user data, extra bytes) has no meaning here.
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    Lock lock(g_lock);
    switch (index)
    {
    case GWL_WNDPROC:
        return reinterpret_cast<LONG_PTR>(rec->proc);
    case GWL_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(rec->instance);
    case GWL_HWNDPARENT:
        // One index serves both relations: the parent for a child, the owner for a top-level
        // window.
        return reinterpret_cast<LONG_PTR>(rec->parent ? rec->parent : rec->owner);
    case GWL_STYLE:
        return static_cast<LONG_PTR>(rec->style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(rec->exStyle);
    case GWL_USERDATA:
        return rec->userData;
    case GWL_ID:
        return static_cast<LONG_PTR>(rec->id);
    default:
        // index is a byte offset that must fall on a slot boundary: with an 8-byte LONG_PTR, 8 is
        // slot 1 and 4 is refused.
        if (index >= 0 && index % static_cast<int>(sizeof(LONG_PTR)) == 0 &&
            static_cast<size_t>(index) / sizeof(LONG_PTR) < rec->extra.size())
            return rec->extra[static_cast<size_t>(index) / sizeof(LONG_PTR)];
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value)
{
    auto rec = Find(hwnd);
    if (!rec)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
    {
        STYLESTRUCT ss{};
        {
            Lock lock(g_lock);
            ss.styleOld = index == GWL_STYLE ? rec->style : rec->exStyle;
        }
        // The WM_STYLECHANGING handler may edit styleNew, and the edited value is what gets
        // stored. The lock is open while it runs.
        ss.styleNew = static_cast<DWORD>(value);
        ::SendMessage(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        {
            Lock lock(g_lock);
            (index == GWL_STYLE ? rec->style : rec->exStyle) = ss.styleNew;
            // The new style may switch WS_VISIBLE, on which the paint request depends. No
            // WM_SHOWWINDOW is sent on this path.
            MarkPaint(*rec);
        }
        ::SendMessage(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        return static_cast<LONG_PTR>(ss.styleOld);
    }
    Lock lock(g_lock);
    LONG_PTR old = 0;
    switch (index)
    {
    case GWL_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(rec->proc);
        // A null procedure is ignored, so the record keeps a callable one; the current one is
        // returned either way.
        if (value)
            rec->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWL_HWNDPARENT:
        old = reinterpret_cast<LONG_PTR>(rec->owner);
        // Sets the owner of a top-level window. A child is left as it is; its parent changes
        // through SetParent.
        if (!rec->parent)
            rec->owner = reinterpret_cast<HWND>(value);
        return old;
    case GWL_USERDATA:
        old = rec->userData;
        rec->userData = value;
        return old;
    case GWL_ID:
        old = static_cast<LONG_PTR>(rec->id);
        rec->id = static_cast<UINT>(value);
        return old;
    default:
        if (index >= 0 && index % static_cast<int>(sizeof(LONG_PTR)) == 0 &&
            static_cast<size_t>(index) / sizeof(LONG_PTR) < rec->extra.size())
        {
            auto& slot = rec->extra[static_cast<size_t>(index) / sizeof(LONG_PTR)];
            old = slot;
            slot = value;
            return old;
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

// ---- Hierarchy --------------------------------------------------------------------------------

HWND GetParent(HWND hwnd)
{
    auto rec = Find(hwnd);
    if (!rec)
        return RemoteGetWindow(hwnd, GW_OWNER);
    return rec->parent ? rec->parent : rec->owner;
}

HWND SetParent(HWND child, HWND newParent)
{
    auto rec = Find(child);
    // A window cannot move into its own subtree: that would close a ring, and the walks along the
    // parents would not end.
    if (!rec || (newParent && !Find(newParent)) || (newParent && IsInSubtree(child, newParent)))
        return nullptr;
    Lock lock(g_lock);
    HWND old = rec->parent;
    // Must run before the parent changes, because SiblingList picks the list by the current
    // parent.
    if (auto* list = SiblingList(*rec))
        list->erase(std::remove(list->begin(), list->end(), child), list->end());
    rec->parent = newParent;
    if (newParent)
    {
        rec->style |= WS_CHILD;
        // The window goes on top of its new siblings. Its rectangle keeps its numbers, which now
        // count from the new parent's client area.
        g_windows[newParent]->children.insert(g_windows[newParent]->children.begin(), child);
    }
    else
    {
        rec->style &= ~WS_CHILD;
        g_topLevel.insert(g_topLevel.begin(), child);
        KeepTopmostFirstLocked();
    }
    if (VisibleChain(*rec))
        InvalidateLocked(*rec, nullptr, true, true, false);
    // Null is returned both on refusal and when the window had no parent before.
    return old;
}

HWND GetWindow(HWND hwnd, UINT relation)
{
    if (!hwnd && relation == GW_CHILD)
        return GetTopWindow(nullptr);
    auto rec = Find(hwnd);
    if (!rec)
        return RemoteGetWindow(hwnd, relation);
    // The two cases that go on to other programs' windows leave the locked block first, since the
    // hooks must not run under the lock.
    HWND localLast = nullptr;
    {
        Lock lock(g_lock);
        if (relation == GW_CHILD)
            return rec->children.empty() ? nullptr : rec->children.front();
        if (relation == GW_OWNER)
            return rec->owner;
        auto* list = SiblingList(*rec);
        if (!list || list->empty())
            return nullptr;
        // Only the top-level list continues into other programs' windows; a child walk ends with
        // its siblings.
        const bool topLevel = list == &g_topLevel;
        auto it = std::find(list->begin(), list->end(), hwnd);
        switch (relation)
        {
        case GW_HWNDFIRST:
            return list->front();
        case GW_HWNDLAST:
            if (!topLevel)
                return list->back();
            // Kept as the answer in case there are no remote windows.
            localLast = list->back();
            break;
        case GW_HWNDNEXT:
            if (it == list->end())
                return nullptr;
            if (it + 1 != list->end())
                return *(it + 1);
            if (!topLevel)
                return nullptr;
            break;
        case GW_HWNDPREV:
            return (it == list->end() || it == list->begin()) ? nullptr : *(it - 1);
        default:
            return nullptr;
        }
    }
    // Past this process's last top-level window come the other programs' windows.
    if (relation == GW_HWNDLAST)
    {
        HWND last = RemoteLast();
        return last ? last : localLast;
    }
    // Reached only for GW_HWNDNEXT on the last local top-level window: the walk goes on with the
    // first remote one.
    return RemoteNext(nullptr);
}

HWND GetTopWindow(HWND parent)
{
    if (!parent)
    {
        if (HWND first = LocalTopLevelEnd(true))
            return first;
        return RemoteNext(nullptr);
    }
    return GetWindow(parent, GW_CHILD);
}

// Looks at direct children only. With a repeated id, the one highest in the z-order is returned.
HWND GetDlgItem(HWND parent, int id)
{
    auto rec = Find(parent);
    if (!rec)
        return nullptr;
    Lock lock(g_lock);
    for (HWND c : rec->children)
    {
        auto it = g_windows.find(c);
        if (it != g_windows.end() && static_cast<int>(it->second->id) == id)
            return c;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    auto rec = Find(hwnd);
    return rec ? static_cast<int>(rec->id) : 0;
}

// A window is not its own child, although IsInSubtree counts it.
BOOL IsChild(HWND parent, HWND hwnd)
{
    return parent && hwnd && parent != hwnd && IsInSubtree(parent, hwnd);
}

HWND GetDesktopWindow()
{
    // Null stands for the screen: MapWindowPoints takes it as screen coordinates, and GetWindow
    // with GW_CHILD starts the top-level walk from it.
    return nullptr;
}

HWND FindWindow(LPCTSTR className, LPCTSTR windowName)
{
    if (HWND h = FindLocal(className, windowName))
        return h;
    if (g_remote.findWindow)
        return g_remote.findWindow(className, windowName);
    return nullptr;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam)
{
    std::vector<HWND> list;
    {
        Lock lock(g_lock);
        PurgeDeadLocked();
        // The callback runs on a copy without the lock, so it may create or destroy windows.
        // Handles that are gone by their turn are skipped, and new windows are not visited.
        list = g_topLevel;
    }
    for (HWND h : list)
        if (IsWindow(h) && !proc(h, lParam))
            return FALSE;
    return TRUE;
}

// Visits each child before its own children. A FALSE from the callback ends the whole walk through
// all levels; an unknown parent has nothing to visit and gives TRUE.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam)
{
    std::vector<HWND> list;
    if (auto rec = Find(parent))
    {
        Lock lock(g_lock);
        list = rec->children;
    }
    for (HWND h : list)
    {
        if (!IsWindow(h))
            continue;
        if (!proc(h, lParam))
            return FALSE;
        if (!EnumChildWindows(h, proc, lParam))
            return FALSE;
    }
    return TRUE;
}

void AfxSetRemoteWindowHooks(const AFX_REMOTE_WINDOW_HOOKS* hooks)
{
    Lock lock(g_lock);
    // The table is copied, so the caller need not keep it. Null switches all the hooks off.
    g_remote = hooks ? *hooks : AFX_REMOTE_WINDOW_HOOKS{};
}

// ---- State --------------------------------------------------------------------------------------

BOOL ShowWindow(HWND hwnd, int cmdShow)
{
    auto rec = Find(hwnd);
    if (!rec)
        return FALSE;
    bool show = cmdShow != SW_HIDE;
    bool was;
    {
        Lock lock(g_lock);
        was = (rec->style & WS_VISIBLE) != 0;
    }
    // Takes the full-screen size before the window is shown, so that it appears once at its final
    // size.
    if (show && (cmdShow == SW_SHOWMAXIMIZED) && !rec->parent)
        SetWindowPos(hwnd, nullptr, 0, 0, g_screenWidth, g_screenHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    // WM_SHOWWINDOW and repainting happen only on a real change; the activation below also applies
    // to a window that was visible already.
    if (show != was)
    {
        ::SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        Lock lock(g_lock);
        if (show)
        {
            rec->style |= WS_VISIBLE;
            if (VisibleChain(*rec))
                InvalidateLocked(*rec, nullptr, true, true, false);
        }
        else
        {
            // The area beneath is invalidated while the window still counts as visible, so this
            // must precede clearing the style.
            if (VisibleChain(*rec))
                InvalidateBeneath(*rec, ScreenRectLocked(*rec));
            rec->style &= ~WS_VISIBLE;
            MarkPaint(*rec);
            for (HWND c : rec->children)
                if (auto it = g_windows.find(c); it != g_windows.end())
                    MarkPaint(*it->second);
        }
    }
    if (!show)
    {
        // Focus must not stay in a hidden window: it goes to the parent, or to nothing for a
        // top-level window.
        if (GetFocus() && IsInSubtree(hwnd, GetFocus()))
            SetFocus(rec->parent ? rec->parent : nullptr);
        if (GetActiveWindow() == hwnd)
            ActivateAfter(rec->owner, hwnd);
    }
    else if (!rec->parent && cmdShow != SW_SHOWNA && cmdShow != SW_SHOWNOACTIVATE &&
             cmdShow != SW_SHOWMINNOACTIVE && !(rec->style & WS_DISABLED) && !rec->messageOnly)
    {
        SetActiveWindow(hwnd);
    }
    // The result is the earlier visibility, not success.
    return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    auto rec = Find(hwnd);
    if (!rec)
    {
        AFX_REMOTE_WINDOW_INFO info;
        return RemoteInfo(hwnd, info) && info.visible ? TRUE : FALSE;
    }
    Lock lock(g_lock);
    return VisibleChain(*rec) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    auto rec = Find(hwnd);
    if (!rec)
        return FALSE;
    bool wasDisabled;
    {
        Lock lock(g_lock);
        wasDisabled = (rec->style & WS_DISABLED) != 0;
        if (enable)
            rec->style &= ~WS_DISABLED;
        else
            rec->style |= WS_DISABLED;
    }
    // True when the window is already in the state asked for; then no message is sent and nothing
    // is repainted. The result always tells whether the window was disabled before.
    if (wasDisabled == !enable)
        return wasDisabled ? TRUE : FALSE;
    if (!enable)
    {
        HWND f = GetFocus();
        // A disabled window or anything inside it must not keep the keyboard focus.
        if (f && IsInSubtree(hwnd, f))
            SetFocus(nullptr);
    }
    ::SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    InvalidateRect(hwnd, nullptr, TRUE);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    auto rec = Find(hwnd);
    if (!rec)
        return FALSE;
    Lock lock(g_lock);
    return (rec->style & WS_DISABLED) ? FALSE : TRUE;
}

HWND SetFocus(HWND hwnd)
{
    if (hwnd && !Find(hwnd))
        return nullptr;
    HWND old;
    {
        Lock lock(g_lock);
        old = g_focus;
    }
    if (old == hwnd)
        return old;
    if (hwnd)
    {
        HWND top = TopLevelOf(hwnd);
        if (top && top != GetActiveWindow())
        {
            // Activation sends WM_ACTIVATE, whose default handling can itself move the focus. So
            // the old focus is read again, and if it already reached hwnd there is nothing left to
            // do.
            SetActiveWindow(top);
            Lock lock(g_lock);
            old = g_focus;
            if (old == hwnd)
                return old;
        }
    }
    {
        Lock lock(g_lock);
        // Stored before any message, so that GetFocus is already right inside the WM_KILLFOCUS
        // handler.
        g_focus = hwnd;
    }
    if (old && IsWindow(old))
        ::SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The WM_KILLFOCUS handler may have moved the focus on or destroyed hwnd; WM_SETFOCUS is sent
    // only if hwnd still has it.
    if (hwnd && IsWindow(hwnd) && GetFocus() == hwnd)
        ::SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus()
{
    Lock lock(g_lock);
    return g_focus;
}

HWND SetCapture(HWND hwnd)
{
    HWND old;
    {
        Lock lock(g_lock);
        old = g_capture;
        // An unknown or null handle ends the capture instead of storing a handle that cannot
        // receive messages.
        g_capture = Find(hwnd) ? hwnd : nullptr;
    }
    // The loser is told who takes over. Setting the same window again sends nothing.
    if (old && old != hwnd && IsWindow(old))
        ::SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

HWND GetCapture()
{
    Lock lock(g_lock);
    return g_capture;
}

BOOL ReleaseCapture()
{
    HWND old;
    {
        Lock lock(g_lock);
        old = g_capture;
        g_capture = nullptr;
    }
    if (old && IsWindow(old))
        ::SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND SetActiveWindow(HWND hwnd)
{
    if (hwnd)
    {
        // A child stands for its top-level window, so g_active never becomes a child here.
        hwnd = TopLevelOf(hwnd);
        if (!hwnd)
            return nullptr;
    }
    HWND old;
    {
        Lock lock(g_lock);
        old = g_active;
        if (old == hwnd)
            return old;
        g_active = hwnd;
        // Passing null deactivates the program's window but leaves the foreground handle as it
        // was.
        if (hwnd)
            g_foreground = hwnd;
    }
    if (old && IsWindow(old))
        ::SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
    // The handler of the deactivated window may have activated another one, so the state is
    // checked again before hwnd is told.
    if (hwnd && IsWindow(hwnd) && GetActiveWindow() == hwnd)
        ::SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
    return old;
}

HWND GetActiveWindow()
{
    Lock lock(g_lock);
    return g_active;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    if (!Find(hwnd))
        return FALSE;
    BringWindowToTop(TopLevelOf(hwnd));
    HWND target;
    {
        Lock lock(g_lock);
        // If a modal dialog has disabled the window, the dialog it owns is activated in its place.
        target = ActivationTargetLocked(TopLevelOf(hwnd));
    }
    SetActiveWindow(target == TopLevelOf(hwnd) ? hwnd : target);
    {
        Lock lock(g_lock);
        g_foreground = TopLevelOf(target);
    }
    // The device's screen is a window among the host's: the program comes to the front there too.
    AfxRaiseDisplay();
    return TRUE;
}

HWND GetForegroundWindow()
{
    Lock lock(g_lock);
    return g_foreground;
}

BOOL BringWindowToTop(HWND hwnd)
{
    // SWP_NOACTIVATE is not given, so a visible, enabled top-level window also becomes active.
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR)
{
    // Key input, real or made up, counts as activity that keeps the host from idling; long
    // operations and the GPS watch send a silent key for just that.
    SystemIdleTimerReset();
    // Keys go to the focus window, else to the active one; with neither the key is dropped.
    HWND target = GetFocus();
    if (!target)
        target = GetActiveWindow();
    if (!target)
        return;
    bool up = (flags & KEYEVENTF_KEYUP) != 0;
    // lParam: repeat count 1, the scan code, and for a key-up the previous-state and
    // transition bits.
    LPARAM lParam = static_cast<LPARAM>(1u | (static_cast<DWORD>(scan) << 16) | (up ? 0xC0000000u : 0u));
    // Posted, so the key is handled in its turn in the queue. Scan code 0x1E gives the lParam
    // 0x001E0001 for the press and 0xC01E0001 for the release.
    PostMessage(target, up ? WM_KEYUP : WM_KEYDOWN, vk, lParam);
}

// ---- Text ---------------------------------------------------------------------------------------

BOOL SetWindowText(HWND hwnd, LPCTSTR text)
{
    auto rec = Find(hwnd);
    if (!rec)
        return FALSE;
    // Goes through the window's procedure, so a control can react to its new text. The record
    // itself changes in DefWindowProc.
    return ::SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, LPTSTR buffer, int maxCount)
{
    auto rec = Find(hwnd);
    if (!rec)
    {
        if (g_remote.getWindowText)
            return g_remote.getWindowText(hwnd, buffer, maxCount);
        if (buffer && maxCount > 0)
            buffer[0] = 0;
        return 0;
    }
    // From another thread the stored text is copied directly, so the caller does not wait for the
    // window's thread to answer a message.
    if (!OnOwnerThread(*rec))
    {
        Lock lock(g_lock);
        return CopyText(rec->text, buffer, maxCount);
    }
    if (!buffer || maxCount <= 0)
        return 0;
    // Ends the buffer beforehand, in case the window's procedure handles WM_GETTEXT without
    // writing anything.
    buffer[0] = 0;
    return static_cast<int>(
        ::SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd)
{
    auto rec = Find(hwnd);
    if (!rec)
        return 0;
    if (!OnOwnerThread(*rec))
    {
        Lock lock(g_lock);
        return static_cast<int>(rec->text.size());
    }
    return static_cast<int>(::SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetDlgItemText(HWND dlg, int id, LPCTSTR text)
{
    HWND item = GetDlgItem(dlg, id);
    return item ? SetWindowText(item, text) : FALSE;
}

UINT GetDlgItemText(HWND dlg, int id, LPTSTR buffer, int maxCount)
{
    HWND item = GetDlgItem(dlg, id);
    if (!item)
    {
        // A missing control gives an empty string, so the caller does not read an uninitialised
        // buffer.
        if (buffer && maxCount > 0)
            buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowText(item, buffer, maxCount));
}

// The same bits can read differently: 0xFFFFFFFF is written as "-1" when signed and as
// "4294967295" when not.
BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned)
{
    wchar_t buf[32];
    if (isSigned)
        swprintf(buf, 32, L"%d", static_cast<int>(value));
    else
        swprintf(buf, 32, L"%u", value);
    return SetDlgItemText(dlg, id, buf);
}

// Accepts spaces, an optional sign when signed, digits and spaces again; anything else fails.
// Failure also returns 0, so only translated tells it from a real zero.
UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned)
{
    if (translated)
        *translated = FALSE;
    HWND item = GetDlgItem(dlg, id);
    if (!item)
        return 0;
    int len = GetWindowTextLength(item);
    std::wstring s(static_cast<size_t>(len) + 1, L'\0');
    GetWindowText(item, s.data(), len + 1);
    // Cuts the string at its terminator, since the text may be shorter than the length reported
    // before.
    s.resize(wcslen(s.c_str()));
    size_t i = 0;
    while (i < s.size() && std::iswspace(s[i]))
        ++i;
    bool neg = false;
    if (isSigned && i < s.size() && (s[i] == L'-' || s[i] == L'+'))
        neg = s[i++] == L'-';
    if (i >= s.size() || !std::iswdigit(s[i]))
        return 0;
    unsigned long long v = 0;
    for (; i < s.size() && std::iswdigit(s[i]); ++i)
    {
        v = v * 10 + static_cast<unsigned>(s[i] - L'0');
        // Checked at each digit, so v cannot overflow however long the text is. The signed limit
        // is one above the largest positive value, to let -2147483648 through.
        if (v > (isSigned ? 0x80000000ull : 0xFFFFFFFFull))
            return 0;
    }
    while (i < s.size() && std::iswspace(s[i]))
        ++i;
    // Refuses trailing characters and the one magnitude, 2147483648, that is valid only with a
    // minus sign.
    if (i != s.size() || (isSigned && !neg && v > 0x7FFFFFFFull))
        return 0;
    if (translated)
        *translated = TRUE;
    // Negative values come back as their two's complement: "-5" gives 0xFFFFFFFB, which the caller
    // casts to int.
    return neg ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

LRESULT SendDlgItemMessage(HWND dlg, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dlg, id);
    return item ? ::SendMessage(item, message, wParam, lParam) : 0;
}

// ---- Geometry -----------------------------------------------------------------------------------

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    auto rec = Find(hwnd);
    if (!rec || !rect)
        return FALSE;
    Lock lock(g_lock);
    *rect = ScreenRectLocked(*rec);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    auto rec = Find(hwnd);
    if (!rec || !rect)
        return FALSE;
    Lock lock(g_lock);
    *rect = ClientRectOf(*rec);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    auto rec = Find(hwnd);
    if (!rec)
        return FALSE;
    WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
    {
        Lock lock(g_lock);
        // Values that the flags exclude are replaced by the current ones, so the
        // WM_WINDOWPOSCHANGING handler and the code below always see a full rectangle.
        if (flags & SWP_NOMOVE)
            wp.x = rec->rect.left, wp.y = rec->rect.top;
        if (flags & SWP_NOSIZE)
            wp.cx = rec->rect.right - rec->rect.left, wp.cy = rec->rect.bottom - rec->rect.top;
    }
    if (!(flags & SWP_NOSENDCHANGING))
        ::SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    bool moved, sized, activate = false, showChange = false;
    {
        Lock lock(g_lock);
        // The handler may have destroyed the window while the lock was open.
        if (!g_windows.count(hwnd))
            return FALSE;
        // The old place and visibility are taken before the record changes; the repaint of the
        // uncovered area needs them.
        RECT oldScreen = ScreenRectLocked(*rec);
        bool wasVisible = VisibleChain(*rec);
        RECT nr{wp.x, wp.y, wp.x + std::max(0, wp.cx), wp.y + std::max(0, wp.cy)};
        moved = nr.left != rec->rect.left || nr.top != rec->rect.top;
        sized = (nr.right - nr.left) != (rec->rect.right - rec->rect.left) ||
                (nr.bottom - nr.top) != (rec->rect.bottom - rec->rect.top);
        rec->rect = nr;
        if (!(flags & SWP_NOZORDER))
        {
            if (auto* list = SiblingList(*rec))
            {
                // The window leaves the list before its new place is looked up, because the erase
                // makes iterators invalid.
                list->erase(std::remove(list->begin(), list->end(), hwnd), list->end());
                HWND after = wp.hwndInsertAfter;
                if (after == HWND_TOPMOST)
                    rec->exStyle |= WS_EX_TOPMOST;
                else if (after == HWND_NOTOPMOST)
                    rec->exStyle &= ~WS_EX_TOPMOST;
                auto pos = list->begin();
                if (after == HWND_BOTTOM)
                    pos = list->end();
                else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST)
                {
                    auto it = std::find(list->begin(), list->end(), after);
                    // Inserts just below the given sibling. One that is not in this list puts the
                    // window on top.
                    pos = it == list->end() ? list->begin() : it + 1;
                }
                list->insert(pos, hwnd);
                if (list == &g_topLevel)
                {
                    // The topmost rule is applied last, so it has the final word when lifting
                    // owned windows mixes the two groups.
                    KeepOwnedAboveLocked(hwnd);
                    KeepTopmostFirstLocked();
                }
            }
        }
        if (flags & SWP_SHOWWINDOW && !(rec->style & WS_VISIBLE))
            rec->style |= WS_VISIBLE, showChange = true;
        if (flags & SWP_HIDEWINDOW && (rec->style & WS_VISIBLE))
            rec->style &= ~WS_VISIBLE, showChange = true;
        // SWP_NOREDRAW is overridden when the window is shown or hidden.
        if (!(flags & SWP_NOREDRAW) || showChange)
        {
            if (wasVisible && (moved || sized || showChange))
                InvalidateBeneath(*rec, oldScreen);
            // A change of z-order alone also repaints the window, as parts that were covered may
            // now show.
            if (VisibleChain(*rec) && (moved || sized || showChange || !(flags & SWP_NOZORDER)))
                InvalidateLocked(*rec, nullptr, true, true, false);
        }
        if (showChange)
        {
            MarkPaint(*rec);
            for (HWND c : rec->children)
                if (auto it = g_windows.find(c); it != g_windows.end())
                    MarkPaint(*it->second);
        }
        // Decided here under the lock but carried out after WM_WINDOWPOSCHANGED, so the window
        // knows its new place before it is activated.
        activate = !rec->parent && !rec->messageOnly && !(flags & SWP_NOACTIVATE) &&
                   (rec->style & WS_VISIBLE) && !(rec->style & WS_DISABLED) && g_active != hwnd;
    }
    // Reports what really changed: a call with the current position and size carries both
    // no-change flags, and DefWindowProc then sends neither WM_MOVE nor WM_SIZE.
    wp.flags = flags | (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE);
    ::SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    if (activate)
        SetActiveWindow(hwnd);
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point)
{
    auto rec = Find(hwnd);
    if (!rec || !point)
        return FALSE;
    Lock lock(g_lock);
    POINT o = ClientOrigin(*rec);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point)
{
    auto rec = Find(hwnd);
    if (!rec || !point)
        return FALSE;
    Lock lock(g_lock);
    POINT o = ClientOrigin(*rec);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

// A null window means screen coordinates. With client origins at 10,20 and 4,5 the shift is 6,15,
// so the point 1,1 becomes 7,16.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    POINT a{0, 0}, b{0, 0};
    if (from)
        ClientToScreen(from, &a);
    if (to)
        ClientToScreen(to, &b);
    int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i)
    {
        points[i].x += dx;
        points[i].y += dy;
    }
    // Returns the shift with the horizontal part in the low word and the vertical part in the high
    // word.
    return MAKELONG(static_cast<WORD>(static_cast<SHORT>(dx)), static_cast<WORD>(static_cast<SHORT>(dy)));
}

namespace
{
// Finds the deepest visible window under a screen point. The lists run from the top down, so the
// first hit at each level is the one seen there. Disabled windows are hit as well.
HWND HitChild(HWND parent, POINT screen)
{
    Lock lock(g_lock);
    auto it = g_windows.find(parent);
    if (it == g_windows.end())
        return nullptr;
    for (HWND c : it->second->children)
    {
        auto ci = g_windows.find(c);
        if (ci == g_windows.end() || !(ci->second->style & WS_VISIBLE))
            continue;
        RECT s = ScreenRectLocked(*ci->second);
        if (PtInRect(&s, screen))
        {
            HWND deeper = HitChild(c, screen);
            return deeper ? deeper : c;
        }
    }
    return nullptr;
}
} // namespace

HWND WindowFromPoint(POINT screenPoint)
{
    Lock lock(g_lock);
    PurgeDeadLocked();
    for (HWND t : g_topLevel)
    {
        auto& r = *g_windows[t];
        if (!(r.style & WS_VISIBLE))
            continue;
        // A top-level rectangle is already in screen coordinates, so no conversion is needed.
        if (PtInRect(&r.rect, screenPoint))
        {
            HWND c = HitChild(t, screenPoint);
            return c ? c : t;
        }
    }
    return nullptr;
}

// Checks direct children only and does not go deeper. A point outside the client area gives null;
// one inside that meets no visible child gives the parent.
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint)
{
    auto rec = Find(parent);
    if (!rec)
        return nullptr;
    Lock lock(g_lock);
    RECT client = ClientRectOf(*rec);
    if (!PtInRect(&client, clientPoint))
        return nullptr;
    for (HWND c : rec->children)
    {
        auto& cr = *g_windows[c];
        if ((cr.style & WS_VISIBLE) && PtInRect(&cr.rect, clientPoint))
            return c;
    }
    return parent;
}

// ---- Painting -----------------------------------------------------------------------------------

BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase)
{
    auto rec = Find(hwnd);
    if (!rec)
        return FALSE;
    Lock lock(g_lock);
    // A null rectangle means the whole client area. Children under it are included unless the
    // window has WS_CLIPCHILDREN.
    InvalidateLocked(*rec, rect, erase != FALSE, false, false);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, LPCRECT rect)
{
    auto rec = Find(hwnd);
    if (!rec)
        return FALSE;
    Lock lock(g_lock);
    if (!rec->hasUpdate)
        return TRUE;
    RECT both;
    // The update area is kept as one rectangle: a part of it can be validated only where the
    // validated rectangle covers it across its whole width or height.
    if (!rect || (IntersectRect(&both, rect, &rec->update) && EqualRect(&both, &rec->update)))
    {
        rec->hasUpdate = false;
        rec->erase = false;
        SetRectEmpty(&rec->update);
    }
    else if (rect->left <= rec->update.left && rect->right >= rec->update.right)
    {
        // With an update area from 0 to 100 in height, validating 0 to 40 across its full width
        // moves the top to 40. A strip from 30 to 60 touches neither edge and leaves the area
        // whole.
        if (rect->top <= rec->update.top && rect->bottom > rec->update.top)
            rec->update.top = rect->bottom;
        else if (rect->bottom >= rec->update.bottom && rect->top < rec->update.bottom)
            rec->update.bottom = rect->top;
    }
    else if (rect->top <= rec->update.top && rect->bottom >= rec->update.bottom)
    {
        if (rect->left <= rec->update.left && rect->right > rec->update.left)
            rec->update.left = rect->right;
        else if (rect->right >= rec->update.right && rect->left < rec->update.right)
            rec->update.right = rect->left;
    }
    // Trimming may have used up the area; the erase request goes with it.
    if (rec->hasUpdate && IsRectEmpty(&rec->update))
        rec->hasUpdate = false, rec->erase = false;
    MarkPaint(*rec);
    return TRUE;
}

// Only looks at the update area. AfxTakeUpdateRect is the one that hands it out and clears it.
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL)
{
    auto rec = Find(hwnd);
    if (!rec)
        return FALSE;
    Lock lock(g_lock);
    if (rect)
    {
        if (rec->hasUpdate)
            *rect = rec->update;
        else
            SetRectEmpty(rect);
    }
    return rec->hasUpdate ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd)
{
    auto rec = Find(hwnd);
    if (!rec)
        return FALSE;
    bool paint;
    {
        Lock lock(g_lock);
        paint = rec->hasUpdate && rec->redraw && VisibleChain(*rec);
    }
    // The paint is sent directly instead of waiting for the queue, and without the lock, since the
    // handler runs for as long as it likes.
    if (paint)
        ::SendMessage(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, LPCRECT rect, HRGN, UINT flags)
{
    auto rec = Find(hwnd);
    if (!rec)
        return FALSE;
    bool all = (flags & RDW_ALLCHILDREN) != 0;
    bool none = (flags & RDW_NOCHILDREN) != 0;
    {
        Lock lock(g_lock);
        if (flags & RDW_INVALIDATE)
            InvalidateLocked(*rec, rect, (flags & RDW_ERASE) != 0, all, none);
    }
    // Validation follows invalidation, so with both flags given the rectangle ends up validated.
    if (flags & RDW_VALIDATE)
        ValidateRect(hwnd, rect);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
    {
        UpdateWindow(hwnd);
        // The window has painted by now, so its children draw over it. They get no invalidate or
        // validate flags, since the call at the top already dealt with the area.
        if (!none)
        {
            std::vector<HWND> children;
            {
                Lock lock(g_lock);
                if (auto r = Find(hwnd))
                    children = r->children;
            }
            // Lower windows first, so that the upper ones end on top.
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                if (IsWindow(*it))
                    RedrawWindow(*it, nullptr, nullptr,
                                 (flags & ~(RDW_INVALIDATE | RDW_VALIDATE)) | RDW_ALLCHILDREN);
        }
    }
    return TRUE;
}

// Starts a paint: hands over the pending area and clears it, so what is invalidated during the
// paint asks for a new one. With nothing pending the whole client area is given and the result is
// FALSE.
BOOL AfxTakeUpdateRect(HWND hwnd, LPRECT rect, BOOL* erase)
{
    auto rec = Find(hwnd);
    if (!rec)
        return FALSE;
    Lock lock(g_lock);
    bool had = rec->hasUpdate;
    if (rect)
        *rect = had ? rec->update : ClientRectOf(*rec);
    if (erase)
        *erase = had && rec->erase;
    rec->hasUpdate = false;
    rec->erase = false;
    SetRectEmpty(&rec->update);
    // The core's flag has to be cleared too, or it would go on asking for this paint.
    SetWindowIdNeedsPaint(hwnd, FALSE);
    return had ? TRUE : FALSE;
}

void AfxSetScrollBarRoom(HWND hwnd, int nBar, BOOL shown)
{
    auto rec = Find(hwnd);
    if (!rec || (nBar != SB_HORZ && nBar != SB_VERT))
        return;
    RECT client;
    {
        Lock lock(g_lock);
        bool& flag = nBar == SB_VERT ? rec->vbar : rec->hbar;
        // An unchanged state returns early, so a WM_SIZE handler that sets the same bar again does
        // not cause another round.
        if (flag == (shown != FALSE))
            return;
        flag = shown != FALSE;
        client = ClientRectOf(*rec);
    }
    ::SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    InvalidateRect(hwnd, nullptr, TRUE);
}

// The rectangle counts from the window's own corner, borders included. A 100 by 50 window with a
// border of 1 and a vertical bar has a client area of 85 by 48, so the bar is 86,1 to 99,49.
BOOL AfxGetScrollBarRect(HWND hwnd, int nBar, LPRECT rect)
{
    auto rec = Find(hwnd);
    if (!rec || !rect)
        return FALSE;
    Lock lock(g_lock);
    const bool shown = nBar == SB_VERT ? rec->vbar : nBar == SB_HORZ ? rec->hbar : false;
    if (!shown)
        return FALSE;
    const int n = Inset(*rec);
    const RECT c = ClientRectOf(*rec);
    if (nBar == SB_VERT)
        *rect = RECT{n + c.right, n, n + c.right + 13, n + c.bottom};
    else
        *rect = RECT{n, n + c.bottom, n + c.right, n + c.bottom + 13};
    return TRUE;
}

HBRUSH AfxGetClassBackground(HWND hwnd)
{
    auto rec = Find(hwnd);
    return rec ? rec->cls->wc.hbrBackground : nullptr;
}

void AfxAddWindowDestroyHook(void (*hook)(HWND))
{
    Lock lock(g_lock);
    // Each hook is stored once, however often it is added; FinishDestroy calls the hooks in the
    // order they were added.
    if (hook && std::find(g_destroyHooks.begin(), g_destroyHooks.end(), hook) == g_destroyHooks.end())
        g_destroyHooks.push_back(hook);
}

// ---- Screen -------------------------------------------------------------------------------------

void AfxSetScreenSize(int width, int height)
{
    Lock lock(g_lock);
    // Sizes that are not positive are ignored. Windows that exist already keep their rectangles;
    // the new size applies to later defaults and maximizing.
    if (width > 0 && height > 0)
        g_screenWidth = width, g_screenHeight = height;
}

int GetSystemMetrics(int index)
{
    Lock lock(g_lock);
    switch (index)
    {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
        return g_screenWidth;
    case SM_CYSCREEN:
        return g_screenHeight;
    case SM_CYFULLSCREEN:
        // The screen height less the 26 of the caption: 320 gives 294.
        return g_screenHeight - 26;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        // Must equal the 13 used in ClientRectOf and AfxGetScrollBarRect, or layouts computed from
        // this metric will not fit the client area.
        return 13;
    case SM_CYCAPTION:
        return 26;
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        // The border of 1 here and the edge of 2 below match what Inset takes for WS_BORDER and
        // WS_EX_CLIENTEDGE.
        return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYMENU:
        return 26;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CMONITORS:
        return 1;
    default:
        return 0;
    }
}

int AfxGetScreenDeviceCaps(int index)
{
    Lock lock(g_lock);
    switch (index)
    {
    case HORZRES:
        return g_screenWidth;
    case VERTRES:
        return g_screenHeight;
    case HORZSIZE:
        // 254 / 960 is 25.4 / 96 in whole numbers. Multiplying first keeps the precision: 240 *
        // 254 / 960 = 63, while dividing first would give 0.
        return g_screenWidth * 254 / 960; // millimetres at 96 dots per inch
    case VERTSIZE:
        return g_screenHeight * 254 / 960;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        // GDI reports -1 for devices with more than 8 bits per pixel, which fits the 32 given
        // above.
        return -1;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    default:
        return 0;
    }
}
