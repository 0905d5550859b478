/*
 * Lets the user pick one position from up to five tab pages: a point list, a waypoint list, typed
 * coordinates, a map and a GPS average. The pages keep fixed numbers 0 to 4, while their tab
 * numbers depend on which are shown; AddSelectionPages records that mapping and
 * CSelectionPages::Take reads it backwards to ask the current page for its position. Page settings
 * such as notes, map extents and preselections can be stored before the windows exist and are
 * applied once they do. OnOK closes the dialog only when the data exchange succeeds and the page
 * delivers a position.
 */
#include "logging/CPointSelectDlg.h"

#include "logging/LogFix.h"
#include "logging/LoggingApp.h"

#include "foundation/FoundationServices.h"
#include "foundation/Formatting.h"
#include "foundation/MessageDialogs.h"
#include "foundation/UnitsDDX.h"
#include "mapcontrol/MapApp.h"
#include "project/CUdfPointRecord.h"

#include "res/LoggingRes.h"
#include "res/NavigationRes.h"

#include "ui/DDX.h"

// The area is in the tab control's client coordinates and needs at least one tab, since the first
// tab's height is taken as the height of the row. A client of 240 by 200 with a 20 pixel row gives
// top 22, then (2, 24) to (238, 198) after the border is taken off.
CRect SelectionPageArea(CTabCtrl& tabs)
{
    CRect area;
    tabs.GetClientRect(&area);
    CRect item(0, 0, 0, 0);
    tabs.GetItemRect(0, &item);
    area.top += item.Height() + 2;
    area.DeflateRect(2, 2);
    return area;
}

// If pages 0, 2 and 4 sit on tabs 0, 1 and 2, current tab 1 leads to page 2. Entries of pages not
// shown must hold a number that is no tab, such as -1, because the first match wins. The page
// number is set even when that page has no position, but stays untouched when no tab matches.
bool CSelectionPages::Take(int currentTab, CGeoPosition& position, int& page) const
{
    for (int i = 0; i < count; ++i)
    {
        if (tabIndex[i] != currentTab)
            continue;
        page = i;
        switch (i)
        {
        case 0:
            return point && point->GetSelectedPosition(position);
        case 1:
            return waypoint && waypoint->GetSelectedPosition(position);
        case 2:
            if (!location)
                return false;
            // Copied as it stands: the edit fields are not read here, so the page's data exchange
            // must have run before.
            position = location->m_Position;
            return true;
        case 3:
            return map && map->GetPosition(position);
        case 4:
            return gps && gps->GetPosition(position);
        default:
            return false;
        }
    }
    return false;
}

// Returns the tab number of the start page, or 0 when that page is not among those added. Skipped
// pages leave their tabIndex entry as the caller set it.
int AddSelectionPages(CPageTabCtrl& tabs, const CSelectionPages& pages, const bool* shown, int* tabIndex,
                      bool place, int startPage)
{
    static const UINT titles[5] = {IDS_NAV_POINT_TAB, IDS_NAV_WAYPOINT_TAB, IDS_NAV_LOCATION_TAB,
                                   IDS_NAV_MAP_TAB, IDS_NAV_GPS_TAB};
    static const UINT templates[5] = {IDD_SEL_LIST_PAGE, IDD_SEL_LIST_PAGE, IDD_SEL_LOCATION_PAGE,
                                      IDD_SEL_MAP_PAGE, IDD_SEL_GPS_PAGE};
    // The order here must match the titles, the templates, the shown flags and the switch in
    // CSelectionPages::Take, which all use the same page number.
    CDialog* objects[5] = {pages.point, pages.waypoint, pages.location, pages.map, pages.gps};
    int start = 0;
    for (int i = 0; i < pages.count; ++i)
    {
        if (!shown[i] || !objects[i])
            continue;
        tabIndex[i] = tabs.AddPage(LoggingString(titles[i]), objects[i], templates[i]);
        const CRect area = SelectionPageArea(tabs); // the tab row exists from the first tab on
        // The pages are children of the tab control, so its client coordinates fit directly. The
        // GPS page, number 4, is not placed here, nor is a page whose window does not exist yet.
        if (place && i < 4 && objects[i]->GetSafeHwnd())
            objects[i]->SetWindowPos(nullptr, area.left, area.top, area.Width(), area.Height(),
                                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        if (i == startPage)
            start = tabIndex[i];
    }
    return start;
}

// ---------------------------------------------------------------------------------------------
// List pages

BEGIN_MESSAGE_MAP(CSelectionListPage, CTabPageDlg)
ON_WM_SIZE()
ON_WM_SHOWWINDOW()
ON_NOTIFY(NM_DBLCLK, IDC_SEL_LIST, &CSelectionListPage::OnListDoubleTap)
END_MESSAGE_MAP()

CSelectionListPage::CSelectionListPage(int kind, CWnd* parent) : CTabPageDlg(IDD_SEL_LIST_PAGE, parent)
{
    RegisterNavigationResources();
    m_List.m_nKind = kind;
}

BOOL CSelectionListPage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    // The list has no window until it is attached to the template's control, so this precedes
    // Initialize.
    m_List.SubclassDlgItem(IDC_SEL_LIST, this);
    m_List.Initialize();
    return TRUE;
}

// Does nothing before the list window exists; the stored preselection is kept, and a call after
// creation applies it through the derived page's Preselect.
void CSelectionListPage::ApplySelection()
{
    if (m_List.GetSafeHwnd())
        Preselect();
}

bool CSelectionListPage::GetSelectedPosition(CGeoPosition& position) const
{
    return m_List.GetSafeHwnd() && m_List.HasSelection() && m_List.GetSelectedPosition(position);
}

void CSelectionListPage::OnSize(UINT type, int cx, int cy)
{
    // WM_SIZE can arrive while the page is being created, before the list is attached, hence the
    // handle check.
    if (type == SIZE_RESTORED && m_List.GetSafeHwnd())
        m_List.SetWindowPos(nullptr, 0, 0, cx - 1, cy - 1, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSelectionListPage::OnShowWindow(BOOL show, UINT)
{
    if (show && m_List.GetSafeHwnd())
    {
        m_List.SetFocus();
        m_List.Invalidate();
    }
}

BOOL CSelectionListPage::OnListDoubleTap(NMHDR*, LRESULT* result)
{
    *result = 0;
    // The dialog that holds the tab control chooses the item at once.
    CWnd* tabs = GetParent();
    CWnd* dialog = tabs ? tabs->GetParent() : nullptr;
    // Takes the same path as the OK button, so validation and the message for a missing position
    // apply to a double tap too.
    if (dialog)
        dialog->SendMessage(WM_COMMAND, IDOK, 0);
    return TRUE;
}

void CPointListPage::Preselect()
{
    if (m_pPreselect)
        m_List.SelectPointById(m_pPreselect->m_nPointId);
}

// Selects by the record itself, whereas the point page goes by the record's point id.
void CBasemapPointListPage::Preselect()
{
    if (m_pPreselect)
        m_List.SelectWaypoint(m_pPreselect);
}

// ---------------------------------------------------------------------------------------------
// Location page

CEnterLocationPage::CEnterLocationPage(CWnd* parent) : CTabPageDlg(IDD_SEL_LOCATION_PAGE, parent)
{
    RegisterNavigationResources();
}

BOOL CEnterLocationPage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    // Mode 0 takes longitude and latitude, so the unit captions go and the format note stays; mode
    // 1 takes projected coordinates and does the reverse. Other modes leave both visible.
    const int mode = FoundationServices().GetDisplaySettings().nCoordinateMode;
    if (mode == 0)
    {
        GetDlgItem(IDC_SEL_UNIT1)->ShowWindow(SW_HIDE);
        GetDlgItem(IDC_SEL_UNIT2)->ShowWindow(SW_HIDE);
    }
    else if (mode == 1)
        GetDlgItem(IDC_SEL_FORMAT_NOTE)->ShowWindow(SW_HIDE);
    ShowInitialGpsNote(m_bGpsNote);
    ShowInitialStylusNote(m_bStylusNote);
    return TRUE;
}

// Works before and after creation: the flag is remembered, and OnInitDialog applies it when the
// window did not exist at the time of the call.
void CEnterLocationPage::ShowInitialGpsNote(bool show)
{
    m_bGpsNote = show;
    if (GetSafeHwnd())
        GetDlgItem(IDC_SEL_GPS_NOTE)->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CEnterLocationPage::ShowInitialStylusNote(bool show)
{
    m_bStylusNote = show;
    if (GetSafeHwnd())
        GetDlgItem(IDC_SEL_STYLUS_NOTE)->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CEnterLocationPage::DoDataExchange(CDataExchange* pDX)
{
    CTabPageDlg::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SEL_UNIT1, m_Unit1);
    DDX_Control(pDX, IDC_SEL_UNIT2, m_Unit2);
    DDX_Control(pDX, IDC_SEL_EAST_CAPTION, m_EastCaption);
    DDX_Control(pDX, IDC_SEL_NORTH_CAPTION, m_NorthCaption);
    double east = 0.0, north = 0.0;
    if (!DDX_EastingOrLongitude(pDX, IDC_SEL_EAST, m_Position, &east) ||
        !DDX_NorthingOrLatitude(pDX, IDC_SEL_NORTH, m_Position, &north))
        return;
    // Loading ends here; only saving builds a new position from the two typed numbers.
    if (!pDX->m_bSaveAndValidate)
        return;
    const int mode = FoundationServices().GetDisplaySettings().nCoordinateMode;
    // The page has no height field, so the height of the previous position is carried over into
    // the new one.
    const double height = m_Position.GetHeight();
    if (mode == 0)
        m_Position = CGeoPosition::FromGeographic(east, north, height);
    else if (mode == 1 && !CGeoPosition::FromProjected(east, north, height, m_Position))
    {
        // A projected pair that cannot be converted fails the exchange, so UpdateData returns
        // false and a dialog relying on it stays open.
        ShowMessage(LoggingString(IDS_LOCATION_NOT_VALID));
        pDX->Fail();
    }
}

// ---------------------------------------------------------------------------------------------
// Map page

BEGIN_MESSAGE_MAP(CMapPickPage, CTabPageDlg)
ON_WM_SIZE()
END_MESSAGE_MAP()

CMapPickPage::CMapPickPage(CWnd* parent) : CTabPageDlg(IDD_SEL_MAP_PAGE, parent)
{
    RegisterNavigationResources();
    m_Map.m_bShowMenuButton = true;
    // A map that picks a point shows logged data read-only.
    m_Map.SetInfoEditable(false);
}

BOOL CMapPickPage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    // A negative mode leaves the stylus mode as it is. The mode belongs to the application, so
    // setting it here reaches beyond this page.
    if (m_nStylusMode >= 0)
        GetMapApp().SetStylusMode(m_nStylusMode);
    CRect rect;
    CWnd* frame = GetDlgItem(IDC_SEL_MAP);
    // The template control only marks the place: its screen rectangle is converted to page
    // coordinates, then it is hidden and the map is created there under the next id, so that the
    // two do not share one.
    frame->GetWindowRect(&rect);
    ScreenToClient(&rect);
    frame->ShowWindow(SW_HIDE);
    m_Map.Create(WS_CHILD | WS_VISIBLE, rect, this, IDC_SEL_MAP + 1);
    if (m_bPresetExtents)
        m_Map.SetExtents(m_PresetExtents);
    return TRUE;
}

BOOL CMapPickPage::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The map sees commands first, so that those from its own menu reach it; what it does not
    // handle goes on to the page.
    if (m_Map.GetSafeHwnd() && m_Map.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CTabPageDlg::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMapPickPage::OnSize(UINT type, int cx, int cy)
{
    if (type == SIZE_RESTORED && m_Map.GetSafeHwnd())
        m_Map.SetWindowPos(nullptr, 0, 0, cx - 1, cy - 1, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// In map mode 1 only the basemap's selected point counts, and the map's own selection is not
// consulted. In the other modes the selection comes first, and mode 0 alone then falls back to the
// last manual position. Basemap points and manual positions are plane coordinates and get height
// 0; a failed conversion returns false.
bool CMapPickPage::GetPosition(CGeoPosition& position)
{
    CMapApp& app = GetMapApp();
    const int use = app.GetMapMode();
    if (use == 1)
    {
        CPoint2D vertex;
        if (app.m_pBasemap && app.m_pBasemap->GetSelectedPointPosition(vertex))
            return CGeoPosition::FromProjected(vertex.x, vertex.y, 0.0, position);
    }
    else if (m_Map.GetSelection())
    {
        position = *m_Map.GetSelection();
        return true;
    }
    if (use == 0 && app.HasLastManualPosition())
        return CGeoPosition::FromProjected(app.Settings().m_LastManualX, app.Settings().m_LastManualY, 0.0,
                                           position);
    return false;
}

// Call this before the page's window is created, as OnInitDialog applies the extents. They are
// copied, so the other map need not stay alive; a null map or an invalid box keeps an earlier
// preset.
void CMapPickPage::PresetExtentsOf(CMapControl* map)
{
    if (!map)
        return;
    CBoundingBox box;
    map->GetExtents(box);
    if (box.IsValid())
    {
        m_PresetExtents = box;
        m_bPresetExtents = true;
    }
}

bool CMapPickPage::GetSelectionPolyline(CPolyline& polyline)
{
    return m_Map.UseSelectionAsPoint(polyline);
}

// ---------------------------------------------------------------------------------------------
// GPS page

CGpsPositionPage::CGpsPositionPage(CWnd* parent) : CTabPageDlg(IDD_SEL_GPS_PAGE, parent)
{
    RegisterNavigationResources();
    m_Averager.EnableGpsUpdates(true);
}

CGpsPositionPage::~CGpsPositionPage()
{
    // Idling stays disallowed from OnInitDialog until the page object is destroyed, not merely
    // until a position is taken.
    LoggingApp().SetIdleAllowed(true);
}

BOOL CGpsPositionPage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    m_Averager.SubclassDlgItem(IDC_GPSP_MAP, this);
    // Starts from an empty average each time the page's window is created.
    m_Averager.ResetAverage(true);
    m_Averager.StartAveraging(true);
    LoggingApp().SetIdleAllowed(false);
    ShowValues();
    return TRUE;
}

void CGpsPositionPage::OnUpdate(UINT hint, LPARAM data)
{
    if (!GetSafeHwnd())
        return;
    if (hint == 11)
        ShowValues();
    else if (hint == 12)
    {
        // The averager receives the data before the fix is checked here; an invalid fix leaves the
        // displayed numbers at the last valid ones.
        m_Averager.OnGpsUpdate(12, reinterpret_cast<const CGPSData*>(data));
        CLogFix fix;
        if (!ReadLogFix(data, fix) || !fix.valid)
            return;
        m_dLongitude = m_Averager.m_result[0];
        m_dLatitude = m_Averager.m_result[1];
        m_dHeight = m_Averager.m_result[2];
        m_dDeviation = m_Averager.GetStdDev();
        m_strQuality = LoggingApp().FormatGpsQuality(data);
        m_strCount.Format(LoggingString(IDS_PTS_FORMAT), m_Averager.m_nEpochsAveraged);
        ShowValues();
    }
    else if (hint == 14)
    {
        // Only the quality text is cleared; the average and the count remain on display.
        m_strQuality.Empty();
        ShowValues();
    }
}

void CGpsPositionPage::ShowValues()
{
    SetDlgItemText(IDC_GPSP_QUALITY, m_strQuality);
    SetDlgItemText(IDC_GPSP_COUNT, m_strCount);
    // With no epoch averaged yet, the numeric fields are blanked rather than showing the members'
    // starting values.
    if (m_Averager.m_nEpochsAveraged == 0)
    {
        for (int id : {IDC_GPSP_LON, IDC_GPSP_LAT, IDC_GPSP_DEV, IDC_GPSP_ELEV})
            SetDlgItemText(id, L"");
        return;
    }
    CGeoPosition at = CGeoPosition::FromGeographic(m_dLongitude, m_dLatitude, m_dHeight);
    if (FoundationServices().GetDisplaySettings().nCoordinateMode == 0)
    {
        SetDlgItemText(IDC_GPSP_LON, FormatLongitude(m_dLongitude, false));
        SetDlgItemText(IDC_GPSP_LAT, FormatLatitude(m_dLatitude, false));
        SetDlgItemText(IDC_GPSP_ELEV, FormatDistance(m_dHeight, 2, false));
    }
    else if (at.Project())
    {
        // Grid coordinates are converted to metres before formatting, while the height goes to the
        // formatter directly. If the projection fails, the three coordinates read "Not Valid" but
        // the deviation is still shown.
        SetDlgItemText(IDC_GPSP_LON, FormatDistance(GridToMetres(at.GetX()), 2, false));
        SetDlgItemText(IDC_GPSP_LAT, FormatDistance(GridToMetres(at.GetY()), 2, false));
        SetDlgItemText(IDC_GPSP_ELEV, FormatDistance(at.GetZ(), 2, false));
    }
    else
        for (int id : {IDC_GPSP_LON, IDC_GPSP_LAT, IDC_GPSP_ELEV})
            SetDlgItemText(id, L"Not Valid");
    SetDlgItemText(IDC_GPSP_DEV, FormatDistance(m_dDeviation, 2, false));
}

// When the quality is not confirmed, averaging carries on and the user can try again later.
// Success stops it, and the position returned is the average as of the last valid fix.
bool CGpsPositionPage::GetPosition(CGeoPosition& position)
{
    if (!m_Averager.ConfirmQuality())
        return false;
    position = CGeoPosition::FromGeographic(m_dLongitude, m_dLatitude, m_dHeight);
    m_Averager.StartAveraging(false);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Point Select

CPointSelectDlg::CPointSelectDlg(bool point, bool waypoint, bool location, bool map, bool gps, CWnd* parent)
    : CStackDialog(IDD_POINT_SELECT, parent)
{
    RegisterNavigationResources();
    m_bShown[0] = point;
    m_bShown[1] = waypoint;
    m_bShown[2] = location;
    m_bShown[3] = map;
    m_bShown[4] = gps;
}

BOOL CPointSelectDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_Tabs.SubclassDlgItem(IDC_PSEL_TABS, this);
    m_Tabs.SetValidateMode(0);
    const CSelectionPages pages{
        &m_PointPage, &m_WaypointPage, &m_LocationPage, &m_MapPage, &m_GpsPage, m_nTab, 5};
    // m_nStartPage is a page number, not a tab number; the call translates it, so with only pages
    // 1 and 3 shown, start page 3 selects the second tab.
    const int start = AddSelectionPages(m_Tabs, pages, m_bShown, m_nTab, true, m_nStartPage);
    if (!m_strTitle.IsEmpty())
        SetWindowText(m_strTitle);
    m_Tabs.SelectPage(start);
    // The preselection after the tab is chosen: showing a list page must not lose it.
    if (m_bShown[0])
        m_PointPage.ApplySelection();
    if (m_bShown[1])
        m_WaypointPage.ApplySelection();
    return TRUE;
}

void CPointSelectDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_PageTabCtrl(pDX, IDC_PSEL_TABS, m_Tabs);
}

bool CPointSelectDlg::TakeCurrentPosition(CGeoPosition& position, int& page, bool& fromPointPage)
{
    const CSelectionPages pages{
        &m_PointPage, &m_WaypointPage, &m_LocationPage, &m_MapPage, &m_GpsPage, m_nTab, 5};
    // Preset because Take leaves the page alone when no tab matches.
    page = -1;
    const bool ok = pages.Take(m_Tabs.GetCurSel(), position, page);
    fromPointPage = ok && page == 0;
    return ok;
}

void CPointSelectDlg::OnOK()
{
    // Must come before the position is taken, so that typed values are transferred first; a failed
    // exchange leaves the dialog open.
    if (!UpdateData(TRUE))
        return;
    m_bFromPointPage = false;
    int page = -1;
    if (!TakeCurrentPosition(m_Result, page, m_bFromPointPage))
    {
        ShowMessageId(IDS_NAV_SELECT_POINT, 0);
        return;
    }
    // Opening the same dialog object again starts on the page used last: accepting on the map page
    // stores 3.
    m_nStartPage = page;
    EndDialog(IDOK);
}
