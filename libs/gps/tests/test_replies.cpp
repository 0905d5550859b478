// Vendor sentences and receiver status replies: what each leaves in the fix record's status part
// and how the record reaches the main window.
#include "SentenceFixture.h"

#include <cmath>
#include <cstring>

using namespace gpstest;

// A $PASHR,SAT sentence updates the shared satellite table, and the test then checks both the
// posted record and what stays behind in Shared() for the next sentence.
TEST_F(SentenceTest, PashrSatelliteSentence)
{
    // Slot 5 starts as satellite 30, used and in view with SNR 40. The sentence does not list 30,
    // so its in-view flag must drop while its used flag and SNR stay.
    Shared().m_Satellites[5].m_nPRN = 30;
    Shared().m_Satellites[5].m_bUsed = true;
    Shared().m_Satellites[5].m_nSNR = 40;
    Shared().m_Satellites[5].m_bInView = true;
    ASSERT_TRUE(Feed("$PASHR,SAT,02,03,103,56,50,u,23,225,61,52,-*hh\r\n"));
    const CGPSData& d = Posted().back();
    EXPECT_TRUE(d.m_bSatCycleDone);
    EXPECT_EQ(d.m_nSatsInView, 2);
    int i3 = -1, i23 = -1;
    // The slot a satellite lands in is not fixed by this test, so it is looked up by PRN. The -1
    // start values let the assertions below stop the test before a negative index is used.
    for (int i = 0; i < 12; ++i)
    {
        if (d.m_Satellites[i].m_nPRN == 3)
            i3 = i;
        if (d.m_Satellites[i].m_nPRN == 23)
            i23 = i;
    }
    ASSERT_GE(i3, 0);
    ASSERT_GE(i23, 0);
    EXPECT_TRUE(d.m_Satellites[i3].m_bUsed);
    EXPECT_FALSE(d.m_Satellites[i23].m_bUsed);
    EXPECT_NEAR(d.m_Satellites[i3].m_dAzimuth, 103 * M_PI / 180, 1e-12);
    EXPECT_NEAR(d.m_Satellites[i3].m_dElevation, 56 * M_PI / 180, 1e-12);
    EXPECT_FALSE(d.m_Satellites[5].m_bInView);
    // The mean runs over satellites flagged used, in view or not: 50 from satellite 3 and 40 left
    // over from satellite 30 give 45. The 52 of satellite 23 is left out because it is marked as
    // not used.
    EXPECT_NEAR(d.m_dAvgSNR, (50 + 40) / 2.0, 1e-12);

    // A count of 0 clears every in-view flag and keeps the used flags.
    ASSERT_TRUE(Feed("$PASHR,SAT,00*hh\r\n"));
    for (const auto& s : Shared().m_Satellites)
        EXPECT_FALSE(s.m_bInView);
    EXPECT_TRUE(Shared().m_Satellites[i3].m_bUsed);

    // Once GSA and GSV have both been seen, $PASHR sentences are ignored.
    Feed(Nmea("GPGSA,A,3,03,,,,,,,,,,,,1.6,0.9,1.3"));
    Feed(Nmea("GPGSV,1,1,01,03,50,135,40"));
    // The count is taken after the GSA and GSV sentences, so records they post themselves do not
    // disturb the comparison.
    const std::size_t before = Posted().size();
    EXPECT_FALSE(Feed("$PASHR,SAT,01,07,103,56,50,U*hh\r\n"));
    EXPECT_EQ(Posted().size(), before);
}

TEST_F(SentenceTest, GarminErrorEstimates)
{
    EXPECT_FALSE(Feed("$PGRME,15.0,f,45.0,F,25.0,f*hh\r\n")); // travels with the next epoch
    // Lower and upper case F use the same factor to metres, so 15.0 is stored as about 4.572 and
    // 45.0 as about 13.716.
    EXPECT_NEAR(Shared().m_dHorzError, 15.0 * 0.30480060960121924, 1e-12);
    EXPECT_NEAR(Shared().m_dVertError, 45.0 * 0.30480060960121924, 1e-12);
    EXPECT_NEAR(Shared().m_dPosError, 25.0 * 0.30480060960121924, 1e-12);
    // With unit M the numbers are stored unscaled. The empty middle field must not stop the third
    // one from being read.
    Feed("$PGRME,1.7,M,,M,3.0,M*hh\r\n");
    EXPECT_DOUBLE_EQ(Shared().m_dHorzError, 1.7);
    EXPECT_NEAR(Shared().m_dVertError, 45.0 * 0.30480060960121924, 1e-12); // unreadable: kept
    EXPECT_DOUBLE_EQ(Shared().m_dPosError, 3.0);
}

TEST_F(SentenceTest, ProprietaryText)
{
    // The lengths sit on both sides of each limit: 10 to 82 characters are taken, 9 and 83 are
    // refused.
    const struct
    {
        std::size_t length;
        bool taken;
    } cases[] = {{5, false}, {9, false}, {10, true}, {82, true}, {83, false}};
    for (const auto& c : cases)
    {
        // The prefix is cut or padded to the exact length under test. Length 10 gives
        // "$PXYZ,aaaz", and length 5 gives "$PXYz", which has no comma at all.
        std::string s = std::string("$PXYZ,").substr(0, c.length);
        s += std::string(c.length - s.size(), 'a');
        s.back() = 'z';
        const std::size_t before = Posted().size();
        EXPECT_EQ(Feed(s), c.taken) << c.length;
        ASSERT_EQ(Posted().size(), before + (c.taken ? 1 : 0));
        if (!c.taken)
            continue;
        const CGPSData& d = Posted().back();
        EXPECT_TRUE(d.m_bProprietary);
        EXPECT_FALSE(d.m_bNewPosition);
        // The record keeps at most 79 characters, so a sentence of 82 loses its last three. For a
        // shorter one, the character after the text must be a zero.
        const std::size_t kept = std::min<std::size_t>(c.length, 79);
        EXPECT_EQ(std::string(d.m_szProprietary, kept), s.substr(0, kept));
        if (kept < 79)
        {
            EXPECT_EQ(d.m_szProprietary[kept], 0);
        }
    }
}

TEST_F(SentenceTest, BeaconAndParameterReplies)
{
    ASSERT_TRUE(Feed(Nmea("GPMSS,55,20,310.5,200")));
    // This is a copy, so the checks look at this reply even after later sentences are fed.
    CGPSStatusData st = Posted().back().m_Status;
    EXPECT_TRUE(st.m_bBeaconValid && st.m_bChanged);
    EXPECT_EQ(st.m_nBeaconStrength, 55);
    EXPECT_EQ(st.m_nBeaconSNR, 20);
    EXPECT_DOUBLE_EQ(st.m_dBeaconFrequency, 310.5);
    EXPECT_EQ(st.m_nBeaconBitRate, 200);
    EXPECT_FALSE(Shared().m_Status.m_bChanged); // delivered once

    ASSERT_TRUE(Feed(Nmea("CRMSK,310.5,A,200,A,0")));
    EXPECT_TRUE(Posted().back().m_Status.m_bBeaconModeValid);
    EXPECT_TRUE(Posted().back().m_Status.m_bBeaconAuto);

    // "PEM:" without "SAV:" fails but has stored the mask.
    EXPECT_FALSE(Posted().back().m_Status.m_bPemFlag) << "no save-at-power-off answer yet";
    EXPECT_FALSE(Feed("PEM:12\r\n"));
    EXPECT_EQ(Shared().m_Status.m_nElevMask, 12);
    EXPECT_FALSE(Shared().m_Status.m_bPemFlag);
    ASSERT_TRUE(Feed("PEM:10 SAV:Y\r\n"));
    EXPECT_TRUE(Posted().back().m_Status.m_bElevMaskValid && Posted().back().m_Status.m_bSaved);
    EXPECT_TRUE(Posted().back().m_Status.m_bPemFlag);
    EXPECT_EQ(Posted().back().m_Status.m_nElevMask, 10);

    // The sign and leading zeros are plain decimal padding: +00100.5 reads as 100.5 and 04 as 4.
    // All the fields are needed, as the same reply without VDP is refused below.
    ASSERT_TRUE(Feed("PMD:2 ALT:+00100.5 PDP:40 HDP:04 VDP:05\r\n"));
    st = Posted().back().m_Status;
    EXPECT_TRUE(st.m_bPosModeValid);
    EXPECT_EQ(st.m_nPosMode, 2);
    EXPECT_DOUBLE_EQ(st.m_dFixedAltitude, 100.5);
    EXPECT_EQ(st.m_nPDOPMask, 40);
    EXPECT_EQ(st.m_nHDOPMask, 4);
    EXPECT_EQ(st.m_nVDOPMask, 5);
    EXPECT_FALSE(Feed("PMD:2 ALT:+00100.5 PDP:40 HDP:04\r\n"));

    ASSERT_TRUE(Feed("PER:001.00\r\n"));
    EXPECT_DOUBLE_EQ(Posted().back().m_Status.m_dOutputPeriod, 1.0);
    // After posting, the shared period is back at -1, the value of a fresh record, so an old
    // period does not travel with the next reply.
    EXPECT_EQ(Shared().m_Status.m_dOutputPeriod, -1.0);

    // Tokens 5, 7, 8, 11, 12 and 16 give GLL, GGA, VTG, GSA, SAT and ZDA.
    ASSERT_TRUE(Feed("PRTA: t2 t3 t4 ON t6  OFF ON t9 t10 OFF ON t13 t14 t15 OFF\r\n"));
    // "PRTA:" counts as token 1, and the double space after t6 adds no empty token; otherwise OFF
    // would not be token 7 and the later states would shift.
    st = Posted().back().m_Status;
    EXPECT_TRUE(st.m_bNmeaValid);
    EXPECT_EQ(st.m_NmeaStatus[NMEA_STATUS_GLL], NMEA_MSG_ON);
    EXPECT_EQ(st.m_NmeaStatus[NMEA_STATUS_GGA], NMEA_MSG_OFF);
    EXPECT_EQ(st.m_NmeaStatus[NMEA_STATUS_VTG], NMEA_MSG_ON);
    EXPECT_EQ(st.m_NmeaStatus[NMEA_STATUS_GSA], NMEA_MSG_OFF);
    EXPECT_EQ(st.m_NmeaStatus[NMEA_STATUS_SAT], NMEA_MSG_ON);
    EXPECT_EQ(st.m_NmeaStatus[NMEA_STATUS_ZDA], NMEA_MSG_OFF);
    // The reply has no token for GSV, so its state stays unknown instead of becoming off.
    EXPECT_EQ(st.m_NmeaStatus[NMEA_STATUS_GSV], NMEA_MSG_UNKNOWN);
    EXPECT_FALSE(Feed("PRTA: t2 t3 t4 maybe\r\n"));
}

TEST_F(SentenceTest, SlirPmcagAndJshowReplies)
{
    ASSERT_TRUE(Feed(Nmea("PSLIR,PAR,NMEA,GGA:1,GSA:0")));
    CGPSStatusData st = Posted().back().m_Status;
    EXPECT_EQ(st.m_NmeaStatus[NMEA_STATUS_GGA], NMEA_MSG_ON);
    EXPECT_EQ(st.m_NmeaStatus[NMEA_STATUS_GSA], NMEA_MSG_OFF);
    // Sentences the reply does not name are unknown, not off, since it says nothing about them.
    for (int k : {NMEA_STATUS_ZDA, NMEA_STATUS_GLL, NMEA_STATUS_VTG, NMEA_STATUS_GSV})
        EXPECT_EQ(st.m_NmeaStatus[k], NMEA_MSG_UNKNOWN);

    // A MODE reply without ELM still posts a valid mask, carrying the value already held. Setting
    // 7 first makes that visible.
    Shared().m_Status.m_nElevMask = 7;
    ASSERT_TRUE(Feed(Nmea("PSLIR,PAR,MODE,X:1")));
    EXPECT_TRUE(Posted().back().m_Status.m_bElevMaskValid);
    EXPECT_EQ(Posted().back().m_Status.m_nElevMask, 7);
    ASSERT_TRUE(Feed(Nmea("PSLIR,PAR,MODE,ELM:15")));
    EXPECT_EQ(Posted().back().m_Status.m_nElevMask, 15);

    // The fraction is cut off towards zero: 12.7 gives 12, and further down -5.5 gives -5, not -6.
    ASSERT_TRUE(Feed(Nmea("PMCAG,908,a,b,c,d,12.7")));
    EXPECT_EQ(Posted().back().m_Status.m_nElevMask, 12);
    EXPECT_FALSE(Feed(Nmea("PMCAG,907,a,b,c,d,12.7")));
    // A mask beyond any integer is refused and the mask kept.
    EXPECT_FALSE(Feed(Nmea("PMCAG,908,a,b,c,d,2000000000000")));
    // This is one below the smallest 32-bit integer. Converting such a double to int is undefined
    // in C++, so the range has to be checked before the conversion.
    EXPECT_FALSE(Feed(Nmea("PMCAG,908,a,b,c,d,-2147483649")));
    EXPECT_EQ(Shared().m_Status.m_nElevMask, 12);
    ASSERT_TRUE(Feed(Nmea("PMCAG,908,a,b,c,d,-5.5")));
    EXPECT_EQ(Posted().back().m_Status.m_nElevMask, -5);

    // RTK is still an accepted reply: it marks the mode as valid and sets it to none.
    const struct
    {
        const char* text;
        bool ok;
        int dgps;
    } diff[] = {{"$>JSHOW,DIFF,WAAS\r\n", true, DGPS_MODE_WAAS},
                {"$>JSHOW,DIFF,BEACON\r\n", true, DGPS_MODE_BEACON},
                {"$>JSHOW,DIFF,LBAND\r\n", true, DGPS_MODE_OMNISTAR},
                {"$>JSHOW,DIFF,RTK\r\n", true, DGPS_MODE_NONE}};
    for (const auto& c : diff)
    {
        ASSERT_EQ(Feed(c.text), c.ok) << c.text;
        EXPECT_TRUE(Posted().back().m_Status.m_bDgpsModeValid);
        EXPECT_EQ(Posted().back().m_Status.m_nDgpsMode, c.dgps) << c.text;
    }
    ASSERT_TRUE(Feed("$>JSHOW,ASC,GPGSV,1.0,OTHER\r\n"));
    EXPECT_EQ(Posted().back().m_Status.m_NmeaStatus[NMEA_STATUS_GSV], NMEA_MSG_ON);
    EXPECT_FALSE(Feed("$>JSHOW,ASC,GPRMC,1.0\r\n"));
    ASSERT_TRUE(Feed("$>JSHOW,MASK,5\r\n"));
    EXPECT_EQ(Posted().back().m_Status.m_nElevMask, 5);
    // A frequency of 0.0 gives mode 1 and a non-zero one mode 2, both distinct from the 0 that
    // Invalidate leaves.
    ASSERT_TRUE(Feed("$>JSHOW,FREQ,0.0\r\n"));
    EXPECT_EQ(Posted().back().m_Status.m_nLbandMode, 1);
    ASSERT_TRUE(Feed("$>JSHOW,FREQ,1557.8450\r\n"));
    EXPECT_EQ(Posted().back().m_Status.m_nLbandMode, 2);
    EXPECT_FALSE(Feed("$>JSHOW,BIN,1\r\n"));
}

TEST_F(SentenceTest, ReportTextsAndAsciiLogs)
{
    // The text is 200 characters long, 5 of prefix and 195 of filler, and only the first 79 are
    // kept.
    const std::string longText = "$>JI," + std::string(195, 'x');
    ASSERT_TRUE(Feed(longText));
    const CGPSStatusData& st = Posted().back().m_Status;
    EXPECT_TRUE(st.m_bMessageValid);
    EXPECT_EQ(std::string(st.m_szMessage), longText.substr(0, 79));

    ASSERT_TRUE(Feed("#LOGLISTA,COM1,0,1;1,COM1,GPGGA,ONTIME,1*12345678\r\n"));
    const CGPSStatusData& logs = Posted().back().m_Status;
    EXPECT_EQ(logs.m_NmeaStatus[NMEA_STATUS_GGA], NMEA_MSG_ON);
    // A log list names what is running, so here each sentence it leaves out is off, unlike in the
    // PSLIR reply.
    for (int k : {NMEA_STATUS_GSA, NMEA_STATUS_ZDA, NMEA_STATUS_GLL, NMEA_STATUS_VTG, NMEA_STATUS_SAT,
                  NMEA_STATUS_GSV})
        EXPECT_EQ(logs.m_NmeaStatus[k], NMEA_MSG_OFF);

    ASSERT_TRUE(Feed("#ECUTOFFA,COM2,0,1;12.5*abcdef01\r\n"));
    EXPECT_EQ(Posted().back().m_Status.m_nElevMask, 12);
    // Without the star and checksum the value is refused. The next line is well formed, but
    // 3000000000 does not fit a 32-bit integer.
    EXPECT_FALSE(Feed("#ECUTOFFA,COM2,0,1;12.5\r\n"));
    EXPECT_FALSE(Feed("#ECUTOFFA,COM2,0,1;3000000000*abcdef01\r\n"));
    EXPECT_EQ(Shared().m_Status.m_nElevMask, 12);

    // The header up to the semicolon is replaced by a short tag, and the body is kept up to and
    // including the star. The OMNIHPPOSA text instead stops after its fifth field, with the
    // trailing comma.
    ASSERT_TRUE(Feed("#OMNIINFOA,COM2,0,1;A,B,C*11\r\n"));
    EXPECT_EQ(std::string(Posted().back().m_Status.m_szMessage), "$OMNII,A,B,C*");
    ASSERT_TRUE(Feed("#OMNIHPPOSA,COM2,0,1;1,2,3,4,5,6,7*11\r\n"));
    EXPECT_EQ(std::string(Posted().back().m_Status.m_szMessage), "$OMNIP,1,2,3,4,5,");
    ASSERT_TRUE(Feed("#WAAS1A,COM2,0,1;9*11\r\n"));
    EXPECT_EQ(std::string(Posted().back().m_Status.m_szMessage), "$WAAS1,9*");

    // The same word can mean different modes: OMNISTAR gives OMNISTAR from RTKSOURCEA but
    // OMNISTAR_VBS from PSRDIFFSOURCEA. NONE and DISABLE post no record.
    const struct
    {
        std::string text;
        int mode; // -1: nothing changes
    } sources[] = {{"#RTKSOURCEA,COM2,0,1;OMNISTAR,ANY*1\r\n", DGPS_MODE_OMNISTAR},
                   {"#RTKSOURCEA,COM2,0,1;AUTO,ANY*1\r\n", DGPS_MODE_BEACON},
                   {"#RTKSOURCEA,COM2,0,1;NONE,ANY*1\r\n", -1},
                   {"#SBASCONTROLA,COM2,0,1;ENABLE,AUTO,0*1\r\n", DGPS_MODE_WAAS},
                   {"#SBASCONTROLA,COM2,0,1;DISABLE,AUTO,0*1\r\n", -1},
                   {"#PSRDIFFSOURCEA,COM2,0,1;CDGPS,ANY*1\r\n", DGPS_MODE_CDGPS},
                   {"#PSRDIFFSOURCEA,COM2,0,1;OMNISTAR,ANY*1\r\n", DGPS_MODE_OMNISTAR_VBS}};
    for (const auto& c : sources)
    {
        const std::size_t before = Posted().size();
        Feed(c.text);
        if (c.mode < 0)
            EXPECT_EQ(Posted().size(), before) << c.text;
        else
        {
            ASSERT_EQ(Posted().size(), before + 1) << c.text;
            EXPECT_EQ(Posted().back().m_Status.m_nDgpsMode, c.mode) << c.text;
        }
    }
}

TEST_F(SentenceTest, AcknowledgementIsPosted)
{
    ASSERT_TRUE(Feed("$PASHR,ACK*3D\r\n"));
    EXPECT_TRUE(Posted().back().m_Status.m_bAckReceived);
    // The flag is cleared in the shared record once delivered, so a later record does not report
    // the same acknowledgement again.
    EXPECT_FALSE(Shared().m_Status.m_bAckReceived);
}

TEST(StatusHelpers, ParseNumbers)
{
    // Leading digits are enough, so 12abc gives 12, and a real 0 is told apart from a failure by
    // the return value. The largest 32-bit integer, 2147483647, is itself refused.
    const struct
    {
        const wchar_t* text;
        bool ok;
        int value;
    } ints[] = {{L"12abc", true, 12}, {L"abc", false, 0},         {L"0", true, 0},
                {L"-7", true, -7},    {L"99999999999", false, 0}, {L"2147483647", false, 0}};
    for (const auto& c : ints)
    {
        int v = 0;
        EXPECT_EQ(GpsParseInt(c.text, v), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    double d = 0;
    int left = 0;
    EXPECT_TRUE(GpsParseDouble(L"1.5e3xyz", d, left));
    EXPECT_DOUBLE_EQ(d, 1500.0);
    // The third argument receives the number of characters left unread, here the 3 of "xyz".
    EXPECT_EQ(left, 3);
    EXPECT_FALSE(GpsParseDouble(L"x1", d, left));
    // 1e999 is well formed but beyond the range of a double, so it fails instead of giving
    // infinity.
    EXPECT_FALSE(GpsParseDouble(L"1e999", d, left));
}
