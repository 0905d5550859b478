/*
 * Guides the user to a single point and supplies the helper that puts a map control in a dialog.
 * The target is set before the window opens, because the title is built from its name; each valid
 * fix then gives a new distance and bearing to it.
 */
#include "logging/CNavigateToPointDlg.h"

#include "logging/LogFix.h"
#include "logging/LoggingApp.h"

#include "foundation/UnitsDDX.h"

#include "res/NavigationRes.h"

#include "ui/DDX.h"

// The hidden frame control only marks the place: its screen rectangle is converted to the dialog's
// client coordinates and the map is created there, with the frame's id plus 1000. If the frame is
// absent, no map window is created.
void CreateMapOverFrame(CMapControl& map, CWnd* dialog, UINT frameId)
{
    CWnd* frame = dialog->GetDlgItem(frameId);
    if (!frame)
        return;
    CRect rect;
    frame->GetWindowRect(&rect);
    dialog->ScreenToClient(&rect);
    frame->ShowWindow(SW_HIDE);
    map.m_bShowMenuButton = true;
    map.Create(WS_CHILD | WS_VISIBLE, rect, dialog, frameId + 1000);
}

BEGIN_MESSAGE_MAP(CNavigateToPointDlg, CStackDialog)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CNavigateToPointDlg::CNavigateToPointDlg(CWnd* parent) : CStackDialog(IDD_NAVIGATE_TO_POINT, parent)
{
    RegisterNavigationResources();
    SetCloseOnly();
    m_Map.m_bShowMenuButton = true;
}

void CNavigateToPointDlg::SetTarget(const CGeoPosition& target)
{
    m_Target = target;
    m_Display.SetTarget(target);
    m_Map.SetNavTarget(target);
}

void CNavigateToPointDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_NAVD_DISPLAY, m_Display);
    DDX_Angle(pDX, IDC_NAVD_BEARING, m_dBearing);
    DDX_Distance(pDX, IDC_NAVD_DISTANCE, m_dDistance);
    DDX_Control(pDX, IDC_NAVD_ANGLE_UNIT, m_AngleUnit);
    DDX_Text(pDX, IDC_NAVD_STATUS, m_strStatus);
}

BOOL CNavigateToPointDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    CreateMapOverFrame(m_Map, this, IDC_NAVD_MAP);
    // Applied only when a box was supplied, and after the map window has been created.
    if (m_bMapBox)
        m_Map.SetExtents(m_MapBox);
    SetWindowText(LoggingString(IDS_NAV_TO) + m_Target.GetSourceName());
    LoggingApp().SetIdleAllowed(false);
    UpdateData(FALSE);
    return TRUE;
}

void CNavigateToPointDlg::OnDestroy()
{
    CStackDialog::OnDestroy();
    LoggingApp().SetIdleAllowed(true);
}

void CNavigateToPointDlg::OnUpdate(UINT hint, LPARAM data)
{
    // A broadcast can arrive while there is no window, and UpdateData needs one.
    if (!GetSafeHwnd())
        return;
    if (hint == 12)
    {
        CLogFix fix;
        if (!ReadLogFix(data, fix) || !fix.valid)
            return;
        CGeoPosition at = CGeoPosition::FromGeographic(fix.longitude, fix.latitude, fix.altitude);
        // Receives the height difference, which is not shown.
        double dz = 0.0;
        CGeoPosition::GetDistanceAndBearing(at, m_Target, m_dDistance, dz, m_dBearing);
        m_strStatus.Empty();
        m_strStatus = LoggingApp().FormatGpsQuality(data);
        UpdateData(FALSE);
    }
    else if (hint == 14)
    {
        m_strStatus.Empty();
        UpdateData(FALSE);
    }
}
