// The program's one road between geographic positions and grid coordinates of the project's
// coordinate system: two program-wide parameter records of the geodetic library, filled from the
// zone settings, through which every transformation runs. Geographic arguments are latitude
// first, grid arguments easting first; the radians flag selects radians or degrees.
#pragma once

#include "core/CString.h"
#include "geodetic/Geodetic.h"

class CPoint2D;

extern Input_Trans_Params ForwardTransParams; // geographic to grid
extern Input_Trans_Params InverseTransParams; // grid to geographic
// The UTM zone chosen for the last position in automatic-zone mode; 0 = none yet.
extern int AutoUtmZone;
// Whether LatLonToGrid still warns about positions in different UTM zones.
extern bool AutoZoneWarning;

bool InitGeodeticParams();
bool LatLonToGrid(double lat, double lon, double height, double& easting, double& northing, double& outHeight,
                  bool radians);
bool GridToLatLon(double easting, double northing, double height, double& lat, double& lon, double& outHeight,
                  bool radians);
// x = longitude, y = latitude in degrees; on success x = easting, y = northing.
bool LatLonPointToGrid(CPoint2D& point);
bool SideshotLatLon(double& lat, double& lon, double& height, double bearing, double distance);
bool GridBearingBetween(double lat1, double lon1, double height1, double lat2, double lon2, double height2,
                        double& bearing);
double GeoDeltaPerGridUnit(double lat, double lon);
// The length in metres of one grid unit of the project's coordinate system: 1 for the metre
// systems, the US survey foot for the foot systems (State Plane 1927, custom systems in feet).
// 0 when the system cannot be described. The program's one source of the grid unit: distances,
// areas and widths in metres meet grid coordinates only through it.
double GridUnitMetres();
// The grid system of the conversions as ESRI well-known text; false when it cannot be described.
bool GridSystemEsriWkt(CString& wkt);
CString FormatGeodeticParams();
