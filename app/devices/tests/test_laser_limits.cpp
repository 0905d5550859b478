// Laser lines whose values no instrument measures (a distance not above 0, an azimuth outside 0 to
// 360 degrees, an inclination outside -90 to 90 degrees), for every instrument family over a
// pseudo-terminal: each is refused with a message that names the value, and no shot comes of it
// (the callers log only a shot that was read with its distance). Lines with empty fields give no
// shot to log either. The values named are worked out by hand from each protocol's units.
#include "devices/LaserDevice.h"
#include "devices/LaserShot.h"

#include "PtyPeer.h"

#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace devtest;

namespace
{
constexpr int kPort = 43;

struct LimitCase
{
    const char* name;
    int model;
    std::string line;
    const wchar_t* said; // the refusal's text naming the value; null: no refusal is said
};

const LimitCase kCases[] = {
    // LTI: horizontal distance, azimuth, inclination, slope distance with their units.
    {"LTI negative distance (a point behind the observer)", 0, "$PLTIT,HV,-25.0,M,400.0,D,0.0,D,-25.0,M\r",
     L"a distance of -25.00 m"},
    {"LTI zero distance", 0, "$PLTIT,HV,30.0,M,90.0,D,5.0,D,0.0,M\r", L"a distance of 0.00 m"},
    {"LTI azimuth past 360", 0, "$PLTIT,HV,30.0,M,400.0,D,5.0,D,30.6,M\r", L"an azimuth of 400.00 degrees"},
    {"LTI negative azimuth", 0, "$PLTIT,HV,30.0,M,-10.0,D,5.0,D,30.6,M\r", L"an azimuth of -10.00 degrees"},
    {"LTI azimuth past 400 gons", 0, "$PLTIT,HV,30.0,M,450.0,G,5.0,D,30.6,M\r",
     L"an azimuth of 405.00 degrees"},
    {"LTI inclination below -90", 0, "$PLTIT,HV,30.0,M,90.0,D,-95.0,D,30.6,M\r",
     L"an inclination of -95.00 degrees"},
    {"LTI distance not a number", 0, "$PLTIT,HV,30.0,M,90.0,D,5.0,D,nan,M\r", nullptr},
    {"LTI empty fields", 0, "$PLTIT,HV,,M,,D,,D,,M\r", nullptr},
    // GSI words: 31 distance (unit 0: millimetres), 22 zenith angle (unit 3: 1e-5 degrees). Its
    // angles, as the Nikon's, are read within one turn: no azimuth past 360 degrees comes of them.
    {"GSI negative distance", 1, "31..00-00012500 22...3+09000000 21...3+04500000\r",
     L"a distance of -12.50 m"},
    {"GSI zero distance", 1, "31..00+00000000 22...3+09000000\r", L"a distance of 0.00 m"},
    {"GSI zenith past 180", 1, "31..00+00012500 22...3+20000000\r", L"an inclination of -110.00 degrees"},
    // Laser Locator: d centimetres, e and a in 1e-4 radians.
    {"Locator zero distance", 2, "d000000\r", L"a distance of 0.00 m"},
    {"Locator inclination of 2 radians", 2, "d001234e020000\r", L"an inclination of 114.59 degrees"},
    {"Locator azimuth of 7 radians", 2, "d001234a070000\r", L"an azimuth of 401.07 degrees"},
    {"Locator empty", 2, "d      e      a      \r", nullptr},
    // LaserCraft: slope distance, azimuth, a skipped field, zenith angle.
    {"LaserCraft negative distance", 3, "$PLCI,-25.0,M,90.0,D,X,95.0,D\r", L"a distance of -25.00 m"},
    {"LaserCraft azimuth past 360", 3, "$PLCI,25.0,M,360.5,D,X,95.0,D\r", L"an azimuth of 360.50 degrees"},
    {"LaserCraft zenith past 180", 3, "$PLCI,25.0,M,90.0,D,X,200.0,D\r", L"an inclination of 110.00 degrees"},
    {"LaserCraft empty fields", 3, "$PLCI,,M,,D,X,,D\r", nullptr},
    // Laser Atlanta: the same fields, the inclination from the zenith angle less 90 degrees.
    {"Atlanta zero distance", 4, "$LA1KA,0.0,M,90.0,D,X,95.0,D\r", L"a distance of 0.00 m"},
    {"Atlanta zenith of 190", 4, "$LA1KA,10.0,M,90.0,D,X,190.0,D\r", L"an inclination of 100.00 degrees"},
    // Nikon: SD in 1e-4 m, HA and VA (zenith) in degrees-minutes-seconds with 1e-5.
    {"Nikon zero distance", 5, "SD:000000000,HA:009000000,VA:009000000\r", L"a distance of 0.00 m"},
    {"Nikon zenith past 180", 5, "SD:000123450,HA:009000000,VA:020000000\r",
     L"an inclination of -110.00 degrees"},
    // Distance and inclination after a letter each, metric as the units exchange answers.
    {"Semicolon negative distance", 6, "D-12.5;I3.0\r", L"a distance of -12.50 m"},
    {"Semicolon inclination past 90", 6, "D12.5;I95.0\r", L"an inclination of 95.00 degrees"},
    {"Semicolon empty fields", 6, "D;I\r", nullptr},
    // MDL: two skipped fields, azimuth, inclination, slope distance.
    {"MDL negative distance", 7, "$PMDLA,HV,1,2,90.0,D,5.0,D,-30.6,M\r", L"a distance of -30.60 m"},
    {"MDL negative azimuth", 7, "$PMDLA,HV,1,2,-1.0,D,5.0,D,30.6,M\r", L"an azimuth of -1.00 degrees"},
    {"MDL inclination past 90", 7, "$PMDLA,HV,1,2,90.0,D,91.0,D,30.6,M\r",
     L"an inclination of 91.00 degrees"},
    {"MDL empty fields", 7, "$PMDLA,HV,,,,D,,D,,M\r", nullptr},
    // Haglof: code 4 decimetres, code 5 tenths of a gon.
    {"Haglof negative distance", 8, "4,-100\r", L"a distance of -10.00 m"},
    {"Haglof zero distance", 8, "4,0\r", L"a distance of 0.00 m"},
    {"Haglof inclination of 120 gons", 8, "4,100,5,1200\r", L"an inclination of 108.00 degrees"},
    {"Haglof empty fields", 8, "4,,5,\r", nullptr},
};
} // namespace

TEST(LaserLimits, EveryFamilyRefusesValuesNoInstrumentMeasuresAndSaysWhich)
{
    PtyPeer peer(kPort);
    ASSERT_TRUE(peer.Ok());
    // Boxes not answered below (the Haglof's own box of each line) are closed at once.
    CTestDriver::Reset();
    CTestDriver::Arm();
    CLaserDevice device;
    CLaserLineBuffer pending;
    int model = -1;
    for (const LimitCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        if (c.model != model)
        {
            peer.StopAnswering();
            device.Close();
            // The Nikon's switch-on and each shot's acknowledgement; the metric answer of the
            // semicolon model's units exchange.
            if (c.model == 6)
                peer.Answer({{".U\r", "=U0\r"}});
            ASSERT_TRUE(device.Open(c.model, 9600, kPort, false, L""));
            device.m_SerialPort.SetReadTimeout(200);
            model = c.model;
            pending.Clear();
        }
        // The refusal names the value; any other refusal (or a second one) would stay unanswered.
        int said = 0;
        CTestDriver::OnText(
            c.said ? c.said : L"The laser sent",
            [&](CWnd* box)
            {
                ++said;
                CTestDriver::PressButton(box, IDOK);
            },
            0);
        peer.Send(c.line);
        CLaserShot shot;
        const bool read = device.ReadMeasurement(pending, shot, nullptr);
        EXPECT_TRUE(pending.IsEmpty()) << "the line was read whole";
        EXPECT_FALSE(read && shot.m_DistanceValid) << "a shot to log";
        EXPECT_EQ(said, c.said ? 1 : 0);
        if (c.model != 8) // the Haglof's own box of each line is left to the armed driver
        {
            EXPECT_TRUE(CTestDriver::Unanswered().empty());
        }
        CTestDriver::Reset();
        CTestDriver::Arm();
        peer.Take(0);
    }
    peer.StopAnswering();
    device.Close();
    CTestDriver::Reset();
}

// The check itself, for values only a computation can give (a NaN, an infinity) and at the edges.
TEST(LaserLimits, TheCheckNamesTheValueAndTakesTheEdges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double halfPi = 1.5707963267948966, deg = halfPi / 90.0;
    struct
    {
        double distance, azimuthDegrees, inclinationDegrees;
        bool within;
        const wchar_t* said;
    } cases[] = {
        {10.0, 0.0, -90.0, true, L""},
        {10.0, 360.0, 90.0, true, L""},
        {0.001, 359.99, 0.0, true, L""},
        {nan, 10.0, 0.0, false, L"nan m"},
        {inf, 10.0, 0.0, false, L"a distance of inf m"},
        {10.0, nan, 0.0, false, L"nan degrees"},
        {10.0, 10.0, nan, false, L"nan degrees"},
        {10.0, 360.01, 0.0, false, L"an azimuth of 360.01 degrees"},
        {10.0, 10.0, 90.01, false, L"an inclination of 90.01 degrees"},
    };
    for (const auto& c : cases)
    {
        CLaserShot shot;
        shot.m_Distance = c.distance;
        shot.m_Azimuth = halfPi - c.azimuthDegrees * deg;
        shot.m_Inclination = c.inclinationDegrees * deg;
        shot.m_DistanceValid = shot.m_AzimuthValid = shot.m_InclinationValid = true;
        CString said;
        EXPECT_EQ(CLaserDevice::ShotWithinLimits(shot, said), c.within) << c.distance;
        EXPECT_NE(std::wstring(said.GetString()).find(c.said), std::wstring::npos) << said.GetString();
        // A value the line did not give is not looked at.
        shot.m_DistanceValid = shot.m_AzimuthValid = shot.m_InclinationValid = false;
        EXPECT_TRUE(CLaserDevice::ShotWithinLimits(shot, said));
    }
}
