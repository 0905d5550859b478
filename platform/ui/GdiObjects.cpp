// Drawing objects: the handle registry, stock objects and system colours, pens, brushes, bitmaps
// and DIB sections, icons, and the class-library wrappers of the objects.
#include "ui/GdiInternal.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <unordered_map>

namespace gdi
{

namespace
{

// Guards the handle map and is held for one map operation at a time. It does not protect the
// object found, so a caller that keeps the pointer must make sure the object is not freed
// meanwhile.
std::mutex& RegistryMutex()
{
    static std::mutex m;
    return m;
}
std::unordered_map<const void*, HGDIOBJ__*>& Registry()
{
    // Allocated once and never deleted, so the map still exists when destructors of global
    // wrappers run at program exit and look up their handles.
    static auto* r = new std::unordered_map<const void*, HGDIOBJ__*>;
    return *r;
}
std::mutex& IconMutex()
{
    static std::mutex m;
    return m;
}
// Icons are kept apart from the other handles because IconObj does not derive from the common
// handle base. LiveObject therefore never finds an icon, and only DestroyIcon releases one.
std::unordered_map<const void*, IconObj*>& Icons()
{
    static auto* r = new std::unordered_map<const void*, IconObj*>;
    return *r;
}

// Wrappers: the class-library object that owns a handle, and wrappers made by FromHandle.
std::mutex& WrapMutex()
{
    static std::mutex m;
    return m;
}
// Maps a handle to the wrapper that owns it. Attach adds the entry and Detach removes it; a
// wrapper filled by CreateStockObject or FromHandle has no entry here.
std::unordered_map<const void*, CGdiObject*>& Permanent()
{
    static auto* r = new std::unordered_map<const void*, CGdiObject*>;
    return *r;
}
// Wrappers made by FromHandle. The map owns them: they live until their object is freed and
// ForgetWrappers deletes them.
std::unordered_map<const void*, CGdiObject*>& Temporary()
{
    static auto* r = new std::unordered_map<const void*, CGdiObject*>;
    return *r;
}

// Cuts the tie between a dying object and its wrappers. An owning wrapper survives with a null
// handle, so its destructor has nothing left to delete; a temporary wrapper is destroyed.
void ForgetWrappers(const void* h)
{
    CGdiObject* temp = nullptr;
    {
        std::lock_guard<std::mutex> lock(WrapMutex());
        auto p = Permanent().find(h);
        if (p != Permanent().end())
        {
            p->second->m_hObject = nullptr;
            Permanent().erase(p);
        }
        auto t = Temporary().find(h);
        if (t != Temporary().end())
        {
            temp = t->second;
            Temporary().erase(t);
        }
    }
    // Deleted only after the lock is released, because the wrapper's destructor calls
    // CGdiObject::DeleteObject, which takes the same non-recursive mutex and would deadlock.
    if (temp)
    {
        temp->m_hObject = nullptr;
        delete temp;
    }
}

} // namespace

// Keys the map by the object's address. Later lookups only compare that address and never read
// through it, so a stale handle gives null instead of touching freed memory.
void RegisterObject(HGDIOBJ__* h)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry()[h] = h;
}

// The result tells whether this call removed the entry. FreeObject depends on it: of two calls for
// one object, only the one that gets true goes on to delete.
bool UnregisterObject(HGDIOBJ__* h)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    return Registry().erase(h) != 0;
}

HGDIOBJ__* LiveObject(const void* h)
{
    if (!h)
        return nullptr;
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto it = Registry().find(h);
    return it == Registry().end() ? nullptr : it->second;
}

// ObjState is a sibling base of the handle type, so the way across needs a dynamic_cast. That
// reads the object, hence h must be null or still alive.
ObjState* StateOf(HGDIOBJ__* h)
{
    return h ? dynamic_cast<ObjState*>(h) : nullptr;
}

// Unregisters first, so no new lookup can find the object, then clears the wrappers, then frees
// the memory. A wrapper entry left behind would be matched to a later object that happened to get
// the same address.
void FreeObject(HGDIOBJ__* h)
{
    if (!UnregisterObject(h))
        return;
    ForgetWrappers(h);
    delete h;
}

IconObj* LookupIcon(HICON h)
{
    if (!h)
        return nullptr;
    std::lock_guard<std::mutex> lock(IconMutex());
    auto it = Icons().find(h);
    return it == Icons().end() ? nullptr : it->second;
}

// Returns null for sizes outside 1 to 32768, for other depths, for more than 1 GiB of pixels and
// when memory runs out. The caller owns the result until it is registered.
std::unique_ptr<BitmapObj> MakeBitmap(int width, int height, int bpp, bool dib, bool topDown)
{
    if (width <= 0 || height <= 0 || width > 0x8000 || height > 0x8000)
        return nullptr;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return nullptr;
    // Rows are padded to 32 bits, and 64-bit arithmetic keeps the size product from overflowing.
    // For 10 pixels at 24 bpp, (240 + 31) / 32 * 4 gives 32 bytes for 30 bytes of pixels.
    const int64_t stride = (static_cast<int64_t>(width) * bpp + 31) / 32 * 4;
    const int64_t size = stride * height;
    if (size > (int64_t{1} << 30))
        return nullptr;
    std::unique_ptr<BitmapObj> b(new (std::nothrow) BitmapObj);
    if (!b)
        return nullptr;
    try
    {
        b->storage.assign(static_cast<size_t>(size), 0);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    b->width = width;
    b->height = height;
    b->bpp = bpp;
    b->stride = static_cast<int>(stride);
    b->dib = dib;
    b->topDown = topDown;
    // Points into storage, so storage must not be resized while the bitmap lives; pointers handed
    // out by CreateDIBSection rely on this as well.
    b->bits = b->storage.data();
    // Only 1-bit bitmaps start with a colour table, black then white. At 4 and 8 bpp the table
    // stays empty until the creator fills it.
    if (bpp == 1)
        b->colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    return b;
}

// Describes the bitmap's pixels without owning them. A null bitmap gives a default target whose
// Valid() is false. The palette pointer goes stale when the colour table is resized, so build a
// new target after SetDIBColorTable.
Target TargetOfBitmap(const BitmapObj* b)
{
    Target t;
    if (!b || !b->bits)
        return t;
    t.width = b->width;
    t.height = b->height;
    t.bpp = b->bpp;
    // A negative stride lets base + stride * y reach display row y in both layouts. With 4
    // bottom-up rows of 8 bytes, base is bits + 24 and row 3 is 24 - 3 * 8, the first row in
    // memory.
    t.stride = b->topDown ? b->stride : -static_cast<ptrdiff_t>(b->stride);
    t.base = b->Row(0);
    if (b->bpp <= 8)
    {
        t.pal = b->colors.data();
        t.npal = static_cast<int>(b->colors.size());
    }
    // A 1-bit device bitmap is read as fixed black and white; a 1-bit DIB goes through its own
    // colour table.
    t.monoDdb = b->bpp == 1 && !b->dib;
    if (b->bpp == 16 && b->compression == BI_BITFIELDS)
        t.masks = b->masks;
    return t;
}

namespace
{

// Repeats the top bits in the low ones so that the full range is reached: 31 becomes 248 | 7 = 255
// and 0 stays 0, where a plain shift would stop at 248.
inline DWORD Expand5(DWORD v)
{
    return (v << 3) | (v >> 2);
}
inline DWORD Expand6(DWORD v)
{
    return (v << 2) | (v >> 4);
}
inline DWORD QuadPx(const RGBQUAD& q)
{
    return (DWORD{q.rgbRed} << 16) | (DWORD{q.rgbGreen} << 8) | q.rgbBlue;
}

} // namespace

// Returns the pixel as 0x00RRGGBB whatever the depth. Coordinates are not checked, so x and y must
// already lie inside the target.
DWORD Target::Get(int x, int y) const
{
    const BYTE* row = base + stride * y;
    switch (bpp)
    {
    case 32:
        return reinterpret_cast<const DWORD*>(row)[x] & 0xFFFFFFu;
    case 24:
    {
        const BYTE* p = row + x * 3;
        return (DWORD{p[2]} << 16) | (DWORD{p[1]} << 8) | p[0];
    }
    case 16:
    {
        WORD v;
        std::memcpy(&v, row + x * 2, 2);
        // The green mask alone tells 5-6-5 from 5-5-5; 16-bit pixels with any other masks are read
        // as 5-5-5. Put makes the same test, so the two stay in step.
        if (masks && masks[1] == 0x07E0)
            return (Expand5((v >> 11) & 31) << 16) | (Expand6((v >> 5) & 63) << 8) | Expand5(v & 31);
        return (Expand5((v >> 10) & 31) << 16) | (Expand5((v >> 5) & 31) << 8) | Expand5(v & 31);
    }
    default:
        break;
    }
    // Below 8 bpp the leftmost pixel sits in the highest bits of its byte. For x = 10 at 1 bpp
    // that is byte 1, shifted right by 5; for x = 5 at 4 bpp it is the low half of byte 2.
    int idx = 0;
    if (bpp == 8)
        idx = row[x];
    else if (bpp == 4)
        idx = (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4;
    else if (bpp == 1)
        idx = (row[x >> 3] >> (7 - (x & 7))) & 1;
    if (monoDdb)
        return idx ? 0xFFFFFFu : 0;
    // The colour table may be shorter than the depth allows, so an index beyond its end reads as
    // black.
    return idx < npal ? QuadPx(pal[idx]) : 0;
}

// Gives the index that Put stores at 8 bpp and below: by brightness for device mono bitmaps or an
// empty table, otherwise by the smallest squared distance in red, green and blue.
int Target::Nearest(DWORD px) const
{
    if (monoDdb || npal == 0)
    {
        const int sum = static_cast<int>(((px >> 16) & 255) + ((px >> 8) & 255) + (px & 255));
        // The channel sum runs from 0 to 765 and splits near the middle: grey 128 gives 384 and
        // index 1, grey 127 gives 381 and index 0.
        return sum >= 383 ? 1 : 0;
    }
    int best = 0;
    long bestD = LONG_MAX;
    const int r = (px >> 16) & 255, g = (px >> 8) & 255, b = px & 255;
    for (int i = 0; i < npal; ++i)
    {
        const long dr = r - pal[i].rgbRed, dg = g - pal[i].rgbGreen, db = b - pal[i].rgbBlue;
        const long d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index among equally near entries, so a duplicated
        // colour always maps to its first entry.
        if (d < bestD)
        {
            bestD = d;
            best = i;
            if (d == 0)
                break;
        }
    }
    return best;
}

// Counterpart of Get, and equally unchecked for bounds. Depths below 24 bpp lose precision: red
// 200 in 16 bits is stored as 25 and read back as 206.
void Target::Put(int x, int y, DWORD px) const
{
    BYTE* row = base + stride * y;
    switch (bpp)
    {
    case 32:
        reinterpret_cast<DWORD*>(row)[x] = px & 0xFFFFFFu;
        return;
    case 24:
    {
        BYTE* p = row + x * 3;
        p[0] = static_cast<BYTE>(px);
        p[1] = static_cast<BYTE>(px >> 8);
        p[2] = static_cast<BYTE>(px >> 16);
        return;
    }
    case 16:
    {
        const DWORD r = (px >> 16) & 255, g = (px >> 8) & 255, b = px & 255;
        WORD v;
        if (masks && masks[1] == 0x07E0)
            v = static_cast<WORD>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        else
            v = static_cast<WORD>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        std::memcpy(row + x * 2, &v, 2);
        return;
    }
    default:
        break;
    }
    const int idx = Nearest(px);
    if (bpp == 8)
        row[x] = static_cast<BYTE>(idx);
    else if (bpp == 4)
    {
        // Two pixels share this byte, so the other half must be kept when one is written; the
        // 1-bit case below does the same with a single bit.
        BYTE& c = row[x >> 1];
        c = (x & 1) ? static_cast<BYTE>((c & 0xF0) | (idx & 15))
                    : static_cast<BYTE>((c & 0x0F) | ((idx & 15) << 4));
    }
    else if (bpp == 1)
    {
        BYTE& c = row[x >> 3];
        const BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
        c = idx ? static_cast<BYTE>(c | bit) : static_cast<BYTE>(c & ~bit);
    }
}

} // namespace gdi

using namespace gdi;

// ---- Stock objects and system colours ----------------------------------------------------------

namespace
{

// Indexed by system colour number, in step with Stock::sysBrushes. SetSysColors changes entries at
// run time, so the values here are only the starting scheme.
COLORREF g_sysColors[ORVA_SYSCOLOR_COUNT] = {
    RGB(192, 192, 192), // scroll bar
    RGB(0, 128, 128),   // desktop
    RGB(0, 0, 128),     // active caption
    RGB(128, 128, 128), // inactive caption
    RGB(192, 192, 192), // menu
    RGB(255, 255, 255), // window
    RGB(0, 0, 0),       // window frame
    RGB(0, 0, 0),       // menu text
    RGB(0, 0, 0),       // window text
    RGB(255, 255, 255), // caption text
    RGB(192, 192, 192), // active border
    RGB(192, 192, 192), // inactive border
    RGB(128, 128, 128), // application workspace
    RGB(0, 0, 128),     // highlight
    RGB(255, 255, 255), // highlight text
    RGB(192, 192, 192), // button face
    RGB(128, 128, 128), // button shadow
    RGB(128, 128, 128), // grey text
    RGB(0, 0, 0),       // button text
    RGB(192, 192, 192), // inactive caption text
    RGB(255, 255, 255), // button highlight
    RGB(0, 0, 0),       // 3-D dark shadow
    RGB(223, 223, 223), // 3-D light
    RGB(0, 0, 0),       // tooltip text
    RGB(255, 255, 225), // tooltip background
    RGB(192, 192, 192), // static
    RGB(0, 0, 0),       // static text
    RGB(0, 0, 128),     // gradient active caption
    RGB(128, 128, 128), // gradient inactive caption
};
std::mutex g_sysMutex;

// Makes and registers a pen. A negative width is stored as 0, which PenObj::Width reports as 1, so
// the thinnest pen still draws one pixel.
PenObj* NewPen(UINT style, int width, COLORREF colour, bool stock = false)
{
    auto* p = new PenObj;
    p->lp.lopnStyle = style;
    p->lp.lopnWidth = POINT{width < 0 ? 0 : width, 0};
    p->lp.lopnColor = colour;
    p->stock = stock;
    RegisterObject(p);
    return p;
}

// The meaning of hatch depends on the style: CreateHatchBrush passes the hatch number, while solid
// and null brushes pass 0. Pattern brushes are built separately because they also carry pixels.
BrushObj* NewBrush(UINT style, COLORREF colour, ULONG_PTR hatch, bool stock = false)
{
    auto* b = new BrushObj;
    b->lb.lbStyle = style;
    b->lb.lbColor = colour;
    b->lb.lbHatch = hatch;
    b->stock = stock;
    RegisterObject(b);
    return b;
}

FontObj* NewStockFont(LONG height, bool fixed)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    lf.lfPitchAndFamily = fixed ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS;
    std::wcscpy(lf.lfFaceName, fixed ? L"Courier New" : L"Tahoma");
    auto* f = static_cast<FontObj*>(static_cast<HGDIOBJ__*>(CreateFontIndirectW(&lf)));
    f->stock = true;
    return f;
}

// The shared objects, built once by Stocks(). Their stock flag makes DeleteObject report success
// without freeing and keeps Release from freeing them. An index that gets no object here stays
// null, and GetStockObject returns that null.
struct Stock
{
    HGDIOBJ__* objects[DEFAULT_GUI_FONT + 1] = {};
    BrushObj* sysBrushes[ORVA_SYSCOLOR_COUNT] = {};
    Stock()
    {
        objects[WHITE_BRUSH] = NewBrush(BS_SOLID, RGB(255, 255, 255), 0, true);
        objects[LTGRAY_BRUSH] = NewBrush(BS_SOLID, RGB(192, 192, 192), 0, true);
        objects[GRAY_BRUSH] = NewBrush(BS_SOLID, RGB(128, 128, 128), 0, true);
        objects[DKGRAY_BRUSH] = NewBrush(BS_SOLID, RGB(64, 64, 64), 0, true);
        objects[BLACK_BRUSH] = NewBrush(BS_SOLID, RGB(0, 0, 0), 0, true);
        objects[NULL_BRUSH] = NewBrush(BS_NULL, 0, 0, true);
        objects[WHITE_PEN] = NewPen(PS_SOLID, 0, RGB(255, 255, 255), true);
        objects[BLACK_PEN] = NewPen(PS_SOLID, 0, RGB(0, 0, 0), true);
        objects[NULL_PEN] = NewPen(PS_NULL, 0, 0, true);
        objects[OEM_FIXED_FONT] = NewStockFont(-12, true);
        objects[ANSI_FIXED_FONT] = NewStockFont(-12, true);
        objects[ANSI_VAR_FONT] = NewStockFont(-12, false);
        objects[SYSTEM_FONT] = NewStockFont(-12, false);
        objects[DEVICE_DEFAULT_FONT] = NewStockFont(-12, false);
        objects[SYSTEM_FIXED_FONT] = NewStockFont(-12, true);
        objects[DEFAULT_GUI_FONT] = NewStockFont(-11, false);
        for (int i = 0; i < ORVA_SYSCOLOR_COUNT; ++i)
            sysBrushes[i] = NewBrush(BS_SOLID, g_sysColors[i], 0, true);
        // Selected into new memory DCs. It is registered like any other bitmap, so handle lookups
        // accept it.
        defaultBitmap = MakeBitmap(1, 1, 1, false, true).release();
        defaultBitmap->stock = true;
        RegisterObject(defaultBitmap);
    }
    // The null initialiser runs before the constructor body, although it is declared below it, so
    // the bitmap assigned there is kept.
    BitmapObj* defaultBitmap = nullptr;
};

// Built on first use and never destroyed, so stock handles stay valid through program exit.
// Nothing the Stock constructor calls may come back here, because re-entering the initialisation
// of a local static is undefined.
Stock& Stocks()
{
    static Stock* s = new Stock;
    return *s;
}

} // namespace

namespace gdi
{

BitmapObj* DefaultBitmap()
{
    return Stocks().defaultBitmap;
}

// Counts one more DC that has the object selected. Each call needs a matching Release, or a later
// DeleteObject would only mark the object and never free it.
void Retain(HGDIOBJ__* o)
{
    if (ObjState* s = StateOf(o))
        ++s->selected;
}

// Frees the object when the last DC lets go of it after DeleteObject was refused. With two DCs
// holding it, the first call takes the count from 2 to 1 and keeps it, the second reaches 0 and
// frees it. The pointer must not be used afterwards.
void Release(HGDIOBJ__* o)
{
    ObjState* s = StateOf(o);
    if (s && --s->selected <= 0 && s->deletePending.load() && !s->stock)
        FreeObject(o);
}

BrushObj* ResolveBrush(const void* h)
{
    const auto v = reinterpret_cast<uintptr_t>(h);
    // Small values are colour numbers plus one, not addresses: 6 means system colour 5. Zero falls
    // through to the lookup and gives null.
    if (v > 0 && v <= ORVA_SYSCOLOR_COUNT)
        return Stocks().sysBrushes[v - 1];
    return Lookup<BrushObj>(h);
}

} // namespace gdi

HGDIOBJ GetStockObject(int index)
{
    if (index < 0 || index > DEFAULT_GUI_FONT)
        return nullptr;
    return Stocks().objects[index];
}

// An index out of range gives 0, which cannot be told from black.
DWORD GetSysColor(int index)
{
    if (index < 0 || index >= ORVA_SYSCOLOR_COUNT)
        return 0;
    std::lock_guard<std::mutex> lock(g_sysMutex);
    return g_sysColors[index];
}

// Returns the shared brush, not a copy. Deleting it has no effect, and its colour follows later
// SetSysColors calls.
HBRUSH GetSysColorBrush(int index)
{
    if (index < 0 || index >= ORVA_SYSCOLOR_COUNT)
        return nullptr;
    return Stocks().sysBrushes[index];
}

// Changes the colour and its shared brush together, so code that already holds the brush paints
// with the new colour. Indexes out of range are skipped and the call still returns TRUE.
BOOL SetSysColors(int count, const int* indexes, const COLORREF* colours)
{
    if (count < 0 || (count > 0 && (!indexes || !colours)))
        return FALSE;
    Stock& s = Stocks();
    std::lock_guard<std::mutex> lock(g_sysMutex);
    for (int i = 0; i < count; ++i)
        if (indexes[i] >= 0 && indexes[i] < ORVA_SYSCOLOR_COUNT)
        {
            g_sysColors[indexes[i]] = PlainCr(colours[i]);
            s.sysBrushes[indexes[i]]->lb.lbColor = PlainCr(colours[i]);
        }
    return TRUE;
}

// ---- Pens and brushes ---------------------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF colour)
{
    // Only the style bits are checked; the whole value is stored, and PenObj::Style masks it again
    // when read.
    const int s = style & PS_STYLE_MASK;
    if (s > PS_INSIDEFRAME)
        return nullptr;
    return NewPen(static_cast<UINT>(style), width, PlainCr(colour));
}

HPEN CreatePenIndirect(const LOGPEN* lp)
{
    return lp ? CreatePen(static_cast<int>(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor) : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF colour)
{
    return NewBrush(BS_SOLID, PlainCr(colour), 0);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF colour)
{
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return nullptr;
    return NewBrush(BS_HATCHED, PlainCr(colour), static_cast<ULONG_PTR>(hatch));
}

// Copies the pattern's pixels into the brush, so the bitmap may be deleted or redrawn afterwards
// without changing it. lbHatch keeps only the handle value.
HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    BitmapObj* bm = Lookup<BitmapObj>(bitmap);
    if (!bm)
        return nullptr;
    auto* b = new BrushObj;
    b->lb.lbStyle = BS_PATTERN;
    b->lb.lbHatch = reinterpret_cast<ULONG_PTR>(bitmap);
    b->patW = bm->width;
    b->patH = bm->height;
    // A monochrome device bitmap is kept as 0 and 1 rather than as colours, because its two
    // colours are supplied by the Paint at drawing time.
    b->patMono = bm->bpp == 1 && !bm->dib;
    const Target t = TargetOfBitmap(bm);
    b->pat.resize(static_cast<size_t>(b->patW) * b->patH);
    for (int y = 0; y < b->patH; ++y)
        for (int x = 0; x < b->patW; ++x)
            b->pat[static_cast<size_t>(y) * b->patW + x] = b->patMono ? (t.Get(x, y) ? 1u : 0u) : t.Get(x, y);
    RegisterObject(b);
    return b;
}

// The pixel data behind a packed DIB: header, colour table, bits.
namespace gdi
{
bool ReadPackedDib(const BITMAPINFO* bmi, const void* bits, UINT usage, BitmapObj& view);
}

// The view reads straight from the caller's packed DIB, and its pixels are copied before the call
// returns. patMono stays false, so even a 1-bit DIB keeps the colours of its own table.
HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage)
{
    if (!packedDib)
        return nullptr;
    const auto* bmi = static_cast<const BITMAPINFO*>(packedDib);
    BitmapObj view;
    if (!ReadPackedDib(bmi, nullptr, usage, view))
        return nullptr;
    auto* b = new BrushObj;
    b->lb.lbStyle = BS_DIBPATTERNPT;
    b->lb.lbHatch = reinterpret_cast<ULONG_PTR>(packedDib);
    b->patW = view.width;
    b->patH = view.height;
    const Target t = TargetOfBitmap(&view);
    b->pat.resize(static_cast<size_t>(b->patW) * b->patH);
    for (int y = 0; y < b->patH; ++y)
        for (int x = 0; x < b->patW; ++x)
            b->pat[static_cast<size_t>(y) * b->patW + x] = t.Get(x, y);
    RegisterObject(b);
    return b;
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb)
{
    if (!lb)
        return nullptr;
    switch (lb->lbStyle)
    {
    case BS_SOLID:
        return CreateSolidBrush(lb->lbColor);
    case BS_NULL:
        return NewBrush(BS_NULL, 0, 0);
    case BS_HATCHED:
        return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    case BS_PATTERN:
        return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    case BS_DIBPATTERNPT:
        // For this style lbColor carries the colour table usage and lbHatch the address of the
        // packed DIB.
        return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(lb->lbHatch), lb->lbColor);
    default:
        return nullptr;
    }
}

// ---- Bitmaps -------------------------------------------------------------------------------------

namespace
{

// Hands ownership from the unique_ptr to the registry; from here on the bitmap goes through
// DeleteObject. A null pointer passes through as a null handle, so callers need not check creation
// first.
HBITMAP Register(std::unique_ptr<BitmapObj> b)
{
    if (!b)
        return nullptr;
    BitmapObj* raw = b.release();
    RegisterObject(raw);
    return raw;
}

// Bytes per row of device-bitmap bits (rows padded to 16 bits).
int DdbRowBytes(const BitmapObj* b)
{
    // Differs from BitmapObj::stride, which pads to 32 bits: a mono bitmap 10 pixels wide has 2
    // bytes per row here but a stride of 4.
    return (b->width * b->bpp + 15) / 16 * 2;
}

} // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    const UINT depth = planes * bitsPerPixel;
    if (width < 0 || height < 0 || planes == 0 || depth == 0 || depth > 32)
        return nullptr;
    // A zero width or height is not an error; it gives a 1 x 1 monochrome bitmap.
    if (width == 0 || height == 0)
        return Register(MakeBitmap(1, 1, 1, false, true));
    // Device bitmaps exist in just two forms, 1-bit and 32-bit, so every depth above 1 is stored
    // as 32-bit.
    const int bpp = depth == 1 ? 1 : 32;
    auto b = MakeBitmap(width, height, bpp, false, true);
    if (!b)
        return nullptr;
    if (bits)
    {
        const BYTE* src = static_cast<const BYTE*>(bits);
        // The caller's rows are padded to 16 bits: 3 pixels at 24 bpp take (72 + 15) / 16 * 2 = 10
        // bytes. Copying the smaller of this and the stride keeps both buffers within bounds.
        const int srcRow = (width * static_cast<int>(depth) + 15) / 16 * 2;
        const Target t = TargetOfBitmap(b.get());
        for (int y = 0; y < height; ++y)
        {
            const BYTE* r = src + static_cast<size_t>(y) * srcRow;
            if (depth == 1 || depth == 32)
                std::memcpy(b->Row(y), r, static_cast<size_t>(std::min(srcRow, b->stride)));
            else if (depth == 24)
                for (int x = 0; x < width; ++x)
                    t.Put(x, y, (DWORD{r[x * 3 + 2]} << 16) | (DWORD{r[x * 3 + 1]} << 8) | r[x * 3]);
        }
    }
    return Register(std::move(b));
}

HBITMAP CreateBitmapIndirect(const BITMAP* bm)
{
    return bm ? CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits) : nullptr;
}

// Copies rows from the top down with 16-bit padding; a null buffer asks for the total size. A
// short buffer may end inside a row: a 10 x 3 mono bitmap has 6 bytes, and cb = 5 copies 2, 2 and
// 1.
LONG GetBitmapBits(HBITMAP bitmap, LONG cb, LPVOID bits)
{
    BitmapObj* b = Lookup<BitmapObj>(bitmap);
    if (!b || cb < 0)
        return 0;
    const int rowBytes = DdbRowBytes(b);
    const LONG total = static_cast<LONG>(rowBytes) * b->height;
    if (!bits)
        return total;
    const LONG n = std::min(cb, total);
    BYTE* out = static_cast<BYTE*>(bits);
    for (LONG done = 0, y = 0; done < n; ++y)
    {
        const LONG k = std::min<LONG>(rowBytes, n - done);
        std::memcpy(out + done, b->Row(static_cast<int>(y)), static_cast<size_t>(k));
        done += k;
    }
    return n;
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD cb, const void* bits)
{
    BitmapObj* b = Lookup<BitmapObj>(bitmap);
    if (!b || !bits)
        return 0;
    const int rowBytes = DdbRowBytes(b);
    const LONG total = static_cast<LONG>(rowBytes) * b->height;
    // The count is capped before the cast, since a larger DWORD would turn negative as a LONG.
    const LONG n = std::min<LONG>(static_cast<LONG>(std::min<DWORD>(cb, 0x7FFFFFFF)), total);
    const BYTE* in = static_cast<const BYTE*>(bits);
    for (LONG done = 0, y = 0; done < n; ++y)
    {
        const LONG k = std::min<LONG>(rowBytes, n - done);
        std::memcpy(b->Row(static_cast<int>(y)), in + done, static_cast<size_t>(k));
        done += k;
    }
    return n;
}

namespace gdi
{

// Reads a BITMAPINFO (and, when bits is null, the bits that follow its colour table) into a view
// bitmap that points at the caller's bits (no copy).
bool ReadPackedDib(const BITMAPINFO* bmi, const void* bits, UINT usage, BitmapObj& view)
{
    if (!bmi)
        return false;
    const BITMAPINFOHEADER& h = bmi->bmiHeader;
    // Checks the header before anything else is read: the older, shorter header form is refused by
    // its size, and a zero height has no meaning.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1)
        return false;
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return false;
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32)))
        return false;
    // A negative height marks a top-down image; the sign goes into topDown and the view keeps the
    // positive value.
    const LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (h.biWidth > 0x8000 || height > 0x8000)
        return false;
    view.width = h.biWidth;
    view.height = height;
    view.bpp = bpp;
    view.dib = true;
    view.topDown = h.biHeight < 0;
    view.compression = h.biCompression;
    view.stride = (h.biWidth * bpp + 31) / 32 * 4;
    // Uses biSize rather than the size of the struct, so the longer header versions are skipped in
    // full.
    const BYTE* table = reinterpret_cast<const BYTE*>(bmi) + h.biSize;
    size_t tableBytes = 0;
    if (h.biCompression == BI_BITFIELDS)
    {
        // The three masks follow the 40-byte base header (inside the larger header versions).
        std::memcpy(view.masks, reinterpret_cast<const BYTE*>(bmi) + sizeof(BITMAPINFOHEADER),
                    sizeof(view.masks));
        // After a 40-byte header the masks are 12 separate bytes in front of the pixels. Larger
        // headers already contain them, so nothing more is skipped.
        tableBytes = h.biSize == sizeof(BITMAPINFOHEADER) ? sizeof(view.masks) : 0;
    }
    else if (bpp <= 8)
    {
        const UINT max = 1u << bpp;
        // A count of zero, or one not below the maximum, means a full table: 256 entries at 8 bpp.
        // A smaller count also moves the pixel start forward.
        const UINT n = h.biClrUsed && h.biClrUsed < max ? h.biClrUsed : max;
        view.colors.resize(n);
        if (usage == DIB_PAL_COLORS)
        {
            // Indexes into a palette: shown as greys of the index.
            for (UINT i = 0; i < n; ++i)
            {
                WORD idx;
                std::memcpy(&idx, table + i * 2, 2);
                const BYTE v = static_cast<BYTE>(bpp == 1 ? (idx ? 255 : 0) : idx);
                view.colors[i] = RGBQUAD{v, v, v, 0};
            }
            tableBytes = n * 2;
        }
        else
        {
            std::memcpy(view.colors.data(), table, n * sizeof(RGBQUAD));
            tableBytes = n * sizeof(RGBQUAD);
        }
    }
    // The view borrows this memory and its storage stays empty, so the caller's buffer must
    // outlive the view. The const is cast away because GetDIBits writes through a view; the other
    // callers only read from theirs.
    view.bits = const_cast<BYTE*>(bits ? static_cast<const BYTE*>(bits) : table + tableBytes);
    return true;
}

} // namespace gdi

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE section,
                         DWORD offset)
{
    (void)hdc;
    (void)offset;
    // Cleared first, so every failing return leaves the caller with a null pointer.
    if (bits)
        *bits = nullptr;
    BitmapObj view;
    // A placeholder address that is never read. It keeps ReadPackedDib from taking the pixels to
    // follow the colour table, since only the header and table matter here.
    static const BYTE kNoBits = 0;
    if (!ReadPackedDib(bmi, &kNoBits, usage, view))
        return nullptr;
    auto b = MakeBitmap(view.width, view.height, view.bpp, true, view.topDown);
    if (!b)
        return nullptr;
    // Compression and masks must come along, because TargetOfBitmap uses them to choose the 16-bit
    // layout.
    b->compression = view.compression;
    std::memcpy(b->masks, view.masks, sizeof(b->masks));
    if (view.bpp <= 8)
    {
        b->colors = view.colors;
    }
    (void)section; // the bits always live in the layer's own memory
    // The caller draws directly into the bitmap's own storage; the pointer is good until the
    // object is freed.
    if (bits)
        *bits = b->bits;
    return Register(std::move(b));
}

UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colours)
{
    HGDIOBJ h = GetCurrentObject(hdc, OBJ_BITMAP);
    BitmapObj* b = Lookup<BitmapObj>(h);
    if (!b || !b->dib || b->bpp > 8 || !colours || start >= b->colors.size())
        return 0;
    // The start was checked against the table size above, so the subtraction cannot wrap, and a
    // count that is too large is cut to what is left.
    const UINT n = std::min<UINT>(count, static_cast<UINT>(b->colors.size()) - start);
    std::memcpy(colours, b->colors.data() + start, n * sizeof(RGBQUAD));
    return n;
}

UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colours)
{
    HGDIOBJ h = GetCurrentObject(hdc, OBJ_BITMAP);
    BitmapObj* b = Lookup<BitmapObj>(h);
    if (!b || !b->dib || b->bpp > 8 || !colours || start >= (1u << b->bpp))
        return 0;
    const UINT n = std::min<UINT>(count, (1u << b->bpp) - start);
    // A table shorter than the depth allows grows on demand. With 4 entries at 4 bpp, writing 4
    // colours from index 6 makes it 10 long and leaves entries 4 and 5 black. Growing may move the
    // table and invalidate existing targets.
    if (b->colors.size() < start + n)
        b->colors.resize(start + n, RGBQUAD{0, 0, 0, 0});
    std::memcpy(b->colors.data() + start, colours, n * sizeof(RGBQUAD));
    return n;
}

int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO bmi, UINT usage)
{
    (void)hdc;
    (void)usage;
    BitmapObj* b = Lookup<BitmapObj>(bitmap);
    if (!b || !bmi || bmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return 0;
    BITMAPINFOHEADER& h = bmi->bmiHeader;
    // With no buffer the call only fills in the header. A zero bit count also asks for depth,
    // compression and colour table, so bmi then needs room for the whole table; otherwise the
    // caller's depth is kept and used for the image size.
    if (!bits)
    {
        // Describe the bitmap.
        const bool keepTopDown = h.biHeight < 0;
        h.biWidth = b->width;
        h.biHeight = keepTopDown || (b->dib && b->topDown) ? -b->height : b->height;
        h.biPlanes = 1;
        if (h.biBitCount == 0)
        {
            h.biBitCount = static_cast<WORD>(b->bpp);
            h.biCompression = b->compression;
            if (b->bpp <= 8)
            {
                std::memcpy(bmi->bmiColors, b->colors.data(), b->colors.size() * sizeof(RGBQUAD));
                h.biClrUsed = b->dib ? static_cast<DWORD>(b->colors.size()) : 0;
            }
        }
        h.biSizeImage = static_cast<DWORD>((b->width * h.biBitCount + 31) / 32 * 4 * b->height);
        return b->height;
    }
    BitmapObj view;
    if (!ReadPackedDib(bmi, bits, DIB_RGB_COLORS, view) || view.width != b->width || view.height != b->height)
        return 0;
    // Indexed output works only at the bitmap's own depth. The view takes the bitmap's table so
    // that Put finds matching entries, and the caller receives the same table.
    if (view.bpp <= 8)
    {
        if (view.bpp != b->bpp)
            return 0;
        view.colors = b->colors;
        std::memcpy(bmi->bmiColors, b->colors.data(), b->colors.size() * sizeof(RGBQUAD));
    }
    const Target src = TargetOfBitmap(b), dst = TargetOfBitmap(&view);
    // Scan line `start` counts from the bottom of the image.
    int copied = 0;
    for (UINT i = 0; i < lines && start + i < static_cast<UINT>(b->height); ++i)
    {
        const int y = b->height - 1 - static_cast<int>(start + i);
        for (int x = 0; x < b->width; ++x)
            dst.Put(x, y, src.Get(x, y));
        ++copied;
    }
    return copied;
}

int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* bmi,
              UINT usage)
{
    (void)hdc;
    BitmapObj* b = Lookup<BitmapObj>(bitmap);
    BitmapObj view;
    if (!b || !bits || !ReadPackedDib(bmi, bits, usage, view) || view.width != b->width)
        return 0;
    const Target src = TargetOfBitmap(&view), dst = TargetOfBitmap(b);
    int copied = 0;
    for (UINT i = 0; i < lines && start + i < static_cast<UINT>(std::min(b->height, view.height)); ++i)
    {
        const int ySrc = view.height - 1 - static_cast<int>(start + i);
        const int yDst = b->height - 1 - static_cast<int>(start + i);
        for (int x = 0; x < b->width; ++x)
            dst.Put(x, yDst, src.Get(x, ySrc));
        ++copied;
    }
    return copied;
}

// ---- Common object functions ----------------------------------------------------------------------

int GetObjectType(HGDIOBJ h)
{
    // The kind is taken from the object's run-time type. Freed handles and icons are not in the
    // registry and give 0, which CGdiObject::FromHandle uses to refuse them.
    HGDIOBJ__* o = LiveObject(h);
    if (!o)
        return 0;
    if (dynamic_cast<PenObj*>(o))
        return OBJ_PEN;
    if (dynamic_cast<BrushObj*>(o))
        return OBJ_BRUSH;
    if (dynamic_cast<FontObj*>(o))
        return OBJ_FONT;
    if (dynamic_cast<BitmapObj*>(o))
        return OBJ_BITMAP;
    if (dynamic_cast<RgnObj*>(o))
        return OBJ_REGION;
    return 0;
}

int GetObjectW(HGDIOBJ h, int cb, LPVOID out)
{
    HGDIOBJ__* o = LiveObject(h);
    if (!o || cb < 0)
        return 0;
    // Shared answer for every kind: the full size when there is no buffer, otherwise as many bytes
    // as fit, and that count.
    auto give = [&](const void* data, int size)
    {
        if (!out)
            return size;
        const int n = std::min(cb, size);
        std::memcpy(out, data, static_cast<size_t>(n));
        return n;
    };
    if (auto* p = dynamic_cast<PenObj*>(o))
        return give(&p->lp, sizeof(LOGPEN));
    if (auto* b = dynamic_cast<BrushObj*>(o))
        return give(&b->lb, sizeof(LOGBRUSH));
    if (auto* f = dynamic_cast<FontObj*>(o))
        return give(&f->lf, sizeof(LOGFONTW));
    if (auto* bm = dynamic_cast<BitmapObj*>(o))
    {
        DIBSECTION ds{};
        ds.dsBm.bmType = 0;
        ds.dsBm.bmWidth = bm->width;
        ds.dsBm.bmHeight = bm->height;
        ds.dsBm.bmWidthBytes = bm->dib ? bm->stride : DdbRowBytes(bm);
        ds.dsBm.bmPlanes = 1;
        ds.dsBm.bmBitsPixel = static_cast<WORD>(bm->bpp);
        ds.dsBm.bmBits = bm->dib ? bm->bits : nullptr;
        // A DIB gives the long structure when the buffer can hold it or when only the size is
        // asked for; a smaller buffer gets the plain BITMAP part.
        if (bm->dib && (cb >= static_cast<int>(sizeof(DIBSECTION)) || !out))
        {
            ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
            ds.dsBmih.biWidth = bm->width;
            ds.dsBmih.biHeight = bm->topDown ? -bm->height : bm->height;
            ds.dsBmih.biPlanes = 1;
            ds.dsBmih.biBitCount = static_cast<WORD>(bm->bpp);
            ds.dsBmih.biCompression = bm->compression;
            ds.dsBmih.biSizeImage = static_cast<DWORD>(bm->stride * bm->height);
            ds.dsBmih.biClrUsed = bm->bpp <= 8 ? static_cast<DWORD>(bm->colors.size()) : 0;
            std::memcpy(ds.dsBitfields, bm->masks, sizeof(ds.dsBitfields));
            return give(&ds, sizeof(DIBSECTION));
        }
        return give(&ds.dsBm, sizeof(BITMAP));
    }
    return 0;
}

// Dead handles give FALSE and stock objects give TRUE untouched. An object still selected is only
// marked, and Release frees it when the last DC lets go.
BOOL DeleteObject(HGDIOBJ h)
{
    HGDIOBJ__* o = LiveObject(h);
    ObjState* s = StateOf(o);
    if (!s)
        return FALSE;
    if (s->stock)
        return TRUE;
    if (s->selected.load() > 0)
    {
        // Still selected into a DC: the call fails, and the object goes when it is deselected.
        s->deletePending = true;
        return FALSE;
    }
    FreeObject(o);
    return TRUE;
}

// ---- Icons ----------------------------------------------------------------------------------------

namespace
{

// Makes an independent top-down copy. Row() resolves the layout on both sides, so a bottom-up
// source keeps its picture the right way up. Null gives null, which the optional colour bitmap of
// an icon relies on.
std::unique_ptr<BitmapObj> CopyBitmap(const BitmapObj* b)
{
    if (!b)
        return nullptr;
    auto c = MakeBitmap(b->width, b->height, b->bpp, b->dib, true);
    if (!c)
        return nullptr;
    c->colors = b->colors;
    c->compression = b->compression;
    std::memcpy(c->masks, b->masks, sizeof(c->masks));
    const size_t rowBytes = static_cast<size_t>(std::min(c->stride, b->stride));
    for (int y = 0; y < b->height; ++y)
        std::memcpy(c->Row(y), b->Row(y), rowBytes);
    return c;
}

} // namespace

HICON CreateIconIndirect(PICONINFO info)
{
    if (!info)
        return nullptr;
    BitmapObj* mask = Lookup<BitmapObj>(info->hbmMask);
    BitmapObj* colour = Lookup<BitmapObj>(info->hbmColor);
    if (!mask)
        return nullptr;
    auto icon = std::make_unique<IconObj>();
    icon->info = *info;
    // The icon does not own the caller's bitmaps, so their handles are dropped and it keeps copies
    // instead. The caller may delete its bitmaps straight away.
    icon->info.hbmMask = nullptr;
    icon->info.hbmColor = nullptr;
    auto m = CopyBitmap(mask);
    auto c = CopyBitmap(colour);
    if (!m || (colour && !c))
        return nullptr;
    icon->width = mask->width;
    // Without a colour bitmap the mask holds two images stacked, so only half its height counts: a
    // 32 x 64 mask makes a 32 x 32 icon.
    icon->height = colour ? colour->height : mask->height / 2;
    // Ownership moves only after both copies have succeeded; until then an early return frees them
    // through the unique_ptrs.
    icon->mask = m.release();
    icon->colour = c.release();
    IconObj* raw = icon.release();
    std::lock_guard<std::mutex> lock(IconMutex());
    Icons()[raw] = raw;
    return reinterpret_cast<HICON>(raw);
}

BOOL DestroyIcon(HICON icon)
{
    IconObj* o = nullptr;
    {
        std::lock_guard<std::mutex> lock(IconMutex());
        auto it = Icons().find(icon);
        if (it == Icons().end())
            return FALSE;
        o = it->second;
        // Removed under the lock, so a second call for the same handle finds nothing and returns
        // FALSE.
        Icons().erase(it);
    }
    // The copies were never registered, so they are deleted directly and not through FreeObject.
    delete o->mask;
    delete o->colour;
    delete o;
    return TRUE;
}

BOOL GetIconInfo(HICON icon, PICONINFO info)
{
    IconObj* o = LookupIcon(icon);
    if (!o || !info)
        return FALSE;
    *info = o->info;
    // Each call hands out new registered bitmaps, which the caller must delete; the icon's own
    // copies are never exposed.
    info->hbmMask = Register(CopyBitmap(o->mask));
    info->hbmColor = o->colour ? Register(CopyBitmap(o->colour)) : nullptr;
    return TRUE;
}

// ---- Class-library wrappers -----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNCREATE(CPen, CGdiObject)
IMPLEMENT_DYNCREATE(CBrush, CGdiObject)
IMPLEMENT_DYNCREATE(CFont, CGdiObject)
IMPLEMENT_DYNCREATE(CBitmap, CGdiObject)
IMPLEMENT_DYNCREATE(CRgn, CGdiObject)

CGdiObject::~CGdiObject()
{
    DeleteObject();
}

// Returns the owning wrapper if there is one, then an existing temporary one, so repeated calls
// for a handle give the same pointer. The caller must not delete a temporary wrapper or keep it
// after the object is freed.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ h)
{
    if (!h)
        return nullptr;
    const int type = ::GetObjectType(h);
    if (!type)
        return nullptr;
    std::lock_guard<std::mutex> lock(WrapMutex());
    auto p = Permanent().find(h);
    if (p != Permanent().end())
        return p->second;
    auto t = Temporary().find(h);
    if (t != Temporary().end())
        return t->second;
    CGdiObject* w = nullptr;
    switch (type)
    {
    case OBJ_PEN:
        w = new CPen;
        break;
    case OBJ_BRUSH:
        w = new CBrush;
        break;
    case OBJ_FONT:
        w = new CFont;
        break;
    case OBJ_BITMAP:
        w = new CBitmap;
        break;
    case OBJ_REGION:
        w = new CRgn;
        break;
    default:
        w = new CGdiObject;
        break;
    }
    // Set directly and not through Attach, which would record ownership and lock the mutex already
    // held here.
    w->m_hObject = h;
    Temporary()[h] = w;
    return w;
}

BOOL CGdiObject::Attach(HGDIOBJ h)
{
    if (!h)
        return FALSE;
    // The object held so far is deleted, not just let go; call Detach first to keep it.
    if (m_hObject)
        DeleteObject();
    m_hObject = h;
    std::lock_guard<std::mutex> lock(WrapMutex());
    Permanent()[h] = this;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    if (h)
    {
        std::lock_guard<std::mutex> lock(WrapMutex());
        auto p = Permanent().find(h);
        // The entry is removed only if it names this wrapper, so one that merely refers to the
        // handle cannot drop the real owner's record.
        if (p != Permanent().end() && p->second == this)
            Permanent().erase(p);
    }
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject()
{
    // Temporary wrappers never delete the object they stand for.
    {
        // The block ends the lock before Detach takes the same mutex.
        std::lock_guard<std::mutex> lock(WrapMutex());
        auto t = Temporary().find(m_hObject);
        if (t != Temporary().end() && t->second == this)
            return FALSE;
    }
    HGDIOBJ h = Detach();
    // The wrapper has already let go of the handle, so it is empty even when the deletion is
    // refused because a DC still has the object selected; Release then finishes the job.
    return h ? ::DeleteObject(h) : FALSE;
}

BOOL CGdiObject::CreateStockObject(int index)
{
    HGDIOBJ h = ::GetStockObject(index);
    if (!h)
        return FALSE;
    if (m_hObject)
        DeleteObject();
    m_hObject = h; // stock objects are never deleted, so no ownership is recorded
    return TRUE;
}

CBrush::CBrush(CBitmap* pBitmap)
{
    CreatePatternBrush(pBitmap);
}

BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap)
{
    // Attach refuses a null handle, so a failed creation comes back as FALSE and leaves the
    // current brush in place.
    return pBitmap && Attach(::CreatePatternBrush(static_cast<HBITMAP>(pBitmap->m_hObject)));
}

BOOL CBrush::CreateSysColorBrush(int index)
{
    if (index < 0 || index >= ORVA_SYSCOLOR_COUNT)
        return FALSE;
    // Makes a separate solid brush that this wrapper can own and delete. Unlike the shared one, it
    // keeps today's colour when SetSysColors changes the scheme.
    return Attach(::CreateSolidBrush(::GetSysColor(index)));
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCTSTR faceName)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    // The structure was zeroed, so copying at most LF_FACESIZE - 1 characters always leaves a
    // terminator, even for a name that is too long.
    if (faceName)
        std::wcsncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreatePointFont(int pointSize, LPCTSTR faceName, CDC* pDC)
{
    LOGFONTW lf{};
    // The height field carries tenths of a point here, 120 for 12 points, until
    // CreatePointFontIndirect converts it to pixels.
    lf.lfHeight = pointSize;
    lf.lfCharSet = DEFAULT_CHARSET;
    if (faceName)
        std::wcsncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreatePointFontIndirect(&lf, pDC);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* lf, CDC* pDC)
{
    if (!lf)
        return FALSE;
    LOGFONTW l = *lf;
    // Without a DC the resolution comes from a null one, and a value that is not positive falls
    // back to 96. Adding 360, half of 720, rounds to the nearest pixel: 80 tenths at 96 dpi give
    // (7680 + 360) / 720 = 11, stored as -11.
    const int dpi = pDC ? pDC->GetDeviceCaps(LOGPIXELSY) : ::GetDeviceCaps(nullptr, LOGPIXELSY);
    // Tenths of a point to a character height in pixels (negative: character height).
    l.lfHeight = -((std::abs(lf->lfHeight) * (dpi > 0 ? dpi : 96) + 360) / 720);
    return CreateFontIndirect(&l);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int width, int height)
{
    return Attach(::CreateCompatibleBitmap(pDC ? pDC->m_hDC : nullptr, width, height));
}

CSize CBitmap::GetBitmapDimension() const
{
    return CSize(0, 0);
}
