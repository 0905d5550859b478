// What the basemap object needs of the program around it: the map mode, the main window that
// hears the drawing thread, the view of a map window, the GPS engine that loading pauses, update
// hints, the attribute window settings, the dialogs of the basemap user interface (Active Layer
// Selection, Legend Help), the map's zoom to an element and the application's image list. The
// program installs its own (SetBasemapHost); until then every call fails loudly.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"
#include "ui/Rect.h"

class CBasemap;
class CBasemapElement;
class CFont;
class CImageSequence;
class CTransformer;
class CWnd;

// The drawing thread's message to the main window: wParam 1 progress, 0 a finished pass.
#define WM_BASEMAP_DRAWN 0x8064

class CBasemapHost
{
public:
    virtual ~CBasemapHost() = default;

    // The stylus mode 0 to 6 of the application.
    virtual int GetMapMode() = 0;
    // Posts WM_BASEMAP_DRAWN to the application's main window. Called on the drawing thread.
    virtual void PostDrawMessage(WPARAM wParam) = 0;
    // The drawing rectangle (device pixels) and the transformer of a map window; false when the
    // window cannot be drawn for. Called on the user-interface thread.
    virtual bool GetTargetView(CWnd* target, CRect& rect, CTransformer& transformer) = 0;
    // The application's map font ("Tahoma", height -11), or null.
    virtual CFont* GetMapFont() = 0;
    // The GPS engine.
    virtual bool IsGpsActive() = 0;
    virtual void PauseGps() = 0;
    virtual bool StartGps() = 0;
    // A document update hint (views and listeners).
    virtual void UpdateAll(UINT hint, LPARAM data) = 0;
    // The application's modal-UI flag.
    virtual bool GetModalUi() = 0;
    virtual void SetModalUi(bool flag) = 0;
    // The attribute window: docked flag, height and width.
    virtual void GetAttrWindow(bool& docked, int& height, int& width) = 0;
    // The active view: lays its panel out again, refreshes it.
    virtual void LayoutPanel() = 0;
    virtual void RefreshPanel() = 0;
    // The view's flag that offers the legend help and the application's legend-help setting.
    virtual bool OffersLegendHelp() = 0;
    virtual void SetOffersLegendHelp(bool offer) = 0;
    // Runs the Legend Help dialog; answers its "Do not show this dialog again" box.
    virtual bool RunLegendHelp() = 0;
    // Runs the Active Layer Selection dialog on the basemap.
    virtual void RunActiveLayerDialog(CBasemap& basemap) = 0;
    // Zooms the map window to the element, enlarged by margin times its size.
    virtual void ZoomToElement(CWnd* window, CBasemapElement* element, double margin) = 0;
    // The application's list of background images.
    virtual CImageSequence& GetImages() = 0;
    // Shows the preview stored in a layer information file (empty path: none) in a dialog's
    // preview area.
    virtual void ShowLayerPreview(CWnd* area, const CString& infoPath) = 0;
    // The visible area of the active map control as a geographic box (x longitude, y latitude,
    // degrees); false when there is no active map control.
    virtual bool GetActiveMapExtents(double& minLon, double& minLat, double& maxLon, double& maxLat) = 0;
};

// The host installed; before the program installs its own, every call throws.
CBasemapHost& BasemapHost();
bool BasemapHostInstalled();
// Installs the program's host (not owned); null uninstalls it.
void SetBasemapHost(CBasemapHost* host);
