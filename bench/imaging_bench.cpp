// The imaging library's drawing path beside GDAL and libtiff on the same files: a 10,000 x 10,000
// RGB TIFF (stripped and tiled) rendered into 640 x 480 at full extent and at 1:1 through
// CImage::ReadRectToDIB, against GDAL's RasterIO (nearest) reading the same windows at the same
// output size; and the Group 4 decoding of a 10,000 x 10,000 bilevel TIFF against libtiff's
// TIFFReadEncodedStrip. GDAL's block cache is emptied before each of its reads, as our reader
// keeps no more than one band; both sides read through the same warm system file cache.
//
// The own tiled format: the pyramid of the 10,000 x 10,000 RGB image built as an .oif with JPEG
// tiles (levels 1, 4, 12, 36, 108) beside gdaladdo -r nearest with JPEG overviews of the same
// factors on a GeoTIFF copy of the same image, with the peak memory of our build (the tile pool
// plus one row; the process's high-water mark is reported too); and a zoomed-out 640 x 480
// render of the whole image from the .oif beside GDAL's RasterIO on the overviewed GeoTIFF.
#include "BenchRoot.h"

#include "imaging/COrvaImage.h"
#include "imaging/TIFFImage.h"

#include <gdal.h>
#include <tiffio.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kSize = 10000;
constexpr int kOutW = 640;
constexpr int kOutH = 480;

const std::string& Root()
{
    return BenchDeviceRoot("imaging");
}

// Writes a 10,000 x 10,000 test picture with GDAL's GTiff driver (creation options given).
std::string MakeRgb(const char* name, std::vector<const char*> options)
{
    const std::string path = Root() + "/" + name;
    if (std::filesystem::exists(path))
        return path;
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    options.push_back(nullptr);
    GDALDatasetH ds = GDALCreate(driver, path.c_str(), kSize, kSize, 3, GDT_Byte,
                                 const_cast<char**>(options.data()));
    std::vector<unsigned char> row(static_cast<size_t>(kSize) * 3);
    for (int r = 0; r < kSize; ++r)
    {
        for (int c = 0; c < kSize; ++c)
        {
            row[3 * c] = static_cast<unsigned char>(c ^ r);
            row[3 * c + 1] = static_cast<unsigned char>(c / 40 + r / 40);
            row[3 * c + 2] = static_cast<unsigned char>((c * r) >> 8);
        }
        if (GDALDatasetRasterIO(ds, GF_Write, 0, r, kSize, 1, row.data(), kSize, 1, GDT_Byte, 3, nullptr, 3,
                                kSize * 3, 1) != CE_None)
            std::abort();
    }
    GDALClose(ds);
    return path;
}

std::string MakeBilevel()
{
    const std::string path = Root() + "/bilevel_g4.tif";
    if (std::filesystem::exists(path))
        return path;
    GDALAllRegister();
    const char* options[] = {"NBITS=1", "COMPRESS=CCITTFAX4", nullptr};
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), kSize, kSize, 1, GDT_Byte,
                                 const_cast<char**>(options));
    std::vector<unsigned char> row(kSize);
    for (int r = 0; r < kSize; ++r)
    {
        // Rings and blocks: runs of many lengths, as a scanned map has.
        for (int c = 0; c < kSize; ++c)
        {
            const long dx = c - 5000, dy = r - 5000;
            row[c] = static_cast<unsigned char>((((dx * dx + dy * dy) / 9000) % 7 == 0) ^ (((c / 97) + (r / 131)) % 5 == 0));
        }
        if (GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, r, kSize, 1, row.data(), kSize, 1, GDT_Byte, 0,
                         0) != CE_None)
            std::abort();
    }
    GDALClose(ds);
    return path;
}

struct Window
{
    double x0, y0, w, h;
};
const Window kFull{0, 0, kSize, kSize};
const Window kOneToOne{4680, 4760, kOutW, kOutH};

void Ours(benchmark::State& state, const char* file, bool tiled, Window win)
{
    const std::string host = tiled ? MakeRgb(file, {"TILED=YES"}) : MakeRgb(file, {});
    TIFFImage image;
    if (!image.Open(CString(("\\" + std::string(file)).c_str()), false))
    {
        state.SkipWithError("cannot open");
        return;
    }
    HBITMAP bmp = image.CreateDIB(nullptr, kOutH, kOutW, true);
    for (auto _ : state)
    {
        if (!image.ReadRectToDIB(bmp, 0u, 0u, kOutH, kOutW, win.y0, win.x0, win.h, win.w, 0.0, 0.0, nullptr))
            state.SkipWithError("read failed");
    }
    ::DeleteObject(bmp);
    state.counters["Mpix_out"] = benchmark::Counter(kOutW * kOutH, benchmark::Counter::kIsIterationInvariantRate);
}

void Gdal(benchmark::State& state, const char* file, bool tiled, Window win)
{
    const std::string host = tiled ? MakeRgb(file, {"TILED=YES"}) : MakeRgb(file, {});
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(host.c_str(), GA_ReadOnly);
    std::vector<unsigned char> out(static_cast<size_t>(kOutW) * kOutH * 3);
    for (auto _ : state)
    {
        GDALFlushCache(ds);
        if (GDALDatasetRasterIO(ds, GF_Read, static_cast<int>(win.x0), static_cast<int>(win.y0),
                                static_cast<int>(win.w), static_cast<int>(win.h), out.data(), kOutW, kOutH, GDT_Byte,
                                3, nullptr, 3, kOutW * 3, 1) != CE_None)
            state.SkipWithError("RasterIO failed");
        benchmark::DoNotOptimize(out.data());
    }
    GDALClose(ds);
}

void BM_Ours_Stripped_Full(benchmark::State& s) { Ours(s, "rgb_strips.tif", false, kFull); }
void BM_Gdal_Stripped_Full(benchmark::State& s) { Gdal(s, "rgb_strips.tif", false, kFull); }
void BM_Ours_Stripped_1to1(benchmark::State& s) { Ours(s, "rgb_strips.tif", false, kOneToOne); }
void BM_Gdal_Stripped_1to1(benchmark::State& s) { Gdal(s, "rgb_strips.tif", false, kOneToOne); }
void BM_Ours_Tiled_Full(benchmark::State& s) { Ours(s, "rgb_tiled.tif", true, kFull); }
void BM_Gdal_Tiled_Full(benchmark::State& s) { Gdal(s, "rgb_tiled.tif", true, kFull); }
void BM_Ours_Tiled_1to1(benchmark::State& s) { Ours(s, "rgb_tiled.tif", true, kOneToOne); }
void BM_Gdal_Tiled_1to1(benchmark::State& s) { Gdal(s, "rgb_tiled.tif", true, kOneToOne); }

void BM_Ours_G4_Decode(benchmark::State& state)
{
    MakeBilevel();
    TIFFImage image;
    if (!image.Open(L"\\bilevel_g4.tif", false))
    {
        state.SkipWithError("cannot open");
        return;
    }
    std::vector<std::uint8_t> row(image.GetLineSizeInBytes());
    for (auto _ : state)
    {
        // A new object each time, so that no band of the last pass is served from the cache.
        TIFFImage fresh;
        fresh.Open(L"\\bilevel_g4.tif", false);
        for (std::uint32_t r = 0; r < kSize; ++r)
            if (!fresh.ReadLine(r, row.data()))
            {
                state.SkipWithError("row failed");
                break;
            }
    }
}

void BM_Libtiff_G4_Decode(benchmark::State& state)
{
    const std::string path = MakeBilevel();
    std::vector<std::uint8_t> strip;
    for (auto _ : state)
    {
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        strip.resize(static_cast<size_t>(TIFFStripSize(tif)));
        const tstrip_t n = TIFFNumberOfStrips(tif);
        for (tstrip_t s = 0; s < n; ++s)
            if (TIFFReadEncodedStrip(tif, s, strip.data(), static_cast<tmsize_t>(strip.size())) < 0)
                state.SkipWithError("strip failed");
        TIFFClose(tif);
    }
}

// The process's peak resident memory (VmHWM) in bytes.
double PeakResident()
{
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key)
    {
        if (key == "VmHWM:")
        {
            double kb = 0;
            in >> kb;
            return kb * 1024;
        }
        std::getline(in, key);
    }
    return 0;
}

void BM_Ours_Oif_Pyramid(benchmark::State& state)
{
    MakeRgb("rgb_strips.tif", {});
    TIFFImage source;
    if (!source.Open(L"\\rgb_strips.tif", false))
    {
        state.SkipWithError("cannot open");
        return;
    }
    double pool = 0, levels = 0;
    const double before = PeakResident();
    for (auto _ : state)
    {
        COrvaImage image;
        if (!image.CreateFromImage(L"\\rgb_pyramid.oif", source))
            state.SkipWithError("build failed");
        pool = static_cast<double>(image.GetPoolBytes());
        levels = image.GetNumLevels();
    }
    state.counters["levels"] = levels;
    state.counters["file_MB"] = double(std::filesystem::file_size(Root() + "/rgb_pyramid.oif")) / (1024.0 * 1024.0);
    state.counters["pool_plus_row_MB"] = (pool + source.GetLineSizeInBytes()) / (1024.0 * 1024.0);
    state.counters["peak_rss_growth_MB"] = (PeakResident() - before) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = PeakResident() / (1024.0 * 1024.0);
}

void BM_Gdaladdo_Jpeg_Overviews(benchmark::State& state)
{
    const std::string host = MakeRgb("rgb_strips.tif", {});
    const std::string copy = Root() + "/rgb_overviews.tif";
    for (auto _ : state)
    {
        state.PauseTiming();
        std::filesystem::copy_file(host, copy, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(copy + ".ovr");
        state.ResumeTiming();
        const std::string command =
            "gdaladdo -q -r nearest --config COMPRESS_OVERVIEW JPEG '" + copy + "' 4 12 36 108 >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("gdaladdo failed");
    }
    std::error_code ec;
    state.counters["ovr_growth_MB"] =
        (double(std::filesystem::file_size(copy, ec)) - double(std::filesystem::file_size(host, ec))) / (1024.0 * 1024.0);
}

void BM_Ours_Oif_Render_Full(benchmark::State& state)
{
    COrvaImage image;
    if (!std::filesystem::exists(Root() + "/rgb_pyramid.oif") || !image.Open(L"\\rgb_pyramid.oif", false))
    {
        state.SkipWithError("run BM_Ours_Oif_Pyramid first");
        return;
    }
    HBITMAP bmp = image.CreateDIB(nullptr, kOutH, kOutW, true);
    for (auto _ : state)
    {
        if (!image.ReadRectToDIB(bmp, 0u, 0u, kOutH, kOutW, 0.0, 0.0, double(kSize), double(kSize), 0.0, 0.0, nullptr))
            state.SkipWithError("read failed");
    }
    ::DeleteObject(bmp);
}

// The rows of the same render read through the stepped read alone, without the bitmap.
void BM_Ours_Oif_Rows_Full(benchmark::State& state)
{
    COrvaImage image;
    if (!image.Open(L"\\rgb_pyramid.oif", false))
    {
        state.SkipWithError("run BM_Ours_Oif_Pyramid first");
        return;
    }
    std::vector<unsigned char> row(image.GetLineSizeInBytes());
    for (auto _ : state)
    {
        int step = 0;
        for (int i = 0; i < kOutH; ++i)
            image.ReadLine(static_cast<std::uint32_t>(i * double(kSize) / kOutH), 0u, kSize, double(kSize) / kOutW, step,
                           row.data());
    }
}

void BM_Gdal_Overviews_Render_Full(benchmark::State& state)
{
    const std::string copy = Root() + "/rgb_overviews.tif";
    if (!std::filesystem::exists(copy))
    {
        state.SkipWithError("run BM_Gdaladdo_Jpeg_Overviews first");
        return;
    }
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(copy.c_str(), GA_ReadOnly);
    std::vector<unsigned char> out(static_cast<size_t>(kOutW) * kOutH * 3);
    for (auto _ : state)
    {
        GDALFlushCache(ds);
        if (GDALDatasetRasterIO(ds, GF_Read, 0, 0, kSize, kSize, out.data(), kOutW, kOutH, GDT_Byte, 3, nullptr, 3,
                                kOutW * 3, 1) != CE_None)
            state.SkipWithError("RasterIO failed");
        benchmark::DoNotOptimize(out.data());
    }
    GDALClose(ds);
}

BENCHMARK(BM_Ours_Oif_Pyramid)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Gdaladdo_Jpeg_Overviews)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Ours_Oif_Render_Full)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_Oif_Rows_Full)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gdal_Overviews_Render_Full)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_Stripped_Full)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gdal_Stripped_Full)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_Stripped_1to1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gdal_Stripped_1to1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_Tiled_Full)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gdal_Tiled_Full)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_Tiled_1to1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gdal_Tiled_1to1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_G4_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libtiff_G4_Decode)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
