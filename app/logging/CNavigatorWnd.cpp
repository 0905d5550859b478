#include "logging/CNavigatorWnd.h"

#include "basemap/CBasemap.h"
#include "basemap/CVectorLayer.h"
#include "core/DevicePath.h"
#include "core/FileApi.h"
#include "imaging/CImage.h"
#include "imaging/CImageSequence.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <filesystem>

namespace
{
const wchar_t kTileFolderName[] = L"ORVA Navigator";

// The tints of the window.
const COLORREF kDisplayedPresent = RGB(0, 128, 0);
const COLORREF kDisplayedMissing = RGB(255, 224, 192);
const COLORREF kPresentHidden = RGB(255, 255, 0);
const COLORREF kOtherImage = RGB(128, 255, 255);

std::wstring Lower(const std::wstring& text)
{
    std::wstring lower(text);
    for (wchar_t& c : lower)
        c = static_cast<wchar_t>(std::towlower(c));
    return lower;
}

// A world rectangle's corners to a device rectangle clamped to the client; false when the
// rectangle lies outside it.
bool ToClampedDevice(const CTransformer& t, const CRect& client, double minX, double minY, double maxX,
                     double maxY, CRect& out)
{
    const CPoint a = t.WorldToDevice(minX, maxY);
    const CPoint b = t.WorldToDevice(maxX, minY);
    int left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    int top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    if (right < client.left || left >= client.right || bottom < client.top || top >= client.bottom)
        return false;
    out.left = std::max<int>(left, client.left);
    out.top = std::max<int>(top, client.top);
    out.right = std::min<int>(right, client.right - 1);
    out.bottom = std::min<int>(bottom, client.bottom - 1);
    return true;
}
// The new value of every old one of each channel: 0.75 x old + 0.25 x colour.
void TintTables(COLORREF colour, BYTE* blue, BYTE* green, BYTE* red)
{
    for (int c = 0; c < 256; ++c)
    {
        blue[c] = static_cast<BYTE>(c * 3 / 4 + GetBValue(colour) / 4);
        green[c] = static_cast<BYTE>(c * 3 / 4 + GetGValue(colour) / 4);
        red[c] = static_cast<BYTE>(c * 3 / 4 + GetRValue(colour) / 4);
    }
}

// Tints the pixels of the rectangle (edges included) of a 32-bit buffer (blue, green, red and a
// spare byte) through one table of new values per channel.
inline void TintPixels(BYTE* bits, int stride, const CRect& r, const BYTE* blue, const BYTE* green,
                       const BYTE* red)
{
    for (int y = r.top; y <= r.bottom; ++y)
    {
        BYTE* p = bits + static_cast<size_t>(y) * stride + static_cast<size_t>(r.left) * 4;
        for (int x = r.left; x <= r.right; ++x, p += 4)
        {
            // One read and one write of the whole pixel.
            std::uint32_t pixel;
            std::memcpy(&pixel, p, 4);
            pixel = (pixel & 0xFF000000u) | blue[pixel & 0xFF] |
                    static_cast<std::uint32_t>(green[(pixel >> 8) & 0xFF]) << 8 |
                    static_cast<std::uint32_t>(red[(pixel >> 16) & 0xFF]) << 16;
            std::memcpy(p, &pixel, 4);
        }
    }
}
} // namespace

// ---- the program's sources ----

std::vector<CNavigatorImage> CNavigatorAppSources::GetImages()
{
    std::vector<CNavigatorImage> images;
    if (!m_pImages)
        return images;
    for (int i = 0; i < m_pImages->GetNumImages(); ++i)
    {
        CImage* image = m_pImages->GetImage(static_cast<unsigned long>(i));
        if (!image)
            continue;
        CNavigatorImage entry;
        entry.path = image->GetFilePath();
        image->GetMapRect(entry.rect);
        entry.shown = image->IsShown();
        images.push_back(entry);
    }
    return images;
}

bool CNavigatorAppSources::GetVisibleImageExtents(CBoundingBox& box)
{
    return m_pImages && m_pImages->GetVisibleExtents(box) && box.IsValid();
}

bool CNavigatorAppSources::GetBasemapExtents(CBoundingBox& box)
{
    if (!m_pBasemap)
        return false;
    box = m_pBasemap->GetExtents();
    return box.IsValid();
}

std::vector<CVectorLayer*> CNavigatorAppSources::GetVectorLayers()
{
    return m_pBasemap ? m_pBasemap->GetLayers() : std::vector<CVectorLayer*>();
}

// ---- the window ----

BEGIN_MESSAGE_MAP(CNavigatorWnd, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CNavigatorWnd::CNavigatorWnd(CNavigatorSources* sources)
    : m_pSources(sources ? sources : &m_NoSources), m_Transformer(true)
{
    m_Pen12800.CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
    m_Pen3200.CreatePen(PS_SOLID, 1, RGB(224, 0, 128));
    m_Pen800.CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    m_Pen200.CreatePen(PS_SOLID, 1, RGB(224, 224, 224));
    BuildTileTable();
}

CNavigatorWnd::~CNavigatorWnd()
{
    DropBackBuffer();
    if (m_hOldBitmap)
        m_hOldBitmap = nullptr;
    m_BackBitmap.DeleteObject();
    m_Tiles.clear();
    m_Records.clear();
    if (m_hWnd)
        DestroyWindow();
}

CString CNavigatorWnd::GetTileFolder()
{
    wchar_t folder[MAX_PATH + 1] = {0};
    if (!SHGetSpecialFolderPath(nullptr, folder, CSIDL_APPDATA, FALSE))
        return CString();
    return CString(folder) + L"\\" + kTileFolderName;
}

namespace
{
// Whether the tile's column and row, times its size in world units, fit the record's signed
// 32-bit edges. The imaging library's reader computes them without that check, so a path with a
// huge column or row (no real tile has one) is not handed to it.
bool TileEdgesFit(const CString& path)
{
    const std::wstring& text = path.Str();
    const std::wstring lower = Lower(text);
    const std::size_t at = lower.find(Lower(kTileFolderName));
    if (at == std::wstring::npos)
        return true;
    // The five components as the reader takes them: four between backslashes, then the rest of
    // the path less its last four characters.
    std::size_t slashes[5];
    std::size_t from = at;
    for (std::size_t& slash : slashes)
    {
        slash = text.find(L'\\', from);
        if (slash == std::wstring::npos)
            return true; // too short for a tile; the reader gives nothing
        from = slash + 1;
    }
    std::vector<std::wstring> parts;
    for (int i = 0; i < 4; ++i)
        parts.push_back(text.substr(slashes[i] + 1, slashes[i + 1] - slashes[i] - 1));
    if (text.size() < slashes[4] + 1 + 4)
        return true;
    parts.push_back(text.substr(slashes[4] + 1, text.size() - 4 - slashes[4] - 1));
    float scale = 1.0f;
    static const std::pair<const wchar_t*, float> kScales[] = {{L"scale250mm", 0.25f},
                                                               {L"scale1m", 1.0f},
                                                               {L"scale4m", 4.0f},
                                                               {L"scale16m", 16.0f},
                                                               {L"scale64m", 64.0f}};
    for (const auto& [name, value] : kScales)
        if (Lower(parts[1]) == name)
            scale = value;
    const double size = 200.0 * scale;
    const std::wstring& row = parts[4];
    const double column = std::wcstod(parts[3].c_str(), nullptr);
    const double rowPlusOne = std::wcstod(row.c_str(), nullptr) + 1.0;
    const double limit = 2147483000.0;
    return std::fabs(size * column) < limit && std::fabs(size * rowPlusOne) < limit;
}
} // namespace

ORVA_NAV_TILE CNavigatorWnd::ParseTilePath(const CString& path)
{
    ORVA_NAV_TILE tile{};
    if (TileEdgesFit(path))
        CImage::ParsePath(path, tile);
    return tile;
}

void CNavigatorWnd::BuildTileTable()
{
    std::vector<std::wstring> visited;
    const CString folder = GetTileFolder();
    if (!folder.IsEmpty())
        ScanTileFolder(folder, visited);
    for (const CNavigatorImage& image : m_pSources->GetImages())
    {
        const std::wstring key = image.path.Str();
        const auto found = m_Tiles.find(key);
        if (found != m_Tiles.end())
        {
            ORVA_NAV_TILE* tile = Changing(found->second);
            tile->bParsed = true;
            tile->bMark = image.shown;
        }
        else if (key.find(kTileFolderName) != std::wstring::npos)
        {
            ORVA_NAV_TILE tile = ParseTilePath(image.path);
            tile.bMark = false;
            tile.bParsed = false;
            AddTile(key, tile);
        }
    }
}

const ORVA_NAV_TILE* CNavigatorWnd::AddTile(const std::wstring& path, const ORVA_NAV_TILE& tile)
{
    const ORVA_NAV_TILE*& slot = m_Tiles[path];
    if (!slot)
    {
        ++m_nTileChanges;
        m_Records.push_back(tile);
        slot = &m_Records.back();
    }
    else
    {
        *Changing(slot) = tile;
    }
    return slot;
}

ORVA_NAV_TILE* CNavigatorWnd::Changing(const ORVA_NAV_TILE* tile)
{
    ++m_nTileChanges;
    return const_cast<ORVA_NAV_TILE*>(tile);
}

void CNavigatorWnd::ScanTileFolder(const CString& folder, std::vector<std::wstring>& visited)
{
    // A folder reached twice (through a link) is listed once, so links that lead back up the
    // tree cannot make the scan endless.
    std::filesystem::path host;
    std::error_code ec;
    if (!DevicePath::ToHost(folder.GetString(), host))
        return;
    const std::wstring real = std::filesystem::canonical(host, ec).wstring();
    if (ec || std::find(visited.begin(), visited.end(), real) != visited.end())
        return;
    visited.push_back(real);

    WIN32_FIND_DATA data;
    const CString pattern = folder + L"\\*.*";
    HANDLE find = FindFirstFile(pattern, &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    std::vector<CString> subfolders;
    do
    {
        const std::wstring name(data.cFileName);
        if (name == L"." || name == L"..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            subfolders.push_back(folder + L"\\" + CString(name));
            continue;
        }
        const std::wstring lower = Lower(name);
        if (lower.find(L"jpg") == std::wstring::npos)
            continue;
        const CString key = folder + L"\\" + CString(lower);
        ORVA_NAV_TILE tile = ParseTilePath(key);
        tile.bMark = false;
        AddTile(key.Str(), tile);
    } while (FindNextFile(find, &data));
    FindClose(find);
    for (const CString& subfolder : subfolders)
        ScanTileFolder(subfolder, visited);
}

CRect CNavigatorWnd::Client() const
{
    CRect client;
    if (m_hWnd)
        GetClientRect(&client);
    return client;
}

void CNavigatorWnd::Repaint()
{
    if (m_hWnd)
    {
        Invalidate(FALSE);
        UpdateWindow();
    }
}

void CNavigatorWnd::FirstView()
{
    const CRect client = Client();
    CRect2D extents(DBL_MAX, -DBL_MAX, DBL_MAX, -DBL_MAX);
    if (!m_pSources->GetMapFullExtents(extents))
        extents = CRect2D(DBL_MAX, -DBL_MAX, DBL_MAX, -DBL_MAX);
    double minX = extents.m_dMinX, minY = extents.m_dMinY, maxX = extents.m_dMaxX, maxY = extents.m_dMaxY;
    if (minX == DBL_MAX && maxX == -DBL_MAX)
    {
        minX = minY = -2000.0;
        maxX = maxY = 2000.0;
    }
    else if (maxX - minX < 2e-5)
    {
        minX -= 2000.0;
        minY -= 2000.0;
        maxX += 2000.0;
        maxY += 2000.0;
    }
    m_Transformer.ZoomToFit(client, minX, maxX, minY, maxY);
}

void CNavigatorWnd::ZoomToAll()
{
    CBoundingBox all;
    CBoundingBox part;
    if (m_pSources->GetBasemapExtents(part))
        all.Include(part);
    part.Reset();
    if (m_pSources->GetVisibleImageExtents(part))
        all.Include(part);
    CRect2D full;
    if (m_pSources->GetMapFullExtents(full) && full.m_dMinX <= full.m_dMaxX && full.m_dMinY <= full.m_dMaxY)
    {
        all.Include(full.m_dMinX, full.m_dMinY);
        all.Include(full.m_dMaxX, full.m_dMaxY);
    }
    if (all.IsValid())
        m_Transformer.ZoomToFit(Client(), all.MinX(), all.MaxX(), all.MinY(), all.MaxY());
    Repaint();
}

void CNavigatorWnd::ZoomAroundCentre(double factor)
{
    m_Transformer.Zoom(Client(), factor, factor);
    Repaint();
}

void CNavigatorWnd::ZoomIn()
{
    ZoomAroundCentre(2.0);
}

void CNavigatorWnd::ZoomOut()
{
    ZoomAroundCentre(0.5);
}

void CNavigatorWnd::ApplyScale()
{
    if (m_dScaleFactor > 1e-8)
        m_Transformer.Zoom(Client(), m_dScaleFactor, m_dScaleFactor);
    Repaint();
}

void CNavigatorWnd::Pan(int dx, int dy)
{
    // The picture follows the stylus: what showed at a pixel shows (dx, dy) pixels further on.
    const double p = m_Transformer.GetPixelSize();
    if (!std::isfinite(p))
        return;
    const double ox = dx * p;
    double oy = dy * p;
    if (m_Transformer.IsInverted())
        oy = -oy;
    m_Transformer.Offset(Client(), ox, oy);
    Repaint();
}

void CNavigatorWnd::ToggleTileAt(double x, double y)
{
    const ORVA_NAV_TILE* scale1 = nullptr;
    const ORVA_NAV_TILE* scale4 = nullptr;
    const ORVA_NAV_TILE* scale16 = nullptr;
    const ORVA_NAV_TILE* rest = nullptr;
    for (auto& entry : m_Tiles)
    {
        const ORVA_NAV_TILE* tile = entry.second;
        if (tile->nKind != m_nTileSet)
            continue;
        const double size = 200.0 * tile->fScale;
        if (x < tile->nLeft || x > tile->nLeft + size || y > tile->nTop || y < tile->nTop - size)
            continue;
        if (tile->fScale == 1.0f)
            scale1 = tile;
        else if (tile->fScale == 4.0f)
            scale4 = tile;
        else if (tile->fScale == 16.0f)
            scale16 = tile;
        else
            rest = tile;
    }
    const double grid = m_Transformer.GetPixelSize() / 200.0;
    const ORVA_NAV_TILE* chosen = nullptr;
    if (grid < 0.125)
        chosen = scale1 ? scale1 : scale4 ? scale4 : scale16 ? scale16 : rest;
    else if (grid < 0.5)
        chosen = scale4 ? scale4 : scale16 ? scale16 : rest;
    else if (grid < 2.0)
        chosen = scale16 ? scale16 : rest;
    else
        chosen = rest;
    if (!chosen)
        return;
    Changing(chosen)->bMark = !chosen->bMark;
    Repaint();
}

// ---- drawing ----

bool CNavigatorWnd::MakeBackBuffer(CDC* windowDC)
{
    DropBackBuffer();
    const CRect client = Client();
    const int width = std::max<int>(client.Width(), 1);
    const int height = std::max<int>(client.Height(), 1);
    if (!m_BackBitmap.m_hObject)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height; // top-down
        info.bmiHeader.biPlanes = 1;
        // 32 bits a pixel, the window layer's own format, so the copy to the window converts
        // nothing.
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bitmap = ::CreateDIBSection(windowDC ? windowDC->m_hDC : nullptr, &info, DIB_RGB_COLORS,
                                            &bits, nullptr, 0);
        if (!bitmap || !bits)
            return false;
        m_BackBitmap.Attach(bitmap);
        m_pBits = static_cast<BYTE*>(bits);
        m_nBitsWidth = width;
        m_nBitsHeight = height;
        m_nStride = width * 4;
    }
    m_pBackDC = std::make_unique<CDC>();
    if (!m_pBackDC->CreateCompatibleDC(windowDC))
    {
        m_pBackDC.reset();
        return false;
    }
    m_hOldBitmap = ::SelectObject(m_pBackDC->m_hDC, m_BackBitmap.m_hObject);
    return true;
}

void CNavigatorWnd::DropBackBuffer()
{
    if (!m_pBackDC)
        return;
    if (m_hOldBitmap)
        ::SelectObject(m_pBackDC->m_hDC, m_hOldBitmap);
    m_hOldBitmap = nullptr;
    m_pBackDC->DeleteDC();
    m_pBackDC.reset();
}

void CNavigatorWnd::TintDeviceRect(const CRect& r, COLORREF colour)
{
    // new = 0.75 x old + 0.25 x colour, channel by channel; the buffer holds blue, green, red
    // and a spare byte per pixel. One table per channel gives the new value of every old one.
    BYTE blue[256], green[256], red[256];
    TintTables(colour, blue, green, red);
    TintPixels(m_pBits, m_nStride, r, blue, green, red);
}

void CNavigatorWnd::TintWorldRect(double minX, double minY, double maxX, double maxY, COLORREF colour)
{
    CRect client(0, 0, m_nBitsWidth, m_nBitsHeight);
    CRect r;
    if (m_pBits && ToClampedDevice(m_Transformer, client, minX, minY, maxX, maxY, r))
        TintDeviceRect(r, colour);
}

void CNavigatorWnd::DrawTiles()
{
    if (!m_pBits)
        return;
    // The window's view is axis-parallel (fit, zoom and offset only), so a world point's device
    // position is x * sx + ox across and y * sy + oy down, and a pixel edge is that value rounded
    // half up, as the transformer rounds; taken once here instead of through the transformer for
    // every corner.
    double ox = 0.0, oy = 0.0, x1 = 0.0, y1 = 0.0;
    m_Transformer.WorldToDeviceExact(0.0, 0.0, ox, oy);
    m_Transformer.WorldToDeviceExact(1.0, 1.0, x1, y1);
    const double sx = x1 - ox, sy = y1 - oy;
    const double width = m_nBitsWidth, height = m_nBitsHeight;
    // The records of the three passes (displayed and present, displayed and missing, present and
    // not displayed) as pixel rectangles, edges included, clamped to the window.
    auto walk = [&](auto&& emit)
    {
        for (const ORVA_NAV_TILE& tile : m_Records)
        {
            // Pass by the two flags (displayed, present): 11 first, 10 second, 01 third, 00 none.
            static const int kPassOf[4] = {-1, 2, 1, 0};
            const int pass = kPassOf[(tile.bMark ? 2 : 0) | (tile.bParsed ? 1 : 0)];
            if ((tile.nKind != m_nTileSet) | (pass < 0))
                continue;
            const double size = 200.0 * tile.fScale;
            const double xa = tile.nLeft * sx + ox, xb = xa + size * sx;
            const double ya = tile.nTop * sy + oy, yb = ya - size * sy;
            const double left = std::min(xa, xb), right = std::max(xa, xb);
            const double top = std::min(ya, yb), bottom = std::max(ya, yb);
            // Pixel p holds the edges that round to p: from p - 0.5 up to p + 0.5.
            if (!(right >= -0.5 && left < width - 0.5 && bottom >= -0.5 && top < height - 0.5))
                continue;
            // Clamped to the window first, so every value rounds by truncation.
            emit(pass, static_cast<int>(std::max(left, -0.5) + 0.5),
                 static_cast<int>(std::max(top, -0.5) + 0.5),
                 static_cast<int>(std::min(right, width - 1.0) + 0.5),
                 static_cast<int>(std::min(bottom, height - 1.0) + 0.5));
        }
    };
    const COLORREF colours[3] = {kDisplayedPresent, kDisplayedMissing, kPresentHidden};
    BYTE tables[3][3][256]; // pass, channel (blue, green, red), old value
    for (int pass = 0; pass < 3; ++pass)
        TintTables(colours[pass], tables[pass][0], tables[pass][1], tables[pass][2]);
    // A pixel's colour depends only on how many rectangles of each pass cover it (the passes
    // tint in order, and a pass's tints of one pixel are the same step repeated). The counts are
    // gathered through a difference array, four corner updates per rectangle, with the three
    // counts of a pixel held in 16-bit fields of one word, and summed up in one sweep that tints
    // each covered pixel once. More than 65535 records could overflow a field, so they tint
    // pass by pass, rectangle by rectangle.
    if (m_Records.size() > 0xFFFF)
    {
        for (auto& bucket : m_TintRects)
            bucket.clear();
        walk([&](int pass, int left, int top, int right, int bottom)
             { m_TintRects[pass].emplace_back(left, top, right, bottom); });
        for (int pass = 0; pass < 3; ++pass)
            for (const CRect& r : m_TintRects[pass])
                TintPixels(m_pBits, m_nStride, r, tables[pass][0], tables[pass][1], tables[pass][2]);
        return;
    }
    // The array has a spare row and column for the far edges and is left all zero after use.
    const size_t columns = static_cast<size_t>(m_nBitsWidth) + 1;
    const size_t cells = columns * (static_cast<size_t>(m_nBitsHeight) + 1);
    if (m_TintCounts.size() != cells || m_nTintColumns != columns)
    {
        m_TintCounts.assign(cells, 0);
        m_nTintColumns = columns;
    }
    int minX = m_nBitsWidth, minY = m_nBitsHeight, maxX = -1, maxY = -1;
    std::uint64_t* counts0 = m_TintCounts.data();
    walk(
        [&](int pass, int left, int top, int right, int bottom)
        {
            const std::uint64_t one = std::uint64_t{1} << (16 * pass);
            std::uint64_t* upper = counts0 + static_cast<size_t>(top) * columns;
            std::uint64_t* below = counts0 + (static_cast<size_t>(bottom) + 1) * columns;
            upper[left] += one;
            upper[right + 1] -= one;
            below[left] -= one;
            below[right + 1] += one;
            minX = std::min(minX, left);
            minY = std::min(minY, top);
            maxX = std::max(maxX, right);
            maxY = std::max(maxY, bottom);
        });
    if (maxX < 0)
        return;
    // Each covered pixel to its colour. Few pairs of old colour and counts occur, so answers are
    // kept in a small table by a hash of the pair.
    auto tint = [&](std::uint32_t pixel, std::uint64_t counts)
    {
        std::uint32_t out = pixel & 0xFF000000u;
        for (int channel = 0; channel < 3; ++channel)
        {
            BYTE value = static_cast<BYTE>(pixel >> (8 * channel));
            for (int pass = 0; pass < 3; ++pass)
            {
                const BYTE* table = tables[pass][channel];
                // The step reaches a value it keeps within a few dozen repeats.
                for (unsigned n = (counts >> (16 * pass)) & 0xFFFF; n > 0; --n)
                {
                    const BYTE next = table[value];
                    if (next == value)
                        break;
                    value = next;
                }
            }
            out |= static_cast<std::uint32_t>(value) << (8 * channel);
        }
        return out;
    };
    struct Known
    {
        std::uint64_t counts = 0; // zero: empty, as uncovered pixels are never looked up
        std::uint32_t pixel = 0;
        std::uint32_t out = 0;
    };
    Known known[64];
    // The column sums run down the rows and the row sum across them: at (x, y) the row sum holds
    // the counts of that pixel.
    for (int y = minY; y <= maxY; ++y)
    {
        std::uint64_t* row = m_TintCounts.data() + static_cast<size_t>(y) * columns;
        const std::uint64_t* above = y > minY ? row - columns : nullptr;
        BYTE* p = m_pBits + static_cast<size_t>(y) * m_nStride + static_cast<size_t>(minX) * 4;
        std::uint64_t counts = 0;
        for (int x = minX; x <= maxX; ++x, p += 4)
        {
            if (above)
                row[x] += above[x];
            counts += row[x];
            if (counts == 0)
                continue;
            std::uint32_t pixel;
            std::memcpy(&pixel, p, 4);
            Known& k = known[((counts ^ pixel) * 0x9E3779B97F4A7C15ull) >> 58];
            if (k.counts != counts || k.pixel != pixel)
                k = {counts, pixel, tint(pixel, counts)};
            std::memcpy(p, &k.out, 4);
        }
    }
    for (int y = minY; y <= maxY + 1; ++y)
        std::fill_n(m_TintCounts.data() + static_cast<size_t>(y) * columns + minX, maxX - minX + 2, 0);
}

CNavigatorWnd::TileLayerView CNavigatorWnd::CurrentTileLayerView() const
{
    TileLayerView view{};
    m_Transformer.WorldToDeviceExact(0.0, 0.0, view.ox, view.oy);
    m_Transformer.WorldToDeviceExact(1.0, 1.0, view.x1, view.y1);
    view.width = m_nBitsWidth;
    view.height = m_nBitsHeight;
    view.stride = m_nStride;
    view.tileSet = m_nTileSet;
    return view;
}

bool CNavigatorWnd::TileLayerCurrent(const TileLayerView& view) const
{
    // The view compared by its bits: a view moved by any amount is drawn again.
    return m_nTileLayerChanges == m_nTileChanges &&
           m_TileLayer.size() == static_cast<size_t>(m_nStride) * m_nBitsHeight &&
           std::memcmp(&view, &m_TileLayerView, sizeof view) == 0;
}

void CNavigatorWnd::DrawOtherLayers()
{
    for (const CNavigatorImage& image : m_pSources->GetImages())
    {
        if (m_Tiles.count(image.path.Str()) || !image.rect.IsValid())
            continue;
        TintWorldRect(std::trunc(image.rect.MinX()), std::trunc(image.rect.MinY()),
                      std::trunc(image.rect.MaxX()), std::trunc(image.rect.MaxY()), kOtherImage);
    }
    const CRect client = Client();
    for (CVectorLayer* layer : m_pSources->GetVectorLayers())
    {
        if (!layer)
            continue;
        const CBoundingBox& extents = layer->GetExtents();
        CRect device;
        if (!extents.IsValid() || !ToClampedDevice(m_Transformer, client, extents.MinX(), extents.MinY(),
                                                   extents.MaxX(), extents.MaxY(), device))
            continue;
        double x1, y1, x2, y2;
        m_Transformer.DeviceToWorld(device.left, device.top, x1, y1);
        m_Transformer.DeviceToWorld(device.right, device.bottom, x2, y2);
        layer->DrawForNavigation(m_pBackDC.get(), m_Transformer, std::min(x1, x2), std::min(y1, y2),
                                 std::max(x1, x2), std::max(y1, y2));
    }
    m_pSources->DrawLoggedData(m_pBackDC.get(), m_Transformer, client);
}

void CNavigatorWnd::DrawGrid(double spacing, int firstX, int firstY, CPen& pen)
{
    const CRect client = Client();
    CDC* dc = m_pBackDC.get();
    CGdiObject* old = dc->SelectObject(&pen);
    int lastX = INT_MIN;
    for (double x = firstX;; x += spacing)
    {
        const CPoint d = m_Transformer.WorldToDevice(x, 0.0);
        if (d.x >= client.right || d.x < lastX)
            break;
        lastX = d.x;
        dc->MoveTo(d.x, client.top);
        dc->LineTo(d.x, client.bottom);
    }
    int lastY = INT_MIN;
    for (double y = firstY;; y -= spacing)
    {
        const CPoint d = m_Transformer.WorldToDevice(0.0, y);
        if (d.y >= client.bottom || d.y < lastY)
            break;
        lastY = d.y;
        if (d.y < client.top)
            continue;
        dc->MoveTo(client.left, d.y);
        dc->LineTo(client.right, d.y);
    }
    dc->SelectObject(old);
}

void CNavigatorWnd::DrawGrids()
{
    double wx = 0.0, wy = 0.0;
    m_Transformer.DeviceToWorld(0, 0, wx, wy);
    const double grid = m_Transformer.GetPixelSize() / 200.0;
    struct Grid
    {
        int spacing;
        CPen* pen;
        bool show;
    };
    const Grid grids[] = {{200, &m_Pen200, grid < 0.125},
                          {800, &m_Pen800, grid < 0.5},
                          {3200, &m_Pen3200, grid < 2.0},
                          {12800, &m_Pen12800, true}};
    // Views beyond the range of the grid arithmetic draw no grid.
    if (!(std::fabs(wx) < 2e9 && std::fabs(wy) < 2e9))
        return;
    for (const Grid& g : grids)
    {
        if (!g.show)
            continue;
        const long long ix = static_cast<long long>(wx), iy = static_cast<long long>(wy);
        const int x0 = static_cast<int>(static_cast<double>(ix - ix % g.spacing));
        const int y0 = static_cast<int>(wy + g.spacing - static_cast<double>(iy % g.spacing));
        DrawGrid(g.spacing, x0, y0, *g.pen);
    }
}

void CNavigatorWnd::Draw(CDC* dc)
{
    if (!dc)
        return;
    const CRect client = Client();
    if (m_bFirstPaint)
    {
        m_bFirstPaint = false;
        FirstView();
    }
    // The back buffer starts white and covers the whole window when it is copied.
    if (!MakeBackBuffer(dc))
        return;
    const size_t bytes = static_cast<size_t>(m_nStride) * m_nBitsHeight;
    if (m_Transformer.IsValid())
    {
        // The tiles' picture is kept and drawn again only when the view or a tile changed: with
        // thousands of tiles it is most of the drawing.
        const TileLayerView view = CurrentTileLayerView();
        if (TileLayerCurrent(view))
            std::memcpy(m_pBits, m_TileLayer.data(), bytes);
        else
        {
            std::memset(m_pBits, 0xFF, bytes);
            DrawTiles();
            m_TileLayer.assign(m_pBits, m_pBits + bytes);
            m_TileLayerView = view;
            m_nTileLayerChanges = m_nTileChanges;
        }
        DrawOtherLayers();
        DrawGrids();
    }
    else
        std::memset(m_pBits, 0xFF, bytes);
    dc->BitBlt(0, 0, client.Width(), client.Height(), m_pBackDC.get(), 0, 0, SRCCOPY);
    DropBackBuffer();
}

void CNavigatorWnd::OnPaint()
{
    CPaintDC dc(this);
    Draw(&dc);
}

// ---- the stylus ----

void CNavigatorWnd::OnLButtonDown(UINT, CPoint point)
{
    m_PressPoint = point;
    m_bDragging = true;
    CDC* windowDC = GetDC();
    if (MakeBackBuffer(windowDC) && m_nStylusMode == 9)
    {
        const CRect client = Client();
        m_pBackDC->BitBlt(0, 0, client.Width(), client.Height(), windowDC, 0, 0, SRCCOPY);
        SetCapture();
    }
    ReleaseDC(windowDC);
}

void CNavigatorWnd::OnMouseMove(UINT, CPoint point)
{
    if (!m_bDragging || !m_pBackDC)
        return;
    const CRect client = Client();
    int dx = m_PressPoint.x - point.x;
    int dy = m_PressPoint.y - point.y;
    if (std::abs(dx) < 2 && std::abs(dy) < 2)
        return;
    const int limitX = std::max(client.Width() - 2, 0), limitY = std::max(client.Height() - 2, 0);
    dx = std::clamp(dx, -limitX, limitX);
    dy = std::clamp(dy, -limitY, limitY);
    CDC* dc = GetDC();
    // The copy follows the stylus; the strips it leaves are white.
    dc->FillSolidRect(&client, RGB(255, 255, 255));
    dc->BitBlt(1 - dx, 1 - dy, client.Width() - 2, client.Height() - 2, m_pBackDC.get(), 1, 1, SRCCOPY);
    ReleaseDC(dc);
}

void CNavigatorWnd::OnLButtonUp(UINT, CPoint point)
{
    if (!m_bDragging)
        return;
    ReleaseCapture();
    DropBackBuffer();
    m_bDragging = false;
    const int dx = point.x - m_PressPoint.x;
    const int dy = point.y - m_PressPoint.y;
    if (std::abs(dx) < 4 && std::abs(dy) < 4)
    {
        double x = 0.0, y = 0.0;
        m_Transformer.DeviceToWorld(point.x, point.y, x, y);
        ToggleTileAt(x, y);
    }
    else
    {
        Pan(dx, dy);
    }
}

void CNavigatorWnd::OnLButtonDblClk(UINT, CPoint) {}
