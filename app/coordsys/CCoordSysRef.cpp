/*
 * Holds one choice of coordinate system and compares, stores and describes it. A valid reference
 * takes one of three forms: latitude/longitude, a name, or four library indices. IsEqual and
 * GetDescription look at the flag first, then the name, then the indices, so SetName and SetValues
 * clear whatever would hide the form they set.
 */
#include "coordsys/CCoordSysRef.h"

#include "coordsys/CoordSysServices.h"
#include "geodetic/Geodetic.h"

CCoordSysRef::CCoordSysRef()
{
    Reset();
}

void CCoordSysRef::Reset()
{
    m_nMethod = m_nCoordSys = m_nHDatum = m_nZone = 0;
    m_bLatLon = false;
    m_bValid = false;
    m_strName.Empty();
}

void CCoordSysRef::Copy(const CCoordSysRef& other)
{
    m_nMethod = other.m_nMethod;
    m_nCoordSys = other.m_nCoordSys;
    m_nHDatum = other.m_nHDatum;
    m_nZone = other.m_nZone;
    m_bLatLon = other.m_bLatLon;
    m_strName = other.m_strName;
    m_bValid = true;
}

void CCoordSysRef::SetName(const CString& name)
{
    m_bLatLon = false;
    m_strName = name;
    m_bValid = true;
}

bool CCoordSysRef::IsEqual(const CCoordSysRef& other) const
{
    // An unset reference equals nothing, not even itself, so IsDifferent is true whenever either
    // side is unset.
    if (!m_bValid || !other.m_bValid)
        return false;
    if (m_bLatLon && other.m_bLatLon)
        return true;
    if (m_bLatLon != other.m_bLatLon)
        return false;
    // A system known by name is compared by name: two different names are different systems even
    // when the indices left over from an earlier choice happen to agree.
    if (!m_strName.IsEmpty() || !other.m_strName.IsEmpty())
        return m_strName.CompareNoCase(other.m_strName) == 0;
    // Both names are empty here; a name on one side only has already made the two unequal.
    return m_nMethod == other.m_nMethod && m_nCoordSys == other.m_nCoordSys && m_nHDatum == other.m_nHDatum &&
           m_nZone == other.m_nZone;
}

void CCoordSysRef::SetValues(int count, const int32_t* values)
{
    if (count != 5 || !values)
    {
        m_bValid = false;
        return;
    }
    m_bLatLon = values[0] != 0;
    m_nMethod = values[1];
    m_nCoordSys = values[2];
    m_nHDatum = values[3];
    m_nZone = values[4];
    // The five values carry no name, and one left from before would be compared and shown instead
    // of the new indices.
    m_strName.Empty();
    m_bValid = true;
}

bool CCoordSysRef::GetValues(int count, int32_t* values) const
{
    if (count != 5 || !values)
        return false;
    if (!m_bValid)
    {
        // The zeros do not record the unset state: passed back to SetValues they make a valid
        // reference with all indices 0.
        for (int i = 0; i < 5; ++i)
            values[i] = 0;
        return false;
    }
    values[0] = m_bLatLon ? 1 : 0;
    values[1] = m_nMethod;
    values[2] = m_nCoordSys;
    values[3] = m_nHDatum;
    values[4] = m_nZone;
    return true;
}

bool CCoordSysRef::GetPartNames(CString& method, CString& system, CString& datum, CString& zone) const
{
    method.Empty();
    system.Empty();
    datum.Empty();
    zone.Empty();
    if (!m_bValid || m_bLatLon)
        return false;
    // The method's name depends on whether the system is the method's custom entry, so that is
    // settled first.
    bool custom = m_nCoordSys == GetCustomIndex(m_nMethod, true);
    method = GetMethodString(m_nMethod, custom);
    system = GetCoordSystemString(m_nMethod, m_nCoordSys, true, true);
    datum = GetHDatumString(m_nMethod, m_nCoordSys, m_nHDatum, false, false);
    zone = GetZoneString(m_nMethod, m_nCoordSys, m_nZone, true, false, false);
    return true;
}

CString CCoordSysRef::GetDescription() const
{
    if (!m_bValid)
        return CoordSysText(680, L"No Zone Set");
    if (m_bLatLon)
        return CoordSysText(33122, L"Decimal Lat-Lon");
    if (!m_strName.IsEmpty())
        return m_strName;
    CString method, system, datum, zone, text;
    if (!GetPartNames(method, system, datum, zone))
        return text;
    text.Format(L"%s, %s, %s, %s", method, system, datum, zone);
    return text;
}
