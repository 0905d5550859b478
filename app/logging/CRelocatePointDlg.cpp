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
}

void CRelocatePointDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    if (!m_Averager.GetSafeHwnd())
    {
        DDX_Control(pDX, IDC_RELOCATE_MAP, m_Averager);
        m_Averager.ResetAverage(true);
        m_Averager.StartAveraging(true);
    }
}

void CRelocatePointDlg::OnOK()
{
    if (!m_Averager.ConfirmQuality())
        return;
    // The averaged values: longitude, latitude, altitude first.
    const double* avg = m_Averager.m_result;
    LoggingApp().RelocatePoint(m_pPoint, avg[1], avg[0], avg[2], m_Averager.m_dLastEpochTime,
                               m_Averager.GetStdDev(), m_Averager.m_nResultQuality);
    m_Averager.StartAveraging(false);
    EndDialog(IDOK);
}

CRelocatePointManualDlg::CRelocatePointManualDlg(CWnd* parent) : CStackDialog(IDD_RELOCATE_POINT_MANUAL, parent)
{
    RegisterLoggingResources();
}

void CRelocatePointManualDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    // Each caption names the value beneath it, in either coordinate display.
    DDX_Control(pDX, IDC_RELOCATE_LAT_CAPTION, m_NorthCaption);
    DDX_Control(pDX, IDC_RELOCATE_LON_CAPTION, m_EastCaption);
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
