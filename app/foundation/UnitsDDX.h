// Data exchange of the system's own kinds of values: distances kept in metres but shown in the
// user's unit (typed with an optional unit word), areas, azimuths, latitudes and longitudes, and
// the coordinates of a position record in the coordinate display mode. One routine serves an
// edit control (a plain number the user types) and a static text (a formatted value, shown only,
// never read back). A failed check shows the program's message box and fails the exchange (the
// focus goes to the control, the dialog stays open). The display settings come from
// FoundationServices() at each call.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"

class CDataExchange;
class CGeoPosition;
class CWnd;

// True when an edit control filled by one of these exchanges still shows the text it was filled
// with (the user typed nothing there): saving it gives back the number it was filled with.
bool DDX_IsUntouched(CDataExchange* pDX, int nIDC);

// True when the window's class is "Static" (any case).
bool IsStaticControl(HWND hWnd);

// kind 0: above zero; 1: zero or more; 2: any value. Typed unit words: none (display unit),
// "F"/"FT"/"FEET" (US survey feet), "M"/"METER"/"METERS".
bool DDX_DistanceWithUnits(CDataExchange* pDX, int nIDC, double& metres, int kind);
bool DDX_PositiveDistance(CDataExchange* pDX, int nIDC, double& metres);
bool DDX_NonNegativeDistance(CDataExchange* pDX, int nIDC, double& metres);
bool DDX_Distance(CDataExchange* pDX, int nIDC, double& metres);
// Radians; typed as signed packed degrees-minutes-seconds.
bool DDX_LatLong(CDataExchange* pDX, int nIDC, double& radians, bool bLatitude);
// A position's latitude/northing, longitude/easting or height/grid height by the coordinate
// display mode; the record is never changed, pOut receives the typed value (grid coordinates in
// the zone's grid unit, shown as distances in the display unit).
bool DDX_NorthingOrLatitude(CDataExchange* pDX, int nIDC, CGeoPosition& position, double* pOut = nullptr);
bool DDX_EastingOrLongitude(CDataExchange* pDX, int nIDC, CGeoPosition& position, double* pOut = nullptr);
bool DDX_Height(CDataExchange* pDX, int nIDC, CGeoPosition& position, double* pOut = nullptr);
// An internal angle (radians counter-clockwise from east) shown and typed as an azimuth.
bool DDX_Angle(CDataExchange* pDX, int nIDC, double& angle);
bool DDX_Number(CDataExchange* pDX, int nIDC, double& value, int decimals);
// Limits of numeric attributes: -1e+120 and 1e+120 mean no limit and show as the texts
// "Orva Min. Value" / "Orva Max. Value"; a not-applicable value shows "N/A".
bool DDX_LimitValue(CDataExchange* pDX, int nIDC, double& value, bool bLimits, bool bNotApplicable);
// Areas in square metres, shown in the area unit (display only).
bool DDX_AreaText(CDataExchange* pDX, int nIDC, double& squareMetres);
bool DDX_AreaTextSmall(CDataExchange* pDX, int nIDC, double& squareMetres);
bool DDV_AboveMinimum(CDataExchange* pDX, double minimum, double value);
bool DDV_NotBelowMinimum(CDataExchange* pDX, double minimum, double value);
