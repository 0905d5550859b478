// The navigator tile window: shows where the companion navigation program's pre-rendered map
// tiles lie (its "ORVA Navigator" folder under the application-data folder), which of them the
// program displays as background images, and the project's own map content over them. Tapping a
// tile toggles whether it is to be displayed; dragging pans the view. The tile preview dialog owns
// the window, forwards stylus presses to it, zooms and pans it with its buttons and applies the
// displayed flags of the tile table to the background images when it closes.
//
// Drawing goes into a back buffer that is copied to the window at once; tiles are tinted
// pixel by pixel there: displayed and present green, displayed but missing pale orange, present
// but not displayed yellow; other background images pale cyan. Grids of 200, 800, 3200 and 12800
// world units are drawn as the zoom allows.
#pragma once

#include "geometry/CBoundingBox.h"
#include "geometry/CRect2D.h"
#include "geometry/draw/CTransformer.h"
#include "imaging/ImagingTypes.h"
#include "ui/Gdi.h"
#include "ui/Wnd.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CBasemap;
class CImageSequence;
class CVectorLayer;

// One background image as the window sees it.
struct CNavigatorImage
{
    CString path;
    CBoundingBox rect; // its map rectangle
    bool shown = false;
};

// What the window shows besides the tiles: the application's background images, the basemap's
// vector layers and the active map control's logged data. Each answer may be empty.
class CNavigatorSources
{
public:
    virtual ~CNavigatorSources() = default;
    virtual std::vector<CNavigatorImage> GetImages() { return {}; }
    // The extents of the visible background images; false when there are none.
    virtual bool GetVisibleImageExtents(CBoundingBox&) { return false; }
    // The extents of all basemap layers; false when there are none.
    virtual bool GetBasemapExtents(CBoundingBox&) { return false; }
    virtual std::vector<CVectorLayer*> GetVectorLayers() { return {}; }
    // The active map control's full extents (empty: minimum X at the largest double); false
    // when there is no map control.
    virtual bool GetMapFullExtents(CRect2D&) { return false; }
    // The active map control draws the logged data with the window's transformer.
    virtual void DrawLoggedData(CDC*, const CTransformer&, const CRect&) {}
};

// The sources of the program: its list of background images and its basemap; the two map-control
// parts are functions the program sets (CMapControl::GetFullExtents and ::DrawLoggedData of the
// active map control).
class CNavigatorAppSources : public CNavigatorSources
{
public:
    CNavigatorAppSources(CImageSequence* images, CBasemap* basemap) : m_pImages(images), m_pBasemap(basemap)
    {
    }
    std::vector<CNavigatorImage> GetImages() override;
    bool GetVisibleImageExtents(CBoundingBox& box) override;
    bool GetBasemapExtents(CBoundingBox& box) override;
    std::vector<CVectorLayer*> GetVectorLayers() override;
    bool GetMapFullExtents(CRect2D& rect) override
    {
        return m_GetMapFullExtents && m_GetMapFullExtents(rect);
    }
    void DrawLoggedData(CDC* dc, const CTransformer& t, const CRect& client) override
    {
        if (m_DrawLoggedData)
            m_DrawLoggedData(dc, t, client);
    }

    std::function<bool(CRect2D&)> m_GetMapFullExtents;
    std::function<void(CDC*, const CTransformer&, const CRect&)> m_DrawLoggedData;

private:
    CImageSequence* m_pImages;
    CBasemap* m_pBasemap;
};

class CNavigatorWnd : public CWnd
{
public:
    // The tile table: full path (case kept) to the tile record the window owns. The records
    // themselves lie side by side in the window's storage, so that drawing reads them in order.
    // The records change only through the window (AddTile, taps, the table's build), which counts
    // the changes, so that a kept picture of the tiles is known to be current without reading them.
    using TileTable = std::map<std::wstring, const ORVA_NAV_TILE*>;

    // Builds the tile table from the tile folder and the sources' background images. The
    // sources (not owned) must outlive the window; null shows tiles only.
    explicit CNavigatorWnd(CNavigatorSources* sources = nullptr);
    ~CNavigatorWnd() override;

    void ZoomToAll();
    void ZoomIn();
    void ZoomOut();
    // Zooms around the centre by the scale factor when it is above 1e-8; then repaints.
    void ApplyScale();
    // Moves the picture by (dx, dy) pixels.
    void Pan(int dx, int dy);
    // Inverts the displayed flag of the tile under the world point that suits the zoom.
    void ToggleTileAt(double x, double y);

    // Draws the whole picture into the back buffer and copies it to the device context.
    void Draw(CDC* dc);

    // The stylus; the host forwards presses, releases and double taps inside the window with
    // points in the window's client coordinates.
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);

    const TileTable& GetTiles() const { return m_Tiles; }
    // Adds a record under the path (an existing one takes the new values); the window keeps it.
    const ORVA_NAV_TILE* AddTile(const std::wstring& path, const ORVA_NAV_TILE& tile);
    CTransformer& GetTransformer() { return m_Transformer; }
    // The tile folder: the application-data folder followed by "\ORVA Navigator"; empty when the
    // device has no application-data folder.
    static CString GetTileFolder();
    // A tile record from a path (all fields zero when it is not a tile path).
    static ORVA_NAV_TILE ParseTilePath(const CString& path);

    int m_nTileSet = 1;    // the tile set to show (1 or 2), set by the host
    int m_nStylusMode = 9; // 9: panning
    double m_dScaleFactor = 0.0;

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void BuildTileTable();
    void ScanTileFolder(const CString& folder, std::vector<std::wstring>& visited);
    void FirstView();
    void ZoomAroundCentre(double factor);
    void Repaint();
    bool MakeBackBuffer(CDC* windowDC);
    void DropBackBuffer();
    void DrawTiles();
    // What the tiles' picture depends on besides the records: the view, the window's size and
    // the tile set shown (compared as a whole with the view the picture was made for).
    struct TileLayerView
    {
        double ox, oy, x1, y1; // device position of world (0, 0) and (1, 1)
        std::int32_t width, height, stride, tileSet;
    };
    TileLayerView CurrentTileLayerView() const;
    // A record of the table about to change (the table points into m_Records, which the window
    // owns); counted as a change of the tiles.
    ORVA_NAV_TILE* Changing(const ORVA_NAV_TILE* tile);
    // True when the kept tiles' picture is that of the current view and records.
    bool TileLayerCurrent(const TileLayerView& view) const;
    void DrawOtherLayers();
    void DrawGrids();
    void DrawGrid(double spacing, int first, int firstY, CPen& pen);
    // Tints the pixels of the device rectangle (edges included) toward the colour by a quarter.
    void TintDeviceRect(const CRect& r, COLORREF colour);
    // The same for a world rectangle, clamped to the window.
    void TintWorldRect(double minX, double minY, double maxX, double maxY, COLORREF colour);
    CRect Client() const;

    CNavigatorSources* m_pSources;
    CNavigatorSources m_NoSources;
    TileTable m_Tiles;
    std::deque<ORVA_NAV_TILE> m_Records;
    std::vector<CRect> m_TintRects[3];       // the tiles of each tint pass, kept between drawings
    std::vector<std::uint64_t> m_TintCounts; // tint counts of the window's pixels, kept likewise
    size_t m_nTintColumns = 0;
    std::vector<BYTE> m_TileLayer; // the back buffer after the tiles were drawn on white
    TileLayerView m_TileLayerView{};
    std::uint64_t m_nTileChanges = 0;        // changes of the tile records so far
    std::uint64_t m_nTileLayerChanges = ~0u; // m_nTileChanges when m_TileLayer was drawn
    CTransformer m_Transformer;
    CPoint m_PressPoint;
    bool m_bDragging = false;
    bool m_bFirstPaint = true;
    std::unique_ptr<CDC> m_pBackDC;
    CBitmap m_BackBitmap;
    BYTE* m_pBits = nullptr;
    int m_nBitsWidth = 0;
    int m_nBitsHeight = 0;
    int m_nStride = 0;
    HGDIOBJ m_hOldBitmap = nullptr;
    CPen m_Pen12800;
    CPen m_Pen3200;
    CPen m_Pen800;
    CPen m_Pen200;
};
