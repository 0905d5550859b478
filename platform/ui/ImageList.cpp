/*
 * Keeps image lists as plain pixel arrays in memory and draws them pixel by pixel. A list handle
 * is a pointer to its HIMAGELIST__, and a mutex-guarded set records which handles are live; the
 * ImageList functions look a handle up there before they use it. Bitmaps and icons come in through
 * ReadBitmap, and AddImages cuts them into images with a test that decides which pixels are
 * transparent. CImageList wraps one handle, which it destroys unless the handle is detached first.
 */
#include "ui/ImageList.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

// One image list. Entry i of pixels and entry i of opaque describe the same image, so both vectors
// must grow, shrink and be replaced together. Pixels are stored row by row: (x, y) is at y * cx +
// x.
struct HIMAGELIST__
{
    int cx = 16;
    int cy = 16;
    UINT flags = 0;
    // CLR_NONE means no background, so transparent pixels are left undrawn.
    COLORREF bk = CLR_NONE;
    // Per image: cx * cy pixels as 0x00RRGGBB, and whether each pixel is opaque.
    std::vector<std::vector<DWORD>> pixels;
    std::vector<std::vector<bool>> opaque;
};

namespace
{
std::mutex& ListsLock()
{
    static std::mutex m;
    return m;
}
std::set<HIMAGELIST>& Lists()
{
    static std::set<HIMAGELIST> lists;
    return lists;
}

// The list behind a handle, or null for a handle that is not a live image list.
HIMAGELIST Live(HIMAGELIST h)
{
    // The set compares only the pointer value, so a handle that was already destroyed can be
    // tested without reading through it.
    std::lock_guard<std::mutex> g(ListsLock());
    return h && Lists().count(h) ? h : nullptr;
}

// COLORREF keeps red in the lowest byte while stored pixels keep blue there, so red and blue
// change places: RGB(255, 0, 0) is 0x000000FF and becomes 0x00FF0000. ToColor is the reverse.
DWORD ToPixel(COLORREF c)
{
    return (static_cast<DWORD>(GetRValue(c)) << 16) | (static_cast<DWORD>(GetGValue(c)) << 8) | GetBValue(c);
}
COLORREF ToColor(DWORD p)
{
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// The pixels of a bitmap as 32-bit 0x00RRGGBB rows, top-down.
bool ReadBitmap(HBITMAP bmp, int& w, int& h, std::vector<DWORD>& out)
{
    BITMAP bm{};
    if (!bmp || !::GetObject(bmp, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return false;
    w = bm.bmWidth;
    h = bm.bmHeight;
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    // A negative height asks GetDIBits for top-down rows, so row 0 of out is the top of the
    // bitmap.
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    out.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    HDC dc = ::CreateCompatibleDC(nullptr);
    int lines = ::GetDIBits(dc, bmp, 0, static_cast<UINT>(h), out.data(), &bmi, DIB_RGB_COLORS);
    ::DeleteDC(dc);
    if (lines <= 0)
        return false;
    // The top byte carries no colour. Clearing it lets AddMasked compare a pixel directly with a
    // key from ToPixel, whose top byte is 0.
    for (auto& p : out)
        p &= 0x00FFFFFF;
    return true;
}

// Cuts a bitmap into images; `transparent` decides per pixel (x, y of the whole bitmap).
template <class F>
int AddImages(HIMAGELIST l, const std::vector<DWORD>& px, int w, int h, F transparent, int replaceAt)
{
    // Columns left over after the last whole image are dropped: width 50 with cx 16 gives 3 images
    // and ignores 2 columns. A bitmap narrower than cx still gives one image.
    int count = std::max(1, w / l->cx);
    int first = replaceAt >= 0 ? replaceAt : static_cast<int>(l->pixels.size());
    for (int n = 0; n < count; ++n)
    {
        std::vector<DWORD> img(static_cast<size_t>(l->cx) * static_cast<size_t>(l->cy), 0);
        // Every pixel starts transparent, so places the bitmap does not reach, to the right of it
        // or below it, stay that way.
        std::vector<bool> op(img.size(), false);
        for (int y = 0; y < l->cy && y < h; ++y)
            for (int x = 0; x < l->cx; ++x)
            {
                // Column in the whole bitmap: x 5 of image 2 in a 16-wide list is column 37. The
                // transparency test receives this coordinate too, because a mask bitmap spans all
                // images.
                int sx = n * l->cx + x;
                if (sx >= w)
                    continue;
                size_t s = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(sx);
                size_t d = static_cast<size_t>(y) * static_cast<size_t>(l->cx) + static_cast<size_t>(x);
                img[d] = px[s];
                op[d] = !transparent(sx, y, px[s]);
            }
        // A replacement takes only the first image of the bitmap and returns during the first pass
        // of the loop.
        if (replaceAt >= 0)
        {
            if (replaceAt >= static_cast<int>(l->pixels.size()))
                return -1;
            l->pixels[static_cast<size_t>(replaceAt)] = std::move(img);
            l->opaque[static_cast<size_t>(replaceAt)] = std::move(op);
            return replaceAt;
        }
        l->pixels.push_back(std::move(img));
        l->opaque.push_back(std::move(op));
    }
    return first;
}

int AddWithMaskBitmap(HIMAGELIST l, HBITMAP image, HBITMAP mask, int replaceAt)
{
    int w = 0, h = 0;
    std::vector<DWORD> px;
    if (!ReadBitmap(image, w, h, px))
        return -1;
    int mw = 0, mh = 0;
    std::vector<DWORD> mpx;
    // Without a readable mask the test below answers false throughout, which makes every copied
    // pixel opaque.
    bool hasMask = mask && ReadBitmap(mask, mw, mh, mpx);
    return AddImages(
        l, px, w, h,
        [&](int x, int y, DWORD)
        {
            // Pixels beyond the edges of a smaller mask count as opaque.
            if (!hasMask || x >= mw || y >= mh)
                return false;
            return (mpx[static_cast<size_t>(y) * static_cast<size_t>(mw) + static_cast<size_t>(x)] &
                    0xFFFFFF) != 0;
        },
        replaceAt);
}
} // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int)
{
    // AddImages divides by cx, so a list must never have a zero size.
    if (cx <= 0 || cy <= 0)
        return nullptr;
    auto* l = new HIMAGELIST__;
    l->cx = cx;
    l->cy = cy;
    l->flags = flags;
    std::lock_guard<std::mutex> g(ListsLock());
    Lists().insert(l);
    return l;
}

BOOL ImageList_Destroy(HIMAGELIST himl)
{
    {
        std::lock_guard<std::mutex> g(ListsLock());
        // Erasing from the set settles who may delete: a second call with the same handle finds
        // nothing and returns FALSE. The handle leaves the set before its memory is freed, so Live
        // does not return it afterwards.
        if (!himl || !Lists().erase(himl))
            return FALSE;
    }
    delete himl;
    return TRUE;
}

int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask)
{
    HIMAGELIST l = Live(himl);
    return l ? AddWithMaskBitmap(l, hbmImage, hbmMask, -1) : -1;
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask)
{
    HIMAGELIST l = Live(himl);
    int w = 0, h = 0;
    std::vector<DWORD> px;
    if (!l || !ReadBitmap(hbmImage, w, h, px))
        return -1;
    // Matching is exact; a pixel differing from the key in any colour channel stays opaque.
    DWORD key = ToPixel(crMask);
    return AddImages(
        l, px, w, h, [key](int, int, DWORD p) { return p == key; }, -1);
}

BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP hbmImage, HBITMAP hbmMask)
{
    HIMAGELIST l = Live(himl);
    // The index must exist already, since AddImages would take a negative one as a request to
    // append.
    if (!l || i < 0 || i >= static_cast<int>(l->pixels.size()))
        return FALSE;
    return AddWithMaskBitmap(l, hbmImage, hbmMask, i) >= 0;
}

int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon)
{
    HIMAGELIST l = Live(himl);
    ICONINFO ii{};
    if (!l || !hicon || !::GetIconInfo(hicon, &ii))
        return -1;
    int r = -1;
    // Any negative index appends; one past the end leaves r at -1 but still reaches the clean-up
    // below.
    if (i < 0 || i < static_cast<int>(l->pixels.size()))
        r = AddWithMaskBitmap(l, ii.hbmColor, ii.hbmMask, i);
    // GetIconInfo hands out bitmaps that the caller owns, so both are deleted whether or not the
    // image was stored.
    if (ii.hbmColor)
        ::DeleteObject(ii.hbmColor);
    if (ii.hbmMask)
        ::DeleteObject(ii.hbmMask);
    return r;
}

BOOL ImageList_Remove(HIMAGELIST himl, int i)
{
    HIMAGELIST l = Live(himl);
    if (!l)
        return FALSE;
    if (i == -1)
    {
        l->pixels.clear();
        l->opaque.clear();
        return TRUE;
    }
    if (i < 0 || i >= static_cast<int>(l->pixels.size()))
        return FALSE;
    // Later images move down by one, so indices above i that a caller has kept now refer to the
    // next image.
    l->pixels.erase(l->pixels.begin() + i);
    l->opaque.erase(l->opaque.begin() + i);
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST himl)
{
    HIMAGELIST l = Live(himl);
    return l ? static_cast<int>(l->pixels.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy)
{
    HIMAGELIST l = Live(himl);
    if (!l)
        return FALSE;
    if (cx)
        *cx = l->cx;
    if (cy)
        *cy = l->cy;
    return TRUE;
}

BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* info)
{
    HIMAGELIST l = Live(himl);
    if (!l || !info || i < 0 || i >= static_cast<int>(l->pixels.size()))
        return FALSE;
    *info = IMAGEINFO{nullptr, nullptr, 0, 0, RECT{0, 0, l->cx, l->cy}};
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk)
{
    HIMAGELIST l = Live(himl);
    // CLR_NONE is returned both for a dead handle and for a list that had no background colour.
    if (!l)
        return CLR_NONE;
    COLORREF old = l->bk;
    l->bk = clrBk;
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST himl)
{
    HIMAGELIST l = Live(himl);
    return l ? l->bk : CLR_NONE;
}

COLORREF AfxImageListGetPixel(HIMAGELIST himl, int i, int x, int y)
{
    HIMAGELIST l = Live(himl);
    if (!l || i < 0 || i >= static_cast<int>(l->pixels.size()) || x < 0 || y < 0 || x >= l->cx || y >= l->cy)
        return CLR_INVALID;
    size_t k = static_cast<size_t>(y) * static_cast<size_t>(l->cx) + static_cast<size_t>(x);
    return l->opaque[static_cast<size_t>(i)][k] ? ToColor(l->pixels[static_cast<size_t>(i)][k]) : CLR_NONE;
}

BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, int dx, int dy, COLORREF rgbBk,
                      COLORREF, UINT fStyle)
{
    HIMAGELIST l = Live(himl);
    if (!l || !hdcDst || i < 0 || i >= static_cast<int>(l->pixels.size()))
        return FALSE;
    // dx and dy clip, they do not stretch: with cx 16, a dx of 10 draws the left 10 columns, while
    // 0 or 40 draws all 16.
    int w = dx > 0 ? std::min(dx, l->cx) : l->cx;
    int h = dy > 0 ? std::min(dy, l->cy) : l->cy;
    // CLR_DEFAULT selects the list's own background, which may itself be CLR_NONE and then leaves
    // the gaps undrawn.
    COLORREF bk = rgbBk == CLR_DEFAULT ? l->bk : rgbBk;
    bool transparent = (fStyle & ILD_TRANSPARENT) || bk == CLR_NONE;
    DWORD hi = ToPixel(::GetSysColor(COLOR_HIGHLIGHT));
    const auto& px = l->pixels[static_cast<size_t>(i)];
    const auto& op = l->opaque[static_cast<size_t>(i)];
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx)
        {
            size_t k = static_cast<size_t>(yy) * static_cast<size_t>(l->cx) + static_cast<size_t>(xx);
            // The mask style is tested first, so it overrides background and blending: opaque
            // pixels come out black, transparent ones white.
            if (fStyle & ILD_MASK)
            {
                ::SetPixelV(hdcDst, x + xx, y + yy, op[k] ? RGB(0, 0, 0) : RGB(255, 255, 255));
                continue;
            }
            if (!op[k])
            {
                if (!transparent)
                    ::SetPixelV(hdcDst, x + xx, y + yy, bk);
                continue;
            }
            DWORD p = px[k];
            if (fStyle & (ILD_BLEND25 | ILD_BLEND50))
            {
                // Half (or a quarter) of the highlight colour mixed in, as selected items show.
                int share = (fStyle & ILD_BLEND50) ? 2 : 4;
                // Moves one channel towards the highlight: from 100 towards 200 gives 150 with
                // share 2 and 125 with share 4. The signed difference also allows a darker
                // highlight: 200 towards 100 gives 175 with share 4.
                auto mix = [share](DWORD a, DWORD b, int sh)
                {
                    int ca = static_cast<int>((a >> sh) & 0xFF), cb = static_cast<int>((b >> sh) & 0xFF);
                    return static_cast<DWORD>(ca + (cb - ca) / share) << sh;
                };
                p = mix(p, hi, 16) | mix(p, hi, 8) | mix(p, hi, 0);
            }
            ::SetPixelV(hdcDst, x + xx, y + yy, ToColor(p));
        }
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle)
{
    // Zero extents draw the full image, and CLR_DEFAULT brings in the list's background colour.
    return ImageList_DrawEx(himl, i, hdcDst, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, fStyle);
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
{
    // A list held from before is destroyed first, even if creating the new one then fails.
    DeleteImageList();
    m_hImageList = ImageList_Create(cx, cy, nFlags, nInitial, nGrow);
    return m_hImageList != nullptr;
}

BOOL CImageList::Attach(HIMAGELIST hImageList)
{
    // Refuses to overwrite a held handle, which would leak that list. Once attached, the list is
    // destroyed along with this object.
    if (m_hImageList || !Live(hImageList))
        return FALSE;
    m_hImageList = hImageList;
    return TRUE;
}

HIMAGELIST CImageList::Detach()
{
    // Ownership passes to the caller; the destructor then finds no handle and destroys nothing.
    HIMAGELIST h = m_hImageList;
    m_hImageList = nullptr;
    return h;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList)
        return FALSE;
    BOOL ok = ImageList_Destroy(m_hImageList);
    // Cleared even when the list was already destroyed through its handle, so the object can be
    // used again.
    m_hImageList = nullptr;
    return ok;
}

int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask)
{
    // A null image object becomes a null handle, which ends in -1; a null mask object simply means
    // no mask.
    return ImageList_Add(m_hImageList, pbmImage ? static_cast<HBITMAP>(*pbmImage) : nullptr,
                         pbmMask ? static_cast<HBITMAP>(*pbmMask) : nullptr);
}

int CImageList::Add(CBitmap* pbmImage, COLORREF crMask)
{
    return ImageList_AddMasked(m_hImageList, pbmImage ? static_cast<HBITMAP>(*pbmImage) : nullptr, crMask);
}

BOOL CImageList::Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask)
{
    return ImageList_Replace(m_hImageList, nImage, pbmImage ? static_cast<HBITMAP>(*pbmImage) : nullptr,
                             pbmMask ? static_cast<HBITMAP>(*pbmMask) : nullptr);
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle)
{
    // A null pDC gives a null device context, for which ImageList_DrawEx returns FALSE.
    return ImageList_Draw(m_hImageList, nImage, pDC ? pDC->GetSafeHdc() : nullptr, pt.x, pt.y, nStyle);
}
