// Opening images by extension (ECW and MrSID refused with a reason), world files and navigator
// tile paths, the list of background images, and the file-filter exports.
#include "ImagingTestUtil.h"
#include "imaging/CDOQImage.h"
#include "imaging/CImage.h"
#include "imaging/CImageSequence.h"
#include "imaging/ImageFileFilter.h"
#include "imaging/TIFFImage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

using namespace imgtest;

namespace
{
const Input_Trans_Params kNone{};

// A small grey TIFF at a device path (folders created), optionally with a world file.
CString PutTiff(const std::string& relative, int size = 4, const char* tfw = nullptr)
{
    const std::string host = HostPath(relative);
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    WriteHostFile(host, GreyTiff(size, size, std::vector<std::uint8_t>(static_cast<size_t>(size * size), 9)));
    if (tfw)
        WriteHostFile(host.substr(0, host.size() - 3) + "tfw", std::string(tfw));
    std::string device = "\\" + relative;
    for (char& c : device)
        if (c == '/')
            c = '\\';
    return CString(device.c_str());
}

// FF_FileOpen on a path: the image's handle, or -1.
int FFOpen(const CString& path)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(path.GetString());
    const int h = FF_FileOpen(v, kNone, kNone);
    VariantClear(&v);
    return h;
}

TEST(OpenImage, ReaderByExtension)
{
    EXPECT_TRUE(CImage::IsImageExtension(L"jpg"));
    EXPECT_TRUE(CImage::IsImageExtension(L"MrSid"));
    EXPECT_FALSE(CImage::IsImageExtension(L".jpg"));
    EXPECT_FALSE(CImage::IsImageExtension(L"png"));

    const CString tif = PutTiff("open/a.Tif");
    std::unique_ptr<CImage> image(CImage::OpenImage(tif, kNone, kNone));
    ASSERT_TRUE(image);
    EXPECT_TRUE(dynamic_cast<TIFFImage*>(image.get()));
    EXPECT_TRUE(image->GetHistogram().IsValid()) << "opened with its histogram";
    EXPECT_FALSE(CImage::OpenImage(L"\\open\\missing.tif", kNone, kNone));
    EXPECT_FALSE(CImage::OpenImage(L"\\open\\a.png", kNone, kNone));
}

TEST(OpenImage, EcwAndMrSidAreRefusedWithAReason)
{
    WriteHostFile(HostPath("photo.ecw"), std::string("not read"));
    WriteHostFile(HostPath("photo.sid"), std::string("not read"));
    CString reason;
    EXPECT_FALSE(CImage::OpenImage(L"\\photo.ecw", kNone, kNone, reason));
    EXPECT_STREQ(reason.GetString(), L"ECW images cannot be read on this system (no ECW decoder is packaged for it)");
    EXPECT_FALSE(CImage::OpenImage(L"\\photo.sid", kNone, kNone, reason));
    EXPECT_STREQ(reason.GetString(), L"MrSID images cannot be read on this system");
    EXPECT_FALSE(CImage::OpenImage(L"\\photo.mrsid", kNone, kNone, reason));
    EXPECT_FALSE(reason.IsEmpty());
    const CString tif = PutTiff("reason.tif");
    std::unique_ptr<CImage> ok(CImage::OpenImage(tif, kNone, kNone, reason));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(reason.IsEmpty());
    CImageSequence list;
    EXPECT_EQ(list.AddImage(L"\\photo.ecw", kNone, kNone), -1);
    EXPECT_EQ(list.AddImage(L"\\photo.sid", kNone, kNone), -1);
    EXPECT_EQ(list.GetNumImages(), 0);
}

TEST(NavigatorTiles, WorldFileFromThePath)
{
    // No world file: the tile folders place it. 200 px of 4 m: x = 800 * 25, y = 800 * 40.
    const CString tile = PutTiff("Storage Card/ORVA Navigator/1/Scale4m/17/25/40.tif");
    TIFFImage image;
    ASSERT_TRUE(image.Open(tile, false));
    CAffine a;
    ASSERT_TRUE(image.GetImageToMapAffine(a));
    EXPECT_EQ(a.GetScaleX(), 4.0);
    EXPECT_EQ(a.GetScaleY(), -4.0);
    EXPECT_EQ(a.GetOffsetX(), 20000.0);
    EXPECT_EQ(a.GetOffsetY(), 32000.0);
    // The folder name is one name compared without regard to case.
    const CString lower = PutTiff("cf/orva navigator/2/Scale250mm/3/10/7.tif");
    TIFFImage small;
    ASSERT_TRUE(small.Open(lower, false));
    ASSERT_TRUE(small.GetImageToMapAffine(a));
    EXPECT_EQ(a.GetScaleX(), 0.25);
    EXPECT_EQ(a.GetOffsetX(), 500.0);
    // A row that is not a number: no placement.
    const CString bad = PutTiff("ORVA Navigator/1/Scale1m/3/10/abc.tif");
    TIFFImage none;
    ASSERT_TRUE(none.Open(bad, false));
    EXPECT_FALSE(none.GetImageToMapAffine(a));
}

TEST(NavigatorTiles, ParsePath)
{
    ORVA_NAV_TILE t{};
    t.bMark = true;
    CImage::ParsePath(L"\\Storage Card\\ORVA Navigator\\1\\Scale4m\\17\\25\\40.jpg", t);
    EXPECT_TRUE(t.bParsed);
    EXPECT_FALSE(t.bMark);
    EXPECT_EQ(t.nKind, 1);
    EXPECT_EQ(t.fScale, 4.0f);
    EXPECT_EQ(t.nSubFolder, 17);
    EXPECT_EQ(t.nLeft, 20000);
    EXPECT_EQ(t.nTop, 32800);
    ORVA_NAV_TILE p{};
    p.nTop = -5;
    p.bMark = true;
    CImage::ParsePath(L"\\ORVA Navigator\\2\\Scale16m\\3\\25\\abc.jpg", p);
    EXPECT_EQ(p.nKind, 2);
    EXPECT_EQ(p.fScale, 16.0f);
    EXPECT_EQ(p.nSubFolder, 3);
    EXPECT_EQ(p.nLeft, 25) << "the unscaled column";
    EXPECT_EQ(p.nTop, -5);
    EXPECT_TRUE(p.bMark);
    EXPECT_FALSE(p.bParsed);
    ORVA_NAV_TILE q{};
    CImage::ParsePath(L"\\Maps\\1\\Scale4m\\17\\25\\40.jpg", q);
    EXPECT_FALSE(q.bParsed);
    // A column or row too large for the tile's coordinates (the largest row among them) leaves
    // the tile unparsed instead of converting out of range.
    for (const wchar_t* path : {L"\\ORVA Navigator\\1\\Scale4m\\17\\2000000000\\40.jpg",
                                L"\\ORVA Navigator\\1\\Scale4m\\17\\25\\2147483647.jpg",
                                L"\\ORVA Navigator\\1\\Scale4m\\17\\-2000000000\\40.jpg"})
    {
        ORVA_NAV_TILE r{};
        CImage::ParsePath(path, r);
        EXPECT_FALSE(r.bParsed) << static_cast<LPCTSTR>(CString(path));
    }
    ORVA_NAV_TILE edge{};
    CImage::ParsePath(L"\\ORVA Navigator\\1\\Scale4m\\17\\-25\\-1.jpg", edge);
    EXPECT_TRUE(edge.bParsed);
    EXPECT_EQ(edge.nLeft, -20000);
    EXPECT_EQ(edge.nTop, 0);
}

TEST(ImageList, AddRemoveAndQueries)
{
    CImageSequence list;
    EXPECT_EQ(list.GetImage(0), nullptr);
    EXPECT_FALSE(list.RemoveImage(0));
    EXPECT_EQ(list.GetLastImage(), nullptr);
    EXPECT_EQ(list.GetSmallestScale(), 0.0);
    // A TIFF that does not exist is added closed, never shown.
    EXPECT_EQ(list.AddImage(L"\\list\\missing.tif", kNone, kNone), 0);
    EXPECT_EQ(list.GetNumImages(), 1);
    EXPECT_FALSE(list.GetImage(0)->IsShown());
    EXPECT_FALSE(list.HasVisibleImages());
    // Two placed images: 10 m and 2 m pixels.
    EXPECT_EQ(list.AddImage(PutTiff("list/a.tif", 4, "10\n0\n0\n-10\n1000\n2000\n"), kNone, kNone), 1);
    EXPECT_EQ(list.AddImage(PutTiff("list/b.tif", 4, "2\n0\n0\n-2\n3000\n4000\n"), kNone, kNone), 1);
    EXPECT_EQ(list.GetNumImages(), 3);
    EXPECT_EQ(list.GetImage(3), nullptr);
    EXPECT_FALSE(list.RemoveImage(3));
    EXPECT_TRUE(list.HasVisibleImages());
    EXPECT_DOUBLE_EQ(list.GetSmallestScale(), 2.0);
    CBoundingBox box;
    ASSERT_TRUE(list.GetTotalExtents(box));
    double minX, maxX, minY, maxY;
    box.Get(minX, maxX, minY, maxY);
    EXPECT_EQ(minX, 1000);
    EXPECT_EQ(maxX, 3008);
    EXPECT_EQ(minY, 1960);
    EXPECT_EQ(maxY, 4000);
    list.SetVisibility(false);
    EXPECT_FALSE(list.GetVisibleExtents(box));
    EXPECT_TRUE(list.GetTotalExtents(box));
    list.SetVisibility(true);
    list.GetImage(2)->SetShow(false);
    ASSERT_TRUE(list.GetVisibleExtents(box));
    box.Get(minX, maxX, minY, maxY);
    EXPECT_EQ(maxX, 1040);
    EXPECT_DOUBLE_EQ(list.GetSmallestScale(), 10.0);
    // Order and display parameters.
    CImage* a = list.GetImage(1);
    EXPECT_TRUE(list.SwapImages(0, 1));
    EXPECT_EQ(list.GetImage(0), a);
    EXPECT_FALSE(list.SwapImages(0, 3));
    EXPECT_TRUE(list.SetDisplayParameters(0, 70, 40, DISPLAY_LINEAR));
    EXPECT_EQ(a->GetContrast(), 70);
    EXPECT_EQ(a->GetBrigthness(), 40);
    EXPECT_FALSE(list.SetDisplayParameters(5, 70, 40, DISPLAY_LINEAR));
    EXPECT_TRUE(list.RemoveImage(0));
    EXPECT_EQ(list.GetNumImages(), 2);
    // MessyRemoveAll leaves the images to whoever holds them.
    std::vector<CImage*> held = {list.GetImage(0), list.GetImage(1)};
    list.MessyRemoveAll();
    EXPECT_FALSE(list.HasImages());
    for (CImage* i : held)
        delete i;
}

// Files the list cannot draw are refused (-2) and leave the list as it was: a 16-bit RGB GeoTIFF
// (GDAL's -ot UInt16), which would otherwise be drawn black, an empty file and one that is no
// image. A file that is not there at all stays listed under its own name.
TEST(ImageList, UndrawableAndDamagedFilesAreRefused)
{
    if (!HaveTool("gdal_translate"))
        GTEST_SKIP() << "GDAL's gdal_translate is not installed";
    const std::string wide = GdalTiff("list_rgb16", SRC_RGB, "-ot UInt16 -scale 0 255 0 65535");
    const std::string info = imgtest::Run("gdalinfo " + Quote(HostPath(wide)));
    ASSERT_NE(info.find("Type=UInt16"), std::string::npos) << info;
    WriteHostFile(HostPath("list_empty.tif"), std::vector<std::uint8_t>{});
    WriteHostFile(HostPath("list_text.tif"), std::string("not a picture\n"));
    for (const std::string& name : {wide, std::string("list_empty.tif"), std::string("list_text.tif")})
    {
        CImageSequence list;
        EXPECT_EQ(list.AddImage(HandheldPath(name), kNone, kNone), -2) << name;
        EXPECT_EQ(list.GetNumImages(), 0) << name;
        std::unique_ptr<CImage> opened(CImage::OpenImage(HandheldPath(name), kNone, kNone));
        EXPECT_EQ(opened, nullptr) << name;
    }
    // The same picture in 8 bits is taken.
    const std::string narrow = GdalTiff("list_rgb8", SRC_RGB, "-ot Byte");
    CImageSequence list;
    EXPECT_EQ(list.AddImage(HandheldPath(narrow), kNone, kNone), 1);
    // A missing file keeps its name, so the list and the configuration can show and save it.
    EXPECT_EQ(list.AddImage(L"\\list\\gone.tif", kNone, kNone), 0);
    ASSERT_EQ(list.GetNumImages(), 2);
    EXPECT_EQ(list.GetImage(1)->GetFileName(), CString(L"gone.tif"));
    EXPECT_EQ(list.GetImage(1)->GetFilePath(), CString(L"\\list\\gone.tif"));
}

TEST(ImageList, TilesStandByScale)
{
    CImageSequence list;
    auto add = [&](const std::string& path)
    {
        std::unique_ptr<CImage> image(CImage::OpenImage(PutTiff(path), kNone, kNone));
        EXPECT_TRUE(image) << path;
        CImage* raw = image.release();
        list.AddImage(raw);
        return raw;
    };
    CImage* plain1 = add("tiles/plain1.tif");
    CImage* s4a = add("tiles/ORVA Navigator/1/Scale4m/1/1/1.tif");
    CImage* s1 = add("tiles/ORVA Navigator/1/Scale1m/1/1/1.tif");
    CImage* plain2 = add("tiles/plain2.tif");
    CImage* s4b = add("tiles/ORVA Navigator/2/Scale4m/1/2/1.tif");
    CImage* s025 = add("tiles/ORVA Navigator/1/Scale250mm/1/1/1.tif");
    std::vector<CImage*> order;
    for (int i = 0; i < list.GetNumImages(); ++i)
        order.push_back(list.GetImage(static_cast<unsigned long>(i)));
    EXPECT_EQ(order, (std::vector<CImage*>{plain1, s025, s1, s4b, s4a, plain2}));
}

TEST(ImageList, ProjectionOfTheFirstImageThatHasOne)
{
    CImageSequence list;
    list.AddImage(PutTiff("proj/none.tif"), kNone, kNone);
    CMapProjection p;
    EXPECT_FALSE(list.GetProjectionInfo(p));
    EXPECT_EQ(list.GetImageWithMapProjInfo(), nullptr);
}

TEST(FileFilter, HandleTable)
{
    // A fresh table: every handle is invalid.
    double x = 0, y = 0;
    EXPECT_EQ(FF_GetNumColumns(0), 0);
    EXPECT_EQ(FF_GetNumRows(3), 0);
    EXPECT_EQ(FF_GetBitsPerPixel(0), 0);
    EXPECT_EQ(FF_GetNumComponents(0), 0);
    EXPECT_FALSE(FF_ImageToMap(0, 1, 1, &x, &y));
    EXPECT_FALSE(FF_MapToImage(0, 1, 1, &x, &y));
    EXPECT_EQ(FF_ReadRectToDIBDouble(0, nullptr, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, kNone, kNone, nullptr), -1);
    EXPECT_EQ(FF_CreateDIB(0, nullptr, 1, 1, true), nullptr);
    FF_FileClose(0);

    VARIANT filter = FF_FileFilter();
    ASSERT_EQ(filter.vt, VT_BSTR);
    EXPECT_STREQ(filter.bstrVal,
                 L"GeoTIFF Image Files (*.tif)|*.tif|JPEG Image Files (*.jpg)|*.jpg|"
                 L"ORVA Image Files (*.oif)|*.oif|JPEG2000 Files (*.jp2)|*.jp2|"
                 L"JPEG2000 Files (*.jpx)|*.jpx|JPEG2000 Files (*.jpf)|*.jpf|ECW Files (*.ecw)|*.ecw|");
    VariantClear(&filter);

    EXPECT_EQ(FFOpen(PutTiff("ff/unplaced.tif")), -1) << "an image without georeferencing";
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    EXPECT_EQ(FF_FileOpen(number, kNone, kNone), -1);
    const int a = FFOpen(PutTiff("ff/a.tif", 8, "2\n0\n0\n-2\n100\n200\n"));
    const int b = FFOpen(PutTiff("ff/b.tif", 4, "1\n0\n0\n-1\n0\n0\n"));
    ASSERT_GE(a, 0);
    ASSERT_EQ(b, a + 1);
    EXPECT_EQ(FF_GetNumColumns(static_cast<unsigned long>(a)), 8);
    EXPECT_EQ(FF_GetBitsPerPixel(static_cast<unsigned long>(a)), 8);
    ASSERT_TRUE(FF_ImageToMap(static_cast<unsigned long>(a), 1, 1, &x, &y));
    EXPECT_EQ(x, 102);
    EXPECT_EQ(y, 198);
    double c, r;
    ASSERT_TRUE(FF_MapToImage(static_cast<unsigned long>(a), 104, 196, &c, &r));
    EXPECT_EQ(c, 2);
    EXPECT_EQ(r, 2);
    HBITMAP bmp = FF_CreateDIB(static_cast<unsigned long>(a), nullptr, 4, 4, true);
    ASSERT_TRUE(bmp);
    EXPECT_EQ(
        FF_ReadRectToDIB(static_cast<unsigned long>(a), bmp, 0, 0, 4, 4, 0, 0, 8, 8, kNone, kNone, nullptr),
        1);
    ::DeleteObject(bmp);
    FF_FileClose(static_cast<unsigned long>(a));
    EXPECT_EQ(FF_GetNumRows(static_cast<unsigned long>(a)), 0);
    EXPECT_EQ(FF_GetNumRows(static_cast<unsigned long>(b)), 4) << "other handles keep their images";
    FF_CloseAll();
    EXPECT_EQ(FF_GetNumRows(static_cast<unsigned long>(b)), 0);
    // Handles are not given out again after the table was emptied either.
    const int later = FFOpen(PutTiff("ff/c.tif", 4, "1\n0\n0\n-1\n0\n0\n"));
    EXPECT_GT(later, b);
    EXPECT_EQ(FF_GetNumRows(static_cast<unsigned long>(a)), 0);
    FF_FileClose(static_cast<unsigned long>(later));
}

// A host that draws an image on one thread while it closes images on another: every call finds
// the image whole or finds none, never one being deleted under it. The close comes while the
// reader is drawing (it has drawn once and goes on without a pause).
TEST(FileFilter, ImagesClosedWhileAnotherThreadReadsThem)
{
    const CString path = PutTiff("ff/shared.tif", 512, "1\n0\n0\n-1\n0\n0\n");
    for (int round = 0; round < 10; ++round)
    {
        const int h = FFOpen(path);
        ASSERT_GE(h, 0);
        const auto handle = static_cast<unsigned long>(h);
        std::atomic<int> reads{0};
        std::atomic<int> odd{0};
        std::thread reader(
            [&]
            {
                HBITMAP bmp = FF_CreateDIB(handle, nullptr, 256, 256, true);
                for (;;)
                {
                    const int read =
                        FF_ReadRectToDIB(handle, bmp, 0, 0, 256, 256, 0, 0, 512, 512, kNone, kNone, nullptr);
                    const int rows = FF_GetNumRows(handle);
                    if ((read != 1 && read != -1) || (rows != 512 && rows != 0))
                        ++odd;
                    if (read == -1)
                        break;
                    ++reads;
                }
                if (bmp)
                    ::DeleteObject(bmp);
            });
        while (reads == 0)
            std::this_thread::yield();
        if (round % 2)
            FF_FileClose(handle);
        else
            FF_CloseAll();
        reader.join();
        EXPECT_EQ(odd, 0) << round;
        EXPECT_EQ(FF_GetNumRows(handle), 0);
    }
}
} // namespace
