/*
 * Holds the single CMapApp and the members that fall back on the foundation and basemap services,
 * and binds a set of setting values to the references through which the map works.
 */
#include "mapcontrol/MapApp.h"

#include "basemap/BasemapServices.h"
#include "foundation/FoundationServices.h"

// The object is built on the first call, so code in other static initialisers can call this too.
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

// The initialiser goes by position and must follow the member order of CMapSettings. Neighbours
// often share a type, so swapping showUdf and showWaypoints would compile and silently cross the
// two settings. The result refers to this object's members and must not outlive it.
CMapSettings CMapSettingValues::Refer()
{
    return CMapSettings{showUdf,
                        showWaypoints,
                        showCad,
                        showCoordBox,
                        showBasemapLabels,
                        followLocation,
                        fontSize,
                        stylusMode,
                        noGps,
                        gpsNoAvg,
                        epochCount,
                        dgpsOnly,
                        gpsState,
                        textModeUnicode,
                        dataFolder,
                        manualPositionValid,
                        lastManualX,
                        lastManualY,
                        showHyperlinks,
                        stickyLogMode,
                        editMovesVertex,
                        editSnapToLoggedPoints,
                        editSnapToWaypoints,
                        editSnapToSameFeature,
                        editSnapDistance,
                        redliningColor,
                        redliningWidth,
                        modeBoxText,
                        modeBoxColor,
                        zoneMethod,
                        zoneSysNAD,
                        zoneHDatumNAD,
                        zoneNAD,
                        zoneSys3D,
                        zoneHDatum3D,
                        zone3D,
                        zoneHem,
                        projectExtents};
}
