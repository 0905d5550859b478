// The nine instrument protocols over a pseudo-terminal: hand-made byte streams split into bursts
// at awkward places, the measurements they give, and what the program sends back.
#include "devices/LaserDevice.h"
#include "devices/LaserModels.h"

#include "PtyPeer.h"

#include "core/ModemLines.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace devtest;

namespace
{
constexpr int kPort = 42;
constexpr double kProtocolFoot = 1200.0 / 3937.0;
constexpr double kProtocolDeg = std::numbers::pi / 180.0;

struct Expect
{
    bool accepted = false;
    double distance = 0, azimuth = 0, inclination = 0;
    bool distanceValid = false, azimuthValid = false, inclinationValid = false;
};

struct ProtocolCase
{
    const char* name;
    int model;
    std::vector<std::string> bursts; // the last burst completes the line
    Expect expect;
};

class LaserProtocol : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_peer.Ok()); }
    void TearDown() override
    {
        m_peer.StopAnswering();
        m_device.Close();
    }
    void OpenModel(int model)
    {
        ASSERT_TRUE(m_device.Open(model, 9600, kPort, false, L""));
        m_device.m_SerialPort.SetReadTimeout(200);
    }
    // Feeds the bursts one read at a time; whether one of the reads parsed a line.
    bool Feed(const std::vector<std::string>& bursts, CLaserShot& shot)
    {
        bool result = false;
        for (size_t i = 0; i < bursts.size(); ++i)
        {
            m_peer.Send(bursts[i]);
            const bool parsed = m_device.ReadMeasurement(m_pending, shot, nullptr);
            const bool lineEnds = bursts[i].find('\r') != std::string::npos;
            if (!lineEnds)
            {
                EXPECT_FALSE(parsed) << "burst " << i << " gave a line before its carriage return";
            }
            result = result || parsed;
        }
        return result;
    }
    void Check(const ProtocolCase& c, const CLaserShot& shot, bool result)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(result, c.expect.accepted);
        if (!c.expect.accepted)
            return;
        EXPECT_EQ(static_cast<bool>(shot.m_DistanceValid), c.expect.distanceValid);
        EXPECT_EQ(static_cast<bool>(shot.m_AzimuthValid), c.expect.azimuthValid);
        EXPECT_EQ(static_cast<bool>(shot.m_InclinationValid), c.expect.inclinationValid);
        if (c.expect.distanceValid)
        {
            EXPECT_NEAR(shot.m_Distance, c.expect.distance, 1e-12);
        }
        if (c.expect.azimuthValid)
        {
            EXPECT_NEAR(shot.m_Azimuth, c.expect.azimuth, 1e-12);
        }
        if (c.expect.inclinationValid)
        {
            EXPECT_NEAR(shot.m_Inclination, c.expect.inclination, 1e-12);
        }
    }

    PtyPeer m_peer{kPort};
    CLaserDevice m_device;
    CLaserLineBuffer m_pending;
};
} // namespace

TEST(LaserShotTest, NewShotAndHorizontalDistance)
{
    CLaserShot shot;
    EXPECT_EQ(shot.m_Distance, 0.0);
    EXPECT_EQ(shot.m_Inclination, 0.0);
    EXPECT_DOUBLE_EQ(shot.m_Azimuth, std::numbers::pi / 2);
    EXPECT_FALSE(shot.m_DistanceValid || shot.m_AzimuthValid || shot.m_InclinationValid);
    shot.m_Distance = 10;
    shot.m_Inclination = std::numbers::pi / 3;
    EXPECT_NEAR(shot.GetHorizontalDistance(), 5.0, 1e-12);
}

TEST_F(LaserProtocol, SilentModelsParseTheirLinesAcrossBursts)
{
    const ProtocolCase cases[] = {
        {"LTI worked line, CR LF split",
         0,
         {"$PLTIT,HV,30.0,M,9", "0.0,D,5.0,D,30.6,M\r", "\n"},
         {true, 30.6, 0.0, 5 * kProtocolDeg, true, true, true}},
        {"LTI leading LF, feet",
         0,
         {"\n$PLTIT,HV,30.0,M,90.0,D,5.0,D,30.6,F\r\n"},
         {true, 30.6 * kProtocolFoot, 0.0, 5 * kProtocolDeg, true, true, true}},
        {"LTI gons",
         0,
         {"$PLTIC3,HV,30.0,M,100.0,G,10.0,G,30.6,M*4A\r"},
         {true, 30.6, 0.0, 9 * kProtocolDeg, true, true, true}},
        {"LTI empty azimuth",
         0,
         {"$PLTIT,HV,30.0,M,,D,5.0,D,30.6,M\r"},
         {true, 30.6, 0.0, 5 * kProtocolDeg, true, false, true}},
        {"LTI wrong header",
         0,
         {"$PLTIX,HV,30.0,M,90.0,D,5.0,D,30.6,M\r"},
         {false, 0, 0, 0, false, false, false}},
        {"LTI missing units",
         0,
         {"$PLTIT,HV,30.0,M,90.0,D,5.0,D,30.6\r"},
         {false, 0, 0, 0, false, false, false}},
        // Numbers the fields may carry in the general form: a leading blank, an exponent marked e,
        // E or d, a bare point, more digits than a double holds; text after a number is ignored.
        {"LTI general number forms",
         0,
         {"$PLTIT,HV,30.0,M, 9E1,D,.5e1,D,3.06d1,M\r"},
         {true, 30.6, 0.0, 5 * kProtocolDeg, true, true, true}},
        {"LTI long mantissa and trailing text",
         0,
         {"$PLTIT,HV,30.0,M,90.0x,D,5.0.1,D,30.60000000000000001,M\r"},
         {true, 30.6, 0.0, 5 * kProtocolDeg, true, true, true}},
        {"Laser Locator",
         2,
         {"d00123", "4e000500a015708\r\n"},
         {true, 12.34, std::numbers::pi / 2 - 1.5708, 0.05, true, true, true}},
        {"Laser Locator no letters", 2, {"xyz\r"}, {true, 0, 0, 0, false, false, false}},
        {"Laser Locator distance letter without a number",
         2,
         {"d  1234e000500\r"},
         {true, 0, 0, 0.05, false, false, true}},
        {"LaserCraft lower-case feet",
         3,
         {"$PLCI,100.0,f,90.0,D,X,95.0,D\r"},
         {true, 100 * kProtocolFoot, 0.0, 5 * kProtocolDeg, true, true, true}},
        {"LaserCraft gons either case",
         3,
         {"$PLCI,10.0,M,100.0,g,X,", "95.0,G\r"},
         {true, 10.0, 0.0, std::numbers::pi / 2 - (180 - 95 * 0.9) * kProtocolDeg, true, true, true}},
        {"LaserCraft no inclination",
         3,
         {"$PLCI,10.0,M,45.0,D,X,,D\r"},
         {true, 10.0, std::numbers::pi / 4, 0, true, true, false}},
        {"Laser Atlanta lower-case f is metres",
         4,
         {"$LA1KA,100.0,f,90.0,D,X,95.0,D\r"},
         {true, 100.0, 0.0, 5 * kProtocolDeg, true, true, true}},
        {"Laser Atlanta upper-case F is feet",
         4,
         {"$LA1KA,100.0,F,90.0,D,X,95.0,D\r"},
         {true, 100 * kProtocolFoot, 0.0, 5 * kProtocolDeg, true, true, true}},
        {"Laser Atlanta wrong header",
         4,
         {"$PLCI,100.0,F,90.0,D,X,95.0,D\r"},
         {false, 0, 0, 0, false, false, false}},
        {"MDL",
         7,
         {"$PMDLA,HV,1,2,90.0,D,5.0,D,30.6,M\r"},
         {true, 30.6, 0.0, 5 * kProtocolDeg, true, true, true}},
        {"MDL feet and gons",
         7,
         {"$PMDLA,HV,1,2,100.0,G,10.0,G,30.6,F\r"},
         {true, 30.6 * kProtocolFoot, 0.0, 9 * kProtocolDeg, true, true, true}},
        {"MDL bad distance", 7, {"$PMDLA,HV,1,2,90.0,D,5.0,D,x,M\r"}, {false, 0, 0, 0, false, false, false}},
        {"MDL empty skipped fields, signed exponent",
         7,
         {"$PMDLA,HV,,,+9.0e1,D,5,D,30.6,M\r"},
         {true, 30.6, 0.0, 5 * kProtocolDeg, true, true, true}},
    };
    int model = -1;
    for (const ProtocolCase& c : cases)
    {
        if (c.model != model)
        {
            m_device.Close();
            OpenModel(c.model);
            model = c.model;
            m_pending.Clear();
        }
        CLaserShot shot;
        const bool result = Feed(c.bursts, shot);
        Check(c, shot, result);
        // The trailing line feed of a split CR LF, when it came alone, leaves nothing behind.
        if (c.bursts.back() == "\n")
        {
            EXPECT_TRUE(m_pending.IsEmpty());
        }
    }
    EXPECT_TRUE(m_peer.Take().empty()) << "these models send nothing";
}

// Model 8 shows each received line in a plain message box first (the box of the thread that opened
// the device) and reads it once the box is closed.
TEST_F(LaserProtocol, ModelEightShowsEachLineBeforeReadingIt)
{
    const struct
    {
        ProtocolCase line;
        const wchar_t* shown;
    } cases[] = {
        {{"Haglof",
          8,
          {"4,123,", "5,50\r"},
          {true, static_cast<double>(123.0f / 10.0f), 0, 5.0 / 400.0 * 2 * std::numbers::pi, true, false,
           true}},
         L"4,123,5,50"},
        // ", " gives an empty field between the two delimiters: code 4 finds no value there and the
        // 7 after it is read as a code, not as the distance.
        {{"Haglof empty value field",
          8,
          {"4, 7,5,20\r"},
          {true, 0, 0, std::numbers::pi / 100, false, false, true}},
         L"4, 7,5,20"},
        // A value beyond 32 bits is no value; ten digits within them are.
        {{"Haglof overflowing value",
          8,
          {"4,12345678901,4,1000000000\r"},
          {true, 1e8, 0, 0, true, false, false}},
         L"4,12345678901,4,1000000000"},
        // A code read as the value of nothing: 9 is no code of a value, 1 is read as a code.
        {{"Haglof unknown code", 8, {"9,1,4,100\r\n"}, {true, 10.0, 0, 0, true, false, false}}, L"9,1,4,100"},
    };
    CTestDriver::Reset();
    CTestDriver::Arm();
    OpenModel(8);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line.name);
        std::vector<CString> boxes;
        CTestDriver::OnText(c.shown,
                            [&](CWnd* box)
                            {
                                CString caption;
                                box->GetWindowText(caption);
                                boxes.push_back(caption);
                                EXPECT_NE(box->GetDlgItem(IDOK), nullptr);
                                EXPECT_EQ(box->GetDlgItem(IDCANCEL), nullptr) << "only an OK button";
                                CTestDriver::PressButton(box, IDOK);
                            });
        CLaserShot shot;
        const bool result = Feed(c.line.bursts, shot);
        EXPECT_EQ(boxes.size(), 1u) << "one box per line, shown before the line is read";
        Check(c.line, shot, result);
    }
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    CTestDriver::Reset();
}

TEST_F(LaserProtocol, EveryLineOfABurstGivesItsShot)
{
    OpenModel(0);
    const std::string first = "$PLTIT,HV,30.0,M,90.0,D,5.0,D,30.6,M\r\n";
    const std::string second = "$PLTIT,HV,20.0,M,180.0,D,-2.0,D,20.1,M\r\n";
    const std::string third = "$PLTIC3,HV,10.0,M,0.0,D,1.0,D,10.2,M\r\n";
    auto expectShot = [&](double distance, double azimuth, double inclination)
    {
        CLaserShot shot;
        ASSERT_TRUE(m_device.ReadMeasurement(m_pending, shot, nullptr));
        EXPECT_NEAR(shot.m_Distance, distance, 1e-12);
        EXPECT_NEAR(shot.m_Azimuth, azimuth, 1e-12);
        EXPECT_NEAR(shot.m_Inclination, inclination, 1e-12);
    };
    // Two complete lines in one read: the second is measured from the carry-over text.
    m_peer.Send(first + second);
    expectShot(30.6, 0.0, 5 * kProtocolDeg);
    expectShot(20.1, std::numbers::pi / 2 - std::numbers::pi, -2 * kProtocolDeg);
    EXPECT_TRUE(m_pending.IsEmpty());

    // A read that ends inside the next line keeps its start for the read that completes it.
    m_peer.Send(first + third.substr(0, 12));
    expectShot(30.6, 0.0, 5 * kProtocolDeg);
    EXPECT_EQ(m_pending.Pending(), third.substr(0, 12));
    m_peer.Send(third.substr(12));
    expectShot(10.2, std::numbers::pi / 2, 1 * kProtocolDeg);
    EXPECT_TRUE(m_pending.IsEmpty());

    // Nothing left and nothing sent: no shot.
    CLaserShot none;
    EXPECT_FALSE(m_device.ReadMeasurement(m_pending, none, nullptr));
}

// Each line is a shot of its own: what an earlier line measured (or what the caller's record held)
// never stands for a value the line does not carry.
TEST_F(LaserProtocol, ModelEightGivesEveryLineAFreshShot)
{
    // The armed driver closes each line's message box at once (and records it).
    CTestDriver::Reset();
    CTestDriver::Arm();
    OpenModel(8);
    CLaserShot shot;
    shot.m_AzimuthValid = true;
    shot.m_InclinationValid = true;
    shot.m_Inclination = 0.25;
    ASSERT_TRUE(Feed({"5,20\r"}, shot));
    EXPECT_FALSE(shot.m_DistanceValid);
    EXPECT_FALSE(shot.m_AzimuthValid) << "never measured by this model";
    EXPECT_TRUE(shot.m_InclinationValid);
    EXPECT_DOUBLE_EQ(shot.m_Inclination, 2.0 / 400.0 * 2 * std::numbers::pi);
    // A distance alone: the earlier line's inclination is not this shot's.
    ASSERT_TRUE(Feed({"9,1,4,100\r"}, shot));
    EXPECT_EQ(shot.m_Distance, 10.0);
    EXPECT_TRUE(shot.m_DistanceValid);
    EXPECT_FALSE(shot.m_InclinationValid);
    EXPECT_EQ(shot.m_Inclination, 0.0);
    // A line with no code 4 measures no distance, whatever came before.
    ASSERT_TRUE(Feed({"7 x 9\r"}, shot));
    EXPECT_FALSE(shot.m_DistanceValid);
    EXPECT_EQ(shot.m_Distance, 0.0);
    EXPECT_EQ(CTestDriver::Unanswered().size(), 3u) << "one box for each line";
    CTestDriver::Reset();
}

TEST_F(LaserProtocol, LongLinesWithoutCarriageReturnAreDropped)
{
    OpenModel(0);
    CLaserShot shot;
    EXPECT_FALSE(Feed({std::string(161, 'x')}, shot));
    EXPECT_TRUE(m_pending.IsEmpty());
    EXPECT_TRUE(Feed({"$PLTIT,HV,30.0,M,90.0,D,5.0,D,30.6,M\r"}, shot));
    EXPECT_FALSE(Feed({std::string(150, 'x')}, shot));
    EXPECT_EQ(m_pending.Size(), 150u) << "160 or fewer are kept";
}

TEST_F(LaserProtocol, GsiOpensSevenEvenAndAcknowledgesEveryLine)
{
    OpenModel(1);
    DCB dcb{};
    ASSERT_TRUE(GetCommState(m_device.m_SerialPort.GetHandle(), &dcb));
    EXPECT_EQ(dcb.ByteSize, 7);
    EXPECT_EQ(dcb.Parity, EVENPARITY);
    EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
    const ProtocolCase cases[] = {
        {"metres, degrees",
         1,
         {"31..00+00012345 22...3+09000000 ", "21...3+04500000\r\n"},
         {true, 12.345, std::numbers::pi / 4, 0.0, true, true, true}},
        {"feet, gons",
         1,
         {"\n31..01+00012345 22...2+10000000\r"},
         {true, 3.7627635255270517, 0, 0.0, true, false, true}},
        {"no words", 1, {"hello\r"}, {true, 0, 0, 0, false, false, false}},
        {"a decimal point ends the number",
         1,
         {"31..00+0012.345\r"},
         {true, 0.012, 0, 0, true, false, false}},
    };
    for (const ProtocolCase& c : cases)
    {
        CLaserShot shot;
        shot.m_AzimuthValid = shot.m_DistanceValid = shot.m_InclinationValid = true;
        Check(c, shot, Feed(c.bursts, shot));
        EXPECT_EQ(m_peer.TakeAtLeast(3), std::string("?\n\r")) << c.name;
    }
}

TEST_F(LaserProtocol, NikonFramesCommandsAndAcknowledgements)
{
    const std::string dsx = "\x01\x43\x54\x02$DSX\x03\x4F\x04\r\n";
    const std::string dof = "\x01\x43\x54\x02$DOF\x03\x39\x04\r\n";
    const std::string ack = "\x01\x43\x54\x02\x06\x03\x42\x04\r\n";
    EXPECT_EQ(CLaserDevice::CommandCheck("$DSX"), 0x4F);
    EXPECT_EQ(CLaserDevice::CommandCheck("$DOF"), 0x39);
    EXPECT_EQ(CLaserDevice::CommandCheck("\x06"), 0x42);

    m_peer.Answer({{dsx, "OK\r\n"}, {dof, "OK\r\n"}});
    const auto start = Clock::now();
    OpenModel(5);
    EXPECT_LT(MsSince(start), 1000 + 2000) << "the switch-on wait is bounded";
    // The reply ended the wait: the read that brought it was the last, no empty read came after.
    EXPECT_EQ(m_device.m_SerialPort.GetLastReadTime(), m_device.m_SerialPort.GetLastDataTime())
        << "the switch-on reply ended the wait";
    const ProtocolCase c = {
        "Nikon",
        5,
        {"SD:000123450,HA:00900", "0000,VA:004530000\r\n"},
        {true, 12.345, 0.0, std::numbers::pi / 2 - 45.5 * kProtocolDeg, true, true, true}};
    CLaserShot shot;
    Check(c, shot, Feed(c.bursts, shot));
    EXPECT_TRUE(m_device.Close());
    m_peer.StopAnswering();
    EXPECT_EQ(m_peer.Take(0), dsx + ack + dof);
}

TEST_F(LaserProtocol, NikonWithoutDistanceStillFindsAngles)
{
    OpenModel(5); // no reply: the switch-on wait ends after a second
    m_peer.Take();
    CLaserShot shot;
    // No "SD": "HA" is searched from position 8, so an "HA" before it is not found.
    ASSERT_TRUE(Feed({"HA:009000000xxxxxx,HA:018000000,VA:009000000\r"}, shot));
    EXPECT_TRUE(shot.m_AzimuthValid);
    EXPECT_NEAR(shot.m_Azimuth, std::numbers::pi / 2 - std::numbers::pi, 1e-12);
    EXPECT_TRUE(shot.m_InclinationValid);
    EXPECT_NEAR(shot.m_Inclination, 0.0, 1e-12);
    EXPECT_FALSE(shot.m_DistanceValid);

    // Digits where the distance field would stand are no distance without its "SD".
    shot.m_DistanceValid = true;
    ASSERT_TRUE(Feed({"HA 001200000 VA 008500000\r"}, shot));
    EXPECT_FALSE(shot.m_DistanceValid);
    EXPECT_FALSE(shot.m_AzimuthValid) << "the HA before position 8 is not searched";
    EXPECT_TRUE(shot.m_InclinationValid);
    EXPECT_NEAR(shot.m_Inclination, 5 * kProtocolDeg, 1e-12);
}

TEST_F(LaserProtocol, SemicolonModelAsksForUnitsEveryLine)
{
    OpenModel(6);
    m_peer.Answer({{".U\r", "=U0\r"}});
    CLaserShot shot;
    shot.m_AzimuthValid = true;
    const auto start = Clock::now();
    ASSERT_TRUE(Feed({"D12.5;", "I3.0\r"}, shot));
    EXPECT_GE(MsSince(start), 1500) << "five commands with their pauses";
    EXPECT_DOUBLE_EQ(shot.m_Distance, 12.5);
    EXPECT_NEAR(shot.m_Inclination, 3 * kProtocolDeg, 1e-12);
    EXPECT_TRUE(shot.m_DistanceValid && shot.m_InclinationValid);
    EXPECT_FALSE(shot.m_AzimuthValid);
    m_peer.StopAnswering();
    EXPECT_EQ(m_peer.Take(0), std::string("\x10.U\rF17\rW\rQ\r"));

    // A units reply other than exactly "=U0\r" means feet.
    m_peer.Answer({{".U\r", "=U0\r\n"}});
    ASSERT_TRUE(Feed({"D12.5;I3.0\r"}, shot));
    EXPECT_NEAR(shot.m_Distance, 12.5 * kProtocolFoot, 1e-12);
    EXPECT_FALSE(Feed({"D12.5\r"}, shot)) << "a missing field rejects the line";
}

TEST_F(LaserProtocol, RtsPulseOnlyForModelZero)
{
    OpenModel(3);
    ClearModemLineRequests();
    m_device.PulseRts();
    EXPECT_TRUE(m_device.RaiseRts());
    EXPECT_TRUE(GetModemLineRequests(m_device.m_SerialPort.GetHandle()).empty());
    m_device.Close();
    OpenModel(0);
    const termios t = m_peer.SlaveSettings();
    EXPECT_FALSE(t.c_cflag & PARENB);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    ClearModemLineRequests();
    const auto start = Clock::now();
    m_device.PulseRts();
    EXPECT_GE(MsSince(start), 195);
    EXPECT_TRUE(m_device.RaiseRts());
    EXPECT_EQ(GetModemLineRequests(m_device.m_SerialPort.GetHandle()),
              (std::vector<DWORD>{CLRRTS, SETRTS, SETRTS}));
    EXPECT_TRUE(CLaserDevice::SupportsIntervalLogging(0));
    EXPECT_FALSE(CLaserDevice::SupportsIntervalLogging(3));
}

TEST_F(LaserProtocol, UnknownModelDropsLines)
{
    ASSERT_TRUE(m_device.Open(12, 4800, kPort, false, L""));
    m_device.m_SerialPort.SetReadTimeout(100);
    CLaserShot shot;
    EXPECT_FALSE(Feed({"$PLTIT,HV,30.0,M,90.0,D,5.0,D,30.6,M\r"}, shot));
    EXPECT_TRUE(m_pending.IsEmpty());
}
