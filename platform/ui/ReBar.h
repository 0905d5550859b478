// The rebar control bar: a bar of bands along the top or bottom of its parent's client area,
// each band holding a child window, one band per row. A band shows a gripper at its left when it
// has RBBS_GRIPPERALWAYS, then its text when it has one, then its child at the child's own height.
// The bar is a control bar of the frame (id in AFX_IDW_CONTROLBAR_FIRST..LAST): a frame places it
// with its other bars (RecalcLayout); under any other parent the bar places itself along the
// parent's client edge named by its CBRS_ alignment whenever a band is added (and on Dock).
#pragma once

#include "ui/Wnd.h"

#include <vector>

#define AFX_IDW_REBAR 0xE804

// Bar alignment (with the border on the side facing the client area).
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)

// Control styles of the rebar and band styles.
#define RBS_BANDBORDERS 0x0400u
#define RBBS_FIXEDBMP 0x0020u
#define RBBS_GRIPPERALWAYS 0x0080u

class CBitmap;

class CReBar : public CWnd
{
public:
    CReBar() = default;
    using CWnd::Create;
    BOOL Create(CWnd* pParentWnd, DWORD dwCtrlStyle = RBS_BANDBORDERS,
                DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_TOP,
                UINT nID = AFX_IDW_REBAR);
    // Adds a band holding pBar (made a child of the bar); the bitmap is not drawn.
    BOOL AddBar(CWnd* pBar, LPCTSTR pszText = nullptr, CBitmap* pbmp = nullptr,
                DWORD dwStyle = RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP);
    int GetBandCount() const { return static_cast<int>(m_Bands.size()); }
    // The bar's height for its bands.
    int CalcHeight() const;
    // Places the bar along its parent's edge at its height and lays out the bands.
    void Dock();

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    struct Band
    {
        HWND child;
        CString text;
        DWORD style;
    };
    int BandLeft(const Band& band) const;
    void LayoutBands();

    std::vector<Band> m_Bands;
    DWORD m_dwCtrlStyle = 0;
};
