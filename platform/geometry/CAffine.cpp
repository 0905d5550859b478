/*
 * Converts points between image and map space with two stored matrices, one per direction, so a
 * conversion needs no inversion of its own. The fitting methods build a forward matrix in a local,
 * invert it and commit both matrices together, so a failed fit leaves the object as it was.
 * CombineWith, Move and Reverse update the two directions in step. SetForward and SetReverse touch
 * one side, so a caller who wants a matching pair must supply both.
 */
#include "geometry/CAffine.h"

#include "geometry/CRect2D.h"

#include <algorithm>
#include <cmath>

namespace
{
Mat3x3 Translation(double dx, double dy)
{
    return Mat3x3(1, 0, dx, 0, 1, dy);
}

// (a, b) through the matrix; the result is stored in (x, y) only when both coordinates are finite.
bool FiniteTransform(const Mat3x3& m, double a, double b, double& x, double& y)
{
    // Locals hold the result until it passes the check, so on failure the caller's x and y keep
    // their values, also in the in-place overloads.
    double ox, oy;
    m.Transform(a, b, ox, oy);
    if (!std::isfinite(ox) || !std::isfinite(oy))
        return false;
    x = ox;
    y = oy;
    return true;
}
} // namespace

void CAffine::SetToIdentity()
{
    m_Forward.SetIdentity();
    m_Reverse.SetIdentity();
    m_nSet = 0;
}

void CAffine::SetScaleAndOffset(double sx, double sy, double ox, double oy)
{
    m_Forward = Mat3x3(sx, 0, ox, 0, sy, oy);
    // A zero scale cannot be inverted; the reverse then falls back to the identity, yet the
    // transformation still counts as set.
    if (!m_Forward.Inverse(m_Reverse))
        m_Reverse.SetIdentity();
    m_nSet = 1;
}

void CAffine::SetForward(const Mat3x3& forward)
{
    m_Forward = forward;
    m_nSet = 1;
}

void CAffine::SetReverse(const Mat3x3& reverse)
{
    m_Reverse = reverse;
    m_nSet = 1;
}

bool CAffine::Compute(const CGeorefPoint* points, int count)
{
    if (points == nullptr || count < 2)
        return false;
    Mat3x3 forward;
    if (count == 2)
    {
        const CGeorefPoint& p = points[0];
        const CGeorefPoint& q = points[1];
        double dc = q.m_Image.x - p.m_Image.x;
        double dr = q.m_Image.y - p.m_Image.y;
        // Each axis is solved on its own by a division, so both differences must be nonzero.
        if (dc == 0.0 || dr == 0.0)
            return false;
        double sx = (q.m_Map.x - p.m_Map.x) / dc;
        double sy = (q.m_Map.y - p.m_Map.y) / dr;
        // The offset makes p land exactly: image x 10 and 110 to map x 500 and 700 give sx = 2 and
        // offset 500 - 2 * 10 = 480.
        forward = Mat3x3(sx, 0, p.m_Map.x - sx * p.m_Image.x, 0, sy, p.m_Map.y - sy * p.m_Image.y);
    }
    else
    {
        // Least squares on coordinates taken relative to their means, which keeps the normal
        // equations well conditioned for map coordinates in the millions.
        double mc = 0, mr = 0, mx = 0, my = 0;
        for (int i = 0; i < count; ++i)
        {
            mc += points[i].m_Image.x;
            mr += points[i].m_Image.y;
            mx += points[i].m_Map.x;
            my += points[i].m_Map.y;
        }
        mc /= count;
        mr /= count;
        mx /= count;
        my /= count;
        double scc = 0, scr = 0, srr = 0, sxc = 0, sxr = 0, syc = 0, syr = 0;
        for (int i = 0; i < count; ++i)
        {
            double c = points[i].m_Image.x - mc;
            double r = points[i].m_Image.y - mr;
            double x = points[i].m_Map.x - mx;
            double y = points[i].m_Map.y - my;
            scc += c * c;
            scr += c * r;
            srr += r * r;
            sxc += x * c;
            sxr += x * r;
            syc += y * c;
            syr += y * r;
        }
        double det = scc * srr - scr * scr;
        // Collinear (or coincident) image points leave the system singular.
        if (!(std::fabs(det) > 1e-12 * std::max(scc * srr, 1e-300)))
            return false;
        // Cramer's rule; map x and map y are separate fits that share the same 2x2 system and det.
        double a = (sxc * srr - sxr * scr) / det;
        double b = (sxr * scc - sxc * scr) / det;
        double d = (syc * srr - syr * scr) / det;
        double e = (syr * scc - syc * scr) / det;
        // The offsets undo the centring: the mean image point maps to the mean map point.
        forward = Mat3x3(a, b, mx - a * mc - b * mr, d, e, my - d * mc - e * mr);
    }
    Mat3x3 reverse;
    if (!forward.Inverse(reverse))
        return false;
    m_Forward = forward;
    m_Reverse = reverse;
    m_nSet = 1;
    return true;
}

bool CAffine::ComputeRectToRect(const CRect2D& image, const CRect2D& map, bool flipY, bool keepAspect)
{
    double iw = image.GetWidth(), ih = image.GetHeight();
    double mw = map.GetWidth(), mh = map.GetHeight();
    if (iw == 0.0 || ih == 0.0 || mw == 0.0 || mh == 0.0)
        return false;
    double sx = mw / iw;
    double sy = mh / ih;
    double ox = map.m_dMinX, oy = map.m_dMinY;
    if (keepAspect)
    {
        // Image 200 x 100 into map 1000 x 1000: the scales 5 and 10 both become 5, the height used
        // is 500 and oy moves up by 250. copysign keeps each axis's direction.
        double s = std::min(std::fabs(sx), std::fabs(sy));
        sx = std::copysign(s, sx);
        sy = std::copysign(s, sy);
        // Centre the scaled image in the map rectangle.
        ox += (mw - iw * sx) / 2;
        oy += (mh - ih * sy) / 2;
    }
    Mat3x3 forward;
    if (flipY)
    {
        // image min y -> top of the used band, image max y -> its bottom
        double top = oy + ih * sy;
        forward = Mat3x3(sx, 0, ox - sx * image.m_dMinX, 0, -sy, top + sy * image.m_dMinY);
    }
    else
    {
        forward = Mat3x3(sx, 0, ox - sx * image.m_dMinX, 0, sy, oy - sy * image.m_dMinY);
    }
    Mat3x3 reverse;
    if (!forward.Inverse(reverse))
        return false;
    m_Forward = forward;
    m_Reverse = reverse;
    m_nSet = 1;
    return true;
}

bool CAffine::ForwardTransform(double column, double row, double& x, double& y) const
{
    return FiniteTransform(m_Forward, column, row, x, y);
}

bool CAffine::ForwardTransform(double& x, double& y) const
{
    return ForwardTransform(x, y, x, y);
}

bool CAffine::ForwardTransform(const CPoint2D& image, CPoint2D& map) const
{
    return ForwardTransform(image.x, image.y, map.x, map.y);
}

bool CAffine::ReverseTransform(double x, double y, double& column, double& row) const
{
    return FiniteTransform(m_Reverse, x, y, column, row);
}

bool CAffine::ReverseTransform(double& x, double& y) const
{
    return ReverseTransform(x, y, x, y);
}

bool CAffine::ReverseTransform(const CPoint2D& map, CPoint2D& image) const
{
    return ReverseTransform(map.x, map.y, image.x, image.y);
}

void CAffine::CombineWith(const CAffine& first)
{
    // The right-hand matrix acts first, so the reverse product needs the opposite order: undo this
    // one, then first.
    m_Forward = m_Forward * first.m_Forward;
    m_Reverse = first.m_Reverse * m_Reverse;
    m_nSet = (m_nSet != 0 || first.m_nSet != 0) ? 1 : 0;
}

void CAffine::Move(double dx, double dy)
{
    // With Move(-10, -20), pixel (0, 0) is first shifted to (10, 20) and then mapped as before;
    // the reverse subtracts the same shift last.
    m_Forward = m_Forward * Translation(-dx, -dy);
    m_Reverse = Translation(dx, dy) * m_Reverse;
}

void CAffine::Reverse()
{
    Mat3x3 t = m_Forward;
    m_Forward = m_Reverse;
    m_Reverse = t;
}
