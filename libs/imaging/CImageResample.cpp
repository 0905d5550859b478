// CImage: device bitmaps for images and the resampling of image windows into them.
#include "imaging/CImage.h"

#include "core/Sync.h"
#include "ui/Gdi.h"
#include "ui/Wnd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// Rounds half away from zero.
double RoundHalfAway(double v)
{
    // Works on the magnitude for negative values: -2.5 becomes -floor(3.0) = -3, where floor(-2.5
    // + 0.5) would give -2.
    return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}

// The bits of a DIB section and its geometry; false for anything else.
struct DibView
{
    BYTE* bits = nullptr;
    long stride = 0;
    long width = 0;
    long height = 0;
    int bpp = 0;
};

bool ViewOf(HBITMAP bitmap, DibView& v)
{
    DIBSECTION ds{};
    // For a bitmap that is not a DIB section GetObject fills only the BITMAP part and leaves
    // bmBits null, so such a bitmap is refused here.
    if (!bitmap || ::GetObjectW(bitmap, sizeof(DIBSECTION), &ds) < static_cast<int>(sizeof(BITMAP)) ||
        !ds.dsBm.bmBits)
        return false;
    v.bits = static_cast<BYTE*>(ds.dsBm.bmBits);
    v.stride = ds.dsBm.bmWidthBytes;
    v.width = ds.dsBm.bmWidth;
    // Only the magnitude is kept, not the row direction. The readers take the first row in memory
    // as the top one, which holds for bitmaps from CreateDIB.
    v.height = std::labs(ds.dsBm.bmHeight);
    v.bpp = ds.dsBm.bmBitsPixel;
    return v.stride > 0 && v.width > 0 && v.height > 0;
}

// Writes pixel value `value` (1 or 4 bits) at column j of a destination row.
inline void PutSmall(BYTE* row, unsigned j, unsigned bits, unsigned value)
{
    if (bits == 4)
    {
        BYTE& b = row[j / 2];
        // Even columns sit in the high half of the byte and odd ones in the low half. The other
        // half is kept, as it belongs to the neighbouring pixel.
        b = (j & 1) ? static_cast<BYTE>((b & 0xF0) | (value & 0x0F)) : static_cast<BYTE>((b & 0x0F) | (value << 4));
    }
    else
    {
        BYTE& b = row[j / 8];
        // The leftmost pixel is the highest bit: column 10 is in byte 1 with mask 0x80 >> 2 =
        // 0x20.
        const BYTE mask = static_cast<BYTE>(0x80u >> (j & 7));
        b = value ? static_cast<BYTE>(b | mask) : static_cast<BYTE>(b & ~mask);
    }
}

inline unsigned GetSmall(const BYTE* row, unsigned long c, unsigned bits)
{
    if (bits == 4)
        return (c & 1) ? (row[c / 2] & 0x0F) : (row[c / 2] >> 4);
    // Mirrors PutSmall: column 10 is bit 7 - 2 = 5 of byte 1.
    return (row[c / 8] >> (7 - (c & 7))) & 1;
}

// The bitmap rectangle and image window of a read, checked: the window lies in the image (its far
// edges rounded half away from zero), the rectangle in a bitmap of the image's depth. dest is the
// first byte of the rectangle's top row, span the bytes of one of its rows, sx and sy the steps.
struct ReadTarget
{
    BYTE* dest = nullptr;
    long stride = 0;
    std::uint64_t span = 0;
    double sx = 0.0, sy = 0.0;
    std::vector<BYTE> buffer;
};

// Shared gate of both read paths. Once it returns true, the rows written through t.dest and
// t.stride stay inside the bitmap for NR rows of t.span bytes. On false, t may be partly filled
// and must not be used.
bool PrepareRead(HBITMAP bitmap, unsigned long bits, unsigned long columns, unsigned long rows,
                 unsigned long lineBytes, unsigned R0, unsigned C0, unsigned NR, unsigned NC, double y0, double x0,
                 double h, double w, double sx, double sy, double minimum, ReadTarget& t)
{
    // The comparisons are written as negations so that a NaN, which fails any ordered comparison,
    // is refused as well.
    if (!(h >= minimum) || !(w >= minimum) || !(h > 0.0) || !(w > 0.0) || !(x0 >= 0.0) || !(y0 >= 0.0) ||
        RoundHalfAway(x0 + w) > static_cast<double>(columns) || RoundHalfAway(y0 + h) > static_cast<double>(rows) ||
        NR == 0 || NC == 0)
        return false;
    DibView v;
    // Images deeper than 24 bits are shown through 24-bit bitmaps, the same rule as in
    // GetBITMAPINFO and CreateDIB.
    const unsigned long dibBits = bits >= 24 ? 24 : bits;
    // The sums are formed in 64 bits; in 32 bits a huge R0 plus NR could wrap round and pass the
    // test.
    if (!ViewOf(bitmap, v) || static_cast<unsigned long>(v.bpp) != dibBits ||
        static_cast<std::uint64_t>(R0) + NR > static_cast<std::uint64_t>(v.height) ||
        static_cast<std::uint64_t>(C0) + NC > static_cast<std::uint64_t>(v.width))
        return false;
    // Small depths start at the next whole byte, as the bitmap rows of such images are addressed.
    const std::uint64_t startByte = (static_cast<std::uint64_t>(C0) * dibBits + 7) / 8;
    // Rounded up to whole bytes: 10 pixels take 2 bytes at 1 bit and 30 bytes at 24 bits.
    t.span = (static_cast<std::uint64_t>(NC) * dibBits + 7) / 8;
    // Needed although the columns fit, because the start was rounded up: at 1 bit in a 32-pixel
    // row of 4 bytes, column 25 starts at byte 4 and one more byte would lie outside.
    if (startByte + t.span > static_cast<std::uint64_t>(v.stride))
        return false;
    t.dest = v.bits + static_cast<std::uint64_t>(v.stride) * R0 + startByte;
    t.stride = v.stride;
    // A step of 0 asks for the window to be fitted to the rectangle: 100 source columns over 50
    // bitmap columns give a step of 2.
    t.sx = sx == 0.0 ? w / NC : sx;
    t.sy = sy == 0.0 ? h / NR : sy;
    try
    {
        // Holds the larger of a whole source line and one bitmap span. Running out of memory ends
        // the read with false instead of an exception.
        t.buffer.resize(std::max<std::uint64_t>(lineBytes, t.span));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}
} // namespace

bool CImage::CheckCancelled()
{
    // A row of the read: where a test holds a worker's pass.
    if (m_pPassOwner)
        m_pPassOwner->Checkpoint(kPassMiddle);
    // A timeout of 0 only polls the event and never blocks the read. Without an event the read
    // cannot be cancelled.
    if (m_hCancelEvent && ::WaitForSingleObject(static_cast<HANDLE>(m_hCancelEvent), 0) == WAIT_OBJECT_0)
    {
        // A cancelled read and a failed one both return false; this flag is what tells them apart.
        m_bTerminated = true;
        return true;
    }
    return false;
}

// Builds the header and, up to 8 bits, the colour table behind it in one block that the caller
// releases with free. Returns null for a depth or colour model that has no bitmap form here.
BITMAPINFO* CImage::GetBITMAPINFO(unsigned rows, unsigned columns)
{
    const unsigned long bits = GetBitsPerPixel();
    PHOTOMETRIC_INTERPRETATION pi = GetPhotometricInterpretation();
    // From 24 bits on the bitmap is plain RGB whatever the image reports, so no colour table is
    // looked for.
    if (bits >= 24)
        pi = PHOTOMETRIC_RGB_COLOR;
    RGBQUAD* table = nullptr;
    int entries = 0;
    int bitCount = static_cast<int>(bits);
    switch (pi)
    {
    case PHOTOMETRIC_MIN_IS_WHITE:
    case PHOTOMETRIC_MIN_IS_BLACK:
        if (bits > 8)
            return nullptr;
        // One entry for each possible value: 2 at 1 bit, 16 at 4 bits and 256 at 8 bits.
        entries = 1 << bits;
        table = CreateGrayScaleColorTable(entries, pi == PHOTOMETRIC_MIN_IS_WHITE);
        if (!table)
            return nullptr;
        break;
    case PHOTOMETRIC_RGB_COLOR:
        bitCount = 24;
        break;
    case PHOTOMETRIC_PALETTE_COLOR:
        if (bits > 8)
            return nullptr;
        // The image's map may hold more colours than its depth can address; a 4-bit bitmap takes
        // at most 16.
        entries = std::min(GetColorMapNumColors(), 1 << bits);
        table = CreateColorPallete();
        if (!table)
            return nullptr;
        break;
    default:
        return nullptr;
    }
    // Room for at least one entry keeps the block as large as a BITMAPINFO when there is no table.
    // The zero fill also covers the header fields not set below.
    auto* info = static_cast<BITMAPINFO*>(
        std::calloc(1, sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * static_cast<size_t>(std::max(entries, 1))));
    if (!info)
    {
        std::free(table);
        return nullptr;
    }
    BITMAPINFOHEADER& h = info->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = static_cast<LONG>(columns);
    // A negative height makes the bitmap top-down, so its first row in memory is the top row.
    // PrepareRead and the row loops depend on this when they step forward by the stride.
    h.biHeight = -static_cast<LONG>(rows);
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bitCount);
    h.biCompression = BI_RGB;
    h.biClrUsed = static_cast<DWORD>(entries);
    h.biClrImportant = static_cast<DWORD>(entries);
    if (table)
        std::memcpy(info->bmiColors, table, sizeof(RGBQUAD) * static_cast<size_t>(entries));
    std::free(table);
    return info;
}

// The caller owns the returned bitmap and releases it with DeleteObject. With align it may be
// wider than asked, so callers must draw only the columns they wanted, as Preview does.
HBITMAP CImage::CreateDIB(HDC dc, unsigned rows, unsigned columns, bool align)
{
    if (rows == 0 || columns == 0)
        return nullptr;
    if (align)
    {
        const unsigned long bits = GetBitsPerPixel() >= 24 ? 24 : GetBitsPerPixel();
        if (bits == 0)
            return nullptr;
        // Widens the row until it fills whole 32-bit words: 30 columns at 24 bits are 720 bits,
        // and the next width that divides evenly is 32 columns with 768 bits.
        while ((static_cast<std::uint64_t>(columns) * bits) % 32 != 0)
            ++columns;
    }
    BITMAPINFO* info = GetBITMAPINFO(rows, columns);
    if (!info)
        return nullptr;
    void* bits = nullptr;
    // The address of the pixels is not kept; ViewOf gets it back from the handle. The header is no
    // longer needed after this call and is freed.
    HBITMAP bitmap = ::CreateDIBSection(dc, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::free(info);
    return bitmap;
}

HBITMAP CImage::CreateMemMappedDIB(HDC dc, HANDLE& mapping, unsigned rows, unsigned columns, bool align)
{
    // No file mapping is made: the handle comes back null and the bitmap is an ordinary one from
    // CreateDIB.
    mapping = nullptr;
    return CreateDIB(dc, rows, columns, align);
}

bool CImage::ReadRectToDIB(HBITMAP bitmap, unsigned R0, unsigned C0, unsigned NR, unsigned NC, unsigned y0,
                           unsigned x0, unsigned h, unsigned w, void* cancelEvent)
{
    // Steps of 0 let PrepareRead derive them from the window and the rectangle.
    return ReadRectToDIB(bitmap, R0, C0, NR, NC, static_cast<double>(y0), static_cast<double>(x0),
                         static_cast<double>(h), static_cast<double>(w), 0.0, 0.0, cancelEvent);
}

bool CImage::ReadRectToDIB(HBITMAP bitmap, unsigned R0, unsigned C0, unsigned NR, unsigned NC, double y0,
                           double x0, double h, double w, double sx, double sy, void* cancelEvent)
{
    CheckPassUse(m_pPassOwner.get(), "an image's decoder and caches");
    // Set before either path starts, since CheckCancelled reads the event on every row, and a flag
    // left from an earlier cancelled read would be taken for this one's.
    m_hCancelEvent = cancelEvent;
    m_bTerminated = false;
    const unsigned long bits = GetBitsPerPixel();
    // Images of 1 and 4 bits stay on the path below even with pixel access, because ReadRectToDIB2
    // has no code for packed pixels.
    if (HasPixelAccess() && bits >= 8)
        return ReadRectToDIB2(bitmap, R0, C0, NR, NC, y0, x0, h, w, sx, sy);

    // The nearest-row path: whole rows through the row read.
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return false;
    ReadTarget t;
    // The minimum of 1.0 asks for a window of at least one source pixel each way; ReadRectToDIB2
    // passes 0.0 and so accepts smaller ones.
    if (!PrepareRead(bitmap, bits, GetNumColumns(), GetNumRows(), GetLineSizeInBytes(), R0, C0, NR, NC, y0, x0, h, w,
                     sx, sy, 1.0, t))
        return false;
    sx = t.sx;
    sy = t.sy;
    BYTE* dest = t.dest;
    const std::uint64_t spanBytes = t.span;
    std::vector<BYTE>& buffer = t.buffer;
    const double rows = static_cast<double>(GetNumRows());
    const auto table = TableSnapshot();
    const unsigned long lastCol = GetNumColumns() - 1;
    // Source column of every bitmap column.
    std::vector<std::uint32_t> columnMap(NC);
    {
        // The columns are the same for each row, so they are worked out once. From x0 = 10 with a
        // step of 2.5 they are 10, 12, 15 and 17. The cap at the last column catches a sum that
        // ends past the edge.
        double x = x0;
        for (unsigned j = 0; j < NC; ++j, x += sx)
            columnMap[j] = static_cast<std::uint32_t>(std::min(static_cast<unsigned long>(x), lastCol));
    }
    bool result = false;
    long long previous = -1;
    BYTE* previousRow = nullptr;
    for (unsigned i = 0; i < NR; ++i, dest += t.stride)
    {
        if (CheckCancelled())
            return false;
        const double srcRow = std::trunc(y0 + i * sy);
        // The far edge may round to just past the image. The bitmap rows from here on are left as
        // they are.
        if (srcRow >= rows)
            break;
        const long long r = static_cast<long long>(srcRow);
        // When enlarging, several bitmap rows show one source row: with sy = 0.25 four rows share
        // it. The finished bitmap row is copied, which saves reading and converting it again.
        if (r == previous && previousRow)
        {
            std::memcpy(dest, previousRow, spanBytes);
            continue;
        }
        result = ReadLine(static_cast<std::uint32_t>(r), buffer.data());
        if (!result)
            break;
        previous = r;
        previousRow = dest;
        for (unsigned j = 0; j < NC; ++j)
        {
            const unsigned long c = columnMap[j];
            switch (bits)
            {
            case 24:
                // ReadLine delivers red first while a 24-bit bitmap stores blue first, so the
                // outer bytes change places.
                dest[3 * j] = buffer[3 * c + 2];
                dest[3 * j + 1] = buffer[3 * c + 1];
                dest[3 * j + 2] = buffer[3 * c];
                break;
            case 8:
                // The table was fetched once before the loop; a value it does not cover goes
                // through TranslatePixelValue.
                dest[j] = table && buffer[c] < table->size() ? (*table)[buffer[c]] : TranslatePixelValue(buffer[c]);
                break;
            default:
                PutSmall(dest, j, static_cast<unsigned>(bits), GetSmall(buffer.data(), c, static_cast<unsigned>(bits)));
                break;
            }
        }
    }
    return result;
}

// Fills each bitmap row in one of three ways: a view renderer reduces the window straight into the
// bitmap, or it delivers the window unreduced for enlarging, or ReadLine delivers part of a source
// row, possibly thinned out. The last two go through columnMap. Called from ReadRectToDIB, which
// has set up the cancel state.
bool CImage::ReadRectToDIB2(HBITMAP bitmap, unsigned R0, unsigned C0, unsigned NR, unsigned NC, double y0,
                            double x0, double h, double w, double sx, double sy)
{
    const unsigned long bits = GetBitsPerPixel();
    const double cols = static_cast<double>(GetNumColumns());
    const double rows = static_cast<double>(GetNumRows());
    ReadTarget t;
    if (!PrepareRead(bitmap, bits, GetNumColumns(), GetNumRows(), GetLineSizeInBytes(), R0, C0, NR, NC, y0, x0, h, w,
                     sx, sy, 0.0, t))
        return false;
    sx = t.sx;
    sy = t.sy;
    BYTE* dest = t.dest;
    const std::uint64_t spanBytes = t.span;
    std::vector<BYTE>& buffer = t.buffer;
    const auto table = TableSnapshot();
    const std::uint32_t c0 = static_cast<std::uint32_t>(x0);
    const double colsLeft = cols - c0;
    // Counts every source column the window touches: x0 = 10.4 and w = 5.2 reach from 10 to 16, so
    // n is 6. The cap is needed because PrepareRead accepts a far edge slightly beyond the last
    // column, which ceil would count as a further one.
    const std::uint32_t n =
        static_cast<std::uint32_t>(std::min(std::ceil(x0 + w) - std::floor(x0), colsLeft));
    const bool renderer = HasViewRenderer();
    // True only if the window is no larger than the rectangle in both directions, so that nothing
    // has to be reduced.
    const bool renderFits = h <= NR && w <= NC;
    std::vector<std::uint32_t> columnMap(NC);
    int mapStep = 0;
    bool result = false;
    long long previous = -1;
    BYTE* previousRow = nullptr;
    for (unsigned i = 0; i < NR; ++i, dest += t.stride)
    {
        if (CheckCancelled())
            return false;
        if (renderer && !renderFits)
        {
            // The renderer writes the bitmap row itself, reduced to NR x NC.
            result = ReadViewLine(i, static_cast<std::uint32_t>(y0), static_cast<std::uint32_t>(x0),
                                  static_cast<std::uint32_t>(h), static_cast<std::uint32_t>(w), NR, NC, dest);
            if (!result)
                break;
            continue;
        }
        const double srcRow = std::trunc(y0 + i * sy);
        if (srcRow >= rows)
            break;
        const long long r = static_cast<long long>(srcRow);
        if (r == previous && previousRow)
        {
            std::memcpy(dest, previousRow, spanBytes);
            continue;
        }
        int outStep = 1;
        if (renderer)
        {
            // The renderer counts lines from the top of the window. With y0 = 10.6 the first
            // source row is 10 and the difference -0.6, which must become 0 before the unsigned
            // conversion.
            const std::uint32_t line = static_cast<std::uint32_t>(srcRow - y0 < 0 ? 0 : srcRow - y0);
            result = ReadViewLine(line, static_cast<std::uint32_t>(y0), static_cast<std::uint32_t>(x0),
                                  static_cast<std::uint32_t>(h), static_cast<std::uint32_t>(w),
                                  static_cast<std::uint32_t>(h), static_cast<std::uint32_t>(w), buffer.data());
            if (!result)
                break;
        }
        else
        {
            // The reader may return a reduced line and reports through outStep how many source
            // columns one buffer pixel stands for.
            result = ReadLine(static_cast<std::uint32_t>(r), c0, n, sx, outStep, buffer.data());
            // A row that cannot be read is passed over and its bitmap row left untouched; a
            // failing renderer ends the loop instead.
            if (!result)
                continue;
        }
        // outStep is a divisor below, so it must be at least 1.
        if (outStep < 1)
            outStep = 1;
        // Remembered only after a successful read, so that a row that failed is never copied as a
        // repeat.
        previous = r;
        previousRow = dest;
        // Buffer pixel of every bitmap column, worked out once per reduction of the reader.
        if (outStep != mapStep)
        {
            const std::uint32_t limit = renderer ? static_cast<std::uint32_t>(w) : n;
            double x = x0;
            for (unsigned j = 0; j < NC; ++j, x += sx)
            {
                // Buffer position relative to the first column read: source column 18 with c0 = 10
                // and outStep = 2 is buffer pixel 4. As mapStep starts at 0, the first row read
                // always builds the map.
                std::uint32_t k = (static_cast<std::uint32_t>(x) - c0) / static_cast<std::uint32_t>(outStep);
                columnMap[j] = k >= limit ? (limit ? limit - 1 : 0) : k;
            }
            mapStep = outStep;
        }
        const std::uint32_t* map = columnMap.data();
        const BYTE* src = buffer.data();
        if (bits == 8)
        {
            if (table && table->size() == 256)
            {
                // With all 256 entries present any byte is a valid index, so the loop needs no
                // range test for each pixel.
                const std::uint8_t* t = table->data();
                for (unsigned j = 0; j < NC; ++j)
                    dest[j] = t[src[map[j]]];
            }
            else
                for (unsigned j = 0; j < NC; ++j)
                    dest[j] = TranslatePixelValue(src[map[j]]);
        }
        else if (bits >= 24 && renderer)
        {
            // The renderer's pixels are already in the bitmap's byte order and are copied
            // unswapped, unlike those of ReadLine below.
            for (unsigned j = 0; j < NC; ++j)
                std::memcpy(dest + 3 * j, src + 3 * map[j], 3);
        }
        else if (bits == 24)
        {
            BYTE* d = dest;
            for (unsigned j = 0; j < NC; ++j, d += 3)
            {
                const BYTE* p = src + 3 * static_cast<size_t>(map[j]);
                d[0] = p[2];
                d[1] = p[1];
                d[2] = p[0];
            }
        }
    }
    return result;
}

// Draws the image with its point (row, column) at (left, top) of the window. Zoom is the number of
// image pixels per screen pixel, so 2 shows the image at half size.
void CImage::Preview(CWnd& window, int top, int left, double row, double column, double zoom)
{
    // Zoom is a divisor further down, so zero, negative and tiny values are refused.
    if (zoom < 1e-8)
        return;
    RECT client{};
    window.GetClientRect(&client);
    if (top > client.bottom || left > client.right)
        return;
    if (top < 0)
    {
        // The part above the window is skipped in the image too: top = -20 at zoom 2 moves the
        // start 40 rows down.
        row += -top * zoom;
        top = 0;
    }
    if (left < 0)
    {
        column += -left * zoom;
        left = 0;
    }
    int rows = client.bottom - top;
    int columns = client.right - left;
    double h = rows * zoom, w = columns * zoom;
    const double width = static_cast<double>(GetNumColumns());
    const double height = static_cast<double>(GetNumRows());
    // Trims the view at the image's right edge: for width 1000, column 900, zoom 2 and 100 screen
    // columns, w drops from 200 to 100 and columns to 50.
    if (std::trunc(column + w) > width)
    {
        w = width - column;
        columns = static_cast<int>(w / zoom);
    }
    if (std::trunc(row + h) > height)
    {
        h = height - row;
        rows = static_cast<int>(h / zoom);
    }
    // Also catches a start beyond the image, where the trimmed size is zero or negative.
    if (rows <= 0 || columns <= 0)
        return;
    CDC* dc = window.GetDC();
    if (!dc)
        return;
    CDC memory;
    if (memory.CreateCompatibleDC(dc))
    {
        HBITMAP bitmap = CreateDIB(dc->GetSafeHdc(), static_cast<unsigned>(rows), static_cast<unsigned>(columns), true);
        if (bitmap)
        {
            HGDIOBJ old = memory.SelectObject(static_cast<HGDIOBJ>(bitmap));
            if (h > 2.0 && w > 2.0 && rows >= 3 && columns >= 3)
                ReadRectToDIB(bitmap, 0, 0, static_cast<unsigned>(rows), static_cast<unsigned>(columns), row, column,
                              h, w, 0.0, 0.0, nullptr);
            dc->BitBlt(left, top, columns, rows, &memory, 0, 0, SRCCOPY);
            // The bitmap has to leave the device context first, because GDI does not delete one
            // that is still selected.
            memory.SelectObject(old);
            ::DeleteObject(bitmap);
        }
        memory.DeleteDC();
    }
    window.ReleaseDC(dc);
}

// Bilinear mix of four neighbours. line0 must be the row at floor(y) and line1 the one below it;
// the caller supplies both. For pixels that are not 3 bytes only c0 is written.
bool CImage::InterpolatePixel(double x, double y, BYTE* line0, BYTE* line1, unsigned long bytesPerPixel, int& c0,
                              int& c1, int& c2)
{
    const double ix = std::floor(x);
    const unsigned long i0 = static_cast<unsigned long>(ix) * bytesPerPixel;
    // On a whole column the right neighbour has no weight, so the left one is used twice and
    // nothing is read past the last column.
    const unsigned long i1 = x == ix ? i0 : i0 + bytesPerPixel;
    const double fx = x - ix;
    const double fy = y - std::floor(y);
    const int components = bytesPerPixel == 3 ? 3 : 1;
    int* out[3] = {&c0, &c1, &c2};
    for (int k = 0; k < components; ++k)
    {
        // With 10 and 20 above, 30 and 30 below, fx = 0.25 and fy = 0.5, top is 12.5, bottom 30
        // and the result 21.25, rounded to 21.
        const double top = line0[i0 + k] + fx * (line0[i1 + k] - line0[i0 + k]);
        const double bottom = line1[i0 + k] + fx * (line1[i1 + k] - line1[i0 + k]);
        *out[k] = static_cast<int>(RoundHalfAway(top + fy * (bottom - top)));
    }
    return true;
}

double CImage::GetCubicInterpolationFactor(double t)
{
    // Cubic convolution weight for a distance t that must not be negative. It is 1 at 0 and 0 at 1
    // and 2, so whole positions return the pixel itself. Halfway between pixels the weights are
    // 0.5625 at 0.5 and -0.0625 at 1.5, and the four add up to 1.
    if (t < 1.0)
        return 1.5 * t * t * t - 2.5 * t * t + 1.0;
    if (t <= 2.0)
        return -0.5 * t * t * t + 2.5 * t * t - 4.0 * t + 2.0;
    return 0.0;
}

// The four lines are the rows floor(y) - 1 to floor(y) + 2. Only columns are clamped here, so at
// the top and bottom edges the caller must supply valid lines itself.
bool CImage::CubicInterpolatePixel(double x, double y, BYTE* line0, BYTE* line1, BYTE* line2, BYTE* line3,
                                   unsigned long bytesPerPixel, unsigned long width, int& c0, int& c1, int& c2)
{
    const long ix = static_cast<long>(std::floor(x));
    const long iy = static_cast<long>(std::floor(y));
    BYTE* lines[4] = {line0, line1, line2, line3};
    const int components = bytesPerPixel == 3 ? 3 : 1;
    double sums[3] = {0, 0, 0};
    for (int k = 0; k < 4; ++k)
    {
        long column = ix - 1 + k;
        const double wx = GetCubicInterpolationFactor(std::fabs(column - x));
        // Clamped only after the weight was taken from the true distance. Weighing the clamped
        // column would change the weights at the edges so that they no longer add up to 1.
        column = std::clamp(column, 0L, static_cast<long>(width) - 1);
        for (int m = 0; m < 4; ++m)
        {
            const double wy = GetCubicInterpolationFactor(std::fabs(static_cast<double>(iy - 1 + m) - y));
            const BYTE* p = lines[m] + static_cast<unsigned long>(column) * bytesPerPixel;
            for (int c = 0; c < components; ++c)
                sums[c] += p[c] * wx * wy;
        }
    }
    // A sum below 0 (the kernel's negative lobes) comes back as 0.
    int* out[3] = {&c0, &c1, &c2};
    for (int c = 0; c < components; ++c)
        *out[c] = static_cast<int>(std::max(0.0, RoundHalfAway(sums[c])));
    return true;
}
