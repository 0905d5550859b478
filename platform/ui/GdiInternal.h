// Internals of the drawing layer shared by its source files: the objects behind the handles,
// the device context record, regions, and the raster core that writes pixels through the raster
// operations. Not for use outside platform/ui.
#pragma once

#include "ui/Gdi.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace gdi
{

// COLORREF (0x00BBGGRR) <-> pixel (0x00RRGGBB).
inline DWORD ToPx(COLORREF c)
{
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline COLORREF ToCr(DWORD px)
{
    return ((px & 0xFFu) << 16) | (px & 0xFF00u) | ((px >> 16) & 0xFFu);
}
// The colour part of a COLORREF; palette-relative forms (0x01/0x02 in the top byte) are read as
// plain colours.
inline COLORREF PlainCr(COLORREF c)
{
    return c & 0x00FFFFFFu;
}

// A set of pixels as horizontal bands; each band holds sorted, disjoint [x0, x1) intervals and
// consecutive bands never repeat the same intervals over touching rows.
class Region
{
public:
    struct Band
    {
        int y0, y1;
        std::vector<int> xs; // x0, x1, x0, x1 ...
    };

    static Region FromRect(int l, int t, int r, int b);
    static Region FromRect(const RECT& rc) { return FromRect(rc.left, rc.top, rc.right, rc.bottom); }
    static Region Combine(const Region& a, const Region& b, int mode);

    bool IsEmpty() const { return m_bands.empty(); }
    RECT Box() const;
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int Type() const;
    void Offset(int dx, int dy);
    bool Contains(int x, int y) const;
    bool IntersectsRect(const RECT& rc) const;
    bool operator==(const Region& o) const;
    const std::vector<Band>& Bands() const { return m_bands; }
    // The band holding row y, or null.
    const Band* BandAt(int y) const;

    // Builds a region row by row (rows in increasing order, intervals sorted and disjoint).
    void AddRow(int y, const std::vector<int>& xs);

private:
    std::vector<Band> m_bands;
};

// Fills polygons (device points) with the given fill mode. Integer coordinates are pixel centres:
// pixel (x, y) is inside when the point (x, y) is; a point exactly on a left or top edge is
// inside, on a right or bottom edge outside (so a polygon never covers its right and bottom
// edges, and one with the pen's outline around it leaves no gap). Calls rows(y, xs) for each row
// in [yMin, yMax) that has inside pixels, in increasing order, with xs the sorted, disjoint
// [x0, x1) intervals of the row.
void ScanPolygonsImpl(const POINT* pts, const int* counts, int polys, int fillMode, int yMin, int yMax,
                      void (*rows)(void* ctx, int y, const std::vector<int>& xs), void* ctx);
template <class F>
void ScanPolygons(const POINT* pts, const int* counts, int polys, int fillMode, int yMin, int yMax, F&& rows)
{
    using Fn = std::remove_reference_t<F>;
    ScanPolygonsImpl(
        pts, counts, polys, fillMode, yMin, yMax,
        [](void* ctx, int y, const std::vector<int>& xs) { (*static_cast<Fn*>(ctx))(y, xs); },
        const_cast<void*>(static_cast<const void*>(&rows)));
}

Region PolygonRegion(const POINT* pts, const INT* counts, int polys, int mode);
// Pixels whose centres lie inside the ellipse inscribed in [l, r) x [t, b).
Region EllipseRegionOf(int l, int t, int r, int b);
Region RoundRectRegion(int l, int t, int r, int b, int w, int h);

// Common state of every drawing object.
struct ObjState
{
    virtual ~ObjState() = default;
    bool stock = false;
    std::atomic<int> selected{0}; // number of DCs that have it selected
    std::atomic<bool> deletePending{false};
};

struct PenObj final : HPEN__, ObjState
{
    LOGPEN lp{};
    int Width() const { return lp.lopnWidth.x < 1 ? 1 : lp.lopnWidth.x; }
    int Style() const { return static_cast<int>(lp.lopnStyle & PS_STYLE_MASK); }
};

struct BitmapObj;

struct BrushObj final : HBRUSH__, ObjState
{
    LOGBRUSH lb{};
    // Pattern brushes: the pattern's pixels, or for a monochrome pattern its bits (1 = background).
    int patW = 0, patH = 0;
    bool patMono = false;
    std::vector<DWORD> pat;
};

struct FontData;
struct FontObj final : HFONT__, ObjState
{
    LOGFONTW lf{};
    std::shared_ptr<FontData> data;
};

struct BitmapObj final : HBITMAP__, ObjState
{
    int width = 0, height = 0, bpp = 32;
    int stride = 0; // bytes per row
    bool dib = false;
    bool topDown = true;
    DWORD compression = BI_RGB;
    DWORD masks[3] = {0, 0, 0};
    std::vector<BYTE> storage;
    BYTE* bits = nullptr; // first row in memory
    std::vector<RGBQUAD> colors;
    std::atomic<HDC> dc{nullptr}; // the DC it is selected into

    BYTE* Row(int y) const { return bits + static_cast<ptrdiff_t>(topDown ? y : height - 1 - y) * stride; }
};

struct RgnObj final : HRGN__, ObjState
{
    Region rgn;
};

// Icons: copies of the colour and mask bitmaps.
struct IconObj
{
    ICONINFO info{};
    BitmapObj* colour = nullptr;
    BitmapObj* mask = nullptr;
    int width = 0, height = 0;
};

// Registry of live handles: every handle is checked here before use.
void RegisterObject(HGDIOBJ__* h);
bool UnregisterObject(HGDIOBJ__* h);
HGDIOBJ__* LiveObject(const void* h);
template <class T> T* Lookup(const void* h)
{
    return dynamic_cast<T*>(LiveObject(h));
}
ObjState* StateOf(HGDIOBJ__* h);
void FreeObject(HGDIOBJ__* h); // unregisters and deletes

// Creates a bitmap object (not registered). bpp 1, 4, 8, 16, 24 or 32; bits zeroed.
std::unique_ptr<BitmapObj> MakeBitmap(int width, int height, int bpp, bool dib, bool topDown);

// Where a DC's pixels are.
struct Target
{
    BYTE* base = nullptr; // row 0 (the top row)
    ptrdiff_t stride = 0; // bytes from one row to the next (negative for bottom-up bitmaps)
    int width = 0, height = 0, bpp = 32;
    const RGBQUAD* pal = nullptr;
    int npal = 0;
    const DWORD* masks = nullptr; // 16-bit bit fields, or null for 5-5-5
    bool monoDdb = false;         // 1-bit device bitmap: 0 black, 1 white

    bool Valid() const { return base && width > 0 && height > 0; }
    DWORD* Row32(int y) const { return reinterpret_cast<DWORD*>(base + stride * y); }
    DWORD Get(int x, int y) const;
    void Put(int x, int y, DWORD px) const;
    // The index of the palette entry nearest to a pixel value.
    int Nearest(DWORD px) const;
};
Target TargetOfBitmap(const BitmapObj* b);

enum class DcKind
{
    Memory,
    Window,
    Screen
};

struct DcState
{
    PenObj* pen = nullptr;
    BrushObj* brush = nullptr;
    FontObj* font = nullptr;
    int rop2 = R2_COPYPEN;
    int bkMode = OPAQUE;
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF textColor = RGB(0, 0, 0);
    UINT textAlign = 0;
    int polyFill = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    POINT brushOrg{0, 0};
    POINT vpOrg{0, 0};
    POINT winOrg{0, 0};
    POINT pos{0, 0};
    bool hasClip = false;
    Region clip; // device coordinates
    BitmapObj* bitmap = nullptr;
};

} // namespace gdi

struct HDC__
{
    gdi::DcKind kind = gdi::DcKind::Memory;
    HWND hwnd = nullptr;
    CSurface* surface = nullptr;
    POINT origin{0, 0};      // device (0, 0) on the surface
    RECT bounds{0, 0, 0, 0}; // the part of the target this DC may draw in (device coordinates)
    gdi::DcState st;
    std::vector<gdi::DcState> saved;
    int targetW = -1, targetH = -1; // target size the clip was computed for

    // Derived from the state; recomputed when the target or the clip changes.
    bool clipDirty = true;
    gdi::Region effClip; // device coordinates, inside the target
    RECT effBox{0, 0, 0, 0};
    bool effSimple = true;

    // Coverage mask for primitives drawn by Cairo (A8, the target's size), made on first use.
    cairo_surface_t* mask = nullptr;
    cairo_t* cr = nullptr;
    int maskW = 0, maskH = 0;

    // Dash state of width-1 styled pens, carried along connected lines.
    int dashPos = 0;

    ~HDC__();
};

namespace gdi
{

HDC__* LookupDC(HDC hdc);
// Registers a new DC with the stock pen, brush and font (and bitmap, for memory DCs) selected.
HDC RegisterDC(HDC__* dc);
Target TargetOf(HDC__* dc);
// Window DCs of a destroyed window lose their pixels (they draw nothing from then on).
void DetachWindowDCs(HWND hwnd);
// The DC's target with its clip brought up to date; false when there is nothing to draw on.
bool Prepare(HDC__* dc, Target& t);
void UpdateClip(HDC__* dc);
inline void EnsureClip(HDC__* dc)
{
    if (dc->clipDirty)
        UpdateClip(dc);
}
// Logical -> device, kept inside the 28-bit coordinate space so that no later sum overflows.
inline int ClampDev(int64_t v)
{
    return static_cast<int>(v < -(int64_t{1} << 28)  ? -(int64_t{1} << 28)
                            : v > (int64_t{1} << 28) ? (int64_t{1} << 28)
                                                     : v);
}
inline int DevX(const HDC__* dc, int x)
{
    return ClampDev(int64_t{x} - dc->st.winOrg.x + dc->st.vpOrg.x);
}
inline int DevY(const HDC__* dc, int y)
{
    return ClampDev(int64_t{y} - dc->st.winOrg.y + dc->st.vpOrg.y);
}

inline DWORD Rop2(int rop, DWORD p, DWORD d)
{
    switch (rop)
    {
    case R2_BLACK:
        return 0;
    case R2_NOTMERGEPEN:
        return ~(d | p) & 0xFFFFFFu;
    case R2_MASKNOTPEN:
        return d & ~p & 0xFFFFFFu;
    case R2_NOTCOPYPEN:
        return ~p & 0xFFFFFFu;
    case R2_MASKPENNOT:
        return p & ~d & 0xFFFFFFu;
    case R2_NOT:
        return ~d & 0xFFFFFFu;
    case R2_XORPEN:
        return (d ^ p) & 0xFFFFFFu;
    case R2_NOTMASKPEN:
        return ~(d & p) & 0xFFFFFFu;
    case R2_MASKPEN:
        return d & p;
    case R2_NOTXORPEN:
        return ~(d ^ p) & 0xFFFFFFu;
    case R2_NOP:
        return d;
    case R2_MERGENOTPEN:
        return (d | ~p) & 0xFFFFFFu;
    case R2_COPYPEN:
        return p;
    case R2_MERGEPENNOT:
        return (p | ~d) & 0xFFFFFFu;
    case R2_MERGEPEN:
        return d | p;
    case R2_WHITE:
        return 0xFFFFFFu;
    default:
        return d;
    }
}

// Applies the ternary raster operation code (bits 16..23 of a ROP3) to pattern, source, dest.
inline DWORD Rop3(unsigned code, DWORD p, DWORD s, DWORD d)
{
    DWORD r = 0;
    if (code & 0x01)
        r |= ~p & ~s & ~d;
    if (code & 0x02)
        r |= ~p & ~s & d;
    if (code & 0x04)
        r |= ~p & s & ~d;
    if (code & 0x08)
        r |= ~p & s & d;
    if (code & 0x10)
        r |= p & ~s & ~d;
    if (code & 0x20)
        r |= p & ~s & d;
    if (code & 0x40)
        r |= p & s & ~d;
    if (code & 0x80)
        r |= p & s & d;
    return r & 0xFFFFFFu;
}

// What a span is painted with.
struct Paint
{
    int rop2 = R2_COPYPEN;
    DWORD color = 0;                 // solid colour (pixel value)
    const BrushObj* brush = nullptr; // hatch/pattern brush, or null for the solid colour
    DWORD fg = 0, bk = 0;            // hatch: lines and background; mono pattern: 0 and 1 bits
    bool opaque = true;              // hatch background painted (OPAQUE mode)
    POINT org{0, 0};                 // brush origin (device)
};

// The paint of the DC's brush; false for a null brush.
bool BrushPaint(HDC__* dc, const BrushObj* brush, int rop2, Paint& out);
// The colour a paint gives a device pixel; false where a hatch leaves it alone.
bool PaintColor(const Paint& p, int x, int y, DWORD& c);
// Paints [x0, x1) of row y (device coordinates) inside the clip region.
void FillSpan(HDC__* dc, const Target& t, int y, int x0, int x1, const Paint& p);
// Paints one pixel inside the clip region.
void PlotPixel(HDC__* dc, const Target& t, int x, int y, DWORD color, int rop2);
bool Visible(HDC__* dc, int x, int y);

// The Cairo coverage mask of a DC: Begin clears the box (device coordinates, clipped to the
// target) and returns a context whose coordinates are device pixels with (x, y) at the centre of
// pixel (x, y); Commit paints every covered pixel of the box.
cairo_t* BeginMask(HDC__* dc, RECT& box);
void CommitMask(HDC__* dc, const Target& t, const RECT& box, const Paint& p);

// A brush handle, or a system colour brush for the values 1 .. ORVA_SYSCOLOR_COUNT
// ("COLOR_xxx + 1" as a window class background).
BrushObj* ResolveBrush(const void* h);
// The stock 1 x 1 monochrome bitmap of new memory DCs.
BitmapObj* DefaultBitmap();
// Selection bookkeeping: a deleted object that is still selected goes when released.
void Retain(HGDIOBJ__* o);
void Release(HGDIOBJ__* o);

// Icons by handle.
IconObj* LookupIcon(HICON h);

// Fonts: drawing and measuring (GdiText.cpp).
FontObj* CurrentFont(HDC__* dc);

// System colour brushes stand for "index + 1" brush values below this.
constexpr uintptr_t kSysBrushLimit = 64;

} // namespace gdi
