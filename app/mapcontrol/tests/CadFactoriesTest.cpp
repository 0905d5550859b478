// Drawing elements made from map data and the legend's picture element: attributes copied, parts
// of a multi-part element as a block, element kinds without a drawing element, the picture's
// stored record and its hidden extents, and the program's edit frame.
#include "MapTestUtil.h"

#include "geometry/draw/CCADBlock.h"
#include "geometry/draw/CCADPolyline.h"
#include "geometry/draw/CCADRect.h"
#include "mapcontrol/CCADPicture.h"
#include "mapcontrol/CadFactories.h"
#include "project/CUdfAttributeRecord.h"
#include "project/ProjectServices.h"

#include <gtest/gtest.h>

#include <memory>

using namespace maptest;

// A logged line becomes a polyline of its vertices in map units; a line with a vertex that has
// no place in the grid (latitude beyond the test grid's 1.5 radians) becomes no element at all.
TEST(CadFactories, PolylineOnlyWhenEveryVertexHasItsGridPlace)
{
    MapFixture fx;
    GetProjectServices().latLonToGrid = [&](double lat, double lon, double h, double& x, double& y, double& z)
    { return fx.services.LatLonToGrid(lat, lon, h, x, y, z); };
    CUdfFeatureRecord* good = fx.AddFeature(UDF_KIND_LINE, {{10, 10}, {20, 30}, {40, 50}}, L"Fence");
    std::unique_ptr<CCADElement> line(CreateCadPolyline(good));
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->GetNumPoints(), 3);
    CPolyline points;
    ASSERT_TRUE(line->GetPoints(points));
    ASSERT_EQ(points.GetNumPoints(), 3);
    const CPoint2D last = points.GetPoint(2);
    EXPECT_NEAR(last.x, 40, 1e-9);
    EXPECT_NEAR(last.y, 50, 1e-9);
    // The middle vertex lies at 2 radians of latitude.
    CUdfFeatureRecord* bad = fx.AddFeature(UDF_KIND_LINE, {{10, 10}, {20, 2.0 * kScale}, {40, 50}}, L"Fence");
    EXPECT_EQ(CreateCadPolyline(bad), nullptr);
    GetProjectServices().latLonToGrid = nullptr;
}

TEST(CadFactories, ElementsFromMapData)
{
    MapFixture fx;
    CUdfFeatureRecord* f = fx.AddFeature(UDF_KIND_LINE, {{10, 10}, {20, 30}}, L"Fence");
    auto* a = new CUdfAttributeRecord;
    a->m_strName = L"Owner";
    a->m_nValueKind = UDF_VALUE_TEXT;
    a->m_strValue = L"Smith";
    f->m_Attributes.AddTail(a);
    std::unique_ptr<CCADElement> line(CreateCadPolyline(f));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetType(), CAD_POLYLINE);
    EXPECT_EQ(line->GetNumPoints(), 2);
    EXPECT_EQ(line->GetAttribute(L"Owner"), CString(L"Smith"));
    EXPECT_EQ(CreateCadPolyline(nullptr), nullptr);
    const CGeoPosition pos = CGeoPosition::FromPointRecord(f->m_Points.GetHead());
    std::unique_ptr<CCADElement> point(CreateCadPoint(&pos));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->GetAttribute(L"Owner"), CString(L"Smith"));

    // A multi-part line of three parts: a block of three polylines with their own colours.
    CMapElementShape shape;
    shape.kind = 6;
    for (int i = 0; i < 3; ++i)
    {
        CMapElementShape::Part part;
        part.points.AddPoint(i, 0);
        part.points.AddPoint(i, 10);
        part.penColour = RGB(10 * i, 0, 0);
        shape.parts.push_back(part);
    }
    shape.attributes = {{L"ID", L"7"}};
    std::unique_ptr<CCADElement> block(CreateCadBlock(shape, std::nullopt, 2.0));
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->GetType(), CAD_BLOCK);
    auto* b = static_cast<CCADBlock*>(block.get());
    ASSERT_EQ(b->GetObjectCount(), 3);
    EXPECT_EQ(b->GetObject(2)->GetFgColor(), static_cast<COLORREF>(RGB(20, 0, 0)));
    EXPECT_EQ(block->GetAttribute(L"ID"), CString(L"7"));
    std::unique_ptr<CCADElement> red(CreateCadBlock(shape, RGB(255, 0, 0), std::nullopt));
    EXPECT_EQ(static_cast<CCADBlock*>(red.get())->GetObject(0)->GetFgColor(), static_cast<COLORREF>(RGB(255, 0, 0)));
    shape.kind = 16; // text
    EXPECT_EQ(CreateCadBlock(shape, std::nullopt, std::nullopt), nullptr);
}

TEST(CadFactories, PictureRecordAndFrame)
{
    CCADPicture picture;
    picture.SetCorners(1, 2, 11, 22);
    picture.SetPicture(L"\\data\\logo.bmp");
    EXPECT_EQ(picture.GetType(), 8);
    EXPECT_EQ(picture.GetName(), CString(L"METAFILE"));
    EXPECT_FALSE(picture.FitToAspect()) << "no picture is loaded";
    CCADFile out;
    ASSERT_TRUE(picture.SaveElement(out));
    EXPECT_EQ(out.GetBuffer().size(), 40u + 4u + 14u);
    CCADPicture read;
    CCADFile in(out.GetBuffer().data(), out.GetBuffer().size());
    ASSERT_TRUE(read.ReadElement(in));
    CRect2D box;
    ASSERT_TRUE(read.GetExtents(box));
    EXPECT_DOUBLE_EQ(box.GetMaxY(), 22);
    EXPECT_EQ(read.GetPicturePath(), CString(L"\\data\\logo.bmp"));
    CCADPicture shortRead;
    CCADFile cut(out.GetBuffer().data(), 39);
    EXPECT_FALSE(shortRead.ReadElement(cut));
    read.m_nPictureFlags = 2;
    EXPECT_FALSE(read.GetExtents(box)) << "flag 0x2 hides the extents";
    std::unique_ptr<CCADElement> copy(picture.Copy());
    EXPECT_EQ(static_cast<CCADPicture*>(copy.get())->GetPicturePath(), picture.GetPicturePath());
}

// The edit frame: extents grown by 4 pixels, black handles on the corners.
TEST(CadFactories, ProgramEditFrame)
{
    MapFixture fx;
    CTransformer t(true);
    t.Reset(CRect(0, 0, 100, 100), 0, 100, 100, 0);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(100, 100, 1, 32, nullptr);
    CGdiObject* old = dc.SelectObject(&bitmap);
    dc.PatBlt(0, 0, 100, 100, WHITENESS);
    CCADRect rect(40, 40, 20, 20);
    DrawProgramEditFrame(&rect, t, &dc);
    const CPoint corner = t.WorldToDevice(40, 60);
    EXPECT_EQ(dc.GetPixel(corner.x - 4, corner.y - 4) & 0xFFFFFF, 0u) << "handle on the grown corner";
    EXPECT_EQ(dc.GetPixel(corner.x - 4, corner.y + 6) & 0xFFFFFF, 0u) << "the frame's left side";
    EXPECT_TRUE(IsWhite(dc.GetPixel(corner.x + 5, corner.y + 10))) << "no fill";
    dc.SelectObject(old);
}

// The information tab of the frame: beside the left edge of a frame narrower than 32 pixels and
// higher than 32, above a frame 32 pixels wide or more, none on a small one.
TEST(CadFactories, EditFrameInformationTab)
{
    MapFixture fx;
    CTransformer t(true);
    t.Reset(CRect(0, 0, 100, 100), 0, 100, 100, 0);
    const COLORREF kTab = RGB(0, 70, 200);
    struct Case
    {
        const char* name;
        CCADRect rect;
        int blue;      // tab pixels expected anywhere
        CPoint sample; // a pixel inside the tab, relative to the grown frame's top-left
    } cases[] = {
        // 20 x 40 pixels, grown to 28 x 48: the tab at (left - 6, top + 8), its blue from (4, 1).
        {"narrow and tall", CCADRect(40, 30, 20, 40), 1, CPoint(-6 + 5, 8 + 2)},
        // 40 x 20, grown to 48 x 28: the tab at (left + 8, top - 6), its blue from (1, 4).
        {"wide", CCADRect(30, 40, 40, 20), 1, CPoint(8 + 2, -6 + 5)},
        {"small", CCADRect(40, 40, 20, 20), 0, CPoint(0, 0)},
    };
    for (Case& c : cases)
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap bitmap;
        bitmap.CreateBitmap(100, 100, 1, 32, nullptr);
        CGdiObject* old = dc.SelectObject(&bitmap);
        dc.PatBlt(0, 0, 100, 100, WHITENESS);
        DrawProgramEditFrame(&c.rect, t, &dc);
        CRect2D e;
        ASSERT_TRUE(c.rect.GetExtents(e));
        const CPoint topLeft = t.WorldToDevice(e.GetMinX(), e.GetMaxY()) - CPoint(4, 4);
        int blue = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                blue += (dc.GetPixel(x, y) & 0xFFFFFF) == kTab;
        EXPECT_EQ(blue > 0 ? 1 : 0, c.blue) << c.name;
        if (c.blue)
        {
            EXPECT_EQ(dc.GetPixel(topLeft.x + c.sample.x, topLeft.y + c.sample.y) & 0xFFFFFF, kTab) << c.name;
        }
        dc.SelectObject(old);
    }
}
