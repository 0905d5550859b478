#include "dgn/CDgnArc2d.h"

#include "dgn/CDgnFile.h"
#include "dgn/DgnCodec.h"
#include "geometry/CPoint2D.h"
#include "geometry/CPolyline.h"

#include <limits>
#include <cmath>

double CDgnArc2d::GetStartingAngle() const
{
    return DgnGetAngle(GetRaw32At(36));
}

double CDgnArc2d::GetSweepAngle() const
{
    return DgnGetSweepAngle(GetRaw32At(40));
}

double CDgnArc2d::GetPrimary() const
{
    return GetVaxAt(44) / GetFile().GetScale();
}

double CDgnArc2d::GetSecondary() const
{
    return GetVaxAt(52) / GetFile().GetScale();
}

double CDgnArc2d::GetRotation() const
{
    return DgnGetAngle(GetRaw32At(60));
}

double CDgnArc2d::GetOriginX() const
{
    if (IsFrom3dDesign())
        return std::numeric_limits<double>::quiet_NaN();
    return GetVaxAt(64) / GetFile().GetScale() - GetFile().GetOriginX();
}

double CDgnArc2d::GetOriginY() const
{
    if (IsFrom3dDesign())
        return std::numeric_limits<double>::quiet_NaN();
    return GetVaxAt(72) / GetFile().GetScale() - GetFile().GetOriginY();
}

void CDgnArc2d::SetStartingAngle(double radians)
{
    SetRaw32At(36, DgnPutAngle(radians));
    SetModified();
}

void CDgnArc2d::SetSweepAngle(double radians)
{
    SetRaw32At(40, DgnPutSweepAngle(radians));
    SetModified();
}

void CDgnArc2d::SetPrimary(double length)
{
    SetVaxAt(44, length * GetFile().GetScale());
    SetModified();
}

void CDgnArc2d::SetSecondary(double length)
{
    SetVaxAt(52, length * GetFile().GetScale());
    SetModified();
}

void CDgnArc2d::SetRotation(double radians)
{
    SetRaw32At(60, DgnPutAngle(radians));
    SetModified();
}

void CDgnArc2d::SetOriginX(double x)
{
    SetRaw64At(64, PutXDouble(x));
    SetModified();
}

void CDgnArc2d::SetOriginY(double y)
{
    SetRaw64At(72, PutYDouble(y));
    SetModified();
}

void CDgnArc2d::ArcToPolyline(CPolyline& polyline, double step) const
{
    polyline.Clear();
    if (IsFrom3dDesign())
        return;
    const double start = GetStartingAngle();
    const double sweep = GetSweepAngle();
    const double end = start + sweep;
    const double a = GetPrimary();
    const double b = GetSecondary();
    const double rotation = GetRotation();
    const double s = std::sin(rotation), c = std::cos(rotation);
    const CPoint2D centre(GetOriginX(), GetOriginY());
    auto addPoint = [&](double t)
    {
        CPoint2D p(a * std::cos(t) + centre.GetX(), b * std::sin(t) + centre.GetY());
        p.Rotate(centre, s, c);
        polyline.AddPoint(p);
    };
    // The sweep runs clockwise when negative; the walk follows it from the start angle.
    if (step > 0.0 && std::isfinite(step))
    {
        const double direction = sweep < 0.0 ? -1.0 : 1.0;
        const double length = std::fabs(sweep);
        for (double k = 0.0; k * step < length; k += 1.0)
            addPoint(start + direction * k * step);
    }
    addPoint(end);
}
