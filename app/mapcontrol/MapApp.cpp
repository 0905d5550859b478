#include "mapcontrol/MapApp.h"

#include "basemap/BasemapServices.h"
#include "foundation/FoundationServices.h"

CMapApp& GetMapApp()
{
    static CMapApp app;
    return app;
}

bool CMapApp::IsGpsEmulation() const
{
    return isGpsEmulation ? isGpsEmulation() : FoundationServices().IsGpsEmulation();
}

CUdfDisplayOptions& CMapApp::UdfDisplayOptions() const
{
    return BasemapServices().GetUdfDisplayOptions();
}
