// Window pixels: client, window and paint DCs on a window's buffer, painting limited to the update
// rectangle, window snapshots with children, and a sample map drawing saved as PNG into the build
// folder for people to look at (ORVA_SNAPSHOT_DIR).
#include "TestPaths.h"
#include "GdiTestUtil.h"

#include "ui/Wnd.h"

#include <cairo.h>
#include <cmath>
#include <cstring>
#include <filesystem>

#ifndef ORVA_SNAPSHOT_DIR
#define ORVA_SNAPSHOT_DIR "snapshots"
#endif

namespace
{

const COLORREF kBlue = RGB(0, 0, 255);

COLORREF g_paintColour = kRed;
int g_paints = 0;

LRESULT PaintingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT)
    {
        ++g_paints;
        CPaintDC dc(CWnd::FromHandle(hwnd));
        CRect client;
        GetClientRect(hwnd, &client);
        CBrush brush(g_paintColour);
        dc.FillRect(&client, &brush); // the paint DC keeps this inside the update rectangle
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class GdiWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = PaintingProc;
        wc.lpszClassName = L"GdiPainting";
        wc.hbrBackground = static_cast<HBRUSH>(static_cast<HGDIOBJ__*>(GetStockObject(BLACK_BRUSH)));
        RegisterClass(&wc);
        g_paintColour = kRed;
        g_paints = 0;
    }
    void TearDown() override
    {
        for (HWND h : m_windows)
            if (IsWindow(h))
                DestroyWindow(h);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
    HWND Make(HWND parent, RECT r, DWORD style)
    {
        HWND h = CreateWindowEx(0, L"GdiPainting", L"", style | (parent ? WS_CHILD : WS_POPUP), r.left, r.top,
                                r.right - r.left, r.bottom - r.top, parent, nullptr, nullptr, nullptr);
        m_windows.push_back(h);
        return h;
    }
    std::vector<HWND> m_windows;
};

TEST_F(GdiWindow, ClientDCDrawsInsideTheBorder)
{
    HWND h = Make(nullptr, RECT{10, 20, 50, 50}, WS_BORDER);
    ASSERT_TRUE(IsWindow(h));
    CSurface* s = GetWindowSurface(h);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetWidth(), 40);
    EXPECT_EQ(s->GetHeight(), 30);
    s->Fill(kWhite);
    {
        CClientDC dc(CWnd::FromHandle(h));
        CBrush red(kRed);
        const RECT all{-5, -5, 100, 100};
        dc.FillRect(&all, &red);
        CRect box;
        EXPECT_EQ(dc.GetClipBox(&box), SIMPLEREGION);
        EXPECT_EQ(box, CRect(0, 0, 38, 28)); // the client area inside a 1-pixel border
        EXPECT_EQ(dc.GetWindow(), CWnd::FromHandle(h));
    }
    EXPECT_EQ(s->GetPixel(0, 0), kWhite); // the border is left alone
    EXPECT_EQ(s->GetPixel(1, 1), kRed);
    EXPECT_EQ(s->GetPixel(38, 28), kRed);
    EXPECT_EQ(s->GetPixel(39, 29), kWhite);
    {
        CWindowDC dc(CWnd::FromHandle(h));
        dc.SetPixel(0, 0, kBlue);
    }
    EXPECT_EQ(s->GetPixel(0, 0), kBlue);
}

TEST_F(GdiWindow, PaintingStaysInsideTheUpdateRectangleAfterTheErase)
{
    HWND h = Make(nullptr, RECT{0, 0, 30, 20}, WS_VISIBLE);
    UpdateWindow(h); // the first paint of the whole window
    CSurface* s = GetWindowSurface(h);
    ASSERT_NE(s, nullptr);
    EXPECT_GE(g_paints, 1);
    EXPECT_EQ(s->GetPixel(15, 10), kRed);
    s->Fill(kWhite);
    g_paintColour = kBlue;
    const RECT part{5, 4, 12, 9};
    InvalidateRect(h, &part, FALSE);
    UpdateWindow(h);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(s->GetPixel(x, y), PtInRect(&part, POINT{x, y}) ? kBlue : kWhite) << x << "," << y;
    // With erasing, the class brush (black) is laid first; a paint that draws nothing shows it.
    g_paintColour = kBlue;
    s->Fill(kWhite);
    const RECT other{20, 2, 25, 6};
    InvalidateRect(h, &other, TRUE);
    PAINTSTRUCT ps{};
    HDC hdc = BeginPaint(h, &ps);
    ASSERT_NE(hdc, nullptr);
    EXPECT_EQ(CRect(ps.rcPaint), CRect(other));
    EXPECT_FALSE(ps.fErase); // erased by the default handling of WM_ERASEBKGND
    EndPaint(h, &ps);
    EXPECT_EQ(s->GetPixel(22, 3), kBlack);
    EXPECT_EQ(s->GetPixel(19, 3), kWhite);
}

TEST_F(GdiWindow, DCThatOutlivesItsWindowDrawsNothing)
{
    HWND h = Make(nullptr, RECT{0, 0, 20, 20}, 0);
    HDC hdc = GetDC(h);
    ASSERT_NE(hdc, nullptr);
    EXPECT_NE(SetPixel(hdc, 1, 1, kRed), CLR_INVALID);
    DestroyWindow(h);
    EXPECT_EQ(SetPixel(hdc, 1, 1, kRed), CLR_INVALID);
    EXPECT_TRUE(Rectangle(hdc, 0, 0, 10, 10));
    EXPECT_EQ(GetWindowSurface(h), nullptr);
    EXPECT_EQ(ReleaseDC(h, hdc), 1);
    EXPECT_EQ(GetDC(h), nullptr);
}

// Reads a PNG file into 0x00RRGGBB pixels; false when it cannot be read.
bool ReadPng(const std::string& path, int& w, int& h, std::vector<DWORD>& px)
{
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
    if (ok)
    {
        w = cairo_image_surface_get_width(s);
        h = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        px.resize(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                DWORD v;
                std::memcpy(&v, data + static_cast<size_t>(y) * stride + x * 4, 4);
                px[static_cast<size_t>(y) * w + x] = v & 0xFFFFFFu;
            }
    }
    cairo_surface_destroy(s);
    return ok;
}

std::string SnapshotPath(const char* name)
{
    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    return std::string(ORVA_SNAPSHOT_DIR) + "/" + name;
}

TEST_F(GdiWindow, WindowSnapshotShowsItsChildrenInPlace)
{
    HWND parent = Make(nullptr, RECT{0, 0, 50, 40}, WS_VISIBLE);
    HWND child = Make(parent, RECT{10, 10, 30, 20}, WS_VISIBLE);
    HWND hidden = Make(parent, RECT{0, 30, 50, 40}, 0);
    // A panel whose own child reaches past it: the grandchild shows only inside the panel.
    HWND panel = Make(parent, RECT{35, 0, 45, 10}, WS_VISIBLE);
    HWND overhang = Make(panel, RECT{0, 0, 30, 30}, WS_VISIBLE);
    GetWindowSurface(parent)->Fill(kWhite);
    GetWindowSurface(child)->Fill(kBlue);
    GetWindowSurface(hidden)->Fill(kRed);
    GetWindowSurface(panel)->Fill(kBlue);
    GetWindowSurface(overhang)->Fill(kBlack);
    const std::string path = SnapshotPath("window_children.png");
    ASSERT_TRUE(SaveWindowAsPng(parent, path.c_str()));
    int w = 0, h = 0;
    std::vector<DWORD> px;
    ASSERT_TRUE(ReadPng(path, w, h, px));
    ASSERT_EQ(w, 50);
    ASSERT_EQ(h, 40);
    EXPECT_EQ(px[12 * 50 + 15], 0x0000FFu); // inside the child
    EXPECT_EQ(px[5 * 50 + 5], 0xFFFFFFu);
    EXPECT_EQ(px[35 * 50 + 5], 0xFFFFFFu);  // the hidden child is not shown
    EXPECT_EQ(px[5 * 50 + 40], 0x000000u);  // the grandchild inside its panel
    EXPECT_EQ(px[15 * 50 + 40], 0xFFFFFFu); // and cut at the panel's edge
}

// A map-like picture using most of the drawing calls, as the map control and the basemap draw.
void DrawSample(CDC& dc)
{
    const CRect all(0, 0, 240, 320);
    dc.FillSolidRect(&all, RGB(255, 255, 255));
    // A lake with an island: hatch brush, two rings, alternate filling.
    const POINT lake[] = {{20, 30}, {120, 20}, {150, 90}, {90, 130}, {30, 110},
                          {60, 60}, {60, 90},  {100, 90}, {100, 60}};
    const INT rings[] = {5, 4};
    CBrush water(HS_DIAGCROSS, RGB(0, 90, 200));
    CPen shore(PS_SOLID, 1, RGB(0, 60, 150));
    dc.SelectObject(&water);
    dc.SelectObject(&shore);
    dc.SetBkMode(TRANSPARENT);
    dc.SetPolyFillMode(ALTERNATE);
    dc.PolyPolygon(lake, rings, 2);
    // Roads: a wide pen under a narrower one, and a dashed track.
    const POINT road[] = {{0, 200}, {70, 170}, {140, 180}, {239, 140}};
    CPen casing(PS_SOLID, 5, RGB(120, 80, 0)), fill(PS_SOLID, 3, RGB(255, 200, 60));
    dc.SelectObject(&casing);
    dc.Polyline(road, 4);
    dc.SelectObject(&fill);
    dc.Polyline(road, 4);
    CPen track(PS_DASH, 1, RGB(0, 0, 0));
    dc.SelectObject(&track);
    dc.MoveTo(10, 300);
    dc.LineTo(200, 230);
    // Point symbols: diamond, circle, triangle, square.
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CBrush red(RGB(220, 0, 0));
    dc.SelectObject(&black);
    dc.SelectObject(&red);
    const POINT diamond[] = {{170, 30}, {166, 34}, {170, 38}, {174, 34}};
    dc.Polygon(diamond, 4);
    dc.Ellipse(182, 30, 191, 39);
    const POINT triangle[] = {{205, 30}, {201, 39}, {210, 39}};
    dc.Polygon(triangle, 3);
    dc.Rectangle(216, 30, 225, 39);
    dc.RoundRect(165, 50, 225, 75, 12, 12);
    dc.Pie(165, 85, 205, 125, 205, 105, 185, 85);
    dc.SelectStockObject(NULL_BRUSH);
    dc.Arc(205, 85, 235, 125, 235, 105, 205, 105);
    // Labels: plain, bold, rotated.
    LOGFONT lf{};
    lf.lfHeight = -11;
    std::wcscpy(lf.lfFaceName, L"Tahoma");
    CFont label, bold, turned, upright;
    label.CreateFontIndirect(&lf);
    lf.lfWeight = FW_BOLD;
    bold.CreateFontIndirect(&lf);
    lf.lfWeight = FW_NORMAL;
    lf.lfEscapement = 200; // 20 degrees along the road
    turned.CreateFontIndirect(&lf);
    lf.lfEscapement = 900;
    upright.CreateFontIndirect(&lf);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.SelectObject(&label);
    dc.TextOut(70, 70, L"Island", 6);
    dc.SelectObject(&turned);
    dc.TextOut(80, 165, L"Harbour Road", 12);
    dc.SelectObject(&upright);
    dc.TextOut(222, 300, L"North edge", 10);
    // The measuring box and the scale bar, as the map control draws them.
    dc.SelectObject(&bold);
    CBrush box(RGB(255, 255, 128));
    dc.SelectObject(&black);
    dc.SelectObject(&box);
    CRect totals(4, 250, 170, 280);
    dc.Rectangle(&totals);
    dc.DrawText(L"Total Length: 1234.5 m", -1, &totals, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    CBrush bar(RGB(255, 128, 64));
    dc.SelectObject(&bar);
    dc.Rectangle(4, 300, 70, 308);
    dc.SelectObject(&label);
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(RGB(255, 255, 255));
    CRect scale(74, 290, 160, 309);
    dc.DrawText(L"100 m", -1, &scale, DT_SINGLELINE | DT_BOTTOM | DT_NOCLIP | DT_NOPREFIX);
    dc.SetBkMode(TRANSPARENT);
    // The "Menu" button.
    CRect menu(190, 4, 236, 22);
    dc.FillRect(&menu, CBrush::FromHandle(GetSysColorBrush(COLOR_MENU)));
    dc.SetTextColor(GetSysColor(COLOR_MENUTEXT));
    dc.DrawText(L"&Menu", -1, &menu, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // A basemap picture laid over with AND: white leaves the map, lines darken it.
    CDC basemap;
    basemap.CreateCompatibleDC(&dc);
    CBitmap pic;
    pic.CreateCompatibleBitmap(&dc, 240, 320);
    CBitmap* oldPic = basemap.SelectObject(&pic);
    basemap.PatBlt(0, 0, 240, 320, WHITENESS);
    CPen contour(PS_SOLID, 1, RGB(150, 110, 60));
    CPen* oldContour = basemap.SelectObject(&contour);
    basemap.SelectStockObject(NULL_BRUSH);
    for (int r = 20; r <= 80; r += 15)
        basemap.Ellipse(160 - r, 210 - r / 2, 160 + r, 210 + r / 2);
    dc.BitBlt(0, 0, 240, 320, &basemap, 0, 0, SRCAND);
    basemap.SelectObject(oldContour);
    basemap.SelectObject(oldPic);
    // A magnified corner inside an elliptic clip region.
    CRgn lens;
    lens.CreateEllipticRgn(150, 130, 230, 170);
    dc.SelectClipRgn(&lens);
    dc.StretchBlt(150, 130, 80, 40, &dc, 20, 30, 40, 20, SRCCOPY);
    dc.SelectClipRgn(nullptr);
    dc.SelectObject(&black);
    dc.SelectStockObject(NULL_BRUSH);
    dc.Ellipse(150, 130, 231, 171);
    // The manual position mark, inverted.
    CPen mark(PS_SOLID, 2, RGB(0, 0, 0));
    dc.SelectObject(&mark);
    dc.SetROP2(R2_NOT);
    dc.MoveTo(112, 232);
    dc.LineTo(128, 248);
    dc.MoveTo(128, 232);
    dc.LineTo(112, 248);
    dc.SetROP2(R2_COPYPEN);
    dc.SelectStockObject(BLACK_PEN);
    dc.SelectStockObject(WHITE_BRUSH);
    dc.SelectStockObject(SYSTEM_FONT);
}

TEST(GdiSnapshot, SampleDrawingIsSavedAsPngForPeopleToSee)
{
    Canvas cv(240, 320);
    DrawSample(cv.dc);
    const std::string path = SnapshotPath("drawing_sample.png");
    ASSERT_TRUE(cv.dc.SaveAsPng(path.c_str()));
    int w = 0, h = 0;
    std::vector<DWORD> px;
    ASSERT_TRUE(ReadPng(path, w, h, px));
    ASSERT_EQ(w, 240);
    ASSERT_EQ(h, 320);
    const std::vector<DWORD> mine = cv.Snapshot();
    for (size_t i = 0; i < px.size(); ++i)
        ASSERT_EQ(px[i], mine[i] & 0xFFFFFFu) << "pixel " << i;
    // A few pixels whose colour follows from the drawing: the scale bar's fill and the lake's
    // island left empty by the alternate rule.
    EXPECT_EQ(cv.At(30, 304), RGB(255, 128, 64));
    EXPECT_EQ(cv.At(80, 62), RGB(255, 255, 255));
}

} // namespace
