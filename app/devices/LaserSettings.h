// How a laser measurement becomes a position: the "GPS Offset Mode" group (logging with GPS), the
// "Traverse Mode" group (logging with the laser) and the height of instrument, read from section
// "Persist" of the profile. The getters answer for the log-with source in force.
#pragma once

#include "core/CString.h"

// The profile and the log-with source, as the application provides them.
class CLaserProfile
{
public:
    virtual ~CLaserProfile() = default;
    virtual int GetInt(const wchar_t* key, int defaultValue) = 0;
    virtual CString GetString(const wchar_t* key, const wchar_t* defaultValue) = 0;
    virtual void WriteInt(const wchar_t* key, int value) = 0;
    virtual void WriteString(const wchar_t* key, const CString& value) = 0;
    // 0 manual screen point, 1 GPS, 2 laser.
    virtual int GetLogWith() = 0;
};

class CLaserSettings
{
public:
    explicit CLaserSettings(CLaserProfile& profile) : m_profile(profile) {}

    void Load();
    int GetUseGps() const;
    int GetMethod() const;
    int GetAzimuthMode() const;
    int GetReferenceMode() const;

    // The pages' saving: writes the group's keys and keeps the values.
    void SaveGpsGroup(int offsetUse, int method, int azimuth, int reference);
    void SaveLaserGroup(int method, int azimuth, int reference);
    void SaveHeight(double height);
    // Method-button rule of the pages: range triangulation cannot use "Last Point".
    static int ReferenceForMethod(int method, int reference, bool gpsPage);

    double m_InstrumentHeight = 0.0;
    int m_OffsetUse = 0;
    int m_MethodGps = 2;
    int m_AzimuthGps = 0;
    int m_RefGps = 2;
    int m_MethodLsr = 2;
    int m_AzimuthLsr = 0;
    int m_RefLsr = 1;

private:
    CLaserProfile& m_profile;
};
