// The images of the export dialogs: the feature-kind pictures of the feature lists (point, line,
// area and a spare), as character pictures ('.' transparent).
#include "res/ExportRes.h"
#include "res/OrvaResources.h"

#include "ui/GdiApi.h"

#include <cstring>

namespace
{
struct KindPicture
{
    UINT id;
    const char* rows[16];
};

const KindPicture kPictures[] = {
    {IDB_KIND_POINT,
     {"................", "................", "................", "................", "......kkkk......",
      ".....kbbbbk.....", "....kbbbbbbk....", "....kbbbbbbk....", "....kbbbbbbk....", "....kbbbbbbk....",
      ".....kbbbbk.....", "......kkkk......", "................", "................", "................",
      "................"}},
    {IDB_KIND_LINE,
     {"................", ".............kk.", "............kkk.", "...........kkk..", "..........kkk...",
      ".........kkk....", "........kkk.....", ".......kkk......", "......kkk.......", ".....kkk........",
      "....kkk.........", "...kkk..........", "..kkk...........", ".kkk............", ".kk.............",
      "................"}},
    {IDB_KIND_AREA,
     {"................", "................", "..kkkkkkkkkkkk..", "..kgggggggggggk.", "..kgggggggggggk.",
      "..kgggggggggggk.", "..kgggggggggggk.", "..kgggggggggggk.", "..kgggggggggggk.", "..kgggggggggggk.",
      "..kgggggggggggk.", "..kgggggggggggk.", "..kgggggggggggk.", "..kkkkkkkkkkkkk.", "................",
      "................"}},
    {IDB_KIND_SPARE,
     {"................", "................", "................", "................", "................",
      "................", "................", "......kkkk......", "......kkkk......", "................",
      "................", "................", "................", "................", "................",
      "................"}},
};

COLORREF Colour(char c, COLORREF transparent)
{
    switch (c)
    {
    case 'k':
        return RGB(0, 0, 0);
    case 'b':
        return RGB(0, 70, 200);
    case 'g':
        return RGB(0, 140, 0);
    default:
        return transparent;
    }
}
} // namespace

HBITMAP ExportCopyBitmap(UINT id, COLORREF transparent)
{
    for (const KindPicture& p : kPictures)
    {
        if (p.id != id)
            continue;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = 16;
        bi.bmiHeader.biHeight = -16;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bitmap || !bits)
            return nullptr;
        auto* pixels = static_cast<DWORD*>(bits);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                const COLORREF c = Colour(p.rows[y][x], transparent);
                pixels[y * 16 + x] = (static_cast<DWORD>(GetRValue(c)) << 16) |
                                     (static_cast<DWORD>(GetGValue(c)) << 8) | GetBValue(c);
            }
        return bitmap;
    }
    return nullptr;
}
