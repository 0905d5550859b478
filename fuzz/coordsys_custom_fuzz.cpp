// Custom coordinate-system definitions: the input is the definition file a custom system names
// (a PROJ string or a WKT text), chosen in the zone settings (the datums related through WGS 84,
// WGS 84 chosen). The program's transformation records are set up from those settings
// (InitGeodeticParams), then a position is converted to the grid and back, and the grid unit is
// asked, as the map and the distance displays do. (The other method reads the definition the same
// way, on another datum; PROJ's work for each new definition, seconds under the sanitizer, is
// what bounds the rate of this target.) The definition lies in the zone-file folder of a device
// root kept for the run (the geodetic library's PROJ context belongs to the data folder),
// rewritten for each input.
#include "FreshRoot.h"

#include "coordsys/CoordSysServices.h"
#include "coordsys/GeodeticTransform.h"
#include "coordsys/tests/TestCoordSysServices.h"

#include "geodetic/Geodetic.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace
{
// Zone settings of a custom system whose definition is "custom.def".
class CCustomSystemServices : public CTestCoordSysServices
{
public:
    CZoneSettings GetZoneSettings() override
    {
        CZoneSettings s;
        s.nZoneMethod = 1;
        s.nZoneSysNAD = GetCustomIndex(0, true);
        s.nZoneHDatumNAD = 1; // NAD83
        s.nZoneNAD = -1;
        s.nZoneSys3D = GetCustomIndex(1, true);
        s.nZoneHDatum3D = 1; // WGS84
        s.nZone3D = -1;
        s.strFileDir = L"\\Zones\\";
        s.strAppDir = L"\\";
        s.strZoneName = L"custom.def";
        return s;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The reader refuses definitions beyond 64 KB before they reach PROJ.
    if (size > (1u << 17))
        return 0;
    static const FreshRoot root("coordsys_custom");
    static CCustomSystemServices services;
    SetCoordSysServices(&services);
    std::filesystem::create_directories(root.Path() / "Zones");
    std::filesystem::create_directories(root.Path() / "GeoData");
    {
        std::ofstream out(root.Path() / "Zones" / "custom.def", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    InitGeodeticParams();
    double e = 0, n = 0, h = 0, lat = 0, lon = 0, height = 0;
    if (LatLonToGrid(45.25, -75.5, 100.0, e, n, h, false))
        GridToLatLon(e, n, h, lat, lon, height, false);
    GridToLatLon(500000.0, 5000000.0, 0.0, lat, lon, height, false);
    GridUnitMetres();
    FormatGeodeticParams();
    SetCoordSysServices(nullptr);
    return 0;
}
