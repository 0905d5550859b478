// Modal loops, held close requests, the paint rule, posted calls and box sources (ui/ModalLoops.h).
#include "ui/ModalLoops.h"

#include "ui/MessageBox.h"
#include "ui/TestDriver.h"
#include "ui/WinApp.h"
#include "ui/Wnd.h"

#include "core/CFile.h"
#include "core/Messages.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
// Modal loops of all threads (the program runs them on its user-interface thread only).
std::atomic<int> g_modalLoops{0};

// The loops running on this thread, outermost first.
thread_local std::vector<CModalLoopScope*> t_loops;

// A close request held until the loops and handlers have ended (the main window it was for),
// and whether it has been posted to that window again.
thread_local HWND t_closeTarget = nullptr;
thread_local bool t_closePosted = false;

// A held close request counts while the window it was for is still the main window (one that
// went meanwhile, or a program that ended without it, leaves nothing held).
bool ClosePending()
{
    if (!t_closeTarget)
        return false;
    CWnd* main = AfxGetMainWnd();
    if (main && main->m_hWnd == t_closeTarget && ::IsWindow(t_closeTarget))
        return true;
    t_closeTarget = nullptr;
    t_closePosted = false;
    return false;
}

// Window procedures (and posted calls) under way, and paints among them.
thread_local int t_handlers = 0;
thread_local int t_paints = 0;

// Delivers the held close request once no loop runs and no handler is under way.
void DeliverHeldClose()
{
    if (t_closePosted || !t_loops.empty() || t_handlers > 0 || !ClosePending())
        return;
    t_closePosted = ::PostMessage(t_closeTarget, WM_CLOSE, 0, 0) != FALSE;
}

// ---- Posted calls ------------------------------------------------------------------------------

// A window id of the core's (no window of the window layer: nothing enumerates or draws it) whose
// messages run the calls posted on its thread, one call a message.
struct PostedCalls
{
    HWND id = nullptr;
    std::deque<std::function<void()>> calls;

    ~PostedCalls()
    {
        if (id)
            ::UnregisterWindowId(id);
    }
};
thread_local PostedCalls t_posted;

// The posted-call id of the thread that asked for session ends, and the message's mark.
std::atomic<HWND> g_sessionTarget{nullptr};
constexpr WPARAM kSessionEnd = 1;
int g_sessionPipe[2] = {-1, -1};

void PostCloseToMainWindow()
{
    if (CWnd* main = AfxGetMainWnd(); main && ::IsWindow(main->m_hWnd))
        ::PostMessage(main->m_hWnd, WM_CLOSE, 0, 0);
}

LRESULT PostedCallProc(void*, HWND, UINT, WPARAM wParam, LPARAM)
{
    if (wParam == kSessionEnd)
    {
        PostCloseToMainWindow();
        return 0;
    }
    // Every call that waits runs, oldest first: a message of an earlier post that never came
    // (a queue emptied by hand) leaves no call behind for good.
    while (!t_posted.calls.empty())
    {
        std::function<void()> fn = std::move(t_posted.calls.front());
        t_posted.calls.pop_front();
        // The call is a handler of its own: a close request that arrives inside it waits for it.
        CHandlerScope scope(false);
        fn();
    }
    return 0;
}
} // namespace

// ---- Handler and paint depth ---------------------------------------------------------------------

CHandlerScope::CHandlerScope(bool paint) : m_bPaint(paint)
{
    ++t_handlers;
    if (m_bPaint)
        ++t_paints;
}

CHandlerScope::~CHandlerScope()
{
    if (m_bPaint)
        --t_paints;
    --t_handlers;
    if (t_handlers == 0)
        DeliverHeldClose();
}

int AfxHandlerDepth()
{
    return t_handlers;
}

BOOL AfxIsInPaint()
{
    return t_paints > 0 ? TRUE : FALSE;
}

// ---- Modal loops -------------------------------------------------------------------------------

int AfxModalLoopDepth()
{
    return g_modalLoops.load();
}

CModalLoopScope::CModalLoopScope(std::function<void()> onEnd) : m_onEnd(std::move(onEnd))
{
    ++g_modalLoops;
    t_loops.push_back(this);
    if (ClosePending())
        End();
}

CModalLoopScope::~CModalLoopScope()
{
    for (auto it = t_loops.rbegin(); it != t_loops.rend(); ++it)
        if (*it == this)
        {
            t_loops.erase(std::next(it).base());
            break;
        }
    --g_modalLoops;
    DeliverHeldClose();
}

void CModalLoopScope::End()
{
    if (m_bEnded)
        return;
    m_bEnded = true;
    if (m_onEnd)
        m_onEnd();
}

// ---- Close requests ----------------------------------------------------------------------------

BOOL AfxIsClosePending()
{
    return ClosePending() ? TRUE : FALSE;
}

namespace
{
// Who is told when a close request is held (any thread may add or remove itself).
struct CloseListeners
{
    std::mutex lock;
    std::map<int, std::function<void()>> listeners;
    int next = 1;
};
CloseListeners& Listeners()
{
    static CloseListeners* l = new CloseListeners; // listeners may go during static destruction
    return *l;
}

void TellCloseListeners()
{
    std::vector<std::function<void()>> calls;
    {
        CloseListeners& l = Listeners();
        std::lock_guard<std::mutex> guard(l.lock);
        for (const auto& entry : l.listeners)
            calls.push_back(entry.second);
    }
    for (const std::function<void()>& fn : calls)
        fn();
}

// The windows whose modal loop a close request ended before it had an answer.
thread_local std::vector<const void*> t_endedByClose;
} // namespace

int AfxAddCloseListener(std::function<void()> fn)
{
    CloseListeners& l = Listeners();
    std::lock_guard<std::mutex> guard(l.lock);
    const int key = l.next++;
    l.listeners.emplace(key, std::move(fn));
    return key;
}

void AfxRemoveCloseListener(int key)
{
    CloseListeners& l = Listeners();
    std::lock_guard<std::mutex> guard(l.lock);
    l.listeners.erase(key);
}

void AfxNoteEndedByClose(const void* wnd)
{
    if (std::find(t_endedByClose.begin(), t_endedByClose.end(), wnd) == t_endedByClose.end())
        t_endedByClose.push_back(wnd);
}

BOOL AfxTakeEndedByClose(const void* wnd)
{
    auto it = std::find(t_endedByClose.begin(), t_endedByClose.end(), wnd);
    if (it == t_endedByClose.end())
        return FALSE;
    t_endedByClose.erase(it);
    return TRUE;
}

BOOL AfxHoldCloseRequest(HWND hwnd)
{
    CWnd* main = AfxGetMainWnd();
    if (!main || main->m_hWnd != hwnd)
        return FALSE;
    t_closePosted = false;
    if (t_loops.empty() && t_handlers == 0)
    {
        // Nothing runs that the close could pull the document from under: it goes ahead.
        t_closeTarget = nullptr;
        return FALSE;
    }
    t_closeTarget = hwnd;
    // What runs between the loops learns of the close before the loops end, so that it does not
    // start the next one.
    TellCloseListeners();
    // Innermost first: each leaves as its Cancel once the loop inside it has returned.
    const std::vector<CModalLoopScope*> loops = t_loops;
    for (auto it = loops.rbegin(); it != loops.rend(); ++it)
        (*it)->End();
    return TRUE;
}

// ---- Posted calls and the paint rule -------------------------------------------------------------

namespace
{
HWND PostedCallsId()
{
    if (!t_posted.id)
        t_posted.id = ::RegisterWindowId(&PostedCallProc, nullptr);
    return t_posted.id;
}

void OnSessionSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_sessionPipe[1], &byte, 1);
}
} // namespace

void AfxDiscardPostedCalls()
{
    std::deque<std::function<void()>> calls;
    calls.swap(t_posted.calls);
}

void AfxPostCall(std::function<void()> fn)
{
    const HWND id = PostedCallsId();
    t_posted.calls.push_back(std::move(fn));
    ::PostMessage(id, WM_NULL, 0, 0);
}

void AfxCloseOnSessionEnd()
{
    if (g_sessionTarget.exchange(PostedCallsId()) || ::pipe(g_sessionPipe) != 0)
        return;
    // A signal handler may only write to the pipe; a thread of the layer's own turns each byte
    // into the close request on the user-interface thread.
    std::thread(
        []
        {
            char byte = 0;
            while (::read(g_sessionPipe[0], &byte, 1) == 1 || errno == EINTR)
                if (const HWND target = g_sessionTarget.load())
                    ::PostMessage(target, WM_NULL, kSessionEnd, 0);
        })
        .detach();
    struct sigaction action
    {
    };
    action.sa_handler = &OnSessionSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

BOOL AfxPostFromPaint(LPCTSTR what, std::function<void()> open)
{
    if (!AfxIsInPaint())
        return FALSE;
    CTestDriver::ReportFailure(std::wstring(L"a box was asked for inside a paint: ") + (what ? what : L""));
    AfxPostCall(std::move(open));
    return TRUE;
}

// ---- File errors that handlers let through -------------------------------------------------------

namespace
{
CBoxSource& FileErrorBoxes()
{
    static CBoxSource source;
    return source;
}
} // namespace

void AfxReportFileException(CFileException* e)
{
    if (!e)
        return;
    wchar_t text[512] = {0};
    e->GetErrorMessage(text, 512);
    e->Delete();
    const std::wstring message = text;
    std::fprintf(stderr, "orvaui: a handler stopped at a file error: %ls\n", message.c_str());
    auto open = [message] { ::MessageBox(nullptr, message.c_str(), AfxGetAppName(), MB_OK | MB_ICONERROR); };
    if (AfxIsInPaint())
        FileErrorBoxes().Post(open);
    else
        FileErrorBoxes().Open(open);
}

void AfxReportOutOfMemory()
{
    std::fprintf(stderr, "orvaui: a handler stopped for lack of memory\n");
    auto open = []
    { ::MessageBox(nullptr, L"Not enough memory to complete operation.", AfxGetAppName(), MB_OK | MB_ICONERROR); };
    if (AfxIsInPaint())
        FileErrorBoxes().Post(open);
    else
        FileErrorBoxes().Open(open);
}

// ---- Box sources ---------------------------------------------------------------------------------

struct CBoxSource::State
{
    bool busy = false;
    bool posted = false; // posted and not yet opened
    int missed = 0;
};

CBoxSource::CBoxSource() : m_state(std::make_shared<State>()) {}

CBoxSource::~CBoxSource() = default;

bool CBoxSource::Open(const std::function<void()>& open)
{
    std::shared_ptr<State> state = m_state;
    if (state->busy)
    {
        ++state->missed;
        return false;
    }
    state->busy = true;
    struct Release
    {
        State& s;
        ~Release() { s.busy = false; }
    } release{*state};
    open();
    return true;
}

bool CBoxSource::Post(std::function<void()> open)
{
    if (m_state->busy)
    {
        ++m_state->missed;
        // A box posted earlier that is still waiting is woken again (its message may be gone).
        if (m_state->posted)
            ::PostMessage(PostedCallsId(), WM_NULL, 0, 0);
        return false;
    }
    m_state->busy = m_state->posted = true;
    // The source is free again once the posted box has run, or when the call goes unrun
    // (discarded): the ticket goes with the call.
    struct Ticket
    {
        std::weak_ptr<State> state;
        ~Ticket()
        {
            if (std::shared_ptr<State> s = state.lock())
                s->busy = s->posted = false;
        }
    };
    auto ticket = std::make_shared<Ticket>();
    ticket->state = m_state;
    AfxPostCall(
        [ticket, open = std::move(open)]
        {
            std::shared_ptr<State> state = ticket->state.lock();
            if (!state)
                return; // the source (and what its box would speak of) is gone
            state->posted = false;
            open();
        });
    return true;
}

bool CBoxSource::IsBusy() const
{
    return m_state->busy;
}

int CBoxSource::TakeMissed()
{
    const int n = m_state->missed;
    m_state->missed = 0;
    return n;
}
