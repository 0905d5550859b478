// The basemap's services and host in a test without the program: the handheld's storage folder,
// the test program's folder, Unicode text files, no coordinate system, no symbols, one set of
// logged-data display options, the host's free memory, no layers, themes or previews; map mode 4,
// no GPS, hints broadcast to the listeners, no dialogs, an empty image list. Tests derive from them
// and override what their case needs.
#pragma once

#include "basemap/BasemapHost.h"
#include "basemap/BasemapServices.h"
#include "basemap/CUdfDisplayOptions.h"
#include "coordsys/CCoordSysRef.h"
#include "foundation/CBroadcastListener.h"
#include "foundation/FileHelpers.h"
#include "imaging/CImageSequence.h"
#include "ui/WinApp.h"
#include "ui/Wnd.h"

class CBasemapTestServices : public CBasemapServices
{
public:
    CString GetStorageFolder() override { return L"\\Built-in Storage\\ORVA\\"; }
    CString GetProgramFolder() override { return ::GetProgramFolder(); }
    int GetFileEncoding() override { return 1; }
    bool GetCoordSysSetting(CCoordSysRef& setting) override
    {
        setting.Reset();
        return false;
    }
    CString GetCoordSysDescription() override
    {
        CCoordSysRef setting;
        GetCoordSysSetting(setting);
        return setting.GetDescription();
    }
    int GetSymbolIconCount() override { return 0; }
    HICON GetSymbolIcon(int) override { return nullptr; }
    CUdfDisplayOptions& GetUdfDisplayOptions() override
    {
        static CUdfDisplayOptions options;
        return options;
    }
    DWORD GetFreeMemoryKB() override { return SampledFreeMemoryKB(); }
    bool FindLayerLatLon(const CString&, bool&) override { return false; }
    CBasemapFile* CreateWaypointDriver() override { return nullptr; }
    CLayerTheme* CreateTheme() override { return new CLayerTheme; }
    void OnLayerUnload(CVectorLayer* layer) override { NotifyBasemapLayerUnload(layer); }
    bool MakeLayerPreview(CVectorLayer&) override { return false; }
    CFont* GetMapFont() override { return nullptr; }
};

class CBasemapTestHost : public CBasemapHost
{
public:
    int GetMapMode() override { return 4; }
    void PostDrawMessage(WPARAM wParam) override
    {
        CWinApp* app = AfxGetApp();
        if (app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
            ::PostMessage(app->m_pMainWnd->m_hWnd, WM_BASEMAP_DRAWN, wParam, 0);
    }
    bool GetTargetView(CWnd*, CRect&, CTransformer&) override { return false; }
    CFont* GetMapFont() override { return BasemapServices().GetMapFont(); }
    bool IsGpsActive() override { return false; }
    void PauseGps() override {}
    bool StartGps() override { return true; }
    void UpdateAll(UINT hint, LPARAM data) override { BroadcastUpdate(hint, data); }
    bool GetModalUi() override { return m_bModalUi; }
    void SetModalUi(bool flag) override { m_bModalUi = flag; }
    void GetAttrWindow(bool& docked, int& height, int& width) override
    {
        docked = m_bDockedAttr;
        height = m_nAttrHeight;
        width = m_nAttrWidth;
    }
    void LayoutPanel() override {}
    void RefreshPanel() override {}
    bool OffersLegendHelp() override { return false; }
    void SetOffersLegendHelp(bool) override {}
    bool RunLegendHelp() override { return false; }
    void RunActiveLayerDialog(CBasemap&) override {}
    void ZoomToElement(CWnd*, CBasemapElement*, double) override {}
    CImageSequence& GetImages() override
    {
        static CImageSequence images;
        return images;
    }
    void ShowLayerPreview(CWnd*, const CString&) override {}
    bool GetActiveMapExtents(double&, double&, double&, double&) override { return false; }

    bool m_bModalUi = false;
    bool m_bDockedAttr = false;
    int m_nAttrHeight = 0;
    int m_nAttrWidth = 0;
};

// The defaults of a test program: installed before its first test (TestServiceDefaults.cpp) and
// put back by tests that installed their own.
inline CBasemapTestServices& TestBasemapDefaults()
{
    static CBasemapTestServices defaults;
    return defaults;
}
inline CBasemapTestHost& TestBasemapHostDefaults()
{
    static CBasemapTestHost defaults;
    return defaults;
}
