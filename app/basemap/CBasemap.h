// The application's vector basemap: the ordered layer list (head drawn first), the summary of what
// is loaded, the active layer, the selection and its pick grid, the "BMap" settings, the undo record
// of the last edit, and the drawing thread that draws every shown layer into an off-screen picture
// for one map window (the draw target).
//
// Threads. Everything runs on the user-interface thread except the drawing thread's pass. The pass
// reads the layer list and the layers without a lock: while the thread runs, they belong to it
// (core/PassOwner.h; the basemap's owner record is handed to the thread when it starts and taken
// back when it has stopped). Every operation that changes the list, the layers, their elements,
// files, fonts or label caches (adding, loading, unloading, removing, clearing, sorting, editing,
// compacting, hint 3) therefore runs inside a CPassPause, which stops the thread first and lets
// the map start it again at its next paint; dialogs that change layers (Map Layers, the layer
// properties) hold one for as long as they are open. What the two threads share is guarded:
// - the view of a pass (the target's rectangle and transformer, the map mode, the active layer and
//   the pick-all flag) is taken on the user-interface thread when a pass is requested and handed
//   to the thread under m_ViewLock;
// - the pass draws into a picture of its own; at each progress step and at the end of a pass it
//   publishes a copy under m_PictureLock, and GetPicture gives the user-interface thread the last
//   published copy, so the map never combines pixels being drawn or a pass mixed with an
//   abandoned one;
// - the pick grid is filled and read under m_PickLock;
// - labels are read through the attribute table's ReadLabelValue, which takes the table's lock.
#pragma once

#include "basemap/CBasemapUndoRecord.h"

#include "foundation/CBroadcastListener.h"

#include "core/CString.h"
#include "core/WinTypes.h"
#include "geometry/CBoundingBox.h"
#include "geometry/CPoint2D.h"
#include "geometry/draw/CTransformer.h"
#include "ui/Gdi.h"
#include "ui/Rect.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CBasemapElement;
class CBasemapFeatureDlg;
class CPassOwner;
class CVectorLayer;
class CWinThread;
class CWnd;

// Update hints the basemap raises and hears.
#define BM_HINT_SETTINGS_APPLIED 3
#define BM_HINT_GPS_STOPPED 14
#define BM_HINT_REDRAW_MAP 18
#define BM_HINT_BASEMAP_DRAWN 20
#define BM_HINT_LAYER_CHANGED 22

class CBasemap : public CBroadcastListener
{
public:
    CBasemap();
    CBasemap(const CBasemap&) = delete;
    CBasemap& operator=(const CBasemap&) = delete;
    ~CBasemap() override;

    // The application's basemap: the first one constructed (until it is destroyed), or the one set.
    static CBasemap* GetApp();
    static void SetApp(CBasemap* basemap);

    void OnUpdate(UINT hint, LPARAM data) override { OnBroadcast(hint, data); }
    void OnBroadcast(UINT hint, LPARAM data);

    // Settings ("BMap").
    void ReadSettings();
    void WriteSettings();
    void SetLabelFontSize(int size);

    // Layer list.
    CVectorLayer* NewLayer();
    void RemoveLayer(CVectorLayer* layer);
    void RemoveAllLayers();
    void ClearLayers();
    void SortLayers();
    bool SwapLayerOrder(CVectorLayer* a, CVectorLayer* b);
    bool HasLayerFile(const CString& path) const;
    void HideAllLayers();
    void StashLayers();
    void MergeStashedLayers();
    CVectorLayer* GetActiveLayer() const { return m_ActiveLayer; }
    bool IsVisible() const { return m_Visible; }
    void SetVisible(bool flag) { m_Visible = flag; }
    void Hide();
    int GetLayerIndex(const CVectorLayer* layer) const;
    CVectorLayer* GetLayerAt(int index) const;
    const std::vector<CVectorLayer*>& GetLayers() const { return m_Layers; }
    // The layer of that file (names compared ignoring case), or null. Code that holds a layer or
    // an element across a dialog or a message box keeps its file and the element's number, and
    // finds them here again afterwards: the configuration of another project, a nested Map Layers
    // or a resident script may have removed the layer meanwhile.
    CVectorLayer* FindLayerFile(const CString& path) const;
    // The element of that number of the layer of that file; false when either is gone.
    bool FindElement(const CString& layerPath, std::uint32_t number, CBasemapElement*& element,
                     CVectorLayer*& layer) const;

    // Loading.
    // 0 loaded, 1 cancelled (or the layer taken off the map while a box of its load was up),
    // 2 failed.
    int LoadLayer(CVectorLayer* layer);
    // Whether the layer is still one of this basemap's, with the same file.
    bool ListsLayer(const CVectorLayer* layer, const CString& path) const;
    bool LoadMarkedLayers();
    void LoadLayers(CVectorLayer* layer);
    void ShowLoadErrors(CVectorLayer* only);
    bool LoadLayerAndCount(CVectorLayer* layer);
    bool UnloadLayer(CVectorLayer* layer);
    bool MarkLayersToLoad();
    bool ReloadLayers();
    void RefreshLayerState();
    void ComputeExtents();
    const CBoundingBox& GetExtents() const { return m_Extents; }

    // Active layer and panels.
    void SetActiveLayer(CVectorLayer* layer, bool offerHelp);
    bool IsAttributePanelAvailable() const;
    void ShowAttributeWindow();
    void UpdatePanels(bool layout, bool redraw, bool closeFeatureDlg, bool notify);
    bool IsShownIn(bool navigation, bool intervalLog, bool force) const;
    bool SaveConfigFile(const CString& name);
    // The configuration file the layers now shown were read from or last written to (empty when
    // the last one read did not read): an edit of the layers is kept in that file, never in one
    // that did not read, nor in the one the application named before another was loaded.
    CString m_strConfigFile;
    // The images of that file that did not open when it was read, as the file gives them: written
    // back with it, so that an image that is missing for a while (a card out) is not dropped.
    struct CKeptImage
    {
        CString file;
        int show = 0, contrast = 0, bright = 0, display = 0, linearUnits = 0;
    };
    std::vector<CKeptImage> m_KeptImages;

    // Undo of the last edit.
    void SetUndoRecord(const CBasemapUndoRecord& record);
    void ClearUndo();
    void ClearUndoForLayer(const CVectorLayer* layer);
    CBasemapUndoRecord& GetUndoRecord() { return m_UndoRecord; }
    bool Undo() { return m_UndoRecord.Undo(*this); }

    // Drawing thread.
    bool StartDrawThread(CWnd* window);
    CWnd* StopDrawThread();
    // Takes the draw target's current view and signals a pass.
    void RequestDraw();
    void SetDrawTarget(CWnd* window, bool allowRestart);
    bool IsDrawTarget(const CWnd* window) const { return window == m_DrawTarget; }
    bool RestartDrawing(CWnd* window);
    bool IsDrawing() const { return m_Drawing.load(); }
    // True when the published picture is the one of the last view asked for: no pass is running
    // and none is waiting (a completion counted for an older request does not make it current).
    bool IsPictureCurrent() const
    {
        return !m_Drawing.load() && m_RequestPublished.load() == m_DrawRequests.load();
    }
    // True when the published picture, finished or in progress, was drawn for the last view asked
    // for: a picture of a pass that a newer request overtook shows features where they were in an
    // older view.
    bool IsPictureOfLastRequest() const { return m_PictureRequest.load() == m_DrawRequests.load(); }
    bool IsThreadRunning() const { return m_Thread != nullptr; }
    // The record of who owns what the drawing thread reads (tests hold a pass through it).
    CPassOwner& PassOwner() { return *m_PassOwner; }
    void CreateOffscreen(CDC* dc, int minWidth = 0, int minHeight = 0);
    void DeleteOffscreen();
    // The last published picture of the thread (user-interface thread), or null before any. White
    // from the moment a newer view is asked for until its pass publishes a picture.
    CDC* GetPicture();
    // The same for a map window with this view: null while the picture was drawn for another view
    // (a pass for a view the window has left since, whose messages are still on their way).
    CDC* GetPictureOf(const CTransformer& view);
    int GetScreenWidth() const { return m_ScreenWidth; }
    int GetScreenHeight() const { return m_ScreenHeight; }
    static UINT DrawThreadProc(LPVOID basemap);
    void DrawAllLayers();
    // One element with its layer's style; the number of device points drawn.
    int32_t DrawLayerElement(CDC* dc, const CTransformer& transformer, CVectorLayer* layer,
                             CBasemapElement* element, POINT* points, uint32_t capacity, CBrush* layerBrush,
                             CPen* layerPen, bool layerStyleSelected, bool themed, double scale);

    // One whole pass into a DC on the calling thread (what the thread draws for that view).
    struct PassView
    {
        CRect rect;
        CTransformer transformer;
        int mapMode = 0;
        CVectorLayer* activeLayer = nullptr;
        bool pickAllLayers = false;
        bool progressive = false;
        int progressInterval = 5;
        // Metres per grid unit, taken on the asking thread: the layers' zoom limits are widths
        // in metres, the view is in grid coordinates.
        double gridUnitMetres = 1.0;
        CFont* mapFont = nullptr;
        bool valid = false;
        // The number of the request that asked for this view (RequestDraw counts them).
        int request = 0;
    };
    PassView CurrentView(CWnd* target) const;
    // Draws a pass; false when it was stopped or restarted (abandoned).
    bool DrawPass(CDC* dc, int width, int height, const PassView& view, bool onThread);

    // Selection and picking.
    // A pass's grid: started empty for the pass's view, filled as elements are drawn, and made the
    // grid taps read when the pass completes. It is tied to the pass's active layer and its choice
    // of picking all layers: a tap after either changed reads no grid until a pass for the new
    // choice has filled one.
    void InitPickGrid(const CRect& rect, const CVectorLayer* activeLayer, bool pickAllLayers);
    void AddToPickGrid(uint32_t number, const POINT* points, uint32_t count, int layerIndex);
    void CommitPickGrid();
    // Enters a drawn element in the pick grid: its drawn points, and for lines and area outlines
    // also the cells their segments cross inside the grid.
    void AddElementToPickGrid(CBasemapElement* e, const CTransformer& transformer, const POINT* drawn,
                              uint32_t count, int layerIndex);
    void FreePickGrid();
    void PickAt(int x, int y, const CTransformer& transformer);
    void SelectAt(const CPoint& point, const CTransformer& transformer);
    bool SetSelection(CBasemapElement* element, CVectorLayer* layer, int vertexIndex);
    void ClearSelection();
    bool ShowSelectedAttributes(CBasemapElement* element);
    // The attribute lists let go of the record they show: a new selection's record is not shown
    // (its layer shows pop-ups, or it lies on another layer than the active one).
    void ShowNoAttributes();
    bool MoveSelectedPoint(const CPoint2D& position);
    bool MoveSelectedElement(const CPoint2D& position);
    bool GetSelectedPointPosition(CPoint2D& out) const;
    void DrawSelection(CDC* dc, const CTransformer& transformer, const CRect& client);
    // The selection drawn over a map window with the draw target's client rectangle, after the
    // map's own layers (the map clears m_InfoBoxShown first).
    void DrawFeatureLabels(CDC* dc, const CTransformer& transformer);
    // Draws the selection in every map mode (the Record Info dialog shows an element this way).
    void SetForceFeatureLabels(bool on) { m_ForceFeatureLabels = on; }
    // The grid's entries of a cell (4), for tests and tools.
    bool GetPickCell(int x, int y, uint32_t out[4]) const;

    // Fields (named as the program's other parts know them).
    std::vector<CVectorLayer*> m_Layers;
    bool m_InfoBoxShown = false;
    CRect m_InfoBoxRect;
    std::atomic<bool> m_Drawing{false};
    CBasemapElement* m_SelElement = nullptr;
    CVectorLayer* m_SelLayer = nullptr;
    CPoint2D m_SelVertex;
    int32_t m_SelVertexIndex = 0;
    CDC m_OffscreenDC;
    bool m_PickAllLayers = false;
    // Being destroyed: nothing is told of the selection it clears.
    bool m_bClosing = false;
    // The element whose attributes were last shown (ShowSelectedAttributes): picked from a layer
    // that shows them at once, its label touched on a layer with pop-ups, or selected by a
    // command; a new pick forgets it. A pop-up layer's docked list waits for it.
    const CBasemapElement* m_AttributesAskedFor = nullptr;
    bool m_AutoPreview = true;
    bool m_AssignCoordSys = false;
    int32_t m_DefaultUnits = 7;
    CBasemapUndoRecord m_UndoRecord;
    std::vector<CVectorLayer*> m_Stash;
    int32_t m_LayerCount = 0;
    int32_t m_LoadedCount = 0;
    int32_t m_TotalElements = 0;
    int32_t m_TotalPoints = 0;
    CBoundingBox m_Extents;
    bool m_AnyLoaded = false;
    bool m_Visible = true;
    bool m_AnyShown = false;
    bool m_ShowOnNavigation = true;
    bool m_ShowInIntervalLog = true;
    bool m_Progressive = true;
    int32_t m_ProgressInterval = 5;
    bool m_ShowArea = false;
    bool m_ShowLength = false;
    bool m_ZoomOnInfoBox = false;
    bool m_ForceFeatureLabels = false;
    CVectorLayer* m_ActiveLayer = nullptr;

    // Pick grid. Taps read the grid of the last complete pass (m_PickGrid); a pass fills a grid
    // of its own (m_PickBack) that takes its place when the pass completes, so a tap while the
    // map is drawn again (after an image pass, a GPS fix, a layer change) picks what the picture on
    // the screen shows instead of nothing. Before any pass completed, taps read the grid being
    // filled.
    struct PickGridCells
    {
        std::vector<uint32_t> cells; // four element keys per 8 x 8 pixel cell
        CRect rect;
        int32_t cols = 0;
        int32_t rows = 0;
        // What the pass picked from: its active layer (compared, never read) and whether it
        // entered the elements of all layers.
        const CVectorLayer* activeLayer = nullptr;
        bool pickAllLayers = false;
    };
    bool m_PickGridValid = false;
    PickGridCells m_PickGrid;
    PickGridCells m_PickBack;
    bool m_PickBackFilled = false;
    // The grid a tap reads (under m_PickLock); null when there is nothing to pick.
    const PickGridCells* ReadablePickGrid() const;
    int32_t m_PickIndex = 0;
    uint32_t m_PickCandidates[6] = {0, 0, 0, 0, 0, 0};
    int32_t m_PickCell = -1;

    COLORREF m_SelectionColor = 255;
    CWnd* m_DrawTarget = nullptr;
    bool m_RestartAllowed = false;
    CWinThread* m_Thread = nullptr;
    HANDLE m_DrawEvent = nullptr;
    HANDLE m_StopEvent = nullptr;
    HANDLE m_DoneEvent = nullptr;
    int32_t m_MaxElementPoints = 0;
    CFont* m_FeatureTextFont = nullptr;
    std::unique_ptr<CBasemapFeatureDlg> m_FeatureDlg;
    CPoint m_LastPick{-1, -1};
    CFont* m_LabelFont = nullptr;
    int32_t m_LabelFontSize = 12;
    CBitmap m_OffscreenBitmap;
    CBitmap* m_OldBitmap = nullptr;
    int32_t m_ScreenWidth = 0;
    int32_t m_ScreenHeight = 0;

    // Counts of the thread's messages (for diagnostics): progress and completions posted.
    std::atomic<int> m_ProgressPosted{0};
    std::atomic<int> m_CompletionsPosted{0};
    // Passes asked for, and the request whose picture was published last.
    std::atomic<int> m_DrawRequests{0};
    std::atomic<int> m_RequestPublished{0};
    // Stops asked of a running thread.
    std::atomic<int> m_StopRequests{0};

private:
    void DrawLabel(CDC* dc, const CTransformer& transformer, CVectorLayer* layer, CBasemapElement* element,
                   const POINT* points, int32_t count, COLORREF colour);
    // Publishes the off-screen picture, drawn for this view.
    void PublishPicture(const PassView& view);
    // Device points of an element without a device context into the buffer (grown as needed).
    uint32_t ElementDevicePoints(CBasemapElement* e, const CTransformer& transformer,
                                 std::vector<POINT>& buffer);
    void DeleteLayer(CVectorLayer* layer);
    void ForgetLayer(const CVectorLayer* layer);
    // What a pause does to this basemap: stops the thread (remembering whether the map may start
    // it again), and once the last pause ends lets the map start it at its next paint.
    void PauseDrawing();
    void ResumeDrawing();
    // A change of the layer list or of what the pass reads from the layers: only while no pass
    // runs (checked in test builds).
    void CheckLayersOwned(const char* what) const;

    // The view handed to the thread with the draw request.
    mutable std::mutex m_ViewLock;
    PassView m_PendingView;
    // The published copy of the thread's picture.
    std::mutex m_PictureLock;
    std::vector<DWORD> m_PublishedBits;
    int m_PublishedWidth = 0;
    int m_PublishedHeight = 0;
    uint64_t m_PublishedGeneration = 0;
    // The request whose view the published picture shows, and that view.
    std::atomic<int> m_PictureRequest{0};
    CTransformer m_PictureView;
    // The user-interface thread's copy that GetPicture gives.
    CDC m_PictureDC;
    CBitmap m_PictureBitmap;
    CBitmap* m_PictureOldBitmap = nullptr;
    int m_PictureWidth = 0;
    int m_PictureHeight = 0;
    uint64_t m_PictureGeneration = 0;
    // The copy was whitened for a newer request (it shows nothing until the next publication).
    bool m_PictureBlank = false;
    // Guards the pick grid between the thread and picks.
    mutable std::mutex m_PickLock;
    // The pass's stop and restart flags.
    bool m_StopFlag = false;
    bool m_RestartFlag = false;
    // The owner of the layers and of everything else the pass reads, shared with the layers, and
    // whether the thread may start again once the pauses end.
    std::shared_ptr<CPassOwner> m_PassOwner;
    bool m_RestartAfterPause = false;
    // A start the map asked for while a pause lived (a paint inside the paused action, under a
    // progress display it pumps): the map is told to paint again once the pauses end.
    bool m_StartRefusedInPause = false;
};
