// What the foundation services need from the rest of the program, behind one small interface that
// the program fills at start-up (SetFoundationServices): the user's display settings, the
// application's storage folder, the GPS emulation switch, the geodetic conversions of the current
// coordinate system, the fields of a waypoint, the open dialogs and map control, the application
// font, the document's feature lists and the program's message box. There is no working default:
// until the program installs its services every call throws std::logic_error naming the method,
// so missing wiring cannot pass for metres, a geographic display or "no map".
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"

#include <list>

class CWaypoint;
class CWnd;
class CView;
class CFont;
class CDocument;
class CUdfFeatureRecord;

// The user's display settings (codes as the Settings dialog stores them).
struct CDisplaySettings
{
    int nCoordinateMode = 0; // 0 geographic, 1 projected
    int nDistanceUnit = 0;   // 0 m, 1 US ft, 2 ft, 3 chains, 4 km, 5 mi, 6 US mi, 7 nautical miles
    int nAreaUnit = 0;       // 0 m2, 1 US ft2, 2 ha, 3 ac, 4 km2, 5 mi2
    int nAngleFormat = 0;    // 0 decimal degrees, 1 degrees-minutes-seconds
};

// The fields of a waypoint that position records read.
struct CWaypointFields
{
    CString strName;
    CString strDescription;
    int nIcon = 0;
    double dLatitude = 0.0;  // radians
    double dLongitude = 0.0; // radians
    double dHeight = 0.0;    // metres
};

class CFoundationServices
{
public:
    virtual ~CFoundationServices() = default;

    // Read at every call of the formatting functions, so a change applies at the next redraw.
    virtual CDisplaySettings GetDisplaySettings() = 0;
    // The application's storage folder, where the files it must find again are kept (its data
    // folder), read at every use so that a folder chosen in the settings applies at once.
    virtual CString GetStorageFolder() = 0;
    // True while the GPS plays back an emulation log.
    virtual bool IsGpsEmulation() = 0;

    // Geographic (radians, metres) to grid coordinates of the current coordinate system and back.
    // Outputs are written only on success.
    virtual bool LatLonToGrid(double lat, double lon, double height, double& x, double& y, double& z) = 0;
    virtual bool GridToLatLon(double x, double y, double z, double& lat, double& lon, double& height) = 0;
    // The length in metres of one grid unit of the current coordinate system (1 for metres, the
    // US survey foot for State Plane 1927 and systems defined in feet); 0 when the system cannot
    // be described. Lengths reach grid values only through GridToMetres/MetresToGrid.
    virtual double GridUnitMetres() = 0;

    // The fields of a waypoint of the application's list; false when they cannot be read.
    virtual bool ReadWaypoint(const CWaypoint* waypoint, CWaypointFields& fields) = 0;

    // The map control of a view (null when the view shows none).
    virtual CWnd* GetMapControl(CView* view) = 0;
    // The dialog at the top of the stack of open dialogs, or null.
    virtual CWnd* GetTopDialog() = 0;
    // The application's font for controls, or null for the window layer's default.
    virtual CFont* GetAppFont() = 0;
    // The document's list of recent features (one per feature name) and of open line and area
    // features (null without them), the feature definition (CFeatureType) of a feature name, and
    // the log target.
    virtual std::list<CUdfFeatureRecord*>* GetRecentFeatures(CDocument* doc) = 0;
    virtual std::list<CUdfFeatureRecord*>* GetOpenFeatures(CDocument* doc) = 0;
    virtual void* LookupFeatureType(CDocument* doc, const CString& name) = 0;
    virtual void SetLogTarget(CDocument* doc, CUdfFeatureRecord* feature, int mode) = 0;
    // Shows one of the program's message boxes.
    virtual void ShowMessage(const CString& text, UINT type) = 0;
};

// Grid lengths (differences of grid coordinates, in the zone's unit) to metres and back, and grid
// areas to square metres: the one place where the zone's grid unit is applied. Heights are metres
// in every system and are not converted.
double GridToMetres(double gridLength);
double MetresToGrid(double metres);
double GridAreaToSquareMetres(double gridArea);

// The services in use; never null.
CFoundationServices& FoundationServices();
// Installs the program's services (not owned); null goes back to the unset state, in which every
// call throws.
void SetFoundationServices(CFoundationServices* services);
// True once the program (or a test) has installed its services.
bool FoundationServicesInstalled();
