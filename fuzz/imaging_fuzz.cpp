// Fuzz target of the imaging library's parsers. The first input byte chooses what the rest is:
// 0 a TIFF file (opened with its histogram, every row read, a bitmap filled, georeferencing and
// projection asked), 1 a DOQ file (likewise), 2 a world file beside a small valid TIFF, 3 an .oif
// file (also its stepped reads), 4 a JPEG file, 5 a JPEG stream for the in-memory codec (its first
// two bytes give the width and height it is expanded to), 6 a JPEG 2000 file (its boxes, with the
// GeoJP2 and GMLJP2 georeferencing). Each input has a device root of its own.
#include "FreshRoot.h"
#include "imaging/CDOQImage.h"
#include "imaging/CImage.h"
#include "imaging/CJpeg2000File.h"
#include "imaging/CJpegFile.h"
#include "imaging/COrvaImage.h"
#include "imaging/JpegCodec.h"
#include "imaging/TIFFImage.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Reads what a caller would: rows (a bounded number), a small bitmap, the placement.
void Exercise(CImage& image)
{
    const unsigned long rows = image.GetNumRows();
    const unsigned long line = image.GetLineSizeInBytes();
    if (line > 0 && line <= (1u << 22))
    {
        std::vector<std::uint8_t> buffer(line);
        for (unsigned long r = 0; r < rows && r < 256; ++r)
            image.ReadLine(static_cast<std::uint32_t>(r), buffer.data());
        if (image.GetNumColumns() > 0)
            image.ReadLine(0u, 0u, static_cast<std::uint32_t>(image.GetNumColumns()), buffer.data());
    }
    if (rows > 0 && image.GetNumColumns() > 0)
        if (HBITMAP bmp = image.CreateDIB(nullptr, 16, 16, true))
        {
            image.ReadRectToDIB(bmp, 0u, 0u, 16u, 16u, 0.0, 0.0, static_cast<double>(rows),
                                static_cast<double>(image.GetNumColumns()), 0.0, 0.0, nullptr);
            ::DeleteObject(bmp);
        }
    CAffine affine;
    image.GetImageToMapAffine(affine);
    CMapProjection projection;
    image.GetProjectionInfo(projection);
    image.GetMapDescription();
    double a, b, c, d;
    image.GetMapRect(a, b, c, d);
    image.ContrastTableAutoLinear();
}

// A 2 x 2 grey TIFF for the world-file case.
const std::uint8_t kSmallTiff[] = {'I', 'I', 42, 0, 12, 0, 0, 0, 1, 2, 3, 4,
                                   6,   0,                                   // header, pixels, 6 entries
                                   0,   1,   3,  0, 1,  0, 0, 0, 2, 0, 0, 0, // width 2
                                   1,   1,   3,  0, 1,  0, 0, 0, 2, 0, 0, 0, // length 2
                                   2,   1,   3,  0, 1,  0, 0, 0, 8, 0, 0, 0, // 8 bits
                                   3,   1,   3,  0, 1,  0, 0, 0, 1, 0, 0, 0, // uncompressed
                                   17,  1,   4,  0, 1,  0, 0, 0, 8, 0, 0, 0, // strip at 8
                                   22,  1,   3,  0, 1,  0, 0, 0, 2, 0, 0, 0, // 2 rows per strip
                                   0,   0,   0,  0};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // A device root of its own for each input, removed with it.
    const FreshRoot fresh("imaging");
    const fs::path& root = fresh.Path();
    const Input_Trans_Params none{};
    switch (data[0] % 7)
    {
    case 0:
    {
        WriteFile(root / "f.tif", data + 1, size - 1);
        TIFFImage tiff(none, none);
        if (tiff.Open(L"\\f.tif", true))
            Exercise(tiff);
        break;
    }
    case 1:
    {
        WriteFile(root / "f.doq", data + 1, size - 1);
        CDOQImage doq(none, none);
        if (doq.Open(L"\\f.doq", true))
            Exercise(doq);
        break;
    }
    case 3:
    {
        WriteFile(root / "f.oif", data + 1, size - 1);
        COrvaImage oif;
        if (oif.Open(L"\\f.oif", true))
        {
            Exercise(oif);
            std::vector<std::uint8_t> buffer(oif.GetLineSizeInBytes() + 8);
            int step = 0;
            for (double s : {1.0, 4.0, 13.0, 40.0})
                oif.ReadLine(0u, 0u, static_cast<std::uint32_t>(oif.GetNumColumns()), s, step, buffer.data());
        }
        break;
    }
    case 4:
    {
        WriteFile(root / "f.jpg", data + 1, size - 1);
        CJpegFile jpeg(none, none);
        if (jpeg.Open(L"\\f.jpg", true))
            Exercise(jpeg);
        break;
    }
    case 5:
    {
        if (size < 3)
            break;
        const int w = data[1] % 64 + 1, h = data[2] % 64 + 1;
        for (int bits : {8, 24})
        {
            std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w * h * bits / 8));
            JPEGExpandImage(data + 3, static_cast<int>(size - 3), w, h, bits, pixels.data(), 0);
        }
        break;
    }
    case 2:
    {
        WriteFile(root / "w.tif", kSmallTiff, sizeof(kSmallTiff));
        WriteFile(root / "w.tfw", data + 1, size - 1);
        TIFFImage tiff(none, none);
        if (tiff.Open(L"\\w.tif", true))
            Exercise(tiff);
        break;
    }
    case 6:
    {
        WriteFile(root / "f.jp2", data + 1, size - 1);
        CJpeg2000File jp2(none, none);
        if (jp2.Open(L"\\f.jp2", true))
            Exercise(jp2);
        break;
    }
    default:
        break;
    }
    return 0;
}
