// The logging application of a test without the program: default settings, no feature records
// made here, no event log, no main window, Lat/Lon way-point files, no embedded-NMEA store, no raw data log.
// Tests derive from it and override what their case needs; TestLoggingDefaults() is installed before the
// first test.
#pragma once

#include "logging/LoggingApp.h"

class CTestLoggingApp : public CLoggingApp
{
public:
    CLoggingSettings GetSettings() override { return {}; }
    CUdfFeatureRecord* CreateLogFeature() override { return nullptr; }
    void SetIdleAllowed(bool) override {}
    void WriteEventLog(const CString&) override {}
    bool LastLogWriteFailed() override { return false; }
    HWND GetMainWindow() override { return nullptr; }
    void RunLogAPoint() override {}
    int GetWaypointFormat() override { return 0; }
    bool GetRawDataLogStatus(CString&) override { return false; }
    bool FillFeatureNmeaValues(CUdfFeatureRecord*) override { return false; }
    bool AreFeatureNmeaDataCurrent(CUdfFeatureRecord*, double) override { return true; }
    void FillAttributeNmeaValue(CUdfAttributeRecord*, const CAttributeDef*) override {}
};

inline CTestLoggingApp& TestLoggingDefaults()
{
    static CTestLoggingApp defaults;
    return defaults;
}
