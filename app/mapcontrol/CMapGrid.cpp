/*
 * Draws a coordinate grid over the map, snaps points to it and keeps its settings in the
 * application profile. Draw turns the client area into a box of grid coordinates, tests its width
 * against the zoom limits, picks a spacing from it, then paints straight lines, crosses or two
 * families of rotated lines. SnapToGrid takes its box and spacing from the same helpers, so both
 * agree on where the lines lie. Load replaces unusable spacings, line counts and pen sizes with
 * defaults, because the drawing loops rely on positive steps. A failed conversion of the alignment
 * point while drawing switches the grid off.
 */
#include "mapcontrol/CMapGrid.h"

#include "coordsys/ConvertUnits.h"
#include "foundation/FoundationServices.h"
#include "foundation/NumberHelpers.h"
#include "geometry/draw/CTransformer.h"
#include "ui/Gdi.h"
#include "ui/WinApp.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace
{
// Load and Save share this section and the short key names below; a key changed in one but not the
// other silently loses that setting.
const wchar_t kSection[] = L"Grid";
constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kHalfPi = 1.5707963267948966;

// The fallback is passed as text because it serves twice: as the profile's default for a missing
// key, and as the string parsed when the stored text is not a finite number.
double ReadDouble(CWinApp* app, const wchar_t* key, const wchar_t* fallback)
{
    CString text = app->GetProfileString(kSection, key, fallback);
    double value = 0.0;
    int left = 0;
    if (!ParseDouble(text, value, left) || !std::isfinite(value))
        ParseDouble(CString(fallback), value, left);
    return value;
}

// The pixel runs covered by arms from centre - arm to centre + arm at each of the sorted, distinct
// centres: arms that overlap or touch make one run, [first, second).
std::vector<std::pair<int, int>> ArmRuns(const std::vector<int>& centres, int arm)
{
    // With arm 3, centres 10, 15 and 30 give [7, 19) and [27, 34). Overwriting the end of the last
    // run without taking a maximum is right only because the centres ascend and share one arm
    // length.
    std::vector<std::pair<int, int>> runs;
    for (int c : centres)
    {
        if (!runs.empty() && c - arm <= runs.back().second)
            runs.back().second = c + arm + 1;
        else
            runs.emplace_back(c - arm, c + arm + 1);
    }
    return runs;
}

// Device coordinates of the crossings along one axis, sorted and without repeats.
template <class ToDevice>
std::vector<int> CrossingPixels(double from, double to, double spacing, ToDevice toDevice)
{
    std::vector<int> pixels;
    // Ends only if the spacing is positive and large enough to change v when added; Draw checks
    // the spacing and the number of steps before it comes here.
    for (double v = from; v < to; v += spacing)
        pixels.push_back(toDevice(v));
    // Device y may fall as the grid coordinate rises, so the pixels can arrive in descending
    // order. ArmRuns needs them ascending, and unique removes only neighbouring repeats, which
    // appear when crossings lie less than a pixel apart.
    std::sort(pixels.begin(), pixels.end());
    pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
    return pixels;
}

// The format must consume exactly one double; it sets how many decimals survive until the next
// Load.
void WriteDouble(CWinApp* app, const wchar_t* key, const wchar_t* format, double value)
{
    CString text;
    text.Format(format, value);
    app->WriteProfileString(kSection, key, text);
}

// A whole number in [lo, hi], else the fallback.
int Bounded(int value, int lo, int hi, int fallback)
{
    return value < lo || value > hi ? fallback : value;
}
} // namespace

// Without an application object the members keep the values they had. The mode numbers are taken
// as stored: an unknown spacing mode later makes ComputeSpacing return -1, which leaves the grid
// undrawn.
void CMapGrid::Load()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    m_bShow = app->GetProfileInt(kSection, L"GdSh", 0) != 0;
    m_bMinZoomOn = app->GetProfileInt(kSection, L"MnOn", 0) != 0;
    m_bMaxZoomOn = app->GetProfileInt(kSection, L"MxOn", 0) != 0;
    m_color = app->GetProfileInt(kSection, L"Colr", 0x808080);
    // GetProfileInt returns an unsigned value; the cast turns a stored negative number back into a
    // negative one, so that the range checks below catch it.
    m_nWidth = static_cast<int>(app->GetProfileInt(kSection, L"Wdth", 1));
    m_nPointSize = static_cast<int>(app->GetProfileInt(kSection, L"PtSz", 4));
    m_bShowVertical = app->GetProfileInt(kSection, L"ShVt", 1) != 0;
    m_bShowHorizontal = app->GetProfileInt(kSection, L"ShHr", 1) != 0;
    m_nMaxLines = static_cast<int>(app->GetProfileInt(kSection, L"MxGl", 8));
    m_nLineCount = static_cast<int>(app->GetProfileInt(kSection, L"UsGl", 4));
    m_nSpacingMode = static_cast<int>(app->GetProfileInt(kSection, L"Spac", 0));
    m_nStyle = static_cast<int>(app->GetProfileInt(kSection, L"Styl", 1));
    m_nAlignment = static_cast<int>(app->GetProfileInt(kSection, L"Algn", 0));
    m_nSnap = static_cast<int>(app->GetProfileInt(kSection, L"Snap", 0));
    m_bRotate = app->GetProfileInt(kSection, L"Rtat", 0) != 0;
    m_dSpacing = ReadDouble(app, L"GdSp", L"1.0");
    m_dMaxZoom = ReadDouble(app, L"MxZm", L"0.0");
    m_dMinZoom = ReadDouble(app, L"MnZm", L"0.0");
    m_dUserSpacing = ReadDouble(app, L"GdUs", L"100.0");
    m_dAlignLon = ReadDouble(app, L"AlnX", L"0.0");
    m_dAlignLat = ReadDouble(app, L"AlnY", L"0.0");
    m_dRotation = ReadDouble(app, L"RtVl", L"0.0");

    // A spacing or line count of 0 or less (a hand-edited or damaged profile) would make the
    // drawing loops endless: such values fall back to their defaults, and so do pen sizes that
    // the options dialog never offers.
    if (!(m_dSpacing > 0.0))
        m_dSpacing = 1.0;
    // Written as a negated comparison so that NaN would be replaced too, not just zero and
    // negative values.
    if (!(m_dUserSpacing > 0.0))
        m_dUserSpacing = 100.0;
    if (m_nLineCount <= 0)
        m_nLineCount = 4;
    if (m_nMaxLines <= 0)
        m_nMaxLines = 8;
    m_nWidth = Bounded(m_nWidth, 1, 5, 1);
    m_nPointSize = Bounded(m_nPointSize, 1, 10, 4);
}

// Keys and value types must mirror Load. The flags are written as 0 or 1, and Load takes any
// nonzero number as true.
void CMapGrid::Save() const
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    app->WriteProfileInt(kSection, L"GdSh", m_bShow ? 1 : 0);
    app->WriteProfileInt(kSection, L"MnOn", m_bMinZoomOn ? 1 : 0);
    app->WriteProfileInt(kSection, L"MxOn", m_bMaxZoomOn ? 1 : 0);
    app->WriteProfileInt(kSection, L"Colr", static_cast<int>(m_color));
    app->WriteProfileInt(kSection, L"Wdth", m_nWidth);
    app->WriteProfileInt(kSection, L"PtSz", m_nPointSize);
    app->WriteProfileInt(kSection, L"ShVt", m_bShowVertical ? 1 : 0);
    app->WriteProfileInt(kSection, L"ShHr", m_bShowHorizontal ? 1 : 0);
    app->WriteProfileInt(kSection, L"MxGl", m_nMaxLines);
    app->WriteProfileInt(kSection, L"UsGl", m_nLineCount);
    app->WriteProfileInt(kSection, L"Spac", m_nSpacingMode);
    app->WriteProfileInt(kSection, L"Styl", m_nStyle);
    app->WriteProfileInt(kSection, L"Algn", m_nAlignment);
    app->WriteProfileInt(kSection, L"Snap", m_nSnap);
    app->WriteProfileInt(kSection, L"Rtat", m_bRotate ? 1 : 0);
    WriteDouble(app, L"GdSp", L"%lf", m_dSpacing);
    WriteDouble(app, L"MxZm", L"%lf", m_dMaxZoom);
    WriteDouble(app, L"MnZm", L"%lf", m_dMinZoom);
    WriteDouble(app, L"GdUs", L"%lf", m_dUserSpacing);
    // The alignment point is in degrees, where six decimals would resolve only about a tenth of a
    // metre on the ground; twelve keep the grid from shifting after a reload.
    WriteDouble(app, L"AlnX", L"%.12lf", m_dAlignLon);
    WriteDouble(app, L"AlnY", L"%.12lf", m_dAlignLat);
    WriteDouble(app, L"RtVl", L"%lf", m_dRotation);
}

bool CMapGrid::IsVisibleAtWidth(double width) const
{
    // The zoom limits are widths in metres; the width is in grid units.
    const double w = std::fabs(GridToMetres(width));
    // The negated test also rejects NaN. Widths under 0.1 metre are refused even when both zoom
    // limits are off.
    if (!(w >= 0.1))
        return false;
    if (!m_bMinZoomOn && !m_bMaxZoomOn)
        return true;
    // Both limits are inclusive: a width exactly equal to the minimum or maximum still shows the
    // grid.
    if (m_bMinZoomOn && w < m_dMinZoom)
        return false;
    if (m_bMaxZoomOn && w > m_dMaxZoom)
        return false;
    return true;
}

// Takes the window width in grid units and returns the line distance in the same units. An unknown
// mode gives -1, which Draw and SnapToGrid treat as no grid.
double CMapGrid::ComputeSpacing(double width) const
{
    switch (m_nSpacingMode)
    {
    case 0:
    {
        // A round spacing in the display unit, returned in the zone's grid unit like the width.
        const double e = std::fabs(MetersToDisplayUnits(GridToMetres(width)));
        // Splits the width into a power of ten and a leading factor. A width of 3000 display units
        // gives k = 3 and m = 3, hence a spacing of 0.5 * 1000 = 500 and about six intervals; 1500
        // gives 250 and 7000 gives 1000.
        const double k = std::trunc(std::log10(e));
        const double m = e / std::pow(10.0, k);
        const double factor = m < 2.0 ? 0.25 : (m < 5.0 ? 0.5 : 1.0);
        const double spacing = MetresToGrid(DisplayUnitsToMeters(factor * std::pow(10.0, k)));
        // The floor of 0.1 grid unit also replaces a result that is not finite, so this mode
        // always returns a positive spacing.
        return spacing < 0.1 || !std::isfinite(spacing) ? 0.1 : spacing;
    }
    case 1:
        // Typed in metres; the lines are drawn in grid coordinates.
        return MetresToGrid(m_dUserSpacing);
    case 2:
        // The given number of lines divides the width into one more interval than there are lines:
        // 4 lines over 1000 units are 200 apart.
        return width / (m_nLineCount + 1);
    default:
        return -1.0;
    }
}

bool CMapGrid::CheckLineCount(double width, double spacing) const
{
    // Only the typed spacing is fixed while the view zooms, so only it can outgrow the limit. With
    // a maximum of 8, a width of 1000 and a spacing of 100 give 10 and no grid, while a spacing of
    // 120 gives 8 and passes. The height is not counted here.
    if (m_nSpacingMode == 1 && std::trunc(width / spacing) > m_nMaxLines)
        return false;
    return true;
}

bool CMapGrid::AlignmentPoint(CPoint2D& g) const
{
    // The alignment members hold degrees and are converted to radians here; m_dRotation, in
    // contrast, goes into sin and cos unconverted.
    const double rad = std::numbers::pi / 180.0;
    double x = 0.0, y = 0.0, z = 0.0;
    if (!FoundationServices().LatLonToGrid(m_dAlignLat * rad, m_dAlignLon * rad, 0.0, x, y, z))
        return false;
    g.Set(x, y);
    return true;
}

// Finds the grid crossing from which the unrotated loops count upwards, near the corner (x, y). An
// alignment mode other than 0 or 1 returns false and leaves the grid switched on.
bool CMapGrid::ComputeOrigin(CPoint2D& origin, double x, double y, double spacing)
{
    if (m_nAlignment == 0)
    {
        // Truncation goes towards zero. With spacing 100, a left edge at 250 gives 200, one line
        // before the window, and an edge at -250 gives -200, the first line inside it. Either way
        // no line in the window is skipped.
        origin.Set(std::trunc(x / spacing) * spacing, std::trunc(y / spacing) * spacing);
        return true;
    }
    if (m_nAlignment == 1)
    {
        CPoint2D g;
        if (!AlignmentPoint(g))
        {
            // This changes the user-visible setting, not just this pass: later calls to Draw
            // return early, and Save would store the grid as off. SnapToGrid can trigger it as
            // well.
            m_bShow = false;
            return false;
        }
        // Truncates the distance from the alignment point instead of the coordinate, so that lines
        // run through that point: with g.x = 130, x = 1000 and spacing 100 the origin is 930.
        origin.Set(g.x + std::trunc((x - g.x) / spacing) * spacing,
                   g.y + std::trunc((y - g.y) / spacing) * spacing);
        return true;
    }
    return false;
}

// Describes one family of parallel lines by where they meet a window edge: the first position, the
// distance between neighbours along that edge, the shift from there to the opposite edge, and the
// number of lines. The angle is in radians, and Draw steps downwards from start.
bool CMapGrid::ComputeRotatedLines(double angle, double spacing, double x1, double x2, double y1, double y2,
                                   double& start, double& shift, double& step, double& count)
{
    CPoint2D o;
    if (m_nAlignment == 1)
    {
        if (!AlignmentPoint(o))
        {
            m_bShow = false;
            return false;
        }
    }
    else if (m_nAlignment != 0)
        return false;
    const double s = std::sin(angle), c = std::cos(angle);
    // Lines steeper than 45 degrees are measured along the bottom edge y1, flatter ones along the
    // left edge x1. The divisor, sin or cos, thus stays at about 0.7 or more for angles within a
    // quarter turn either way, and never nears zero.
    if (std::fabs(angle) > kQuarterPi)
    {
        const double t = c / s;
        const double x0 = o.y == y1 ? o.x : o.x + t * (y1 - o.y);
        shift = t * (y2 - y1);
        step = spacing / std::fabs(s);
        // Lines with a negative angle lean left on the way up, so some that start beyond x2 still
        // enter the window; start is moved out by the size of the shift to include them.
        start = angle < 0 ? x0 + std::trunc((x2 + std::fabs(shift) - x0) / step) * step
                          : x0 + std::trunc((x2 - x0) / step) * step;
        count = std::trunc((x2 - x1 + std::fabs(shift)) / step) + 1;
    }
    else
    {
        const double t = s / c;
        const double y0 = o.x == x1 ? o.y : o.y + t * (x1 - o.x);
        shift = t * (x2 - x1);
        // The spacing is perpendicular to the lines, so the distance along the edge is longer. At
        // 30 degrees, spacing 100, a box from (0, 0) to (1000, 500) and the origin at (0, 0), step
        // is 115.47, shift 577.35, start 461.88 and count 10.
        step = spacing / std::fabs(c);
        start = angle < 0 ? y0 + std::trunc((y2 + std::fabs(shift) - y0) / step) * step
                          : y0 + std::trunc((y2 - y0) / step) * step;
        count = std::trunc((y2 - y1 + std::fabs(shift)) / step) + 1;
    }
    return std::isfinite(start) && std::isfinite(step) && step > 0.0 && std::isfinite(count);
}

bool CMapGrid::WindowBox(const CTransformer& transformer, const CRect& client, double& x1, double& x2,
                         double& y1, double& y2) const
{
    const CPoint2D a = transformer.DeviceToWorld(client.left, client.top);
    const CPoint2D b = transformer.DeviceToWorld(client.right, client.bottom);
    // Device y usually runs opposite to grid y, so the corners are sorted before use; the callers
    // rely on x1 <= x2 and y1 <= y2.
    x1 = std::min(a.x, b.x);
    x2 = std::max(a.x, b.x);
    y1 = std::min(a.y, b.y);
    y2 = std::max(a.y, b.y);
    return std::isfinite(x1) && std::isfinite(x2) && std::isfinite(y1) && std::isfinite(y2);
}

void CMapGrid::Draw(CDC* dc, const CTransformer& transformer, const CRect& client)
{
    // Cleared before the early returns, so the flag is true only when the latest call painted a
    // grid to the end.
    m_bSpacingValid = false;
    if (!m_bShow || !dc)
        return;
    double x1, x2, y1, y2;
    if (!WindowBox(transformer, client, x1, x2, y1, y2))
        return;
    const double width = x2 - x1;
    if (!IsVisibleAtWidth(width))
        return;
    const double spacing = ComputeSpacing(width);
    // A spacing that is not positive, or so fine that one pass would draw thousands of lines,
    // leaves the grid undrawn.
    if (!(spacing > 0.0) || !CheckLineCount(width, spacing))
        return;
    if ((x2 - x1) / spacing > kMaxLinesPerPass || (y2 - y1) / spacing > kMaxLinesPerPass)
        return;

    CPen pen(PS_SOLID, m_nWidth, m_color);
    // From here on failures set drawn to false instead of returning, because the old pen must be
    // selected back before the local pen is destroyed.
    CPen* old = dc->SelectObject(&pen);
    bool drawn = true;
    auto line = [&](double ax, double ay, double bx, double by)
    {
        dc->MoveTo(transformer.WorldToDevice(ax, ay));
        dc->LineTo(transformer.WorldToDevice(bx, by));
    };
    if (!m_bRotate)
    {
        CPoint2D o;
        if (!ComputeOrigin(o, x1, y1, spacing))
            drawn = false;
        else if (m_nStyle == 1)
        {
            if (m_bShowVertical)
                for (double x = o.x; x < x2; x += spacing)
                    line(x, y1, x, y2);
            if (m_bShowHorizontal)
                for (double y = o.y; y < y2; y += spacing)
                    line(x1, y, x2, y);
        }
        else
            DrawCrosses(dc, transformer, o, spacing, x2, y2);
    }
    else
    {
        // Family 0 runs along the rotation angle and takes the horizontal switch, family 1 is
        // perpendicular to it and takes the vertical one. Rotated grids are drawn as lines
        // whatever m_nStyle says.
        for (int family = 0; family < 2 && drawn; ++family)
        {
            if (family == 0 && !m_bShowHorizontal)
                continue;
            if (family == 1 && !m_bShowVertical)
                continue;
            double angle = m_dRotation;
            if (family == 1)
            {
                angle += kHalfPi;
                // A line looks the same after half a turn, so a rotation of 30 degrees gives 120
                // and then -60. This keeps the angle in the range on which the sign tests in
                // ComputeRotatedLines depend.
                if (angle > kHalfPi)
                    angle -= std::numbers::pi;
            }
            double start, shift, step, count;
            // The limit is tested while count is still a double, before the cast to int in the
            // loop below.
            if (!ComputeRotatedLines(angle, spacing, x1, x2, y1, y2, start, shift, step, count) ||
                count > kMaxLinesPerPass)
            {
                drawn = false;
                break;
            }
            const bool steep = std::fabs(angle) > kQuarterPi;
            for (int i = 0; i < static_cast<int>(count); ++i)
            {
                const double v = start - i * step;
                if (steep)
                    line(v, y1, v + shift, y2);
                else
                    line(x1, v, x2, v + shift);
            }
        }
    }
    dc->SelectObject(old);
    if (!drawn)
        return;
    // Remembers the spacing actually painted; Save writes it to the profile.
    m_dSpacing = spacing;
    m_bSpacingValid = true;
}

// Draws crosses from the origin o up to, but not including, x2 and y2. The arm length is in
// pixels, so crosses keep their size at every zoom.
void CMapGrid::DrawCrosses(CDC* dc, const CTransformer& transformer, const CPoint2D& o, double spacing,
                           double x2, double y2)
{
    const int a = m_nPointSize;
    const Mat3x3 forward = transformer.GetAffine().GetForward();
    if (forward.m[0][1] != 0.0 || forward.m[1][0] != 0.0 || dc->GetROP2() != R2_COPYPEN)
    {
        // A turned or sheared view, or a mix that depends on what lies beneath: cross by cross.
        for (double x = o.x; x < x2; x += spacing)
            for (double y = o.y; y < y2; y += spacing)
            {
                const CPoint p = transformer.WorldToDevice(x, y);
                dc->MoveTo(p.x - a, p.y);
                // LineTo leaves out its end pixel, hence the extra 1: an arm length of 4 covers 9
                // pixels, four on either side of the centre.
                dc->LineTo(p.x + a + 1, p.y);
                dc->MoveTo(p.x, p.y - a);
                dc->LineTo(p.x, p.y + a + 1);
            }
        return;
    }
    // On a view without turn or shear a crossing's device x depends on its X alone and its device
    // y on its Y alone, and with a copying pen the crosses paint the union of their arms. So every
    // row of crossings gets one line per run of overlapping arms, and every column likewise: a
    // dense grid costs a few lines per pixel row and column, not four lines per crossing, and
    // paints the same pixels.
    const std::vector<int> columns =
        CrossingPixels(o.x, x2, spacing, [&](double x) { return transformer.WorldToDevice(x, o.y).x; });
    const std::vector<int> rows =
        CrossingPixels(o.y, y2, spacing, [&](double y) { return transformer.WorldToDevice(o.x, y).y; });
    // The origin can already lie beyond the far edge: a window from -250 to -210 with spacing 100
    // has its origin at -200, so there is no crossing to draw.
    if (columns.empty() || rows.empty())
        return;
    const std::vector<std::pair<int, int>> across = ArmRuns(columns, a);
    const std::vector<std::pair<int, int>> down = ArmRuns(rows, a);
    // With arms of 4 pixels and columns 5 pixels apart the arms form a single run, so a row costs
    // one line however many crossings it has.
    for (int y : rows)
        for (const auto& [from, to] : across)
        {
            dc->MoveTo(from, y);
            dc->LineTo(to, y);
        }
    for (int x : columns)
        for (const auto& [from, to] : down)
        {
            dc->MoveTo(x, from);
            dc->LineTo(x, to);
        }
}

// Moves the point to the nearest crossing, or with snap mode 2 to the nearest line. The point and
// both outputs are written only on success. The show switch, zoom limits and line count are not
// consulted, so snapping can follow a grid that is not on screen.
bool CMapGrid::SnapToGrid(CPoint& point, double& outX, double& outY, const CTransformer& transformer,
                          const CRect& client, bool force)
{
    if (!force && !IsSnapOn())
        return false;
    double x1, x2, y1, y2;
    if (!WindowBox(transformer, client, x1, x2, y1, y2))
        return false;
    const double spacing = ComputeSpacing(x2 - x1);
    if (!(spacing > 0.0))
        return false;
    const CPoint2D p = transformer.DeviceToWorld(point.x, point.y);
    CPoint2D result;
    if (!m_bRotate)
    {
        CPoint2D o;
        if (!ComputeOrigin(o, x1, y1, spacing))
            return false;
        const int i = RoundToInt((p.x - o.x) / spacing);
        const int j = RoundToInt((p.y - o.y) / spacing);
        const CPoint2D g(o.x + i * spacing, o.y + j * spacing);
        // Mode 2 corrects only the axis that is closer to a line. With spacing 100 and the origin
        // at (0, 0), the point (212, 345) becomes (200, 345), sliding along the vertical line; a
        // tie goes to the horizontal line.
        if (m_nSnap == 2)
            result = std::fabs(p.x - g.x) < std::fabs(p.y - g.y) ? CPoint2D(g.x, p.y) : CPoint2D(p.x, g.y);
        else
            result = g;
    }
    else
    {
        CPoint2D o;
        // Must choose the same origin as ComputeRotatedLines, or points would snap beside the
        // drawn lines. Here a failed conversion leaves m_bShow alone.
        if (m_nAlignment == 1 ? !AlignmentPoint(o) : m_nAlignment != 0)
            return false;
        // Coordinates along (u) and across (v) the rotated axes through the origin; the lines of
        // the first family lie at whole spacings of v, those of the second at whole spacings of u.
        const CPoint2D d(std::cos(m_dRotation), std::sin(m_dRotation));
        const double u = (p.x - o.x) * d.x + (p.y - o.y) * d.y;
        const double v = -(p.x - o.x) * d.y + (p.y - o.y) * d.x;
        // At 30 degrees and spacing 100, an offset of (100, 100) from the origin has u = 136.6 and
        // v = 36.6; these round to 100 and 0, which turn back into the offset (86.6, 50).
        const double uk = RoundToInt(u / spacing) * spacing;
        const double vk = RoundToInt(v / spacing) * spacing;
        double ru = uk, rv = vk;
        if (m_nSnap == 2)
        {
            // When v is closer to a whole spacing, the point keeps its u and slides along a
            // first-family line; otherwise it keeps v and lands on a second-family line.
            if (std::fabs(v - vk) <= std::fabs(u - uk))
                ru = u;
            else
                rv = v;
        }
        result.Set(o.x + ru * d.x - rv * d.y, o.y + ru * d.y + rv * d.x);
    }
    outX = result.x;
    outY = result.y;
    // The device point is rounded to whole pixels, so callers needing the exact grid position
    // should use outX and outY.
    point = transformer.WorldToDevice(result);
    return true;
}
