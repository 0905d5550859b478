/*
 * Holds a circular arc as centre, radius and two angles in degrees, moves it to and from DXF
 * group-code pairs, and flattens it into polyline points. Read and Write use the stored degrees
 * unchanged; radians appear only inside ConvertToPolyline. Copying goes through SetP, which both
 * the copy constructor and assignment call.
 */
#include "dxf/CDxfArc.h"

#include "dxf/DxfRead.h"
#include "geometry/CPolyline.h"

#include <cmath>

namespace
{
// Degrees become radians with pi to ten decimals, so arcs keep the exact points they always had.
const double kPi10 = 3.1415926535;
// Upper bound of the points one curve conversion may make.
const double kMaxCurvePoints = 1.0e6;
} // namespace

CDxfArc::CDxfArc() : m_ptCenter(0.0, 0.0)
{
    SetDrawingDefaults();
}

CDxfArc::CDxfArc(const CPoint2D& center, double radius, double startAngle, double endAngle)
    : m_ptCenter(center), m_dRadius(radius), m_dStartAngle(startAngle), m_dEndAngle(endAngle)
{
    SetDrawingDefaults();
}

CDxfArc::CDxfArc(const CDxfArc& other) : CDxfEntity()
{
    SetP(other);
}

CDxfArc& CDxfArc::operator=(const CDxfArc& other)
{
    SetP(other);
    return *this;
}

void CDxfArc::SetP(const CDxfArc& other)
{
    CopyBaseValues(other);
    m_ptCenter = other.m_ptCenter;
    m_dRadius = other.m_dRadius;
    m_dStartAngle = other.m_dStartAngle;
    m_dEndAngle = other.m_dEndAngle;
}

BOOL CDxfArc::Read(CTextFile& file)
{
    // Centre coordinates are gathered here and stored only after a successful read, so a missing
    // 10 or 20 gives 0 for that coordinate. Radius and angles go straight into the members and
    // keep their earlier values when their codes are absent.
    double x = 0.0, y = 0.0;
    BOOL ok = dxf::ReadPairs(file,
                             [&](int code, const CString& value)
                             {
                                 switch (code)
                                 {
                                 case 10:
                                     x = dxf::Real(value);
                                     break;
                                 case 20:
                                     y = dxf::Real(value);
                                     break;
                                 case 40:
                                     m_dRadius = dxf::Real(value);
                                     break;
                                 case 50:
                                     m_dStartAngle = dxf::Real(value);
                                     break;
                                 case 51:
                                     m_dEndAngle = dxf::Real(value);
                                     break;
                                 default:
                                     // Codes not handled above, including 30, go to the base class
                                     // with its line-weight bit masked out.
                                     ReadBasePair(code, value, BASE_ALL & ~BASE_LINEWEIGHT);
                                     break;
                                 }
                             });
    if (!ok)
        return FALSE;
    m_ptCenter.Set(x, y);
    return TRUE;
}

BOOL CDxfArc::Write(CTextFile& file)
{
    WriteEntityStart(file, DXF_KW_ARC);
    CString text;
    text.Format(_T(" %d\n%0.8f\n %d\n%0.8f\n %d\n%0.8f\n %d\n%0.8f\n %d\n%0.8f\n %d\n%0.8f\n"), 40, m_dRadius,
                50, m_dStartAngle, 51, m_dEndAngle, 10, m_ptCenter.GetX(), 20, m_ptCenter.GetY(), 30, 0.0);
    file.WriteString(text);
    return TRUE;
}

BOOL CDxfArc::ConvertToPolyline(double step, CPolyline& polyline)
{
    if (!std::isfinite(m_dStartAngle) || !std::isfinite(m_dEndAngle) || !(step > 0.0))
        return FALSE;
    // The swept angle in degrees: as given when it lies in (0, 360]; otherwise the end angle is
    // taken modulo one turn past the start, so an end below the start crosses 0 degrees.
    double startDeg = m_dStartAngle;
    double sweepDeg = m_dEndAngle - m_dStartAngle;
    if (sweepDeg != 0.0 && !(sweepDeg > 0.0 && sweepDeg <= 360.0))
    {
        // fmod keeps the sign, so a result of zero or less gets one more turn: 350 to 10 gives
        // -340, then 20; 0 to 720 gives 0, then 360.
        sweepDeg = std::fmod(sweepDeg, 360.0);
        if (sweepDeg <= 0.0)
            sweepDeg += 360.0;
    }
    // The sweep is taken before the start is reduced. With 720 for both angles it stays 0;
    // reducing the start first would make it a full turn.
    if (std::fabs(startDeg) > 360.0)
        startDeg = std::fmod(startDeg, 360.0);
    const double s = startDeg / 180.0 * kPi10;
    const double sweep = sweepDeg / 180.0 * kPi10;
    if (sweep / step > kMaxCurvePoints)
        return FALSE;
    const double cx = m_ptCenter.GetX(), cy = m_ptCenter.GetY();
    // Multiplying k by step avoids accumulated rounding, and the strict comparison leaves the end
    // point to the code below. A 90 degree sweep (about 1.571) with step 0.5 gives points at 0,
    // 0.5, 1.0 and 1.5, then the end. Equal angles give the end point alone.
    for (int k = 0; k * step < sweep; ++k)
    {
        const double a = s + k * step;
        polyline.AddPoint(CPoint2D(cx + m_dRadius * std::cos(a), cy + m_dRadius * std::sin(a)));
    }
    const double e = s + sweep;
    polyline.AddPoint(CPoint2D(cx + m_dRadius * std::cos(e), cy + m_dRadius * std::sin(e)));
    return TRUE;
}
