// Helpers of the basemap tests: a private device root, GDAL's command-line tools that make the
// shapefile sets and read them back, a parser of the WKT geometries ogrinfo prints, services with an
// injectable free-memory figure, and the folder that snapshots go to.
#pragma once

// The shape tests' runner of GDAL's tools and their byte helpers serve here too.
#include "TestPaths.h"
#include "../../../libs/shape/tests/ShapeTestUtil.h"

#include "basemap/tests/TestBasemapServices.h"
#include "basemap/CBasemapElement.h"

#include "coordsys/GeodeticTransform.h"

#include "core/DevicePath.h"
#include "core/tests/RemoveAtExit.h"
#include "ui/TestDriver.h"
#include "ui/WinApp.h"
#include "ui/Wnd.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

namespace bmtest
{
namespace fs = std::filesystem;

// The device root of the test run: a fresh temporary folder, set once for the process.
inline const fs::path& Root()
{
    static const fs::path root = []
    {
        std::string pattern = (fs::temp_directory_path() / "orvabasemap-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        const char* made = mkdtemp(buffer.data());
        fs::path p = made ? fs::path(made) : fs::temp_directory_path() / "orvabasemap-tests";
        fs::create_directories(p);
        setenv("ORVA_ROOT", p.c_str(), 1);
        RemoveAtExit(p);
        CTestDriver::Arm();
        return p;
    }();
    return root;
}

// A fresh folder of the device root; returns its handheld path ("\name\").
inline std::wstring Folder(const std::string& name)
{
    fs::path host = Root() / name;
    fs::remove_all(host);
    fs::create_directories(host);
    return L"\\" + std::wstring(name.begin(), name.end()) + L"\\";
}

inline std::string Narrow(const CString& s)
{
    std::string out;
    for (int i = 0; i < s.GetLength(); ++i)
        out += s[i] < 128 ? static_cast<char>(s[i]) : '?';
    return out;
}

inline fs::path Host(const std::wstring& devicePath)
{
    Root();
    fs::path host;
    EXPECT_TRUE(DevicePath::ToHost(devicePath.c_str(), host)) << "no host path";
    return host;
}

using shapetest::ReadBytes;
using shapetest::Run;
using shapetest::WriteBytes;

inline bool HaveTool(const std::string& probe)
{
    int status = -1;
    Run(probe, &status);
    return status == 0;
}

// REQUIRE_GDAL() (from the shape tests) skips a test, with a message, without ogr2ogr.
using shapetest::HaveGdal;

using shapetest::Quote;

// Makes a shapefile set at the handheld path (".shp") from a GeoJSON fixture with ogr2ogr. GeoJSON
// is in WGS 84, so GDAL writes a geographic ".prj": it is kept only when asked for, so that the
// other sets load as plain projected coordinates.
inline bool MakeShapefile(const std::wstring& shp, const std::string& fixture,
                          const std::string& options = "", bool keepPrj = false)
{
    int status = -1;
    const fs::path host = Host(shp);
    const std::string log = Run("ogr2ogr -f 'ESRI Shapefile' " + options + " " + Quote(host) + " " +
                                    Quote(fs::path(ORVA_TEST_DATA) / fixture),
                                &status);
    EXPECT_EQ(status, 0) << log;
    if (!keepPrj)
    {
        fs::path prj = host;
        prj.replace_extension(".prj");
        fs::remove(prj);
    }
    return status == 0;
}

inline void PutLEDouble(std::vector<unsigned char>& b, size_t at, double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    for (int i = 0; i < 8; ++i)
        b[at + i] = static_cast<unsigned char>(bits >> (8 * i));
}

// One feature as ogrinfo prints it: its attribute values by name and its geometry as parts of
// points (the innermost parenthesised groups of the WKT, in order).
struct OgrFeature
{
    std::vector<std::pair<std::string, std::string>> values;
    std::string geometryType; // empty for a null shape
    std::vector<std::vector<std::pair<double, double>>> parts;
};

inline std::vector<std::vector<std::pair<double, double>>> ParseWktParts(const std::string& wkt)
{
    std::vector<std::vector<std::pair<double, double>>> parts;
    const size_t open = wkt.find('(');
    if (open == std::string::npos)
        return parts;
    // Each innermost group: the text between a '(' and the next ')' with no '(' in between.
    size_t at = open;
    const bool multiPoint = wkt.rfind("MULTIPOINT", 0) == 0;
    while (at < wkt.size())
    {
        const size_t l = wkt.find('(', at);
        if (l == std::string::npos)
            break;
        const size_t r = wkt.find(')', l);
        const size_t nextOpen = wkt.find('(', l + 1);
        if (nextOpen != std::string::npos && nextOpen < r)
        {
            at = nextOpen;
            continue;
        }
        std::string group = wkt.substr(l + 1, r - l - 1);
        std::vector<std::pair<double, double>> part;
        size_t s = 0;
        while (s < group.size())
        {
            size_t comma = group.find(',', s);
            if (comma == std::string::npos)
                comma = group.size();
            double x = 0, y = 0;
            if (std::sscanf(group.substr(s, comma - s).c_str(), "%lf %lf", &x, &y) == 2)
                part.emplace_back(x, y);
            s = comma + 1;
        }
        if (multiPoint && !parts.empty())
            parts.front().insert(parts.front().end(), part.begin(), part.end());
        else
            parts.push_back(part);
        at = r + 1;
    }
    return parts;
}

// The features of a set in file order.
inline std::vector<OgrFeature> OgrInfoFeatures(const std::wstring& shp)
{
    const std::string text = Run("ogrinfo -ro -al -q " + Quote(Host(shp)));
    std::vector<OgrFeature> features;
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.rfind("OGRFeature(", 0) == 0)
        {
            features.emplace_back();
            continue;
        }
        if (features.empty() || line.size() < 3 || line.compare(0, 2, "  ") != 0)
            continue;
        line = line.substr(2);
        const size_t eq = line.find(") = ");
        if (eq != std::string::npos && line.find(" (") != std::string::npos)
        {
            features.back().values.emplace_back(line.substr(0, line.find(" (")), line.substr(eq + 4));
            continue;
        }
        const size_t space = line.find(' ');
        features.back().geometryType = line.substr(0, space);
        features.back().parts = ParseWktParts(line);
    }
    return features;
}

// The parts of a basemap element as lists of points, as ogrinfo groups them.
inline std::vector<std::vector<std::pair<double, double>>> ElementParts(const CBasemapElement& e)
{
    std::vector<std::vector<std::pair<double, double>>> parts;
    auto partOf = [](const CBasemapElement& p)
    {
        std::vector<std::pair<double, double>> points;
        for (uint32_t i = 0; i < p.GetPointCount(); ++i)
        {
            CBasemapVertex v;
            p.GetPoint(i, v);
            points.emplace_back(v.m_Point.x, v.m_Point.y);
        }
        return points;
    };
    if (auto* c = dynamic_cast<const CBasemapMultiPart*>(&e))
    {
        for (uint32_t i = 0; i < c->GetPartCount(); ++i)
            parts.push_back(partOf(*c->GetPart(i)));
    }
    else if (e.GetKind() != BM_KIND_EMPTY)
    {
        parts.push_back(partOf(e));
    }
    return parts;
}

// Services of the tests: an injectable free-memory figure, recorded unloads and a waypoint driver
// maker.
class CTestBasemapServices : public CBasemapTestServices
{
public:
    DWORD GetFreeMemoryKB() override
    {
        ++memoryAsked;
        return freeKB;
    }
    CBasemapFile* CreateWaypointDriver() override { return makeWaypoint ? makeWaypoint() : nullptr; }
    CString GetStorageFolder() override { return L"\\Storage\\"; }
    CString GetProgramFolder() override { return L"\\Program\\"; }
    bool FindLayerLatLon(const CString& path, bool& latLon) override
    {
        if (layerPath.IsEmpty() || path != layerPath)
            return false;
        latLon = layerLatLon;
        return true;
    }
    DWORD freeKB = 0xFFFFFFFF; // plenty: above the program's low-memory limit on any host
    int memoryAsked = 0;
    std::function<CBasemapFile*()> makeWaypoint;
    CString layerPath;
    bool layerLatLon = false;
};

// Installs test services for the life of a test. The services' storage and program folders
// (where layer information and configuration files go, under fixed names) start empty and are
// removed at the end, so that a test never reads what an earlier test of the process wrote there.
struct ServicesScope
{
    CTestBasemapServices services;
    ServicesScope()
    {
        RemoveFolders();
        // The storage folder exists from the program's start-up on.
        fs::create_directories(Root() / "Storage");
        SetBasemapServices(&services);
        // The program sets up its geographic-to-grid parameters at start-up: UTM with the zone
        // of the first position, on WGS 84.
        InitGeodeticParams();
    }
    ~ServicesScope()
    {
        SetBasemapServices(&TestBasemapDefaults());
        RemoveFolders();
    }
    static void RemoveFolders()
    {
        std::error_code ec;
        fs::remove_all(Root() / "Storage", ec);
        fs::remove_all(Root() / "Program", ec);
    }
};

// While it lives no file of this process grows beyond the given size (a full card); the signal
// that a write past the limit raises is ignored, so the write just fails.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_previous = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previous);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_previous)(int) = nullptr;
};

// Snapshots for people to look at: $ORVA_SNAPSHOT_DIR, else "snapshots" beside the test program.
inline fs::path SnapshotPath(const char* name)
{
    fs::path dir;
    if (const char* env = std::getenv("ORVA_SNAPSHOT_DIR"))
        dir = env;
    else
    {
        char buf[4096];
        const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        dir = n > 0 ? fs::path(std::string(buf, static_cast<size_t>(n))).parent_path() / "snapshots"
                    : fs::current_path();
    }
    fs::create_directories(dir);
    return dir / name;
}

// The application object of the test program (one per process) with a main window.
inline CWnd& TestMainWindow()
{
    static CWinApp* app = AfxGetApp() ? AfxGetApp() : new CWinApp(L"Orva Field");
    static CWnd main;
    if (!main.m_hWnd)
        main.CreateEx(0, nullptr, L"Main", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr);
    app->m_pMainWnd = &main;
    if (!app->m_pszRegistryKey)
        app->SetRegistryKey(L"Orva Test");
    return main;
}
} // namespace bmtest
