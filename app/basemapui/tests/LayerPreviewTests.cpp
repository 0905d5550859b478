// Layer previews: a square layer drawn into the 150 x 150 one-bit picture, stored in the layer
// information file and read back; short preview fields; the preview window with and without a
// picture.
#include "BasemapUiTestUtil.h"

#include "basemapui/CLayerPreview.h"

#include "basemap/CLayerInfoFile.h"
#include "basemap/CVectorLayer.h"
#include "foundation/CStorageFile.h"

#include <cstring>

namespace
{
using namespace bmui;

// The square (0 0) - (10 10) as an area layer written by GDAL.
bool MakeSquare(const std::wstring& shp)
{
    return MakeShapefileFromCsv(shp, "WKT,NAME\n\"POLYGON ((0 0,10 0,10 10,0 10,0 0))\",square\n");
}

TEST(LayerPreview, SquareLayerDrawnStoredAndReadBack)
{
    REQUIRE_OGR();
    TestMainWindow();
    const std::wstring shp = Folder("preview") + L"square.shp";
    ASSERT_TRUE(MakeSquare(shp));
    CVectorLayer layer;
    layer.SetFullPath(shp.c_str());
    bool cancelled = false;
    ASSERT_TRUE(layer.Load(cancelled));
    ASSERT_TRUE(layer.BuildBlocks()); // as the basemap does after loading

    CLayerPreview preview;
    preview.SetLayer(&layer, true);
    EXPECT_FALSE(preview.Load()); // nothing stored yet
    ASSERT_TRUE(preview.Create());
    // The extent 0..10 grows by 1 % on each side to -0.1..10.1, mapped onto 151 pixels: x = 0
    // falls on (0 + 0.1) x 151 / 10.2 = 1.48, pixel 1, and x = 10 on 149.5, which rounds to 150,
    // one pixel past the 150 pixels of the picture. The same holds for the top (y = 10) and the
    // bottom (y = 0). So the left and top sides show, the right and bottom ones fall outside.
    auto blackIn = [&](bool row, int at)
    {
        std::vector<int> found;
        for (int i = 0; i < CLayerPreview::kSize; ++i)
            if (row ? preview.IsBlack(i, at) : preview.IsBlack(at, i))
                found.push_back(i);
        return found;
    };
    EXPECT_EQ(blackIn(true, 75), std::vector<int>{1});  // row 75 crosses the left side only
    EXPECT_EQ(blackIn(false, 75), std::vector<int>{1}); // column 75 crosses the top side only
    EXPECT_EQ(blackIn(true, 1).size(), 149u);           // the top side runs from x = 1 to 149
    EXPECT_FALSE(preview.IsBlack(0, 0));                // outside the square
    std::vector<unsigned char> drawn(preview.GetBits(), preview.GetBits() + CLayerPreview::kBytes);

    // Stored in the layer information file: read back by file name, bit for bit.
    CLayerPreview back;
    back.SetFileName(shp.c_str());
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(std::memcmp(back.GetBits(), drawn.data(), drawn.size()), 0);
    {
        CLayerInfoFile info(shp.c_str(), true);
        std::vector<unsigned char> field(CLayerPreview::kBytes);
        ASSERT_TRUE(info.ReadPreview(static_cast<uint32_t>(field.size()), field.data()));
        EXPECT_EQ(field, drawn);
    }

    // A preview window shows it centred: at 200 x 200 the picture starts at (25, 25).
    CLayerPreviewWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &TestMainWindow(), 2));
    wnd.SetFileName(shp.c_str());
    CTestDriver::SaveSnapshot(&wnd, SnapshotPath("layer_preview.png").string().c_str());
    EXPECT_EQ(CTestDriver::GetPixel(&wnd, CPoint(25 + 1, 25 + 75)), 0u);
    EXPECT_EQ(CTestDriver::GetPixel(&wnd, CPoint(25 + 75, 25 + 75)), 0xFFFFFFu);
    wnd.DestroyWindow();
}

TEST(LayerPreview, ShortFieldsAndMissingPreviews)
{
    TestMainWindow();
    const std::wstring folder = Folder("preview2");
    const std::wstring path = folder + L"short.shp";
    WriteText(Host(path), "");
    {
        CLayerInfoFile info(path.c_str(), false);
        std::vector<unsigned char> few(100, 0xAA);
        ASSERT_TRUE(info.WritePreview(static_cast<uint32_t>(few.size()), few.data()));
    }
    CLayerPreview preview;
    preview.SetFileName(path.c_str());
    EXPECT_FALSE(preview.Load());
    preview.SetFileName(CString());
    EXPECT_FALSE(preview.Load());
    EXPECT_FALSE(preview.Create()); // no layer bound

    CLayerPreviewWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 160, 120), &TestMainWindow(), 3));
    wnd.SetFileName(path.c_str());
    CTestDriver::SaveSnapshot(&wnd, SnapshotPath("layer_preview_unavailable.png").string().c_str());
    EXPECT_EQ(CTestDriver::GetPixel(&wnd, CPoint(0, 0)), 0u); // the black frame
    EXPECT_EQ(CTestDriver::GetPixel(&wnd, CPoint(80, 20)), 0xFFFFFFu);
    wnd.DestroyWindow();
}
// The preview of a layer whose information file lacks its header: the check warns from inside the
// preview's paint. The paint completes ("Preview Unavailable") and the warning opens once, after
// it, however often the preview is painted.
TEST(LayerPreview, AHeaderWarningOfThePreviewsPaintOpensOnceAfterThePaint)
{
    TestMainWindow();
    const std::wstring path = Folder("preview3") + L"nohead.shp";
    WriteText(Host(path), "");
    {
        CLayerInfoFile info(path.c_str(), false);
        ASSERT_TRUE(info.WriteLinearUnits(3));
    }
    {
        CStorageFile file;
        ASSERT_TRUE(file.Open(BuildLayerInfoPath(path.c_str(), 0), STGM_READWRITE | STGM_SHARE_EXCLUSIVE));
        ASSERT_TRUE(file.DeleteElement(L"QNV_BLI_FILE"));
        ASSERT_TRUE(file.Close());
    }
    CLayerInfoFile::ResetWarningsForTests();
    CTestDriver::Reset();
    std::vector<CString> shown;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* w)
        {
            shown.push_back(static_cast<CMessageBoxDlg*>(w)->m_strText);
            static_cast<CDialog*>(w)->EndDialog(IDOK);
        },
        0);
    CLayerPreviewWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 160, 120), &TestMainWindow(), 3));
    wnd.SetFileName(path.c_str());
    wnd.UpdateWindow();
    EXPECT_TRUE(shown.empty()) << "a box opened inside the paint";
    EXPECT_EQ(CTestDriver::GetPixel(&wnd, CPoint(80, 20)), 0xFFFFFFu) << "the paint did not complete";
    for (int i = 0; i < 3; ++i)
    {
        wnd.Invalidate();
        wnd.UpdateWindow();
    }
    CTestDriver::DispatchPending();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].Find(L"nohead"), -1);
    wnd.DestroyWindow();
    CTestDriver::Reset();
}
} // namespace
