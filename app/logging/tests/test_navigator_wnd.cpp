// The navigator tile window over synthetic tile trees in the device root: the tile records that
// paths give, the tinting of displayed, present and missing tiles, a pan by a drag, taps that
// toggle tiles, and trees with odd names, deep nesting and links.
#include "LoggingTestUtil.h"

#include "logging/CNavigatorWnd.h"

#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace logtest;
namespace fs = std::filesystem;

namespace
{
const wchar_t kBase[] = L"\\Application Data\\ORVA Navigator";

fs::path TileRoot()
{
    return Root() / "Application Data" / "ORVA Navigator";
}

// A fresh, empty tile folder.
void ResetTileFolder()
{
    std::error_code ec;
    fs::remove_all(Root() / "Application Data", ec);
    fs::create_directories(TileRoot());
}

void Touch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    WriteFile(file, "tile");
}

// A tile file of set, scale folder, column and row (folder number 0).
void Tile(int set, const char* scale, int column, int row, const char* ext = ".jpg")
{
    Touch(TileRoot() / std::to_string(set) / scale / "0" / std::to_string(column) /
          (std::to_string(row) + ext));
}

CString TileKey(int set, const wchar_t* scale, int column, int row)
{
    CString key;
    key.Format(L"%s\\%d\\%s\\0\\%d\\%d.jpg", kBase, set, scale, column, row);
    return key;
}

class Sources : public CNavigatorSources
{
public:
    std::vector<CNavigatorImage> images;
    bool haveMap = true;
    CRect2D full{0.0, 4800.0, 0.0, 4800.0};
    std::vector<CNavigatorImage> GetImages() override { return images; }
    bool GetMapFullExtents(CRect2D& rect) override
    {
        if (haveMap)
            rect = full;
        return haveMap;
    }
};

// One quarter of the way from the old colour to the tint, channel by channel.
COLORREF Blend(COLORREF old, COLORREF tint)
{
    auto part = [](int o, int t) { return o * 3 / 4 + t / 4; };
    return RGB(part(GetRValue(old), GetRValue(tint)), part(GetGValue(old), GetGValue(tint)),
               part(GetBValue(old), GetBValue(tint)));
}

const COLORREF kPaperWhite = RGB(255, 255, 255);
const COLORREF kGreen = Blend(kPaperWhite, RGB(0, 128, 0));
const COLORREF kOrange = Blend(kPaperWhite, RGB(255, 224, 192));
const COLORREF kYellow = Blend(kPaperWhite, RGB(255, 255, 0));
const COLORREF kCyan = Blend(kPaperWhite, RGB(128, 255, 255));

COLORREF Pixel(CNavigatorWnd& wnd, int x, int y)
{
    return CTestDriver::GetPixel(&wnd, CPoint(x, y));
}

std::string Hex(COLORREF c)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(c));
    return text;
}

// The synthetic tree: set 1 with 240 tiles of 1 m (24 columns by 10 rows from the origin), 24 of
// 4 m (columns 0-3, rows 3-8) and one of 4 m (column 5, row 0) under 1 m tiles, one of 16 m
// (column 1, row 1); set 2 with one 1 m tile.
void BuildTree()
{
    ResetTileFolder();
    for (int c = 0; c < 24; ++c)
        for (int r = 0; r < 10; ++r)
            Tile(1, "Scale1m", c, r);
    for (int c = 0; c < 4; ++c)
        for (int r = 3; r < 9; ++r)
            Tile(1, "Scale4m", c, r);
    Tile(1, "Scale4m", 5, 0);
    Tile(1, "Scale16m", 1, 1);
    Tile(2, "Scale1m", 22, 14);
}
} // namespace

TEST(NavigatorTiles, PathsGiveTileRecords)
{
    struct Case
    {
        const wchar_t* path;
        bool present;
        int set, folder, left, top;
        float scale;
    };
    // left = 200 x scale x column, top = 200 x scale x (row + 1).
    const Case cases[] = {
        {L"\\Application Data\\ORVA Navigator\\1\\Scale1m\\3\\10\\20.jpg", true, 1, 3, 2000, 4200, 1.0f},
        {L"\\Application Data\\ORVA Navigator\\2\\Scale250mm\\0\\7\\5.jpg", true, 2, 0, 350, 300, 0.25f},
        {L"\\Application Data\\ORVA Navigator\\1\\Scale4m\\1\\-3\\-2.jpg", true, 1, 1, -2400, -800, 4.0f},
        {L"\\Application Data\\ORVA Navigator\\1\\Scale16m\\0\\1\\0.jpg", true, 1, 0, 3200, 3200, 16.0f},
        {L"\\Application Data\\ORVA Navigator\\1\\Scale64m\\0\\2\\3.jpg", true, 1, 0, 25600, 51200, 64.0f},
        // Any other scale folder is 1 m.
        {L"\\Application Data\\ORVA Navigator\\1\\Scale8m\\0\\2\\3.jpg", true, 1, 0, 400, 800, 1.0f},
        {L"\\Storage\\ORVA Navigator\\1\\Scale1m\\0\\0\\0.jpg", true, 1, 0, 0, 200, 1.0f},
        // No tile records: no "ORVA Navigator", a tile set that is not a number, short paths.
        {L"\\Application Data\\Other\\1\\Scale1m\\3\\10\\20.jpg", false, 0, 0, 0, 0, 0.0f},
        {L"\\Application Data\\ORVA Navigator\\x\\Scale1m\\3\\10\\20.jpg", false, 0, 0, 0, 0, 0.0f},
        {L"\\Application Data\\ORVA Navigator\\1\\Scale1m\\3\\10", false, 0, 0, 0, 0, 0.0f},
        {L"\\Application Data\\ORVA Navigator\\1", false, 0, 0, 0, 0, 0.0f},
        {L"ORVA Navigator", false, 0, 0, 0, 0, 0.0f},
        {L"", false, 0, 0, 0, 0, 0.0f},
        // Edges beyond the record's 32 bits: 12800 x 200001 m.
        {L"\\Application Data\\ORVA Navigator\\1\\Scale64m\\0\\1\\200000.jpg", false, 0, 0, 0, 0, 0.0f},
        {L"\\Application Data\\ORVA Navigator\\1\\Scale64m\\0\\-200000\\1.jpg", false, 0, 0, 0, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        const ORVA_NAV_TILE t = CNavigatorWnd::ParseTilePath(c.path);
        EXPECT_EQ(t.bParsed, c.present);
        EXPECT_FALSE(t.bMark);
        EXPECT_EQ(t.nKind, c.set);
        EXPECT_EQ(t.nSubFolder, c.folder);
        EXPECT_EQ(t.nLeft, c.left);
        EXPECT_EQ(t.nTop, c.top);
        EXPECT_EQ(t.fScale, c.scale);
    }
    // A column or row that is not a number gives no present tile.
    EXPECT_FALSE(CNavigatorWnd::ParseTilePath(L"\\Application Data\\ORVA Navigator\\1\\Scale1m\\3\\ab\\2.jpg")
                     .bParsed);
}

TEST(NavigatorTiles, TableFromTheFolderAndTheBackgroundImages)
{
    ResetTileFolder();
    Tile(1, "Scale1m", 1, 2);
    Tile(1, "Scale1m", 1, 3, ".JPG");
    Touch(TileRoot() / "1" / "Scale1m" / "0" / "1" / "notes.txt");
    Sources sources;
    // Shown image of a tile on disk; a navigator image whose file is gone; the same path in
    // another letter case; an image of the user's own.
    sources.images.push_back({TileKey(1, L"Scale1m", 1, 2), CBoundingBox(), true});
    sources.images.push_back({TileKey(1, L"Scale1m", 7, 7), CBoundingBox(), true});
    CString upper = TileKey(1, L"Scale1m", 1, 2);
    upper.Replace(L"2.jpg", L"2.JPG");
    sources.images.push_back({upper, CBoundingBox(), true});
    sources.images.push_back({L"\\My Documents\\photo.jpg", CBoundingBox(0, 10, 0, 10), true});
    // The application-data folder of the device root holds the tile folder.
    EXPECT_EQ(CNavigatorWnd::GetTileFolder(), CString(kBase));
    CNavigatorWnd wnd(&sources);
    const auto& tiles = wnd.GetTiles();
    ASSERT_EQ(tiles.size(), 4u);
    const ORVA_NAV_TILE& shown = *tiles.at(TileKey(1, L"Scale1m", 1, 2).Str());
    EXPECT_TRUE(shown.bMark);
    EXPECT_TRUE(shown.bParsed);
    EXPECT_EQ(shown.nTop, 600);
    // The upper-case file is keyed by its lower-cased name, present and not displayed.
    const ORVA_NAV_TILE& lowered = *tiles.at(TileKey(1, L"Scale1m", 1, 3).Str());
    EXPECT_TRUE(lowered.bParsed);
    EXPECT_FALSE(lowered.bMark);
    // Images without a file in the folder: records of their own with both flags clear.
    const ORVA_NAV_TILE& gone = *tiles.at(TileKey(1, L"Scale1m", 7, 7).Str());
    EXPECT_FALSE(gone.bMark);
    EXPECT_FALSE(gone.bParsed);
    EXPECT_EQ(gone.nLeft, 1400);
    const ORVA_NAV_TILE& other = *tiles.at(upper.Str());
    EXPECT_FALSE(other.bMark);
    EXPECT_FALSE(other.bParsed);
}

TEST(NavigatorTiles, TintsPansAndToggles)
{
    BuildTree();
    Sources sources;
    // Tile (1, 2, 3) is displayed; tile (1, 20, 12) is a background image whose file is gone;
    // a photo of the user's own lies beside it.
    sources.images.push_back({TileKey(1, L"Scale1m", 2, 3), CBoundingBox(), true});
    sources.images.push_back({TileKey(1, L"Scale1m", 20, 12), CBoundingBox(), true});
    sources.images.push_back(
        {L"\\My Documents\\photo.jpg", CBoundingBox(4300.7, 4700.2, 2450.9, 2550.5), true});
    CNavigatorWnd wnd(&sources);
    ASSERT_EQ(wnd.GetTiles().size(), 240u + 25u + 1u + 1u + 1u);
    ASSERT_TRUE(wnd.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 240, 240), &MainWindow(), 100));
    wnd.UpdateWindow();
    CTestDriver::DispatchPending();
    // The map's extents 0-4800 fill the window: 20 world units a pixel, y upward; a 1 m tile of
    // column c and row r covers pixels 10c-10c+10 across and 230-10r-240-10r down.
    EXPECT_DOUBLE_EQ(wnd.GetTransformer().GetPixelSize(), 20.0);
    CTestDriver::SaveSnapshot(&wnd, (SnapshotDir() / "navigator_tiles.png").string().c_str());

    EXPECT_EQ(Hex(Pixel(wnd, 25, 205)), Hex(kGreen)) << "displayed and present";
    EXPECT_EQ(Hex(Pixel(wnd, 35, 205)), Hex(kYellow)) << "present, not displayed";
    EXPECT_EQ(Hex(Pixel(wnd, 5, 235)), Hex(kYellow)) << "1 m tile";
    EXPECT_EQ(Hex(Pixel(wnd, 205, 235)), Hex(Blend(kYellow, RGB(255, 255, 0)))) << "1 m over 4 m";
    EXPECT_EQ(Hex(Pixel(wnd, 5, 105)), Hex(kYellow)) << "4 m tile";
    EXPECT_EQ(Hex(Pixel(wnd, 185, 45)), Hex(kYellow)) << "16 m tile";
    EXPECT_EQ(Hex(Pixel(wnd, 205, 115)), Hex(kPaperWhite)) << "missing, not displayed";
    EXPECT_EQ(Hex(Pixel(wnd, 225, 115)), Hex(kCyan)) << "the user's image";
    EXPECT_EQ(Hex(Pixel(wnd, 225, 95)), Hex(kPaperWhite)) << "tile of the other set";
    // Grid lines: 200 m light grey at pixel 10, 800 m grey at 40, 3200 m at 160.
    EXPECT_EQ(Hex(Pixel(wnd, 10, 185)), Hex(RGB(224, 224, 224)));
    EXPECT_EQ(Hex(Pixel(wnd, 40, 185)), Hex(RGB(128, 128, 128)));
    EXPECT_EQ(Hex(Pixel(wnd, 160, 185)), Hex(RGB(224, 0, 128)));
    // The 12800 m grid: three black pixels wide along x = 0.
    EXPECT_EQ(Hex(Pixel(wnd, 0, 185)), Hex(RGB(0, 0, 0)));
    EXPECT_EQ(Hex(Pixel(wnd, 1, 185)), Hex(RGB(0, 0, 0)));

    // A tap (a drag of 3 pixels) on the missing tile marks it displayed: pale orange.
    CTestDriver::StylusDown(&wnd, CPoint(204, 114));
    CTestDriver::StylusMove(&wnd, CPoint(207, 116));
    CTestDriver::StylusUp(&wnd, CPoint(207, 116));
    CTestDriver::DispatchPending();
    EXPECT_TRUE(wnd.GetTiles().at(TileKey(1, L"Scale1m", 20, 12).Str())->bMark);
    EXPECT_EQ(Hex(Pixel(wnd, 205, 115)), Hex(kOrange));
    // A tap on the displayed tile hides it again.
    CTestDriver::Tap(&wnd, CPoint(25, 205));
    CTestDriver::DispatchPending();
    EXPECT_EQ(Hex(Pixel(wnd, 25, 205)), Hex(kYellow));
    CTestDriver::Tap(&wnd, CPoint(25, 205));
    CTestDriver::DispatchPending();
    CTestDriver::SaveSnapshot(&wnd, (SnapshotDir() / "navigator_tapped.png").string().c_str());

    // A drag of (40, 20) pixels: the picture follows the stylus.
    CTestDriver::StylusDown(&wnd, CPoint(100, 150));
    CTestDriver::StylusMove(&wnd, CPoint(120, 160));
    CTestDriver::StylusMove(&wnd, CPoint(140, 170));
    CTestDriver::StylusUp(&wnd, CPoint(140, 170));
    CTestDriver::DispatchPending();
    double x = 0.0, y = 0.0;
    wnd.GetTransformer().DeviceToWorld(65, 225, x, y);
    EXPECT_NEAR(x, 25 * 20.0, 1e-6);
    EXPECT_NEAR(y, 4800.0 - 205 * 20.0, 1e-6);
    EXPECT_EQ(Hex(Pixel(wnd, 65, 225)), Hex(kGreen));
    EXPECT_EQ(Hex(Pixel(wnd, 25, 15)), Hex(kPaperWhite)) << "west of the tiles";
    CTestDriver::SaveSnapshot(&wnd, (SnapshotDir() / "navigator_panned.png").string().c_str());
}

// Tiles of all three tints stacked on one another, on shared edges and over the window's edge:
// each pixel takes the tints of every tile over it, the passes in their order (displayed and
// present, displayed and missing, present and hidden), a tile twice over tinting twice. The same
// again among 65,536 more records of the other tile set, past what one pixel's counts can hold.
TEST(NavigatorTiles, StackedTintsFollowThePassOrder)
{
    for (const int others : {0, 65536})
    {
        SCOPED_TRACE(others);
        ResetTileFolder();
        Sources sources;
        sources.full = CRect2D(0.0, 1000.0, 0.0, 1000.0);
        CNavigatorWnd wnd(&sources);
        // 25 world units a pixel: a 1 m tile is 8 pixels, from x / 25 across and (1000 - top) / 25
        // down, edges included.
        auto add = [&](const wchar_t* name, bool displayed, bool present, int left, int top)
        {
            ORVA_NAV_TILE tile{};
            tile.bMark = displayed;
            tile.bParsed = present;
            tile.nKind = 1;
            tile.fScale = 1.0f;
            tile.nLeft = left;
            tile.nTop = top;
            wnd.AddTile(name, tile);
        };
        add(L"a", true, true, 0, 200);      // pixels 0-8 across, 32-39 down
        add(L"a twin", true, true, 0, 200); // the same place again
        add(L"b", false, true, 100, 200);   // 4-12, 32-39
        add(L"c", true, false, 0, 300);     // 0-8, 28-36
        add(L"d", false, true, -100, 200);  // off the left edge: 0-4, 32-39
        add(L"e", false, false, 300, 600);  // neither displayed nor present: not drawn
        ASSERT_TRUE(wnd.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 40), &MainWindow(), 103));
        wnd.UpdateWindow();
        CTestDriver::DispatchPending();
        ASSERT_DOUBLE_EQ(wnd.GetTransformer().GetPixelSize(), 25.0);
        const COLORREF green = RGB(0, 128, 0), orange = RGB(255, 224, 192), yellow = RGB(255, 255, 0);
        const COLORREF twice = Blend(Blend(kPaperWhite, green), green);
        const struct
        {
            int x, y;
            COLORREF expected;
            const char* what;
        } cases[] = {
            {6, 34, Blend(Blend(twice, orange), yellow), "a twice, c, b"},
            {3, 38, Blend(twice, yellow), "a twice, d at the left edge"},
            {4, 38, Blend(Blend(twice, yellow), yellow), "a twice, d's right edge, b's left edge"},
            {8, 30, Blend(kPaperWhite, orange), "c's right edge"},
            {9, 30, kPaperWhite, "beside c"},
            {12, 39, Blend(kPaperWhite, yellow), "b's corner on the bottom edge"},
            {13, 35, kPaperWhite, "beside b"},
            {14, 18, kPaperWhite, "e"},
        };
        for (const auto& c : cases)
            EXPECT_EQ(Hex(Pixel(wnd, c.x, c.y)), Hex(c.expected)) << c.what;
    }
}

// The tiles' picture is kept between paints; every change a paint must show draws it again: a
// record given new values, a record added, the tile set shown, and the view (taps are tested with
// the tints above). The grid is drawn over the kept picture at every paint.
TEST(NavigatorTiles, KeptTilePictureFollowsEveryChange)
{
    ResetTileFolder();
    Sources sources;
    sources.full = CRect2D(0.0, 1000.0, 0.0, 1000.0);
    CNavigatorWnd wnd(&sources);
    ORVA_NAV_TILE tile{};
    tile.bMark = true;
    tile.bParsed = true;
    tile.nKind = 1;
    tile.fScale = 1.0f;
    tile.nLeft = 0;
    tile.nTop = 200; // pixels 0-8 across, 32-39 down at 25 world units a pixel
    wnd.AddTile(L"a", tile);
    ASSERT_TRUE(wnd.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 40), &MainWindow(), 104));
    auto paint = [&]
    {
        wnd.Invalidate(FALSE);
        wnd.UpdateWindow();
        CTestDriver::DispatchPending();
    };
    paint();
    ASSERT_DOUBLE_EQ(wnd.GetTransformer().GetPixelSize(), 25.0);
    EXPECT_EQ(Hex(Pixel(wnd, 6, 34)), Hex(kGreen));
    const COLORREF grid = Pixel(wnd, 0, 20); // the 12800 m line along x = 0
    EXPECT_EQ(Hex(grid), Hex(RGB(0, 0, 0)));
    paint();
    EXPECT_EQ(Hex(Pixel(wnd, 6, 34)), Hex(kGreen)) << "the kept picture";
    EXPECT_EQ(Hex(Pixel(wnd, 0, 20)), Hex(grid)) << "the grid over the kept picture";

    tile.bMark = false; // present, not displayed
    wnd.AddTile(L"a", tile);
    paint();
    EXPECT_EQ(Hex(Pixel(wnd, 6, 34)), Hex(kYellow)) << "a record given new values";

    tile.nLeft = 400; // pixels 16-24 across
    tile.bMark = true;
    tile.bParsed = false;
    wnd.AddTile(L"b", tile);
    paint();
    EXPECT_EQ(Hex(Pixel(wnd, 20, 34)), Hex(kOrange)) << "a record added";

    wnd.m_nTileSet = 2;
    paint();
    EXPECT_EQ(Hex(Pixel(wnd, 6, 34)), Hex(kPaperWhite)) << "the other tile set";
    EXPECT_EQ(Hex(Pixel(wnd, 20, 34)), Hex(kPaperWhite));
    wnd.m_nTileSet = 1;
    paint();
    EXPECT_EQ(Hex(Pixel(wnd, 6, 34)), Hex(kYellow));

    wnd.Pan(8, 0); // the picture follows: tile a now at pixels 8-16
    paint();
    EXPECT_EQ(Hex(Pixel(wnd, 12, 34)), Hex(kYellow)) << "the view moved";
    EXPECT_EQ(Hex(Pixel(wnd, 28, 34)), Hex(kOrange));
}

TEST(NavigatorTiles, TapOnOverlappingTilesChoosesByZoom)
{
    BuildTree();
    Sources sources;
    CNavigatorWnd wnd(&sources);
    ASSERT_TRUE(wnd.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 240, 240), &MainWindow(), 101));
    wnd.UpdateWindow();
    const CRect client(0, 0, 240, 240);
    const ORVA_NAV_TILE& small = *wnd.GetTiles().at(TileKey(1, L"Scale1m", 20, 0).Str());
    const ORVA_NAV_TILE& large = *wnd.GetTiles().at(TileKey(1, L"Scale4m", 5, 0).Str());
    ASSERT_TRUE(wnd.GetTransformer().SetPixelSize(client, 10.0));
    wnd.ToggleTileAt(4100.0, 100.0);
    EXPECT_TRUE(small.bMark);
    EXPECT_FALSE(large.bMark);
    ASSERT_TRUE(wnd.GetTransformer().SetPixelSize(client, 50.0));
    wnd.ToggleTileAt(4100.0, 100.0);
    EXPECT_TRUE(small.bMark);
    EXPECT_TRUE(large.bMark);
    // Zoomed far out only the 16 m and larger tiles answer: none lies under this point.
    ASSERT_TRUE(wnd.GetTransformer().SetPixelSize(client, 100.0));
    wnd.ToggleTileAt(4100.0, 100.0);
    EXPECT_TRUE(large.bMark);
    // A tile of the other set is never toggled.
    wnd.m_nTileSet = 1;
    ASSERT_TRUE(wnd.GetTransformer().SetPixelSize(client, 10.0));
    wnd.ToggleTileAt(22 * 200 + 100, 14 * 200 + 100);
    EXPECT_FALSE(wnd.GetTiles().at(TileKey(2, L"Scale1m", 22, 14).Str())->bMark);
}

TEST(NavigatorTiles, WithoutMapDataTheFirstPaintShowsFourKilometres)
{
    ResetTileFolder();
    Sources sources;
    sources.haveMap = false;
    CNavigatorWnd wnd(&sources);
    ASSERT_TRUE(wnd.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &MainWindow(), 102));
    wnd.UpdateWindow();
    double x = 0.0, y = 0.0;
    wnd.GetTransformer().DeviceToWorld(0, 0, x, y);
    EXPECT_NEAR(x, -2000.0, 1e-6);
    EXPECT_NEAR(y, 2000.0, 1e-6);
    EXPECT_DOUBLE_EQ(wnd.GetTransformer().GetPixelSize(), 20.0);
}

TEST(NavigatorTiles, OddNamesDeepNestingAndLinksEndTheScan)
{
    ResetTileFolder();
    Tile(1, "Scale1m", 1, 1);
    // Names that hold "jpg" without being tiles, short and strange names.
    for (const char* name : {"jpg", ".jpg", "x.jpg", "jpgjpg", "1.jpg.txt", "-.jpg",
                             "99999999999999999999.jpg", "\xc3\xa9t\xc3\xa9.jpg", "2 .jpg"})
        Touch(TileRoot() / "1" / "Scale1m" / "0" / "1" / name);
    Touch(TileRoot() / "a.jpg");
    Touch(TileRoot() / "1" / "b.jpg");
    // Deep nesting.
    fs::path deep = TileRoot() / "deep";
    for (int i = 0; i < 40; ++i)
        deep /= "d";
    Touch(deep / "7.jpg");
    // Links back up the tree, to a sibling, and out of the device root.
    const fs::path folder = TileRoot() / "1" / "Scale1m" / "0" / "1";
    fs::create_directory_symlink(TileRoot(), folder / "up");
    fs::create_directory_symlink(TileRoot() / "1", folder / "again");
    fs::create_directory_symlink("/", folder / "outside");
    fs::create_directory_symlink(folder / "missing", folder / "dangling");

    Sources sources;
    CNavigatorWnd wnd(&sources);
    const auto& tiles = wnd.GetTiles();
    ASSERT_EQ(tiles.count(TileKey(1, L"Scale1m", 1, 1).Str()), 1u);
    EXPECT_TRUE(tiles.at(TileKey(1, L"Scale1m", 1, 1).Str())->bParsed);
    // Every record is keyed inside the tile folder, each file once; names without a row number
    // are not present tiles.
    for (const auto& entry : tiles)
        EXPECT_EQ(entry.first.rfind(kBase, 0), 0u);
    EXPECT_EQ(tiles.size(), 13u);
    const std::wstring odd = std::wstring(kBase) + L"\\1\\Scale1m\\0\\1\\";
    for (const wchar_t* name : {L"jpg", L".jpg", L"x.jpg", L"jpgjpg", L"-.jpg"})
    {
        ASSERT_EQ(tiles.count(odd + name), 1u) << CString(name).GetLength();
        EXPECT_FALSE(tiles.at(odd + name)->bParsed);
    }
    EXPECT_FALSE(tiles.at(std::wstring(kBase) + L"\\a.jpg")->bParsed);
    ASSERT_TRUE(wnd.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &MainWindow(), 103));
    wnd.UpdateWindow();
}
