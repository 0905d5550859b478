/*
 * Loads, saves, paints and edits the mark for the GPS position on a map. Draw converts the
 * position to pixels, decides from the navigation state and the caller's counter whether to paint
 * or erase, then picks the edge mark, the arrow or the sized mark. Blinking works only if the
 * caller passes the same counter from call to call. The dialog edits copies and writes them to the
 * cursor on OK.
 */
#include "devices/GpsCursor.h"

#include "foundation/NumberHelpers.h"
#include "foundation/UnitsDDX.h"
#include "res/DevicesRes.h"

#include "geometry/draw/CTransformer.h"
#include "ui/DDX.h"
#include "ui/Gdi.h"

#include <cmath>

namespace
{
const wchar_t kSection[] = L"GpsCursor";

// Selects the pen and brush for the drawing and puts the old ones back when it goes.
class CSelection
{
public:
    // Declare it after the pen and brush it selects: locals are destroyed in reverse order, so the
    // old objects are back before the new ones are deleted. A null brush leaves the DC's brush
    // alone.
    CSelection(CDC* dc, HGDIOBJ pen, HGDIOBJ brush) : m_dc(dc)
    {
        m_oldPen = dc->SelectObject(pen);
        m_oldBrush = brush ? dc->SelectObject(brush) : nullptr;
    }
    ~CSelection()
    {
        m_dc->SelectObject(m_oldPen);
        if (m_oldBrush)
            m_dc->SelectObject(m_oldBrush);
    }

private:
    CDC* m_dc;
    HGDIOBJ m_oldPen;
    HGDIOBJ m_oldBrush;
};
} // namespace

void CGpsCursor::Load(CGpsProfile& profile)
{
    m_Colour = static_cast<COLORREF>(profile.GetInt(kSection, L"Colr", 0));
    m_nSize = profile.GetInt(kSection, L"Size", 10);
    double radius = 0;
    int left = 0;
    ParseDouble(profile.GetString(kSection, L"SzVar", L"5.0"), radius, left);
    m_dGroundRadius = radius;
    m_nMaxPixels = profile.GetInt(kSection, L"MaxP", 30);
    m_nType = profile.GetInt(kSection, L"Type", 0);
    m_bVariable = profile.GetInt(kSection, L"Var", 0) != 0;
    m_bNavigationSettings = profile.GetInt(kSection, L"Nav", 0) != 0;
}

void CGpsCursor::Save(CGpsProfile& profile) const
{
    profile.WriteInt(kSection, L"Colr", static_cast<int>(m_Colour));
    profile.WriteInt(kSection, L"Size", m_nSize);
    CString radius;
    radius.Format(L"%lf", m_dGroundRadius);
    profile.WriteString(kSection, L"SzVar", radius);
    profile.WriteInt(kSection, L"MaxP", m_nMaxPixels);
    profile.WriteInt(kSection, L"Type", m_nType);
    profile.WriteInt(kSection, L"Var", m_bVariable ? 1 : 0);
    profile.WriteInt(kSection, L"Nav", m_bNavigationSettings ? 1 : 0);
}

// The variable size is the ground radius divided by the ground size of a pixel, kept between 4 and
// the maximum. With radius 5 and maximum 30, a pixel size of 0.5 gives 10; 0.1 gives 50, which
// becomes 30 with clipped set.
int CGpsCursor::GetRadius(const CTransformer& transformer, bool& clipped) const
{
    clipped = false;
    if (!m_bVariable)
        return m_nSize;
    const double pixel = transformer.GetPixelSize();
    // A pixel size of zero or less ends at the maximum. The bound comes before the cast because
    // converting a double too large for an int is undefined.
    const double exact = pixel > 0 ? m_dGroundRadius / pixel : 1e9;
    int r = exact >= 1e9 ? 1000000000 : static_cast<int>(exact);
    if (r < 5)
        r = 4;
    if (r > m_nMaxPixels)
    {
        r = m_nMaxPixels;
        clipped = true;
    }
    return r;
}

void CGpsCursor::Draw(CDC* dc, const CTransformer& transformer, const CRect& clip, CGeoPosition& position,
                      int& blink, bool navigation, double heading, double speed)
{
    CPoint p = transformer.WorldToDevice(position.GetX(), position.GetY());
    const bool arrow = navigation && speed > 0 && !m_bNavigationSettings;
    const bool blinking = !navigation || speed == 0;
    // An even count paints at the new position and remembers it; an odd count repeats the
    // remembered point, so the second not-XOR pass restores the map even if the position has moved
    // in between.
    if (blinking)
    {
        if (blink % 2)
            p = m_LastDrawn;
        else
            m_LastDrawn = p;
        ++blink;
    }
    if (!clip.PtInRect(p))
    {
        DrawOffScreenMark(dc, clip, p);
        return;
    }
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&clip);
    if (arrow)
    {
        const int s = m_nSize, w = 3 * s / 4;
        // The heading is in radians, counterclockwise from the right, while the shape points up.
        // Heading 0 gives theta pi/2, which carries the tip from (0, -s) to (s, 0).
        const double theta = M_PI / 2 - heading;
        const POINT shape[3] = {{0, -s}, {w, s}, {-w, s}};
        POINT turned[3];
        for (int i = 0; i < 3; ++i)
        {
            const int x = static_cast<int>(shape[i].x * std::cos(theta) - shape[i].y * std::sin(theta));
            const int y = static_cast<int>(shape[i].x * std::sin(theta) + shape[i].y * std::cos(theta));
            turned[i] = OffsetPoint(p, x, y);
        }
        CBrush fill(m_Colour);
        CSelection selection(dc, ::GetStockObject(BLACK_PEN), fill.m_hObject);
        dc->Polygon(turned, 3);
    }
    else
    {
        bool clipped = false;
        const int r =
            navigation && speed == 0 && !m_bNavigationSettings ? m_nSize : GetRadius(transformer, clipped);
        const int oldRop = dc->SetROP2(R2_NOTXORPEN);
        const auto circle = [&] { dc->Ellipse(p.x - r - 1, p.y - r - 1, p.x + r, p.y + r); };
        const auto cross = [&]
        {
            dc->MoveTo(p.x, p.y - r - 1);
            dc->LineTo(p.x, p.y + r);
            dc->MoveTo(p.x - r - 1, p.y);
            dc->LineTo(p.x + r, p.y);
        };
        // A limited radius no longer shows the true ground size, so it gets a black circle with a
        // cross, whatever the type.
        if (clipped)
        {
            CPen pen(PS_SOLID, 2, RGB(0, 0, 0));
            CSelection selection(dc, pen.m_hObject, ::GetStockObject(NULL_BRUSH));
            circle();
            cross();
        }
        else if (m_nType == 1)
        {
            CPen pen(PS_SOLID, 2, RGB(0, 0, 0));
            CBrush fill(m_Colour);
            CSelection selection(dc, pen.m_hObject, fill.m_hObject);
            circle();
        }
        else
        {
            CPen pen(PS_SOLID, 2, m_Colour);
            CSelection selection(dc, pen.m_hObject, nullptr);
            cross();
        }
        dc->SetROP2(oldRop);
    }
    dc->RestoreDC(saved);
}

// A null state starts from zero on each call, so a blinking mark is painted but not erased by the
// next call.
void CGpsCursor::Draw(CDC* dc, const CTransformer& transformer, const CRect& client, CGeoPosition& position,
                      int* state, bool navigation, double course, double speed)
{
    int counter = 0;
    Draw(dc, transformer, client, position, state ? *state : counter, navigation, course, speed);
}

// The corner of the angle sits 3 pixels inside the edge and its arms run back into the map. For a
// clip of 400 by 300 from the origin, size 10 and p (500, -20), the corner is (397, 3) and the
// arms end at (387, 3) and (397, 13).
void CGpsCursor::DrawOffScreenMark(CDC* dc, const CRect& clip, CPoint p) const
{
    const int L = clip.left, T = clip.top, R = clip.right, B = clip.bottom, s = m_nSize;
    CPoint c;
    POINT line[3];
    const auto set = [&](int x0, int y0, int x2, int y2)
    {
        line[0] = {c.x + x0, c.y + y0};
        line[1] = c;
        line[2] = {c.x + x2, c.y + y2};
    };
    if (p.x > L)
    {
        if (p.y < T && p.x >= R)
        {
            c = CPoint(R - 3, T + 3);
            set(-s, 0, 0, s);
        }
        else if (p.y < T)
        {
            c = CPoint(p.x, T + 3);
            set(-s, s, s, s);
        }
        else if (p.y <= B)
        {
            c = CPoint(R - 3, p.y);
            set(-s, -s, -s, s);
        }
        else if (p.x >= R)
        {
            c = CPoint(R - 3, B - 3);
            set(-s, 0, 0, -s);
        }
        else
        {
            c = CPoint(p.x, B - 3);
            set(-s, -s, s, -s);
        }
    }
    else if (p.y < T)
    {
        c = CPoint(L + 3, T + 3);
        set(s, 0, 0, s);
    }
    else if (p.y <= B)
    {
        c = CPoint(L + 3, p.y);
        set(s, -s, s, s);
    }
    else
    {
        c = CPoint(L + 3, B - 3);
        set(s, 0, 0, -s);
    }
    const int oldRop = dc->SetROP2(R2_NOTXORPEN);
    {
        CPen wide(PS_SOLID, 5, RGB(0, 0, 0));
        CSelection selection(dc, wide.m_hObject, nullptr);
        dc->Polyline(line, 3);
    }
    {
        // The complement cancels the inversion left by the wide black line, so the middle shows
        // the cursor colour. Red, 0x0000FF, on white: the first pass gives black, the 0xFFFF00
        // pass gives red inside a black rim.
        CPen inner(PS_SOLID, 3, 0xFFFFFF - (m_Colour & 0xFFFFFF));
        CSelection selection(dc, inner.m_hObject, nullptr);
        dc->Polyline(line, 3);
    }
    dc->SetROP2(oldRop);
}

// The settings dialog.

BEGIN_MESSAGE_MAP(CGpsCursorDlg, CStackDialog)
ON_BN_CLICKED(IDC_GC_VARIABLE, &CGpsCursorDlg::OnVariable)
END_MESSAGE_MAP()

CGpsCursorDlg::CGpsCursorDlg(CGpsCursor& cursor, CWnd* parent)
    : CStackDialog(IDD_GPS_CURSOR, parent), m_Cursor(cursor)
{
    RegisterDevicesResources();
}

void CGpsCursorDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_GC_NAVIGATION, m_nNavigation);
    DDX_Check(pDX, IDC_GC_VARIABLE, m_nVariable);
    DDX_Radio(pDX, IDC_GC_CROSSHAIRS, m_nType);
    DDX_Text(pDX, IDC_GC_SIZE, m_nSize);
    DDV_MinMaxInt(pDX, m_nSize, 3, 50);
    DDX_PositiveDistance(pDX, IDC_GC_RADIUS, m_dRadius);
    if (pDX->m_bSaveAndValidate)
        DDV_MinMaxDouble(pDX, m_dRadius, 0.25, 1000000);
}

BOOL CGpsCursorDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_MaxPixels.SubclassDlgItem(IDC_GC_MAX_PIXELS, this);
    m_Units.SubclassDlgItem(IDC_GC_UNITS, this);
    for (int value = 10; value <= 200; value += 5)
    {
        CString text;
        text.Format(L"%d", value);
        m_MaxPixels.AddString(text);
    }
    m_Colour.SubclassDlgItem(IDC_GC_COLOUR, this);
    m_Colour.SetColor(m_Cursor.m_Colour);
    m_nNavigation = m_Cursor.m_bNavigationSettings ? 1 : 0;
    m_nSize = m_Cursor.m_nSize;
    m_dRadius = m_Cursor.m_dGroundRadius;
    // The entries run 10, 15 up to 200, so 30 has index 30 / 5 - 2 = 4, and OnOK turns 4 back into
    // 30. Both formulas depend on the loop's start and step.
    m_MaxPixels.SetCurSel(m_Cursor.m_nMaxPixels / 5 - 2);
    m_nType = m_Cursor.m_nType;
    m_nVariable = m_Cursor.m_bVariable ? 1 : 0;
    UpdateData(FALSE);
    EnableSize();
    return TRUE;
}

void CGpsCursorDlg::EnableSize()
{
    GetDlgItem(IDC_GC_RADIUS)->EnableWindow(m_nVariable != 0);
    m_MaxPixels.EnableWindow(m_nVariable != 0);
}

// EnableSize reads m_nVariable, which follows the check box only after UpdateData. A failed
// validation leaves the enabling as it was.
void CGpsCursorDlg::OnVariable()
{
    if (!UpdateData(TRUE))
        return;
    EnableSize();
}

// Nothing reaches the cursor until validation has passed. The colour and the maximum are read from
// their controls because DoDataExchange does not carry them.
void CGpsCursorDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    m_Cursor.m_Colour = m_Colour.m_crColor;
    m_Cursor.m_bNavigationSettings = m_nNavigation != 0;
    m_Cursor.m_nSize = m_nSize;
    m_Cursor.m_dGroundRadius = m_dRadius;
    m_Cursor.m_nMaxPixels = (m_MaxPixels.GetCurSel() + 2) * 5;
    m_Cursor.m_nType = m_nType;
    m_Cursor.m_bVariable = m_nVariable != 0;
    EndDialog(IDOK);
}

bool ShowGpsCursorSettings(CGpsCursor& cursor, CWnd* parent)
{
    CGpsCursorDlg dialog(cursor, parent);
    return dialog.DoModal() == IDOK;
}
