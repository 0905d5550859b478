// Binary receiver messages: Ashtech position, measurement and ephemeris messages, "$BIN" blocks
// and OEM frames, taken through the framing buffer and the raw attachment as the engine does.
#include "AshtechMessages.h"
#include "SentenceFixture.h"

#include <cmath>
#include <cstring>

using namespace gpstest;
using namespace ashtech;

namespace
{
std::string Snv(int prnByte, int week, int sumDelta = 0)
{
    Body b(132);
    b.I16(0, week).I32(2, 86400).F32(6, 1.5e-9f).F64(46, 0.01).F64(54, 5153.7).U8(128, prnByte);
    b.Sum(65, sumDelta);
    return b.Message("SNV");
}

// An MCA measurement: 37 bytes with the XOR of the first 36 in the last.
std::string Mca(int prn, double code, double phase, std::int32_t doppler, int left, int sumDelta = 0)
{
    Body b(37);
    b.I16(0, 6880).U8(2, left).U8(3, prn).U8(4, 38).U8(5, 69).U8(8, 24).U8(10, 46);
    b.F64(12, phase).F64(20, code).I32(28, doppler).I32(32, 1686110678);
    std::string m = b.Message("MCA");
    unsigned char x = 0;
    for (std::size_t i = 11; i < 11 + 36; ++i)
        x ^= static_cast<unsigned char>(m[i]);
    m[11 + 36] = static_cast<char>(x + sumDelta);
    return m;
}

std::string Bin(int block, int dataLength, std::size_t total)
{
    std::string m = "$BIN";
    m.push_back(static_cast<char>(block & 0xFF));
    m.push_back(static_cast<char>(block >> 8));
    m.push_back(static_cast<char>(dataLength & 0xFF));
    m.push_back(static_cast<char>(dataLength >> 8));
    while (m.size() < total)
        m.push_back(static_cast<char>(m.size() & 0x7F));
    return m;
}
} // namespace

TEST_F(SentenceTest, PbnPosition)
{
    // Without satellites the epoch is dropped; the fix record is posted instead.
    EXPECT_TRUE(FeedBinary(Pbn(6378137.0, 0, 0)));
    m_Main.Pump();
    EXPECT_TRUE(m_Main.m_Raw.empty());
    EXPECT_EQ(m_Receiver.m_nBinaryMessages, 1);
    EXPECT_EQ(m_Receiver.m_nBadBinaryMessages, 0);

    // With four measurements the epoch is posted, with the position of the PBN.
    for (int prn = 1; prn <= 4; ++prn)
        FeedBinary(Mbn(prn, 0.07, prn == 4 ? 0 : 1));
    EXPECT_TRUE(CGPSReceiver::m_GPSDataRaw.m_bEpochComplete);
    // The epoch's week is the one its time of week falls in by the device's clock, whatever week
    // the last ephemeris had: at 2020-04-09 00:00 UTC (GPS week 2100, 345618 s, from UTC plus 18
    // leap seconds) an epoch at 345600 s is in week 2100.
    CGPSReceiver::m_GPSEphemeris.m_nWeek = 2099;
    const SYSTEMTIME clock{2020, 4, 4, 9, 0, 0, 0, 0};
    ASSERT_TRUE(SetSystemTime(&clock));
    EXPECT_TRUE(FeedBinary(Pbn(6378137.0, 0, 0)));
    gpstest::RestoreHostClock();
    m_Main.Pump();
    ASSERT_EQ(m_Main.m_Raw.size(), 1u);
    const CGPSDataRaw& raw = m_Main.m_Raw[0];
    EXPECT_NEAR(raw.m_dLatitude, 0, 1e-9);
    EXPECT_NEAR(raw.m_dLongitude, 0, 1e-9);
    EXPECT_NEAR(raw.m_dHeight, 0, 1e-6);
    EXPECT_EQ(raw.m_nSatellites, 4);
    EXPECT_EQ(raw.m_nWeek, 2100);
    EXPECT_DOUBLE_EQ(raw.m_dEpochTime, 345600.0);
    EXPECT_NEAR(raw.m_dCorrectedTime, 345600.0 - 299.792458 * 3.3356409519815204e-9, 1e-9);
    EXPECT_NEAR(raw.m_dClockDrift, 0.5, 1e-7);
    EXPECT_EQ(CGPSReceiver::m_GPSDataRaw.m_nSatellites, 0); // cleared after the post
}

TEST_F(SentenceTest, PbnWithBadChecksumClearsTheEpoch)
{
    FeedBinary(Mbn(3, 0.07));
    ASSERT_EQ(CGPSReceiver::m_GPSDataRaw.m_nSatellites, 1);
    EXPECT_FALSE(FeedBinary(Pbn(6378137.0, 0, 0, 1)));
    EXPECT_EQ(CGPSReceiver::m_GPSDataRaw.m_nSatellites, 0);
    EXPECT_FALSE(CGPSReceiver::m_GPSDataRaw.m_bPositionValid);
    EXPECT_EQ(m_Receiver.m_nBadBinaryMessages, 1);
}

TEST_F(SentenceTest, MbnMeasurements)
{
    const struct
    {
        double code, reduced;
    } cases[] = {{0.3, 0.7}, {2.5, 0.5}, {-0.6, 0.6}};
    int prn = 1;
    for (const auto& c : cases)
    {
        FeedBinary(Mbn(prn, c.code));
        CGPSSatelliteDataRaw s;
        ASSERT_TRUE(CGPSReceiver::m_GPSDataRaw.GetSatelliteData(s, prn - 1));
        EXPECT_NEAR(s.m_dPseudorange, c.reduced * 299792458.0, 1e-3) << c.code;
        EXPECT_DOUBLE_EQ(s.m_dDoppler, 2.0);
        EXPECT_DOUBLE_EQ(s.m_dCarrierPhase, -3.5);
        EXPECT_EQ(s.m_nTimeTag, 10);
        ++prn;
    }
    // Rejected without touching the epoch: a wrong marker byte or checksum.
    EXPECT_FALSE(FeedBinary(Mbn(9, 0.1, 1, 23)));
    EXPECT_FALSE(FeedBinary(Mbn(9, 0.1, 1, 24, 1)));
    EXPECT_EQ(CGPSReceiver::m_GPSDataRaw.m_nSatellites, 3);
    EXPECT_EQ(m_Receiver.m_nBadBinaryMessages, 2);
}

namespace
{
int g_calls = 0;
GPSNotificationType g_kind = GPS_NOTIFY_POSITION;
void* g_context = nullptr;
void OnNotification(GPSNotificationType kind, CGPSNotification*, void* context)
{
    ++g_calls;
    g_kind = kind;
    g_context = context;
}
} // namespace

TEST_F(SentenceTest, SnvEphemeris)
{
    int context = 0;
    m_Receiver.AddNotificationCallback(GPS_NOTIFY_EPHEMERIS, &OnNotification, &context);
    EXPECT_TRUE(m_Receiver.HasNotificationCallback(GPS_NOTIFY_EPHEMERIS));
    EXPECT_TRUE(FeedBinary(Snv(4, 1800)));
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_kind, GPS_NOTIFY_EPHEMERIS);
    EXPECT_EQ(g_context, &context);
    m_Main.Pump();
    ASSERT_EQ(m_Main.m_Ephemerides.size(), 1u);
    EXPECT_EQ(m_Main.m_Ephemerides[0].m_nPRN, 5);
    EXPECT_EQ(m_Main.m_Ephemerides[0].m_nWeek, 1800);
    EXPECT_EQ(m_Main.m_Ephemerides[0].m_lTow, 86400);
    EXPECT_DOUBLE_EQ(m_Main.m_Ephemerides[0].m_dE, 0.01);
    EXPECT_DOUBLE_EQ(m_Main.m_Ephemerides[0].m_dRootA, 5153.7);
    EXPECT_NEAR(m_Main.m_Ephemerides[0].m_dTgd, 1.5e-9, 1e-15);
    // A record with a bad checksum leaves the ephemeris as it was.
    EXPECT_FALSE(FeedBinary(Snv(9, 1900, 1)));
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(CGPSReceiver::m_GPSEphemeris.m_nPRN, 5);
    EXPECT_EQ(CGPSReceiver::m_GPSEphemeris.m_nWeek, 1800);
}

TEST_F(SentenceTest, BinBlocksAndOemFrames)
{
    const struct
    {
        int length;
        std::size_t framed;
        bool posted;
        std::size_t words;
    } cases[] = {{128, 140, true, 70}, {128, 139, false, 0}, {129, 140, true, 70}, {300, 140, false, 0}};
    for (const auto& c : cases)
    {
        const std::string msg = Bin(95, c.length, c.framed);
        const BYTE* p = reinterpret_cast<const BYTE*>(msg.data());
        m_Receiver.AttachRawData(p, static_cast<int>(msg.size()));
        CString text("$BIN_\r\n");
        const std::size_t before = m_Main.m_Binary.size();
        EXPECT_EQ(m_Receiver.Parse(text), c.posted) << c.length << " " << c.framed;
        m_Main.Pump();
        ASSERT_EQ(m_Main.m_Binary.size(), before + (c.posted ? 1 : 0));
        if (c.posted)
        {
            ASSERT_EQ(m_Main.m_Binary.back().size(), c.words);
            EXPECT_EQ(m_Main.m_Binary.back()[0], 'B' << 8 | '$');
            EXPECT_EQ(m_Main.m_Binary.back()[69], (139 << 8 | 138) & 0x7F7F);
        }
    }

    std::string oem(28 + 5 + 4, '\x02');
    oem[0] = '\xAA', oem[1] = '\x44', oem[2] = '\x12', oem[3] = 28, oem[8] = 5, oem[9] = 0;
    FeedBinary(oem);
    m_Main.Pump();
    EXPECT_EQ(m_Main.m_Binary.back().size(), 18u); // 37 bytes: the odd last byte is dropped
    EXPECT_EQ(m_Main.m_Binary.back()[0], 0x44AA);
}

TEST_F(SentenceTest, BinaryMessagesWithoutTheirBytes)
{
    CGPSReceiver::m_GPSMessageRaw.Clear();
    CString pbn("$PASHR,PBN,\r\n");
    EXPECT_FALSE(m_Receiver.Parse(pbn));
    CString bin("$BIN_\r\n");
    EXPECT_FALSE(m_Receiver.Parse(bin));
    // A short attachment is refused rather than read past its end.
    const std::string shortMsg = "$PASHR,SNV,abc";
    m_Receiver.AttachRawData(reinterpret_cast<const BYTE*>(shortMsg.data()),
                             static_cast<int>(shortMsg.size()));
    CString snv("$PASHR,SNV,abc\r\n");
    EXPECT_FALSE(m_Receiver.Parse(snv));
    EXPECT_FALSE(m_Receiver.AttachRawData(nullptr, 4));
}

TEST_F(SentenceTest, McaMeasurements)
{
    EXPECT_TRUE(FeedBinary(Mca(28, 0.0731, 8312112.75, 25896740, 2)));
    CGPSSatelliteDataRaw s;
    ASSERT_TRUE(CGPSReceiver::m_GPSDataRaw.GetSatelliteData(s, 0));
    EXPECT_EQ(s.m_nPRN, 28);
    EXPECT_DOUBLE_EQ(s.m_dPseudorange, 0.0731 * 299792458.0);
    EXPECT_DOUBLE_EQ(s.m_dCarrierPhase, 8312112.75);
    EXPECT_DOUBLE_EQ(s.m_dDoppler, 25896740 * 0.0001);
    EXPECT_TRUE(s.m_bValid);
    EXPECT_FALSE(CGPSReceiver::m_GPSDataRaw.m_bEpochComplete);
    EXPECT_EQ(m_Receiver.m_nBinaryMessages, 1);
    EXPECT_EQ(m_Receiver.m_nBadBinaryMessages, 0);

    // A wrong checksum or satellite 0 is rejected, counted, and leaves the epoch as it was.
    EXPECT_FALSE(FeedBinary(Mca(10, 0.08, 1.0, 1, 0, 1)));
    EXPECT_FALSE(FeedBinary(Mca(0, 0.08, 1.0, 1, 0)));
    EXPECT_EQ(m_Receiver.m_nBadBinaryMessages, 2);
    EXPECT_EQ(CGPSReceiver::m_GPSDataRaw.m_nSatellites, 1);

    // The last record of the epoch marks it complete; with the position message it is posted.
    for (int prn : {10, 2})
        FeedBinary(Mca(prn, 0.07 + prn * 1e-4, 100.0 * prn, -prn, prn == 2 ? 0 : 1));
    FeedBinary(Pbn(6378137.0, 0, 0)); // three satellites: the epoch is dropped
    m_Main.Pump();
    EXPECT_TRUE(m_Main.m_Raw.empty());
    for (int prn : {28, 10, 2, 5})
        FeedBinary(Mca(prn, 0.07 + prn * 1e-4, 100.0 * prn, -prn, prn == 5 ? 0 : 1));
    EXPECT_TRUE(CGPSReceiver::m_GPSDataRaw.m_bEpochComplete);
    EXPECT_TRUE(FeedBinary(Pbn(6378137.0, 0, 0)));
    m_Main.Pump();
    ASSERT_EQ(m_Main.m_Raw.size(), 1u);
    ASSERT_EQ(m_Main.m_Raw[0].m_nSatellites, 4);
    EXPECT_EQ(m_Main.m_Raw[0].m_Satellites[3].m_nPRN, 5);
    EXPECT_DOUBLE_EQ(m_Main.m_Raw[0].m_Satellites[3].m_dPseudorange, (0.07 + 5e-4) * 299792458.0);
}

TEST_F(SentenceTest, RawMessagesPassWhileNmeaGivesTheFixes)
{
    // With GSA and GSV seen, the text position and satellite messages are ignored, but the raw
    // measurements and positions still make epochs, and no fix record is forced out for them.
    Feed(Nmea("GPGSA,A,3,03,,,,,,,,,,,,1.6,0.9,1.3"));
    Feed(Nmea("GPGSV,1,1,01,03,50,135,40"));
    const std::size_t fixes = Posted().size();
    EXPECT_FALSE(Feed("$PASHR,SAT,01,07,103,56,50,U*hh\r\n"));
    for (int prn : {28, 10, 2, 5})
        EXPECT_FALSE(FeedBinary(Mca(prn, 0.07, 1.0, 1, prn == 5 ? 0 : 1)));
    EXPECT_EQ(CGPSReceiver::m_GPSDataRaw.m_nSatellites, 4);
    EXPECT_TRUE(FeedBinary(Pbn(6378137.0, 0, 0)));
    EXPECT_EQ(Posted().size(), fixes);
    EXPECT_EQ(m_Main.m_Raw.size(), 1u);
}
