#include "shell/COrvaFieldView.h"
#include "shell/CViewOptionsSheet.h"

#include "shell/CMainFrame.h"
#include "shell/COrvaFieldApp.h"

#include "basemap/CBasemap.h"
#include "basemap/CBasemapAttrTable.h"
#include "basemap/CBasemapFeatureDlg.h"
#include "basemap/CVectorLayer.h"
#include "basemapui/BasemapUiServices.h"
#include "basemapui/CLegendWnd.h"
#include "basemapui/CTheme.h"
#include "foundation/AppHelpers.h"
#include "ui/Gdi.h"
#include "foundation/Formatting.h"
#include "foundation/MessageDialogs.h"
#include "logging/CManualLogDlg.h"
#include "geometry/CBoundingBox.h"
#include "mapcontrol/CMapControl.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureEndRecord.h"
#include "project/ProjectApp.h"
#include "res/OrvaResources.h"
#include "res/LoggingRes.h"
#include "res/ShellRes.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr UINT_PTR kMemoryTimer = 667;
constexpr UINT_PTR kBackupTimer = 668;
// While an automatic backup is due or under way: its start and its end are looked at.
constexpr UINT_PTR kBackupTurnTimer = 669;

COrvaFieldApp& App()
{
    return *GetOrvaApp();
}

CString Res(UINT id)
{
    CString s;
    s.LoadString(id);
    return s;
}
} // namespace

// The panel.

BEGIN_MESSAGE_MAP(CViewPanel, CStackDialog)
ON_WM_PAINT()
ON_BN_CLICKED(IDC_PANEL_LOG_POINT, &CViewPanel::OnLogPoint)
ON_BN_CLICKED(IDC_PANEL_LOG_ANOTHER, &CViewPanel::OnLogAnother)
ON_BN_CLICKED(IDC_PANEL_NAVIGATE, &CViewPanel::OnNavigate)
ON_BN_CLICKED(IDC_PANEL_LASER, &CViewPanel::OnLaser)
END_MESSAGE_MAP()

CViewPanel::CViewPanel() : CStackDialog(IDD_VIEW_PANEL, nullptr)
{
    m_pOwnerWnd = this;
}

// The sky plot of the side column on its placeholder control (made beside the GPS records).
CWnd* CreatePanelSkyPlot(CWnd* parent, UINT id);

CViewPanel::~CViewPanel()
{
    for (CWnd* w : {m_pSkyPlot, static_cast<CWnd*>(m_pLegend), static_cast<CWnd*>(m_pAttributes)})
        if (w && ::IsWindow(w->m_hWnd))
            w->DestroyWindow();
    delete m_pSkyPlot;
    delete m_pLegend;
    delete m_pAttributes;
    if (m_pMap)
    {
        if (::IsWindow(m_pMap->m_hWnd))
            m_pMap->DestroyWindow();
        delete m_pMap;
        m_pMap = nullptr;
    }
}

BOOL CViewPanel::Create(COrvaFieldView* owner)
{
    m_pOwner = owner;
    return CDialog::Create(IDD_VIEW_PANEL, owner);
}

BOOL CViewPanel::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_LogPoint.SubclassDlgItem(IDC_PANEL_LOG_POINT, this);
    m_LogAnother.SubclassDlgItem(IDC_PANEL_LOG_ANOTHER, this);
    m_Navigate.SubclassDlgItem(IDC_PANEL_NAVIGATE, this);
    m_LogPoint.SetIcon(ShellIcon(IDI_PANEL_LOG_POINT));
    m_LogAnother.SetIcon(ShellIcon(IDI_PANEL_LOG_ANOTHER));
    m_Navigate.SetIcon(ShellIcon(IDI_PANEL_NAVIGATE));
    if (ShellServices().createMapControl)
        m_pMap = ShellServices().createMapControl(this, IDC_PANEL_MAP);
    m_pSkyPlot = CreatePanelSkyPlot(this, IDC_PANEL_SKYPLOT);
    m_pLegend = new CLegendWnd;
    if (!m_pLegend->SubclassDlgItem(IDC_PANEL_LEGEND, this))
    {
        delete m_pLegend;
        m_pLegend = nullptr;
    }
    m_pAttributes = new CAttributeValueList;
    if (!m_pAttributes->SubclassDlgItem(IDC_PANEL_ATTRIBUTES, this))
    {
        delete m_pAttributes;
        m_pAttributes = nullptr;
    }
    return TRUE;
}

void CViewPanel::LayoutControls(const CRect& rect)
{
    MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), TRUE);
    CRect work(0, 0, rect.Width(), rect.Height());
    COrvaFieldApp& app = App();
    if (app.m_LargeButtons)
    {
        if (CWnd* b = GetDlgItem(IDC_PANEL_LOG_POINT))
        {
            CRect r;
            b->GetWindowRect(&r);
            ScreenToClient(&r);
            work.left = r.right;
        }
    }
    work.InflateRect(-4, -4);
    for (int id : {IDC_PANEL_LEGEND, IDC_PANEL_SKYPLOT, IDC_PANEL_ATTRIBUTES})
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(SW_HIDE);
    m_bLegendShown = false;
    // The side column is as wide as the panel is high, at most 180 pixels, and never more than
    // half of the width left beside the buttons: on a narrow screen with the large buttons a
    // full-size column would leave the map no width at all.
    const int column =
        std::min({180, static_cast<int>(work.Height()), std::max(0, static_cast<int>(work.Width()) - 4) / 2});
    // The attribute list docked at the right while the basemap offers the panel (the Basemap
    // Feature mode, an active layer that is shown and shows its attributes) and the list holds the
    // record of the element selected now; it wins over the sky plot and the legend.
    CBasemap* basemap = CBasemap::GetApp();
    if (m_pAttributes && app.m_DockedAttr && basemap && basemap->IsAttributePanelAvailable() &&
        m_pAttributes->ShowsSelection(basemap))
    {
        // Its width is capped like the side column's: on the handheld's 240-pixel screen the
        // stored width (26 characters, 196 pixels) would leave the map a sliver, and the record
        // that Find went to would lie under the list.
        const int width =
            std::min(app.m_AttrWinWidth * 7 + 14, std::max(0, static_cast<int>(work.Width()) - 4) / 2);
        m_pAttributes->MoveWindow(work.right - width, work.top, width, work.Height(), TRUE);
        m_pAttributes->ShowWindow(SW_SHOW);
        work.right -= width + 4;
    }
    else if (app.m_ShowSatellites)
    {
        if (CWnd* sky = GetDlgItem(IDC_PANEL_SKYPLOT))
        {
            sky->MoveWindow(work.right - column, work.top, column, work.Height(), TRUE);
            sky->ShowWindow(SW_SHOW);
            work.right -= column + 4;
        }
    }
    else if (m_pLegend && app.m_ShowLegend)
    {
        // The legend of the active layer's theme, when the theme is on, asks for a legend and has
        // classes, and the layer is drawn: a hidden layer has no legend beside the map.
        bool legendFlag = false;
        const bool themed =
            ShellServices().activeLayerThemeEnabled && ShellServices().activeLayerThemeEnabled(legendFlag);
        CBasemap* basemap = CBasemap::GetApp();
        CVectorLayer* layer = basemap ? basemap->GetActiveLayer() : nullptr;
        const auto* theme = layer ? dynamic_cast<const CTheme*>(&layer->GetTheme()) : nullptr;
        if (themed && legendFlag && layer && layer->m_Shown && basemap->IsVisible() && theme &&
            theme->GetClassCount() > 0)
        {
            m_pLegend->SetLayer(layer);
            m_pLegend->MoveWindow(work.right - column, work.top, column, work.Height(), TRUE);
            m_pLegend->ShowWindow(SW_SHOW);
            work.right -= column + 4;
            m_bLegendShown = true;
        }
    }
    // A hidden legend lets go of its layer, which may be removed while it is not shown.
    if (m_pLegend && !m_bLegendShown)
        m_pLegend->SetLayer(nullptr);
    if (m_pMap)
    {
        m_pMap->MoveWindow(work.left, work.top, std::max(0, static_cast<int>(work.Width())),
                           std::max(0, static_cast<int>(work.Height())), TRUE);
        // The map's picture is drawn anew for its new size: a column shown or hidden beside it
        // (the attribute list, the sky plot, the legend) must not leave the old picture behind.
        if (auto* map = dynamic_cast<CMapControl*>(m_pMap))
            map->RequestRedraw();
        else
            m_pMap->Invalidate(FALSE);
    }
    Invalidate();
}

namespace
{
// The text of an icon button, broken into its two lines at the space that leaves the wider line
// narrowest, when it does not fit the button's width on one line ("Log Another Tree" becomes
// "Log Another" over "Tree").
CString FitIconButtonText(CWnd* button, const CString& text)
{
    CRect r;
    button->GetClientRect(&r);
    const int room = r.Width() - 4;
    if (text.Find(L'\n') >= 0 || text.Find(L' ') < 0)
        return text;
    // Measured in the font the button draws with: its device context's own.
    CClientDC dc(button);
    const auto width = [&dc](const CString& s) { return static_cast<int>(dc.GetTextExtent(s).cx); };
    CString best = text;
    int bestWidth = width(text);
    if (bestWidth > room)
        for (int i = text.Find(L' '); i >= 0; i = text.Find(L' ', i + 1))
        {
            const CString upper = text.Left(i), lower = text.Mid(i + 1);
            const int wider = std::max(width(upper), width(lower));
            if (wider < bestWidth)
            {
                bestWidth = wider;
                best = upper + L"\n" + lower;
            }
        }
    return best;
}
} // namespace

void CViewPanel::OnPaint()
{
    CPaintDC dc(this);
    COrvaFieldApp& app = App();
    const bool sticky = app.IsStickyLogMode();
    auto show = [&](int id, bool visible, bool enabled, const CString* text)
    {
        CWnd* w = GetDlgItem(id);
        if (!w)
            return;
        if (text)
            w->SetWindowText(dynamic_cast<CIconButton*>(w) ? FitIconButtonText(w, *text) : *text);
        w->EnableWindow(enabled);
        w->ShowWindow(visible ? SW_SHOW : SW_HIDE);
    };
    if (!app.m_LargeButtons)
    {
        for (int id : {IDC_PANEL_LOG_POINT, IDC_PANEL_LOG_ANOTHER, IDC_PANEL_NAVIGATE, IDC_PANEL_LASER})
            show(id, false, false, nullptr);
    }
    else
    {
        const CString logText = Res(IDS_LOG_A_POINT);
        show(IDC_PANEL_LOG_POINT, true, !sticky, &logText);
        CString another = Res(IDS_LOG_ANOTHER);
        if (COrvaFieldDoc* doc = app.GetActiveDoc())
            doc->GetLogAnotherText(CString(), another);
        const bool mdla = app.GetProfileInt(L"Persist", L"MdLa", 1) != 0;
        show(IDC_PANEL_LOG_ANOTHER, mdla, !sticky, &another);
        const bool laser = app.GetLogWith() == 2 || app.CanLogWithoutGps();
        if (laser)
        {
            const CString text =
                app.GetLogWith() == 2 ? CString(L"Log Another Same Reference") : CString(L"Log Laser Offset");
            show(IDC_PANEL_NAVIGATE, false, false, nullptr);
            show(IDC_PANEL_LASER, true, !sticky && app.CanLogWithoutGps(), &text);
        }
        else
        {
            show(IDC_PANEL_LASER, false, false, nullptr);
            show(IDC_PANEL_NAVIGATE, true, !sticky && !app.m_NoGps, nullptr);
        }
    }
    if (CModeBar* bar = app.GetModeBar())
        bar->UpdateModeButtons();
}

void CViewPanel::OnUpdate(UINT hint, LPARAM data)
{
    if (hint == kHintLegendChanged && App().m_ShowLegend)
    {
        // A legend edit changed the active layer's theme: its elements take the classes again,
        // the legend follows, and the map is drawn anew (laid out again when classes may have
        // come or gone).
        CBasemap* basemap = CBasemap::GetApp();
        CVectorLayer* layer = basemap ? basemap->GetActiveLayer() : nullptr;
        if (layer && layer->m_Loaded && layer->IsThemeEnabled())
            layer->GetTheme().ReapplyIfFlagged(*layer);
        RefreshLegend();
        if (data == 1 && m_pOwner)
            m_pOwner->LayoutPanel(1);
        if (auto* map = dynamic_cast<CMapControl*>(m_pMap))
            map->RequestRedraw();
        return;
    }
    // A project that was created (not read) gets its redlining file beside it too.
    if (hint == HINT_PROJECT_OPENED && App().m_RedlineLayer.GetRedliningFilename().IsEmpty() &&
        !GetProjectApp().m_strProjectPath.IsEmpty())
        App().m_RedlineLayer.SetRedliningFilename(GetProjectApp().m_strProjectPath);
    if (hint == HINT_PROJECT_OPENED)
        for (int id : {IDC_PANEL_LOG_POINT, IDC_PANEL_LOG_ANOTHER, IDC_PANEL_NAVIGATE, IDC_PANEL_LASER})
            if (CWnd* w = GetDlgItem(id))
                w->Invalidate();
}

void CViewPanel::RefreshLegend()
{
    CBasemap* basemap = CBasemap::GetApp();
    CVectorLayer* layer = basemap ? basemap->GetActiveLayer() : nullptr;
    const bool themeOn = layer && layer->IsThemeEnabled();
    if (!themeOn && !m_bLegendShown)
        return;
    if (themeOn && m_bLegendShown && m_pLegend)
    {
        m_pLegend->Clear();
        m_pLegend->SetLayer(layer);
        m_pLegend->Invalidate();
        return;
    }
    // The legend must appear or disappear.
    if (m_pOwner)
        m_pOwner->LayoutPanel(1);
}

void CViewPanel::OnLogPoint()
{
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_COMMAND, ID_LOG_POINT, 0);
}

void CViewPanel::OnLogAnother()
{
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_COMMAND, ID_LOG_ANOTHER, 0);
}

void CViewPanel::OnNavigate()
{
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_COMMAND, ID_NAVIGATE, 0);
}

void CViewPanel::OnLaser()
{
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_COMMAND, ID_LOG_LASER_OFFSET, 0);
}

// The view.

IMPLEMENT_DYNCREATE(COrvaFieldView, CView)

BEGIN_MESSAGE_MAP(COrvaFieldView, CView)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_TIMER()
ON_COMMAND(ID_LOG_POINT, &COrvaFieldView::OnLogPoint)
ON_COMMAND(ID_DISPLAY_OPTIONS, &COrvaFieldView::OnDisplayOptions)
ON_UPDATE_COMMAND_UI(ID_DISPLAY_OPTIONS, &COrvaFieldView::OnUpdateRuleD)
ON_UPDATE_COMMAND_UI(ID_LOG_POINT, &COrvaFieldView::OnUpdateLogPoint)
ON_COMMAND(ID_LOG_ANOTHER, &COrvaFieldView::OnLogAnother)
ON_UPDATE_COMMAND_UI(ID_LOG_ANOTHER, &COrvaFieldView::OnUpdateLogAnother)
ON_COMMAND(ID_LOG_LASER_OFFSET, &COrvaFieldView::OnLogLaserOffset)
ON_UPDATE_COMMAND_UI(ID_LOG_LASER_OFFSET, &COrvaFieldView::OnUpdateLogLaserOffset)
ON_COMMAND_RANGE(ID_LOG_GPS, ID_LOG_LASER, &COrvaFieldView::OnLogWith)
ON_UPDATE_COMMAND_UI_RANGE(ID_LOG_GPS, ID_LOG_LASER, &COrvaFieldView::OnUpdateLogWith)
ON_COMMAND_RANGE(ID_STYLUS_FIRST, ID_STYLUS_LAST, &COrvaFieldView::OnStylus)
ON_COMMAND(ID_STICKY_LOG, &COrvaFieldView::OnStickyLog)
ON_UPDATE_COMMAND_UI(ID_STICKY_LOG, &COrvaFieldView::OnUpdateStickyLog)
ON_COMMAND(ID_END_FEATURE, &COrvaFieldView::OnEndFeature)
ON_UPDATE_COMMAND_UI(ID_END_FEATURE, &COrvaFieldView::OnUpdateEndFeature)
ON_COMMAND(ID_LOG_INTERVAL, &COrvaFieldView::OnLogInterval)
ON_UPDATE_COMMAND_UI(ID_LOG_INTERVAL, &COrvaFieldView::OnUpdateLogInterval)
ON_COMMAND(ID_LOG_INTERVAL_OFFSET, &COrvaFieldView::OnLogIntervalOffset)
ON_UPDATE_COMMAND_UI(ID_LOG_INTERVAL_OFFSET, &COrvaFieldView::OnUpdateLogInterval)
ON_COMMAND(ID_LOG_AT, &COrvaFieldView::OnLogAt)
ON_UPDATE_COMMAND_UI(ID_LOG_AT, &COrvaFieldView::OnUpdateRuleD)
ON_COMMAND(ID_LOG_WAYPOINT, &COrvaFieldView::OnLogWaypoint)
ON_UPDATE_COMMAND_UI(ID_LOG_WAYPOINT, &COrvaFieldView::OnUpdateLogWaypoint)
ON_COMMAND_RANGE(ID_SCRIPT_FIRST, ID_SCRIPT_LAST, &COrvaFieldView::OnRunScriptEntry)
ON_COMMAND(ID_NAVIGATE, &COrvaFieldView::OnNavigate)
ON_UPDATE_COMMAND_UI(ID_NAVIGATE, &COrvaFieldView::OnUpdateNavigate)
ON_COMMAND(ID_GPS_CONFIGURE, &COrvaFieldView::OnGpsConfigure)
ON_UPDATE_COMMAND_UI(ID_GPS_CONFIGURE, &COrvaFieldView::OnUpdateNoGps)
ON_COMMAND(ID_OFFSET_OPTIONS, &COrvaFieldView::OnOffsetOptions)
ON_COMMAND(ID_MEASURE_ENABLE, &COrvaFieldView::OnMeasureEnable)
ON_UPDATE_COMMAND_UI(ID_MEASURE_ENABLE, &COrvaFieldView::OnUpdateMeasureEnable)
ON_COMMAND_RANGE(ID_MEASURE_DISTANCES, ID_MEASURE_BEARINGS, &COrvaFieldView::OnMeasureMode)
ON_UPDATE_COMMAND_UI_RANGE(ID_MEASURE_DISTANCES, ID_MEASURE_BEARINGS, &COrvaFieldView::OnUpdateMeasureMode)
ON_COMMAND(ID_MEASURE_CLEAR, &COrvaFieldView::OnMeasureClear)
ON_UPDATE_COMMAND_UI(ID_MEASURE_CLEAR, &COrvaFieldView::OnUpdateMeasureClear)
ON_COMMAND(ID_LENGTH_AREA, &COrvaFieldView::OnLengthArea)
ON_UPDATE_COMMAND_UI(ID_LENGTH_AREA, &COrvaFieldView::OnUpdateRuleD)
ON_COMMAND(ID_DISTANCE_POINTS, &COrvaFieldView::OnDistanceBetweenPoints)
ON_UPDATE_COMMAND_UI(ID_DISTANCE_POINTS, &COrvaFieldView::OnUpdateRuleD)
ON_COMMAND(ID_HEIGHT_OF_OBJECT, &COrvaFieldView::OnHeightOfObject)
ON_UPDATE_COMMAND_UI(ID_HEIGHT_OF_OBJECT, &COrvaFieldView::OnUpdateRuleD)
ON_COMMAND(ID_GENERATE_GRID, &COrvaFieldView::OnGenerateGrid)
ON_UPDATE_COMMAND_UI(ID_GENERATE_GRID, &COrvaFieldView::OnUpdateRuleD)
ON_COMMAND(ID_BUFFER, &COrvaFieldView::OnBuffer)
ON_UPDATE_COMMAND_UI(ID_BUFFER, &COrvaFieldView::OnUpdateRuleD)
ON_COMMAND(ID_SPLIT_POLYGON, &COrvaFieldView::OnSplit)
ON_UPDATE_COMMAND_UI(ID_SPLIT_POLYGON, &COrvaFieldView::OnUpdateRuleD)
ON_COMMAND(ID_MERGE_POLYGONS, &COrvaFieldView::OnMerge)
ON_UPDATE_COMMAND_UI(ID_MERGE_POLYGONS, &COrvaFieldView::OnUpdateRuleD)
ON_COMMAND(ID_DELETE, &COrvaFieldView::OnDelete)
ON_UPDATE_COMMAND_UI(ID_DELETE, &COrvaFieldView::OnUpdateDelete)
ON_COMMAND(ID_MOVE, &COrvaFieldView::OnMove)
ON_UPDATE_COMMAND_UI(ID_MOVE, &COrvaFieldView::OnUpdateMove)
ON_COMMAND(ID_COPY_TO_UDF, &COrvaFieldView::OnCopyToUdf)
ON_UPDATE_COMMAND_UI(ID_COPY_TO_UDF, &COrvaFieldView::OnUpdateCopyToUdf)
ON_COMMAND(ID_COPY_TO_CAD, &COrvaFieldView::OnCopyToCad)
ON_UPDATE_COMMAND_UI(ID_COPY_TO_CAD, &COrvaFieldView::OnUpdateCopyToCad)
ON_COMMAND(ID_REVERSE_LINE, &COrvaFieldView::OnReverseLine)
ON_UPDATE_COMMAND_UI(ID_REVERSE_LINE, &COrvaFieldView::OnUpdateReverseLine)
ON_COMMAND(ID_LINE_OFFSET, &COrvaFieldView::OnLineOffset)
ON_UPDATE_COMMAND_UI(ID_LINE_OFFSET, &COrvaFieldView::OnUpdateLineOffset)
ON_COMMAND_RANGE(ID_LOGGED_POINTS, ID_LOGGED_FEATURES, &COrvaFieldView::OnLoggedItems)
ON_UPDATE_COMMAND_UI_RANGE(ID_LOGGED_POINTS, ID_LOGGED_FEATURES, &COrvaFieldView::OnUpdateRuleD)
ON_COMMAND(ID_FIND_FEATURE, &COrvaFieldView::OnFind)
ON_UPDATE_COMMAND_UI(ID_FIND_FEATURE, &COrvaFieldView::OnUpdateRuleD)
ON_COMMAND(ID_MAP_LAYERS, &COrvaFieldView::OnMapLayers)
ON_UPDATE_COMMAND_UI(ID_MAP_LAYERS, &COrvaFieldView::OnUpdateRuleD)
ON_COMMAND(ID_SHOW_LEGEND, &COrvaFieldView::OnShowLegend)
ON_UPDATE_COMMAND_UI(ID_SHOW_LEGEND, &COrvaFieldView::OnUpdateShowLegend)
ON_COMMAND(ID_SKY_PLOT, &COrvaFieldView::OnSkyPlot)
ON_UPDATE_COMMAND_UI(ID_SKY_PLOT, &COrvaFieldView::OnUpdateNoGps)
ON_COMMAND(ID_FEATURE_CODES, &COrvaFieldView::OnFeatureCodes)
ON_COMMAND(ID_EXPORT_MIF, &COrvaFieldView::OnMifExport)
ON_UPDATE_COMMAND_UI(ID_EXPORT_MIF, &COrvaFieldView::OnUpdateHasLoggedPoints)
ON_COMMAND(ID_RELOCATE_POINT, &COrvaFieldView::OnRelocatePoint)
ON_UPDATE_COMMAND_UI(ID_MULTI_POINT_RANGE, &COrvaFieldView::OnUpdateRuleD)
ON_COMMAND_RANGE(ID_USER_COMMAND_FIRST, ID_USER_COMMAND_LAST, &COrvaFieldView::OnUserCommand)
END_MESSAGE_MAP()

COrvaFieldDoc* COrvaFieldView::GetDoc() const
{
    return dynamic_cast<COrvaFieldDoc*>(GetDocument());
}

int COrvaFieldView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    m_Panel.Create(this);
    LayoutPanel(0);
    SetTimer(kMemoryTimer, 60000, nullptr);
    SetTimer(kBackupTimer, 600000, nullptr);
    return 0;
}

void COrvaFieldView::OnInitialUpdate()
{
    RecalcLayout();
}

void COrvaFieldView::LayoutPanel(int state)
{
    m_nPanelState = state;
    if (!::IsWindow(m_Panel.m_hWnd))
        return;
    m_Panel.LayoutControls(m_ClientRect);
    m_Panel.ShowWindow(SW_SHOW);
    // The messages that wait (the panel's paints among them) run now, so that the new layout is
    // on the screen before whatever follows takes its time.
    PumpIdleMessages();
}

void COrvaFieldView::RecalcLayout()
{
    GetClientRect(&m_ClientRect);
    if (App().m_ShowStatusLine)
    {
        CClientDC dc(this);
        CFont* old = dc.SelectObject(&App().m_Font);
        const CSize line = dc.GetTextExtent(Res(IDS_STATUS_SAMPLE), Res(IDS_STATUS_SAMPLE).GetLength());
        dc.SelectObject(old);
        const int height = 2 * line.cy + 1;
        m_StatusRect = m_ClientRect;
        m_StatusRect.top = m_ClientRect.bottom - (height + 1);
        m_ClientRect.bottom = m_StatusRect.top;
        InvalidateRect(&m_StatusRect, FALSE);
    }
    else
        m_StatusRect.SetRectEmpty();
    LayoutPanel(m_nPanelState);
}

void COrvaFieldView::OnSize(UINT, int, int)
{
    RecalcLayout();
}

void COrvaFieldView::ShowStatusMessage(const CString& text)
{
    m_PositionText = text;
    InvalidateRect(&m_StatusRect, FALSE);
}

void COrvaFieldView::DrawStatusLine(CDC* pDC, const CString& text)
{
    if (!App().m_ShowStatusLine || m_StatusRect.IsRectEmpty())
        return;
    CFont* old = pDC->SelectObject(&App().m_Font);
    pDC->FillSolidRect(&m_StatusRect, ::GetSysColor(COLOR_WINDOW));
    pDC->SetBkMode(TRANSPARENT);
    CRect r = m_StatusRect;
    r.left += 2;
    r.top += 2;
    pDC->DrawText(text, &r, DT_NOPREFIX | DT_EXTERNALLEADING);
    pDC->PatBlt(m_StatusRect.left, m_StatusRect.top, m_StatusRect.Width(), 1, BLACKNESS);
    pDC->SelectObject(old);
}

void COrvaFieldView::OnDraw(CDC* pDC)
{
    DrawStatusLine(pDC, m_QualityText + m_MemoryText + L"\n" + m_PositionText);
}

BOOL COrvaFieldView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The newest map control that still has its window takes the command first: while a dialog
    // with a map is open that is the dialog's map, so a command posted then (a script's, a
    // toolbar's) acts on the map the user sees, not on the main map behind the dialog.
    for (CMapControl* map : CMapControl::GetMapControls())
        if (map->IsWindow())
        {
            if (map->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
                return TRUE;
            break;
        }
    return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void COrvaFieldView::OnTimer(UINT_PTR id)
{
    COrvaFieldApp& app = App();
    if (id == kMemoryTimer && !app.m_ModalUiActive)
    {
        const DWORD kb = GetFreeMemoryKB();
        m_MemoryText.Format(L"   %4luK", static_cast<unsigned long>(kb));
        if (kb < LowMemoryWarningKB() && app.m_LowMemoryWarning)
        {
            // "Do not repeat this message" switches the warning off for this run; otherwise it
            // comes back at the next check below the limit. The check itself goes on either way,
            // so that the free-memory figure of the status line stays current. No watchdog opens
            // a dialog over this one.
            m_LowMemoryBoxes.Open(
                [this, &app]
                {
                    CLowMemoryDlg dlg(this);
                    const bool saved = app.m_ModalUiActive;
                    app.m_ModalUiActive = true;
                    const INT_PTR result = dlg.DoModal();
                    app.m_ModalUiActive = saved;
                    if (result == IDOK && dlg.m_bDontRepeat)
                        app.m_LowMemoryWarning = false;
                });
        }
        InvalidateRect(&m_StatusRect, FALSE);
    }
    else if ((id == kBackupTimer && app.m_AutoBackup) || id == kBackupTurnTimer)
    {
        if (id == kBackupTimer)
            app.m_AutoBackupDue = true;
        m_BackupRuns.Open(
            [this, &app]
            {
                if (app.PollAutoBackup())
                    SetTimer(kBackupTurnTimer, 1000, nullptr);
                else
                    KillTimer(kBackupTurnTimer);
            });
    }
}

void COrvaFieldView::InvalidatePanel()
{
    if (::IsWindow(m_Panel.m_hWnd))
        m_Panel.Invalidate(TRUE);
}

// Log commands.

bool COrvaFieldView::RulePEnabled() const
{
    return !App().IsStickyLogMode() && m_nPanelState == 1 && GetDoc() != nullptr;
}

bool COrvaFieldView::RuleDEnabled() const
{
    return App().GetMapMode() != 3 && RulePEnabled();
}

bool COrvaFieldView::RuleGEnabled() const
{
    return RulePEnabled() && !App().m_NoGps;
}

bool COrvaFieldView::ManualPositionCheck()
{
    COrvaFieldApp& app = App();
    if (app.GetLogWith() != 0)
        return true;
    if (app.GetMapMode() == 0 && app.m_ManualPositionValid)
        return true;
    ShowMessage(L"In Manual log mode, you must first use the stylus to select a valid screen point to log.");
    return false;
}

void COrvaFieldView::LogBySource()
{
    COrvaFieldApp& app = App();
    if (ShellServices().logBySource)
    {
        ShellServices().logBySource(app.GetLogWith());
        return;
    }
    // Until the logging dialogs are installed: the GPS source logs the current fix as it is.
    double lat = 0, lon = 0, height = 0;
    int quality = 0;
    if (app.GetLogWith() != 1 || !GetLastFix(lat, lon, height, quality))
        return;
    CString name;
    CLogFeature feature = app.CreateLogFeatureWithAttributes(name);
    // A new feature that was not logged is freed with its holder.
    if (feature)
        app.LogPointToFeature(feature, lat, lon, height, 0, name, 0, 1, quality, true, true, 0, 0);
}

void COrvaFieldView::OnLogPoint()
{
    if (!ManualPositionCheck())
        return;
    COrvaFieldDoc* doc = GetDoc();
    if (!doc)
        return;
    doc->m_LogTarget.Reset();
    if (App().m_AskForAttributes && ShellServices().selectFeatureToLog &&
        !ShellServices().selectFeatureToLog())
        return;
    LogBySource();
    InvalidatePanel();
}

void COrvaFieldView::OnLogAnother()
{
    if (!ManualPositionCheck())
        return;
    COrvaFieldDoc* doc = GetDoc();
    if (!doc || (doc->m_RecentFeatures.empty() && doc->m_OpenFeatures.empty()))
        return;
    CUdfFeatureRecord* last =
        !doc->m_RecentFeatures.empty() ? doc->m_RecentFeatures.front() : doc->m_OpenFeatures.front();
    doc->m_LogTarget.Reset();
    doc->m_LogTarget.m_nMode = 1;
    GetProjectApp().m_Features.Lookup(last->m_strName, doc->m_LogTarget.m_pFeatureType);
    const bool open =
        std::find(doc->m_OpenFeatures.begin(), doc->m_OpenFeatures.end(), last) != doc->m_OpenFeatures.end();
    if (open)
    {
        doc->m_LogTarget.m_nMode = 2;
        doc->m_LogTarget.m_pFeature = last;
    }
    if (doc->m_LogTarget.m_nMode == 1 && !doc->m_LogTarget.m_pFeatureType)
        return;
    LogBySource();
    InvalidatePanel();
}

void COrvaFieldView::OnUpdateLogPoint(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(App().GetMapMode() != 3 && RulePEnabled());
}

void COrvaFieldView::OnUpdateLogAnother(CCmdUI* pCmdUI)
{
    CString text = Res(IDS_LOG_ANOTHER);
    bool available = false;
    if (m_nPanelState == 1 && GetDoc())
        available = GetDoc()->GetLogAnotherText(CString(), text) != FALSE;
    pCmdUI->SetText(text + L"...");
    pCmdUI->Enable(App().GetMapMode() != 3 && available && !App().IsStickyLogMode());
}

// Log Laser Offset: with the laser as the source, another point from the same reference (the
// laser-offset flag set for the run; with attributes asked for, as Log Another); with the GPS as
// the source, a laser offset from a new feature's GPS reference.
void COrvaFieldView::OnLogLaserOffset()
{
    COrvaFieldApp& app = App();
    COrvaFieldDoc* doc = GetDoc();
    if (!doc || app.GetLogWith() == 0 || !ShellServices().logBySource)
        return;
    if (app.GetLogWith() == 2)
    {
        const bool former = app.m_LaserFlag;
        app.m_LaserFlag = true;
        if (app.m_AskForAttributes)
            OnLogAnother();
        else
        {
            ShellServices().logBySource(2);
            InvalidatePanel();
        }
        app.m_LaserFlag = former;
        return;
    }
    doc->m_LogTarget.Reset();
    if (app.m_AskForAttributes && ShellServices().selectFeatureToLog && !ShellServices().selectFeatureToLog())
        return;
    ShellServices().logBySource(2);
    InvalidatePanel();
}

void COrvaFieldView::OnUpdateLogLaserOffset(CCmdUI* pCmdUI)
{
    COrvaFieldApp& app = App();
    const bool available = app.GetMapMode() != 3 && app.CanLogWithoutGps();
    if (available)
        pCmdUI->SetText(app.GetLogWith() == 2 ? L"Log Another Same Reference..." : L"Log Laser Offset...");
    pCmdUI->Enable(available && !app.IsStickyLogMode());
}

void COrvaFieldView::OnLogWith(UINT id)
{
    COrvaFieldApp& app = App();
    app.SetLogWith(id == ID_LOG_GPS ? 1 : id == ID_LOG_MANUAL ? 0 : 2);
    app.ClearReferencePoints();
    InvalidatePanel();
}

void COrvaFieldView::OnUpdateLogWith(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(App().GetMapMode() != 3 && RulePEnabled());
    const int w = App().GetLogWith();
    const UINT current = w == 0 ? ID_LOG_MANUAL : w == 2 ? ID_LOG_LASER : ID_LOG_GPS;
    pCmdUI->SetRadio(pCmdUI->m_nID == current);
}

void COrvaFieldView::OnStylus(UINT id)
{
    App().SetStylusMode(static_cast<int>(id - ID_STYLUS_FIRST));
}

void COrvaFieldView::OnStickyLog()
{
    COrvaFieldApp& app = App();
    const int mode = app.GetMapMode();
    if (mode != 0 && mode != 1 && mode != 4)
        return;
    app.m_StickyLogMode = !app.m_StickyLogMode;
    if (app.m_StickyLogMode)
    {
        m_nSavedLogWith = app.GetLogWith();
        app.SetLogWith(0);
    }
    else
        app.SetLogWith(m_nSavedLogWith);
    app.m_StickyNewFeature = true;
    app.ClearReferencePoints();
    InvalidatePanel();
    if (CMainFrame* frame = app.GetMainFrame())
        if (CDialogCommandBar* bar = frame->m_ModeBar.GetBar(2))
            bar->CheckButton(ID_STICKY_LOG, app.m_StickyLogMode ? TRUE : FALSE);
}

void COrvaFieldView::OnUpdateStickyLog(CCmdUI* pCmdUI)
{
    const int mode = App().GetMapMode();
    pCmdUI->SetCheck(App().IsStickyLogMode() ? 1 : 0);
    pCmdUI->Enable(m_nPanelState == 1 && (mode == 0 || mode == 1 || mode == 4));
}

void COrvaFieldView::OnEndFeature()
{
    COrvaFieldDoc* doc = GetDoc();
    if (!doc || doc->m_OpenFeatures.empty())
        return;
    // The Logged items dialog chooses among the open features; without it the newest (the head of
    // the list) is ended.
    CUdfFeatureRecord* feature = doc->m_OpenFeatures.front();
    if (ShellServices().chooseOpenFeature)
        feature = ShellServices().chooseOpenFeature();
    // An end record that cannot be written (the file says so) leaves the feature open, and
    // logging may go on with it.
    if (!feature || !doc->EndFeature(feature))
        return;
    if (doc->m_LogTarget.m_pFeature == feature)
        doc->m_LogTarget.Reset();
}

void COrvaFieldView::OnUpdateEndFeature(CCmdUI* pCmdUI)
{
    COrvaFieldDoc* doc = GetDoc();
    pCmdUI->Enable(App().GetMapMode() != 3 && RulePEnabled() && doc && !doc->m_OpenFeatures.empty());
}

void COrvaFieldView::OnLogInterval()
{
    LogByInterval(CIntervalLogOptions());
}

void COrvaFieldView::OnLogIntervalOffset()
{
    // The side and distance of the offset first; the dialog cannot offset to both sides at once.
    double distance = 0.0;
    int side = 0;
    if (!ShellServices().askLineOffset || !ShellServices().askLineOffset(distance, side, true))
        return;
    distance = std::fabs(distance);
    if (distance < 0.001)
    {
        ShowMessageId(IDS_OFFSET_TOO_SMALL);
        return;
    }
    CIntervalLogOptions options;
    options.withOffset = true;
    options.offsetSide = side;
    options.offsetDistance = distance;
    LogByInterval(options);
}

void COrvaFieldView::LogByInterval(CIntervalLogOptions options)
{
    COrvaFieldApp& app = App();
    COrvaFieldDoc* doc = GetDoc();
    if (!doc)
        return;
    doc->m_LogTarget.Reset();
    if (app.m_AskForAttributes && ShellServices().selectFeatureToLog && !ShellServices().selectFeatureToLog())
        return;
    CString name;
    CLogFeature feature = app.CreateLogFeatureWithAttributes(name);
    if (!feature)
        return;
    // The dialog's map opens where the view's map shows.
    CBoundingBox extents;
    if (CMapControl* map = GetMap())
    {
        map->GetExtents(extents);
        options.extents = &extents;
    }
    const int saved = app.GetLogWith();
    app.m_LogWith = 1;
    if (ShellServices().logByInterval)
        ShellServices().logByInterval(feature, name, options);
    app.m_LogWith = saved;
}

void COrvaFieldView::OnUpdateLogInterval(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(App().GetMapMode() != 3 && RulePEnabled() && !App().m_NoGps);
}

void COrvaFieldView::OnRunScriptEntry(UINT id)
{
    COrvaFieldApp& app = App();
    const size_t index = id - ID_SCRIPT_FIRST;
    if (index < app.m_ScriptFiles.size() && ShellServices().runScript)
        ShellServices().runScript(app.m_ScriptFiles[index]);
}

void COrvaFieldView::OnDisplayOptions()
{
    RunViewOptions(this);
}
