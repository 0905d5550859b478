/*
 * Turns either a bearing with a distance or a pair of north and east offsets into one direction
 * and one distance. The dial holds a mathematical angle and reports stylus changes to its parent
 * dialog, which rewrites the bearing field; a typed bearing travels the other way when the field
 * loses focus or Enter is pressed. The mode flag decides which group of controls is enabled and
 * which inputs count on acceptance. OnOffsetOK stores the result and ends the dialog with IDOK, so
 * the result getters are meaningful only after that.
 */
#include "logging/CPointOffsetDlg.h"

#include "coordsys/ConvertUnits.h"
#include "foundation/NumberHelpers.h"
#include "foundation/UnitsDDX.h"
#include "res/LoggingRes.h"

#include "ui/DDX.h"

#include <cmath>

namespace
{
constexpr double kHalfPi = 1.5707963267948966;
constexpr int kFaceSize = 80;
} // namespace

BEGIN_MESSAGE_MAP(CBearingCtrl, CStatic)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_PAINT()
END_MESSAGE_MAP()

CBearingCtrl::CBearingCtrl() : m_dAngle(kHalfPi) {}

CBearingCtrl::~CBearingCtrl()
{
    // The destructor body runs before the members are destroyed, so the bitmap leaves the memory
    // DC here; GDI does not delete a bitmap that is still selected.
    if (m_bPrepared && m_pOldBitmap)
        m_MemDC.SelectObject(m_pOldBitmap);
}

// May be called before the window exists: the angle is kept and the first paint uses it. It does
// not notify the parent, so setting the dial from a typed bearing starts no loop.
void CBearingCtrl::SetAngle(double angle)
{
    m_dAngle = angle;
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

// The frame describes an arrow pointing up, which is then rotated by 90 degrees minus the angle,
// as screen y grows downwards. For an 80 by 80 client r is 32: angle 0 turns the tip (0, -32) into
// (32, 0), drawn at (72, 40), due east; angle pi/2 leaves it at (40, 8), due north.
std::vector<POINT> CBearingCtrl::ArrowVertices(double angle, int width, int height)
{
    const int r = width / 2 - 8;
    const int frame[7][2] = {{0, -r},         {r / 4, -r / 2}, {r / 8, -r / 2}, {r / 8, r / 4},
                             {-r / 8, r / 4}, {-r / 8, -r / 2}, {-r / 4, -r / 2}};
    const double a = kHalfPi - angle;
    const double c = std::cos(a), s = std::sin(a);
    const int cx = width / 2, cy = height / 2;
    std::vector<POINT> points;
    for (const auto& p : frame)
    {
        const double x = p[0] * c - p[1] * s;
        const double y = p[0] * s + p[1] * c;
        points.push_back({RoundToInt(x) + cx, RoundToInt(y) + cy});
    }
    return points;
}

// Negating the result makes up for the downward y. In an 80 by 80 client the point (40, 8) gives
// dy = -32 and so +pi/2, north. Results lie between -pi and pi, and the exact centre gives zero,
// east.
double CBearingCtrl::AngleOfPoint(int x, int y, int width, int height)
{
    const double dx = x - width / 2;
    const double dy = y - height / 2;
    return -std::atan2(dy, dx);
}

void CBearingCtrl::Track(CPoint point)
{
    CRect client;
    GetClientRect(&client);
    SetAngle(AngleOfPoint(point.x, point.y, client.Width(), client.Height()));
    if (auto* parent = dynamic_cast<COffsetDialogBase*>(GetParent()))
        parent->OnBearingChanged(m_dAngle);
}

// Capturing the stylus keeps the moves coming when it leaves the small dial; points outside the
// client still give a usable angle.
void CBearingCtrl::OnLButtonDown(UINT, CPoint point)
{
    m_bTracking = true;
    SetCapture();
    Track(point);
}

void CBearingCtrl::OnMouseMove(UINT, CPoint point)
{
    if (m_bTracking)
        Track(point);
}

void CBearingCtrl::OnLButtonUp(UINT, CPoint point)
{
    m_bTracking = false;
    ReleaseCapture();
    Track(point);
}

// The face: a white disc in a black ring with ticks at the four cardinal directions and the N.
void CBearingCtrl::DrawFace(CDC& dc, int width, int height)
{
    dc.FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = dc.SelectObject(&pen);
    CGdiObject* oldBrush = dc.SelectStockObject(WHITE_BRUSH);
    dc.Ellipse(1, 1, width - 1, height - 1);
    dc.Ellipse(3, 3, width - 3, height - 3);
    const int cx = width / 2, cy = height / 2;
    dc.MoveTo(cx, 3);
    dc.LineTo(cx, 9);
    dc.MoveTo(cx, height - 9);
    dc.LineTo(cx, height - 3);
    dc.MoveTo(3, cy);
    dc.LineTo(9, cy);
    dc.MoveTo(width - 9, cy);
    dc.LineTo(width - 3, cy);
    // The local pen must be out of the DC before it is destroyed at the end of the function.
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

void CBearingCtrl::OnPaint()
{
    // Constructed before any early return, because CPaintDC validates the update region; otherwise
    // Windows would keep sending WM_PAINT.
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    const int width = client.Width(), height = client.Height();
    if (!m_bPrepared)
    {
        // The buffer is created once, at the client size of the first paint, and is not resized
        // later.
        if (!m_MemDC.CreateCompatibleDC(&paint) || !m_Buffer.CreateCompatibleBitmap(&paint, width, height))
            return;
        m_pOldBitmap = m_MemDC.SelectObject(&m_Buffer);
        m_bPrepared = true;
    }
    DrawFace(m_MemDC, width, height);
    CGdiObject* oldBrush = m_MemDC.SelectStockObject(BLACK_BRUSH);
    CGdiObject* oldPen = m_MemDC.SelectStockObject(BLACK_PEN);
    const std::vector<POINT> arrow = ArrowVertices(m_dAngle, width, height);
    m_MemDC.Polygon(arrow.data(), static_cast<int>(arrow.size()));
    m_MemDC.SelectObject(oldPen);
    m_MemDC.SelectObject(oldBrush);
    paint.BitBlt(0, 0, width, height, &m_MemDC, 0, 0, SRCCOPY);
}

// ---------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPointOffsetDlg, CStackDialog)
ON_BN_CLICKED(IDC_OFFSET_BEARING_MODE, &CPointOffsetDlg::OnBearingMode)
ON_BN_CLICKED(IDC_OFFSET_NORTH_EAST_MODE, &CPointOffsetDlg::OnNorthEastMode)
ON_EN_KILLFOCUS(IDC_OFFSET_BEARING, &CPointOffsetDlg::ApplyTypedBearing)
ON_BN_CLICKED(IDC_OFFSET_OK, &CPointOffsetDlg::OnOffsetOKClicked)
END_MESSAGE_MAP()

CPointOffsetDlg::CPointOffsetDlg(CWnd* parent) : COffsetDialogBase(IDD_POINT_OFFSET, parent), m_dAngle(kHalfPi)
{
    RegisterLoggingResources();
}

double CPointOffsetDlg::GetBearing() const
{
    return ComplementAngle(m_dResultAngle);
}

// The exchange stops at the first field that fails, leaving the members handled after it
// unchanged.
void CPointOffsetDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_OFFSET_BEARING_MODE, m_nBearingRadio);
    DDX_Radio(pDX, IDC_OFFSET_NORTH_EAST_MODE, m_nNorthEastRadio);
    if (!DDX_Distance(pDX, IDC_OFFSET_NORTH, m_dNorth) || !DDX_Distance(pDX, IDC_OFFSET_EAST, m_dEast))
        return;
    DDX_Control(pDX, IDC_OFFSET_DIST_UNIT, m_DistanceUnit);
    DDX_Control(pDX, IDC_OFFSET_EAST_UNIT, m_EastUnit);
    DDX_Control(pDX, IDC_OFFSET_NORTH_UNIT, m_NorthUnit);
    DDX_Control(pDX, IDC_OFFSET_DIAL, m_Dial);
    if (!DDX_Angle(pDX, IDC_OFFSET_BEARING, m_dAngle))
        return;
    if (!DDX_NonNegativeDistance(pDX, IDC_OFFSET_DISTANCE, m_dDistance))
        return;
    DDX_Control(pDX, IDC_OFFSET_ANGLE_UNIT, m_AngleUnit);
}

BOOL CPointOffsetDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    UpdateData(FALSE);
    m_Dial.ModifyStyle(0, SS_BITMAP);
    // Sizes the dial in pixels, independent of the template's dialog units, and before the first
    // paint fixes the buffer size.
    m_Dial.SetWindowPos(nullptr, 0, 0, kFaceSize, kFaceSize, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_Dial.SetAngle(m_dAngle);
    EnableControls();
    return TRUE;
}

void CPointOffsetDlg::EnableControls()
{
    const bool bearing = m_bBearingMode != 0;
    const int bearingIds[] = {IDC_OFFSET_DIAL,           IDC_OFFSET_BEARING_LABEL, IDC_OFFSET_BEARING,
                              IDC_OFFSET_ANGLE_UNIT,     IDC_OFFSET_DISTANCE_LABEL, IDC_OFFSET_DISTANCE,
                              IDC_OFFSET_DIST_UNIT};
    const int northEastIds[] = {IDC_OFFSET_NORTH_LABEL, IDC_OFFSET_NORTH, IDC_OFFSET_NORTH_UNIT,
                                IDC_OFFSET_EAST_LABEL,  IDC_OFFSET_EAST,  IDC_OFFSET_EAST_UNIT};
    for (int id : bearingIds)
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(bearing);
    for (int id : northEastIds)
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(!bearing);
}

void CPointOffsetDlg::OnBearingMode()
{
    // Saves the typed values before the fields are rewritten below. The radio indexes are assigned
    // after it because this transfer overwrites them; 0 stands for the chosen button and 1 for the
    // other.
    UpdateData(TRUE);
    m_bBearingMode = 1;
    m_nBearingRadio = 0;
    m_nNorthEastRadio = 1;
    UpdateData(FALSE);
    EnableControls();
}

void CPointOffsetDlg::OnNorthEastMode()
{
    UpdateData(TRUE);
    m_bBearingMode = 0;
    m_nBearingRadio = 1;
    m_nNorthEastRadio = 0;
    UpdateData(FALSE);
    EnableControls();
}

void CPointOffsetDlg::ApplyTypedBearing()
{
    if (!UpdateData(TRUE))
        return;
    m_Dial.SetAngle(m_dAngle);
    UpdateData(FALSE);
}

void CPointOffsetDlg::OnOK()
{
    // Enter moves the dial to a typed bearing and keeps the dialog open.
    ApplyTypedBearing();
}

void CPointOffsetDlg::OnBearingChanged(double angle)
{
    m_dAngle = angle;
    // A separate exchange object writes the bearing field alone, so text being typed in the other
    // fields survives a drag.
    CDataExchange dx(this, FALSE);
    DDX_Angle(&dx, IDC_OFFSET_BEARING, m_dAngle);
}

void CPointOffsetDlg::OnOffsetOK()
{
    if (!UpdateData(TRUE))
        return;
    if (m_bBearingMode)
    {
        // The angle comes from the dial, so a typed bearing counts once ApplyTypedBearing has
        // handed it over.
        m_dResultAngle = m_Dial.GetAngle();
        m_dResultDistance = m_dDistance;
    }
    else
    {
        // The same mathematical angle as the dial's: north 3 and east 4 give about 0.6435 radians
        // and distance 5. Negative offsets select the other quadrants; two zeros give angle 0 and
        // distance 0.
        m_dResultAngle = -std::atan2(-m_dNorth, m_dEast);
        m_dResultDistance = std::sqrt(m_dNorth * m_dNorth + m_dEast * m_dEast);
    }
    EndDialog(IDOK);
}
