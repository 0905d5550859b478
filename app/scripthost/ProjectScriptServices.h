// What the project, map, GPS, logging, registry, coordinate and file script functions need of the
// rest of the program, behind three narrow interfaces that the program installs at start-up:
// the application object (`IScriptApplication`: active document and views, settings, logging and
// relocation, folders and side files), the map control of a view (`IScriptMapView`) and the
// positioning devices (`IScriptGps`: the current receiver, its captured text and the GPS track).
#pragma once

#include "core/CString.h"
#include "geometry/CPoint2D.h"
#include "geometry/CRect2D.h"

#include <utility>
#include <vector>

class COrvaFieldDoc;
class CLogFeature;
class CUdfFeatureRecord;
class CUdfPointRecord;

// The application's display options of logged data that scripts exchange (profile section
// "UdfDisplay").
struct SScriptDisplayOptions
{
    bool bNames = false;      // "Names"
    bool bNums = false;       // "Nums"
    bool bSym = false;        // "Sym"
    bool bDir = false;        // "Dir"
    bool bArea = false;       // "Area"
    bool bPerimeter = false;  // "Perimeter"
    bool bShowAttrib = false; // "ShowAttrib"
    CString strAttribName;    // "AttribName"
    bool bUse = false;        // "Use"
};

// The application's GPS settings (profile section "Persist").
struct SScriptGpsSettings
{
    CString strBrand;            // "RecvBrand"
    double dAntennaHeight = 0.0; // "AntennaHeight"
    int nPort = 1;               // "ReceiverPort"
    int nGgaElevCorrect = 0;     // "GgaElevCorrect"
    bool bEmulation = false;     // "Emulation"
    bool bNoGps = false;         // "NoGps"
};

// The fields of the view's last GPS epoch (`CGPSData`) that scripts read.
struct SScriptGpsFix
{
    int nSignal = 0;         // signal code, 0 none to 10 unknown
    double dLatitude = 0.0;  // radians
    double dLongitude = 0.0; // radians
    double dAltitude = 0.0;  // metres
    int nSatsUsed = 0;
    double dHDOP = 0.0;
    double dPDOP = 0.0;
    double dTimeOfDay = 0.0; // UTC seconds since midnight
};

// A position record that the map control found (`CMapControl::FindNearestLogged`).
struct SScriptFoundPosition
{
    CString strName; // the point name of a logged point, the way point's name, or empty
    double dX = 0.0; // projected x, y, z
    double dY = 0.0;
    double dZ = 0.0;
    CString strKindText; // the way point's second text; empty for a logged point
};

// One hit of a basemap layer's search near a point: an element and one of its vertices.
struct SScriptBasemapHit
{
    int nElement = 0; // the element's number within its layer
    int nVertex = 0;
    double dX = 0.0; // the vertex in map units
    double dY = 0.0;
};

// The map control of a view.
class IScriptMapView
{
public:
    virtual ~IScriptMapView() = default;
    // Selects what lies under the screen point (raising the found events); invalidates.
    virtual void SelectAt(int x, int y) = 0;
    // The size of one pixel in map units along x and y.
    virtual void GetPixelSize(double& x, double& y) = 0;
    // Sets the pixel size of both axes, keeping the centre; invalidates.
    virtual void SetPixelSize(double size) = 0;
    virtual void ZoomToRedlining() = 0;
    // Stores the clipping rectangle (map units, normalised).
    virtual void SetClipping(const CRect2D& rect) = 0;
    virtual void SetClippingOn(bool on) = 0;
    // The map's drawing mode: on, the stylus edits the frames of CAD objects, the map furniture
    // and the overlay texts are left out and Zoom to All fits the CAD stack; off, the normal map.
    virtual void SetMapMode(bool drawing) = 0;
    virtual void HighlightFeature(CUdfFeatureRecord* feature) = 0;
    virtual void ZoomToFeature(CUdfFeatureRecord* feature) = 0;
    virtual void DeviceToWorld(int x, int y, double& wx, double& wy) = 0;
    virtual void WorldToDevice(double x, double y, int& dx, int& dy) = 0;
    virtual void Redraw() = 0;
    // The id of the highlighted feature, else the feature id of the logged point of the selected
    // position record; -1 when neither.
    virtual long GetSelectedFeatureId() = 0;
    // The admitted position record nearest to (x, y), strictly nearer than the tolerance and not
    // at the point itself; false when none.
    virtual bool FindNearestLogged(double x, double y, double tolerance, bool admitLogged,
                                   bool admitWaypoints, SScriptFoundPosition& found) = 0;
};

// The active vector layer of the basemap.
class IScriptBasemapLayer
{
public:
    virtual ~IScriptBasemapLayer() = default;
    // Folder and file name of the layer file.
    virtual CString GetFullPath() = 0;
    // The elements whose extents meet the tolerance box around (x, y), in list order.
    virtual std::vector<SScriptBasemapHit> FindElementsNearPoint(double x, double y, double tolerance) = 0;
    // The attribute record of an element: field name and value text pairs in table order.
    virtual bool LoadAttributes(int element, std::vector<std::pair<CString, CString>>& pairs) = 0;
};

// Which map control a function works on.
enum class ScriptMapControl
{
    Active,       // the map control of the active document's first view
    ActiveView,   // the map control of the main frame's active view
    DocumentView, // the map control of the active document's first view, reached through it
};

// The application object as the script functions use it.
class IScriptApplication
{
public:
    virtual ~IScriptApplication() = default;

    // The open project's document, or null.
    virtual COrvaFieldDoc* GetActiveDoc() = 0;
    // Whether the main frame has an active view / the active document has a view.
    virtual bool HasActiveView() = 0;
    virtual bool DocumentHasView() = 0;
    virtual IScriptMapView* GetMapControl(ScriptMapControl which) = 0;
    virtual IScriptBasemapLayer* GetActiveBasemapLayer() = 0;

    // Opens a project by name (as given, in the data folder, in the program folder; a pack file
    // through the Un-Pack Files dialog): -1 when no such file exists, 0 when it was found but did
    // not open, 1 when it is the open project now.
    virtual int OpenProjectByName(const CString& name) = 0;
    // Logs one point to a feature (a new one, which the document then takes, or one of the
    // project); the new point record, or null when logging failed.
    virtual CUdfPointRecord* LogPointToFeature(CLogFeature& feature, double lat, double lon, double height,
                                               double gpsTime, const CString& name, double stdDev, int epochs,
                                               int quality, bool makeLast, bool flush) = 0;
    // Moves a logged point, writes it and raises hints 15 and 16; false when it was not moved (a
    // write that failed is said by the relocation).
    [[nodiscard]] virtual bool RelocatePoint(CUdfPointRecord* point, double lat, double lon, double height,
                                             double gpsTime, double stdDev, int quality) = 0;

    // Modes and switches.
    virtual int GetLogWith() = 0;
    virtual void SetLogWith(int source) = 0;
    virtual void SetStylusMode(int mode) = 0;
    virtual void SetFollowGps(bool on) = 0;
    // The display options of logged data: read, and written back as a whole.
    virtual SScriptDisplayOptions GetDisplayOptions() = 0;
    virtual void SetDisplayOptions(const SScriptDisplayOptions& options) = 0;

    // GPS state (0 corrected, 1 other fix, 2 no fix or data stopped, 3 start), settings and the
    // last fix of the document's first view (false without document or view).
    virtual int GetGpsState() = 0;
    virtual SScriptGpsSettings GetGpsSettings() = 0;
    virtual bool GetLastGpsData(SScriptGpsFix& data) = 0;
    // The last manual position (map units); setting it marks it set.
    virtual void GetLastManualPosition(double& x, double& y) = 0;
    virtual void SetLastManualPosition(double x, double y) = 0;

    // The program's message box and the wait cursor.
    virtual void ShowMessage(const CString& text) = 0;
    virtual void SetWaitCursor(bool on) = 0;

    // Settings: write or read all profile settings; the profile key below HKEY_CURRENT_USER.
    virtual void SaveSettings() = 0;
    virtual void LoadSettings() = 0;
    virtual CString GetProfileKeyPath() = 0;

    // Folders and the current side files.
    virtual CString GetProgramFolder() = 0;
    virtual CString GetDataFolder() = 0;
    virtual CString GetBackupFolder() = 0;
    virtual CString GetProjectFile() = 0;
    virtual CString GetFeatureFile() = 0;
    virtual CString GetWaypointFile() = 0;
    virtual CString GetBasemapConfigFile() = 0;
    virtual CString GetLastExportFile() = 0;
    // Whether a named coordinate system is set, and its name.
    virtual bool GetNamedCoordSys(CString& name) = 0;
};

// The positioning devices.
class IScriptGps
{
public:
    virtual ~IScriptGps() = default;
    // Writes the text unchanged to the current receiver's port; false when there is no receiver.
    virtual bool Send(const CString& text) = 0;
    // The receiver text buffer (what was captured from the GPS port) and its clearing.
    virtual CString GetReceiverText() = 0;
    virtual void ClearReceiverText() = 0;
    // The stored GPS track oldest first, each position's projected x and y.
    virtual void GetTrack(std::vector<CPoint2D>& points) = 0;
};

// The interfaces in use (never null; before the program installs its own, every call fails
// loudly) and their installation (not owned; null uninstalls).
IScriptApplication& ScriptApplication();
void SetScriptApplication(IScriptApplication* app);
IScriptGps& ScriptGps();
void SetScriptGps(IScriptGps* gps);
