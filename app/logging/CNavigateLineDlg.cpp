/*
 * Runs the two guidance dialogs for following a line and following a route. On hint 12 each dialog
 * reads the fix, turns it into grid coordinates, asks its line or route for distances and
 * bearings, and copies those of the chosen target into the members that UpdateData(FALSE) writes
 * to the window. The shared base builds the map and both combos, and holds off idling while the
 * window exists. The line or route is handed over before the first fix, and the route dialog also
 * keeps the last position so that its node buttons can recalculate between fixes.
 */
#include "logging/CNavigateLineDlg.h"

#include "logging/CNavigateToPointDlg.h"
#include "logging/LogFix.h"
#include "logging/LoggingApp.h"

#include "foundation/UnitsDDX.h"

#include "res/NavigationRes.h"

#include "ui/DDX.h"

namespace
{
// Posts the command instead of sending it, so the button handler returns before the main window
// acts on it. Without a main window nothing happens.
void PostLogAPoint()
{
    if (HWND main = LoggingApp().GetMainWindow())
        ::PostMessage(main, WM_COMMAND, ID_NAV_LOG_A_POINT, 0);
}

// The order of the ids fixes the indices that the selection handlers compare, so it must match
// their cases, and the combo must not sort its entries.
void FillCombo(CComboBox& combo, std::initializer_list<UINT> ids, int selected)
{
    for (UINT id : ids)
        combo.AddString(LoggingString(id));
    combo.SetCurSel(selected);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The shared part

BEGIN_MESSAGE_MAP(CNavLineDialogBase, CStackDialog)
ON_BN_CLICKED(IDC_NAVD_LOG, &CNavLineDialogBase::OnLog)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CNavLineDialogBase::CNavLineDialogBase(UINT templateId, UINT numberId, CWnd* parent)
    : CStackDialog(templateId, parent), m_nNumberId(numberId)
{
    RegisterNavigationResources();
    m_Map.m_bShowMenuButton = true;
}

void CNavLineDialogBase::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_NAVD_DISPLAY, m_Display);
    DDX_Angle(pDX, IDC_NAVD_BEARING, m_dBearing);
    DDX_Distance(pDX, IDC_NAVD_DISTANCE, m_dDistance);
    DDX_Control(pDX, IDC_NAVD_ANGLE_UNIT, m_AngleUnit);
    DDX_Control(pDX, IDC_NAVD_TARGET, m_Target);
    DDX_Control(pDX, IDC_NAVD_ZOOM_TARGET, m_Zoom);
    DDX_Text(pDX, IDC_NAVD_STATUS, m_strStatus);
    // The field differs by dialog: the line dialog passes its station field to the constructor,
    // the route dialog its node field.
    DDX_Text(pDX, static_cast<int>(m_nNumberId), m_strNumber);
}

// The derived OnInitDialog calls this in place of the base version. The base initialisation comes
// first because its data exchange attaches the combo members that FillCombo then uses.
void CNavLineDialogBase::InitNavigation(std::initializer_list<UINT> targets, int selected)
{
    CStackDialog::OnInitDialog();
    CreateMapOverFrame(m_Map, this, IDC_NAVD_MAP);
    if (m_bMapBox)
        m_Map.SetExtents(m_MapBox);
    // Paired with OnDestroy, which allows idling again.
    LoggingApp().SetIdleAllowed(false);
    UpdateData(FALSE);
    FillCombo(m_Target, targets, selected);
    FillCombo(m_Zoom, targets, selected);
}

void CNavLineDialogBase::OnDestroy()
{
    CStackDialog::OnDestroy();
    LoggingApp().SetIdleAllowed(true);
}

void CNavLineDialogBase::OnLog()
{
    PostLogAPoint();
}

// ---------------------------------------------------------------------------------------------
// Navigate Along a Line

BEGIN_MESSAGE_MAP(CNavigateLineDlg, CNavLineDialogBase)
ON_CBN_SELCHANGE(IDC_NAVD_TARGET, &CNavigateLineDlg::OnSelChangeTarget)
ON_CBN_SELCHANGE(IDC_NAVD_ZOOM_TARGET, &CNavigateLineDlg::OnZoom)
ON_BN_CLICKED(IDC_NAVD_ZOOM, &CNavigateLineDlg::OnZoom)
END_MESSAGE_MAP()

CNavigateLineDlg::CNavigateLineDlg(CWnd* parent)
    : CNavLineDialogBase(IDD_NAVIGATE_LINE, IDC_NAVD_STATION, parent)
{
}

// Keeps a copy, so the caller's line may change or go away afterwards.
void CNavigateLineDlg::SetLine(const CNavLine& line)
{
    m_Line = line;
    m_Display.SetLabels(LoggingString(IDS_NAV_END), LoggingString(IDS_NAV_LINE_LEGEND),
                        LoggingString(IDS_NAV_STATION));
    m_Map.SetNavLine(m_Line.ToMapLine(), m_bAzimuthLine);
}

BOOL CNavigateLineDlg::OnInitDialog()
{
    InitNavigation({IDS_KIND_LINE_NAV, IDS_NAV_STATION, IDS_NAV_END_COMBO}, 2);
    // SetCurSel sends no selection message, so the member is set by hand to agree with the combo.
    m_nTarget = 2;
    return TRUE;
}

void CNavigateLineDlg::OnSelChangeTarget()
{
    m_nTarget = m_Target.GetCurSel();
}

void CNavigateLineDlg::OnZoom()
{
    switch (m_Zoom.GetCurSel())
    {
    case 0:
        m_Map.ZoomToNavLine();
        break;
    case 1:
        m_Map.ZoomToNavPosition();
        break;
    case 2:
        m_Map.ZoomToNavLineEnd();
        break;
    default:
        break;
    }
}

// Hint 12 brings a fix, hint 14 only clears the status text. An invalid fix leaves the last values
// on screen.
void CNavigateLineDlg::OnUpdate(UINT hint, LPARAM data)
{
    if (!GetSafeHwnd())
        return;
    if (hint == 12)
    {
        CLogFix fix;
        if (!ReadLogFix(data, fix) || !fix.valid)
            return;
        CGeoPosition at = CGeoPosition::FromGeographic(fix.longitude, fix.latitude, fix.altitude);
        const CPoint2D xy(at.GetX(), at.GetY());
        m_strNumber.Empty();
        // All three targets are worked out whichever is chosen, because the line display needs the
        // end bearing, the line bearing and the station distance together.
        double dL = 0, bL = 0, dS = 0, bS = 0, dE = 0, bE = 0;
        int n = 0;
        m_Line.GetLineDistanceBearing(at, dL, bL);
        m_Line.GetStationDistanceBearing(at, dS, bS, n);
        m_Line.GetEndDistanceBearing(at, dE, bE);
        if (m_nTarget == 0)
        {
            m_dDistance = dL;
            m_dBearing = bL;
        }
        else if (m_nTarget == 1)
        {
            m_dDistance = dS;
            m_dBearing = bS;
            m_strNumber.Format(L"%d", n);
        }
        else
        {
            m_dDistance = dE;
            m_dBearing = bE;
        }
        m_strStatus = LoggingApp().FormatGpsQuality(data);
        m_Display.Update(xy, fix.speed, fix.course, bE, bL, dS, n, m_Line.GetStationPoint(n));
        UpdateData(FALSE);
    }
    else if (hint == 14)
    {
        m_strStatus.Empty();
        UpdateData(FALSE);
    }
}

// ---------------------------------------------------------------------------------------------
// Navigate Route

std::function<std::time_t()> CNavigateRouteDlg::s_Clock;

BEGIN_MESSAGE_MAP(CNavigateRouteDlg, CNavLineDialogBase)
ON_CBN_SELCHANGE(IDC_NAVD_TARGET, &CNavigateRouteDlg::OnSelChangeTarget)
ON_CBN_SELCHANGE(IDC_NAVD_ZOOM_TARGET, &CNavigateRouteDlg::OnZoom)
ON_BN_CLICKED(IDC_NAVD_ZOOM, &CNavigateRouteDlg::OnZoom)
ON_BN_CLICKED(IDC_NAVD_NEXT, &CNavigateRouteDlg::OnNextNode)
ON_BN_CLICKED(IDC_NAVD_PREV, &CNavigateRouteDlg::OnPrevNode)
ON_BN_CLICKED(IDC_NAVD_NEAR, &CNavigateRouteDlg::OnNearestNode)
END_MESSAGE_MAP()

CNavigateRouteDlg::CNavigateRouteDlg(CWnd* parent)
    : CNavLineDialogBase(IDD_NAVIGATE_ROUTE, IDC_NAVD_NODE, parent)
{
}

// Keeps a pointer and not a copy, so the route must outlive its use here. Zeroing the time of the
// last choice lets the first fix pick a segment at once instead of waiting out the interval.
void CNavigateRouteDlg::SetRoute(CNavRoute& route)
{
    m_pRoute = &route;
    m_Display.SetLabels(LoggingString(IDS_NAV_NODE), LoggingString(IDS_NAV_RT), LoggingString(IDS_NAV_NODE));
    m_Map.SetNavRoute(&route);
    m_LastChoice = 0;
    m_nNode = 0;
    m_bAutoNode = false;
    m_bHasPosition = false;
}

BOOL CNavigateRouteDlg::OnInitDialog()
{
    InitNavigation({IDS_NAV_ROUTE, IDS_NAV_NODE}, 1);
    m_nTarget = 1;
    return TRUE;
}

void CNavigateRouteDlg::OnSelChangeTarget()
{
    m_nTarget = m_Target.GetCurSel();
}

void CNavigateRouteDlg::OnZoom()
{
    if (m_Zoom.GetCurSel() == 0)
        m_Map.ZoomToRoute();
    else if (m_Zoom.GetCurSel() == 1)
        m_Map.ZoomToRouteLeg();
}

// Steps forward and wraps: with four nodes, 2 goes to 3 and 3 goes to 0. Automatic choice is
// switched off first, or the forced update would replace the node with the nearest one. Without a
// position the new number is kept and shown with the next valid fix.
void CNavigateRouteDlg::OnNextNode()
{
    const int last = m_pRoute ? m_pRoute->GetNodeCount() - 1 : 0;
    m_nNode = m_nNode < last ? m_nNode + 1 : 0;
    m_bAutoNode = false;
    UpdateNavigation(true);
}

// The mirror of OnNextNode: with four nodes, 0 wraps to 3.
void CNavigateRouteDlg::OnPrevNode()
{
    const int last = m_pRoute ? m_pRoute->GetNodeCount() - 1 : 0;
    m_nNode = m_nNode >= 1 ? m_nNode - 1 : last;
    m_bAutoNode = false;
    UpdateNavigation(true);
}

// Stays in force for later fixes until Next or Previous is tapped.
void CNavigateRouteDlg::OnNearestNode()
{
    m_bAutoNode = true;
    UpdateNavigation(true);
}

void CNavigateRouteDlg::OnUpdate(UINT hint, LPARAM data)
{
    if (!GetSafeHwnd())
        return;
    if (hint == 12)
    {
        CLogFix fix;
        if (!ReadLogFix(data, fix) || !fix.valid)
            return;
        m_dSpeed = fix.speed;
        m_dCourse = fix.course;
        CGeoPosition at = CGeoPosition::FromGeographic(fix.longitude, fix.latitude, fix.altitude);
        m_Position = CPoint2D(at.GetX(), at.GetY());
        m_bHasPosition = true;
        m_strStatus = LoggingApp().FormatGpsQuality(data);
        UpdateNavigation(false);
    }
    else if (hint == 14)
    {
        m_strStatus.Empty();
        // Makes UpdateNavigation return early, so the node buttons don't calculate from an old
        // position.
        m_bHasPosition = false;
        UpdateData(FALSE);
    }
}

void CNavigateRouteDlg::UpdateNavigation(bool forced)
{
    if (!m_bHasPosition || !m_pRoute)
        return;
    const std::time_t now = s_Clock ? s_Clock() : std::time(nullptr);
    // Example: after a choice at second 100, a fix at 105 keeps node and segment, and one at 110
    // chooses again. A forced call also restarts the interval.
    if (now - m_LastChoice >= 10 || forced)
    {
        m_LastChoice = now;
        // A node picked by hand stays, while the segment below follows the position in both modes.
        if (m_bAutoNode)
            m_pRoute->FindNearestNode(m_Position, m_nNode);
        m_pRoute->GetNearestSegment(m_Position, m_nSegment);
    }
    // The number belongs to the node target only, so it stays blank when the route is the target.
    m_strNumber.Empty();
    double dN = 0, bN = 0, dR = 0, bR = 0;
    CPoint2D node, onRoute;
    m_pRoute->GetNodeDistanceBearing(m_nNode, m_Position, dN, bN, node);
    m_pRoute->GetSegmentDistanceBearing(m_nSegment, m_Position, dR, bR, onRoute);
    if (m_nTarget == 0)
    {
        m_dDistance = dR;
        m_dBearing = bR;
    }
    else
    {
        m_dDistance = dN;
        m_dBearing = bN;
        m_strNumber.Format(L"%d", m_nNode);
    }
    // Map and display receive both the node and the route values, whichever target fills the text
    // fields.
    m_Map.SetNavLegPositions(node, onRoute);
    m_Display.Update(m_Position, m_dSpeed, m_dCourse, bN, bR, dN, m_nNode, node);
    if (GetSafeHwnd())
        UpdateData(FALSE);
}
