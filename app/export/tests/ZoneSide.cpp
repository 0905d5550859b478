// The coordinate-system services of the export tests (apart from the project headers, whose
// zone structures differ from the coordinate-system code's).
#include "ExportTestUtil.h"

#include "coordsys/tests/TestCoordSysServices.h"
#include "coordsys/GeodeticTransform.h"

namespace exptest
{
namespace
{
// Hands out a copy of the settings that the functions below fill, and answers a question with 1
// without showing anything, so a test never waits for a user here.
class CZoneServices : public CTestCoordSysServices
{
public:
    CZoneSettings settings;
    CZoneSettings GetZoneSettings() override { return settings; }
    int GetDistanceUnits() override { return 0; }
    void ShowMessageId(UINT, UINT) override {}
    int ShowMessageDontAsk(const CString&, int, UINT, const CString&, const CString&) override { return 1; }
};
CZoneServices g_Zone;
} // namespace

void UseUtmZone(int zone, bool south)
{
    // UseUtmZone(33, true) stores method 1, sys 1, datum 1, zone 33 and hem 1.
    SetZoneChoice(1, 1, 1, zone, south ? 1 : 0);
}

void UseStatePlane1927Zone(int zone)
{
    CZoneSettings& s = g_Zone.settings;
    // Only the method and the NAD fields change. GetZoneChoice reads the 3D fields, so afterwards
    // it reports method 0 beside the values of the earlier choice.
    s.nZoneMethod = 0;
    s.nZoneSysNAD = 1;
    s.nZoneHDatumNAD = 0;
    s.nZoneNAD = zone;
    SetCoordSysServices(&g_Zone);
    InitGeodeticParams();
}

void GetZoneChoice(int& method, int& sys, int& datum, int& zone, int& hem)
{
    const CZoneSettings& s = g_Zone.settings;
    method = s.nZoneMethod;
    sys = s.nZoneSys3D;
    datum = s.nZoneHDatum3D;
    zone = s.nZone3D;
    hem = s.nZoneHem;
}

void SetZoneChoice(int method, int sys, int datum, int zone, int hem)
{
    CZoneSettings& s = g_Zone.settings;
    s.nZoneMethod = method;
    s.nZoneSys3D = sys;
    s.nZoneHDatum3D = datum;
    s.nZone3D = zone;
    s.nZoneHem = hem;
    // The fields are filled first, so the new choice is in place when InitGeodeticParams runs.
    SetCoordSysServices(&g_Zone);
    InitGeodeticParams();
}
} // namespace exptest
