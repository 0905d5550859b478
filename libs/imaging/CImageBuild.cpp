// CImage's static factories of .oif images and the reprojection of latitude/longitude images.
#include "imaging/COrvaImage.h"
#include "imaging/CSampleField.h"

#include "core/Collections.h"

#include <memory>
#include <vector>

namespace
{
// Runs one build on a new image with the callback installed; the image or null.
template <typename Build> CImage* RunBuild(IMAGE_PROGRESS_CALLBACK callback, Build&& build, int maxBuffers = 0)
{
    auto image = std::make_unique<COrvaImage>();
    if (maxBuffers > 0)
        image->SetMaxNumBuffers(maxBuffers);
    image->SetProgressCallback(callback, 10);
    if (!build(*image))
    {
        image->Close();
        return nullptr;
    }
    image->SetProgressCallback(nullptr, 10);
    return image.release();
}
} // namespace

CImage* CImage::CreateFrom(const CString& path, CImage& source, IMAGE_PROGRESS_CALLBACK callback)
{
    return CreateFrom(path, source,
                      CRect(0, 0, static_cast<int>(source.GetNumColumns()), static_cast<int>(source.GetNumRows())),
                      callback);
}

CImage* CImage::CreateFrom(const CString& path, CImage& source, const CRect& window, IMAGE_PROGRESS_CALLBACK callback)
{
    return RunBuild(callback, [&](COrvaImage& image) { return image.CreateFromImage(path, source, window); });
}

CImage* CImage::CreateFrom(const CString& path, CImage& source, const CRect& window, const CAffine& affine,
                           const CMapProjection& projection, IMAGE_PROGRESS_CALLBACK callback)
{
    return RunBuild(callback,
                    [&](COrvaImage& image) { return image.CreateFromImage(path, source, window, affine, projection); });
}

CImage* CImage::TransformFrom(const CString& path, CImage& source, const CRect& window, const CAffine& affine,
                              const CMapProjection& projection, IMAGE_PROGRESS_CALLBACK callback)
{
    return RunBuild(callback, [&](COrvaImage& image) {
        return image.CreateFromImageTransform(path, source, window, affine, projection);
    });
}

CImage* CImage::CreateFromImages(const CString& path, CPtrArray& images, CPtrArray& infos, const CRect& extent,
                                 IMAGE_PROGRESS_CALLBACK callback)
{
    return RunBuild(
        callback,
        [&](COrvaImage& image) { return image.CreateImageFromImages(path, extent, images, infos, SCALING_BILINEAR); },
        64);
}

namespace
{
// The source's pixel as red, green, blue: 24-bit pixels as they are, 8-bit ones through the
// colour map (or as grey without one).
void ToRgb(const CImage& source, const std::uint8_t* pixel, unsigned bytesPerPixel, std::uint8_t rgb[3])
{
    if (bytesPerPixel >= 3)
    {
        rgb[0] = pixel[0], rgb[1] = pixel[1], rgb[2] = pixel[2];
        return;
    }
    const int v = pixel[0];
    if (source.HasColorMap() && v < source.GetColorMapNumColors())
    {
        const int n = source.GetColorMapNumColors();
        rgb[0] = static_cast<std::uint8_t>(source.GetColorEntry(v));
        rgb[1] = static_cast<std::uint8_t>(source.GetColorEntry(n + v));
        rgb[2] = static_cast<std::uint8_t>(source.GetColorEntry(2 * n + v));
        return;
    }
    rgb[0] = rgb[1] = rgb[2] = static_cast<std::uint8_t>(v);
}
} // namespace

CImage* CImage::TransformFromLLToProj(const CString& path, CImage& source, Input_Trans_Params forward,
                                      Input_Trans_Params inverse, IMAGE_PROGRESS_CALLBACK callback)
{
    if (!source.HasPixelAccess() || !source.IsOpen())
        return nullptr;
    const unsigned long bits = source.GetBitsPerPixel();
    if (bits != 8 && bits != 24)
        return nullptr;
    auto field = std::make_unique<CSampleField>();
    field->Start(source);
    field->CloseCache();
    if (field->m_nRows == 0 || field->m_nColumns == 0 || !field->Fill(128, 128, 128))
        return nullptr;

    // Sampling runs with the given parameter blocks; the source's own come back afterwards.
    const Input_Trans_Params savedForward = source.m_ForwardParams, savedInverse = source.m_InverseParams;
    source.m_ForwardParams = forward;
    source.m_InverseParams = inverse;
    auto sample = [&]() -> bool {
        const CWorldFileTransformation& w = source.GetWorldFile();
        if (!w.m_bValid)
            return false;
        const double dx = w.m_dPixelSizeX, dy = w.m_dPixelSizeY, lon0 = w.m_dMapX, lat0 = w.m_dMapY;
        const std::uint32_t rows = field->m_nRows, columns = field->m_nColumns;
        const double lon[4] = {lon0, lon0 + columns * dx, lon0 + columns * dx, lon0};
        const double lat[4] = {lat0 + rows * dy, lat0 + rows * dy, lat0, lat0};
        CGeorefPoint pairs[4];
        double px[4], py[4];
        for (int i = 0; i < 4; ++i)
        {
            double h = 0;
            if (!source.LatLonToMeters(lat[i], lon[i], 0, px[i], py[i], h, false))
                return false;
            pairs[i] = CGeorefPoint(lon[i], lat[i], px[i], py[i]);
        }
        CAffine g;
        if (!g.Compute(pairs, 4))
            return false;
        field->m_dMinX = std::min({px[0], px[1], px[2], px[3]});
        field->m_dMaxX = std::max({px[0], px[1], px[2], px[3]});
        field->m_dMinY = std::min({py[0], py[1], py[2], py[3]});
        field->m_dMaxY = std::max({py[0], py[1], py[2], py[3]});
        const CGeorefPoint grid[4] = {CGeorefPoint(field->m_dMinX, field->m_dMaxY, 0, 0),
                                      CGeorefPoint(field->m_dMaxX, field->m_dMaxY, columns, 0),
                                      CGeorefPoint(field->m_dMaxX, field->m_dMinY, columns, rows),
                                      CGeorefPoint(field->m_dMinX, field->m_dMinY, 0, rows)};
        CAffine h;
        if (!h.Compute(grid, 4))
            return false;
        CAffine combined = h;
        combined.CombineWith(g);
        const unsigned bpp = static_cast<unsigned>((bits + 7) / 8);
        std::vector<std::uint8_t> line(static_cast<std::size_t>(columns) * bpp);
        CString text;
        text.Format(L"Loading %s", static_cast<LPCWSTR>(source.GetFileName()));
        for (std::uint32_t r = 0; r < rows; ++r)
        {
            const double latitude = lat0 + r * dy;
            const int percent = static_cast<int>(static_cast<float>(r) / static_cast<float>(rows) * 100.0f);
            if (!field->Progress(text, percent))
                return false;
            // A row that cannot be read leaves its samples grey.
            if (!source.ReadLine(r, 0, columns, line.data()))
                continue;
            for (std::uint32_t c = 0; c < columns; ++c)
            {
                double u = 0, v = 0;
                if (!combined.ForwardTransform(lon0 + c * dx, latitude, u, v))
                    continue;
                if (!(u >= 0 && v >= 0 && u < columns && v < rows))
                    continue;
                std::uint8_t rgb[3];
                ToRgb(source, &line[static_cast<std::size_t>(c) * bpp], bpp, rgb);
                if (!field->SetSample(static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(u), rgb))
                    return false;
            }
        }
        return field->WriteBack();
    };
    const bool sampled = sample();
    source.m_ForwardParams = savedForward;
    source.m_InverseParams = savedInverse;
    if (!sampled)
        return nullptr;

    const CRect rect(0, 0, static_cast<int>(field->m_nColumns), static_cast<int>(field->m_nRows));
    CMapProjection projection;
    const std::int16_t* codes = reinterpret_cast<const std::int16_t*>(&inverse);
    projection.SetCoordSys(codes[1]);
    projection.SetDistUnits(codes[2]);
    projection.SetHDatum(codes[3]);
    projection.SetVDatum(codes[23]);
    projection.SetMethod(codes[0]);
    projection.SetHeightType(codes[22]);
    CAffine affine;
    affine.SetScaleAndOffset((field->m_dMaxX - field->m_dMinX) / field->m_nColumns,
                             -(field->m_dMaxY - field->m_dMinY) / field->m_nRows, field->m_dMinX, field->m_dMaxY);
    CImage* result = RunBuild(callback, [&](COrvaImage& image) {
        image.SetLinearUnits(UNITS_NOT_SET);
        return image.CreateFromSampledProjection(path, source, *field, rect, affine, projection);
    });
    field->CloseCache();
    return result;
}
