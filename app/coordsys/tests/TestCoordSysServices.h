// The coordinate-system services of a test without the program: method 1, UTM with automatic
// zone on WGS84, metres and square metres, no zone file, no message boxes (a question is answered
// 0). Tests derive from it and override what their case needs; TestCoordSysScope installs one for
// a scope.
#pragma once

#include "coordsys/CoordSysServices.h"
#include "foundation/tests/TestServiceScope.h"

class CTestCoordSysServices : public CCoordSysServices
{
public:
    CZoneSettings GetZoneSettings() override { return {}; }
    int GetDistanceUnits() override { return 0; }
    int GetAreaUnits() override { return 0; }
    void InvalidateAllProjections() override {}
    void ShowMessageId(UINT, UINT) override {}
    void ShowMessage(const CString&, UINT) override {}
    int ShowMessageDontAsk(const CString&, int, UINT, const CString&, const CString&) override { return 0; }
    bool FileExists(const CString& devicePath) override { return DeviceFileExists(devicePath); }
};

// The defaults of a test program: installed before its first test (TestServiceDefaults.cpp) and
// put back by tests that installed their own.
inline CTestCoordSysServices& TestCoordSysDefaults()
{
    static CTestCoordSysServices defaults;
    return defaults;
}

// Installs the services for the life of the object and puts back what was installed before.
using TestCoordSysScope =
    TestServiceScope<CCoordSysServices, CoordSysServices, CoordSysServicesInstalled, SetCoordSysServices>;
