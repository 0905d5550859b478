// The program's side of the basemap user interface: Map Layers, Legend Help and the MIF export
// open from the view's commands; the layer dialogs work on the application's basemap object, its
// configuration file and the background images; layer themes and previews come from the basemap
// user interface.
#include "shell/CMainFrame.h"
#include "shell/COrvaFieldApp.h"
#include "shell/COrvaFieldView.h"
#include "shell/ShellHints.h"
#include "shell/ShellServices.h"

#include "attributes/CEditThemesDlg.h"
#include "basemap/BasemapServices.h"
#include "basemap/CBasemap.h"
#include "basemap/CBasemapConfigFile.h"
#include "basemap/CLayerDbDialogs.h"
#include "basemap/CMifExportDlg.h"
#include "basemap/CUdfDisplayOptions.h"
#include "basemap/CVectorLayer.h"
#include "basemapui/BasemapHost.h"
#include "basemapui/BasemapUiServices.h"
#include "basemapui/CDisplayControlsDlg.h"
#include "basemapui/CLayerPreview.h"
#include "basemapui/CLegendEditorDlg.h"
#include "coordsys/CCoordSysRef.h"
#include "basemapui/CMapLayersDlg.h"
#include "basemapui/CRasterThread.h"
#include "mapcontrol/CMapControl.h"
#include "mapcontrol/CMapGridDlg.h"
#include "mapcontrol/CRedliningDialogs.h"
#include "mapcontrol/MapApp.h"
#include "basemapui/ThemeSettingsBridge.h"
#include "coordsys/GeodeticTransform.h"
#include "foundation/CBroadcastListener.h"
#include "foundation/FileHelpers.h"
#include "imaging/CImage.h"
#include "imaging/CImageSequence.h"
#include "logging/CNavTilePreviewDlg.h"
#include "logging/CWayBasemapFile.h"
#include "project/COrvaFieldDoc.h"
#include "project/ProjectApp.h"
#include "res/ShellRes.h"

namespace
{
COrvaFieldApp* App()
{
    return GetOrvaApp();
}

CBasemap* Basemap()
{
    return CBasemap::GetApp();
}

CRasterThread* ProgramRasterThread();

// The application's image list; between two runs of the application an empty one, with no
// images to draw.
CImageSequence& ApplicationImages()
{
    static CImageSequence none;
    return App() ? App()->m_Images : none;
}

// The application's basemap, configuration file and switches as the layer dialogs see them.
class CProgramBasemapUiHost : public IBasemapUiHost
{
public:
    std::vector<CVectorLayer*> GetLayers() override
    {
        return Basemap() ? Basemap()->GetLayers() : std::vector<CVectorLayer*>();
    }
    CVectorLayer* GetActiveLayer() override { return Basemap() ? Basemap()->GetActiveLayer() : nullptr; }
    void SetActiveLayer(CVectorLayer* layer, bool offerHelp) override
    {
        if (Basemap())
            Basemap()->SetActiveLayer(layer, offerHelp);
    }
    CVectorLayer* NewLayer() override { return Basemap() ? Basemap()->NewLayer() : nullptr; }
    void RemoveLayer(CVectorLayer* layer) override
    {
        if (Basemap())
            Basemap()->RemoveLayer(layer);
    }
    void RemoveAllLayers() override
    {
        if (Basemap())
            Basemap()->RemoveAllLayers();
    }
    bool SwapLayerOrder(CVectorLayer* a, CVectorLayer* b) override
    {
        return Basemap() && Basemap()->SwapLayerOrder(a, b);
    }
    void RefreshLayerState() override
    {
        if (Basemap())
            Basemap()->RefreshLayerState();
    }
    void LoadLayers(CVectorLayer* layer) override
    {
        if (Basemap())
            Basemap()->LoadLayers(layer);
    }
    void SetVisible(bool shown) override
    {
        if (Basemap())
            Basemap()->SetVisible(shown);
    }
    void ChangeLoadedCount(int delta) override
    {
        if (Basemap())
            Basemap()->m_LoadedCount += delta;
    }
    bool GetSelectFromMap() override { return Basemap() && Basemap()->m_PickAllLayers; }
    void SetSelectFromMap(bool on) override
    {
        if (Basemap())
            Basemap()->m_PickAllLayers = on;
    }
    void GetAttrWindow(bool& docked, int& lines, int& width) override
    {
        COrvaFieldApp* app = App();
        docked = app && app->m_DockedAttr;
        lines = app ? app->m_AttrWinHeight : 4;
        width = app ? app->m_AttrWinWidth : 26;
    }
    // The application's members are the settings; the profile keeps them for the next run.
    void SetAttrWindow(bool docked, int lines, int width) override
    {
        COrvaFieldApp* app = App();
        if (!app)
            return;
        app->m_DockedAttr = docked;
        app->m_AttrWinHeight = lines;
        app->m_AttrWinWidth = width;
        app->WriteProfileInt(L"View", L"DockedAttr", docked ? 1 : 0);
        app->WriteProfileInt(L"View", L"AttrWinHeight", lines);
        app->WriteProfileInt(L"View", L"AttrWinWidth", width);
    }
    // The readers change the image list (a configuration empties it first) and may show a
    // message, whose loop repaints the map: the raster pass stays stopped until they are done.
    bool ReadConfig(const CString& name, bool images) override
    {
        if (!Basemap() || !App())
            return false;
        bool read = false;
        App()->ChangeImages(
            [&](CImageSequence& /* the reader reaches this list through the basemap's host */)
            {
                CBasemapConfigFile file;
                file.Attach(Basemap(), name);
                read = file.Read(images);
            });
        return read;
    }
    // The Map Layers dialog tells the user of a failed write itself.
    bool WriteConfig(const CString& name) override
    {
        if (!Basemap() || name.IsEmpty())
            return false;
        CBasemapConfigFile file;
        file.Attach(Basemap(), name);
        return file.Write();
    }
    bool ReadApmFile(const CString& folder, const CString& name) override
    {
        if (!Basemap() || !App())
            return false;
        bool read = false;
        // The reader adds its images through the basemap's host, to this list.
        App()->ChangeImages([&](CImageSequence& /* reached by the reader */)
                            { read = ReadApmMapFile(Basemap(), folder, name); });
        return read;
    }
    CImageSequence& GetImageList() override { return ApplicationImages(); }
    int AddImage(const CString& path) override
    {
        int added = -1;
        App()->ChangeImages([&](CImageSequence& images)
                            { added = images.AddImage(path, ForwardTransParams, InverseTransParams); });
        return added;
    }
    CRasterThread* GetRasterThread() override { return ProgramRasterThread(); }
    void CompareImageProjection(CImage* image) override;
    CString GetConfigName() override { return App() ? App()->m_BasemapConfigName : CString(); }
    void SetConfigName(const CString& name) override
    {
        if (App())
            App()->m_BasemapConfigName = name;
        GetProjectApp().m_strBasemapConfig = name;
    }
    bool HasDocument() override { return App() && App()->GetActiveDoc(); }
    CString GetDocumentTitle() override
    {
        COrvaFieldDoc* doc = App() ? App()->GetActiveDoc() : nullptr;
        return doc ? doc->GetTitle() : CString();
    }
    CString GetProjectPath() override { return GetProjectApp().m_strProjectPath; }
    void UpdateProjectHeader() override
    {
        if (COrvaFieldDoc* doc = App() ? App()->GetActiveDoc() : nullptr)
        {
            // A header that cannot be rewritten keeps the names it had (the file says why when a
            // write failed); the configuration is in use all the same.
            [[maybe_unused]] const bool rewritten = doc->UpdateProjectHeader(FALSE);
        }
    }
    void RaiseDocumentHint(UINT hint) override { ShellHint(hint, 0); }
    // After the Legend Help has turned a layer's theme on and shown it: the basemap as it is now
    // is loaded and drawn (a layer loaded before its theme was on is read again). The file is not
    // read again: without a configuration that would hide every layer, and with one it would
    // drop what the help just did when the Legend Editor was cancelled.
    void ReloadBasemapConfig() override
    {
        if (App())
            App()->LoadBasemapConfig(false, false);
    }
    void LayoutPanel() override
    {
        if (COrvaFieldView* view = ShellActiveView())
            view->LayoutPanel(1);
    }
    // The view's Map Layers command, run from the Legend Help without offering that help again.
    void OpenMapLayerControl() override
    {
        COrvaFieldView* view = ShellActiveView();
        if (!view)
            return;
        const bool offered = view->m_bShowLegendHelp;
        view->m_bShowLegendHelp = false;
        view->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
        view->m_bShowLegendHelp = offered;
    }
    void SetBasemapShown(bool shown) override
    {
        if (App())
            App()->m_BasemapVisible = shown;
        SetVisible(shown);
    }
    bool GetSwitch(int which) override
    {
        COrvaFieldApp* app = App();
        if (!app)
            return false;
        switch (which)
        {
        case 0:
            return app->m_ShowUdf;
        case 1:
            return app->m_ShowCad;
        case 2:
            return GetMapApp().m_MapGrid.IsOn();
        case 3:
            return app->m_NavTilesTopo;
        case 4:
            return app->m_NavTilesAerial;
        default:
            return false;
        }
    }
    void SetSwitch(int which, bool on) override
    {
        COrvaFieldApp* app = App();
        if (!app)
            return;
        switch (which)
        {
        case 0:
            app->m_ShowUdf = on;
            break;
        case 1:
            app->m_ShowCad = on;
            app->m_RedlineLayer.SetVisible(on);
            break;
        case 2:
            // The grid's own switch, kept in its profile section with the rest of its settings.
            if (GetMapApp().m_MapGrid.IsOn() != on)
            {
                GetMapApp().m_MapGrid.m_bShow = on;
                GetMapApp().m_MapGrid.Save();
            }
            break;
        case 3:
        case 4:
        {
            // The raster thread reads the two switches while it draws.
            bool& tiles = which == 3 ? app->m_NavTilesTopo : app->m_NavTilesAerial;
            if (tiles != on)
            {
                CPassPause pause(kImagePasses);
                tiles = on;
            }
            break;
        }
        default:
            break;
        }
    }
    // The linear unit the program gives a layer whose information file records none: the
    // basemap's default units (the Database page's "Units"), metres without a basemap.
    int GetProjectLinearUnit() override { return Basemap() ? Basemap()->m_DefaultUnits : 7; }
    // Basemap Properties: the counts and the options are the basemap's own members.
    CBasemapSettings GetBasemapSettings() override
    {
        CBasemapSettings s;
        const CBasemap* b = Basemap();
        if (!b)
            return s;
        s.layers = b->m_LayerCount;
        s.loadedLayers = b->m_LoadedCount;
        s.loadedFeatures = b->m_TotalElements;
        s.loadedPoints = b->m_TotalPoints;
        s.highlight = b->m_SelectionColor;
        s.labelFontSize = b->m_LabelFontSize;
        s.showArea = b->m_ShowArea;
        s.showLength = b->m_ShowLength;
        s.zoomOnTap = b->m_ZoomOnInfoBox;
        s.progressive = b->m_Progressive;
        s.updateInterval = b->m_ProgressInterval;
        s.showInNavigation = b->m_ShowOnNavigation;
        s.showInLogInterval = b->m_ShowInIntervalLog;
        return s;
    }
    void SetBasemapSettings(const CBasemapSettings& s) override
    {
        CBasemap* b = Basemap();
        if (!b)
            return;
        b->m_SelectionColor = s.highlight;
        if (s.labelFontSize != b->m_LabelFontSize)
            b->SetLabelFontSize(s.labelFontSize);
        b->m_ShowArea = s.showArea;
        b->m_ShowLength = s.showLength;
        b->m_ZoomOnInfoBox = s.zoomOnTap;
        b->m_Progressive = s.progressive;
        b->m_ProgressInterval = s.updateInterval;
        b->m_ShowOnNavigation = s.showInNavigation;
        b->m_ShowInIntervalLog = s.showInLogInterval;
    }
    // The Database page of Basemap Properties works on the program's basemap.
    CTabPageDlg* CreateLayerDbPage() override
    {
        auto* page = new CLayerDbPage;
        page->m_Basemap = Basemap();
        return page;
    }
    void ApplyLayerDbPage(CTabPageDlg* page) override
    {
        if (auto* db = dynamic_cast<CLayerDbPage*>(page))
            db->SaveSettings();
    }
};
// The raster thread draws the application's background images under the map.
class CProgramRasterHost : public IRasterThreadHost
{
public:
    CImageSequence& GetImageList() override { return ApplicationImages(); }
    bool DrawAerialTiles() const override { return App() && App()->m_NavTilesAerial; }
    bool DrawTopoTiles() const override { return App() && App()->m_NavTilesTopo; }
    HWND GetMainWindow() const override
    {
        CMainFrame* frame = App() ? App()->GetMainFrame() : nullptr;
        return frame ? frame->m_hWnd : nullptr;
    }
};

// The raster thread and the image list as the map control uses them.
class CMapRaster : public IMapRasterThread, public IMapImages
{
public:
    CMapRaster() : m_Thread(m_Host) {}
    void Cancel() override { m_Thread.Cancel(); }
    void CancelTarget(const CDC* target) override { m_Thread.CancelTarget(target); }
    bool Request(CDC* target, const CTransformer& transformer, const CRect& area, bool wait) override
    {
        return m_Thread.Request(target, transformer, area, wait);
    }
    bool IsBusy() const override { return m_Thread.IsBusy(); }
    int GetLastPass() const override { return m_Thread.GetLastPass(); }
    int GetPassOutcome(int pass) const override { return m_Thread.GetPassOutcome(pass); }
    bool IsDrawingInto(const CDC* target) const override { return m_Thread.IsDrawingInto(target); }
    void CheckTargetFree(const CDC* target) const override { m_Thread.CheckTargetFree(target); }
    bool HasVisibleImages() const override { return App() && App()->m_Images.HasVisibleImages(); }
    bool GetVisibleExtents(CRect2D& box) const override
    {
        CBoundingBox extents;
        if (!App() || !App()->m_Images.GetVisibleExtents(extents) || !extents.IsValid())
            return false;
        box = CRect2D(extents.MinX(), extents.MaxX(), extents.MinY(), extents.MaxY());
        return true;
    }
    double GetSmallestScale() const override { return App() ? App()->m_Images.GetSmallestScale() : 0.0; }
    CRasterThread& Thread() { return m_Thread; }

private:
    CProgramRasterHost m_Host;
    CRasterThread m_Thread;
};

// Made once and kept for the run: the worker thread serves every map of the program.
CMapRaster& Raster()
{
    static CMapRaster* raster = new CMapRaster;
    return *raster;
}

CRasterThread* ProgramRasterThread()
{
    return &Raster().Thread();
}

// The program's services to the basemap: folders, the coordinate system, layer themes and
// previews from the basemap user interface.
class CProgramBasemapServices : public CBasemapServices
{
public:
    CString GetStorageFolder() override
    {
        CString folder = App() ? App()->m_DataFolder : CString();
        if (folder.IsEmpty() || folder[folder.GetLength() - 1] != L'\\')
            folder += L'\\';
        return folder;
    }
    CString GetProgramFolder() override { return ::GetProgramFolder(); }
    int GetFileEncoding() override { return App() && App()->m_TextModeUnicode ? 1 : 0; }
    bool GetCoordSysSetting(CCoordSysRef& setting) override
    {
        setting.Reset();
        if (!App())
            return false;
        App()->GetCoordSysSetting(setting);
        return true;
    }
    CString GetCoordSysDescription() override { return App() ? App()->GetCoordSysDescription() : CString(); }
    // The program's symbol list, which the map's logged data draws from too.
    int GetSymbolIconCount() override { return static_cast<int>(GetMapApp().m_SymbolIcons.size()); }
    HICON GetSymbolIcon(int index) override
    {
        const std::vector<HICON>& icons = GetMapApp().m_SymbolIcons;
        return index >= 0 && index < static_cast<int>(icons.size()) ? icons[static_cast<size_t>(index)]
                                                                    : nullptr;
    }
    // One set of logged-data display options for the whole run, read from the profile by the
    // application's settings.
    CUdfDisplayOptions& GetUdfDisplayOptions() override
    {
        static CUdfDisplayOptions options;
        return options;
    }
    DWORD GetFreeMemoryKB() override { return SampledFreeMemoryKB(); }
    // The first layer of the application's basemap whose full path is the path, compared as
    // written.
    bool FindLayerLatLon(const CString& path, bool& isLatLon) override
    {
        if (CBasemap* basemap = Basemap())
            for (CVectorLayer* layer : basemap->GetLayers())
                if (layer && layer->GetFullPath() == path)
                {
                    isLatLon = layer->m_IsLatLon;
                    return true;
                }
        return false;
    }
    CLayerTheme* CreateTheme() override { return CreateLayerTheme(); }
    void OnLayerUnload(CVectorLayer* layer) override { NotifyBasemapLayerUnload(layer); }
    bool MakeLayerPreview(CVectorLayer& layer) override { return ::MakeLayerPreview(layer); }
    CFont* GetMapFont() override { return App() ? &App()->m_Font : nullptr; }
    // Waypoint files (.WAY) load through the logging side's reader.
    CBasemapFile* CreateWaypointDriver() override { return CreateWayBasemapFile(); }
};
// The settings of Map Layers' fixed rows: the display options of logged data, the redlining
// options and the map grid options, each kept in the profile when accepted.
class CProgramRowSettings : public ILayerSettingsRunner
{
public:
    int Run(int rowKind, CVectorLayer* /* the fixed rows this runner serves have no layer */,
            CImage* /* nor an image */) override
    {
        CWnd* parent = ShellMainWindow();
        CMapApp& map = GetMapApp();
        switch (rowKind)
        {
        case LAYER_ROW_PROJECT:
        {
            // The drawing pass reads the icon-symbol option.
            CPassPause pause(kBasemapPasses);
            CUdfDisplayOptionsDlg dlg(parent);
            dlg.m_pOptions = &map.UdfDisplayOptions();
            const int result = static_cast<int>(dlg.DoModal());
            if (result == IDOK)
                map.UdfDisplayOptions().WriteUdfDisplayOptions();
            return result;
        }
        case LAYER_ROW_REDLINING:
        {
            CRedlineOptionsDlg dlg(parent);
            return static_cast<int>(dlg.DoModal());
        }
        case LAYER_ROW_GRID:
        {
            CMapGridDlg dlg(&map.m_MapGrid, parent);
            const int result = static_cast<int>(dlg.DoModal());
            if (result == IDOK)
                map.m_MapGrid.Save();
            return result;
        }
        default:
            return IDCANCEL;
        }
    }
};

// The Display Controls dialog's view of the active document's feature filter.
class CDocumentFilterTarget : public IDisplayFilterTarget
{
public:
    explicit CDocumentFilterTarget(COrvaFieldDoc& doc) : m_Doc(doc) {}
    uint32_t GetKindMask() override { return m_Doc.m_Filter.m_nFlags; }
    void SetKindMask(uint32_t mask) override { m_Doc.m_Filter.m_nFlags = mask; }
    bool ContainsName(const CString& name) override { return m_Doc.m_Filter.ContainsName(name); }
    void SetNames(const std::vector<CString>& names, bool inForce) override
    {
        m_Doc.m_Filter.ClearNames();
        for (const CString& name : names)
            m_Doc.m_Filter.AddName(name);
        m_Doc.m_Filter.SetNamesInForce(inForce);
    }
    uint32_t GetFromTime() override { return m_Doc.m_Filter.m_tStart; }
    uint32_t GetToTime() override { return m_Doc.m_Filter.m_tEnd; }
    void SetTimeRange(uint32_t from, uint32_t to) override { m_Doc.m_Filter.SetTimeRange(from, to); }
    std::vector<std::pair<CString, int>> GetFeatures() override
    {
        std::vector<std::pair<CString, int>> features;
        for (const auto& [id, feature] : m_Doc.m_Features)
            if (feature)
                features.emplace_back(feature->m_strName, feature->m_nKind);
        return features;
    }
    uint32_t GetEarliestTime() override { return LoggedTime(true); }
    uint32_t GetLatestTime() override { return LoggedTime(false); }

private:
    // The earliest or latest logging time of the loaded points (0 without points).
    uint32_t LoggedTime(bool earliest)
    {
        bool any = false;
        uint32_t best = 0;
        for (const auto& [id, feature] : m_Doc.m_Features)
        {
            if (!feature)
                continue;
            for (POSITION pos = feature->m_Points.GetHeadPosition(); pos;)
            {
                const CUdfPointRecord* point = feature->m_Points.GetNext(pos);
                if (point && (!any || (earliest ? point->m_tTime < best : point->m_tTime > best)))
                    best = point->m_tTime, any = true;
            }
        }
        return best;
    }
    COrvaFieldDoc& m_Doc;
};
} // namespace

// The basemap interface's services: the data folder where the basemap keeps its files, the
// program's folder and text-file setting, the application's basemap configuration file and its
// document's hints.
class CProgramBasemapUiServices : public CBasemapUiServices
{
public:
    CString GetDataFolder() override { return BasemapServices().GetStorageFolder(); }
    CString GetProgramFolder() override { return ::GetProgramFolder(); }
    int GetFileEncoding() override { return BasemapServices().GetFileEncoding(); }
    CString GetBuildDate() override { return BasemapUiBuildDate(); }
    // A theme edit is kept in the configuration file the layers shown were read from (none, or
    // one that did not read: nothing to keep it in). That is the file Map Layers loaded last, also
    // while the application still names the one before it.
    void SaveBasemapConfig() override
    {
        // A file that could not be written is said by SaveConfigFile.
        if (Basemap() && !Basemap()->m_strConfigFile.IsEmpty())
            Basemap()->SaveConfigFile(Basemap()->m_strConfigFile);
    }
    void RaiseHint(UINT hint, LPARAM data) override
    {
        if (COrvaFieldDoc* doc = App() ? App()->GetActiveDoc() : nullptr)
            doc->UpdateAll(hint, data);
        else
            BroadcastUpdate(hint, data);
    }
    bool AskOpenFile(const CString& title, const CString& filter, const CString& folder,
                     const CString& proposed, CString& path, int* filterIndex) override
    {
        return AskBasemapUiFile(true, title, filter, folder, proposed, CString(), path, filterIndex);
    }
    bool AskSaveFile(const CString& title, const CString& filter, const CString& folder,
                     const CString& proposed, const CString& extension, CString& path) override
    {
        return AskBasemapUiFile(false, title, filter, folder, proposed, extension, path, nullptr);
    }
    // A file chosen outside the data folder is offered a move into it; the path then names it
    // there. On No, or when the move fails, the file stays where it was and the answer is false.
    bool EnsureInDataFolder(CString& path) override
    {
        CString moved;
        if (!GetProjectApp().moveFileToStorageFolder(path, moved))
            return false;
        path = moved;
        return true;
    }
};

namespace
{
// A background image and a vector layer as the map zooms to them.
class CZoomImage : public IMapImage
{
public:
    explicit CZoomImage(CImage& image) : m_Image(image) {}
    bool GetMapRect(CBoundingBox& box) const override { return m_Image.GetMapRect(box); }
    bool GetProjectionInfo(CMapProjection& projection) const override
    {
        return m_Image.GetProjectionInfo(projection);
    }
    bool GetImageToMapAffine(CAffine& affine) const override { return m_Image.GetImageToMapAffine(affine); }

private:
    CImage& m_Image;
};

class CZoomLayer : public IMapLayer
{
public:
    explicit CZoomLayer(CVectorLayer& layer) : m_Layer(layer) {}
    bool IsLoaded() const override { return m_Layer.m_Loaded; }
    bool GetExtents(CBoundingBox& box) const override
    {
        if (!m_Layer.GetExtents().IsValid())
            return false;
        box = m_Layer.GetExtents();
        return true;
    }

private:
    CVectorLayer& m_Layer;
};
} // namespace

void CProgramBasemapUiHost::CompareImageProjection(CImage* image)
{
    COrvaFieldView* view = ShellActiveView();
    CMapControl* map = view ? view->GetMap() : nullptr;
    if (!map || !image)
        return;
    CZoomImage target(*image);
    map->CompareImageProjection(&target);
}

void ShellZoomToBasemapObject(CMapControl& map, const CString& imageName, const CString& layerPath)
{
    // Found by name where they are now: nothing happens for an image or layer that is gone.
    if (!imageName.IsEmpty())
    {
        const CImageSequence& images = ApplicationImages();
        for (int i = 0; i < images.GetNumImages(); ++i)
            if (CImage* image = images.GetImage(static_cast<unsigned long>(i));
                image && image->GetFileName() == imageName)
            {
                CZoomImage target(*image);
                map.ZoomToImage(&target);
                return;
            }
        return;
    }
    if (CVectorLayer* layer = CBasemap::GetApp() ? CBasemap::GetApp()->FindLayerFile(layerPath) : nullptr)
    {
        CZoomLayer target(*layer);
        map.ZoomToLayer(&target);
    }
}

void COrvaFieldApp::ChangeImages(const std::function<void(CImageSequence&)>& change)
{
    // The raster thread's list is this application's (its host reads m_Images).
    ProgramRasterThread()->ChangeImages([&change](CImageSequence& images) { change(images); });
}

// The Edit Themes dialog's view of the program: the data folder and the open project's features.
class CProgramEditThemesHost : public IEditThemesHost
{
public:
    CString GetDataFolder() override { return BasemapServices().GetStorageFolder(); }
    std::vector<const CUdfFeatureRecord*> GetLoggedFeatures() override
    {
        std::vector<const CUdfFeatureRecord*> features;
        if (COrvaFieldDoc* doc = App() ? App()->GetActiveDoc() : nullptr)
            for (const auto& [id, feature] : doc->m_Features)
                if (feature)
                    features.push_back(feature);
        return features;
    }
};

void InstallBasemapUiServices()
{
    static CProgramEditThemesHost themesHost;
    SetEditThemesHost(&themesHost);
    static CProgramBasemapUiHost host;
    SetBasemapUiHost(&host);
    static CProgramBasemapServices services;
    SetBasemapServices(&services);
    static CProgramBasemapUiServices uiServices;
    SetBasemapUiServices(&uiServices);
    // The map gives the program an image's coordinate system ("Set Display"): the application's
    // zone settings take it and every conversion follows.
    GetMapApp().setCoordSys = [](int method, int system, int datum, int zone)
    {
        COrvaFieldApp* a = App();
        if (!a)
            return;
        a->m_ZoneMethod = method;
        a->m_ZoneSysNAD = a->m_ZoneSys3D = system;
        a->m_ZoneHDatumNAD = a->m_ZoneHDatum3D = datum;
        a->m_ZoneNAD = zone;
        a->m_Zone3D = std::abs(zone);
        a->m_ZoneHem = zone < 0 ? 1 : 0;
        InitGeodeticParams();
        // Every listener that keeps grid coordinates (the basemap's latitude/longitude layers,
        // the drawing entries) converts them again, as after the Settings dialog's zone page.
        if (COrvaFieldDoc* doc = a->GetActiveDoc())
            doc->UpdateAll(HINT_COORDSYS_CHANGED, 1);
    };
    GetMapApp().m_pRasterThread = &Raster();
    GetMapApp().m_pImages = &Raster();
    GetMapApp().isRasterRendering = [] { return Raster().Thread().IsBusy(); };

    // Feature types with a theme file read it, and their features take its classes.
    CProjectApp& p = GetProjectApp();
    p.readThemeFile = [](const CString& path, CThemeSettings& theme)
    { return ReadThemeFileForProject(path, theme); };
    p.applyTheme = [](const CThemeSettings& theme, CUdfFeatureRecord* feature)
    { return ApplyThemeToFeature(theme, feature); };

    CShellServices& s = ShellServices();
    s.showMapLayers = [](CShellServices::CMapLayersResult& result)
    {
        // The navigator rows' settings open the tile preview; the logged data, redlining and
        // map grid rows open their options dialogs.
        static CProgramRowSettings programRows;
        static CNavTilePreviewRunner rowSettings(&programRows);
        CMapLayersDlg dlg(host, rowSettings, App() ? App()->GetMainFrame() : nullptr);
        // Changes act at once, so the results count however the dialog closed (a zoom is
        // requested only by closing with OK).
        dlg.DoModal();
        result.reinitExtents = dlg.m_bZoomRequested && !dlg.m_bZoomLogged && !dlg.m_bZoomRedlining;
        result.redraw = dlg.m_bDisplayOptionsChanged || dlg.m_bGridOptionsChanged;
        result.redrawBasemap = dlg.m_bImagesChanged || dlg.m_bLayersLoaded;
        // Images added or loaded from a configuration have their projection checked (and a
        // latitude/longitude image its projected copy made) by the reload, as layers do.
        result.layersAddedOrRemoved = dlg.m_bLayersLoaded || dlg.m_bImagesChanged;
        result.zoomTo = dlg.m_bZoomRedlining ? 2 : dlg.m_bZoomLogged ? 3 : 0;
        if (dlg.m_bZoomRequested && (!dlg.m_strZoomImage.IsEmpty() || !dlg.m_strZoomLayer.IsEmpty()))
        {
            result.zoomTo = 1;
            result.zoomImage = dlg.m_strZoomImage;
            result.zoomLayer = dlg.m_strZoomLayer;
        }
    };
    s.showDisplayControls = []
    {
        COrvaFieldDoc* doc = App() ? App()->GetActiveDoc() : nullptr;
        if (!doc)
            return static_cast<int>(IDCANCEL);
        CDocumentFilterTarget target(*doc);
        CDisplayControlsDlg dlg(target, ShellMainWindow());
        return static_cast<int>(dlg.DoModal());
    };
    s.showLegendHelp = [](bool& dontShowAgain)
    {
        CLegendHelpDlg dlg(App() ? App()->GetMainFrame() : nullptr);
        dlg.DoModal();
        dontShowAgain = dlg.m_bDontShow;
        return dlg.m_bGoToLayers;
    };
    s.activeLayerThemeEnabled = [](bool& legendFlag)
    {
        CVectorLayer* layer = Basemap() ? Basemap()->GetActiveLayer() : nullptr;
        const bool enabled = layer && layer->GetTheme().IsEnabled();
        legendFlag = enabled;
        return enabled;
    };
    s.showMifExport = []
    {
        COrvaFieldApp* app = App();
        RunMifExportDialog(app ? app->GetMainFrame() : nullptr, app ? app->m_DataFolder : CString());
    };
}
