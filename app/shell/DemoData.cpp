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

// The sky over the walk: eight satellites in the solution, as every GGA of the walk says, and
// three low ones that are tracked without a signal good enough to use.
struct DemoSatellite
{
    int prn, elevation, azimuth, snr;
    bool used;
};
constexpr DemoSatellite kSky[] = {{3, 71, 112, 44, true},  {7, 52, 301, 41, true},  {9, 34, 58, 36, true},
                                  {14, 63, 205, 43, true}, {16, 22, 148, 33, true}, {21, 40, 251, 38, true},
                                  {26, 27, 342, 34, true}, {30, 17, 85, 30, true},  {4, 6, 176, 0, false},
                                  {19, 9, 12, 21, false},  {31, 4, 232, 0, false}};
constexpr int kSkyCount = sizeof kSky / sizeof kSky[0];
// The solution's dilutions of precision; the horizontal one is the GGA's.
constexpr const char* kDops = "1.6,0.9,1.3";

// The satellite report of one epoch: the GSA with the satellites used and the dilutions, then the
// GSV sentences with four satellites each. The signals wander by a few dB from report to report.
void WriteSky(CTextFile& file, int report)
{
    std::string gsa = "GPGSA,A,3";
    int listed = 0;
    for (const DemoSatellite& s : kSky)
        if (s.used)
        {
            char prn[8];
            std::snprintf(prn, sizeof prn, ",%02d", s.prn);
            gsa += prn;
            ++listed;
        }
    for (; listed < 12; ++listed)
        gsa += ",";
    file.WriteString(CString(Nmea(gsa + "," + kDops).c_str()));
    const int sentences = (kSkyCount + 3) / 4;
    for (int n = 0; n < sentences; ++n)
    {
        char head[32];
        std::snprintf(head, sizeof head, "GPGSV,%d,%d,%02d", sentences, n + 1, kSkyCount);
        std::string gsv = head;
        for (int k = 4 * n; k < kSkyCount && k < 4 * n + 4; ++k)
        {
            const DemoSatellite& s = kSky[k];
            const int snr = s.snr > 0 ? s.snr + (report + k) % 3 - 1 : 0;
            char block[32];
            std::snprintf(block, sizeof block, ",%02d,%02d,%03d,%02d", s.prn, s.elevation, s.azimuth, snr);
            gsv += block;
        }
        file.WriteString(CString(Nmea(gsv).c_str()));
    }
}
} // namespace

bool WriteDemoEmulationLog(const CString& path, double centreLat, double centreLon)
{
    CTextFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite))
        return false;
    // A walk round the demo area: 120 fixes, one a second, on a 60 m circle. Every tenth epoch
    // also reports the satellites, as receivers that send their sky less often than their
    // position do: the log plays one line every 500 ms, so a report in every epoch would slow the
    // walk to one fix in three seconds.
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
        if (i % 10 == 0)
            WriteSky(file, i / 10);
    }
    file.Close();
    return true;
}
