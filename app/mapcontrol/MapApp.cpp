#include "mapcontrol/MapApp.h"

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
