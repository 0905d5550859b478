// Data records with their clear and copy rules, the raw measurement epoch, the speed engine and
// the raw-data log base.
#include "GpsTestUtil.h"

#include "gps/CDataLog.h"
#include "gps/CSpeedEngine.h"

#include <cmath>

TEST(Records, DefaultFixAndInvalidate)
{
    CGPSData d;
    EXPECT_EQ(d.m_nQuality, 0);
    EXPECT_FALSE(d.m_bNewPosition || d.m_bNewMotion || d.m_bHDOPValid || d.m_bSatCycleDone ||
                 d.m_bNewSatellites || d.m_bProprietary);
    for (const auto& s : d.m_Satellites)
        EXPECT_EQ(s.m_nPRN, 0);
    EXPECT_EQ(d.m_Status.m_dOutputPeriod, -1.0);
    for (auto st : d.m_Status.m_NmeaStatus)
        EXPECT_EQ(st, NMEA_MSG_UNKNOWN);

    d.m_bNewPosition = d.m_bSatCycleDone = d.m_bProprietary = true;
    d.Invalidate(false);
    EXPECT_FALSE(d.m_bNewPosition || d.m_bProprietary);
    EXPECT_TRUE(d.m_bSatCycleDone);
    d.Invalidate(true);
    EXPECT_FALSE(d.m_bSatCycleDone);

    // Clear keeps the satellite table, the proprietary text and the status part.
    d.m_Satellites[3].m_nPRN = 17;
    d.m_szProprietary[0] = 'x';
    d.m_Status.m_nElevMask = 12;
    d.m_dLatitude = 1;
    d.Clear();
    EXPECT_EQ(d.m_dLatitude, 0);
    EXPECT_EQ(d.m_Satellites[3].m_nPRN, 17);
    EXPECT_EQ(d.m_szProprietary[0], 'x');
    EXPECT_EQ(d.m_Status.m_nElevMask, 12);

    CGPSData copy(d);
    EXPECT_EQ(copy.m_Satellites[3].m_nPRN, 17);
    EXPECT_EQ(copy.m_Status.m_nElevMask, 12);
}

TEST(Records, StatusInvalidateKeepsValues)
{
    CGPSStatusData st;
    st.m_bElevMaskValid = st.m_bChanged = st.m_bAckReceived = true;
    st.m_nElevMask = 15;
    st.m_nLbandMode = 2;
    st.m_bPemFlag = true;
    st.Invalidate();
    EXPECT_FALSE(st.m_bElevMaskValid || st.m_bChanged || st.m_bAckReceived);
    // The save-at-power-off answer is forgotten with the rest.
    EXPECT_FALSE(st.m_bPemFlag);
    EXPECT_EQ(st.m_nElevMask, 15);
    EXPECT_EQ(st.m_nLbandMode, 0);
}

namespace
{
DataRecord_G12_MBN Mbn(int prn)
{
    DataRecord_G12_MBN r{};
    r.nSvPrn = static_cast<std::int8_t>(prn);
    r.lTimeTag = 1000;
    r.dCodeTime = 0.07;
    r.lDoppler = 12345;
    r.dCarrierPhase = 42.5;
    return r;
}
} // namespace

TEST(Records, RawEpochTakesTwelveSatellites)
{
    CGPSDataRaw raw;
    for (int prn = 1; prn <= 12; ++prn)
        EXPECT_TRUE(raw.AddSatelliteData(Mbn(prn))) << prn;
    EXPECT_EQ(raw.GetNumSV(), 12);
    EXPECT_FALSE(raw.AddSatelliteData(Mbn(13)));
    // A satellite already held is updated in place, also in a full epoch.
    DataRecord_G12_MBN again = Mbn(5);
    again.lDoppler = 20000;
    EXPECT_TRUE(raw.AddSatelliteData(again));
    EXPECT_EQ(raw.GetNumSV(), 12);
    CGPSSatelliteDataRaw s;
    ASSERT_TRUE(raw.GetSatelliteData(s, 4));
    EXPECT_EQ(s.m_nPRN, 5);
    EXPECT_DOUBLE_EQ(s.m_dDoppler, -2.0);
    EXPECT_EQ(s.m_nTimeTag, 2);
    EXPECT_DOUBLE_EQ(s.m_dPseudorange, 0.07 * 299792458.0);
    EXPECT_DOUBLE_EQ(s.m_dCarrierPhase, -42.5);
    EXPECT_TRUE(s.m_bValid);
    EXPECT_FALSE(raw.GetSatelliteData(s, -1));
    EXPECT_FALSE(raw.GetSatelliteData(s, 12));
    EXPECT_FALSE(raw.AddSatelliteData(Mbn(0)));

    DataRecord_G12_MCA mca{};
    mca.nSvPrn = 5;
    mca.dCarrierPhase = 7.0;
    mca.lDoppler = 10000;
    EXPECT_TRUE(raw.AddSatelliteData(mca));
    raw.GetSatelliteData(s, 4);
    EXPECT_DOUBLE_EQ(s.m_dCarrierPhase, 7.0);
    EXPECT_DOUBLE_EQ(s.m_dDoppler, 1.0);
    mca.nSvPrn = 0;
    EXPECT_FALSE(raw.AddSatelliteData(mca));
    raw.Clear();
    EXPECT_EQ(raw.GetNumSV(), 0);
}

namespace
{
CGPSData Fix(double northMetres, double timeOfDay, int quality = 1)
{
    CGPSData d;
    d.m_dLatitude = 0.8 + northMetres / 6.378e6;
    d.m_dLongitude = 0.2;
    d.m_dTimeOfDay = timeOfDay;
    d.m_nQuality = quality;
    return d;
}
} // namespace

TEST(SpeedEngine, SmoothedSpeedAndHeading)
{
    CSpeedEngine e;
    CGPSData a = Fix(0, 100);
    EXPECT_FALSE(e.Update(a)); // first fix: no interval yet
    CGPSData b = Fix(10, 101);
    ASSERT_TRUE(e.Update(b));
    EXPECT_NEAR(b.m_dSpeed, 5.0, 1e-6); // the mean moves from the first position to the midpoint
    EXPECT_NEAR(b.m_dHeading, M_PI / 2, 1e-9);
    EXPECT_TRUE(b.m_bNewMotion);

    // A fix without quality leaves the history alone.
    CGPSData none = Fix(1000, 102, 0);
    EXPECT_FALSE(e.Update(none));
    CGPSData c = Fix(20, 102);
    ASSERT_TRUE(e.Update(c));
    EXPECT_NEAR(c.m_dSpeed, 5.0, 1e-6); // means 5 m then 10 m
}

TEST(SpeedEngine, MidnightAndReset)
{
    CSpeedEngine e;
    CGPSData a = Fix(0, 86399);
    e.Update(a);
    CGPSData b = Fix(-8, 1);
    ASSERT_TRUE(e.Update(b));
    EXPECT_NEAR(b.m_dSpeed, 2.0, 1e-6); // 4 m of mean movement over 2 s
    EXPECT_NEAR(b.m_dHeading, -M_PI / 2, 1e-9);
    e.Reset();
    CGPSData c = Fix(500, 5);
    EXPECT_FALSE(e.Update(c));
    EXPECT_NEAR(c.m_dLocalNorth, 0.0, 1e-9); // a new origin
}

namespace
{
class TestLog : public CDataLog
{
public:
    TestLog() : CDataLog(nullptr) {}
    bool StartLogging() override { return true; }
    bool StopLogging() override { return true; }
    bool IsLogging() override { return false; }
    CString GetExtension() override { return L".GPB"; }
    bool CanLog() override { return true; }
    bool BeginOccupation() override { return true; }
    bool EndOccupation(int, int) override { return true; }
    bool IsOccupying() override { return false; }
    bool EndOccupation() override { return true; }
    int GetEpochCount() override { return 7; }
    bool OpenFiles() override { return true; }
    bool CloseFiles() override { return true; }
};
} // namespace

TEST(DataLog, NamesPortAndReadiness)
{
    TestLog log;
    // The extension of the file name gives way to the log's; a dot in a folder's name is no
    // extension, and a name without one keeps its folder.
    const struct
    {
        const wchar_t *given, *expected;
    } names[] = {
        {L"\\My Documents\\a.txt", L"\\My Documents\\a.GPB"},
        {L"\\My Documents\\a.b.txt", L"\\My Documents\\a.b.GPB"},
        {L"\\My Documents\\Survey.2026\\Site.UDF", L"\\My Documents\\Survey.2026\\Site.GPB"},
        {L"\\My Documents\\Survey.2026\\Site", L"\\My Documents\\Survey.2026\\Site.GPB"},
        {L"Site", L"Site.GPB"},
    };
    for (const auto& n : names)
    {
        EXPECT_TRUE(log.SetFilename(n.given));
        EXPECT_EQ(std::wstring(log.GetFilename().GetString()), n.expected);
    }
    log.SetPort(2);
    EXPECT_EQ(std::wstring(log.m_PortName.GetString()), L"COM2");
    log.SetPort(3);
    EXPECT_EQ(std::wstring(log.m_PortName.GetString()), L"COM1");
    EXPECT_FALSE(log.IsReady()); // not enabled
    log.Enable(true);
    EXPECT_TRUE(log.IsReady());
    log.SetLogInterval(0.05);
    EXPECT_FALSE(log.IsReady());

    // 25 hours after the time mark the minute count has started again.
    log.m_TimeMark = GPSTimeNow() - 25 * 3600;
    EXPECT_EQ(log.GetMinutesElapsed(), 60);
    log.m_TimeMark = GPSTimeNow() - 125;
    EXPECT_EQ(std::wstring(log.GetStatusString().GetString()), L"Num Epochs: 7, Time: 2 min.");
}

TEST(DataLog, DefaultNameFromTheClock)
{
    SYSTEMTIME saved{};
    GetLocalTime(&saved);
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 3;
    t.wDay = 3;
    t.wHour = 14;
    t.wMinute = 5;
    t.wSecond = 9;
    ASSERT_TRUE(SetLocalTime(&t));
    TestLog log;
    const CString name = log.GenerateDefaultFilename(L"pt.udf");
    // A project in a folder with a dot in its name: the log goes beside it, named after it.
    const CString dotted = log.GenerateDefaultFilename(L"\\My Documents\\Survey.2026\\Site.UDF");
    SetLocalTime(&saved);
    EXPECT_EQ(std::wstring(name.GetString()), L"pt_3Mar_14h5m9s.GPB");
    EXPECT_EQ(std::wstring(dotted.GetString()), L"\\My Documents\\Survey.2026\\Site_3Mar_14h5m9s.GPB");
}
