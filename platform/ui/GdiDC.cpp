// Device contexts: creation, object selection, attributes, coordinates and clipping, the raster
// core that paints spans and pixels through the raster operations, the Cairo coverage mask, and
// the CDC wrapper.
#include "ui/GdiInternal.h"

#include <algorithm>
#include <cairo.h>
#include <cstring>
#include <unordered_map>

// The window layer's screen capabilities, when it is linked in.
int AfxGetScreenDeviceCaps(int index) __attribute__((weak));

namespace gdi
{

namespace
{

// One lock guards the DC table and both wrapper tables. std::mutex is not recursive, so code that
// holds it must not call LookupDC, CDC::Detach or DeleteDC. It covers the tables and not the
// contents of a DC.
std::mutex& DcMutex()
{
    static std::mutex m;
    return m;
}
// Keyed by the handle, which is the address of the DC itself. A lookup compares addresses without
// dereferencing the handle, so a stale or foreign handle is simply not found. The table is
// allocated and not freed, so it still exists while static objects are being destroyed at exit.
std::unordered_map<const void*, HDC__*>& Dcs()
{
    static auto* r = new std::unordered_map<const void*, HDC__*>;
    return *r;
}
// Class-library wrappers of DCs: the CDC that holds a handle, and those made by FromHandle.
std::unordered_map<const void*, CDC*>& DcPermanent()
{
    static auto* r = new std::unordered_map<const void*, CDC*>;
    return *r;
}
std::unordered_map<const void*, CDC*>& DcTemporary()
{
    static auto* r = new std::unordered_map<const void*, CDC*>;
    return *r;
}

// Geometry moves this far up and left of the pixel centres before Cairo samples it, so that an
// edge running exactly through pixel centres (both edges of an even-width line) falls on a fixed
// side: such centres count as inside on the top and left, outside on the bottom and right.
constexpr double kBias = 1.0 / 64;

// Every DcState, current or saved, owns one reference to each of its four objects. The fields are
// plain pointers, so copying a state takes no reference and must be paired with this call.
void RetainState(const DcState& s)
{
    Retain(s.pen);
    Retain(s.brush);
    Retain(s.font);
    Retain(s.bitmap);
}

// Gives back the references taken by RetainState. An object may be freed here, so bitmap ownership
// has to be dropped before this runs.
void ReleaseState(const DcState& s)
{
    Release(s.pen);
    Release(s.brush);
    Release(s.font);
    Release(s.bitmap);
}

// A bitmap that no state of the DC refers to any more is free for other DCs.
void DropBitmapOwner(HDC__* dc, BitmapObj* bm)
{
    // Stock bitmaps are shared between DCs and carry no owner. A bitmap owned by another DC, or
    // already dropped, is left alone, so calling this twice for the same bitmap does no harm.
    if (!bm || bm->stock || bm->dc.load() != dc)
        return;
    if (dc->st.bitmap == bm)
        return;
    // A saved state can come back through RestoreDC, so a bitmap found there stays reserved for
    // this DC even though it is not selected now.
    for (const DcState& s : dc->saved)
        if (s.bitmap == bm)
            return;
    bm->dc = nullptr;
}

} // namespace

// The lock is released before the pointer is returned, so it does not keep the DC alive against a
// DeleteDC on another thread.
HDC__* LookupDC(HDC hdc)
{
    if (!hdc)
        return nullptr;
    std::lock_guard<std::mutex> lock(DcMutex());
    auto it = Dcs().find(hdc);
    return it == Dcs().end() ? nullptr : it->second;
}

// Fills in the default objects before the DC enters the table, so that no lookup can find it half
// set up. The returned handle is the object's own address.
HDC RegisterDC(HDC__* dc)
{
    dc->st.pen = static_cast<PenObj*>(static_cast<HGDIOBJ__*>(GetStockObject(BLACK_PEN)));
    dc->st.brush = static_cast<BrushObj*>(static_cast<HGDIOBJ__*>(GetStockObject(WHITE_BRUSH)));
    dc->st.font = static_cast<FontObj*>(static_cast<HGDIOBJ__*>(GetStockObject(SYSTEM_FONT)));
    // A memory DC draws into its bitmap and so needs one from the start. Other kinds draw into a
    // surface.
    if (dc->kind == DcKind::Memory)
        dc->st.bitmap = DefaultBitmap();
    // Stock objects are counted like the rest, which lets SelectObject and DeleteDC release them
    // without a special case.
    RetainState(dc->st);
    std::lock_guard<std::mutex> lock(DcMutex());
    Dcs()[dc] = dc;
    return dc;
}

// The DCs stay registered and their handles stay valid, but TargetOf then yields an empty target,
// so Prepare fails and drawing through them does nothing.
void DetachWindowDCs(HWND hwnd)
{
    std::lock_guard<std::mutex> lock(DcMutex());
    for (auto& entry : Dcs())
        if (entry.second->kind == DcKind::Window && entry.second->hwnd == hwnd)
        {
            entry.second->surface = nullptr;
            entry.second->clipDirty = true;
        }
}

// Describes the pixels a DC draws on, with (0, 0) at the DC's own origin. It is worked out afresh
// on each call, because the selected bitmap or the surface may have changed since the last one.
Target TargetOf(HDC__* dc)
{
    if (dc->kind == DcKind::Memory)
        return TargetOfBitmap(dc->st.bitmap);
    Target t;
    CSurface* s = dc->surface;
    if (!s || !s->GetBits())
        return t;
    const int ox = dc->origin.x, oy = dc->origin.y;
    // An origin outside the surface leaves no pixel to address, so the empty target is returned.
    if (ox < 0 || oy < 0 || ox >= s->GetWidth() || oy >= s->GetHeight())
        return t;
    t.bpp = 32;
    // The stride stays that of the whole surface while base moves to the origin. With origin (10,
    // 20) on a 240 x 320 surface, base points at pixel 20 * 240 + 10 = 4810 and the target is 230
    // x 300.
    t.stride = static_cast<ptrdiff_t>(s->GetWidth()) * 4;
    t.base = reinterpret_cast<BYTE*>(s->GetBits() + static_cast<ptrdiff_t>(oy) * s->GetWidth() + ox);
    t.width = s->GetWidth() - ox;
    t.height = s->GetHeight() - oy;
    return t;
}

// Rebuilds the cached clip that the painting functions use: the target area, cut to the DC's
// bounds unless it is a memory DC, then cut by the DC's own clip. The clip in the state is left as
// it is, so a later change of target starts from it again.
void UpdateClip(HDC__* dc)
{
    const Target t = TargetOf(dc);
    RECT b{0, 0, t.width, t.height};
    if (dc->kind != DcKind::Memory)
        IntersectRect(&b, &b, &dc->bounds);
    Region area = Region::FromRect(b);
    dc->effClip = dc->st.hasClip ? Region::Combine(dc->st.clip, area, RGN_AND) : area;
    dc->effBox = dc->effClip.Box();
    // An empty or rectangular region is fully described by its box, which lets Visible and
    // FillSpan skip the region tests.
    dc->effSimple = dc->effClip.Type() != COMPLEXREGION;
    // Kept so that Prepare can notice a target whose size changed without clipDirty being set.
    dc->targetW = t.width;
    dc->targetH = t.height;
    dc->clipDirty = false;
}

// Must succeed before FillSpan, PlotPixel or BeginMask is used, since these trust effBox and the
// target without checking them. False means there is nothing to paint on, either because the
// target is missing or because the clip is empty.
bool Prepare(HDC__* dc, Target& t)
{
    t = TargetOf(dc);
    if (!t.Valid())
        return false;
    if (dc->clipDirty || t.width != dc->targetW || t.height != dc->targetH)
        UpdateClip(dc);
    return dc->effBox.right > dc->effBox.left;
}

// Takes device coordinates and reads the cached clip, so Prepare has to come first. The cheap box
// test settles most of the work; the region is searched only when it is not a single rectangle.
bool Visible(HDC__* dc, int x, int y)
{
    const RECT& b = dc->effBox;
    if (x < b.left || x >= b.right || y < b.top || y >= b.bottom)
        return false;
    return dc->effSimple || dc->effClip.Contains(x, y);
}

namespace
{

// Hatch lines within the 8 x 8 cell, (u, v) measured from the brush origin.
inline bool HatchBit(ULONG_PTR style, int u, int v)
{
    // Both u and v are in 0..7. As y grows downwards, u == v falls to the right, while u + v == 7
    // rises from (0, 7) to (7, 0).
    switch (style)
    {
    case HS_HORIZONTAL:
        return v == 0;
    case HS_VERTICAL:
        return u == 0;
    case HS_FDIAGONAL:
        return u == v;
    case HS_BDIAGONAL:
        return u + v == 7;
    case HS_CROSS:
        return u == 0 || v == 0;
    case HS_DIAGCROSS:
        return u == v || u + v == 7;
    default:
        return false;
    }
}

// The % operator keeps the sign of a, so a negative remainder is moved up by m: Mod(-3, 8) is -3 +
// 8 = 5. Patterns thus continue evenly left of and above the brush origin, and the result can
// serve as an array index.
inline int Mod(int a, int m)
{
    const int r = a % m;
    return r < 0 ? r + m : r;
}

// The colour of a brush at a device pixel; false where a hatch leaves the pixel alone.
inline bool BrushColor(const Paint& p, int x, int y, DWORD& c)
{
    const BrushObj* b = p.brush;
    if (b->lb.lbStyle == BS_HATCHED)
    {
        if (HatchBit(b->lb.lbHatch, Mod(x - p.org.x, 8), Mod(y - p.org.y, 8)))
        {
            c = p.fg;
            return true;
        }
        // Between the lines the background colour is handed out, but it is painted only in opaque
        // mode. In transparent mode the false result makes the caller skip the pixel.
        c = p.bk;
        return p.opaque;
    }
    // The pattern repeats in both directions from the brush origin. For an 8 x 8 pattern, a pixel
    // 10 below and 1 left of the origin uses row 2, column 7, which is element 23.
    const DWORD v =
        b->pat[static_cast<size_t>(Mod(y - p.org.y, b->patH)) * b->patW + Mod(x - p.org.x, b->patW)];
    c = b->patMono ? (v ? p.bk : p.fg) : v;
    return true;
}

} // namespace

// A paint without a brush is a solid colour, the form BrushPaint produces for solid brushes.
bool PaintColor(const Paint& p, int x, int y, DWORD& c)
{
    if (!p.brush)
    {
        c = p.color;
        return true;
    }
    return BrushColor(p, x, y, c);
}

namespace
{

// Paints pixels x0 up to but not including x1 and does no clipping. FillSpan has already cut the
// run to the visible part, and any other caller would have to do the same.
void PaintRun(const Target& t, int y, int x0, int x1, const Paint& p)
{
    if (t.bpp == 32)
    {
        DWORD* row = t.Row32(y);
        // For a solid colour the operation is chosen once per run instead of once per pixel. The
        // separate cases give frequent operations a tight loop, and the default sends the rest
        // through Rop2.
        if (!p.brush)
        {
            const DWORD c = p.color;
            switch (p.rop2)
            {
            case R2_COPYPEN:
                std::fill(row + x0, row + x1, c);
                return;
            case R2_NOP:
                return;
            case R2_XORPEN:
                for (int x = x0; x < x1; ++x)
                    row[x] = (row[x] ^ c) & 0xFFFFFFu;
                return;
            case R2_NOT:
                // The mask clears the unused top byte, which the complement would set: ~0x00FF0000
                // is 0xFF00FFFF, stored as 0x0000FFFF.
                for (int x = x0; x < x1; ++x)
                    row[x] = ~row[x] & 0xFFFFFFu;
                return;
            case R2_MASKPEN:
                for (int x = x0; x < x1; ++x)
                    row[x] &= c;
                return;
            default:
                for (int x = x0; x < x1; ++x)
                    row[x] = Rop2(p.rop2, c, row[x] & 0xFFFFFFu);
                return;
            }
        }
        for (int x = x0; x < x1; ++x)
        {
            DWORD c;
            // A false result is a transparent hatch gap, where the destination must stay untouched
            // whatever the raster operation is.
            if (BrushColor(p, x, y, c))
                row[x] = Rop2(p.rop2, c, row[x] & 0xFFFFFFu);
        }
        return;
    }
    // Other depths go through Get and Put, so the raster operation here combines the values that
    // the target uses for its pixels.
    for (int x = x0; x < x1; ++x)
    {
        DWORD c = p.color;
        if (p.brush && !BrushColor(p, x, y, c))
            continue;
        t.Put(x, y, Rop2(p.rop2, c, t.Get(x, y)));
    }
}

} // namespace

// Every painted run passes through here to be clipped, so x0 and x1 may lie far outside the
// target. The caller must have run Prepare, because effBox is what keeps the writes inside the
// pixel memory.
void FillSpan(HDC__* dc, const Target& t, int y, int x0, int x1, const Paint& p)
{
    const RECT& b = dc->effBox;
    if (y < b.top || y >= b.bottom)
        return;
    x0 = std::max<int>(x0, b.left);
    x1 = std::min<int>(x1, b.right);
    if (x0 >= x1)
        return;
    if (dc->effSimple)
    {
        PaintRun(t, y, x0, x1, p);
        return;
    }
    // A complex region is stored as horizontal bands. No band at y means that the row falls in a
    // gap of the region.
    const Region::Band* band = dc->effClip.BandAt(y);
    if (!band)
        return;
    // The list holds left and right edges in pairs, ordered from left to right. With edges 10, 20,
    // 30, 40 a span 15..35 is painted as 15..20 and 30..35.
    const std::vector<int>& xs = band->xs;
    for (size_t i = 0; i + 1 < xs.size(); i += 2)
    {
        // As the pairs are ordered, no later one can reach the span once a left edge is at or past
        // its end.
        if (xs[i] >= x1)
            break;
        const int a = std::max(x0, xs[i]), e = std::min(x1, xs[i + 1]);
        if (a < e)
            PaintRun(t, y, a, e, p);
    }
}

// Tests the clip itself, so any coordinates may be passed once Prepare has succeeded.
void PlotPixel(HDC__* dc, const Target& t, int x, int y, DWORD color, int rop2)
{
    if (!Visible(dc, x, y))
        return;
    if (t.bpp == 32)
    {
        DWORD& d = t.Row32(y)[x];
        d = Rop2(rop2, color, d & 0xFFFFFFu);
    }
    else
        t.Put(x, y, Rop2(rop2, color, t.Get(x, y)));
}

// Turns a brush and the DC's attributes into a Paint for the span code. It returns false when
// there is nothing to paint with, and out must not be used then.
bool BrushPaint(HDC__* dc, const BrushObj* brush, int rop2, Paint& out)
{
    if (!brush || brush->lb.lbStyle == BS_NULL)
        return false;
    out.rop2 = rop2;
    // The origin is subtracted from device pixels in BrushColor, so moving the viewport or window
    // origin does not shift the pattern.
    out.org = dc->st.brushOrg;
    out.opaque = dc->st.bkMode != TRANSPARENT;
    out.bk = ToPx(dc->st.bkColor);
    switch (brush->lb.lbStyle)
    {
    case BS_SOLID:
        // A null brush is the mark for a solid colour and sends PaintRun down its fast path.
        out.brush = nullptr;
        out.color = ToPx(brush->lb.lbColor);
        return true;
    case BS_HATCHED:
        out.brush = brush;
        out.fg = ToPx(brush->lb.lbColor);
        return true;
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT:
        // BrushColor divides by the pattern's size and indexes its pixels, so a brush without any
        // is refused here.
        if (brush->pat.empty())
            return false;
        out.brush = brush;
        // Monochrome patterns: 0 bits in the text colour, 1 bits in the background colour.
        out.fg = ToPx(dc->st.textColor);
        return true;
    default:
        return false;
    }
}

// Starts a shape that Cairo rasterises. The caller draws into the returned context, then passes
// the same box to CommitMask, which paints the covered pixels. The box is cut to the visible part
// first, and null means that nothing of it can be seen or that the mask could not be created.
cairo_t* BeginMask(HDC__* dc, RECT& box)
{
    Target t = TargetOf(dc);
    if (!IntersectRect(&box, &box, &dc->effBox))
        return nullptr;
    // The mask and its context are kept from one shape to the next and rebuilt only when the
    // target's size changes.
    if (!dc->mask || dc->maskW != t.width || dc->maskH != t.height)
    {
        if (dc->cr)
            cairo_destroy(dc->cr);
        if (dc->mask)
            cairo_surface_destroy(dc->mask);
        // Cleared before the new surface is tried. If creation fails, both pointers end up null,
        // so the next call tries again and the destructor has nothing to free twice.
        dc->cr = nullptr;
        dc->mask = cairo_image_surface_create(CAIRO_FORMAT_A8, t.width, t.height);
        if (cairo_surface_status(dc->mask) != CAIRO_STATUS_SUCCESS)
        {
            cairo_surface_destroy(dc->mask);
            dc->mask = nullptr;
            return nullptr;
        }
        dc->maskW = t.width;
        dc->maskH = t.height;
        dc->cr = cairo_create(dc->mask);
    }
    if (cairo_status(dc->cr) != CAIRO_STATUS_SUCCESS)
    {
        // A context left in an error state by an earlier path is replaced.
        cairo_destroy(dc->cr);
        dc->cr = cairo_create(dc->mask);
    }
    // Cairo requires a flush before its pixels are touched directly and a dirty mark afterwards;
    // without them it may work from outdated contents.
    cairo_surface_flush(dc->mask);
    unsigned char* data = cairo_image_surface_get_data(dc->mask);
    const int stride = cairo_image_surface_get_stride(dc->mask);
    // Only the box is wiped, which keeps small shapes cheap on a large target. Coverage from
    // earlier shapes can remain outside it, so CommitMask must not be given a larger box.
    for (int y = box.top; y < box.bottom; ++y)
        std::memset(data + static_cast<ptrdiff_t>(y) * stride + box.left, 0,
                    static_cast<size_t>(box.right - box.left));
    cairo_surface_mark_dirty_rectangle(dc->mask, box.left, box.top, box.right - box.left,
                                       box.bottom - box.top);
    cairo_t* cr = dc->cr;
    // The context still carries the clip, matrix and path of the previous shape. They are reset
    // before the new clip is set, which is done in whole device pixels ahead of the translation
    // below.
    cairo_reset_clip(cr);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, box.left, box.top, box.right - box.left, box.bottom - box.top);
    cairo_clip(cr);
    // Without antialiasing a pixel is either covered or not, as the raster operations need: they
    // cannot blend a partly covered edge.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_set_tolerance(cr, 0.001);
    cairo_translate(cr, 0.5 - kBias, 0.5 - kBias);
    return cr;
}

// Turns the mask into horizontal runs and paints each through FillSpan, so shapes get the same
// clipping, brushes and raster operations as plain spans. Each pixel is painted once per shape,
// which matters for operations such as XOR.
void CommitMask(HDC__* dc, const Target& t, const RECT& box, const Paint& p)
{
    cairo_surface_flush(dc->mask);
    const unsigned char* data = cairo_image_surface_get_data(dc->mask);
    const int stride = cairo_image_surface_get_stride(dc->mask);
    for (int y = box.top; y < box.bottom; ++y)
    {
        const unsigned char* row = data + static_cast<ptrdiff_t>(y) * stride;
        int x = box.left;
        while (x < box.right)
        {
            // Skips uncovered pixels, then collects covered ones. With box.left at 4 and coverage
            // 0, 255, 255, 0 the run is 5..7, the end not included.
            while (x < box.right && row[x] < 128)
                ++x;
            const int start = x;
            while (x < box.right && row[x] >= 128)
                ++x;
            if (x > start)
                FillSpan(dc, t, y, start, x, p);
        }
    }
}

FontObj* CurrentFont(HDC__* dc)
{
    return dc->st.font;
}

} // namespace gdi

// Frees only the Cairo objects. The references held by the current and saved states are given back
// in DeleteDC before this runs.
HDC__::~HDC__()
{
    if (cr)
        cairo_destroy(cr);
    if (mask)
        cairo_surface_destroy(mask);
}

using namespace gdi;

// ---- Creation and deletion ------------------------------------------------------------------------

HDC CreateCompatibleDC(HDC hdc)
{
    // The handle is only checked; nothing is copied from that DC. Null is accepted, and the new DC
    // starts with the defaults from RegisterDC.
    if (hdc && !LookupDC(hdc))
        return nullptr;
    auto* dc = new HDC__;
    dc->kind = DcKind::Memory;
    return RegisterDC(dc);
}

namespace gdi
{

// Cuts the link between a dying DC and its wrappers. A permanent wrapper belongs to its creator
// and is only emptied, while a temporary one was made by FromHandle and is deleted here.
void ForgetDcWrappers(HDC hdc)
{
    CDC* temp = nullptr;
    {
        std::lock_guard<std::mutex> lock(DcMutex());
        auto p = DcPermanent().find(hdc);
        if (p != DcPermanent().end())
        {
            p->second->m_hDC = nullptr;
            p->second->m_hAttribDC = nullptr;
            DcPermanent().erase(p);
        }
        auto t = DcTemporary().find(hdc);
        if (t != DcTemporary().end())
        {
            temp = t->second;
            DcTemporary().erase(t);
        }
    }
    // Deleted after the lock is dropped, and with its handle cleared, so that the destructor does
    // not attempt to delete the DC again.
    if (temp)
    {
        temp->m_hDC = nullptr;
        temp->m_hAttribDC = nullptr;
        delete temp;
    }
}

} // namespace gdi

// Taking the DC out of the table comes first, so later lookups fail and a second DeleteDC on the
// handle returns FALSE.
BOOL DeleteDC(HDC hdc)
{
    HDC__* dc = nullptr;
    {
        std::lock_guard<std::mutex> lock(DcMutex());
        auto it = Dcs().find(hdc);
        if (it == Dcs().end())
            return FALSE;
        dc = it->second;
        Dcs().erase(it);
    }
    ForgetDcWrappers(hdc);
    // DropBitmapOwner keeps the owner of any bitmap it still finds in the current or saved states.
    // Both are therefore emptied first, and the bitmaps are then freed for other DCs from the
    // local copies.
    std::vector<DcState> saved = std::move(dc->saved);
    dc->saved.clear();
    BitmapObj* current = dc->st.bitmap;
    dc->st.bitmap = nullptr;
    DropBitmapOwner(dc, current);
    for (const DcState& s : saved)
        DropBitmapOwner(dc, s.bitmap);
    // References go last, because the owner mark is written into the bitmap and a release may free
    // it.
    for (const DcState& s : saved)
        ReleaseState(s);
    Release(current);
    // The current bitmap has just been released on its own, so the slot must be null or
    // ReleaseState would release it twice.
    dc->st.bitmap = nullptr;
    ReleaseState(dc->st);
    delete dc;
    return TRUE;
}

// Returns the new depth, which is also the level to pass to RestoreDC: 1 for the first save. 0
// reports an unknown DC. The copy gets its own references, since the current state stays in use.
int SaveDC(HDC hdc)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc)
        return 0;
    RetainState(dc->st);
    dc->saved.push_back(dc->st);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int nSavedDC)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc || dc->saved.empty())
        return FALSE;
    const int n = static_cast<int>(dc->saved.size());
    // Negative values count back from the newest state. With three saved, -1 gives level 3 and -3
    // gives level 1; 0 and -4 both fail the range check.
    const int level = nSavedDC < 0 ? n + 1 + nSavedDC : nSavedDC;
    if (level < 1 || level > n)
        return FALSE;
    // States above the requested level are discarded along with it. Restoring level 2 of 3 leaves
    // one saved state. They are held here until the ownership checks are done, as releasing them
    // sooner could free a bitmap that is still to be examined.
    std::vector<DcState> dropped;
    while (static_cast<int>(dc->saved.size()) > level)
    {
        dropped.push_back(std::move(dc->saved.back()));
        dc->saved.pop_back();
    }
    DcState restored = std::move(dc->saved.back());
    dc->saved.pop_back();
    // The saved reference becomes the current one.
    DcState previous = std::move(dc->st);
    dc->st = std::move(restored);
    // The restored state may bring back another clip or a bitmap of another size.
    dc->clipDirty = true;
    // Runs once the restored state is in place, so a bitmap that it or a remaining saved state
    // uses keeps its owner.
    DropBitmapOwner(dc, previous.bitmap);
    for (const DcState& s : dropped)
        DropBitmapOwner(dc, s.bitmap);
    ReleaseState(previous);
    for (const DcState& s : dropped)
        ReleaseState(s);
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index)
{
    (void)hdc;
    // A weak function that was not linked in has a null address. The window layer is asked for
    // sizes and resolution only; the remaining indexes are answered below.
    if (AfxGetScreenDeviceCaps)
    {
        switch (index)
        {
        case HORZRES:
        case VERTRES:
        case LOGPIXELSX:
        case LOGPIXELSY:
        case HORZSIZE:
        case VERTSIZE:
            return AfxGetScreenDeviceCaps(index);
        default:
            break;
        }
    }
    switch (index)
    {
    case HORZRES:
        return 240;
    case VERTRES:
        return 320;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case HORZSIZE:
        // Pixels to millimetres at 96 per inch, in whole numbers: 240 * 254 / 960 = 63, and 84 for
        // the height of 320.
        return 240 * 254 / 960;
    case VERTSIZE:
        return 320 * 254 / 960;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case RASTERCAPS:
        return RC_BITBLT | RC_STRETCHBLT;
    case SIZEPALETTE:
    case NUMRESERVED:
        return 0;
    case COLORRES:
        return 24;
    default:
        return 0;
    }
}

BOOL GdiFlush()
{
    // The raster core writes straight into pixel memory, so no batch of drawing is waiting here.
    return TRUE;
}

// ---- Selection ------------------------------------------------------------------------------------

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h)
{
    // The object's real type decides which slot it goes into. An unknown DC or a dead handle gives
    // null and changes nothing.
    HDC__* dc = LookupDC(hdc);
    HGDIOBJ__* o = LiveObject(h);
    if (!dc || !o)
        return nullptr;
    auto swap = [](auto*& slot, auto* obj) -> HGDIOBJ
    {
        auto* old = slot;
        // Selecting the object already in place changes no reference count.
        if (old == obj)
            return old;
        Retain(obj);
        slot = obj;
        HGDIOBJ result = old;
        Release(old); // may free an object whose deletion was put off (the handle is then stale)
        return result;
    };
    if (auto* p = dynamic_cast<PenObj*>(o))
        return swap(dc->st.pen, p);
    if (auto* b = dynamic_cast<BrushObj*>(o))
        return swap(dc->st.brush, b);
    if (auto* f = dynamic_cast<FontObj*>(o))
        return swap(dc->st.font, f);
    if (auto* bm = dynamic_cast<BitmapObj*>(o))
    {
        // Other DCs draw into a surface and have no use for a bitmap.
        if (dc->kind != DcKind::Memory)
            return nullptr;
        if (bm == dc->st.bitmap)
            return bm;
        // A bitmap may be selected into one DC at a time, and the atomic exchange claims it even
        // if two threads try together. If it fails with this DC as the owner, a saved state holds
        // the bitmap, and selecting it again is allowed. Stock bitmaps are exempt.
        if (!bm->stock)
        {
            HDC expected = nullptr;
            if (!bm->dc.compare_exchange_strong(expected, hdc) && expected != hdc)
                return nullptr; // selected into another DC
        }
        BitmapObj* previous = dc->st.bitmap;
        Retain(bm);
        dc->st.bitmap = bm;
        // The bitmap's size sets the drawing area, so the cached clip no longer fits.
        dc->clipDirty = true;
        DropBitmapOwner(dc, previous); // unless a saved state of this DC still holds it
        HGDIOBJ result = previous;
        Release(previous);
        return result;
    }
    // A region is copied into the clip rather than held, and the result is the region type code
    // cast to a handle, not a previous object.
    if (auto* r = dynamic_cast<RgnObj*>(o))
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(hdc, r)));
    return nullptr;
}

// No reference is added for the caller, so the handle does not keep the object alive.
HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc)
        return nullptr;
    switch (type)
    {
    case OBJ_PEN:
        return dc->st.pen;
    case OBJ_BRUSH:
        return dc->st.brush;
    case OBJ_FONT:
        return dc->st.font;
    case OBJ_BITMAP:
        return dc->st.bitmap;
    default:
        return nullptr;
    }
}

// ---- Attributes ------------------------------------------------------------------------------------

#define DC_ATTR(setter, getter, type, field, check, fail)                                                    \
    type setter(HDC hdc, type value)                                                                         \
    {                                                                                                        \
        HDC__* dc = LookupDC(hdc);                                                                           \
        if (!dc || !(check))                                                                                 \
            return fail;                                                                                     \
        type old = dc->st.field;                                                                             \
        dc->st.field = value;                                                                                \
        return old;                                                                                          \
    }                                                                                                        \
    type getter(HDC hdc)                                                                                     \
    {                                                                                                        \
        HDC__* dc = LookupDC(hdc);                                                                           \
        return dc ? dc->st.field : fail;                                                                     \
    }

// Each line creates a setter that returns the old value and a getter. A value that fails the check
// leaves the field alone and returns the failure value. Text alignment uses 0xFFFFFFFF for that,
// since 0 is a valid alignment.
DC_ATTR(SetROP2, GetROP2, int, rop2, value >= R2_BLACK && value <= R2_WHITE, 0)
DC_ATTR(SetBkMode, GetBkMode, int, bkMode, value == TRANSPARENT || value == OPAQUE, 0)
DC_ATTR(SetTextAlign, GetTextAlign, UINT, textAlign, true, 0xFFFFFFFFu)
DC_ATTR(SetPolyFillMode, GetPolyFillMode, int, polyFill, value == ALTERNATE || value == WINDING, 0)
DC_ATTR(SetStretchBltMode, GetStretchBltMode, int, stretchMode, value >= BLACKONWHITE && value <= HALFTONE, 0)
#undef DC_ATTR

COLORREF SetBkColor(HDC hdc, COLORREF colour)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc)
        return CLR_INVALID;
    const COLORREF old = dc->st.bkColor;
    // The colour is stored after PlainCr, so what is read back can differ from what was passed.
    dc->st.bkColor = PlainCr(colour);
    return old;
}

COLORREF GetBkColor(HDC hdc)
{
    HDC__* dc = LookupDC(hdc);
    return dc ? dc->st.bkColor : CLR_INVALID;
}

COLORREF SetTextColor(HDC hdc, COLORREF colour)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc)
        return CLR_INVALID;
    const COLORREF old = dc->st.textColor;
    dc->st.textColor = PlainCr(colour);
    return old;
}

COLORREF GetTextColor(HDC hdc)
{
    HDC__* dc = LookupDC(hdc);
    return dc ? dc->st.textColor : CLR_INVALID;
}

namespace
{

// Shared by the origin functions; the member pointer selects the field, and offset adds to it
// instead of replacing it. No clip refresh is needed, because the clip is kept in device pixels
// and does not move with the origins.
BOOL SetPoint(HDC hdc, POINT DcState::*field, int x, int y, LPPOINT old, bool offset)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    POINT& p = dc->st.*field;
    if (old)
        *old = p;
    if (offset)
        p.x += x, p.y += y;
    else
        p = POINT{x, y};
    return TRUE;
}

BOOL GetPoint(HDC hdc, POINT DcState::*field, LPPOINT out)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc || !out)
        return FALSE;
    *out = dc->st.*field;
    return TRUE;
}

} // namespace

BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old)
{
    return SetPoint(hdc, &DcState::brushOrg, x, y, old, false);
}
BOOL GetBrushOrgEx(HDC hdc, LPPOINT org)
{
    return GetPoint(hdc, &DcState::brushOrg, org);
}
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old)
{
    return SetPoint(hdc, &DcState::vpOrg, x, y, old, false);
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT org)
{
    return GetPoint(hdc, &DcState::vpOrg, org);
}
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old)
{
    return SetPoint(hdc, &DcState::vpOrg, dx, dy, old, true);
}
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old)
{
    return SetPoint(hdc, &DcState::winOrg, x, y, old, false);
}
BOOL GetWindowOrgEx(HDC hdc, LPPOINT org)
{
    return GetPoint(hdc, &DcState::winOrg, org);
}
BOOL GetCurrentPositionEx(HDC hdc, LPPOINT pos)
{
    return GetPoint(hdc, &DcState::pos, pos);
}

BOOL LPtoDP(HDC hdc, LPPOINT points, int count)
{
    HDC__* dc = LookupDC(hdc);
    // A null array is accepted when there is nothing to convert.
    if (!dc || (!points && count > 0))
        return FALSE;
    for (int i = 0; i < count; ++i)
        points[i] = POINT{DevX(dc, points[i].x), DevY(dc, points[i].y)};
    return TRUE;
}

BOOL DPtoLP(HDC hdc, LPPOINT points, int count)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc || (!points && count > 0))
        return FALSE;
    // Only the two origins take part, with no scaling. With a viewport origin of 10 and a window
    // origin of 3, device 25 becomes logical 25 - 10 + 3 = 18.
    for (int i = 0; i < count; ++i)
        points[i] = POINT{points[i].x - dc->st.vpOrg.x + dc->st.winOrg.x,
                          points[i].y - dc->st.vpOrg.y + dc->st.winOrg.y};
    return TRUE;
}

COLORREF GetNearestColor(HDC hdc, COLORREF colour)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc)
        return CLR_INVALID;
    Target t = TargetOf(dc);
    // Above 8 bits per pixel no colour table limits the choice, so the colour is returned without
    // a search. A DC without a target is answered the same way below.
    if (t.bpp > 8 && t.Valid())
        return PlainCr(colour);
    if (!t.Valid())
        return PlainCr(colour);
    const int idx = t.Nearest(ToPx(colour));
    // Without a colour table the index means black for 0 and white for anything else.
    if (t.monoDdb || !t.pal)
        return idx ? RGB(255, 255, 255) : RGB(0, 0, 0);
    return RGB(t.pal[idx].rgbRed, t.pal[idx].rgbGreen, t.pal[idx].rgbBlue);
}

// ---- Clipping -------------------------------------------------------------------------------------

namespace
{

// The current clip as a region: the DC's own, or its whole drawing area when it has none.
Region CurrentClip(HDC__* dc)
{
    if (dc->st.hasClip)
        return dc->st.clip;
    // The area is taken as it is now. Once a caller stores it as the clip, it does not grow when a
    // larger bitmap is selected.
    const Target t = TargetOf(dc);
    RECT b{0, 0, t.width, t.height};
    if (dc->kind != DcKind::Memory)
        IntersectRect(&b, &b, &dc->bounds);
    return Region::FromRect(b);
}

// Recomputes at once, so the returned type describes what can really be painted, after the target
// area is applied, and not just the clip that was set.
int ClipResult(HDC__* dc)
{
    dc->clipDirty = true;
    UpdateClip(dc);
    return dc->effClip.Type();
}

// Converts logical corners to device pixels and puts them in order: a left of 50 and a right of 10
// give 10..50 before the origins are applied.
RECT DevRect(HDC__* dc, int l, int t, int r, int b)
{
    RECT rc{DevX(dc, std::min(l, r)), DevY(dc, std::min(t, b)), DevX(dc, std::max(l, r)),
            DevY(dc, std::max(t, b))};
    return rc;
}

} // namespace

int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc)
        return ERROR;
    RgnObj* r = Lookup<RgnObj>(rgn);
    if (!r)
    {
        // Null with RGN_COPY removes the clip. Null with another mode, or a handle that is not a
        // live region, is an error and leaves the clip unchanged.
        if (rgn || mode != RGN_COPY)
            return ERROR;
        dc->st.hasClip = false;
        dc->st.clip = Region();
        return ClipResult(dc);
    }
    // The region is taken in device pixels, without the origins, and its contents are copied, so
    // the caller may change or delete it afterwards.
    if (mode == RGN_COPY)
        dc->st.clip = r->rgn;
    else if (mode >= RGN_AND && mode <= RGN_DIFF)
        dc->st.clip = Region::Combine(CurrentClip(dc), r->rgn, mode);
    else
        return ERROR;
    dc->st.hasClip = true;
    return ClipResult(dc);
}

int SelectClipRgn(HDC hdc, HRGN rgn)
{
    return ExtSelectClipRgn(hdc, rgn, RGN_COPY);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc)
        return ERROR;
    dc->st.clip =
        Region::Combine(CurrentClip(dc), Region::FromRect(DevRect(dc, left, top, right, bottom)), RGN_AND);
    // Set even when the intersection is empty: an empty clip blocks all painting, whereas having
    // no clip allows the whole area.
    dc->st.hasClip = true;
    return ClipResult(dc);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc)
        return ERROR;
    // With no clip set, the rectangle is cut out of the whole drawing area. The coordinates are
    // logical, unlike those of ExtSelectClipRgn.
    dc->st.clip =
        Region::Combine(CurrentClip(dc), Region::FromRect(DevRect(dc, left, top, right, bottom)), RGN_DIFF);
    dc->st.hasClip = true;
    return ClipResult(dc);
}

int OffsetClipRgn(HDC hdc, int dx, int dy)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc)
        return ERROR;
    // The offset is in device pixels. Without a clip of its own the DC has nothing to move, and
    // only the region type is returned.
    if (dc->st.hasClip)
        dc->st.clip.Offset(dx, dy);
    return ClipResult(dc);
}

int GetClipBox(HDC hdc, LPRECT rc)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc || !rc)
        return ERROR;
    // This path does not go through Prepare, which would notice a target of another size, so the
    // refresh is forced.
    dc->clipDirty = true;
    UpdateClip(dc);
    RECT b = dc->effBox;
    POINT pts[2] = {{b.left, b.top}, {b.right, b.bottom}};
    DPtoLP(hdc, pts, 2);
    *rc = RECT{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
    return dc->effClip.Type();
}

int GetClipRgn(HDC hdc, HRGN rgn)
{
    HDC__* dc = LookupDC(hdc);
    RgnObj* r = Lookup<RgnObj>(rgn);
    if (!dc || !r)
        return -1;
    // Reports only a clip that was set on the DC, in device pixels and not cut to the target. The
    // results are 1 for copied, 0 for no clip with the region untouched, and -1 for a bad handle.
    if (!dc->st.hasClip)
        return 0;
    r->rgn = dc->st.clip;
    return 1;
}

BOOL PtVisible(HDC hdc, int x, int y)
{
    HDC__* dc = LookupDC(hdc);
    Target t;
    if (!dc || !Prepare(dc, t))
        return FALSE;
    return Visible(dc, DevX(dc, x), DevY(dc, y));
}

BOOL RectVisible(HDC hdc, const RECT* rc)
{
    HDC__* dc = LookupDC(hdc);
    Target t;
    if (!dc || !rc || !Prepare(dc, t))
        return FALSE;
    // True as soon as any part of the rectangle meets the clip; Prepare has just brought effClip
    // up to date.
    return dc->effClip.IntersectsRect(DevRect(dc, rc->left, rc->top, rc->right, rc->bottom));
}

// ---- CDC -------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CDC, CObject)

CDC::~CDC()
{
    // Detach removes this wrapper from the table first, so ForgetDcWrappers no longer finds the
    // object being destroyed. Temporary wrappers do not own their DC and leave it alone.
    if (m_hDC && !m_bTemporary)
        ::DeleteDC(Detach());
}

CDC* CDC::FromHandle(HDC hdc)
{
    // Done before locking, because LookupDC takes the same mutex.
    if (!LookupDC(hdc))
        return nullptr;
    std::lock_guard<std::mutex> lock(DcMutex());
    // A permanent wrapper wins, so callers get back the very object that was attached. Otherwise
    // one temporary wrapper per handle is made and reused until DeleteDC discards it.
    auto p = DcPermanent().find(hdc);
    if (p != DcPermanent().end())
        return p->second;
    auto t = DcTemporary().find(hdc);
    if (t != DcTemporary().end())
        return t->second;
    CDC* w = new CDC;
    w->m_hDC = w->m_hAttribDC = hdc;
    w->m_bTemporary = true;
    DcTemporary()[hdc] = w;
    return w;
}

BOOL CDC::Attach(HDC hdc)
{
    if (!hdc || !LookupDC(hdc))
        return FALSE;
    // A DC this wrapper already owns is deleted rather than leaked when another takes its place.
    if (m_hDC)
        DeleteDC();
    m_hDC = m_hAttribDC = hdc;
    std::lock_guard<std::mutex> lock(DcMutex());
    DcPermanent()[hdc] = this;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC h = m_hDC;
    if (h)
    {
        std::lock_guard<std::mutex> lock(DcMutex());
        auto p = DcPermanent().find(h);
        // The entry may belong to another wrapper of the same handle, which must stay registered.
        // The DC itself lives on, and the caller becomes responsible for it.
        if (p != DcPermanent().end() && p->second == this)
            DcPermanent().erase(p);
    }
    m_hDC = m_hAttribDC = nullptr;
    return h;
}

BOOL CDC::DeleteDC()
{
    // A temporary wrapper merely refers to a DC that someone else owns.
    if (!m_hDC || m_bTemporary)
        return FALSE;
    return ::DeleteDC(Detach());
}

CPen* CDC::SelectObject(CPen* pPen)
{
    // Returns a wrapper of the pen that was replaced, to be selected again later. A null argument
    // selects nothing, and the other typed overloads for brushes, fonts and bitmaps work alike.
    return pPen ? CPen::FromHandle(
                      static_cast<HPEN>(static_cast<HGDIOBJ__*>(::SelectObject(m_hDC, pPen->m_hObject))))
                : nullptr;
}

CBrush* CDC::SelectObject(CBrush* pBrush)
{
    return pBrush ? CBrush::FromHandle(static_cast<HBRUSH>(
                        static_cast<HGDIOBJ__*>(::SelectObject(m_hDC, pBrush->m_hObject))))
                  : nullptr;
}

CFont* CDC::SelectObject(CFont* pFont)
{
    return pFont ? CFont::FromHandle(
                       static_cast<HFONT>(static_cast<HGDIOBJ__*>(::SelectObject(m_hDC, pFont->m_hObject))))
                 : nullptr;
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap)
{
    return pBitmap ? CBitmap::FromHandle(static_cast<HBITMAP>(
                         static_cast<HGDIOBJ__*>(::SelectObject(m_hDC, pBitmap->m_hObject))))
                   : nullptr;
}

int CDC::SelectObject(CRgn* pRgn)
{
    // Here null does have an effect: it removes the clip.
    return ::SelectClipRgn(m_hDC, pRgn ? static_cast<HRGN>(*pRgn) : nullptr);
}

CGdiObject* CDC::SelectObject(CGdiObject* pObject)
{
    if (!pObject)
        return nullptr;
    // Regions are handled apart because the plain call returns a type code for them, which must
    // not be wrapped as an object.
    if (::GetObjectType(pObject->m_hObject) == OBJ_REGION)
    {
        ::SelectClipRgn(m_hDC, static_cast<HRGN>(static_cast<HGDIOBJ__*>(pObject->m_hObject)));
        return nullptr;
    }
    return CGdiObject::FromHandle(::SelectObject(m_hDC, pObject->m_hObject));
}

CGdiObject* CDC::SelectStockObject(int index)
{
    HGDIOBJ h = ::GetStockObject(index);
    return h ? CGdiObject::FromHandle(::SelectObject(m_hDC, h)) : nullptr;
}

CPen* CDC::GetCurrentPen() const
{
    return CPen::FromHandle(static_cast<HPEN>(static_cast<HGDIOBJ__*>(::GetCurrentObject(m_hDC, OBJ_PEN))));
}

CBrush* CDC::GetCurrentBrush() const
{
    return CBrush::FromHandle(
        static_cast<HBRUSH>(static_cast<HGDIOBJ__*>(::GetCurrentObject(m_hDC, OBJ_BRUSH))));
}

CFont* CDC::GetCurrentFont() const
{
    return CFont::FromHandle(
        static_cast<HFONT>(static_cast<HGDIOBJ__*>(::GetCurrentObject(m_hDC, OBJ_FONT))));
}

CBitmap* CDC::GetCurrentBitmap() const
{
    return CBitmap::FromHandle(
        static_cast<HBITMAP>(static_cast<HGDIOBJ__*>(::GetCurrentObject(m_hDC, OBJ_BITMAP))));
}

CPoint CDC::SetBrushOrg(int x, int y)
{
    // Starts at zero because SetPoint writes nothing for an unknown DC, so the caller then gets
    // (0, 0). The other origin functions below rely on the same start value.
    POINT old{0, 0};
    ::SetBrushOrgEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::GetBrushOrg() const
{
    POINT p{0, 0};
    ::GetBrushOrgEx(m_hDC, &p);
    return p;
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    POINT old{0, 0};
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::OffsetViewportOrg(int dx, int dy)
{
    POINT old{0, 0};
    ::OffsetViewportOrgEx(m_hDC, dx, dy, &old);
    return old;
}

CPoint CDC::GetViewportOrg() const
{
    POINT p{0, 0};
    ::GetViewportOrgEx(m_hDC, &p);
    return p;
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    POINT old{0, 0};
    ::SetWindowOrgEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::GetWindowOrg() const
{
    POINT p{0, 0};
    ::GetWindowOrgEx(m_hDC, &p);
    return p;
}

CPoint CDC::GetCurrentPosition() const
{
    POINT p{0, 0};
    ::GetCurrentPositionEx(m_hDC, &p);
    return p;
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT old{0, 0};
    ::MoveToEx(m_hDC, x, y, &old);
    return old;
}

CSize CDC::GetTextExtent(LPCTSTR text, int count) const
{
    SIZE s{0, 0};
    ::GetTextExtentPoint32W(m_hDC, text, count, &s);
    return s;
}

int CDC::GetTextFace(CString& face) const
{
    // Zeroed so that face becomes an empty string if the call writes nothing.
    WCHAR buf[LF_FACESIZE] = {};
    const int n = ::GetTextFaceW(m_hDC, LF_FACESIZE, buf);
    face = buf;
    return n;
}

void CDC::FillSolidRect(LPCRECT rc, COLORREF colour)
{
    if (!rc)
        return;
    // As the class library does it: an opaque ExtTextOut of no text in the background colour.
    const COLORREF old = ::SetBkColor(m_hDC, colour);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, rc, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF colour)
{
    RECT rc{x, y, x + cx, y + cy};
    FillSolidRect(&rc, colour);
}

void CDC::Draw3dRect(LPCRECT rc, COLORREF topLeft, COLORREF bottomRight)
{
    if (rc)
        Draw3dRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    // The top and left strips stop one pixel short, so the top right and bottom left corners take
    // the bottomRight colour. For a 10 x 5 box the top covers columns 0..8 and the left side rows
    // 0..3, while column 9 and row 4 are filled whole.
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

void CDC::DrawDragRect(LPCRECT rc, SIZE size, LPCRECT lpRectLast, SIZE sizeLast, CBrush* pBrush,
                       CBrush* pBrushLast)
{
    // A 50% grey checker pattern brush, XOR-ed (PATINVERT) over the frame.
    static const WORD kChecker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    CBitmap checkerBits;
    checkerBits.CreateBitmap(8, 8, 1, 1, kChecker);
    CBrush halftone;
    halftone.CreatePatternBrush(&checkerBits);
    // Drawing the same frame twice with XOR restores the pixels, which is how the previous frame
    // is erased.
    auto frame = [this](LPCRECT r, SIZE s, CBrush* brush)
    {
        if (!r)
            return;
        // The old brush is put back at the end, so the local halftone brush is no longer selected
        // when it is destroyed.
        CBrush* old = SelectObject(brush);
        const int w = r->right - r->left, h = r->bottom - r->top;
        PatBlt(r->left, r->top, w, s.cy, PATINVERT);
        PatBlt(r->left, r->bottom - s.cy, w, s.cy, PATINVERT);
        // The sides leave out the corners, because pixels covered twice would cancel out. A 100 x
        // 50 frame with 2-pixel borders has two 100 x 2 strips and two 2 x 46 sides.
        PatBlt(r->left, r->top + s.cy, s.cx, h - 2 * s.cy, PATINVERT);
        PatBlt(r->right - s.cx, r->top + s.cy, s.cx, h - 2 * s.cy, PATINVERT);
        SelectObject(old);
    };
    // Monochrome patterns take their colours from the DC. With black for 0 bits and white for 1
    // bits, XOR leaves the first kind of pixel alone and inverts the second.
    const COLORREF oldText = SetTextColor(RGB(0, 0, 0));
    const COLORREF oldBk = SetBkColor(RGB(255, 255, 255));
    // The last frame must be drawn with the brush it was made with, or it would not vanish.
    // Without pBrushLast the current brush is assumed, then the checker pattern.
    frame(lpRectLast, sizeLast, pBrushLast ? pBrushLast : (pBrush ? pBrush : &halftone));
    frame(rc, size, pBrush ? pBrush : &halftone);
    SetTextColor(oldText);
    SetBkColor(oldBk);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    HDC__* dc = LookupDC(hdc);
    // A null handle is allowed and leads to a 32-bit bitmap; a handle that is not a live DC is
    // refused.
    if ((hdc && !dc) || width < 0 || height < 0)
        return nullptr;
    // A memory DC with a monochrome bitmap selected (as every new one has) gives monochrome
    // bitmaps; window and screen DCs give 32-bit ones. A size of 0 gives the 1 x 1 monochrome one.
    const bool mono =
        width == 0 || height == 0 ||
        (dc && dc->kind == DcKind::Memory && dc->st.bitmap && dc->st.bitmap->bpp == 1 && !dc->st.bitmap->dib);
    auto b = MakeBitmap(std::max(width, 1), std::max(height, 1), mono ? 1 : 32, false, true);
    if (!b)
        return nullptr;
    // The smart pointer gives up the object here, which from then on is reached through its
    // handle.
    BitmapObj* raw = b.release();
    RegisterObject(raw);
    return raw;
}
