/*
 * Draws the five point shapes and runs the button and popup that choose among them. A click on the
 * button runs the palette as a modal dialog, which holds the mouse capture while it waits and
 * passes presses on to its child controls. The command of a shape control stores that shape's
 * index and ends the dialog; the button then copies the index and repaints. Button and palette
 * both paint through DrawStyleShape, so the picture shown matches the one picked.
 */
#include "foundation/CStyleButton.h"
#include "foundation/DropButtonFace.h"

#include "res/FoundationRes.h"

#include "ui/MsgMap.h"

IMPLEMENT_DYNAMIC(CStyleButton, CButton)

int StyleToIndex(int style)
{
    switch (style)
    {
    case 32:
    case 38:
    case 44:
        return 0;
    case 33:
    case 39:
        return 1;
    case 37:
    case 43:
        return 3;
    case 34:
    case 40:
    case 46:
        return 4;
    // Code 36, which IndexToStyle gives for index 2, lands here together with every code not
    // listed.
    default:
        return 2;
    }
}

int IndexToStyle(int index)
{
    // Each code here maps back to its own index in StyleToIndex, but not the other way round: 38
    // becomes index 0 and returns as 32.
    static const int kStyles[5] = {32, 33, 36, 37, 34};
    return index >= 0 && index < 5 ? kStyles[index] : 32;
}

void DrawStyleShape(CDC* pDC, int x, int y, int r, int index)
{
    switch (index)
    {
    case 0:
    {
        POINT pts[] = {{x + r + 1, y - r}, {x - r, y - r}, {x - r, y + r + 1}, {x + r + 1, y + r + 1}};
        pDC->Polygon(pts, 4);
        break;
    }
    case 1:
    {
        POINT pts[] = {{x, y - r}, {x - r, y}, {x, y + r}, {x + r, y}};
        pDC->Polygon(pts, 4);
        break;
    }
    case 2:
    {
        POINT pts[] = {{x, y - r}, {x - r, y + r + 1}, {x + r + 1, y + r + 1}};
        pDC->Polygon(pts, 3);
        break;
    }
    case 3:
    {
        POINT pts[] = {{x + r + 1, y - r}, {x - r, y - r}, {x, y + r + 1}};
        pDC->Polygon(pts, 3);
        break;
    }
    case 4:
        // Ellipse leaves out the right and bottom edges of its box, so the added 1 keeps the
        // circle centred: x 10 with r 3 covers 7 to 13.
        pDC->Ellipse(x - r, y - r, x + r + 1, y + r + 1);
        break;
    default:
        break;
    }
}

// ---- CStylePaletteDlg ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CStylePaletteDlg, CStackDialog)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_DRAWITEM()
END_MESSAGE_MAP()

CStylePaletteDlg::CStylePaletteDlg(CStyleButton* pButton)
    : CStackDialog(IDD_STYLE_PALETTE, pButton), m_pButton(pButton)
{
    m_bFullScreen = FALSE;
    // A palette dropped under its button: a tap on a style or beside the palette ends it, so it
    // has no command bar that would cover its first row of styles.
    m_bCloseButton = m_bOkButton = m_bCancelButton = m_bExitButton = false;
}

BOOL CStylePaletteDlg::OnInitDialog()
{
    m_pParentWnd = m_pButton;
    CStackDialog::OnInitDialog();
    // Drop down under the button.
    if (m_pButton && m_pButton->m_hWnd)
    {
        RECT button{}, self{};
        m_pButton->GetWindowRect(&button);
        GetWindowRect(&self);
        SetWindowPos(nullptr, button.left, button.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    // With the capture held, presses beside the palette also arrive at OnLButtonDown, which closes
    // it.
    SetCapture();
    return TRUE;
}

void CStylePaletteDlg::OnLButtonDown(UINT nFlags, CPoint point)
{
    POINT screen = point;
    ClientToScreen(&screen);
    RECT rc{};
    GetWindowRect(&rc);
    if (screen.x < rc.left || screen.x >= rc.right || screen.y < rc.top || screen.y >= rc.bottom)
    {
        ReleaseCapture();
        EndDialog(IDCANCEL);
        return;
    }
    CWnd* pChild = ChildWindowFromPoint(point);
    if (pChild && pChild != this)
    {
        // The capture sent this press to the dialog instead of the control under it. It is
        // released before forwarding because a button takes the capture itself on a press, to
        // follow the release.
        ReleaseCapture();
        POINT local = screen;
        pChild->ScreenToClient(&local);
        pChild->SendMessage(WM_LBUTTONDOWN, nFlags, MAKELPARAM(local.x, local.y));
    }
}

void CStylePaletteDlg::OnLButtonUp(UINT nFlags, CPoint point)
{
    // The result is null outside the client area and the dialog itself between controls; both are
    // ignored, so the palette stays open.
    CWnd* pChild = ChildWindowFromPoint(point);
    if (pChild && pChild != this)
    {
        POINT local = point;
        MapWindowPoints(pChild, &local, 1);
        pChild->SendMessage(WM_LBUTTONDOWN, nFlags, MAKELPARAM(local.x, local.y));
    }
}

void CStylePaletteDlg::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDIS)
{
    if (nIDCtl < IDC_STYLE_FIRST || nIDCtl > IDC_STYLE_LAST)
        return;
    CDC* pDC = CDC::FromHandle(lpDIS->hDC);
    CGdiObject* oldPen = pDC->SelectStockObject(BLACK_PEN);
    CGdiObject* oldBrush = pDC->SelectStockObject(HOLLOW_BRUSH);
    RECT rc = lpDIS->rcItem;
    pDC->FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
    // Rectangle draws its right and bottom lines one pixel inside the given edges, so the added 1
    // puts them at rc.right and rc.bottom, just past the item.
    RECT frame{rc.left, rc.top, rc.right + 1, rc.bottom + 1};
    pDC->Rectangle(&frame);
    const int h = rc.bottom - rc.top;
    DrawStyleShape(pDC, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2, h * 3 / 8,
                   nIDCtl - IDC_STYLE_FIRST);
    pDC->SelectObject(oldPen);
    pDC->SelectObject(oldBrush);
}

BOOL CStylePaletteDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    int id = LOWORD(wParam);
    if (id >= IDC_STYLE_FIRST && id <= IDC_STYLE_LAST)
    {
        // Stored before the dialog ends, since OnClicked reads it once DoModal has returned IDOK.
        m_nChosen = id - IDC_STYLE_FIRST;
        ReleaseCapture();
        EndDialog(IDOK);
        return TRUE;
    }
    return CStackDialog::OnCommand(wParam, lParam);
}

void CStylePaletteDlg::OnCancel()
{
    ReleaseCapture();
    EndDialog(IDCANCEL);
}

// ---- CStyleButton -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CStyleButton, CButton)
ON_CONTROL_REFLECT(BN_CLICKED, &CStyleButton::OnClicked)
END_MESSAGE_MAP()

CStyleButton::CStyleButton() : m_Palette(this)
{
    m_GreyPen.CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    m_FaceBrush.CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
}

void CStyleButton::OnClicked()
{
    if (m_Palette.DoModal() == IDOK)
    {
        m_nIndex = m_Palette.m_nChosen;
        Invalidate();
    }
}

void CStyleButton::DrawItem(LPDRAWITEMSTRUCT lpDIS)
{
    DrawDropButtonFace(lpDIS, m_GreyPen, m_FaceBrush, [this](CDC* pDC, const RECT& item) {
        // The wider right margin moves the shape left of the middle: an item 60 wide and 24 high
        // gives a centre at 25, 12 and a radius of 16 * 3 / 8 = 6.
        RECT area{item.left + 5, item.top + 4, item.right - 15, item.bottom - 4};
        pDC->SelectStockObject(BLACK_PEN);
        pDC->SelectObject(&m_FaceBrush);
        DrawStyleShape(pDC, (area.left + area.right) / 2, (area.top + area.bottom) / 2,
                       (area.bottom - area.top) * 3 / 8, m_nIndex);
    });
}
