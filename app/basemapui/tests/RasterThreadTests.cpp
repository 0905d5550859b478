// The raster rendering thread drawing real TIFF images of a CImageSequence into a 640 x 480
// memory DC: cancels, waits, posted completion messages, drawing order, the small-image marker,
// navigator tile kinds, images partly outside the target, snapshots of a GeoTIFF, and a stress
// run that changes the list and the contrast while passes run.
#include "TestPaths.h"
#include "basemapui/CRasterThread.h"

#include "core/DevicePath.h"
#include "core/MessageWindow.h"
#include "core/Sync.h"
#include "core/Time.h"
#include "imaging/CImage.h"
#include "imaging/CImageSequence.h"
#include "ui/Gdi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <random>
#include <thread>
#include <vector>

// Drives single wakes of the worker on the test's own thread, with no worker started.
struct CRasterThreadProbe
{
    static void MakeEvents(CRasterThread& t)
    {
        t.m_hStartEvent = ::CreateEvent(nullptr, FALSE, FALSE, nullptr);
        t.m_hCancelEvent = ::CreateEvent(nullptr, FALSE, FALSE, nullptr);
        t.m_hDoneEvent = ::CreateEvent(nullptr, FALSE, FALSE, nullptr);
    }
    static void Aim(CRasterThread& t, CDC* dc, const CTransformer& tr, const CRect& rc)
    {
        t.m_pTarget = dc;
        t.m_Transformer = tr;
        t.m_rcTarget = rc;
    }
    static void Signal(CRasterThread& t, bool start, bool cancel)
    {
        if (start)
            ::SetEvent(t.m_hStartEvent);
        if (cancel)
            ::SetEvent(t.m_hCancelEvent);
    }
    static bool ServeOneWake(CRasterThread& t) { return t.ServeOneWake(); }
    static bool DoneSet(CRasterThread& t) { return ::WaitForSingleObject(t.m_hDoneEvent, 0) == WAIT_OBJECT_0; }
};

namespace
{
const Input_Trans_Params kNone{};
constexpr COLORREF kBackground = RGB(200, 220, 240);

std::string HostFile(const std::string& relative)
{
    return (DevicePath::Root() / relative).string();
}

void WriteFile(const std::string& host, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// An uncompressed little-endian TIFF of one strip: 8-bit grey (pixel = f(r, c)) or RGB.
std::vector<std::uint8_t> Tiff(int w, int h, int samples, const std::vector<std::uint8_t>& px)
{
    std::vector<std::uint8_t> out = {'I', 'I', 42, 0};
    auto put16 = [&](std::uint16_t v) { out.push_back(v & 0xFF), out.push_back(v >> 8); };
    auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    const std::uint32_t ifd = 8 + static_cast<std::uint32_t>(px.size() + 8);
    put32(ifd);
    out.insert(out.end(), px.begin(), px.end());
    const std::uint32_t bpsAt = 8 + static_cast<std::uint32_t>(px.size());
    for (int i = 0; i < 4; ++i)
        put16(8);
    struct E
    {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    const std::vector<E> entries = {{256, 4, 1, static_cast<std::uint32_t>(w)},
                                    {257, 4, 1, static_cast<std::uint32_t>(h)},
                                    {258, 3, static_cast<std::uint32_t>(samples), samples == 1 ? 8u : bpsAt},
                                    {259, 3, 1, 1},
                                    {262, 3, 1, samples == 1 ? 1u : 2u},
                                    {273, 4, 1, 8},
                                    {277, 3, 1, static_cast<std::uint32_t>(samples)},
                                    {278, 4, 1, static_cast<std::uint32_t>(h)}};
    put16(static_cast<std::uint16_t>(entries.size()));
    for (const E& e : entries)
    {
        put16(e.tag), put16(e.type), put32(e.count);
        if (e.type == 3 && e.count == 1)
            put16(static_cast<std::uint16_t>(e.value)), put16(0);
        else
            put32(e.value);
    }
    put32(0);
    return out;
}

// Writes an image and its world file (pixel size s, upper-left corner (x, y)); its device path.
CString Placed(const std::string& relative, const std::vector<std::uint8_t>& tiff, double s, double x, double y)
{
    const std::string host = HostFile(relative);
    WriteFile(host, tiff);
    std::ofstream(host.substr(0, host.size() - 3) + "tfw")
        << s << "\n0\n0\n" << -s << "\n" << x << "\n" << y << "\n";
    std::string device = "\\" + relative;
    for (char& ch : device)
        if (ch == '/')
            ch = '\\';
    return CString(device.c_str());
}

// A grey image whose pixel is its column (mod 256), or the given value.
CString GreyImage(const std::string& relative, int w, int h, double s, double x, double y, int value = -1)
{
    std::vector<std::uint8_t> px;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            px.push_back(static_cast<std::uint8_t>(value >= 0 ? value : c & 0xFF));
    return Placed(relative, Tiff(w, h, 1, px), s, x, y);
}

CString RgbImage(const std::string& relative, int w, int h, COLORREF colour, double s, double x, double y)
{
    std::vector<std::uint8_t> px;
    for (int i = 0; i < w * h; ++i)
        px.insert(px.end(), {GetRValue(colour), GetGValue(colour), GetBValue(colour)});
    return Placed(relative, Tiff(w, h, 3, px), s, x, y);
}

struct TestHost : IRasterThreadHost
{
    CImageSequence list;
    std::atomic<bool> aerial{true};
    std::atomic<bool> topo{true};
    HWND main = nullptr;
    CImageSequence& GetImageList() override { return list; }
    bool DrawAerialTiles() const override { return aerial; }
    bool DrawTopoTiles() const override { return topo; }
    HWND GetMainWindow() const override { return main; }
};

// A 640 x 480 32-bit target in a memory DC, filled with the background colour.
struct Target
{
    CDC dc;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    Target()
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 640;
        info.bmiHeader.biHeight = -480;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc.CreateCompatibleDC(nullptr);
        old = dc.SelectObject(static_cast<HGDIOBJ>(bitmap));
        Clear();
    }
    ~Target()
    {
        dc.SelectObject(old);
        ::DeleteObject(bitmap);
    }
    void Clear() { dc.FillSolidRect(0, 0, 640, 480, kBackground); }
    COLORREF At(int x, int y) { return dc.GetPixel(x, y); }
    void Save(const std::string& name)
    {
        const char* env = std::getenv("ORVA_SNAPSHOT_DIR");
        const std::string dir = env ? env : ORVA_SNAPSHOT_DIR;
        std::filesystem::create_directories(dir);
        dc.SaveAsPng((dir + "/" + name).c_str());
    }
};

const CRect kRect(0, 0, 640, 480);

// A transformer showing world x 0..640, y 0..480 one to one (world y up).
CTransformer OneToOne()
{
    return CTransformer(kRect, 0, 640, 0, 480);
}

// The pass numbers of the messages WM_APP+103 waiting for the window.
std::vector<int> PostedPasses(HWND wnd)
{
    std::vector<int> passes;
    MSG msg;
    while (::PeekMessage(&msg, wnd, WM_RASTER_PASS_DONE, WM_RASTER_PASS_DONE, PM_REMOVE))
        passes.push_back(static_cast<int>(msg.wParam));
    return passes;
}

// Messages WM_APP+103 waiting for the window.
int PostedDone(HWND wnd)
{
    int n = 0;
    MSG msg;
    while (::PeekMessage(&msg, wnd, WM_RASTER_PASS_DONE, WM_RASTER_PASS_DONE, PM_REMOVE))
        ++n;
    return n;
}

struct Window
{
    CMessageWindow w;
    Window() { w.Create([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; }); }
    HWND Get() const { return w.GetSafeHwnd(); }
};

// Waits (without a tight bound) for a posted message.
bool WaitForDone(HWND wnd, int& count)
{
    for (int i = 0; i < 2000; ++i)
    {
        count += PostedDone(wnd);
        if (count > 0)
            return true;
        ::Sleep(5);
    }
    return false;
}

TEST(RasterThread, CancelOnAParkedWorkerDrawsAndPostsNothing)
{
    TestHost host;
    Window wnd;
    host.main = wnd.Get();
    host.list.AddImage(GreyImage("park/a.tif", 64, 64, 1, 100, 400), kNone, kNone);
    Target t;
    CRasterThread thread(host);
    thread.Cancel(); // no thread yet: nothing happens
    ASSERT_TRUE(thread.Request(&t.dc, OneToOne(), kRect, true));
    EXPECT_EQ(PostedDone(wnd.Get()), 0) << "a waited pass posts nothing";
    EXPECT_NE(t.At(110, 100), kBackground) << "the waited pass drew";
    t.Clear();
    thread.Cancel();
    EXPECT_FALSE(thread.IsBusy());
    EXPECT_EQ(t.At(110, 100), kBackground);
    EXPECT_EQ(PostedDone(wnd.Get()), 0);
}

TEST(RasterThread, CancelAndStartTogetherCountAsCancel)
{
    TestHost host;
    Window wnd;
    host.main = wnd.Get();
    host.list.AddImage(GreyImage("together/a.tif", 64, 64, 1, 100, 400), kNone, kNone);
    Target t;
    CRasterThread thread(host);
    CRasterThreadProbe::MakeEvents(thread);
    CRasterThreadProbe::Aim(thread, &t.dc, OneToOne(), kRect);
    CRasterThreadProbe::Signal(thread, true, true);
    ASSERT_TRUE(CRasterThreadProbe::ServeOneWake(thread));
    EXPECT_TRUE(CRasterThreadProbe::DoneSet(thread));
    EXPECT_EQ(t.At(110, 100), kBackground);
    EXPECT_EQ(PostedDone(wnd.Get()), 0);
    // Start alone: the pass draws and posts.
    CRasterThreadProbe::Signal(thread, true, false);
    ASSERT_TRUE(CRasterThreadProbe::ServeOneWake(thread));
    EXPECT_NE(t.At(110, 100), kBackground);
    EXPECT_EQ(PostedDone(wnd.Get()), 1);
}

TEST(RasterThread, HiddenOrEmptyListsDrawNothingButPost)
{
    TestHost host;
    Window wnd;
    host.main = wnd.Get();
    Target t;
    CRasterThread thread(host);
    int count = 0;
    ASSERT_TRUE(thread.Request(&t.dc, OneToOne(), kRect, false));
    EXPECT_TRUE(WaitForDone(wnd.Get(), count));
    thread.ChangeImages([&](CImageSequence& list) {
        list.AddImage(GreyImage("hidden/a.tif", 64, 64, 1, 100, 400), kNone, kNone);
        list.SetVisibility(false);
    });
    count = 0;
    ASSERT_TRUE(thread.Request(&t.dc, OneToOne(), kRect, false));
    EXPECT_TRUE(WaitForDone(wnd.Get(), count));
    thread.Cancel();
    EXPECT_EQ(t.At(110, 100), kBackground);
    thread.ChangeImages([](CImageSequence& list) {
        list.SetVisibility(true);
        list.GetImage(0)->SetShow(false);
    });
    count = 0;
    ASSERT_TRUE(thread.Request(&t.dc, OneToOne(), kRect, false));
    EXPECT_TRUE(WaitForDone(wnd.Get(), count));
    thread.Cancel();
    EXPECT_EQ(t.At(110, 100), kBackground);
}

// A change of the list can enter a message loop (a reader's message box) in which the map is
// painted and asks for a pass: no pass starts until the change is done, so the worker never reads
// the list half changed; the change's end tells the main window once (pass 0) so that the map
// asks again, and that request draws.
TEST(RasterThread, NoPassStartsWhileTheListChanges)
{
    TestHost host;
    Window wnd;
    host.main = wnd.Get();
    host.list.AddImage(GreyImage("held/a.tif", 64, 64, 1, 100, 400), kNone, kNone);
    Target t;
    CRasterThread thread(host);
    ASSERT_TRUE(thread.Request(&t.dc, OneToOne(), kRect, true));
    t.Clear();
    thread.ChangeImages(
        [&](CImageSequence& list)
        {
            EXPECT_FALSE(thread.Request(&t.dc, OneToOne(), kRect, false)) << "a repaint inside the change";
            thread.ChangeImages([&](CImageSequence&)
                                { EXPECT_FALSE(thread.Request(&t.dc, OneToOne(), kRect, true)); });
            EXPECT_FALSE(thread.Request(&t.dc, OneToOne(), kRect, true)) << "still inside the outer change";
            EXPECT_FALSE(thread.IsBusy());
            list.AddImage(GreyImage("held/b.tif", 64, 64, 1, 300, 400), kNone, kNone);
        });
    EXPECT_EQ(t.At(110, 100), kBackground);
    EXPECT_EQ(PostedPasses(wnd.Get()), std::vector<int>{kRefusedPassNotice}) << "told once, at the outer end";
    ASSERT_TRUE(thread.Request(&t.dc, OneToOne(), kRect, true));
    EXPECT_NE(t.At(110, 100), kBackground);
    EXPECT_NE(t.At(310, 100), kBackground);
    // A change in which nothing asked for a pass tells nothing.
    thread.ChangeImages([](CImageSequence& list) { list.GetImage(0)->SetShow(true); });
    EXPECT_TRUE(PostedPasses(wnd.Get()).empty());
}

TEST(RasterThread, EarlierImagesCoverLaterOnes)
{
    TestHost host;
    // Red at world (100..300, 200..400), blue at (200..400, 100..300): they overlap at 200..300.
    host.list.AddImage(RgbImage("overlap_red.tif", 50, 50, RGB(255, 0, 0), 4, 100, 400), kNone, kNone);
    host.list.AddImage(RgbImage("overlap_blue.tif", 50, 50, RGB(0, 0, 255), 4, 200, 300), kNone, kNone);
    Target t;
    CRasterThread thread(host);
    ASSERT_TRUE(thread.Request(&t.dc, OneToOne(), kRect, true));
    // World y 250 is device row 230.
    EXPECT_EQ(t.At(250, 230), RGB(255, 0, 0)) << "the first image lies on top";
    EXPECT_EQ(t.At(150, 130), RGB(255, 0, 0));
    EXPECT_EQ(t.At(350, 330), RGB(0, 0, 255));
    EXPECT_EQ(t.At(50, 50), kBackground);
    t.Save("raster_overlap.png");
}

TEST(RasterThread, TinyImagesGetATwoByTwoMarker)
{
    TestHost host;
    // 100 x 100 pixels of 0.02 map units: 2 x 2 device pixels, upper-left corner at (300, 180).
    host.list.AddImage(GreyImage("tiny.tif", 100, 100, 0.02, 300, 300, 255), kNone, kNone);
    Target t;
    CRasterThread thread(host);
    ASSERT_TRUE(thread.Request(&t.dc, OneToOne(), kRect, true));
    for (int y = 177; y <= 182; ++y)
        for (int x = 297; x <= 302; ++x)
        {
            const bool marker = x >= 299 && x <= 300 && y >= 179 && y <= 180;
            EXPECT_EQ(t.At(x, y), marker ? RGB(0, 0, 0) : kBackground) << x << "," << y;
        }
}

TEST(RasterThread, NavigatorTilesByKindAndSettings)
{
    TestHost host;
    // Tiles of kind 1, 2 and 3 (each placed by its world file) and a plain image.
    host.list.AddImage(GreyImage("nav/ORVA Navigator/1/Scale1m/1/1/1.tif", 40, 40, 1, 20, 460, 50), kNone, kNone);
    host.list.AddImage(GreyImage("nav/ORVA Navigator/2/Scale1m/1/1/2.tif", 40, 40, 1, 120, 460, 50), kNone, kNone);
    host.list.AddImage(GreyImage("nav/ORVA Navigator/3/Scale1m/1/1/3.tif", 40, 40, 1, 220, 460, 50), kNone, kNone);
    host.list.AddImage(GreyImage("nav/plain.tif", 40, 40, 1, 320, 460, 50), kNone, kNone);
    const struct
    {
        bool aerial, topo;
        bool drawn[4];
    } cases[] = {{true, true, {true, true, false, true}},
                 {false, true, {false, true, false, true}},
                 {true, false, {true, false, false, true}},
                 {false, false, {false, false, false, true}}};
    Target t;
    CRasterThread thread(host);
    for (const auto& c : cases)
    {
        t.Clear();
        host.aerial = c.aerial;
        host.topo = c.topo;
        ASSERT_TRUE(thread.Request(&t.dc, OneToOne(), kRect, true));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(t.At(40 + 100 * i, 40) != kBackground, c.drawn[i])
                << "image " << i << " aerial " << c.aerial << " topo " << c.topo;
    }
}

TEST(RasterThread, ImagePartlyOffTheTargetStartsInsideTheSourceWindow)
{
    TestHost host;
    // 200 columns of 1 map unit whose value is the column, its left edge 10.5 units left of the
    // target and its top 20.5 units above it: d = 10.5 and 20.5, so the bitmap starts at
    // (trunc(d) + 1) x step = column 11, row 21 of the image, at the rectangle's corner.
    host.list.AddImage(GreyImage("off.tif", 200, 100, 1, -10.5, 500.5), kNone, kNone);
    Target t;
    CRasterThread thread(host);
    ASSERT_TRUE(thread.Request(&t.dc, OneToOne(), kRect, true));
    EXPECT_EQ(t.At(0, 0), RGB(11, 11, 11));
    EXPECT_EQ(t.At(5, 3), RGB(16, 16, 16));
    t.Save("raster_partly_off.png");
}

// The GeoTIFF of the snapshots: gdal_translate from a 160 x 120 picture of four coloured quarters
// with a diagonal band; null when GDAL is missing.
std::string SnapshotGeoTiff()
{
    if (std::system("command -v gdal_translate >/dev/null 2>&1") != 0)
        return {};
    const std::string ppm = HostFile("snap/src.ppm");
    std::filesystem::create_directories(std::filesystem::path(ppm).parent_path());
    std::ofstream out(ppm, std::ios::binary);
    out << "P6\n160 120\n255\n";
    for (int r = 0; r < 120; ++r)
        for (int c = 0; c < 160; ++c)
        {
            unsigned char rgb[3];
            if (std::abs(c - r * 4 / 3) < 4)
                rgb[0] = rgb[1] = rgb[2] = 255;
            else if (r < 60)
                rgb[0] = c < 80 ? 220 : 30, rgb[1] = c < 80 ? 40 : 160, rgb[2] = static_cast<unsigned char>(c);
            else
                rgb[0] = static_cast<unsigned char>(r), rgb[1] = c < 80 ? 200 : 60, rgb[2] = c < 80 ? 50 : 210;
            out.write(reinterpret_cast<const char*>(rgb), 3);
        }
    out.close();
    const std::string tif = HostFile("snap/geotiff.tif");
    std::filesystem::remove(tif);
    const std::string cmd = "gdal_translate -q -a_srs EPSG:32633 -a_ullr 500000 4500480 500640 4500000 -co BLOCKYSIZE=16 '" +
                            ppm + "' '" + tif + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        return {};
    return tif;
}

TEST(RasterThread, GeoTiffSnapshotsAtFullExtentAndEightTimesZoom)
{
    if (SnapshotGeoTiff().empty())
        GTEST_SKIP() << "GDAL's gdal_translate is not installed";
    TestHost host;
    ASSERT_EQ(host.list.AddImage(L"\\snap\\geotiff.tif", kNone, kNone), 1);
    Target t;
    CRasterThread thread(host);
    // Full extent: 160 x 120 image pixels of 4 m over 640 x 480 device pixels.
    CTransformer full(kRect, 500000, 500640, 4500000, 4500480);
    ASSERT_TRUE(thread.Request(&t.dc, full, kRect, true));
    t.Save("raster_geotiff_full.png");
    // The image fills its extent: its last column and row reach the target's edges.
    EXPECT_NE(t.At(639, 100), kBackground);
    EXPECT_NE(t.At(100, 479), kBackground);
    EXPECT_EQ(t.At(40, 100), RGB(220, 40, 10)) << "upper-left quarter, image pixel (10, 25)";
    EXPECT_EQ(t.At(600, 100), RGB(30, 160, 150)) << "upper-right quarter, image pixel (150, 25)";
    EXPECT_EQ(t.At(600, 300), RGB(75, 60, 210)) << "lower-right quarter, image pixel (150, 75)";
    EXPECT_EQ(t.At(320, 240), RGB(255, 255, 255)) << "the diagonal band through the centre";
    // Eight times zoom about the centre: 20 x 15 image pixels fill the target.
    t.Clear();
    CTransformer zoom = full;
    ASSERT_TRUE(zoom.Zoom(kRect, 8, 8));
    ASSERT_TRUE(thread.Request(&t.dc, zoom, kRect, true));
    t.Save("raster_geotiff_zoom8.png");
    EXPECT_EQ(t.At(320, 240), RGB(255, 255, 255));
    // 32 device pixels per image pixel; the window clipped 1680 device rows above the target
    // starts (1680 + 1) device rows in: device row 460 shows image row trunc(2141 / 32) = 66.
    EXPECT_EQ(t.At(20, 460), RGB(66, 200, 50)) << "image pixel (70, 66)";
    EXPECT_EQ(t.At(620, 20), RGB(30, 160, 89)) << "image pixel (89, 53)";
}

// Shown at half size, every device pixel takes the image pixel under its centre, as GDAL's nearest
// neighbour reduction does: the image's last column and last row stay on the map.
TEST(RasterThread, ReducedGeoTiffKeepsItsRightAndBottomEdges)
{
    if (std::system("command -v gdal_translate >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "GDAL's gdal_translate is not installed";
    // 40 x 30 pixels: the last column red, the last row blue, the rest varying by row and column.
    const std::string ppm = HostFile("reduced/src.ppm");
    std::filesystem::create_directories(std::filesystem::path(ppm).parent_path());
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n40 30\n255\n";
        for (int r = 0; r < 30; ++r)
            for (int c = 0; c < 40; ++c)
            {
                unsigned char rgb[3] = {static_cast<unsigned char>(c * 6), static_cast<unsigned char>(r * 8),
                                        100};
                if (c == 39)
                    rgb[0] = 255, rgb[1] = 0, rgb[2] = 0;
                else if (r == 29)
                    rgb[0] = 0, rgb[1] = 0, rgb[2] = 255;
                out.write(reinterpret_cast<const char*>(rgb), 3);
            }
    }
    // Pixels of 2 m, the upper-left corner at (400, 1600); GDAL's own half-size picture beside it.
    const std::string tif = HostFile("reduced/edges.tif");
    const std::string half = HostFile("reduced/half.raw");
    const std::string make = "gdal_translate -q -a_srs EPSG:32633 -a_ullr 400 1600 480 1540 '" + ppm + "' '" +
                             tif +
                             "' >/dev/null 2>&1 && gdal_translate -q -r nearest -outsize 20 15 -of ENVI -co "
                             "INTERLEAVE=BIP '" +
                             tif + "' '" + half + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    std::ifstream rawFile(half, std::ios::binary);
    const std::vector<unsigned char> gdal((std::istreambuf_iterator<char>(rawFile)),
                                          std::istreambuf_iterator<char>());
    ASSERT_EQ(gdal.size(), 20u * 15u * 3u);

    TestHost host;
    ASSERT_EQ(host.list.AddImage(L"\\reduced\\edges.tif", kNone, kNone), 1);
    Target t;
    CRasterThread thread(host);
    // 4 m a device pixel: the image covers device columns 100-119 and rows 80-94.
    const CTransformer quarter(kRect, 0, 2560, 0, 1920);
    ASSERT_TRUE(thread.Request(&t.dc, quarter, kRect, true));
    t.Save("raster_reduced_edges.png");
    for (int i = 0; i < 15; ++i)
        for (int j = 0; j < 20; ++j)
        {
            const unsigned char* p = &gdal[(static_cast<size_t>(i) * 20 + j) * 3];
            EXPECT_EQ(t.At(100 + j, 80 + i), RGB(p[0], p[1], p[2])) << "device pixel " << j << ", " << i;
        }
    EXPECT_EQ(t.At(119, 80), RGB(255, 0, 0)) << "the last column";
    EXPECT_EQ(t.At(110, 94), RGB(0, 0, 255)) << "the last row";
    EXPECT_EQ(t.At(120, 85), kBackground);
    EXPECT_EQ(t.At(110, 95), kBackground);
}

bool WaitHeld(CRasterThread& thread)
{
    for (int i = 0; i < 30000 && !thread.PassOwner().IsHeld(); ++i)
        ::Sleep(2);
    return thread.PassOwner().IsHeld();
}

// A thread drawing one grey image of a side of size pixels, whose first pass is held at a
// checkpoint: the test acts while it surely runs.
struct HeldPass
{
    TestHost host;
    Window wnd;
    Target t;
    std::unique_ptr<CRasterThread> thread;
    int pass = 0;
    HeldPass(const std::string& file, int size, PassPoint at)
    {
        host.main = wnd.Get();
        host.list.AddImage(GreyImage(file, size, size, 1, 100, 400), kNone, kNone);
        thread = std::make_unique<CRasterThread>(host);
        thread->PassOwner().HoldAt(at);
    }
    // Asks for the pass and waits until it is held.
    bool Start()
    {
        if (!thread->Request(&t.dc, OneToOne(), kRect, false))
            return false;
        pass = thread->GetLastPass();
        return WaitHeld(*thread);
    }
};

// A pass reports under its own number, and only when it drew all its images: a cancel that comes
// after its last read (held there, so that the cancel surely comes then) still cancels it, and
// its news, had any been posted, would not count. A pass drawn whole counts until the next one is
// asked for.
TEST(RasterThread, OnlyAPassDrawnWholeReportsAndCounts)
{
    HeldPass held("outcome/a.tif", 64, kPassEnd);
    ASSERT_TRUE(held.Start());
    CRasterThread& thread = *held.thread;
    Target& t = held.t;
    Window& wnd = held.wnd;
    const int cancelled = held.pass;
    EXPECT_NE(t.At(110, 100), kBackground) << "held after its last image";
    thread.Cancel();
    EXPECT_EQ(PostedPasses(wnd.Get()), std::vector<int>{});
    EXPECT_EQ(thread.GetPassOutcome(cancelled), RASTER_PASS_NONE);

    ASSERT_TRUE(thread.Request(&t.dc, OneToOne(), kRect, false));
    const int drawn = thread.GetLastPass();
    EXPECT_NE(drawn, cancelled);
    std::vector<int> posted;
    for (int i = 0; i < 6000 && posted.empty(); ++i)
    {
        posted = PostedPasses(wnd.Get());
        ::Sleep(5);
    }
    EXPECT_EQ(posted, std::vector<int>{drawn});
    EXPECT_EQ(thread.GetPassOutcome(drawn), RASTER_PASS_DRAWN);
    ASSERT_TRUE(thread.Request(&t.dc, OneToOne(), kRect, true));
    EXPECT_EQ(thread.GetPassOutcome(drawn), RASTER_PASS_NONE) << "another pass was asked for";
}

// A pause stops the pass on its way (a change of the images, held mid-read so that it surely
// runs) and, once the pause ends, tells the main window under the pass's number: the pass counts
// as interrupted, and its map paints again. A pass that had already drawn all its images is left
// as drawn.
TEST(RasterThread, APauseInterruptsAPassAndTellsOfIt)
{
    HeldPass held("pause/a.tif", 256, kPassMiddle);
    ASSERT_TRUE(held.Start());
    CRasterThread& thread = *held.thread;
    Target& t = held.t;
    Window& wnd = held.wnd;
    const int pass = held.pass;
    thread.ChangeImages([](CImageSequence& list) { list.GetImage(0)->SetContrast(80); });
    EXPECT_EQ(PostedPasses(wnd.Get()), std::vector<int>{pass});
    EXPECT_EQ(thread.GetPassOutcome(pass), RASTER_PASS_INTERRUPTED);

    ASSERT_TRUE(thread.Request(&t.dc, OneToOne(), kRect, true));
    const int waited = thread.GetLastPass();
    thread.ChangeImages([](CImageSequence&) {});
    EXPECT_EQ(PostedPasses(wnd.Get()), std::vector<int>{});
    EXPECT_EQ(thread.GetPassOutcome(waited), RASTER_PASS_DRAWN);
}

// While a pass runs, the list, its images' decoders and caches and the target are the worker's:
// the user-interface thread reading an image's pixels, changing the list or an image's shown flag
// or linear unit, or drawing into the target breaks the owner rule and stops a test build. Inside a
// change of the images the same is sound, and a reader of its own reads the file meanwhile.
TEST(RasterThread, AnImageUsedWhileAPassRunsStopsATestBuild)
{
    if (!g_PassChecks)
        GTEST_SKIP() << "the owner rule is checked in builds with ORVA_PASS_CHECKS";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    HeldPass held("owned/a.tif", 256, kPassMiddle);
    ASSERT_TRUE(held.Start());
    CRasterThread& thread = *held.thread;
    Target& t = held.t;
    TestHost& host = held.host;
    CImage* image = host.list.GetImage(0);
    Target other;
    HBITMAP bitmap = image->CreateDIB(other.dc.GetSafeHdc(), 16, 16, true);
    struct Misuse
    {
        const char* what;
        std::function<void()> use;
        const char* message;
    };
    const Misuse misuses[] = {
        {"pixels", [&] { image->ReadRectToDIB(bitmap, 0, 0, 16, 16, 0u, 0u, 16u, 16u, nullptr); },
         "an image's decoder and caches used by thread"},
        {"list", [&] { host.list.AddImage(GreyImage("owned/b.tif", 8, 8, 1, 0, 8), kNone, kNone); },
         "the image list used by thread"},
        {"shown flag", [&] { image->SetShow(false); }, "an image's shown flag"},
        {"linear unit", [&] { image->SetLinearUnits(UNITS_US_SURVEY_FEET); }, "an image's linear unit"},
        {"target", [&] { thread.CheckTargetFree(&t.dc); }, "a map's off-screen picture"},
    };
    for (const Misuse& m : misuses)
    {
        SCOPED_TRACE(m.what);
        EXPECT_DEATH(m.use(), m.message);
    }
    std::unique_ptr<CImage> own(CImage::CreateReader(image->GetFilePath(), kNone, kNone, nullptr));
    ASSERT_TRUE(own && own->OpenFrom(*image));
    EXPECT_TRUE(own->ReadRectToDIB(bitmap, 0, 0, 16, 16, 0u, 0u, 16u, 16u, nullptr));
    thread.ChangeImages(
        [&](CImageSequence& list)
        {
            EXPECT_TRUE(image->ReadRectToDIB(bitmap, 0, 0, 16, 16, 0u, 0u, 16u, 16u, nullptr));
            list.GetImage(0)->SetShow(true);
            thread.CheckTargetFree(&t.dc);
        });
    ::DeleteObject(bitmap);
}

TEST(RasterThread, StressChangesListAndContrastDuringPasses)
{
    TestHost host;
    Window wnd;
    host.main = wnd.Get();
    for (int i = 0; i < 4; ++i)
        host.list.AddImage(GreyImage("stress/" + std::to_string(i) + ".tif", 300, 200, 1.5, 20.0 * i, 470), kNone,
                           kNone);
    Target t;
    auto thread = std::make_unique<CRasterThread>(host);
    // Another thread changes contrast and brightness of the shown images without cancelling: the
    // contrast table is swapped whole, so a pass never reads a freed table.
    std::atomic<bool> stop{false};
    std::vector<CImage*> images;
    for (int i = 0; i < host.list.GetNumImages(); ++i)
        images.push_back(host.list.GetImage(static_cast<unsigned long>(i)));
    std::thread enhancer([&] {
        std::mt19937 rng(3);
        while (!stop)
            for (CImage* image : images)
            {
                image->SetContrast(1 + static_cast<int>(rng() % 100));
                image->SetBrigthness(1 + static_cast<int>(rng() % 100));
            }
    });
    std::mt19937 rng(11);
    int next = 4;
    for (int i = 0; i < 150; ++i)
    {
        ASSERT_TRUE(thread->Request(&t.dc, OneToOne(), kRect, false));
        switch (rng() % 4)
        {
        case 0:
            thread->ChangeImages([&](CImageSequence& list) {
                list.AddImage(GreyImage("stress/n" + std::to_string(next++ % 6) + ".tif", 120, 80, 2.0,
                                        static_cast<double>(rng() % 500), 300 + rng() % 180),
                              kNone, kNone);
            });
            break;
        case 1:
            thread->ChangeImages([&](CImageSequence& list) {
                if (list.GetNumImages() > 4)
                    list.RemoveImage(static_cast<unsigned long>(4 + rng() % (list.GetNumImages() - 4)));
            });
            break;
        case 2:
            thread->ChangeImages([&](CImageSequence& list) {
                list.SwapImages(rng() % 4, rng() % 4);
                list.SetDisplayParameters(rng() % 4, 60, 40, (rng() & 1) ? DISPLAY_AUTO_LINEAR : DISPLAY_LINEAR);
            });
            break;
        default:
            ::Sleep(1);
            break;
        }
        PostedDone(wnd.Get());
    }
    // Destroyed with a pass in flight: the worker is stopped and joined before the events go.
    ASSERT_TRUE(thread->Request(&t.dc, OneToOne(), kRect, false));
    thread.reset();
    stop = true;
    enhancer.join();
    EXPECT_FALSE(host.list.GetNumImages() < 4);
}
} // namespace
