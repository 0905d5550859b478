// CCoordSysRef names a coordinate system: by the geodetic library's indices (method, system,
// datum, zone), by a name only (a zone file or a projection file), or as plain latitude/longitude.
#pragma once

#include "core/CString.h"

#include <cstdint>

class CCoordSysRef
{
public:
    CCoordSysRef();

    void Reset();
    // Copies indices, latitude/longitude flag and name; the copy is valid whatever the source.
    void Copy(const CCoordSysRef& other);
    // Names the system; the indices keep their values.
    void SetName(const CString& name);
    bool IsEqual(const CCoordSysRef& other) const;
    bool IsDifferent(const CCoordSysRef& other) const { return !IsEqual(other); }
    // The stored form: flag, method, system, datum, zone. Any count other than 5 only clears the
    // valid flag (SetValues) or is refused (GetValues).
    void SetValues(int count, const int32_t* values);
    bool GetValues(int count, int32_t* values) const;
    CString GetDescription() const;
    bool GetPartNames(CString& method, CString& system, CString& datum, CString& zone) const;

    int32_t m_nMethod = 0;
    int32_t m_nCoordSys = 0;
    int32_t m_nHDatum = 0;
    int32_t m_nZone = 0;
    bool m_bLatLon = false;
    bool m_bValid = false;
    CString m_strName;
};
