// Projection files: ESRI text from GDAL read onto the geodetic lists, and the text written for
// the lists' systems read back by GDAL.
#include "TestPaths.h"
#include "coordsys/CCoordSysCatalog.h"
#include "coordsys/PrjText.h"
#include "coordsys/WktNodes.h"

#include "core/DevicePath.h"
#include "core/FileApi.h"
#include "geodetic/Geodetic.h"
#include "geometry/CTextFile.h"
#include "ui/Controls.h"

#include <gtest/gtest.h>

#ifdef ORVA_HAVE_GDAL
#include <cpl_conv.h>
#include <ogr_srs_api.h>
#include <proj.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iomanip>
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
        // NAD 1927 as GDAL writes it: the Clarke 1866 inverse flattening 294.978698213898 is the
        // 294.9786982 of the datum table to other precision, so these read as NAD 1927 ...
        {26710, true, 0, 2, 0, 10, nullptr, 'z', false},
        {26743, true, 0, 0, 0, -1, L"California III", 'F', false},
        {32039, true, 0, 0, 0, -1, L"Texas Central FIPS 4203", 'F', false},
        // UTM on WGS 72.
        {32210, true, 1, 0, 0, 10, nullptr, 'z', false},
        {32310, true, 1, 0, 0, 10, nullptr, 'z', true},
        // State Plane 1927 (US feet) and 1983 (metres and US feet).
        // ... as they do with the flattening as ESRI files carry it (rows marked by a negative code).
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
            continue;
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

namespace
{
// The lists of the geodetic library as the settings page has them: a hidden combo box that the
// library's list functions fill.
class LibraryLists
{
public:
    LibraryLists()
    {
        AfxRegisterControlClasses();
        m_parent.CreateEx(0, nullptr, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        m_combo.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 10, 10), &m_parent, 1);
    }
    ~LibraryLists()
    {
        m_combo.DestroyWindow();
        m_parent.DestroyWindow();
    }
    std::vector<std::wstring> Systems(int method)
    {
        return LoadCoordSystemList(&m_combo, method, false, false) ? Items() : std::vector<std::wstring>();
    }
    std::vector<std::wstring> Datums(int method, int position)
    {
        return LoadHDatumList(&m_combo, method, position, true, true) ? Items() : std::vector<std::wstring>();
    }
    std::vector<std::wstring> Zones(int method, int position)
    {
        return LoadZoneList(&m_combo, method, position, true, true, true) ? Items()
                                                                          : std::vector<std::wstring>();
    }

private:
    std::vector<std::wstring> Items() const
    {
        std::vector<std::wstring> items;
        for (int i = 0; i < m_combo.GetCount(); ++i)
        {
            CString text;
            m_combo.GetLBText(i, text);
            items.emplace_back(text.GetString());
        }
        return items;
    }
    CWnd m_parent;
    CComboBox m_combo;
};

enum class Family
{
    StatePlane1927,
    StatePlane1983,
    Utm,
    Other // Albers, custom
};

// One choice of the lists, as the export hands it to the writer.
struct Choice
{
    int method = 0;
    int position = 0; // in the list of selectable systems: the writer's coordinate system
    int system = 0;   // the library's index of that system
    Family family = Family::Other;
    int datum = 0;
    int epsg = 0;             // EPSG geographic system of the datum; 0 for datums without .PRJ text
    int geographicDatum = -1; // the same datum in the list of the method's geographic system
    int zone = 0;
    bool south = false;

    // The systems that have .PRJ text: State Plane zones on their own datum and UTM zones (not the
    // automatic one) on NAD 1927, NAD 1983, WGS 1972 and WGS 1984.
    bool HasPrjText() const
    {
        return (family == Family::StatePlane1927 && epsg == 4267) ||
               (family == Family::StatePlane1983 && epsg == 4269) ||
               (family == Family::Utm && epsg && zone > 0);
    }
    bool Write(CCoordSysCatalog& catalog, char unit, CWktProjCs*& tree) const
    {
        CCoordSysInfo info;
        info.m_nMethod = method;
        info.m_nCoordSys = position;
        info.m_nHDatum = datum;
        info.m_nZone = zone;
        return WritePrjText(catalog, info, unit, tree, south);
    }
};

std::ostream& operator<<(std::ostream& out, const Choice& c)
{
    return out << "method " << c.method << ", system " << c.position << ", datum " << c.datum << ", zone "
               << c.zone << (c.south ? " south" : "");
}

// Every choice of the geodetic library's lists: method, system, datum and zone (a custom system,
// which has no zones, once per datum), with the southern flag that the export passes for method 1;
// only the systems of the given families, or all when none is given.
std::vector<Choice> EveryChoice(std::initializer_list<Family> families = {})
{
    const std::map<std::wstring, int> geographicCodes = {
        {L"NAD27", 4267}, {L"NAD83", 4269}, {L"WGS72", 4322}, {L"WGS84", 4326}};
    LibraryLists lists;
    std::vector<Choice> choices;
    for (int method = 0; method < GetMethodCount(); ++method)
    {
        const int geographic = GetGeodeticIndex(method);
        const int systems = static_cast<int>(lists.Systems(method).size());
        for (int position = 0; position < systems; ++position)
        {
            Choice c;
            c.method = method;
            c.position = position;
            c.system = method == 0 ? position + 1 : (position == 0 ? 1 : position + 2);
            c.family = c.system == GetStatePlane1927Index(method, true)   ? Family::StatePlane1927
                       : c.system == GetStatePlane1983Index(method, true) ? Family::StatePlane1983
                       : c.system == GetUTMIndex(method, true)            ? Family::Utm
                                                                          : Family::Other;
            if (families.size() && std::find(families.begin(), families.end(), c.family) == families.end())
                continue;
            const std::vector<std::wstring> datums = lists.Datums(method, position);
            const int zones = std::max(1, static_cast<int>(lists.Zones(method, position).size()));
            for (c.datum = 0; c.datum < static_cast<int>(datums.size()); ++c.datum)
            {
                const auto code = geographicCodes.find(datums[c.datum]);
                c.epsg = code == geographicCodes.end() ? 0 : code->second;
                c.geographicDatum = -1;
                for (int g = 0; g < GetHDatumCount(method, geographic); ++g)
                    if (GetHDatumString(method, geographic, g, false, false) ==
                        CString(datums[c.datum].c_str()))
                        c.geographicDatum = g;
                for (c.zone = 0; c.zone < zones; ++c.zone)
                    for (bool south : {false, true})
                        if (!south || method == 1)
                        {
                            c.south = south;
                            choices.push_back(c);
                        }
            }
        }
    }
    return choices;
}
} // namespace

TEST(PrjWrite, SystemsWithoutPrjTextAreRefused)
{
    // Albers, the custom systems, State Plane 1983 on WGS datums, UTM on the datums beyond the
    // four and the automatic UTM zone: the writer finds no record for them in any unit.
    PrjRoot root;
    CCoordSysCatalog catalog;
    bool albers = false, custom = false;
    for (const Choice& c : EveryChoice())
    {
        if (c.HasPrjText())
            continue;
        albers = albers || c.system == GetAlbersIndex(c.method, true);
        custom = custom || c.system == GetCustomIndex(c.method, true);
        for (char unit : {'z', 'F'})
        {
            CWktProjCs* tree = nullptr;
            EXPECT_FALSE(c.Write(catalog, unit, tree)) << c << ", unit " << unit;
            EXPECT_EQ(tree, nullptr);
        }
    }
    EXPECT_TRUE(albers && custom);
}

#ifdef ORVA_HAVE_GDAL
namespace
{
// What GDAL's spatial-reference library reads from the text of a projection file.
struct GdalReading
{
    bool ok = false;
    std::string projection, datum;
    double axis = 0.0, inverseFlattening = 0.0, unit = 0.0; // unit: metres per linear unit
    std::map<std::string, double> parameters;               // under GDAL's names
    std::string proj;                                       // GDAL's PROJ string of the system
    double Parameter(const std::string& name) const
    {
        auto it = parameters.find(name);
        return it == parameters.end() ? std::nan("") : it->second;
    }
};

GdalReading ReadWithGdal(const std::string& text)
{
    GdalReading r;
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    char* lines[] = {const_cast<char*>(text.c_str()), nullptr};
    if (OSRImportFromESRI(srs, lines) == OGRERR_NONE && OSRIsProjected(srs))
    {
        r.ok = true;
        auto attribute = [&](const char* key)
        {
            const char* v = OSRGetAttrValue(srs, key, 0);
            return std::string(v ? v : "");
        };
        r.projection = attribute("PROJECTION");
        r.datum = attribute("DATUM");
        r.axis = OSRGetSemiMajor(srs, nullptr);
        r.inverseFlattening = OSRGetInvFlattening(srs, nullptr);
        r.unit = OSRGetLinearUnits(srs, nullptr);
        for (const char* name :
             {SRS_PP_CENTRAL_MERIDIAN, SRS_PP_LATITUDE_OF_ORIGIN, SRS_PP_STANDARD_PARALLEL_1,
              SRS_PP_STANDARD_PARALLEL_2, SRS_PP_SCALE_FACTOR, SRS_PP_FALSE_EASTING, SRS_PP_FALSE_NORTHING,
              SRS_PP_AZIMUTH, SRS_PP_LONGITUDE_OF_CENTER, SRS_PP_LATITUDE_OF_CENTER})
        {
            OGRErr err = OGRERR_NONE;
            const double v = OSRGetProjParm(srs, name, 0.0, &err);
            if (err == OGRERR_NONE)
                r.parameters[name] = v;
        }
        char* proj = nullptr;
        if (OSRExportToProj4(srs, &proj) == OGRERR_NONE && proj)
            r.proj = proj;
        CPLFree(proj);
    }
    OSRDestroySpatialReference(srs);
    return r;
}

::testing::AssertionResult Near(const char* what, double actual, double expected)
{
    if (std::fabs(actual - expected) <= 1e-12 * std::max(1.0, std::fabs(expected)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << what << " " << std::setprecision(17) << actual << ", expected " << expected;
}

// Writes the .PRJ text of choices and reads it with GDAL (each distinct text once), checking the
// datum and the linear unit that every text must carry.
class GdalPrjCheck
{
public:
    GdalPrjCheck()
    {
        for (int code : {4267, 4269, 4322, 4326})
        {
            OGRSpatialReferenceH g = OSRNewSpatialReference(nullptr);
            if (OSRImportFromEPSG(g, code) == OGRERR_NONE)
            {
                const char* name = OSRGetAttrValue(g, "DATUM", 0);
                m_datums[code] = {name ? name : "", OSRGetSemiMajor(g, nullptr),
                                  OSRGetInvFlattening(g, nullptr)};
            }
            OSRDestroySpatialReference(g);
        }
    }

    // Null when the writer found no record for the choice in the unit.
    const GdalReading* Write(const Choice& c, char unit, double meters, std::string& text)
    {
        CWktProjCs* tree = nullptr;
        if (!c.Write(m_catalog, unit, tree))
            return nullptr;
        text = WriteTree(*tree, m_root.Path(), "sys.prj");
        delete tree;
        auto known = m_readings.find(text);
        if (known == m_readings.end())
            known = m_readings.emplace(text, ReadWithGdal(text)).first;
        const GdalReading& r = known->second;
        EXPECT_TRUE(r.ok) << text;
        // The datum of the choice: GDAL names it by its EPSG name. The inverse flattening is
        // compared within 1e-7 since the catalogue holds Clarke 1866 as ESRI does (294.9786982)
        // where EPSG derives 294.978698213898 from the axes. NAD 1983 has no southern UTM zones of
        // its own: for zone 2 south (American Samoa) the file has only the HARN system, and the
        // writer's geographic-system filter lets it through since its name begins with that of
        // NAD 1983.
        const Datum& datum = m_datums[c.epsg];
        const bool harn = c.family == Family::Utm && c.south && c.epsg == 4269 &&
                          r.datum == "NAD83_High_Accuracy_Reference_Network";
        if (!harn)
        {
            EXPECT_EQ(r.datum, datum.name) << text;
        }
        EXPECT_NEAR(r.axis, datum.axis, 1e-6) << text;
        EXPECT_NEAR(r.inverseFlattening, datum.inverseFlattening, 1e-7) << text;
        EXPECT_TRUE(Near("unit", r.unit, meters)) << text;
        return &r;
    }

private:
    struct Datum
    {
        std::string name;
        double axis = 0.0, inverseFlattening = 0.0;
    };
    PrjRoot m_root;
    CCoordSysCatalog m_catalog;
    std::map<int, Datum> m_datums;
    std::map<std::string, GdalReading> m_readings;
};

// Easting and northing, in the system's unit, of a position in degrees on the system's own
// geographic system, projected with the PROJ string that GDAL makes of its reading.
bool GdalGrid(PJ_CONTEXT* ctx, const GdalReading& reading, double lat, double lon, double& x, double& y)
{
    PJ* projection = proj_create(ctx, reading.proj.c_str());
    if (!projection)
        return false;
    PJ_COORD c = proj_trans(projection, PJ_FWD, proj_coord(proj_torad(lon), proj_torad(lat), 0, 0));
    proj_destroy(projection);
    x = c.xy.x;
    y = c.xy.y;
    return std::isfinite(x) && std::isfinite(y);
}

// Easting and northing that the geodetic library gives for a position in degrees on the datum of
// the choice. Positions lie on half degrees, so that their packed D.MMSS form is exact.
bool LibraryGrid(const Choice& c, double lat, double lon, double& east, double& north)
{
    auto packed = [](double deg) { return deg < 0 ? -(std::floor(-deg) + 0.30) : std::floor(deg) + 0.30; };
    Input_Trans_Params p{};
    p.InMethod = static_cast<int16_t>(c.method);
    p.InCoordSys = static_cast<int16_t>(GetGeodeticIndex(c.method));
    p.InHDatum = static_cast<int16_t>(c.geographicDatum);
    p.InZone = -1;
    p.InCoord1 = packed(lat);
    p.InCoord2 = packed(lon);
    p.OutCoordSys = static_cast<int16_t>(c.system);
    p.OutHDatum = static_cast<int16_t>(c.datum);
    p.OutZone = static_cast<int16_t>(c.zone);
    GeodeticStatus status{};
    GeodeticResult result{};
    if (Geodetic_Transformation(&p, &status, &result) != 1)
        return false;
    east = result.Coord2;
    north = result.Coord1;
    return true;
}

// The records of ProjCsBD.BIN by projected-system name.
std::map<std::string, CProjCsRecord> RecordsByName()
{
    std::map<std::string, CProjCsRecord> records;
    std::ifstream in(ORVA_PROJCSBD, std::ios::binary);
    CProjCsRecord r;
    while (in.read(reinterpret_cast<char*>(r.m_bytes), CProjCsRecord::kSize))
    {
        const char* name = reinterpret_cast<const char*>(r.m_bytes);
        records.emplace(std::string(name, strnlen(name, 64)), r);
    }
    return records;
}

// The first quoted text of a well-known text: the projected system's name.
std::string FirstName(const std::string& text)
{
    const size_t a = text.find('"'), b = a == std::string::npos ? a : text.find('"', a + 1);
    return b == std::string::npos ? std::string() : text.substr(a + 1, b - a - 1);
}

// Export units by their definitions.
struct Unit
{
    char code;
    double meters;
};
const Unit kMetre = {'z', 1.0}, kUsFoot = {'F', 1200.0 / 3937.0}, kFoot = {'n', 0.3048};
} // namespace

TEST(PrjWrite, GdalLibraryReadsEveryUtmZone)
{
    // Every UTM zone of both methods on NAD 1927, NAD 1983, WGS 1972 and WGS 1984, north and
    // south, read by GDAL as the zone's Transverse Mercator. The file must have the WGS zones in
    // both hemispheres and the NAD 1927 and NAD 1983 zones 1-22 and 1-23 north; for the other
    // NAD zones a written text is checked as well.
    GdalPrjCheck check;
    for (const Choice& c : EveryChoice({Family::Utm}))
    {
        if (!c.HasPrjText())
            continue;
        SCOPED_TRACE(::testing::Message() << c);
        std::string text;
        const GdalReading* r = check.Write(c, kMetre.code, kMetre.meters, text);
        const bool required = c.epsg == 4322 || c.epsg == 4326 ||
                              (!c.south && c.epsg == 4267 && c.zone <= 22) ||
                              (!c.south && c.epsg == 4269 && c.zone <= 23);
        if (!r)
        {
            EXPECT_FALSE(required) << "no record";
            continue;
        }
        EXPECT_EQ(r->projection, SRS_PT_TRANSVERSE_MERCATOR) << text;
        const std::pair<const char*, double> expected[] = {
            {SRS_PP_CENTRAL_MERIDIAN, c.zone * 6.0 - 183.0},
            {SRS_PP_LATITUDE_OF_ORIGIN, 0.0},
            {SRS_PP_SCALE_FACTOR, 0.9996},
            {SRS_PP_FALSE_EASTING, 500000.0},
            {SRS_PP_FALSE_NORTHING, c.south ? 10000000.0 : 0.0}};
        for (const auto& [name, value] : expected)
            EXPECT_TRUE(Near(name, r->Parameter(name), value)) << text;
    }
}

TEST(PrjWrite, GdalLibraryReadsEveryStatePlaneZone)
{
    // Every State Plane zone of 1927 and 1983 in the unit of its definition (US survey feet,
    // metres), and every fifth zone in the other units the file may have it in. GDAL reads the
    // projection and the parameters of the file's record, and that record is the zone that the
    // geodetic library projects into: positions near the projection's origin land on the same
    // grid point within a millimetre (the library's 1927 grid is in US survey feet, its 1983 grid
    // in metres).
    GdalPrjCheck check;
    const std::map<std::string, CProjCsRecord> records = RecordsByName();
    ASSERT_FALSE(records.empty());
    // Parameters of the records by bit, under GDAL's names.
    const std::map<uint32_t, const char*> gdalNames = {
        {0x1, SRS_PP_CENTRAL_MERIDIAN},     {0x8, SRS_PP_LONGITUDE_OF_CENTER},
        {0x10, SRS_PP_LATITUDE_OF_ORIGIN},  {0x20, SRS_PP_STANDARD_PARALLEL_1},
        {0x40, SRS_PP_STANDARD_PARALLEL_2}, {0x80, SRS_PP_LATITUDE_OF_CENTER},
        {0x100, SRS_PP_SCALE_FACTOR},       {0x10000, SRS_PP_FALSE_EASTING},
        {0x20000, SRS_PP_FALSE_NORTHING},   {0x100000, SRS_PP_AZIMUTH}};
    // GDAL's names of the file's projections. GDAL tells a Lambert with two standard parallels
    // from one with a single parallel and a scale factor (the zones use the two-parallel form),
    // and reads the Hotine form of Alaska zone 1 as its Hotine without origin offsets, with a
    // rectified grid angle equal to the azimuth.
    const std::map<std::wstring, std::string> gdalProjections = {
        {L"Transverse_Mercator", SRS_PT_TRANSVERSE_MERCATOR},
        {L"Lambert_Conformal_Conic", SRS_PT_LAMBERT_CONFORMAL_CONIC_2SP},
        {L"Hotine_Oblique_Mercator_Azimuth_Natural_Origin", SRS_PT_HOTINE_OBLIQUE_MERCATOR}};
    PJ_CONTEXT* ctx = proj_context_create();
    for (const Choice& c : EveryChoice({Family::StatePlane1927, Family::StatePlane1983}))
    {
        if (!c.HasPrjText())
            continue;
        const Unit own = c.family == Family::StatePlane1927 ? kUsFoot : kMetre;
        for (const Unit& unit : {kMetre, kUsFoot, kFoot})
        {
            if (unit.code != own.code && c.zone % 5 != 0)
                continue;
            SCOPED_TRACE(::testing::Message() << c << ", unit " << unit.code);
            std::string text;
            const GdalReading* r = check.Write(c, unit.code, unit.meters, text);
            if (!r)
            {
                EXPECT_NE(unit.code, own.code) << "no record";
                continue;
            }
            const auto record = records.find(FirstName(text));
            ASSERT_NE(record, records.end()) << text;
            const auto projection = gdalProjections.find(record->second.GetProjectionName().GetString());
            ASSERT_NE(projection, gdalProjections.end()) << text;
            EXPECT_EQ(r->projection, projection->second) << text;
            for (int slot = 0; slot < 10; ++slot)
            {
                if (record->second.IsSlotEmpty(slot))
                    continue;
                const auto name = gdalNames.find(record->second.GetParamBit(slot));
                ASSERT_NE(name, gdalNames.end()) << record->second.GetParamBit(slot);
                EXPECT_TRUE(
                    Near(name->second, r->Parameter(name->second), record->second.GetParamValue(slot)))
                    << text;
            }

            const bool hotine = r->projection == SRS_PT_HOTINE_OBLIQUE_MERCATOR;
            const double lat0 =
                std::round(r->Parameter(hotine ? SRS_PP_LATITUDE_OF_CENTER : SRS_PP_LATITUDE_OF_ORIGIN));
            const double lon0 =
                std::round(r->Parameter(hotine ? SRS_PP_LONGITUDE_OF_CENTER : SRS_PP_CENTRAL_MERIDIAN));
            for (const auto& [lat, lon] :
                 {std::pair(lat0 + 0.5, lon0 + 0.5), std::pair(lat0 + 1.5, lon0 - 0.5)})
            {
                double x = 0, y = 0, e = 0, n = 0;
                ASSERT_TRUE(GdalGrid(ctx, *r, lat, lon, x, y)) << r->proj;
                ASSERT_TRUE(LibraryGrid(c, lat, lon, e, n));
                EXPECT_NEAR(x * unit.meters, e * own.meters, 1e-3) << lat << " " << lon << "\n" << text;
                EXPECT_NEAR(y * unit.meters, n * own.meters, 1e-3) << lat << " " << lon << "\n" << text;
            }
        }
    }
    proj_context_destroy(ctx);
}
#endif
#endif

TEST(PrjRead, NearbyEllipsoidsAreNotTakenForTheDatumsOwn)
{
    if (!HaveGdal())
        GTEST_SKIP() << "gdalsrsinfo (gdal-bin) is not installed";
    PrjRoot root;
    const std::string text = EsriTexts({26710})[0];
    // The Clarke 1866 axis or inverse flattening off by one part in a million is another
    // ellipsoid: refused, as is WGS 84's flattening under the NAD 1983 names.
    const struct
    {
        std::string from, to;
        bool ok;
    } cases[] = {
        {"294.978698213898", "294.978698213898", true},
        {"294.978698213898", "294.9786982", true},
        {"294.978698213898", "294.978993192596", false}, // x (1 + 1e-6)
        {"294.978698213898", "294.978403235200", false}, // x (1 - 1e-6)
        {"6378206.4", "6378212.778206", false},           // x (1 + 1e-6)
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.to);
        std::string changed = text;
        const size_t at = changed.find(c.from);
        ASSERT_NE(at, std::string::npos);
        changed.replace(at, c.from.size(), c.to);
        std::unique_ptr<CWktBase> tree(WktParseText(CString(changed.c_str()), WKT_PROJCS));
        ASSERT_TRUE(tree);
        CCoordSysCatalog catalog;
        CCoordSysInfo info;
        char unit = '?';
        bool south = false;
        EXPECT_EQ(ReadPrjText(catalog, static_cast<CWktProjCs*>(tree.get()), info, unit, south), c.ok);
    }
}
