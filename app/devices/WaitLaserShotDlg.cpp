/*
 * Runs a modeless prompt for a laser shot: the constructor creates the window, and cancelling sets
 * m_cancelled and destroys the window while the object lives on.
 */
#include "devices/WaitLaserShotDlg.h"

#include "res/DevicesRes.h"

CWaitLaserShotDlg::CWaitLaserShotDlg(int laserPort, CWnd* parent)
    : CDialog(IDD_WAIT_LASER_SHOT, parent), m_port(laserPort)
{
    RegisterDevicesResources();
    m_bFullScreen = FALSE;
    Create(IDD_WAIT_LASER_SHOT, parent);
}

CWaitLaserShotDlg::~CWaitLaserShotDlg()
{
    // OnCancel may have destroyed the window already.
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CWaitLaserShotDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString format;
    format.LoadString(IDS_LASER_TAKE_SHOT);
    CString text;
    text.Format(format, m_port);
    SetDlgItemText(IDC_WAIT_LASER_TEXT, text);
    return TRUE;
}

void CWaitLaserShotDlg::OnCancel()
{
    m_cancelled = true;
    DestroyWindow();
}
