/*
 * Holds two groups of laser logging choices, one for each log source, and mirrors them in the
 * profile. Load fills the members; the getters ask the profile for the source at each call, so a
 * change of source picks the other group without a reload.
 */
#include "devices/LaserSettings.h"

#include "foundation/NumberHelpers.h"

void CLaserSettings::Load()
{
    m_OffsetUse = m_profile.GetInt(L"LsrUseGps", 1);
    m_MethodGps = m_profile.GetInt(L"LsrMethodGps", 2);
    m_AzimuthGps = m_profile.GetInt(L"LsrAzimuthGps", 0);
    m_RefGps = m_profile.GetInt(L"LsrRefGps", 2);
    m_MethodLsr = m_profile.GetInt(L"LsrMethodLsr", 2);
    m_AzimuthLsr = m_profile.GetInt(L"LsrAzimuthLsr", 0);
    m_RefLsr = m_profile.GetInt(L"LsrRefLsr", 1);
    double height = 0.0;
    int left = 0;
    // Unparsable text counts as 0, whatever the parser left in the variable.
    if (!ParseDouble(m_profile.GetString(L"LaserHeight", L"0.0"), height, left))
        height = 0.0;
    m_InstrumentHeight = height;
}

int CLaserSettings::GetUseGps() const
{
    switch (m_profile.GetLogWith())
    {
    case 2:
        return 2;
    case 1:
        return m_OffsetUse;
    default:
        return -1;
    }
}

// A source other than 1 or 2 gives -1, which CLaserMeasurement::Measure refuses as a method.
int CLaserSettings::GetMethod() const
{
    const int source = m_profile.GetLogWith();
    return source == 2 ? m_MethodLsr : source == 1 ? m_MethodGps : -1;
}

int CLaserSettings::GetAzimuthMode() const
{
    const int source = m_profile.GetLogWith();
    return source == 2 ? m_AzimuthLsr : source == 1 ? m_AzimuthGps : -1;
}

int CLaserSettings::GetReferenceMode() const
{
    const int source = m_profile.GetLogWith();
    return source == 2 ? m_RefLsr : source == 1 ? m_RefGps : -1;
}

void CLaserSettings::SaveGpsGroup(int offsetUse, int method, int azimuth, int reference)
{
    m_profile.WriteInt(L"LsrUseGps", offsetUse);
    m_profile.WriteInt(L"LsrMethodGps", method);
    m_profile.WriteInt(L"LsrAzimuthGps", azimuth);
    m_profile.WriteInt(L"LsrRefGps", reference);
    m_OffsetUse = offsetUse;
    m_MethodGps = method;
    m_AzimuthGps = azimuth;
    m_RefGps = reference;
}

void CLaserSettings::SaveLaserGroup(int method, int azimuth, int reference)
{
    m_profile.WriteInt(L"LsrMethodLsr", method);
    m_profile.WriteInt(L"LsrAzimuthLsr", azimuth);
    m_profile.WriteInt(L"LsrRefLsr", reference);
    m_MethodLsr = method;
    m_AzimuthLsr = azimuth;
    m_RefLsr = reference;
}

void CLaserSettings::SaveHeight(double height)
{
    m_InstrumentHeight = height;
    CString text;
    // The profile gets six decimals (1.23456789 becomes 1.234568); the member keeps full precision
    // until the next Load.
    text.Format(L"%lf", height);
    m_profile.WriteString(L"LaserHeight", text);
}

int CLaserSettings::ReferenceForMethod(int method, int reference, bool gpsPage)
{
    // Method 0 needs two distinct reference points, but mode 0 takes the last point for each, and
    // a base of zero fits no triangle.
    if (method == 0 && reference == 0)
        return gpsPage ? 2 : 1;
    return reference;
}
