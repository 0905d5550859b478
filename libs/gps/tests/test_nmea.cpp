// Recognition, checksum and dispatch of NMEA sentences, and what their processors put into the
// fix record and post to the main window.
#include "SentenceFixture.h"
#include "gps/GPSFields.h"

#include <cmath>
#include <set>
#include <string>
#include <type_traits>

using namespace gpstest;

namespace
{
constexpr double kDeg = M_PI / 180.0;
const std::string kGga = "GPGGA,123519,4807.038,S,01131.000,W,1,08,0.9,545.4,M,46.9,M,,";
} // namespace

TEST_F(SentenceTest, RecognitionAndChecksum)
{
    std::string lower = Nmea(kGga);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    lower.replace(0, kGga.size() + 1, "$" + kGga); // lower-case checksum digits only
    std::string fiveDigits = Nmea(kGga);
    fiveDigits.insert(fiveDigits.find('*') + 1, "00"); // "*00hh" + extra digit below
    fiveDigits.insert(fiveDigits.find('\r'), "7");

    const struct
    {
        std::string text;
        int type;
        int counted;
        int bad;
    } cases[] = {
        {Nmea(kGga), GPS_STRING_GGA, 1, 0},
        {lower, GPS_STRING_GGA, 1, 0},
        {"$" + kGga + "*00\r\n", GPS_STRING_UNKNOWN, 1, 1},
        {"$" + kGga + "\r\n", GPS_STRING_UNKNOWN, 1, 1}, // no checksum
        {Nmea("GNGGA,1,2"), GPS_STRING_GGA, 1, 0},
        {Nmea("GPGSAX,A,3"), GPS_STRING_GSA, 1, 0}, // prefix match
        {Nmea("INGGA,1"), GPS_STRING_INGGA, 1, 0},
        {"PEM:10 SAV:Y\r\n", GPS_STRING_PEM, 1, 0}, // no checksum needed
        {"$PASHR,POS,1\r\n", GPS_STRING_PASHR, 1, 0},
        {Nmea("GPTXT,01,01,02,hello"), GPS_STRING_UNKNOWN, 0, 0},
        {"\xAA\x44\x12\x1C", GPS_STRING_OEMBIN, 0, 0},
        {"", GPS_STRING_UNKNOWN, 0, 0},
    };
    for (const auto& c : cases)
    {
        COtherGps r;
        const int type = r.GetGPSStringType(CString(c.text.c_str(), static_cast<int>(c.text.size())));
        EXPECT_EQ(type, c.type) << c.text;
        EXPECT_EQ(r.m_nSentences, c.counted) << c.text;
        EXPECT_EQ(r.m_nBadChecksums, c.bad) << c.text;
    }
    // A five-digit checksum is read from its first four digits: "*00hh7" holds the value hh.
    COtherGps r;
    EXPECT_EQ(r.GetGPSStringType(CString(fiveDigits.c_str())), GPS_STRING_GGA) << fiveDigits;
}

TEST_F(SentenceTest, GgaFillsThePositionAndPosts)
{
    m_Receiver.SetupReceiver(0, 1, 1.5, L"", true);
    ASSERT_TRUE(Feed(Nmea(kGga)));
    ASSERT_EQ(Posted().size(), 1u);
    const CGPSData& d = Posted()[0];
    EXPECT_NEAR(d.m_dLatitude / kDeg, -(48 + 7.038 / 60), 1e-12);
    EXPECT_NEAR(d.m_dLongitude / kDeg, -(11 + 31.0 / 60), 1e-12);
    EXPECT_EQ(d.m_nQuality, UDF_SIGNAL_GPS);
    EXPECT_EQ(d.m_nSatsUsed, 8);
    EXPECT_EQ(d.m_nSatsInView, 8); // never below the satellites used
    EXPECT_DOUBLE_EQ(d.m_dHDOP, 0.9);
    EXPECT_TRUE(d.m_bHDOPValid);
    EXPECT_DOUBLE_EQ(d.m_dTimeOfDay, 12 * 3600 + 35 * 60 + 19);
    EXPECT_NEAR(d.m_dAltitude, 545.4 - 1.5 + 46.9, 1e-9);
    EXPECT_TRUE(d.m_bNewPosition);
    // The post cleared the shared record's new-data flags.
    EXPECT_FALSE(Shared().m_bNewPosition);

    m_Receiver.SetupReceiver(0, 2, 0.0, L"", true);
    Feed(Nmea(kGga));
    EXPECT_NEAR(Posted().back().m_dAltitude, 545.4 - 46.9, 1e-9);
    // Lower-case hemisphere letters count as the negative hemisphere.
    Feed(Nmea("GPGGA,123519,4807.038,n,01131.000,e,1,08,0.9,545.4,M,46.9,M,,"));
    EXPECT_LT(Posted().back().m_dLatitude, 0);
    EXPECT_LT(Posted().back().m_dLongitude, 0);
}

TEST_F(SentenceTest, GgaQualityMapping)
{
    const struct
    {
        int fix, sats, quality;
    } cases[] = {{0, 8, 0}, {1, 8, 1}, {2, 8, 2}, {2, 3, 0}, {3, 8, 1}, {4, 8, 6},
                 {5, 8, 7}, {6, 8, 3}, {7, 8, 4}, {8, 8, 1}, {9, 8, 9}};
    for (const auto& c : cases)
    {
        char body[128];
        std::snprintf(body, sizeof(body), "GPGGA,000001,0000.000,N,00000.000,E,%d,%02d,1.0,10.0,M,0.0,M,,",
                      c.fix, c.sats);
        Feed(Nmea(body));
        ASSERT_FALSE(Posted().empty());
        EXPECT_EQ(Posted().back().m_nQuality, c.quality) << c.fix << " " << c.sats;
    }
}

TEST_F(SentenceTest, GgaUnitsAndUnreadableFields)
{
    // An altitude in feet abandons the sentence: nothing is posted.
    EXPECT_FALSE(Feed(Nmea("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,F,46.9,M,,")));
    EXPECT_TRUE(Posted().empty());
    // Nor does the next sentence post it as a fix: after a whole GGA, one cut short after its
    // height (in feet) leaves an epoch without a fix, with none of its fields.
    ASSERT_TRUE(Feed(Nmea("GPGGA,123520,4807.038,N,01131.000,E,1,08,0.9,100.0,M,46.9,M,,")));
    ASSERT_EQ(Posted().size(), 1u);
    EXPECT_FALSE(Feed(Nmea("GPGGA,123521,4807.100,N,01131.100,E,2,09,0.8,1545.4,F,46.9,M,,")));
    Feed(Nmea("GPVTG,45.0,T,,M,0.2,N,0.5,K"));
    ASSERT_EQ(Posted().size(), 2u);
    EXPECT_EQ(Posted()[1].m_nQuality, 0);
    EXPECT_NEAR(Posted()[1].m_dAltitude, 100.0, 1e-9);
    EXPECT_EQ(Posted()[1].m_dLatitude, Posted()[0].m_dLatitude);
    Posted().clear();
    // A position that cannot be read leaves a pending epoch of quality 0 for the next post.
    EXPECT_FALSE(Feed(Nmea("GPGGA,123519,,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")));
    EXPECT_TRUE(Shared().m_bNewPosition);
    EXPECT_EQ(Shared().m_nQuality, 0);
    Feed(Nmea("GPGSA,A,3,03,06,15,,,,,,,,,,1.6,0.9,1.3"));
    ASSERT_EQ(Posted().size(), 1u);
    EXPECT_EQ(Posted()[0].m_nQuality, 0);
    // A separation in feet only skips the geoid correction.
    m_Receiver.SetupReceiver(0, 1, 0.0, L"", true);
    EXPECT_TRUE(Feed(Nmea("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,F,,")));
    EXPECT_NEAR(Posted().back().m_dAltitude, 545.4, 1e-9);
    EXPECT_EQ(Posted().back().m_nQuality, UDF_SIGNAL_GPS);
    // A receiver without a fix leaves its fields empty.
    EXPECT_FALSE(Feed(Nmea("GPGGA,,,,,,0,00,,,M,,M,,")));
}

// Optional fields left empty (a 2D fix without height, a receiver at rest without a course, a
// satellite not yet placed) leave the rest of the sentence in use.
TEST_F(SentenceTest, EmptyOptionalFieldsKeepTheRestOfTheSentence)
{
    m_Receiver.SetupReceiver(0, 1, 1.5, L"", true);
    const double lat = 48 + 7.038 / 60, lon = 11 + 31.0 / 60;
    const struct
    {
        const char* body;
        bool fix;
        double altitude;
        int sats;
        bool hdopValid;
    } ggas[] = {
        // Height and separation empty, units kept: a fix of unknown height (0, no antenna height).
        {"GPGGA,123519,4807.038,N,01131.000,E,1,05,2.1,,M,,M,,", true, 0.0, 5, true},
        // Height and its unit empty.
        {"GPGGA,123520,4807.038,N,01131.000,E,1,05,2.1,,,,,,", true, 0.0, 5, true},
        // Satellites empty: the previous count stays, no minimum-satellite test.
        {"GPGGA,123521,4807.038,N,01131.000,E,2,,0.9,545.4,M,46.9,M,,", true, 545.4 - 1.5 + 46.9, 5, true},
        // HDOP empty: not valid.
        {"GPGGA,123522,4807.038,N,01131.000,E,1,08,,545.4,M,46.9,M,,", true, 545.4 - 1.5 + 46.9, 8, false},
        // A height without its unit, or not a number, is still refused.
        {"GPGGA,123523,4807.038,N,01131.000,E,1,08,0.9,545.4,,46.9,M,,", false, 0, 0, false},
        {"GPGGA,123524,4807.038,N,01131.000,E,1,08,0.9,high,M,46.9,M,,", false, 0, 0, false},
        // Time or position empty is no fix.
        {"GPGGA,,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", false, 0, 0, false},
        {"GPGGA,123525,,N,01131.000,E,1,08,0.9,,M,,M,,", false, 0, 0, false},
    };
    for (const auto& c : ggas)
    {
        SCOPED_TRACE(c.body);
        Posted().clear();
        EXPECT_EQ(Feed(Nmea(c.body)), c.fix);
        if (!c.fix)
        {
            EXPECT_TRUE(Posted().empty());
            EXPECT_EQ(Shared().m_nQuality, 0);
            continue;
        }
        ASSERT_EQ(Posted().size(), 1u);
        const CGPSData& d = Posted()[0];
        EXPECT_NEAR(d.m_dLatitude / kDeg, lat, 1e-12);
        EXPECT_NEAR(d.m_dLongitude / kDeg, lon, 1e-12);
        EXPECT_NE(d.m_nQuality, 0);
        EXPECT_NEAR(d.m_dAltitude, c.altitude, 1e-9);
        EXPECT_EQ(d.m_nSatsUsed, c.sats);
        EXPECT_EQ(d.m_bHDOPValid, c.hdopValid);
    }

    // A dead-reckoning GGA may leave the height and its unit empty: the previous height stays.
    Posted().clear();
    ASSERT_TRUE(Feed(Nmea("INGGA,194124,4807.038,N,01131.000,E,1,02,,12.5,M,,M,,")));
    ASSERT_TRUE(Feed(Nmea("INGGA,194125,4807.040,N,01131.000,E,1,02,,,,,,,")));
    ASSERT_EQ(Posted().size(), 2u);
    EXPECT_NEAR(Posted()[1].m_dAltitude, 12.5 - 1.5 + 0.0, 1e-9);

    // A receiver at rest leaves the course empty: the speed is read, the heading stays.
    Shared().m_dHeading = 1.0;
    Feed(Nmea("GPVTG,,T,,M,0.5,N,0.9,K"));
    EXPECT_EQ(Shared().m_dHeading, 1.0);
    EXPECT_NEAR(Shared().m_dSpeed, 0.9 / 3.6, 1e-12);
    EXPECT_TRUE(Shared().m_bNewMotion);

    // A satellite in view without a place yet is passed over; the satellites after it are read.
    Posted().clear();
    ASSERT_TRUE(Feed(Nmea("GPGSV,1,1,03,05,,,20,06,15,291,46,07,10,010,30")));
    std::set<int> inView;
    for (const auto& s : Posted().back().m_Satellites)
        if (s.m_bInView)
            inView.insert(s.m_nPRN);
    EXPECT_EQ(inView, (std::set<int>{6, 7}));
}

TEST_F(SentenceTest, SlowMotionIsPostedAsStandingStill)
{
    Feed(Nmea("GPVTG,45.0,T,,M,0.2,N,0.5,K"));
    EXPECT_TRUE(Posted().empty()); // nothing pending: the motion travels with the next position
    Feed(Nmea(kGga));
    ASSERT_EQ(Posted().size(), 1u);
    EXPECT_EQ(Posted()[0].m_dSpeed, 0.0);
    EXPECT_EQ(Posted()[0].m_dHeading, 0.0);
    EXPECT_NEAR(Shared().m_dSpeed, 0.5 / 3.6, 1e-12);
    EXPECT_NEAR(Shared().m_dHeading, 45 * kDeg, 1e-12);
}

TEST_F(SentenceTest, VtgHeadings)
{
    const struct
    {
        const char* course;
        double heading;
    } cases[] = {{"0.0", M_PI / 2}, {"90.0", 0.0}, {"180.0", 3 * M_PI / 2}, {"270.0", M_PI}};
    for (const auto& c : cases)
    {
        Feed(Nmea(std::string("GPVTG,") + c.course + ",T,,M,10.0,N,36.0,K"));
        EXPECT_NEAR(Shared().m_dHeading, c.heading, 1e-12) << c.course;
        EXPECT_NEAR(Shared().m_dSpeed, 10.0, 1e-12);
        EXPECT_TRUE(Shared().m_bNewMotion);
    }
    EXPECT_FALSE(CGPSReceiver::m_bComputeMotion);
    // A course that is not "T" is refused.
    Shared().m_dHeading = 1.0;
    Feed(Nmea("GPVTG,10.0,M,,M,10.0,N,36.0,K"));
    EXPECT_EQ(Shared().m_dHeading, 1.0);
}

TEST_F(SentenceTest, GsaAndGsvFillTheSatelliteTable)
{
    // GSA while nothing is pending posts nothing.
    EXPECT_FALSE(Feed(Nmea("GPGSA,A,3,03,06,15,,,,,,,,,,1.6,0.9,1.3")));
    EXPECT_TRUE(Posted().empty());
    EXPECT_DOUBLE_EQ(Shared().m_dPDOP, 1.6);
    EXPECT_DOUBLE_EQ(Shared().m_dVDOP, 1.3);
    // A complete cycle posts once, after its last message.
    EXPECT_FALSE(Feed(Nmea("GPGSV,3,1,12,03,50,135,40,06,15,291,46,15,59,069,51,22,30,169,49")));
    EXPECT_FALSE(Feed(Nmea("GPGSV,3,2,12,24,10,010,30,25,20,020,31,26,30,030,32,27,40,040,33")));
    EXPECT_TRUE(Feed(Nmea("GPGSV,3,3,12,28,10,010,,29,20,020,31,30,30,030,32,31,40,040,33")));
    ASSERT_EQ(Posted().size(), 1u);
    const CGPSData& d = Posted()[0];
    EXPECT_TRUE(d.m_bSatCycleDone);
    EXPECT_EQ(d.m_nSatsInView, 12);
    int inView = 0;
    for (const auto& s : d.m_Satellites)
        inView += s.m_bInView;
    EXPECT_EQ(inView, 12);
    EXPECT_NEAR(d.m_dAvgSNR, (40 + 46 + 51) / 3.0, 1e-12); // mean over the satellites used
    int idx = -1;
    for (int i = 0; i < 12; ++i)
        if (d.m_Satellites[i].m_nPRN == 6)
            idx = i;
    ASSERT_GE(idx, 0);
    EXPECT_TRUE(d.m_Satellites[idx].m_bUsed);
    EXPECT_NEAR(d.m_Satellites[idx].m_dElevation, 15 * kDeg, 1e-12);
    EXPECT_NEAR(d.m_Satellites[idx].m_dAzimuth, 291 * kDeg, 1e-12);

    // A cycle 1/3, 3/3 drops 3/3 and waits for a new 1/3.
    Feed(Nmea("GPGSV,3,1,12,03,50,135,40,06,15,291,46,15,59,069,51,22,30,169,49"));
    EXPECT_FALSE(Feed(Nmea("GPGSV,3,3,12,28,10,010,,29,20,020,31,30,30,030,32,31,40,040,33")));
    EXPECT_EQ(Posted().size(), 1u);

    // A GSA with all satellite fields empty clears every used flag and sets only the DOPs.
    Feed(Nmea("GPGSA,A,1,,,,,,,,,,,,,2.5,2.0,1.5"));
    for (const auto& s : Shared().m_Satellites)
        EXPECT_FALSE(s.m_bUsed);
    EXPECT_DOUBLE_EQ(Shared().m_dHDOP, 2.0);
}

TEST_F(SentenceTest, ThirteenthSatelliteTakesAnUnusedEntry)
{
    Feed(Nmea("GPGSV,4,1,13,01,10,010,11,02,10,010,12,03,10,010,13,04,10,010,14"));
    Feed(Nmea("GPGSV,4,2,13,05,10,010,15,06,10,010,16,07,10,010,17,08,10,010,18"));
    Feed(Nmea("GPGSV,4,3,13,09,10,010,19,10,10,010,20,11,10,010,21,12,10,010,22"));
    Feed(Nmea("GPGSV,4,4,13,13,10,010,23"));
    EXPECT_EQ(Shared().m_Satellites[0].m_nPRN, 13);
    EXPECT_EQ(Shared().m_Satellites[0].m_nSNR, 23);
    EXPECT_EQ(Shared().m_Satellites[1].m_nPRN, 2);
}

// A table full of the satellites of an earlier sky: the satellites of the new sky take the
// entries of those that have set, each its own, and all of them are in the table after the cycle.
TEST_F(SentenceTest, NewSkyTakesTheEntriesOfSatellitesThatHaveSet)
{
    Feed(Nmea("GPGSV,3,1,12,01,10,010,11,02,10,010,12,03,10,010,13,04,10,010,14"));
    Feed(Nmea("GPGSV,3,2,12,05,10,010,15,06,10,010,16,07,10,010,17,08,10,010,18"));
    Feed(Nmea("GPGSV,3,3,12,09,10,010,19,10,10,010,20,11,10,010,21,12,10,010,22"));
    // Satellites 1 and 2 are still there; 21 to 29 have risen.
    Feed(Nmea("GPGSV,3,1,11,01,20,100,31,02,20,100,32,21,30,120,41,22,30,120,42"));
    Feed(Nmea("GPGSV,3,2,11,23,30,120,43,24,30,120,44,25,30,120,45,26,30,120,46"));
    ASSERT_TRUE(Feed(Nmea("GPGSV,3,3,11,27,30,120,47,28,30,120,48,29,30,120,49")));
    std::set<int> inView;
    for (const auto& s : Posted().back().m_Satellites)
        if (s.m_bInView)
            inView.insert(s.m_nPRN);
    EXPECT_EQ(inView, (std::set<int>{1, 2, 21, 22, 23, 24, 25, 26, 27, 28, 29}));
}

TEST_F(SentenceTest, UnprocessedSentencesAndMonitoring)
{
    m_Receiver.MonitorNmea(true);
    EXPECT_FALSE(Feed(Nmea("GPGLL,4916.45,N,12311.12,W,225444,A")));
    EXPECT_TRUE(m_Receiver.HaveGotNmea(GPS_STRING_GLL));
    EXPECT_FALSE(m_Receiver.HaveGotNmea(GPS_STRING_GGA));
    EXPECT_FALSE(m_Receiver.HaveGotNmea(40));
    EXPECT_TRUE(Posted().empty());
    m_Receiver.MonitorNmea(false);
    EXPECT_FALSE(m_Receiver.HaveGotNmea(GPS_STRING_GLL));
    // A [COM2] prefix is dropped before recognition.
    EXPECT_TRUE(Feed("[COM2]" + Nmea(kGga)));
}

TEST_F(SentenceTest, InggaFromDeadReckoning)
{
    ASSERT_TRUE(Feed(Nmea("INGGA,194124,4807.038,N,01131.000,E,1,02,,12.5,M,,M,,")));
    const CGPSData& d = Posted().back();
    EXPECT_EQ(d.m_nQuality, UDF_SIGNAL_CALCULATED); // no minimum-satellite test
    EXPECT_FALSE(d.m_bHDOPValid);
    EXPECT_DOUBLE_EQ(d.m_dAltitude, 12.5);
}

TEST_F(SentenceTest, AlternateQualityTable)
{
    TempDeviceRoot root;
    const std::string content = "4,\"UDF_SIGNAL_RTK_FIXED\"\r\n1, UDF_SIGNAL_WAAS\r\n# comment\r\n"
                                "UDF_SIGNAL_GPS,GPS fix\r\n";
    const std::wstring folder = GpsProgramFolder().GetString();
    HANDLE h =
        CreateFileW((folder + L"GPSStatus").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(h);
    COtherGps r;
    r.SetupReceiver(0, 0, 0, L"", true);
    ASSERT_TRUE(r.Initialize());
    EXPECT_TRUE(r.m_bAlternateQuality);
    EXPECT_EQ(r.m_AlternateQuality.at(4), UDF_SIGNAL_RTK_FIXED);
    r.SetMinSatellites(4);
    CString gga(Nmea("GPGGA,000001,0000.000,N,00000.000,E,1,08,1.0,10.0,M,0.0,M,,").c_str());
    r.Parse(gga);
    EXPECT_EQ(Posted().back().m_nQuality, UDF_SIGNAL_WAAS);
}

// Number fields read in sequence from one sentence: plain decimals, which are converted while
// their end is found, and the other forms, which take the general conversion, leave the reader
// at the same next field and give the same values, for the received bytes and for wide text.
TEST(FieldReader, NumbersInSequence)
{
    const char* const text = "4807.038,-12.50,5.,.25,0042,-7,12.5, 8,+3,,-,.,1e3,2147483647,2147483648,"
                             "1234567890123456,-0*17\r\n";
    const auto check = [](const auto* s, int n)
    {
        using Ch = std::remove_cv_t<std::remove_pointer_t<decltype(s)>>;
        gpsfields::BasicReader<Ch> r(s, n, ',', '*');
        double d = 99;
        int i = 99;
        EXPECT_TRUE(r.Double(d));
        EXPECT_EQ(d, 4807.038);
        EXPECT_TRUE(r.Double(d));
        EXPECT_EQ(d, -12.5);
        EXPECT_TRUE(r.Double(d));
        EXPECT_EQ(d, 5.0);
        EXPECT_TRUE(r.Double(d));
        EXPECT_EQ(d, 0.25);
        EXPECT_TRUE(r.Int(i));
        EXPECT_EQ(i, 42);
        EXPECT_TRUE(r.Int(i));
        EXPECT_EQ(i, -7);
        EXPECT_TRUE(r.Int(i)); // trailing text after the digits is ignored
        EXPECT_EQ(i, 12);
        EXPECT_TRUE(r.Int(i));
        EXPECT_EQ(i, 8);
        EXPECT_TRUE(r.Int(i));
        EXPECT_EQ(i, 3);
        i = 99;
        d = 99;
        EXPECT_FALSE(r.Int(i));    // empty
        EXPECT_FALSE(r.Double(d)); // a sign alone
        EXPECT_FALSE(r.Double(d)); // a point alone
        EXPECT_EQ(i, 99);
        EXPECT_EQ(d, 99);
        EXPECT_TRUE(r.Double(d));
        EXPECT_EQ(d, 1000.0);
        EXPECT_TRUE(r.Int(i));
        EXPECT_EQ(i, 2147483647);
        EXPECT_FALSE(r.Int(i));   // beyond 32 bits
        EXPECT_TRUE(r.Double(d)); // sixteen digits
        EXPECT_EQ(d, 1234567890123456.0);
        EXPECT_TRUE(r.Double(d)); // ended by the checksum mark
        EXPECT_EQ(d, 0.0);
        EXPECT_TRUE(std::signbit(d));
        EXPECT_TRUE(r.Int(i)); // the last field, without its line end
        EXPECT_EQ(i, 17);
        EXPECT_FALSE(r.Skip());
    };
    const std::string bytes = text;
    check(bytes.c_str(), static_cast<int>(bytes.size()));
    const std::wstring wide(bytes.begin(), bytes.end());
    check(wide.c_str(), static_cast<int>(wide.size()));
}

TEST_F(SentenceTest, GgaTimeOutsideTheDayIsRefused)
{
    // Refused like any malformed field: no fix and, in the sanitizer build, no report of an
    // out-of-range conversion.
    const char* const times[] = {
        "1e20", "1234567890123456789012345678901234567890", "240000", "126000", "123561.5", "-000001", "nan",
        "inf"};
    for (const char* t : times)
    {
        SCOPED_TRACE(t);
        EXPECT_FALSE(
            Feed(Nmea(std::string("GPGGA,") + t + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")));
        EXPECT_TRUE(Posted().empty());
    }
    // The sentence a fuzzer found, framed as the engine frames it.
    EXPECT_FALSE(FeedBinary("$GPGGA,1e20,0,N,0,E,1,*16\r\n"));
    EXPECT_TRUE(Posted().empty());
    // The last second of the day and a leap second are times.
    ASSERT_TRUE(Feed(Nmea("GPGGA,235959.99,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")));
    ASSERT_EQ(Posted().size(), 1u);
    EXPECT_NEAR(Posted()[0].m_dTimeOfDay, 86399.99, 1e-6);
    ASSERT_TRUE(Feed(Nmea("GPGGA,235960.5,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")));
    EXPECT_NEAR(Posted().back().m_dTimeOfDay, 86400.5, 1e-6);
}

TEST_F(SentenceTest, SentencesStartingWithTwoDollarSignsGiveTheirFixes)
{
    // A held-out receiver capture: every sentence starts with "$$".
    ASSERT_TRUE(
        FeedBinary("$$GNGGA,135806.000,4723.00484,N,00045.88150,E,1,13,1.7,063.64,M,48.3,M,,*78\r\n"));
    ASSERT_EQ(Posted().size(), 1u);
    EXPECT_NEAR(Posted()[0].m_dLatitude / kDeg, 47 + 23.00484 / 60, 1e-9);
    EXPECT_NEAR(Posted()[0].m_dLongitude / kDeg, 0 + 45.88150 / 60, 1e-9);
    EXPECT_EQ(Posted()[0].m_nSatsUsed, 13);
    EXPECT_DOUBLE_EQ(Posted()[0].m_dTimeOfDay, 13 * 3600 + 58 * 60 + 6);
}

TEST_F(SentenceTest, AMainWindowThatDoesNotReadItsQueueStopsThePostsNotTheReceiver)
{
    // Playback faster than the window reads: the queue stops at its bound, the fixes that do not
    // fit are dropped (freed, not leaked), and the receiver keeps its own state.
    const int extra = 500;
    for (int i = 0; i < static_cast<int>(kPostedMessageLimit) + extra; ++i)
        Feed(Nmea(kGga));
    EXPECT_EQ(Posted().size(), static_cast<size_t>(kPostedMessageLimit));
    EXPECT_FALSE(Shared().m_bNewPosition); // each post, made or refused, cleared the epoch
    // Once read, the queue takes fixes again, and they are whole.
    ASSERT_TRUE(Feed(Nmea("GPGGA,123520,4807.038,N,01131.000,E,1,09,0.9,545.4,M,46.9,M,,")));
    ASSERT_EQ(Posted().size(), static_cast<size_t>(kPostedMessageLimit) + 1);
    EXPECT_EQ(Posted().back().m_nSatsUsed, 9);
    EXPECT_DOUBLE_EQ(Posted().back().m_dTimeOfDay, 12 * 3600 + 35 * 60 + 20);
}
