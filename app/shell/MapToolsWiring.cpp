// The program's side of the map tools: Create Buffer, Split Feature, Generate Grid and Distance
// Between Points open from the view's commands, and the tools reach the project, the map, the
// basemap's elements and logging through the application.
#include "shell/CMainFrame.h"
#include "shell/COrvaFieldApp.h"
#include "shell/COrvaFieldView.h"
#include "shell/ShellBasemap.h"
#include "shell/ShellHints.h"
#include "shell/ShellServices.h"

#include "basemap/BasemapServices.h"
#include "basemap/CBasemap.h"
#include "basemap/CBasemapElement.h"
#include "basemap/CVectorLayer.h"
#include "basemapui/CSelectSymbolDlg.h"
#include "coordsys/GeodeticTransform.h"
#include "foundation/CGeoPosition.h"
#include "foundation/FileHelpers.h"
#include "foundation/Formatting.h"
#include "foundation/FoundationServices.h"
#include "logging/CPointSelectDlg.h"
#include "logging/CSelectFeatureToLogDlg.h"
#include "maptools/AreaToolDialogs.h"
#include "maptools/GridDialogs.h"
#include "maptools/MapToolsHost.h"
#include "maptools/SmallToolDialogs.h"
#include "mapcontrol/CMapControl.h"
#include "mapcontrol/MapApp.h"
#include "project/CFeatureDisplayDlg.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "project/ProjectApp.h"

#include "geometry/CPoint3D.h"

#include <map>
#include <memory>
#include <vector>

namespace
{
COrvaFieldApp* App()
{
    return GetOrvaApp();
}

// A basemap element named by its layer's file and its number, found again in the basemap at each
// use: the tools' dialogs run message loops, in which a resident script may open another project
// (whose configuration replaces the layers) or the layer may be removed. An element no longer
// there has no outline and takes no edit.
class CToolElement : public IMapToolsElement
{
public:
    CToolElement(const CString& layerPath, unsigned number) : m_strLayer(layerPath), m_nNumber(number) {}
    int GetKind() const override
    {
        const CBasemapElement* e = Element();
        return e ? e->GetKind() : 0;
    }
    unsigned GetNumber() const override { return m_nNumber; }
    void AppendToPolyline(CPolyline& line) const override
    {
        if (const CBasemapElement* e = Element())
            e->AppendToPolyline(line);
    }
    int GetPartCount() const override
    {
        const CBasemapElement* e = Element();
        return e ? static_cast<int>(e->GetPartCount()) : 0;
    }
    void GetPart(int index, CPolyline& part) const override
    {
        part.Clear();
        const CBasemapElement* e = Element();
        if (!e)
            return;
        const auto* container = dynamic_cast<const CBasemapContainer*>(e);
        if (container && container->GetPart(static_cast<uint32_t>(index)))
            container->GetPart(static_cast<uint32_t>(index))->AppendToPolyline(part);
        else if (index == 0)
            e->AppendToPolyline(part);
    }
    double GetArea() const override
    {
        const CBasemapElement* e = Element();
        return e ? e->GetArea() : 0.0;
    }
    double GetUnitsFactor() const override
    {
        const CVectorLayer* layer = Layer();
        return layer ? layer->GetUnitsFactor() : 1.0;
    }
    bool AppendElement(const CPolyline& layerCoordinates) override
    {
        CVectorLayer* layer = Layer();
        return layer && layer->GetElement(m_nNumber) && layer->AppendElement(m_nNumber, layerCoordinates);
    }
    bool DeleteElement() override
    {
        CVectorLayer* layer = Layer();
        return layer && layer->DeleteElement(m_nNumber);
    }
    bool EditAsOne(const std::function<bool()>& edits) override
    {
        CVectorLayer* layer = Layer();
        return layer && layer->EditAsOne(edits);
    }
    void ReloadLayer() override
    {
        if (COrvaFieldApp* app = App())
            if (app->m_pBasemap)
                app->m_pBasemap->ReloadLayers();
    }

private:
    CVectorLayer* Layer() const
    {
        const CBasemap* basemap = CBasemap::GetApp();
        return basemap ? basemap->FindLayerFile(m_strLayer) : nullptr;
    }
    CBasemapElement* Element() const
    {
        CVectorLayer* layer = Layer();
        return layer ? layer->GetElement(m_nNumber) : nullptr;
    }

    CString m_strLayer;
    unsigned m_nNumber;
};

// A map control as the tools use it.
class CToolMap : public IMapToolsMap
{
public:
    CToolMap(CMapControl* map, bool owned) : m_pMap(map), m_bOwned(owned) {}
    ~CToolMap() override
    {
        if (m_bOwned && m_pMap)
        {
            if (::IsWindow(m_pMap->m_hWnd))
                m_pMap->DestroyWindow();
            delete m_pMap;
        }
    }
    CWnd* GetWnd() override { return m_pMap; }
    void ZoomToFeature(const CUdfFeatureRecord* feature) override { m_pMap->ZoomToFeature(feature); }
    // The map's own element zoom, which also keeps the zoom as the extents the map starts with: a
    // dialog's map paints for the first time after the dialog has zoomed it.
    void ZoomToElement(const IMapToolsElement* element, double margin) override
    {
        CPolyline line;
        element->AppendToPolyline(line);
        CRect2D box;
        if (!line.GetExtents(box))
            return;
        struct CExtents : IMapElement
        {
            CBoundingBox box;
            bool GetExtents(CBoundingBox& out) const override
            {
                out = box;
                return out.IsValid();
            }
        } extents;
        extents.box = CBoundingBox(box.GetMinX(), box.GetMaxX(), box.GetMinY(), box.GetMaxY());
        m_pMap->ZoomToElement(&extents, margin);
    }
    void ZoomToBox(const CRect2D& box) override { m_pMap->ZoomToRect(box); }
    void Redraw() override { m_pMap->Redraw(); }
    // A stylus-tool command (32849-32855 for the stylus modes 0-6) as the map's own command of
    // that id, or a stylus mode that a dialog saved at its start.
    void SetStylusTool(int tool) override
    {
        const int command = tool >= 0 && tool <= 6 ? 32849 + tool : tool;
        if (command >= 32849 && command <= 32855)
            m_pMap->OnMapCommand(static_cast<UINT>(command));
    }
    CPoint2D DeviceToWorld(const POINT& point) override
    {
        return m_pMap->GetTransformer().DeviceToWorld(point);
    }
    bool GetSelection(CPoint2D& xy, const CUdfFeatureRecord** feature) override
    {
        const CGeoPosition* selection = m_pMap->GetSelection();
        if (!selection)
            return false;
        CGeoPosition position = *selection;
        if (!position.Project())
            return false;
        xy = CPoint2D(position.GetX(), position.GetY());
        if (feature)
        {
            COrvaFieldDoc* doc = App() ? App()->GetActiveDoc() : nullptr;
            *feature = doc && selection->m_pPointRecord ? doc->FindFeatureOfPoint(selection->m_pPointRecord) : nullptr;
        }
        return true;
    }
    double GetPixelSize() override { return m_pMap->GetPixelSize(); }
    const CUdfFeatureRecord* GetHighlightedFeature() override { return m_pMap->GetHighlightedFeature(); }
    bool RemoveFeature(CUdfFeatureRecord* feature) override { return m_pMap->RemoveFeature(feature); }
    void Reinitialise() override { m_pMap->Reinitialise(true); }
    // A dialog's own map draws the tool's layer; the view's map has none.
    CCADLayer* DrawingLayer() override { return m_bOwned ? &m_pMap->ToolLayer() : nullptr; }

private:
    CMapControl* m_pMap;
    bool m_bOwned;
};

// One tool element per layer file and element number, kept for the run, so that a tool tells by
// the pointer whether the selected element is the one it works on (Split Feature's vertices).
CToolElement* ToolElement(const CBasemapElement* element, const CVectorLayer* layer)
{
    if (!element || !layer)
        return nullptr;
    static std::map<std::pair<std::wstring, unsigned>, std::unique_ptr<CToolElement>> elements;
    CString file = layer->GetFullPath();
    file.MakeUpper();
    auto& slot = elements[{file.GetString(), element->GetNumber()}];
    if (!slot)
        slot = std::make_unique<CToolElement>(layer->GetFullPath(), element->GetNumber());
    return slot.get();
}

IMapToolsElement* SelectedElement()
{
    CBasemapElement* element = nullptr;
    CVectorLayer* layer = nullptr;
    int vertex = -1;
    if (!ShellServices().basemapSelection || !ShellServices().basemapSelection(element, layer, vertex) || !element)
        return nullptr;
    return ToolElement(element, layer);
}

CToolMap* MainMap()
{
    static std::unique_ptr<CToolMap> map;
    COrvaFieldView* view = ShellActiveView();
    CMapControl* control = view ? view->GetMap() : nullptr;
    if (!control)
        return nullptr;
    map = std::make_unique<CToolMap>(control, false);
    return map.get();
}
} // namespace

void InstallMapToolsServices()
{
    CMapToolsHost& h = MapToolsHost();
    h.activeDocument = [] { return App() ? App()->GetActiveDoc() : nullptr; };
    h.hasView = [] { return ShellActiveView() != nullptr; };
    h.highlightedFeature = []() -> const CUdfFeatureRecord*
    {
        COrvaFieldView* view = ShellActiveView();
        return view && view->GetMap() ? view->GetMap()->GetHighlightedFeature() : nullptr;
    };
    h.mapMode = [] { return App() ? App()->GetMapMode() : 4; };
    h.selectedElement = [] { return SelectedElement(); };
    h.clearBasemapSelection = []
    {
        if (ShellServices().clearBasemapSelection)
            ShellServices().clearBasemapSelection();
    };
    h.mainMap = []() -> IMapToolsMap* { return MainMap(); };
    // A dialog's map shows its "Menu" button, through which the user zooms and pans it.
    h.createMap = [](CWnd* parent, const RECT& rect) -> IMapToolsMap*
    {
        auto* map = new CMapControl;
        map->m_bShowMenuButton = true;
        if (!map->Create(WS_CHILD | WS_VISIBLE, CRect(rect), parent, 0xFFFF))
        {
            delete map;
            return nullptr;
        }
        return new CToolMap(map, true);
    };
    h.followLocationOff = []
    {
        if (App())
            App()->m_FollowLocation = false;
    };
    // The logging beep: m_Sound 0 beeps at every logged point, 1 is silent.
    h.setLoggingBeep = [](bool on)
    {
        COrvaFieldApp* app = App();
        if (!app)
            return false;
        const bool old = app->m_Sound == 0;
        app->m_Sound = on ? 0 : 1;
        return old;
    };
    h.raiseHint = [](UINT hint) { ShellHint(hint, 0); };
    h.deleteFeature = [](CUdfFeatureRecord* feature)
    {
        // The split's original leaves the project; records that could not be marked deleted are
        // said by the file and come back when the project is opened again.
        if (COrvaFieldDoc* doc = App() ? App()->GetActiveDoc() : nullptr)
            static_cast<void>(doc->DeleteFeature(feature));
    };
    h.logAreaFromPolyline = [](const CString& typeName, const CPolyline& latLon, const CString& description,
                               CUdfFeatureRecord* previous) -> CUdfFeatureRecord*
    {
        COrvaFieldApp* app = App();
        if (!app)
            return nullptr;
        CFeatureType* type = nullptr;
        GetProjectApp().m_Features.Lookup(typeName, type);
        return app->CreateBufferFeature(typeName, latLon, type, description, previous);
    };
    h.logFeatureFromPoints = [](const CUdfFeatureRecord* like, const std::vector<CPoint2D>& latLon,
                                const std::vector<double>& heights, const CString& name)
    {
        COrvaFieldApp* app = App();
        if (!app || latLon.empty())
            return false;
        std::vector<CPoint3D> points;
        points.reserve(latLon.size());
        for (size_t i = 0; i < latLon.size(); ++i)
            points.emplace_back(latLon[i].x, latLon[i].y, i < heights.size() ? heights[i] : 0.0);
        return app->CreateFeatureFromPoints(name, points.data(), static_cast<int>(points.size()), like);
    };
    // "Select Feature To Log" limited to the area types, with the proposed name preselected on its
    // "All" page; the chosen type is left as the document's current feature type.
    h.chooseFeatureType = [](const CString& proposed, CString& typeName, bool& isArea)
    {
        COrvaFieldDoc* doc = App() ? App()->GetActiveDoc() : nullptr;
        if (!doc)
            return false;
        doc->m_LogTarget.Reset();
        CSelectFeatureToLogDlg dlg(FLK_AREA_TYPES, CStackDialog::GetTopDialog());
        dlg.m_AllPage.m_strPreselect = proposed;
        if (dlg.DoModal() != IDOK)
            return false;
        const CFeatureType* type = doc->m_LogTarget.m_pFeatureType;
        if (!type)
            return false;
        typeName = type->m_strName;
        isArea = type->m_nKind == 3;
        return true;
    };
    // The vertex the user tapped on the selected basemap element.
    h.selectedVertex = [](CPoint2D& vertex)
    {
        const CBasemap* b = CBasemap::GetApp();
        if (!b || !b->m_SelElement)
            return false;
        vertex = b->m_SelVertex;
        return true;
    };
    // The Point Select dialog with the tool's pages switched on and its start page, on top of the
    // tool that asks. The position the tool hands over is where the dialog starts: the result and
    // the Location page hold it, and the Map page opens at the extents of the view's map.
    h.selectPoint = [](const CString& title, int startPage, const int switches[5], CGeoPosition& position)
    {
        CPointSelectDlg dlg(switches[0] != 0, switches[1] != 0, switches[2] != 0, switches[3] != 0,
                            switches[4] != 0, CStackDialog::GetTopDialog());
        dlg.m_strTitle = title;
        dlg.SetStartPage(startPage);
        dlg.m_Result = position;
        dlg.m_LocationPage.m_Position = position;
        if (COrvaFieldView* view = ShellActiveView())
            dlg.m_MapPage.PresetExtentsOf(view->GetMap());
        if (dlg.DoModal() != IDOK)
            return false;
        position = dlg.m_Result;
        return true;
    };
    // The program's symbol list: the built-in symbols, then the user's.
    h.selectSymbol = [](CWnd* parent, int& symbol)
    {
        CSelectSymbolDlg dlg(parent);
        dlg.SetSymbol(symbol);
        if (dlg.DoModal() != IDOK)
            return false;
        symbol = dlg.GetSymbol();
        return true;
    };
    h.symbolCount = [] { return BasemapServices().GetSymbolIconCount(); };
    h.symbolIcon = [](int index) { return BasemapServices().GetSymbolIcon(index); };
    // The feature-code editor's Feature Display dialog shows and chooses from the same list.
    CFeatureDisplayDlg::s_pSymbolIcons = &GetMapApp().m_SymbolIcons;
    CFeatureDisplayDlg::s_SelectSymbol = [](CWnd* parent, int& symbol)
    {
        CSelectSymbolDlg dlg(parent);
        dlg.SetSymbol(symbol);
        if (dlg.DoModal() != IDOK)
            return false;
        symbol = dlg.GetSymbol();
        return true;
    };
    // Distances typed in the tools are in the user's display unit.
    h.displayUnit = [] { return FoundationServices().GetDisplaySettings().nDistanceUnit; };
    h.displayToMeters = [](double value)
    {
        const double perMetre =
            MetresToDistanceUnit(1.0, FoundationServices().GetDisplaySettings().nDistanceUnit);
        return perMetre > 0.0 ? value / perMetre : value;
    };
    h.gridToLatLon = [](double x, double y, double& lat, double& lon)
    {
        double h = 0;
        return GridToLatLon(x, y, 0.0, lat, lon, h, true);
    };
    h.latLonToGrid = [](double lat, double lon, double& x, double& y)
    {
        double h = 0;
        return LatLonToGrid(lat, lon, 0.0, x, y, h, true);
    };
    // The program's way-point file is the data folder's file of that name, read in the format the
    // Folders page sets.
    h.waypointFolder = [] { return GetProjectApp().m_strDataFolder; };
    h.waypointFormat = [] { return App() ? App()->m_WaypointUnits : 0; };
    h.projectFolder = [] { return GetFolderFromPath(GetProjectApp().m_strProjectPath); };
    h.projectTitle = [] { return GetFileTitleFromPath(GetProjectApp().m_strProjectPath); };
    h.showWaypoints = []
    {
        if (App())
            App()->m_ShowWaypoints = true;
        ShellHint(SHELL_HINT_REDRAW, 0);
    };

    CShellServices& s = ShellServices();
    s.showCreateBuffer = [](CUdfFeatureRecord* feature, CBasemapElement* element, CVectorLayer* layer)
    {
        CBufferDlg dlg(App() ? App()->GetMainFrame() : nullptr);
        dlg.m_pSourceFeature = feature;
        dlg.m_pSourceElement = element ? ToolElement(element, layer) : nullptr;
        dlg.DoModal();
    };
    // The dialog takes the area to split, and the view's map from which a split feature that is not
    // kept is taken away.
    s.showSplitFeature =
        [](CUdfFeatureRecord* feature, CBasemapElement* element, CVectorLayer* layer, CMapControl* viewMap)
    {
        CToolMap mainMap(viewMap, false);
        CSplitFeatureDlg dlg(App() ? App()->GetMainFrame() : nullptr);
        dlg.m_pFeature = feature;
        dlg.m_pElement = element ? ToolElement(element, layer) : nullptr;
        dlg.m_pMainMap = viewMap ? &mainMap : nullptr;
        dlg.DoModal();
    };
    // Copy to UDF offers a redlining line to the Edit Object dialog first.
    s.generaliseLine = [](CPolyline& line)
    {
        CEditObjectDlg dlg(App() ? App()->GetMainFrame() : nullptr);
        dlg.SetSourcePolyline(line);
        if (dlg.DoModal() != IDOK)
            return false;
        return dlg.GetResult(line);
    };
    s.showGridLayout = [](CWnd* parent)
    {
        CGridLayoutDlg dlg(parent);
        dlg.DoModal();
    };
    s.showDistanceBetweenPoints = []
    {
        CDistanceDlg dlg(App() ? App()->GetMainFrame() : nullptr);
        dlg.DoModal();
    };
}
