/*
 * Turns a picked vertex and a new position into one offset in the layer's map units and applies it
 * to that vertex, a set of vertices or the whole element. OnInitDialog loads the last choices from
 * the profile and computes the displayed shift; OnOK gathers the vertices, asks for confirmation,
 * projects the target and hands the offset to MoveAll. Only after a successful edit does OnOK
 * store the choices and close the dialog; a failed one is reported and leaves it open.
 */
#include "mapcontrol/CMoveBasemapPointDlg.h"

#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "foundation/NumberHelpers.h"
#include "foundation/UnitsDDX.h"
#include "mapcontrol/MapApp.h"
#include "res/MapControlRes.h"
#include "ui/DDX.h"
#include "ui/MessageBox.h"
#include "ui/WinApp.h"

#include <cstdlib>

// Static, so one ticked box silences the question for later dialogs too. OnOK does not write it to
// the profile with the other choices.
bool CMoveBasemapPointDlg::s_bConfirm = true;

namespace
{
const wchar_t kSection[] = L"Persist";
} // namespace

BEGIN_MESSAGE_MAP(CMoveBasemapPointDlg, CStackDialog)
ON_BN_CLICKED(IDC_MBP_MOVE_POINT, &CMoveBasemapPointDlg::OnOptionClicked)
ON_BN_CLICKED(IDC_MBP_SHIFT_FEATURE, &CMoveBasemapPointDlg::OnOptionClicked)
ON_BN_CLICKED(IDC_MBP_COINCIDENT, &CMoveBasemapPointDlg::OnOptionClicked)
END_MESSAGE_MAP()

CMoveBasemapPointDlg::CMoveBasemapPointDlg(const CGeoPosition& newPosition, int vertex, std::uint32_t element,
                                           IMapVertexLayer* layer, CWnd* parent)
    : CStackDialog(IDD_MOVE_BASEMAP_POINT, parent), m_newPosition(newPosition), m_nVertex(vertex),
      m_nElement(element), m_pLayer(layer)
{
}

void CMoveBasemapPointDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_MBP_MOVE_POINT, m_nMoveMode);
    // The shift is only shown, never read back: OnOK moves by the projected target, not by this
    // number.
    if (!pDX->m_bSaveAndValidate)
        DDX_NonNegativeDistance(pDX, IDC_MBP_SHIFT, m_dShift);
    DDX_NonNegativeDistance(pDX, IDC_MBP_RADIUS, m_dSearchRadius);
    DDX_Check(pDX, IDC_MBP_COINCIDENT, m_bMoveCoincident);
    DDX_Control(pDX, IDC_MBP_UNIT, m_unitCaption);
}

double CMoveBasemapPointDlg::UnitMetres() const
{
    CPoint2D vertex;
    if (!m_pLayer || !m_pLayer->GetVertex(m_nElement, m_nVertex, vertex))
        return 1.0;
    const double metres = m_pLayer->MapUnitMetres(vertex);
    // Must stay above zero, because OnOK divides the search radius by it.
    return metres > 0.0 ? metres : 1.0;
}

BOOL CMoveBasemapPointDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    CWinApp* app = AfxGetApp();
    m_nMoveMode = app ? static_cast<int>(app->GetProfileInt(kSection, L"ShpMove", 0)) : 0;
    m_bMoveCoincident = app ? static_cast<int>(app->GetProfileInt(kSection, L"ShpCoin", 0)) : 0;
    double radius = 0.1;
    int left = 0;
    // Text that does not parse leaves the radius at the member's default.
    if (app && ParseDouble(app->GetProfileString(kSection, L"ShpRadi", L"0.1"), radius, left))
        m_dSearchRadius = radius;
    CPoint2D vertex;
    if (m_pLayer && m_pLayer->GetVertex(m_nElement, m_nVertex, vertex))
    {
        // The vertex is given the new position's height, so both ends of the measured distance
        // have the same height. If the conversion fails, the shift shows 0.
        CGeoPosition from;
        double distance = 0.0, heightDiff, direction;
        if (CGeoPosition::FromProjected(vertex.x, vertex.y, m_newPosition.GetHeight(), from))
            CGeoPosition::GetDistanceAndBearing(from, m_newPosition, distance, heightDiff, direction);
        m_dShift = distance;
    }
    // The base class has already exchanged data once, before the profile was read, so the loaded
    // values need this second pass to reach the controls.
    UpdateData(FALSE);
    UpdateControls();
    return TRUE;
}

void CMoveBasemapPointDlg::OnOptionClicked()
{
    // UpdateControls decides from the members, so they must be read from the controls first.
    UpdateData(TRUE);
    UpdateControls();
}

void CMoveBasemapPointDlg::UpdateControls()
{
    GetDlgItem(IDC_MBP_COINCIDENT)->EnableWindow(m_nMoveMode == 0);
    GetDlgItem(IDC_MBP_RADIUS)->EnableWindow(m_nMoveMode == 0 && m_bMoveCoincident);
}

bool CMoveBasemapPointDlg::MoveAll(double dx, double dy, const std::vector<std::pair<std::uint32_t, int>>& hits)
{
    // OnOK puts the picked vertex at the front, so the first hit names the element to shift; hits
    // must not be empty.
    if (m_nMoveMode == 1)
        return m_pLayer->MoveElement(hits.front().first, dx, dy);
    // Every vertex must exist before any is moved.
    std::vector<CPoint2D> before;
    for (const auto& [element, vertex] : hits)
    {
        CPoint2D p;
        if (!m_pLayer->GetVertex(element, vertex, p))
            return false;
        before.push_back(p);
    }
    // A vertex that moved along with one before it (the closing corner of a ring moves with its
    // start) is not moved a second time.
    std::vector<std::pair<std::uint32_t, int>> moved;
    for (size_t i = 0; i < hits.size(); ++i)
    {
        CPoint2D now;
        // A changed position shows that an earlier move carried this vertex along. With a ring's
        // start and closing corner both at (5, 5) and an offset of (2, 0), moving the start puts
        // both at (7, 5); a second move would take the corner on to (9, 5).
        if (i > 0 && m_pLayer->GetVertex(hits[i].first, hits[i].second, now) &&
            !(now.x == before[i].x && now.y == before[i].y))
            continue;
        if (!m_pLayer->MoveVertex(hits[i].first, hits[i].second, dx, dy))
        {
            // Put back what moved, so that the layer is as it was.
            for (const auto& [element, vertex] : moved)
                m_pLayer->MoveVertex(element, vertex, -dx, -dy);
            return false;
        }
        moved.push_back(hits[i]);
    }
    // Records the vertices moved by a call of their own, not all hits: the skipped ones followed
    // another vertex.
    m_pLayer->RecordVerticesMoved(moved, dx, dy);
    return true;
}

void CMoveBasemapPointDlg::OnOK()
{
    if (!UpdateData(TRUE) || !m_pLayer)
        return;
    std::vector<std::pair<std::uint32_t, int>> hits;
    bool found = false;
    if (m_bMoveCoincident && m_nMoveMode == 0)
    {
        // The radius is in metres and the layer searches in map units: at 0.5 metres per unit, 0.1
        // becomes 0.2 units.
        m_pLayer->FindElementsAtVertex(m_nElement, m_nVertex, m_dSearchRadius / UnitMetres(), hits);
        found = !hits.empty();
    }
    // The search leaves out the picked vertex; it goes first because MoveAll and the undo record
    // rely on that order. The count in the question is therefore one less than the size.
    hits.insert(hits.begin(), {m_nElement, m_nVertex});
    if (s_bConfirm)
    {
        CString text;
        if (found)
            text.Format(LoadResString(IDS_MBP_COINCIDENT_FOUND), static_cast<int>(hits.size()) - 1);
        text += LoadResString(IDS_MBP_CONFIRM);
        CMapApp& map = GetMapApp();
        const int answer = map.confirmDontAsk ? map.confirmDontAsk(text)
                                              : ShowMessageDontAskTicked(text, MB_YESNO | MB_ICONEXCLAMATION);
        // The sign carries the ticked box and the absolute value the button pressed.
        if (answer < 0)
            s_bConfirm = false;
        if (std::abs(answer) == IDNO)
            return;
    }
    CPoint2D vertex;
    bool ok = m_pLayer->GetVertex(m_nElement, m_nVertex, vertex);
    if (ok)
    {
        CGeoPosition target(m_newPosition);
        // Both points are in projected coordinates: a vertex at (100, 200) and a target at (103,
        // 198) give an offset of (3, -2).
        ok = target.Project() && MoveAll(target.GetX() - vertex.x, target.GetY() - vertex.y, hits);
    }
    if (!ok)
    {
        CMapApp& map = GetMapApp();
        const CString text = LoadResString(IDS_MBP_EDIT_FAILED);
        if (map.showMessage)
            map.showMessage(text, 0);
        else
            ShowMessage(text);
        return;
    }
    if (CWinApp* app = AfxGetApp())
    {
        app->WriteProfileInt(kSection, L"ShpMove", m_nMoveMode);
        app->WriteProfileInt(kSection, L"ShpCoin", m_bMoveCoincident);
        CString radius;
        radius.Format(L"%lf", m_dSearchRadius);
        app->WriteProfileString(kSection, L"ShpRadi", radius);
    }
    CStackDialog::OnOK();
}
