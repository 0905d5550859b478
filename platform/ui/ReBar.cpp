/*
 * Stacks child windows in rows inside a bar window and keeps that bar sized to fit them. Adding a
 * child reparents it to the bar, records a band and runs the docking pass, which works out the
 * total height, moves the bar to its edge and then positions the children. Painting walks the same
 * band list with the same vertical steps as the layout, so a change to the spacing in one has to
 * be made in the other.
 */
#include "ui/ReBar.h"

#include "ui/DocView.h"
#include "ui/Gdi.h"

namespace
{
const int kGripper = 8; // the gripper's width
const int kEdge = 2;    // the bar's border towards the client area
const int kBandGap = 2; // band borders above and below the child
} // namespace

// The parent must already have a window. The bar starts kEdge high, which is what CalcHeight gives
// without bands, and Dock then moves it to its proper edge.
BOOL CReBar::Create(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID)
{
    if (!pParentWnd || !pParentWnd->GetSafeHwnd())
        return FALSE;
    // Stored before the window exists, because the paint code reads it.
    m_dwCtrlStyle = dwCtrlStyle;
    RECT client{};
    pParentWnd->GetClientRect(&client);
    const RECT rect{0, 0, client.right, kEdge};
    if (!CWnd::Create(nullptr, L"", dwStyle, rect, pParentWnd, nID))
        return FALSE;
    Dock();
    return TRUE;
}

// With a gripper and a text 30 pixels wide, the child starts at 8 + 30 + 4 = 42; with neither, at
// 2.
int CReBar::BandLeft(const Band& band) const
{
    int left = (band.style & RBBS_GRIPPERALWAYS) ? kGripper : 2;
    if (!band.text.IsEmpty())
    {
        CClientDC dc(const_cast<CReBar*>(this));
        left += dc.GetTextExtent(band.text).cx + 4;
    }
    return left;
}

int CReBar::CalcHeight() const
{
    // Children 22 and 24 high give 2 + (22 + 4) + (24 + 4) = 56.
    int height = kEdge;
    for (const Band& band : m_Bands)
    {
        RECT r{};
        ::GetWindowRect(band.child, &r);
        height += (r.bottom - r.top) + 2 * kBandGap;
    }
    return height;
}

void CReBar::LayoutBands()
{
    const bool top = (GetStyle() & CBRS_ALIGN_TOP) != 0;
    // A bottom bar has its border on top, so its rows start below it.
    int y = top ? 0 : kEdge;
    for (const Band& band : m_Bands)
    {
        RECT r{};
        ::GetWindowRect(band.child, &r);
        // The rectangle is in screen coordinates, but only its differences are used, so it needs
        // no mapping.
        const int height = r.bottom - r.top;
        ::MoveWindow(band.child, BandLeft(band), y + kBandGap, r.right - r.left, height, TRUE);
        y += height + 2 * kBandGap;
    }
}

void CReBar::Dock()
{
    CWnd* parent = GetParent();
    if (!parent)
        return;
    RECT client{};
    parent->GetClientRect(&client);
    const int height = CalcHeight();
    if (auto* frame = dynamic_cast<CFrameWnd*>(parent))
    {
        // No repaint here: RecalcLayout may still place the bar, and Invalidate below covers the
        // drawing.
        MoveWindow(0, 0, client.right, height, FALSE);
        frame->RecalcLayout();
    }
    else if (GetStyle() & CBRS_ALIGN_TOP)
        MoveWindow(0, 0, client.right, height, TRUE);
    else
        MoveWindow(0, client.bottom - height, client.right, height, TRUE);
    LayoutBands();
    Invalidate();
}

BOOL CReBar::AddBar(CWnd* pBar, LPCTSTR pszText, CBitmap*, DWORD dwStyle)
{
    if (!pBar || !pBar->GetSafeHwnd() || !GetSafeHwnd())
        return FALSE;
    // Reparenting comes before Dock because LayoutBands positions the child in the bar's client
    // coordinates.
    pBar->SetParent(this);
    m_Bands.push_back(Band{pBar->GetSafeHwnd(), CString(pszText ? pszText : L""), dwStyle});
    Dock();
    return TRUE;
}

BOOL CReBar::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_PAINT)
    {
        // The bar's face, its border towards the client area, each band's gripper, text and
        // (RBS_BANDBORDERS) the line between bands.
        CPaintDC dc(this);
        RECT r{};
        GetClientRect(&r);
        const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW), light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
        dc.FillSolidRect(&r, ::GetSysColor(COLOR_BTNFACE));
        const bool top = (GetStyle() & CBRS_ALIGN_TOP) != 0;
        const int edge = top ? r.bottom - kEdge : 0;
        dc.FillSolidRect(0, edge, r.right, 1, shadow);
        dc.FillSolidRect(0, edge + 1, r.right, 1, light);
        int y = top ? 0 : kEdge;
        for (std::size_t i = 0; i < m_Bands.size(); ++i)
        {
            const Band& band = m_Bands[i];
            RECT c{};
            ::GetWindowRect(band.child, &c);
            const int height = (c.bottom - c.top) + 2 * kBandGap;
            if (band.style & RBBS_GRIPPERALWAYS)
                for (int x = 2; x <= 4; x += 2)
                {
                    // Two light and dark pairs fill columns 2 to 5, inside the 8 pixels of
                    // kGripper.
                    dc.FillSolidRect(x, y + 2, 1, height - 4, light);
                    dc.FillSolidRect(x + 1, y + 2, 1, height - 4, shadow);
                }
            if (!band.text.IsEmpty())
            {
                dc.SetBkMode(TRANSPARENT);
                dc.TextOut((band.style & RBBS_GRIPPERALWAYS) ? kGripper : 2, y + kBandGap, band.text);
            }
            y += height;
            if ((m_dwCtrlStyle & RBS_BANDBORDERS) && i + 1 < m_Bands.size())
            {
                // The line straddles the row boundary and stays within the gaps. On a top bar with
                // a first child 22 high, y is 26: the line takes rows 25 and 26, while the
                // children end at 24 and start at 28.
                dc.FillSolidRect(0, y - 1, r.right, 1, shadow);
                dc.FillSolidRect(0, y, r.right, 1, light);
            }
        }
        if (pResult)
            *pResult = 0;
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, pResult);
}
