// TIFFImage: the GeoTIFF keys, EPSG codes as projection records, and the image-to-map affine.
#include "imaging/ProjectionCodes.h"
#include "imaging/TIFFImage.h"

#include <cmath>
#include <cstdio>
#include <string>

using namespace ProjectionCodes;

// Turns the geographic tags of a TIFF into a projection record, a coordinate system text and an
// affine between pixels and map. ReadGeoDirectory passes the keys to Update, which files the known
// ones in m_GeoInfo, and sets aside those whose value lies in the array of doubles. The three
// getters work from what tag parsing has left in these members, so the directory has to be parsed
// first. EPSG codes become index records through the two tables, while a system defined key by key
// is written out as a PROJ string. GetImageToMapAffine also records the linear unit as a side
// effect.
void GeoTIFFInfo::Clear()
{
    m_nModelType = m_nRasterType = m_nProjectedCS = m_nGeographicCS = m_nLinearUnits = 0;
    m_nEllipsoid = m_nPrimeMeridian = m_nProjection = m_nGeodeticDatum = 0;
    m_nVerticalCS = m_nCoordTransform = 0;
    m_bSet = false;
}

// The value is stored as a signed 16-bit number, so a code above 32767 turns negative (40000
// becomes -25536) and matches no table row. A repeated key overwrites the earlier one. An unknown
// key returns before m_bSet is touched, so the flag means that at least one known key was seen.
void GeoTIFFInfo::Update(const GeoKey& key)
{
    std::int32_t* field = nullptr;
    switch (key.KeyID)
    {
    case 1024:
        field = &m_nModelType;
        break;
    case 1025:
        field = &m_nRasterType;
        break;
    case 3072:
        field = &m_nProjectedCS;
        break;
    case 2048:
        field = &m_nGeographicCS;
        break;
    case 3076:
        field = &m_nLinearUnits;
        break;
    case 2056:
        field = &m_nEllipsoid;
        break;
    case 2051:
        field = &m_nPrimeMeridian;
        break;
    case 3074:
        field = &m_nProjection;
        break;
    case 2050:
        field = &m_nGeodeticDatum;
        break;
    case 4096:
        field = &m_nVerticalCS;
        break;
    case 3075:
        field = &m_nCoordTransform;
        break;
    default:
        return;
    }
    *field = static_cast<std::int16_t>(key.Value_Offset);
    m_bSet = true;
}

// The array holds a header of four numbers, the last being the key count, and then four numbers
// for each key. With three keys the last one therefore sits at values 12 to 15.
bool TIFFImage::ReadGeoDirectory(const IFDEntry& entry)
{
    std::vector<std::uint32_t> values;
    if (!ReadArrayInteger(entry, values) || values.size() < 4)
        return false;
    for (int i = 0; i < 4; ++i)
        m_GeoKeyHeader[i] = static_cast<std::uint16_t>(values[static_cast<size_t>(i)]);
    const std::uint32_t keys = m_GeoKeyHeader[3];
    if (keys < 1)
        return false;
    for (std::uint32_t k = 0; k < keys; ++k)
    {
        const size_t at = 4 + 4 * static_cast<size_t>(k);
        // A key count larger than the array ends the loop but keeps the keys already read. If the
        // header claims 5 keys and there are 12 values, keys 0 and 1 are taken and k = 2 stops,
        // because 12 + 4 > 12.
        if (at + 4 > values.size())
            break;
        const GeoKey key{static_cast<std::uint16_t>(values[at]), static_cast<std::uint16_t>(values[at + 1]),
                         static_cast<std::uint16_t>(values[at + 2]),
                         static_cast<std::uint16_t>(values[at + 3])};
        m_GeoInfo.Update(key);
        // For these keys Value_Offset is an index into the doubles of tag 34736. It can't be
        // resolved here, because that tag may come later in the directory than this one;
        // GetCoordSysDefinition looks it up when asked.
        if (key.TIFFTagLocation == 34736)
            m_DoubleKeys.push_back(key);
    }
    return true;
}

namespace
{
// A run of EPSG codes that map onto consecutive aux values (zone numbers or State Plane zone
// positions) with one method, coordinate system and datum.
struct CodeRun
{
    // Both ends of the run are included.
    int first;
    int last;
    Codes codes; // aux of the first code
    // Southern UTM zones are negative aux values, so their runs step down: 32733 gives -1 - 32 =
    // -33, zone 33 south.
    int auxStep; // +1 or -1
};

// Projected systems, searched from the first row. Values are the geodetic library's indices
// (ProjectionCodes.h).
const CodeRun kProjected[] = {
    // NAD27 and NAD83 / UTM zones.
    {26703, 26722, {kMethodNAD, kNADUTM, kNADUTMNAD27, 3}, 1},
    {26903, 26923, {kMethodNAD, kNADUTM, kNADUTMNAD83, 3}, 1},
    // NAD27 / State Plane zones (zone positions; position 54 has no code).
    {26729, 26740, {kMethodNAD, kNADStatePlane1927, kStatePlaneDatum, 0}, 1},
    {26741, 26747, {kMethodNAD, kNADStatePlane1927, kStatePlaneDatum, 17}, 1},
    {26748, 26752, {kMethodNAD, kNADStatePlane1927, kStatePlaneDatum, 12}, 1},
    {26753, 26760, {kMethodNAD, kNADStatePlane1927, kStatePlaneDatum, 24}, 1},
    {26761, 26765, {kMethodNAD, kNADStatePlane1927, kStatePlaneDatum, 34}, 1},
    {26766, 26767, {kMethodNAD, kNADStatePlane1927, kStatePlaneDatum, 32}, 1},
    {26768, 26782, {kMethodNAD, kNADStatePlane1927, kStatePlaneDatum, 39}, 1},
    {26783, 26798, {kMethodNAD, kNADStatePlane1927, kStatePlaneDatum, 55}, 1},
    {32001, 32003, {kMethodNAD, kNADStatePlane1927, kStatePlaneDatum, 71}, 1},
    {32005, 32031, {kMethodNAD, kNADStatePlane1927, kStatePlaneDatum, 74}, 1},
    {32033, 32058, {kMethodNAD, kNADStatePlane1927, kStatePlaneDatum, 101}, 1},
    // NAD83 / State Plane zones (positions 23 and 54 have no code).
    {26929, 26940, {kMethodNAD, kNADStatePlane1983, kStatePlaneDatum, 0}, 1},
    {26941, 26946, {kMethodNAD, kNADStatePlane1983, kStatePlaneDatum, 17}, 1},
    {26948, 26952, {kMethodNAD, kNADStatePlane1983, kStatePlaneDatum, 12}, 1},
    {26953, 26960, {kMethodNAD, kNADStatePlane1983, kStatePlaneDatum, 24}, 1},
    {26961, 26965, {kMethodNAD, kNADStatePlane1983, kStatePlaneDatum, 34}, 1},
    {26966, 26967, {kMethodNAD, kNADStatePlane1983, kStatePlaneDatum, 32}, 1},
    {26968, 26982, {kMethodNAD, kNADStatePlane1983, kStatePlaneDatum, 39}, 1},
    {26983, 26998, {kMethodNAD, kNADStatePlane1983, kStatePlaneDatum, 55}, 1},
    {32100, 32100, {kMethodNAD, kNADStatePlane1983, kStatePlaneDatum, 71}, 1},
    {32104, 32104, {kMethodNAD, kNADStatePlane1983, kStatePlaneDatum, 72}, 1},
    {32107, 32130, {kMethodNAD, kNADStatePlane1983, kStatePlaneDatum, 73}, 1},
    {32133, 32158, {kMethodNAD, kNADStatePlane1983, kStatePlaneDatum, 97}, 1},
    {32161, 32161, {kMethodNAD, kNADStatePlane1983, kStatePlaneDatum, 123}, 1},
    // WGS 72 / UTM; the southern zones 51S-53S have no row.
    {32201, 32260, {kMethod3D, k3DUTM, k3DWGS72, 1}, 1},
    {32301, 32350, {kMethod3D, k3DUTM, k3DWGS72, -1}, -1},
    {32354, 32360, {kMethod3D, k3DUTM, k3DWGS72, -54}, -1},
    // WGS 84 / UTM.
    {32601, 32660, {kMethod3D, k3DUTM, k3DWGS84, 1}, 1},
    {32701, 32760, {kMethod3D, k3DUTM, k3DWGS84, -1}, -1},
};

// Geographic systems have no zones, so each code has a row of its own and aux stays 0.
const struct
{
    int code;
    Codes codes;
} kGeographic[] = {
    {4322, {kMethodNAD, kNADGeographic, kNADGeoWGS72, 0}},
    {4326, {kMethodNAD, kNADGeographic, kNADGeoWGS84, 0}},
    {4267, {kMethodNAD, kNADGeographic, kNADGeoNAD27, 0}},
    {4269, {kMethodNAD, kNADGeographic, kNADGeoNAD83, 0}},
};

// The aux value is the run's first aux plus the distance into the run: 26917 lies 14 past 26903,
// so 3 + 14 gives UTM zone 17. The runs don't overlap, and a code in a gap between them, such as
// 26947, returns false with `out` unchanged. A new run must keep clear of the existing ones, since
// the first match wins.
bool LookupProjected(int code, Codes& out)
{
    for (const CodeRun& run : kProjected)
        if (code >= run.first && code <= run.last)
        {
            out = run.codes;
            out.aux = static_cast<std::int16_t>(run.codes.aux + run.auxStep * (code - run.first));
            return true;
        }
    return false;
}

bool LookupGeographic(int code, Codes& out)
{
    for (const auto& row : kGeographic)
        if (row.code == code)
        {
            out = row.codes;
            return true;
        }
    return false;
}
} // namespace

// Only projected codes are known here, so 4326 returns false. The lookup comes before Clear, so an
// unknown code leaves the caller's projection as it was; GetProjectionInfo, in contrast, clears it
// in either case.
bool ProjectionFromEpsgCode(int code, CMapProjection& projection)
{
    Codes row{};
    if (!LookupProjected(code, row))
        return false;
    projection.Clear();
    Apply(row, projection);
    return true;
}

bool TIFFImage::GetProjectionInfo(CMapProjection& projection) const
{
    projection.Clear();
    Codes row{};
    bool found = false;
    const GeoTIFFInfo& g = m_GeoInfo;
    // Model type 1 is a projected system and 2 a geographic one. With another type, or no such
    // key, nothing is looked up and the projection stays cleared.
    if (g.m_nModelType == 1)
        found = LookupProjected(g.m_nProjectedCS, row);
    else if (g.m_nModelType == 2)
        found = LookupGeographic(g.m_nGeographicCS, row);
    // A plain WGS 84 latitude/longitude file (no key beyond model, raster type and the system)
    // was historically described as "coordinate system 3, datum 1": the same system, converted
    // into the index space at this one place.
    if (g.m_nModelType == 2 && g.m_nRasterType == 1 && g.m_nProjectedCS == 0 && g.m_nGeographicCS == 4326 &&
        g.m_nLinearUnits == 0 && g.m_nEllipsoid == 0 && g.m_nPrimeMeridian == 0 && g.m_nProjection == 0 &&
        g.m_nGeodeticDatum == 0 && g.m_nVerticalCS == 0 && g.m_nCoordTransform == 0)
    {
        // The lookup above has already found 4326 in kGeographic; this replaces that row, but only
        // if the raster type is 1 and the remaining keys are all zero. One further key is enough
        // to keep the table's row.
        row = FromLegacy({kMethodNAD, kLegacyGeographic, kLegacyWGS84, 0});
        found = true;
    }
    if (!found)
        return false;
    Apply(row, projection);
    return true;
}

// There are three outcomes: "EPSG:n" for a plain code, a PROJ string for a projected system built
// from keys, and an empty string when neither can be given. A geographic system with code 32767
// gets the empty string.
std::string TIFFImage::GetCoordSysDefinition() const
{
    // Codes below 32767 are EPSG's; 32767 is a system defined by further keys.
    const GeoTIFFInfo& g = m_GeoInfo;
    const int code = g.m_nModelType == 1 ? g.m_nProjectedCS : g.m_nModelType == 2 ? g.m_nGeographicCS : 0;
    if (code > 0 && code < 32767)
        return "EPSG:" + std::to_string(code);
    if (g.m_nModelType != 1 || code != 32767)
        return std::string();
    // A projected system defined key by key: transverse Mercator (1) or Lambert conformal conic
    // with two standard parallels (8) on NAD 1927, NAD 1983 or WGS 1984, in metres or feet.
    const char* datum = g.m_nGeographicCS == 4267   ? "NAD27"
                        : g.m_nGeographicCS == 4269 ? "NAD83"
                        : g.m_nGeographicCS == 4326 ? "WGS84"
                                                    : nullptr;
    // Zero means that the unit key was absent, and counts as metres. Any other unit gives no
    // definition at all.
    const char* unit = g.m_nLinearUnits == 9001 || g.m_nLinearUnits == 0 ? "m"
                       : g.m_nLinearUnits == 9002                        ? "ft"
                       : g.m_nLinearUnits == 9003                        ? "us-ft"
                                                                         : nullptr;
    // The US survey foot differs from the international one only in the seventh digit, but this
    // shows in large offsets: 2000000 US feet are 609601.219 m, against 609600 m for international
    // feet.
    const double metres = g.m_nLinearUnits == 9002   ? 0.3048
                          : g.m_nLinearUnits == 9003 ? 1200.0 / 3937.0
                                                     : 1.0;
    if (!datum || !unit)
        return std::string();
    // Finds a key's number among the doubles. The key must have exactly one value and an index
    // inside the array, and the number must be finite; the first such key decides. If no key fits,
    // v keeps its value.
    const auto value = [this](int id, double& v)
    {
        for (const GeoKey& key : m_DoubleKeys)
            if (key.KeyID == id && key.Count == 1 && key.Value_Offset < m_GeoDoubles.size())
            {
                v = m_GeoDoubles[key.Value_Offset];
                return std::isfinite(v);
            }
        return false;
    };
    const auto text = [](double v)
    {
        // Fifteen significant digits with sign, point and exponent take at most some two dozen
        // characters, so the buffer is not outgrown.
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "%.15g", v);
        return std::string(buffer);
    };
    double lon = 0, lat = 0, k = 1, fe = 0, fn = 0, p1 = 0, p2 = 0;
    std::string p;
    // All four parameters are required; if one is missing the result is an empty string, not a
    // definition with a guessed zero in it.
    if (g.m_nCoordTransform == 1 && value(3080, lon) && value(3081, lat) && value(3082, fe) &&
        value(3083, fn))
    {
        // The scale factor is optional, so the result is not tested: without the key, k keeps its
        // initial 1.
        value(3092, k);
        p = "+proj=tmerc +lat_0=" + text(lat) + " +lon_0=" + text(lon) + " +k=" + text(k);
    }
    else if (g.m_nCoordTransform == 8 && value(3084, lon) && value(3085, lat) && value(3078, p1) &&
             value(3079, p2) && value(3086, fe) && value(3087, fn))
        p = "+proj=lcc +lat_0=" + text(lat) + " +lon_0=" + text(lon) + " +lat_1=" + text(p1) +
            " +lat_2=" + text(p2);
    else
        return std::string();
    // False eastings and northings are in the system's unit; PROJ takes them in metres.
    return p + " +x_0=" + text(fe * metres) + " +y_0=" + text(fn * metres) + " +datum=" + datum +
           " +units=" + unit + " +no_defs +type=crs";
}

// The sources are tried in a fixed order: world file, transformation matrix, then tie points. The
// first one present decides, and if it can't be used the later ones are not tried.
bool TIFFImage::GetImageToMapAffine(CAffine& affine) const
{
    affine.SetToIdentity();
    bool result = false;
    if (ReadWorldFile(affine))
        result = true;
    else if (m_Transformation.size() == 16)
    {
        const std::vector<double>& t = m_Transformation;
        // The tag is a 4 x 4 matrix stored by rows. Only the x and y rows are taken, without their
        // z column: elements 0, 1, 3 and 4, 5, 7.
        const Mat3x3 forward(t[0], t[1], t[3], t[4], t[5], t[7]);
        affine.SetForward(forward);
        Mat3x3 inverse;
        if (forward.Inverse(inverse))
            affine.SetReverse(inverse);
        result = true;
    }
    else if (m_TiePoints.size() >= 6)
    {
        // A tie point is six numbers, pixel I, J, K and map X, Y, Z. Left-over numbers are dropped
        // by the division, so 13 values make 2 points.
        const size_t n = m_TiePoints.size() / 6;
        if (n == 1)
        {
            if (m_PixelScale.size() < 2)
                return false;
            const double sx = m_PixelScale[0], sy = m_PixelScale[1];
            const double I = m_TiePoints[0], J = m_TiePoints[1], X = m_TiePoints[3], Y = m_TiePoints[4];
            if (sx != 0.0 && sy != 0.0)
            {
                // Rows count downwards while map Y grows upwards, hence -sy. With pixel (0, 0)
                // tied to (500000, 4600000) and a scale of 10, pixel (100, 200) maps to (501000,
                // 4598000). The reverse divides by both scales, which is why zero is excluded
                // above.
                affine.SetForward(Mat3x3(sx, 0, X - sx * I, 0, -sy, Y + sy * J));
                affine.SetReverse(Mat3x3(1 / sx, 0, I - X / sx, 0, -1 / sy, J + Y / sy));
                result = true;
            }
        }
        else
        {
            std::vector<CGeorefPoint> points;
            points.reserve(n);
            for (size_t i = 0; i < n; ++i)
                points.emplace_back(m_TiePoints[6 * i], m_TiePoints[6 * i + 1], m_TiePoints[6 * i + 3],
                                    m_TiePoints[6 * i + 4]);
            // With several tie points the affine is computed from the points, and the pixel scale
            // is not used.
            result = affine.Compute(points.data(), static_cast<int>(n));
        }
    }

    // The method is const but stores the unit it works out. It does so only while the unit is not
    // set, so a unit chosen earlier is kept.
    TIFFImage& self = const_cast<TIFFImage&>(*this);
    if (m_LinearUnits == UNITS_NOT_SET)
    {
        const double ox = affine.GetOffsetX(), oy = affine.GetOffsetY();
        // Offsets within the range of longitude and latitude are not enough, since a local metre
        // grid may start at (0, 0); the pixel must also be smaller than 0.1. An origin of (-105.5,
        // 39.9) with pixels of 0.0001 is taken as degrees. This test comes before the keys are
        // consulted.
        if (-360.0 < ox && ox < 360.0 && -90.0 < oy && oy < 90.0 && affine.GetScaleX() < 0.1)
            self.m_LinearUnits = UNITS_DEGREES;
        // A projected system's own linear unit, as its keys name it (9002 the foot, 9003 the US
        // survey foot); a metre system's coordinates stand as they are.
        else if (m_GeoInfo.m_nModelType == 1 && m_GeoInfo.m_nLinearUnits == 9002)
            self.m_LinearUnits = UNITS_INTERNATIONAL_FEET;
        else if (m_GeoInfo.m_nModelType == 1 && m_GeoInfo.m_nLinearUnits == 9003)
            self.m_LinearUnits = UNITS_US_SURVEY_FEET;
    }
    if (result)
        ConvertAffineToMap(affine);
    return result;
}
