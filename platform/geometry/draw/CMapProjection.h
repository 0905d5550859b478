// The coordinate system of a georeferenced picture as a small record of 16-bit codes: method,
// coordinate system, horizontal datum, aux (zone; negative for the southern hemisphere), distance
// units, vertical datum and height type. Image files store it as it lies in memory (18 bytes:
// the seven codes, a "set" flag and a reserved zero), so its layout must not change.
//
// Codes the program uses: coordinate system 3 is geographic (latitude/longitude); horizontal
// datum 1 WGS 84, 2 NAD27, 3 NAD83; distance units 0 metres, 1 feet.
#pragma once

#include <cstdint>

class CMapProjection
{
public:
    CMapProjection() = default;

    // Back to all codes 0 and not set.
    void Clear() { *this = CMapProjection(); }
    // True once any code was set.
    bool IsSet() const { return m_nSet != 0; }

    void SetMethod(int16_t v) { m_nMethod = v, m_nSet = 1; }
    void SetCoordSys(int16_t v) { m_nCoordSys = v, m_nSet = 1; }
    void SetHDatum(int16_t v) { m_nHDatum = v, m_nSet = 1; }
    void SetAux(int16_t v) { m_nAux = v, m_nSet = 1; }
    void SetDistUnits(int16_t v) { m_nDistUnits = v, m_nSet = 1; }
    void SetVDatum(int16_t v) { m_nVDatum = v, m_nSet = 1; }
    void SetHeightType(int16_t v) { m_nHeightType = v, m_nSet = 1; }

    int16_t GetMethod() const { return m_nMethod; }
    int16_t GetCoordSys() const { return m_nCoordSys; }
    int16_t GetHDatum() const { return m_nHDatum; }
    int16_t GetAux() const { return m_nAux; }
    int16_t GetDistUnits() const { return m_nDistUnits; }
    int16_t GetVDatum() const { return m_nVDatum; }
    int16_t GetHeightType() const { return m_nHeightType; }

    bool operator==(const CMapProjection& o) const
    {
        return m_nMethod == o.m_nMethod && m_nCoordSys == o.m_nCoordSys && m_nHDatum == o.m_nHDatum &&
               m_nAux == o.m_nAux && m_nDistUnits == o.m_nDistUnits && m_nVDatum == o.m_nVDatum &&
               m_nHeightType == o.m_nHeightType && m_nSet == o.m_nSet;
    }
    bool operator!=(const CMapProjection& o) const { return !(*this == o); }

private:
    int16_t m_nMethod = 0;
    int16_t m_nCoordSys = 0;
    int16_t m_nHDatum = 0;
    int16_t m_nAux = 0;
    int16_t m_nDistUnits = 0;
    int16_t m_nVDatum = 0;
    int16_t m_nHeightType = 0;
    int16_t m_nSet = 0;
    [[maybe_unused]] int16_t m_nReserved = 0; // pads the stored form to its size
};

static_assert(sizeof(CMapProjection) == 18, "the stored form of CMapProjection is 18 bytes");
