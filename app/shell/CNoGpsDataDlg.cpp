/*
 * Carries two ticks between check boxes and members, rereading them on a click to switch the first
 * box.
 */
#include "shell/CNoGpsDataDlg.h"

#include "res/ShellRes.h"

#include "ui/DDX.h"

BEGIN_MESSAGE_MAP(CNoGpsDataDlg, CStackDialog)
ON_BN_CLICKED(IDC_NODATA_SESSION, &CNoGpsDataDlg::OnNotThisSession)
END_MESSAGE_MAP()

CNoGpsDataDlg::CNoGpsDataDlg() : CStackDialog(IDD_NO_GPS_DATA, nullptr)
{
    SetOkOnly();
}

void CNoGpsDataDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_NODATA_UNTIL_GAINED, m_bUntilSignalAgain);
    DDX_Check(pDX, IDC_NODATA_SESSION, m_bNotThisSession);
}

void CNoGpsDataDlg::OnNotThisSession()
{
    // Without this the member keeps its value from before the click, and the other box is switched
    // the wrong way.
    UpdateData(TRUE);
    if (CWnd* untilGained = GetDlgItem(IDC_NODATA_UNTIL_GAINED))
        untilGained->EnableWindow(!m_bNotThisSession);
}
