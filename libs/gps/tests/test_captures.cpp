// Real receiver captures played back through the engine's emulation path: the epochs the library
// posts must agree with gpsd's decoding of the same capture (the .chk files beside them).
#include "GpsTestUtil.h"

#include "gps/CGPSEngine.h"

#include <cmath>
#include <map>
#include <set>
#include <regex>
#include <sstream>
#include <thread>

using namespace gpstest;

namespace
{
struct Epoch
{
    double lat = 0, lon = 0, alt = 0;
    int status = 1; // gpsd's fix status: 1 GPS, 2 DGPS, 3 RTK fixed, 4 RTK float, 8 simulator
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

// What gpsd made of a capture, read from its .chk.
struct GpsdReading
{
    // UTC times (ms of the day) of the position sentences gpsd accepted (echoed) with a fix, among
    // the addresses this library takes positions from; true for a dead-reckoning ($INGGA) fix. A
    // GGA fix with fewer satellites than the minimum (3 here) is no fix for the library.
    std::map<long, bool> fixTimes;
    // gpsd's fixes with an altitude, by UTC ms of the day. gpsd stamps a report with the time only
    // once it knows the date; an unstamped report printed right after a GGA is its decoding of
    // that GGA and takes the GGA's time. Such a direct decoding wins over a later report of the
    // epoch, which may carry the position of another sentence of the cycle.
    std::map<long, Epoch> fixes;
};

GpsdReading ReadGpsd(const std::string& chk)
{
    GpsdReading out;
    std::set<long> direct;
    long ggaMs = -1; // time of the GGA echoed last, while no other sentence followed it
    std::istringstream in(chk);
    std::string line;
    while (std::getline(in, line))
    {
        if (line.rfind("$", 0) == 0 || line.rfind("!", 0) == 0)
        {
            ggaMs = -1;
            const bool gga = line.rfind("$GPGGA,", 0) == 0 || line.rfind("$GNGGA,", 0) == 0;
            const bool ingga = line.rfind("$INGGA,", 0) == 0;
            if (!gga && !ingga)
                continue;
            std::vector<std::string> f;
            std::stringstream ss(line);
            std::string item;
            while (std::getline(ss, item, ','))
                f.push_back(item);
            if (f.size() < 8 || f[1].empty())
                continue;
            const double t = std::stod(f[1]);
            const int h = static_cast<int>(t / 10000), m = static_cast<int>(t / 100) % 100;
            ggaMs = std::lround((h * 3600 + m * 60 + (t - h * 10000 - m * 100)) * 1000);
            if (!f[6].empty() && std::stoi(f[6]) != 0 && (ingga || (!f[7].empty() && std::stoi(f[7]) >= 3)))
                out.fixTimes[ggaMs] = ingga;
            continue;
        }
        if (line.rfind("{\"class\":\"TPV\"", 0) != 0)
            continue;
        const std::string mode = JsonField(line, "mode"), time = JsonField(line, "time");
        const std::string alt = JsonField(line, "altMSL");
        if (alt.empty() || mode.empty() || std::stoi(mode) < 2 || (time.empty() && ggaMs < 0))
            continue;
        const long ms = time.empty() ? ggaMs : std::lround(SecondsOfDay(time) * 1000);
        if (direct.count(ms) && ms != ggaMs)
            continue;
        if (ms == ggaMs)
            direct.insert(ms);
        Epoch& e = out.fixes[ms];
        e.lat = std::stod(JsonField(line, "lat"));
        e.lon = std::stod(JsonField(line, "lon"));
        e.alt = std::stod(alt);
        const std::string st = JsonField(line, "status");
        e.status = st.empty() ? 1 : std::stoi(st);
    }
    return out;
}

// Our quality code for gpsd's status class. A dead-reckoning ($INGGA) fix is a calculated
// position here whatever its quality digit.
int QualityClass(int gpsdStatus, bool deadReckoning)
{
    if (deadReckoning)
        return UDF_SIGNAL_CALCULATED;
    switch (gpsdStatus)
    {
    case 2:
        return UDF_SIGNAL_CORRECTED_GPS;
    case 3:
        return UDF_SIGNAL_RTK_FIXED;
    case 4:
        return UDF_SIGNAL_RTK_FLOAT;
    default: // 1, and 8: a receiver in simulator mode reports plain GPS fixes
        return UDF_SIGNAL_GPS;
    }
}

const char* const kEndMarker = "$PQNVTESTEND,1";

struct Capture
{
    const char* file;
    double degrees = 1e-7; // agreement of latitude and longitude with gpsd
    bool altitude = true;  // gpsd's altitude is the GGA's, to agree within 1 mm
};

void PrintTo(const Capture& c, std::ostream* os)
{
    *os << c.file;
}

// Where gpsd reports an epoch with the position of the cycle's RMC, written to 1e-4 minutes
// against the GGA's 1e-5: agreement to half a unit of the RMC's last digit.
constexpr double kRmcDigit = 0.5e-4 / 60 + 1e-9;

// Compares the epochs the library posted (up to the capture's end marker) with gpsd's.
void ExpectEpochsOfGpsd(const std::vector<CGPSData>& posted, const GpsdReading& gpsd, const Capture& capture)
{
    std::map<long, CGPSData> ours;
    for (const CGPSData& d : posted)
    {
        if (d.m_bProprietary && std::string(d.m_szProprietary, 14) == kEndMarker)
            break;
        if (d.m_bNewPosition && d.m_nQuality > 0)
            ours[std::lround(d.m_dTimeOfDay * 1000)] = d;
    }
    // gpsd reports an epoch when it sees the cycle end, so the last fix of a capture may have no
    // report of its own; the number of fixes is that of the accepted position sentences.
    ASSERT_EQ(ours.size(), gpsd.fixTimes.size());
    for (const auto& [ms, deadReckoning] : gpsd.fixTimes)
        EXPECT_TRUE(ours.count(ms)) << "no epoch at " << ms / 1000.0 << " s";
    for (const auto& [ms, e] : gpsd.fixes)
    {
        const auto fix = gpsd.fixTimes.find(ms);
        if (fix == gpsd.fixTimes.end())
            continue; // a report from a sentence this library does not take (e.g. $GLGGA)
        auto it = ours.find(ms);
        ASSERT_NE(it, ours.end()) << "no epoch at " << ms / 1000.0 << " s";
        const CGPSData& d = it->second;
        EXPECT_NEAR(d.m_dLatitude * 180 / M_PI, e.lat, capture.degrees) << ms;
        EXPECT_NEAR(d.m_dLongitude * 180 / M_PI, e.lon, capture.degrees) << ms;
        if (capture.altitude)
        {
            EXPECT_NEAR(d.m_dAltitude, e.alt, 1e-3) << ms;
        }
        EXPECT_EQ(d.m_nQuality, QualityClass(e.status, fix->second)) << ms;
    }
}

class CaptureTest : public ::testing::TestWithParam<Capture>
{
};
} // namespace

TEST_P(CaptureTest, EpochsAgreeWithGpsd)
{
    const std::string dir = SharedTestdata() + "/nmea/";
    const Capture& capture = GetParam();
    const std::string log = ReadHostFile(dir + capture.file);
    GPS_REQUIRE_SHARED_TESTDATA(!log.empty(), dir + capture.file);
    const GpsdReading gpsd = ReadGpsd(ReadHostFile(dir + capture.file + ".chk"));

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
        // Playback goes on from the top of the capture after its end; the fixes seen so far are
        // looked at once each.
        std::size_t looked = 0;
        const auto ended = [&]
        {
            for (; looked < main.m_Fixes.size(); ++looked)
            {
                const CGPSData& d = main.m_Fixes[looked];
                if (d.m_bProprietary && std::string(d.m_szProprietary, 14) == kEndMarker)
                    return true;
            }
            return false;
        };
        ASSERT_TRUE(main.PumpUntil(ended, 60000)) << "playback did not reach the end of the capture";
        engine.Stop();
        EXPECT_FALSE(engine.IsActive());
    }

    ExpectEpochsOfGpsd(main.m_Fixes, gpsd, capture);
}

// The same capture as the receiver sends it on its port: the file's own bytes through a
// pseudo-terminal, with the line ends it has (many captures keep only the line feeds).
TEST_P(CaptureTest, EpochsOverAPortAgreeWithGpsd)
{
    const std::string dir = SharedTestdata() + "/nmea/";
    const Capture& capture = GetParam();
    const std::string log = ReadHostFile(dir + capture.file);
    GPS_REQUIRE_SHARED_TESTDATA(!log.empty(), dir + capture.file);
    const GpsdReading gpsd = ReadGpsd(ReadHostFile(dir + capture.file + ".chk"));

    TempDeviceRoot root;
    Pty pty(21);
    ASSERT_TRUE(pty.Ok());
    MainWindow main;
    ResetSharedRecords();
    {
        CGPSEngine engine;
        CGPSReceiver* r = engine.FindReceiver(L"Other");
        r->SetupReceiver(21, 0, 0.0, L"", false); // a receiver on a port, not a played-back log
        engine.SetReceiver(r);
        engine.SetMinSatRequierment(3);
        ASSERT_TRUE(engine.Start());
        std::thread writer([&] { pty.Write(log + (log.back() == '\n' ? "" : "\n") + kEndMarker + "\n"); });
        const bool ended = main.PumpUntil(
            [&]
            {
                return !main.m_Fixes.empty() && main.m_Fixes.back().m_bProprietary &&
                       std::string(main.m_Fixes.back().m_szProprietary, 14) == kEndMarker;
            },
            60000);
        writer.join();
        engine.Stop();
        ASSERT_TRUE(ended) << "the end of the capture was not read";
    }
    ExpectEpochsOfGpsd(main.m_Fixes, gpsd, capture);
}

// Every capture of the shared set, the ones without a fix included: there the check is that
// playback ends and posts no fix.
INSTANTIATE_TEST_SUITE_P(
    Receivers, CaptureTest,
    ::testing::Values(
        Capture{"garmin17n.log"}, Capture{"garmin15x.log"}, Capture{"mt3339.log"},
        Capture{"navika-100-fix.log"}, Capture{"nmea-rtk.log"}, Capture{"skytraq-dgps.log"},
        Capture{"ublox-neo-m9n-nmea.log"}, Capture{"telit-he910.log"}, Capture{"haicom-305N.log"},
        Capture{"isync.log"}, Capture{"et-332.log"}, Capture{"bt451.log"}, Capture{"ublox-lea-4h.log"},
        Capture{"ch-4711.log"}, Capture{"bu353-glonass.log"}, Capture{"rst39.log"},
        Capture{"eXplorist210.log"}, Capture{"hemi.log"},
        // GGA beside GPS-week rollover junk; gpsd decodes only the first GGA before it has a date.
        Capture{"gp-320fw-2019-04-07-coldboot.log"},
        // One GGA fix, decoded by gpsd before it has a date; the later GNGNS is not read here.
        Capture{"ericsson-gru04.log"},
        // Simulator fixes (quality 8); gpsd reports only the first, the RMC being void.
        Capture{"GPSmap-76S.log"},
        // gpsd reports the later epochs at the GLL's time, one second on, with the $PGRMZ altitude.
        Capture{"garmin48.log"},
        // Dead-reckoning $INGGA fixes, with the time going backwards once.
        Capture{"humminbird-M37.log"},
        // Nothing to compare: every GGA of the first has a bad checksum, the second never has a fix.
        Capture{"firefly-II.log"}, Capture{"tn200-all.log"},
        // gpsd reports each epoch with the RMC's coarser position.
        Capture{"ac12.log", kRmcDigit},
        // Also its altitude, from $PASHR,POS through gpsd's own geoid model; binary $PASHR records
        // with CR/LF bytes in between.
        Capture{"ac12_binary.log", kRmcDigit, false}),
    [](const ::testing::TestParamInfo<Capture>& info)
    {
        std::string n = info.param.file;
        n = n.substr(0, n.find(".log"));
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });
