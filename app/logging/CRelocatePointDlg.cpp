#include "logging/CRelocatePointDlg.h"

#include "logging/LoggingApp.h"

#include "foundation/CGeoPosition.h"
#include "foundation/UnitsDDX.h"
#include "foundation/MessageDialogs.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfPointRecord.h"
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

namespace
{
// A resident script's handler (of a GPS fix or a timer) may delete the point while the dialog is
// open: then nothing is relocated, and the worker is told.
bool SayIfGone(CDialog& dialog, const CUdfPointRecord* point)
{
    if (!point || !point->IsDeleted())
        return false;
    ShowMessage(LoggingString(IDS_POINT_GONE));
    dialog.EndDialog(IDCANCEL);
    return true;
}
} // namespace

void CRelocatePointDlg::OnOK()
{
    if (!m_Averager.ConfirmQuality() || SayIfGone(*this, m_pPoint))
        return;
    // The averaged values: longitude, latitude, altitude first.
    const double* avg = m_Averager.m_result;
    // A failed write is said by the relocation, and the dialog closes all the same.
    [[maybe_unused]] const bool relocated =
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
    if (SayIfGone(*this, m_pPoint))
        return;
    // A failed write is said by the relocation, and the dialog closes all the same.
    [[maybe_unused]] const bool relocated = LoggingApp().RelocatePoint(
        m_pPoint, m_dLat, m_dLon, m_pPoint ? m_pPoint->m_dHeight : 0.0, 0.0, 0.0, UDF_SIGNAL_MANUAL);
    EndDialog(IDOK);
}
