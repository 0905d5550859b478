/*
 * Finds an icon resource, checks its raw bytes and turns them into an icon handle. LoadIcon goes
 * through LoadImage, which compares the requested size with the stored width and then hands the
 * block to IconFromImage. There the bottom-up rows are flipped into two device bitmaps from which
 * the icon is made.
 */
#include "ui/IconResource.h"

#include "core/Resources.h"
#include "ui/ControlDefs.h"
#include "ui/GdiApi.h"

#include <cstring>
#include <vector>

namespace
{
// Builds the value lowest byte first, so the data needs no alignment: 28 00 00 00 gives 40.
DWORD Dword(const BYTE* p)
{
    return DWORD{p[0]} | DWORD{p[1]} << 8 | DWORD{p[2]} << 16 | DWORD{p[3]} << 24;
}
WORD Word(const BYTE* p)
{
    return static_cast<WORD>(p[0] | p[1] << 8);
}

// An icon of the image layout described in the header; null when the block does not hold one
// whole 32-bit image with its mask.
HICON IconFromImage(const BYTE* data, size_t size)
{
    // Keeping the stated header size between 40 and the block size also stops size - header below
    // from wrapping round.
    if (!data || size < 40 || Dword(data) < 40 || Dword(data) > size)
        return nullptr;
    const LONG width = static_cast<LONG>(Dword(data + 4));
    const LONG height2 = static_cast<LONG>(Dword(data + 8));
    // The height covers colour and mask together, so a 32-pixel icon must state 64.
    if (width < 1 || width > 256 || height2 != 2 * width || Word(data + 12) != 1 || Word(data + 14) != 32 ||
        Dword(data + 16) != BI_RGB)
        return nullptr;
    const size_t w = static_cast<size_t>(width), h = w;
    const size_t header = Dword(data);
    const size_t maskRow = (w + 31) / 32 * 4;
    if (size - header < w * h * 4 + maskRow * h)
        return nullptr;
    const BYTE* colourBits = data + header;
    const BYTE* maskBits = colourBits + w * h * 4;
    // Top-down rows for the bitmaps: 32-bit colour, and 1-bit mask rows padded to 2 bytes.
    std::vector<BYTE> colour(w * h * 4);
    // The paddings differ: at width 48 a mask row takes 8 bytes in the resource but 6 here, so
    // rows are copied one by one.
    const size_t ddbMaskRow = (w + 15) / 16 * 2;
    std::vector<BYTE> mask(ddbMaskRow * h);
    for (size_t y = 0; y < h; ++y)
    {
        const size_t from = h - 1 - y;
        std::memcpy(&colour[y * w * 4], colourBits + from * w * 4, w * 4);
        for (size_t x = 0; x < w; ++x)
            colour[(y * w + x) * 4 + 3] = 0;
        std::memcpy(&mask[y * ddbMaskRow], maskBits + from * maskRow, ddbMaskRow);
    }
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = CreateBitmap(width, width, 1, 32, colour.data());
    info.hbmMask = CreateBitmap(width, width, 1, 1, mask.data());
    HICON icon = info.hbmColor && info.hbmMask ? CreateIconIndirect(&info) : nullptr;
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return icon;
}
} // namespace

HANDLE LoadImage(HINSTANCE module, LPCWSTR name, UINT type, int cx, int cy, UINT)
{
    if (type != IMAGE_ICON)
        return nullptr;
    HRSRC found = FindResource(module, name, RT_ICON);
    if (!found)
        return nullptr;
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    const size_t size = SizeofResource(module, found);
    // The width sits in bytes 4 to 7; a shorter block skips this test and is refused by
    // IconFromImage.
    if (size >= 8)
    {
        const LONG own = static_cast<LONG>(Dword(data + 4));
        if ((cx != 0 && cx != own) || (cy != 0 && cy != own))
            return nullptr;
    }
    return IconFromImage(data, size);
}

HICON LoadIcon(HINSTANCE module, LPCWSTR name)
{
    return static_cast<HICON>(LoadImage(module, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
}
