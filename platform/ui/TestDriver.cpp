/*
 * Answers modal dialogs and rectangle trackers from handlers registered beforehand, and plays
 * stylus and key input into windows. A handler must be registered before its dialog or tracker
 * starts; the start notification then picks the first fitting one and runs it, or records the
 * event as unanswered. Input helpers find the receiving window, post the message a real device
 * would cause and usually empty the message queue before they return. The registrations, counters
 * and modal stack are shared and guarded by one lock, which is released while handlers run.
 */
#include "ui/TestDriver.h"

#include "ui/Controls.h"
#include "ui/Gdi.h"
#include "ui/MenuWindow.h"
#include "ui/RectTracker.h"

#include "core/CodePage.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>

#ifndef BN_CLICKED
#define BN_CLICKED 0
#endif

namespace
{
// A registration for a dialog. A non-empty text decides the match alone; otherwise the template id
// does.
struct Entry
{
    UINT templateId = 0;
    std::wstring text;
    CTestDriver::Handler handler;
    int remaining = 1; // 0: without limit
};

// Recursive, so a call that comes back into the driver on the same thread, while window texts are
// read under the lock, does not deadlock.
std::recursive_mutex g_lock;
std::vector<Entry> g_entries;
// Handlers of rectangle trackers, used in order.
std::vector<std::pair<CTestDriver::Handler, int>> g_trackers;
// Handlers of modeless dialogs, by template id.
std::vector<Entry> g_modeless;
std::vector<std::wstring> g_unanswered;
// Running modal windows that the driver has taken on, innermost last.
std::vector<CWnd*> g_modalStack;
int g_answered = 0;
// Atomic because ReportFailure reads it without taking g_lock.
std::atomic<CTestDriver::FailureHook> g_failureHook{nullptr};
int g_stallTicks = 10;
// While false, modal loops and trackers run untouched. Once true, a dialog without a handler is
// cancelled and recorded.
bool g_armed = false;

// Searches depth first for a substring in the window's caption, its drawn text and then its
// children, so "Save" also finds "Save changes?". An empty text would match every window; the
// caller passes only non-empty ones.
bool ShowsText(HWND h, const std::wstring& text)
{
    CString s;
    CWnd* w = CWnd::FromHandle(h);
    w->GetWindowText(s);
    if (std::wstring(static_cast<LPCTSTR>(s)).find(text) != std::wstring::npos)
        return true;
    if (std::wstring(static_cast<LPCTSTR>(w->GetDrawnText())).find(text) != std::wstring::npos)
        return true;
    for (HWND c = ::GetWindow(h, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
        if (ShowsText(c, text))
            return true;
    return false;
}

void Post(HWND target, UINT message, WPARAM wParam, POINT client)
{
    // On the window's own scroll bar (or while its thumb is dragged) the stylus gives
    // non-client messages, in screen coordinates.
    POINT screen = client;
    ::ClientToScreen(target, &screen);
    // For a non-client message the hit code takes the place of the key flags in wParam.
    WPARAM hit = 0;
    if (UINT nc = AfxStylusNonClientMessage(target, message, screen, &hit))
    {
        ::PostMessage(target, nc, hit, MAKELPARAM(screen.x, screen.y));
        return;
    }
    ::PostMessage(target, message, wParam, MAKELPARAM(client.x, client.y));
}

// The window that receives stylus input at a point of pWnd's client area, and the point in its
// client coordinates.
HWND StylusTarget(CWnd* pWnd, POINT pt, POINT* local)
{
    POINT screen = pt;
    ::ClientToScreen(pWnd->m_hWnd, &screen);
    // A window that holds the capture gets the input wherever the point lies, so a drag that
    // leaves a control still reaches it.
    HWND target = ::GetCapture();
    if (!target)
    {
        target = pWnd->m_hWnd;
        // The deepest visible child under the point.
        for (;;)
        {
            // Converted afresh from screen coordinates on each pass, because ChildWindowFromPoint
            // expects the client coordinates of the window being searched.
            POINT p = screen;
            ::ScreenToClient(target, &p);
            HWND child = ::ChildWindowFromPoint(target, p);
            if (!child || child == target)
                break;
            target = child;
        }
    }
    *local = screen;
    ::ScreenToClient(target, local);
    return target;
}
} // namespace

void CTestDriver::OnDialog(UINT templateId, Handler handler, int count)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    g_armed = true;
    g_entries.push_back(Entry{templateId, L"", std::move(handler), count});
}

// A null or empty text gives an entry that matches nothing: the match then falls back to the
// template id, and 0 is refused.
void CTestDriver::OnText(LPCTSTR text, Handler handler, int count)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    g_armed = true;
    g_entries.push_back(Entry{0, text ? text : L"", std::move(handler), count});
}

// Does not arm the driver, so registering a modeless handler leaves modal dialogs as they were.
void CTestDriver::OnModeless(UINT templateId, Handler handler, int count)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    g_modeless.push_back(Entry{templateId, L"", std::move(handler), count});
}

// Works whether or not the driver is armed. A dialog without a handler is left alone and not
// recorded as unanswered.
void CTestDriver::ModelessCreated(CWnd* pDialog, UINT templateId)
{
    Handler handler;
    {
        std::lock_guard<std::recursive_mutex> lock(g_lock);
        for (auto it = g_modeless.begin(); it != g_modeless.end(); ++it)
        {
            if (it->templateId != templateId)
                continue;
            // Copied before the entry may be erased, and called after the lock is released, so the
            // handler can register others.
            handler = it->handler;
            if (it->remaining > 0 && --it->remaining == 0)
                g_modeless.erase(it);
            break;
        }
    }
    if (handler)
        handler(pDialog);
}

// Leaves the failure hook and the stack of running modal windows alone, since those windows may
// still be open.
void CTestDriver::Reset()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    g_entries.clear();
    g_modeless.clear();
    g_trackers.clear();
    g_unanswered.clear();
    g_answered = 0;
    g_armed = false;
    g_stallTicks = 10;
}

// Arming without any handler makes each modal dialog that follows get cancelled and listed as
// unanswered.
void CTestDriver::Arm()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    g_armed = true;
}

BOOL CTestDriver::IsArmed()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return g_armed ? TRUE : FALSE;
}

std::vector<std::wstring> CTestDriver::Unanswered()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return g_unanswered;
}

int CTestDriver::AnsweredCount()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return g_answered;
}

CWnd* CTestDriver::GetModalWindow()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return g_modalStack.empty() ? nullptr : g_modalStack.back();
}

// Runs the handler for a modal loop that has just begun, or ends the loop with IDCANCEL so that a
// test does not hang on an unexpected dialog.
void CTestDriver::ModalLoopStarted(CWnd* pModal)
{
    Handler handler;
    {
        std::lock_guard<std::recursive_mutex> lock(g_lock);
        if (!g_armed)
            return;
        UINT id = pModal->GetDialogTemplateId();
        for (auto it = g_entries.begin(); it != g_entries.end(); ++it)
        {
            // Entries are tried in the order of registration, so an earlier general one wins over
            // a later specific one.
            bool match = it->text.empty() ? (it->templateId != 0 && it->templateId == id)
                                          : ShowsText(pModal->m_hWnd, it->text);
            if (!match)
                continue;
            handler = it->handler;
            // A count of 2 goes to 1 at the first dialog and to 0 at the second, which removes the
            // entry. A count of 0 is never lowered, so that entry stays.
            if (it->remaining > 0 && --it->remaining == 0)
                g_entries.erase(it);
            ++g_answered;
            break;
        }
        if (!handler)
        {
            // Builds a description such as "Save (template 120): drawn text", leaving out the id
            // when it is 0 and the drawn text when it is empty.
            CString caption;
            pModal->GetWindowText(caption);
            std::wstring what = static_cast<LPCTSTR>(caption);
            if (id)
                what += L" (template " + std::to_wstring(id) + L")";
            const CString drawn = pModal->GetDrawnText();
            if (!drawn.IsEmpty())
                what += L": " + std::wstring(static_cast<LPCTSTR>(drawn));
            g_unanswered.push_back(what);
        }
        // Pushed before the handler runs, so GetModalWindow returns this window inside it.
        g_modalStack.push_back(pModal);
    }
    // The lock is free here: the handler can open nested dialogs, and other threads can use the
    // driver meanwhile.
    if (handler)
        handler(pModal);
    else
        pModal->EndModalLoop(IDCANCEL);
    // Taken again only to remove the window, which is searched from the innermost end.
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    for (auto it = g_modalStack.rbegin(); it != g_modalStack.rend(); ++it)
        if (*it == pModal)
        {
            // base() of a reverse iterator points one element further on. With A, B, C and it at
            // B, it.base() is C, while std::next(it).base() is B, the one to erase.
            g_modalStack.erase(std::next(it).base());
            break;
        }
}

void CTestDriver::SetFailureHook(FailureHook hook)
{
    g_failureHook = hook;
}

// Goes to stderr when no hook is set. The hook gets a pointer into a local string, so it must copy
// the text if it keeps it.
void CTestDriver::ReportFailure(const std::wstring& text)
{
    const std::string utf8 = CodePage::WideToUtf8(text);
    // Loaded once, so a hook changed by another thread between the test and the call cannot turn
    // into a null call.
    if (FailureHook hook = g_failureHook.load())
        hook(utf8.c_str());
    else
        std::fprintf(stderr, "orvaui: %s\n", utf8.c_str());
}

// C linkage gives the setter an unmangled name.
extern "C" void OrvaSetTestFailureHook(CTestDriver::FailureHook hook)
{
    CTestDriver::SetFailureHook(hook);
}

void CTestDriver::OnTracker(Handler handler, int count)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    g_armed = true;
    g_trackers.emplace_back(std::move(handler), count);
}

// Trackers have no id to match, so the front handler serves each one until its count runs out.
void CTestDriver::TrackerStarted(CWnd* pWnd)
{
    Handler handler;
    {
        std::lock_guard<std::recursive_mutex> lock(g_lock);
        if (!g_armed)
            return;
        // Only recorded: unlike an unanswered dialog, the tracker is not ended here.
        if (g_trackers.empty())
        {
            g_unanswered.push_back(L"rubber band");
            return;
        }
        handler = g_trackers.front().first;
        if (g_trackers.front().second > 0 && --g_trackers.front().second == 0)
            g_trackers.erase(g_trackers.begin());
        ++g_answered;
    }
    handler(pWnd);
}

void CTestDriver::SetStallTicks(int ticks)
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    // Zero and negative values become 1, so the limit is always at least one tick.
    g_stallTicks = ticks > 0 ? ticks : 1;
}

int CTestDriver::StallTicks()
{
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return g_stallTicks;
}

// Only records the dialog, with its caption and id; ending the loop is left to the caller.
void CTestDriver::ModalLoopStalled(CWnd* pModal)
{
    CString caption;
    pModal->GetWindowText(caption);
    std::wstring what = static_cast<LPCTSTR>(caption);
    if (UINT id = pModal->GetDialogTemplateId())
        what += L" (template " + std::to_wstring(id) + L")";
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    g_unanswered.push_back(what + L" (stalled)");
}

void CTestDriver::StylusDown(CWnd* pWnd, POINT pt)
{
    POINT local;
    HWND target = StylusTarget(pWnd, pt, &local);
    Post(target, WM_LBUTTONDOWN, MK_LBUTTON, local);
    // While a tracker runs, the message stays in the queue for it; dispatching here would take it
    // away. The move and up calls do the same.
    if (!AfxIsTrackerRunning())
        DispatchPending();
}

void CTestDriver::StylusMove(CWnd* pWnd, POINT pt)
{
    POINT local;
    HWND target = StylusTarget(pWnd, pt, &local);
    // MK_LBUTTON makes it a drag with the stylus down, as a stylus has no hover.
    Post(target, WM_MOUSEMOVE, MK_LBUTTON, local);
    if (!AfxIsTrackerRunning())
        DispatchPending();
}

void CTestDriver::StylusUp(CWnd* pWnd, POINT pt)
{
    POINT local;
    // Looked up anew, because the press may have set the capture and so changed the receiver.
    HWND target = StylusTarget(pWnd, pt, &local);
    Post(target, WM_LBUTTONUP, 0, local);
    if (!AfxIsTrackerRunning())
        DispatchPending();
}

void CTestDriver::Tap(CWnd* pWnd, POINT pt)
{
    StylusDown(pWnd, pt);
    // The press may already have closed the window, and then there is nothing left to release on.
    if (::IsWindow(pWnd->m_hWnd))
        StylusUp(pWnd, pt);
}

// Produces down, up, double-click, up, the order in which Windows reports a double click. The
// receiver is looked up again, since the first tap may have changed what lies under the point.
void CTestDriver::DoubleTap(CWnd* pWnd, POINT pt)
{
    Tap(pWnd, pt);
    if (!::IsWindow(pWnd->m_hWnd))
        return;
    POINT local;
    HWND target = StylusTarget(pWnd, pt, &local);
    Post(target, WM_LBUTTONDBLCLK, MK_LBUTTON, local);
    DispatchPending();
    if (::IsWindow(pWnd->m_hWnd))
        StylusUp(pWnd, pt);
}

void CTestDriver::Key(UINT vk, CWnd* pWnd)
{
    HWND target = ::GetFocus();
    // Focus inside pWnd is respected; focus elsewhere or nowhere sends the key to pWnd itself.
    // With a null pWnd the focus window gets it.
    if (pWnd && (!target || !(target == pWnd->m_hWnd || ::IsChild(pWnd->m_hWnd, target))))
        target = pWnd->m_hWnd;
    // An open menu takes the keys.
    if (HWND menu = AfxGetTrackedMenuWindow(); menu && ::IsWindow(menu))
        target = menu;
    if (!target)
        return;
    ::PostMessage(target, WM_KEYDOWN, vk, 1);
    DispatchPending();
    // The key press may have moved the focus or destroyed its target, so the release goes to the
    // present focus window, if there is one, and only to a window that still exists.
    HWND up = ::GetFocus() ? ::GetFocus() : target;
    if (::IsWindow(up))
        ::PostMessage(up, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
    DispatchPending();
}

// TRUE means that the item was found and tapped, not that its command did anything.
BOOL CTestDriver::TapMenuItem(CWnd* pMenu, LPCTSTR text)
{
    RECT rc;
    if (!pMenu || !AfxGetMenuItemRect(pMenu, text, &rc))
        return FALSE;
    Tap(pMenu, POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
    return TRUE;
}

// Scrolls the row as a user would, by tapping its arrows, until the tab is wholly in view, then
// taps its middle. At most 2 * count passes are made, so a tab too wide to fit ends in FALSE.
BOOL CTestDriver::TapTab(CWnd* pTabCtrl, int nIndex)
{
    if (!pTabCtrl || !::IsWindow(pTabCtrl->m_hWnd))
        return FALSE;
    const int count = static_cast<int>(pTabCtrl->SendMessage(TCM_GETITEMCOUNT));
    if (nIndex < 0 || nIndex >= count)
        return FALSE;
    RECT client{};
    pTabCtrl->GetClientRect(&client);
    auto rectOf = [&](int i)
    {
        RECT r{};
        // Asked again on each pass, because an arrow tap shifts the tabs.
        pTabCtrl->SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        return r;
    };
    // The two scroll arrows, 16 pixels each, end the row when it is wider than the control.
    for (int step = 0; step < 2 * count; ++step)
    {
        // A row scrolled along has its first tab left of 0; one not yet scrolled ends beyond the
        // right edge. Either means that the arrows are showing.
        const bool arrows = rectOf(0).left < 0 || rectOf(count - 1).right > client.right;
        const int limit = arrows ? client.right - 32 : client.right;
        const RECT r = rectOf(nIndex);
        const int rowMiddle = (r.top + r.bottom) / 2;
        if (r.left >= 0 && r.right <= limit)
        {
            Tap(pTabCtrl, POINT{(r.left + r.right) / 2, rowMiddle});
            return TRUE;
        }
        // Taps the middle of the left or right arrow. With a client width of 100 and four tabs of
        // 40, tab 2 starts at 80 to 120 and the limit is 68. A tap at 92 brings it to 40 to 80, a
        // second to 0 to 40, and it is then tapped at 20.
        Tap(pTabCtrl, POINT{r.left < 0 ? client.right - 24 : client.right - 8, rowMiddle});
    }
    return FALSE;
}

void CTestDriver::Type(LPCTSTR text)
{
    for (; text && *text; ++text)
    {
        // Read for each character, since one character may move the focus. Typing stops when no
        // window has it. Only WM_CHAR is posted, without key down or up.
        HWND target = ::GetFocus();
        if (!target)
            return;
        ::PostMessage(target, WM_CHAR, static_cast<WPARAM>(*text), 1);
        DispatchPending();
    }
}

// Taps the button where a user could reach it and otherwise sends its command straight to the
// parent. A missing or disabled button gives FALSE.
BOOL CTestDriver::PressButton(CWnd* pParent, int nID)
{
    HWND button = ::GetDlgItem(pParent->m_hWnd, nID);
    if (!button)
        return FALSE;
    if (::IsWindowVisible(button) && ::IsWindowEnabled(button))
    {
        RECT rc;
        ::GetWindowRect(button, &rc);
        POINT centre{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
        ::ScreenToClient(pParent->m_hWnd, &centre);
        POINT local;
        // False when another window covers the button's centre or holds the capture; a tap would
        // then go to that window.
        if (StylusTarget(pParent, centre, &local) == button)
        {
            Tap(pParent, centre);
            return TRUE;
        }
    }
    if (!::IsWindowEnabled(button))
        return FALSE;
    ::SendMessage(pParent->m_hWnd, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    return TRUE;
}

// Handles waiting messages, including those posted while it runs, and returns how many it took,
// without WM_QUIT.
int CTestDriver::DispatchPending()
{
    int n = 0;
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        // Posted again so that the enclosing message loop sees it too. The break is needed,
        // because the next PeekMessage would fetch it again without end.
        if (msg.message == WM_QUIT)
        {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        ++n;
        if (!AfxPreTranslateMessage(&msg))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
    return n;
}

// A missing control gives an empty string, the same as a control without text.
CString CTestDriver::GetText(CWnd* pParent, int nID)
{
    CString s;
    if (HWND item = ::GetDlgItem(pParent->m_hWnd, nID))
        CWnd::FromHandle(item)->GetWindowText(s);
    return s;
}

BOOL CTestDriver::SetText(CWnd* pParent, int nID, LPCTSTR text)
{
    return ::SetDlgItemText(pParent->m_hWnd, nID, text);
}

// Needs the whole text to be equal, unlike the substring search for dialogs. A child is tested
// before its own children, and those before its next sibling; pParent itself is not tested.
CWnd* CTestDriver::FindChildByText(CWnd* pParent, LPCTSTR text)
{
    for (HWND c = ::GetWindow(pParent->m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
    {
        CString s;
        CWnd::FromHandle(c)->GetWindowText(s);
        if (s == text)
            return CWnd::FromHandle(c);
        if (CWnd* deeper = FindChildByText(CWnd::FromHandle(c), text))
            return deeper;
    }
    return nullptr;
}

COLORREF CTestDriver::GetPixel(CWnd* pWnd, POINT pt)
{
    POINT screen = pt;
    ::ClientToScreen(pWnd->m_hWnd, &screen);
    // Descends to the deepest child as StylusTarget does, but ignores the capture: what counts is
    // the window shown there.
    HWND target = pWnd->m_hWnd;
    for (;;)
    {
        POINT p = screen;
        ::ScreenToClient(target, &p);
        HWND child = ::ChildWindowFromPoint(target, p);
        if (!child || child == target)
            break;
        target = child;
    }
    RECT wr;
    ::GetWindowRect(target, &wr);
    if (!PtInRect(&wr, screen))
        return CLR_INVALID;
    // The surface is addressed from the window's outer corner, frame included, hence the offset
    // from wr and not from the client area. Pending repaints are not carried out first.
    CSurface* surface = GetWindowSurface(target);
    return surface ? surface->GetPixel(screen.x - wr.left, screen.y - wr.top) : CLR_INVALID;
}

BOOL CTestDriver::SaveSnapshot(CWnd* pWnd, const char* path)
{
    // The snapshot folder is made by whichever test saves first, in whatever order the cases run.
    std::error_code ignored;
    // A bare file name has no folder to make. An error in making one is not reported here; the
    // result is that of the save.
    if (const std::filesystem::path folder = std::filesystem::path(path).parent_path(); !folder.empty())
        std::filesystem::create_directories(folder, ignored);
    ::RedrawWindow(pWnd->m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    // The update just before paints pending areas, so the picture shows the current state.
    return SaveWindowAsPng(pWnd->m_hWnd, path);
}
