// The SDL display back end: one desktop window that shows the composed top-level windows and
// turns the mouse into the stylus and the keyboard into key messages (see ui/Display.h).
#include "ui/Display.h"

#include "ui/Controls.h"
#include "ui/Gdi.h"
#include "ui/Menu.h"
#include "ui/MenuWindow.h"
#include "ui/WinApp.h"
#include "ui/Wnd.h"

#include "core/Thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#ifdef ORVA_HAVE_SDL
#include <SDL.h>
#endif

namespace
{

uint64_t NowNs()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

RECT ScreenRect()
{
    return RECT{0, 0, std::max(1, GetSystemMetrics(SM_CXSCREEN)), std::max(1, GetSystemMetrics(SM_CYSCREEN))};
}

// The visible top-level windows of this process, bottom-most first.
std::vector<HWND> VisibleTopLevels()
{
    std::vector<HWND> top;
    const DWORD self = GetCurrentProcessId();
    int guard = 0;
    for (HWND h = ::GetTopWindow(nullptr); h && guard < 100000; h = ::GetWindow(h, GW_HWNDNEXT), ++guard)
    {
        DWORD pid = 0;
        if (!::IsWindow(h) || !::GetWindowThreadProcessId(h, &pid) || pid != self)
            break; // the walk goes on into other programs' windows: not ours to show
        if (::IsWindowVisible(h))
            top.push_back(h);
    }
    std::reverse(top.begin(), top.end());
    return top;
}

// ---- State shared between the drawing side and the display thread ------------------------------

std::mutex g_frameMutex; // leaf lock: nothing else is taken while it is held
CSurface* g_frame = nullptr;
std::vector<RECT> g_dirty;
uint64_t g_submitted = 0; // rectangles handed over so far
uint64_t g_presented = 0; // of which presented
std::condition_variable g_presentedCv;

std::mutex g_changedMutex;
std::vector<RECT> g_changed;
std::atomic<bool> g_hasChanged{false};
DWORD g_changedThread = 0; // the thread that last changed windows (g_changedMutex)

std::atomic<bool> g_running{false};
std::atomic<bool> g_stop{false};
std::atomic<uint32_t> g_windowId{0};
std::atomic<bool> g_wakePending{false};
std::mutex g_startMutex; // serialises start and stop
std::thread g_thread;
int g_zoom = 1;

std::mutex g_statsMutex;
AFX_DISPLAY_STATS g_stats;

// Stylus moves: at most one waits in the queues; a newer one is kept here until it is taken.
std::mutex g_moveMutex;
bool g_movePending = false;
uint64_t g_movePostedAt = 0;
HWND g_moveTarget = nullptr;
bool g_haveDeferredMove = false;
POINT g_deferredMove{0, 0}; // screen point

void CountStat(uint64_t AFX_DISPLAY_STATS::*field, uint64_t n = 1)
{
    std::lock_guard<std::mutex> lock(g_statsMutex);
    g_stats.*field += n;
}

#ifdef ORVA_HAVE_SDL
Uint32 g_wakeEvent = static_cast<Uint32>(-1);
#endif

void Wake()
{
#ifdef ORVA_HAVE_SDL
    if (!g_running || g_wakeEvent == static_cast<Uint32>(-1))
        return;
    if (g_wakePending.exchange(true))
        return;
    SDL_Event ev{};
    ev.type = g_wakeEvent;
    SDL_PushEvent(&ev);
#endif
}

#ifdef ORVA_HAVE_SDL
// The codes of the wake events: 0 only wakes the display thread, kRunRequest carries a function
// for it to run, kRaiseRequest asks it to raise the desktop window.
constexpr Sint32 kRunRequest = 1;
constexpr Sint32 kRaiseRequest = 2;
#endif

// Composes a screen rectangle into the screen picture and hands it to the display thread.
void ComposeIntoFrame(RECT r)
{
    const RECT screen = ScreenRect();
    bool whole = false;
    {
        std::lock_guard<std::mutex> lock(g_frameMutex);
        whole = !g_frame || g_frame->GetWidth() != screen.right || g_frame->GetHeight() != screen.bottom;
    }
    if (whole)
        r = screen;
    else if (!IntersectRect(&r, &r, &screen))
        return;
    CSurface part(r.right - r.left, r.bottom - r.top);
    part.Fill(RGB(0, 0, 0));
    for (HWND h : VisibleTopLevels())
        AfxComposeWindow(h, part, POINT{r.left, r.top}, &r);
    {
        std::lock_guard<std::mutex> lock(g_frameMutex);
        if (!g_frame)
            g_frame = new CSurface;
        if (g_frame->GetWidth() != screen.right || g_frame->GetHeight() != screen.bottom)
        {
            g_frame->Create(screen.right, screen.bottom);
            g_frame->Fill(RGB(0, 0, 0));
        }
        const int fw = g_frame->GetWidth();
        const int w = std::min<int>(part.GetWidth(), fw - r.left);
        const int h = std::min<int>(part.GetHeight(), g_frame->GetHeight() - r.top);
        for (int y = 0; y < h && w > 0; ++y)
            std::memcpy(g_frame->GetBits() + static_cast<size_t>(r.top + y) * fw + r.left,
                        part.GetBits() + static_cast<size_t>(y) * part.GetWidth(),
                        static_cast<size_t>(w) * 4);
        g_dirty.push_back(r);
        ++g_submitted;
    }
    Wake();
}

void ComposeChanged()
{
    if (!g_hasChanged.exchange(false))
        return;
    std::vector<RECT> rects;
    {
        std::lock_guard<std::mutex> lock(g_changedMutex);
        rects.swap(g_changed);
    }
    if (rects.empty())
        return;
    RECT u = rects.front();
    for (const RECT& r : rects)
        UnionRect(&u, &u, &r);
    ComposeIntoFrame(u);
}

} // namespace

// ---- The drawing side ---------------------------------------------------------------------------

BOOL AfxComposeScreen(CSurface& out)
{
    const RECT screen = ScreenRect();
    if (!out.Create(screen.right, screen.bottom))
        return FALSE;
    out.Fill(RGB(0, 0, 0));
    for (HWND h : VisibleTopLevels())
        AfxComposeWindow(h, out, POINT{0, 0}, nullptr);
    return TRUE;
}

BOOL AfxSaveScreenAsPng(const char* path)
{
    for (HWND h : VisibleTopLevels())
        ::RedrawWindow(h, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    CSurface screen;
    return AfxComposeScreen(screen) && screen.SavePng(path);
}

BOOL AfxIsDisplayRunning()
{
    return g_running ? TRUE : FALSE;
}

void AfxDisplayInvalidate(const RECT& screenRect)
{
    if (!g_running || IsRectEmpty(&screenRect))
        return;
    ComposeChanged();
    ComposeIntoFrame(screenRect);
}

void AfxDisplayScreenChanged(const RECT& screenRect)
{
    if (!g_running || IsRectEmpty(&screenRect))
        return;
    {
        std::lock_guard<std::mutex> lock(g_changedMutex);
        g_changed.push_back(screenRect);
        g_changedThread = GetCurrentThreadId();
    }
    g_hasChanged = true;
    Wake();
}

void AfxDisplayMessageTaken(const MSG* msg)
{
    if (!g_running || !msg)
        return;
    if (msg->message == WM_MOUSEMOVE || msg->message == WM_NCMOUSEMOVE)
    {
        bool deferred;
        {
            std::lock_guard<std::mutex> lock(g_moveMutex);
            g_movePending = false;
            deferred = g_haveDeferredMove;
        }
        if (deferred)
            Wake();
    }
    ComposeChanged();
}

void AfxRaiseDisplay()
{
#ifdef ORVA_HAVE_SDL
    if (!g_running || g_wakeEvent == static_cast<Uint32>(-1))
        return;
    SDL_Event ev{};
    ev.type = g_wakeEvent;
    ev.user.code = kRaiseRequest;
    SDL_PushEvent(&ev);
#endif
}

BOOL AfxGetDisplayStats(AFX_DISPLAY_STATS* stats)
{
    if (!stats)
        return FALSE;
    std::lock_guard<std::mutex> lock(g_statsMutex);
    *stats = g_stats;
    return TRUE;
}

uint32_t AfxGetDisplayWindowId()
{
    return g_windowId;
}

namespace
{
BOOL RunOnDisplayThread(std::function<void()> fn);
}

BOOL AfxFlushDisplay(DWORD timeoutMs)
{
    if (!g_running || !RunOnDisplayThread([] {}))
        return FALSE;
    std::unique_lock<std::mutex> lock(g_frameMutex);
    const uint64_t target = g_submitted;
    return g_presentedCv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return g_presented >= target || !g_running; })
               ? TRUE
               : FALSE;
}

namespace
{

// Runs a function on the display thread and waits for it (FALSE when the display stops first).
BOOL RunOnDisplayThread(std::function<void()> fn)
{
    if (!g_running)
        return FALSE;
    // A request that is given up (timeout, full queue) must not run later on freed arguments.
    struct Request
    {
        std::mutex m;
        std::condition_variable cv;
        bool cancelled = false;
        bool done = false;
    };
    auto req = std::make_shared<Request>();
    auto* run = new std::function<void()>(
        [fn = std::move(fn), req]
        {
            std::lock_guard<std::mutex> lock(req->m);
            if (!req->cancelled)
                fn();
            req->done = true;
            req->cv.notify_all();
        });
    bool pushed = false;
#ifdef ORVA_HAVE_SDL
    // The request travels in SDL's queue behind the events pushed before it.
    SDL_Event ev{};
    ev.type = g_wakeEvent;
    ev.user.code = kRunRequest;
    ev.user.data1 = run;
    pushed = SDL_PushEvent(&ev) == 1;
#endif
    if (!pushed)
    {
        delete run;
        return FALSE;
    }
    std::unique_lock<std::mutex> lock(req->m);
    if (pushed && req->cv.wait_for(lock, std::chrono::seconds(10), [&] { return req->done; }))
        return TRUE;
    req->cancelled = true;
    return FALSE;
}

#ifdef ORVA_HAVE_SDL

// ---- Input ----------------------------------------------------------------------------------------

// The window that takes stylus input at a screen point, and the point in its client area; null
// outside every window or over a disabled one (a window under a modal dialog).
HWND StylusTarget(POINT screen, POINT* local)
{
    HWND target = ::GetCapture();
    if (!target)
    {
        target = ::WindowFromPoint(screen);
        if (!target)
            return nullptr;
        for (HWND h = target; h; h = (::GetWindowLong(h, GWL_STYLE) & WS_CHILD) ? ::GetParent(h) : nullptr)
            if (!::IsWindowEnabled(h))
                return nullptr;
    }
    *local = screen;
    ::ScreenToClient(target, local);
    return target;
}

// A press or release on a window's own scroll bar is a non-client one (screen coordinates),
// unless a window holds the stylus.
bool PostStylus(HWND target, UINT message, WPARAM wParam, POINT screen, POINT local);
// The command bar the mouse last rested over.
HWND g_hoverBar = nullptr;

// Tells the command bar under the mouse where it rests (WM_ORVA_HOVER), and the one it left.
void PostHover(POINT screen, bool inside)
{
    HWND bar = nullptr;
    POINT local{-1, -1};
    if (inside && !::GetCapture())
        if (HWND under = ::WindowFromPoint(screen))
        {
            wchar_t name[64] = {};
            if (::GetClassName(under, name, 64) > 0 && std::wcscmp(name, AFX_COMMANDBAR_CLASS) == 0)
            {
                bar = under;
                local = screen;
                ::ScreenToClient(bar, &local);
            }
        }
    if (g_hoverBar && g_hoverBar != bar && ::IsWindow(g_hoverBar))
        ::PostMessage(g_hoverBar, WM_ORVA_HOVER, 0, MAKELPARAM(0xFFFF, 0xFFFF));
    g_hoverBar = bar;
    if (bar)
        ::PostMessage(bar, WM_ORVA_HOVER, 0, MAKELPARAM(local.x, local.y));
}

bool PostInput(HWND target, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (target && ::PostMessage(target, message, wParam, lParam))
    {
        CountStat(&AFX_DISPLAY_STATS::inputPosted);
        return true;
    }
    CountStat(&AFX_DISPLAY_STATS::inputDropped);
    return false;
}

bool PostStylus(HWND target, UINT message, WPARAM wParam, POINT screen, POINT local)
{
    WPARAM hit = 0;
    if (UINT nc = AfxStylusNonClientMessage(target, message, screen, &hit))
        return PostInput(target, nc, hit, MAKELPARAM(screen.x, screen.y));
    return PostInput(target, message, wParam, MAKELPARAM(local.x, local.y));
}

struct StylusState
{
    bool down = false;
    HWND lastDownWnd = nullptr;
    uint64_t lastDownNs = 0;
    POINT lastDownPt{0, 0};
    bool lastWasDouble = false;
};
StylusState g_stylus;

bool WantsDoubleClicks(HWND h)
{
    wchar_t name[256];
    if (!::GetClassName(h, name, 256))
        return false;
    WNDCLASS wc{};
    return ::GetClassInfo(nullptr, name, &wc) && (wc.style & CS_DBLCLKS);
}

void PostMove(POINT screen, bool force)
{
    {
        std::lock_guard<std::mutex> lock(g_moveMutex);
        if (g_movePending && g_moveTarget && !::IsWindow(g_moveTarget))
            g_movePending = false; // its window went away with the message
        // A loop that takes messages without the window layer's pumps is given half a second.
        if (g_movePending && NowNs() - g_movePostedAt > 500'000'000ull)
            g_movePending = false;
        if (g_movePending && !force)
        {
            if (g_haveDeferredMove)
                CountStat(&AFX_DISPLAY_STATS::movesCoalesced);
            g_haveDeferredMove = true;
            g_deferredMove = screen;
            return;
        }
        g_haveDeferredMove = false;
    }
    POINT local;
    HWND target = StylusTarget(screen, &local);
    if (!target)
    {
        CountStat(&AFX_DISPLAY_STATS::inputDropped);
        return;
    }
    // Marked as waiting before it is posted: the UI thread may take it at once.
    {
        std::lock_guard<std::mutex> lock(g_moveMutex);
        g_movePending = true;
        g_movePostedAt = NowNs();
        g_moveTarget = target;
    }
    if (!PostStylus(target, WM_MOUSEMOVE, MK_LBUTTON, screen, local))
    {
        std::lock_guard<std::mutex> lock(g_moveMutex);
        g_movePending = false;
    }
}

// A move that waited for the previous one goes out before anything else the stylus does.
void FlushDeferredMove(bool force)
{
    POINT pt;
    {
        std::lock_guard<std::mutex> lock(g_moveMutex);
        if (!g_haveDeferredMove)
            return;
        pt = g_deferredMove;
    }
    PostMove(pt, force);
}

void StylusDown(POINT screen)
{
    FlushDeferredMove(true);
    g_stylus.down = true;
    POINT local;
    HWND target = StylusTarget(screen, &local);
    if (!target)
    {
        CountStat(&AFX_DISPLAY_STATS::inputDropped);
        return;
    }
    const uint64_t now = NowNs();
    const bool dbl = !g_stylus.lastWasDouble && target == g_stylus.lastDownWnd &&
                     now - g_stylus.lastDownNs <= 500'000'000ull &&
                     std::abs(screen.x - g_stylus.lastDownPt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                     std::abs(screen.y - g_stylus.lastDownPt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2 &&
                     WantsDoubleClicks(target);
    g_stylus.lastDownWnd = target;
    g_stylus.lastDownNs = now;
    g_stylus.lastDownPt = screen;
    g_stylus.lastWasDouble = dbl;
    PostStylus(target, dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, screen, local);
}

void StylusUp(POINT screen)
{
    FlushDeferredMove(true);
    if (!g_stylus.down)
        return;
    g_stylus.down = false;
    POINT local;
    HWND target = StylusTarget(screen, &local);
    if (!target)
    {
        CountStat(&AFX_DISPLAY_STATS::inputDropped);
        return;
    }
    PostStylus(target, WM_LBUTTONUP, 0, screen, local);
}

HWND KeyTarget()
{
    // An open menu takes the keys.
    if (HWND menu = AfxGetTrackedMenuWindow(); menu && ::IsWindow(menu))
        return menu;
    HWND target = ::GetFocus();
    if (!target)
        target = ::GetActiveWindow();
    return target && ::IsWindow(target) ? target : nullptr;
}

UINT VirtualKey(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<UINT>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<UINT>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<UINT>(0x70 + (key - SDLK_F1));
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return static_cast<UINT>(0x61 + (key - SDLK_KP_1));
    switch (key)
    {
    case SDLK_BACKSPACE:
        return 0x08;
    case SDLK_TAB:
        return 0x09;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 0x0D;
    case SDLK_ESCAPE:
        return 0x1B;
    case SDLK_SPACE:
        return 0x20;
    case SDLK_PAGEUP:
        return 0x21;
    case SDLK_PAGEDOWN:
        return 0x22;
    case SDLK_END:
        return 0x23;
    case SDLK_HOME:
        return 0x24;
    case SDLK_LEFT:
        return 0x25;
    case SDLK_UP:
        return 0x26;
    case SDLK_RIGHT:
        return 0x27;
    case SDLK_DOWN:
        return 0x28;
    case SDLK_INSERT:
        return 0x2D;
    case SDLK_DELETE:
        return 0x2E;
    case SDLK_KP_0:
        return 0x60;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return 0x10;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return 0x11;
    case SDLK_LALT:
    case SDLK_RALT:
        return 0x12;
    case SDLK_MINUS:
        return 0xBD;
    case SDLK_PERIOD:
        return 0xBE;
    case SDLK_COMMA:
        return 0xBC;
    default:
        return 0;
    }
}

// Typed text as WM_CHAR, one UTF-16 unit at a time. The space comes from the key itself
// (TranslateMessage turns VK_SPACE into a character), so it is left out here.
void PostText(const char* utf8)
{
    HWND target = KeyTarget();
    std::wstring text;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p)
    {
        uint32_t cp = *p++;
        int more = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        cp &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
        for (; more > 0 && (*p & 0xC0) == 0x80; --more)
            cp = (cp << 6) | (*p++ & 0x3F);
        if (more > 0)
            continue; // cut-off sequence
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            text += static_cast<wchar_t>(0xD800 + (cp >> 10));
            text += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
        }
        else
            text += static_cast<wchar_t>(cp);
    }
    for (wchar_t c : text)
        if (c != L' ')
            PostInput(target, WM_CHAR, static_cast<WPARAM>(c), 1);
}

void CloseMainWindow()
{
    HWND target = nullptr;
    if (CWnd* main = AfxGetMainWnd())
        target = main->m_hWnd;
    if (!target || !::IsWindow(target))
    {
        std::vector<HWND> top = VisibleTopLevels();
        target = top.empty() ? nullptr : top.back();
    }
    PostInput(target, WM_CLOSE, 0, 0);
}

void HandleEvent(const SDL_Event& ev, int zoom)
{
    auto screenPoint = [zoom](int x, int y) { return POINT{x / zoom, y / zoom}; };
    const uint32_t ours = g_windowId;
    switch (ev.type)
    {
    case SDL_MOUSEBUTTONDOWN:
        if (ev.button.windowID == ours && ev.button.button == SDL_BUTTON_LEFT)
            StylusDown(screenPoint(ev.button.x, ev.button.y));
        break;
    case SDL_MOUSEBUTTONUP:
        if (ev.button.windowID == ours && ev.button.button == SDL_BUTTON_LEFT)
            StylusUp(screenPoint(ev.button.x, ev.button.y));
        break;
    case SDL_MOUSEMOTION:
        // The stylus has no hover: moves count only while it is down. A mouse resting over a
        // command bar tells it (its tooltips); the other windows hear nothing of it.
        if (ev.motion.windowID == ours && g_stylus.down)
            PostMove(screenPoint(ev.motion.x, ev.motion.y), false);
        else if (ev.motion.windowID == ours)
            PostHover(screenPoint(ev.motion.x, ev.motion.y), true);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (ev.key.windowID == ours)
            if (UINT vk = VirtualKey(ev.key.keysym.sym))
            {
                const bool up = ev.type == SDL_KEYUP;
                DWORD flags = 1u | (static_cast<DWORD>(ev.key.keysym.scancode & 0xFF) << 16);
                if (up)
                    flags |= 0xC0000000u;
                else if (ev.key.repeat)
                    flags |= 0x40000000u;
                PostInput(KeyTarget(), up ? WM_KEYUP : WM_KEYDOWN, vk, static_cast<LPARAM>(flags));
            }
        break;
    case SDL_TEXTINPUT:
        if (ev.text.windowID == ours)
            PostText(ev.text.text);
        break;
    case SDL_WINDOWEVENT:
        if (ev.window.windowID == ours && ev.window.event == SDL_WINDOWEVENT_CLOSE)
            CloseMainWindow();
        else if (ev.window.windowID == ours && ev.window.event == SDL_WINDOWEVENT_LEAVE)
            PostHover(POINT{-1, -1}, false);
        break;
    default:
        break;
    }
}

// ---- The display thread -----------------------------------------------------------------------------

struct Screen
{
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0, zoom = 1;

    bool Open(int w, int h, int z)
    {
        zoom = z;
        window = SDL_CreateWindow("orvafield", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w * z, h * z,
                                  SDL_WINDOW_SHOWN);
        if (!window)
            return false;
        renderer = SDL_CreateRenderer(window, -1, 0);
        if (!renderer)
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        return renderer && Resize(w, h);
    }
    bool Resize(int w, int h)
    {
        if (texture)
            SDL_DestroyTexture(texture);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
        width = w;
        height = h;
        SDL_SetWindowSize(window, w * zoom, h * zoom);
        return texture != nullptr;
    }
    void Draw()
    {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_Rect dst{0, 0, width * zoom, height * zoom};
        SDL_RenderCopy(renderer, texture, nullptr, &dst);
    }
    void Close()
    {
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        texture = nullptr;
        renderer = nullptr;
        window = nullptr;
    }
};
Screen* g_screen = nullptr; // display thread only

// Copies the rectangles that changed into the texture and presents.
void Present(Screen& s, bool force)
{
    std::vector<RECT> rects;
    uint64_t submitted;
    uint64_t pixels = 0;
    {
        std::lock_guard<std::mutex> lock(g_frameMutex);
        rects.swap(g_dirty);
        submitted = g_submitted;
        if (!g_frame || (rects.empty() && !force))
            return;
        if (g_frame->GetWidth() != s.width || g_frame->GetHeight() != s.height)
        {
            s.Resize(g_frame->GetWidth(), g_frame->GetHeight());
            rects.assign(1, RECT{0, 0, s.width, s.height});
        }
        // Many small pieces go up as their bounding rectangle.
        if (rects.size() > 32)
        {
            RECT u = rects.front();
            for (const RECT& r : rects)
                UnionRect(&u, &u, &r);
            rects.assign(1, u);
        }
        const int fw = g_frame->GetWidth();
        for (const RECT& r : rects)
        {
            SDL_Rect area{r.left, r.top, r.right - r.left, r.bottom - r.top};
            if (area.w <= 0 || area.h <= 0)
                continue;
            SDL_UpdateTexture(s.texture, &area, g_frame->GetBits() + static_cast<size_t>(r.top) * fw + r.left,
                              fw * 4);
            pixels += static_cast<uint64_t>(area.w) * area.h;
        }
    }
    s.Draw();
    SDL_RenderPresent(s.renderer);
    {
        std::lock_guard<std::mutex> lock(g_statsMutex);
        g_stats.frames++;
        g_stats.rectsUploaded += rects.size();
        g_stats.pixelsUploaded += pixels;
        g_stats.lastPresentNs = NowNs();
    }
    {
        std::lock_guard<std::mutex> lock(g_frameMutex);
        g_presented = std::max(g_presented, submitted);
    }
    g_presentedCv.notify_all();
}

void RunRequest(const SDL_Event& e)
{
    std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(e.user.data1));
    if (run)
        (*run)();
}

// Requests still queued when the display stops are answered (they find no screen).
void DrainRequests()
{
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, g_wakeEvent, g_wakeEvent) == 1)
        if (e.user.code == kRunRequest)
            RunRequest(e);
}

// The nudge that makes the UI thread compose windows that were hidden or moved when no paint
// follows (nothing lies beneath them): a thread message that its loop takes.
void NudgeChanged()
{
    DWORD thread;
    {
        std::lock_guard<std::mutex> lock(g_changedMutex);
        thread = g_changedThread;
    }
    static const UINT nudge = RegisterWindowMessage(L"OrvaDisplayCompose");
    if (thread && nudge)
        ::PostThreadMessage(thread, nudge, 0, 0);
}

void DisplayMain(int zoom, std::promise<bool>* started)
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Every tap counts: by default SDL drops a press that comes within a few milliseconds of the
    // window gaining the focus, which is the very first tap when the stylus brings the focus along
    // (and any tap that a busy device handles late together with the focus change).
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    {
        std::fprintf(stderr, "orvafield: no display (%s)\n", SDL_GetError());
        SDL_TLSCleanup();
        started->set_value(false);
        return;
    }
    g_wakeEvent = SDL_RegisterEvents(1);
    Screen screen;
    const RECT size = ScreenRect();
    if (!screen.Open(size.right, size.bottom, zoom))
    {
        std::fprintf(stderr, "orvafield: cannot open the display window (%s)\n", SDL_GetError());
        screen.Close();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        SDL_TLSCleanup();
        started->set_value(false);
        return;
    }
    g_screen = &screen;
    g_windowId = SDL_GetWindowID(screen.window);
    SDL_StartTextInput();
    screen.Draw();
    SDL_RenderPresent(screen.renderer);
    g_running = true;
    started->set_value(true);

    std::vector<SDL_Event> batch;
    uint64_t changedSince = 0;
    while (!g_stop)
    {
        SDL_Event ev;
        batch.clear();
        // Everything handed to the display thread comes with a wake event, so it sleeps until an
        // event arrives. Only windows changed on the screen whose nudge to the UI thread is still
        // held back, or a stylus move that waits for the one before it, need a look after 20 ms.
        bool moveWaits;
        {
            std::lock_guard<std::mutex> lock(g_moveMutex);
            moveWaits = g_haveDeferredMove;
        }
        const bool soon = g_hasChanged || moveWaits;
        if (soon ? SDL_WaitEventTimeout(&ev, 20) : SDL_WaitEvent(&ev))
        {
            batch.push_back(ev);
            while (batch.size() < 4096 && SDL_PollEvent(&ev))
                batch.push_back(ev);
        }
        g_wakePending = false;
        bool exposed = false;
        for (size_t i = 0; i < batch.size(); ++i)
        {
            const SDL_Event& e = batch[i];
            // Of a run of moves only the last one counts.
            if (e.type == SDL_MOUSEMOTION && i + 1 < batch.size() && batch[i + 1].type == SDL_MOUSEMOTION)
            {
                CountStat(&AFX_DISPLAY_STATS::movesCoalesced);
                continue;
            }
            if (e.type == SDL_WINDOWEVENT &&
                (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN))
                exposed = true;
            if (e.type == g_wakeEvent && e.user.code == kRaiseRequest)
            {
                SDL_RaiseWindow(screen.window);
                continue;
            }
            if (e.type == g_wakeEvent && e.user.code == kRunRequest)
            {
                // Requests wait until the events queued before them are handled and shown.
                FlushDeferredMove(false);
                Present(screen, false);
                RunRequest(e);
                continue;
            }
            HandleEvent(e, screen.zoom);
        }
        FlushDeferredMove(false);
        Present(screen, exposed);
        if (g_hasChanged)
        {
            const uint64_t now = NowNs();
            if (!changedSince || now - changedSince > 20'000'000ull)
            {
                NudgeChanged();
                changedSince = now;
            }
        }
        else
            changedSince = 0;
    }
    g_screen = nullptr;
    DrainRequests();
    g_running = false;
    g_presentedCv.notify_all();
    g_windowId = 0;
    SDL_StopTextInput();
    screen.Close();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    SDL_TLSCleanup(); // SDL's per-thread data of a thread it did not start
}

#endif // ORVA_HAVE_SDL

bool DisplayThere()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver)
        return true;
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

} // namespace

BOOL AfxReadDisplayPixels(CSurface& out)
{
#ifdef ORVA_HAVE_SDL
    BOOL ok = FALSE;
    BOOL ran = RunOnDisplayThread(
        [&]
        {
            Screen* s = g_screen;
            if (!s)
                return;
            int w = 0, h = 0;
            SDL_GetRendererOutputSize(s->renderer, &w, &h);
            if (w <= 0 || h <= 0 || !out.Create(w, h))
                return;
            s->Draw();
            ok =
                SDL_RenderReadPixels(s->renderer, nullptr, SDL_PIXELFORMAT_RGB888, out.GetBits(), w * 4) == 0;
        });
    return ran && ok;
#else
    (void)out;
    return FALSE;
#endif
}

BOOL AfxStartDisplay(LPCSTR mode, int zoom)
{
    std::lock_guard<std::mutex> lock(g_startMutex);
    if (g_running)
        return TRUE;
    const std::string m = mode ? mode : "";
    if (m == "headless")
        return FALSE;
    if (m != "sdl" && (!m.empty() || !DisplayThere()))
        return FALSE;
#ifdef ORVA_HAVE_SDL
    g_zoom = std::clamp(zoom, 1, 8);
    g_stop = false;
    // A program that ends without stopping the display still closes it before its statics go.
    static const bool stopAtExit = (std::atexit(&AfxStopDisplay), true);
    (void)stopAtExit;
    std::promise<bool> started;
    std::future<bool> result = started.get_future();
    g_thread = std::thread(DisplayMain, g_zoom, &started);
    if (!result.get())
    {
        g_thread.join();
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> frameLock(g_frameMutex);
        g_dirty.clear();
    }
    ComposeIntoFrame(ScreenRect());
    return TRUE;
#else
    std::fprintf(stderr, "orvafield: this build has no SDL display\n");
    return FALSE;
#endif
}

void AfxStopDisplay()
{
    std::lock_guard<std::mutex> lock(g_startMutex);
    if (!g_thread.joinable())
        return;
    g_stop = true;
    Wake();
    g_thread.join();
    g_running = false;
#ifdef ORVA_HAVE_SDL
    // SDL keeps global state until SDL_Quit; the sounds may still use it.
    if (!SDL_WasInit(SDL_INIT_EVERYTHING))
        SDL_Quit();
#endif
    {
        std::lock_guard<std::mutex> moveLock(g_moveMutex);
        g_movePending = false;
        g_haveDeferredMove = false;
    }
    std::lock_guard<std::mutex> frameLock(g_frameMutex);
    g_dirty.clear();
    g_submitted = g_presented = 0;
}
