/*
 * Shows a colour ramp on a drop button and lets the user replace it from a scrolling popup list.
 * The button owns the popup object, whose ramp list lasts from one opening to the next, while the
 * cells are child windows built at each opening and deleted when the popup is destroyed. A tap on
 * a cell reaches the popup as a command, whose id gives the ramp's index; the popup stores the
 * choice and closes, and the button copies it. Scrolling moves the cell windows themselves, with
 * m_ptScroll.y holding their total offset.
 */
#include "foundation/CColorRampButton.h"
#include "foundation/DropButtonFace.h"

#include "res/FoundationRes.h"
#include "res/OrvaResources.h"

#include "ui/MsgMap.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CColorRampButton, CButton)

// ---- CColorRampCell -----------------------------------------------------------------------------

void CColorRampCell::DrawItem(LPDRAWITEMSTRUCT lpDIS)
{
    m_Ramp.Draw(CDC::FromHandle(lpDIS->hDC), lpDIS->rcItem);
}

// ---- CColorRampPaletteDlg -----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CColorRampPaletteDlg, CDialog)
ON_WM_VSCROLL()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CColorRampPaletteDlg::CColorRampPaletteDlg(CWnd* pParent) : CDialog(IDD_COLOR_RAMP_PALETTE, pParent)
{
    RegisterProgramResources();
}

CColorRampPaletteDlg::~CColorRampPaletteDlg()
{
    DeleteCells();
}

void CColorRampPaletteDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
}

// Destroys each cell's window before its object; a cell whose creation failed has no window. The
// emptied list makes repeated calls harmless, which matters as the destroy handler, the next
// opening and the destructor all call this.
void CColorRampPaletteDlg::DeleteCells()
{
    for (int i = 0; i < m_Cells.GetSize(); ++i)
    {
        CColorRampCell* cell = m_Cells[i];
        if (cell->m_hWnd)
            cell->DestroyWindow();
        delete cell;
    }
    m_Cells.RemoveAll();
}

BOOL CColorRampPaletteDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_ptScroll = POINT{0, 0};
    // Cells left from an earlier opening would belong to a window that no longer exists.
    DeleteCells();

    RECT client{};
    GetClientRect(&client);
    // Five cells visible; the width a multiple of ten so that the ten bars are equal.
    const int H = (client.bottom - client.top - 6) / 5;
    const int W = ((client.right - client.left - 2) / 10) * 10;
    // Cells start at 1 and repeat every H + 1, leaving a one-pixel line between them. A client
    // height of 156 gives H = (156 - 6) / 5 = 30, and 1 + 5 * 31 fills the 156 exactly.
    m_rcCell = RECT{1, 1, W + 1, H + 1};
    m_rcAll = RECT{0, 0, 0, 0};

    RECT cell = m_rcCell;
    for (int i = 0; i < m_Ramps.GetSize(); ++i)
    {
        const CColorRamp& ramp = m_Ramps[i];
        auto* button = new CColorRampCell;
        button->m_Ramp.Set(ramp.m_crStart, ramp.m_crMiddle, ramp.m_crEnd);
        // Added before Create, so that DeleteCells frees the object even if its window cannot be
        // made.
        m_Cells.Add(button);
        if (!button->Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, cell, this, IDC_RAMP_FIRST + i))
            continue;
        button->SetWindowPos(this, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        if (i == 0)
            m_rcAll = cell;
        else
            ::UnionRect(&m_rcAll, &m_rcAll, &cell);
        ::OffsetRect(&cell, 0, H + 1);
    }
    SetScrollRange(SB_VERT, 0, 100, FALSE);
    SetScrollPos(SB_VERT, 0, TRUE);
    return TRUE;
}

BOOL CColorRampPaletteDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    // Reverses the id given in OnInitDialog: IDC_RAMP_FIRST + 3 is ramp 3. Other ids go to the
    // base class.
    const int index = id - IDC_RAMP_FIRST;
    if (id >= IDC_RAMP_FIRST && index < m_Ramps.GetSize())
    {
        m_ChosenRamp.Copy(m_Ramps[index]);
        m_nChosen = index;
        m_bChosen = 1;
        EndDialog(IDOK);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CColorRampPaletteDlg::MoveCells(int dy)
{
    for (int i = 0; i < m_Cells.GetSize(); ++i)
    {
        CColorRampCell* cell = m_Cells[i];
        if (!cell->m_hWnd)
            continue;
        RECT rc{};
        cell->GetWindowRect(&rc);
        // GetWindowRect gives screen coordinates, but MoveWindow on a child expects those of the
        // parent's client area.
        ScreenToClient(&rc);
        ::OffsetRect(&rc, 0, dy);
        // No repaint for each cell; OnVScroll repaints once after all have moved.
        cell->MoveWindow(&rc, FALSE);
    }
}

// Scrolls the cells by whole cells. The offset P is 0 or negative; the list can move down until
// the bottom of its last cell shows, and the thumb's 0..100 maps onto the whole cells of travel.
void CColorRampPaletteDlg::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* /*pScrollBar*/)
{
    RECT client{};
    GetClientRect(&client);
    const int h = (m_rcCell.bottom - m_rcCell.top) + 1;
    const int H2 = client.bottom - client.top;
    const int T = m_rcAll.bottom - m_rcAll.top;
    int R = T - H2;
    if (R < 0)
        R = 0;
    // The whole cells of travel, counting a cell that shows only in part.
    const int steps = h > 0 ? (R + h - 1) / h : 0;
    // For example, 8 ramps with H = 30 give h = 31 and T = 247; in a client height of 156, R is 91
    // and steps is 121 / 31 = 3, which brings the last five cells into view. P then runs from 0 to
    // -93 in steps of 31.
    int& P = m_ptScroll.y;
    switch (nSBCode)
    {
    case SB_LINEUP:
    case SB_PAGEUP:
        if (P < 0)
        {
            MoveCells(h);
            P += h;
        }
        break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
        if (-P < steps * h)
        {
            MoveCells(-h);
            P -= h;
        }
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
    {
        const int n = std::clamp(static_cast<int>(nPos), 0, 100);
        const int target = -((steps * n) / 100) * h;
        // Cells hold absolute positions, so they move by the difference from the present offset.
        // With 3 steps, thumb position 50 gives 150 / 100 = 1 cell, a target of -31.
        MoveCells(target - P);
        P = target;
        break;
    }
    case SB_TOP:
        MoveCells(-P);
        P = 0;
        break;
    default:
        break;
    }
    const int range = steps * h;
    // Puts the thumb where the whole-cell offset belongs: P = -62 of 93 gives 66. A list that fits
    // has range 0 and stays at 0 without a division.
    SetScrollPos(SB_VERT, range > 0 ? (-P * 100) / range : 0, TRUE);
    Invalidate();
    UpdateWindow();
}

void CColorRampPaletteDlg::OnDestroy()
{
    CDialog::OnDestroy();
    DeleteCells();
}

// ---- CColorRampButton ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CColorRampButton, CButton)
ON_CONTROL_REFLECT(BN_CLICKED, &CColorRampButton::OnClicked)
END_MESSAGE_MAP()

CColorRampButton::CColorRampButton() : m_Palette(this)
{
    m_GreyPen.CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    m_FaceBrush.CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
}

CColorRampButton::~CColorRampButton() = default;

// The popup builds its cells when it opens, so a ramp added while it is open shows at the next
// opening.
void CColorRampButton::AddRamp(COLORREF start, COLORREF middle, COLORREF end)
{
    CColorRamp ramp;
    ramp.Set(start, middle, end);
    m_Palette.m_Ramps.Add(ramp);
}

void CColorRampButton::SelectRamp(int index)
{
    if (index < 0 || index >= m_Palette.m_Ramps.GetSize())
        return;
    // The button keeps its own copy of the ramp. m_bChosen is left alone, so it tells of picks
    // made in the popup and not of this call.
    m_Ramp.Copy(m_Palette.m_Ramps[index]);
    m_nIndex = index;
    if (m_hWnd)
        Invalidate();
}

// A cancel leaves the ramp and index as they were; the button is redrawn in both cases.
void CColorRampButton::OnClicked()
{
    if (m_Palette.DoModal() == IDOK)
    {
        m_bChosen = static_cast<BYTE>(m_Palette.m_bChosen ? 1 : 0);
        if (m_bChosen)
        {
            m_Ramp.Copy(m_Palette.m_ChosenRamp);
            m_nIndex = m_Palette.m_nChosen;
        }
    }
    Invalidate();
}

void CColorRampButton::DrawItem(LPDRAWITEMSTRUCT lpDIS)
{
    DrawDropButtonFace(lpDIS, m_GreyPen, m_FaceBrush, [this](CDC* pDC, const RECT& item) {
        m_Ramp.Draw(pDC, RECT{item.left + 1, item.top + 1, item.right - 1, item.bottom - 1});
    });
}
