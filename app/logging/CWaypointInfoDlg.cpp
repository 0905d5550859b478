/*
 * Shows one waypoint read-only. The constructor copies the texts and coordinates into members,
 * OnInitDialog adds the visited text, and DoDataExchange sends them to the controls, formatting
 * the position only on the way out.
 */
#include "logging/CWaypointInfoDlg.h"

#include "logging/CPointTextFile.h"

#include "foundation/CGeoPosition.h"
#include "foundation/UnitsDDX.h"
#include "res/LoggingRes.h"
#include "ui/DDX.h"
#include "ui/WinApp.h"

CWaypointInfoDlg::CWaypointInfoDlg(const CWaypoint* waypoint, CWnd* parent)
    : CStackDialog(IDD_WAYPOINT_INFO, parent), m_pWaypoint(waypoint)
{
    // Registered before DoModal, which needs the dialog template to create the window.
    RegisterLoggingResources();
    // Without a waypoint the texts stay empty and the coordinates zero.
    if (waypoint)
    {
        m_strComment = waypoint->m_strDescription;
        m_dHeight = waypoint->m_dHeight;
        m_dLatitude = waypoint->m_dLatitude;
        m_dLongitude = waypoint->m_dLongitude;
        m_strName = waypoint->m_strName;
    }
}

BOOL CWaypointInfoDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    // The visited flag is read through the pointer, not from a copy, so the waypoint must still
    // exist when the dialog opens.
    if (m_pWaypoint && m_pWaypoint->m_bVisited)
        m_strVisited.LoadString(IDS_WAYPOINT_VISITED);
    else
        m_strVisited.Empty();
    // The visited text is set after the base initialisation, so this exchange is what brings it to
    // its control.
    UpdateData(FALSE);
    return TRUE;
}

void CWaypointInfoDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_EASTING_CAPTION, m_EastCaption);
    DDX_Control(pDX, IDC_NORTHING_CAPTION, m_NorthCaption);
    DDX_Text(pDX, IDC_INFO_NAME, m_strName);
    DDX_Text(pDX, IDC_WPINFO_COMMENT, m_strComment);
    DDX_Text(pDX, IDC_WPINFO_VISITED, m_strVisited);
    // Display only: the position goes out through the coordinate display of the current mode.
    if (pDX->m_bSaveAndValidate)
        return;
    // FromGeographic takes longitude before latitude, both in radians.
    CGeoPosition position = CGeoPosition::FromGeographic(m_dLongitude, m_dLatitude, m_dHeight);
    DDX_NorthingOrLatitude(pDX, IDC_POS_LATITUDE, position);
    DDX_EastingOrLongitude(pDX, IDC_POS_LONGITUDE, position);
    DDX_Height(pDX, IDC_POS_HEIGHT, position);
}

void ShowWaypointInfo(const CWaypoint* waypoint, CWnd* parent)
{
    if (!waypoint)
        return;
    CWaypointInfoDlg dialog(waypoint, parent);
    dialog.DoModal();
}

void ShowWaypointInfoAt(const CGeoPosition& position)
{
    ShowWaypointInfo(position.m_pWaypoint, AfxGetMainWnd());
}
