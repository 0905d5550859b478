// Projection files (.PRJ): reading an ESRI projected system onto the geodetic library's method,
// coordinate system, datum and zone, and building the projected system of the current choice
// as a well-known-text tree. Supported: UTM zones (north and south) on NAD 1927, NAD 1983,
// WGS 1972 and WGS 1984, and the State Plane zones of 1927 and 1983.
#pragma once

#include "coordsys/CCoordSysInfo.h"
#include "core/CString.h"

class CCoordSysCatalog;
class CWktProjCs;

// The five projection parameters a .PRJ text gives (0 when missing); easting and northing in metres.
struct PrjParameters
{
    double falseEasting = 0.0;
    double falseNorthing = 0.0;
    double centralMeridian = 0.0;
    double scaleFactor = 0.0;
    double latitudeOfOrigin = 0.0;
};

// The one-letter code of a linear unit ('a'-'z', 'A'-'J') from its length in metres; 0 for none.
char LinearUnitCodeFromFactor(double meters);
// Name and length of a linear unit code; false for a code outside the table.
bool LinearUnitFromCode(char code, CString& name, double& meters);

bool GetPrjParameters(CCoordSysCatalog& catalog, const CWktProjCs& projCs, PrjParameters& parameters);
// 0 State Plane 1927, 1 State Plane 1983, 2 UTM north, 3 UTM south, -1 not recognised.
int DetectPrjCoordSysKind(CCoordSysCatalog& catalog, const CWktProjCs& projCs);
// 0 NAD 1927, 1 NAD 1983, 2 WGS 1972, 3 WGS 1984, -1 none.
int DetectPrjDatum(CCoordSysCatalog& catalog, const CWktProjCs& projCs);
// Zone index of the State Plane zone (coordSys 0: 1927, 1: 1983) named in the text, or -1.
int FindStatePlaneZone(CCoordSysCatalog& catalog, const CWktProjCs& projCs, int coordSys);
int UtmZoneFromCentralMeridian(double centralMeridian);

bool ReadPrjText(CCoordSysCatalog& catalog, const CWktProjCs* projCs, CCoordSysInfo& info, char& unitCode,
                 bool& southern);
// On success the caller owns the tree.
bool WritePrjText(CCoordSysCatalog& catalog, CCoordSysInfo info, char unitCode, CWktProjCs*& tree,
                  const bool& southern);

// The zone name as a projected system's name holds it: blanks as "_", "Zone_" dropped from Alaska
// zones and "_" appended to them and to California zones.
CString StatePlaneMatchName(const CString& zoneName);
