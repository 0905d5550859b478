// The value of a GPS fix's event: nine items, then four for each satellite used.
#include "scripthost/ScriptEventValues.h"

#include "gps/CGPSData.h"

#include <gtest/gtest.h>

TEST(GpsEvent, NineItemsThenFourPerSatelliteUsed)
{
    CGPSData gps;
    gps.m_nQuality = 1;
    gps.m_dLatitude = 0.8;
    gps.m_dLongitude = -2.1;
    gps.m_dAltitude = 120.5;
    gps.m_nSatsUsed = 2;
    gps.m_dHDOP = 1.2;
    gps.m_dPDOP = 2.4;
    gps.m_dTimeOfDay = 3600.5;
    const int prns[3] = {5, 9, 17};
    for (int i = 0; i < 3; ++i)
    {
        gps.m_Satellites[i].m_nPRN = prns[i];
        gps.m_Satellites[i].m_dAzimuth = 0.1 * (i + 1);
        gps.m_Satellites[i].m_dElevation = 0.2 * (i + 1);
        gps.m_Satellites[i].m_nSNR = 40 + i;
        // Leaves out the middle satellite, so the used ones are not adjacent and the value has to
        // skip a gap.
        gps.m_Satellites[i].m_bUsed = i != 1;
    }
    CBasicVariable v = ScriptGpsEventValue(reinterpret_cast<LPARAM>(&gps));
    // 9 + 2 * 4 = 17 items; satellite 9 is absent. The comparison allows rounding, as 0.1 * 3 is
    // not exactly 0.3.
    const double want[] = {1, 0.8, -2.1, 120.5, 2, 1.2, 2.4, 3600.5, 2, 5, 0.1, 0.2, 40, 17, 0.3, 0.6, 42};
    ASSERT_EQ(v.GetNumItems(), 17);
    for (int i = 0; i < 17; ++i)
        EXPECT_DOUBLE_EQ(v.GetItem(i).GetDoubleValue(), want[i]) << i;

    // m_nSatsUsed stays 2 here, so dropping to 9 items shows that the satellite items follow the
    // m_bUsed flags and not that count.
    for (auto& sat : gps.m_Satellites)
        sat.m_bUsed = false;
    EXPECT_EQ(ScriptGpsEventValue(reinterpret_cast<LPARAM>(&gps)).GetNumItems(), 9);
}
