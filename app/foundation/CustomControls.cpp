/*
 * Paints and labels small static controls. The bold labels draw with two fonts held in
 * function-local statics, which the first label attached fills from its own window font. The
 * setting captions share one paint handler: it asks the derived class for a string id through
 * CaptionId, puts that text in the window if it differs, then hands the message to the standard
 * painting. A settings broadcast only invalidates the window, so the text changes on the next
 * paint.
 */
#include "foundation/CustomControls.h"

#include "foundation/FoundationServices.h"
#include "res/FoundationRes.h"
#include "res/OrvaResources.h"

#include "ui/MsgMap.h"

CFont& SharedNormalFont()
{
    static CFont font;
    return font;
}

CFont& SharedBoldFont()
{
    static CFont font;
    return font;
}

void CBoldLabel::PreSubclassWindow()
{
    CStatic::PreSubclassWindow();
    CFont& normal = SharedNormalFont();
    CFont& bold = SharedBoldFont();
    // Fonts that already exist are kept, so labels attached later take the first label's face and
    // height whatever their own template gave.
    if (!normal.m_hObject || !bold.m_hObject)
    {
        HFONT hFont = reinterpret_cast<HFONT>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0));
        if (!hFont)
            hFont = static_cast<HFONT>(::GetStockObject(SYSTEM_FONT));
        if (!hFont)
            return;
        LOGFONT lf{};
        if (!::GetObject(hFont, sizeof lf, &lf))
            return;
        if (!normal.m_hObject)
            normal.CreateFontIndirect(&lf);
        if (!bold.m_hObject)
        {
            lf.lfWeight = FW_BOLD;
            bold.CreateFontIndirect(&lf);
        }
    }
    SetBold(true);
}

void CBoldLabel::SetBold(bool bBold)
{
    SetFont(bBold ? &SharedBoldFont() : &SharedNormalFont());
    Invalidate();
}

BEGIN_MESSAGE_MAP(CFrameStatic, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CFrameStatic::OnPaint()
{
    CPaintDC dc(this);
    RECT rc{};
    GetClientRect(&rc);
    CBrush face(GetSysColor(COLOR_STATIC));
    if (GetStyle() & 0x7)
    {
        dc.SelectObject(&face);
        dc.SelectStockObject(BLACK_PEN);
    }
    dc.Rectangle(&rc);
    // Takes face out of the device context before it is destroyed: locals go in reverse order, so
    // face is deleted before dc.
    dc.SelectStockObject(WHITE_BRUSH);
}

BEGIN_MESSAGE_MAP(CIconStatic, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CIconStatic::SetIcon(UINT nIconId)
{
    SetIcon(OrvaLoadIcon(nIconId));
}

void CIconStatic::SetIcon(HICON hIcon)
{
    m_hIcon = hIcon;
    if (m_hWnd)
        Invalidate();
}

void CIconStatic::OnPaint()
{
    CPaintDC dc(this);
    RECT rc{};
    GetClientRect(&rc);
    CBrush face(GetSysColor(COLOR_STATIC));
    CBrush* oldBrush = dc.SelectObject(&face);
    CGdiObject* oldPen = dc.SelectStockObject(BLACK_PEN);
    dc.Rectangle(&rc);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    // Centres the icon: one 16 pixels wide in a 40 pixel client area starts (40 - 16) / 2 = 12
    // pixels from the left.
    if (m_hIcon)
        ::DrawIconEx(dc.m_hDC, rc.left + (rc.right - rc.left - m_nIconWidth) / 2,
                     rc.top + (rc.bottom - rc.top - m_nIconHeight) / 2, m_hIcon, m_nIconWidth, m_nIconHeight,
                     0, nullptr, DI_NORMAL);
}

BEGIN_MESSAGE_MAP(CSettingCaption, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CSettingCaption::OnPaint()
{
    if (UINT id = CaptionId())
    {
        RegisterProgramResources();
        CString text;
        text.LoadString(id);
        CString current;
        GetWindowText(current);
        // Setting the text makes the static repaint, so doing it on every paint would keep the
        // control repainting itself.
        if (current != text)
            SetWindowText(text);
    }
    // The standard painting needs the update region still pending; a CPaintDC made here would
    // validate the window and leave it nothing to draw.
    Default();
}

void CSettingCaption::OnUpdate(UINT hint, LPARAM)
{
    if (hint == 11 && m_hWnd)
        Invalidate();
}

UINT CEastingCaption::CaptionId() const
{
    switch (FoundationServices().GetDisplaySettings().nCoordinateMode)
    {
    case 0:
        return IDS_CAPTION_LONG;
    case 1:
        return IDS_CAPTION_EAST;
    // A mode without a caption gives 0, which leaves the window text as it is.
    default:
        return 0;
    }
}

UINT CNorthingCaption::CaptionId() const
{
    switch (FoundationServices().GetDisplaySettings().nCoordinateMode)
    {
    case 0:
        return IDS_CAPTION_LAT;
    case 1:
        return IDS_CAPTION_NORTH;
    default:
        return 0;
    }
}

UINT CDistanceUnitCaption::CaptionId() const
{
    switch (FoundationServices().GetDisplaySettings().nDistanceUnit)
    {
    case 0:
        return IDS_UNIT_M;
    case 1:
    case 2:
        return IDS_UNIT_FT;
    case 3:
        return IDS_UNIT_CHAINS;
    case 4:
        return IDS_UNIT_KM;
    case 5:
    case 6:
        return IDS_UNIT_MILES;
    case 7:
        return IDS_UNIT_NAUTICAL_MILES;
    default:
        return 0;
    }
}

UINT CAngleUnitCaption::CaptionId() const
{
    switch (FoundationServices().GetDisplaySettings().nAngleFormat)
    {
    case 0:
        return IDS_ANGLE_DEG;
    case 1:
        return IDS_ANGLE_DMS;
    default:
        return 0;
    }
}
