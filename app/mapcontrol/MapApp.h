// What the map control reads of the application object, and the narrow interfaces through which
// it reaches the subsystems that draw beside it: the basemap and its drawing thread, the raster
// rendering thread and the image list, the GPS cursor and track, the navigation route. The
// program fills them at start-up; a neighbour left null is absent (no basemap, no images, no GPS,
// nothing drawn), and every interface the program installs implements each of its members.
#pragma once

#include "core/CString.h"
#include "core/Collections.h"
#include "core/WinTypes.h"
#include "geometry/CBoundingBox.h"
#include "geometry/CPoint2D.h"
#include "geometry/CPolyline.h"
#include "geometry/CRect2D.h"
#include "basemap/CUdfDisplayOptions.h"
#include "mapcontrol/CMapGrid.h"
#include "ui/Rect.h"
#include "ui/WndTypes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CDC;
class CWnd;
class CTransformer;
class CGeoPosition;
class CWaypoint;
class CCADStack;
class CCADLayer;
class CCADElement;
class COrvaFieldDoc;
class CMapProjection;
class CAffine;
class CUdfFeatureRecord;
class CUdfPointRecord;

// One image of the image list: its map rectangle, coordinate system and image-to-map affine.
class IMapImage
{
public:
    virtual ~IMapImage() = default;
    virtual bool GetMapRect(CBoundingBox& box) const = 0;
    virtual bool GetProjectionInfo(CMapProjection& projection) const = 0;
    virtual bool GetImageToMapAffine(CAffine& affine) const = 0;
};

// A vector layer of the basemap: whether its data are loaded, and its extents (map units).
class IMapLayer
{
public:
    virtual ~IMapLayer() = default;
    virtual bool IsLoaded() const = 0;
    virtual bool GetExtents(CBoundingBox& box) const = 0;
};

// A basemap element: its extents (map units).
class IMapElement
{
public:
    virtual ~IMapElement() = default;
    virtual bool GetExtents(CBoundingBox& box) const = 0;
};

// A shapefile layer as the Merge Features dialog uses it: its file type (1 shapefile), its units
// factor, appending a region (with a copy of another element's attribute row) and deleting an
// element.
class IMapRegionLayer
{
public:
    virtual ~IMapRegionLayer() = default;
    virtual int GetFileType() const = 0;
    virtual double GetUnitsFactor() const = 0;
    virtual bool AppendElement(std::uint32_t copyAttributesOf, const CPolyline& ring) = 0;
    virtual bool DeleteElement(std::uint32_t element) = 0;
    // Runs the appends and deletions as one edit of the layer's file (all or none).
    virtual bool EditAsOne(const std::function<bool()>& edits) = 0;
};

// One side of a merge taken from the basemap selection: the element's layer, number and kind,
// and its outline (map units).
struct CMapRegionPick
{
    IMapRegionLayer* layer = nullptr;
    std::uint32_t element = 0;
    int kind = 0;
    CPolyline outline;
};

// A point of a merged outline: longitude, latitude (radians) and height.
struct CMergedPoint
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// The basemap as the map control uses it: its drawing thread draws into a picture of its own
// (a memory DC, white background) for one target window.
class IMapBasemap
{
public:
    virtual ~IMapBasemap() = default;
    // Stops the drawing thread; returns the window it drew for (or null).
    virtual CWnd* StopDrawThread() = 0;
    virtual void SetDrawTarget(CWnd* window, bool flag) = 0;
    virtual bool IsDrawTarget(const CWnd* window) const = 0;
    virtual bool IsShownIn(bool navDisplay, bool intervalLogMap, bool force) const = 0;
    // The drawing thread's picture for a map of this view, or null (none yet, or one drawn for
    // another view).
    virtual CDC* GetPicture(const CTransformer& view) = 0;
    virtual bool IsDrawing() const = 0;
    // The picture was drawn for the latest view asked for: no newer pass is asked for or running.
    virtual bool IsPictureCurrent() const = 0;
    // The rectangle of the basemap's labels (the selection's information box), while it is on
    // the screen; the map clears the flag before each drawing of the labels.
    virtual bool GetLabelRect(CRect& rect) const = 0;
    virtual void ClearLabelRectFlag() = 0;
    virtual bool RestartDrawing(CWnd* window) = 0;
    virtual void RequestDraw() = 0;
    // Draws the selected element (highlight, label and information box) over the map's picture.
    virtual void DrawFeatureLabels(CDC* dc, const CTransformer& transformer) = 0;
    virtual bool GetExtents(CRect2D& box) const = 0;
    // Full path of the active vector layer; false without one.
    virtual bool GetActiveLayerPath(CString& path) const = 0;
    virtual bool GetSelectedPointPosition(CPoint2D& point) const = 0;
    // The modeless Basemap Feature Attributes window is open.
    virtual bool IsAttributeWindowOpen() const = 0;
    // The active vector layer, or null.
    virtual IMapLayer* GetActiveLayer() = 0;

    // Selection and editing of basemap elements.
    // Selects the element and vertex under the client point; true when one was selected.
    virtual bool SelectAt(const CPoint& point, const CTransformer& transformer) = 0;
    // An element is selected (and its layer is known).
    virtual bool HasSelectedElement() const = 0;
    // The selected element lies in an editable layer.
    virtual bool IsSelectionEditable() const = 0;
    // The selected element is a line or a region.
    virtual bool IsSelectedLineOrArea() const = 0;
    virtual void ClearSelection() = 0;
    // Vertex 0 of the selected element (map units).
    virtual bool GetSelectedElementFirstVertex(CPoint2D& point) const = 0;
    // Appends the selected element's vertices; false without a selection.
    virtual bool AppendSelectionToPolyline(CPolyline& line) const = 0;
    // Moves the selected vertex, or the whole selected element by the vertex's way, to the point.
    virtual bool MoveSelectedPoint(const CPoint2D& to) = 0;
    virtual bool MoveSelectedElement(const CPoint2D& to) = 0;
    // The basemap's last edit: whether there is one, its description, and undoing it.
    virtual bool CanUndo() const = 0;
    virtual CString GetUndoText() const = 0;
    virtual bool Undo() = 0;
    // The attribute window with the Active Layer Selection dialog.
    virtual void ShowAttributeWindow() = 0;

    // The selection as the editing commands change it: the element's number, the vertex index
    // and the element's vertex count; false without a selected element. HasSelectedLayer: the
    // selection's layer is known (editable or not).
    virtual bool GetSelectedVertex(std::uint32_t& element, int& vertex, int& count) const = 0;
    virtual bool HasSelectedLayer() const = 0;
    // Vertex of the selected element.
    virtual bool GetVertex(int vertex, CPoint2D& point) const = 0;
    // Makes the vertex the selected one (its position reread); -1 clears the selected element.
    virtual void SelectVertex(int vertex) = 0;
    // The layer's editing operations; each writes the shapefile and records the basemap's last
    // edit. DeleteVertex reports whether the whole element went (it had too few vertices).
    virtual bool DeleteVertex(std::uint32_t element, int vertex, bool& elementDeleted) = 0;
    virtual bool InsertVertex(std::uint32_t element, int index, double x, double y) = 0;
    virtual bool SplitElement(std::uint32_t element, int vertex) = 0;
    virtual bool DuplicateElement(std::uint32_t element, double dx, double dy) = 0;
    // True when the last of these operations that failed already said why (the file could not be
    // written, said with its name): the command then says nothing more.
    virtual bool EditFailureTold() const = 0;
    // Vertices of the selection's layer within the square of half-side `half` around the point
    // (the selected vertex itself excluded when excludeSelected): element number and place.
    struct VertexHit
    {
        std::uint32_t element = 0;
        CPoint2D point;
    };
    virtual bool FindVerticesNear(const CPoint2D& point, double half, bool excludeSelected,
                                  std::vector<VertexHit>& hits) const = 0;
    // The selected element as a merge side; false without a selected element.
    virtual bool GetSelectedRegion(CMapRegionPick& pick) const = 0;
    // Clears the selection, unloads the layer and loads the layers again after a merge.
    virtual void ReloadAfterMerge(IMapRegionLayer* layer) = 0;
    // Compact File: asks its own questions; 0 the user declined, 1 compacted and reloaded,
    // -1 failed.
    virtual int CompactSelectedLayer() = 0;
};

// The raster rendering thread of the images.
class IMapRasterThread
{
public:
    virtual ~IMapRasterThread() = default;
    virtual void Cancel() = 0;
    // Cancels the pass in flight when it draws into this target (a map's picture that goes).
    virtual void CancelTarget(const CDC* target) = 0;
    // Renders into the target over the area; false when the thread cannot run, or while a pause
    // of the images lives (its end is news of pass 0, hint 21: a map asks again).
    virtual bool Request(CDC* target, const CTransformer& transformer, const CRect& area, bool wait) = 0;
    virtual bool IsBusy() const = 0;
    // The number of the last pass asked for, and what became of a pass: 1 it drew all its images
    // (the target holds them), 2 a pause stopped it (its map paints again), 0 anything else (still
    // running, cancelled, or followed by another pass).
    virtual int GetLastPass() const = 0;
    virtual int GetPassOutcome(int pass) const = 0;
    // True while a pass draws into target (from its request until the worker has ended it).
    virtual bool IsDrawingInto(const CDC* target) const = 0;
    // The caller is about to draw into target: in test builds a pass still drawing into it stops
    // the program.
    virtual void CheckTargetFree(const CDC* target) const = 0;
};

// The application's image list.
class IMapImages
{
public:
    virtual ~IMapImages() = default;
    virtual bool HasVisibleImages() const = 0;
    virtual bool GetVisibleExtents(CRect2D& box) const = 0;
    virtual double GetSmallestScale() const = 0;
};

// The GPS cursor and the stored GPS track.
class IMapGpsCursor
{
public:
    virtual ~IMapGpsCursor() = default;
    virtual void Draw(CDC* dc, const CTransformer& transformer, const CRect& client, CGeoPosition& position,
                      int* state, bool navigation, double course, double speed) = 0;
};

class IMapGpsTrack
{
public:
    virtual ~IMapGpsTrack() = default;
    virtual bool IsShown() const = 0;
    virtual bool GetExtents(CRect2D& box) const = 0;
    // lineScale below 1 counts as 1; mode 0 the whole track, 2 its newest part.
    virtual void Draw(CDC* dc, const CTransformer& transformer, const CRect& client, double lineScale,
                      int mode) = 0;
};

// The route of the Navigate Route dialog.
class IMapNavRoute
{
public:
    virtual ~IMapNavRoute() = default;
    virtual bool IsDrawn() const = 0;
    virtual const CPolyline& GetPolyline() const = 0;
    virtual bool GetExtents(CBoundingBox& box) const = 0;
};

// The application's settings that the map reads and writes. Each member refers to the
// application's own value: a change made on the map (a tap, a menu command, a dialog) is seen at
// once by the rest of the program and saved with the application's settings, and a change made
// elsewhere is what the map draws next.
struct CMapSettings
{
    // View settings.
    bool& m_ShowUdf;
    bool& m_ShowWaypoints;
    bool& m_ShowCad;
    bool& m_ShowCoordBox;
    bool& m_ShowBasemapLabels;
    bool& m_FollowLocation;
    // Height of the map's label font.
    int& m_FontSize;
    // 0 Manual X,Y, 1 Basemap Feature, 2 Whole Feature, 3 Delete points, 4 Logged Data,
    // 5 Freehand Redlining, 6 Feature Editing.
    int& m_StylusMode;
    bool& m_NoGps;
    // GPS averaging settings: no averaging (one epoch), epochs required, corrected fixes only.
    bool& m_GpsNoAvg;
    int& m_EpochCount;
    bool& m_DgpsOnly;
    // GPS state: 0 corrected, 1 uncorrected, other values no usable fix.
    int& m_GpsState;
    // Configuration files are written as Unicode text.
    bool& m_TextModeUnicode;
    // The data folder (handheld path).
    CString& m_DataFolder;
    // The manual position (world X, Y) and whether one is stored.
    bool& m_ManualPositionValid;
    double& m_LastManualX;
    double& m_LastManualY;
    // Stylus and editing settings.
    bool& m_ShowHyperlinks;
    bool& m_StickyLogMode;
    bool& m_EditMovesVertex;
    // Snapping settings (profile section "View").
    bool& m_EditSnapToLoggedPoints;
    bool& m_EditSnapToWaypoints;
    bool& m_EditSnapToSameFeature;
    int& m_EditSnapDistance;
    // The pen of new redlining strokes.
    COLORREF& m_RedliningColor;
    int& m_RedliningWidth;
    // Banner text of a script and its colour.
    CString& m_ModeBoxText;
    COLORREF& m_ModeBoxColor;
    // Coordinate-system settings read by the empty-map rule of zoom to everything.
    int& m_ZoneMethod;
    int& m_ZoneSysNAD;
    int& m_ZoneHDatumNAD;
    int& m_ZoneNAD;
    int& m_ZoneSys3D;
    int& m_ZoneHDatum3D;
    int& m_Zone3D;
    int& m_ZoneHem;
    // Written by every composition: the visible area (geographic, radians).
    CBoundingBox& m_ProjectExtents;
};

// Values of the map settings for a map control that runs without the application (the
// component on its own, as its tests use it): the application's defaults.
struct CMapSettingValues
{
    bool showUdf = true, showWaypoints = true, showCad = true, showCoordBox = true;
    bool showBasemapLabels = false, followLocation = false;
    int fontSize = 11, stylusMode = 4;
    bool noGps = false, gpsNoAvg = false;
    int epochCount = 1;
    bool dgpsOnly = true;
    int gpsState = 2;
    bool textModeUnicode = false;
    CString dataFolder = L"\\My Documents";
    bool manualPositionValid = false;
    double lastManualX = 0.0, lastManualY = 0.0;
    bool showHyperlinks = false, stickyLogMode = false, editMovesVertex = true;
    bool editSnapToLoggedPoints = true, editSnapToWaypoints = true, editSnapToSameFeature = true;
    int editSnapDistance = 20;
    COLORREF redliningColor = 255;
    int redliningWidth = 2;
    CString modeBoxText;
    COLORREF modeBoxColor = 255;
    int zoneMethod = 0, zoneSysNAD = 0, zoneHDatumNAD = 0, zoneNAD = 0;
    int zoneSys3D = 0, zoneHDatum3D = 0, zone3D = 0, zoneHem = 0;
    CBoundingBox projectExtents;

    CMapSettings Refer();
};

struct CMapApp
{
    CMapApp() = default;
    CMapApp(const CMapApp&) = delete;
    CMapApp& operator=(const CMapApp&) = delete;

    // The settings the map works on: the application's once it has bound them, else values of
    // the map's own (a map without an application).
    CMapSettings& Settings() { return m_BoundSettings ? *m_BoundSettings : m_OwnSettings; }
    const CMapSettings& Settings() const { return m_BoundSettings ? *m_BoundSettings : m_OwnSettings; }
    void BindSettings(const CMapSettings& settings) { m_BoundSettings.emplace(settings); }
    void UnbindSettings() { m_BoundSettings.reset(); }
    bool HasBoundSettings() const { return m_BoundSettings.has_value(); }

    CMapGrid m_MapGrid;
    // Waypoints of the application, in list order, and the icons of the symbol library.
    std::vector<const CWaypoint*> m_Waypoints;
    std::vector<HICON> m_SymbolIcons;

    // Neighbours (not owned; null when absent).
    IMapBasemap* m_pBasemap = nullptr;
    IMapRasterThread* m_pRasterThread = nullptr;
    IMapImages* m_pImages = nullptr;
    IMapGpsCursor* m_pGpsCursor = nullptr;
    IMapGpsTrack* m_pGpsTrack = nullptr;
    CCADStack* m_pCadStack = nullptr;
    CCADLayer* m_pRedlineLayer = nullptr;

    // Hooks.
    std::function<COrvaFieldDoc*()> activeDocument; // default: none
    std::function<bool()> isProjectOpen;            // default: a document is active
    std::function<bool()> isGpsEmulation;           // default: FoundationServices()
    std::function<BYTE(const CWaypoint*)> waypointFlag;
    std::function<int(const CString& text, UINT type)> showMessage;
    // Makes a coordinate system the program's (method, system, datum and zone; a negative zone is
    // a southern one) and re-initialises the geodetic transformation for it.
    std::function<void(int method, int system, int datum, int zone)> setCoordSys;
    // The stylus tools' neighbours. Script events (number, name, the stylus event record).
    std::function<void(int event, const wchar_t* name, void* eventData)> fireScriptEvent;
    // The Waypoint Info dialog for a basemap position.
    std::function<void(const CGeoPosition& position)> showWaypointInfo;
    // The Logged Data Info dialog for a feature (and one of its points, or null), editing allowed
    // or not; 0 nothing changed, 1 the feature was changed, 2 it was deleted.
    std::function<int(CUdfFeatureRecord* feature, const CUdfPointRecord* point, bool editable)>
        showLoggedDataInfo;
    // Logs a point at a map location (projected: northing and easting in map units; otherwise
    // latitude and longitude in radians), as in Sticky Log Mode.
    std::function<void(double northingOrLat, double eastingOrLon, double height, bool projected)>
        logPointAtMapLocation;
    // Relocates a logged point (radians, metres) and writes it to the project; false on failure.
    std::function<bool(CUdfPointRecord* point, double lat, double lon, double height)> relocatePoint;
    // The newest GPS fix of the view: latitude, longitude (radians) and height; false without a
    // position fix.
    std::function<bool(double& lat, double& lon, double& height)> lastGpsFix;
    // The snapping Settings dialog of the map tools.
    std::function<void()> showSnapSettings;
    // Recomputes a feature's automatic attribute values after the point was moved.
    std::function<void(CUdfFeatureRecord* feature, CUdfPointRecord* point)> recomputeAutoAttributes;
    // Sets the application's stylus mode.
    std::function<void(int mode)> setStylusMode;
    // Checks or releases a button of the main frame's zoom bar (TB_CHECKBUTTON).
    std::function<void(UINT command, bool checked)> checkZoomBarButton;
    // The Point Select dialog with the caption and the pages to show (point, way point, location,
    // map, GPS); it opens at the position given in `chosen` and, on OK, returns true with the
    // position the user chose there.
    std::function<bool(const CString& caption, const bool pages[5], CGeoPosition& chosen)> choosePoint;
    // The Note dialog: text, its flag and the quick-pick texts in and out; true on OK.
    std::function<bool(CString& text, BYTE& flag, CStringArray& notes)> editNote;
    // Whether a fix's DOP values are acceptable (default: every fix is).
    std::function<bool(double hdop, double pdop)> isDopAcceptable;
    // The Select Line dialog with the caption, opened at the position given in `first`; true on OK
    // with the end points it has and their number (0 to 2).
    std::function<bool(const CString& caption, CGeoPosition& first, CGeoPosition& second, int& ends)> chooseLine;
    // A Yes/No question with the box "Don't show this message again this session"; the answer,
    // negated when the box was ticked (default: the program's message box).
    std::function<int(const CString& text)> confirmDontAsk;
    // The union of two closed outlines (the map tools' buffer engine): 0 an outline too short or
    // not closed, 2 they do not intersect, 3 no result, 4 the rings of the union.
    std::function<int(const CPolyline& first, const CPolyline& second, std::vector<CPolyline>& rings)> mergeOutlines;
    // Creates a logged area feature from merged points (the user chooses its type and values);
    // the feature made, or null when cancelled or not logged.
    std::function<CUdfFeatureRecord*(const std::vector<CMergedPoint>& points)> createFeatureFromMergedPoints;
    // The raster rendering thread is busy (the Zoom Window tracker then does nothing).
    std::function<bool()> isRasterRendering;
    // Runs the Saved Map Views dialog with the current view (geographic) for its Add button;
    // true on OK, with the chosen view.
    std::function<bool(const CBoundingBox& current, CBoundingBox& chosen)> chooseSavedView;

    // The application's display options of logged data (the basemap's, profile "UdfDisplay").
    CUdfDisplayOptions& UdfDisplayOptions() const;
    bool HasLastManualPosition() const { return Settings().m_ManualPositionValid; }
    // Stores the manual position (map units) and marks it as set.
    void SetLastManualPosition(double x, double y)
    {
        Settings().m_LastManualX = x;
        Settings().m_LastManualY = y;
        Settings().m_ManualPositionValid = true;
    }
    bool IsStickyLogMode() const { return Settings().m_StickyLogMode; }
    // The application's stylus mode changes through its own operation (which also updates the
    // mode bar and the map's tools); without an application the map's value is set.
    void SetStylusMode(int mode)
    {
        if (setStylusMode)
            setStylusMode(mode);
        else
            Settings().m_StylusMode = mode;
    }
    int GetMapMode() const { return Settings().m_StylusMode; }
    COrvaFieldDoc* GetActiveDoc() const { return activeDocument ? activeDocument() : nullptr; }
    bool IsProjectOpen() const { return isProjectOpen ? isProjectOpen() : GetActiveDoc() != nullptr; }
    bool IsGpsEmulation() const;

private:
    CMapSettingValues m_OwnValues;
    CMapSettings m_OwnSettings = m_OwnValues.Refer();
    std::optional<CMapSettings> m_BoundSettings;
};

// The process-wide application state of the map control.
CMapApp& GetMapApp();
