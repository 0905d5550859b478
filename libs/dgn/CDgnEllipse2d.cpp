/*
 * Reads and writes an ellipse's axes, rotation and centre directly in the element's stored bytes,
 * and turns them into a polyline. Axis lengths are only scaled, while the centre also has the
 * design origin taken off. Setters change the buffered element and mark it modified, so a separate
 * save is needed to reach the file.
 */
#include "dgn/CDgnEllipse2d.h"

#include "dgn/CDgnFile.h"
#include "dgn/DgnCodec.h"
#include "geometry/CPoint2D.h"
#include "geometry/CPolyline.h"

#include <limits>
#include <cmath>

double CDgnEllipse2d::GetPrimary() const
{
    return GetVaxAt(36) / GetFile().GetScale();
}

double CDgnEllipse2d::GetSecondary() const
{
    return GetVaxAt(44) / GetFile().GetScale();
}

double CDgnEllipse2d::GetRotation() const
{
    return DgnGetAngle(GetRaw32At(52));
}

// With scale 1000 and origin 10, a stored 25000 gives 25 - 10 = 15.
double CDgnEllipse2d::GetOriginX() const
{
    if (IsFrom3dDesign())
        return std::numeric_limits<double>::quiet_NaN();
    return GetVaxAt(56) / GetFile().GetScale() - GetFile().GetOriginX();
}

double CDgnEllipse2d::GetOriginY() const
{
    if (IsFrom3dDesign())
        return std::numeric_limits<double>::quiet_NaN();
    return GetVaxAt(64) / GetFile().GetScale() - GetFile().GetOriginY();
}

void CDgnEllipse2d::SetPrimary(double length)
{
    SetVaxAt(36, length * GetFile().GetScale());
    SetModified();
}

void CDgnEllipse2d::SetSecondary(double length)
{
    SetVaxAt(44, length * GetFile().GetScale());
    SetModified();
}

void CDgnEllipse2d::SetRotation(double radians)
{
    SetRaw32At(52, DgnPutAngle(radians));
    SetModified();
}

void CDgnEllipse2d::SetOriginX(double x)
{
    SetRaw64At(56, PutXDouble(x));
    SetModified();
}

void CDgnEllipse2d::SetOriginY(double y)
{
    SetRaw64At(64, PutYDouble(y));
    SetModified();
}

void CDgnEllipse2d::EllipseToPolyline(CPolyline& polyline, double step) const
{
    polyline.Clear();
    // The centre would be NaN here, so the caller gets an empty polyline.
    if (IsFrom3dDesign())
        return;
    const double a = GetPrimary();
    // The secondary axis as a ratio of the primary times the primary; an ellipse without a primary
    // axis takes its secondary as stored rather than dividing by zero.
    const double b = a != 0.0 ? (GetSecondary() / a) * a : GetSecondary();
    const double rotation = GetRotation();
    const double s = std::sin(rotation), c = std::cos(rotation);
    const CPoint2D centre(GetOriginX(), GetOriginY());
    const double bound = 2 * 3.1415926535;
    const bool stepOk = step > 0.0 && std::isfinite(step);
    for (double k = 0.0;; k += 1.0)
    {
        // Multiplying instead of adding up steps keeps rounding errors from accumulating.
        const double t = k * step;
        // The negated test also stops on NaN. The bound lies just under a full turn, so a step of
        // pi/2 gives four points without repeating the first.
        if (!(t <= bound))
            break;
        CPoint2D p(-a * std::cos(t) + centre.GetX(), -b * std::sin(t) + centre.GetY());
        p.Rotate(centre, s, c);
        polyline.AddPoint(p);
        // A zero or negative step yields a single point instead of looping forever.
        if (!stepOk)
            break;
    }
    polyline.ClosePolygon();
}
