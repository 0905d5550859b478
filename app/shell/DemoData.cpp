#include "shell/DemoData.h"

#include "geometry/CTextFile.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
constexpr double kDeg = M_PI / 180.0;

// One NMEA sentence with its checksum.
std::string Nmea(const std::string& body)
{
    unsigned char sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return "$" + body + tail;
}

std::string Coord(double deg, bool lat)
{
    const double a = std::fabs(deg);
    const int d = static_cast<int>(a);
    const double m = (a - d) * 60.0;
    char buf[32];
    std::snprintf(buf, sizeof buf, lat ? "%02d%07.4f,%c" : "%03d%07.4f,%c", d, m,
                  lat ? (deg >= 0 ? 'N' : 'S') : (deg >= 0 ? 'E' : 'W'));
    return buf;
}
} // namespace

bool WriteDemoEmulationLog(const CString& path, double centreLat, double centreLon)
{
    CTextFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite))
        return false;
    // A walk round the demo area: 120 fixes, one a second, on a 60 m circle.
    for (int i = 0; i < 120; ++i)
    {
        const double a = 2 * M_PI * i / 120.0;
        const double north = 60.0 * std::sin(a), east = 60.0 * std::cos(a);
        const double lat = centreLat + north / 111320.0;
        const double lon = centreLon + east / (111320.0 * std::cos(centreLat * kDeg));
        char t[16];
        std::snprintf(t, sizeof t, "12%02d%02d.00", (i / 60) % 60, i % 60);
        const std::string gga =
            Nmea(std::string("GPGGA,") + t + "," + Coord(lat, true) + "," + Coord(lon, false) + ",1,08,0.9,40.0,M,-17.0,M,,");
        const std::string rmc = Nmea(std::string("GPRMC,") + t + ",A," + Coord(lat, true) + "," + Coord(lon, false) +
                                     ",2.5,090.0,011226,,,A");
        file.WriteString(CString(gga.c_str()));
        file.WriteString(CString(rmc.c_str()));
    }
    file.Close();
    return true;
}

