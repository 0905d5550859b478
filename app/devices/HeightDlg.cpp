/*
 * Works out the height of an object from measured distances, by one of two methods, each on its
 * own tab page with its own Solve. CHeightDlg::OnSolve asks the page that is showing and puts the
 * result in the dialog's height field. Taking a laser shot first pauses the GPS and records this
 * in a flag that the shots page shares with the dialog. The GPS stays paused between shots, and
 * closing the dialog by OK or Cancel ends in OnCancel, which resumes it.
 */
#include "devices/HeightDlg.h"
#include "devices/DeviceText.h"

#include "devices/LaserShot.h"

#include "foundation/LaserGpsSharing.h"
#include "foundation/MessageDialogs.h"
#include "foundation/UnitsDDX.h"
#include "res/DevicesRes.h"

#include "ui/DDX.h"
#include "ui/MessageBox.h"
#include "ui/Gdi.h"

#include <cmath>

namespace
{
// The picture of the manual method: the observer looks straight ahead at the object (HD) and
// measures the slope distances to its top and bottom.
class CExamplePicture : public CStatic
{
protected:
    void OnPaint()
    {
        CPaintDC dc(this);
        RECT rc{};
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, RGB(255, 255, 255));
        const int w = rc.right - rc.left, h = rc.bottom - rc.top;
        // All positions are fractions of the client area, so the drawing scales with the control.
        // In an area of 160 by 100 the eye is at (20, 55) and the object stands at x 140 from y 10
        // to y 90.
        const POINT eye{rc.left + w / 8, rc.top + h * 11 / 20};
        const int objectX = rc.left + w * 7 / 8;
        const int top = rc.top + h / 10, bottom = rc.top + h * 9 / 10;
        CPen trunk(PS_SOLID, 3, RGB(120, 80, 30));
        dc.SelectObject(&trunk);
        dc.MoveTo(objectX, top);
        dc.LineTo(objectX, bottom);
        CPen sight(PS_SOLID, 1, RGB(200, 0, 0));
        dc.SelectObject(&sight);
        for (int y : {top, static_cast<int>(eye.y), bottom})
        {
            dc.MoveTo(eye.x, eye.y);
            dc.LineTo(objectX, y);
        }
        // Selecting a stock pen releases the red one, so neither local pen is still in the device
        // context when it is destroyed at the end of the function.
        dc.SelectStockObject(BLACK_PEN);
        dc.MoveTo(eye.x, eye.y);
        dc.LineTo(eye.x, bottom);
        dc.MoveTo(rc.left, bottom);
        dc.LineTo(rc.right, bottom);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CExamplePicture, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()
} // namespace

// Two laser shots.

BEGIN_MESSAGE_MAP(CHeightShotsPage, CHeightPage)
ON_BN_CLICKED(IDC_HT_SHOT1, &CHeightShotsPage::OnShot1)
ON_BN_CLICKED(IDC_HT_SHOT2, &CHeightShotsPage::OnShot2)
END_MESSAGE_MAP()

CHeightShotsPage::CHeightShotsPage() : CHeightPage(IDD_HEIGHT_SHOTS, nullptr) {}

void CHeightShotsPage::OnShot1()
{
    TakeShot(true);
}

void CHeightShotsPage::OnShot2()
{
    TakeShot(false);
}

void CHeightShotsPage::TakeShot(bool top)
{
    // Only the first shot pauses the GPS; the flag then stays set until the dialog closes, even if
    // this shot fails. With no flag attached, the page leaves the GPS alone.
    if (m_pGpsPaused && !*m_pGpsPaused)
    {
        PauseGpsForLaser();
        *m_pGpsPaused = true;
    }
    // The shot is taken into a local object, so a failed one keeps the earlier distance,
    // inclination and taken mark, and one end can be measured again without the other.
    CLaserShot shot;
    if (!TakeLaserShot(shot))
        return;
    if (top)
    {
        m_TopDistance = shot.GetDistance();
        m_TopInclination = shot.GetInclination();
        m_TopTaken = 1;
    }
    else
    {
        m_BottomDistance = shot.GetDistance();
        m_BottomInclination = shot.GetInclination();
        m_BottomTaken = 1;
    }
}

// Law of cosines: the two slope distances are sides of a triangle with the observer at the angle
// between them, and the height is the third side. Inclinations are in radians, as std::cos
// expects. Distances 30 and 40 at a right angle give 900 + 1600 - 0 = 2500, so 50.
double CHeightShotsPage::HeightFromShots(double top, double topInclination, double bottom,
                                         double bottomInclination)
{
    const double delta = std::fabs(topInclination - bottomInclination);
    const double radicand = top * top + bottom * bottom - 2 * top * bottom * std::cos(delta);
    // Two equal shots give a radicand of 0, which rounding can push slightly below; the test keeps
    // the square root from returning NaN.
    return radicand > 0 ? std::sqrt(radicand) : 0.0;
}

bool CHeightShotsPage::Solve(double& height)
{
    height = 0;
    if (!UpdateData(TRUE))
        return false;
    // The top is checked first, so with no shots at all the user is told only about the top.
    if (!m_TopTaken)
    {
        ShowMessage(Str(IDS_HEIGHT_NO_TOP), MB_OK);
        return false;
    }
    if (!m_BottomTaken)
    {
        ShowMessage(Str(IDS_HEIGHT_NO_BOTTOM), MB_OK);
        return false;
    }
    height = HeightFromShots(m_TopDistance, m_TopInclination, m_BottomDistance, m_BottomInclination);
    return true;
}

// Three typed distances.

BEGIN_MESSAGE_MAP(CHeightDistancesPage, CHeightPage)
ON_BN_CLICKED(IDC_HT_EXAMPLE, &CHeightDistancesPage::OnExample)
END_MESSAGE_MAP()

CHeightDistancesPage::CHeightDistancesPage() : CHeightPage(IDD_HEIGHT_DISTANCES, nullptr) {}

BOOL CHeightDistancesPage::OnInitDialog()
{
    CHeightPage::OnInitDialog();
    m_Frame.SubclassDlgItem(IDC_HT_FRAME, this);
    const int ids[] = {IDC_HT_UNIT_BOTTOM, IDC_HT_UNIT_TOP, IDC_HT_UNIT_STRAIGHT};
    for (int i = 0; i < 3; ++i)
        m_Units[i].SubclassDlgItem(ids[i], this);
    return TRUE;
}

// The distances are compared only when they are read from the controls, after all three have been
// converted. Fail throws, so the first refusal ends the exchange, UpdateData returns FALSE and
// Solve stops. An equal distance is accepted: that end is then level with the eye.
void CHeightDistancesPage::DoDataExchange(CDataExchange* pDX)
{
    CHeightPage::DoDataExchange(pDX);
    DDX_PositiveDistance(pDX, IDC_HT_TOP, m_Top);
    DDX_PositiveDistance(pDX, IDC_HT_STRAIGHT, m_Straight);
    DDX_PositiveDistance(pDX, IDC_HT_BOTTOM, m_Bottom);
    if (!pDX->m_bSaveAndValidate)
        return;
    // The straight-ahead distance is horizontal: it cannot be longer than a slope distance.
    if (m_Straight > m_Top)
    {
        ShowMessage(Str(IDS_HEIGHT_HD_TOP), MB_OK);
        pDX->PrepareEditCtrl(IDC_HT_TOP);
        pDX->Fail();
    }
    if (m_Straight > m_Bottom)
    {
        ShowMessage(Str(IDS_HEIGHT_HD_BOTTOM), MB_OK);
        pDX->PrepareEditCtrl(IDC_HT_BOTTOM);
        pDX->Fail();
    }
}

bool CHeightDistancesPage::Solve(double& height)
{
    if (!UpdateData(TRUE))
        return false;
    // Pythagoras twice: the part of the object above eye level plus the part below it. With 13 to
    // the top, 12 straight ahead and 15 to the bottom this is 5 + 9 = 14. The comparisons in
    // DoDataExchange keep both differences from going negative.
    height = std::sqrt(m_Top * m_Top - m_Straight * m_Straight) +
             std::sqrt(m_Bottom * m_Bottom - m_Straight * m_Straight);
    return true;
}

void CHeightDistancesPage::OnExample()
{
    CExampleDlg example(this);
    example.DoModal();
}

// The dialog.

BEGIN_MESSAGE_MAP(CHeightDlg, CStackDialog)
ON_BN_CLICKED(IDC_HT_SOLVE, &CHeightDlg::OnSolve)
END_MESSAGE_MAP()

CHeightDlg::CHeightDlg(CWnd* parent) : CStackDialog(IDD_HEIGHT, parent)
{
    RegisterDevicesResources();
    SetCloseOnly();
    // Gives the shots page the dialog's own flag, so that OnCancel can tell whether a shot has
    // paused the GPS.
    m_ShotsPage.m_pGpsPaused = &m_GpsPaused;
}

void CHeightDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_HT_TABS, m_Tab);
    DDX_Distance(pDX, IDC_HT_HEIGHT, m_Height);
}

BOOL CHeightDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_Tab.SetValidateMode(0);
    m_Tab.AddPage(Str(IDS_HEIGHT_LASER_METHOD), &m_ShotsPage, IDD_HEIGHT_SHOTS);
    m_Tab.AddPage(Str(IDS_HEIGHT_MANUAL_METHOD), &m_DistancesPage, IDD_HEIGHT_DISTANCES);
    m_Tab.SelectPage(0);
    GotoDlgCtrl(&m_Tab);
    if (m_CommandBar.GetSafeHwnd())
    {
        // Raises the bar above its sibling windows. The zeros are ignored because the flags keep
        // position and size, and the focus stays where it is.
        m_CommandBar.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        m_CommandBar.ShowWindow(SW_SHOW);
    }
    // FALSE tells the dialog manager that the focus has been set here, on the tab; TRUE would move
    // it to the default control.
    return FALSE;
}

void CHeightDlg::OnSolve()
{
    if (!UpdateData(TRUE))
        return;
    // The cast gives null when no page is current or the page cannot solve, and the height shown
    // then stays.
    auto* page = dynamic_cast<CHeightPage*>(m_Tab.GetCurrentPage());
    if (!page)
        return;
    double height = m_Height;
    const bool solved = page->Solve(height);
    // The two-shot page clears the height before it checks its shots; the manual page keeps the
    // previous height when its distances are refused.
    if (solved || page == &m_ShotsPage)
        m_Height = height;
    UpdateData(FALSE);
}

void CHeightDlg::OnOK()
{
    // Sent through OnCancel so that closing with OK resumes the GPS as well.
    OnCancel();
}

void CHeightDlg::OnCancel()
{
    // The cable question only makes sense when laser and receiver share the port.
    ResumeGpsAfterLaser(m_GpsPaused && IsLaserOnGpsPort());
    m_GpsPaused = false;
    EndDialog(IDCANCEL);
}

// Example.

CExampleDlg::CExampleDlg(CWnd* parent) : CStackDialog(IDD_HEIGHT_EXAMPLE, parent)
{
    RegisterDevicesResources();
    m_bFullScreen = FALSE;
}

BOOL CExampleDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    auto picture = std::make_unique<CExamplePicture>();
    // The picture is kept in the member only when it took over the control, and must live as long
    // as that window, since it handles its painting. If that fails, the local pointer deletes it
    // and the control stays as the template made it.
    if (picture->SubclassDlgItem(IDC_HT_PICTURE, this))
        m_Picture = std::move(picture);
    return TRUE;
}

void RunHeightOfObjectDialog(CWnd* parent)
{
    CHeightDlg dialog(parent);
    dialog.DoModal();
}
