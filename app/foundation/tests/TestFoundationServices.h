// The foundation services of a test without the program: metres, square metres, decimal degrees,
// a geographic display, no emulation, identity conversions (x = longitude, y = latitude, in
// radians), no map control, no dialogs, no documents, no message boxes. Tests derive from it and
// override what their case needs; TestFoundationScope installs one for a scope.
#pragma once

#include "foundation/CGeoPosition.h"
#include "foundation/FoundationServices.h"
#include "foundation/tests/TestServiceScope.h"

#include <stdexcept>

class CTestFoundationServices : public CFoundationServices
{
public:
    CDisplaySettings GetDisplaySettings() override { return {}; }
    // The storage folder of the tests (the device root unless a test sets one).
    CString m_strStorageFolder = L"\\";
    CString GetStorageFolder() override { return m_strStorageFolder; }
    bool IsGpsEmulation() override { return false; }
    bool ReadWaypoint(const CWaypoint*, CWaypointFields&) override { return false; }
    bool LatLonToGrid(double lat, double lon, double height, double& x, double& y, double& z) override
    {
        x = lon;
        y = lat;
        z = height;
        return true;
    }
    bool GridToLatLon(double x, double y, double z, double& lat, double& lon, double& height) override
    {
        lat = y;
        lon = x;
        height = z;
        return true;
    }
    // Metres unless a test sets the unit of its system (US survey feet: 1200.0 / 3937.0).
    double m_dGridUnitMetres = 1.0;
    double GridUnitMetres() override { return m_dGridUnitMetres; }
    CWnd* GetMapControl(CView*) override { return nullptr; }
    CWnd* GetTopDialog() override { return nullptr; }
    CFont* GetAppFont() override { return nullptr; }
    std::list<CUdfFeatureRecord*>* GetRecentFeatures(CDocument*) override { return nullptr; }
    std::list<CUdfFeatureRecord*>* GetOpenFeatures(CDocument*) override { return nullptr; }
    void* LookupFeatureType(CDocument*, const CString&) override { return nullptr; }
    void SetLogTarget(CDocument*, CUdfFeatureRecord*, int) override {}
    void ShowMessage(const CString&, UINT) override {}
};

// The defaults of a test program: installed before its first test (TestServiceDefaults.cpp)
// and put back by tests that installed their own.
inline CTestFoundationServices& TestFoundationDefaults()
{
    static CTestFoundationServices defaults;
    return defaults;
}

// Installs the services for the life of the object and puts back what was installed before.
using TestFoundationScope = TestServiceScope<CFoundationServices, FoundationServices,
                                             FoundationServicesInstalled, SetFoundationServices>;

// The position at grid coordinates of the installed services; a test whose coordinates do not
// convert has a broken set-up.
inline CGeoPosition GridPosition(double x, double y, double z)
{
    CGeoPosition position;
    if (!CGeoPosition::FromProjected(x, y, z, position))
        throw std::logic_error("the test's grid coordinates do not convert");
    return position;
}
