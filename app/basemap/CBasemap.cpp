// The basemap object: settings, the layer list, loading with the GPS engine paused, the summary,
// the active layer and panels, hint 3, stash and merge, and the undo record.
#include "basemap/CBasemap.h"

#include "basemap/BasemapHost.h"
#include "basemap/BasemapServices.h"
#include "basemap/CBasemapConfigFile.h"
#include "basemap/CBasemapFeatureDlg.h"
#include "basemap/CVectorLayer.h"

#include "foundation/AppHelpers.h"
#include "foundation/CBroadcastListener.h"
#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "foundation/TextHelpers.h"
#include "imaging/CImageSequence.h"
#include "res/BasemapRes.h"

#include "core/PassOwner.h"
#include "ui/WinApp.h"
#include "ui/Wnd.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace
{
CBasemap* g_appBasemap = nullptr;
CBasemapHost* g_host = nullptr;

// The program's hint that the coordinate system changed (its data is non-zero when it really did).
constexpr UINT kHintCoordSysChanged = 11;

const wchar_t kSection[] = L"BMap";

CFont* MakeTahoma(int height, int weight)
{
    auto* font = new CFont;
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    wcscpy(lf.lfFaceName, L"Tahoma");
    if (!font->CreateFontIndirect(&lf))
    {
        delete font;
        return nullptr;
    }
    return font;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The host before the program installs its own: every call fails loudly, naming what is missing.

namespace
{
class CUnsetBasemapHost final : public CBasemapHost
{
    [[noreturn]] static void Unset(const char* method)
    {
        throw std::logic_error(std::string("basemap host used before the program installed it: ") + method);
    }

public:
    int GetMapMode() override { Unset("GetMapMode"); }
    void PostDrawMessage(WPARAM) override { Unset("PostDrawMessage"); }
    bool GetTargetView(CWnd*, CRect&, CTransformer&) override { Unset("GetTargetView"); }
    CFont* GetMapFont() override { Unset("GetMapFont"); }
    bool IsGpsActive() override { Unset("IsGpsActive"); }
    void PauseGps() override { Unset("PauseGps"); }
    bool StartGps() override { Unset("StartGps"); }
    void UpdateAll(UINT, LPARAM) override { Unset("UpdateAll"); }
    bool GetModalUi() override { Unset("GetModalUi"); }
    void SetModalUi(bool) override { Unset("SetModalUi"); }
    void GetAttrWindow(bool&, int&, int&) override { Unset("GetAttrWindow"); }
    void LayoutPanel() override { Unset("LayoutPanel"); }
    void RefreshPanel() override { Unset("RefreshPanel"); }
    bool OffersLegendHelp() override { Unset("OffersLegendHelp"); }
    void SetOffersLegendHelp(bool) override { Unset("SetOffersLegendHelp"); }
    bool RunLegendHelp() override { Unset("RunLegendHelp"); }
    void RunActiveLayerDialog(CBasemap&) override { Unset("RunActiveLayerDialog"); }
    void ZoomToElement(CWnd*, CBasemapElement*, double) override { Unset("ZoomToElement"); }
    CImageSequence& GetImages() override { Unset("GetImages"); }
    void ShowLayerPreview(CWnd*, const CString&) override { Unset("ShowLayerPreview"); }
    bool GetActiveMapExtents(double&, double&, double&, double&) override { Unset("GetActiveMapExtents"); }
};
CUnsetBasemapHost g_unsetHost;
} // namespace

CBasemapHost& BasemapHost()
{
    return g_host ? *g_host : g_unsetHost;
}

bool BasemapHostInstalled()
{
    return g_host != nullptr;
}

void SetBasemapHost(CBasemapHost* host)
{
    g_host = host;
}

// Layers unloading clear the application basemap's undo record when it names them.
void NotifyBasemapLayerUnload(CVectorLayer* layer)
{
    if (CBasemap* basemap = CBasemap::GetApp())
        basemap->ClearUndoForLayer(layer);
}

// ---------------------------------------------------------------------------------------------

CBasemap::CBasemap()
{
    if (!g_appBasemap)
        g_appBasemap = this;
    m_PassOwner = std::make_shared<CPassOwner>("basemap drawing", kBasemapPasses);
    m_PassOwner->Enlist([this] { PauseDrawing(); }, [this] { ResumeDrawing(); });
    m_Extents.Reset();
    SetLabelFontSize(12);
    m_FeatureDlg = std::make_unique<CBasemapFeatureDlg>();
}

CBasemap::~CBasemap()
{
    m_bClosing = true;
    m_PassOwner->Retire();
    ClearLayers();
    ClearUndo();
    DeleteOffscreen();
    if (m_PictureDC.m_hDC)
    {
        m_PictureDC.SelectObject(m_PictureOldBitmap);
        m_PictureDC.DeleteDC();
    }
    m_FeatureDlg.reset();
    delete m_LabelFont;
    m_LabelFont = nullptr;
    if (g_appBasemap == this)
        g_appBasemap = nullptr;
}

CBasemap* CBasemap::GetApp()
{
    return g_appBasemap;
}

void CBasemap::SetApp(CBasemap* basemap)
{
    g_appBasemap = basemap;
}

void CBasemap::ReadSettings()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    auto get = [&](const wchar_t* key, int def)
    { return static_cast<int>(app->GetProfileInt(kSection, key, def)); };
    m_Progressive = get(L"Prog", 1) != 0;
    m_ProgressInterval = get(L"PInt", 5);
    m_ShowOnNavigation = get(L"SNav", 1) != 0;
    m_ShowInIntervalLog = get(L"SInt", 1) != 0;
    m_LabelFontSize = get(L"Font", 12);
    m_SelectionColor = static_cast<COLORREF>(get(L"SClr", 255));
    m_ShowArea = get(L"Area", 0) != 0;
    m_ShowLength = get(L"Leng", 0) != 0;
    m_ZoomOnInfoBox = get(L"Zoom", 0) != 0;
    m_AutoPreview = get(L"APre", 1) != 0;
    m_AssignCoordSys = get(L"ACs", 0) != 0;
    m_DefaultUnits = get(L"Unit", 7);
    SetLabelFontSize(m_LabelFontSize);
}

void CBasemap::WriteSettings()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    auto put = [&](const wchar_t* key, int value) { app->WriteProfileInt(kSection, key, value); };
    put(L"Prog", m_Progressive ? 1 : 0);
    put(L"PInt", m_ProgressInterval);
    put(L"SNav", m_ShowOnNavigation ? 1 : 0);
    put(L"SInt", m_ShowInIntervalLog ? 1 : 0);
    put(L"Font", m_LabelFontSize);
    put(L"SClr", static_cast<int>(m_SelectionColor));
    put(L"Area", m_ShowArea ? 1 : 0);
    put(L"Leng", m_ShowLength ? 1 : 0);
    put(L"Zoom", m_ZoomOnInfoBox ? 1 : 0);
    put(L"APre", m_AutoPreview ? 1 : 0);
    put(L"ACs", m_AssignCoordSys ? 1 : 0);
    put(L"Unit", m_DefaultUnits);
}

void CBasemap::SetLabelFontSize(int size)
{
    delete m_LabelFont;
    m_LabelFont = MakeTahoma(-size, 700);
    m_LabelFontSize = size;
}

// ---------------------------------------------------------------------------------------------
// Layer list.

CVectorLayer* CBasemap::NewLayer()
{
    // The thread walks the list.
    CPassPause pause(kBasemapPasses);
    auto* layer = new CVectorLayer;
    layer->m_PassOwner = m_PassOwner;
    m_Layers.push_back(layer);
    int order = 1;
    for (auto it = m_Layers.rbegin(); it != m_Layers.rend(); ++it)
        (*it)->m_Order = order++;
    ++m_LayerCount;
    return layer;
}

int CBasemap::GetLayerIndex(const CVectorLayer* layer) const
{
    for (size_t i = 0; i < m_Layers.size(); ++i)
        if (m_Layers[i] == layer)
            return static_cast<int>(i);
    return -1;
}

CVectorLayer* CBasemap::GetLayerAt(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_Layers.size() ? m_Layers[static_cast<size_t>(index)]
                                                                      : nullptr;
}

// Everything that points at a layer about to go: the active layer, the selection, the undo record
// and the pick state.
CVectorLayer* CBasemap::FindLayerFile(const CString& path) const
{
    if (path.IsEmpty())
        return nullptr;
    for (CVectorLayer* layer : m_Layers)
        if (layer && layer->GetFullPath().CompareNoCase(path) == 0)
            return layer;
    return nullptr;
}

bool CBasemap::FindElement(const CString& layerPath, std::uint32_t number, CBasemapElement*& element,
                           CVectorLayer*& layer) const
{
    layer = FindLayerFile(layerPath);
    element = layer ? layer->GetElement(number) : nullptr;
    return element != nullptr;
}

void CBasemap::ForgetLayer(const CVectorLayer* layer)
{
    if (m_ActiveLayer == layer)
        m_ActiveLayer = nullptr;
    if (m_SelLayer == layer || !m_SelLayer)
        ClearSelection();
    ClearUndoForLayer(layer);
    if (m_UndoRecord.m_SelLayer == layer)
    {
        m_UndoRecord.m_SelLayer = nullptr;
        m_UndoRecord.m_SelElement = nullptr;
    }
    m_PickGridValid = false;
    m_PickCell = -1;
}

void CBasemap::DeleteLayer(CVectorLayer* layer)
{
    ForgetLayer(layer);
    delete layer;
}

void CBasemap::RemoveLayer(CVectorLayer* layer)
{
    const int index = GetLayerIndex(layer);
    if (index < 0)
        return;
    // The thread reads the list and the layer: it stops before either changes.
    CPassPause pause(kBasemapPasses);
    m_Layers.erase(m_Layers.begin() + index);
    DeleteLayer(layer);
    RefreshLayerState();
}

void CBasemap::RemoveAllLayers()
{
    CPassPause pause(kBasemapPasses);
    std::vector<CVectorLayer*> layers;
    layers.swap(m_Layers);
    for (CVectorLayer* layer : layers)
        DeleteLayer(layer);
    RefreshLayerState();
}

void CBasemap::PauseDrawing()
{
    // A thread stopped here may start again at the next paint once the pauses end; a stop made
    // before (the map left the basemap, a hint stopped it) stays in force.
    m_RestartAfterPause = m_Thread != nullptr || m_RestartAllowed;
    StopDrawThread();
}

void CBasemap::ResumeDrawing()
{
    if (m_RestartAfterPause)
        m_RestartAllowed = true;
    m_RestartAfterPause = false;
    // The paint that found the pause has passed and drew no basemap: the map paints again, and
    // that paint starts the thread.
    if (m_StartRefusedInPause && m_RestartAllowed && m_DrawTarget && ::IsWindow(m_DrawTarget->m_hWnd))
        m_DrawTarget->InvalidateRect(nullptr, FALSE);
    m_StartRefusedInPause = false;
}

void CBasemap::CheckLayersOwned(const char* what) const
{
    CheckPassUse(m_PassOwner.get(), what);
}

void CBasemap::ClearLayers()
{
    StopDrawThread();
    std::vector<CVectorLayer*> layers;
    layers.swap(m_Layers);
    for (CVectorLayer* layer : layers)
        DeleteLayer(layer);
    std::vector<CVectorLayer*> stash;
    stash.swap(m_Stash);
    for (CVectorLayer* layer : stash)
        DeleteLayer(layer);
    delete m_FeatureTextFont;
    m_FeatureTextFont = nullptr;
    delete m_LabelFont;
    m_LabelFont = nullptr;
    m_ActiveLayer = nullptr;
    ClearSelection();
    m_LayerCount = 0;
    m_LoadedCount = 0;
    m_AnyLoaded = false;
    m_AnyShown = false;
}

void CBasemap::SortLayers()
{
    CPassPause pause(kBasemapPasses);
    bool exchanged = true;
    while (exchanged)
    {
        exchanged = false;
        for (size_t i = 0; i + 1 < m_Layers.size(); ++i)
        {
            if (m_Layers[i]->m_Order < m_Layers[i + 1]->m_Order)
            {
                std::swap(m_Layers[i], m_Layers[i + 1]);
                exchanged = true;
                break;
            }
        }
    }
    int order = 1;
    for (auto it = m_Layers.rbegin(); it != m_Layers.rend(); ++it)
        (*it)->m_Order = order++;
}

bool CBasemap::SwapLayerOrder(CVectorLayer* a, CVectorLayer* b)
{
    const int ia = GetLayerIndex(a);
    const int ib = GetLayerIndex(b);
    if (!a || !b || ia < 0 || ib < 0)
        return false;
    // The thread walks the list in its order.
    CPassPause pause(kBasemapPasses);
    std::swap(a->m_Order, b->m_Order);
    std::swap(m_Layers[static_cast<size_t>(ia)], m_Layers[static_cast<size_t>(ib)]);
    return true;
}

bool CBasemap::HasLayerFile(const CString& path) const
{
    for (const CVectorLayer* layer : m_Layers)
        if (SameTextNoCase(layer->GetFullPath(), path))
            return true;
    return false;
}

void CBasemap::HideAllLayers()
{
    CPassPause pause(kBasemapPasses);
    for (CVectorLayer* layer : m_Layers)
        layer->SetShown(false);
}

void CBasemap::StashLayers()
{
    CPassPause pause(kBasemapPasses);
    for (CVectorLayer* layer : m_Stash)
        DeleteLayer(layer);
    m_Stash = std::move(m_Layers);
    m_Layers.clear();
}

void CBasemap::MergeStashedLayers()
{
    CPassPause pause(kBasemapPasses);
    for (size_t i = 0; i < m_Layers.size(); ++i)
    {
        CVectorLayer* fresh = m_Layers[i];
        const CString path = fresh->m_Folder + fresh->m_FileName;
        for (size_t s = 0; s < m_Stash.size(); ++s)
        {
            CVectorLayer* kept = m_Stash[s];
            if (!kept->m_Loaded || kept->m_Folder + kept->m_FileName != path)
                continue;
            const bool wasActive = fresh->m_Active || m_ActiveLayer == fresh;
            kept->CopySettings(*fresh);
            m_Layers[i] = kept;
            m_Stash.erase(m_Stash.begin() + static_cast<std::ptrdiff_t>(s));
            if (m_ActiveLayer == fresh)
                m_ActiveLayer = nullptr;
            DeleteLayer(fresh);
            if (wasActive)
                SetActiveLayer(kept, false);
            break;
        }
    }
    std::vector<CVectorLayer*> rest;
    rest.swap(m_Stash);
    for (CVectorLayer* layer : rest)
        DeleteLayer(layer);
}

void CBasemap::Hide()
{
    StopDrawThread();
    m_Visible = false;
    m_AnyShown = false;
}

// ---------------------------------------------------------------------------------------------
// Loading.

bool CBasemap::ListsLayer(const CVectorLayer* layer, const CString& path) const
{
    return std::any_of(m_Layers.begin(), m_Layers.end(),
                       [&](const CVectorLayer* listed)
                       { return listed == layer && listed->GetFullPath().CompareNoCase(path) == 0; });
}

int CBasemap::LoadLayer(CVectorLayer* layer)
{
    layer->EnsureLayerInfoUnits(m_DefaultUnits);
    if (m_AssignCoordSys)
        layer->EnsureLayerInfoCoordSys();
    // The boxes of a load come with nothing half loaded; a box runs the message loop, and a
    // resident script's handler may take the layer off the map meanwhile (another project
    // opened): a layer of this basemap is found again after each box before anything touches it.
    const CString path = layer->GetFullPath();
    const bool listed = ListsLayer(layer, path);
    const auto gone = [&] { return listed && !ListsLayer(layer, path); };
    bool cancelled = false;
    CLayerLoadNotes notes;
    if (!layer->Load(cancelled, &notes))
        return 2;
    if (notes.lowMemoryKB != 0)
    {
        CString text;
        text.Format(LoadResString(IDS_BM_LOW_MEMORY), static_cast<int>(notes.lowMemoryKB),
                    layer->m_FileName.GetString());
        const int answer = ShowMessage(text, 4, LoadResString(IDS_BM_YES), LoadResString(IDS_BM_NO));
        if (gone())
            return 1;
        // No leaves the layer unloaded, as a load that found nothing.
        if (answer == IDYES && !layer->Load(cancelled, &notes, true))
            return 2;
    }
    layer->m_LoadPending = false;
    if (cancelled)
        return 1;
    layer->PrepareAttributeFields();
    if (layer->IsThemeEnabled())
        layer->GetTheme().ApplyAtLoad(*layer);
    const bool blocks = !layer->m_Loaded || layer->BuildBlocks();
    if (blocks && m_AutoPreview)
        layer->EnsureLayerInfoPreview();
    // Said last: nothing of the layer is touched after the boxes.
    for (const CString& text : notes.texts)
        ShowMessage(text, 0);
    return blocks ? 0 : 2;
}

bool CBasemap::LoadMarkedLayers()
{
    bool ok = true;
    for (size_t i = 0; i < m_Layers.size(); ++i)
    {
        CVectorLayer* layer = m_Layers[i];
        if (!layer->m_LoadPending)
            continue;
        const int result = LoadLayer(layer);
        if (result == 1)
            break;
        if (result == 2)
            ok = false;
    }
    return ok;
}

// The message about layers that did not load, with the file and the reason of each (the first
// few; a long list would not fit the box).
void CBasemap::ShowLoadErrors(CVectorLayer* only)
{
    CString text = LoadResString(IDS_BM_OPEN_ERRORS);
    int listed = 0;
    for (CVectorLayer* layer : m_Layers)
    {
        if ((only && layer != only) || layer->m_Loaded || layer->GetLoadError().IsEmpty())
            continue;
        if (++listed > 4)
        {
            text += L"\n\n...";
            break;
        }
        text += L"\n\n" + layer->GetFullPath() + L"\n" + layer->GetLoadError();
    }
    ShowMessage(text, 0);
}

void CBasemap::LoadLayers(CVectorLayer* layer)
{
    CBasemapHost& host = BasemapHost();
    const bool gps = host.IsGpsActive();
    if (gps)
    {
        host.PauseGps();
        host.UpdateAll(BM_HINT_GPS_STOPPED, 0);
    }
    // A layer that loads changes what the thread reads.
    CPassPause pause(kBasemapPasses);
    const bool ok = layer ? LoadLayer(layer) != 2 : LoadMarkedLayers();
    if (!ok)
        ShowLoadErrors(layer);
    if (gps && !host.StartGps())
        ShowMessage(L"Unable to communicate with the GPS receiver!\n\nPlease check your settings and your "
                    L"connections.",
                    0);
}

bool CBasemap::LoadLayerAndCount(CVectorLayer* layer)
{
    const CString path = layer ? layer->GetFullPath() : CString();
    const bool listed = layer && ListsLayer(layer, path);
    LoadLayers(layer);
    // A box of the load may have let a handler take the layer off the map.
    if (listed && !ListsLayer(layer, path))
        return false;
    if (layer && layer->m_Loaded)
        ++m_LoadedCount;
    return layer && layer->m_Loaded;
}

bool CBasemap::UnloadLayer(CVectorLayer* layer)
{
    CBasemap* app = GetApp() ? GetApp() : this;
    if (app->m_LoadedCount < 1 || !layer)
        return false;
    CPassPause pause(kBasemapPasses);
    if (app->m_SelLayer == layer)
        app->ClearSelection();
    layer->Unload();
    --app->m_LoadedCount;
    return true;
}

bool CBasemap::MarkLayersToLoad()
{
    // Layers whose theme must be applied anew are unloaded.
    CPassPause pause(kBasemapPasses);
    bool any = false;
    for (CVectorLayer* layer : m_Layers)
    {
        if (m_Visible && layer->m_Shown && layer->m_Loaded && layer->IsThemeEnabled())
        {
            if (layer->m_LoadedWithTheme)
            {
                layer->GetTheme().ReapplyIfFlagged(*layer);
            }
            else
            {
                CWaitCursor wait;
                if (m_SelLayer == layer)
                    ClearSelection();
                layer->Unload();
            }
        }
        if (m_Visible && layer->m_Shown && !layer->m_Loaded)
        {
            layer->m_LoadPending = true;
            any = true;
        }
        else if (!(m_Visible && layer->m_Shown && layer->m_Loaded))
        {
            layer->m_LoadPending = false;
        }
    }
    return any;
}

bool CBasemap::ReloadLayers()
{
    PumpMessages();
    ClearSelection();
    CPassPause pause(kBasemapPasses);
    CWnd* window = m_DrawTarget;
    CBasemapHost& host = BasemapHost();
    const bool any = MarkLayersToLoad();
    if (any)
    {
        const bool modal = host.GetModalUi();
        host.SetModalUi(true);
        LoadLayers(nullptr);
        host.SetModalUi(modal);
    }
    RefreshLayerState();
    SetDrawTarget(window, true);
    return any;
}

void CBasemap::ComputeExtents()
{
    m_Extents.Reset();
    for (CVectorLayer* layer : m_Layers)
        if (layer->m_Loaded && layer->m_Shown && layer->GetExtents().IsValid())
            m_Extents.Include(layer->GetExtents());
}

void CBasemap::RefreshLayerState()
{
    // The fonts below are the pass's.
    CPassPause pause(kBasemapPasses);
    m_LoadedCount = m_LayerCount = m_TotalElements = m_TotalPoints = m_MaxElementPoints = 0;
    m_Extents.Reset();
    m_AnyLoaded = m_AnyShown = false;
    for (CVectorLayer* layer : m_Layers)
    {
        if (layer->m_Loaded)
        {
            m_AnyLoaded = true;
            ++m_LoadedCount;
            m_TotalElements += layer->m_ElementCount;
            m_TotalPoints += layer->m_PointCount;
            m_MaxElementPoints = std::max(m_MaxElementPoints, layer->m_MaxPoints);
        }
        if (layer->m_Shown)
            m_AnyShown = true;
        ++m_LayerCount;
    }
    if (!m_Visible)
        m_AnyShown = false;
    ComputeExtents();
    for (CVectorLayer* layer : m_Layers)
        layer->m_Active = layer == m_ActiveLayer;
    bool sharedNeeded = false;
    for (CVectorLayer* layer : m_Layers)
    {
        // A layer that chose the default font draws with the map font (labels) or the shared
        // font (MIF texts), whatever size it kept from an earlier choice.
        CFont* labelFont = nullptr;
        if (!layer->m_DefaultLabelFont && layer->m_LabelFontSize != 0)
            labelFont = MakeTahoma(-layer->m_LabelFontSize, 400);
        CFont* featureFont = nullptr;
        if (layer->GetFileType() == BM_FILE_MIF)
        {
            if (!layer->m_DefaultFeatureFont && layer->m_FeatureFontSize != 0)
                featureFont = MakeTahoma(-layer->m_FeatureFontSize, 400);
            else
                sharedNeeded = true;
        }
        layer->ReplaceFonts(labelFont, featureFont);
    }
    delete m_FeatureTextFont;
    m_FeatureTextFont = sharedNeeded ? MakeTahoma(-12, 400) : nullptr;
    SortLayers();
}

// ---------------------------------------------------------------------------------------------
// Active layer and panels.

void CBasemap::SetActiveLayer(CVectorLayer* layer, bool offerHelp)
{
    m_ActiveLayer = GetLayerIndex(layer) >= 0 ? layer : nullptr;
    for (CVectorLayer* l : m_Layers)
        l->m_Active = l == m_ActiveLayer;
    ClearSelection();
    CBasemapHost& host = BasemapHost();
    if (offerHelp && host.OffersLegendHelp() && m_ActiveLayer && !m_ActiveLayer->IsThemeEnabled())
        host.SetOffersLegendHelp(!host.RunLegendHelp());
    host.RefreshPanel();
}

bool CBasemap::IsAttributePanelAvailable() const
{
    // A layer with Show Attributes off never has the list; one with pop-up labels has it once
    // the label of the selected element was touched.
    if (BasemapHost().GetMapMode() != 1 || !m_ActiveLayer || !m_ActiveLayer->m_ShowAttr ||
        !m_ActiveLayer->m_Shown)
        return false;
    return !m_ActiveLayer->m_ShowPopup || (m_SelElement && m_AttributesAskedFor == m_SelElement);
}

void CBasemap::ShowAttributeWindow()
{
    CBasemapHost& host = BasemapHost();
    CVectorLayer* oldActive = m_ActiveLayer;
    const bool oldShowAttr = oldActive && oldActive->m_ShowAttr;
    bool docked = false;
    int height = 0, width = 0;
    host.GetAttrWindow(docked, height, width);
    const bool oldPick = m_PickAllLayers;
    host.RunActiveLayerDialog(*this);
    bool nowDocked = false;
    int nowHeight = 0, nowWidth = 0;
    host.GetAttrWindow(nowDocked, nowHeight, nowWidth);
    const bool mode1 = host.GetMapMode() == 1;
    bool layout = false, redraw = false, close = false, notify = false;
    if (mode1 && m_ActiveLayer != oldActive)
    {
        redraw = notify = true;
        const bool newShowAttr = m_ActiveLayer && m_ActiveLayer->m_ShowAttr;
        if (newShowAttr != oldShowAttr && docked)
            layout = true;
    }
    if (mode1 && nowDocked != docked)
    {
        layout = true;
        if (nowDocked)
            close = true;
    }
    if (mode1 && (nowHeight != height || nowWidth != width))
        layout = true;
    if (m_PickAllLayers != oldPick)
        redraw = true;
    if (CWinApp* app = AfxGetApp())
    {
        app->WriteProfileInt(L"View", L"DockedAttr", nowDocked ? 1 : 0);
        app->WriteProfileInt(L"View", L"AttrWinHeight", nowHeight);
        app->WriteProfileInt(L"View", L"AttrWinWidth", nowWidth);
    }
    UpdatePanels(layout, redraw, close, notify);
}

void CBasemap::UpdatePanels(bool layout, bool redraw, bool closeFeatureDlg, bool notify)
{
    CBasemapHost& host = BasemapHost();
    if (layout)
        host.LayoutPanel();
    if (redraw)
        host.UpdateAll(BM_HINT_REDRAW_MAP, 0);
    if (closeFeatureDlg)
    {
        if (m_FeatureDlg)
            m_FeatureDlg->CloseIfOpen();
        return;
    }
    if (notify)
        host.UpdateAll(BM_HINT_LAYER_CHANGED, 0);
}

void CBasemap::OnBroadcast(UINT hint, LPARAM data)
{
    if (hint == kHintCoordSysChanged)
    {
        // Layers stored in latitude and longitude were converted into the old zone while they
        // loaded: they load again into the new one, and the view is drawn anew.
        if (!data)
            return;
        bool any = false;
        for (CVectorLayer* layer : m_Layers)
            if (layer->m_Loaded && layer->m_IsLatLon)
                any = UnloadLayer(layer) || any;
        if (any)
            ReloadLayers();
        return;
    }
    if (hint != BM_HINT_SETTINGS_APPLIED)
        return;
    m_AnyShown = false;
    StopDrawThread();
    FreePickGrid();
    m_LoadedCount = 0;
    ClearSelection();
    m_PickGridValid = false;
    for (CVectorLayer* layer : m_Layers)
        layer->Unload();
}

bool CBasemap::IsShownIn(bool navigation, bool intervalLog, bool force) const
{
    if (navigation && !m_ShowOnNavigation)
        return false;
    if (intervalLog && !m_ShowInIntervalLog)
        return false;
    if (force)
        return true;
    return m_AnyShown;
}

bool CBasemap::SaveConfigFile(const CString& name)
{
    if (name.IsEmpty())
        return false;
    CBasemapConfigFile file;
    file.Attach(this, name);
    if (!file.Write())
    {
        CString text;
        text.Format(LoadResString(IDS_BM_CONFIG_SAVE_FAILED), name.GetString());
        ShowMessage(text, 0);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Undo.

void CBasemap::SetUndoRecord(const CBasemapUndoRecord& record)
{
    m_UndoRecord = record;
}

void CBasemap::ClearUndo()
{
    m_UndoRecord.Reset();
    m_UndoRecord.m_Values.RemoveAll();
}

void CBasemap::ClearUndoForLayer(const CVectorLayer* layer)
{
    if (layer && m_UndoRecord.m_Layer == layer)
        ClearUndo();
}
