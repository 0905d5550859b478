// The polyline preview: items and their styles, the fit with its 5 % margin made once at the first
// paint, single-vertex items, vertex squares and a picture.
#include "MapTestUtil.h"

#include "mapcontrol/CPolylinePreviewCtrl.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

using namespace maptest;

TEST(PolylinePreview, ItemsFitAndDraw)
{
    MapFixture fx;
    CPolylinePreviewCtrl preview;
    preview.CreateEx(0, nullptr, L"", WS_CHILD | WS_VISIBLE, 10, 10, 102, 102, fx.parent.m_hWnd, nullptr);
    EXPECT_EQ(preview.GetPointCount(0), 0xFFFFFFFFu);
    preview.UpdateWindow();
    EXPECT_FALSE(preview.GetTransformer().IsValid()) << "no items: nothing to fit";

    CPolyline source;
    source.AddPoint(0, 0);
    source.AddPoint(100, 0);
    source.AddPoint(100, 100);
    source.AddPoint(0, 100);
    source.AddPoint(0, 0);
    ASSERT_TRUE(preview.AddPolyline(source));
    CPolyline single;
    single.AddPoint(50, 50);
    ASSERT_TRUE(preview.AddPolyline(single));
    EXPECT_EQ(preview.GetPointCount(0), 5u);
    EXPECT_EQ(preview.GetPointCount(2), 0xFFFFFFFFu);
    EXPECT_TRUE(preview.SetItemStyle(0, RGB(0, 0, 255), RGB(255, 0, 0), 1, 0));
    EXPECT_FALSE(preview.SetItemStyle(2, 0, 0, 1, 0));
    EXPECT_TRUE(preview.SetItemFlag(1, true));
    preview.Invalidate();
    preview.UpdateWindow();
    ASSERT_TRUE(preview.GetTransformer().IsValid());
    // 110 map units (the square with 5 % on each side) fill the 102-pixel window.
    const CPoint origin = preview.GetTransformer().WorldToDevice(0, 0);
    const CPoint corner = preview.GetTransformer().WorldToDevice(100, 100);
    EXPECT_NEAR(corner.x - origin.x, 100.0 * 102 / 110, 1.5);
    EXPECT_NEAR(origin.y - corner.y, 100.0 * 102 / 110, 1.5);
    ASSERT_TRUE(CTestDriver::SaveSnapshot(&preview, SnapshotPath("polyline_preview.png").c_str()));
    // The closed item's vertex squares are filled red; the single vertex draws nothing.
    EXPECT_EQ(CTestDriver::GetPixel(&preview, CPoint(origin.x + 1, origin.y - 1)) & 0xFFFFFF,
              static_cast<COLORREF>(RGB(255, 0, 0)));
    const CPoint middle = preview.GetTransformer().WorldToDevice(50, 50);
    EXPECT_TRUE(IsWhite(CTestDriver::GetPixel(&preview, middle)));

    // A further item keeps the scale until the owner fits again.
    CPolyline far;
    far.AddPoint(0, 0);
    far.AddPoint(1000, 1000);
    preview.AddPolyline(far);
    preview.Invalidate();
    preview.UpdateWindow();
    EXPECT_EQ(preview.GetTransformer().WorldToDevice(100, 100), corner);
    ASSERT_TRUE(preview.FitToExtents());
    EXPECT_NE(preview.GetTransformer().WorldToDevice(100, 100), corner);
}
