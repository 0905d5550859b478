// Block transfers: BitBlt, StretchBlt and PatBlt with ternary raster operations, transparent
// copies, DIB bits to a device, and icons.
//
// A monochrome device bitmap copied to a colour one gives the destination's text colour for 0
// bits and its background colour for 1 bits; a colour source copied to a monochrome bitmap gives
// 1 (white) where the source pixel equals the source DC's background colour and 0 elsewhere.
// Stretching takes the nearest source pixel. Parts of the source outside its bitmap leave the
// destination unchanged.
#include "ui/GdiInternal.h"

#include <algorithm>
#include <cstring>

using namespace gdi;

namespace gdi
{
// Moves pixels between device contexts, bitmaps, DIBs and icons through one shared loop, Transfer.
// An entry point first fills a Source with a positive-sized rectangle and mirror flags, then calls
// Prepare for the destination's Target, and then DestRect, which may flip those flags again, so
// the Source must be set up before it. The free function Convert decides mono/colour translation
// once both targets are known, and Transfer clips, scales and combines. PatBlt, which has no
// source, fills spans instead, and MaskBlt walks its pixels itself because its raster operation
// changes from pixel to pixel.
bool ReadPackedDib(const BITMAPINFO* bmi, const void* bits, UINT usage, BitmapObj& view);
}

namespace
{

// Holds raw source pixels and the rules for translating them. The transparency key is compared
// with the raw value, so callers must Read, test the key, and Convert last.
struct Source
{
    Target t;
    int x = 0, y = 0, w = 0, h = 0; // source rectangle (target pixels), w/h > 0
    bool mirrorX = false, mirrorY = false;
    bool monoToColour = false; // 0 -> fg, 1 -> bk
    DWORD fg = 0, bk = 0xFFFFFFu;
    bool colourToMono = false; // == key -> white, else black
    DWORD monoKey = 0xFFFFFFu;
    bool transparent = false; // skip pixels equal to `key` (before conversion)
    DWORD key = 0;
    std::vector<DWORD> copy; // the source pixels, when source and destination share memory

    DWORD Read(int sx, int sy) const
    {
        // The copy holds just the source rectangle, so (sx, sy) must lie inside it: with x 10, y 5
        // and w 4, pixel (12, 6) is entry 1 * 4 + 2 = 6.
        if (!copy.empty())
            return copy[static_cast<size_t>(sy - y) * w + (sx - x)];
        return t.Get(sx, sy);
    }
    DWORD Convert(DWORD px) const
    {
        // The two conversions exclude each other, since one needs a monochrome source and the
        // other a colour one.
        if (monoToColour)
            return px ? bk : fg;
        if (colourToMono)
            return px == monoKey ? 0xFFFFFFu : 0;
        return px;
    }
};

bool UsesPattern(unsigned code)
{
    // The high nibble of the truth table is the result for P = 1 and the low nibble for P = 0; if
    // they match, the brush has no influence. 0xCC gives C and C (no pattern), 0xF0 gives F and 0
    // (pattern).
    return ((code >> 4) & 0x0F) != (code & 0x0F);
}

bool UsesSource(unsigned code)
{
    // Mask 0x33 keeps the S = 0 entries (bits 0, 1, 4, 5), and the shift by 2 lays the S = 1
    // entries over them. For 0x5A both sides are 0x12, so the source is irrelevant; for 0xCC they
    // are 0x33 and 0, so it matters.
    return ((code >> 2) & 0x33) != (code & 0x33);
}

// The ROP2 that a ternary code without source amounts to.
int Rop2Of(unsigned code)
{
    // Packs the S = 0 entries into four bits, which are the ROP2 number minus 1. PATINVERT, 0x5A,
    // has bits 1 and 4 set there, giving 2 + 4 + 1 = 7, R2_XORPEN. It holds only for codes that
    // UsesSource rejects.
    return 1 + static_cast<int>((code & 1) | ((code >> 1) & 1) << 1 | ((code >> 4) & 1) << 2 |
                                ((code >> 5) & 1) << 3);
}

// Sets up the source conversion between a source and the destination DC.
void Convert(Source& s, HDC__* dst, const Target& dt, const HDC__* srcDc)
{
    // When both sides are monochrome or both are colour, neither flag is set and pixels pass
    // through unchanged.
    if (s.t.monoDdb && !dt.monoDdb)
    {
        s.monoToColour = true;
        s.fg = ToPx(dst->st.textColor);
        s.bk = ToPx(dst->st.bkColor);
    }
    else if (!s.t.monoDdb && dt.monoDdb)
    {
        s.colourToMono = true;
        // A source given as a bare bitmap has no DC to supply a background colour, so white is the
        // colour that maps to 1.
        s.monoKey = srcDc ? ToPx(srcDc->st.bkColor) : 0xFFFFFFu;
    }
}

// Copies the source rectangle to the destination rectangle (device coordinates, w/h > 0) through
// the raster operation.
void Transfer(HDC__* dc, const Target& dt, int dx, int dy, int dw, int dh, Source& s, unsigned code)
{
    if (dw <= 0 || dh <= 0 || s.w <= 0 || s.h <= 0)
        return;
    const RECT& box = dc->effBox;
    // Only the loop bounds are clipped. dx, dy, dw and dh stay as given because the source
    // position is computed from them; clipping those too would shift or rescale the picture.
    const int x0 = std::max<int>(dx, box.left), x1 = std::min<int>(dx + dw, box.right);
    const int y0 = std::max<int>(dy, box.top), y1 = std::min<int>(dy + dh, box.bottom);
    if (x0 >= x1 || y0 >= y1)
        return;
    // Source and destination in the same pixels: read the source first.
    const BYTE* sLo = s.t.base + std::min<ptrdiff_t>(0, s.t.stride * (s.t.height - 1));
    // A stride can be negative, so base may be the highest row rather than the lowest. With stride
    // -400 and 3 rows the memory runs from base - 800 up to base + 400.
    const BYTE* sHi = s.t.base + std::max<ptrdiff_t>(0, s.t.stride * (s.t.height - 1)) + std::abs(s.t.stride);
    const BYTE* dLo = dt.base + std::min<ptrdiff_t>(0, dt.stride * (dt.height - 1));
    const BYTE* dHi = dt.base + std::max<ptrdiff_t>(0, dt.stride * (dt.height - 1)) + std::abs(dt.stride);
    // The test compares the whole memory of both bitmaps, not the two rectangles, so any transfer
    // within one bitmap takes the copy. Without it, a scroll could read pixels it had already
    // overwritten. Raw values are stored, leaving key tests and conversion to work as usual.
    if (sLo < dHi && dLo < sHi && s.copy.empty())
    {
        s.copy.resize(static_cast<size_t>(s.w) * s.h);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                s.copy[static_cast<size_t>(y) * s.w + x] = s.t.Get(s.x + x, s.y + y);
    }
    // Same size, 32-bit both ways, no pattern, no colour conversion: whole runs per row.
    if (dw == s.w && dh == s.h && !s.mirrorX && !s.mirrorY && !s.transparent && !s.monoToColour &&
        !s.colourToMono && s.copy.empty() && dt.bpp == 32 && s.t.bpp == 32 && !UsesPattern(code))
    {
        for (int y = y0; y < y1; ++y)
        {
            const int sy = s.y + (y - dy);
            if (sy < 0 || sy >= s.t.height)
                continue;
            // With effSimple set the clip box alone describes the clip. Otherwise each row looks
            // up its band, and a row without one is completely clipped away.
            const Region::Band* band = dc->effSimple ? nullptr : dc->effClip.BandAt(y);
            if (!dc->effSimple && !band)
                continue;
            auto run = [&](int a, int e)
            {
                // Columns whose source lies inside the source bitmap.
                a = std::max(a, dx - s.x);
                // With dx 100, s.x 10 and a source 64 wide, columns 90 up to but excluding 154 map
                // to source columns 0 to 63; the rest keep their destination pixels.
                e = std::min(e, dx - s.x + s.t.width);
                if (a >= e)
                    return;
                DWORD* d = dt.Row32(y) + a;
                const DWORD* src = s.t.Row32(sy) + (s.x + a - dx);
                const int n = e - a;
                switch (code)
                {
                case 0xCC:
                    // memcpy needs separate memory, which holds here because overlapping bitmaps
                    // filled s.copy and so never reach this path.
                    std::memcpy(d, src, static_cast<size_t>(n) * 4);
                    break;
                case 0x88:
                    for (int i = 0; i < n; ++i)
                        d[i] &= src[i];
                    break;
                case 0xEE:
                    for (int i = 0; i < n; ++i)
                        d[i] |= src[i];
                    break;
                case 0x66:
                    for (int i = 0; i < n; ++i)
                        d[i] ^= src[i];
                    break;
                default:
                    // The pattern argument can be 0 because this path is closed to codes that use
                    // one. The masks drop the unused top byte before the operands are combined.
                    for (int i = 0; i < n; ++i)
                        d[i] = Rop3(code, 0, src[i] & 0xFFFFFFu, d[i] & 0xFFFFFFu);
                    break;
                }
            };
            if (dc->effSimple)
                run(x0, x1);
            else
                for (size_t i = 0; i + 1 < band->xs.size(); i += 2)
                {
                    // xs holds start/end pairs of visible columns, end excluded, which is why the
                    // loop steps by 2.
                    const int a = std::max(x0, band->xs[i]), e = std::min(x1, band->xs[i + 1]);
                    if (a < e)
                        run(a, e);
                }
        }
        return;
    }
    Paint pat;
    const bool needP = UsesPattern(code);
    // If BrushPaint fails, as for a null brush, hasP is false and p stays 0 below, so the pattern
    // counts as black.
    const bool hasP = needP && BrushPaint(dc, dc->st.brush, R2_COPYPEN, pat);
    const bool fast32 = dt.bpp == 32 && !needP && !s.transparent;
    for (int y = y0; y < y1; ++y)
    {
        const int iy = y - dy;
        // Samples at the centre of the destination pixel. Growing 2 rows to 4 picks 0, 0, 1, 1;
        // shrinking 4 rows to 2 picks 1 and 3. The quotient stays below s.h because iy is below
        // dh, and the 64-bit product avoids overflow.
        int sy = static_cast<int>((static_cast<int64_t>(2 * iy + 1) * s.h) / (2 * static_cast<int64_t>(dh)));
        // Mirroring works on the row within the rectangle, so it must come before s.y is added.
        if (s.mirrorY)
            sy = s.h - 1 - sy;
        sy += s.y;
        if (sy < 0 || sy >= s.t.height)
            continue;
        const Region::Band* band = dc->effSimple ? nullptr : dc->effClip.BandAt(y);
        if (!dc->effSimple && !band)
            continue;
        auto run = [&](int a, int e)
        {
            // A null row pointer selects the general Get/Put path, needed for other depths, for
            // patterns and for transparent copies.
            DWORD* row = fast32 ? dt.Row32(y) : nullptr;
            for (int x = a; x < e; ++x)
            {
                const int ix = x - dx;
                // Same centre sampling as for rows, so equal widths map column to column: (2 * ix
                // + 1) * w / (2 * w) is ix.
                int sx = static_cast<int>((static_cast<int64_t>(2 * ix + 1) * s.w) /
                                          (2 * static_cast<int64_t>(dw)));
                if (s.mirrorX)
                    sx = s.w - 1 - sx;
                sx += s.x;
                if (sx < 0 || sx >= s.t.width)
                    continue;
                DWORD src = s.Read(sx, sy);
                // Must precede Convert: after conversion a key pixel could look like any other, or
                // another pixel could turn into the key.
                if (s.transparent && src == s.key)
                    continue;
                src = s.Convert(src);
                if (row)
                {
                    DWORD& d = row[x];
                    switch (code)
                    {
                    case 0xCC:
                        d = src;
                        break;
                    case 0x88:
                        d &= src;
                        break;
                    case 0xEE:
                        d |= src;
                        break;
                    case 0x66:
                        d ^= src;
                        break;
                    default:
                        d = Rop3(code, 0, src, d & 0xFFFFFFu);
                        break;
                    }
                    continue;
                }
                DWORD p = 0;
                if (hasP && !PaintColor(pat, x, y, p))
                    p = pat.bk; // hatch gaps in TRANSPARENT mode: the background colour
                dt.Put(x, y, Rop3(code, p, src, dt.Get(x, y)));
            }
        };
        if (dc->effSimple)
            run(x0, x1);
        else
            for (size_t i = 0; i + 1 < band->xs.size(); i += 2)
            {
                const int a = std::max(x0, band->xs[i]), e = std::min(x1, band->xs[i + 1]);
                if (a < e)
                    run(a, e);
            }
    }
}

} // namespace

namespace
{

// A source rectangle of a DC in logical units, normalised (negative sizes mirror).
bool SourceFromDC(HDC__* sdc, int xs, int ys, int ws, int hs, Source& s)
{
    s.t = TargetOf(sdc);
    if (!s.t.Valid())
        return false;
    // The position goes through the DC's coordinate mapping, while the sizes are only clamped.
    s.x = DevX(sdc, xs);
    s.y = DevY(sdc, ys);
    s.w = ClampDev(ws);
    s.h = ClampDev(hs);
    // A negative width extends leftwards: x 50 with width -20 becomes x 30, width 20, mirrored.
    // Transfer relies on sizes being positive.
    if (s.w < 0)
        s.x += s.w, s.w = -s.w, s.mirrorX = !s.mirrorX;
    if (s.h < 0)
        s.y += s.h, s.h = -s.h, s.mirrorY = !s.mirrorY;
    return true;
}

// The destination rectangle in device pixels, normalised; negative sizes mirror the source.
void DestRect(HDC__* dc, int& x, int& y, int& w, int& h, Source* s)
{
    // The arguments are in-out: logical values come in and device values replace them, so this
    // must run just once per call.
    x = DevX(dc, x);
    y = DevY(dc, y);
    w = ClampDev(w);
    h = ClampDev(h);
    if (w < 0)
    {
        x += w, w = -w;
        // Toggled rather than set, so a negative size on both source and destination cancels out
        // and the picture is not mirrored.
        if (s)
            s->mirrorX = !s->mirrorX;
    }
    if (h < 0)
    {
        y += h, h = -h;
        if (s)
            s->mirrorY = !s->mirrorY;
    }
}

} // namespace

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    const unsigned code = (rop >> 16) & 0xFF;
    // There is no source DC here, so a code that depends on one fails instead of drawing with an
    // invented source.
    if (UsesSource(code))
        return FALSE;
    Target t;
    // Having no target to draw on is reported as success; FALSE is kept for bad handles and bad
    // codes. The other drawing calls here follow the same rule.
    if (!Prepare(dc, t))
        return TRUE;
    DestRect(dc, x, y, width, height, nullptr);
    Paint paint;
    if (!UsesPattern(code) || !BrushPaint(dc, dc->st.brush, Rop2Of(code), paint))
    {
        // No pattern involved, or a null brush (whose pattern counts as black).
        paint = Paint();
        paint.color = 0;
    }
    // Set after the possible reset of paint, which would otherwise lose it. DSTINVERT, 0x55,
    // becomes 1 + 4 + 1 = 6, R2_NOT, where the black colour has no effect.
    paint.rop2 = Rop2Of(code);
    const int x1 = std::min<int>(x + width, dc->effBox.right),
              y1 = std::min<int>(y + height, dc->effBox.bottom);
    for (int row = std::max<int>(y, dc->effBox.top); row < y1; ++row)
        FillSpan(dc, t, row, x, x1, paint);
    return TRUE;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop)
{
    const unsigned code = (rop >> 16) & 0xFF;
    // Decided before the source handle is looked up, which is what lets callers pass a null source
    // DC for such codes.
    if (!UsesSource(code))
        return PatBlt(dest, x, y, width, height, rop);
    HDC__* dc = LookupDC(dest);
    HDC__* sdc = LookupDC(src);
    if (!dc || !sdc)
        return FALSE;
    Source s;
    if (!SourceFromDC(sdc, xSrc, ySrc, srcWidth, srcHeight, s))
        return FALSE;
    Target t;
    if (!Prepare(dc, t))
        return TRUE;
    DestRect(dc, x, y, width, height, &s);
    Convert(s, dc, t, sdc);
    Transfer(dc, t, x, y, width, height, s, code);
    return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop)
{
    // Unlike StretchBlt, a negative size here is an error, not a request to mirror.
    if (width < 0 || height < 0)
        return FALSE;
    return StretchBlt(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL TransparentImage(HDC dest, int x, int y, int width, int height, HANDLE src, int xSrc, int ySrc,
                      int srcWidth, int srcHeight, COLORREF transparent)
{
    HDC__* dc = LookupDC(dest);
    if (!dc)
        return FALSE;
    Source s;
    // The handle's kind is found by trial: first as a DC, then as a bitmap. sdc stays null in the
    // bitmap case, which the later Convert call accepts.
    HDC__* sdc = LookupDC(static_cast<HDC>(src));
    if (sdc)
    {
        if (!SourceFromDC(sdc, xSrc, ySrc, srcWidth, srcHeight, s))
            return FALSE;
    }
    else
    {
        BitmapObj* bm = Lookup<BitmapObj>(src);
        if (!bm)
            return FALSE;
        s.t = TargetOfBitmap(bm);
        // A bare bitmap has no origin to apply, so the coordinates are its own pixels.
        s.x = ClampDev(xSrc), s.y = ClampDev(ySrc), s.w = ClampDev(srcWidth), s.h = ClampDev(srcHeight);
        if (s.w < 0)
            s.x += s.w, s.w = -s.w, s.mirrorX = true;
        if (s.h < 0)
            s.y += s.h, s.h = -s.h, s.mirrorY = true;
    }
    Target t;
    if (!Prepare(dc, t))
        return TRUE;
    DestRect(dc, x, y, width, height, &s);
    Convert(s, dc, t, sdc);
    s.transparent = true;
    // A monochrome source has just two pixel values, so any key other than black selects its 1
    // bits.
    s.key = s.t.monoDdb ? (ToPx(transparent) == 0 ? 0 : 0xFFFFFFu) : ToPx(PlainCr(transparent));
    Transfer(dc, t, x, y, width, height, s, 0xCC);
    return TRUE;
}

BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, UINT transparent)
{
    return TransparentImage(dest, x, y, width, height, src, xSrc, ySrc, srcWidth, srcHeight, transparent);
}

BOOL MaskBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, HBITMAP mask,
             int xMask, int yMask, DWORD rop)
{
    // The rop carries two ternary codes: bits 16..23 apply where the mask bit is 1, bits 24..31
    // where it is 0. With 0xAACC0020 the 1 bits copy the source (0xCC) and the 0 bits keep the
    // destination (0xAA).
    const unsigned fore = (rop >> 16) & 0xFF, back = (rop >> 24) & 0xFF;
    BitmapObj* m = Lookup<BitmapObj>(mask);
    // Tests the handle, not the lookup result: a null mask means a plain BitBlt, while a stale or
    // foreign handle falls through and fails below.
    if (!mask)
        return BitBlt(dest, x, y, width, height, src, xSrc, ySrc, fore << 16);
    HDC__* dc = LookupDC(dest);
    HDC__* sdc = LookupDC(src);
    if (!dc || !m || m->bpp != 1 || width < 0 || height < 0)
        return FALSE;
    Source s;
    const bool haveSrc = sdc && SourceFromDC(sdc, xSrc, ySrc, width, height, s);
    // A missing source is an error only if one of the two codes reads it.
    if ((UsesSource(fore) || UsesSource(back)) && !haveSrc)
        return FALSE;
    Target t;
    if (!Prepare(dc, t))
        return TRUE;
    if (haveSrc)
        Convert(s, dc, t, sdc);
    const Target mt = TargetOfBitmap(m);
    Paint pat;
    const bool hasP = BrushPaint(dc, dc->st.brush, R2_COPYPEN, pat);
    const int dx = DevX(dc, x), dy = DevY(dc, y);
    width = ClampDev(width), height = ClampDev(height);
    // Only the part inside the clip box is walked.
    const int i0 = std::max(0, dc->effBox.left - dx), i1 = std::min(width, dc->effBox.right - dx);
    const int j0 = std::max(0, dc->effBox.top - dy), j1 = std::min(height, dc->effBox.bottom - dy);
    for (int j = j0; j < j1; ++j)
        for (int i = i0; i < i1; ++i)
        {
            const int px = dx + i, py = dy + j;
            // The clip box only bounds the clip region, so each pixel inside it still needs its
            // own test.
            if (!Visible(dc, px, py))
                continue;
            const int mx = xMask + i, my = yMask + j;
            // Positions outside the mask bitmap count as 0 bits and therefore take the background
            // code.
            const bool bit = mx >= 0 && my >= 0 && mx < mt.width && my < mt.height && mt.Get(mx, my) != 0;
            const unsigned code = bit ? fore : back;
            DWORD sp = 0;
            // Checked per pixel, so a position outside the source is skipped only if the code
            // chosen there needs the source.
            if (UsesSource(code))
            {
                const int sx = s.x + i, sy = s.y + j;
                if (sx < 0 || sy < 0 || sx >= s.t.width || sy >= s.t.height)
                    continue;
                sp = s.Convert(s.t.Get(sx, sy));
            }
            DWORD p = 0;
            if (hasP && !PaintColor(pat, px, py, p))
                p = pat.bk;
            t.Put(px, py, Rop3(code, p, sp, t.Get(px, py)));
        }
    return TRUE;
}

namespace
{

// A DIB given as header and bits, as a source rectangle: ySrc counts from the bottom of a
// bottom-up image and from the top of a top-down one.
bool SourceFromDib(const BITMAPINFO* bmi, const void* bits, UINT usage, int xs, int ys, int ws, int hs,
                   BitmapObj& view, Source& s)
{
    // The caller owns view and must keep it alive while s is in use, since s.t is built from it.
    if (!bits || !ReadPackedDib(bmi, bits, usage, view))
        return false;
    s.t = TargetOfBitmap(&view);
    xs = ClampDev(xs), ys = ClampDev(ys), ws = ClampDev(ws), hs = ClampDev(hs);
    s.w = ws < 0 ? -ws : ws;
    s.h = hs < 0 ? -hs : hs;
    s.mirrorX = ws < 0;
    s.mirrorY = hs < 0;
    s.x = ws < 0 ? xs + ws : xs;
    const int y = hs < 0 ? ys + hs : ys;
    // Turns a bottom-up row number into one counted from the top: in an image 100 high, ySrc 10
    // with 20 rows starts at 100 - 10 - 20 = 70.
    s.y = view.topDown ? y : view.height - y - s.h;
    return true;
}

} // namespace

int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* bmi, UINT usage, DWORD rop)
{
    HDC__* dc = LookupDC(hdc);
    BitmapObj view;
    Source s;
    if (!dc || !SourceFromDib(bmi, bits, usage, xSrc, ySrc, srcWidth, srcHeight, view, s))
        return 0;
    Target t;
    // The result is the number of source rows, whatever the destination height, and it is the same
    // when there is nothing to draw on.
    if (!Prepare(dc, t))
        return s.h;
    DestRect(dc, xDest, yDest, destWidth, destHeight, &s);
    Transfer(dc, t, xDest, yDest, destWidth, destHeight, s, (rop >> 16) & 0xFF);
    return s.h;
}

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage)
{
    // Width and height are unsigned, so a negative value passed by a caller arrives as a huge one
    // and is refused here, before the casts to int.
    if (!bmi || width > 0x8000 || height > 0x8000)
        return 0;
    const LONG fullHeight = bmi->bmiHeader.biHeight < 0 ? -bmi->bmiHeader.biHeight : bmi->bmiHeader.biHeight;
    if (startScan != 0 || lines < static_cast<UINT>(fullHeight))
    {
        // Part of a bottom-up image: the bits hold scan lines startScan .. startScan + lines - 1
        // counted from the bottom; shift the source rectangle into them.
        if (bmi->bmiHeader.biHeight < 0 || lines == 0)
            return 0;
        std::vector<BYTE> info(bmi->bmiHeader.biSize + 256 * sizeof(RGBQUAD) + 12);
        std::memcpy(info.data(), bmi,
                    std::min<size_t>(info.size(), bmi->bmiHeader.biSize + 256 * sizeof(RGBQUAD)));
        auto* part = reinterpret_cast<BITMAPINFO*>(info.data());
        // The height is changed in a private copy of the header, so the caller's stays intact. The
        // band then reads as a complete image: with startScan 40, ySrc 50 becomes row 10 of it.
        part->bmiHeader.biHeight = static_cast<LONG>(lines);
        return StretchDIBits(hdc, xDest, yDest, static_cast<int>(width), static_cast<int>(height), xSrc,
                             ySrc - static_cast<int>(startScan), static_cast<int>(width),
                             static_cast<int>(height), bits, part, usage, SRCCOPY)
                   ? static_cast<int>(lines)
                   : 0;
    }
    return StretchDIBits(hdc, xDest, yDest, static_cast<int>(width), static_cast<int>(height), xSrc, ySrc,
                         static_cast<int>(width), static_cast<int>(height), bits, bmi, usage, SRCCOPY)
               ? static_cast<int>(lines)
               : 0;
}

// ---- Icons --------------------------------------------------------------------------------------

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flickerFree,
                UINT flags)
{
    (void)step;
    (void)flickerFree;
    HDC__* dc = LookupDC(hdc);
    IconObj* ic = LookupIcon(icon);
    if (!dc || !ic)
        return FALSE;
    Target t;
    if (!Prepare(dc, t))
        return TRUE;
    // A size of zero or less means the icon's own size, so icons are never mirrored.
    if (width <= 0)
        width = ic->width;
    if (height <= 0)
        height = ic->height;
    if ((flags & DI_NORMAL) == 0)
        flags |= DI_NORMAL;
    x = DevX(dc, x);
    y = DevY(dc, y);
    auto part = [&](BitmapObj* b, int top, unsigned code)
    {
        Source s;
        s.t = TargetOfBitmap(b);
        s.x = 0, s.y = top, s.w = ic->width, s.h = ic->height;
        // Fixed black and white replace the DC's text and background colours, because the mask has
        // to act as exact all-zero or all-one bits in the AND and XOR steps.
        if (s.t.monoDdb && !t.monoDdb)
            s.monoToColour = true, s.fg = 0, s.bk = 0xFFFFFFu;
        Transfer(dc, t, x, y, width, height, s, code);
    };
    const bool both = (flags & DI_NORMAL) == DI_NORMAL;
    // The mask must be drawn first: AND with 0 clears a pixel to black and AND with 1 keeps it.
    // The XOR that follows then puts the image colour on the cleared pixels, and leaves kept ones
    // unchanged where the image is black.
    if (flags & DI_MASK)
        part(ic->mask, 0, 0x88);
    if (flags & DI_IMAGE)
    {
        // Without a colour bitmap the mask bitmap holds two images stacked, the AND part on top
        // and the image part starting at row ic->height. Drawn without the mask step, the image is
        // copied, since XOR would mix it with the old pixels.
        if (ic->colour)
            part(ic->colour, 0, both ? 0x66 : 0xCC);
        else
            part(ic->mask, ic->height, both ? 0x66 : 0xCC);
    }
    return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon)
{
    return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}
