/*
 * Lets the user set a reference point by map pick, typed coordinates or averaged GPS fixes, and
 * shows the existing points on a map. The two Run functions open their dialog modally and copy the
 * position out only after IDOK, so a cancelled dialog leaves the caller's point untouched. The map
 * dialog opens the coordinate dialog on top of itself and closes along with it once the typed
 * values are accepted. The GPS dialog is fed by broadcast hints, keeps its average in longitude
 * and latitude, and converts it when showing or recording it.
 */
#include "devices/RefPointDlgs.h"
#include "devices/DeviceText.h"

#include "devices/LaserLogDlgs.h"
#include "devices/LaserSettings.h"

#include "foundation/CGeoPosition.h"
#include "foundation/FoundationServices.h"
#include "foundation/MessageDialogs.h"
#include "foundation/UnitsDDX.h"
#include "res/DevicesRes.h"

#include "ui/DDX.h"
#include "ui/MessageBox.h"
#include "ui/Gdi.h"

namespace
{
// A key picture of the Reference Point Display: the colours of the map's reference markers
// (first point blue, second green) and of the last-point ring (red).
class CMarkerKey : public CStatic
{
public:
    COLORREF m_colour = 0;
    // True draws a hollow ring with a dot in the middle, false a flag on a pole.
    bool m_ring = false;

protected:
    void OnPaint()
    {
        CPaintDC dc(this);
        RECT rc{};
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, RGB(255, 255, 255));
        CBrush brush(m_colour);
        CPen pen(PS_SOLID, 2, m_colour);
        dc.SelectObject(&pen);
        if (m_ring)
        {
            // The null brush keeps the inside of the ring white; the coloured brush is selected
            // only for the dot. In a 20 by 20 control the ring spans 2 to 18 and the dot 8 to 12.
            dc.SelectStockObject(NULL_BRUSH);
            dc.Ellipse(rc.left + 2, rc.top + 2, rc.right - 2, rc.bottom - 2);
            dc.SelectObject(&brush);
            const int cx = (rc.left + rc.right) / 2, cy = (rc.top + rc.bottom) / 2;
            dc.Ellipse(cx - 2, cy - 2, cx + 2, cy + 2);
        }
        else
        {
            // A flag on its pole.
            dc.MoveTo(rc.left + 3, rc.bottom - 2);
            dc.LineTo(rc.left + 3, rc.top + 2);
            // In a 20 by 20 control the flag starts at (4, 2), right beside the pole, and is 13
            // wide and 9 high.
            dc.FillSolidRect(rc.left + 4, rc.top + 2, (rc.right - rc.left) - 7, (rc.bottom - rc.top) / 2 - 1,
                             m_colour);
        }
        // Stock objects replace the local pen and brush before those are destroyed, because GDI
        // does not delete an object that is still selected into a device context.
        dc.SelectStockObject(BLACK_PEN);
        dc.SelectStockObject(WHITE_BRUSH);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMarkerKey, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

// Geographic (x longitude, y latitude) to grid coordinates of the current coordinate system;
// false, x and y untouched, when the place does not convert.
bool ToGrid(double longitude, double latitude, double& x, double& y)
{
    // The conversion goes into locals so that a failure leaves the caller's starting values alone.
    // Mind the order: the service takes latitude first, while this function takes longitude first.
    double gx = 0, gy = 0, z = 0;
    if (!FoundationServices().LatLonToGrid(latitude, longitude, 0.0, gx, gy, z))
        return false;
    x = gx;
    y = gy;
    return true;
}
} // namespace

// Select Reference Point.

BEGIN_MESSAGE_MAP(CSelectRefPointDlg, CStackDialog)
ON_BN_CLICKED(IDC_RP_CONTINUE, &CSelectRefPointDlg::OnContinue)
ON_BN_CLICKED(IDC_RP_FEATURE, &CSelectRefPointDlg::OnFeature)
ON_BN_CLICKED(IDC_RP_ENTER_COORD, &CSelectRefPointDlg::OnEnterCoord)
END_MESSAGE_MAP()

CSelectRefPointDlg::CSelectRefPointDlg(const CString& title, CLaserMeasurement& controller,
                                       CLaserDialogServices& services, CWnd* parent)
    : CStackDialog(IDD_SELECT_REF_POINT, parent), m_controller(controller), m_services(services),
      m_Title(title)
{
    RegisterDevicesResources();
}

BOOL CSelectRefPointDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    GetDlgItem(IDC_RP_FEATURE)->EnableWindow(m_services.CanChangeFeature());
    if (!m_Title.IsEmpty())
        SetWindowText(m_Title);
    // The map pointer may be null, so the handlers test it before each use.
    m_Map = CreateMapInPlaceholder(this, IDC_LI_MAP, m_controller, m_services);
    return TRUE;
}

void CSelectRefPointDlg::OnContinue()
{
    // Without a map or a selection the user gets a message and the dialog stays open for another
    // try.
    if (!m_Map || !m_Map->GetSelection(m_Selected))
    {
        ShowMessage(Str(IDS_LASER_NO_REF_SELECTED), MB_OK);
        return;
    }
    // The pointer refers to a member of this dialog, so the position must be copied while the
    // dialog object still exists, as RunSelectReferencePointDialog does.
    m_pChosen = &m_Selected;
    // The map's view goes to the next dialog of the operation; it is read while the map exists.
    m_Map->StoreExtents();
    EndDialog(IDOK);
}

void CSelectRefPointDlg::OnFeature()
{
    m_controller.ChangeFeature();
}

void CSelectRefPointDlg::OnEnterCoord()
{
    CBoundingBox extents;
    if (m_Map)
        m_Map->GetExtents(extents);
    // The starting values are the map selection if there is one, else reference point 1 if set,
    // else the centre of the map's extents: 10 to 12 degrees longitude and 50 to 52 latitude give
    // 11 and 51, converted to grid. If none of these applies, or the centre does not convert, the
    // default values remain.
    LaserPoint initial;
    if (m_Map && m_Map->GetSelection(m_Selected))
    {
        m_pChosen = &m_Selected;
        initial = m_Selected;
    }
    else if (m_controller.Services().IsReferencePointSet(1))
        initial = m_controller.Services().GetReferencePoint(1);
    else if (extents.IsValid())
        ToGrid((extents.MinX() + extents.MaxX()) / 2, (extents.MinY() + extents.MaxY()) / 2, initial.x,
               initial.y);
    CRefPointCoordDlg coordinates(initial, extents, this);
    // Cancelling the typed coordinates only returns to this dialog, which stays open with its map.
    if (coordinates.DoModal() != IDOK)
        return;
    m_Entered = coordinates.GetPosition();
    // The typed position replaces a map selection that was chosen above as the starting value.
    m_pChosen = &m_Entered;
    if (m_Map)
        m_Map->StoreExtents();
    EndDialog(IDOK);
}

bool RunSelectReferencePointDialog(CLaserMeasurement& controller, CLaserDialogServices& services,
                                   const CString& title, LaserPoint& point, CWnd* parent)
{
    const int previousMode = services.SetStylusMode(4);
    CSelectRefPointDlg dialog(title, controller, services, parent);
    const bool ok = dialog.DoModal() == IDOK;
    // The mode is restored before the result is looked at, so the early returns below cannot leave
    // the stylus in mode 4.
    services.SetStylusMode(previousMode);
    if (!ok)
        return false;
    if (!dialog.GetSelectedPosition())
        return false;
    point = *dialog.GetSelectedPosition();
    return true;
}

// Reference Point Coordinates.

BEGIN_MESSAGE_MAP(CRefPointCoordDlg, CStackDialog)
END_MESSAGE_MAP()

CRefPointCoordDlg::CRefPointCoordDlg(const LaserPoint& initial, const CBoundingBox& extents, CWnd* parent)
    : CStackDialog(IDD_REF_POINT_COORD, parent), m_X(initial.x), m_Y(initial.y), m_Z(initial.z)
{
    RegisterDevicesResources();
    // The bounds come from two opposite corners, the minimum and the maximum of both axes. Without
    // valid extents, or for a corner that does not convert, they keep their initial 0.
    if (extents.IsValid())
    {
        ToGrid(extents.MinX(), extents.MinY(), m_XMin, m_YMin);
        ToGrid(extents.MaxX(), extents.MaxY(), m_XMax, m_YMax);
    }
}

void CRefPointCoordDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Distance(pDX, IDC_RP_X, m_X);
    DDX_Distance(pDX, IDC_RP_Y, m_Y);
    DDX_Distance(pDX, IDC_RP_Z, m_Z);
    DDX_Distance(pDX, IDC_RP_XMIN, m_XMin);
    DDX_Distance(pDX, IDC_RP_XMAX, m_XMax);
    DDX_Distance(pDX, IDC_RP_YMIN, m_YMin);
    DDX_Distance(pDX, IDC_RP_YMAX, m_YMax);
}

BOOL CRefPointCoordDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    const int ids[] = {IDC_LI_UNIT1, IDC_LI_UNIT2, IDC_LI_UNIT3};
    for (int i = 0; i < 3; ++i)
        m_Units[i].SubclassDlgItem(ids[i], this);
    return TRUE;
}

void CRefPointCoordDlg::OnOK()
{
    // UpdateData fails when a field cannot be read; the dialog then stays open and m_Result is
    // unchanged.
    if (!UpdateData(TRUE))
        return;
    m_Result = {m_X, m_Y, m_Z};
    EndDialog(IDOK);
}

// Reference Point Display.

CRefPointDisplayDlg::CRefPointDisplayDlg(CLaserMeasurement& controller, CLaserDialogServices& services,
                                         CWnd* parent)
    : CStackDialog(IDD_REF_POINT_DISPLAY, parent), m_controller(controller), m_services(services)
{
    RegisterDevicesResources();
}

BOOL CRefPointDisplayDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_Map = CreateMapInPlaceholder(this, IDC_LI_MAP, m_controller, m_services);
    const struct
    {
        int id;
        COLORREF colour;
        bool ring;
    } pictures[] = {{IDB_KEY_REFERENCE1, RGB(0, 0, 255), false},
                    {IDB_KEY_REFERENCE2, RGB(0, 160, 0), false},
                    {IDB_KEY_LAST_POINT, RGB(255, 0, 0), true}};
    // Advances only when a picture control was subclassed, so m_Keys fills from the front without
    // gaps. The table must not grow beyond the three places of m_Keys.
    int i = 0;
    for (const auto& picture : pictures)
    {
        auto key = std::make_unique<CMarkerKey>();
        key->m_colour = picture.colour;
        key->m_ring = picture.ring;
        // The object has to live as long as the control it subclasses, hence the move into m_Keys;
        // one that finds no control is destroyed at the end of its pass.
        if (key->SubclassDlgItem(picture.id, this))
            m_Keys[i++] = std::move(key);
    }
    return TRUE;
}

void CLaserMeasurement::ShowReferencePoints(CLaserDialogServices& services)
{
    CRefPointDisplayDlg dialog(*this, services, services.GetMainWindow());
    // The dialog only displays, so its result is not used.
    dialog.DoModal();
}

// GPS Reference Point.

BEGIN_MESSAGE_MAP(CGpsRefPointDlg, CStackDialog)
ON_BN_CLICKED(IDC_GR_RECORD, &CGpsRefPointDlg::OnRecord)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CGpsRefPointDlg::CGpsRefPointDlg(CLaserMeasurement& controller, CLaserDialogServices& services,
                                 const CString& title, CWnd* parent)
    : CStackDialog(IDD_GPS_REF_POINT, parent), m_Title(title), m_controller(controller), m_services(services)
{
    RegisterDevicesResources();
    m_pOwnerWnd = this;
    // The averager is created and switched on before the window exists. Hints that arrive this
    // early are dropped by the window test in OnUpdate.
    m_Averager = services.CreateGpsAverager();
    if (m_Averager)
        m_Averager->EnableGpsUpdates(true);
}

BOOL CGpsRefPointDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_EastCaption.SubclassDlgItem(IDC_GR_EAST_CAPTION, this);
    m_NorthCaption.SubclassDlgItem(IDC_GR_NORTH_CAPTION, this);
    CLaserMeasurementServices& app = m_controller.Services();
    // On a shared port the laser gives the port back to the GPS receiver first.
    if (app.GetGpsPort() == app.GetLaserPort())
        m_controller.StopLaserThread();
    if (m_Averager)
    {
        if (CWnd* placeholder = GetDlgItem(IDC_GR_MAP))
        {
            // The averaging control takes over the placeholder's place and id: the rectangle is
            // read first, in screen coordinates, and turned into client coordinates before the
            // placeholder is destroyed.
            RECT rect{};
            placeholder->GetWindowRect(&rect);
            ScreenToClient(&rect);
            placeholder->DestroyWindow();
            m_Averager->Create(this, rect, IDC_GR_MAP);
        }
        // Resetting before starting makes the average begin with the fixes taken in this dialog.
        m_Averager->ResetAverage();
        m_Averager->StartAveraging();
    }
    // Stays in force while the window exists; OnDestroy allows idling again.
    m_services.SetIdleAllowed(false);
    if (!m_Title.IsEmpty())
        SetWindowText(m_Title);
    WriteFields();
    return TRUE;
}

void CGpsRefPointDlg::OnUpdate(UINT hint, LPARAM data)
{
    if (!GetSafeHwnd())
        return;
    // After a change of coordinate system the stored longitude and latitude are still right, so
    // formatting them again is enough.
    if (hint == 11)
        WriteFields();
    else if (hint == 12 && data && m_Averager)
    {
        // A fix the averager does not take leaves the average, the status and the count as they
        // were.
        if (!m_Averager->OnGpsUpdate(data))
            return;
        m_Averager->GetAverage(m_Longitude, m_Latitude, m_Height);
        m_StdDev = m_Averager->GetStdDev();
        m_Status = m_services.FormatGpsQuality(data);
        CString format = Str(IDS_GPS_REF_POINTS);
        m_Count.Format(format, m_Averager->GetCount());
        WriteFields();
    }
    else if (hint == 14)
    {
        // Losing GPS clears only the status; the average so far and its count stay and can still
        // be recorded.
        m_Status.Empty();
        WriteFields();
    }
}

void CGpsRefPointDlg::WriteFields()
{
    SetDlgItemText(IDC_GR_STATUS, m_Status);
    SetDlgItemText(IDC_GR_COUNT, m_Count);
    // With no averaged fix the numeric fields are blanked, so that the initial zeros are not shown
    // as a position.
    if (!m_Averager || m_Averager->GetCount() == 0)
    {
        for (int id : {IDC_GR_EAST, IDC_GR_NORTH, IDC_GR_ELEV, IDC_GR_DEV})
            SetDlgItemText(id, L"");
        return;
    }
    CGeoPosition position = CGeoPosition::FromGeographic(m_Longitude, m_Latitude, m_Height);
    // A local exchange object in the writing direction uses the DDX formatting without a full
    // UpdateData pass over the dialog.
    CDataExchange dx(this, FALSE);
    DDX_EastingOrLongitude(&dx, IDC_GR_EAST, position);
    DDX_NorthingOrLatitude(&dx, IDC_GR_NORTH, position);
    DDX_Height(&dx, IDC_GR_ELEV, position);
    DDX_PositiveDistance(&dx, IDC_GR_DEV, m_StdDev);
}

void CGpsRefPointDlg::OnRecord()
{
    // The averaging control judges the average first, so that with no epoch at all its own
    // message tells the user why nothing is recorded.
    if (!m_Averager || !m_Averager->ConfirmQuality() || m_Averager->GetCount() == 0)
        return;
    // Records the average last stored by OnUpdate, converted to the coordinate system in force at
    // this moment.
    CGeoPosition position = CGeoPosition::FromGeographic(m_Longitude, m_Latitude, m_Height);
    m_Result = {position.GetX(), position.GetY(), position.GetZ()};
    m_Averager->StopAveraging();
    EndDialog(IDOK);
}

void CGpsRefPointDlg::OnCancel()
{
    // Averaging is stopped before the dialog ends here as well as in OnRecord.
    if (m_Averager)
        m_Averager->StopAveraging();
    EndDialog(IDCANCEL);
}

void CGpsRefPointDlg::OnDestroy()
{
    CStackDialog::OnDestroy();
    // Undoes the call in OnInitDialog. It stands here because the window is destroyed after OK and
    // after Cancel alike.
    m_services.SetIdleAllowed(true);
}

bool RunGpsReferencePointDialog(CLaserMeasurement& controller, CLaserDialogServices& services,
                                const CString& title, LaserPoint& point, CWnd* parent)
{
    CGpsRefPointDlg dialog(controller, services, title, parent);
    if (dialog.DoModal() != IDOK)
        return false;
    point = dialog.GetPosition();
    return true;
}
