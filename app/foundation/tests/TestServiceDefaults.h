// Installs the tests' doubles of every service the components ask of the program: the
// foundation's, the coordinate system's, and the basemap's services, host and interface services.
// Test programs get them before their first test (TestServiceDefaults.cpp); fuzz targets and
// benchmarks call it once.
#pragma once

#include "basemap/tests/TestBasemapServices.h"
#include "basemapui/tests/TestBasemapUiServices.h"
#include "coordsys/tests/TestCoordSysServices.h"
#include "foundation/tests/TestFoundationServices.h"

inline void InstallTestServiceDefaults()
{
    SetFoundationServices(&TestFoundationDefaults());
    SetCoordSysServices(&TestCoordSysDefaults());
    SetBasemapServices(&TestBasemapDefaults());
    SetBasemapHost(&TestBasemapHostDefaults());
    SetBasemapUiServices(&TestBasemapUiDefaults());
}
