/*
 * Runs the modal dialogs in which the user shoots or types the laser distances and angles of one
 * point, and hands them back as a CLaserInputResult. RunLaserInputDialog picks the dialog; while
 * it is open, shots come in through the base class's OnUpdate, which passes them to the dialog's
 * OnLaserShot to fill the fields. OnLog then reads the fields back, so typed corrections count,
 * stores them in m_result and closes with IDOK. Entries worth offering again are kept in
 * file-level variables, which constructors read and OnLog writes, so a cancelled dialog changes
 * none of them.
 */
#include "devices/LaserInputDlg.h"
#include "devices/DeviceText.h"

#include "devices/LaserDialogServices.h"
#include "devices/LaserLogDlgs.h"
#include "devices/LaserSettings.h"

#include "foundation/MessageDialogs.h"
#include "foundation/UnitsDDX.h"
#include "res/DevicesRes.h"

#include "ui/DDX.h"
#include "ui/MessageBox.h"

#include <cmath>

namespace
{
// Shared by the dialogs: once cleared by the tick in ConfirmLogWithoutShot, none of them asks
// again until ResetSession.
bool g_askWhenNoShot = true;

// Manual and auto azimuth remember their target height and backsight choice separately;
// CLaserAzimuthDlg::Memory selects between the two.
CLaserAzimuthMemory g_manualMemory;
CLaserAzimuthMemory g_autoMemory;
double g_walkTargetHeight = 0;
struct
{
    double targetHeight = 0;
    int right = 0;
    int occupy = 0;
} g_triangulationMemory;
} // namespace

// Turns only the no-shot question back on; the remembered target heights and radio choices are
// left as they are.
void CLaserInputDlg::ResetSession()
{
    g_askWhenNoShot = true;
}

BEGIN_MESSAGE_MAP(CLaserInputDlg, CStackDialog)
ON_BN_CLICKED(IDC_LI_FEATURE, &CLaserInputDlg::OnFeature)
ON_BN_CLICKED(IDC_LI_REFS, &CLaserInputDlg::OnRefs)
END_MESSAGE_MAP()

CLaserInputDlg::CLaserInputDlg(UINT templateId, CLaserMeasurement& controller, CLaserDialogServices& services,
                               CWnd* parent)
    : CStackDialog(templateId, parent), m_controller(controller), m_services(services)
{
    RegisterDevicesResources();
    m_pOwnerWnd = this;
}

// Takes in a shot while the dialog is open. It can be entered again while a message box from an
// earlier shot is up, which is why a shot may have to wait. There is room for one waiting shot: a
// later one replaces it.
void CLaserInputDlg::OnUpdate(UINT hint, LPARAM data)
{
    if (hint != HINT_LASER_SHOT || !data || !GetSafeHwnd())
        return;
    // The main frame frees the shot after the hint: copy it before use.
    const CLaserShot shot = *reinterpret_cast<const CLaserShot*>(data);
    // A shot without a distance, such as a line that gave only angles, is dropped here and does
    // not count as received.
    if (!shot.m_DistanceValid)
        return;
    // Set before the busy test, so that a shot that has to wait also spares the user the no-shot
    // question in OnLog.
    m_shotReceived = 1;
    if (m_ShotBoxes.IsBusy())
    {
        // A box that an earlier shot opened is up: this shot is shown once it has been answered,
        // not taken (the user answers the box first).
        m_WaitingShot = shot;
        m_bShotWaiting = true;
        return;
    }
    m_ShotBoxes.Open([&] { OnLaserShot(shot); });
    // The user may have closed the dialog by the time Open returns, so the window is tested again.
    // The flag is cleared before ShowShot, so that a shot arriving during that call can set it
    // anew.
    if (m_bShotWaiting && GetSafeHwnd())
    {
        m_bShotWaiting = false;
        ShowShot(m_WaitingShot);
    }
}

// Splits the slope distance into its horizontal and vertical parts by Pythagoras; the sign of the
// inclination gives the vertical its direction. A slope distance of 10 with a horizontal distance
// of 8 gives sqrt(100 - 64) = 6, or -6 when the inclination is below zero.
void CLaserInputDlg::ShotDistances(const CLaserShot& shot, double& horizontal, double& vertical)
{
    horizontal = shot.GetHorizontalDistance();
    const double sd = shot.GetDistance();
    // Rounding can make this slightly negative for a level shot, where both distances are equal;
    // the square root below would then give NaN, hence the clamp to 0.
    const double square = sd * sd - horizontal * horizontal;
    vertical = (shot.GetInclination() < 0 ? -1.0 : 1.0) * std::sqrt(square > 0 ? square : 0.0);
}

// Returns true when logging may go on: no laser is in use, a shot has come in, the question is
// switched off, or the user answers Yes.
bool CLaserInputDlg::ConfirmLogWithoutShot(int shotReceived)
{
    if (m_controller.Services().NoLaser() || shotReceived || !g_askWhenNoShot)
        return true;
    int answer = ShowMessageDontAskTicked(Str(IDS_LASER_NO_SHOT), MB_YESNO);
    // A negative answer means the "don't ask" box was ticked, and its magnitude is the button.
    // With -IDNO this log is still refused, but later ones go through without a question.
    if (answer < 0)
    {
        g_askWhenNoShot = false;
        answer = -answer;
    }
    return answer == IDYES;
}

BOOL CLaserInputDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    if (CWnd* feature = GetDlgItem(IDC_LI_FEATURE))
        feature->EnableWindow(m_services.CanChangeFeature());
    return TRUE;
}

// Closes only after the user agrees to lose the point; any other answer leaves the dialog and its
// fields as they were.
void CLaserInputDlg::OnCancel()
{
    if (ShowMessage(Str(IDS_LASER_LOSE_POINT), MB_YESNO) == IDYES)
        EndDialog(IDCANCEL);
}

void CLaserInputDlg::OnFeature()
{
    m_controller.ChangeFeature();
}

void CLaserInputDlg::OnRefs()
{
    m_controller.ShowReferencePoints(m_services);
}

// Writes this one control from the value. UpdateData(FALSE) would rewrite all the exchanged fields
// and wipe out what the user has typed but not yet logged.
void CLaserInputDlg::ShowDistance(int id, double& metres)
{
    CDataExchange dx(this, FALSE);
    DDX_Distance(&dx, id, metres);
}

void CLaserInputDlg::ShowAngle(int id, double& angle)
{
    CDataExchange dx(this, FALSE);
    DDX_Angle(&dx, id, angle);
}

void CLaserInputDlg::FocusEdit(int id)
{
    if (CWnd* edit = GetDlgItem(id))
    {
        GotoDlgCtrl(edit);
        // Selects the whole text, so that typing replaces the value shown.
        edit->SendMessage(EM_SETSEL, 0, -1);
    }
}

// Attaches up to three distance captions and one angle caption. Ids the template lacks are skipped
// without using up a slot, ids beyond the third attached are ignored, and an angleId of 0 means
// there is no angle caption.
void CLaserInputDlg::AttachCaptions(std::initializer_list<int> distanceIds, int angleId)
{
    int i = 0;
    for (int id : distanceIds)
        if (i < 3 && GetDlgItem(id))
            m_unitCaptions[i++].SubclassDlgItem(id, this);
    if (angleId && GetDlgItem(angleId))
        m_angleCaption.SubclassDlgItem(angleId, this);
}

// Manual and Auto Azimuth.

BEGIN_MESSAGE_MAP(CLaserAzimuthDlg, CLaserInputDlg)
ON_BN_CLICKED(IDC_LI_LOG, &CLaserAzimuthDlg::OnLog)
END_MESSAGE_MAP()

CLaserAzimuthDlg::CLaserAzimuthDlg(UINT templateId, bool autoAzimuth, CLaserMeasurement& controller,
                                   CLaserDialogServices& services, CWnd* parent)
    : CLaserInputDlg(templateId, controller, services, parent), m_auto(autoAzimuth)
{
    // Read in the body because Memory() depends on m_auto, which must be initialised first.
    m_TargetHeight = Memory().targetHeight;
    m_Backsight = Memory().backsight;
}

CLaserAzimuthMemory& CLaserAzimuthDlg::Memory()
{
    return m_auto ? g_autoMemory : g_manualMemory;
}

CLaserManualAzimuthDlg::CLaserManualAzimuthDlg(CLaserMeasurement& controller, CLaserDialogServices& services,
                                               CWnd* parent)
    : CLaserAzimuthDlg(IDD_LASER_MANUAL_AZIMUTH, false, controller, services, parent)
{
}

CLaserAutoAzimuthDlg::CLaserAutoAzimuthDlg(CLaserMeasurement& controller, CLaserDialogServices& services,
                                           CWnd* parent)
    : CLaserAzimuthDlg(IDD_LASER_AUTO_AZIMUTH, true, controller, services, parent)
{
}

void CLaserAzimuthDlg::DoDataExchange(CDataExchange* pDX)
{
    CLaserInputDlg::DoDataExchange(pDX);
    DDX_NonNegativeDistance(pDX, IDC_LI_HORIZONTAL, m_Horizontal);
    DDX_Distance(pDX, IDC_LI_VERTICAL, m_Vertical);
    DDX_Angle(pDX, IDC_LI_AZIMUTH, m_Azimuth);
    DDX_Distance(pDX, IDC_LI_TARGET_HEIGHT, m_TargetHeight);
    // The index counts from the first button of the group, so 0 is foresight.
    DDX_Radio(pDX, IDC_LI_FORESIGHT, m_Backsight);
}

BOOL CLaserAzimuthDlg::OnInitDialog()
{
    CLaserInputDlg::OnInitDialog();
    AttachCaptions({IDC_LI_UNIT1, IDC_LI_UNIT2, IDC_LI_UNIT3}, IDC_LI_ANGLE_UNIT);
    // A backsight shot needs the GPS position to stand on the target.
    if (m_controller.Services().Settings().GetUseGps() == 0)
        if (CWnd* backsight = GetDlgItem(IDC_LI_BACKSIGHT))
            backsight->EnableWindow(FALSE);
    FocusEdit(IDC_LI_HORIZONTAL);
    // FALSE tells Windows that the focus is already set; TRUE would move it to the default control
    // and undo FocusEdit.
    return FALSE;
}

void CLaserAzimuthDlg::OnLaserShot(const CLaserShot& shot)
{
    ShotDistances(shot, m_Horizontal, m_Vertical);
    ShowDistance(IDC_LI_VERTICAL, m_Vertical);
    CDataExchange dx(this, FALSE);
    DDX_NonNegativeDistance(&dx, IDC_LI_HORIZONTAL, m_Horizontal);
    // The manual dialog keeps the typed azimuth whatever the shot holds; the auto dialog replaces
    // it only when the instrument supplied one.
    if (m_auto && shot.m_AzimuthValid)
    {
        m_Azimuth = shot.m_Azimuth;
        ShowAngle(IDC_LI_AZIMUTH, m_Azimuth);
    }
}

void CLaserAzimuthDlg::OnLog()
{
    if (!ConfirmLogWithoutShot(m_shotReceived) || !UpdateData(TRUE))
        return;
    // Starts from a fresh result, so that fields this method does not use keep their defaults.
    m_result = CLaserInputResult{};
    m_result.m_HorizontalDistance = m_Horizontal;
    m_result.m_VerticalDistance = m_Vertical;
    m_result.m_Angle = m_Azimuth;
    m_result.m_TargetHeight = m_TargetHeight;
    m_result.m_Backsight = m_Backsight;
    Memory().targetHeight = m_TargetHeight;
    Memory().backsight = m_Backsight;
    EndDialog(IDOK);
}

// Walk Toward Azimuth.

BEGIN_MESSAGE_MAP(CLaserWalkTowardDlg, CLaserInputDlg)
ON_BN_CLICKED(IDC_LI_LOG, &CLaserWalkTowardDlg::OnLog)
ON_BN_CLICKED(IDC_LI_FAR_ENOUGH, &CLaserWalkTowardDlg::OnFarEnough)
END_MESSAGE_MAP()

CLaserWalkTowardDlg::CLaserWalkTowardDlg(CLaserMeasurement& controller, CLaserDialogServices& services,
                                         CWnd* parent)
    : CLaserInputDlg(IDD_LASER_WALK_TOWARD, controller, services, parent), m_TargetHeight(g_walkTargetHeight)
{
}

void CLaserWalkTowardDlg::DoDataExchange(CDataExchange* pDX)
{
    CLaserInputDlg::DoDataExchange(pDX);
    DDX_NonNegativeDistance(pDX, IDC_LI_HORIZONTAL, m_Horizontal);
    DDX_Distance(pDX, IDC_LI_VERTICAL, m_Vertical);
    DDX_Distance(pDX, IDC_LI_TARGET_HEIGHT, m_TargetHeight);
    DDX_Angle(pDX, IDC_LI_AZIMUTH, m_Azimuth);
}

BOOL CLaserWalkTowardDlg::OnInitDialog()
{
    CLaserInputDlg::OnInitDialog();
    AttachCaptions({IDC_LI_UNIT1, IDC_LI_UNIT2, IDC_LI_UNIT3}, IDC_LI_ANGLE_UNIT);
    // Log stays disabled and the azimuth hidden until OnFarEnough has worked out the azimuth from
    // two positions.
    GetDlgItem(IDC_LI_LOG)->EnableWindow(FALSE);
    GetDlgItem(IDC_LI_AZIMUTH)->ShowWindow(SW_HIDE);
    FocusEdit(IDC_LI_HORIZONTAL);
    return FALSE;
}

void CLaserWalkTowardDlg::OnLaserShot(const CLaserShot& shot)
{
    ShotDistances(shot, m_Horizontal, m_Vertical);
    ShowDistance(IDC_LI_VERTICAL, m_Vertical);
    CDataExchange dx(this, FALSE);
    DDX_NonNegativeDistance(&dx, IDC_LI_HORIZONTAL, m_Horizontal);
}

// Gets the azimuth from the walk: the direction from reference point 1 to the GPS position taken
// now. If the GPS dialog gives no position, Log stays disabled and the button can be pressed
// again.
void CLaserWalkTowardDlg::OnFarEnough()
{
    // The distance was shot from reference point 1; on a shared port this hands the port back
    // to the GPS receiver for the second position.
    m_controller.StopLaserThread();
    LaserPoint there;
    CLaserMeasurementServices& services = m_controller.Services();
    if (!services.RunGpsReferenceDialog(m_controller, Str(IDS_LASER_WALK_GPS_TITLE), there))
        return;
    const LaserPoint p1 = services.GetReferencePoint(1);
    // The angle runs counter-clockwise from the x axis, in radians, not clockwise from north: a
    // position 50 m along +y from point 1 gives pi/2, one 50 m along +x gives 0.
    m_Azimuth = std::atan2(there.y - p1.y, there.x - p1.x);
    ShowAngle(IDC_LI_AZIMUTH, m_Azimuth);
    GetDlgItem(IDC_LI_AZIMUTH)->ShowWindow(SW_SHOW);
    GetDlgItem(IDC_LI_UNKNOWN)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_LI_LOG)->EnableWindow(TRUE);
}

void CLaserWalkTowardDlg::OnLog()
{
    if (!ConfirmLogWithoutShot(m_shotReceived) || !UpdateData(TRUE))
        return;
    m_result = CLaserInputResult{};
    m_result.m_HorizontalDistance = m_Horizontal;
    m_result.m_VerticalDistance = m_Vertical;
    m_result.m_Angle = m_Azimuth;
    m_result.m_TargetHeight = m_TargetHeight;
    g_walkTargetHeight = m_TargetHeight;
    EndDialog(IDOK);
}

// Range Triangulation.

BEGIN_MESSAGE_MAP(CLaserTriangulationDlg, CLaserInputDlg)
ON_BN_CLICKED(IDC_LI_LOG, &CLaserTriangulationDlg::OnLog)
ON_BN_CLICKED(IDC_LI_NEXT, &CLaserTriangulationDlg::OnNext)
END_MESSAGE_MAP()

CLaserTriangulationDlg::CLaserTriangulationDlg(CLaserMeasurement& controller, CLaserDialogServices& services,
                                               CWnd* parent)
    : CLaserInputDlg(IDD_LASER_TRIANGULATION, controller, services, parent),
      m_TargetHeight(g_triangulationMemory.targetHeight), m_Right(g_triangulationMemory.right),
      m_Occupy(g_triangulationMemory.occupy)
{
}

void CLaserTriangulationDlg::DoDataExchange(CDataExchange* pDX)
{
    CLaserInputDlg::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_LI_OCCUPY_REFERENCE, m_Occupy);
    DDX_NonNegativeDistance(pDX, IDC_LI_DISTANCE1, m_First);
    DDX_Distance(pDX, IDC_LI_TARGET_HEIGHT, m_TargetHeight);
    DDX_NonNegativeDistance(pDX, IDC_LI_DISTANCE2, m_Second);
    DDX_Radio(pDX, IDC_LI_LEFT, m_Right);
}

BOOL CLaserTriangulationDlg::OnInitDialog()
{
    CLaserInputDlg::OnInitDialog();
    AttachCaptions({IDC_LI_UNIT2, IDC_LI_UNIT3, IDC_LI_TRI_UNIT3}, 0);
    GetDlgItem(IDC_LI_DISTANCE2)->EnableWindow(FALSE);
    GetDlgItem(IDC_LI_PROMPT2)->EnableWindow(FALSE);
    FocusEdit(IDC_LI_DISTANCE1);
    return FALSE;
}

// m_Stage decides which distance a shot fills: 0 the first, 1 the second. Only the first shot's
// vertical part is kept, and it goes into the result; the second's is discarded.
void CLaserTriangulationDlg::OnLaserShot(const CLaserShot& shot)
{
    // A shot while reference point 2 is being chosen belongs to neither distance: the first one
    // was taken before Next, the second is measured from the new reference.
    if (m_bPickingReference)
        return;
    double horizontal = 0, vertical = 0;
    ShotDistances(shot, horizontal, vertical);
    CDataExchange dx(this, FALSE);
    if (m_Stage == 0)
    {
        m_First = horizontal;
        m_FirstVertical = vertical;
        DDX_NonNegativeDistance(&dx, IDC_LI_DISTANCE1, m_First);
    }
    else
    {
        m_Second = horizontal;
        DDX_NonNegativeDistance(&dx, IDC_LI_DISTANCE2, m_Second);
    }
}

void CLaserTriangulationDlg::OnNext()
{
    // Stores the first distance before its field is disabled; a field that fails the exchange
    // keeps the dialog at stage 0.
    if (!UpdateData(TRUE))
        return;
    // Shots can still reach OnLaserShot while the reference point is being chosen, so the flag
    // must cover the whole call and be cleared on both outcomes.
    m_bPickingReference = true;
    const bool chosen = m_controller.EnsureReferencePoint(2, Str(IDS_LASER_TRI_SECOND_REF));
    m_bPickingReference = false;
    if (!chosen)
        return;
    m_Stage = 1;
    for (int id : {IDC_LI_NEXT, IDC_LI_DISTANCE1, IDC_LI_PROMPT1})
        GetDlgItem(id)->EnableWindow(FALSE);
    // The second field has to be enabled before FocusEdit, as a disabled window cannot take the
    // focus.
    for (int id : {IDC_LI_PROMPT2, IDC_LI_DISTANCE2})
        GetDlgItem(id)->EnableWindow(TRUE);
    FocusEdit(IDC_LI_DISTANCE2);
}

void CLaserTriangulationDlg::OnLog()
{
    if (!UpdateData(TRUE))
        return;
    // Until Next has chosen reference point 2 (stage 1) the point would be triangulated from an
    // unset or stale reference point 2: Log waits for Next.
    if (m_Stage == 0)
    {
        GotoDlgCtrl(GetDlgItem(IDC_LI_NEXT));
        return;
    }
    if (!ConfirmLogWithoutShot(m_Stage))
        return;
    m_result = CLaserInputResult{};
    m_result.m_HorizontalDistance = m_First;
    m_result.m_SecondDistance = m_Second;
    m_result.m_VerticalDistance = m_FirstVertical;
    m_result.m_TargetHeight = m_TargetHeight;
    m_result.m_Right = m_Right;
    m_result.m_OccupyTarget = m_Occupy;
    g_triangulationMemory.targetHeight = m_TargetHeight;
    g_triangulationMemory.right = m_Right;
    g_triangulationMemory.occupy = m_Occupy;
    EndDialog(IDOK);
}

// Chooses the dialog by method: 0 range triangulation, 1 horizontal angle, 2 azimuth, where
// azimuthMode 0 is auto, 1 manual and 2 walk toward. Any other combination returns IDCANCEL and
// leaves result untouched.
int RunLaserInputDialog(int method, int azimuthMode, CLaserMeasurement& controller, CLaserInputResult& result,
                        CLaserDialogServices& services, CWnd* parent)
{
    std::unique_ptr<CLaserInputDlg> dialog;
    if (method == 0)
        dialog = std::make_unique<CLaserTriangulationDlg>(controller, services, parent);
    else if (method == 1)
        dialog = std::make_unique<CLaserHorizontalAngleDlg>(controller, services, parent);
    else if (method == 2 && azimuthMode == 0)
        dialog = std::make_unique<CLaserAutoAzimuthDlg>(controller, services, parent);
    else if (method == 2 && azimuthMode == 1)
        dialog = std::make_unique<CLaserManualAzimuthDlg>(controller, services, parent);
    else if (method == 2 && azimuthMode == 2)
        dialog = std::make_unique<CLaserWalkTowardDlg>(controller, services, parent);
    else
        return IDCANCEL;
    const int answer = static_cast<int>(dialog->DoModal());
    // Copied whatever the answer, so a cancelled dialog overwrites result too; callers must go by
    // the returned answer.
    result = dialog->GetResult();
    return answer;
}
