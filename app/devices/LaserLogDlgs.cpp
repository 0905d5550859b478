/*
 * Runs the laser dialogs that can log points straight from shots, and the one that sets the
 * backsight for horizontal angles. A shot arrives in OnLaserShot, which fills the fields and,
 * where it logs, passes a CLaserInputResult to LogOnePoint. That places and logs the point and
 * prepares the controller's next feature, so another shot can follow without leaving the dialog.
 * The file-scope values carry heights, the sight choice and the backsight angle from one opening
 * to the next. Horizontal angles depend on that backsight angle, so its dialog opens first unless
 * the reference is reused.
 */
#include "devices/LaserLogDlgs.h"
#include "devices/DeviceText.h"

#include "foundation/MessageDialogs.h"
#include "foundation/UnitsDDX.h"
#include "res/DevicesRes.h"

#include "ui/DDX.h"
#include "ui/MessageBox.h"

#include <cmath>

namespace
{
// With this starting value a horizontal angle equals the azimuth of the shot, because the pi/2
// subtracted and the pi/2 added cancel out.
double g_backsightAngle = 1.5707963267948966;
// Read when the continuous dialog is constructed and written back when it closes, together with
// the sight choice below.
double g_continuousTargetHeight = 0;
int g_continuousBacksight = 0;
// Written just before a shot is logged and by Log, so a height typed before a plain cancel is not
// remembered.
double g_angleTargetHeight = 0;

// Places the measurement by the method, logs it into the controller's feature and prepares the
// feature of the next point. The point record, or null when nothing was logged.
void* LogOnePoint(CLaserMeasurement& controller, CLaserDialogServices& services, int method,
                  const CLaserInputResult& input)
{
    LaserPoint position;
    // A failed placement returns before anything is logged or prepared. Callers get the same null
    // as for a failed log and cannot tell the two apart.
    if (!controller.Place(method, input, position))
        return nullptr;
    void* point = services.LogPoint(controller.GetFeature(), position, controller.GetPointName());
    if (!point)
        return nullptr;
    CLaserMeasurementServices& app = controller.Services();
    // The dialogs' own flag, not the operation's reuse as a whole: a Log Another run's reuse ends
    // with that run and must not stay behind in the dialogs' flag.
    const bool former = services.SetReuseReference(true);
    // Only mode 0 is changed. Other modes stay as they are, including 2, which the continuous
    // dialog's OnCancel tests before it deletes the feature. The switch comes before
    // PrepareFeature so that the next feature is prepared under the new mode.
    if (app.GetLogTargetMode() == 0)
        services.SetLogTargetMode(1);
    controller.PrepareFeature();
    // Restored only after PrepareFeature, which has to run with the flag on.
    services.SetReuseReference(former);
    return point;
}

// Delete Last of the two logging dialogs: true when the point was marked deleted.
bool DeleteLastPoint(CLaserDialogServices& services, void*& last)
{
    if (!last)
        return false;
    if (ShowMessage(Str(IDS_LASER_DELETE_LAST), MB_YESNOCANCEL | MB_ICONEXCLAMATION) != IDYES)
        return false;
    services.DeletePoint(last);
    // Only the latest point is remembered, so clearing the caller's pointer means a second Delete
    // Last does nothing until another point is logged. It also lets UpdateButtons disable the
    // button.
    last = nullptr;
    return true;
}
} // namespace

std::unique_ptr<CLaserRefMap> CreateMapInPlaceholder(CWnd* dialog, UINT placeholderId,
                                                     CLaserMeasurement& controller,
                                                     CLaserDialogServices& services)
{
    CWnd* placeholder = dialog->GetDlgItem(static_cast<int>(placeholderId));
    if (!placeholder)
        return nullptr;
    RECT rect{};
    placeholder->GetWindowRect(&rect);
    // GetWindowRect gives screen coordinates, while a child window is placed in client
    // coordinates. With the client origin at screen (100, 200), a placeholder at (130, 260)
    // becomes (30, 60).
    dialog->ScreenToClient(&rect);
    std::unique_ptr<CLaserRefMap> map = services.CreateRefMap(controller);
    // Tested before the placeholder is destroyed, so the template's control stays when the
    // services supply no map.
    if (!map)
        return nullptr;
    // The map is created with the placeholder's id, so the old control goes first and two children
    // never share that id.
    placeholder->DestroyWindow();
    if (!map->Create(dialog, rect, placeholderId))
        return nullptr;
    return map;
}

// Continuous auto azimuth.

BEGIN_MESSAGE_MAP(CLaserAutoAzimuthContDlg, CLaserInputDlg)
ON_BN_CLICKED(IDC_LI_DELETE_LAST_CONT, &CLaserAutoAzimuthContDlg::OnDeleteLast)
ON_BN_CLICKED(IDC_LI_CANCEL_CONT, &CLaserAutoAzimuthContDlg::OnCancel)
END_MESSAGE_MAP()

CLaserAutoAzimuthContDlg::CLaserAutoAzimuthContDlg(CLaserMeasurement& controller,
                                                   CLaserDialogServices& services, CWnd* parent)
    : CLaserInputDlg(IDD_LASER_AUTO_CONTINUOUS, controller, services, parent),
      m_TargetHeight(g_continuousTargetHeight), m_Backsight(g_continuousBacksight)
{
}

void CLaserAutoAzimuthContDlg::DoDataExchange(CDataExchange* pDX)
{
    CLaserInputDlg::DoDataExchange(pDX);
    DDX_Distance(pDX, IDC_LI_TARGET_HEIGHT, m_TargetHeight);
    // The radio group starts at the foresight button, so 0 means foresight and 1 backsight,
    // matching what OnCancel stores.
    DDX_Radio(pDX, IDC_LI_FORESIGHT, m_Backsight);
    DDX_NonNegativeDistance(pDX, IDC_LI_HORIZONTAL, m_Horizontal);
    DDX_Distance(pDX, IDC_LI_VERTICAL, m_Vertical);
    DDX_Angle(pDX, IDC_LI_AZIMUTH, m_Azimuth);
}

BOOL CLaserAutoAzimuthContDlg::OnInitDialog()
{
    CLaserInputDlg::OnInitDialog();
    AttachCaptions({IDC_LI_UNIT3}, 0);
    m_Map = CreateMapInPlaceholder(this, IDC_LI_MAP, m_controller, m_services);
    UpdateButtons();
    return TRUE;
}

void CLaserAutoAzimuthContDlg::UpdateButtons()
{
    if (CWnd* del = GetDlgItem(IDC_LI_DELETE_LAST_CONT))
        del->EnableWindow(m_LastPoint != nullptr);
}

void CLaserAutoAzimuthContDlg::ShowShot(const CLaserShot& shot)
{
    double horizontal = 0, vertical = 0;
    ShotDistances(shot, horizontal, vertical);
    double azimuth = shot.m_AzimuthValid ? shot.m_Azimuth : m_Azimuth;
    ShowDistance(IDC_LI_VERTICAL, vertical);
    ShowDistance(IDC_LI_HORIZONTAL, horizontal);
    ShowAngle(IDC_LI_AZIMUTH, azimuth);
}

void CLaserAutoAzimuthContDlg::OnLaserShot(const CLaserShot& shot)
{
    // The shot's values are shown even when a typed field holds an invalid value.
    double horizontal = 0, vertical = 0;
    // Worked out into locals because UpdateData(TRUE) below overwrites the members with what the
    // controls still show from before this shot.
    ShotDistances(shot, horizontal, vertical);
    double azimuth = shot.m_AzimuthValid ? shot.m_Azimuth : m_Azimuth;
    if (!UpdateData(TRUE))
    {
        ShowShot(shot);
        return;
    }
    // Only the target height and the sight choice are kept from the exchange; the measured values
    // replace what was read for the other fields.
    m_Vertical = vertical;
    m_Horizontal = horizontal;
    m_Azimuth = azimuth;
    UpdateData(FALSE);
    CLaserInputResult input;
    input.m_HorizontalDistance = m_Horizontal;
    input.m_VerticalDistance = m_Vertical;
    input.m_Angle = m_Azimuth;
    input.m_TargetHeight = m_TargetHeight;
    input.m_Backsight = m_Backsight;
    m_LastPoint = LogOnePoint(m_controller, m_services, 2, input);
    if (!m_LastPoint)
    {
        ShowMessage(Str(IDS_LASER_LOG_ERROR), MB_OK | MB_ICONEXCLAMATION);
        // Leaves by the same path as the Cancel button, so the unused feature is removed and the
        // typed settings are remembered.
        OnCancel();
        return;
    }
    if (m_Map)
        m_Map->Refresh();
    UpdateButtons();
}

void CLaserAutoAzimuthContDlg::OnDeleteLast()
{
    if (DeleteLastPoint(m_services, m_LastPoint))
    {
        UpdateButtons();
        if (m_Map)
            m_Map->Refresh();
    }
}

void CLaserAutoAzimuthContDlg::OnCancel()
{
    // Leaving is the normal end of continuous logging: the feature prepared for the next shot
    // holds no point and goes, unless points are being added to a feature in progress.
    CLaserMeasurementServices& app = m_controller.Services();
    if (app.GetLogTargetMode() != 2 && m_controller.GetFeature())
    {
        app.DeleteFeature(m_controller.GetFeature());
        // The controller must not go on holding a feature that has just been deleted.
        m_controller.ForgetFeature();
    }
    // Exchanges the height alone instead of calling UpdateData, so an invalid value in another
    // field cannot get in the way of leaving.
    CDataExchange dx(this, TRUE);
    try
    {
        DDX_Distance(&dx, IDC_LI_TARGET_HEIGHT, m_TargetHeight);
    }
    catch (CException* e)
    {
        // A height that is no distance keeps the one remembered; the exchange's failure is ours
        // to free.
        e->Delete();
    }
    g_continuousTargetHeight = m_TargetHeight;
    g_continuousBacksight = IsDlgButtonChecked(IDC_LI_BACKSIGHT) ? 1 : 0;
    EndDialog(IDCANCEL);
}

void RunLaserContinuousDialog(CLaserMeasurement& controller, CLaserDialogServices& services, CWnd* parent)
{
    CLaserAutoAzimuthContDlg dialog(controller, services, parent);
    dialog.DoModal();
}

// Horizontal Angle.

BEGIN_MESSAGE_MAP(CLaserHorizontalAngleDlg, CLaserInputDlg)
ON_BN_CLICKED(IDC_LI_LOG, &CLaserHorizontalAngleDlg::OnLog)
ON_BN_CLICKED(IDC_LI_BACKSIGHT, &CLaserHorizontalAngleDlg::OnSetBacksight)
ON_BN_CLICKED(IDC_LI_AUTO_MULTIPLE, &CLaserHorizontalAngleDlg::UpdateButtons)
ON_BN_CLICKED(IDC_LI_DELETE_LAST, &CLaserHorizontalAngleDlg::OnDeleteLast)
END_MESSAGE_MAP()

CLaserHorizontalAngleDlg::CLaserHorizontalAngleDlg(CLaserMeasurement& controller,
                                                   CLaserDialogServices& services, CWnd* parent)
    : CLaserInputDlg(IDD_LASER_HORIZONTAL_ANGLE, controller, services, parent),
      m_TargetHeight(g_angleTargetHeight)
{
}

void CLaserHorizontalAngleDlg::DoDataExchange(CDataExchange* pDX)
{
    CLaserInputDlg::DoDataExchange(pDX);
    DDX_NonNegativeDistance(pDX, IDC_LI_HORIZONTAL, m_Horizontal);
    DDX_Distance(pDX, IDC_LI_VERTICAL, m_Vertical);
    DDX_Angle(pDX, IDC_LI_AZIMUTH, m_Angle);
    DDX_Distance(pDX, IDC_LI_TARGET_HEIGHT, m_TargetHeight);
}

BOOL CLaserHorizontalAngleDlg::OnInitDialog()
{
    CLaserInputDlg::OnInitDialog();
    AttachCaptions({IDC_LI_UNIT1, IDC_LI_UNIT2, IDC_LI_UNIT3}, IDC_LI_ANGLE_UNIT);
    // The backsight is asked for while this dialog is still initialising, so it is settled before
    // any angle is shown. A reused reference keeps the backsight already set.
    if (!m_controller.Services().GetReuseReference())
        OnSetBacksight();
    FocusEdit(IDC_LI_HORIZONTAL);
    m_LastPoint = nullptr;
    UpdateButtons();
    // FALSE keeps the focus that FocusEdit has set; TRUE would let the dialog manager move it to
    // the default control.
    return FALSE;
}

bool CLaserHorizontalAngleDlg::AutoLogMultiple()
{
    return IsDlgButtonChecked(IDC_LI_AUTO_MULTIPLE) == BST_CHECKED;
}

void CLaserHorizontalAngleDlg::UpdateButtons()
{
    GetDlgItem(IDC_LI_DELETE_LAST)->EnableWindow(m_LastPoint != nullptr);
    // While automatic logging is ticked each shot logs itself, so handing back a single
    // measurement with Log is disabled.
    GetDlgItem(IDC_LI_LOG)->EnableWindow(!AutoLogMultiple());
}

void CLaserHorizontalAngleDlg::OnSetBacksight()
{
    // Marks the time the modal dialog runs, during which shots can still reach this dialog through
    // its message loop.
    m_InBacksightDialog = 1;
    CSetBacksightDlg dialog(m_controller, m_services, this);
    dialog.DoModal();
    m_InBacksightDialog = 0;
}

void CLaserHorizontalAngleDlg::ShowShot(const CLaserShot& shot)
{
    // The backsight dialog takes the shots while it is open.
    if (m_InBacksightDialog)
        return;
    ShotDistances(shot, m_Horizontal, m_Vertical);
    ShowDistance(IDC_LI_VERTICAL, m_Vertical);
    CDataExchange dx(this, FALSE);
    DDX_NonNegativeDistance(&dx, IDC_LI_HORIZONTAL, m_Horizontal);
    if (shot.m_AzimuthValid)
    {
        // Turns the azimuth into an angle from the backsight, with pi/2 as the zero direction. A
        // shot along the backsight gives pi/2; a backsight of 1.0 and a shot at 0.8 give about
        // 1.371.
        m_Angle = shot.m_Azimuth - CSetBacksightDlg::GetBacksightAngle() + 1.5707963267948966;
        ShowAngle(IDC_LI_AZIMUTH, m_Angle);
    }
}

void CLaserHorizontalAngleDlg::OnLaserShot(const CLaserShot& shot)
{
    // ShowShot makes the same test but returns silently, so without this one the code below could
    // still log the old field values.
    if (m_InBacksightDialog)
        return;
    // The shot must be in the controls first, because UpdateData(TRUE) then reads every field back
    // into the members that are logged. Without automatic logging the values simply wait there for
    // Log.
    ShowShot(shot);
    if (!AutoLogMultiple() || !UpdateData(TRUE))
        return;
    CLaserInputResult input;
    input.m_HorizontalDistance = m_Horizontal;
    input.m_VerticalDistance = m_Vertical;
    input.m_Angle = m_Angle;
    input.m_TargetHeight = m_TargetHeight;
    g_angleTargetHeight = m_TargetHeight;
    m_LastPoint = LogOnePoint(m_controller, m_services, 1, input);
    if (!m_LastPoint)
    {
        ShowMessage(Str(IDS_LASER_LOG_ERROR), MB_OK | MB_ICONEXCLAMATION);
        OnCancel();
        return;
    }
    UpdateButtons();
}

void CLaserHorizontalAngleDlg::OnDeleteLast()
{
    if (DeleteLastPoint(m_services, m_LastPoint))
        UpdateButtons();
}

void CLaserHorizontalAngleDlg::OnLog()
{
    // The question comes first, so answering No leaves the dialog open without validating the
    // fields.
    if (!ConfirmLogWithoutShot(m_shotReceived) || !UpdateData(TRUE))
        return;
    // Starts from a fresh record, so members not set here, such as the sight choice, keep their
    // defaults.
    m_result = CLaserInputResult{};
    m_result.m_HorizontalDistance = m_Horizontal;
    m_result.m_VerticalDistance = m_Vertical;
    m_result.m_Angle = m_Angle;
    m_result.m_TargetHeight = m_TargetHeight;
    g_angleTargetHeight = m_TargetHeight;
    EndDialog(IDOK);
}

// Set Backsight.

BEGIN_MESSAGE_MAP(CSetBacksightDlg, CLaserInputDlg)
ON_BN_CLICKED(IDC_BS_SELECT, &CSetBacksightDlg::OnSelect)
ON_BN_CLICKED(IDC_LI_LOG, &CSetBacksightDlg::OnOK)
ON_BN_CLICKED(IDC_BS_CLEAR, &CSetBacksightDlg::OnClear)
ON_BN_CLICKED(IDC_LI_CANCEL_CONT, &CSetBacksightDlg::OnCancel)
END_MESSAGE_MAP()

CSetBacksightDlg::CSetBacksightDlg(CLaserMeasurement& controller, CLaserDialogServices& services,
                                   CWnd* parent)
    : CLaserInputDlg(IDD_SET_BACKSIGHT, controller, services, parent), m_BacksightAngle(g_backsightAngle)
{
}

double CSetBacksightDlg::GetBacksightAngle()
{
    return g_backsightAngle;
}

void CSetBacksightDlg::SetBacksightAngle(double angle)
{
    g_backsightAngle = angle;
}

void CSetBacksightDlg::DoDataExchange(CDataExchange* pDX)
{
    CLaserInputDlg::DoDataExchange(pDX);
    DDX_Angle(pDX, IDC_LI_AZIMUTH, m_BacksightAngle);
    DDX_Text(pDX, IDC_BS_SELECTED, m_Selected);
}

BOOL CSetBacksightDlg::OnInitDialog()
{
    CLaserInputDlg::OnInitDialog();
    AttachCaptions({}, IDC_LI_ANGLE_UNIT);
    CLaserMeasurementServices& app = m_controller.Services();
    // The selection is edited in members only. The services' reference point 2 and the shared
    // angle change in OnOK, so cancelling leaves both as they were.
    m_PointSelected = app.IsReferencePointSet(2) ? 1 : 0;
    m_Point = app.GetReferencePoint(2);
    UpdateSelectedText();
    FocusEdit(IDC_LI_AZIMUTH);
    return FALSE;
}

void CSetBacksightDlg::UpdateSelectedText()
{
    m_Selected = Str(m_PointSelected ? IDS_LASER_YES : IDS_LASER_NO);
    UpdateData(FALSE);
}

void CSetBacksightDlg::OnLaserShot(const CLaserShot& shot)
{
    // Only the direction matters here, so a shot without an azimuth is ignored and the angle shown
    // stays.
    if (!shot.m_AzimuthValid)
        return;
    m_BacksightAngle = shot.m_Azimuth;
    ShowAngle(IDC_LI_AZIMUTH, m_BacksightAngle);
}

void CSetBacksightDlg::OnSelect()
{
    // Takes in the typed angle first, because UpdateSelectedText writes all fields back and would
    // otherwise replace it with the older member value.
    if (!UpdateData(TRUE))
        return;
    LaserPoint point;
    if (!m_controller.SelectReferencePoint(Str(IDS_LASER_SELECT_BACKSIGHT), point))
        return;
    m_Point = point;
    m_PointSelected = 1;
    UpdateSelectedText();
}

void CSetBacksightDlg::OnClear()
{
    if (!UpdateData(TRUE))
        return;
    m_PointSelected = 0;
    UpdateSelectedText();
}

void CSetBacksightDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // Horizontal Angle reads this value at each shot, so the new direction applies from its next
    // shot on.
    g_backsightAngle = m_BacksightAngle;
    CLaserMeasurementServices& app = m_controller.Services();
    if (m_PointSelected)
    {
        // The point is stored before it is flagged as set. After a Clear only the flag is reset,
        // and no coordinates are written.
        app.SetReferencePoint(2, m_Point);
        app.SetReferencePointSet(2, true);
    }
    else
        app.SetReferencePointSet(2, false);
    EndDialog(IDOK);
}

void CSetBacksightDlg::OnCancel()
{
    if (ShowMessage(Str(IDS_LASER_CANCEL_BACKSIGHT), MB_YESNO) == IDYES)
        EndDialog(IDCANCEL);
}
