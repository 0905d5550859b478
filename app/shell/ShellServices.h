// What the application shell reaches in subsystems that are built apart from it (the basemap,
// background images, redlining, the script host, the positioning-device dialogs, the laser, the
// user serial ports, the map grid, the GPS cursor and track, the export and pack dialogs). The
// program installs every one at start-up (the hook census, HookCensus.h, lists them and a test
// checks that each is set); tests put doubles in their place.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"

#include <functional>

class CPolyline;
class CBoundingBox;

class CWnd;
class CGPSReceiver;
class CDataLog;

// How the view opens the Log by Interval dialog: the view map's extents for its map (null: none)
// and the sideways offset of the logged points (side 0 left of the direction of travel, else
// right; distance in metres).
struct CIntervalLogOptions
{
    const CBoundingBox* extents = nullptr;
    bool withOffset = false;
    int offsetSide = 0;
    double offsetDistance = 0.0;
};

struct CShellServices
{
    // The Settings dialog (firstStart: opened on its first-start page); IDOK when applied.
    std::function<int(bool firstStart)> showSettingsDialog;
    // The GPS track's shown state and the settings dialogs of the GPS track and cursor, and the
    // Display Controls (feature filter) dialog: IDOK when changed.
    std::function<bool()> isGpsTrackShown;
    std::function<void(bool shown)> setGpsTrackShown;
    std::function<int()> showGpsTrackSettings;
    std::function<int()> showGpsCursorSettings;
    std::function<int()> showDisplayControls;
    // The "Assign Database Fields" dialog: the latitude and longitude columns among names.
    std::function<bool(const class CStringArray& names, CString& latitude, CString& longitude)> assignDbFields;
    // The Versions dialog of the Info page.
    std::function<void()> showVersionsDialog;
    // Makes the raw-data log that fits a receiver (null for a receiver without one); the caller
    // owns it.
    std::function<CDataLog*(CGPSReceiver* receiver)> createRawDataLog;
    // Runs a script file with the script host; false when it could not be run.
    std::function<bool(const CString& path)> runScript;
    // Whether a script is a menu script (its first line declares it one).
    std::function<bool(const CString& path, CString& menuText)> isExtensionScript;
    // The no-data dialog of the positioning devices: IDOK and its two check boxes.
    std::function<int(bool& untilGained, bool& session)> showNoGpsDataDialog;
    // The export dialog and the pack-file dialog (true and the project to open when it unpacked
    // one that is to be opened).
    std::function<void()> showExportDialog;
    std::function<bool(const CString& package, CString& projectToOpen)> unpackFiles;
    // The laser settings' use-GPS answer: 2 in laser mode, 0 or 1 with GPS, -1 manual.
    std::function<int(int logWith)> laserUseGps;
    // Members with settings of their own (map grid, GPS track and cursor, basemap, user serial
    // ports, display options of logged data, laser settings) load and save them here.
    std::function<void()> loadMemberSettings;
    std::function<void()> saveMemberSettings;
    // The basemap's selection refresh (show panel, redraw, clear selection, layer changed).
    std::function<void(bool showPanel, bool redraw, bool clearSelection, bool layerChanged)> refreshBasemapSelection;
    // The connector receivers of the positioning devices, registered with the GPS engine.
    std::function<void()> registerConnectorReceivers;
    // The Attributes dialog on a new feature (the point name preset and returned); false on Cancel.
    std::function<bool(class CUdfFeatureRecord* feature, CString& pointName)> askAttributes;
    // The "Select Feature To Log" dialog; true on OK (the document's log target then holds the
    // choice).
    std::function<bool()> selectFeatureToLog;
    // Hands a line received on user serial port 1 (port 0) or 2 (port 1) to its subscribers.
    std::function<void(int port, const CString& line)> dispatchSerialLine;
    // Logging by source (the Log, Manual Log dialogs and the laser measurement), the Log by
    // Interval dialog on a prepared feature (the dialog takes it over), and the choice of an open
    // feature to end.
    std::function<void(int logWith)> logBySource;
    std::function<void(class CLogFeature& feature, const CString& pointName,
                       const CIntervalLogOptions& options)>
        logByInterval;
    std::function<class CUdfFeatureRecord*()> chooseOpenFeature;
    // The view's map: ready to draw, and able to go back in its zoom history.
    std::function<bool()> mapIsReady;
    std::function<bool()> mapCanZoomPrevious;
    // Makes the map window of the view's panel (null: the panel shows no map).
    std::function<CWnd*(CWnd* parent, UINT id)> createMapControl;

    // Dialogs of other parts of the program opened by the view's Tool, Edit and View commands
    // (none installed: the command does nothing).
    // The navigation dialogs: the Navigate dialog and, after OK, the navigation display of the
    // chosen target, reopened until the user cancels.
    std::function<void(class CMapControl* map)> navigate;
    std::function<void()> showGpsDialog;
    // The Laser Configuration dialog; IDOK when it was closed with OK.
    std::function<int()> showLaserConfig;
    std::function<void()> showLengthArea;
    std::function<void()> showDistanceBetweenPoints;
    std::function<void()> showHeightOfObject;
    std::function<void(CWnd* parent)> showGridLayout;
    std::function<void(class CUdfFeatureRecord* feature, class CBasemapElement* element, class CVectorLayer* layer)>
        showCreateBuffer;
    std::function<void(class CUdfFeatureRecord* feature, class CBasemapElement* element, class CVectorLayer* layer,
                       class CMapControl* map)>
        showSplitFeature;
    std::function<void(class CUdfFeatureRecord* feature, class CBasemapElement* element, class CVectorLayer* layer,
                       class CMapControl* map)>
        showMergeFeatures;
    // The Logged items dialog in points (false) or features (true) mode.
    std::function<void(bool features)> showLoggedItems;
    // The Find dialog; in picking mode its OK gives the item chosen: a logged feature, or a
    // basemap element with its layer (the others null). False when nothing was chosen.
    std::function<bool(bool picking, class CUdfFeatureRecord*& feature, class CBasemapElement*& element,
                       class CVectorLayer*& layer)>
        showFind;
    // The Map Layers dialog: false when nothing changed; flags of what to refresh.
    struct CMapLayersResult
    {
        bool reinitExtents = false, redraw = false, redrawBasemap = false, layersAddedOrRemoved = false;
        // 0 stay, 1 the chosen image or vector layer, 2 the redlining extents, 3 everything
        int zoomTo = 0;
        // The image or vector layer to zoom to, by its file (found again when the zoom is made).
        CString zoomImage;
        CString zoomLayer;
    };
    // The Map Layers dialog: its results after it closed, whichever way.
    std::function<void(CMapLayersResult& result)> showMapLayers;
    // The Legend Help dialog: returns whether to open the map layers; dontShowAgain set by its box.
    std::function<bool(bool& dontShowAgain)> showLegendHelp;
    // Whether the active basemap layer has an enabled theme with its legend flag (false without one),
    // and whether there is an active layer.
    std::function<bool(bool& legendFlag)> activeLayerThemeEnabled;
    std::function<bool()> hasActiveLayer;
    std::function<void()> showSkyPlot;
    // The Edit Feature Codes dialog: true when it changed the library; themeChanged for themes.
    std::function<bool(bool& themeChanged)> showFeatureCodes;
    std::function<void()> showMifExport;
    // The Line Offset dialog: distance and side (0 left, 1 right, 2 both); false when cancelled.
    // In interval mode "both" cannot be chosen.
    std::function<bool(double& distance, int& side, bool intervalMode)> askLineOffset;
    // The Edit Object dialog offered a redlining polyline before it is copied (true on OK with the
    // generalised line).
    std::function<bool(CPolyline& line)> generaliseLine;
    // The Point Select dialog that picks the logged point to relocate, titled `title`, with the
    // point the map has selected preselected (may be null); the chosen point, null on Cancel.
    std::function<class CUdfPointRecord*(const CString& title, class CUdfPointRecord* preselected)>
        selectPoint;
    // The relocate dialogs: to a manual position (latitude and longitude in radians) and to an
    // averaged GPS position.
    std::function<void(class CUdfPointRecord* point, double lat, double lon)> relocateManual;
    std::function<void(class CUdfPointRecord* point)> relocateByGps;
    // Relocates the point with the laser; true when the run succeeded.
    std::function<bool(class CUdfPointRecord* point)> relocateByLaser;
    // The Point Select dialog picking a destination: it opens at the grid position x, y with its
    // map at the extents of `extentsOf`; false when cancelled. page and stylus are the dialog's
    // opening page and its map's stylus mode; on OK they become the page that gave the position
    // and the stylus mode in force, and x, y the destination.
    std::function<bool(class CMapControl* extentsOf, double& x, double& y, int& page, int& stylus)>
        selectDestination;
    // The Move Basemap Point dialog for the vertex of the element of that number of the layer of
    // that file; true on OK.
    std::function<bool(double x, double y, int vertex, const CString& layerPath, std::uint32_t element)>
        moveBasemapPoint;
    // The basemap's selection: element, its layer and vertex (false without one).
    std::function<bool(class CBasemapElement*& element, class CVectorLayer*& layer, int& vertex)> basemapSelection;
    std::function<void()> clearBasemapSelection;
    // Deletes a basemap element through its layer (with the layer's undo).
    std::function<bool(class CBasemapElement* element, class CVectorLayer* layer)> deleteBasemapElement;
    // The CAD element factories of the map control (null when none could be built): a logged
    // feature's outline, a selected position (a logged point brings its feature's attributes) and
    // a basemap element of its layer, drawn in the colour and line width given.
    std::function<class CCADElement*(class CUdfFeatureRecord* feature)> createCadPolyline;
    std::function<class CCADElement*(const class CGeoPosition& position)> createCadPoint;
    std::function<class CCADElement*(class CBasemapElement* element, class CVectorLayer* layer,
                                     COLORREF colour, double lineWidth)>
        createCadBlock;
    // Raises "OnUserCommand" with the command id in every resident script.
    std::function<void(UINT id)> fireUserCommand;
};

// The process-wide hooks of the shell.
CShellServices& ShellServices();

// Saves the redlining layer to its file; marks that could not be saved are said once, with the
// file's name. False when they were not saved.
bool SaveRedliningOrSay(class CCADLayer& layer);

// Zooms a map to the extents of a background image or of a vector layer of the basemap (the one
// of that file, if the program still has it), as Map Layers' "Zoom to selected layer" asks.
void ShellZoomToBasemapObject(class CMapControl& map, const CString& imageName, const CString& layerPath);
