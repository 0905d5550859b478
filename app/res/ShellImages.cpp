// The pictures of the zoom toolbar and the mode bar: strips of 16 x 16 images side by side on white
// (the transparent colour), drawn once with the drawing layer. The zoom strip holds, in order,
// Everything, Logged, Window, In, Out, To Point, Previous, Next, Refresh, To Layer, Saved and Follow
// GPS; the mode strip the three log-with sources, the seven stylus modes and the twelve commands
// that the Select Toolbar Buttons dialog lists. The splash picture is drawn the same way. The
// icons of the view panel's large buttons and of the settings buttons are character pictures.
#include "res/OrvaResources.h"
#include "res/ShellRes.h"

#include "ui/GdiApi.h"

#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace
{
const COLORREF kInk = RGB(0, 0, 0);
const COLORREF kBlue = RGB(0, 70, 200);
const COLORREF kRed = RGB(200, 0, 0);
const COLORREF kGreen = RGB(0, 140, 0);
const COLORREF kYellow = RGB(250, 200, 0);
const COLORREF kGrey = RGB(128, 128, 128);

// Drawing of one 16 x 16 cell whose left edge is at x0.
class Cell
{
public:
    Cell(HDC dc, int x0) : m_dc(dc), m_x(x0) {}

    void Line(int x1, int y1, int x2, int y2, COLORREF c, int width = 1)
    {
        HPEN pen = ::CreatePen(PS_SOLID, width, c);
        HGDIOBJ old = ::SelectObject(m_dc, pen);
        ::MoveToEx(m_dc, m_x + x1, y1, nullptr);
        ::LineTo(m_dc, m_x + x2, y2);
        ::SelectObject(m_dc, old);
        ::DeleteObject(pen);
    }
    void Box(int l, int t, int r, int b, COLORREF edge, COLORREF fill, bool filled)
    {
        HPEN pen = ::CreatePen(PS_SOLID, 1, edge);
        HBRUSH brush = filled ? ::CreateSolidBrush(fill) : nullptr;
        HGDIOBJ oldPen = ::SelectObject(m_dc, pen);
        HGDIOBJ oldBrush = ::SelectObject(m_dc, filled ? static_cast<HGDIOBJ>(brush) : ::GetStockObject(NULL_BRUSH));
        ::Rectangle(m_dc, m_x + l, t, m_x + r, b);
        ::SelectObject(m_dc, oldBrush);
        ::SelectObject(m_dc, oldPen);
        ::DeleteObject(pen);
        if (brush)
            ::DeleteObject(brush);
    }
    void Disc(int l, int t, int r, int b, COLORREF edge, COLORREF fill, bool filled, int width = 1)
    {
        HPEN pen = ::CreatePen(PS_SOLID, width, edge);
        HBRUSH brush = filled ? ::CreateSolidBrush(fill) : nullptr;
        HGDIOBJ oldPen = ::SelectObject(m_dc, pen);
        HGDIOBJ oldBrush = ::SelectObject(m_dc, filled ? static_cast<HGDIOBJ>(brush) : ::GetStockObject(NULL_BRUSH));
        ::Ellipse(m_dc, m_x + l, t, m_x + r, b);
        ::SelectObject(m_dc, oldBrush);
        ::SelectObject(m_dc, oldPen);
        ::DeleteObject(pen);
        if (brush)
            ::DeleteObject(brush);
    }
    void Shape(std::vector<POINT> pts, COLORREF edge, COLORREF fill)
    {
        for (POINT& p : pts)
            p.x += m_x;
        HPEN pen = ::CreatePen(PS_SOLID, 1, edge);
        HBRUSH brush = ::CreateSolidBrush(fill);
        HGDIOBJ oldPen = ::SelectObject(m_dc, pen);
        HGDIOBJ oldBrush = ::SelectObject(m_dc, brush);
        ::Polygon(m_dc, pts.data(), static_cast<int>(pts.size()));
        ::SelectObject(m_dc, oldBrush);
        ::SelectObject(m_dc, oldPen);
        ::DeleteObject(pen);
        ::DeleteObject(brush);
    }
    void Dot(int x, int y, COLORREF c) { Box(x - 1, y - 1, x + 2, y + 2, c, c, true); }

    // A magnifying glass: lens top-left, handle to the bottom right.
    void Magnifier()
    {
        Disc(1, 1, 11, 11, kInk, RGB(220, 235, 255), true);
        Line(9, 9, 14, 14, kInk, 3);
    }
    void Plus() { Line(3, 6, 9, 6, kInk, 2), Line(6, 3, 6, 9, kInk, 2); }
    void Minus() { Line(3, 6, 9, 6, kInk, 2); }
    void ArrowLeft(COLORREF c) { Shape({{1, 8}, {7, 2}, {7, 5}, {14, 5}, {14, 11}, {7, 11}, {7, 14}}, kInk, c); }
    void ArrowRight(COLORREF c) { Shape({{14, 8}, {8, 2}, {8, 5}, {1, 5}, {1, 11}, {8, 11}, {8, 14}}, kInk, c); }
    void Crosshair(COLORREF c)
    {
        Disc(3, 3, 13, 13, c, c, false);
        Line(8, 1, 8, 15, c), Line(1, 8, 15, 8, c);
    }
    void Letters(const wchar_t* text, COLORREF c)
    {
        LOGFONTW lf{};
        lf.lfHeight = -9;
        lf.lfWeight = 700;
        wcscpy(lf.lfFaceName, L"Tahoma");
        HFONT font = ::CreateFontIndirect(&lf);
        HGDIOBJ old = ::SelectObject(m_dc, font);
        ::SetBkMode(m_dc, TRANSPARENT);
        ::SetTextColor(m_dc, c);
        RECT rc{m_x, 0, m_x + 16, 16};
        ::DrawText(m_dc, text, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        ::SelectObject(m_dc, old);
        ::DeleteObject(font);
    }
    void Polygonal(COLORREF fill) { Shape({{2, 5}, {8, 1}, {14, 5}, {12, 14}, {4, 14}}, kInk, fill); }

private:
    HDC m_dc;
    int m_x;
};

using Glyph = std::function<void(Cell&)>;

const Glyph kZoomGlyphs[] = {
    // Everything: the lens over a whole framed map.
    [](Cell& c) { c.Box(0, 0, 16, 16, kGrey, 0, false), c.Magnifier(), c.Box(3, 3, 9, 9, kBlue, kBlue, false); },
    // Logged data: the lens over logged points.
    [](Cell& c) { c.Magnifier(), c.Dot(4, 5, kRed), c.Dot(7, 7, kRed), c.Dot(5, 8, kRed); },
    // Window: the lens over a dashed frame.
    [](Cell& c)
    {
        for (int i = 0; i < 16; i += 4)
            c.Line(i, 0, i + 2, 0, kInk), c.Line(i, 15, i + 2, 15, kInk), c.Line(0, i, 0, i + 2, kInk),
                c.Line(15, i, 15, i + 2, kInk);
        c.Magnifier();
    },
    [](Cell& c) { c.Magnifier(), c.Plus(); },
    [](Cell& c) { c.Magnifier(), c.Minus(); },
    // To point: the lens over a red point.
    [](Cell& c) { c.Magnifier(), c.Dot(6, 6, kRed); },
    [](Cell& c) { c.ArrowLeft(kGreen); },
    [](Cell& c) { c.ArrowRight(kGreen); },
    // Refresh: a circular arrow.
    [](Cell& c)
    {
        c.Disc(2, 2, 14, 14, kGreen, 0, false, 2);
        c.Box(9, 0, 16, 7, RGB(255, 255, 255), RGB(255, 255, 255), true);
        c.Shape({{8, 0}, {13, 3}, {8, 6}}, kGreen, kGreen);
    },
    // To the active layer: the lens over stacked sheets.
    [](Cell& c)
    {
        c.Shape({{4, 12}, {10, 9}, {16, 12}, {10, 15}}, kInk, kYellow);
        c.Shape({{4, 9}, {10, 6}, {16, 9}, {10, 12}}, kInk, kGreen);
        c.Disc(0, 0, 8, 8, kInk, RGB(220, 235, 255), true);
        c.Line(6, 6, 9, 9, kInk, 2);
    },
    // Saved views: a disk.
    [](Cell& c)
    {
        c.Box(1, 1, 15, 15, kInk, kBlue, true);
        c.Box(4, 1, 12, 6, kInk, RGB(255, 255, 255), true);
        c.Box(4, 9, 12, 15, kInk, kGrey, true);
    },
    // Follow GPS: a satellite dish crosshair.
    [](Cell& c) { c.Crosshair(kBlue), c.Dot(8, 8, kRed); },
};

const Glyph kModeGlyphs[] = {
    // Log with GPS, manual entry, laser.
    [](Cell& c) { c.Crosshair(kBlue), c.Dot(8, 8, kGreen); },
    [](Cell& c) { c.Shape({{3, 13}, {12, 2}, {14, 4}, {5, 15}, {2, 15}}, kInk, kYellow); },
    [](Cell& c) { c.Line(1, 13, 14, 3, kRed, 2), c.Box(0, 11, 5, 16, kInk, kGrey, true); },
    // Stylus modes: position (XY), break feature, way point, delete, log data, redlining, edit.
    [](Cell& c) { c.Letters(L"XY", kInk); },
    [](Cell& c) { c.Line(1, 14, 6, 6, kInk, 2), c.Line(9, 6, 14, 1, kInk, 2), c.Dot(7, 7, kRed); },
    [](Cell& c) { c.Shape({{8, 15}, {3, 6}, {8, 1}, {13, 6}}, kInk, kYellow), c.Dot(8, 6, kRed); },
    [](Cell& c) { c.Line(3, 3, 13, 13, kRed, 2), c.Line(13, 3, 3, 13, kRed, 2); },
    [](Cell& c) { c.Dot(3, 12, kBlue), c.Dot(8, 4, kBlue), c.Dot(13, 10, kBlue), c.Line(3, 12, 8, 4, kInk); },
    [](Cell& c) { c.Disc(2, 2, 14, 14, kRed, 0, false, 2), c.Line(4, 12, 12, 4, kRed, 2); },
    [](Cell& c) { c.Shape({{2, 14}, {3, 10}, {11, 2}, {14, 5}, {6, 13}}, kInk, kBlue); },
    // Set Active Layer: stacked sheets.
    [](Cell& c)
    {
        c.Shape({{1, 11}, {8, 8}, {15, 11}, {8, 14}}, kInk, kYellow);
        c.Shape({{1, 7}, {8, 4}, {15, 7}, {8, 10}}, kInk, kGreen);
        c.Shape({{1, 4}, {8, 1}, {15, 4}, {8, 7}}, kInk, kBlue);
    },
    // Log, Log Another, Sticky Log.
    [](Cell& c) { c.Dot(8, 8, kRed), c.Disc(3, 3, 13, 13, kInk, 0, false); },
    [](Cell& c) { c.Dot(5, 8, kRed), c.Dot(11, 8, kRed), c.Line(8, 3, 8, 13, kInk); },
    [](Cell& c) { c.Dot(8, 5, kRed), c.Box(4, 10, 12, 15, kInk, kYellow, true); },
    // Grid generator.
    [](Cell& c)
    {
        for (int i = 1; i < 16; i += 5)
            c.Line(i, 1, i, 15, kInk), c.Line(1, i, 15, i, kInk);
        c.Dot(6, 6, kRed);
    },
    // Log by interval: a clock.
    [](Cell& c) { c.Disc(1, 1, 15, 15, kInk, RGB(255, 255, 255), true), c.Line(8, 8, 8, 3, kInk, 2), c.Line(8, 8, 12, 8, kInk); },
    // Merge and split polygons.
    [](Cell& c) { c.Polygonal(kGreen), c.Plus(); },
    [](Cell& c) { c.Polygonal(kGreen), c.Line(8, 0, 8, 16, kRed, 2); },
    // Measure tool: a ruler.
    [](Cell& c)
    {
        c.Shape({{1, 11}, {11, 1}, {15, 5}, {5, 15}}, kInk, kYellow);
        for (int i = 0; i < 4; ++i)
            c.Line(4 + 2 * i, 8 - 2 * i, 6 + 2 * i, 10 - 2 * i, kInk);
    },
    // Navigate: a compass needle.
    [](Cell& c)
    {
        c.Shape({{8, 1}, {11, 8}, {5, 8}}, kInk, kRed);
        c.Shape({{5, 8}, {11, 8}, {8, 15}}, kInk, RGB(255, 255, 255));
    },
    // Buffer: a line inside its buffer.
    [](Cell& c)
    {
        c.Box(1, 4, 15, 12, kGreen, RGB(200, 235, 200), true);
        c.Line(3, 8, 13, 8, kInk, 2);
    },
    // Export to a file: a sheet with an arrow.
    [](Cell& c)
    {
        c.Box(1, 1, 10, 15, kInk, RGB(255, 255, 255), true);
        c.Shape({{6, 6}, {11, 6}, {11, 3}, {15, 8}, {11, 13}, {11, 10}, {6, 10}}, kInk, kBlue);
    },
};

template <size_t N>
HBITMAP DrawStrip(const Glyph (&glyphs)[N])
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = static_cast<LONG>(16 * N);
    bi.bmiHeader.biHeight = -16;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    RECT all{0, 0, static_cast<LONG>(16 * N), 16};
    HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
    ::FillRect(dc, &all, white);
    ::DeleteObject(white);
    for (size_t i = 0; i < N; ++i)
    {
        Cell cell(dc, static_cast<int>(16 * i));
        glyphs[i](cell);
    }
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return bitmap;
}
} // namespace

namespace
{
void Text(HDC dc, const wchar_t* text, RECT rc, int height, int weight, COLORREF c, UINT format)
{
    LOGFONTW lf{};
    lf.lfHeight = -height;
    lf.lfWeight = weight;
    wcscpy(lf.lfFaceName, L"Tahoma");
    HFONT font = ::CreateFontIndirect(&lf);
    HGDIOBJ old = ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, c);
    ::DrawText(dc, text, -1, &rc, format | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc, old);
    ::DeleteObject(font);
}

// The splash picture, 234 x 189 (the splash dialog's client area): the program's name on a blue
// band above a map sheet with an area, a river and a logged track, and a GPS satellite sending to
// it; drawn with the toolbars' ink and colours.
HBITMAP DrawSplash()
{
    constexpr int kWidth = 234, kHeight = 189;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = kWidth;
    bi.bmiHeader.biHeight = -kHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    Cell c(dc, 0);
    const COLORREF sky = RGB(220, 235, 255), white = RGB(255, 255, 255);
    c.Box(0, 0, kWidth, kHeight, sky, sky, true);
    // The name on the band.
    c.Box(0, 0, kWidth, 48, kBlue, kBlue, true);
    Text(dc, L"ORVA Varira", RECT{0, 2, kWidth, 32}, 22, 700, white, DT_CENTER | DT_VCENTER);
    Text(dc, L"Field data collection", RECT{0, 31, kWidth, 47}, 11, 400, white, DT_CENTER | DT_VCENTER);
    // The map sheet: an area, a river and a track of logged points.
    c.Box(10, 60, 156, 178, kInk, white, true);
    c.Shape({{20, 72}, {82, 66}, {108, 94}, {86, 136}, {36, 146}, {18, 112}}, kInk, RGB(200, 235, 200));
    c.Line(12, 170, 56, 128, kBlue, 3);
    c.Line(56, 128, 112, 132, kBlue, 3);
    c.Line(112, 132, 154, 88, kBlue, 3);
    const POINT track[] = {{28, 92}, {46, 102}, {68, 96}, {88, 110}, {114, 106}, {136, 120}};
    for (size_t i = 0; i + 1 < sizeof track / sizeof track[0]; ++i)
        c.Line(track[i].x, track[i].y, track[i + 1].x, track[i + 1].y, kRed);
    for (const POINT& p : track)
        c.Disc(p.x - 3, p.y - 3, p.x + 4, p.y + 4, kInk, kRed, true);
    // The satellite: a body between two panels, and its signal towards the track.
    c.Box(188, 72, 204, 88, kInk, kYellow, true);
    c.Box(166, 76, 186, 84, kInk, kBlue, true);
    c.Box(206, 76, 226, 84, kInk, kBlue, true);
    c.Line(196, 88, 196, 96, kInk);
    for (int r = 10; r <= 26; r += 8)
        c.Disc(196 - r, 96 - r, 196 + r, 96 + r, kGrey, 0, false);
    c.Box(170, 142, 224, 172, kInk, white, true);
    Text(dc, L"GPS", RECT{170, 142, 224, 172}, 12, 700, kInk, DT_CENTER | DT_VCENTER);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return bitmap;
}
} // namespace

HBITMAP ShellBitmap(UINT id)
{
    static const HBITMAP zoom = DrawStrip(kZoomGlyphs);
    static const HBITMAP mode = DrawStrip(kModeGlyphs);
    static const HBITMAP splash = DrawSplash();
    if (id == IDR_ZOOMBAR)
        return zoom;
    if (id == IDR_MODEBAR)
        return mode;
    if (id == IDB_SPLASH)
        return splash;
    return nullptr;
}

namespace
{
struct IconPicture
{
    UINT id;
    const char* rows[16];
};

const IconPicture kIcons[] = {
    // Navigate: a compass with its red needle pointing north.
    {IDI_PANEL_NAVIGATE,
     {".....kkkkkk.....", "...kk......kk...", "..k....rr....k..", ".k.....rr.....k.", ".k....rrrr....k.",
      "k.....rrrr.....k", "k....rrrrrr....k", "k....kkkkkk....k", "k....kwwwwk....k", "k.....kwwk.....k",
      ".k....kwwk....k.", ".k.....kk.....k.", "..k....kk....k..", "...kk......kk...", ".....kkkkkk.....",
      "................"}},
    // Log a Point: a red flag planted on its point.
    {IDI_PANEL_LOG_POINT,
     {"................", "....k...........", "....krrrrr......", "....krrrrrrr....", "....krrrrrrrrr..",
      "....krrrrrrr....", "....krrrrr......", "....k...........", "....k...........", "....k...........",
      "....k...........", "...kkk..........", "..kkkkk.........", "...kkk..........", "................",
      "................"}},
    // Log Another: the flag with a green plus beside it.
    {IDI_PANEL_LOG_ANOTHER,
     {"................", "..k.............", "..krrrr.........", "..krrrrrr.......", "..krrrrrrrr.....",
      "..krrrrrr.......", "..krrrr.....gg..", "..k.........gg..", "..k.......gggggg", "..k.......gggggg",
      "..k.........gg..", ".kkk........gg..", "kkkkk...........", ".kkk............", "................",
      "................"}},
    // Settings: a property sheet.
    {IDI_SETTINGS_SHEET,
     {"................", "...kkkkkkkkkk...", "...kwwwwwwwwk...", "...kwwwwwwwwk...", "...kwddddddwk...",
      "...kwwwwwwwwk...", "...kwwwwwwwwk...", "...kwddddddwk...", "...kwwwwwwwwk...", "...kwwwwwwwwk...",
      "...kwddddddwk...", "...kwwwwwwwwk...", "...kwwwwwwwwk...", "...kwwwwwwwwk...", "...kkkkkkkkkk...",
      "................"}},
};
} // namespace

HICON ShellIcon(UINT id)
{
    static std::mutex lock;
    static std::map<UINT, HICON> icons;
    std::lock_guard<std::mutex> guard(lock);
    auto it = icons.find(id);
    if (it != icons.end())
        return it->second;
    for (const IconPicture& p : kIcons)
        if (p.id == id)
            return icons[id] = OrvaMakeIcon(p.rows);
    return nullptr;
}
