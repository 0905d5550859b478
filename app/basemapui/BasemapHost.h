// What the layer dialogs need of the application's basemap, its configuration file and the
// application and view around them, as one narrow interface. The program implements it over its
// CBasemap, CBasemapConfigFile and application object; tests give a double.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"

#include <vector>

class CImage;
class CImageSequence;
class CRasterThread;
class CVectorLayer;

// The basemap's settings as a whole (Basemap Properties).
struct CBasemapSettings
{
    int layers = 0, loadedLayers = 0, loadedFeatures = 0, loadedPoints = 0;
    COLORREF highlight = 0x00FFFF;
    int labelFontSize = 10;
    bool showArea = false, showLength = false, zoomOnTap = false;
    bool progressive = false;
    int updateInterval = 5;
    bool showInNavigation = false, showInLogInterval = false;
};

class CTabPageDlg;

class IBasemapUiHost
{
public:
    virtual ~IBasemapUiHost() = default;

    // The basemap's vector layers, first to last.
    virtual std::vector<CVectorLayer*> GetLayers() = 0;
    virtual CVectorLayer* GetActiveLayer() = 0;
    // Clears the selection; with offerHelp the Legend Help may open for a layer without a theme.
    virtual void SetActiveLayer(CVectorLayer* layer, bool offerHelp) = 0;
    // Creates an empty layer at the end of the list, renumbers the drawing order, returns it.
    virtual CVectorLayer* NewLayer() = 0;
    virtual void RemoveLayer(CVectorLayer* layer) = 0;
    virtual void RemoveAllLayers() = 0;
    virtual bool SwapLayerOrder(CVectorLayer* a, CVectorLayer* b) = 0;
    virtual void RefreshLayerState() = 0;
    // Loads the layer (all layers when null); the layer's loaded flag tells the outcome.
    virtual void LoadLayers(CVectorLayer* layer) = 0;
    virtual void SetVisible(bool shown) = 0;
    virtual void ChangeLoadedCount(int delta) = 0;
    // The basemap's select-active-layer-from-map-object flag.
    virtual bool GetSelectFromMap() = 0;
    virtual void SetSelectFromMap(bool on) = 0;
    // The application's attribute-window settings: the list docked in the main view (or a
    // floating dialog), its height in lines and its width in characters. The application owns
    // them and keeps them in its profile.
    virtual void GetAttrWindow(bool& docked, int& lines, int& width) = 0;
    virtual void SetAttrWindow(bool docked, int lines, int width) = 0;

    // The basemap configuration file: reads layers (and images) of a named file, writes one;
    // reads an Esri map file.
    virtual bool ReadConfig(const CString& name, bool images) = 0;
    virtual bool WriteConfig(const CString& name) = 0;
    virtual bool ReadApmFile(const CString& folder, const CString& name) = 0;

    // The application: its image list and raster thread, its basemap configuration name, the
    // project header, the reload after the dialogs and the display switches of the fixed rows.
    virtual CImageSequence& GetImageList() = 0;
    // Adds an image file to the image list with the application's two geodetic parameter blocks
    // (CImageSequence::AddImage: negative when the file is no image the list can take).
    virtual int AddImage(const CString& path) = 0;
    virtual CRasterThread* GetRasterThread() = 0;
    // Gives the active map the image's coordinate system (the map reports an image without one);
    // nothing without an active map.
    virtual void CompareImageProjection(CImage* image) = 0;
    virtual CString GetConfigName() = 0;
    virtual void SetConfigName(const CString& name) = 0;
    virtual bool HasDocument() = 0;
    virtual CString GetDocumentTitle() = 0;
    virtual CString GetProjectPath() = 0;
    virtual void UpdateProjectHeader() = 0;
    virtual void RaiseDocumentHint(UINT hint) = 0;
    virtual void ReloadBasemapConfig() = 0;
    virtual void LayoutPanel() = 0;
    virtual void OpenMapLayerControl() = 0;
    virtual void SetBasemapShown(bool shown) = 0;

    // Display switches: 0 logged data, 1 redlining, 2 map grid, 3 navigator topographic tiles,
    // 4 navigator aerial tiles.
    virtual bool GetSwitch(int which) = 0;
    virtual void SetSwitch(int which, bool on) = 0;
    // The project's linear unit (a distance unit index, 7 metres when the program has none).
    virtual int GetProjectLinearUnit() = 0;
    // The basemap's settings and counts; storing them recreates the label font of a new size.
    virtual CBasemapSettings GetBasemapSettings() = 0;
    virtual void SetBasemapSettings(const CBasemapSettings& settings) = 0;
    // The basemap's layer database page (dialog 2130) for the Basemap Properties sheet (owned by
    // the sheet), and its apply step.
    virtual CTabPageDlg* CreateLayerDbPage() = 0;
    virtual void ApplyLayerDbPage(CTabPageDlg* page) = 0;
};

// A vector layer held across a message loop: a dialog, a box, a hint or a resident script's
// handler may run meanwhile and remove the layer, or open another project whose configuration
// replaces the layers. The holder keeps the layer's file and the layer it saw, and finds the layer
// again among the host's layers at each use: null once that layer is no longer on the map. A layer
// given without a host belongs to no basemap (its caller keeps it for the dialog's life) and is
// always found.
class CHeldLayer
{
public:
    CHeldLayer() = default;
    CHeldLayer(IBasemapUiHost* host, CVectorLayer* layer);
    CVectorLayer* Get() const;
    const CString& GetPath() const { return m_strPath; }

private:
    IBasemapUiHost* m_pHost = nullptr;
    // Compared with the host's layers, followed only once found among them.
    CVectorLayer* m_pSeen = nullptr;
    CString m_strPath;
};

// An image of the host's image list held across a message loop, as CHeldLayer holds a layer: found
// again in the list at each use, null once it is no longer there; an image given without a host
// belongs to its caller and is always found.
class CHeldImage
{
public:
    CHeldImage() = default;
    CHeldImage(IBasemapUiHost* host, CImage* image);
    CImage* Get() const;
    // An image was given (whether or not it is still in the list).
    bool IsHeld() const { return m_pSeen != nullptr; }

private:
    IBasemapUiHost* m_pHost = nullptr;
    // Compared with the list's images, followed only once found among them.
    CImage* m_pSeen = nullptr;
    CString m_strPath;
};

// The host in use (null until the program or a test sets one).
IBasemapUiHost* BasemapUiHost();
void SetBasemapUiHost(IBasemapUiHost* host);
