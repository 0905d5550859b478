// Pixel buffers of windows and the screen, window device contexts and painting, PNG snapshots.
#include "ui/Controls.h"
#include "ui/Display.h"
#include "ui/GdiInternal.h"
#include "ui/Wnd.h"

#include <algorithm>
#include <cairo.h>
#include <cstring>
#include <unordered_map>

using namespace gdi;

// ---- CSurface ------------------------------------------------------------------------------------

CSurface::~CSurface()
{
    delete[] m_pBits;
}

// Resizes the buffer while keeping the common top left part; new pixels are white. A zero side
// releases the buffer and sets both dimensions to 0. When FALSE is returned, the previous image is
// still in place.
BOOL CSurface::Create(int width, int height)
{
    if (width < 0 || height < 0 || width > 0x8000 || height > 0x8000)
        return FALSE;
    // An unchanged size keeps the same buffer, so repeated calls for a window that has not been
    // resized cost nothing and leave pointers to its pixels valid.
    if (width == m_nWidth && height == m_nHeight)
        return TRUE;
    DWORD* bits = nullptr;
    if (width > 0 && height > 0)
    {
        // The non-throwing form turns lack of memory into a FALSE return before the old buffer has
        // been touched.
        bits = new (std::nothrow) DWORD[static_cast<size_t>(width) * height];
        if (!bits)
            return FALSE;
        std::fill(bits, bits + static_cast<size_t>(width) * height, 0xFFFFFFu);
        const int w = std::min(width, m_nWidth), h = std::min(height, m_nHeight);
        // Rows are copied one by one because the old and new widths differ. With no old buffer
        // both limits are 0 and m_pBits is not read.
        for (int y = 0; y < h; ++y)
            std::memcpy(bits + static_cast<size_t>(y) * width, m_pBits + static_cast<size_t>(y) * m_nWidth,
                        static_cast<size_t>(w) * 4);
    }
    // Pointers to the old pixels end here, so a DC or caller must fetch the bits again after a
    // resize.
    delete[] m_pBits;
    m_pBits = bits;
    m_nWidth = bits ? width : 0;
    m_nHeight = bits ? height : 0;
    return TRUE;
}

// The top byte of a pixel is masked off before conversion. Positions outside the buffer give
// CLR_INVALID instead of an access beyond it.
COLORREF CSurface::GetPixel(int x, int y) const
{
    if (!m_pBits || x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight)
        return CLR_INVALID;
    return ToCr(m_pBits[static_cast<size_t>(y) * m_nWidth + x] & 0xFFFFFFu);
}

void CSurface::Fill(COLORREF colour)
{
    if (m_pBits)
        std::fill(m_pBits, m_pBits + static_cast<size_t>(m_nWidth) * m_nHeight, ToPx(PlainCr(colour)));
}

namespace
{

// Writes 32-bit 0x00RRGGBB pixels (rows `stride` bytes apart) as PNG.
BOOL WritePng(const DWORD* pixels, int width, int height, int strideBytes, const char* path)
{
    if (!pixels || !path || width <= 0 || height <= 0)
        return FALSE;
    // Cairo chooses its own row length, which may differ from the source's, so the pixels are
    // copied row by row into a surface that Cairo owns.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    // Cairo reports failure through a surface in an error state and not through null, so even that
    // one has to be destroyed.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(s);
        return FALSE;
    }
    // Cairo requires a flush before its pixels are accessed directly and a dirty mark afterwards,
    // or it may work with stale contents.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < height; ++y)
        std::memcpy(data + static_cast<ptrdiff_t>(y) * stride,
                    reinterpret_cast<const BYTE*>(pixels) + static_cast<ptrdiff_t>(y) * strideBytes,
                    static_cast<size_t>(width) * 4);
    cairo_surface_mark_dirty(s);
    const bool ok = cairo_surface_write_to_png(s, path) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

} // namespace

BOOL CSurface::SavePng(const char* path) const
{
    return WritePng(m_pBits, m_nWidth, m_nHeight, m_nWidth * 4, path);
}

// Reads each pixel through the target instead of copying rows, because a target need not hold
// 32-bit pixels.
BOOL SaveDCAsPng(HDC hdc, const char* path)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    Target t = TargetOf(dc);
    if (!t.Valid())
        return FALSE;
    int w = t.width, h = t.height;
    // A window or screen DC may cover less than its surface, so the image also ends at the right
    // and bottom of its bounds.
    if (dc->kind != DcKind::Memory)
    {
        w = std::min<int>(w, dc->bounds.right);
        h = std::min<int>(h, dc->bounds.bottom);
    }
    // Negative sizes are raised to 0 for the allocation. The loops then do nothing and WritePng
    // refuses the size.
    std::vector<DWORD> px(static_cast<size_t>(std::max(w, 0)) * std::max(h, 0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<size_t>(y) * w + x] = t.Get(x, y);
    return WritePng(px.data(), w, h, w * 4, path);
}

// ---- Window and screen pixels ----------------------------------------------------------------------

namespace
{

std::mutex g_surfaceMutex;
std::unordered_map<HWND, std::unique_ptr<CSurface>>& Surfaces()
{
    // The map is created on first use and not freed, so it can still be used while static objects
    // are being destroyed at exit.
    static auto* m = new std::unordered_map<HWND, std::unique_ptr<CSurface>>;
    return *m;
}

void OnWindowDestroyed(HWND hwnd)
{
    // DCs are detached before the surface is taken away, so that they do not keep pointing to its
    // pixels.
    DetachWindowDCs(hwnd);
    // Declared before the lock, so it is destroyed after it: the pixels are freed once the mutex
    // has been released.
    std::unique_ptr<CSurface> gone;
    std::lock_guard<std::mutex> lock(g_surfaceMutex);
    auto it = Surfaces().find(hwnd);
    if (it != Surfaces().end())
    {
        gone = std::move(it->second);
        Surfaces().erase(it);
    }
}

} // namespace

// One surface serves the whole screen. Each call adjusts it to the current resolution, with at
// least one pixel in each direction.
CSurface* GetScreenSurface()
{
    static CSurface* screen = new CSurface;
    std::lock_guard<std::mutex> lock(g_surfaceMutex);
    screen->Create(std::max(1, GetDeviceCaps(nullptr, HORZRES)),
                   std::max(1, GetDeviceCaps(nullptr, VERTRES)));
    return screen;
}

// Returns the window's surface, created on first request and brought to the window's present size
// at each call. The map keeps ownership and the destroy hook removes the entry.
CSurface* GetWindowSurface(HWND hwnd)
{
    if (!hwnd || !::IsWindow(hwnd))
        return nullptr;
    // The hook is added once, when a surface is first needed, and before the first entry is
    // stored. No window can therefore have an entry that the hook does not know about.
    static std::once_flag hooked;
    std::call_once(hooked, [] { AfxAddWindowDestroyHook(&OnWindowDestroyed); });
    RECT rc{};
    ::GetWindowRect(hwnd, &rc);
    std::lock_guard<std::mutex> lock(g_surfaceMutex);
    auto& slot = Surfaces()[hwnd];
    if (!slot)
        slot = std::make_unique<CSurface>();
    // The buffer follows the window's size; what was drawn stays in the common part.
    slot->Create(std::max<int>(0, rc.right - rc.left), std::max<int>(0, rc.bottom - rc.top));
    return slot.get();
}

namespace
{

// A window's surface covers its whole area including the frame. DCs for the client area and for
// the whole window share it and differ only in origin and bounds.
HDC MakeWindowDC(HWND hwnd, bool whole)
{
    auto* dc = new HDC__;
    dc->hwnd = hwnd;
    if (!hwnd)
    {
        dc->kind = DcKind::Screen;
        dc->surface = GetScreenSurface();
        dc->bounds = RECT{0, 0, dc->surface->GetWidth(), dc->surface->GetHeight()};
    }
    else
    {
        dc->kind = DcKind::Window;
        dc->surface = GetWindowSurface(hwnd);
        // A handle that is no longer a window has no surface; the DC has not been registered yet
        // and can simply be deleted.
        if (!dc->surface)
        {
            delete dc;
            return nullptr;
        }
        RECT wr{}, cr{};
        ::GetWindowRect(hwnd, &wr);
        if (whole)
            dc->bounds = RECT{0, 0, wr.right - wr.left, wr.bottom - wr.top};
        else
        {
            ::GetClientRect(hwnd, &cr);
            POINT origin{0, 0};
            ::ClientToScreen(hwnd, &origin);
            // For a window at (100,50) whose client corner is at screen position (104,74), the
            // origin becomes (4,24) within the surface.
            dc->origin = POINT{origin.x - wr.left, origin.y - wr.top};
            dc->bounds = RECT{0, 0, cr.right, cr.bottom};
        }
    }
    return RegisterDC(dc);
}

} // namespace

HDC GetDC(HWND hwnd)
{
    return MakeWindowDC(hwnd, false);
}

HDC GetWindowDC(HWND hwnd)
{
    return MakeWindowDC(hwnd, true);
}

// The window comes from the DC, not from the argument. Memory DCs are refused with 0, as they are
// not obtained from a window.
int ReleaseDC(HWND hwnd, HDC hdc)
{
    (void)hwnd;
    HDC__* dc = LookupDC(hdc);
    if (!dc || dc->kind == DcKind::Memory)
        return 0;
    // What was drawn through a window DC reaches the display once it is released.
    if (dc->kind == DcKind::Window && AfxIsDisplayRunning() && ::IsWindow(dc->hwnd))
    {
        // The bounds are relative to the DC, so the window's position and the DC's origin are
        // added to get screen coordinates. This has to precede DeleteDC, which ends the use of dc.
        // After BeginPaint the bounds are the update part only, so no more than that is refreshed.
        RECT wr{}, drawn = dc->bounds;
        ::GetWindowRect(dc->hwnd, &wr);
        OffsetRect(&drawn, wr.left + dc->origin.x, wr.top + dc->origin.y);
        AfxDisplayInvalidate(drawn);
    }
    return DeleteDC(hdc) ? 1 : 0;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps)
{
    if (!ps || !hwnd || !::IsWindow(hwnd))
        return nullptr;
    *ps = PAINTSTRUCT{};
    RECT update{};
    BOOL erase = FALSE;
    // Without a pending update the whole client area is painted.
    if (!AfxTakeUpdateRect(hwnd, &update, &erase))
        ::GetClientRect(hwnd, &update);
    HDC hdc = GetDC(hwnd);
    HDC__* dc = LookupDC(hdc);
    if (!dc)
        return nullptr;
    // The DC draws only inside the update rectangle.
    IntersectRect(&dc->bounds, &dc->bounds, &update);
    // The bounds have just been narrowed, so the effective clip derived from them is out of date.
    dc->clipDirty = true;
    ps->hdc = hdc;
    ps->rcPaint = update;
    // fErase ends up TRUE only if an erase was pending and the WM_ERASEBKGND handler returned 0,
    // which leaves the erasing to the painter. The message is sent after the bounds are narrowed,
    // so the background too is drawn only inside the update rectangle.
    ps->fErase = FALSE;
    if (erase)
        ps->fErase = ::SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    if (!ps)
        return FALSE;
    // Releasing the DC is also what sends the painted area to the display.
    ReleaseDC(hwnd, ps->hdc);
    // The window's own scroll bars are drawn over again after its client area.
    RECT bar;
    if (AfxGetScrollBarRect(hwnd, SB_VERT, &bar) || AfxGetScrollBarRect(hwnd, SB_HORZ, &bar))
        AfxDrawScrollBars(hwnd);
    return TRUE;
}

// outOrigin is the screen position of the first pixel of out. Parents are copied before their
// children, which then overwrite them; pixels of out that no window covers keep their contents.
void AfxComposeWindow(HWND hwnd, CSurface& out, POINT outOrigin, const RECT* screenClip)
{
    // Copies a window's pixels, then those of its visible children bottom-most first; only the
    // part inside screenClip (screen coordinates) when it is given.
    RECT clip{outOrigin.x, outOrigin.y, outOrigin.x + out.GetWidth(), outOrigin.y + out.GetHeight()};
    if (screenClip && !IntersectRect(&clip, &clip, screenClip))
        return;
    // A child shows only inside its parent's client area, as each window's children are clipped
    // to it: a control reaching past the page or dialog that holds it is cut there.
    struct Composer
    {
        CSurface& out;
        POINT origin;
        // The clip starts as the rectangle of out and is only narrowed on the way down, so the
        // copy stays inside out without a check of its own.
        void Add(HWND w, const RECT& clip)
        {
            CSurface* s = GetWindowSurface(w);
            RECT r{};
            ::GetWindowRect(w, &r);
            RECT part{};
            if (s && IntersectRect(&part, &r, &clip))
            {
                const int sw = s->GetWidth(), sh = s->GetHeight();
                // The rectangle is read after the surface was sized, so the copy is limited to the
                // pixels the surface really has. That limit can leave nothing to copy, hence the
                // width test in the loop: a negative width would turn into a huge unsigned length.
                part.right = std::min<LONG>(part.right, r.left + sw);
                part.bottom = std::min<LONG>(part.bottom, r.top + sh);
                for (LONG y = part.top; y < part.bottom; ++y)
                    if (part.right > part.left)
                        std::memcpy(out.GetBits() + static_cast<size_t>(y - origin.y) * out.GetWidth() +
                                        (part.left - origin.x),
                                    s->GetBits() + static_cast<size_t>(y - r.top) * sw + (part.left - r.left),
                                    static_cast<size_t>(part.right - part.left) * 4);
            }
            RECT client{};
            ::GetClientRect(w, &client);
            POINT topLeft{0, 0};
            ::ClientToScreen(w, &topLeft);
            OffsetRect(&client, topLeft.x, topLeft.y);
            RECT inner{};
            // Children are confined to the client area, so when none of it is visible the whole
            // subtree can be skipped.
            if (!IntersectRect(&inner, &client, &clip))
                return;
            std::vector<HWND> children;
            for (HWND c = ::GetWindow(w, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
                children.push_back(c);
            // GetWindow lists the children from the top of the Z order, and the reverse walk draws
            // the topmost last. A hidden child is left out with everything below it.
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                if (::GetWindowLong(*it, GWL_STYLE) & WS_VISIBLE)
                    Add(*it, inner);
        }
    } composer{out, outOrigin};
    composer.Add(hwnd, clip);
}

BOOL SaveWindowAsPng(HWND hwnd, const char* path)
{
    CSurface* own = GetWindowSurface(hwnd);
    if (!own || own->GetWidth() <= 0 || own->GetHeight() <= 0)
        return FALSE;
    RECT wr{};
    ::GetWindowRect(hwnd, &wr);
    // The composition goes into a surface of its own, so the children's pixels are not written
    // into the parent's buffer.
    CSurface composed(own->GetWidth(), own->GetHeight());
    AfxComposeWindow(hwnd, composed, POINT{wr.left, wr.top}, nullptr);
    return composed.SavePng(path);
}

// ---- Window DC classes --------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->GetSafeHwnd() : nullptr)
{
    Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC()
{
    // ReleaseDC deletes the handle, so Detach takes it out of the base class first and CDC is left
    // with nothing to delete.
    if (m_hDC)
        ::ReleaseDC(m_hWnd, Detach());
}

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->GetSafeHwnd() : nullptr)
{
    Attach(::GetWindowDC(m_hWnd));
}

CWindowDC::~CWindowDC()
{
    if (m_hDC)
        ::ReleaseDC(m_hWnd, Detach());
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->GetSafeHwnd() : nullptr)
{
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC()
{
    if (m_hDC)
    {
        // EndPaint releases the DC recorded in m_ps by BeginPaint, so here the handle only has to
        // be taken from the base class.
        Detach();
        ::EndPaint(m_hWnd, &m_ps);
    }
}

// Null for a screen DC, which belongs to no window.
CWnd* CDC::GetWindow() const
{
    HDC__* dc = LookupDC(m_hDC);
    return dc && dc->hwnd ? CWnd::FromHandle(dc->hwnd) : nullptr;
}
