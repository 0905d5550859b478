// What the map tools reach of the rest of the program, as narrow interfaces and hooks that the
// shell fills in (and tests fill with doubles): the active document and the view's highlighted
// feature, the map control and basemap elements, logging, the point and
// feature-type selection dialogs, Select Symbol, the display units, the symbol images and the
// application profile. A hook the program must provide has no working default: calling it unset
// throws, naming it (MT_HOOK).
#pragma once

#include "core/CString.h"
#include "geometry/CPolyline.h"
#include "geometry/CRect2D.h"
#include "ui/WndTypes.h"

#include <functional>
#include <vector>

class CWnd;
class CCADLayer;
class COrvaFieldDoc;
class CUdfFeatureRecord;
class CGeoPosition;

// A basemap element with its vector layer (the basemap's services the map tools use).
class IMapToolsElement
{
public:
    virtual ~IMapToolsElement() = default;
    // 1-3 points, 4-7 lines, 8 and 9 regions, 10 and 11 multi-regions.
    virtual int GetKind() const = 0;
    // The element's number within its layer.
    virtual unsigned GetNumber() const = 0;
    // All vertices in map coordinates.
    virtual void AppendToPolyline(CPolyline& line) const = 0;
    // Parts of a multi-region (one part for other kinds).
    virtual int GetPartCount() const = 0;
    virtual void GetPart(int index, CPolyline& part) const = 0;
    // Enclosed area in the map's grid unit squared (the zone's unit).
    virtual double GetArea() const = 0;
    // The layer: units factor (map = layer x factor), appending a copy of this element's record
    // with new geometry in layer coordinates, deleting this element, reloading the layer.
    virtual double GetUnitsFactor() const = 0;
    virtual bool AppendElement(const CPolyline& layerCoordinates) = 0;
    virtual bool DeleteElement() = 0;
    // Runs the appends and the deletion as one edit of the layer's file (all or none).
    virtual bool EditAsOne(const std::function<bool()>& edits) = 0;
    virtual void ReloadLayer() = 0;
};

// The map control as the map tools use it: an embedded map in a dialog, or the main view's map.
class IMapToolsMap
{
public:
    virtual ~IMapToolsMap() = default;
    virtual CWnd* GetWnd() = 0;
    virtual void ZoomToFeature(const CUdfFeatureRecord* feature) = 0;
    virtual void ZoomToElement(const IMapToolsElement* element, double margin) = 0;
    virtual void ZoomToBox(const CRect2D& box) = 0;
    virtual void Redraw() = 0;
    virtual void SetStylusTool(int tool) = 0;
    // The selected position (projected x, y) and the logged feature it belongs to (null when it
    // belongs to none); false without a selection.
    virtual bool GetSelection(CPoint2D& xy, const CUdfFeatureRecord** feature) = 0;
    virtual double GetPixelSize() = 0;
    // The map coordinates of a point of the map's client area.
    virtual CPoint2D DeviceToWorld(const POINT& point) = 0;
    virtual const CUdfFeatureRecord* GetHighlightedFeature() = 0;
    virtual bool RemoveFeature(CUdfFeatureRecord* feature) = 0;
    virtual void Reinitialise() = 0;
    // The embedded map's own drawing layer (a tool's outlines and previews), drawn on it in place
    // of the program's redlining and always shown; nothing saves it and no script reaches it. Null
    // for the view's map.
    virtual CCADLayer* DrawingLayer() = 0;
};

struct CMapToolsHost
{
    // Documents, view and map.
    std::function<COrvaFieldDoc*()> activeDocument;
    std::function<bool()> hasView;
    std::function<const CUdfFeatureRecord*()> highlightedFeature;
    std::function<int()> mapMode; // 1: picking basemap elements
    std::function<IMapToolsElement*()> selectedElement;
    // The selected vertex of the selected element (map coordinates); false without one.
    std::function<bool(CPoint2D& vertex)> selectedVertex;
    std::function<void()> clearBasemapSelection;
    std::function<IMapToolsMap*()> mainMap;
    // An embedded map control in place of a placeholder control of a dialog (owned by the caller).
    std::function<IMapToolsMap*(CWnd* parent, const RECT& rect)> createMap;
    std::function<void()> followLocationOff;
    // The logging beep ("Sound") on or off; returns the old setting.
    std::function<bool(bool)> setLoggingBeep;
    // Update hints through the active document (18 redraws the map).
    std::function<void(UINT hint)> raiseHint;
    // Deletes a logged feature from the project.
    std::function<void(CUdfFeatureRecord* feature)> deleteFeature;
    // Logging: an area from points in latitude/longitude (radians, x = longitude); the new
    // feature, or null when it was not logged (the attribute form was cancelled).
    std::function<CUdfFeatureRecord*(const CString& typeName, const CPolyline& latLon, const CString& description,
                                     CUdfFeatureRecord* previous)>
        logAreaFromPolyline;
    // A feature with the kind, label and attributes of another, from latitude/longitude vertices
    // with heights; true when logged.
    std::function<bool(const CUdfFeatureRecord* like, const std::vector<CPoint2D>& latLon,
                       const std::vector<double>& heights, const CString& name)>
        logFeatureFromPoints;
    // "Select Feature To Log" over the area types with the proposed name preselected: the chosen
    // type name and whether it is an area type; false when cancelled.
    std::function<bool(const CString& proposed, CString& typeName, bool& isArea)> chooseFeatureType;
    // The point selection dialog: title, start page, page switches and the position it starts at;
    // true with the chosen position on OK.
    std::function<bool(const CString& title, int startPage, const int switches[5], CGeoPosition& position)> selectPoint;
    // Select Symbol over the parent window, opening on the symbol given: the chosen symbol index
    // on OK.
    std::function<bool(CWnd* parent, int& symbol)> selectSymbol;
    // The symbol (way point icon) images of the application.
    std::function<int()> symbolCount;
    std::function<HICON(int)> symbolIcon;
    // Display distance unit code (0 m, 1/2 ft, 3 chains, 4 km, 5-7 miles) and its conversion.
    std::function<int()> displayUnit;
    std::function<double(double)> displayToMeters;
    // Conversions between projected and geographic (radians) coordinates.
    std::function<bool(double x, double y, double& lat, double& lon)> gridToLatLon;
    std::function<bool(double lat, double lon, double& x, double& y)> latLonToGrid;
    // The program's file dialog: true with the chosen path. Left empty, the tools open
    // CFileDialogCE2 themselves (a seam for tests).
    std::function<bool(bool save, const CString& defaultExtension, const CString& fileName, DWORD flags,
                       const CString& filter, const CString& folder, CString& path)>
        chooseFile;
    // The program's way-point file: the folder it is read from (the data folder, ending in a
    // backslash) and the coordinate format it is read in (0 latitude/longitude, 1 metres, 2 US
    // survey feet, 3 international feet). Grid way points are written there and in that format.
    std::function<CString()> waypointFolder;
    std::function<int()> waypointFormat;
    // The open project's folder and file title, the way point display switch.
    std::function<CString()> projectFolder;
    std::function<CString()> projectTitle;
    std::function<void()> showWaypoints;
    // Application profile; left empty, the tools use the application's own (a seam for tests).
    std::function<int(const wchar_t* section, const wchar_t* key, int def)> getProfileInt;
    std::function<CString(const wchar_t* section, const wchar_t* key, const wchar_t* def)> getProfileString;
    std::function<void(const wchar_t* section, const wchar_t* key, int value)> writeProfileInt;
    std::function<void(const wchar_t* section, const wchar_t* key, const CString& value)> writeProfileString;
};

// The program's hooks.
CMapToolsHost& MapToolsHost();

// Throws std::logic_error naming a hook that the program left empty.
[[noreturn]] void MtHookUnset(const char* name);
template <class Hook> const Hook& MtHook(const Hook& hook, const char* name)
{
    if (!hook)
        MtHookUnset(name);
    return hook;
}
// The installed hook of that name, e.g. MT_HOOK(hasView)().
#define MT_HOOK(name) MtHook(MapToolsHost().name, #name)

int MtProfileInt(const wchar_t* section, const wchar_t* key, int def);
CString MtProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* def);
void MtWriteProfileInt(const wchar_t* section, const wchar_t* key, int value);
void MtWriteProfileString(const wchar_t* section, const wchar_t* key, const CString& value);
