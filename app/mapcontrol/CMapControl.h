// The map window. The view's panel holds one and every dialog that shows a map holds its own; the
// owner creates it as a child window. It renders the logged data, the redlining and the basemap
// picture into an off-screen picture of the screen's size and copies that to the window, draws the
// furniture, the selection and the navigation overlay over it, keeps the view (zooms and a history
// of views) and follows the document through the update hints.
//
// Every living control is in the process-wide list (newest first); only the newest one whose
// window exists draws. The drawing entries of logged data are shared by all controls.
#pragma once

#include "foundation/CBroadcastListener.h"
#include "foundation/CGeoPosition.h"
#include "foundation/CPreciseTimer.h"
#include "geometry/CAffine.h"
#include "geometry/CBoundingBox.h"
#include "geometry/CPoint2D.h"
#include "geometry/CRect2D.h"
#include "geometry/draw/CCADLayer.h"
#include "geometry/draw/CCADPolyline.h"
#include "geometry/draw/CTransformer.h"
#include "mapcontrol/CMapMarkerList.h"
#include "mapcontrol/MapApp.h"
#include "project/ProjectApp.h"
#include "project/RecordIds.h"
#include "ui/Gdi.h"
#include "ui/Wnd.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

class CCADElement;
class CCADLayer;
class CCmdUI;
class CUdfFeatureRecord;
class CUdfPointRecord;
class CWaypoint;
class IMapNavRoute;

// One drawn position: a logged point or a waypoint with its projected coordinates, projected once
// when it is added.
struct CDrawPosition
{
    const CUdfPointRecord* m_pPoint = nullptr;
    const CWaypoint* m_pWaypoint = nullptr;
    double m_X = 0.0;
    double m_Y = 0.0;
    double m_Z = 0.0;
    bool m_bProjected = false;
    BYTE m_nSourceFlag = 0; // a waypoint's flag byte: joined to the waypoint drawn before it

    bool HasFeature() const { return m_pPoint != nullptr; }
    bool HasElement() const { return m_pWaypoint != nullptr; }
    // A position record of the same source.
    CGeoPosition ToGeoPosition() const;
};

// The drawing entry of one logged feature (the waypoint entry has no feature). The maps' shared
// table owns the entries and alone makes and frees them (new and delete elsewhere do not compile);
// a map holds one only through CDrawEntryRef, which finds it in the table again at each use.
class CFeatureDrawEntry
{
public:
    bool GetCentroid(CPoint2D& centre) const;
    double GetLength() const;
    double GetArea() const;

    CUdfFeatureRecord* m_pFeature = nullptr;
    std::vector<CDrawPosition> m_positions;

private:
    friend class CMapControl;
    friend class CDrawEntryRef;
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* p) noexcept { ::operator delete(p); }
    // The entry's key in the table.
    CFeatureId m_nKey;
};

// A drawing entry held by the key it has in the table (its feature's id, 0 for the waypoint
// entry) and looked up again whenever it is read: an entry that left the table meanwhile (its
// feature deleted by a handler that the selection or a dialog ran) reads as none.
class CDrawEntryRef
{
public:
    CDrawEntryRef() = default;
    CDrawEntryRef& operator=(CFeatureDrawEntry* entry);
    CDrawEntryRef& operator=(std::nullptr_t)
    {
        m_bSet = false;
        return *this;
    }
    CFeatureDrawEntry* Get() const;
    operator CFeatureDrawEntry*() const { return Get(); }
    CFeatureDrawEntry* operator->() const { return Get(); }

private:
    CFeatureId m_nKey;
    bool m_bSet = false;
};

// Positions added to an entry since the picture was last drawn: the entry of the feature, and the
// index of its first added position (0: the whole entry is new).
struct CAddedDraw
{
    CFeatureId featureId;
    size_t from = 0;
};

// A position whose symbol is to be drawn, with its device point.
struct CSymbolAt
{
    const CDrawPosition* position;
    POINT device;
};

// A run of up to 20 consecutive positions of a line or area and the box they cover.
struct CSegmentBox
{
    CRect2D box;
    int count = 0;
    int first = 0; // index of the run's first position in the entry
};

// Four extents values in the order min X, max X, max Y, min Y.
struct CDataExtents
{
    double minX, maxX, maxY, minY;
    void SetEmpty();
    void Include(double x, double y);
};

// A navigation line: start and end in map units, the station spacing and the number of stations.
class CMapNavLine
{
public:
    double GetStartX() const { return m_start.x; }
    double GetStartY() const { return m_start.y; }
    double GetEndX() const { return m_end.x; }
    double GetEndY() const { return m_end.y; }
    double GetStationInterval() const { return m_dInterval; }
    int GetStationCount() const { return m_nStations; }
    // Station i: the start moved along the line by clamp(i, 0, stations) x spacing.
    CPoint2D GetStationPoint(int i) const;
    // The foot of a point on the line, and the station number nearest to it.
    CPoint2D ProjectPoint(const CPoint2D& p) const;
    int GetStationNumber(const CPoint2D& p) const;

    CPoint2D m_start;
    CPoint2D m_end;
    double m_dInterval = 0.0;
    int m_nStations = 0;
};

// Stylus event record handed to scripts.
struct CMapScriptEventData
{
    void* m_pItem = nullptr;
    CPoint2D m_worldUp;
    CPoint m_ptUp;
    CPoint m_ptDown;
};

class CMapControl : public CWnd, public CBroadcastListener, public IProjectMapControl
{
public:
    CMapControl();
    ~CMapControl() override;

    // Creates the window as a child of the owner.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // The control list and the drawing state.
    bool IsReady() const;
    void SetRedrawLevel(int level);
    int GetRedrawLevel() const { return m_nRedrawLevel; }
    bool IsPartialRedraw() const { return m_nRedrawLevel == 1; }
    void SetDisplayLimit(int limit) override;
    void StartMeasuring();
    void ClearMeasurePoints();
    void StopMeasuring();
    void RequestRedraw();
    static const std::list<CMapControl*>& GetMapControls() { return s_mapControls; }

    // Off-screen picture, render pass and overlays.
    void CreateOffscreen();
    void DeleteOffscreen();
    bool HasOffscreen() const { return m_dcMem.GetSafeHdc() != nullptr; }
    CDC* GetOffscreenDC() { return &m_dcMem; }
    void SaveBackground();
    void RestoreBackground();
    void BlitBasemap();
    void PushClip(CDC* dc, const CTransformer& transformer);
    void PopClip(CDC* dc);
    void RenderLayers(bool redrawAll);
    void DrawMeasurement(CDC* dc, const CTransformer& transformer, const CRect& client);
    void DrawMeasureTotals(CDC* dc, const CRect& client);
    void DrawVertexMarker(CDC* dc, int x, int y, HICON icon);
    void DrawScaleBar(CDC* dc, const CTransformer& transformer, const CRect& client);
    void DrawMenuButton(CDC* dc);
    void DrawManualPositionMark(CDC* dc, const CTransformer& transformer);
    static void FreeLoggedDrawing();

    // Drawing of logged data.
    void RenderLoggedData(CDC* dc, const CTransformer& transformer, const CRect& client);
    void RenderLoggedDataClipped(CDC* dc, const CTransformer& transformer, const CRect& client);
    void RenderLoggedDataLimited();
    void DrawPendingPoint();
    void DrawPendingPointLimited();
    void DrawLoggedData(CDC* dc, const CTransformer& transformer, const CRect& client);
    void GetFeatureDrawStyle(const CUdfFeatureRecord* feature, COLORREF& colour, int& width, int& size,
                             int& style) const;
    void DrawLoggedPoint(CDC* dc, const CDrawPosition& position, int x, int y, HICON icon, int size,
                         int style, const CString& text);
    static void DrawPointSymbol(CDC* dc, int x, int y, int size, int style);
    bool DrawDirectionArrows(CDC* dc, const CTransformer& transformer, const CPolyline& line,
                             int minLength = 30);
    std::vector<CSegmentBox>* GetSegmentBoxes(CFeatureDrawEntry* entry);
    static void FreeDrawCache();

    // Selection highlight, information label and navigation overlay.
    void DrawSelection(CDC* dc, const CTransformer& transformer);
    void DrawHighlightInfo(CDC* dc, const CTransformer& transformer, CFeatureDrawEntry* entry);
    void DrawNavigation(CDC* dc);

    // Furniture.
    void DrawFurniture(CDC* dc, const CTransformer& transformer, const CRect& client);
    void DrawMapGrid(CDC* dc, const CTransformer& transformer, const CRect& client);
    void DrawGpsTrack(CDC* dc, const CTransformer& transformer, const CRect& client);
    void DrawNorthArrow(CDC* dc, CPoint topLeft);
    bool GetCoordinateText(CString& line1, CString& line2);
    void DrawCoordinateBox(CDC* dc, const CTransformer& transformer, const CRect& client);
    void DrawActiveLayerBox(CDC* dc, const CTransformer& transformer, const CRect& client);
    void DrawBanner(CDC* dc, const CString& text, COLORREF colour);
    void DrawBusyMark(CDC* dc);
    void DrawMarkers(CDC* dc);
    void DrawRedlining(CDC* dc, const CTransformer& transformer);
    // Puts the marker of the active document's last point in place.
    void MarkLastLoggedPoint();

    // Redraw, drawing entries and re-initialisation.
    void Redraw();
    void ShowBannerText(const wchar_t* text, COLORREF colour);
    void Reinitialise(bool rebuild);
    static bool AddFeature(CUdfFeatureRecord* feature);
    static bool AddPoint(CUdfPointRecord* point);
    bool RemoveFeature(CUdfFeatureRecord* feature);
    static bool AddLoosePoint(const CWaypoint* waypoint);
    static void RecomputeDataExtents();
    void AddTrailPosition(const CGeoPosition& position);
    static const std::map<CFeatureId, CFeatureDrawEntry*>& GetDrawEntries() { return s_drawEntries; }
    static CFeatureDrawEntry* FindDrawEntry(CFeatureId featureId);
    static int GetLoggedPointCount() { return s_nLoggedPoints; }
    static int GetWaypointCount() { return s_nWaypoints; }
    // The document freed its features and way points: every control forgets what it drew of them
    // (and any selection of a way point) until the next rebuild.
    static void ForgetDrawnModel();
    static const CDataExtents& GetLoggedExtents() { return s_loggedExtents; }
    static const CDataExtents& GetWaypointExtents() { return s_waypointExtents; }

    // Selection state (set by hit testing and the dialogs).
    void SetSelection(const CGeoPosition& position);
    void ClearSelection() override;
    const CGeoPosition* GetSelection() const { return m_pSelection; }
    void SetHighlighted(CFeatureDrawEntry* entry) { m_pHighlighted = entry; }
    CFeatureDrawEntry* GetHighlighted() const { return m_pHighlighted; }
    void AddDeletePoint(const CGeoPosition& position);
    std::vector<CUdfPointRecord*> GetSelectedPoints() override;
    void ClearSelectedPoints() override;
    int GetDeletePointCount() const { return static_cast<int>(m_deletePoints.size()); }

    // View changes, zoom history and extents.
    void ResetZoomHistory();
    void PushZoomHistory(const CAffine& affine);
    bool CanZoomPrevious() const;
    bool CanZoomNext() const;
    void ZoomPrevious();
    void ZoomNext();
    void GetExtents(CBoundingBox& box);
    void SetExtents(const CBoundingBox& box) override;
    bool ZoomToExtents(const CBoundingBox& box);
    bool ZoomToBox(const CBoundingBox& box);
    bool ZoomToRect(const CRect2D& rect);
    bool ZoomToRedlining();
    bool ZoomIn();
    bool ZoomOut();
    void CenterOnPosition(CGeoPosition position);
    void CenterOnGpsPosition();
    void SetPixelSize(double size);
    double GetPixelSize() const { return m_transformer.GetPixelSize(); }
    void ZoomToImageScale();
    void ZoomToImages();
    void ZoomToImage(const IMapImage* image);
    void ZoomToLayer(const IMapLayer* layer);
    void ZoomToActiveLayer();
    void ZoomToSavedView();
    // Gives the display the image's coordinate system and image-to-map transformation, keeping the
    // view's world extents; an image without either is reported and changes nothing.
    void CompareImageProjection(const IMapImage* image);
    void SetClipping(const CRect2D& rect) { m_clipRect = rect; }
    // Whether the Logged Data Info dialog opened from this map allows editing (on by default; a
    // map that only picks a point shows the data read-only).
    void SetInfoEditable(bool editable) { m_bInfoEditable = editable; }
    bool IsInfoEditable() const { return m_bInfoEditable; }
    const CTransformer& GetTransformer() const { return m_transformer; }
    CTransformer& GetTransformer() { return m_transformer; }
    const CRect& GetClientRectangle() const { return m_rcClient; }

    // Zoom to everything, to features and to elements.
    void ZoomToAll();
    void GetFullExtents(CRect2D& out);
    void ZoomToFeature(const CUdfFeatureRecord* feature);
    void ZoomToElement(const IMapElement* element, double margin);
    static bool IsPointValidForZone(double x, double y, bool isGrid);

    // Navigation targets and zooms.
    void SetNavTarget(const CGeoPosition& target);
    void SetNavLine(const CMapNavLine& line, bool flag);
    void SetNavRoute(IMapNavRoute* route);
    void SetNavLegPositions(const CPoint2D& target, const CPoint2D& second);
    void ZoomToNavLine();
    void ZoomToNavPosition();
    void ZoomToNavLineEnd();
    void ZoomToRoute();
    void ZoomToRouteLeg();

    // Update hints, painting and window messages.
    void OnUpdate(UINT hint, LPARAM data) override;
    void BlitPicture(const CTransformer& transformer, CDC* dst, CDC* src, DWORD rop, bool clip);
    void ComposeMap(CDC* dc);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnWindowPosChanged(WINDOWPOS* pos);
    void OnDestroy();
    LRESULT OnTick(WPARAM wParam, LPARAM lParam);

    // Hit testing and selection. Distances are in map units; the pick tolerance T is the side of
    // the m_nHitTolerance pixel square in map units.
    double GetHitTolerance() const;
    // The position nearest to a client point within T; a tap within T/2 of the current selection
    // keeps it.
    const CDrawPosition* FindNearestPosition(CPoint device, const CGeoPosition* current) const;
    const CDrawPosition* FindNearestPositionIn(const CPoint2D& point, double maxDistance, bool firstHit) const;
    // As FindNearestPositionIn with filters; a position exactly on the point is never taken.
    const CDrawPosition* FindNearestLogged(const CPoint2D& point, double maxDistance, bool firstHit,
                                           bool allowFeaturePoints, bool allowElements) const;
    // The first logged feature with a segment within T/2 of a client point.
    CFeatureDrawEntry* FindFeatureNearLine(CPoint device) const;
    bool HighlightFeature(const CUdfFeatureRecord* feature);
    CUdfFeatureRecord* GetHighlightedFeature() const;
    // 0 nothing, 1 a feature, 2 a logged point, 3 a basemap position, 4 a redlining element,
    // 5 a basemap element.
    int GetSelectionKind() const;
    bool UseSelectionAsPoint(CPolyline& out);
    void ClearDeletePoints() { ClearSelectedPoints(); }
    const std::vector<CGeoPosition*>& GetDeletePoints() const { return m_deletePoints; }
    // Commands 32983 to 32988 posted by the stylus tools.
    void OnSelectionCommand(UINT id);
    // True when the drawn position is the selected one (the same point record or waypoint).
    bool IsSelected(const CDrawPosition* position) const;

    // Stylus tools.
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    CPoint WorldToDevice(double x, double y) const;
    void DeviceToWorld(int x, int y, double& wx, double& wy) const;
    bool SelectAt(const CPoint& point);
    bool IsMeasuring() const { return m_bMeasuring; }
    // 0 the measure tool labels distances, 1 bearings.
    int GetMeasureLabels() const { return m_nMeasureLabels; }
    // Stylus tool 2 (redlining) or 0; tool 3 (feature editing) or 0.
    void SetRedliningMode(bool on);
    void SetBasemapEditMode(bool on);
    int GetEditTarget() const { return m_nEditTarget; }
    // The script map mode: 1 drawing mode (the stylus moves and resizes the frame of the selected
    // CAD element, a tap on empty map opens the legend pop-up, the furniture is left out and Zoom to
    // All fits the CAD stack), 0 the normal map. A gesture in progress ends.
    void SetControlKind(int kind);
    int GetControlKind() const { return m_nControlKind; }

    // The drawing layer of a map tool's dialog (its outlines and previews), made by the first call
    // and owned by this map: the map draws it, always shown, in place of the program's redlining,
    // and its redlining strokes, Redlining pop-up commands and zoom act on it. Nothing saves it and
    // no script reaches it; it goes with the map.
    CCADLayer& ToolLayer();
    bool HasToolLayer() const { return m_pToolLayer != nullptr; }
    // The layer this map draws as its redlining and whether it shows: the tool layer, or the
    // program's redlining layer under the View option "Cad".
    CCADLayer* RedliningLayer() const;
    bool ShowsRedlining() const;

    // Stylus editing.
    void CreateRedlineElement();
    void SelectCadAt(const CPoint& point, bool notifyIfSame, int tolerancePixels);
    void EditSelectedCadElement();
    static int HitFrame(const CPoint& point, const CRect& frame);
    void ApplyFrameEdit(const CPoint& press, const CPoint& release);
    void DrawDragFrame(const CRect& rect, const CRect& last, bool eraseLast);
    bool HasEditableBasemapSelection() const;
    // The redlining layer's (or else the legend layer's) selection.
    int GetCadSelection() const;
    CCADLayer* GetSelectedCadLayer() const;
    CCADElement* GetSelectedCadElement() const;
    void ClearCadSelection();

    // Map view, redlining and legend commands, their update rules and the two pop-up menus.
    void OnMapCommand(UINT id);
    void OnUpdateMapCommand(CCmdUI* cmd);
    void OnUpdateNothing(CCmdUI*) {}
    void OnInitMenuPopup(CMenu* menu, UINT index, BOOL sysMenu);
    void ShowRedliningMenu();
    // Loads the first pop-up of a menu resource and the screen point of the last press.
    bool LoadPopup(CMenu& menu, UINT resource, CMenu*& sub, CPoint& at) const;
    void ShowEditMenu();
    // The legend pop-up of drawing mode at a client point; its insert commands place the new
    // object there.
    void ShowLegendMenu(CPoint at);
    void GetPixelSize(double& sizeX, double& sizeY) const;

    // Editing commands of the Edit pop-up and their enabling rule.
    void OnEditDeleteVertex();
    void OnEditInsertVertex();
    void OnEditSplitAtVertex();
    void OnEditDuplicateElement();
    void OnEditUndo();
    void OnEditCompactFile();
    void OnEditSettings();
    void OnEditSnapToGps();
    void OnEditSnapToLoggedPoint();
    void OnEditSnapToBasemapPoint();
    void OnEditSnapToMapGrid();
    bool IsEditCommandEnabled(UINT id) const;

    // Members (see the class comment).
    CCADPolyline m_rubberBand;
    std::unique_ptr<CCADLayer> m_pToolLayer;
    bool m_bShowMenuButton = false;
    bool m_bInfoEditable = true;
    bool m_bIntervalLogMap = false;
    CRect m_rcFrame;
    CRect m_rcFrameOrig;
    int m_nFrameHandle = 0;
    int m_nRedlineShape = 0;
    CMapMarkerList m_markers;
    CTransformer m_transformer{true};
    int m_nBitmapWidth = 0;
    int m_nBitmapHeight = 0;
    CDC m_dcMem;
    CBitmap m_bmpOffscreen;
    CBitmap* m_pSavedBitmap = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    CFont m_fontLabel;
    int m_nLabelFontHeight = 11;
    CFont m_fontBold;
    CFont m_fontSmall;
    int m_nSmallFontHeight = 11;
    CRect m_rcMenuButton;
    bool m_bViewChanged = true;
    CUdfPointRecord* m_pPendingFeature = nullptr;
    std::vector<CAddedDraw> m_addedDraws; // drawn alone at the next paint (main map)
    CPoint m_ptStylusDown;
    CPreciseTimer m_tickTimer;
    bool m_bTickTimerRunning = false;
    CGeoPosition m_gpsPosition;
    bool m_bHaveGpsPosition = false;
    int m_nTrackDrawn = 0;
    CRect2D m_clipRect;
    bool m_bClipping = false;
    // While set, the drawing leaves out the overlay texts (coordinate box, active-layer label).
    bool m_bAnnotationOff = false;
    std::vector<CRect> m_clipStack;
    CRect m_rcClient;
    CPoint m_ptStylus;
    CPoint m_ptStylus2;
    CPoint m_ptStylus3;
    bool m_bStylusDown = false;
    bool m_bZoomedToAll = false;
    bool m_bFirstZoom = true;
    bool m_bPendingExtents = false;
    CBoundingBox m_pendingExtents;
    CAffine m_zoomHistory[20];
    int m_nZoomHistoryFirst = 0;
    int m_nZoomHistoryPos = 0;
    int m_nZoomHistoryCount = 0;
    int m_nEditTarget = 0;
    int m_nSavedEditTarget = 0;
    bool m_bDragging = false;
    bool m_bEditHandleActive = false;
    bool m_bMeasuring = false;
    int m_nMeasureLabels = 0;
    std::vector<CPoint2D> m_measurePoints;
    bool m_bMenuPressed = false;
    bool m_bBasemapStale = false;
    // The offscreen picture holds the shifted screen of a pan under the new drawing, until the
    // basemap's next final pass.
    bool m_bStaleUnder = false;
    bool m_bPanCaptured = false;
    bool m_bBasemapBusyMark = false;
    int m_nPaintsSinceRender = 0;
    bool m_bInPaint = false;
    // The pass of the images this map waits for to compose its picture (0: none).
    int m_nRasterPass = 0;
    // The last composition was made without the images because their pass was refused.
    bool m_bImagesRefused = false;
    // A redlining stroke cancelled the pass of the images to draw into the picture: the view is
    // drawn whole again when the stroke ends.
    bool m_bStrokeCancelledImages = false;
    CGeoPosition m_navTarget;
    CGeoPosition m_navPosition2;
    bool m_bNavDisplay = false;
    double m_dNavCourse = 0.0;
    double m_dNavSpeed = 0.0;
    std::list<CGeoPosition> m_loggedList; // the navigation trail, oldest first
    bool m_bNavLine = false;
    bool m_bNavLineFlag = false;
    CMapNavLine m_navLine;
    bool m_bNavRoute = false;
    IMapNavRoute* m_pNavRoute = nullptr;
    // The selected position (a copy owned by the control), the highlighted entry and the
    // positions picked for deletion (copies owned by the control).
    CGeoPosition* m_pSelection = nullptr;
    CDrawEntryRef m_pHighlighted;
    int m_nSelectionIndex = -1;
    bool m_bHighlightPending = false;
    std::vector<CGeoPosition*> m_deletePoints;
    IMapBasemap* m_pBasemap = nullptr;
    bool m_bBasemapShown = false;
    CWnd* m_pPrevBasemapTarget = nullptr;
    CRect m_rcMeasure;
    CRect m_rcScaleBar;
    CRect m_rcNorthArrow;
    CRect m_rcLegend;
    CRect m_rcBanner;
    CRect m_rcLayerBox; // the active-layer box (the coordinate box stays in m_rcMeasure)
    // The coordinate box as last drawn on the screen, empty while it is not shown: the banner
    // (drawn after it) keeps clear of it.
    CRect m_rcCoordBox;
    bool m_bDisplayLimited = false;
    bool m_bDisplayDisabled = false;
    bool m_bAnchorIsLogged = false;
    double m_dTrackLineScale = 1.0;
    int m_nRedrawLevel = 2;
    int m_nHitTolerance = 16;
    CMapScriptEventData m_scriptEventData;
    CPen* m_pPenRed = nullptr;
    int m_nControlKind = 0;

protected:
    DECLARE_MESSAGE_MAP()

private:
    // Stylus helpers.
    void DrawPanFrame(CPoint point);
    // Runs the Zoom Window rubber band from a corner (the press point) until the stylus lifts.
    void TrackZoomWindow(CPoint from);
    void EndPan(CPoint point);
    void PickPosition(CPoint point);
    void PickWholeFeature(CPoint point);
    // A picked position becomes the selection (event, Sticky Log, a second tap's information).
    void SelectPicked(const CDrawPosition* hit, bool wasSelected);
    void TakeMeasurePoint(CPoint point, bool positionPicked);
    bool Moved(CPoint point) const;
    bool PositionVisible(const CDrawPosition* position) const;
    void PostCommand(UINT id);
    void RedlineMove(CPoint point);
    void RedlineUp(CPoint point);
    // The picture for a drawing of the user-interface thread: a pass of the images still drawing
    // into it is cancelled first (its composition will not come). True when one was cancelled.
    bool TakePictureFromImagePass();
    void FramePress(CPoint point);
    void FrameMove(CPoint point);
    void FrameUp(CPoint point);
    // The CAD stack's legend layer; none without a CAD stack.
    CCADLayer* LegendLayer() const;
    void FeatureEditPress(CPoint point);
    void FeatureEditMove(CPoint point);
    void FeatureEditUp(CPoint point);
    void RelocateSelectedLogged(CPoint press, CPoint release);
    // Moves a logged vertex (and recomputes the automatic values of the feature when one is
    // given), or a whole logged feature by offsets, and makes the move the document's undo record
    // as far as it reached.
    void MoveLoggedVertex(COrvaFieldDoc& doc, CUdfPointRecord* point, CUdfFeatureRecord* feature, double lat,
                          double lon, double height);
    void MoveLoggedFeature(COrvaFieldDoc& doc, CUdfFeatureRecord* feature, double dLat, double dLon,
                           double dHeight);
    void DrawXorLine(CPoint from, CPoint to);
    void InvalidateView();
    bool EditBasemapPrecheck(bool needLineOrArea, std::uint32_t& element, int& vertex, int& count);
    // Moves the selected vertex (or its feature or element) onto the target: a map point, or for
    // logged data a geographic position when `geographic`.
    void ApplySnapTarget(const CPoint2D& mapPoint, bool geographic, double lat, double lon, double height,
                         bool shiftHeights);
    bool SnapReference(CPoint2D& reference) const;
    // Forgets the selected position (the highlight stays).
    void DropSelection();

    void Commit();
    bool GuardZoom(const CAffine& previous);
    void RefreshClientRect();
    void CreateLabelFont();
    void DrawTrail(CDC* dc, const CTransformer& transformer, const CRect& client);
    void DrawLinesCulled(CDC* dc, const CTransformer& transformer, const CRect2D& view,
                         CFeatureDrawEntry* entry, bool drawLines, bool arrows,
                         std::vector<CSymbolAt>& symbols);
    void DrawLinesClipped(CDC* dc, const CTransformer& transformer, const CRect2D& view,
                          CFeatureDrawEntry* entry, int width, bool arrows, size_t from = 0);
    // Draws the logged data; with `added`, only the positions it names (on the kept picture).
    void RenderLoggedPass(CDC* dc, const CTransformer& transformer, const CRect& client, bool culled,
                          const std::vector<CAddedDraw>* added = nullptr);
    // Queues positions added to an entry for the next paint, which draws them alone; past a
    // bound the paint draws all logged data again instead.
    void QueueAddedDraw(CFeatureId featureId, size_t from);
    void DrawPendingPair(bool limited);
    void Follow(const CGeoPosition& position, bool invalidate);
    void OnGpsFix(LPARAM data);
    void OnBasemapPass(LPARAM data);
    void DrawStaticMessage(CDC* dc, UINT stringId);
    void ExtendSegmentBoxes(std::vector<CSegmentBox>& boxes, const CFeatureDrawEntry* entry, int covered);
    static void BuildSegmentBoxes(std::vector<CSegmentBox>& boxes, const CFeatureDrawEntry* entry, int from);
    static void ForgetEntryEverywhere(const CFeatureDrawEntry* entry, CFeatureId featureId);
    static void FreeEntry(CFeatureDrawEntry* entry);
    static void AddPointToEntry(CFeatureDrawEntry* entry, const CUdfPointRecord* point);
    static void ReprojectDrawEntries();
    void StopTickTimer();
    // The overlays drawn on the screen over the copied picture, and the banner of the moment.
    void DrawScreenOverlays(CDC* dc, bool markers);
    void DrawModeBanner(CDC* dc);
    void DrawTextBox(CDC* dc, const CRect& box, CRect textBox, const CString& text, CRect& record);
    void ZoomNavRect(CRect2D rect);

    std::vector<POINT> m_chainBuffer; // device points of the lines being drawn (reused)

    static std::list<CMapControl*> s_mapControls;
    static std::map<CFeatureId, CFeatureDrawEntry*> s_drawEntries;
    static CDataExtents s_loggedExtents;
    static CDataExtents s_waypointExtents;
    static int s_nLoggedPoints;
    static int s_nWaypoints;
    static std::map<const CFeatureDrawEntry*, std::vector<CSegmentBox>*> s_segmentCache;
    // While a whole feature is moved point by point, its change hints only mark it changed here;
    // its entry is rebuilt once when the last point has moved.
    static const CUdfFeatureRecord* s_pMovingFeature;
    static bool s_bMovingFeatureChanged;
};

// Draws an ellipse in the rectangle with the DC's pen and brush.
void DrawEllipse(CDC* dc, const RECT& rect);
