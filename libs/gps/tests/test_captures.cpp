// Real receiver captures played back through the engine's emulation path: the epochs the library
// posts must agree with gpsd's decoding of the same capture (the .chk files beside them).
#include "GpsTestUtil.h"

#include "gps/CGPSEngine.h"

#include <cmath>
#include <map>
#include <set>
#include <regex>
#include <sstream>

using namespace gpstest;

namespace
{
struct Epoch
{
    double lat = 0, lon = 0, alt = 0;
    int status = 1; // gpsd's fix status: 1 GPS, 2 DGPS, 3 RTK fixed, 4 RTK float
};

double SecondsOfDay(const std::string& iso)
{
    // 2005-03-16T09:38:02.000Z
    const std::size_t t = iso.find('T');
    if (t == std::string::npos)
        return -1;
    const int h = std::stoi(iso.substr(t + 1, 2));
    const int m = std::stoi(iso.substr(t + 4, 2));
    const double s = std::stod(iso.substr(t + 7));
    return h * 3600 + m * 60 + s;
}

std::string JsonField(const std::string& line, const std::string& key)
{
    const std::string k = "\"" + key + "\":";
    const std::size_t at = line.find(k);
    if (at == std::string::npos)
        return std::string();
    std::size_t b = at + k.size(), e = b;
    if (line[b] == '"')
    {
        e = line.find('"', b + 1);
        return line.substr(b + 1, e - b - 1);
    }
    while (e < line.size() && line[e] != ',' && line[e] != '}')
        ++e;
    return line.substr(b, e - b);
}

// gpsd's fixes with an altitude (the GGA-derived reports), by UTC second of day (milliseconds).
std::map<long, Epoch> GpsdFixes(const std::string& chk)
{
    std::map<long, Epoch> out;
    std::istringstream in(chk);
    std::string line;
    while (std::getline(in, line))
    {
        if (line.rfind("{\"class\":\"TPV\"", 0) != 0)
            continue;
        const std::string mode = JsonField(line, "mode"), time = JsonField(line, "time");
        const std::string alt = JsonField(line, "altMSL");
        if (time.empty() || alt.empty() || mode.empty() || std::stoi(mode) < 2)
            continue;
        Epoch e;
        e.lat = std::stod(JsonField(line, "lat"));
        e.lon = std::stod(JsonField(line, "lon"));
        e.alt = std::stod(alt);
        const std::string st = JsonField(line, "status");
        e.status = st.empty() ? 1 : std::stoi(st);
        out[std::lround(SecondsOfDay(time) * 1000)] = e;
    }
    return out;
}

// UTC times (ms of the day) of the position sentences gpsd accepted (echoed in the .chk) with a
// fix, among the addresses this library takes positions from. A fix with fewer satellites than
// the minimum (3 here) is no fix for the library.
std::set<long> GpsdAcceptedFixTimes(const std::string& chk)
{
    std::set<long> out;
    std::istringstream in(chk);
    std::string line;
    while (std::getline(in, line))
    {
        if (line.rfind("$GPGGA,", 0) != 0 && line.rfind("$GNGGA,", 0) != 0)
            continue;
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string item;
        while (std::getline(ss, item, ','))
            f.push_back(item);
        if (f.size() < 8 || f[1].empty() || f[6].empty() || std::stoi(f[6]) == 0 || f[7].empty() ||
            std::stoi(f[7]) < 3)
            continue;
        const double t = std::stod(f[1]);
        const int h = static_cast<int>(t / 10000), m = static_cast<int>(t / 100) % 100;
        out.insert(std::lround((h * 3600 + m * 60 + (t - h * 10000 - m * 100)) * 1000));
    }
    return out;
}

// Our quality code for gpsd's status class.
int QualityClass(int gpsdStatus)
{
    switch (gpsdStatus)
    {
    case 2:
        return UDF_SIGNAL_CORRECTED_GPS;
    case 3:
        return UDF_SIGNAL_RTK_FIXED;
    case 4:
        return UDF_SIGNAL_RTK_FLOAT;
    default:
        return UDF_SIGNAL_GPS;
    }
}

const char* const kEndMarker = "$PQNVTESTEND,1";

class CaptureTest : public ::testing::TestWithParam<const char*>
{
};
} // namespace

TEST_P(CaptureTest, EpochsAgreeWithGpsd)
{
    const std::string dir = SharedTestdata() + "/nmea/";
    const std::string log = ReadHostFile(dir + GetParam());
    if (log.empty())
        GTEST_SKIP() << "shared test data not found in " << dir;
    const std::string chk = ReadHostFile(dir + GetParam() + ".chk");
    const std::map<long, Epoch> expected = GpsdFixes(chk);
    const std::set<long> accepted = GpsdAcceptedFixTimes(chk);

    TempDeviceRoot root;
    MainWindow main;
    ResetSharedRecords();
    const std::wstring path =
        root.Put("capture.log", log + (log.empty() || log.back() == '\n' ? "" : "\n") + kEndMarker + "\r\n");
    {
        CGPSEngine engine;
        engine.m_bEmulate = true;
        engine.m_EmulationFile = path.c_str();
        engine.m_nEmulationLineMs = 0;
        engine.SetReceiver(engine.FindReceiver(L"Other"));
        engine.SetMinSatRequierment(3);
        engine.GetReceiver()->SetupReceiver(0, 0, 0.0, L"", true);
        ASSERT_TRUE(engine.Start());
        const auto ended = [&]
        {
            for (const CGPSData& d : main.m_Fixes)
                if (d.m_bProprietary && std::string(d.m_szProprietary, 14) == kEndMarker)
                    return true;
            return false;
        };
        ASSERT_TRUE(main.PumpUntil(ended, 60000)) << "playback did not reach the end of the capture";
        engine.Stop();
        EXPECT_FALSE(engine.IsActive());
    }

    std::map<long, CGPSData> ours;
    for (const CGPSData& d : main.m_Fixes)
    {
        if (d.m_bProprietary && std::string(d.m_szProprietary, 14) == kEndMarker)
            break;
        if (d.m_bNewPosition && d.m_nQuality > 0)
            ours[std::lround(d.m_dTimeOfDay * 1000)] = d;
    }
    // gpsd reports an epoch when it sees the cycle end, so the last fix of a capture may have no
    // report of its own; the number of fixes is that of the accepted position sentences.
    ASSERT_EQ(ours.size(), accepted.size());
    for (long ms : accepted)
        EXPECT_TRUE(ours.count(ms)) << "no epoch at " << ms / 1000.0 << " s";
    for (const auto& [ms, e] : expected)
    {
        if (!accepted.count(ms))
            continue; // a report from a sentence this library does not take (e.g. $GLGGA)
        auto it = ours.find(ms);
        ASSERT_NE(it, ours.end()) << "no epoch at " << ms / 1000.0 << " s";
        const CGPSData& d = it->second;
        EXPECT_NEAR(d.m_dLatitude * 180 / M_PI, e.lat, 1e-7) << ms;
        EXPECT_NEAR(d.m_dLongitude * 180 / M_PI, e.lon, 1e-7) << ms;
        EXPECT_NEAR(d.m_dAltitude, e.alt, 1e-3) << ms;
        EXPECT_EQ(d.m_nQuality, QualityClass(e.status)) << ms;
    }
}

INSTANTIATE_TEST_SUITE_P(Receivers, CaptureTest,
                         ::testing::Values("garmin17n.log", "garmin15x.log", "mt3339.log",
                                           "navika-100-fix.log", "nmea-rtk.log", "skytraq-dgps.log",
                                           "ublox-neo-m9n-nmea.log", "telit-he910.log", "haicom-305N.log",
                                           "isync.log", "et-332.log", "bt451.log", "ublox-lea-4h.log",
                                           "firefly-II.log", "ch-4711.log", "bu353-glonass.log", "rst39.log"),
                         [](const ::testing::TestParamInfo<const char*>& info)
                         {
                             std::string n = info.param;
                             n = n.substr(0, n.find(".log"));
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });
