// The program's basemap: the application owns the basemap object, which draws its layers on its
// own thread for the map control, pauses the GPS engine while it loads layers, and is reached by
// the map control (through its adapter), by the project's configuration loading and by the view's
// Edit commands on the selected basemap element.
#include "shell/BasemapElementExtents.h"
#include "shell/CMainFrame.h"
#include "shell/COrvaFieldApp.h"
#include "shell/COrvaFieldView.h"
#include "shell/ShellBasemap.h"
#include "shell/ShellServices.h"

#include "basemap/BasemapHost.h"
#include "basemap/CBasemap.h"
#include "basemap/CBasemapConfigFile.h"
#include "basemap/CLayerInfoFile.h"
#include "basemap/CVectorLayer.h"
#include "basemapui/BasemapHost.h"
#include "basemapui/CActiveLayerDlg.h"
#include "basemapui/CLayerPreview.h"
#include "coordsys/CCoordSysRef.h"
#include "foundation/CBroadcastListener.h"
#include "foundation/AppHelpers.h"
#include "mapcontrol/CBasemapMapAdapter.h"
#include "mapcontrol/CMapControl.h"
#include "basemap/CUdfDisplayOptions.h"
#include "mapcontrol/MapApp.h"
#include "project/COrvaFieldDoc.h"

#include <map>
#include <memory>

namespace
{
COrvaFieldApp* App()
{
    return GetOrvaApp();
}

// What the basemap reads of the program.
class CProgramBasemapHost : public CBasemapHost
{
public:
    int GetMapMode() override { return App() ? App()->GetMapMode() : 4; }
    // The drawing thread tells the main window that a pass made progress or ended.
    void PostDrawMessage(WPARAM wParam) override
    {
        CWnd* frame = App() ? App()->m_pMainWnd : nullptr;
        if (frame && frame->m_hWnd)
            ::PostMessage(frame->m_hWnd, WM_BASEMAP_DRAWN, wParam, 0);
    }
    CFont* GetMapFont() override { return App() ? &App()->m_Font : nullptr; }
    bool GetTargetView(CWnd* target, CRect& rect, CTransformer& transformer) override
    {
        auto* map = dynamic_cast<CMapControl*>(target);
        if (!map || !::IsWindow(map->m_hWnd))
            return false;
        rect = map->GetClientRectangle();
        transformer = map->GetTransformer();
        return rect.Width() > 0 && rect.Height() > 0;
    }
    bool IsGpsActive() override { return ShellGpsActive(); }
    void PauseGps() override { ShellStopGps(); }
    bool StartGps() override { return App() && App()->ActivateGpsReceiver(); }
    void UpdateAll(UINT hint, LPARAM data) override
    {
        if (COrvaFieldDoc* doc = App() ? App()->GetActiveDoc() : nullptr)
            doc->UpdateAll(hint, data);
        else // without a document the hint still reaches the listeners
            BroadcastUpdate(hint, data);
    }
    bool GetModalUi() override { return App() && App()->m_ModalUiActive; }
    void SetModalUi(bool flag) override
    {
        if (App())
            App()->m_ModalUiActive = flag;
    }
    void GetAttrWindow(bool& docked, int& height, int& width) override
    {
        COrvaFieldApp* app = App();
        docked = app && app->m_DockedAttr;
        height = app ? app->m_AttrWinHeight : 0;
        width = app ? app->m_AttrWinWidth : 0;
    }
    void LayoutPanel() override
    {
        if (COrvaFieldView* view = ShellActiveView())
            view->LayoutPanel(1);
    }
    void RefreshPanel() override
    {
        if (COrvaFieldView* view = ShellActiveView())
            view->InvalidatePanel();
    }
    CImageSequence& GetImages() override
    {
        // Between two application objects the basemap sees an empty list.
        static CImageSequence none;
        return App() ? App()->m_Images : none;
    }
    // The legend help is offered while the view offers it and the legend is shown: the Show
    // Legend setting is on and neither the sky plot nor the docked attribute list takes its place.
    bool OffersLegendHelp() override
    {
        COrvaFieldView* view = ShellActiveView();
        return view && view->m_bShowLegendHelp && App() && App()->m_ShowLegend && !App()->m_ShowSatellites &&
               !App()->m_DockedAttr;
    }
    void SetOffersLegendHelp(bool offer) override
    {
        if (COrvaFieldView* view = ShellActiveView())
            view->m_bShowLegendHelp = offer;
    }
    // "Go to Map Layer Control" opens Map Layers once the help has closed.
    bool RunLegendHelp() override
    {
        bool dontShowAgain = false;
        const bool goToLayers =
            ShellServices().showLegendHelp && ShellServices().showLegendHelp(dontShowAgain);
        if (goToLayers)
            if (IBasemapUiHost* host = BasemapUiHost())
                host->OpenMapLayerControl();
        return dontShowAgain;
    }
    // The basemap is always the application's, the one the program's layer dialog host works on:
    // the program has no other.
    void RunActiveLayerDialog(CBasemap& /* the application's, as the host's */) override
    {
        if (IBasemapUiHost* host = BasemapUiHost())
        {
            CActiveLayerDlg dlg(*host, App() ? App()->GetMainFrame() : nullptr);
            dlg.DoModal();
        }
    }
    void ZoomToElement(CWnd* window, CBasemapElement* element, double margin) override
    {
        auto* map = dynamic_cast<CMapControl*>(window);
        if (!map || !element)
            return;
        CBasemapElementExtents extents(element);
        map->ZoomToElement(&extents, margin);
    }
    // The preview picture goes into a window of its own laid over the dialog's preview area.
    void ShowLayerPreview(CWnd* area, const CString& infoPath) override
    {
        for (auto it = m_Previews.begin(); it != m_Previews.end();)
            it = ::IsWindow(it->first) ? std::next(it) : m_Previews.erase(it);
        if (!area || !area->GetSafeHwnd())
            return;
        std::unique_ptr<CLayerPreviewWnd>& wnd = m_Previews[area->GetSafeHwnd()];
        if (!wnd)
        {
            wnd = std::make_unique<CLayerPreviewWnd>();
            CRect client;
            area->GetClientRect(&client);
            if (!wnd->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, client, area, 0))
            {
                wnd.reset();
                return;
            }
        }
        if (infoPath.IsEmpty())
            wnd->Clear();
        else
        {
            wnd->SetFileName(infoPath);
            wnd->GetPreview().Load();
        }
    }
    // The active map's visible area, in degrees.
    bool GetActiveMapExtents(double& minLon, double& minLat, double& maxLon, double& maxLat) override
    {
        auto* map = dynamic_cast<CMapControl*>(GetActiveMapControl());
        if (!map)
            return false;
        CBoundingBox box;
        map->GetExtents(box);
        if (!box.IsValid())
            return false;
        constexpr double kDegrees = 180.0 / 3.14159265358979323846;
        minLon = box.MinX() * kDegrees;
        minLat = box.MinY() * kDegrees;
        maxLon = box.MaxX() * kDegrees;
        maxLat = box.MaxY() * kDegrees;
        return true;
    }

private:
    std::map<HWND, std::unique_ptr<CLayerPreviewWnd>> m_Previews;
};

// One vector layer as the projection check sees it.
class CShellLayer : public IShellBasemapLayer
{
public:
    explicit CShellLayer(CVectorLayer* layer = nullptr) : m_pLayer(layer) {}
    bool IsShown() const override { return m_pLayer && m_pLayer->m_Shown; }
    bool IsLoaded() const override { return m_pLayer && m_pLayer->m_Loaded; }
    CString GetFileName() const override { return m_pLayer ? m_pLayer->GetFullPath() : CString(); }
    bool IsProjectData() const override { return m_pLayer && m_pLayer->IsUdfLayer(); }
    int ReadCoordSys(CCoordSysRef& ref) const override
    {
        if (!m_pLayer)
            return 0;
        CLayerInfoFile info(m_pLayer->GetFullPath(), false);
        if (!info.GetCoordSys(ref) || !ref.m_bValid)
            return 0;
        return ref.m_bLatLon ? 1 : 2;
    }
    std::string GetCoordSysDefinition() const override
    {
        std::string definition;
        if (m_pLayer)
        {
            CLayerInfoFile info(m_pLayer->GetFullPath(), false);
            info.GetCoordSysDefinition(definition);
        }
        return definition;
    }
    CVectorLayer* m_pLayer;
};

// The basemap as the project's configuration loading uses it.
class CShellBasemap : public IShellBasemap
{
public:
    explicit CShellBasemap(CBasemap& basemap) : m_Basemap(basemap) {}
    bool ReadConfig(const CString& name, CImageSequence& images) override
    {
        (void)images; // the configuration reader fills the application's list through the host
        if (name.IsEmpty())
        {
            // A project without a configuration file: the layers from now on belong to no file, so
            // that hiding them, or an edit in the legend, is never saved over the configuration
            // of the project opened before.
            m_Basemap.m_strConfigFile.Empty();
            return false;
        }
        CBasemapConfigFile file;
        file.Attach(&m_Basemap, name);
        return file.Read(true);
    }
    void SetVisible(bool visible) override { m_Basemap.SetVisible(visible); }
    bool IsVisible() const override { return m_Basemap.IsVisible(); }
    void HideAllLayers() override { m_Basemap.HideAllLayers(); }
    void ClearLayers() override
    {
        m_Basemap.ClearLayers();
        m_Basemap.RefreshLayerState();
    }
    bool ReloadLayers() override { return m_Basemap.ReloadLayers(); }
    int GetLayerCount() const override { return static_cast<int>(m_Basemap.GetLayers().size()); }
    IShellBasemapLayer* GetLayer(int index) override
    {
        m_Layer.m_pLayer = m_Basemap.GetLayerAt(index);
        return m_Layer.m_pLayer ? &m_Layer : nullptr;
    }

private:
    CBasemap& m_Basemap;
    CShellLayer m_Layer;
};

// The basemap objects of the running application.
struct CProgramBasemap
{
    CBasemap basemap;
    CShellBasemap shell{basemap};
    CBasemapMapAdapter map{basemap};
};
} // namespace

void CreateProgramBasemap(COrvaFieldApp& app)
{
    static CProgramBasemapHost host;
    SetBasemapHost(&host);
    auto* objects = new CProgramBasemap;
    CBasemap::SetApp(&objects->basemap);
    app.m_pBasemapObjects = objects;
    app.m_pBasemap = &objects->shell;
    GetMapApp().m_pBasemap = &objects->map;
}

void EndProgramPasses(COrvaFieldApp& app)
{
    if (auto* objects = static_cast<CProgramBasemap*>(app.m_pBasemapObjects))
    {
        objects->basemap.StopDrawThread();
        // No map paints after the main window: the thread is not started again.
        objects->basemap.SetDrawTarget(nullptr, false);
    }
    if (IMapRasterThread* raster = GetMapApp().m_pRasterThread)
        raster->Cancel();
}

void DestroyProgramBasemap(COrvaFieldApp& app)
{
    auto* objects = static_cast<CProgramBasemap*>(app.m_pBasemapObjects);
    if (!objects)
        return;
    if (GetMapApp().m_pBasemap == &objects->map)
        GetMapApp().m_pBasemap = nullptr;
    if (CBasemap::GetApp() == &objects->basemap)
        CBasemap::SetApp(nullptr);
    objects->basemap.StopDrawThread();
    app.m_pBasemap = nullptr;
    app.m_pBasemapObjects = nullptr;
    delete objects;
}

void InstallBasemapServices()
{
    CShellServices& s = ShellServices();
    auto basemap = [] { return CBasemap::GetApp(); };
    s.basemapSelection = [basemap](CBasemapElement*& element, CVectorLayer*& layer, int& vertex)
    {
        CBasemap* b = basemap();
        if (!b || !b->m_SelElement)
            return false;
        element = b->m_SelElement;
        layer = b->m_SelLayer;
        vertex = b->m_SelVertexIndex;
        return true;
    };
    s.clearBasemapSelection = [basemap]
    {
        if (CBasemap* b = basemap())
            b->ClearSelection();
    };
    s.deleteBasemapElement = [](CBasemapElement* element, CVectorLayer* layer)
    { return element && layer && layer->DeleteElement(element->GetNumber()); };
    s.hasActiveLayer = [basemap] { return basemap() && basemap()->GetActiveLayer() != nullptr; };
    s.refreshBasemapSelection = [basemap](bool showPanel, bool redraw, bool clearSelection, bool layerChanged)
    {
        if (CBasemap* b = basemap())
            b->UpdatePanels(showPanel, redraw, clearSelection, layerChanged);
    };
}

// The basemap's settings, with the map's own: its grid and the display options of logged data.
void BasemapLoadSettings()
{
    if (CBasemap* b = CBasemap::GetApp())
        b->ReadSettings();
    GetMapApp().m_MapGrid.Load();
    GetMapApp().UdfDisplayOptions().ReadUdfDisplayOptions();
}

void BasemapSaveSettings()
{
    if (CBasemap* b = CBasemap::GetApp())
        b->WriteSettings();
    GetMapApp().m_MapGrid.Save();
    GetMapApp().UdfDisplayOptions().WriteUdfDisplayOptions();
}
