/*
 * Draws small pictures with GDI calls instead of loading them from resources, and packs them into
 * an image list or turns them into icons. Both routes go through MakePicture, which selects a
 * fresh bitmap into a memory context and has DrawPicture paint it on a background of the mask
 * colour. The image list derives transparency from that colour itself, while an icon gets an
 * explicit mask from MakeMaskedIcon, which also accepts pictures of other sizes and colours from
 * its callers. Throughout, a bitmap has to leave the context before a list or an icon is made from
 * it.
 */
#include "basemapui/LayerIcons.h"

#include "ui/Gdi.h"
#include "ui/GdiApi.h"

#include <vector>

namespace
{
// Magenta. A picture must not draw in this colour, because those pixels would turn transparent
// with the background. Colours here are COLORREF values, 0xBBGGRR, so 0x0000FF is red and 0x800000
// a dark blue.
constexpr COLORREF kMask = 0xFF00FF; // the transparent colour of the drawn pictures

// Joins the points with one open polyline; a closed outline has to repeat its first point at the
// end. The old pen goes back before the local one is destroyed, since GDI does not delete a pen
// that is still selected.
void Line(CDC& dc, COLORREF c, int w, std::initializer_list<POINT> points)
{
    CPen pen(PS_SOLID, w, c);
    CPen* old = dc.SelectObject(&pen);
    std::vector<POINT> p(points);
    dc.Polyline(p.data(), static_cast<int>(p.size()));
    dc.SelectObject(old);
}

// The right and bottom edges are exclusive, as in GDI's Rectangle: 2, 2, 14, 14 paints pixels 2 to
// 13 both ways.
void Box(CDC& dc, COLORREF pen, COLORREF fill, int l, int t, int r, int b)
{
    CPen p(PS_SOLID, 1, pen);
    CBrush br(fill);
    CPen* op = dc.SelectObject(&p);
    CBrush* ob = dc.SelectObject(&br);
    dc.Rectangle(l, t, r, b);
    dc.SelectObject(op);
    dc.SelectObject(ob);
}

// A filled disc centred on pixel (x, y). The extra 1 makes up for Ellipse's exclusive right and
// bottom edges: x = 8 with r = 3 gives the bounds 5 to 12, so pixels 5 to 11, three on each side
// of the centre.
void Dot(CDC& dc, COLORREF c, int x, int y, int r)
{
    CBrush br(c);
    CPen p(PS_SOLID, 1, c);
    CBrush* ob = dc.SelectObject(&br);
    CPen* op = dc.SelectObject(&p);
    dc.Ellipse(x - r, y - r, x + r + 1, y + r + 1);
    dc.SelectObject(ob);
    dc.SelectObject(op);
}

void Cross(CDC& dc, int l, int t, int r, int b)
{
    Line(dc, 0x0000FF, 2, {{l, t}, {r, b}});
    Line(dc, 0x0000FF, 2, {{r, t}, {l, b}});
}

// Two overlapping sheets, the base of several button pictures. The second box is drawn later and
// so lies in front, covering part of the first.
void Sheets(CDC& dc, COLORREF fill)
{
    Box(dc, 0x000000, fill, 1, 6, 12, 11);
    Box(dc, 0x000000, fill, 3, 3, 14, 8);
}

// Draws one picture of the list or of a button into a 16 x 16 area.
void DrawPicture(CDC& dc, LayerPicture picture)
{
    // A new bitmap has no defined contents, so the whole area is filled first. Whatever the chosen
    // case leaves unpainted stays in the mask colour and ends up transparent.
    dc.FillSolidRect(0, 0, 16, 16, kMask);
    switch (picture)
    {
    case LayerPicture::CheckOff:
        Box(dc, 0x000000, 0xFFFFFF, 2, 2, 14, 14);
        break;
    case LayerPicture::CheckOn:
        Box(dc, 0x000000, 0xFFFFFF, 2, 2, 14, 14);
        Line(dc, 0x000000, 2, {{4, 8}, {7, 11}, {12, 4}});
        break;
    case LayerPicture::Mixed:
    case LayerPicture::TypeHeader:
        Dot(dc, 0x008000, 4, 4, 2);
        Line(dc, 0x800000, 2, {{2, 13}, {8, 8}, {14, 12}});
        break;
    case LayerPicture::Point:
        Dot(dc, 0x008000, 8, 8, 3);
        break;
    case LayerPicture::Line:
        Line(dc, 0x800000, 2, {{2, 12}, {7, 5}, {13, 9}});
        Box(dc, 0x000000, 0x000000, 6, 4, 9, 7);
        break;
    case LayerPicture::Area:
    {
        CBrush br(0x80C080);
        CPen pen(PS_SOLID, 1, 0x004000);
        CBrush* ob = dc.SelectObject(&br);
        CPen* op = dc.SelectObject(&pen);
        const POINT p[] = {{2, 12}, {5, 3}, {13, 5}, {12, 13}};
        dc.Polygon(p, 4);
        dc.SelectObject(ob);
        dc.SelectObject(op);
        break;
    }
    case LayerPicture::Image:
        // A checkerboard of 2 x 2 tiles. The step of 3 is odd, so x + y changes parity from one
        // tile to the next: (2, 2) gives 4 and the second colour, (5, 2) gives 7 and the first.
        for (int y = 2; y < 15; y += 3)
            for (int x = 2; x < 15; x += 3)
                dc.FillSolidRect(x, y, 2, 2, (x + y) % 2 ? 0x808000 : 0x0080C0);
        break;
    case LayerPicture::Diskette:
    case LayerPicture::LoadedHeader:
        Box(dc, 0x000000, 0x804000, 2, 2, 14, 14);
        dc.FillSolidRect(5, 3, 6, 4, 0xFFFFFF);
        break;
    case LayerPicture::Chip:
        Box(dc, 0x000000, 0x404040, 3, 3, 13, 13);
        // Three pins on each side, at rows 4, 7 and 10, just outside the body's pixels 3 to 12.
        for (int i = 4; i < 13; i += 3)
        {
            dc.FillSolidRect(1, i, 2, 1, 0x000000);
            dc.FillSolidRect(13, i, 2, 1, 0x000000);
        }
        dc.FillSolidRect(6, 6, 4, 4, 0xFFFFFF);
        break;
    case LayerPicture::Text:
    case LayerPicture::ActiveHeader:
        // Rows 3, 6, 9 and 12: the odd ones end at 11 and the even ones at 14, like ragged lines
        // of text.
        for (int y = 3; y < 14; y += 3)
            Line(dc, 0x000000, 1, {{2, y}, {y % 2 ? 11 : 14, y}});
        break;
    case LayerPicture::Eye:
    {
        CPen pen(PS_SOLID, 1, 0x000000);
        CPen* op = dc.SelectObject(&pen);
        CBrush br(0xFFFFFF);
        CBrush* ob = dc.SelectObject(&br);
        dc.Ellipse(1, 4, 16, 13);
        dc.SelectObject(ob);
        dc.SelectObject(op);
        Dot(dc, 0x000000, 8, 8, 2);
        break;
    }
    case LayerPicture::NotOpen:
        Cross(dc, 3, 3, 13, 13);
        break;
    case LayerPicture::Flag:
        Line(dc, 0x000000, 1, {{4, 2}, {4, 15}});
        Box(dc, 0x000000, 0x00FFFF, 4, 2, 13, 8);
        break;
    case LayerPicture::Redline:
        // The last point repeats the first to close the outline.
        Line(dc, 0x0000FF, 2, {{2, 13}, {5, 3}, {11, 6}, {14, 13}, {2, 13}});
        break;
    case LayerPicture::Pencil:
        Line(dc, 0x008000, 3, {{3, 13}, {12, 4}});
        break;
    case LayerPicture::Grid:
        for (int i = 2; i <= 14; i += 4)
        {
            Line(dc, 0x404040, 1, {{i, 2}, {i, 14}});
            Line(dc, 0x404040, 1, {{2, i}, {14, i}});
        }
        break;
    case LayerPicture::Palette:
        Dot(dc, 0x4080C0, 8, 8, 6);
        Dot(dc, 0x0000FF, 6, 5, 1);
        Dot(dc, 0x00FF00, 10, 5, 1);
        Dot(dc, 0xFF0000, 11, 9, 1);
        break;
    case LayerPicture::Help:
        Dot(dc, 0xC00000, 8, 8, 6);
        Line(dc, 0xFFFFFF, 2, {{6, 6}, {8, 4}, {10, 6}, {8, 8}, {8, 10}});
        dc.FillSolidRect(7, 12, 2, 2, 0xFFFFFF);
        break;
    case LayerPicture::Folder:
        Box(dc, 0x000000, 0x00C0FF, 1, 4, 15, 13);
        Box(dc, 0x000000, 0x00C0FF, 1, 2, 7, 5);
        break;
    case LayerPicture::Sheet:
        Box(dc, 0x000000, 0xFFFFFF, 3, 1, 13, 15);
        for (int y = 4; y < 13; y += 3)
            Line(dc, 0x808080, 1, {{5, y}, {11, y}});
        break;
    case LayerPicture::RemoveAll:
        Sheets(dc, 0xC0C0C0);
        Cross(dc, 6, 6, 15, 15);
        break;
    case LayerPicture::ShowAll:
        Sheets(dc, 0xC0FFC0);
        Line(dc, 0x008000, 2, {{6, 11}, {9, 14}, {15, 7}});
        break;
    case LayerPicture::Invert:
        Sheets(dc, 0x808080);
        break;
    case LayerPicture::Up:
        Line(dc, 0x000000, 2, {{8, 14}, {8, 3}});
        Line(dc, 0x000000, 2, {{3, 8}, {8, 3}, {13, 8}});
        break;
    case LayerPicture::Down:
        Line(dc, 0x000000, 2, {{8, 2}, {8, 13}});
        Line(dc, 0x000000, 2, {{3, 8}, {8, 13}, {13, 8}});
        break;
    case LayerPicture::Add:
        Sheets(dc, 0xFFFFFF);
        Line(dc, 0x008000, 2, {{11, 7}, {11, 15}});
        Line(dc, 0x008000, 2, {{7, 11}, {15, 11}});
        break;
    case LayerPicture::Remove:
        Sheets(dc, 0xFFFFFF);
        Cross(dc, 8, 8, 15, 15);
        break;
    case LayerPicture::Left:
        Line(dc, 0x000000, 2, {{14, 8}, {3, 8}});
        Line(dc, 0x000000, 2, {{8, 3}, {3, 8}, {8, 13}});
        break;
    case LayerPicture::Right:
        Line(dc, 0x000000, 2, {{2, 8}, {13, 8}});
        Line(dc, 0x000000, 2, {{8, 3}, {13, 8}, {8, 13}});
        break;
    case LayerPicture::ZoomIn:
    case LayerPicture::ZoomOut:
    {
        CPen pen(PS_SOLID, 2, 0x000000);
        CPen* op = dc.SelectObject(&pen);
        // Without the null brush Ellipse would fill the lens; this way its inside keeps the mask
        // colour and is transparent. A stock brush needs no deleting, so it is not tied to the
        // lifetime of a local object.
        dc.SelectStockObject(NULL_BRUSH);
        dc.Ellipse(2, 2, 12, 12);
        dc.SelectObject(op);
        Line(dc, 0x000000, 2, {{11, 11}, {15, 15}});
        Line(dc, 0x000000, 1, {{4, 7}, {10, 7}});
        // Both pictures share the lens and the horizontal bar; the vertical bar turns the minus
        // into a plus.
        if (picture == LayerPicture::ZoomIn)
            Line(dc, 0x000000, 1, {{7, 4}, {7, 10}});
        break;
    }
    case LayerPicture::Whole:
        Box(dc, 0x000000, 0xFFFFFF, 1, 1, 15, 15);
        Box(dc, 0x000000, 0x808000, 4, 4, 12, 12);
        break;
    case LayerPicture::OneToOne:
        Box(dc, 0x000000, 0xFFFFFF, 1, 3, 15, 13);
        Line(dc, 0x000000, 1, {{4, 6}, {5, 5}, {5, 11}});
        Line(dc, 0x000000, 1, {{11, 6}, {12, 5}, {12, 11}});
        dc.FillSolidRect(8, 6, 1, 1, 0x000000);
        dc.FillSolidRect(8, 9, 1, 1, 0x000000);
        break;
    case LayerPicture::Zoom:
        Sheets(dc, 0xFFFFFF);
        {
            CPen pen(PS_SOLID, 2, 0x000000);
            CPen* op = dc.SelectObject(&pen);
            // The null brush lets the sheets show through the lens.
            dc.SelectStockObject(NULL_BRUSH);
            dc.Ellipse(6, 6, 13, 13);
            dc.SelectObject(op);
        }
        Line(dc, 0x000000, 2, {{12, 12}, {15, 15}});
        break;
    }
}

// Leaves the picture selected in dc and returns the bitmap that was there before. The caller must
// see that it is selected back before the picture is used elsewhere or destroyed. The depth of 32
// bits is given outright, as a new memory context holds only a monochrome bitmap to be compatible
// with.
CBitmap* MakePicture(CDC& dc, LayerPicture picture, CBitmap& bitmap)
{
    bitmap.CreateBitmap(16, 16, 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    DrawPicture(dc, picture);
    return old;
}
} // namespace

// The list's twenty pictures in image-list order.
static const LayerPicture kListPictures[kLayerListImages] = {
    LayerPicture::CheckOff, LayerPicture::CheckOn,  LayerPicture::Mixed,        LayerPicture::Point,
    LayerPicture::Line,     LayerPicture::Area,     LayerPicture::Image,        LayerPicture::Diskette,
    LayerPicture::Chip,     LayerPicture::Text,     LayerPicture::Eye,          LayerPicture::TypeHeader,
    LayerPicture::LoadedHeader, LayerPicture::ActiveHeader, LayerPicture::NotOpen, LayerPicture::Flag,
    LayerPicture::Redline,  LayerPicture::Pencil,   LayerPicture::Grid,         LayerPicture::Palette,
};

bool BuildLayerImageList(CImageList& list)
{
    if (!list.Create(16, 16, ILC_COLOR32 | ILC_MASK, kLayerListImages, 2))
        return false;
    CDC dc;
    if (!dc.CreateCompatibleDC(nullptr))
        return false;
    for (LayerPicture picture : kListPictures)
    {
        CBitmap bitmap;
        CBitmap* old = MakePicture(dc, picture, bitmap);
        // The picture must be out of the context before Add, which needs the bitmap for itself.
        // Add then treats the pixels of kMask as transparent.
        dc.SelectObject(old);
        list.Add(&bitmap, kMask);
    }
    // The results of the single Add calls are not looked at; a picture that could not be added
    // shows up here as a short count.
    return list.GetImageCount() == kLayerListImages;
}

HICON MakeLayerIcon(LayerPicture picture)
{
    CDC dc;
    if (!dc.CreateCompatibleDC(nullptr))
        return nullptr;
    CBitmap colour;
    CBitmap* old = MakePicture(dc, picture, colour);
    // The old bitmap is handed on because MakeMaskedIcon reads the pixels through dc first and
    // only then selects it back.
    return MakeMaskedIcon(dc, colour, old, 16, kMask);
}

// The colour bitmap must still be selected in dc on entry, and its pixels are changed: transparent
// ones become black. CreateIconIndirect copies both bitmaps, so they can be destroyed after the
// call; its result is returned as it is, null on failure.
HICON MakeMaskedIcon(CDC& dc, CBitmap& colour, CBitmap* old, int size, COLORREF transparent)
{
    // The mask: one bit a pixel, rows padded to 16 bits, from the top; 1 (white) where transparent.
    const int stride = (size + 15) / 16 * 2;
    // Starts as all zeros, meaning opaque, so only transparent pixels need a bit set. A size of 16
    // gives 2 bytes a row, 24 gives 4 and 32 gives 4.
    std::vector<unsigned char> maskBits(static_cast<size_t>(stride * size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (dc.GetPixel(x, y) == transparent)
            {
                // The leftmost pixel is the highest bit of its byte: x = 10 falls in byte 1 of the
                // row with the bit 0x80 >> 2 = 0x20.
                maskBits[static_cast<size_t>(y * stride + x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
                // Drawing an icon keeps the screen where the mask is 1 and then combines the
                // colour by XOR, so anything but black here would tint the background.
                dc.SetPixel(x, y, 0);
            }
    dc.SelectObject(old);
    CBitmap mask;
    mask.CreateBitmap(size, size, 1, 1, maskBits.data());
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = static_cast<HBITMAP>(mask.GetSafeHandle());
    info.hbmColor = static_cast<HBITMAP>(colour.GetSafeHandle());
    return CreateIconIndirect(&info);
}
