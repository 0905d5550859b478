// Helpers of the format-driver tests: loading a file as a layer, the elements of a loaded layer,
// text fixtures written into the device root, GDAL's DXF/DGN/MIF output read back with ogrinfo,
// and PROJ's cs2cs.
#pragma once

#include "BasemapTestUtil.h"

#include "basemap/CBasemapAttrTable.h"
#include "basemap/CBasemapElement.h"
#include "basemap/CVectorLayer.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace fmttest
{
using namespace bmtest;

// Loads the file as a vector layer, fields prepared.
inline bool LoadFile(CVectorLayer& layer, const std::wstring& path)
{
    layer.SetFullPath(path.c_str());
    bool cancelled = false;
    const bool ok = layer.Load(cancelled);
    EXPECT_FALSE(cancelled);
    if (ok && layer.m_Loaded)
        layer.PrepareAttributeFields();
    return ok;
}

// The elements of a loaded layer in number order.
inline std::vector<CBasemapElement*> Elements(const CVectorLayer& layer)
{
    std::vector<CBasemapElement*> out;
    for (uint32_t n = 1; CBasemapElement* e = layer.GetElement(n); ++n)
        out.push_back(e);
    return out;
}

// Writes text (bytes as given) to a file of the device root; returns its handheld path.
inline std::wstring WriteFile(const std::wstring& folder, const std::string& name, const std::string& bytes)
{
    const std::wstring path = folder + std::wstring(name.begin(), name.end());
    WriteBytes(Host(path), std::vector<unsigned char>(bytes.begin(), bytes.end()));
    return path;
}

inline std::string Value(CBasemapAttrTable& table, uint32_t record, const char* field)
{
    CString out;
    if (!table.FormatValue(out, record, CString(field)))
        return "<none>";
    std::string s;
    for (int i = 0; i < out.GetLength(); ++i)
        s += out[i] < 256 ? static_cast<char>(out[i]) : '?';
    return s;
}

// The points of an element.
inline std::vector<CPoint2D> Points(const CBasemapElement& e)
{
    std::vector<CPoint2D> out;
    for (uint32_t i = 0; i < e.GetPointCount(); ++i)
    {
        CBasemapVertex v;
        e.GetPoint(i, v);
        out.push_back(v.m_Point);
    }
    return out;
}

// cs2cs from WGS 84 longitude/latitude (degrees) to a UTM zone; one "x y" per input pair.
inline std::vector<CPoint2D> Cs2csToUtm(const std::vector<std::pair<double, double>>& lonLat, int zone)
{
    std::ostringstream in;
    in.precision(17);
    for (const auto& p : lonLat)
        in << p.first << " " << p.second << "\n";
    const fs::path input = Root() / "cs2cs_in.txt";
    {
        std::ofstream f(input);
        f << in.str();
    }
    const std::string text =
        Run("cs2cs -f %.6f +proj=longlat +datum=WGS84 +to +proj=utm +zone=" + std::to_string(zone) +
            " +datum=WGS84 " + Quote(input));
    std::vector<CPoint2D> out;
    std::istringstream lines(text);
    double x, y, z;
    while (lines >> x >> y >> z)
        out.emplace_back(x, y);
    return out;
}
} // namespace fmttest
