/*
 * Edits the grid's options through four tab pages, each holding its own copy of a group of
 * settings. A page copies the grid's values into its members in OnInitDialog, converting them to
 * list positions, display units or degrees, and UpdateData moves them between members and
 * controls. A click on an option button reads the controls back and then enables the fields that
 * apply to the choice. Nothing reaches the grid until the dialog's OnOK calls the Apply methods,
 * which undo the conversions. Those read members, not controls, so an exchange has to come first.
 */
#include "mapcontrol/CMapGridDlg.h"

#include "coordsys/ConvertUnits.h"
#include "foundation/FileHelpers.h"
#include "foundation/FoundationServices.h"
#include "foundation/MessageDialogs.h"
#include "foundation/UnitsDDX.h"
#include "mapcontrol/CMapGrid.h"
#include "mapcontrol/MapApp.h"
#include "res/LoggingRes.h"
#include "res/MapControlRes.h"
#include "ui/DDX.h"
#include "ui/MessageBox.h"

#include <cmath>
#include <numbers>

namespace
{
// Appends the numbers in ascending order, so entry i stands for first + i * step. The pages turn a
// value into a list index by arithmetic alone and never read the text, so a change of range or
// step here must be matched in both the loading and the Apply of that page. The id must name an
// existing combo box, since the pointer is used unchecked.
void Fill(CWnd* page, int id, int first, int last, int step)
{
    auto* combo = static_cast<CComboBox*>(page->GetDlgItem(id));
    CString text;
    for (int v = first; v <= last; v += step)
    {
        text.Format(L"%d", v);
        combo->AddString(text);
    }
}

// An id without a control is passed over, unlike in Fill.
void Enable(CWnd* page, int id, bool on)
{
    if (CWnd* w = page->GetDlgItem(id))
        w->EnableWindow(on ? TRUE : FALSE);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Style

BEGIN_MESSAGE_MAP(CGridAppearancePage, CTabPageDlg)
ON_BN_CLICKED(IDC_GRID_POINTS, &CGridAppearancePage::OnChanged)
ON_BN_CLICKED(IDC_GRID_LINES, &CGridAppearancePage::OnChanged)
END_MESSAGE_MAP()

CGridAppearancePage::CGridAppearancePage() : CTabPageDlg(IDD_GRID_STYLE, nullptr) {}

// The width and point size lists both begin at 1, so the index is the value less one: a point size
// of 4 becomes index 3, and Apply adds the one back.
void CGridAppearancePage::Load(const CMapGrid& grid)
{
    m_color = grid.m_color;
    m_nWidthIndex = grid.m_nWidth - 1;
    m_nPointSizeIndex = grid.m_nPointSize - 1;
    m_nStyle = grid.m_nStyle;
    m_bHorizontal = grid.m_bShowHorizontal ? 1 : 0;
    m_bVertical = grid.m_bShowVertical ? 1 : 0;
}

BOOL CGridAppearancePage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    // The lists are filled before UpdateData(FALSE) further down, because an index cannot be
    // selected in an empty combo box.
    Fill(this, IDC_GRID_WIDTH, 1, 5, 1);
    Fill(this, IDC_GRID_POINT_SIZE, 1, 10, 1);
    m_colour.SubclassDlgItem(IDC_GRID_COLOR, this);
    if (m_pGrid)
        Load(*m_pGrid);
    // The colour is handed to the button here because DoDataExchange moves it in one direction
    // only, from button to member. Without a grid the button gets the member's default.
    m_colour.SetColor(m_color);
    UpdateData(FALSE);
    UpdateControls();
    return TRUE;
}

void CGridAppearancePage::DoDataExchange(CDataExchange* pDX)
{
    CTabPageDlg::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_GRID_WIDTH, m_nWidthIndex);
    DDX_Radio(pDX, IDC_GRID_POINTS, m_nStyle);
    DDX_CBIndex(pDX, IDC_GRID_POINT_SIZE, m_nPointSizeIndex);
    DDX_Check(pDX, IDC_GRID_HORIZONTAL, m_bHorizontal);
    DDX_Check(pDX, IDC_GRID_VERTICAL, m_bVertical);
    // Taken only when saving; on the way out to the controls m_color is left alone.
    if (pDX->m_bSaveAndValidate)
        m_color = m_colour.m_crColor;
}

// The clicked button changes the control but not m_nStyle, so the exchange has to run before
// UpdateControls looks at that member.
void CGridAppearancePage::OnChanged()
{
    UpdateData(TRUE);
    UpdateControls();
}

// Style 0 draws crosses, which have a size; style 1 draws lines, whose two directions can be
// switched separately.
void CGridAppearancePage::UpdateControls()
{
    Enable(this, IDC_GRID_POINT_SIZE, m_nStyle == 0);
    Enable(this, IDC_GRID_HORIZONTAL, m_nStyle == 1);
    Enable(this, IDC_GRID_VERTICAL, m_nStyle == 1);
}

void CGridAppearancePage::Apply(CMapGrid& grid) const
{
    grid.m_nWidth = m_nWidthIndex + 1;
    grid.m_nPointSize = m_nPointSizeIndex + 1;
    grid.m_color = m_color;
    grid.m_nStyle = m_nStyle;
    grid.m_bShowHorizontal = m_bHorizontal != 0;
    grid.m_bShowVertical = m_bVertical != 0;
}

// ---------------------------------------------------------------------------------------------
// Spacing

BEGIN_MESSAGE_MAP(CGridSpacingPage, CTabPageDlg)
ON_BN_CLICKED(IDC_GRID_AUTOMATIC, &CGridSpacingPage::OnChanged)
ON_BN_CLICKED(IDC_GRID_FIXED_SPACING, &CGridSpacingPage::OnChanged)
ON_BN_CLICKED(IDC_GRID_FIXED_NUMBER, &CGridSpacingPage::OnChanged)
END_MESSAGE_MAP()

CGridSpacingPage::CGridSpacingPage() : CTabPageDlg(IDD_GRID_SPACING, nullptr) {}

BOOL CGridSpacingPage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    // Both lists hold the even numbers 2 to 50, 25 entries with 2 at index 0 and 50 at index 24.
    Fill(this, IDC_GRID_MAX_LINES, 2, 50, 2);
    Fill(this, IDC_GRID_LINE_COUNT, 2, 50, 2);
    if (m_pGrid)
    {
        m_nMode = m_pGrid->m_nSpacingMode;
        // Halving and subtracting one finds the entry: 8 lines give 8 / 2 - 1 = 3, the fourth of
        // 2, 4, 6, 8. Apply reverses it with (3 + 1) * 2 = 8. Integer division maps an odd count
        // to the even entry below it, so 9 also selects 8.
        m_nMaxLinesIndex = m_pGrid->m_nMaxLines / 2 - 1;
        m_nLineCountIndex = m_pGrid->m_nLineCount / 2 - 1;
        m_dSpacing = m_pGrid->m_dUserSpacing;
    }
    UpdateData(FALSE);
    UpdateControls();
    return TRUE;
}

void CGridSpacingPage::DoDataExchange(CDataExchange* pDX)
{
    CTabPageDlg::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GRID_SPACING_UNIT, m_unitCaption);
    DDX_Radio(pDX, IDC_GRID_AUTOMATIC, m_nMode);
    // Unlike the two line counts, which are list positions, the spacing is a free number held in
    // m_dSpacing in the same unit as the grid's m_dUserSpacing, so Apply copies it without
    // conversion.
    DDX_PositiveDistance(pDX, IDC_GRID_SPACING, m_dSpacing);
    DDX_CBIndex(pDX, IDC_GRID_MAX_LINES, m_nMaxLinesIndex);
    DDX_CBIndex(pDX, IDC_GRID_LINE_COUNT, m_nLineCountIndex);
}

void CGridSpacingPage::OnChanged()
{
    UpdateData(TRUE);
    UpdateControls();
}

// Mode 1 takes a typed spacing together with a line limit, mode 2 a number of lines. In mode 0 all
// three fields are disabled, but their values are still kept and written by Apply.
void CGridSpacingPage::UpdateControls()
{
    Enable(this, IDC_GRID_SPACING, m_nMode == 1);
    Enable(this, IDC_GRID_MAX_LINES, m_nMode == 1);
    Enable(this, IDC_GRID_LINE_COUNT, m_nMode == 2);
}

void CGridSpacingPage::Apply(CMapGrid& grid) const
{
    grid.m_nMaxLines = (m_nMaxLinesIndex + 1) * 2;
    grid.m_nLineCount = (m_nLineCountIndex + 1) * 2;
    grid.m_nSpacingMode = m_nMode;
    grid.m_dUserSpacing = m_dSpacing;
}

// ---------------------------------------------------------------------------------------------
// Align

BEGIN_MESSAGE_MAP(CGridAlignmentPage, CTabPageDlg)
ON_BN_CLICKED(IDC_GRID_SELECT_POINT, &CGridAlignmentPage::OnSelectPoint)
ON_BN_CLICKED(IDC_GRID_SELECT_LINE, &CGridAlignmentPage::OnSelectLine)
ON_BN_CLICKED(IDC_GRID_ROTATE, &CGridAlignmentPage::OnChanged)
ON_BN_CLICKED(IDC_GRID_ALIGN_AUTO, &CGridAlignmentPage::OnChanged)
ON_BN_CLICKED(IDC_GRID_ALIGN_CUSTOM, &CGridAlignmentPage::OnChanged)
END_MESSAGE_MAP()

CGridAlignmentPage::CGridAlignmentPage() : CTabPageDlg(IDD_GRID_ALIGN, nullptr) {}

BOOL CGridAlignmentPage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    // Mode 0 shows latitude and longitude, to which a unit of length does not apply, so both unit
    // captions are hidden.
    if (FoundationServices().GetDisplaySettings().nCoordinateMode == 0)
    {
        if (CWnd* w = GetDlgItem(IDC_GRID_UNIT_N))
            w->ShowWindow(SW_HIDE);
        if (CWnd* w = GetDlgItem(IDC_GRID_UNIT_E))
            w->ShowWindow(SW_HIDE);
    }
    if (m_pGrid)
    {
        // The grid keeps its alignment point in degrees; the page's position holds radians.
        m_position =
            CGeoPosition::FromGeographic(DegToRad(m_pGrid->m_dAlignLon), DegToRad(m_pGrid->m_dAlignLat), 0.0);
        m_nAlignment = m_pGrid->m_nAlignment;
        m_bRotate = m_pGrid->m_bRotate ? 1 : 0;
        m_dRotationDeg = RadToSignedDeg(m_pGrid->m_dRotation);
    }
    UpdateData(FALSE);
    UpdateControls();
    return TRUE;
}

// Moves the alignment point and rotation between page and controls. The point is rebuilt from the
// edits only if their text has changed, so that repeated exchanges, such as those OnChanged makes
// on every click, do not round it a little further each time.
void CGridAlignmentPage::DoDataExchange(CDataExchange* pDX)
{
    CTabPageDlg::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GRID_NORTHING_CAPTION, m_northCaption);
    DDX_Control(pDX, IDC_GRID_EASTING_CAPTION, m_eastCaption);
    DDX_Control(pDX, IDC_GRID_UNIT_N, m_northUnit);
    DDX_Control(pDX, IDC_GRID_UNIT_E, m_eastUnit);
    DDX_Radio(pDX, IDC_GRID_ALIGN_AUTO, m_nAlignment);
    // The edits show the point rounded to their precision, and a point that does not project in
    // the current system shows as zeros. While both still hold what they were given, the point
    // stays exactly as it is; the grid refuses an unprojectable point itself when it draws.
    CString northingText, eastingText;
    GetDlgItemText(IDC_GRID_NORTHING, northingText);
    GetDlgItemText(IDC_GRID_EASTING, eastingText);
    // m_bPositionShown guards the time before the first display, when empty edits would equal the
    // empty remembered strings and pass for unchanged.
    const bool untouched = pDX->m_bSaveAndValidate && m_bPositionShown &&
                           northingText == m_strShownNorthing && eastingText == m_strShownEasting;
    if (!untouched)
    {
        double northing = 0, easting = 0;
        DDX_NorthingOrLatitude(pDX, IDC_GRID_NORTHING, m_position, &northing);
        DDX_EastingOrLongitude(pDX, IDC_GRID_EASTING, m_position, &easting);
        if (pDX->m_bSaveAndValidate)
        {
            // The edits supply only two coordinates, so the height is carried over from the old
            // point.
            const double height = m_position.GetHeight();
            // In mode 0 the two values are latitude and longitude in spite of their names, and the
            // longitude goes first.
            if (FoundationServices().GetDisplaySettings().nCoordinateMode == 0)
                m_position = CGeoPosition::FromGeographic(easting, northing, height);
            else if (!CGeoPosition::FromProjected(easting, northing, height, m_position))
            {
                ShowMessageId(IDS_LOCATION_NOT_VALID, MB_ICONEXCLAMATION);
                // Fail ends the exchange, so the rotation fields below are not read and UpdateData
                // returns FALSE, on which the two Select handlers stop.
                pDX->Fail();
            }
        }
        else
        {
            // The text is read back from the controls rather than formatted again, so the later
            // comparison is with exactly what the edits hold.
            GetDlgItemText(IDC_GRID_NORTHING, m_strShownNorthing);
            GetDlgItemText(IDC_GRID_EASTING, m_strShownEasting);
            m_bPositionShown = true;
        }
    }
    DDX_Check(pDX, IDC_GRID_ROTATE, m_bRotate);
    DDX_Number(pDX, IDC_GRID_ROTATION, m_dRotationDeg, 3);
    // The same range that GridRotationOfLine yields, so a rotation taken from a line passes this
    // check.
    DDV_MinMaxDouble(pDX, m_dRotationDeg, -90.0, 90.0);
}

void CGridAlignmentPage::OnChanged()
{
    UpdateData(TRUE);
    UpdateControls();
}

void CGridAlignmentPage::UpdateControls()
{
    Enable(this, IDC_GRID_SELECT_POINT, m_nAlignment == 1);
    Enable(this, IDC_GRID_ROTATION, m_bRotate != 0);
}

void CGridAlignmentPage::OnSelectPoint()
{
    CMapApp& app = GetMapApp();
    // Every page offers a way to name the alignment point; the dialog opens at the point the page
    // shows, typed values included.
    if (!UpdateData(TRUE))
        return;
    static const bool kAllPages[5] = {true, true, true, true, true};
    CGeoPosition chosen = m_position;
    if (app.choosePoint && app.choosePoint(LoadResString(IDS_GRID_SELECT_POINT), kAllPages, chosen))
    {
        // UpdateData(FALSE) must follow: it refreshes the edits and their remembered texts.
        // Otherwise the next save would compare against the old point's text.
        m_position = chosen;
        UpdateData(FALSE);
    }
}

// A grid line has no direction, so bearings half a turn apart mean the same rotation. Those beyond
// a right angle are turned by 180: 135 becomes -45 and -135 becomes 45, while exactly 90 or -90
// stays.
double GridRotationOfLine(CGeoPosition a, CGeoPosition b)
{
    double distance, heightDiff, direction;
    CGeoPosition::GetDistanceAndBearing(a, b, distance, heightDiff, direction);
    double degrees = RadToSignedDeg(direction);
    if (degrees < -90)
        degrees += 180;
    else if (degrees > 90)
        degrees -= 180;
    return degrees;
}

void CGridAlignmentPage::OnSelectLine()
{
    CMapApp& app = GetMapApp();
    // Select Line opens at the point the page shows, typed values included.
    if (!UpdateData(TRUE))
        return;
    CGeoPosition a = m_position, b = m_position;
    int ends = 0;
    if (!app.chooseLine || !app.chooseLine(LoadResString(IDS_GRID_SELECT_LINE), a, b, ends))
        return;
    // One point gives no direction, so the rotation is kept as it was.
    if (ends < 2)
    {
        if (app.showMessage)
            app.showMessage(LoadResString(IDS_GRID_NO_ROTATION), 0);
        return;
    }
    // Only the rotation is taken from the line; the alignment point and the rotate check box keep
    // their state.
    m_dRotationDeg = GridRotationOfLine(a, b);
    UpdateData(FALSE);
}

// Reverses the conversions of OnInitDialog: the position goes from radians to degrees, the
// rotation from degrees to radians.
void CGridAlignmentPage::Apply(CMapGrid& grid) const
{
    grid.m_dAlignLon = m_position.GetLongitude() * 180.0 / std::numbers::pi;
    grid.m_dAlignLat = m_position.GetLatitude() * 180.0 / std::numbers::pi;
    grid.m_nAlignment = m_nAlignment;
    grid.m_bRotate = m_bRotate != 0;
    grid.m_dRotation = m_dRotationDeg * std::numbers::pi / 180.0;
}

// ---------------------------------------------------------------------------------------------
// Other

BEGIN_MESSAGE_MAP(CGridDisplayPage, CTabPageDlg)
ON_BN_CLICKED(IDC_GRID_MIN_ON, &CGridDisplayPage::OnChanged)
ON_BN_CLICKED(IDC_GRID_MAX_ON, &CGridDisplayPage::OnChanged)
END_MESSAGE_MAP()

CGridDisplayPage::CGridDisplayPage() : CTabPageDlg(IDD_GRID_OTHER, nullptr) {}

BOOL CGridDisplayPage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    static const UINT units[] = {IDS_GRID_UNIT_M,      IDS_GRID_UNIT_FT,   IDS_GRID_UNIT_FT,
                                 IDS_GRID_UNIT_CHAINS, IDS_GRID_UNIT_KM,   IDS_GRID_UNIT_MILES,
                                 IDS_GRID_UNIT_MILES,  IDS_GRID_UNIT_MILES};
    const int unit = FoundationServices().GetDisplaySettings().nDistanceUnit;
    // The table is indexed by the distance unit setting; a value outside its eight entries leaves
    // the captions empty.
    const CString text = unit >= 0 && unit < 8 ? LoadResString(units[unit]) : CString();
    SetDlgItemText(IDC_GRID_MIN_UNIT, text);
    SetDlgItemText(IDC_GRID_MAX_UNIT, text);
    if (m_pGrid)
    {
        m_bMax = m_pGrid->m_bMaxZoomOn ? 1 : 0;
        m_bMin = m_pGrid->m_bMinZoomOn ? 1 : 0;
        // The limits are kept in metres and shown as whole display units: 1000 m is about 3280.8
        // feet and appears as 3280.
        m_dMax = std::trunc(MetersToDisplayUnits(m_pGrid->m_dMaxZoom));
        m_dMin = std::trunc(MetersToDisplayUnits(m_pGrid->m_dMinZoom));
        m_nSnap = m_pGrid->m_nSnap;
    }
    UpdateData(FALSE);
    UpdateControls();
    return TRUE;
}

void CGridDisplayPage::DoDataExchange(CDataExchange* pDX)
{
    CTabPageDlg::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_GRID_MIN_ON, m_bMin);
    DDX_Check(pDX, IDC_GRID_MAX_ON, m_bMax);
    DDX_Text(pDX, IDC_GRID_MIN, m_dMin);
    DDX_Text(pDX, IDC_GRID_MAX, m_dMax);
    DDX_Radio(pDX, IDC_GRID_NO_SNAP, m_nSnap);
}

void CGridDisplayPage::OnChanged()
{
    UpdateData(TRUE);
    UpdateControls();
}

void CGridDisplayPage::UpdateControls()
{
    Enable(this, IDC_GRID_MAX, m_bMax != 0);
    Enable(this, IDC_GRID_MIN, m_bMin != 0);
}

// The limits are converted and stored even when their check boxes are off, so a disabled limit
// keeps its number.
void CGridDisplayPage::Apply(CMapGrid& grid) const
{
    grid.m_bMaxZoomOn = m_bMax != 0;
    grid.m_bMinZoomOn = m_bMin != 0;
    grid.m_dMaxZoom = DisplayUnitsToMeters(m_dMax);
    grid.m_dMinZoom = DisplayUnitsToMeters(m_dMin);
    grid.m_nSnap = m_nSnap;
}

// ---------------------------------------------------------------------------------------------
// The dialog

CMapGridDlg::CMapGridDlg(CMapGrid* grid, CWnd* parent) : CStackDialog(IDD_MAP_GRID, parent), m_pGrid(grid) {}

void CMapGridDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_PageTabCtrl(pDX, IDC_GRID_TABS, m_tabs);
}

BOOL CMapGridDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    BeginWaitCursor();
    m_tabs.SubclassDlgItem(IDC_GRID_TABS, this);
    m_tabs.SetValidateMode(2);
    // The pages get the grid before they are added, because their OnInitDialog reads it and would
    // otherwise keep the member defaults.
    m_style.m_pGrid = m_spacing.m_pGrid = m_align.m_pGrid = m_display.m_pGrid = m_pGrid;
    m_tabs.AddPage(LoadResString(IDS_GRID_TAB_STYLE), &m_style, IDD_GRID_STYLE);
    m_tabs.AddPage(LoadResString(IDS_GRID_TAB_SPACING), &m_spacing, IDD_GRID_SPACING);
    m_tabs.AddPage(LoadResString(IDS_GRID_TAB_ALIGN), &m_align, IDD_GRID_ALIGN);
    m_tabs.AddPage(LoadResString(IDS_GRID_TAB_OTHER), &m_display, IDD_GRID_OTHER);
    m_tabs.SelectPage(0);
    EndWaitCursor();
    return TRUE;
}

void CMapGridDlg::OnOK()
{
    // A failed exchange returns before the first Apply, so the grid is not left with some pages
    // written and others not, and the dialog stays open.
    if (!UpdateData(TRUE))
        return;
    if (m_pGrid)
    {
        BeginWaitCursor();
        m_style.Apply(*m_pGrid);
        m_spacing.Apply(*m_pGrid);
        m_align.Apply(*m_pGrid);
        m_display.Apply(*m_pGrid);
        EndWaitCursor();
    }
    CStackDialog::OnOK();
}
