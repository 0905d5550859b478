/*
 * Lets tests choose the UTM zone and display units, and gets expected grid positions from the
 * separate cs2cs program. Each Use function changes its one static object and installs it, so a
 * later call replaces the earlier choice. After UseFixedUtmZone the tests run initGeodeticParams,
 * so that the new zone is taken up.
 */
#include "ServicesTestUtil.h"

#include "services/CProgramCoordSysServices.h"
#include "services/CProgramFoundationServices.h"

#include <cstdio>
#include <sys/wait.h>

namespace
{
// Answers the zone itself, because the base class throws when no provider is installed.
class CFixedZoneServices : public CProgramCoordSysServices
{
public:
    int m_nZone = 0;
    CZoneSettings GetZoneSettings() override
    {
        CZoneSettings s;
        s.nZoneMethod = 1;   // the 3D method
        s.nZoneSys3D = 1;    // UTM
        s.nZoneHDatum3D = 1; // WGS84
        s.nZone3D = m_nZone;
        s.nZoneHem = 0;
        return s;
    }
};

// The program's foundation services below the application object, with the application's part
// (absent here) answered by fixed display units and no views, documents or emulation.
class CUnitsServices : public CProgramFoundationServices
{
public:
    CDisplaySettings m_Settings;
    CDisplaySettings GetDisplaySettings() override { return m_Settings; }
    CString GetStorageFolder() override { return L"\\"; }
    bool IsGpsEmulation() override { return false; }
    CWnd* GetMapControl(CView*) override { return nullptr; }
    CFont* GetAppFont() override { return nullptr; }
    std::list<CUdfFeatureRecord*>* GetRecentFeatures(CDocument*) override { return nullptr; }
    std::list<CUdfFeatureRecord*>* GetOpenFeatures(CDocument*) override { return nullptr; }
    void* LookupFeatureType(CDocument*, const CString&) override { return nullptr; }
    void SetLogTarget(CDocument*, CUdfFeatureRecord*, int) override {}
};
} // namespace

void UseFixedUtmZone(int zone)
{
    // Static because the installed pointer is used after this function returns.
    static CFixedZoneServices services;
    services.m_nZone = zone;
    SetCoordSysServices(&services);
}

void UseDisplayUnits(int distanceUnit, int areaUnit)
{
    static CUnitsServices services;
    services.m_Settings.nDistanceUnit = distanceUnit;
    services.m_Settings.nAreaUnit = areaUnit;
    SetFoundationServices(&services);
}

bool Cs2csUtm(int zone, double latDeg, double lonDeg, double& easting, double& northing)
{
    char command[256];
    // Longitude goes first: 48 N 11 E is echoed as '11.000000000000 48.000000000000'. The doubled
    // %% leaves %.6f for cs2cs.
    std::snprintf(command, sizeof command,
                  "echo '%.12f %.12f' | cs2cs -f %%.6f +proj=longlat +datum=WGS84 +to +proj=utm +zone=%d "
                  "+datum=WGS84 2>/dev/null",
                  lonDeg, latDeg, zone);
    FILE* pipe = popen(command, "r");
    if (!pipe)
        return false;
    double e = 0.0, n = 0.0;
    const int read = std::fscanf(pipe, "%lf %lf", &e, &n);
    // Closed before any check, so the child is reaped even when parsing failed. A missing cs2cs
    // shows up as no numbers and a non-zero exit status.
    const int status = pclose(pipe);
    if (read != 2 || status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    easting = e;
    northing = n;
    return true;
}

int CoordSysServicesDontAsk(const wchar_t* text)
{
    // Calls through the installed interface; a ticked check box comes back as a negated answer,
    // -IDOK for IDOK.
    return CoordSysServices().ShowMessageDontAsk(CString(text), 1, 0 /* MB_OK */, CString(), CString());
}
