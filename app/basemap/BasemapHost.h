// What the basemap object needs of the program around it: the map mode, the main window that
// hears the drawing thread, the view of a map window, the GPS engine that loading pauses, update
// hints, the attribute window settings, the dialogs of the basemap user interface (Active Layer
// Selection, Legend Help), the map's zoom to an element and the application's image list. The
// program installs its own (SetBasemapHost); the defaults work without it.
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
    virtual int GetMapMode() { return 4; }
    // Posts WM_BASEMAP_DRAWN to the application's main window. Called on the drawing thread.
    virtual void PostDrawMessage(WPARAM wParam);
    // The drawing rectangle (device pixels) and the transformer of a map window; false when the
    // window cannot be drawn for. Called on the user-interface thread.
    virtual bool GetTargetView(CWnd* target, CRect& rect, CTransformer& transformer);
    // The application's map font ("Tahoma", height -11), or null.
    virtual CFont* GetMapFont();
    // The GPS engine.
    virtual bool IsGpsActive() { return false; }
    virtual void PauseGps() {}
    virtual bool StartGps() { return true; }
    // A document update hint (views and listeners).
    virtual void UpdateAll(UINT hint, LPARAM data);
    // The application's modal-UI flag.
    virtual bool GetModalUi() { return m_bModalUi; }
    virtual void SetModalUi(bool flag) { m_bModalUi = flag; }
    // The attribute window: docked flag, height and width.
    virtual void GetAttrWindow(bool& docked, int& height, int& width)
    {
        docked = m_bDockedAttr;
        height = m_nAttrHeight;
        width = m_nAttrWidth;
    }
    // The active view: lays its panel out again, refreshes it.
    virtual void LayoutPanel() {}
    virtual void RefreshPanel() {}
    // The view's flag that offers the legend help and the application's legend-help setting.
    virtual bool OffersLegendHelp() { return false; }
    virtual void SetOffersLegendHelp(bool) {}
    // Runs the Legend Help dialog; answers its "Do not show this dialog again" box.
    virtual bool RunLegendHelp() { return false; }
    // Runs the Active Layer Selection dialog on the basemap.
    virtual void RunActiveLayerDialog(CBasemap&) {}
    // Zooms the map window to the element, enlarged by margin times its size.
    virtual void ZoomToElement(CWnd*, CBasemapElement*, double) {}
    // The application's list of background images.
    virtual CImageSequence& GetImages();
    // Shows the preview stored in a layer information file (empty path: none) in a dialog's
    // preview area.
    virtual void ShowLayerPreview(CWnd* area, const CString& infoPath)
    {
        (void)area;
        (void)infoPath;
    }
    // The visible area of the active map control as a geographic box (x longitude, y latitude,
    // degrees); false when there is no active map control.
    virtual bool GetActiveMapExtents(double& minLon, double& minLat, double& maxLon, double& maxLat)
    {
        (void)minLon;
        (void)minLat;
        (void)maxLon;
        (void)maxLat;
        return false;
    }

    bool m_bModalUi = false;
    bool m_bDockedAttr = false;
    int m_nAttrHeight = 0;
    int m_nAttrWidth = 0;
};

// The host in use; never null.
CBasemapHost& BasemapHost();
// Installs the program's host (not owned); null restores the defaults.
void SetBasemapHost(CBasemapHost* host);
