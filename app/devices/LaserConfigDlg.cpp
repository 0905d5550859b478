/*
 * Edits the laser offset settings in a dialog with an instrument height and two tab pages, both
 * made from one page class whose flag picks the GPS or the laser group of settings. Each page
 * copies its group into plain members when constructed, exchanges them with radio buttons while
 * its window exists, and writes them back only through Save. The dialog's OnOK drives both saves
 * and then stores the height, so edits stay in the members until then. Both pages and the dialog
 * hold the same settings object by reference, so it must outlive them.
 */
#include "devices/LaserConfigDlg.h"
#include "devices/DeviceText.h"

#include "foundation/UnitsDDX.h"
#include "res/DevicesRes.h"

#include "ui/DDX.h"

BEGIN_MESSAGE_MAP(CLaserMethodPageBase, CTabPageDlg)
ON_BN_CLICKED(IDC_LASER_RANGE_TRIANGULATION, &CLaserMethodPageBase::OnMethodClicked)
ON_BN_CLICKED(IDC_LASER_HORIZONTAL_ANGLE, &CLaserMethodPageBase::OnMethodClicked)
ON_BN_CLICKED(IDC_LASER_AZIMUTH, &CLaserMethodPageBase::OnMethodClicked)
END_MESSAGE_MAP()

CLaserMethodPageBase::CLaserMethodPageBase(UINT id, bool gpsPage, CLaserSettings& settings)
    : CTabPageDlg(id, nullptr), m_gpsPage(gpsPage), m_settings(settings)
{
    // The laser group has no use-offsets choice, so m_Use keeps its default 0 on that page and is
    // neither exchanged nor saved there.
    if (gpsPage)
    {
        m_Use = settings.m_OffsetUse;
        m_Method = settings.m_MethodGps;
        m_Azimuth = settings.m_AzimuthGps;
        m_Reference = settings.m_RefGps;
    }
    else
    {
        m_Method = settings.m_MethodLsr;
        m_Azimuth = settings.m_AzimuthLsr;
        m_Reference = settings.m_RefLsr;
    }
}

void CLaserMethodPageBase::DoDataExchange(CDataExchange* pDX)
{
    CTabPageDlg::DoDataExchange(pDX);
    if (m_gpsPage)
        DDX_Radio(pDX, IDC_LASER_USE_OFFSETS, m_Use);
    DDX_Radio(pDX, IDC_LASER_RANGE_TRIANGULATION, m_Method);
    DDX_Radio(pDX, IDC_LASER_AZ_AUTO, m_Azimuth);
    DDX_Radio(pDX, IDC_LASER_REF_LAST, m_Reference);
}

BOOL CLaserMethodPageBase::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    // Each page offers only the choices its logging mode can use.
    const int hidden[] = {m_gpsPage ? IDC_LASER_HORIZONTAL_ANGLE : IDC_LASER_REF_GPS,
                          m_gpsPage ? IDC_LASER_REF_MAP : 0};
    // The 0 fills the second slot on the laser page and is skipped. Hiding a button leaves it in
    // its radio group, so the indexes of the buttons after it do not shift.
    for (int id : hidden)
        if (CWnd* item = id ? GetDlgItem(id) : nullptr)
        {
            item->ShowWindow(SW_HIDE);
            item->EnableWindow(FALSE);
        }
    if (m_gpsPage)
    {
        SetDlgItemText(IDC_LASER_USE_OFFSETS, Str(33530));
        SetDlgItemText(IDC_LASER_NO_OFFSETS, Str(33531));
    }
    ApplyEnabling();
    UpdateData(FALSE);
    return TRUE;
}

void CLaserMethodPageBase::ApplyEnabling()
{
    const int third = m_gpsPage ? IDC_LASER_AZ_WALK : IDC_LASER_AZ_CONTINUOUS;
    // The azimuth source can be chosen only with method index 2, the third button of its group;
    // with 0 or 1 these three are greyed but keep their selection.
    for (int id : {IDC_LASER_AZ_AUTO, IDC_LASER_AZ_MANUAL, third})
        if (CWnd* item = GetDlgItem(id))
            item->EnableWindow(m_Method == 2);
    if (CWnd* last = GetDlgItem(IDC_LASER_REF_LAST))
        last->EnableWindow(m_Method != 0);
}

void CLaserMethodPageBase::OnMethodClicked()
{
    // Reading first brings the clicked method into m_Method and keeps the other groups' current
    // choices, which the final UpdateData would otherwise overwrite with old values.
    if (!UpdateData(TRUE))
        return;
    m_Reference = CLaserSettings::ReferenceForMethod(m_Method, m_Reference, m_gpsPage);
    ApplyEnabling();
    UpdateData(FALSE);
}

bool CLaserMethodPageBase::Save()
{
    // A page whose window does not exist has nothing to read, so the values loaded by the
    // constructor are stored again unchanged.
    if (GetSafeHwnd() && !UpdateData(TRUE))
        return false;
    if (m_gpsPage)
        m_settings.SaveGpsGroup(m_Use, m_Method, m_Azimuth, m_Reference);
    else
        m_settings.SaveLaserGroup(m_Method, m_Azimuth, m_Reference);
    return true;
}

CLaserConfigDlg::CLaserConfigDlg(CLaserSettings& settings, int logWith, CWnd* parent)
    : CStackDialog(IDD_LASER_CONFIG, parent), m_GpsPage(IDD_LASER_GPS_OFFSET_PAGE, true, settings),
      m_MethodPage(IDD_LASER_METHOD_PAGE, false, settings), m_Height(settings.m_InstrumentHeight),
      m_settings(settings), m_logWith(logWith)
{
    RegisterDevicesResources();
}

void CLaserConfigDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LASER_CONFIG_TABS, m_Tab);
    DDX_Control(pDX, IDC_LASER_HEIGHT_UNITS, m_HeightUnits);
    DDX_NonNegativeDistance(pDX, IDC_LASER_HEIGHT, m_Height);
}

BOOL CLaserConfigDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    SetWindowText(Str(33527));
    UpdateData(FALSE);
    m_Tab.AddPage(Str(33528), &m_GpsPage, IDD_LASER_GPS_OFFSET_PAGE);
    m_Tab.AddPage(Str(33529), &m_MethodPage, IDD_LASER_METHOD_PAGE);
    m_Tab.SelectPage(0);
    // Pages are numbered in the order they were added, so 1 is the laser page.
    if (m_logWith == 2)
        m_Tab.SelectPage(1);
    return TRUE;
}

void CLaserConfigDlg::OnOK()
{
    // When the height cannot be read, the dialog stays open and nothing has been stored yet.
    if (!UpdateData(TRUE))
        return;
    m_GpsPage.Save();
    m_MethodPage.Save();
    m_settings.SaveHeight(m_Height);
    EndDialog(IDOK);
}
