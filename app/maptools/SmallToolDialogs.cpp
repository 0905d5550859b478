/*
 * Runs three independent dialogs: one edits the snapping settings, one shows the distance and
 * bearing between two chosen points, and one thins out a polyline with a live preview. The
 * snapping values go from the profile through the controls and back to the profile after OK. The
 * distance dialog recalculates after each choice of a point and refreshes its fields through
 * DoDataExchange. The polyline dialog takes its source before it opens, derives a new result from
 * that source at each slider movement, and hands the result out through GetResult.
 */
#include "maptools/SmallToolDialogs.h"

#include "maptools/MapToolsHost.h"
#include "res/MapToolsRes.h"

#include "foundation/MessageDialogs.h"
#include "foundation/UnitsDDX.h"
#include "mapcontrol/CPolylinePreviewCtrl.h"
#include "ui/DDX.h"
#include "ui/MessageBox.h"

#include <cmath>
#include <cwchar>

// ---- Snapping settings -------------------------------------------------------------------

CSnapSettings CSnapSettings::Load()
{
    // A setting missing from the profile takes the default given here: all switches on and a
    // distance of 20. Section and key names must match those in Save, or a stored value is not
    // found again.
    CSnapSettings s;
    s.movesVertex = MtProfileInt(L"View", L"EditMovesVertex", 1) != 0;
    s.snapToLoggedPoints = MtProfileInt(L"View", L"EditSnapToLoggedPoints", 1) != 0;
    s.snapToWaypoints = MtProfileInt(L"View", L"EditSnapToWaypoints", 1) != 0;
    s.snapToSameFeature = MtProfileInt(L"View", L"EditSnapToSameFeature", 1) != 0;
    s.snapDistance = MtProfileInt(L"View", L"EditSnapSnapDistance", 20);
    return s;
}

void CSnapSettings::Save() const
{
    MtWriteProfileInt(L"View", L"EditMovesVertex", movesVertex ? 1 : 0);
    MtWriteProfileInt(L"View", L"EditSnapToLoggedPoints", snapToLoggedPoints ? 1 : 0);
    MtWriteProfileInt(L"View", L"EditSnapToWaypoints", snapToWaypoints ? 1 : 0);
    MtWriteProfileInt(L"View", L"EditSnapToSameFeature", snapToSameFeature ? 1 : 0);
    MtWriteProfileInt(L"View", L"EditSnapSnapDistance", snapDistance);
}

CSnapSettingsDlg::CSnapSettingsDlg(CSnapSettings& settings, CWnd* parent)
    : CDialog(IDD_MT_SNAP_SETTINGS, parent), m_Settings(settings)
{
    // The dialog template is loaded when the dialog is run, after this constructor, so registering
    // the resources here is early enough.
    RegisterMapToolsResources();
}

BOOL CSnapSettingsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* distance = static_cast<CComboBox*>(GetDlgItem(IDC_SN_DISTANCE));
    for (const wchar_t* item : {L"2", L"4", L"6", L"10", L"20", L"30", L"40"})
        distance->AddString(item);
    auto* dragging = static_cast<CComboBox*>(GetDlgItem(IDC_SN_DRAGGING));
    CString text;
    // The position in the list carries the meaning: 0 moves the vertex, 1 the whole element. The
    // selection below and OnOK both go by position, so the order of these two entries must not
    // change.
    text.LoadString(IDS_MT_MOVE_VERTEX);
    dragging->AddString(text);
    text.LoadString(IDS_MT_MOVE_ELEMENT);
    dragging->AddString(text);
    CheckDlgButton(IDC_SN_LOGGED, m_Settings.snapToLoggedPoints ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_SN_WAYPOINTS, m_Settings.snapToWaypoints ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_SN_SAME, m_Settings.snapToSameFeature ? BST_CHECKED : BST_UNCHECKED);
    // The entry of the stored distance itself; a distance the list does not hold selects none,
    // and OK then keeps it (a prefix would turn a stored 3 into 30).
    text.Format(L"%d", m_Settings.snapDistance);
    distance->SetCurSel(distance->FindStringExact(-1, text));
    dragging->SetCurSel(m_Settings.movesVertex ? 0 : 1);
    return TRUE;
}

void CSnapSettingsDlg::OnOK()
{
    auto* distance = static_cast<CComboBox*>(GetDlgItem(IDC_SN_DISTANCE));
    CString text;
    distance->GetWindowText(text);
    wchar_t* end = nullptr;
    const long v = std::wcstol(text, &end, 10);
    // The whole text has to be a number: "20" is taken, while "20m" stops the parse at the "m" and
    // keeps the old distance. The test for empty text is needed because wcstol returns 0 for it
    // with end at the terminator, which would store a distance of 0.
    if (!text.IsEmpty() && end && *end == L'\0')
        m_Settings.snapDistance = static_cast<int>(v);
    m_Settings.snapToLoggedPoints = IsDlgButtonChecked(IDC_SN_LOGGED) == BST_CHECKED;
    m_Settings.snapToWaypoints = IsDlgButtonChecked(IDC_SN_WAYPOINTS) == BST_CHECKED;
    m_Settings.snapToSameFeature = IsDlgButtonChecked(IDC_SN_SAME) == BST_CHECKED;
    // With no entry selected GetCurSel returns -1, which counts as moving the element.
    m_Settings.movesVertex = static_cast<CComboBox*>(GetDlgItem(IDC_SN_DRAGGING))->GetCurSel() == 0;
    EndDialog(IDOK);
}

// Writes the profile only after OK; cancelling returns false and leaves the stored settings as
// they were.
bool RunSnapSettingsDialog(CSnapSettings& settings, CWnd* parent)
{
    CSnapSettingsDlg dlg(settings, parent);
    if (dlg.DoModal() != IDOK)
        return false;
    settings.Save();
    return true;
}

// ---- Distance Between Points -------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDistanceDlg, CStackDialog)
ON_BN_CLICKED(IDC_DI_FROM_SELECT, &CDistanceDlg::OnSelectFrom)
ON_BN_CLICKED(IDC_DI_TO_SELECT, &CDistanceDlg::OnSelectTo)
END_MESSAGE_MAP()

CDistanceDlg::CDistanceDlg(CWnd* parent) : CStackDialog(IDD_MT_DISTANCE, parent)
{
    // Registered before the dialog is run, since its template and the strings loaded later come
    // from these resources.
    RegisterMapToolsResources();
    // The dialog only shows results: its command bar has one "Close" button.
    SetCloseOnly();
}

BOOL CDistanceDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    return TRUE;
}

// Moves data one way, from the members to the controls. Saving stops after the control is
// attached, so the displayed, formatted numbers are not read back over the calculated values.
void CDistanceDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DI_BEARING_UNITS, m_BearingUnit);
    // The results are only ever shown.
    if (pDX->m_bSaveAndValidate)
        return;
    // Before a point is chosen its name is empty, and the text from the dialog template stays in
    // place.
    if (!m_strFromName.IsEmpty())
        SetDlgItemText(IDC_DI_FROM_NAME, m_strFromName);
    if (!m_strToName.IsEmpty())
        SetDlgItemText(IDC_DI_TO_NAME, m_strToName);
    DDX_Angle(pDX, IDC_DI_BEARING, m_dBearing);
    DDX_Distance(pDX, IDC_DI_EAST, m_dEast);
    DDX_Distance(pDX, IDC_DI_NORTH, m_dNorth);
    DDX_PositiveDistance(pDX, IDC_DI_HORIZONTAL, m_dHorizontal);
    DDX_Distance(pDX, IDC_DI_VERTICAL, m_dVertical);
    DDX_PositiveDistance(pDX, IDC_DI_SLOPE, m_dSlope);
}

// Lets the user pick one end of the line and stores its name and position together. If the
// selection returns false, the previous point and the results remain.
void CDistanceDlg::Choose(bool from)
{
    CString title;
    title.LoadString(from ? IDS_MT_FROM_POINT : IDS_MT_TO_POINT);
    const int switches[5] = {1, 1, 1, 0, 0};
    CGeoPosition position;
    if (!MT_HOOK(selectPoint)(title, 0, switches, position))
        return;
    CString name = position.GetSourceName();
    // An empty name means "not chosen yet" to Recompute and DoDataExchange, so a position without
    // a source name needs this substitute to count as chosen.
    if (name.IsEmpty())
        name.LoadString(IDS_MT_PT);
    (from ? m_strFromName : m_strToName) = name;
    (from ? m_From : m_To) = position;
    Recompute();
}

void CDistanceDlg::OnSelectFrom()
{
    Choose(true);
}

void CDistanceDlg::OnSelectTo()
{
    Choose(false);
}

// Calculates once both ends have a name; until then only the name of the first chosen point
// appears.
void CDistanceDlg::Recompute()
{
    if (!m_strFromName.IsEmpty() && !m_strToName.IsEmpty())
    {
        // Has to run before the east and north parts, which use the new bearing and horizontal
        // distance. For example, 100 at a bearing of pi/6 gives about 86.6 east and 50 north.
        CGeoPosition::GetDistanceAndBearing(m_From, m_To, m_dHorizontal, m_dVertical, m_dBearing);
        m_dSlope = CGeoPosition::SlopeDistance(m_From, m_To);
        // The direction is counted from east, so east takes its cosine and north its sine.
        m_dEast = std::cos(m_dBearing) * m_dHorizontal;
        m_dNorth = std::sin(m_dBearing) * m_dHorizontal;
    }
    // Outside the condition so that the first chosen name is shown even though there is nothing to
    // calculate yet.
    UpdateData(FALSE);
}

// ---- Edit Object -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CEditObjectDlg, CDialog)
END_MESSAGE_MAP()

CEditObjectDlg::CEditObjectDlg(CWnd* parent)
    : CDialog(IDD_MT_EDIT_OBJECT, parent), m_pPreview(std::make_unique<CPolylinePreviewCtrl>())
{
    RegisterMapToolsResources();
}

CEditObjectDlg::~CEditObjectDlg() = default;

// Must be called before the dialog is run: OnInitDialog puts the source into the preview once, and
// Generalize reads it back from there.
void CEditObjectDlg::SetSourcePolyline(const CPolyline& line)
{
    m_Source = line;
    m_bHasSource = true;
}

// Prefers the generalized line and falls back to the source when the slider was never moved. With
// neither, it returns false and leaves the argument untouched.
bool CEditObjectDlg::GetResult(CPolyline& line) const
{
    if (m_bHasResult)
        line = m_Result;
    else if (m_bHasSource)
        line = m_Source;
    else
        return false;
    return true;
}

BOOL CEditObjectDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* method = static_cast<CComboBox*>(GetDlgItem(IDC_EO_METHOD));
    CString text;
    text.LoadString(IDS_MT_GENERALIZE);
    method->AddString(text);
    method->SetCurSel(0);
    m_Slider.SubclassDlgItem(IDC_EO_SLIDER, this);
    m_Slider.SetRange(0, 50);
    m_Slider.SetPos(0);
    // The placeholder from the template only supplies the position. Its screen rectangle is
    // converted to client coordinates for the real preview, whose own ID, offset by 1000, keeps it
    // distinct from the hidden control.
    if (CWnd* placeholder = GetDlgItem(IDC_EO_PREVIEW))
    {
        CRect rc;
        placeholder->GetWindowRect(&rc);
        ScreenToClient(&rc);
        placeholder->ShowWindow(SW_HIDE);
        m_pPreview->Create(nullptr, L"", WS_CHILD | WS_VISIBLE | WS_BORDER, rc, this, IDC_EO_PREVIEW + 1000);
    }
    if (m_bHasSource)
    {
        // The source becomes item 0 of the preview, drawn in black; Generalize depends on that
        // index and adds its red result as item 1.
        m_pPreview->AddPolyline(m_Source);
        m_pPreview->SetItemStyle(0, RGB(0, 0, 0), RGB(0, 0, 0), 3, 0);
    }
    return TRUE;
}

// Builds the result for slider position p, from 0 to 50. It starts from the source each time and
// not from the last result, so moving the slider back brings points back.
void CEditObjectDlg::Generalize(int p)
{
    CRect2D ext;
    if (!m_bHasSource || !m_pPreview->GetExtents(ext))
        return;
    const double s = std::max(std::fabs(ext.GetWidth()), std::fabs(ext.GetHeight()));
    // Written as a negation so that NaN is stopped as well as a line without any extent.
    if (!(s > 0))
        return;
    CPolyline line;
    if (!m_pPreview->GetPolyline(0, line))
    {
        CString text;
        text.LoadString(IDS_MT_CANT_PERFORM);
        SetDlgItemText(IDC_EO_REPORT, text);
        return;
    }
    // The tolerance grows with the square root of both size and position: a larger side of 400 at
    // position 25 gives sqrt(400 * 25 * 0.01) = 10, and position 0 gives 0.
    const double tolerance = std::sqrt(s * p * 0.01);
    line.Generalize(tolerance);
    // The first run adds item 1 and later runs replace it, so m_bHasResult may be set only after
    // this choice.
    if (!m_bHasResult)
    {
        m_pPreview->AddPolyline(line);
        m_pPreview->SetItemStyle(1, RGB(255, 0, 0), RGB(255, 0, 0), 1, 0);
        m_pPreview->SetItemFlag(1, false);
    }
    else
        m_pPreview->SetPolyline(1, line);
    m_Result = line;
    m_bHasResult = true;
    m_pPreview->Invalidate();
    const int removed = m_Source.GetNumPoints() - line.GetNumPoints();
    CString format, text;
    format.LoadString(IDS_MT_POINTS_REMOVED);
    text.Format(format, removed, m_Source.GetNumPoints());
    SetDlgItemText(IDC_EO_REPORT, text);
    // Not lowered here when a later position removes nothing, so OnCancel still asks after the
    // slider has gone back to 0.
    if (removed > 0)
        m_bChanged = true;
}

LRESULT CEditObjectDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The slider's movements arrive as WM_HSCROLL from a trackbar, not a scroll bar.
    if (message == WM_HSCROLL && m_Slider.GetSafeHwnd() &&
        reinterpret_cast<HWND>(lParam) == m_Slider.GetSafeHwnd())
    {
        // The position is read from the control and not from the message, so dragging and keyboard
        // steps are handled alike. The message ends here and does not reach the base class.
        Generalize(m_Slider.GetPos());
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CEditObjectDlg::OnCancel()
{
    // Asks only if some slider position removed points; any answer but Yes keeps the dialog open.
    if (m_bChanged)
    {
        CString text;
        text.LoadString(IDS_MT_CLOSE_WITHOUT_APPLY);
        if (ShowMessage(text, MB_YESNO) != IDYES)
            return;
    }
    CDialog::OnCancel();
}
