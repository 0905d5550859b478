/*
 * Runs the dialog in which the user sets up navigation to a point, a line of stations, an azimuth,
 * a route or an area. One tab control supplies positions and polylines; the pages of the other
 * fetch them through GetSelectedPoint and GetSelectedPolyline when a button is pressed, and build
 * a CNavLine or CNavRoute from them. The pages share four marker ids on the CAD stack's system
 * layer, so a page clears its markers when hidden and draws them again when shown. OnOK checks the
 * current page, lets it apply its fields, stores the navigation type and closes the dialog.
 */
#include "logging/CNavigateDlg.h"

#include "logging/LoggingApp.h"

#include "foundation/FoundationServices.h"
#include "foundation/Formatting.h"
#include "foundation/MessageDialogs.h"
#include "foundation/NumberHelpers.h"
#include "foundation/UnitsDDX.h"
#include "geometry/LinearGrid.h"
#include "geometry/draw/CCADLayer.h"
#include "geometry/draw/CCADPoint.h"
#include "geometry/draw/CCADStack.h"
#include "mapcontrol/MapApp.h"

#include "res/NavigationRes.h"

#include "ui/DDX.h"

#include <cmath>

namespace
{
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// The parse result is not checked: the value starts at 0, and the stored text, or def when the key
// has none, is converted into it.
double ProfileDouble(LPCTSTR key, LPCTSTR def)
{
    double value = 0.0;
    int left = 0;
    ParseDouble(LoggingApp().GetProfileString(key, def), value, left);
    return value;
}

// The format limits what survives to the next session: with %.1lf a spacing of 12.34 is stored as
// 12.3.
void WriteProfileDouble(LPCTSTR key, LPCTSTR format, double value)
{
    CString text;
    text.Format(format, value);
    LoggingApp().WriteProfileString(key, text);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Markers

namespace navmarks
{
// The id is a slot shared by the pages: 0 is the start, 1 the end, 2 the area's ring and 3 the
// line, route or transects. Setting a slot from another page therefore replaces what the map shows
// there.
void SetPoint(int id, const CPoint2D& point, COLORREF fill)
{
    CCADStack* stack = GetMapApp().m_pCadStack;
    // Tested before the element is allocated, so that nothing is left without an owner when there
    // is no stack.
    if (!stack)
        return;
    auto* element = new CCADPoint(point.x, point.y);
    element->m_FgColor = RGB(0, 0, 0);
    element->m_BgColor = fill;
    element->m_bTransparent = false;
    stack->SystemLayerSetObject(id, element);
}

// The width comes from the redlining settings, while the colour is the caller's choice.
void SetPolyline(int id, const CPolyline& line, COLORREF colour)
{
    CCADStack* stack = GetMapApp().m_pCadStack;
    if (stack)
        stack->SystemLayerSetObject(id, line, colour, GetMapApp().Settings().m_RedliningWidth);
}

void Delete(std::initializer_list<int> ids)
{
    CCADStack* stack = GetMapApp().m_pCadStack;
    if (!stack)
        return;
    for (int id : ids)
        stack->SystemLayerDeleteObject(id);
}
} // namespace navmarks

// ---------------------------------------------------------------------------------------------
// Page base

BEGIN_MESSAGE_MAP(CNavPageBase, CTabPageDlg)
ON_WM_SHOWWINDOW()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CNavPageBase::CNavPageBase(UINT templateId, CNavigateDlg* owner)
    : CTabPageDlg(templateId, owner), m_pOwner(owner)
{
    RegisterNavigationResources();
}

// The pages are members of the dialog, so their markers leave the system layer with it. The map is
// not redrawn here.
CNavPageBase::~CNavPageBase()
{
    navmarks::Delete({3, 0, 1, 2});
}

// Does nothing while the map has no window, so pages may call it at any stage of the dialog's
// life.
void CNavPageBase::RedrawMap()
{
    if (m_pOwner && m_pOwner->GetMap().GetSafeHwnd())
        m_pOwner->GetMap().Redraw();
}

// Leaves id 2 alone, which the area page uses for its ring and removes in its own version.
void CNavPageBase::RemoveMarkers()
{
    navmarks::Delete({3, 0, 1});
    RedrawMap();
}

void CNavPageBase::OnShowWindow(BOOL show, UINT)
{
    if (show)
        OnPageShown();
    else
        RemoveMarkers();
}

// Clears all four ids first, because the page that had them before may have used more of them than
// this one draws again.
void CNavPageBase::OnSetFocus(CWnd*)
{
    navmarks::Delete({3, 0, 1, 2});
    OnPageShown();
}

CNavPointPage::CNavPointPage(CNavigateDlg* owner) : CNavPageBase(IDD_NAV_POINT_PAGE, owner) {}

// ---------------------------------------------------------------------------------------------
// Line page

BEGIN_MESSAGE_MAP(CNavStationsPage, CNavPageBase)
ON_BN_CLICKED(IDC_NAV_DISTANCE_RADIO, &CNavStationsPage::UpdateControls)
ON_BN_CLICKED(IDC_NAV_NUMBER_RADIO, &CNavStationsPage::UpdateControls)
ON_BN_CLICKED(IDC_NAV_SET_START, &CNavStationsPage::OnSetStart)
ON_BN_CLICKED(IDC_NAV_SET_END, &CNavStationsPage::OnSetEnd)
END_MESSAGE_MAP()

CNavStationsPage::CNavStationsPage(CNavigateDlg* owner) : CNavPageBase(IDD_NAV_STATIONS_PAGE, owner) {}

// The fields are enabled after UpdateData has set the radio buttons, so that just the field
// belonging to the stored type (0 spacing, 1 number) can be edited.
BOOL CNavStationsPage::OnInitDialog()
{
    CNavPageBase::OnInitDialog();
    m_nType = LoggingApp().GetProfileInt(L"StnType", 0);
    m_nStations = LoggingApp().GetProfileInt(L"StnNum", 1);
    m_dSpacing = ProfileDouble(L"StnDist", L"10.0");
    UpdateData(FALSE);
    GetDlgItem(IDC_NAV_SPACING)->EnableWindow(m_nType == 0);
    GetDlgItem(IDC_NAV_STATION_COUNT)->EnableWindow(m_nType == 1);
    return TRUE;
}

void CNavStationsPage::DoDataExchange(CDataExchange* pDX)
{
    CNavPageBase::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_NAV_DISTANCE_RADIO, m_nType);
    DDX_Control(pDX, IDC_NAV_UNIT, m_Unit);
    // A spacing of 0 is taken: the line then has its one station at the start.
    if (!DDX_NonNegativeDistance(pDX, IDC_NAV_SPACING, m_dSpacing))
        return;
    DDX_Text(pDX, IDC_NAV_STATION_COUNT, m_nStations);
    DDV_MinMaxInt(pDX, m_nStations, 1, 2147483647);
}

// Reads the radio button directly instead of calling UpdateData, which would also validate the two
// number fields and could complain about a half-typed value.
void CNavStationsPage::UpdateControls()
{
    m_nType = IsDlgButtonChecked(IDC_NAV_NUMBER_RADIO) ? 1 : 0;
    GetDlgItem(IDC_NAV_SPACING)->EnableWindow(m_nType == 0);
    GetDlgItem(IDC_NAV_STATION_COUNT)->EnableWindow(m_nType == 1);
}

// Without a selected point the earlier start and its flag stay. Setting an end changes the line's
// length but not its stations, which Apply works out later.
void CNavStationsPage::OnSetStart()
{
    CGeoPosition position;
    if (!m_pOwner->GetSelectedPoint(position))
        return;
    m_bStartSet = true;
    m_Line.SetStart(position);
    ShowMarkers();
}

void CNavStationsPage::OnSetEnd()
{
    CGeoPosition position;
    if (!m_pOwner->GetSelectedPoint(position))
        return;
    m_bEndSet = true;
    m_Line.SetEnd(position);
    ShowMarkers();
}

bool CNavStationsPage::Apply()
{
    if (!UpdateData(TRUE))
        return false;
    if (m_nType == 0)
        m_Line.SetStationDistance(m_dSpacing);
    else
        m_Line.SetStationCount(m_nStations);
    LoggingApp().WriteProfileInt(L"StnType", m_nType);
    // Just the value in use is stored, so the other field's last accepted number is kept. The
    // azimuth page reads and writes the same two keys.
    if (m_nType == 1)
        LoggingApp().WriteProfileInt(L"StnNum", m_nStations);
    else
        WriteProfileDouble(L"StnDist", L"%.1lf", m_dSpacing);
    return true;
}

// Shared by the line and azimuth pages. The connecting line needs both ends, so with one end set a
// single point is drawn.
void CNavPageBase::ShowLineMarkers(const CNavLine& line, bool startSet, bool endSet)
{
    if (m_pOwner->GetMap().GetSafeHwnd())
        m_pOwner->GetMap().ClearSelection();
    if (startSet)
        navmarks::SetPoint(0, line.GetStart(), kGreen);
    if (endSet)
        navmarks::SetPoint(1, line.GetEnd(), kRed);
    if (startSet && endSet)
    {
        CPolyline ends;
        ends.AddPoint(line.GetStart());
        ends.AddPoint(line.GetEnd());
        navmarks::SetPolyline(3, ends, kRed);
    }
    RedrawMap();
}

void CNavStationsPage::ShowMarkers()
{
    ShowLineMarkers(m_Line, m_bStartSet, m_bEndSet);
}

// ---------------------------------------------------------------------------------------------
// Azimuth page

BEGIN_MESSAGE_MAP(CNavBearingPage, CNavPageBase)
ON_BN_CLICKED(IDC_NAV_SET_START, &CNavBearingPage::OnSetStart)
END_MESSAGE_MAP()

CNavBearingPage::CNavBearingPage(CNavigateDlg* owner) : CNavPageBase(IDD_NAV_BEARING_PAGE, owner) {}

BOOL CNavBearingPage::OnInitDialog()
{
    CNavPageBase::OnInitDialog();
    m_nStations = LoggingApp().GetProfileInt(L"StnNum", 0);
    m_dSpacing = ProfileDouble(L"StnDist", L"00.0");
    m_dAzimuth = ProfileDouble(L"BrNavBearing", L"");
    UpdateData(FALSE);
    return TRUE;
}

void CNavBearingPage::DoDataExchange(CDataExchange* pDX)
{
    CNavPageBase::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_NAV_UNIT, m_Unit);
    if (!DDX_NonNegativeDistance(pDX, IDC_NAV_SPACING, m_dSpacing))
        return;
    DDX_Text(pDX, IDC_NAV_STATION_COUNT, m_nStations);
    DDV_MinMaxInt(pDX, m_nStations, 0, 2147483647);
    DDX_Text(pDX, IDC_NAV_AZIMUTH, m_dAzimuth);
}

// Bisects for the farthest distance along the azimuth at which the grid point still converts to
// latitude and longitude. This relies on the points converting up to one limit and failing beyond
// it. The result is lo, the last distance that converted, or 0 with end equal to start when none
// did.
double CNavBearingPage::FarthestConvertible(const CPoint2D& start, double azimuthDegrees, CPoint2D& end)
{
    const double a = azimuthDegrees * 0.017453292519943295;
    // An azimuth runs clockwise from grid north, hence sine for X and cosine for Y: 90 degrees
    // gives (1, 0), due east. This differs from the mathematical angles used by CNavLine.
    const double sx = std::sin(a), sy = std::cos(a);
    double lo = 0.0, hi = 100000000.0, t = 100000000.0;
    double half = (hi - lo) / 2;
    // The first pass tests the full 100000000. If it converts, lo equals hi, half becomes 0 and
    // the loop ends at once. Otherwise the interval is halved 26 times, until half is about 0.75,
    // so lo ends less than 2 grid units short of the limit.
    while (half > 1.0)
    {
        double lat = 0.0, lon = 0.0, height = 0.0;
        if (FoundationServices().GridToLatLon(start.x + t * sx, start.y + t * sy, 0.0, lat, lon, height))
            lo = t;
        else
            hi = t;
        half = (hi - lo) / 2;
        t = lo + half;
    }
    end = CPoint2D(start.x + lo * sx, start.y + lo * sy);
    return lo;
}

// The user gives no end on this page: it is placed as far along the azimuth as the grid allows, so
// the line does not run out before the stations do.
void CNavBearingPage::ComputeEnd()
{
    if (!m_bStartSet)
        return;
    CPoint2D end;
    FarthestConvertible(CPoint2D(m_Start.GetX(), m_Start.GetY()), m_dAzimuth, end);
    m_bEndSet = true;
    m_Line.SetEnd(end);
    ShowMarkers();
}

void CNavBearingPage::OnSetStart()
{
    CGeoPosition position;
    // The fields are read first, because ComputeEnd needs the azimuth as it is typed now.
    if (!UpdateData(TRUE) || !m_pOwner->GetSelectedPoint(position))
        return;
    m_bStartSet = true;
    m_Line.SetStart(position);
    // ComputeEnd measures from m_Start, so it must be stored before that call.
    m_Start = position;
    ComputeEnd();
    ShowMarkers();
}

bool CNavBearingPage::Apply()
{
    if (!UpdateData(TRUE))
        return false;
    if (m_dSpacing < 0.0)
        m_dSpacing = 0.0;
    // Called for the spacing it sets. With a spacing of 0 the line keeps the one it has.
    if (m_dSpacing != 0.0)
        m_Line.SetStationDistance(m_dSpacing);
    if (m_nStations < 0)
        m_nStations = 0;
    // Must follow SetStationDistance, which derives a last station from the very long line; the
    // user's number replaces it. With 25 and 8 the line ends at station 8, 200 metres from the
    // start.
    m_Line.SetCount(m_nStations);
    m_Line.SetBearingLine(true);
    WriteProfileDouble(L"StnDist", L"%.1lf", m_dSpacing);
    LoggingApp().WriteProfileInt(L"StnNum", m_nStations);
    WriteProfileDouble(L"BrNavBearing", L"%f", m_dAzimuth);
    return true;
}

void CNavBearingPage::ShowMarkers()
{
    ShowLineMarkers(m_Line, m_bStartSet, m_bEndSet);
}

// ---------------------------------------------------------------------------------------------
// Route page

BEGIN_MESSAGE_MAP(CNavRoutePage, CNavPageBase)
ON_BN_CLICKED(IDC_ROUTE_ADD_POINT, &CNavRoutePage::OnAddPoint)
ON_BN_CLICKED(IDC_ROUTE_ADD_FEATURE, &CNavRoutePage::OnAddFeature)
END_MESSAGE_MAP()

CNavRoutePage::CNavRoutePage(CNavigateDlg* owner) : CNavPageBase(IDD_NAV_ROUTE_PAGE, owner) {}

BOOL CNavRoutePage::OnInitDialog()
{
    CNavPageBase::OnInitDialog();
    m_bShowRoute = LoggingApp().GetProfileInt(L"RtShow", 1) != 0;
    UpdateData(FALSE);
    return TRUE;
}

void CNavRoutePage::DoDataExchange(CDataExchange* pDX)
{
    CNavPageBase::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_ROUTE_NODES, m_nNodes);
    DDX_Check(pDX, IDC_ROUTE_SAVE_CAD, m_bSaveToCad);
    DDX_Check(pDX, IDC_ROUTE_SHOW, m_bShowRoute);
}

void CNavRoutePage::OnAddPoint()
{
    CGeoPosition position;
    if (!m_pOwner->GetSelectedPoint(position))
        return;
    // Takes over the check boxes before the route changes, since UpdateData(FALSE) below writes
    // all the fields back and would undo clicks not yet read. The node count is set after this
    // call, which overwrites m_nNodes too.
    UpdateData(TRUE);
    m_Route.AddPoint(CPoint2D(position.GetX(), position.GetY()));
    // Counts nodes, not vertices: adding the same point twice in a row gives two vertices but one
    // node, which OnOK still refuses as a route.
    m_nNodes = m_Route.GetNodeCount();
    ShowRoute();
    UpdateData(FALSE);
}

void CNavRoutePage::OnAddFeature()
{
    CPolyline line;
    if (!m_pOwner->GetSelectedPolyline(line))
        return;
    UpdateData(TRUE);
    // Passing true makes the feature's inner vertices nodes as well, so navigation visits them in
    // turn and not just the two ends.
    m_Route.AppendPolyline(line, true);
    m_nNodes = m_Route.GetNodeCount();
    ShowRoute();
    UpdateData(FALSE);
}

void CNavRoutePage::ShowRoute()
{
    if (m_pOwner->GetMap().GetSafeHwnd())
        m_pOwner->GetMap().ClearSelection();
    navmarks::SetPolyline(3, m_Route.GetPolyline(), GetMapApp().Settings().m_RedliningColor);
    RedrawMap();
}

// This page draws nothing but the route, so id 3 is enough.
void CNavRoutePage::RemoveMarkers()
{
    navmarks::Delete({3});
    RedrawMap();
}

// Saving to CAD adds a lasting copy to the redline layer, apart from the marker in id 3, which
// goes with the page. The show flag is copied into the route because the map control asks the
// route itself whether to draw it.
void CNavRoutePage::Apply()
{
    UpdateData(TRUE);
    CCADLayer* redlining = GetMapApp().m_pRedlineLayer;
    if (m_bSaveToCad && redlining)
        redlining->AppendObject(m_Route.GetPolyline(), GetMapApp().Settings().m_RedliningColor,
                                GetMapApp().Settings().m_RedliningWidth);
    LoggingApp().WriteProfileInt(L"RtShow", m_bShowRoute ? 1 : 0);
    m_Route.m_bShow = m_bShowRoute != FALSE;
}

// ---------------------------------------------------------------------------------------------
// Area page

BEGIN_MESSAGE_MAP(CNavAreaPage, CNavPageBase)
ON_BN_CLICKED(IDC_AREA_SET_START, &CNavAreaPage::OnSetStart)
ON_BN_CLICKED(IDC_AREA_SET_END, &CNavAreaPage::OnSetEnd)
ON_BN_CLICKED(IDC_AREA_SELECT, &CNavAreaPage::OnSelectArea)
ON_EN_CHANGE(IDC_AREA_SPACING, &CNavAreaPage::OnSpacingTyped)
ON_EN_KILLFOCUS(IDC_AREA_SPACING, &CNavAreaPage::OnSpacingLeft)
ON_BN_CLICKED(IDC_AREA_LEFT, &CNavAreaPage::OnChange)
ON_BN_CLICKED(IDC_AREA_RIGHT, &CNavAreaPage::OnChange)
END_MESSAGE_MAP()

CNavAreaPage::CNavAreaPage(CNavigateDlg* owner) : CNavPageBase(IDD_NAV_AREA_PAGE, owner) {}

BOOL CNavAreaPage::OnInitDialog()
{
    CNavPageBase::OnInitDialog();
    m_dSpacing = ProfileDouble(L"NavAreaOffsetDist", L"20.0");
    // The control id itself is the stored value. Anything other than the left button's id selects
    // the right one.
    m_nTurn = LoggingApp().GetProfileInt(L"NavAreaTurnDirection", IDC_AREA_RIGHT);
    CheckRadioButton(IDC_AREA_LEFT, IDC_AREA_RIGHT,
                     m_nTurn == IDC_AREA_LEFT ? IDC_AREA_LEFT : IDC_AREA_RIGHT);
    UpdateData(FALSE);
    return TRUE;
}

void CNavAreaPage::DoDataExchange(CDataExchange* pDX)
{
    CNavPageBase::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_NAV_UNIT, m_Unit);
    DDX_NonNegativeDistance(pDX, IDC_AREA_SPACING, m_dSpacing);
}

void CNavAreaPage::RemoveMarkers()
{
    navmarks::Delete({3, 0, 1, 2});
    RedrawMap();
}

void CNavAreaPage::OnPageShown()
{
    // Shown again (also when a message box of this page closes): nothing is asked here.
    ShowMarkers();
    // The spacing may still be one that needs a message. In that case BuildTransects marks it as
    // pending, and leaving the field or pressing OK asks.
    Rebuild(false);
}

void CNavAreaPage::OnSetStart()
{
    CGeoPosition position;
    if (!m_pOwner->GetSelectedPoint(position))
        return;
    m_bStartSet = true;
    m_Start = CPoint2D(position.GetX(), position.GetY());
    ShowMarkers();
    Rebuild();
}

void CNavAreaPage::OnSetEnd()
{
    CGeoPosition position;
    if (!m_pOwner->GetSelectedPoint(position))
        return;
    m_bEndSet = true;
    m_End = CPoint2D(position.GetX(), position.GetY());
    ShowMarkers();
    Rebuild();
}

void CNavAreaPage::OnSelectArea()
{
    CPolyline line;
    if (!m_pOwner->GetSelectedPolyline(line))
        return;
    // The transects are cut to the area, so an open line or one of fewer than three points is
    // refused. The area chosen before stays in use.
    if (line.GetNumPoints() < 3 || !line.IsClosed())
    {
        ShowMessageId(IDS_NAV_AREA_NEED_RING, 0);
        return;
    }
    m_Area = line;
    m_bAreaSet = true;
    ShowMarkers();
    Rebuild();
}

void CNavAreaPage::OnChange()
{
    if (GetSafeHwnd())
        Rebuild();
}

void CNavAreaPage::OnSpacingTyped()
{
    // Every key builds the transects of what the field holds, but no message box opens while
    // the user types: a box would take the keys that follow.
    if (GetSafeHwnd())
        Rebuild(false);
}

void CNavAreaPage::OnSpacingLeft()
{
    if (GetSafeHwnd() && m_bSpacingPending)
        CheckSpacing();
}

// Settles a spacing that was refused quietly while the user typed, this time with messages. True
// means there is nothing left to settle, not that transects exist: with a start, end or area
// missing the route is empty, and OnOK finds that by its node count.
bool CNavAreaPage::CheckSpacing()
{
    if (!m_bSpacingPending || !(m_bStartSet && m_bEndSet && m_bAreaSet))
        return true;
    const bool built = BuildTransects(true);
    ShowTransects();
    return built;
}

// Reads the field without UpdateData, so that no message box can open while the user types. False
// means the text is not wholly a number, such as "12x".
bool CNavAreaPage::TypedSpacing(double& metres)
{
    CDataExchange dx(this, TRUE);
    if (DDX_IsUntouched(&dx, IDC_AREA_SPACING))
    {
        metres = m_dSpacing; // the number shown, not its rounded text
        return true;
    }
    CString text;
    GetDlgItemText(IDC_AREA_SPACING, text);
    text.Trim();
    double number = 0.0;
    int left = 0;
    if (!ParseDouble(text, number, left) || left != 0)
        return false;
    // Converts from the display unit: with feet there are about 3.28084 to a metre, so a typed 100
    // becomes 30.48 metres.
    const double perMetre =
        MetresToDistanceUnit(1.0, FoundationServices().GetDisplaySettings().nDistanceUnit);
    metres = perMetre > 0.0 ? number / perMetre : number;
    return true;
}

// Until the start, end and area are all set the route is emptied, so OnOK cannot accept transects
// that no longer match the page.
void CNavAreaPage::Rebuild(bool messages)
{
    if (m_bStartSet && m_bEndSet && m_bAreaSet)
    {
        BuildTransects(messages);
        ShowTransects();
    }
    else
        m_Route.Clear();
}

// Builds the route from the spacing, ends and area. With messages off, a spacing that would need a
// message or question sets m_bSpacingPending and returns false, so that CheckSpacing can raise it
// later. A false result leaves m_Route as it was.
bool CNavAreaPage::BuildTransects(bool messages)
{
    // The spacing is a distance on the ground in metres; the area, its ends and the transects
    // are in the zone's grid unit.
    double spacing = m_dSpacing;
    if (messages)
    {
        if (!UpdateData(TRUE))
        {
            m_bSpacingPending = true;
            return false;
        }
        spacing = m_dSpacing;
    }
    else if (!TypedSpacing(spacing))
    {
        m_bSpacingPending = true;
        return false;
    }
    // Three ranges in metres: below 0.001 counts as 0 and is dropped without a message, from there
    // up to 1 is too small and is reported, and 1 or more goes on.
    if (spacing < 1.0)
    {
        if (spacing < 0.001)
        {
            m_bSpacingPending = false; // a typed 0 builds nothing and says nothing
            return false;
        }
        if (!messages)
        {
            m_bSpacingPending = true;
            return false;
        }
        ShowMessageId(IDS_NAV_OFFSET_TOO_SMALL, 0);
        m_bSpacingPending = true; // OK asks again
        return false;
    }
    const double squareMetres = GridAreaToSquareMetres(std::fabs(m_Area.GetArea()));
    // Asks when the spacing is under a hundredth of the side of a square of the same area. For one
    // square kilometre the side is 1000 metres, so 10 is accepted and 5, about 200 transects,
    // needs agreement. A spacing already agreed to is not asked about again, which the exact
    // comparison allows because the same number comes back.
    if (0.01 * std::sqrt(squareMetres) > spacing && spacing != m_dAgreedSpacing)
    {
        if (!messages)
        {
            m_bSpacingPending = true;
            return false;
        }
        if (ShowMessageId(IDS_NAV_OFFSET_TOO_MANY, 0x34) != IDYES)
        {
            m_bSpacingPending = true; // OK asks again
            return false;
        }
        m_dAgreedSpacing = spacing;
    }
    m_bSpacingPending = false;
    // On the quiet path m_dSpacing changes here for the first time, so a refused entry does not
    // replace the last good spacing.
    m_dSpacing = spacing;
    const double grid = MetresToGrid(spacing);
    // The sign carries the side: in a zone measured in metres, 20 to the left is passed as -20 and
    // to the right as 20.
    const double offset = IsDlgButtonChecked(IDC_AREA_LEFT) ? -grid : grid;
    CPolyline transects;
    if (!BuildLinearGrid(m_Start, m_End, m_Area, transects, offset))
    {
        navmarks::Delete({3});
        return false;
    }
    m_Route.AssignPolyline(std::move(transects));
    return true;
}

void CNavAreaPage::ShowTransects()
{
    navmarks::SetPolyline(3, m_Route.GetPolyline(), GetMapApp().Settings().m_RedliningColor);
    RedrawMap();
}

void CNavAreaPage::ShowMarkers()
{
    if (m_pOwner->GetMap().GetSafeHwnd())
        m_pOwner->GetMap().ClearSelection();
    if (m_bStartSet)
        navmarks::SetPoint(0, m_Start, kGreen);
    if (m_bEndSet)
        navmarks::SetPoint(1, m_End, kRed);
    if (m_bAreaSet)
        navmarks::SetPolyline(2, m_Area, kBlue);
    // When all three are set the redraw is left to ShowTransects, which saves drawing the map
    // twice. A caller must therefore go on to Rebuild, as the ones here do.
    if (!(m_bStartSet && m_bEndSet && m_bAreaSet))
        RedrawMap();
}

void CNavAreaPage::Apply()
{
    UpdateData(TRUE);
    ShowTransects();
}

// ---------------------------------------------------------------------------------------------
// The dialog

CNavigateDlg::CNavigateDlg(CWnd* parent)
    : CStackDialog(IDD_NAVIGATE, parent), m_NavPointPage(this), m_StationsPage(this), m_BearingPage(this),
      m_RoutePage(this), m_AreaPage(this)
{
    RegisterNavigationResources();
}

BOOL CNavigateDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_SelectTabs.SubclassDlgItem(IDC_NAV_SELECT_TABS, this);
    m_TypeTabs.SubclassDlgItem(IDC_NAV_TYPE_TABS, this);
    m_SelectTabs.SetValidateMode(0);
    m_TypeTabs.SetValidateMode(0);
    const bool shown[4] = {true, true, true, true};
    const CSelectionPages pages{
        &m_PointPage, &m_WaypointPage, &m_LocationPage, &m_MapPage, nullptr, m_nSelectTab, 4};
    // A negative m_nPointPage means that no page was asked for; a stylus position then opens the
    // location page.
    if (m_nPointPage < 0 && m_bInitialStylus)
        m_nPointPage = 2;
    m_LocationPage.m_bGpsNote = m_bInitialGps;
    m_LocationPage.m_bStylusNote = m_bInitialStylus;
    const int start = AddSelectionPages(m_SelectTabs, pages, shown, m_nSelectTab, true, m_nPointPage);
    if (m_nPointPage >= 0)
        m_SelectTabs.SelectPage(start);
    m_PointPage.ApplySelection();
    m_WaypointPage.ApplySelection();

    const struct
    {
        CDialog* page;
        UINT title;
        UINT templ;
    } navPages[] = {{&m_NavPointPage, IDS_NAV_POINT_TAB, IDD_NAV_POINT_PAGE},
                    {&m_StationsPage, IDS_NAV_LINE_TAB, IDD_NAV_STATIONS_PAGE},
                    {&m_BearingPage, IDS_NAV_AZIMUTH_TAB, IDD_NAV_BEARING_PAGE},
                    {&m_RoutePage, IDS_NAV_ROUTE, IDD_NAV_ROUTE_PAGE},
                    {&m_AreaPage, IDS_NAV_AREA_TAB, IDD_NAV_AREA_PAGE}};
    // The order of this table gives the tab numbers 0 to 4 that OnOK switches on and that are
    // stored as NavType, so a change of order must be made in both places.
    for (const auto& p : navPages)
    {
        m_TypeTabs.AddPage(LoggingString(p.title), p.page, p.templ);
        const CRect area = SelectionPageArea(m_TypeTabs);
        // A page whose window does not exist yet cannot be moved and is passed over.
        if (p.page->GetSafeHwnd())
            p.page->SetWindowPos(nullptr, area.left, area.top, area.Width(), area.Height(),
                                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    m_nNavType = LoggingApp().GetProfileInt(L"NavType", 0);
    // A stored number without a tab falls back to the point page.
    if (m_nNavType < 0 || m_nNavType > 4)
        m_nNavType = 0;
    m_TypeTabs.SelectPage(m_nNavType);
    return TRUE;
}

void CNavigateDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_PageTabCtrl(pDX, IDC_NAV_SELECT_TABS, m_SelectTabs);
    DDX_PageTabCtrl(pDX, IDC_NAV_TYPE_TABS, m_TypeTabs);
}

bool CNavigateDlg::GetSelectedPoint(CGeoPosition& position)
{
    const CSelectionPages pages{
        &m_PointPage, &m_WaypointPage, &m_LocationPage, &m_MapPage, nullptr, m_nSelectTab, 4};
    int page = -1;
    // The location page has typed fields, so they are read before the position is taken, and bad
    // input ends the request. It is read just when it is the current tab, so that entries on a
    // hidden page cannot block another source.
    if (m_SelectTabs.GetCurSel() == m_nSelectTab[2] && !m_LocationPage.UpdateData(TRUE))
        return false;
    return pages.Take(m_SelectTabs.GetCurSel(), position, page);
}

bool CNavigateDlg::GetSelectedPolyline(CPolyline& polyline)
{
    // Polylines come from the map tab alone; with another tab current the caller gets false and
    // leaves its route or area unchanged.
    if (m_SelectTabs.GetCurSel() != m_nSelectTab[3])
        return false;
    return m_MapPage.GetSelectionPolyline(polyline);
}

// Any return before the end keeps the dialog open with the user's entries. The type is stored and
// the dialog closed after the current page has passed its checks, so a refused attempt does not
// change the tab opened next time.
void CNavigateDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    switch (m_TypeTabs.GetCurSel())
    {
    case 0:
        if (!GetSelectedPoint(m_ChosenPoint))
        {
            ShowMessageId(IDS_NAV_SELECT_POINT, 0);
            return;
        }
        m_nNavType = 0;
        break;
    case 1:
        if (!m_StationsPage.m_bStartSet)
        {
            ShowMessageId(IDS_NAV_NEED_START, 0);
            return;
        }
        if (!m_StationsPage.m_bEndSet)
        {
            ShowMessageId(IDS_NAV_NEED_END, 0);
            return;
        }
        if (!m_StationsPage.Apply())
            return;
        m_nNavType = 1;
        break;
    case 2:
        // Just the start is checked, because setting it also computes the end.
        if (!m_BearingPage.m_bStartSet)
        {
            ShowMessageId(IDS_NAV_NEED_START, 0);
            return;
        }
        if (!m_BearingPage.Apply())
            return;
        m_nNavType = 2;
        break;
    case 3:
        if (m_RoutePage.m_Route.GetNodeCount() < 2)
        {
            ShowMessageId(IDS_NAV_ROUTE_NOT_SET, 0);
            return;
        }
        m_nNavType = 3;
        m_RoutePage.Apply();
        break;
    case 4:
        // Comes before the node count, since settling a pending spacing may build the very
        // transects that are counted.
        if (!m_AreaPage.CheckSpacing())
            return;
        if (m_AreaPage.m_Route.GetNodeCount() < 2)
        {
            ShowMessageId(IDS_NAV_ROUTE_NOT_SET, 0);
            return;
        }
        m_nNavType = 4;
        m_AreaPage.Apply();
        break;
    default:
        return;
    }
    LoggingApp().WriteProfileInt(L"NavType", m_nNavType);
    EndDialog(IDOK);
}
