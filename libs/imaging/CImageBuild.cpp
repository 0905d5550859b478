// CImage's static factories of .oif images and the reprojection of latitude/longitude images.
#include "imaging/COrvaImage.h"
#include "imaging/CSampleField.h"

#include "core/Collections.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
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
// Signed packed degrees-minutes-seconds (D.MMSSss, as the geodetic library answers) to degrees.
// The minutes are taken to within rounding, so that 47.36 is 47 degrees 36 minutes and not 35
// minutes and 99.99 seconds.
double PackedToDegrees(double packed)
{
    const double a = std::fabs(packed);
    const double whole = std::trunc(a);
    const double minutes100 = (a - whole) * 100.0;
    const double minutes = std::floor(minutes100 + 1e-9);
    const double seconds = (minutes100 - minutes) * 100.0;
    const double degrees = whole + minutes / 60.0 + seconds / 3600.0;
    return packed < 0 ? -degrees : degrees;
}

// The source's pixel as red, green, blue: 24-bit pixels as they are, or turned round when the
// source's lines come blue first (a reader through a view renderer, as the device bitmap takes
// them); 8-bit ones through the colour map (or as grey without one).
void ToRgb(const CImage& source, const std::uint8_t* pixel, unsigned bytesPerPixel, bool blueFirst,
           std::uint8_t rgb[3])
{
    if (bytesPerPixel >= 3)
    {
        if (blueFirst)
            rgb[0] = pixel[2], rgb[1] = pixel[1], rgb[2] = pixel[0];
        else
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
    if (field->m_nRows == 0 || field->m_nColumns == 0)
        return nullptr;

    // Sampling runs with the given parameter blocks; the source's own come back afterwards.
    const Input_Trans_Params savedForward = source.m_ForwardParams, savedInverse = source.m_InverseParams;
    source.m_ForwardParams = forward;
    source.m_InverseParams = inverse;
    CAffine affine;
    auto sample = [&]() -> bool {
        // The source's pixel corners in degrees: its world file, or its own keys (a GeoTIFF's tie
        // points, a GeoJP2 or GMLJP2 box), as the one conversion of its placement took them.
        CAffine degrees;
        if (const CWorldFileTransformation& w = source.GetWorldFile(); w.m_bValid)
            w.GetImageToMapAffine(degrees);
        else
        {
            CAffine placed;
            if (!source.GetImageToMapAffine(placed) || source.GetLinearUnits() != UNITS_DEGREES)
                return false;
            std::lock_guard<std::mutex> guard(source.m_PlacementLock);
            if (!source.m_Placement.made)
                return false;
            degrees = source.m_Placement.from;
        }
        const std::uint32_t sourceRows = field->m_nRows, sourceColumns = field->m_nColumns;
        auto toGrid = [&](double column, double row, double& x, double& y) -> bool {
            double lon = 0, lat = 0, h = 0;
            return degrees.ForwardTransform(column, row, lon, lat) &&
                   source.LatLonToMeters(lat, lon, 0, x, y, h, false);
        };
        // The footprint on the grid: the source's outline, each side at 16 places (its sides are
        // curves of the projection), and its own pixel size along its top and left sides.
        double ulx = 0, uly = 0, urx = 0, ury = 0, llx = 0, lly = 0;
        if (!toGrid(0, 0, ulx, uly) || !toGrid(sourceColumns, 0, urx, ury) || !toGrid(0, sourceRows, llx, lly))
            return false;
        double minX = ulx, maxX = ulx, minY = uly, maxY = uly;
        constexpr int kSideSteps = 16;
        for (int i = 0; i <= kSideSteps; ++i)
        {
            const double t = static_cast<double>(i) / kSideSteps;
            const double outline[4][2] = {{t * sourceColumns, 0},
                                          {t * sourceColumns, static_cast<double>(sourceRows)},
                                          {0, t * sourceRows},
                                          {static_cast<double>(sourceColumns), t * sourceRows}};
            for (const auto& point : outline)
            {
                double x = 0, y = 0;
                if (!toGrid(point[0], point[1], x, y))
                    return false;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        }
        const double sx = std::hypot(urx - ulx, ury - uly) / sourceColumns;
        const double sy = std::hypot(llx - ulx, lly - uly) / sourceRows;
        if (!(sx > 0) || !(sy > 0))
            return false;
        // The copy's grid has the source's pixel size and passes through the source's first
        // corner, so that corner keeps its place exactly; it covers the whole footprint.
        constexpr double kEdge = 1e-9;
        const double left = ulx - std::ceil((ulx - minX) / sx - kEdge) * sx;
        const double top = uly + std::ceil((maxY - uly) / sy - kEdge) * sy;
        const double columnsNeeded = std::ceil((maxX - left) / sx - kEdge);
        const double rowsNeeded = std::ceil((top - minY) / sy - kEdge);
        if (!(columnsNeeded >= 1 && rowsNeeded >= 1 && columnsNeeded * rowsNeeded < 4.0e9))
            return false;
        field->m_nColumns = static_cast<std::uint32_t>(columnsNeeded);
        field->m_nRows = static_cast<std::uint32_t>(rowsNeeded);
        field->m_dMinX = left;
        field->m_dMaxX = left + field->m_nColumns * sx;
        field->m_dMinY = top - field->m_nRows * sy;
        field->m_dMaxY = top;
        affine.SetScaleAndOffset(sx, -sy, left, top);
        if (!field->Fill(128, 128, 128))
            return false;

        // Each sample of the copy takes the source pixel under its centre: the centre is taken back
        // to latitude and longitude and into the source's pixels, exactly at every eighth sample
        // of every eighth row (and at the last ones) and in straight lines between them (over
        // eight samples the projection bends by far less than a sample).
        auto toSource = [&](double x, double y, double& column, double& row) -> bool {
            Input_Trans_Params& p = source.m_InverseParams;
            p.InCoord1 = y;
            p.InCoord2 = x;
            p.InHeight = 0;
            GeodeticStatus status{};
            GeodeticResult result{};
            if (Geodetic_Transformation(&p, &status, &result) != 1)
                return false;
            return degrees.ReverseTransform(PackedToDegrees(result.Coord2), PackedToDegrees(result.Coord1), column,
                                            row);
        };
        const std::uint32_t rows = field->m_nRows, columns = field->m_nColumns;
        constexpr std::uint32_t kExactEvery = 8;
        const auto lattice = [](std::uint32_t count)
        {
            std::vector<std::uint32_t> at;
            for (std::uint32_t i = 0; i < count; i += kExactEvery)
                at.push_back(i);
            if (at.back() != count - 1)
                at.push_back(count - 1);
            return at;
        };
        const std::vector<std::uint32_t> nodes = lattice(columns), nodeRows = lattice(rows);
        // The exact places of one row of nodes: source column, source row, and whether it has one.
        struct NodeRow
        {
            std::vector<double> column, row;
            std::vector<bool> ok;
        };
        const auto placeNodes = [&](std::uint32_t r, NodeRow& out)
        {
            out.column.assign(nodes.size(), 0);
            out.row.assign(nodes.size(), 0);
            out.ok.assign(nodes.size(), false);
            const double y = top - (r + 0.5) * sy;
            for (std::size_t n = 0; n < nodes.size(); ++n)
                out.ok[n] = toSource(left + (nodes[n] + 0.5) * sx, y, out.column[n], out.row[n]);
        };
        const unsigned bpp = static_cast<unsigned>((bits + 7) / 8);
        const bool blueFirst = source.HasViewRenderer();
        std::map<std::uint32_t, std::vector<std::uint8_t>> lines, kept;
        NodeRow upper, lower;
        std::size_t band = 0;
        placeNodes(nodeRows[0], upper);
        lower = upper;
        if (nodeRows.size() > 1)
            placeNodes(nodeRows[1], lower);
        std::vector<double> nodeColumn(nodes.size()), nodeRow(nodes.size());
        std::vector<bool> nodeOk(nodes.size());
        CString text;
        text.Format(L"Loading %s", static_cast<LPCWSTR>(source.GetFileName()));
        for (std::uint32_t r = 0; r < rows; ++r)
        {
            const int percent = static_cast<int>(static_cast<float>(r) / static_cast<float>(rows) * 100.0f);
            if (!field->Progress(text, percent))
                return false;
            while (band + 2 < nodeRows.size() && nodeRows[band + 1] < r)
            {
                ++band;
                upper = std::move(lower);
                placeNodes(nodeRows[band + 1], lower);
            }
            const std::uint32_t r0 = nodeRows[band], r1 = nodeRows[std::min(band + 1, nodeRows.size() - 1)];
            const double down = r1 == r0 ? 0.0 : static_cast<double>(r - r0) / (r1 - r0);
            for (std::size_t n = 0; n < nodes.size(); ++n)
            {
                nodeOk[n] = upper.ok[n] && lower.ok[n];
                nodeColumn[n] = upper.column[n] + down * (lower.column[n] - upper.column[n]);
                nodeRow[n] = upper.row[n] + down * (lower.row[n] - upper.row[n]);
            }
            // The source rows this row of the copy reads, kept from the row before when it read them.
            kept.clear();
            std::size_t n = 0;
            for (std::uint32_t c = 0; c < columns; ++c)
            {
                while (n + 1 < nodes.size() && nodes[n + 1] <= c)
                    ++n;
                const std::size_t m = std::min(n + 1, nodes.size() - 1);
                if (!nodeOk[n] || !nodeOk[m])
                    continue;
                const double t = nodes[m] == nodes[n] ? 0.0 : static_cast<double>(c - nodes[n]) / (nodes[m] - nodes[n]);
                const double u = nodeColumn[n] + t * (nodeColumn[m] - nodeColumn[n]);
                const double v = nodeRow[n] + t * (nodeRow[m] - nodeRow[n]);
                if (!(u >= 0 && v >= 0 && u < sourceColumns && v < sourceRows))
                    continue;
                const auto sourceRow = static_cast<std::uint32_t>(v);
                auto line = kept.find(sourceRow);
                if (line == kept.end())
                {
                    auto before = lines.find(sourceRow);
                    std::vector<std::uint8_t> read;
                    if (before != lines.end())
                        read = std::move(before->second);
                    else
                    {
                        read.resize(static_cast<std::size_t>(sourceColumns) * bpp);
                        // A row that cannot be read leaves its samples grey.
                        if (!source.ReadLine(sourceRow, 0, sourceColumns, read.data()))
                            read.clear();
                    }
                    line = kept.emplace(sourceRow, std::move(read)).first;
                }
                if (line->second.empty())
                    continue;
                std::uint8_t rgb[3];
                ToRgb(source, &line->second[static_cast<std::size_t>(u) * bpp], bpp, blueFirst, rgb);
                if (!field->SetSample(r, c, rgb))
                    return false;
            }
            lines.swap(kept);
        }
        return field->WriteBack();
    };
    const bool sampled = sample();
    // The zone the copy lies in (an automatic UTM zone is the one its corners were found in).
    const std::int16_t zone = source.m_InverseParams.InZone;
    source.m_ForwardParams = savedForward;
    source.m_InverseParams = savedInverse;
    if (!sampled)
        return nullptr;

    const CRect rect(0, 0, static_cast<int>(field->m_nColumns), static_cast<int>(field->m_nRows));
    // The copy's system is the zone's, written as the zone settings and the images' own systems
    // write it (the grid's system and datum as the lat/lon-to-grid block names them, and the
    // signed zone), so that the copy is not taken for an image of another system.
    CMapProjection projection;
    const std::int16_t* codes = reinterpret_cast<const std::int16_t*>(&inverse);
    projection.SetCoordSys(forward.OutCoordSys);
    projection.SetDistUnits(codes[2]);
    projection.SetHDatum(forward.OutHDatum);
    projection.SetAux(zone);
    projection.SetVDatum(codes[23]);
    projection.SetMethod(codes[0]);
    projection.SetHeightType(codes[22]);
    CImage* result = RunBuild(callback, [&](COrvaImage& image) {
        image.SetLinearUnits(UNITS_NOT_SET);
        return image.CreateFromSampledProjection(path, source, *field, rect, affine, projection);
    });
    field->CloseCache();
    return result;
}
