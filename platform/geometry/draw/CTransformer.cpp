/*
 * Keeps a world-to-device matrix together with its inverse and converts points, lengths and
 * windows through them. A view change builds a candidate matrix and hands it to SetMatrix, the one
 * place that stores the pair and the device rectangle, so a refused change leaves the old view
 * whole. Fit builds the candidate from a world window alone, while zooming and moving edit a copy
 * of the current matrix and so need a valid view first. World limits, centre and visibility are
 * worked out on demand from the inverse and the stored rectangle.
 */
#include "geometry/draw/CTransformer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double kDeviceLimit = 100000000.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

int RoundDevice(double v)
{
    // NaN compares false with both limits, so std::clamp would hand it on, and converting NaN to
    // int is undefined.
    if (std::isnan(v))
        return static_cast<int>(-kDeviceLimit);
    // The floor sends halves the same way on both sides of zero: 2.5 becomes 3 and -2.5 becomes
    // -2. A bare cast would cut towards zero.
    v = std::floor(v + 0.5);
    v = std::clamp(v, -kDeviceLimit, kDeviceLimit);
    return static_cast<int>(v);
}

bool Finite(double a, double b = 0.0, double c = 0.0, double d = 0.0)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

bool MatrixFinite(const Mat3x3& m)
{
    for (const auto& row : m.m)
        for (double v : row)
            if (!std::isfinite(v))
                return false;
    return true;
}
} // namespace

CTransformer::CTransformer(bool inverted) : m_bInverted(inverted) {}

CTransformer::CTransformer(const CRect& device, double x1, double x2, double y1, double y2, double aspect,
                           bool inverted, bool keepAspect)
    : m_dAspect(std::isfinite(aspect) && aspect > 0.0 ? aspect : 1.0), m_bInverted(inverted),
      m_bKeepAspect(keepAspect)
{
    // Must follow the initialisers, since Fit reads the aspect and both flags. If the window gives
    // no view, the object is constructed but stays not valid.
    Reset(device, x1, x2, y1, y2);
}

bool CTransformer::SetMatrix(const CRect& device, const Mat3x3& worldToDevice)
{
    Mat3x3 inverse;
    // The inverse is tested too, because a finite matrix with very small scales can have an
    // inverse that overflows. Members are assigned only after these tests.
    if (!MatrixFinite(worldToDevice) || !worldToDevice.Inverse(inverse) || !MatrixFinite(inverse))
        return false;
    m_rcDevice = device;
    m_W2D = worldToDevice;
    m_D2W = inverse;
    m_bValid = true;
    return true;
}

bool CTransformer::Fit(const CRect& device, double x1, double x2, double y1, double y2)
{
    const double w = device.Width();
    const double h = device.Height();
    if (w <= 0 || h <= 0 || !Finite(x1, x2, y1, y2))
        return false;
    const double minX = std::min(x1, x2), maxX = std::max(x1, x2);
    const double minY = std::min(y1, y2), maxY = std::max(y1, y2);
    const double ww = maxX - minX, wh = maxY - minY;
    // Two finite limits can still lie so far apart that their difference is infinite. A window
    // with one zero side passes, as the other side can set the scale.
    if (!Finite(ww, wh) || (ww <= 0 && wh <= 0))
        return false;
    double sx, sy; // world units per pixel
    // A zero side would give that axis a scale of 0 and a division by zero below, so such a window
    // takes the aspect route even when keepAspect is false.
    if (m_bKeepAspect || ww <= 0 || wh <= 0)
    {
        // The larger need wins, so both sides fit. A 500 x 600 window in 240 x 320 pixels with
        // aspect 1 needs 2.083 and 1.875 units per pixel; 2.083 is taken, and the height shown
        // grows to 666.7, 33.3 more at each end.
        sx = std::max(ww / w, wh / (h * m_dAspect));
        sy = sx * m_dAspect;
    }
    else
    {
        sx = ww / w;
        sy = wh / h;
    }
    const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    const double left = cx - sx * w / 2;
    // Device x = device.left + (x - left) / sx; device y from the top edge's world y.
    Mat3x3 m;
    m.m[0][0] = 1.0 / sx;
    m.m[0][1] = 0.0;
    m.m[0][2] = device.left - left / sx;
    m.m[1][0] = 0.0;
    if (m_bInverted)
    {
        // World y falls as device y grows, so the top row shows the largest y. The offset cancels
        // the scaled top there, leaving exactly device.top.
        const double top = cy + sy * h / 2;
        m.m[1][1] = -1.0 / sy;
        m.m[1][2] = device.top + top / sy;
    }
    else
    {
        const double top = cy - sy * h / 2;
        m.m[1][1] = 1.0 / sy;
        m.m[1][2] = device.top - top / sy;
    }
    return SetMatrix(device, m);
}

bool CTransformer::Reset(const CRect& device, double x1, double x2, double y1, double y2)
{
    return Fit(device, x1, x2, y1, y2);
}

bool CTransformer::ZoomToFit(const CRect& device, double x1, double x2, double y1, double y2)
{
    return Fit(device, x1, x2, y1, y2);
}

bool CTransformer::ZoomToFit(const CRect& device, const CRect2D& window)
{
    return Fit(device, window.m_dMinX, window.m_dMaxX, window.m_dMinY, window.m_dMaxY);
}

bool CTransformer::Zoom(const CRect& device, double fx, double fy)
{
    if (!m_bValid)
        return false;
    const double cx = (device.left + device.right) / 2.0;
    const double cy = (device.top + device.bottom) / 2.0;
    double wx, wy;
    // Read through the old inverse before scaling. The centre is that of the rectangle passed in,
    // which may differ from the stored one after a resize.
    m_D2W.Transform(cx, cy, wx, wy);
    // The centre keeps its world point: scale the device-side linear part, then put it back.
    if (!Finite(fx, fy) || fx <= 0 || fy <= 0)
        return false;
    // Row 0 yields device x and row 1 device y, so scaling whole rows enlarges along the screen
    // axes even in a rotated view.
    Mat3x3 m = m_W2D;
    m.m[0][0] *= fx;
    m.m[0][1] *= fx;
    m.m[1][0] *= fy;
    m.m[1][1] *= fy;
    m.m[0][2] = cx - (m.m[0][0] * wx + m.m[0][1] * wy);
    m.m[1][2] = cy - (m.m[1][0] * wx + m.m[1][1] * wy);
    return SetMatrix(device, m);
}

bool CTransformer::Zoom(const CRect& device, const CPoint2D& world, const CPoint& devicePoint, double fx,
                        double fy)
{
    if (!m_bValid || !Finite(fx, fy, world.x, world.y) || fx <= 0 || fy <= 0)
        return false;
    // The world point need not be under the device point beforehand; with both factors 1 this is a
    // pure move.
    Mat3x3 m = m_W2D;
    m.m[0][0] *= fx;
    m.m[0][1] *= fx;
    m.m[1][0] *= fy;
    m.m[1][1] *= fy;
    m.m[0][2] = devicePoint.x - (m.m[0][0] * world.x + m.m[0][1] * world.y);
    m.m[1][2] = devicePoint.y - (m.m[1][0] * world.x + m.m[1][1] * world.y);
    return SetMatrix(device, m);
}

bool CTransformer::Offset(const CRect& device, double dx, double dy)
{
    if (!m_bValid || !Finite(dx, dy))
        return false;
    // New map: w -> W2D(w + d).
    Mat3x3 m = m_W2D;
    // Only the translation changes, by the linear part times the vector. At 2 pixels per unit with
    // y up, (10, 5) shifts the picture 20 pixels right and 10 up.
    m.m[0][2] += m.m[0][0] * dx + m.m[0][1] * dy;
    m.m[1][2] += m.m[1][0] * dx + m.m[1][1] * dy;
    return SetMatrix(device, m);
}

bool CTransformer::CenterToPoint(const CRect& device, const CPoint2D& world)
{
    if (!m_bValid || !Finite(world.x, world.y))
        return false;
    const double cx = (device.left + device.right) / 2.0;
    const double cy = (device.top + device.bottom) / 2.0;
    Mat3x3 m = m_W2D;
    m.m[0][2] = cx - (m.m[0][0] * world.x + m.m[0][1] * world.y);
    m.m[1][2] = cy - (m.m[1][0] * world.x + m.m[1][1] * world.y);
    return SetMatrix(device, m);
}

bool CTransformer::SetPixelSize(const CRect& device, double size)
{
    if (!m_bValid || !std::isfinite(size) || size <= 0)
        return false;
    // Old size over new: going from 2 units per pixel to 0.5 gives a factor of 4, an enlargement.
    const double f = GetPixelSize() / size;
    return Zoom(device, f, f);
}

bool CTransformer::SetTransformation(const CRect& device, const CAffine& worldToDevice)
{
    if (!worldToDevice.IsSet())
        return false;
    const Mat3x3& f = worldToDevice.GetForward();
    // Only the forward matrix is taken; SetMatrix works out the inverse itself. The orientation is
    // updated after this succeeds, and later fits use it.
    if (!SetMatrix(device, f))
        return false;
    // Orientation follows the affine: world y up on the device when the y axis is flipped.
    m_bInverted = f.Determinant() < 0;
    return true;
}

CAffine CTransformer::GetAffine() const
{
    // Carries the two matrices but not the device rectangle, so SetTransformation has to be given
    // one again.
    CAffine affine;
    if (m_bValid)
    {
        affine.SetForward(m_W2D);
        affine.SetReverse(m_D2W);
    }
    return affine;
}

void CTransformer::WorldToDeviceExact(double x, double y, double& dx, double& dy) const
{
    m_W2D.Transform(x, y, dx, dy);
}

CPoint CTransformer::WorldToDevice(double x, double y) const
{
    double dx, dy;
    m_W2D.Transform(x, y, dx, dy);
    return CPoint(RoundDevice(dx), RoundDevice(dy));
}

void CTransformer::WorldToDevice(double x, double y, int& dx, int& dy) const
{
    const CPoint p = WorldToDevice(x, y);
    dx = p.x;
    dy = p.y;
}

int CTransformer::WorldToDevice(const CPoint2D* world, int count, POINT* device) const
{
    if (!world || !device || count <= 0)
        return 0;
    for (int i = 0; i < count; ++i)
    {
        const CPoint p = WorldToDevice(world[i].x, world[i].y);
        device[i].x = p.x;
        device[i].y = p.y;
    }
    return count;
}

void CTransformer::DeviceToWorldExact(double x, double y, double& wx, double& wy) const
{
    m_D2W.Transform(x, y, wx, wy);
}

CPoint2D CTransformer::DeviceToWorld(int x, int y) const
{
    CPoint2D p;
    // No half pixel is added, so a point rounded to a pixel and converted back can be off by up to
    // half a pixel on each device axis.
    m_D2W.Transform(x, y, p.x, p.y);
    return p;
}

void CTransformer::DeviceToWorld(int x, int y, double& wx, double& wy) const
{
    m_D2W.Transform(x, y, wx, wy);
}

CRect2D CTransformer::GetClipRect() const
{
    CRect2D r;
    if (!m_bValid)
        return r;
    // An affine map turns the rectangle into a parallelogram, whose extremes lie at its corners,
    // so four points are enough.
    const double xs[2] = {double(m_rcDevice.left), double(m_rcDevice.right)};
    const double ys[2] = {double(m_rcDevice.top), double(m_rcDevice.bottom)};
    bool first = true;
    for (double dx : xs)
        for (double dy : ys)
        {
            double wx, wy;
            m_D2W.Transform(dx, dy, wx, wy);
            if (first)
            {
                // The first corner starts the box, so the initial contents of r never enter the
                // minimum and maximum.
                r.Set(wx, wx, wy, wy);
                first = false;
            }
            else
            {
                r.m_dMinX = std::min(r.m_dMinX, wx);
                r.m_dMaxX = std::max(r.m_dMaxX, wx);
                r.m_dMinY = std::min(r.m_dMinY, wy);
                r.m_dMaxY = std::max(r.m_dMaxY, wy);
            }
        }
    return r;
}

double CTransformer::GetMinWorldX() const
{
    return m_bValid ? GetClipRect().m_dMinX : kNaN;
}

double CTransformer::GetMaxWorldX() const
{
    return m_bValid ? GetClipRect().m_dMaxX : kNaN;
}

double CTransformer::GetMinWorldY() const
{
    return m_bValid ? GetClipRect().m_dMinY : kNaN;
}

double CTransformer::GetMaxWorldY() const
{
    return m_bValid ? GetClipRect().m_dMaxY : kNaN;
}

CPoint2D CTransformer::GetCenterWorld() const
{
    CPoint2D p(kNaN, kNaN);
    // Uses the rectangle stored by the last successful view change. Dividing by 2.0 keeps the half
    // pixel of odd sizes.
    if (m_bValid)
        m_D2W.Transform((m_rcDevice.left + m_rcDevice.right) / 2.0,
                        (m_rcDevice.top + m_rcDevice.bottom) / 2.0, p.x, p.y);
    return p;
}

double CTransformer::GetMinDimension() const
{
    if (!m_bValid)
        return kNaN;
    const CRect2D r = GetClipRect();
    return std::min(r.GetWidth(), r.GetHeight());
}

double CTransformer::GetMaxDimension() const
{
    if (!m_bValid)
        return kNaN;
    const CRect2D r = GetClipRect();
    return std::max(r.GetWidth(), r.GetHeight());
}

double CTransformer::GetPixelSize() const
{
    // The inverse's first column is the world step for one pixel in device x. Its length holds
    // under rotation too: a step of (3, 4) gives 5.
    return m_bValid ? std::hypot(m_D2W.m[0][0], m_D2W.m[1][0]) : kNaN;
}

double CTransformer::ComputePixelSize() const
{
    return m_bValid
               ? (std::hypot(m_D2W.m[0][0], m_D2W.m[1][0]) + std::hypot(m_D2W.m[0][1], m_D2W.m[1][1])) / 2
               : kNaN;
}

double CTransformer::WorldToDeviceLength(double length) const
{
    const double p = GetPixelSize();
    // At 2.083 units per pixel a length of 40 gives 19.2, unrounded.
    return (m_bValid && p > 0) ? length / p : 0.0;
}

bool CTransformer::IsVisible(const CRect2D& world) const
{
    if (!m_bValid)
        return false;
    const CRect2D clip = GetClipRect();
    const double minX = std::min(world.m_dMinX, world.m_dMaxX), maxX = std::max(world.m_dMinX, world.m_dMaxX);
    const double minY = std::min(world.m_dMinY, world.m_dMaxY), maxY = std::max(world.m_dMinY, world.m_dMaxY);
    // Partial overlap is enough. In a rotated view clip is the bounding box, so a rectangle near
    // its corners can count as visible while lying outside the device rectangle.
    return minX <= clip.m_dMaxX && maxX >= clip.m_dMinX && minY <= clip.m_dMaxY && maxY >= clip.m_dMinY;
}

bool CTransformer::IsVisible(double x, double y) const
{
    return m_bValid && GetClipRect().PtInRect(x, y);
}
