// Projection files: ESRI text from GDAL read onto the geodetic lists, and the text written for
// the lists' systems read back by GDAL.
#include "coordsys/CCoordSysCatalog.h"
#include "coordsys/PrjText.h"
#include "coordsys/WktNodes.h"

#include "core/DevicePath.h"
#include "core/FileApi.h"
#include "geodetic/Geodetic.h"
#include "geometry/CTextFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

#ifdef ORVA_PROJCSBD
namespace
{
// A device root with the generated ProjCsBD.BIN in the program folder.
class PrjRoot
{
public:
    PrjRoot()
    {
        m_root = fs::temp_directory_path() / ("coordsys_prj_" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        ::setenv("ORVA_ROOT", m_root.c_str(), 1);
        wchar_t path[260] = {};
        GetModuleFileName(nullptr, path, 260);
        std::wstring dev(path);
        dev = dev.substr(0, dev.rfind(L'\\')) + L"\\ProjCsBD.BIN";
        fs::path host;
        DevicePath::ToHost(dev.c_str(), host);
        fs::create_directories(host.parent_path());
        fs::copy_file(ORVA_PROJCSBD, host, fs::copy_options::overwrite_existing);
    }
    ~PrjRoot() { fs::remove_all(m_root); }
    const fs::path& Path() const { return m_root; }

private:
    fs::path m_root;
};

bool HaveGdal()
{
    return std::system("gdalsrsinfo --version > /dev/null 2>&1") == 0;
}

// Output lines of one shell command.
std::vector<std::string> Lines(const std::string& command)
{
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return lines;
    std::string line;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, pipe))
    {
        line += buf;
        if (!line.empty() && line.back() == '\n')
        {
            line.pop_back();
            lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty())
        lines.push_back(line);
    pclose(pipe);
    return lines;
}

// The ESRI text of several EPSG systems, from one run of a shell loop over gdalsrsinfo.
std::vector<std::string> EsriTexts(const std::vector<int>& codes)
{
    std::string cmd = "for c in";
    for (int c : codes)
        cmd += " " + std::to_string(c);
    cmd += "; do gdalsrsinfo --single-line -o wkt_esri EPSG:$c | tr -d '\\n ' ; echo; done";
    std::vector<std::string> out;
    for (std::string& l : Lines(cmd))
        out.push_back(l);
    return out;
}

int ZoneIndex(int system, const std::wstring& name)
{
    for (int z = 0; z < GetZoneCount(0, system); ++z)
        if (GetZoneString(0, system, z, true, false, false) == CString(name.c_str()))
            return z;
    return -2;
}

// The projection parameters of a PROJ string as a map (+proj, +lat_0, +x_0, +units ...).
std::map<std::string, std::string> ProjTokens(const std::string& text)
{
    std::map<std::string, std::string> m;
    std::istringstream in(text);
    std::string tok;
    while (in >> tok)
    {
        if (tok.empty() || tok[0] != '+')
            continue;
        size_t eq = tok.find('=');
        m[tok.substr(1, eq == std::string::npos ? std::string::npos : eq - 1)] =
            eq == std::string::npos ? "" : tok.substr(eq + 1);
    }
    return m;
}
} // namespace

TEST(PrjRead, EsriTextsOfEpsgSystems)
{
    if (!HaveGdal())
        GTEST_SKIP() << "gdalsrsinfo (gdal-bin) is not installed";
    PrjRoot root;
    struct Row
    {
        int epsg;
        bool ok;
        int method, coordSys, datum;
        int zone; // UTM zone number, or -1: look up zoneName
        const wchar_t* zoneName;
        char unit;
        bool south;
    };
    const std::vector<Row> rows = {
        // UTM on WGS 84 (method 1, datum 1), north and south, both ends of the zone range.
        {32601, true, 1, 0, 1, 1, nullptr, 'z', false},
        {32617, true, 1, 0, 1, 17, nullptr, 'z', false},
        {32633, true, 1, 0, 1, 33, nullptr, 'z', false},
        {32660, true, 1, 0, 1, 60, nullptr, 'z', false},
        {32701, true, 1, 0, 1, 1, nullptr, 'z', true},
        {32733, true, 1, 0, 1, 33, nullptr, 'z', true},
        {32756, true, 1, 0, 1, 56, nullptr, 'z', true},
        // UTM on NAD 1983 and NAD 1927: method 0 west of -57 degrees, method 1 from there on.
        {26910, true, 0, 2, 1, 10, nullptr, 'z', false},
        {26917, true, 0, 2, 1, 17, nullptr, 'z', false},
        {26920, true, 0, 2, 1, 20, nullptr, 'z', false},
        {26921, true, 1, 0, 3, 21, nullptr, 'z', false},
        // NAD 1927 as GDAL writes it: the Clarke 1866 inverse flattening 294.978698213898 is not
        // the 294.9786982 of the datum table (within 1e-9), so these are refused ...
        {26710, false, 0, 2, 0, 10, nullptr, 'z', false},
        {26743, false, 0, 0, 0, -1, L"California III", 'F', false},
        // UTM on WGS 72.
        {32210, true, 1, 0, 0, 10, nullptr, 'z', false},
        {32310, true, 1, 0, 0, 10, nullptr, 'z', true},
        // State Plane 1927 (US feet) and 1983 (metres and US feet).
        // ... and read with the flattening as ESRI files carry it (rows marked by a negative code).
        {-26710, true, 0, 2, 0, 10, nullptr, 'z', false},
        {-26717, true, 0, 2, 0, 17, nullptr, 'z', false},
        {-26743, true, 0, 0, 0, -1, L"California III", 'F', false},
        {-26741, true, 0, 0, 0, -1, L"California I", 'F', false},
        {-32037, true, 0, 0, 0, -1, L"Texas North FIPS 4201", 'F', false},
        {-26731, true, 0, 0, 0, -1, L"Alaska Zone 1", 'F', false},
        {-26732, true, 0, 0, 0, -1, L"Alaska Zone 2", 'F', false},
        {26943, true, 0, 1, 0, -1, L"California III", 'z', false},
        {32138, true, 0, 1, 0, -1, L"Texas North Central FIPS 4202", 'z', false},
        {32137, true, 0, 1, 0, -1, L"Texas North FIPS 4201", 'z', false},
        {26931, true, 0, 1, 0, -1, L"Alaska Zone 1", 'z', false},
        {26940, true, 0, 1, 0, -1, L"Alaska Zone 10", 'z', false},
        {2227, true, 0, 1, 0, -1, L"California III", 'F', false},
        {2276, true, 0, 1, 0, -1, L"Texas North Central FIPS 4202", 'F', false},
        {26918, true, 0, 2, 1, 18, nullptr, 'z', false},
        // Refused: a HARN State Plane system (its datum is not in the table), other projections.
        {2874, false, 0, 0, 0, 0, nullptr, 'F', false},
        {3857, false, 0, 0, 0, 0, nullptr, 'z', false},
        {27700, false, 0, 0, 0, 0, nullptr, 'z', false},
        {2154, false, 0, 0, 0, 0, nullptr, 'z', false},
    };
    std::vector<int> codes;
    for (const Row& r : rows)
        codes.push_back(std::abs(r.epsg));
    codes.push_back(4326); // geographic systems never reach the reader
    codes.push_back(4267);
    std::vector<std::string> texts = EsriTexts(codes);
    ASSERT_EQ(texts.size(), codes.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const Row& r = rows[i];
        SCOPED_TRACE(r.epsg);
        std::string text = texts[i];
        if (r.epsg < 0)
        {
            const std::string gdal = "294.978698213898", esri = "294.9786982";
            size_t at = text.find(gdal);
            ASSERT_NE(at, std::string::npos);
            text.replace(at, gdal.size(), esri);
        }
        CWktBase* tree = WktParseText(CString(text.c_str()), WKT_PROJCS);
        ASSERT_NE(tree, nullptr) << text;
        CCoordSysCatalog catalog;
        CCoordSysInfo info;
        char unit = '?';
        bool south = false;
        bool ok = ReadPrjText(catalog, static_cast<CWktProjCs*>(tree), info, unit, south);
        delete tree;
        EXPECT_EQ(unit, r.unit);
        ASSERT_EQ(ok, r.ok);
        if (!ok)
        {
            EXPECT_EQ(info.m_bValid, 0);
            continue;
        }
        EXPECT_EQ(info.m_bValid, 1);
        EXPECT_EQ(info.m_nMethod, r.method);
        EXPECT_EQ(info.m_nCoordSys, r.coordSys);
        EXPECT_EQ(info.m_nHDatum, r.datum);
        const int zone = r.zone >= 0 ? r.zone : ZoneIndex(r.coordSys + 1, r.zoneName);
        EXPECT_EQ(info.m_nZone, zone);
        EXPECT_EQ(south, r.south);
    }
    EXPECT_EQ(WktParseText(CString(texts[rows.size()].c_str()), WKT_PROJCS), nullptr);
    EXPECT_EQ(WktParseText(CString(texts[rows.size() + 1].c_str()), WKT_PROJCS), nullptr);
}

TEST(PrjRead, RulesOnHandMadeTexts)
{
    PrjRoot root;
    auto utm = [](const char* geog, const char* datum, double a, double rf, double fe, double fn, double cm,
                  double k, double unit)
    {
        char buf[1024];
        std::snprintf(
            buf, sizeof buf,
            "PROJCS[\"x\",GEOGCS[\"%s\",DATUM[\"%s\",SPHEROID[\"s\",%.17g,%.17g]],PRIMEM[\"Greenwich\",0],"
            "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
            "PARAMETER[\"False_Easting\",%.17g],PARAMETER[\"False_Northing\",%.17g],"
            "PARAMETER[\"Central_Meridian\",%.17g],PARAMETER[\"Scale_Factor\",%.17g],"
            "PARAMETER[\"Latitude_Of_Origin\",0],UNIT[\"u\",%.17g]]",
            geog, datum, a, rf, fe, fn, cm, k, unit);
        return std::string(buf);
    };
    struct
    {
        std::string text;
        bool ok;
        int method, datum, zone;
        bool south;
    } rows[] = {
        // UTM in US survey feet: easting and northing are compared in metres.
        {utm("GCS_North_American_1983", "D_North_American_1983", 6378137, 298.257222101, 1640416.6666666667,
             0, -117, 0.9996, 0.30480060960121924),
         true, 0, 1, 11, false},
        {utm("GCS_WGS_1984", "D_WGS_1984", 6378137, 298.257223563, 500000, 0, -117, 0.9996, 1), true, 1, 1,
         11, false},
        {utm("gcs_north_american_1983", "D_NORTH_AMERICAN_1983", 6378137, 298.257222101, 500000, 0, -3,
             0.9996, 1),
         true, 1, 3, 30, false},
        {utm("GCS_WGS_1984", "D_WGS_1984", 6378137, 298.257223563, 500000, 10000000, -117, 0.9996, 1), true,
         1, 1, 11, true},
        // Scale 1.0 is no UTM; the abbreviated datum name is no NAD 1983.
        {utm("GCS_WGS_1984", "D_WGS_1984", 6378137, 298.257223563, 500000, 0, -117, 1.0, 1), false, 0, 0, 0,
         false},
        {utm("GCS_NAD83", "D_North_American_1983", 6378137, 298.257222101, 500000, 0, -117, 0.9996, 1), false,
         0, 0, 0, false},
        {utm("GCS_WGS_1984", "D_WGS_1984", 6378137, 298.257223563, 500000, 0, 183, 0.9996, 1), true, 1, 1, 1,
         false},
    };
    for (auto& r : rows)
    {
        SCOPED_TRACE(r.text);
        CWktBase* tree = WktParseText(CString(r.text.c_str()), WKT_PROJCS);
        ASSERT_NE(tree, nullptr);
        CCoordSysCatalog catalog;
        CCoordSysInfo info;
        char unit = 0;
        bool south = false;
        EXPECT_EQ(ReadPrjText(catalog, static_cast<CWktProjCs*>(tree), info, unit, south), r.ok);
        delete tree;
        if (!r.ok)
            continue;
        EXPECT_EQ(info.m_nMethod, r.method);
        EXPECT_EQ(info.m_nHDatum, r.datum);
        EXPECT_EQ(info.m_nZone, r.zone);
        EXPECT_EQ(south, r.south);
    }
    struct
    {
        double cm;
        int zone;
    } zones[] = {{3, 31}, {177, 60}, {-3, 30}, {-177, 1}, {183, 1}};
    for (auto& z : zones)
        EXPECT_EQ(UtmZoneFromCentralMeridian(z.cm), z.zone) << z.cm;
    EXPECT_EQ(LinearUnitCodeFromFactor(0.3048000000012), 'n');
    EXPECT_EQ(LinearUnitCodeFromFactor(20.1168), 0);
    EXPECT_EQ(LinearUnitCodeFromFactor(20.116782494375872), 'a');
    EXPECT_EQ(StatePlaneMatchName(L"Alaska Zone 1"), CString(L"Alaska_1_"));
    EXPECT_EQ(StatePlaneMatchName(L"California I"), CString(L"California_I_"));
    EXPECT_EQ(StatePlaneMatchName(L"Texas North FIPS 4201"), CString(L"Texas_North_FIPS_4201"));
}

namespace
{
// Writes the tree to a file of the root and returns its text.
std::string WriteTree(CWktProjCs& tree, const fs::path& root, const std::string& name)
{
    CTextFile file;
    std::wstring dev = L"\\" + DevicePath::Utf8ToWide(name);
    EXPECT_TRUE(file.Open(dev.c_str(), CFile::modeCreate | CFile::modeWrite));
    tree.Write(file);
    file.Close();
    std::ifstream in(root / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
} // namespace

TEST(PrjWrite, EverySystemOfTheListsReadsBack)
{
    PrjRoot root;
    CCoordSysCatalog catalog;
    int written = 0;
    // State Plane zones of both years in the units the file has for them, and UTM zones on every
    // datum, north and south: what is written reads back onto the same choice.
    struct Kind
    {
        int method, coordSys, datum;
        char unit;
        bool south;
        bool all;
    } kinds[] = {{0, 0, 0, 'F', false, true},  {0, 1, 0, 'z', false, true},  {0, 1, 0, 'F', false, false},
                 {0, 2, 0, 'z', false, false}, {0, 2, 1, 'z', false, false}, {1, 0, 0, 'z', false, false},
                 {1, 0, 1, 'z', false, false}, {1, 0, 1, 'z', true, false},  {1, 0, 2, 'z', false, false},
                 {1, 0, 3, 'z', false, false}};
    for (const Kind& k : kinds)
    {
        std::vector<int> zones;
        if (k.method == 0 && k.coordSys < 2)
        {
            // Every zone once; the feet variants of 1983 on a sample.
            for (int z = 0; z < GetZoneCount(0, k.coordSys + 1); z += k.all ? 1 : 9)
                zones.push_back(z);
        }
        else
        {
            // UTM zones that the datum has projected systems for.
            const bool nad = (k.method == 0) || k.datum >= 2;
            for (int z = nad ? 10 : 1; z <= (nad ? 19 : 60); z += nad ? 3 : 7)
                zones.push_back(z);
        }
        for (int zone : zones)
        {
            SCOPED_TRACE(::testing::Message() << k.method << "/" << k.coordSys << "/" << k.datum << " zone "
                                              << zone << " unit " << k.unit);
            CCoordSysInfo info;
            info.m_nMethod = k.method;
            info.m_nCoordSys = k.coordSys;
            info.m_nHDatum = k.datum;
            info.m_nZone = zone;
            CWktProjCs* tree = nullptr;
            bool ok = WritePrjText(catalog, info, k.unit, tree, k.south);
            if (!ok)
            {
                // Some State Plane zones exist in metres only; every zone must have its metre record.
                EXPECT_TRUE(k.unit == 'F' && k.coordSys == 1) << "no record";
                continue;
            }
            ASSERT_NE(tree, nullptr);
            ++written;
            EXPECT_TRUE(tree->Validate());
            std::string text = WriteTree(*tree, root.Path(), "out.prj");
            delete tree;
            EXPECT_EQ(text.find('\n'), std::string::npos);
            std::unique_ptr<CWktBase> back(WktParseText(CString(text.c_str()), WKT_PROJCS));
            ASSERT_NE(back, nullptr) << text;
            CCoordSysInfo read;
            char unit = 0;
            bool south = false;
            ASSERT_TRUE(ReadPrjText(catalog, static_cast<CWktProjCs*>(back.get()), read, unit, south))
                << text;
            EXPECT_EQ(unit, k.unit);
            if (k.method == 0 && k.coordSys < 2)
            {
                EXPECT_EQ(read.m_nMethod, 0);
                EXPECT_EQ(read.m_nCoordSys, k.coordSys);
                EXPECT_EQ(read.m_nHDatum, k.datum);
            }
            else
            {
                // NAD UTM zones west of -57 degrees read as method 0, all others as method 1.
                const int nad = k.method == 0 ? k.datum : k.datum - 2; // 0 NAD 1927, 1 NAD 1983
                const double cm = zone * 6.0 - 183.0;
                const bool method0 = nad >= 0 && !k.south && cm > -180 && cm < -57;
                EXPECT_EQ(read.m_nMethod, method0 ? 0 : 1);
                EXPECT_EQ(read.m_nCoordSys, method0 ? 2 : 0);
                EXPECT_EQ(read.m_nHDatum, method0 ? nad : (nad >= 0 ? nad + 2 : k.datum));
            }
            EXPECT_EQ(read.m_nZone, zone);
            EXPECT_EQ(south, k.south);
        }
    }
    EXPECT_GT(written, 200);

    // Selections that have no record.
    CCoordSysInfo bad;
    bad.m_nMethod = 0;
    bad.m_nCoordSys = 1;
    bad.m_nHDatum = 1; // State Plane 1983 on another datum
    CWktProjCs* tree = nullptr;
    EXPECT_FALSE(WritePrjText(catalog, bad, 'z', tree, false));
    bad.m_nHDatum = 0;
    EXPECT_FALSE(WritePrjText(catalog, bad, 0, tree, false)); // no unit code
    bad.m_nMethod = 2;
    EXPECT_FALSE(WritePrjText(catalog, bad, 'z', tree, false));
    EXPECT_EQ(tree, nullptr);
}

TEST(PrjWrite, GdalReadsTheSameProjection)
{
    if (!HaveGdal())
        GTEST_SKIP() << "gdalsrsinfo (gdal-bin) is not installed";
    PrjRoot root;
    CCoordSysCatalog catalog;
    struct
    {
        int method, coordSys, datum, zone;
        const wchar_t* zoneName;
        char unit;
        bool south;
        int epsg;
    } rows[] = {{1, 0, 1, 33, nullptr, 'z', false, 32633},
                {1, 0, 1, 56, nullptr, 'z', true, 32756},
                {0, 2, 1, 17, nullptr, 'z', false, 26917},
                {0, 2, 0, 10, nullptr, 'z', false, 26710},
                {1, 0, 0, 10, nullptr, 'z', false, 32210},
                {0, 0, 0, -1, L"California III", 'F', false, 26743},
                {0, 1, 0, -1, L"California III", 'z', false, 26943},
                {0, 1, 0, -1, L"California III", 'F', false, 2227},
                {0, 0, 0, -1, L"Alaska Zone 1", 'F', false, 26731},
                {0, 1, 0, -1, L"Texas North Central FIPS 4202", 'z', false, 32138}};
    std::string loop = "for f in";
    std::string refs = "for c in";
    int n = 0;
    for (auto& r : rows)
    {
        CCoordSysInfo info;
        info.m_nMethod = r.method;
        info.m_nCoordSys = r.coordSys;
        info.m_nHDatum = r.datum;
        info.m_nZone = r.zone >= 0 ? r.zone : ZoneIndex(r.coordSys + 1, r.zoneName);
        CWktProjCs* tree = nullptr;
        ASSERT_TRUE(WritePrjText(catalog, info, r.unit, tree, r.south)) << r.epsg;
        std::string name = "sys" + std::to_string(n++) + ".prj";
        WriteTree(*tree, root.Path(), name);
        delete tree;
        loop += " '" + (root.Path() / name).string() + "'";
        refs += " " + std::to_string(r.epsg);
    }
    auto ours = Lines(loop + "; do gdalsrsinfo -o proj4 \"$f\" | tr -d '\\n'; echo; done");
    auto theirs = Lines(refs + "; do gdalsrsinfo -o proj4 EPSG:$c | tr -d '\\n'; echo; done");
    ASSERT_EQ(ours.size(), std::size(rows));
    ASSERT_EQ(theirs.size(), std::size(rows));
    for (size_t i = 0; i < ours.size(); ++i)
    {
        SCOPED_TRACE(rows[i].epsg);
        auto a = ProjTokens(ours[i]), b = ProjTokens(theirs[i]);
        for (const char* key : {"proj", "units", "to_meter", "k", "k_0", "lat_0", "lon_0", "lat_1", "lat_2",
                                "x_0", "y_0", "zone", "south", "alpha", "gamma", "lonc"})
        {
            if (!b.count(key))
            {
                EXPECT_FALSE(a.count(key) && std::string(key) != "lonc") << key << " in " << ours[i];
                continue;
            }
            ASSERT_TRUE(a.count(key)) << key << " missing in " << ours[i] << " vs " << theirs[i];
            char* end = nullptr;
            double x = std::strtod(b[key].c_str(), &end);
            if (end && *end == 0 && !b[key].empty())
            {
                double y = std::strtod(a[key].c_str(), nullptr);
                if (std::string(key) == "gamma" || std::string(key) == "alpha")
                    y += std::round((x - y) / 360.0) * 360.0; // the same angle, another turn
                EXPECT_NEAR(y, x, 1e-9 * std::max(1.0, std::fabs(x))) << key;
            }
            else
                EXPECT_EQ(a[key], b[key]) << key;
        }
    }
}
#endif
