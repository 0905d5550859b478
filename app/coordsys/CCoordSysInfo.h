// The coordinate-system information record that carries a chosen system between the basemap
// layers, the export step and the projection-file code: method, coordinate system counted from 0
// (its position in the geodetic library's list), datum and zone.
#pragma once

#include <cstdint>

struct CCoordSysInfo
{
    int32_t m_nMethod = 0;
    int32_t m_nCoordSys = 0; // 0-based position in the method's list of systems
    int32_t m_nHDatum = 0;
    int32_t m_nZone = 0; // zone index; the zone number for UTM
};
