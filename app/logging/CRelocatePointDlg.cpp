#include "logging/CRelocatePointDlg.h"

#include "logging/LoggingApp.h"

#include "foundation/CGeoPosition.h"
#include "foundation/UnitsDDX.h"
#include "project/COrvaFieldDoc.h"
#include "res/LoggingRes.h"

#include "ui/DDX.h"

CRelocatePointDlg::CRelocatePointDlg(CWnd* parent) : CStackDialog(IDD_RELOCATE_POINT, parent)
{
    RegisterLoggingResources();
    m_pOwnerWnd = this;
}

BOOL CRelocatePointDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_Averager.ResetAverage();
    m_Averager.StartAveraging(true);
    return TRUE;
}

void CRelocatePointDlg::OnUpdate(UINT hint, LPARAM data)
{
    if (!GetSafeHwnd())
        return;
    if (hint == HINT_GPS_DATA)
    {
        CLogFix fix;
        if (ReadLogFix(data, fix))
            m_Averager.OnGpsUpdate(fix);
        CString text;
        text.Format(LoggingString(IDS_PTS_FORMAT), m_Averager.m_nEpochs);
        SetDlgItemText(IDC_POS_COUNT, text);
    }
    else if (hint == HINT_GPS_LOST)
        m_Averager.OnGpsLost();
}

void CRelocatePointDlg::OnOK()
{
    if (!m_Averager.ConfirmQuality())
        return;
    LoggingApp().RelocatePoint(m_pPoint, m_Averager.m_dLatitude, m_Averager.m_dLongitude, m_Averager.m_dAltitude,
                               m_Averager.m_dLastTime, m_Averager.GetStdDev(), m_Averager.m_nQuality);
    EndDialog(IDOK);
}

CRelocatePointManualDlg::CRelocatePointManualDlg(CWnd* parent) : CStackDialog(IDD_RELOCATE_POINT_MANUAL, parent)
{
    RegisterLoggingResources();
}

void CRelocatePointManualDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_NORTHING_CAPTION, m_NorthCaption);
    DDX_Control(pDX, IDC_EASTING_CAPTION, m_EastCaption);
    if (!pDX->m_bSaveAndValidate)
    {
        CGeoPosition position = CGeoPosition::FromGeographic(m_dLon, m_dLat, 0.0);
        DDX_EastingOrLongitude(pDX, IDC_POS_LONGITUDE, position);
        DDX_NorthingOrLatitude(pDX, IDC_POS_LATITUDE, position);
    }
}

BOOL CRelocatePointManualDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    UpdateData(FALSE);
    return TRUE;
}

void CRelocatePointManualDlg::OnOK()
{
    LoggingApp().RelocatePoint(m_pPoint, m_dLat, m_dLon, m_pPoint ? m_pPoint->m_dHeight : 0.0, 0.0, 0.0,
                               UDF_SIGNAL_MANUAL);
    EndDialog(IDOK);
}
