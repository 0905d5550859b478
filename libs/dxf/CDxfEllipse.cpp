/*
 * Reads an ellipse and turns it into a polyline. Read stores centre, major-axis vector, ratio and
 * parameters as they stand in the file; ConvertEllipseToPolyline then normalises the parameters,
 * derives the half axes and the turning angle, and samples points.
 */
#include "dxf/CDxfEllipse.h"

#include "dxf/DxfRead.h"
#include "geometry/CPolyline.h"

#include <cmath>

namespace
{
const double kTwoPi = 6.283185307179586;
// Bounds the point list: for a full turn, steps below about 6.28e-6 are refused.
const double kMaxEllipsePoints = 1.0e6;
} // namespace

CDxfEllipse::CDxfEllipse() : m_ptCenter(0.0, 0.0), m_ptMajorAxis(0.0, 0.0)
{
    SetDrawingDefaults();
}

CDxfEllipse::CDxfEllipse(const CPoint2D& center, const CPoint2D& majorAxis, double ratio, double startParam,
                         double endParam)
    : m_ptCenter(center), m_ptMajorAxis(majorAxis), m_dRatio(ratio), m_dStartParam(startParam),
      m_dEndParam(endParam)
{
    SetDrawingDefaults();
}

CDxfEllipse::CDxfEllipse(const CDxfEllipse& other) : CDxfEntity()
{
    SetP(other);
}

CDxfEllipse& CDxfEllipse::operator=(const CDxfEllipse& other)
{
    SetP(other);
    return *this;
}

void CDxfEllipse::SetP(const CDxfEllipse& other)
{
    CopyBaseValues(other);
    m_ptCenter = other.m_ptCenter;
    m_ptMajorAxis = other.m_ptMajorAxis;
    m_dRatio = other.m_dRatio;
    m_dStartParam = other.m_dStartParam;
    m_dEndParam = other.m_dEndParam;
}

BOOL CDxfEllipse::Read(CTextFile& file)
{
    double x = 0.0, y = 0.0, ax = 0.0, ay = 0.0;
    BOOL ok = dxf::ReadPairs(
        file,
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
            case 11:
                ax = dxf::Real(value);
                break;
            case 21:
                ay = dxf::Real(value);
                break;
            case 40:
                m_dRatio = dxf::Real(value);
                break;
            case 41:
                m_dStartParam = dxf::Real(value);
                break;
            case 42:
                m_dEndParam = dxf::Real(value);
                break;
            default:
                // Thickness and line weight are not in the mask, so groups 39 and 370 are dropped.
                ReadBasePair(code, value, BASE_HANDLE | BASE_LAYER | BASE_COLOR | BASE_SUBCLASS | BASE_OWNER);
                break;
            }
        });
    if (!ok)
        return FALSE;
    m_ptCenter.Set(x, y);
    m_ptMajorAxis.Set(ax, ay);
    return TRUE;
}

BOOL CDxfEllipse::Write(CTextFile&)
{
    return FALSE;
}

BOOL CDxfEllipse::ConvertEllipseToPolyline(double step, CPolyline& polyline)
{
    polyline.Clear();
    // Written as a negation so that a step that is not a number is refused too.
    if (!std::isfinite(m_dStartParam) || !std::isfinite(m_dEndParam) || !(step > 0.0))
        return FALSE;
    // Swept parameter: as given when it lies in (0, 2 pi]; otherwise the end is taken modulo one
    // turn past the start (an end below the start passes through 0).
    double sweep = m_dEndParam - m_dStartParam;
    // Absorbs rounding in the file's values. Without it a sweep of 2 pi + 5e-10 would be reduced
    // to 5e-10 and a whole ellipse would shrink to a speck.
    if (sweep > kTwoPi && sweep <= kTwoPi + 1e-9)
        sweep = kTwoPi;
    // A zero sweep is left alone and yields a single point.
    if (sweep != 0.0 && !(sweep > 0.0 && sweep <= kTwoPi))
    {
        sweep = std::fmod(sweep, kTwoPi);
        // Start 5.5 and end 1.0 give -4.5, which becomes about 1.783. A nonzero multiple of a turn
        // leaves 0 and becomes a full turn.
        if (sweep <= 0.0)
            sweep += kTwoPi;
    }
    double s = m_dStartParam;
    if (std::fabs(s) > kTwoPi)
        s = std::fmod(s, kTwoPi);
    // Tested before the loop, so a refused step leaves the polyline empty.
    if (sweep / step > kMaxEllipsePoints)
        return FALSE;
    const bool whole = sweep >= kTwoPi - 1e-9;

    const double mx = m_ptMajorAxis.GetX(), my = m_ptMajorAxis.GetY();
    // A major axis of (3, 4) with ratio 0.5 gives a = 5, b = 2.5 and a turn of about 0.927
    // radians.
    const double a = std::sqrt(std::pow(mx, 2) + std::pow(my, 2));
    const double b = m_dRatio * a;
    const double t0 = std::atan2(my, mx);
    const double sn = std::sin(t0), cs = std::cos(t0);
    const double cx = m_ptCenter.GetX(), cy = m_ptCenter.GetY();
    auto add = [&](double t)
    {
        // Point on the axis-aligned ellipse, turned about the centre by the major-axis angle.
        const double dx = a * std::cos(t), dy = b * std::sin(t);
        polyline.AddPoint(CPoint2D(cx + dx * cs - dy * sn, cy + dx * sn + dy * cs));
    };
    double last = s;
    // Each parameter is computed from k, so rounding errors do not add up. A sweep of 1.5708 with
    // step 0.5 gives 0, 0.5, 1.0 and 1.5 past the start; the end is added below.
    for (int k = 0; k * step <= sweep; ++k)
    {
        last = s + k * step;
        add(last);
    }
    if (whole)
        polyline.ClosePolygon();
    else if (s + sweep - last > 1e-12)
        add(s + sweep);
    return polyline.GetNumPoints() != 0;
}
